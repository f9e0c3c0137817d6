#pragma once

// The library's shared audio buffer: 32-bit float channels together with the rate they were
// recorded at. Impulse responses travel through the system in this form (readers make one, the
// main data holds it behind a shared pointer, kernel builds read it). Also the numeric helpers
// that work on buffers: reading the "AudioData" tree form, whole-buffer resampling, the dot
// product of the time-domain convolver and the auto-gain estimate.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>

namespace ZaVoz
{

/** Thrown by value when a buffer's sample storage cannot be allocated. */
class MemoryException
{
};

/** Declared for compatibility with older callers; nothing constructs it. */
class R8B_ResamplerWrapper
{
public:
    virtual ~R8B_ResamplerWrapper() = default;
};

/** Upper bound on the sample storage one tree form may declare (channels x samples x 4 bytes).
    Bounds what a crafted tree can make us allocate. */
constexpr std::int64_t maxAudioDataBytes = std::int64_t (1) << 30;   // 1 GiB

/** The sample rates (Hz) a file may declare. Anything outside is no recording: resampling a
    file that claims 1 Hz to a processing rate would make it tens of thousands of times longer. */
constexpr double minFileSampleRate = 1000.0;
constexpr double maxFileSampleRate = 3072000.0;

/** True for a finite rate within [minFileSampleRate, maxFileSampleRate]. */
constexpr bool isPlausibleFileSampleRate (double rate) noexcept
{
    return rate >= minFileSampleRate && rate <= maxFileSampleRate;   // false for NaN
}

class AudioSampleBufferZn
{
public:
    /** No channels, no samples, rate 1.0. */
    AudioSampleBufferZn();

    /** Newly allocated, uncleared storage. Throws MemoryException when storage is missing. */
    AudioSampleBufferZn (int numChannels, int numSamples, double sampleRate);

    /** A copy of the source samples. Throws MemoryException when storage is missing. */
    AudioSampleBufferZn (const juce::AudioBuffer<float>& source, double sampleRate);

    /** Reads an "AudioData" tree; a tree that fails the size rules gives an empty buffer.
        The rate comes from "SampleRate" (0.0 when missing). */
    explicit AudioSampleBufferZn (const juce::ValueTree& audioData);

    virtual ~AudioSampleBufferZn() = default;

    int getNumChannels() const noexcept             { return audio.getNumChannels(); }
    int getNumSamples() const noexcept              { return audio.getNumSamples(); }
    double getSampleRate() const noexcept           { return sampleRate; }
    void setSampleRate (double newRate) noexcept    { sampleRate = newRate; }

    /** channels x samples x 4, in 64 bits. */
    std::int64_t getSizeInBytes() const noexcept;

    /** samples / rate; 0 when the rate is 0 (or otherwise unusable). */
    double getLengthInSeconds() const noexcept;

    juce::AudioBuffer<float> audio;   // the samples; channel count and length are the buffer's
    juce::String name;                // format name of the reader that filled it, else empty
    double sampleRate = 1.0;          // rate of the samples, Hz
    int tag = -1;                     // free for callers; nothing reads it

private:
    void throwIfStorageMissing() const;

    JUCE_LEAK_DETECTOR (AudioSampleBufferZn)
};

using AudioSampleBufferZnPtr = std::shared_ptr<AudioSampleBufferZn>;

/** Tree form identifiers. */
extern const juce::Identifier sampleDataIdentifier;      // "SampleData"
extern const juce::Identifier numSamplesIdentifier;      // "NumSamples"
extern const juce::Identifier numChannelsIdentifier;     // "NumChannels"
const juce::Identifier& sampleRateIdentifier();          // "SampleRate"
const juce::Identifier& audioDataIdentifier();           // "AudioData"

/** Reads the samples of an "AudioData" tree: "SampleData" must be a binary block of exactly
    NumChannels x NumSamples x 4 bytes (little-endian floats, channel after channel) with positive
    counts and within maxAudioDataBytes. Returns a new buffer owned by the caller, or null. */
juce::AudioBuffer<float>* audioBufferFromValueTree (juce::ValueTree audioData);

/** Whole-buffer conversion from sourceRate to targetRate. The result has
    floor (numSamples / sourceRate * targetRate) samples per channel and, when targetRate is
    above 1.0, every sample scaled by sourceRate / targetRate so that a convolution with it keeps
    its loudness. Returns a new buffer owned by the caller, or null when either rate is not finite
    or not above 0, or the result would need more than maxAudioDataBytes (the rule every reader
    keeps). Besides the result, only the converter's chunks are held in double precision. Any
    thread but the audio thread. */
juce::AudioBuffer<float>* resampleAudioBuffer (const juce::AudioBuffer<float>& source,
                                               double sourceRate, double targetRate);

/** Sum of a[i] * b[i] for i below count; vector path when the processor has SSE3.
    Audio thread safe: allocates nothing. */
float dotProduct (const float* a, const float* b, int count) noexcept;

/** The two paths of dotProduct, exposed so they can be tested against each other. */
float dotProductScalar (const float* a, const float* b, int count) noexcept;
float dotProductVector (const float* a, const float* b, int count) noexcept;

/** Loudness correction factor for an impulse response: the mean over channels peaking at or
    above 0.001 of 1.7 * (peak / sum|x|)^0.41666666 / peak; 1.0 when no channel counts. */
float estimateAutoGain (const AudioSampleBufferZn& buffer);

} // namespace ZaVoz
