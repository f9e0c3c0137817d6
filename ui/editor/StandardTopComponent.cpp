/*
 * Builds and runs the top bar of the standard frame. The constructor adds only the buttons the
 * feature word asks for, subscribes to the skin, the processor's view flags and active preset, the
 * frame's page switcher and the aux registry, then calls each handler once so the bar starts with
 * the current state. resized lays the visible buttons out right to left and records where the row
 * begins (titleAreaRight), which paint and mouseDown use as the title area's edge. Clicks go
 * through buttonClicked to the processor, the frame's preset box or its switcher, and the
 * destructor unregisters from everything the constructor subscribed to.
 */
#include "ui/editor/StandardTopComponent.h"

#include "processor/ZNAudioProcessor.h"
#include "ui/editor/StandardBasicGuiElements.h"
#include "ui/skins/LabColour.h"
#include "ui/skins/SkinColourIds.h"

namespace ZaVoz
{
// Buttons whose bit is clear are never made children, so connectTouchingButtons leaves them out
// (it checks the parent) and resized skips them by visibility.
StandardTopComponent::StandardTopComponent (ZNAudioProcessor* p, StandardBasicGuiElements* f, juce::Drawable* title,
                                            float titleH, int featureWord)
    : processor (*p),
      frame (*f),
      titleDrawable (title),
      titleHeight (titleH),
      gradientTop (SkinColourIds::FlatDesign_Top_Gradient_1),
      gradientBottom (SkinColourIds::FlatDesign_Top_Gradient_2),
      bottomLine (SkinColourIds::FlatDesign_Top_Bottom_Line),
      features (featureWord)
{
    // Example: the default word 0x1000 has bits 0x800 and 0x400 clear, so options, previous,
    // "Presets" and next are shown, while every optional button (0x1 to 0x40) stays out.
    if ((features & noOptionsButton) == 0)
        addAndMakeVisible (optionsButton);
    if ((features & analyserFeature) != 0)
        addAndMakeVisible (analyserButton);
    if ((features & auxSendFeature) != 0)
        addAndMakeVisible (auxSendButton);
    if ((features & abFeature) != 0)
    {
        addAndMakeVisible (abSwitchButton);
        addAndMakeVisible (abCopyButton);
    }
    if ((features & topBarFeature) != 0)
        addAndMakeVisible (topBarButton);
    if ((features & rightBarFeature) != 0)
        addAndMakeVisible (rightBarButton);
    if ((features & bottomBarFeature) != 0)
        addAndMakeVisible (bottomBarButton);
    if ((features & leftBarFeature) != 0)
        addAndMakeVisible (leftBarButton);

    // The spinner and the warning are always children; only their starting visibility comes from
    // the word, so setBusy can bring the spinner in later.
    addChildComponent (refreshButton);
    refreshButton.setVisible ((features & refreshVisibleFeature) != 0);
    addChildComponent (warningButton);
    warningButton.setVisible ((features & warningVisibleFeature) != 0);

    if ((features & noPresetNavigation) == 0)
    {
        addAndMakeVisible (previousButton);
        addAndMakeVisible (presetsButton);
        addAndMakeVisible (nextButton);
    }

    // Fires on each change of the active preset; the timer below refreshes the name as well,
    // because the modified mark changes without this message.
    changeCallbacks.addCallback (&processor.getActivePresetBroadcaster(), [this] { updatePresetsButtonText(); });

    // The two A/B buttons read as one stacked control.
    abSwitchButton.setConnectedEdges (juce::Button::ConnectedOnBottom);
    abCopyButton.setConnectedEdges (juce::Button::ConnectedOnTop);

    // The warning button takes no Button::Listener: its click is handled by buttonCallbacks below,
    // and buttonClicked has no branch for it.
    for (auto* b : getAllButtons())
        if (b != &warningButton)
            b->addListener (this);

    updateABButtons();

    // Runs over the children added so far, so it covers exactly the buttons this word put on the
    // bar.
    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }
    setOpaque (true);

