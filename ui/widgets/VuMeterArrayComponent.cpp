/*
 * Shows a row of level meters with a dB scale between them, channel names and optional read-outs
 * of maximum peak and RMS. updateFromSource pulls levels from a VuMeterSource, sets the meter
 * count to the active channels and passes on reset requests made by clicks. resized places the
 * meters and rebuilds the scale paths that paint fills. The dB range and sine weighting come from
 * an optional Settings node: the reference menu writes them, and settingsChanged reads them back
 * and rebuilds every meter, because a meter's range is fixed when it is created.
 */
#include "ui/widgets/VuMeterArrayComponent.h"

#include <cmath>

#include "processor/AudioProcessorParameterDB.h"
#include "ui/skins/LabColour.h"

namespace ZaVoz
{
const juce::Identifier VuMeterArrayComponent::labelColourId ("VuMeterArrayComponentLabelColour");
const juce::Identifier VuMeterArrayComponent::scaleColourId ("VuMeterArrayComponentScaleColour");
const juce::Identifier VuMeterArrayComponent::dbRangeIdFrom ("DbRangeIdFrom");
const juce::Identifier VuMeterArrayComponent::dbRangeIdTo ("DbRangeIdTo");
const juce::Identifier VuMeterArrayComponent::sinusWeightedId ("SinusWeightedId");

namespace
{
// Upper limit on the meter count that setNumChannels accepts.
constexpr int vuArrayMaxMeters = 500;
constexpr int vuArrayMaximaHeight = 52;      // read-out space above the meters with showMaxima
constexpr int vuArrayMenuRangeBase = 500000; // menu ids 500000 + k: range -k .. +12 dB
constexpr int vuArrayMenuSquare = 501000;
constexpr int vuArrayMenuSine = 501001;

// The labels let mouse clicks pass through, so the array's own mouseMove and mouseDown see the
// maxima area beneath them.
void vuArraySetUpLabel (juce::Label& label, const juce::String& text, float fontHeight, juce::BorderSize<int> border,
                        juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight));
    label.setBorderSize (border);
    label.setJustificationType (justification);
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

// The labels are added hidden. setShowMaxima shows the four maxima labels, and mouseMove shows the
// reset hint.
VuMeterArrayComponent::VuMeterArrayComponent (juce::Colour fallbackColour, ChannelNamesCallback* names)
    : labelColour (labelColourId, fallbackColour),
      scaleColour (scaleColourId, fallbackColour),
      channelNames (names)
{
    vuArraySetUpLabel (clickToResetLabel, "Click to\nReset", 14.0f, {}, juce::Justification::centred);
    vuArraySetUpLabel (maxPeakTitle, "Max.\nPeak", 10.0f, { 3, 2, 0, 2 }, juce::Justification::centredTop);
    vuArraySetUpLabel (maxRmsTitle, "Max.\nRMS", 10.0f, { 3, 2, 0, 2 }, juce::Justification::centredTop);
    // Placeholder text until updateFromSource writes a maximum.
    vuArraySetUpLabel (maxPeakReadout, "-00.00", 12.0f, { 0, 2, 3, 2 }, juce::Justification::centredBottom);
    vuArraySetUpLabel (maxRmsReadout, "-00.00", 12.0f, { 0, 2, 3, 2 }, juce::Justification::centredBottom);
    for (auto* label : { &maxPeakTitle, &maxRmsTitle, &maxPeakReadout, &maxRmsReadout, &clickToResetLabel })
        addChildComponent (*label);

    skin->addChangeListener (this);
    applyColours();
}

// Unregisters from the skin, registered in the constructor, and from any settings node set through
// setSettings.
VuMeterArrayComponent::~VuMeterArrayComponent()
{
    skin->removeChangeListener (this);
    if (settings != nullptr)
        settings->removeChangeListener (this);
}

void VuMeterArrayComponent::setColours (const SkinColourReference& label, const SkinColourReference& scale)
{
    labelColour = label;
    scaleColour = scale;
    applyColours();
}

void VuMeterArrayComponent::applyColours()
{
    // The reset hint uses a text colour that contrasts with the label colour, over a
    // half-transparent label colour.
    clickToResetLabel.setColour (juce::Label::textColourId, contrastingTextColour (labelColour));
    clickToResetLabel.setColour (juce::Label::backgroundColourId, labelColour.getColour().withAlpha (0.5f));
    for (auto* label : { &maxPeakTitle, &maxRmsTitle, &maxPeakReadout, &maxRmsReadout })
        label->setColour (juce::Label::textColourId, labelColour);
    repaint();
}

//==============================================================================
void VuMeterArrayComponent::updateFromSource (VuMeterSource& source)
{
    // setNumChannels ignores counts below 1, so a source with no active channels leaves the meters
    // as they were.
    const int active = source.getActiveChannels();
    setNumChannels (active);
    for (int i = 0; i < active; ++i)
        setChannelLevels (i, source.getPeak (i), source.getHold (i), source.getMeanSquare (i));

    // Resets requested by a click in the maxima area are applied to the source on the next update.
    // The read-outs follow once the source reports the cleared maxima.
    if (resetPeakRequested)
    {
        resetPeakRequested = false;
        source.clearMaxPeak();
    }
    if (resetRmsRequested)
    {
        resetRmsRequested = false;
        source.clearMaxMeanSquare();
    }

    if (! showMaxima)
        return;

    const auto maxPeak = source.getMaxPeak();
    const auto peakDb = (float) gainToDecibels ((double) maxPeak);
    // 10 * log10 of a mean square is the RMS level in dB. With sine weighting 3 dB is added, so a
    // full-scale sine (mean square 0.5, about -3.01 dB) reads about 0 dB. A mean square of 0 gives
    // minus infinity.
    const auto rmsDb = 10.0f * std::log10 (source.getMaxMeanSquare()) + (sineWeighted ? 3.0f : 0.0f);

    // Values at or below the bottom of the range, minus infinity included, read "-oo"; all others
    // show two decimals.
    auto readout = [this] (float db) { return db > rangeFrom ? juce::String (db, 2) : juce::String ("-oo"); };
    // A label is rewritten only when its dB value differs from the last one shown.
    if (peakDb != lastMaxPeakDb)
    {
        lastMaxPeakDb = peakDb;
        maxPeakReadout.setText (readout (peakDb), juce::dontSendNotification);
    }
    if (rmsDb != lastMaxRmsDb)
    {
        lastMaxRmsDb = rmsDb;
        maxRmsReadout.setText (readout (rmsDb), juce::dontSendNotification);
    }
}

// A meter takes the current range and style flags when it is created. Its name is the 1-based
// channel number, which paint uses when no channel-name callback is set.
VuMeterComponent* VuMeterArrayComponent::createMeter (int index)
{
    auto* meter = meters.add (std::make_unique<VuMeterComponent> (juce::String (index + 1), plainMeters, rangeFrom,
                                                                  rangeTo, meterOverload, centredMeters));
    meter->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (meter);
    return meter;
}

void VuMeterArrayComponent::setNumChannels (int n)
{
    // Meters are never deleted when the count drops; the surplus ones are hidden and reused when
    // the count grows again. Example: with 4 meters, 2 active channels hide meters 3 and 4.
    n = juce::jmin (n, vuArrayMaxMeters);
    if (n < 1 || n == numMeters)
        return;

    while (meters.size() < n)
        createMeter (meters.size());

    numMeters = n;
    for (int i = 0; i < meters.size(); ++i)
        meters[i]->setVisible (i < n);
    repaint();
    // resized also rebuilds the scale, whose strips depend on how many meters are in use.
    resized();
}

void VuMeterArrayComponent::setChannelLevels (int channel, float peak, float hold, float meanSquare)
{
    // Checked against all created meters, so a hidden meter still takes levels.
    if (! juce::isPositiveAndBelow (channel, meters.size()))
        return;

    auto* meter = meters[channel];
    meter->setPeakAndHold (peak, hold);
    meter->setRms (10.0f * std::log10 (meanSquare) + (sineWeighted ? 3.0f : 0.0f), sineWeighted);
}

juce::Rectangle<int> VuMeterArrayComponent::getMeterBounds (int index) const
{
    if (auto* meter = getMeter (index))
        return meter->getBounds();
    return {};
}

VuMeterComponent* VuMeterArrayComponent::getMeter (int index) const
{
    // Only the first numMeters meters count; an index among the hidden surplus gives null.
    return juce::isPositiveAndBelow (index, juce::jmin (numMeters, meters.size())) ? meters[index] : nullptr;
}

//==============================================================================
void VuMeterArrayComponent::setSplitScaleAtZero (bool split)
{
    splitScaleAtZero = split;
    rebuildScale();
    repaint();
}

void VuMeterArrayComponent::setChannelNamesAtTop (bool atTop)
{
    channelNamesAtTop = atTop;
    resized();
    repaint();
}

void VuMeterArrayComponent::setShowChannelNames (bool show)
{
    showChannelNames = show;
    repaint();
}

void VuMeterArrayComponent::setShowScale (bool show)
{
    showScale = show;
    repaint();
}

void VuMeterArrayComponent::setTopMargin (int pixels)
{
    topMargin = pixels;
    resized();
    repaint();
}

void VuMeterArrayComponent::setBottomMargin (int pixels)
{
    bottomMargin = pixels;
    resized();
    repaint();
}

void VuMeterArrayComponent::setShowMaxima (bool show)
{
    showMaxima = show;
    for (auto* label : { &maxPeakTitle, &maxRmsTitle, &maxPeakReadout, &maxRmsReadout })
        label->setVisible (show);
    if (! show)
        clickToResetLabel.setVisible (false);
    resized();
    repaint();
}

void VuMeterArrayComponent::setUseOutputChannelNames (bool useOutputNames)
{
    useOutputChannelNames = useOutputNames;
    repaint();
}

void VuMeterArrayComponent::setMenuEnabled (bool enabled)
{
    menuEnabled = enabled;
}

// resized and paint read this flag at once, but it reaches VuMeterComponent only for meters
// created afterwards. That happens when the count grows or when settingsChanged rebuilds the
// meters. meterOverload and centredMeters behave the same way.
void VuMeterArrayComponent::setPlainMeters (bool plain)
{
    plainMeters = plain;
}

void VuMeterArrayComponent::setMeterOverload (bool show)
{
    meterOverload = show;
}

void VuMeterArrayComponent::setCentredMeters (bool centred)
{
    centredMeters = centred;
}

// Moves the listener from the old node to the new one and applies the new node's values at once.
void VuMeterArrayComponent::setSettings (Settings* node)
{
    if (settings != nullptr)
        settings->removeChangeListener (this);
    settings = node;
    if (settings != nullptr)
    {
        settings->addChangeListener (this);
        settingsChanged();
    }
}

//==============================================================================
void VuMeterArrayComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    if (numMeters > 0)
    {
        // d is the left offset kept for the scale strip; two meters get none, since their scale
        // sits between them. f, the meter width, is 80% of an equal share, capped at 200 px when
        // the component is taller than wide and at 50 px otherwise.
        const int d = numMeters == 2 ? 0 : 16;
        const int cap = w < h ? 200 : 50;
        const int f = juce::jlimit (0, cap, (int) ((float) ((w - d) / numMeters) * 0.8f));
        const int l = showMaxima ? vuArrayMaximaHeight : 0;
        const int y = topMargin + l + (channelNamesAtTop ? nameHeight : 0);
        // The name row is always subtracted, even when names are hidden or placed at the bottom.
        const int meterHeight = juce::jmax (0, h - nameHeight - l - bottomMargin - topMargin);
        const int u = w - d - f;

        for (int i = 0; i < juce::jmin (numMeters, meters.size()); ++i)
        {
            int x;
            // Example, 300 x 200 with 4 meters: 284 / 4 * 0.8 = 56 hits the cap of 50, so x = 66 *
            // i + 16 gives 16, 82, 148, 214. Example, 200 x 100: f = 36 and u = 148, giving x =
            // 16, 65, 114, 164, so the last meter ends at the right edge.
            if (numMeters == 1)
                x = 16;
            else if (f == cap)
                x = (w < h ? 216 : 66) * i + d;
            else
                x = juce::jmin (u, i * u / (numMeters - 1)) + d;

            juce::Rectangle<int> bounds (x, y, f, meterHeight);
            // Meters that are not plain are inset by 2 px across and 1 px down; paint draws their
            // bevel 2 px around the meter bounds.
            meters[i]->setBounds (plainMeters ? bounds : bounds.reduced (2, 1));
        }
    }

