/*
 * Implements a slider drawn as a fader whose position is a proportion from 0 to 1, turned into
 * values and text by a FaderScale. Mouse drags, wheel turns, double-clicks, Alt-clicks and a tick
 * menu change the proportion, snap it to tick pixels and report through notifyValueChanged, which
 * wraps every change in a begin/end gesture pair and closes gestures opened outside a drag with
 * the component timer. A second, one-shot timer refreshes a desktop bubble showing the value text.
 * Subclasses only repaint thumb, track or scale; FaderLayout picks the class from its style
 * number, and VolumeFaderAndMeter places a fader beside a meter and mirrors the value into a
 * label.
 */
#include "ui/widgets/Fader.h"

#include "ui/skins/LabColour.h"
#include "ui/widgets/FaderThumbArt.h"

namespace ZaVoz
{
namespace
{
constexpr int faderGestureMilliseconds = 2000;     // a non-drag gesture ends this long after it opened
constexpr int faderWheelRefusalMilliseconds = 499; // setValue is refused this long after a wheel step
// Delay before a bubble refresh; startBubbleTimer leaves a running timer alone, so every request
// inside this window collapses into one updateBubble call.
constexpr int faderBubbleRefreshMilliseconds = 20;
// Passed to showAt as the bubble's display time, so each refresh starts the time again.
constexpr int faderBubbleExpiryMilliseconds = 2000;
// Posted by mouseExit and matched in handleCommandMessage.
constexpr int faderRemoveBubbleCommand = 1;

// Default Clock; setClock falls back to it when handed a null clock.
juce::int64 faderSystemClock()
{
    return (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

// Shift or Ctrl selects the fine rate: one eighth of the pixel rate for drags, a quarter of the
// step for wheel turns.
bool faderFineModifier (const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCtrlDown();
}
} // namespace

//==============================================================================
FaderLayout::FaderLayout() = default;

// Style 0 makes createFaderForStyle build the plain Fader.
FaderLayout::FaderLayout (const SkinColourReference& colour)
    : scaleColour (colour), style (0)
{
}

// Changes this layout and returns a copy of it, so it can be chained onto a freshly built layout.
FaderLayout FaderLayout::withFontHeight (float newFontHeight)
{
    fontHeight = newFontHeight;
    return *this;
}

// Style 1 draws an image thumb, 2 prints the value on the thumb, 3 a flat gradient thumb, and any
// other number gives the base wireframe Fader; a null scale is replaced inside the Fader
// constructor.
std::unique_ptr<Fader> FaderLayout::createFaderForStyle (std::unique_ptr<FaderScale> scale) const
{
    switch (style)
    {
        case 1: return std::make_unique<StyleFader> (*this, std::move (scale));
        case 2: return std::make_unique<FaderWithDisplay> (*this, std::move (scale));
        case 3: return std::make_unique<FaderFlat> (*this, std::move (scale));
        default: return std::make_unique<Fader> (*this, std::move (scale));
    }
}

//==============================================================================
void Fader::BubbleRefreshTimer::timerCallback()
{
    // Stopping first makes the timer one-shot: each start request yields at most one updateBubble.
    stopTimer();
    fader.updateBubble();
}

// A null scale is replaced by a default FaderScale, so every later scale-> call has a target.
Fader::Fader (const FaderLayout& layoutToUse, std::unique_ptr<FaderScale> scaleToUse)
    : layout (layoutToUse),
      bubbleTimer (std::make_unique<BubbleRefreshTimer> (*this)),
      scale (scaleToUse != nullptr ? std::move (scaleToUse) : std::make_unique<FaderScale>()),
      clock (faderSystemClock)
{
}

Fader::~Fader()
{
    // The gesture timer and the refresh timer that calls updateBubble go first, then the bubble
    // they would touch.
    stopTimer();
    bubbleTimer.reset();
    bubble.reset();   // leaves the desktop with it
}

//==============================================================================
bool Fader::setValue (FaderValue value, bool notify)
{
    // Outside values are refused while the mouse holds the fader and for 499 ms after a wheel
    // step, so they cannot override the user's own input; false tells the caller the value was not
    // taken. Example: wheel step at 1000 ms, refused at 1499, accepted at 1500.
    if (mouseIsDown)
        return false;
    if (lastWheelTime.has_value() && clock() - *lastWheelTime <= faderWheelRefusalMilliseconds)
        return false;

    const auto p = scale->valueToProportion (value);
    // An unchanged proportion counts as accepted, with no repaint and no notification.
    if (p == proportion)
        return true;

    proportion = p;
    if (notify)
    {
        // A listener may delete the fader, so members are touched only if it still exists.
        juce::Component::SafePointer<Fader> safe (this);
        notifyValueChanged();
        if (safe == nullptr)
            return true;
    }
    repaint();
    // Only a visible bubble is refreshed; setValue never creates one.
    if (bubble != nullptr && bubble->isVisible())
        startBubbleTimer();
    return true;
}

FaderValue Fader::getValue() const
{
    return scale->proportionToValue (proportion);
}

juce::String Fader::getValueText() const
{
    return scale->getTextForProportion (proportion);
}

void Fader::addListener (Listener* l)
{
    listeners.add (l);
}

void Fader::removeListener (Listener* l)
{
    listeners.remove (l);
}

void Fader::endOpenGesture()
{
    // Closes a gesture opened by a wheel, menu or setValue change before its timer would end it.
    stopTimer();
    endGesture();
}

void Fader::setMarker (int markerId, FaderValue value, const juce::String& label, const SkinColourReference& colour)
{
    // Erase first because emplace keeps an existing entry with the same id; this way the new
    // marker replaces it.
    markers.erase (markerId);
    markers.emplace (markerId, Marker { value, label, colour });
    repaint();
}

void Fader::removeMarker (int markerId)
{
    // Repaints only when a marker with that id existed.
    if (markers.erase (markerId) > 0)
        repaint();
}

void Fader::setClock (Clock newClock)
{
    clock = newClock != nullptr ? std::move (newClock) : Clock (faderSystemClock);
}

//==============================================================================
int Fader::getTravel() const noexcept
{
    // Example: vertical, height 200, border 2, thumb 30: inner height 196, travel 166.
    const auto inner = getLocalBounds().reduced (layout.border);
    const auto length = layout.isVertical ? inner.getHeight() : inner.getWidth();
    // A component shorter than its thumb has no travel (never a negative one).
    return juce::jmax (0, length - layout.thumbLength);
}

int Fader::getPixelOffset (double position) const noexcept
{
    const auto travel = (double) getTravel();
    // Vertical faders put proportion 1 at the top: with travel 166, position 1 gives offset 0,
    // position 0 gives 166 and 0.5 gives 83.
    return juce::roundToIntAccurate (layout.isVertical ? (1.0 - position) * travel : position * travel);
}

juce::Rectangle<int> Fader::getScaleArea() const noexcept
{
    // The scale is a strip on one side inside the border; scaleBeforeTrack puts it left of a
    // vertical track or above a horizontal one.
    const int w = getWidth(), h = getHeight(), b = layout.border, s = layout.scaleWidth;
    if (layout.isVertical)
        return layout.scaleBeforeTrack ? juce::Rectangle<int>::leftTopRightBottom (b, b, s, h - b)
                                       : juce::Rectangle<int>::leftTopRightBottom (w - s, b, w - b, h - b);
    return layout.scaleBeforeTrack ? juce::Rectangle<int>::leftTopRightBottom (b, b, w - b, s)
                                   : juce::Rectangle<int>::leftTopRightBottom (b, h - s, w - b, h - b);
}

juce::Rectangle<int> Fader::getTrackArea() const noexcept
{
    // Mirrors getScaleArea: the track begins at the scale's inner edge s (or ends at w - s), so
    // the two touch without overlapping.
    const int w = getWidth(), h = getHeight(), b = layout.border, s = layout.scaleWidth;
    if (layout.isVertical)
        return layout.scaleBeforeTrack ? juce::Rectangle<int>::leftTopRightBottom (s, b, w - b, h - b)
                                       : juce::Rectangle<int>::leftTopRightBottom (b, b, w - s, h - b);
    return layout.scaleBeforeTrack ? juce::Rectangle<int>::leftTopRightBottom (b, s, w - b, h - b)
                                   : juce::Rectangle<int>::leftTopRightBottom (b, b, w - b, h - s);
}

juce::Rectangle<int> Fader::getThumbArea (double position) const noexcept
{
    // The thumb spans the track's full cross-width and thumbLength along it, at the pixel offset
    // from the track's start.
    const auto track = getTrackArea();
    const auto offset = getPixelOffset (position);
    if (layout.isVertical)
        return { track.getX(), track.getY() + offset, track.getWidth(), layout.thumbLength };
    return { track.getX() + offset, track.getY(), layout.thumbLength, track.getHeight() };
}

int Fader::getTickPixel (double position) const noexcept
{
    // Centre of the thumb at a position, in component pixels along the travel axis; the border is
    // added because the track starts inside it. Example: offset 83, thumb 30, border 2 gives 100.
    return getPixelOffset (position) + layout.thumbLength / 2 + layout.border;
}

//==============================================================================
void Fader::paint (juce::Graphics& g)
{
    // Painted back to front, so markers end up over the thumb.
    paintBorder (g);
    paintTrack (g);
    paintScale (g);
    paintThumb (g, getThumbArea (proportion));
    paintMarkers (g);
}

void Fader::resized()
{
    // Tick pixels depend on the size, so the scale path is rebuilt on every resize, always with
    // labels.
    createScale (layout.fontHeight, scale->majorTickPositions, true, scale->majorTickLabels,
                 scale->minorTickPositions);
}

void Fader::paintBorder (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffff0000));
    // One-pixel rings, layout.border of them, from the outer edge inwards.
    for (int i = 0; i < layout.border; ++i)
        g.drawRect (i, i, getWidth() - 2 * i, getHeight() - 2 * i, 1);
}

void Fader::paintTrackLine (juce::Graphics& g, juce::Colour colour)
{
    const auto track = getTrackArea();
    // The line is inset by half a thumb at each end, so it runs between the thumb centres at
    // proportions 0 and 1.
    const int half = layout.thumbLength / 2;
    g.setColour (colour);
    if (layout.isVertical)
    {
        const int top = track.getY() + half, bottom = track.getBottom() - half;
        g.fillRect (track.getX() + track.getWidth() / 2, top, 1, bottom - top);
    }
    else
    {
        const int left = track.getX() + half, right = track.getRight() - half;
        g.fillRect (left, track.getY() + track.getHeight() / 2, right - left, 1);
    }
}

void Fader::paintTrack (juce::Graphics& g)
{
    paintTrackLine (g, layout.scaleColour);
}

void Fader::paintScale (juce::Graphics& g)
{
    g.setColour (layout.scaleColour);
    g.fillPath (scalePath);
}

void Fader::paintThumb (juce::Graphics& g, juce::Rectangle<int> thumb)
{
    // A wireframe for layout work: the three areas, the thumb's centre line and the position.
    g.setColour (juce::Colour (0xff008000));
    // Areas are drawn from getTrackArea and getScaleArea, not from the painted track and scale.
    g.drawRect (getTrackArea(), 1);
    g.setColour (juce::Colour (0xff7fffd4));
    g.drawRect (getScaleArea(), 1);
    g.setColour (juce::Colours::black);
    g.drawRect (thumb, 1);
    if (layout.isVertical)
        g.fillRect (thumb.getX(), thumb.getCentreY(), thumb.getWidth(), 1);
    else
        g.fillRect (thumb.getCentreX(), thumb.getY(), 1, thumb.getHeight());
    g.drawText (juce::String (proportion, 0), thumb.reduced (2, 0), juce::Justification::centred, false);
}

void Fader::createScale (float fontHeight, const juce::Array<double>& majorPositions, bool withLabels,
                         const juce::StringArray& labels, const juce::Array<double>& minorPositions)
{
    // Builds scalePath once per layout: one-pixel rectangles for ticks and glyph outlines for
    // labels, so paintScale needs a single fillPath.
    scalePath.clear();
    // Clamped so a zero or negative height still makes a usable font.
    const juce::Font font (juce::jlimit (0.1f, 10000.0f, fontHeight));
    // With no scale strip the path stays empty.
    if (layout.scaleWidth == 0)
        return;

    const auto area = getScaleArea();
    const bool before = layout.scaleBeforeTrack;
    auto ticks = area, text = area;
    // With labels the strip splits: vertical gives two thirds to text and a third to ticks, ticks
    // on the track side; horizontal halves it. Example: vertical before the track, w 30: text 19
    // px wide, ticks from x + 20, 10 wide.
    if (withLabels)
    {
        const int w = area.getWidth(), h = area.getHeight();
        if (layout.isVertical)
        {
            if (before)
            {
                ticks = area.withLeft (area.getX() + (2 * w) / 3);
                text = area.withWidth ((2 * w) / 3 - 1);
            }
            else
            {
                ticks = area.withWidth (w / 3);
                text = area.withLeft (area.getX() + w / 3 + 1);
            }
        }
        else if (before)
        {
            text = area.withHeight (h / 2);
            ticks = area.withTop (area.getY() + h / 2);
        }
        else
        {
            ticks = area.withHeight (h / 2);
            text = area.withTop (area.getY() + h / 2);
        }
    }

    // Labels hug the tick side of their box.
    const auto justification = layout.isVertical ? (before ? juce::Justification::centredRight : juce::Justification::centredLeft)
                                                 : (before ? juce::Justification::centredBottom : juce::Justification::centredTop);

    for (int i = 0; i < majorPositions.size(); ++i)
    {
        const int c = getTickPixel (majorPositions[i]);
        juce::GlyphArrangement glyphs;
        if (layout.isVertical)
        {
            scalePath.addRectangle ((float) ticks.getX(), (float) c, (float) ticks.getWidth(), 1.0f);
            if (! withLabels)
                continue;

            // A StringArray index past its end gives an empty string, so positions without labels
            // get blank text.
            auto label = labels[i];
            auto boxX = (float) text.getX();
            auto boxWidth = (float) text.getWidth();
            if (label.startsWith ("-"))
            {
                // A drawn bar reads better than the font's short hyphen at small sizes.
                label = label.substring (1);
                // The minus is drawn as a bar 0.3 font heights long on the tick row, and the text
                // box moves a third of a font height over so the digits follow it.
                scalePath.addRectangle ((float) (text.getX() + 1), (float) c, (float) (int) (fontHeight * 0.3f), 1.0f);
                boxX += fontHeight / 3.0f;
                boxWidth -= fontHeight / 3.0f;
            }
            // A 100 px tall box centred on the tick row puts the single fitted line level with the
            // tick; text may shrink to half width to fit.
            glyphs.addFittedText (font, label, boxX, (float) (c - 50), boxWidth, 100.0f, justification, 1, 0.5f);
        }
        else
        {
            scalePath.addRectangle ((float) c, (float) ticks.getY(), 1.0f, (float) ticks.getHeight());
            if (! withLabels)
                continue;
            // A 100 px wide box centred on the tick column.
            glyphs.addFittedText (font, labels[i], (float) (c - 50), (float) text.getY(), 100.0f,
                                  (float) text.getHeight(), justification, 1, 0.5f);
        }
        glyphs.createPath (scalePath);
    }

    // Minor ticks take the track-side half of the tick band, rounded up: a 10 px band gives 5, an
    // 11 px band 6.
    for (auto position : minorPositions)
    {
        const int c = getTickPixel (position);
        if (layout.isVertical)
            scalePath.addRectangle ((float) (ticks.getX() + (before ? ticks.getWidth() / 2 : 0)), (float) c,
                                    (float) (ticks.getWidth() - ticks.getWidth() / 2), 1.0f);
        else
            scalePath.addRectangle ((float) c, (float) (ticks.getY() + (before ? ticks.getHeight() / 2 : 0)), 1.0f,
                                    (float) (ticks.getHeight() - ticks.getHeight() / 2));
    }
}

void Fader::paintMarkers (juce::Graphics& g)
{
    const auto area = getScaleArea().toFloat();
    const bool before = layout.scaleBeforeTrack;

    for (auto& [id, marker] : markers)
    {
        juce::ignoreUnused (id);
        const auto colour = marker.colour.getColour();
        // Converted through the scale at each paint, so a marker follows changes to the scale.
        const int tick = getTickPixel (scale->valueToProportion (marker.value));
        const auto t = (float) tick + 0.5f;

        // The arrow runs across the scale from its outer edge; its head points at the track.
        juce::Line<float> line;
        juce::Rectangle<float> labelBox;
        if (layout.isVertical)
        {
            line = before ? juce::Line<float> (area.getX(), t, area.getRight(), t)
                          : juce::Line<float> (area.getRight(), t, area.getX(), t);
            // The label box stays clear of the arrowhead by 9-10 px and sits near the tick row, 10
            // px high.
            labelBox = { area.getX() + (before ? 0.0f : 9.0f), (float) (tick - 4), area.getWidth() - 10.0f, 10.0f };
        }
        else
        {
            line = before ? juce::Line<float> (t, area.getY(), t, area.getBottom())
                          : juce::Line<float> (t, area.getBottom(), t, area.getY());
            labelBox = { (float) (tick - 7), area.getY() + (before ? 0.0f : 9.0f), 14.0f, area.getHeight() - 9.0f };
        }

        juce::Path arrow;
        // 15 px thick shaft, 20 px wide and 15 px long head.
        arrow.addArrow (line, 15.0f, 20.0f, 15.0f);
        g.setColour (colour);
        g.fillPath (arrow);

        // Label colour is picked against the marker's fill.
        g.setColour (contrastingTextColour (colour));
        g.setFont (juce::jmax (0.1f, labelBox.getHeight()));
        g.drawFittedText (marker.label, labelBox.toNearestInt(), juce::Justification::centred, 1, 0.5f);
    }
}

//==============================================================================
void Fader::snapToTicks()
{
    // Snapping is by pixel: if a tick falls on the thumb centre's pixel, the proportion becomes
    // exactly that tick. Example: travel 166, tick 0.5 at offset 83; 0.503 gives round(82.502) =
    // 83, so it snaps to 0.5.
    const int current = getTickPixel (proportion);
    for (auto position : scale->allTickPositions)
    {
        if (getTickPixel (position) == current)
        {
            proportion = position;
            return;
        }
    }

    // With no tick on the pixel and a positive step, the value is rounded through constrainValue
    // instead.
    if (scale->step > 0.0)
        proportion = scale->valueToProportion (scale->constrainValue (scale->proportionToValue (proportion)));
}

void Fader::mouseEnter (const juce::MouseEvent&)
{
    startBubbleTimer();
}

void Fader::mouseExit (const juce::MouseEvent&)
{
    // Removal is posted, so it runs after the current mouse event has been handled.
    postCommandMessage (faderRemoveBubbleCommand);
}

void Fader::handleCommandMessage (int commandId)
{
    if (commandId == faderRemoveBubbleCommand)
    {
        bubbleTimer->stopTimer();   // a pending refresh would bring it back
        bubble.reset();
    }
}

void Fader::mouseDown (const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    // A Ctrl+Alt press is ignored entirely.
    if (mods.isCtrlDown() && mods.isAltDown())
        return;

    juce::Component::SafePointer<Fader> safe (this);
    if (mods.isRightButtonDown() || mods.isCtrlDown())
    {
        // Cleared so the value chosen from the menu is not refused by setValue.
        mouseIsDown = false;
        showTickMenu();
    }
    else if ((mods.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers) == juce::ModifierKeys::altModifier)
    {
        // Alt with no other keyboard modifier resets to the scale's default.
        applyDefaultValue();
    }
    else
    {
        // Set before listeners hear of the gesture, so setValue is refused from the first callback
        // on.
        mouseIsDown = true;
        beginGesture();
        // A gesture listener may delete the fader.
        if (safe == nullptr)
            return;
        dragAnchor = e.position.roundToInt();
        fineDrag = false;
        // A normal drag is absolute, measured from this proportion and anchor.
        dragStartProportion = proportion;
    }

    // Reached after the menu, the reset and the drag start alike.
    if (safe != nullptr)
        startBubbleTimer();
}

void Fader::mouseDrag (const juce::MouseEvent& e)
{
    if (! mouseIsDown)
        return;

    const auto mouse = e.position.roundToInt();
    // Positive toward higher values: upward for vertical, rightward for horizontal.
    const int delta = layout.isVertical ? dragAnchor.y - mouse.y : mouse.x - dragAnchor.x;
    const int travel = getTravel();

    // A fader with no travel maps every drag to 0.
    double newProportion = 0.0;
    if (travel > 0)
    {
        // Fine mode re-anchors at every event, so each step adds delta/travel, an eighth of it
        // while Shift or Ctrl is held: travel 160, 8 px up fine gives +0.00625. A normal drag from
        // 0.25 moving 80 px up gives 0.75.
        if (fineDrag)
            newProportion = proportion + delta / (double) travel * (faderFineModifier (e.mods) ? 0.125 : 1.0);
        else
            newProportion = dragStartProportion + delta / (double) travel;
    }

    // fineDrag is only switched on inside the range, and stays on until the next press.
    if (newProportion < 0.0 || newProportion > 1.0)
    {
        // Overshoot holds the end, unsnapped.
        proportion = newProportion < 0.0 ? 0.0 : 1.0;
    }
    else
    {
        if (faderFineModifier (e.mods))
            fineDrag = true;
        if (fineDrag)
            dragAnchor = mouse;
        proportion = newProportion;
        // Normal drags snap to ticks; fine drags move freely.
        if (! fineDrag)
            snapToTicks();
    }

    repaint();
    juce::Component::SafePointer<Fader> safe (this);
    // Every drag event notifies, changed or not; the gesture opened on press is already running.
    notifyValueChanged();
    if (safe != nullptr)
        startBubbleTimer();
}

void Fader::mouseUp (const juce::MouseEvent&)
{
    mouseIsDown = false;
    // Only ends a gesture that is open; a press that opened none leaves this a no-op.
    endGesture();
}

void Fader::mouseDoubleClick (const juce::MouseEvent&)
{
    juce::Component::SafePointer<Fader> safe (this);
    applyDefaultValue();
    if (safe != nullptr)
        startBubbleTimer();
}

void Fader::applyDefaultValue()
{
    const auto p = scale->valueToProportion (scale->getDefaultValue());
    // An unchanged proportion sends no notification.
    if (p == proportion)
        return;

    proportion = p;
    repaint();
    notifyValueChanged();
}

void Fader::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A horizontal fader leaves plain wheel turns to its parent (which may scroll).
    if (! layout.isVertical && ! e.mods.isAltDown())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // Vertical wheel movement wins, honouring reversal; otherwise the horizontal one is used.
    // Example: deltaY 0.25 moves 0.0125, or 0.003125 with the fine modifier.
    const float amount = wheel.deltaY != 0.0f ? (wheel.isReversed ? -wheel.deltaY : wheel.deltaY) : wheel.deltaX;
    const float stepSize = faderFineModifier (e.mods) ? 0.0125f : 0.05f;

