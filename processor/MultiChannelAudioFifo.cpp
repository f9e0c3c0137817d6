/*
 * Keeps multichannel audio in a ring of fixed capacity, where one writer and one reader each move
 * only their own index. A write copies its samples and only then publishes the new write index. A
 * read copies samples out and only then publishes the new read index, so each side touches only
 * slots the other has finished with. The stored count is the wrapped difference of the two
 * indices, so one slot must stay empty: otherwise a full ring and an empty ring would both give a
 * difference of 0.
 */
#include "processor/MultiChannelAudioFifo.h"

namespace ZaVoz
{
// The channel count is clamped to at least 0 and the capacity to at least 1, and the buffer gets
// the same clamped sizes; a capacity of 1 gives a free space of 1 - 0 - 1 = 0, so that ring
// accepts no samples.
MultiChannelAudioFifo::MultiChannelAudioFifo (int numChannelsToUse, int capacityToUse)
    : numChannels (juce::jmax (0, numChannelsToUse)),
      capacity (juce::jmax (1, capacityToUse)),
      buffer (juce::jmax (0, numChannelsToUse), juce::jmax (1, capacityToUse))
{
    buffer.clear();
    channels = buffer.getArrayOfWritePointers();
}

int MultiChannelAudioFifo::getNumStored() const noexcept
{
    const int stored = writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire);
    // Wrapped difference: with capacity 8, write index 2 and read index 6, 2 - 6 = -4, plus 8
    // gives 4 stored.
    return stored < 0 ? stored + capacity : stored;
}

bool MultiChannelAudioFifo::write (const juce::AudioBuffer<float>& source) noexcept
{
    const int n = source.getNumSamples();

    if (getFreeSpace() < n)
        return false;

    const int start = writeIndex.load (std::memory_order_relaxed);
    // The copy splits at the ring's end: with capacity 8, start 6 and n 5, first is 2 (slots 6 and
    // 7), then 3 samples go to slots 0 to 2, and the write index becomes 11 % 8 = 3.
    const int first = juce::jmin (n, capacity - start);
    const int common = juce::jmin (numChannels, source.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (ch < common)
        {
            const float* src = source.getReadPointer (ch);
            juce::FloatVectorOperations::copy (channels[ch] + start, src, first);
            juce::FloatVectorOperations::copy (channels[ch], src + first, n - first);
        }
        else
        {
            juce::FloatVectorOperations::clear (channels[ch] + start, first);
            juce::FloatVectorOperations::clear (channels[ch], n - first);
        }
    }

    // Published only after every channel is filled, so the reader never sees slots that are still
    // being written.
    writeIndex.exchange ((start + n) % capacity);
    return true;
}

bool MultiChannelAudioFifo::writeSilence (int numSamples) noexcept
{
    if (numSamples < 0 || getFreeSpace() < numSamples)
        return false;

    const int start = writeIndex.load (std::memory_order_relaxed);
    const int first = juce::jmin (numSamples, capacity - start);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        juce::FloatVectorOperations::clear (channels[ch] + start, first);
        juce::FloatVectorOperations::clear (channels[ch], numSamples - first);
    }

    writeIndex.exchange ((start + numSamples) % capacity);
    return true;
}

int MultiChannelAudioFifo::read (juce::AudioBuffer<float>& dest) noexcept
{
    const int n = juce::jmin (dest.getNumSamples(), getNumStored());

    if (n <= 0)
        return 0;

    const int start = readIndex.load (std::memory_order_relaxed);
    const int first = juce::jmin (n, capacity - start);
    // Destination channels beyond the ring's count are left untouched, and ring channels beyond
    // the destination's are still consumed, because the read index moves for all of them.
    const int common = juce::jmin (numChannels, dest.getNumChannels());

    for (int ch = 0; ch < common; ++ch)
    {
        float* dst = dest.getWritePointer (ch);
        juce::FloatVectorOperations::copy (dst, channels[ch] + start, first);
        juce::FloatVectorOperations::copy (dst + first, channels[ch], n - first);
    }

    readIndex.exchange ((start + n) % capacity);
    return n;
}

int MultiChannelAudioFifo::skip (int numSamples) noexcept
{
    // A negative request gives n below 1 and returns 0 without moving the read index.
    const int n = juce::jmin (numSamples, getNumStored());

    if (n <= 0)
        return 0;

    readIndex.exchange ((readIndex.load (std::memory_order_relaxed) + n) % capacity);
    return n;
}
}
