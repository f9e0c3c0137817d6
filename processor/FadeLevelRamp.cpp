/*
 * Applies a linear gain ramp from level to target over total samples, counted down by remaining,
 * and a steady gain once the ramp ends. startFade sets up a ramp, and process walks it across
 * successive blocks. getCurrentLevel interpolates the same way, so a retarget mid-fade starts from
 * the gain the audio has actually reached.
 */
#include "processor/FadeLevelRamp.h"

namespace ZaVoz
{
float FadeLevelRamp::getCurrentLevel() const noexcept
{
    if (remaining <= 0)
        return level;

    const int g = juce::jmax (1, total);
    // With total 100, remaining 25, level 0 and target 1, the gain is 0 + 75 / 100 × 1 = 0.75.
    return level + (float) (g - remaining) / (float) g * (target - level);
}

void FadeLevelRamp::startFade (float newTarget, float seconds, double sampleRate) noexcept
{
    if (newTarget == target)
        return;

    if (remaining > 0)
        level = getCurrentLevel();

    target = newTarget;
    const double samples = (double) seconds * sampleRate;
    // Truncated like the length of any job delay; NaN or huge lengths end up as one sample or INT_MAX.
    total = samples >= 1.0 ? (int) juce::jmin (samples, (double) std::numeric_limits<int>::max()) : 1;
    remaining = total;
}

void FadeLevelRamp::process (juce::AudioBuffer<float>& piece) noexcept
{
    const int n = piece.getNumSamples();
    const int numChannels = piece.getNumChannels();

    if (n <= 0)
        return;

    if (remaining <= 0)
    {
        // Unity gain leaves the audio as it is; a zero gain clears the samples instead of
        // multiplying them.
        if (level == 1.0f)
            return;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (level == 0.0f)
                juce::FloatVectorOperations::clear (piece.getWritePointer (ch), n);
            else
                juce::FloatVectorOperations::multiply (piece.getWritePointer (ch), level, n);
        }
        return;
    }

    // Only the samples the ramp still covers get per-sample gains. With remaining 30 and a block
    // of 64, samples 30 to 63 are scaled by the target.
    const int a = juce::jmin (remaining, n);
    const int g = juce::jmax (1, total);
    const float span = target - level;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* data = piece.getWritePointer (ch);

        for (int k = 0; k < a; ++k)
            data[k] *= level + (float) (g - remaining + k) / (float) g * span;

        if (a < n && target != 1.0f)
            juce::FloatVectorOperations::multiply (data + a, target, n - a);
    }

    remaining -= a;

    // Once the ramp ends, the target becomes the steady level used by later blocks.
    if (remaining == 0)
        level = target;
}
}