    // Each subscription is followed by a direct call of its handler (skin colours, view flags,
    // status and preset name, aux state), so nothing waits for a first change message.
    skin->addChangeListener (this);
    applySkinColours();
    processor.getViewFlagsBroadcaster().addChangeListener (this);
    changeListenerCallback (&processor.getViewFlagsBroadcaster());
    timerCallback();
    frame.getSwitcher().addChangeListener (this);
    auxManager->addChangeListener (this);
    updateAuxSendState();

    // warningText stays empty until setWarningText is called, so an early click posts an empty
    // notice.
    buttonCallbacks.addCallback (&warningButton, [this] { processor.postMessage (warningText); });

    // showStatusText also gates the status line in paint; with it false the preset name gets no
    // periodic refresh.
    if (showStatusText)
        startTimer (statusIntervalMs);
}

// The timer stops first so no status refresh runs during teardown; then every broadcaster the
// constructor joined is left, before the members they would call into are destroyed.
StandardTopComponent::~StandardTopComponent()
{
    stopTimer();
    changeCallbacks.clear();
    buttonCallbacks.clear();
    skin->removeChangeListener (this);
    processor.getViewFlagsBroadcaster().removeChangeListener (this);
    frame.getSwitcher().removeChangeListener (this);
    auxManager->removeChangeListener (this);

    for (auto* b : getAllButtons())
        b->removeListener (this);
}

// Includes buttons that were never added to the bar; callers that care filter by visibility or
// parent.
juce::Array<juce::Button*> StandardTopComponent::getAllButtons()
{
    return { &previousButton, &presetsButton, &nextButton, &optionsButton, &analyserButton, &auxSendButton,
             &topBarButton, &rightBarButton, &bottomBarButton, &leftBarButton, &refreshButton, &warningButton,
             &abSwitchButton, &abCopyButton };
}

//==================================================================================================
void StandardTopComponent::setBusy (bool visible, bool spinning)
{
    // Relaying out only on a change of visibility, since resized places only visible buttons;
    // spinning alone needs no new layout.
    if (refreshButton.isVisible() != visible)
    {
        refreshButton.setVisible (visible);
        resized();
    }

    refreshButton.setSpinning (spinning);
}

void StandardTopComponent::applySkinColours()
{
    // The grey and black fallbacks apply when the skin has no colour for these ids.
    const auto buttonColour = skin->getColour (SkinColourIds::FlatDesign_Top_Button, juce::Colour::greyLevel (0.95f));
    const auto activeColour = skin->getColour (SkinColourIds::FlatDesign_Top_Button_Active, juce::Colour::greyLevel (0.65f));
    const auto textColour = skin->getColour (SkinColourIds::FlatDesign_Top_Button_Text, juce::Colours::black);

    for (auto* b : getAllButtons())
    {
        // The spinner gets its own colours below: a transparent body so it sits on the gradient.
        if (b == &refreshButton)
            continue;

        b->setColour (juce::TextButton::buttonColourId, buttonColour);
        b->setColour (juce::TextButton::buttonOnColourId, activeColour);
        b->setColour (juce::TextButton::textColourOffId, textColour);
        b->setColour (juce::TextButton::textColourOnId, textColour);
    }

    // The spinner contrasts with the gradient's top colour, falling back to gradientTop's own
    // colour when the skin has none.
    const auto spinnerColour = contrastingTextColour (
        skin->getColour (SkinColourIds::FlatDesign_Top_Gradient_1, gradientTop.getColour()));
    refreshButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    refreshButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    refreshButton.setColour (juce::TextButton::textColourOffId, spinnerColour);
    refreshButton.setColour (juce::TextButton::textColourOnId, spinnerColour);
}

