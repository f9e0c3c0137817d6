#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The product's output stage: the smoothed output gain and the per-channel peak limiter.
    Both run on the audio thread and allocate nothing. */

/** Output gain smoother: a running ramp multiplies the gain by a constant factor per sample, so
    it moves exponentially (linearly in dB) to its target over `rampLength` samples. */
class ExponentialGainRamp
{
public:
    static constexpr float floorGain = 0.00001f; // -100 dB: gains never go below it

    /** Sets a new target (clamped to the floor). Returns false when it equals the current one.
        With a ramp length of 0 the gain jumps. */
    bool setTarget (float gain) noexcept;

    /** Multiplies every channel of the buffer by the gain, sample by sample while a ramp runs. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Ends any running ramp at the target and makes later ramps last the given samples. */
    void snapToTarget (int newRampLengthSamples) noexcept;

    float getCurrent() const noexcept { return current; }
    float getTarget() const noexcept { return target; }
    int getRemaining() const noexcept { return remaining; }

private:
    float current = floorGain; // gain reached so far
    float target = floorGain;  // gain the ramp heads for
    float factor = 1.0f;       // per-sample multiplier of the running ramp
    int remaining = 0;         // samples of the running ramp left
    int rampLength = 0;        // samples per ramp
};

/** One channel's peak follower: instant or smoothed attack, exponential release. */
struct LimiterEnvelope
{
    double envelope = 0.0;           // follower level, linear
    double attackCoefficient = 0.0;  // 0 = follow rising peaks at once
    double releaseCoefficient = 0.0;

    /** 0.01^(1 / (ms × rate / 1000)): the level falls to 1 % over the given time; 0 ms gives 0. */
    static double computeEnvelopeCoefficient (double milliseconds, double sampleRate) noexcept;

    /** Divides every sample above full scale by the follower's level, in place; a sample that is
        not finite becomes 0. Returns whether the follower ends above full scale (the limiter is
        active). */
    bool process (float* samples, int numSamples) noexcept;

    /** The follower over numSamples of silence (a block that came back cleared): it releases as
        it would on zeros. Returns whether it is still above full scale. */
    bool processSilence (int numSamples) noexcept;

    // releaseCoefficient^releasePowerSamples, kept for blocks that stay below full scale.
    int releasePowerSamples = -1;
    double releasePowerBase = 0.0;
    double releasePower = 1.0;
};