    // Runs after placement, because the scale strips are cut from the meter bounds.
    rebuildScale();

    // The maxima area takes 44 px of the 52 px reserved above the meters. The titles take its top
    // 22 px and the read-outs the next 22, with peak on the left half and RMS on the right.
    maximaArea = { 0, topMargin, w, 44 };
    clickToResetLabel.setBounds (maximaArea);
    maxPeakTitle.setBounds (0, topMargin, w / 2, 22);
    maxRmsTitle.setBounds (w / 2, topMargin + 1, w - w / 2, 21);
    maxPeakReadout.setBounds (0, topMargin + 22, w - w / 2, 22);
    maxRmsReadout.setBounds (w / 2, topMargin + 22, w - w / 2, 22);
}

// Tick spacing starts at one interval per dB for ranges under 18 dB, and one per 3 dB otherwise.
// The count is halved while a label, half the strip width tall, needs more than 2.5 label heights
// per interval. Example, -60..12 dB on a strip 16 x 300: 24 intervals need 20 px but get 12.5,
// while 12 intervals get 25. That gives 13 ticks every 6 dB, the top one at 299.
VuMeterArrayComponent::ScaleTicks VuMeterArrayComponent::computeScaleTicks (float from, float to, int stripWidth,
                                                                              int stripHeight)
{
    const auto r = to - from;
    int n = juce::jmax (1, (int) r / (r < 18.0f ? 1 : 3));
    const auto labelHeight = (float) stripWidth * 0.5f;
    while (labelHeight * 2.5f > (float) stripHeight / (float) n && n > 1)
        n = juce::jmax (1, n / 2);
    n += 1;

    ScaleTicks result { labelHeight, {} };
    for (int j = 0; j < n; ++j)
    {
        const auto value = from + (float) j * r / (float) (n - 1);
        const bool inner = j != 0 && j != n - 1;
        // Positions count up from the strip's bottom in pixels. The end ticks stay inside the
        // strip, and inner ticks sit one pixel lower.
        result.ticks.push_back ({ value, juce::jmin (stripHeight - 1, j * stripHeight / (n - 1)) - (inner ? 1 : 0) });
    }
    return result;
}

