#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/skins/SkinColourReference.h"

namespace ZaVoz
{
class ZNAudioProcessor;

/** Couples two host parameters A and B so that a user's change of one moves the other: by the
    same amount (linked) or by the opposite amount (inversely proportional). A parameter fader or
    label that holds a link captures the start values when the user begins a change and applies
    the link after every value it writes. Each coupled write runs inside the processor's timed
    gesture of that parameter. Message thread only. */
class ParameterLink : public juce::ChangeBroadcaster
{
public:
    enum Mode
    {
        noLink = 1,
        linked = 2,
        inverselyProportional = 3
    };

    /** Starts unlinked with the parameters' current values as start values. The processor and
        both parameters (which must belong to it) must outlive the link. */
    ParameterLink (ZNAudioProcessor& processor, juce::AudioProcessorParameter& parameterA,
                   juce::AudioProcessorParameter& parameterB, bool allowLinked, bool allowInverse);

    /** Start values = the parameters' current values. */
    void captureStartValues();
    /** Moves the parameter the user did not move after the one the user moved (see the class
        comment); then captures the start values again. Does nothing unlinked. */
    void applyLinkedChange();

    /** A mode from 1 to 3 that differs from the current one is stored and announced. */
    void setMode (int newMode);
    int getMode() const noexcept { return mode; }
    /** "No Link", "<A>/<B> link", "<A>/<B> inversely proportional" (names cut to 20 characters);
        empty for any other mode. */
    juce::String getModeText (int forMode) const;

    bool allowsLinked() const noexcept { return allowLinked; }
    bool allowsInverse() const noexcept { return allowInverse; }

    /** Writes one parameter inside its timed gesture (the coupling is not applied). */
    void setLinkedValueA (float value);
    void setLinkedValueB (float value);

private:
    void writeInTimedGesture (juce::AudioProcessorParameter& parameter, float value);

    int mode = noLink;
    ZNAudioProcessor& processor;
    float startValueA = 0.0f;                   // A's value when the user's change began
    juce::AudioProcessorParameter& parameterA;
    float startValueB = 0.0f;
    juce::AudioProcessorParameter& parameterB;
    const bool allowLinked, allowInverse;       // modes the switch button offers

    JUCE_DECLARE_NON_COPYABLE (ParameterLink)
};

//==============================================================================
/** A small button with a chain icon that chooses the link mode from a menu. The icon is drawn in
    the button's colour, faded while the parameters are not linked. */
class AudioProcessorParameterLinkSwitchButton : public juce::Component,
                                                public juce::ChangeListener
{
public:
    /** The link must outlive the button. */
    AudioProcessorParameterLinkSwitchButton (ParameterLink& link, const SkinColourReference& colour);
    ~AudioProcessorParameterLinkSwitchButton() override;

    /** Opens the mode menu (asynchronously) at the mouse. */
    void mouseDown (const juce::MouseEvent&) override;
    /** What choosing item `result` of the mode menu does (0: dismissed). */
    void modeMenuItemChosen (int result);

    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    ParameterLink& link;
    SkinColourReference colour;
    std::unique_ptr<juce::Drawable> icon;             // black chain
    std::unique_ptr<juce::Drawable> colouredIcon;     // the icon recoloured with lastColour
    juce::Colour lastColour { 0xff000000 };

    JUCE_DECLARE_NON_COPYABLE (AudioProcessorParameterLinkSwitchButton)
};
} // namespace ZaVoz