void StandardTopComponent::updatePresetsButtonText()
{
    // Example: active "Warm Pad.preset" with extension "preset" gives the suffix ".preset", and
    // the name becomes "Warm Pad"; "Warm Pad.PRESET" is stripped too, since the match ignores
    // case.
    auto name = processor.getActivePreset();
    const auto suffix = "." + processor.getPresetFileExtension();

    // Only a trailing extension is the file's: a name may hold the same letters elsewhere.
    if (name.endsWithIgnoreCase (suffix))
        name = name.dropLastCharacters (suffix.length());

    const auto display = frame.getPresetBox().getDisplayName (name);

    // An empty display name means no preset to name, so the button falls back to "Presets" and the
    // modified mark is dropped.
    if (display.isNotEmpty())
        presetsButton.setButtonText (display + (processor.isActivePresetModified() ? "*" : ""));
    else
        presetsButton.setButtonText ("Presets");
}

//==================================================================================================
void StandardTopComponent::resized()
{
    // Trace for w = 600: options 562–597, next 537–557, presets 417–537, previous 397–417; used =
    // 208 reserves these slots even when the navigation was left out, so the next slot ends at
    // 392, 5 px left of previous.
    const int w = getWidth();
    constexpr int y = 4, h = 32;

    optionsButton.setBounds (w - 38, y, 35, h);
    nextButton.setBounds (w - 63, y, 20, h);
    presetsButton.setBounds (w - 183, y, 120, h);
    previousButton.setBounds (w - 203, y, 20, h);
    int used = 208;

    if (auxSendButton.isVisible())
    {
        // The aux button spans 357–392 for w = 600, touching the slot edge; every later button
        // starts at w - used, so panels, A/B and analyser touch each other without gaps.
        auxSendButton.setBounds (w - 243, y, 35, h);
        used = 243;
    }

    // From right to left: right, bottom, top, left panel toggles.
    for (auto* panel : { &rightBarButton, &bottomBarButton, &topBarButton, &leftBarButton })
    {
        if (panel->isVisible())
        {
            panel->setBounds (w - used - 35, y, 35, h);
            used += 35;
        }
    }

    if (abSwitchButton.isVisible())
    {
        used += 35;
        // The A/B pair shares one 35-px column: switch at y 4–20, copy at 20–36, together the
        // height of the other buttons.
        abSwitchButton.setBounds (w - used, 4, 35, 16);
        abCopyButton.setBounds (w - used, 20, 35, 16);
    }

    if (analyserButton.isVisible())
    {
        analyserButton.setBounds (w - used - 35, y, 35, h);
        used += 35;
    }

    for (juce::Button* b : { (juce::Button*) &refreshButton, (juce::Button*) &warningButton })
    {
        if (b->isVisible())
        {
            // Spinner and warning get 40 px each for 35 px of button, leaving a 5-px gap to their
            // right.
            b->setBounds (w - used - 40, y, 35, h);
            used += 40;
        }
    }

    titleAreaRight = w - used;
    connectTouchingButtons();
}

// Example: presets' right edge 537 equals next's x, so presets gets ConnectedOnRight and next
// ConnectedOnLeft; options at 562 does not touch next at 557, so neither connects there.
void StandardTopComponent::connectTouchingButtons()
{
    juce::Array<juce::Button*> row;
    for (auto* b : getAllButtons())
        if (b->isVisible() && b->getParentComponent() == this)
            row.add (b);

    for (auto* b : row)
    {
        // The A/B pair keeps its stacking edges.
        int flags = b == &abSwitchButton ? juce::Button::ConnectedOnBottom
                  : b == &abCopyButton   ? juce::Button::ConnectedOnTop
                                         : 0;
        const auto r = b->getBounds();

        for (auto* other : row)
        {
            const auto o = other->getBounds();
            // Rows must overlap vertically; the A/B pair only meets at y 20 (switch bottom, copy
            // top), so the two never connect sideways to each other and keep only their stacking
            // edges.
            if (other == b || o.getY() >= r.getBottom() || r.getY() >= o.getBottom())
                continue;

            if (o.getX() == r.getRight())
                flags |= juce::Button::ConnectedOnRight;
            if (o.getRight() == r.getX())
                flags |= juce::Button::ConnectedOnLeft;
        }

        if (b->getConnectedEdgeFlags() != flags)
            b->setConnectedEdges (flags);
    }
}

void StandardTopComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto contrast = contrastingTextColour (gradientBottom.getColour());

    g.setGradientFill (juce::ColourGradient (gradientTop.getColour(), 0.0f, 0.0f,
                                             gradientBottom.getColour(), 0.0f, (float) (h - 2), false));
    // The gradient fills all rows but the last, which gets the 1-px bottom line.
    g.fillRect (0, 0, w, h - 1);
    g.setColour (bottomLine.getColour());
    g.fillRect (0, h - 1, w, 1);

    if (showStatusText)
    {
        g.setFont (9.0f);
        g.setColour (contrast.withAlpha (0.15f));
        // For h = 40 the status line sits at y 27–36, right-aligned to end 190 px before the bar's
        // right edge.
        g.drawText (statusText, 0, h - 13, w - 190, 9, juce::Justification::right, true);
    }

    float titleRight = 6.0f;

    if (titleDrawable != nullptr)
    {
        const juce::Rectangle<float> area (6.0f, 9.0f, (float) w - 6.0f, titleHeight);
        const juce::RectanglePlacement placement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        titleDrawable->drawWithin (g, area, placement, 1.0f);
        // titleRight becomes the drawn title's right edge, placed left-aligned and vertically
        // centred in its area; without a drawable it stays at 6.
        titleRight = placement.appliedTo (titleDrawable->getDrawableBounds(), area).getRight();
    }

    const auto topBarText = processor.getTopBarText();
    if (topBarText.isNotEmpty())
    {
        const int x0 = (int) titleRight + 10;
        // Example: titleRight 150 gives x0 160; with titleAreaRight 392 the text gets 232 px. At
        // 10 px or less it is not drawn at all.
        if (titleAreaRight - x0 > 10)
        {
            g.setFont (12.0f);
            g.setColour (contrast.withAlpha (0.5f));
            g.drawText (topBarText, x0, 0, titleAreaRight - x0, h - 5, juce::Justification::bottomLeft, true);
        }
    }

    if (auxSendText.isNotEmpty())
    {
        // Right-aligned to end 8 px before the buttons; example: titleAreaRight 392 gives x 260
        // and width 124, while below 268 the width is 0. One line, squeezed to at most half width.
        const int x = juce::jmin (titleAreaRight - 8, 260);
        g.setFont (12.0f);
        g.setColour (contrast.withAlpha (0.5f));
        g.drawFittedText (auxSendText, x, 6, titleAreaRight - 8 - x, (int) titleHeight,
                          juce::Justification::topRight, 1, 0.5f);
    }
}

void StandardTopComponent::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on buttons go to the buttons themselves; this catches the title area and the bar's
    // empty space left of the row, ignoring right clicks.
    if (e.x < titleAreaRight && ! e.mods.isRightButtonDown())
        frame.getSwitcher().togglePage (&frame.getAboutBox());
}

void StandardTopComponent::buttonClicked (juce::Button* b)
{
    if (b == &abCopyButton)
    {
        processor.copyStateToABSlot();
        updateABButtons();
    }
    else if (b == &abSwitchButton)
    {
        processor.switchABState();
        updateABButtons();
    }
    else if (b == &presetsButton)
    {
        frame.getSwitcher().togglePage (&frame.getPresetPage());
    }
    else if (b == &previousButton || b == &nextButton)
    {
        frame.getPresetBox().stepPreset (b == &nextButton);
    }
    else if (b == &topBarButton)
    {
        processor.setTopBarVisible (! processor.isTopBarVisible());
        // Example with the bit set: right shown, top hidden; the click turns top on and then right
        // off.
        if ((features & exclusiveTopRightBars) != 0 && processor.isRightBarVisible())
            processor.setRightBarVisible (false);
    }
    else if (b == &leftBarButton)
    {
        processor.setLeftBarVisible (! processor.isLeftBarVisible());
    }
    else if (b == &bottomBarButton)
    {
        processor.setBottomBarVisible (! processor.isBottomBarVisible());
    }
    else if (b == &rightBarButton)
    {
        processor.setRightBarVisible (! processor.isRightBarVisible());
        if ((features & exclusiveTopRightBars) != 0 && processor.isTopBarVisible())
            processor.setTopBarVisible (false);
    }
    else if (b == &auxSendButton)
    {
        // An active send is turned off; otherwise a name is asked for, defaulting to the last name
        // or "Aux Send", and the box answers through handleCommandMessage.
        if (processor.getActiveAuxSend() != nullptr)
        {
            processor.deactivateAuxSend();
        }
        else
        {
            auto name = processor.getAuxSendName();
            if (name.isEmpty())
                name = "Aux Send";

            auxNameBox.showNonModalInputBox ("Enter Aux-Send (Track) Name", name, &auxSendButton, this,
                                             auxNameDoneCommand, auxNameCancelCommand);
        }
    }
}

