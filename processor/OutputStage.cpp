#include "processor/OutputStage.h"

#include <cmath>

bool ExponentialGainRamp::setTarget (float gain) noexcept
{
    const float t = juce::jmax (floorGain, gain);

    if (t == target)
        return false;

    remaining = rampLength;
    target = t;

    if (rampLength > 0)
        factor = std::exp ((std::log (t) - std::log (current)) / (float) rampLength);
    else
        current = t;

    return true;
}

void ExponentialGainRamp::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (remaining <= 0)
    {
        buffer.applyGain (target);
        return;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        float gain = target;

        if (remaining > 0)
        {
            --remaining;
            current = remaining > 0 ? current * factor
                                    : target; // the last step lands exactly, without the products' drift
            gain = current;
        }

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= gain;
    }
}

void ExponentialGainRamp::snapToTarget (int newRampLengthSamples) noexcept
{
    rampLength = juce::jmax (0, newRampLengthSamples);
    remaining = 0;
    current = target;
}

double LimiterEnvelope::computeEnvelopeCoefficient (double milliseconds, double sampleRate) noexcept
{
    if (milliseconds == 0.0 || sampleRate <= 0.0)
        return 0.0;

    return std::pow (0.01, 1.0 / (milliseconds * sampleRate * 0.001));
}

bool LimiterEnvelope::process (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // A NaN or infinity from upstream would stick in the follower for good; it leaves as silence.
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;

        const double a = (double) std::abs (samples[i]);
        const double coefficient = a > envelope ? attackCoefficient : releaseCoefficient;
        envelope = a + (envelope - a) * coefficient;

        if (envelope > 1.0)
            samples[i] = samples[i] / (float) envelope;
    }

    return envelope > 1.0;
}

bool LimiterEnvelope::processSilence (int numSamples) noexcept
{
    // The release step of process() with a = 0, sample by sample, so both paths agree exactly.
    for (int i = 0; i < numSamples; ++i)
        envelope *= releaseCoefficient;

    return envelope > 1.0;
}
