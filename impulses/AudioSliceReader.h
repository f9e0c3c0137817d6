#pragma once

// Reads audio files into the shared audio buffer slice by slice. One reader opens one file with
// a format manager of its own (the MP3 format first, then JUCE's basic formats), remembers the
// file's length, channel count and rate, and reads slices of a fixed size, warming up decoders
// that decode poorly after a jump. Runs on loader and kernel-build threads, never the audio thread.

#include "engine/AudioSampleBufferZn.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ZaVoz
{

class AudioSliceReader
{
public:
    /** Opens the file with openAudioFileReader; a file it refuses leaves the reader not ok and
        nothing is allocated for it. */
    AudioSliceReader (const juce::String& path, int sliceSize);
    ~AudioSliceReader();

    bool isOk() const noexcept              { return ok; }
    int getLength() const noexcept          { return length; }
    int getNumChannels() const noexcept     { return channels; }
    double getSampleRate() const noexcept   { return sampleRate; }
    int getSliceSize() const noexcept       { return sliceSize; }

    /** Names the buffer after the format and, for a file that is not empty, sizes it to
        (channels, length) (old content not kept) at the file's rate. */
    void prepareBuffer (AudioSampleBufferZn& buffer);

    /** Reads one full slice from filePosition into the buffer at bufferPosition and advances
        both, returning true; when less than a slice is left before min (length, end), reads the
        rest, advances both and returns false. */
    bool readNextSlice (AudioSampleBufferZn& buffer, juce::int64& filePosition, int& bufferPosition, int end);

    /** Fills the buffer from its start with the file from filePosition, slice by slice. */
    void readFrom (AudioSampleBufferZn& buffer, juce::int64 filePosition);

    /** The file position right after the last slice read. */
    juce::int64 getExpectedPosition() const noexcept   { return expectedPosition; }

    /** Samples of position - 4096 .. position - 1 decoded and thrown away before the last
        jump (for tests of the warm-up); -1 when none was made. */
    juce::int64 getLastWarmUpStart() const noexcept    { return lastWarmUpStart; }

    static constexpr int warmUpSamples = 4096;

private:
    void warmUpIfJumped (juce::int64 position);
    void readSlice (AudioSampleBufferZn& buffer, int bufferStart, int count, juce::int64 position);

    juce::String path;
    bool ok = false;
    int length = 0;                   // samples per channel, at most 2,147,483,646
    int channels = 0;
    double sampleRate = 0.0;          // Hz
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioBuffer<float>> preRoll;   // channels x 4096, made on first need
    int sliceSize = 32768;            // samples per slice
    juce::int64 expectedPosition = 0; // file position right after the last slice read
    juce::int64 lastWarmUpStart = -1;
};

/** A reader for an audio file from outside, made by the manager's formats. Null when the file is
    not a regular file (a FIFO or device could block for ever), no format reads it, or its header
    is not plausible: no channel, a rate outside [minFileSampleRate, maxFileSampleRate], more
    samples than maxAudioDataBytes holds, or more samples than the file's size can hold: for the
    uncompressed formats (WAV, AIFF) more sample bytes than the file has, for the compressed
    ones more than 8,192 samples per byte of the file (no format packs more than about 5,500).
    Exceptions while the reader is made are swallowed. */
std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (juce::AudioFormatManager& manager, const juce::File& file);

/** Reads a whole file into the buffer in slices of 32,768 samples. False (buffer untouched)
    when no format reads the file. */
bool readAudioFileInSlices (AudioSampleBufferZn& buffer, const juce::String& path);

/** Reads count samples from filePosition into the destination's channels at destStart (extra
    channels get copies); integer data is scaled by 2^-31 into floats. Clipped to the
    destination's length. */
void readReaderIntoFloatBuffer (juce::AudioBuffer<float>& destination, juce::AudioFormatReader& reader,
                                int destStart, int count, juce::int64 filePosition);

} // namespace ZaVoz
