#pragma once

#include <array>
#include <atomic>

#include <juce_audio_basics/juce_audio_basics.h>

namespace ZaVoz
{
/** The measuring record behind one level meter. The owner of an audio stream calls process() once
    per block on the audio thread; a meter reads the levels on the message thread without a lock.
    Per channel: a peak with instant rise and exponential fall, a held peak that stays for the hold
    time and then falls, a smoothed mean square; over all channels the largest peak and mean square
    since the reader last cleared them; for two channels optionally a correlation.

    Levels are linear amplitudes (mean squares squared amplitudes), 1.0 = full scale. Everything the
    two threads share is a relaxed atomic: a reader sees each value whole, at worst one block old. */
class VuMeterSource
{
public:
    /** Number of channel slots; channels beyond it are not measured. */
    static constexpr int numChannels = 16;

    /** Peak falls to a tenth per second, held peak stays 2 s and then halves per second, mean
        square forgets to a hundredth per second, stored peaks bounded by 10. */
    VuMeterSource();

    /** Changes the fall rates (per-second bases), hold time and peak bound; the next block
        recomputes its per-block factors. rmsDecayPerSecond is an amplitude base, squared here
        since the mean square is a squared amplitude. Any thread. */
    void setBallistics (double peakDecayPerSecond, double holdDecayPerSecond, double rmsDecayPerSecond,
                        float holdSeconds, float peakLimit);

    /** Switches the mean-square measurement (on by default). Any thread. */
    void setMeasureRms (bool shouldMeasure) noexcept { measureRms.store (shouldMeasure, std::memory_order_relaxed); }
    /** Switches the correlation of channels 0 and 1 (off by default). Any thread. */
    void setMeasureCorrelation (bool shouldMeasure) noexcept { measureCorrelation.store (shouldMeasure, std::memory_order_relaxed); }

    /** Audio thread only: measures every sample of the block, at most min (16, the buffer's
        channels, numChannelsToMeasure) channels. No lock, no allocation. */
    void process (const juce::AudioBuffer<float>& buffer, double sampleRate, int numChannelsToMeasure) noexcept;

    // Readers (message thread) --------------------------------------------------------------------
    /** Channels measured in the last block. */
    int getActiveChannels() const noexcept { return activeChannels.load (std::memory_order_relaxed); }
    /** Current peak, held peak and mean square of a channel; 0 outside the 16 slots. */
    float getPeak (int channel) const noexcept { return read (peaks, channel); }
    float getHold (int channel) const noexcept { return read (holds, channel); }
    float getMeanSquare (int channel) const noexcept { return read (meanSquares, channel); }
    /** Largest peak (not bounded by the peak limit) and mean square since the last clear. A clear
        racing with a block may be overwritten by that block's maximum. */
    float getMaxPeak() const noexcept { return maxPeak.load (std::memory_order_relaxed); }
    float getMaxMeanSquare() const noexcept { return maxMeanSquare.load (std::memory_order_relaxed); }
    void clearMaxPeak() noexcept { maxPeak.store (0.0f, std::memory_order_relaxed); }
    void clearMaxMeanSquare() noexcept { maxMeanSquare.store (0.0f, std::memory_order_relaxed); }
    /** Correlation of channels 0 and 1, -1..+1; 0 when not measured. */
    float getCorrelation() const noexcept { return correlation.load (std::memory_order_relaxed); }

    /** Audio-thread state, readable for tests and diagnostics. */
    float getPeakDecayPerBlock() const noexcept { return peakDecayPerBlock; }
    float getHoldDecayPerBlock() const noexcept { return holdDecayPerBlock; }
    float getMeanSquareCoefficient() const noexcept { return meanSquareCoefficient; }
    int getHoldSamples() const noexcept { return holdSamples; }

private:
    using Levels = std::array<std::atomic<float>, numChannels>;

    static float read (const Levels& levels, int channel) noexcept
    {
        return juce::isPositiveAndBelow (channel, numChannels) ? levels[(size_t) channel].load (std::memory_order_relaxed)
                                                              : 0.0f;
    }

    void updateCoefficients (double sampleRate, int blockSize) noexcept;

    // Audio thread only.
    double lastSampleRate = 1.0;           // Hz of the last block
    int lastBlockSize = -1;                // samples of the last block; -1 makes the first block compute
    float peakDecayPerBlock = -1.0f;       // factor on a falling peak per block
    float holdDecayPerBlock = -1.0f;       // factor on a held peak per block after the hold time
    float meanSquareCoefficient = -1.0f;   // per-sample smoothing factor of mean square and correlation
    int holdSamples = 88200;               // hold time in samples
    std::array<int, numChannels> holdCounters {}; // samples since each held peak was raised (saturates)
    float correlationAverage = 0.0f;       // smoothed product of channels 0 and 1

    // Ballistics, set from any thread; coefficientsStale makes the next block recompute.
    std::atomic<double> peakDecayPerSecond { 0.1 };       // peak falls to a tenth per second
    std::atomic<double> holdDecayPerSecond { 0.5 };       // held peak halves per second after the hold
    std::atomic<double> meanSquareDecayPerSecond { 0.01 };// 0.1 squared: weight of past power per second
    std::atomic<float> holdSeconds { 2.0f };
    std::atomic<float> peakLimit { 10.0f };               // bound of stored peaks and held peaks
    std::atomic<bool> coefficientsStale { false };

    std::atomic<bool> measureCorrelation { false };
    std::atomic<bool> measureRms { true };

    // Written by the audio thread, read by the message thread (which also clears the maxima).
    std::atomic<int> activeChannels { 0 };
    Levels peaks {};
    Levels holds {};
    Levels meanSquares {};
    std::atomic<float> maxPeak { 0.0f };
    std::atomic<float> maxMeanSquare { 0.0f };
    std::atomic<float> correlation { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (VuMeterSource)
};
} // namespace ZaVoz
