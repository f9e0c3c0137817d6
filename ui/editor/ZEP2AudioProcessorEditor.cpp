#include "ui/editor/ZEP2AudioProcessorEditor.h"

#include "processor/AudioProcessorParameterDB.h"
#include "processor/Settings.h"
#include "processor/ZEP2AudioProcessor.h"
#include "processor/ZNAudioProcessorStateKeys.h"
#include "ui/skins/SkinColourIds.h"

namespace ZEP2Resources
{
extern const unsigned char velmoraLogoSvg[];
extern const int velmoraLogoSvgSize;
extern const unsigned char productPictureSvg[];
extern const int productPictureSvgSize;
}

using namespace ZaVoz;

//==================================================================================================
void ZEP2AudioProcessorEditor::MixPanel::LimiterActiveLED::showLimiting (bool limiting)
{
    if (limiting)
        afterglow = afterglowSteps;

    if (limiting != lit)
    {
        lit = limiting;

        if (lit)
            stopTimer();
        else
            startTimer (fadeIntervalMs);

        repaint();
    }
}

void ZEP2AudioProcessorEditor::MixPanel::LimiterActiveLED::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);

    if (lit || afterglow > 0)
    {
        g.setColour (juce::Colours::red.withAlpha (juce::jlimit (0.0f, 1.0f, (float) afterglow * 0.1f)));
        g.fillEllipse (area);
    }

    g.setColour (juce::Colours::darkred);
    g.drawEllipse (area, 1.0f);
}

void ZEP2AudioProcessorEditor::MixPanel::LimiterActiveLED::timerCallback()
{
    --afterglow;
    repaint();

    if (afterglow <= 0)
        stopTimer();
}