    const auto old = proportion;
    proportion = juce::jlimit (0.0, 1.0, proportion + (double) (amount * stepSize));
    snapToTicks();

    juce::Component::SafePointer<Fader> safe (this);
    if (proportion != old)
    {
        repaint();
        // Stamped only on a real change, which arms the setValue refusal.
        lastWheelTime = clock();
        notifyValueChanged();
    }
    if (safe != nullptr)
        startBubbleTimer();
}

void Fader::showTickMenu()
{
    // Menus and bubbles are placed on a display: without one (no screen) there is nothing to show.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    juce::PopupMenu menu;
    // Drawn like the fader: the editor's look-and-feel reaches the menu through it.
    menu.setLookAndFeel (&getLookAndFeel());
    const auto unit = scale->getUnitText();
    // Item ids are one-based so a dismissed menu (result 0) matches no tick.
    for (int i = 0; i < scale->majorTickLabels.size(); ++i)
        menu.addItem (i + 1, scale->majorTickLabels[i] + unit);

    juce::Component::SafePointer<Fader> safe (this);
    // The menu returns after this call; the SafePointer keeps the callback from reaching a deleted
    // fader.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe] (int result)
                        {
                            if (safe != nullptr)
                                safe->tickMenuItemChosen (result);
                        });
}