void VuMeterArrayComponent::rebuildScale()
{
    scalePath.clear();
    positiveScalePath.clear();
    // When split, ticks below 0 dB go into scalePath and ticks at 0 dB and above into
    // positiveScalePath, which paint fills in positiveScaleColour. Otherwise every tick goes into
    // scalePath.
    if (splitScaleAtZero)
    {
        buildScale (scalePath, false, false);
        buildScale (positiveScalePath, true, false);
    }
    else
    {
        buildScale (scalePath, false, true);
    }
}

void VuMeterArrayComponent::buildScale (juce::Path& path, bool positiveTicks, bool allTicks) const
{
    const int inUse = juce::jmin (numMeters, meters.size());
    if (inUse < 1)
        return;

    struct Strip
    {
        juce::Rectangle<int> area;
        bool labelled;
    };
    std::vector<Strip> strips;
    const auto first = meters[0]->getBounds();
    // Two meters share one labelled strip in the gap between them. Otherwise a labelled strip runs
    // from the left edge to the first meter, and an unlabelled strip fills each gap between
    // neighbouring meters.
    if (numMeters == 2 && inUse == 2)
    {
        strips.push_back ({ juce::Rectangle<int>::leftTopRightBottom (first.getRight(), first.getY(), meters[1]->getX(),
                                                                      first.getBottom()),
                            true });
    }
    else
    {
        strips.push_back ({ juce::Rectangle<int>::leftTopRightBottom (0, first.getY(), first.getX(), first.getBottom()), true });
        for (int i = 1; i < inUse; ++i)
            strips.push_back ({ juce::Rectangle<int>::leftTopRightBottom (meters[i - 1]->getRight(), first.getY(),
                                                                          meters[i]->getX(), first.getBottom()),
                                false });
    }

    // Every strip uses the ticks computed from the first strip's size.
    const auto ticks = computeScaleTicks (rangeFrom, rangeTo, strips.front().area.getWidth(),
                                          strips.front().area.getHeight());
    // Limited so that even a very narrow strip gives a valid font height.
    const juce::Font font (juce::jlimit (0.1f, 10000.0f, ticks.labelHeight));

    for (auto& strip : strips)
    {
        // Drawn lying along the strip (x up from its bottom edge, y across it), then stood up by
        // a quarter turn counter-clockwise: labels read from bottom to top.
        const auto w = (float) strip.area.getWidth();
        juce::Path local;
        for (auto& tick : ticks.ticks)
        {
            if (! allTicks && (tick.value >= 0.0f) != positiveTicks)
                continue;

            const auto x = (float) tick.position;
            if (strip.labelled)
            {
                juce::GlyphArrangement glyphs;
                // A labelled tick gets its value without decimals, fitted into a 40 px box centred
                // on the tick across the strip's width. It also gets a mark over the quarter of
                // the strip nearest its right edge. An unlabelled strip gets a line across its
                // whole width.
                glyphs.addFittedText (font, juce::String ((double) tick.value, 0), x - 20.0f, 0.0f, 40.0f, w,
                                      juce::Justification::centred, 1, 0.5f);
                glyphs.createPath (local);
                local.addRectangle (x, 0.75f * w, 1.0f, 0.25f * w);
            }
            else
            {
                local.addRectangle (x, 0.0f, 1.0f, w);
            }
        }
        // The transform sends local (x, y) to (left + y, bottom - x). Tick positions therefore
        // rise from the strip's bottom, and local y runs across the strip from its left edge.
        path.addPath (local, juce::AffineTransform (0.0f, 1.0f, (float) strip.area.getX(),
                                                    -1.0f, 0.0f, (float) strip.area.getBottom()));
    }
}

