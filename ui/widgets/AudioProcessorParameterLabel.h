#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

#include "ui/skins/SkinColourReference.h"
#include "ui/widgets/DialogContainers.h"
#include "ui/widgets/PluginParameterAssociated.h"

namespace ZaVoz
{
class ParameterLink;
class QuantizedAudioProcessorParameter;
class ZNAudioProcessor;

/** Shows a host parameter's value text and lets the user type a value: a click opens the
    one-line input box titled with the parameter's name, and "Done" writes the typed value inside
    the processor's timed gesture. A decimal comma is accepted ("-6,5" is -6.5) as long as the
    text holds no point; a continuous parameter ignores a text in which it can find no number
    (and no "-oo"), rather than reading it as 0.

    In button mode the label is a button instead: a two-step parameter toggles, a quantized one
    offers its value names in a menu.

    Message thread only. The processor must outlive the label. */
class AudioProcessorParameterLabel : public juce::Component,
                                     public juce::ChangeListener,
                                     public PluginParameterAssociated,
                                     public juce::Button::Listener
{
public:
    static constexpr int doneCommand = 100;     // the input box's "Done"
    static constexpr int cancelCommand = 101;   // its "Cancel"
    static constexpr int textLength = 5;        // maximum length asked of the parameter's text

    /** The parameter is the processor's parameter at the index (none outside the list). */
    AudioProcessorParameterLabel (ZNAudioProcessor& processor, int parameterIndex, bool buttonMode = false);
    ~AudioProcessorParameterLabel() override;

    /** The text colour (by default "AudioProcessorParameterLabelColour", black until a skin
        defines it). */
    void setTextColour (const SkinColourReference& colour);
    juce::Colour getTextColour() const noexcept { return textColour.getColour(); }

    /** Couples the parameter with another one (not owned; null removes the coupling). */
    void setLink (ParameterLink* newLink) noexcept { link = newLink; }

    juce::AudioProcessorParameter* getParameter() const noexcept { return parameter; }
    /** The parameter's value text; empty without a parameter. */
    juce::String getValueText() const;
    NonModalInputBox& getInputBox() noexcept { return inputBox; }
    /** The button of button mode; null otherwise. */
    juce::TextButton* getButton() const noexcept { return button.get(); }

    /** Writes a typed text to the parameter (see the class comment); returns false when the text
        was ignored or there is no parameter. */
    bool applyTypedText (juce::String text);
    /** What choosing item `result` of the button mode's value menu does (0: dismissed). */
    void valueMenuItemChosen (int result);

    void paint (juce::Graphics&) override;
    /** Opens the input box (not in button mode). */
    void mouseDown (const juce::MouseEvent&) override;
    /** "Done" from the input box: the typed text is applied. */
    void handleCommandMessage (int commandId) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    void writeInTimedGesture (float value);
    void showValueMenu();

    NonModalInputBox inputBox;
    juce::AudioProcessorParameter* const parameter;         // the processor's, not owned; null without one
    QuantizedAudioProcessorParameter* const quantized;      // the parameter, when it is one
    juce::ChangeBroadcaster* const parameterBroadcaster;    // the parameter's change messages, when it sends any
    SkinColourReference textColour;
    std::unique_ptr<juce::TextButton> button;               // button mode only
    const bool buttonMode;
    ZNAudioProcessor& processor;
    ParameterLink* link = nullptr;                          // optional coupling, not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorParameterLabel)
};
} // namespace ZaVoz
