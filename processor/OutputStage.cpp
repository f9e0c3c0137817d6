#include "processor/OutputStage.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define ZEP2_OUTPUT_STAGE_SSE 1
#endif

#include <algorithm>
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

namespace
{
    /** True when every sample is finite and at most 1 in magnitude; peak gets the largest
        magnitude then. */
    bool findPeakWithinFullScale (const float* samples, int numSamples, float& peak) noexcept
    {
        int i = 0;
        float largest = 0.0f;
        bool within = true;

       #if ZEP2_OUTPUT_STAGE_SSE
        const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 one = _mm_set1_ps (1.0f);
        __m128 peaks = _mm_setzero_ps();
        __m128 allWithin = _mm_castsi128_ps (_mm_set1_epi32 (-1));

        for (; i + 4 <= numSamples; i += 4)
        {
            const __m128 magnitude = _mm_and_ps (_mm_loadu_ps (samples + i), absMask);
            allWithin = _mm_and_ps (allWithin, _mm_cmple_ps (magnitude, one));   // false for NaN
            peaks = _mm_max_ps (peaks, magnitude);
        }

        alignas (16) float lanes[4];
        _mm_store_ps (lanes, peaks);
        largest = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
        within = _mm_movemask_ps (allWithin) == 0xf;
       #endif

        for (; i < numSamples; ++i)
        {
            const float magnitude = std::abs (samples[i]);
            within = within && magnitude <= 1.0f;
            largest = std::max (largest, magnitude);
        }

        peak = largest;
        return within;
    }
}

bool LimiterEnvelope::process (float* samples, int numSamples) noexcept
{
    // With an instant attack, a follower at or below full scale never reaches the audio: the
    // first sample above full scale sets it to exactly that sample's level, whatever it was, and
    // a follower that starts at or below full scale stays below the largest level it meets. So a
    // block of finite samples at or below full scale, met by a follower at or below full scale,
    // leaves the audio as it is. Only the follower's level is carried on then, estimated from its
    // decay and the block's peak, and without a sample-by-sample loop that the samples would wait on.
    if (attackCoefficient == 0.0 && envelope <= 1.0 && releaseCoefficient >= 0.0 && releaseCoefficient < 1.0)
    {
        float peak = 0.0f;

        if (findPeakWithinFullScale (samples, numSamples, peak))
        {
            if (numSamples != releasePowerSamples || releaseCoefficient != releasePowerBase)
            {
                releasePowerSamples = numSamples;
                releasePowerBase = releaseCoefficient;
                releasePower = std::pow (releaseCoefficient, (double) numSamples);
            }

            envelope = std::max (envelope * releasePower, (double) peak);
            return false;
        }
    }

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