//==============================================================================
void VuMeterArrayComponent::paint (juce::Graphics& g)
{
    if (showMaxima)
    {
        // Shaded band behind the maxima read-outs.
        g.setColour (contrastingTextColour (labelColour).withAlpha (0.3f));
        g.fillRect (maximaArea);
    }

    g.setFont (14.0f);
    for (int i = 0; i < juce::jmin (numMeters, meters.size()); ++i)
    {
        const auto bounds = meters[i]->getBounds();
        if (! plainMeters)
            juce::LookAndFeel_V2::drawBevel (g, bounds.getX() - 2, bounds.getY() - 2, bounds.getWidth() + 4,
                                             bounds.getHeight() + 4, 2, juce::Colours::black.withAlpha (0.4f),
                                             juce::Colours::white.withAlpha (0.4f), false);

        if (showChannelNames)
        {
            // At the top, names sit directly below the maxima area (or at y 0) without topMargin.
            // At the bottom, they sit in the last nameHeight pixels.
            const int nameY = channelNamesAtTop ? (showMaxima ? vuArrayMaximaHeight : 0) : getHeight() - nameHeight;
            juce::String name = meters[i]->getName();
            // A channel-name callback replaces the meter's number with the input or output channel
            // name.
            if (channelNames != nullptr)
                name = useOutputChannelNames ? channelNames->getOutputChannelName (i, true)
                                             : channelNames->getInputChannelName (i, true);
            g.setColour (labelColour);
            g.drawFittedText (name, bounds.getX(), nameY, bounds.getWidth(), nameHeight, juce::Justification::centred, 1);
        }
    }

    if (showScale)
    {
        g.setColour (scaleColour);
        g.fillPath (scalePath);
        if (splitScaleAtZero)
        {
            g.setColour (positiveScaleColour);
            g.fillPath (positiveScalePath);
        }
    }
}

