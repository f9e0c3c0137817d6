/*
 * Manages one 16-byte-aligned allocation that holds a null-terminated channel pointer list
 * followed by the channels' samples. Callers get a non-owning AudioBuffer view over it. reallocate
 * lays the block out, while setSize and ensureSize decide when it runs. getViewLike, makeCopyOf
 * and copyFrom grow the block if needed, then size the view for each block. All size arithmetic is
 * checked and throws std::bad_alloc if it would exceed size_t.
 */
#include "processor/AudioSampleBufferBackup.h"

#include "processor/ScratchBlockFreeLists.h"

#include <limits>
#include <new>

namespace ZaVoz
{
namespace
{
// The alignment given to operator new must match the one given to operator delete in BlockDeleter.
constexpr std::align_val_t blockAlignment { 16 };

size_t roundUp (size_t value, size_t multiple)
{
    // The check runs before the addition so that value + multiple - 1 cannot wrap; for example,
    // roundUp (5, 4) = 8 / 4 × 4 = 8.
    if (value > std::numeric_limits<size_t>::max() - (multiple - 1))
        throw std::bad_alloc();
    return (value + multiple - 1) / multiple * multiple;
}

size_t multiply (size_t a, size_t b)
{
    // Dividing the maximum by a tells whether a × b would exceed size_t; a zero factor cannot
    // overflow.
    if (a != 0 && b > std::numeric_limits<size_t>::max() / a)
        throw std::bad_alloc();
    return a * b;
}

size_t add (size_t a, size_t b)
{
    if (b > std::numeric_limits<size_t>::max() - a)
        throw std::bad_alloc();
    return a + b;
}
} // namespace

// The free lists beside the scratch buffer: constructed when the module loads, torn down by
// their destructor when it unloads. Teardown frees through std::free only, so it needs no other
// static object still alive, and nothing in the product touches the lists afterwards.
ScratchBlockFreeLists processScratchBlockFreeLists;

void AudioSampleBufferBackup::BlockDeleter::operator() (void* p) const noexcept
{
    ::operator delete (p, blockAlignment);
}

AudioSampleBufferBackup::~AudioSampleBufferBackup() = default;

size_t AudioSampleBufferBackup::computeBlockSize (int numChannels, int numSamples)
{
    jassert (numChannels >= 0 && numSamples >= 0);
    const auto channels = (size_t) juce::jmax (0, numChannels);
    const auto samples = (size_t) juce::jmax (0, numSamples);

    // For example, 2 channels of 100 samples with 8-byte pointers: the list is 8 × 3 = 24 bytes
    // rounded to 32, each channel is 4 × 100 = 400 bytes, and the total is 32 + 800 + 32 = 864.
    const auto listBytes = roundUp (multiply (sizeof (float*), add (channels, 1)), 16);
    const auto channelBytes = multiply (sizeof (float), roundUp (samples, 4));
    return add (add (listBytes, multiply (channels, channelBytes)), 32);
}

void AudioSampleBufferBackup::reallocate (int numChannels, int numSamples)
{
    numChannels = juce::jmax (0, numChannels);
    numSamples = juce::jmax (0, numSamples);

    const auto newSize = computeBlockSize (numChannels, numSamples);

    // The view may point into the old block: leave it empty until it is set again.
    view.setDataToReferTo (noChannels, 0, 0);
    // The old block is freed before the new one is allocated. If operator new then throws, the
    // object is left with zero capacity and an empty view rather than stale pointers.
    block.reset();
    channelList = nullptr;
    channelCapacity = sampleCapacity = 0;
    blockSize = 0;

    block.reset (::operator new (newSize, blockAlignment));    // throws std::bad_alloc
    auto* bytes = static_cast<char*> (block.get());

    // This is the same layout computeBlockSize just checked for these counts, so this arithmetic
    // cannot wrap.
    const auto listBytes = roundUp (sizeof (float*) * ((size_t) numChannels + 1), 16);
    const auto channelStride = sizeof (float) * roundUp ((size_t) numSamples, 4);

    // The list starts the block, and listBytes and every channel stride are multiples of 16 in a
    // 16-aligned block. So each channel starts on a 16-byte boundary.
    channelList = reinterpret_cast<float**> (bytes);
    for (int i = 0; i < numChannels; ++i)
        channelList[i] = reinterpret_cast<float*> (bytes + listBytes + (size_t) i * channelStride);
    // The extra null entry after the last channel terminates the list.
    channelList[numChannels] = nullptr;

    channelCapacity = numChannels;
    sampleCapacity = numSamples;
    blockSize = newSize;
}

void AudioSampleBufferBackup::setSize (int numChannels, int numSamples)
{
    // Only an exact match is kept; any other size, smaller ones included, reallocates and loses
    // the samples.
    if (numChannels == channelCapacity && numSamples == sampleCapacity)
        return;

    reallocate (numChannels, numSamples);
}

void AudioSampleBufferBackup::ensureSize (int numChannels, int numSamples)
{
    if (numChannels <= channelCapacity && numSamples <= sampleCapacity)
        return;

    // Each dimension grows independently to the larger of old and requested. For example, capacity
    // 2×512 with a request for 4×256 reallocates to 4×512.
    reallocate (juce::jmax (channelCapacity, numChannels), juce::jmax (sampleCapacity, numSamples));
}

juce::AudioBuffer<float>& AudioSampleBufferBackup::setView (int numChannels, int numSamples)
{
    jassert (numChannels <= channelCapacity && numSamples <= sampleCapacity);
    // Before the first allocation channelList is null, so the one-entry noChannels list stands in,
    // and only a zero-channel view is meaningful.
    view.setDataToReferTo (channelList != nullptr ? channelList : noChannels,
                           juce::jmax (0, numChannels), juce::jmax (0, numSamples));
    return view;
}

juce::AudioBuffer<float>& AudioSampleBufferBackup::getViewLike (const juce::AudioBuffer<float>& buffer)
{
    ensureSize (buffer.getNumChannels(), buffer.getNumSamples());
    return setView (buffer.getNumChannels(), buffer.getNumSamples());
}

juce::AudioBuffer<float>& AudioSampleBufferBackup::makeCopyOf (const juce::AudioBuffer<float>& source)
{
    auto& v = getViewLike (source);

    for (int ch = 0; ch < v.getNumChannels(); ++ch)
    {
        // A source marked as cleared may hold stale samples, so zeros are written instead of
        // reading it.
        if (source.hasBeenCleared())
            juce::FloatVectorOperations::clear (v.getWritePointer (ch), v.getNumSamples());
        else
            juce::FloatVectorOperations::copy (v.getWritePointer (ch), source.getReadPointer (ch), v.getNumSamples());
    }

    return v;
}

juce::AudioBuffer<float>& AudioSampleBufferBackup::copyFrom (const float* const* source, int numChannels, int numSamples)
{
    ensureSize (numChannels, numSamples);
    auto& v = setView (numChannels, numSamples);

    // With zero samples, no source pointer is read.
    if (numSamples > 0)
        for (int ch = 0; ch < v.getNumChannels(); ++ch)
            juce::FloatVectorOperations::copy (v.getWritePointer (ch), source[ch], numSamples);

    return v;
}
} // namespace ZaVoz
