#pragma once

#include <limits>
#include <juce_audio_basics/juce_audio_basics.h>

namespace ZaVoz
{
/** The processor's output fade: a linear ramp of a gain from the level reached so far to a
    target, or a steady gain when no fade runs.

    Audio thread (or under the processor's callback lock): no allocation, no lock. */
class FadeLevelRamp
{
public:
    /** A steady ramp at the given level. */
    explicit FadeLevelRamp (float steadyLevel = 1.0f) noexcept
        : level (steadyLevel), target (steadyLevel) {}

    /** Starts a linear fade to newTarget over seconds × sampleRate samples (at least one).
        A fade to the level already targeted is ignored; a running fade is retargeted from the
        level it has reached, with the full new length. */
    void startFade (float newTarget, float seconds, double sampleRate) noexcept;

    /** Applies the ramp to every channel of a piece and advances it by the piece's length. */
    void process (juce::AudioBuffer<float>& piece) noexcept;

    bool isFading() const noexcept      { return remaining > 0; }
    float getTarget() const noexcept    { return target; }

    /** The gain the next sample gets. */
    float getCurrentLevel() const noexcept;

private:
    int remaining = 0; // samples of the running fade still to go, 0 = no fade running
    int total = 1;     // length of the running fade in samples, at least 1
    float level;       // level at the start of the running fade, or the steady level
    float target;      // level the fade ends at
};
}
