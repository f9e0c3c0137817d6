/*
 * Plays a CachedAudioBuffer as an audio source, either once to the file's end or looping between
 * two points kept as ratios of the file length, with an optional crossfade before the loop end.
 * Setters write atomics, and getNextAudioBlock reads them once per block, then cuts the block into
 * pieces at the loop end or file end. Every read uses tryOnly, so a part that is busy or not
 * loaded gives silence instead of blocking the audio thread. renderPiece blends the fade zone
 * before the loop end with the stretch of equal length before the loop start. The blend is linear
 * or equal-power, and CrossfadeRamp splits it into blocks so each gain curve is worked out once
 * per block for all channels.
 */
#include "impulses/CachedAudioLoopSource.h"

#include <cmath>

namespace ZaVoz
{

// Splits length samples into fullBlocks blocks of blockSize plus one shorter block of remainder
// samples when the length is not a multiple. Values run linearly from startValue to endValue over
// the whole length. A negative count gives an empty ramp.
CrossfadeRamp::CrossfadeRamp (int numSamples, double startValue, double endValue) noexcept
    : length (juce::jmax (0, numSamples)),
      fullBlocks (length / blockSize),
      blockCount ((length + blockSize - 1) / blockSize),
      remainder (length % blockSize),
      start (startValue),
      end (endValue),
      span (endValue - startValue)
{
}

int CrossfadeRamp::getBlockSize (int block) const noexcept
{
    if (block >= 0 && block < fullBlocks)
        return blockSize;

    // Past the last block, or for the trailing slot when remainder is 0, the size is 0, so
    // applyGainRamp touches nothing there.
    return block == fullBlocks && remainder > 0 ? remainder : 0;
}

double CrossfadeRamp::getBlockStartValue (int block) const noexcept
{
    return length > 0 ? start + ((double) blockSize * block / length) * span : start;
}

double CrossfadeRamp::getBlockEndValue (int block) const noexcept
{
    // The end value is taken at the block's real size, so the shorter last block still ends
    // exactly at endValue.
    return length > 0 ? start + ((double) blockSize * block + getBlockSize (block)) / length * span : start;
}

//==============================================================================
CachedAudioLoopSource::CachedAudioLoopSource (CachedAudioBuffer* bufferToPlay)
    : buffer (bufferToPlay)
{
    // Turns the default ratios into sample positions for this buffer's length.
    updateLoopPoints();
}

double CachedAudioLoopSource::equalPowerWeight (double x) noexcept
{
    x = juce::jlimit (0.0, 1.0, x);
    const double a = std::sqrt (x), b = std::sqrt (1.0 - x);
    // Weights sqrt(x) against sqrt(1-x), so weight(x) + weight(1-x) = 1. At x = 0.25, a = 0.5 and
    // b = 0.866, giving 0.366.
    return a / (a + b);
}

double CachedAudioLoopSource::equalPowerCorrection (double x) noexcept
{
    const double w = equalPowerWeight (x), v = equalPowerWeight (1.0 - x);
    // Raises the summed level where both weights are partial. At x = 0.5 both weights are 0.5, so
    // the gain is 1/sqrt(0.5), about 1.414. At x = 0 or 1 it is 1.
    return 1.0 / std::sqrt (w * w + v * v);
}

void CachedAudioLoopSource::setCrossfadeSeconds (double seconds)
{
    crossfadeSeconds = seconds;
    const double rate = buffer != nullptr ? buffer->getSampleRate() : 0.0;
    const double samples = seconds >= 0.0 ? rate * seconds : 0.0;
    // A negative or non-finite result, or a missing buffer (rate 0), gives no crossfade.
    crossfadeSamples.store (std::isfinite (samples) ? (int) juce::jlimit (0.0, 2147483647.0, samples) : 0);
}

void CachedAudioLoopSource::setPositionRatio (double ratio)
{
    const int total = totalLength.load();
    const double wanted = std::isfinite (ratio) ? (double) total * ratio : 0.0;
    auto newPosition = (std::int64_t) juce::jlimit (-1.0, (double) total, wanted);

    // Clamps to the last sample. With total 1000, a ratio of 1.0 gives 999. With total 0, the -1
    // that results is raised to 0 below.
    if (newPosition >= total)
        newPosition = (std::int64_t) total - 1;

    if (newPosition < 0)
        newPosition = 0;

    position.store ((int) newPosition);
}

double CachedAudioLoopSource::getPositionRatio() const noexcept
{
    const int total = totalLength.load();
    const int pos = position.load();

    if (total < 0)
        return 0.0;

    // Also covers an empty file at position 0, which reports 1.0.
    if (pos >= total)
        return 1.0;

    return (double) pos / (double) total;
}

int CachedAudioLoopSource::sampleForRatio (double ratio) const noexcept
{
    const int total = totalLength.load();
    return (int) juce::jlimit (0.0, (double) total, (double) total * ratio);
}

void CachedAudioLoopSource::setLoopStartRatio (double ratio)
{
    loopStartRatio = std::isfinite (ratio) ? juce::jlimit (0.0, 1.0, ratio) : 0.0;
    loopStart.store (sampleForRatio (loopStartRatio));
}

void CachedAudioLoopSource::setLoopEndRatio (double ratio)
{
    loopEndRatio = std::isfinite (ratio) ? juce::jlimit (0.0, 1.0, ratio) : 0.0;
    // Only the ratio is kept as the setting, so updateLoopPoints can re-derive the samples after
    // the file's length changes.
    loopEnd.store (sampleForRatio (loopEndRatio));
}

void CachedAudioLoopSource::updateLoopPoints()
{
    totalLength.store (buffer != nullptr ? buffer->getLength() : 0);
    numChannels.store (buffer != nullptr ? buffer->getNumChannels() : 0);
    loopStart.store (sampleForRatio (loopStartRatio));
    loopEnd.store (sampleForRatio (loopEndRatio));
}

void CachedAudioLoopSource::readPiece (juce::AudioBuffer<float>& out, int destStart, int from, int count, bool copy) noexcept
{
    const int channels = numChannels.load();

    for (int c = 0; c < out.getNumChannels(); ++c)
        buffer->read (juce::jmin (c, channels - 1), from, count, out, c, destStart, copy, CachedAudioLocking::tryOnly);
}

void CachedAudioLoopSource::renderPiece (juce::AudioBuffer<float>& out, int destStart, int from, int count,
                                         int start, int end, int fadeSamples, bool useEqualPower) noexcept
{
    // The fade zone is the last cf samples before the loop end; it blends into the cf samples
    // before the loop start, which continue seamlessly into the loop start after the jump.
    const int cf = juce::jmax (0, juce::jmin (fadeSamples, start, end - start));
    // cf is capped by start, so the pre-loop stretch never begins before sample 0, and by the loop
    // length.
    int pre = juce::jmax (start - cf, 0);
    const int fadeStart = juce::jmax (end - cf, 0);
    const int reach = from + count - fadeStart;   // samples of this piece inside the fade zone, when positive

    if (cf > 0 && reach > 0)
    {
        // x0 and x1 are the fade fractions at this piece's first and past-last sample. For start
        // 1000, end 5000 and cf 200, the fade starts at 4800. A piece from 4700 of 150 samples
        // gives reach 50, skip 100, x0 0 and x1 0.25, and it blends 800..849 with 4800..4849.
        const double x0 = from > fadeStart ? (double) (from - fadeStart) / cf : 0.0;
        const double x1 = (double) reach / cf;
        const int skip = from >= fadeStart ? 0 : fadeStart - from;

        // A piece starting inside the fade zone takes the matching offset in the pre-loop stretch,
        // so the two sources stay aligned.
        if (from > fadeStart)
            pre += from - fadeStart;

        const int k = count - skip;
        const int fade = destStart + skip;

        // Runs only when the pre-loop stretch lies inside the file; otherwise the piece is read
        // plainly.
        if (k > 0 && (std::int64_t) totalLength.load() >= (std::int64_t) pre + k)
        {
            const CrossfadeRamp ramp (k, x0, x1);

            // A gain curve over the fade range, block by block: the gains depend only on the
            // block, so they are worked out once for all channels.
            const auto applyBlockRamps = [&] (double (*gainAt) (double) noexcept)
            {
                for (int b = 0; b < ramp.blockCount; ++b)
                {
                    const auto blockStart = fade + b * CrossfadeRamp::blockSize;
                    const auto gainStart = (float) gainAt (ramp.getBlockStartValue (b));
                    const auto gainEnd = (float) gainAt (ramp.getBlockEndValue (b));

                    for (int c = 0; c < out.getNumChannels(); ++c)
                        out.applyGainRamp (c, blockStart, ramp.getBlockSize (b), gainStart, gainEnd);
                }
            };

            // The whole piece is read first; the part before the fade zone stays as read.
            readPiece (out, destStart, from, count, true);

            // fade range: -loopEnd, then preLoop - loopEnd, then w x (preLoop - loopEnd)
            for (int c = 0; c < out.getNumChannels(); ++c)
                out.applyGain (c, fade, k, -1.0f);

            // Adds the pre-loop audio onto the negated loop-end audio, leaving preLoop - loopEnd.
            readPiece (out, fade, pre, k, false);

            if (! useEqualPower)
            {
                for (int c = 0; c < out.getNumChannels(); ++c)
                    out.applyGainRamp (c, fade, k, (float) x0, (float) x1);
            }
            else
            {
                applyBlockRamps (equalPowerWeight);
            }

            // + loopEnd: loopEnd x (1 - w) + preLoop x w
            readPiece (out, fade, from + skip, k, false);

            if (useEqualPower)
                applyBlockRamps (equalPowerCorrection);
            return;
        }
    }

    readPiece (out, destStart, from, count, true);
}

void CachedAudioLoopSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& block)
{
    auto& out = *block.buffer;
    const int blockStart = block.startSample;
    const int numSamples = block.numSamples;

    if (buffer == nullptr || numChannels.load() < 1 || out.getNumChannels() < 1)
    {
        block.clearActiveBufferRegion();
        return;
    }

    // One consistent set of settings per block.
    const bool loop = looping.load();
    const int start = loopStart.load();
    const int end = loopEnd.load();
    const int fadeSamples = crossfadeSamples.load();
    const bool useEqualPower = equalPower.load();
    const int total = totalLength.load();
    const int firstPosition = position.load();

    int pos = firstPosition;
    int done = 0;

    auto clearRest = [&]
    {
        for (int c = 0; c < out.getNumChannels(); ++c)
            out.clear (c, blockStart + done, numSamples - done);
    };

    while (done < numSamples)
    {
        int available = 0;

        if (loop)
        {
            if (start >= end)
            {
                // An empty or inverted loop plays silence, and the position stays where it was.
                clearRest();
                break;
            }

            // A position at or past the loop end gives an empty piece, and the wrap below moves it
            // to the loop start.
            available = juce::jmax (end - pos, 0);
        }
        else
        {
            available = juce::jmax (total - pos, 0);
        }

        const int piece = juce::jmin (available, numSamples - done);

        if (piece > 0)
        {
            // Each piece ends at or before the loop end, so at most one fade zone lies in any
            // piece.
            if (loop && fadeSamples > 0)
                renderPiece (out, blockStart + done, pos, piece, start, end, fadeSamples, useEqualPower);
            else
                readPiece (out, blockStart + done, pos, piece, true);
        }

        pos += piece;
        done += piece;

        if (loop)
        {
            if (pos >= end)
                pos = start;
        }
        else if (pos >= total)
        {
            clearRest();
            break;
        }
    }

    // A position set from another thread during this block wins over ours.
    int expected = firstPosition;
    // The position is written back only when no other thread has changed it since the block began.
    position.compare_exchange_strong (expected, pos);
}

} // namespace ZaVoz
