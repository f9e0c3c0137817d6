/*
 * Measures one meter's levels per audio block on the audio thread and publishes them through
 * relaxed atomics that a reader polls without a lock. process() first turns the per-second
 * ballistics into per-block and per-sample factors, but only when setBallistics has flagged them
 * or the sample rate or block size changed. It then updates each active channel's peak, held peak
 * and smoothed mean square, and optionally the correlation of channels 0 and 1.
 */
#include "ui/widgets/VuMeterSource.h"

#include <cmath>
#include <limits>

namespace ZaVoz
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

VuMeterSource::VuMeterSource()
{
    for (size_t i = 0; i < (size_t) numChannels; ++i)
    {
        peaks[i].store (0.0f, relaxed);
        holds[i].store (0.0f, relaxed);
        meanSquares[i].store (0.0f, relaxed);
    }
}

void VuMeterSource::setBallistics (double peakDecay, double holdDecay, double rmsDecay, float hold, float limit)
{
    peakDecayPerSecond.store (peakDecay, relaxed);
    holdDecayPerSecond.store (holdDecay, relaxed);
    meanSquareDecayPerSecond.store (rmsDecay * rmsDecay, relaxed);
    holdSeconds.store (hold, relaxed);
    peakLimit.store (limit, relaxed);
    // The release store comes after the rate stores, so the acquire exchange in process() sees the
    // new rates before it recomputes from them.
    coefficientsStale.store (true, std::memory_order_release);
}

void VuMeterSource::updateCoefficients (double sampleRate, int blockSize) noexcept
{
    lastSampleRate = sampleRate;
    lastBlockSize = blockSize;

    // Worked example: at 48000 Hz with 480-sample blocks, blockSeconds is 0.01, so the peak factor
    // is 0.1^0.01 ≈ 0.977 and after 100 blocks (one second) a falling peak is a tenth. The
    // mean-square factor is per sample, 0.01^(1/48000).
    const double blockSeconds = (double) blockSize / sampleRate;
    peakDecayPerBlock = (float) std::pow (peakDecayPerSecond.load (relaxed), blockSeconds);
    holdDecayPerBlock = (float) std::pow (holdDecayPerSecond.load (relaxed), blockSeconds);
    meanSquareCoefficient = (float) std::pow (meanSquareDecayPerSecond.load (relaxed), 1.0 / sampleRate);

    // Truncated toward zero; kept inside int so that a nonsense rate cannot make the cast undefined.
    const double hold = (double) holdSeconds.load (relaxed) * sampleRate;
    // Example: the 2 s default at 44100 Hz gives 88200 samples.
    holdSamples = std::isfinite (hold) ? (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(), hold)
                                       : std::numeric_limits<int>::max();
}

void VuMeterSource::process (const juce::AudioBuffer<float>& buffer, double sampleRate, int numChannelsToMeasure) noexcept
{
    const int numSamples = buffer.getNumSamples();

    // lastBlockSize starts at -1, so the first block always computes the factors.
    if (coefficientsStale.exchange (false, std::memory_order_acquire) || sampleRate != lastSampleRate
        || numSamples != lastBlockSize)
        updateCoefficients (sampleRate, numSamples);

    // A negative channel request clamps to 0, and then nothing is measured.
    const int active = juce::jmax (0, juce::jmin (numChannels, buffer.getNumChannels(), numChannelsToMeasure));
    activeChannels.store (active, relaxed);

    const float limit = peakLimit.load (relaxed);
    const bool cleared = buffer.hasBeenCleared();

    for (int ch = 0; ch < active; ++ch)
    {
        const auto i = (size_t) ch;
        // A buffer flagged as cleared is silent, so its magnitude scan is skipped.
        const float level = cleared ? 0.0f : buffer.getMagnitude (ch, 0, numSamples);

        if (level > maxPeak.load (relaxed))
            maxPeak.store (level, relaxed);

        const float v = juce::jmin (limit, level);

        // Equal is not a rise: the peak falls and the hold counter runs on.
        const float peak = peaks[i].load (relaxed);
        // Example: a peak of 0.5 with input 0.3 and factor 0.977 becomes about 0.488.
        peaks[i].store (v > peak ? v : peak * peakDecayPerBlock, relaxed);

        const float hold = holds[i].load (relaxed);
        if (v > hold)
        {
            holds[i].store (v, relaxed);
            holdCounters[i] = 0;
        }
        else
        {
            // Saturates instead of overflowing after hours of falling levels; the hold keeps falling.
            auto& counter = holdCounters[i];
            counter = counter > std::numeric_limits<int>::max() - numSamples ? std::numeric_limits<int>::max()
                                                                               : counter + numSamples;
            // Example: with 480-sample blocks and 88200 hold samples, the counter reaches 88320 on
            // the 184th block after a rise, and the hold starts falling there.
            if (counter >= holdSamples)
                holds[i].store (hold * holdDecayPerBlock, relaxed);
        }
    }

    if (measureRms.load (relaxed))
    {
        float maxMs = maxMeanSquare.load (relaxed);

        for (int ch = 0; ch < active; ++ch)
        {
            const auto* samples = buffer.getReadPointer (ch);
            float ms = meanSquares[(size_t) ch].load (relaxed);

            for (int n = 0; n < numSamples; ++n)
            {
                const float x2 = samples[n] * samples[n];
                // One-pole smoothing, c·ms + (1−c)·x², rearranged to use one multiply.
                ms = (ms - x2) * meanSquareCoefficient + x2;
                // The maximum tracks the smoothed value at every sample, not the raw squares.
                if (ms > maxMs)
                    maxMs = ms;
            }

            // One non-finite sample would otherwise hold the meter at NaN or infinity for good.
            meanSquares[(size_t) ch].store (std::isfinite (ms) ? ms : 0.0f, relaxed);
        }

        maxMeanSquare.store (maxMs, relaxed);
    }

    if (measureCorrelation.load (relaxed) && active >= 2)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);

        for (int n = 0; n < numSamples; ++n)
        {
            const float t = left[n] * right[n];
            // Uses the same smoothing as the mean squares, so the ratio below compares averages of
            // equal length.
            correlationAverage = (correlationAverage - t) * meanSquareCoefficient + t;
        }

        if (! std::isfinite (correlationAverage))
            correlationAverage = 0.0f;

        // A zero norm makes the ratio ±infinity, which the clamp bounds to ±1, or NaN for 0/0,
        // which is stored as 0.
        const float norm = std::pow (meanSquares[0].load (relaxed) * meanSquares[1].load (relaxed), 0.5f);
        const float r = juce::jlimit (-1.0f, 1.0f, correlationAverage / norm);
        correlation.store (std::isnan (r) ? 0.0f : r, relaxed);
    }
    else
    {
        correlation.store (0.0f, relaxed);
    }
}
} // namespace ZaVoz
