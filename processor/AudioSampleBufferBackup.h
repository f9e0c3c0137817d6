#pragma once

#include <cstddef>
#include <juce_audio_basics/juce_audio_basics.h>

namespace ZaVoz
{
/** A grow-only scratch block of float channels with a view that callers size per block.

    Once the capacity has been ensured during preparation, audio-thread code gets a working buffer
    of any size up to it without allocating: per-block calls only reset the view. Every channel
    starts on a 16-byte boundary. Samples are not initialised and are lost whenever the block is
    reallocated. No lock: the owner's processing thread uses it, and preparation runs while
    processing is stopped. An allocation failure throws std::bad_alloc. */
class AudioSampleBufferBackup
{
public:
    AudioSampleBufferBackup() = default;
    virtual ~AudioSampleBufferBackup();

    /** Reallocates for exactly this capacity unless it is the current one. */
    void setSize (int numChannels, int numSamples);

    /** Grows the capacity in each dimension to at least the request; reallocates only then. */
    void ensureSize (int numChannels, int numSamples);

    /** A view over the block with the buffer's channel and sample counts, marked as not cleared;
        its samples are whatever the block holds. Valid until the next call that reallocates. */
    juce::AudioBuffer<float>& getViewLike (const juce::AudioBuffer<float>& buffer);

    /** As getViewLike, then copies the source's samples in (zeros for a source marked as
        cleared). */
    juce::AudioBuffer<float>& makeCopyOf (const juce::AudioBuffer<float>& source);

    /** Sizes the view to the counts and copies each channel in from the given pointers. */
    juce::AudioBuffer<float>& copyFrom (const float* const* source, int numChannels, int numSamples);

    int getChannelCapacity() const noexcept { return channelCapacity; }
    int getSampleCapacity() const noexcept  { return sampleCapacity; }
    size_t getBlockSize() const noexcept    { return blockSize; }

    /** Bytes of a block for this capacity: the rounded channel list, the channels with their
        sample counts rounded up to 4 floats, and 32 spare bytes. Throws std::bad_alloc when the
        size does not fit in size_t. */
    static size_t computeBlockSize (int numChannels, int numSamples);

private:
    AudioSampleBufferBackup (const AudioSampleBufferBackup&) = delete;
    AudioSampleBufferBackup& operator= (const AudioSampleBufferBackup&) = delete;

    void reallocate (int numChannels, int numSamples);
    juce::AudioBuffer<float>& setView (int numChannels, int numSamples);

    struct BlockDeleter { void operator() (void* p) const noexcept; };

    int channelCapacity = 0;                     // channels the block holds
    int sampleCapacity = 0;                      // samples per channel the block holds
    size_t blockSize = 0;                        // bytes of the current block
    float** channelList = nullptr;               // into the block: one entry per channel, then null
    std::unique_ptr<void, BlockDeleter> block;   // the allocation, 16-byte aligned
    float* noChannels[1] = { nullptr };          // channel list used before the first allocation
    juce::AudioBuffer<float> view;               // handed to callers; owns no sample memory
};
} // namespace ZaVoz
