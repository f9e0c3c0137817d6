#include "engine/AudioSampleBufferZn.h"

#include "engine/Resampler.h"
#include "processor/StoredNumbers.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined (__SSE__) || defined (_M_X64) || defined (__x86_64__)
 #include <xmmintrin.h>
 #define ZEP2_DOT_SSE 1
#else
 #define ZEP2_DOT_SSE 0
#endif

namespace ZaVoz
{

const juce::Identifier sampleDataIdentifier ("SampleData");
const juce::Identifier numSamplesIdentifier ("NumSamples");
const juce::Identifier numChannelsIdentifier ("NumChannels");

const juce::Identifier& sampleRateIdentifier()
{
    static const juce::Identifier id ("SampleRate");
    return id;
}

const juce::Identifier& audioDataIdentifier()
{
    static const juce::Identifier id ("AudioData");
    return id;
}

//==============================================================================
namespace
{
    // JUCE's buffer does not check its allocation (it writes its channel list through the
    // pointer malloc returned), so the storage is tried first: a failure then throws
    // MemoryException instead of crashing inside JUCE.
    void throwUnlessAllocatable (int numChannels, int numSamples)
    {
        if (numChannels <= 0 || numSamples <= 0)
            return;

        // The sample bytes plus a channel pointer array and 64 bytes of slack, computed in 64 bits
        // so the product cannot wrap. Example: 2 channels × 48000 samples gives 384000 sample
        // bytes, plus 3 pointers and 64.
        const auto bytes = (std::uint64_t) numChannels * (std::uint64_t) numSamples * sizeof (float)
                             + ((std::uint64_t) numChannels + 1) * sizeof (float*) + 64;

        // Where size_t is narrower than 64 bits, a total it cannot hold is refused before malloc
        // sees a truncated size.
        if (bytes > (std::uint64_t) std::numeric_limits<size_t>::max())
            throw MemoryException();

        // The probe block is freed at once, so a later allocation can still fail; the constructors
        // translate bad_alloc separately for that case.
        void* probe = std::malloc ((size_t) bytes);

        if (probe == nullptr)
            throw MemoryException();

        std::free (probe);
    }
}

AudioSampleBufferZn::AudioSampleBufferZn() = default;

AudioSampleBufferZn::AudioSampleBufferZn (int numChannels, int numSamples, double rate)
    : sampleRate (rate)
{
    // Negative counts are clamped to 0, which gives an empty buffer and skips the probe.
    numChannels = juce::jmax (0, numChannels);
    numSamples = juce::jmax (0, numSamples);
    throwUnlessAllocatable (numChannels, numSamples);

    try
    {
        // The false flags ask setSize for no copy of old content, no clearing of extra space and
        // no reuse of the old allocation.
        audio.setSize (numChannels, numSamples, false, false, false);
    }
    catch (const std::bad_alloc&)
    {
        throw MemoryException();
    }

    // The last check after sizing: a non-empty shape must have both a channel pointer array and a
    // first channel, or MemoryException is thrown.
    throwIfStorageMissing();
}

AudioSampleBufferZn::AudioSampleBufferZn (const juce::AudioBuffer<float>& source, double rate)
    : sampleRate (rate)
{
    // The probe uses the source's shape, which makeCopyOf then sizes the buffer to.
    throwUnlessAllocatable (source.getNumChannels(), source.getNumSamples());

    try
    {
        audio.makeCopyOf (source);
    }
    catch (const std::bad_alloc&)
    {
        throw MemoryException();
    }

    throwIfStorageMissing();
}

// A missing or non-numeric SampleRate gives 0.0, which getLengthInSeconds turns into a length of
// 0. If decoding fails, audio stays empty and nothing is thrown, unlike the other two
// constructors.
AudioSampleBufferZn::AudioSampleBufferZn (const juce::ValueTree& audioData)
    : sampleRate (StoredNumbers::toDouble (audioData.getProperty (sampleRateIdentifier(), 0.0)).value_or (0.0))
{
    // Takes ownership of the heap buffer the decoder returns, so it is freed after its contents
    // are moved into audio.
    std::unique_ptr<juce::AudioBuffer<float>> read (audioBufferFromValueTree (audioData));

    if (read != nullptr)
        audio = std::move (*read);
}

void AudioSampleBufferZn::throwIfStorageMissing() const
{
    if (audio.getNumChannels() > 0 && audio.getNumSamples() > 0
         && (audio.getArrayOfReadPointers() == nullptr || audio.getReadPointer (0) == nullptr))
        throw MemoryException();
}

// Example: 2 × 48000 × 4 = 384000. The 64-bit product keeps large buffers from wrapping.
std::int64_t AudioSampleBufferZn::getSizeInBytes() const noexcept
{
    return (std::int64_t) audio.getNumChannels() * (std::int64_t) audio.getNumSamples()
             * (std::int64_t) sizeof (float);
}

double AudioSampleBufferZn::getLengthInSeconds() const noexcept
{
    // Zero, NaN or infinite rates report 0 seconds instead of dividing.
    if (sampleRate == 0.0 || ! std::isfinite (sampleRate))
        return 0.0;

    return (double) audio.getNumSamples() / sampleRate;
}

//==============================================================================
juce::AudioBuffer<float>* audioBufferFromValueTree (juce::ValueTree audioData)
{
    if (! audioData.isValid())
        return nullptr;

    const juce::var data = audioData.getProperty (sampleDataIdentifier);
    // Counts no int holds (a crafted tree) read as 0, which is refused below.
    const int numChannels = StoredNumbers::toInt (audioData.getProperty (numChannelsIdentifier, 0)).value_or (0);
    const int numSamples = StoredNumbers::toInt (audioData.getProperty (numSamplesIdentifier, 0)).value_or (0);

    // Null when SampleData is missing or is not a binary block; either case returns null below.
    const auto* block = data.getBinaryData();

    if (block == nullptr || numChannels <= 0 || numSamples <= 0)
        return nullptr;

    // Computed in 64 bits: a crafted pair of counts must not wrap round to the block's size.
    const auto expectedBytes = (std::int64_t) numChannels * (std::int64_t) numSamples
                                 * (std::int64_t) sizeof (float);

    // The block must match the shape exactly. Example: 2 channels × 1000 samples need 8000 bytes,
    // so a block of 7996 or 8004 bytes is refused.
    if (expectedBytes > maxAudioDataBytes || (std::int64_t) block->getSize() != expectedBytes)
        return nullptr;

    auto result = std::make_unique<juce::AudioBuffer<float>> (numChannels, numSamples);
    const auto* bytes = static_cast<const char*> (block->getData());

    for (int c = 0; c < numChannels; ++c)
    {
        auto* dest = result->getWritePointer (c);
        // Channels are stored one after another, each numSamples floats long. With 1000 samples,
        // channel 1 starts at byte 4000.
        const auto* src = bytes + (size_t) c * (size_t) numSamples * sizeof (float);

        for (int i = 0; i < numSamples; ++i)
        {
            // Each float's 4 bytes are read as a little-endian integer and its bits copied into
            // the float. A tree thus decodes the same on either byte order, without an unaligned
            // float load.
            const auto bits = juce::ByteOrder::littleEndianInt (src + (size_t) i * sizeof (float));
            std::memcpy (dest + i, &bits, sizeof (float));
        }
    }

    return result.release();
}

//==============================================================================
juce::AudioBuffer<float>* resampleAudioBuffer (const juce::AudioBuffer<float>& source,
                                               double sourceRate, double targetRate)
{
    // Written as a negated test so that NaN rates fail too, since every comparison with NaN is
    // false.
    if (! (std::isfinite (sourceRate) && std::isfinite (targetRate) && sourceRate > 0.0 && targetRate > 0.0))
        return nullptr;

    const int numChannels = source.getNumChannels();
    const int numSamples = source.getNumSamples();

    // Bounded before anything is allocated: a short file claiming a tiny rate must not make us
    // allocate what its length times the rate ratio says.
    const double exactLength = std::floor (((double) numSamples / sourceRate) * targetRate);

    // Example: 1000 samples from 44100 to 48000 gives 1088.4, floored to 1088. The byte bound
    // counts at least one channel at 4 bytes per sample.
    if (! std::isfinite (exactLength)
         || exactLength * (double) juce::jmax (1, numChannels) * (double) sizeof (float) > (double) maxAudioDataBytes)
        return nullptr;

    const int targetLength = (int) exactLength;
    // The source-to-target rate ratio, e.g. 44100 to 48000 gives 0.91875. Targets at or below 1 Hz
    // keep gain 1.
    const float gain = targetRate > 1.0 ? (float) (sourceRate / targetRate) : 1.0f;

    auto result = std::make_unique<juce::AudioBuffer<float>> (numChannels, targetLength);
    // A source flagged as cleared has its channels read from this zeroed vector of the same length
    // instead of from its own pointers.
    const std::vector<float> silence (source.hasBeenCleared() ? (size_t) numSamples : 0, 0.0f);

    // One failing channel drops the whole result; unique_ptr frees the partly filled buffer.
    for (int c = 0; c < numChannels; ++c)
        if (! Resampler::convertChannel (source.hasBeenCleared() ? silence.data() : source.getReadPointer (c), numSamples,
                                         sourceRate, result->getWritePointer (c), targetLength, targetRate, gain))
            return nullptr;

    return result.release();
}

//==============================================================================
float dotProductScalar (const float* a, const float* b, int count) noexcept
{
    // Plain loop, used where SSE is not compiled in or SSE3 is absent.
    float sum = 0.0f;

    for (int i = 0; i < count; ++i)
        sum += a[i] * b[i];

    return sum;
}

float dotProductVector (const float* a, const float* b, int count) noexcept
{
#if ZEP2_DOT_SSE
    __m128 acc = _mm_setzero_ps();
    int i = 0;

    // 32 floats per pass in eight 4-wide steps, then 8 at a time, then one by one. Example: count
    // 45 is 32 + 8 + 5 singles. Unaligned loads mean neither input needs alignment. The sum order
    // differs from the scalar loop, so results can differ in the last bits.
    for (; count - i >= 32; i += 32)
        for (int k = 0; k < 32; k += 4)
            acc = _mm_add_ps (acc, _mm_mul_ps (_mm_loadu_ps (a + i + k), _mm_loadu_ps (b + i + k)));

    for (; count - i >= 8; i += 8)
    {
        acc = _mm_add_ps (acc, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
        acc = _mm_add_ps (acc, _mm_mul_ps (_mm_loadu_ps (a + i + 4), _mm_loadu_ps (b + i + 4)));
    }

    // The rest goes one by one into the first lane.
    for (; i < count; ++i)
        acc = _mm_add_ss (acc, _mm_mul_ss (_mm_load_ss (a + i), _mm_load_ss (b + i)));

    // _mm_store_ps needs 16-byte alignment, hence alignas.
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, acc);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
    return dotProductScalar (a, b, count);
#endif
}

float dotProduct (const float* a, const float* b, int count) noexcept
{
    // Looked up once and remembered once true; a race only repeats the look-up.
    static std::atomic<bool> hasVectorUnit { false };

    // On a processor without SSE3 the flag never becomes true, so the check runs on every call.
    if (! hasVectorUnit.load (std::memory_order_relaxed) && juce::SystemStats::hasSSE3())
        hasVectorUnit.store (true, std::memory_order_relaxed);

    return hasVectorUnit.load (std::memory_order_relaxed) ? dotProductVector (a, b, count)
                                                          : dotProductScalar (a, b, count);
}

//==============================================================================
float estimateAutoGain (const AudioSampleBufferZn& buffer)
{
    float total = 0.0f;
    int counted = 0;

    // Per channel, the peak and the sum of absolute values give 1.7 × (peak/sum)^0.41666666 /
    // peak. Example: 1000 samples all at 0.5 give peak 0.5 and sum 500, so 1.7 × 0.001^0.41666666
    // / 0.5 ≈ 0.19.
    for (int c = 0; c < buffer.audio.getNumChannels(); ++c)
    {
        const auto* data = buffer.audio.getReadPointer (c);
        float peak = 0.0f, sum = 0.0f;

        for (int i = 0; i < buffer.audio.getNumSamples(); ++i)
        {
            const float v = std::abs (data[i]);
            peak = juce::jmax (peak, v);
            sum += v;
        }

        // Channels peaking below 0.001 are left out of the average altogether.
        if (peak < 0.001f)
            continue;

        ++counted;
        total += (sum == 0.0f || peak == 0.0f) ? 1.0f
                                               : 1.7f * std::pow (peak / sum, 0.41666666f) / peak;
    }

    // The gains of the counted channels are averaged; with none counted (silence or no channels)
    // the result is unity.
    return counted == 0 ? 1.0f : total / (float) counted;
}

} // namespace ZaVoz
