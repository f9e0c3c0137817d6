/*
 * Turns a host parameter into a text label or, in button mode, into a child TextButton, and writes
 * the user's edits back. In label mode a click opens the non-modal input box. Its "Done" arrives
 * as a command message, and applyTypedText filters the text before writing. In button mode a click
 * either toggles a two-step parameter or opens an asynchronous menu of the quantized value names.
 * Every write goes through writeInTimedGesture. The parameter's change messages repaint the label
 * and refresh the button text, so a change from any source shows the same way.
 */
#include "ui/widgets/AudioProcessorParameterLabel.h"

#include "processor/ZNAudioProcessor.h"
#include "ui/widgets/ParameterLink.h"
#include "ui/widgets/QuantizedAudioProcessorParameter.h"

namespace ZaVoz
{
namespace
{
// Skin colour id read by textColour, which falls back to black until a skin supplies this colour.
const juce::Identifier parameterLabelColourId { "AudioProcessorParameterLabelColour" };

/** True when the text begins (after blanks) with a number as juce::String::getDoubleValue reads
    it: an optional sign, then a digit, or a point and a digit. */
bool parameterLabelStartsWithNumber (const juce::String& text)
{
    // Worked cases: "-.5" loses the sign, then the point, and ends on '5' (true); "- 5" leaves "
    // 5" after the sign and fails; "+" alone leaves an empty string whose first character is the
    // terminator, which is no digit.
    auto t = text.trimStart();
    if (t.startsWithChar ('-') || t.startsWithChar ('+'))
        t = t.substring (1);
    if (t.startsWithChar ('.'))
        t = t.substring (1);
    return juce::CharacterFunctions::isDigit (t[0]);
}
} // namespace

// getParameters()[index] yields null for an index outside the list, and both dynamic_casts then
// yield null as well, so the later null checks on parameter, quantized and parameterBroadcaster
// all cover that case.
AudioProcessorParameterLabel::AudioProcessorParameterLabel (ZNAudioProcessor& p, int index, bool asButton)
    : PluginParameterAssociated (index),
      parameter (p.getParameters()[index]),
      quantized (dynamic_cast<QuantizedAudioProcessorParameter*> (parameter)),
      parameterBroadcaster (dynamic_cast<juce::ChangeBroadcaster*> (parameter)),
      textColour (parameterLabelColourId, juce::Colours::black),
      buttonMode (asButton),
      processor (p)
{
    // Registering here and unregistering in the destructor keep the broadcaster's listener list
    // matched to the label's lifetime.
    if (parameterBroadcaster != nullptr)
        parameterBroadcaster->addChangeListener (this);

    if (buttonMode)
    {
        button = std::make_unique<juce::TextButton> (juce::String());
        addAndMakeVisible (*button);
        button->addListener (this);
        // The button needs its first text now; after this only changeListenerCallback refreshes
        // it.
        button->setButtonText (getValueText());
    }
}

AudioProcessorParameterLabel::~AudioProcessorParameterLabel()
{
    if (parameterBroadcaster != nullptr)
        parameterBroadcaster->removeChangeListener (this);

    if (button != nullptr)
        button->removeListener (this);
}

void AudioProcessorParameterLabel::setTextColour (const SkinColourReference& colour)
{
    textColour = colour;
    repaint();
}

juce::String AudioProcessorParameterLabel::getValueText() const
{
    return parameter != nullptr ? parameter->getText (parameter->getValue(), textLength) : juce::String();
}

//==============================================================================
void AudioProcessorParameterLabel::paint (juce::Graphics& g)
{
    // In button mode the child button shows the value text, so drawing it here would show it
    // twice.
    if (buttonMode || parameter == nullptr)
        return;

    g.setColour (textColour);
    g.drawFittedText (getValueText(), getLocalBounds(), juce::Justification::centred, 1);
}

void AudioProcessorParameterLabel::mouseDown (const juce::MouseEvent&)
{
    if (buttonMode)
        return;

    // The link records the starting values before the edit, so that applyLinkedChange after the
    // typed write can work from them.
    if (link != nullptr)
        link->captureStartValues();

    if (parameter != nullptr)
        inputBox.showNonModalInputBox (parameter->getName (100), getValueText(), this, this, doneCommand, cancelCommand);
}

void AudioProcessorParameterLabel::handleCommandMessage (int commandId)
{
    // cancelCommand, like any other id, changes nothing.
    if (commandId == doneCommand)
        applyTypedText (inputBox.getText());
}

bool AudioProcessorParameterLabel::applyTypedText (juce::String text)
{
    if (parameter == nullptr)
        return false;

    // A decimal comma, unless the text has a point (then the commas separate thousands, and the
    // number ends at the first of them).
    if (text.containsChar (',') && ! text.containsChar ('.'))
        text = text.replaceCharacter (',', '.');

    // A slip of the keyboard must not jump the value to whatever the parameter reads from
    // nothing (0 dB for a level).
    if (! parameter->isDiscrete() && ! text.contains ("-oo") && ! parameterLabelStartsWithNumber (text))
        return false;

    // Example: "-6,5" became "-6.5" above and passed the number check, and the parameter turns it
    // into its normalised value; a discrete parameter skips the check and reads any text in its
    // own way.
    writeInTimedGesture (parameter->getValueForText (text));

    // The coupled parameter follows only once this one holds its new value.
    if (link != nullptr)
        link->applyLinkedChange();

    return true;
}

void AudioProcessorParameterLabel::writeInTimedGesture (float value)
{
    // The timed gesture opens before the write, so the host sees the begin ahead of the change; no
    // end call is made from the label.
    processor.beginTimedParameterGesture (parameterIndex);
    parameter->setValueNotifyingHost (value);
}

void AudioProcessorParameterLabel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Label mode needs the repaint to redraw its text; in button mode the button text below
    // carries the change.
    repaint();

