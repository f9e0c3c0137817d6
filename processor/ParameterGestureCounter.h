#pragma once

#include <map>

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZaVoz
{
/** One open count per host parameter, shared by everything that opens host change gestures on
    the editor side: a fader's drag, wheel or menu gesture and the processor's timed gesture for
    typed values. The first holder begins the parameter's host gesture and the last one ends it,
    so holders that overlap never show the host a second begin or an end before the last holder
    is done (JUCE asserts on nested gestures; hosts mishandle them).

    Message thread only, like the editor and the timed gesture's timer. */
class ParameterGestureCounter
{
public:
    /** The processor's parameters are looked up by index on every call; the processor must
        outlive the counter. */
    explicit ParameterGestureCounter (juce::AudioProcessor& processor) noexcept;

    /** One more holder; the first begins the host gesture. False, with nothing opened, when the
        processor has no parameter at the index. */
    bool open (int parameterIndex);

    /** One holder less; the last ends the host gesture. A close without a matching open is a
        caller's fault and is ignored (asserted in debug builds). */
    void close (int parameterIndex);

    /** Holders of the parameter's gesture now; 0 when none is open. */
    int getOpenCount (int parameterIndex) const;

private:
    juce::AudioProcessor& processor;
    std::map<int, int> openCounts;   // parameter index -> holders; entries with 0 are removed

    JUCE_DECLARE_NON_COPYABLE (ParameterGestureCounter)
};
} // namespace ZaVoz