//==================================================================================================
ZEP2AudioProcessorEditor::MixPanel::MixPanel (ZEP2AudioProcessorEditor& editor)
    : processor (editor.getProcessor())
{
    setInterceptsMouseClicks (false, true);

    outputFader = std::make_unique<VolumeParameterFader> (processor, processor.getOutputGainParameter().getParameterIndex());
    outputFader->getValueLabel().setTextColour (SkinColourReference (SkinColourIds::FlatDesign_Surface_Text, juce::Colours::black));

    const auto makeMeters = [this]
    {
        auto meters = std::make_unique<VuMeterArrayComponent> (juce::Colours::black, &processor);
        meters->setSplitScaleAtZero (true);
        meters->setChannelNamesAtTop (true);
        meters->setBottomMargin (5);
        meters->setColours (SkinColourReference (SkinColourIds::FlatDesign_Surface_Text, juce::Colours::black),
                            SkinColourReference (SkinColourIds::FlatDesign_Level_Meter_Outline, juce::Colours::black));
        return meters;
    };

    inputMeterArray = makeMeters();
    outputMeterArray = makeMeters();
    // The input meters are named after the input channels (with mono in and stereo out they differ).
    inputMeterArray->setUseOutputChannelNames (false);

    addAndMakeVisible (*outputFader);
    addAndMakeVisible (*inputMeterArray);
    addAndMakeVisible (*outputMeterArray);

    for (auto* label : { &inputLabel, &outputLabel, &limiterLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    changeCallbacks.addCallback (&skin.get(), [this] { skin->applyTextColourToChildren (*this, SkinColourIds::FlatDesign_Surface_Text); });

    // Auto gain: built and kept current, though this product never shows it.
    autoGainToggle = std::make_unique<juce::ToggleButton> ("Auto - Gain");
    auto& mainData = processor.getMainData();

    changeCallbacks.addCallback (&mainData.autoGainBroadcaster, [this, &mainData]
    {
        autoGainToggle->setButtonText ("Autogain " + DecibelValue::toString (DecibelValue::fromGain (mainData.getAutoGain())));
    });

    changeCallbacks.addCallback (&mainData.parameters, [this, &mainData]
    {
        // A restore replaces the parameters' tree, so the toggle follows the new one. Under the
        // node's lock: the old binding leaves its tree while no other thread writes to it.
        const juce::ScopedLock sl (mainData.parameters.getLock());
        autoGainToggle->getToggleStateValue().referTo (mainData.parameters.getAutoGainAsValue());
    });
}

ZEP2AudioProcessorEditor::MixPanel::~MixPanel()
{
    changeCallbacks.clear();

    {
        // The toggle's binding leaves the parameters' tree under the node's lock, as it came.
        const juce::ScopedLock sl (processor.getMainData().parameters.getLock());
        autoGainToggle.reset();
    }

    leds.clear();
}

void ZEP2AudioProcessorEditor::MixPanel::updateMeters()
{
    inputMeterArray->updateFromSource (processor.getInputMeter());
    outputMeterArray->updateFromSource (processor.getOutputMeter());
}

void ZEP2AudioProcessorEditor::MixPanel::updateLampCount()
{
    const int wanted = juce::jmin (maxLamps, outputMeterArray->getNumMeters());

    if (wanted == (int) leds.size())
        return;

    leds.clear();

    for (int i = 0; i < wanted; ++i)
    {
        leds.push_back (std::make_unique<LimiterActiveLED>());
        leds.back()->setMouseClickGrabsKeyboardFocus (false);   // as the rest of the editor, made before
        addAndMakeVisible (*leds.back());
    }

    resized();
}

void ZEP2AudioProcessorEditor::MixPanel::updateLamps()
{
    for (int i = 0; i < juce::jmin ((int) leds.size(), maxLamps); ++i)
        leds[(size_t) i]->showLimiting (processor.isLimiterActive (i));
}

void ZEP2AudioProcessorEditor::MixPanel::resized()
{
    const int w = getWidth(), h = getHeight();

    inputLabel.setBounds (50, 55, 80, 20);
    inputMeterArray->setBounds (50, 75, 80, h - 150);
    outputLabel.setBounds (w - 130, 55, 80, 20);
    outputMeterArray->setBounds (w - 130, 75, 80, h - 150);
    outputFader->setBounds (w - 210, 80, 50, h - 115);

    const auto arrayBounds = outputMeterArray->getBounds();
    const int lamps = juce::jmin (outputMeterArray->getNumMeters(), (int) leds.size());

    for (int i = 0; i < lamps; ++i)
    {
        const auto column = outputMeterArray->getMeterBounds (i) + arrayBounds.getPosition();
        const auto band = column.withY (arrayBounds.getBottom() + 15).withHeight (15);
        leds[(size_t) i]->setBounds (band.getX() + band.getWidth() / 2 - 5, band.getY() + band.getHeight() / 2 - 5, 10, 10);
    }

    limiterLabel.setBounds (w - 130, arrayBounds.getBottom() + 40, 80, 20);
    autoGainToggle->setBounds (getLocalBounds().removeFromBottom (30));
}

//==================================================================================================
ZEP2AudioProcessorEditor::ZEP2AudioProcessorEditor (juce::AudioProcessor& p)
    : ZNAudioProcessorEditor (p),
      // The title text is set up below; the frame only keeps its address until it paints.
      frame (getZNProcessor(), this, &titleText, 25.0f, ZEP2AudioProcessor::getPresetFileExtension()),
      processor (dynamic_cast<ZEP2AudioProcessor&> (p))
{
    titleText.setBoundingBox (juce::Parallelogram<float> ({ 0.0f, 0.0f }, { 300.0f, 0.0f }, { 0.0f, 30.0f }));
    titleText.setFontHeight (20.0f);
    titleText.setText ("Velmora " + ZEP2AudioProcessor::getProductName());
    titleText.setColour (juce::Colours::black);

    logo = createLogo();
    picture = createPicture();

    const int width = PresetIndepenentState::defaultWidth, height = PresetIndepenentState::defaultHeight;
    sizeConstrainer.setSizeLimits (width, height, width, height);

    content = std::make_unique<MixPanel> (*this);
    addAndMakeVisible (*content);

    disableKeyboardFocusRecursively (*this);

    changeCallbacks.addCallback (&processor.getViewFlagsBroadcaster(), [this] { layoutContent(); });

    // The stored size comes from the state block, which may be damaged: it is held to the
    // constrainer's limits, so no state opens a huge window or one of negative height.
    int storedWidth = width, storedHeight = height;

    if (auto* sizeState = processor.getPresetIndepenentState())
    {
        storedWidth = sizeState->getInt (ZNAudioProcessorStateKeys::guiWidth, width);
        storedHeight = sizeState->getInt (ZNAudioProcessorStateKeys::guiHeight, height);
    }

    setSize (juce::jlimit (sizeConstrainer.getMinimumWidth(), sizeConstrainer.getMaximumWidth(), storedWidth),
             juce::jlimit (sizeConstrainer.getMinimumHeight(), sizeConstrainer.getMaximumHeight(), storedHeight));

    startTimer (tickIntervalMs);
}

ZEP2AudioProcessorEditor::~ZEP2AudioProcessorEditor()
{
    stopTimer();
    changeCallbacks.clear();
    content.reset();
    picture.reset();
    logo.reset();
}

std::unique_ptr<juce::Drawable> ZEP2AudioProcessorEditor::createLogo()
{
    return juce::Drawable::createFromImageData (ZEP2Resources::velmoraLogoSvg, (size_t) ZEP2Resources::velmoraLogoSvgSize);
}

std::unique_ptr<juce::Drawable> ZEP2AudioProcessorEditor::createPicture()
{
    return juce::Drawable::createFromImageData (ZEP2Resources::productPictureSvg, (size_t) ZEP2Resources::productPictureSvgSize);
}

void ZEP2AudioProcessorEditor::layoutContent()
{
    if (getHeight() == 0)
        return;

    if (content != nullptr)
        content->setBounds (getLocalBounds());

    frame.layout();
}

void ZEP2AudioProcessorEditor::paint (juce::Graphics& g)
{
    // No background: the wrapper's surface colour shows through. The header is drawn once per
    // size and pixel scale into a picture at the screen's resolution: the meters repaint many times
    // a second beside it, and at a fractional zoom each repaint would otherwise draw the artwork
    // again into the thin seams that rounding leaves around them.
    const auto bounds = getLocalBounds();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int imageWidth = juce::jmax (1, juce::roundToInt ((float) bounds.getWidth() * scale));
    const int imageHeight = juce::jmax (1, juce::roundToInt ((float) bounds.getHeight() * scale));

    if (bounds.isEmpty())
        return;

    if (headerImage.getWidth() != imageWidth || headerImage.getHeight() != imageHeight)
    {
        headerImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics imageGraphics (headerImage);
        imageGraphics.addTransform (juce::AffineTransform::scale ((float) imageWidth / (float) bounds.getWidth(),
                                                                  (float) imageHeight / (float) bounds.getHeight()));
        paintHeader (imageGraphics, bounds, logo.get(), picture.get(), processor.getVersionDescription());
    }

    g.drawImageTransformed (headerImage, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageWidth,
                                                                       (float) bounds.getHeight() / (float) imageHeight));
}

void ZEP2AudioProcessorEditor::paintHeader (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::Drawable* logo,
                                            const juce::Drawable* picture, const juce::String& versionText)
{
    const auto area = bounds.toFloat();
    const float w = area.getWidth(), h = area.getHeight();
    const auto at = [&] (float x0, float y0, float x1, float y1)
    {
        return juce::Rectangle<float>::leftTopRightBottom (area.getX() + x0, area.getY() + y0, area.getX() + x1, area.getY() + y1);
    };

    // The meters and lamps repaint many times a second over small areas: only what meets the
    // area being painted is drawn (laying out the text is the costly part).
    const auto logoArea = at (0.25f * w, 0.8f * h, 0.65f * w, h);

    if (logo != nullptr && g.clipRegionIntersects (logoArea.getSmallestIntegerContainer()))
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::centred, 1.0f);

    const auto pictureArea = at (0.15f * w, 0.0f, 0.75f * w, h);

    if (picture != nullptr && g.clipRegionIntersects (pictureArea.getSmallestIntegerContainer()))
    {
        // Placed by its canvas rather than by what it draws, so the artwork keeps its margins.
        if (auto* composite = dynamic_cast<const juce::DrawableComposite*> (picture))
            picture->draw (g, 1.0f, juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                        .getTransformToFit (composite->getContentArea(), pictureArea));
        else
            picture->drawWithin (g, pictureArea, juce::RectanglePlacement::centred, 1.0f);
    }

    const auto nameArea = at (0.25f * w, 0.0f, 0.65f * w, h / 5.0f).toNearestInt();

    if (g.clipRegionIntersects (nameArea))
    {
        g.setColour (juce::Colours::white);
        g.setFont (35.0f);
        g.drawFittedText (ZEP2AudioProcessor::getProductName(), nameArea, juce::Justification::centred, 1);
    }

    const auto versionArea = bounds.withTrimmedLeft (10).withTrimmedBottom (10);

    if (g.clipRegionIntersects (versionArea.withTop (versionArea.getBottom() - 20)))
    {
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.setFont (12.0f);
        g.drawFittedText (versionText, versionArea, juce::Justification::bottomLeft, 1);
    }
}

void ZEP2AudioProcessorEditor::timerCallback()
{
    ++tickCount;

    // Hidden by the host: meters and lamps stay as they are. Whether a window is minimised is a
    // question to the window system (on Linux a round trip to the X server), so it is asked only
    // every few ticks.
    if ((tickCount - 1) % showingCheckTicks == 0)
        showing = isShowing();

    if (! showing || ! isVisible())
        return;

    content->updateMeters();
    content->updateLampCount();
    content->updateLamps();

    if (tickCount % 2 == 0)
    {
        kernelWorkPending = processor.getMainData().isKernelWorkPending();
        frame.getTopBar().setBusy (kernelWorkPending, kernelWorkPending);
    }
}

//==================================================================================================
Tovan3AudioProcessorEditorScaleWrapper::Tovan3AudioProcessorEditorScaleWrapper (juce::AudioProcessor& p)
    : ScaleAbleAudioProcessEditorWrapper<ZEP2AudioProcessorEditor> (p),
      background (SkinColourIds::FlatDesign_Surface_Gradient_1, juce::Colours::black)
{
    setOpaque (true);
}

void Tovan3AudioProcessorEditorScaleWrapper::paint (juce::Graphics& g)
{
    g.fillAll (background.getColour());
}