    if (button != nullptr)
        button->setButtonText (getValueText());
}

void AudioProcessorParameterLabel::resized()
{
    if (button != nullptr)
        button->setBounds (getLocalBounds());
}

//==============================================================================
void AudioProcessorParameterLabel::buttonClicked (juce::Button*)
{
    if (! buttonMode || parameter == nullptr)
        return;

    // A class's own two steps (JUCE's default step count is unbounded) make a toggle.
    if (parameter->getNumSteps() == 2)
    {
        // Below half counts as off: a value of 0.3 writes 1.0, and 0.7 writes 0.0.
        writeInTimedGesture (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        return;
    }

    // Only a quantized parameter with at least three steps offers a menu; any other parameter,
    // including a continuous one, ignores the click.
    if (quantized != nullptr && quantized->getNumSteps() >= 3)
        showValueMenu();
}

void AudioProcessorParameterLabel::showValueMenu()
{
    // Menus are placed on a display: without one there is nothing to show.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    const auto& names = quantized->getValueNames();
    // The current value's index decides which entry is ticked.
    const int current = quantized->getIndexForValue (quantized->getValue());

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Entries with empty names are left out, but each remaining id still follows its index, so a
    // chosen id maps back to its own value.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            menu.addItem (i + 1, names[i], true, i == current);

    // The menu answers after this method has returned, possibly after the label is gone; the
    // SafePointer then makes the callback do nothing.
    juce::Component::SafePointer<AudioProcessorParameterLabel> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe] (int result)
                        {
                            if (safe != nullptr)
                                safe->valueMenuItemChosen (result);
                        });
}

void AudioProcessorParameterLabel::valueMenuItemChosen (int result)
{
    // Guards the dismissal id, and a parameter that is not quantized and so has no value names to
    // map from.
    if (quantized == nullptr || result <= 0)
        return;

    writeInTimedGesture (quantized->getValueForIndex (result - 1));   // menu ids are index + 1
}
} // namespace ZaVoz