//==============================================================================
void VuMeterArrayComponent::mouseMove (const juce::MouseEvent& e)
{
    // The reset hint covers the maxima area only while the mouse is over it.
    if (showMaxima)
        clickToResetLabel.setVisible (maximaArea.contains (e.getPosition()));
}

void VuMeterArrayComponent::mouseExit (const juce::MouseEvent&)
{
    clickToResetLabel.setVisible (false);
}

void VuMeterArrayComponent::mouseDown (const juce::MouseEvent& e)
{
    // Precedence: a click in the maxima area only requests resets. A right click, or a click with
    // Shift, Ctrl or Alt, opens the menu when the menu is enabled and a settings node is set. Any
    // other click sends the array's change message.
    if (showMaxima && maximaArea.contains (e.getPosition()))
    {
        resetPeakRequested = resetRmsRequested = true;
        return;
    }

    const auto& mods = e.mods;
    if (menuEnabled && settings != nullptr
        && (mods.isRightButtonDown() || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        showReferenceMenu();
        return;
    }

    sendChangeMessage();
}

void VuMeterArrayComponent::showReferenceMenu()
{
    // A menu is placed on a display: without one (no screen) there is nothing to show.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    // The current settings tick the matching items; the defaults -60 and 12 are the same ones
    // settingsChanged uses.
    const auto from = settings->getFloat (dbRangeIdFrom, -60.0f);
    const auto to = settings->getFloat (dbRangeIdTo, 12.0f);
    const auto sine = settings->getBool (sinusWeightedId, false);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Item id 500000 + k stands for the range -k to +12 dB, e.g. 500060 for -60 to +12 dB.
    for (int k : { 36, 60, 84, 108, 132 })
        menu.addItem (vuArrayMenuRangeBase + k, "-" + juce::String (k) + "dB <-> +" + "12" + "dB", true,
                      from == (float) -k && to == 12.0f);
    menu.addSeparator();
    menu.addItem (vuArrayMenuSquare, "Full-Scale Square Wave", true, ! sine);
    menu.addItem (vuArrayMenuSine, "Full-Scale Sine Wave (+3dB)", true, sine);

    // The menu reports its choice later, so the callback first checks that the component still
    // exists.
    juce::Component::SafePointer<VuMeterArrayComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe] (int result)
                        {
                            if (safe != nullptr)
                                safe->referenceMenuItemChosen (result);
                        });
}

