#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

namespace ZaVoz
{
/** A ring of multichannel audio between one writer thread and one reader thread.

    One slot always stays free, so at most capacity - 1 samples are stored. Neither side ever
    waits: a write that does not fit is refused whole. Serves as the bypass delay line of the
    processor and as the ring of an aux-send receiver. */
class MultiChannelAudioFifo
{
public:
    /** Allocates the ring (zero-filled); not for the audio thread. */
    MultiChannelAudioFifo (int numChannels, int capacity);
    virtual ~MultiChannelAudioFifo() = default;

    /** Writer side: appends the source's samples (over min(ring, source) channels; ring channels
        the source lacks get silence). Returns false and writes nothing when fewer than the
        source's samples are free. No allocation. */
    bool write (const juce::AudioBuffer<float>& source) noexcept;

    /** Writer side: appends numSamples of silence; false (nothing written) when they don't fit. */
    bool writeSilence (int numSamples) noexcept;

    /** Reader side: moves min(dest samples, stored) samples into the start of dest's channels;
        samples of dest beyond that are left as they were. Returns the number moved. */
    int read (juce::AudioBuffer<float>& dest) noexcept;

    /** Reader side: drops up to numSamples from the front without copying them. */
    int skip (int numSamples) noexcept;

    /** Either side: samples stored right now. */
    int getNumStored() const noexcept;

    /** Either side: samples that a write can take right now (capacity - stored - 1). */
    int getFreeSpace() const noexcept { return capacity - getNumStored() - 1; }

    int getCapacity() const noexcept    { return capacity; }
    int getNumChannels() const noexcept { return numChannels; }

private:
    const int numChannels;
    const int capacity;                // samples per channel of the ring
    std::atomic<int> readIndex { 0 };  // published by the reader after it copied
    std::atomic<int> writeIndex { 0 }; // published by the writer after it copied
    juce::AudioBuffer<float> buffer;
    float* const* channels = nullptr;  // taken once, so no side touches the buffer's own flags

    JUCE_DECLARE_NON_COPYABLE (MultiChannelAudioFifo)
};
}