void Fader::tickMenuItemChosen (int result)
{
    // Results outside the tick range, including 0 from a dismissal, are ignored.
    if (result >= 1 && result <= scale->majorTicks.size())
        setValue (scale->majorTicks[result - 1], true);
}

//==============================================================================
void Fader::beginGesture()
{
    if (gestureOpen)
        return;   // a drag inside a wheel or menu gesture continues it
    gestureOpen = true;
    juce::Component::BailOutChecker checker (this);
    // callChecked stops calling listeners once the fader is deleted.
    listeners.callChecked (checker, [this] (Listener& l) { l.faderDragStarted (this); });
}

void Fader::endGesture()
{
    if (! gestureOpen)
        return;
    gestureOpen = false;
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.faderDragEnded (this); });
}

void Fader::notifyValueChanged()
{
    // Every change runs inside a gesture. If none is open, one begins, listeners hear the change
    // and a 2000 ms deadline is armed; later changes in that gesture do not move it. Example:
    // wheel at 10000 ms opens a gesture ending at 12000, even with another turn at 11000.
    juce::Component::SafePointer<Fader> safe (this);
    const bool wasOpen = gestureOpen;
    if (! wasOpen)
    {
        beginGesture();
        if (safe == nullptr)
            return;
    }

    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.faderValueChanged (this); });
    if (safe == nullptr)
        return;

    if (! wasOpen)
    {
        gestureDeadline = clock() + faderGestureMilliseconds;
        startTimer (faderGestureMilliseconds);
    }
    // Change broadcasters are told after the Fader listeners.
    sendChangeMessage();
}