void StandardTopComponent::handleCommandMessage (int commandId)
{
    // Only the done id acts; the cancel id (-1) does nothing.
    if (commandId == auxNameDoneCommand)
        processor.activateAuxSend (auxNameBox.getText());
}

void StandardTopComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &skin.get())
    {
        applySkinColours();
    }
    else if (source == &processor.getViewFlagsBroadcaster())
    {
        // Without notification, so syncing the toggle states never reaches buttonClicked and
        // toggles the bars back.
        topBarButton.setToggleState (processor.isTopBarVisible(), juce::dontSendNotification);
        leftBarButton.setToggleState (processor.isLeftBarVisible(), juce::dontSendNotification);
        rightBarButton.setToggleState (processor.isRightBarVisible(), juce::dontSendNotification);
        bottomBarButton.setToggleState (processor.isBottomBarVisible(), juce::dontSendNotification);
    }
    else if (source == &frame.getSwitcher())
    {
        // The "Presets" button stays lit while the preset page is the one shown.
        presetsButton.setToggleState (frame.getSwitcher().isPageShown (&frame.getPresetPage()),
                                      juce::dontSendNotification);
    }
    else if (source == &auxManager.get())
    {
        updateAuxSendState();
    }
}

void StandardTopComponent::timerCallback()
{
    const auto candidate = makeStatusText();
    // Repaints only when the text differs, so an unchanged status costs one string build per
    // second.
    if (candidate != statusText)
    {
        statusText = candidate;
        repaint();
    }

    // Parameter changes raise the modified mark without a change message of their own.
    updatePresetsButtonText();
}

juce::String StandardTopComponent::makeStatusText() const
{
    // Example: oversampling 2, 2 inputs, 2 outputs, 2 processing and 1 active channel give the
    // version text followed by " x2 2/2/2/1".
    return processor.getVersionDescription() + " x" + juce::String (processor.getAppliedOversamplingFactor()) + " "
         + juce::String (processor.getTotalNumInputChannels()) + "/" + juce::String (processor.getTotalNumOutputChannels())
         + "/" + juce::String (processor.getNumProcessingChannels()) + "/"
         + juce::String (processor.getActiveAudioChannels());
}

//==================================================================================================
void StandardTopComponent::updateABButtons()
{
    const bool aActive = processor.isABSlotAActive();

    for (auto* b : { (juce::Button*) &abSwitchButton, (juce::Button*) &abCopyButton })
    {
        // Each button keeps its own aIsActive flag; only a flag that differs from the processor's
        // is changed and its button repainted.
        auto& flag = b == &abSwitchButton ? abSwitchButton.aIsActive : abCopyButton.aIsActive;
        if (flag != aActive)
        {
            flag = aActive;
            b->repaint();
        }
    }
}

void StandardTopComponent::updateAuxSendState()
{
    // Read on registry changes only (rare, user-driven): the send slots sit behind the processor's
    // callback lock, which painting must never wait for.
    const auto active = processor.getActiveAuxSend();
    // The text stays empty when there is no active send or it has no name, which also hides the
    // aux line in paint.
    auxSendButton.setToggleState (active != nullptr, juce::dontSendNotification);

    const auto name = active != nullptr ? active->getName() : juce::String();
    const auto text = name.isNotEmpty() ? "Aux Send: " + name : juce::String();

    if (text != auxSendText)
    {
        auxSendText = text;
        repaint();
    }
}
} // namespace ZaVoz
