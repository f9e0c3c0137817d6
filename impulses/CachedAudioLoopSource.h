#pragma once

// Plays a cached audio buffer as a JUCE audio source, optionally looping between two points with
// a crossfade into the loop point: the last samples before the loop end blend into the material
// just before the loop start, so that the jump back is seamless. Linear or equal-power fades.

#include "impulses/CachedAudioBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace ZaVoz
{

/** A gain ramp cut into blocks of 32 samples: block i covers samples 32 i .. 32 i + size - 1 and
    runs from start + (32 i / n) x span to start + ((32 i + size) / n) x span. */
struct CrossfadeRamp
{
    static constexpr int blockSize = 32;

    CrossfadeRamp (int numSamples, double startValue, double endValue) noexcept;

    /** 32 below the full blocks, the remainder for the last partial block, 0 otherwise. */
    int getBlockSize (int block) const noexcept;
    double getBlockStartValue (int block) const noexcept;
    double getBlockEndValue (int block) const noexcept;

    int length;        // samples n
    int fullBlocks;    // n / 32
    int blockCount;    // (n + 31) / 32
    int remainder;     // n mod 32
    double start, end, span;
};

class CachedAudioLoopSource : public juce::AudioSource
{
public:
    /** The buffer is not owned and must outlive the source; its length and channel count are
        taken now (and again by updateLoopPoints). */
    explicit CachedAudioLoopSource (CachedAudioBuffer* buffer);

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    /** Audio thread: fills the block from the buffer (each output channel from buffer channel
        min (channel, channels - 1)), looping with the crossfade when asked. Allocates nothing and
        waits for nothing: parts that are not loaded, or whose lock is busy, read as silence and
        count as misses. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override;

    // The setters run on the message thread while audio may run; the audio thread picks up
    // their values at its next block.
    void setLooping (bool shouldLoop) noexcept                { looping.store (shouldLoop); }
    bool isLooping() const noexcept                           { return looping.load(); }

    /** Crossfade samples = the buffer's rate x seconds (truncated) when seconds >= 0, else 0. */
    void setCrossfadeSeconds (double seconds);
    int getCrossfadeSamples() const noexcept                  { return crossfadeSamples.load(); }

    void setEqualPower (bool shouldUseEqualPower) noexcept    { equalPower.store (shouldUseEqualPower); }

    /** position = total x ratio (truncated), at most total - 1 and at least 0. */
    void setPositionRatio (double ratio);
    /** 1.0 at or past the end, otherwise position / total. */
    double getPositionRatio() const noexcept;
    int getPosition() const noexcept                          { return position.load(); }

    /** The ratio clamped to 0..1 is kept; the sample = total x ratio (truncated), 0..total. */
    void setLoopStartRatio (double ratio);
    void setLoopEndRatio (double ratio);
    int getLoopStart() const noexcept                         { return loopStart.load(); }
    int getLoopEnd() const noexcept                           { return loopEnd.load(); }

    /** Re-reads the buffer's length and recomputes the loop points from the kept ratios. */
    void updateLoopPoints();

    /** Equal-power fade-in weight sqrt (x) / (sqrt (1 - x) + sqrt (x)); the fade-out is w (1 - x). */
    static double equalPowerWeight (double x) noexcept;
    /** 1 / sqrt (w (x)^2 + w (1 - x)^2): keeps the power of uncorrelated material constant. */
    static double equalPowerCorrection (double x) noexcept;

private:
    int sampleForRatio (double ratio) const noexcept;
    /** Copies (or, when copy is false, adds) count samples from the buffer into every output channel. */
    void readPiece (juce::AudioBuffer<float>& out, int destStart, int from, int count, bool copy) noexcept;
    void renderPiece (juce::AudioBuffer<float>& out, int destStart, int from, int count,
                      int start, int end, int fadeSamples, bool useEqualPower) noexcept;

    CachedAudioBuffer* const buffer;        // not owned
    std::atomic<int> totalLength { 0 };     // samples of the buffer
    std::atomic<int> numChannels { 0 };     // channels of the buffer

    std::atomic<bool> looping { false };    // loop between loop start and loop end
    std::atomic<int> position { 0 };        // next sample to read
    double loopStartRatio = 0.0;            // fractions of the total length (message thread)
    double loopEndRatio = 1.0;
    std::atomic<int> loopStart { 0 };       // samples
    std::atomic<int> loopEnd { 0 };
    double crossfadeSeconds = 0.0;          // as set (message thread)
    std::atomic<int> crossfadeSamples { 0 };
    std::atomic<bool> equalPower { false }; // equal-power crossfade instead of a linear one

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedAudioLoopSource)
};

} // namespace ZaVoz