void Fader::timerCallback()
{
    runGestureTimer();
}

void Fader::runGestureTimer()
{
    const auto now = clock();
    if (now < gestureDeadline)
    {
        // The timer may run a little early against the clock: wait for the rest.
        startTimer ((int) juce::jlimit ((juce::int64) 1, (juce::int64) faderGestureMilliseconds, gestureDeadline - now));
        return;
    }

    stopTimer();
    // A drag begun inside a timed gesture keeps it open; mouseUp ends it then.
    if (gestureOpen && ! mouseIsDown)
        endGesture();
}

//==============================================================================
void Fader::startBubbleTimer()
{
    if (! bubbleTimer->isTimerRunning())
        bubbleTimer->startTimer (faderBubbleRefreshMilliseconds);
}

void Fader::updateBubble()
{
    const int w = getWidth(), h = getHeight();
    // Skipped at zero size, which would divide by w or h below, or with no display.
    if (w <= 0 || h <= 0 || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    const bool isNewBubble = bubble == nullptr;
    // Created lazily on the first refresh.
    if (isNewBubble)
        bubble = std::make_unique<juce::BubbleMessageComponent>();

    // The bubble lives on the desktop, outside the editor: hand it the fader's look-and-feel.
    bubble->setLookAndFeel (&getLookAndFeel());

    int offsetX = 0, offsetY = 0;
    if (layout.isVertical)
    {
        // The bubble goes on the scale side, 20 px out from the thumb centre.
        bubble->setAllowedPlacement (layout.scaleBeforeTrack ? juce::BubbleComponent::left : juce::BubbleComponent::right);
        offsetX = layout.scaleBeforeTrack ? -20 : 20;
    }
    else
    {
        bubble->setAllowedPlacement (layout.scaleBeforeTrack ? juce::BubbleComponent::above : juce::BubbleComponent::below);
        offsetY = layout.scaleBeforeTrack ? -20 : 20;
    }

    auto text = getValueText();
    // A single character is padded so the bubble is not too narrow.
    if (text.length() == 1)
        text = " " + text + " ";

    // The thumb centre shifted by the offset, scaled from component to screen size so that it
    // follows the editor's scale factor.
    const auto screen = getScreenBounds();
    const auto thumb = getThumbArea (proportion);
    // Example: width 40 shown 80 px wide, thumb at x 0, width 40, offset 20: x = screen x + 80 *
    // 40 / 40 - 1 = screen x + 79, so the 3 px target rect centres on that point.
    const int x = screen.getX() + screen.getWidth() * (offsetX + thumb.getX() + thumb.getWidth() / 2) / w - 1;
    const int y = screen.getY() + (thumb.getY() + thumb.getHeight() / 2 + offsetY) * screen.getHeight() / h - 1;

    juce::AttributedString message;
    message.append (text, juce::Font (15.0f), bubble->findColour (juce::TooltipWindow::textColourId));
    bubble->showAt (juce::Rectangle<int> (x, y, 3, 3), message, faderBubbleExpiryMilliseconds);

    // A new bubble goes on the desktop only now that it has its size and place: its window paints
    // at once, and JUCE's drop-shadow blur reads and writes outside the image of a window only a
    // pixel or two across.
    if (isNewBubble)
    {
        bubble->setAlwaysOnTop (true);
        bubble->addToDesktop (juce::ComponentPeer::windowIgnoresKeyPresses);
    }
    // Raised on each refresh without taking focus.
    bubble->toFront (false);
}

//==============================================================================
void FaderWithDisplay::paintThumb (juce::Graphics& g, juce::Rectangle<int> thumb)
{
    const auto r = thumb.toFloat();
    g.setColour (juce::Colours::red);
    // A rounded rectangle over a smaller one leaves a 2 px frame; the value sits inside it.
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (r.reduced (2.0f), 2.0f);
    g.setColour (juce::Colours::black);
    g.drawFittedText (getValueText(), thumb.reduced (4), juce::Justification::centred, 1);
}

void FaderFlat::paintThumb (juce::Graphics& g, juce::Rectangle<int> thumb)
{
    const auto r = thumb.toFloat();
    // The gradient runs top to bottom in both orientations.
    juce::ColourGradient gradient (gradient1, r.getX(), r.getY(), gradient3, r.getX(), r.getBottom(), false);
    gradient.addColour (0.5, gradient2);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (r, 2.0f);

    const bool vertical = layout.isVertical;
    const int length = vertical ? thumb.getHeight() : thumb.getWidth();
    const int middle = vertical ? thumb.getY() + thumb.getHeight() / 2 : thumb.getX() + thumb.getWidth() / 2;
    auto across = [&] (int at)
    {
        if (vertical)
            g.fillRect (thumb.getX(), at, thumb.getWidth(), 1);
        else
            g.fillRect (at, thumb.getY(), 1, thumb.getHeight());
    };

    g.setColour (spike);
    across (middle);

    g.setColour (ripple);
    // Ripple lines every 4 px from 3 px off the centre, stopping short of the ends. Example:
    // length 30 gives offsets 3, 7 and 11 on each side.
    for (int offset = 3; offset < length / 2 - 3; offset += 4)
    {
        across (middle - offset);
        across (middle + offset);
    }

    g.setColour (outline);
    g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 1.0f);
}