void VuMeterArrayComponent::referenceMenuItemChosen (int result)
{
    // Choices are only written to the settings node; the meters follow when settingsChanged runs
    // on its change message. Result 0, a dismissed menu, matches neither branch.
    if (settings == nullptr)
        return;

    if (result >= vuArrayMenuRangeBase && result < vuArrayMenuRangeBase + 1000)
    {
        const int from = -(result - vuArrayMenuRangeBase);
        // The decoded bottom of the range lies between -999 and 0 here; only -499 to 0 is written.
        if (from > -500 && from < 200)
        {
            settings->setFloat (dbRangeIdFrom, (float) from);
            settings->setFloat (dbRangeIdTo, 12.0f);
        }
    }
    else if (result == vuArrayMenuSquare || result == vuArrayMenuSine)
    {
        settings->setBool (sinusWeightedId, result == vuArrayMenuSine);
    }
}

void VuMeterArrayComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // One callback serves both broadcasters, which are told apart by source.
    if (source == &skin.get())
        applyColours();
    else if (settings != nullptr && source == settings)
        settingsChanged();
}

void VuMeterArrayComponent::settingsChanged()
{
    const auto from = settings->getFloat (dbRangeIdFrom, -60.0f);
    const auto to = settings->getFloat (dbRangeIdTo, 12.0f);

    // A stored range must leave the meters a positive height in dB.
    const bool usable = std::isfinite (from) && std::isfinite (to) && from < to;
    // Example: a stored range of -60 to -70 is ignored and the current range stays.
    if (usable && (from != rangeFrom || to != rangeTo))
    {
        rangeFrom = from;
        rangeTo = to;
        // The range is fixed when a meter is created, so every meter, hidden ones included, is
        // deleted and numMeters new ones are made. The hidden surplus is gone afterwards.
        meters.clear();
        for (int i = 0; i < numMeters; ++i)
            createMeter (i);
        resized();
        repaint();
    }
    // Read on every change, not only with a new range; it changes the dB values of all later
    // updates.
    sineWeighted = settings->getBool (sinusWeightedId, false);
}
} // namespace ZaVoz
