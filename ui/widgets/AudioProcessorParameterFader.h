#pragma once

#include <memory>

#include "ui/widgets/Fader.h"
#include "ui/widgets/PluginParameterAssociated.h"

namespace ZaVoz
{
class ParameterLink;
class ZNAudioProcessor;

/** A fader bound to one host parameter of the processor. The fader's scale works in the
    parameter's normalised range: the user's moves become host-notified parameter changes inside
    change gestures, and the parameter's change messages (host automation, preset loads, the
    editor's own writes) move the fader without notifying anyone.

    Host gestures: the fader's gesture (a drag from mouse-down to mouse-up; a wheel step, a tick
    menu choice or a double click for 2 s) is one holder of the parameter's gesture in the
    processor's gesture counter, which the processor's timed gesture for typed values shares, so
    the host sees one begin and one end however the two overlap. Destroying the component (the
    editor closing) ends an open gesture.

    While the fader refuses outside values (during a drag and for 500 ms after a wheel step) a
    change of the parameter is retried every 100 ms until the fader takes it.

    Message thread only. The processor must outlive the component. */
class AudioProcessorParameterFader : public juce::Component,
                                     public Fader::Listener,
                                     public juce::ChangeListener,
                                     public PluginParameterAssociated,
                                     public juce::Timer
{
public:
    static constexpr int retryMilliseconds = 100;

    /** The parameter is the processor's parameter at the index; without one (an index outside the
        list) there is no fader and the skew function is dropped. Otherwise a scale over the
        parameter is made with the tick texts, the skew function (taken over) and the snapping
        step in the parameter's unit, and a fader of the layout's style shows the parameter's
        current value. */
    AudioProcessorParameterFader (ZNAudioProcessor& processor, int parameterIndex, const juce::String& majorTickText,
                                  const juce::String& minorTickText, double step, const FaderLayout& layout,
                                  std::unique_ptr<SkewFunction> skewFunction);
    ~AudioProcessorParameterFader() override;

    /** The fader; null without a parameter. */
    Fader* getFader() const noexcept { return fader.get(); }
    /** Null when the processor has no parameter at the index. */
    juce::AudioProcessorParameter* getParameter() const noexcept { return parameter; }
    /** A gesture of this component holds the parameter's host gesture. */
    bool isGestureOpen() const noexcept { return gestureOpen; }

    /** Couples the parameter with another one (not owned; null removes the coupling). */
    void setLink (ParameterLink* newLink) noexcept { link = newLink; }

    // Fader::Listener: the user's changes towards the parameter.
    void faderValueChanged (Fader*) override;
    void faderDragStarted (Fader*) override;
    void faderDragEnded (Fader*) override;

    /** The parameter changed: the fader follows (or the retry timer starts when it refuses). */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** The retry: stops once the fader has taken the parameter's value. */
    void timerCallback() override;

    /** Disabled (itself or through a parent): drawn at alpha 0.4 and deaf to the mouse. */
    void enablementChanged() override;
    void resized() override;

private:
    /** Hands the parameter's value to the fader; false when the fader refused it. */
    bool followParameter();

    juce::AudioProcessorParameter* const parameter;   // the processor's, not owned; null without one
    juce::ChangeBroadcaster* const parameterBroadcaster; // the parameter's change messages, when it sends any
    std::unique_ptr<Fader> fader;                     // null without a parameter
    ZNAudioProcessor& processor;                      // timed gestures and the gesture counter
    bool gestureOpen = false;                         // this component holds the parameter's host gesture
    ParameterLink* link = nullptr;                    // optional coupling, not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorParameterFader)
};
} // namespace ZaVoz