void FaderFlat::paintTrack (juce::Graphics& g)
{
    // The flat style draws track and scale in its marker colour instead of the layout's scale
    // colour.
    paintTrackLine (g, marker);
}

void FaderFlat::paintScale (juce::Graphics& g)
{
    g.setColour (marker);
    g.fillPath (scalePath);
}

// The thumb image is picked once, from the layout given here.
StyleFader::StyleFader (const FaderLayout& layoutToUse, std::unique_ptr<FaderScale> scaleToUse)
    : Fader (layoutToUse, std::move (scaleToUse)),
      thumbPicture (FaderThumbArt::getBuiltInThumb (layoutToUse.thumbImage))
{
}

void StyleFader::paintThumb (juce::Graphics& g, juce::Rectangle<int> thumb)
{
    // The image is centred on the thumb area at its own size, whatever thumbLength is.
    const int cx = thumb.getCentreX(), cy = thumb.getCentreY();
    const int halfW = thumbPicture.getWidth() / 2, halfH = thumbPicture.getHeight() / 2;

    if (layout.isVertical)
    {
        g.drawImageAt (thumbPicture, cx - halfW, cy - halfH);
        return;
    }

    // Mirrored about the main diagonal, about the same centre.
    const auto transposed = juce::AffineTransform::translation ((float) -halfW, (float) -halfH)
                                .followedBy (juce::AffineTransform (0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f))
                                .translated ((float) cx, (float) cy);
    // The matrix swaps x and y: the image centre is moved to the origin, mirrored, then moved to
    // the thumb centre, so one image serves both orientations.
    g.drawImageTransformed (thumbPicture, transposed);
}

void StyleFader::paintTrack (juce::Graphics& g)
{
    const auto track = getTrackArea();
    // A 5 px slot centred on the track, running between the thumb centres at both ends with a few
    // pixels to spare.
    const int half = layout.thumbLength / 2;
    juce::Rectangle<int> slot;
    if (layout.isVertical)
        slot = { track.getX() + track.getWidth() / 2 - 2, track.getY() + half - 2, 5,
                 track.getHeight() - layout.thumbLength + 5 };
    else
        slot = { track.getX() + half - 2, track.getY() + track.getHeight() / 2 - 2,
                 track.getWidth() - layout.thumbLength + 5, 5 };

    // Dark top-left and light bottom-right edges give a sunken slot.
    juce::LookAndFeel_V2::drawBevel (g, slot.getX(), slot.getY(), slot.getWidth(), slot.getHeight(), 2,
                                     juce::Colours::black.withAlpha (0.4f), juce::Colours::white.withAlpha (0.4f),
                                     false);
}

//==============================================================================
VolumeFaderAndMeter::VolumeFaderAndMeter (std::unique_ptr<Fader> faderToUse, std::unique_ptr<juce::Component> meterToUse,
                                          std::unique_ptr<juce::Label> label)
    : valueLabel (std::move (label)), fader (std::move (faderToUse)), meter (std::move (meterToUse))
{
    // Fader and meter are required; the label is optional.
    jassert (fader != nullptr && meter != nullptr);
    addAndMakeVisible (*fader);
    addAndMakeVisible (*meter);
    if (valueLabel != nullptr)
        addAndMakeVisible (*valueLabel);
    // Removed again in the destructor.
    fader->addListener (this);
}

VolumeFaderAndMeter::~VolumeFaderAndMeter()
{
    fader->removeListener (this);
}

void VolumeFaderAndMeter::resized()
{
    const int w = getWidth(), h = getHeight();
    // The fader column is at least 75 px or a third of the width; the meter fills the rest.
    // Example: width 300 gives a 100 px fader and a 200 px meter.
    const int b = juce::jmax (75, w / 3);
    meter->setBounds (b, 4, w - b, h - 7);

    const bool labelShown = valueLabel != nullptr && valueLabel->isVisible();
    // A shown label takes 30 px under the fader.
    const int faderHeight = labelShown ? h - 30 : h;
    fader->setBounds (0, 0, b, faderHeight);
    // A fader under 100 px tall is hidden.
    fader->setVisible (faderHeight > 99);
    if (labelShown)
        valueLabel->setBounds (0, faderHeight, w / 2 + 3, 30);
}

void VolumeFaderAndMeter::faderValueChanged (Fader*)
{
    // A hidden label is not updated; it shows the value only after the next change once visible.
    if (valueLabel != nullptr && valueLabel->isVisible())
        valueLabel->setText (fader->getValueText(), juce::dontSendNotification);
}
} // namespace ZaVoz
