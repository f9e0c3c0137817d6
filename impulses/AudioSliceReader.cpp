/*
 * Opens audio files only after checking that the file's size can back the length its header
 * declares, then reads them into float buffers slice by slice. AudioSliceReader registers an MP3
 * format ahead of JUCE's basic formats and keeps the length, channel count and rate. It also
 * tracks expectedPosition, so that for some formats a read that jumps away from it first reads a
 * warm-up span before the jump point. readNextSlice advances positions the caller holds, and
 * readFrom fills a whole buffer from one file position. readReaderIntoFloatBuffer reads samples in
 * place and converts integer data to float.
 */
#include "impulses/AudioSliceReader.h"

#include "impulses/AcmMp3AudioFormat.h"
#include "impulses/RegularFile.h"

#include <cstring>

namespace ZaVoz
{

namespace
{
    bool needsWarmUp (const juce::String& formatName)
    {
        // Only these format names trigger a pre-roll read before a jump.
        return formatName == "QuickTime file" || formatName == "CoreAudio supported file"
                || formatName == "Windows Media";
    }

    // Formats whose samples lie in the file as they are: the file must hold every byte its
    // header declares.
    bool storesSamplesUncompressed (const juce::String& formatName)
    {
        return formatName == "WAV file" || formatName == "AIFF file";
    }

    // No compressed format read here packs more than about 5,500 samples of a channel into a
    // byte of the file (FLAC's smallest frame holds 65,535 samples in 12 bytes; a Vorbis packet
    // gives at most 4,096 samples and costs at least one byte; an MP3 frame gives 1,152 samples
    // in 24 bytes or more). A longer declared length is a claim the file cannot back.
    constexpr std::int64_t maxCompressedSamplesPerByte = 8192;

    bool isPlausibleAudioHeader (const juce::AudioFormatReader& reader, std::int64_t fileBytes)
    {
        const auto numChannels = (std::int64_t) reader.numChannels;
        // The length is capped to the same int bound that AudioSliceReader uses for its length.
        const auto numSamples = juce::jmin<std::int64_t> (reader.lengthInSamples, 2147483646);

        if (numChannels < 1 || reader.lengthInSamples < 0 || ! isPlausibleFileSampleRate (reader.sampleRate)
             || numChannels * numSamples * (std::int64_t) sizeof (float) > maxAudioDataBytes)
            return false;

        if (storesSamplesUncompressed (reader.getFormatName()))
        {
            // For example, stereo at 16 bits gives 4 bytes per frame, so a file of 1,000,044 bytes
            // allows at most 250,011 frames. The jmax keeps a zero bit depth from dividing by
            // zero.
            const auto bytesPerFrame = juce::jmax<std::int64_t> (1, numChannels * (std::int64_t) reader.bitsPerSample / 8);
            return reader.lengthInSamples <= fileBytes / bytesPerFrame;
        }

        // Dividing rather than multiplying keeps huge declared lengths from overflowing. For
        // example, 8,192,000 samples need a file of at least 1,000 bytes.
        return reader.lengthInSamples / maxCompressedSamplesPerByte <= fileBytes;
    }
}

std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (juce::AudioFormatManager& manager, const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader;

    // Any exception thrown while a format parses the header gives no reader.
    try
    {
        reader.reset (manager.createReaderFor (file));
    }
    catch (...)
    {
        return {};
    }

    // A header is only a claim: a 44-byte WAV file can say it holds gigabytes.
    if (reader == nullptr || ! isPlausibleAudioHeader (*reader, file.getSize()))
        return {};

    return reader;
}

AudioSliceReader::AudioSliceReader (const juce::String& filePath, int slice)
    : path (filePath), sliceSize (juce::jmax (1, slice))
{
    // A relative path opens nothing, so ok stays false.
    if (juce::File::isAbsolutePath (path))
    {
        juce::AudioFormatManager manager;
        auto mp3 = std::make_unique<AcmMp3AudioFormat>();
        mp3->setSourceFile (path);
        // Registered before the basic formats, so the MP3 format is offered the file before them.
        manager.registerFormat (mp3.release(), false);
        manager.registerBasicFormats();
        reader = openAudioFileReader (manager, juce::File (path));
    }

    if (reader == nullptr)
        return;

    ok = true;
    // Capped at 2147483646, so the length fits in an int.
    length = (int) juce::jmin<std::int64_t> (reader->lengthInSamples, 2147483646);
    channels = (int) reader->numChannels;
    sampleRate = reader->sampleRate;
}

AudioSliceReader::~AudioSliceReader() = default;

void AudioSliceReader::prepareBuffer (AudioSampleBufferZn& buffer)
{
    if (! ok || reader == nullptr)
        return;

    buffer.name = reader->getFormatName();

    // For a zero-length file, only the format name is written to the buffer.
    if (length > 0)
    {
        // The buffer is resized without clearing; the reads that follow are what fill the samples.
        if (buffer.audio.getNumChannels() != channels || buffer.audio.getNumSamples() != length)
            buffer.audio.setSize (channels, length, false, false, false);

        buffer.setSampleRate (sampleRate);
    }
}

void AudioSliceReader::warmUpIfJumped (juce::int64 position)
{
    // Skipped for sequential reads, for other formats, for positions within the first
    // warmUpSamples and for positions at or past the end.
    if (position == expectedPosition || reader == nullptr || ! needsWarmUp (reader->getFormatName())
         || position <= warmUpSamples || position >= length)
        return;

    // Allocated once and reused; what the pre-roll reads is discarded.
    if (preRoll == nullptr)
        preRoll = std::make_unique<juce::AudioBuffer<float>> (channels, warmUpSamples);

    lastWarmUpStart = position - warmUpSamples;
    readReaderIntoFloatBuffer (*preRoll, *reader, 0, warmUpSamples, lastWarmUpStart);
}

void AudioSliceReader::readSlice (AudioSampleBufferZn& buffer, int bufferStart, int count, juce::int64 position)
{
    readReaderIntoFloatBuffer (buffer.audio, *reader, bufferStart, count, position);
}

bool AudioSliceReader::readNextSlice (AudioSampleBufferZn& buffer, juce::int64& filePosition, int& bufferPosition, int end)
{
    if (! ok || reader == nullptr)
        return false;

    warmUpIfJumped (filePosition);

    const int n = juce::jmin (length, end);

    // With a length of 100,000 and slices of 32,768, three full slices reach 98,304. The rest,
    // 100,000 % 32,768 = 1,696, is read next and the call returns false.
    if ((std::int64_t) n >= (std::int64_t) bufferPosition + sliceSize)
    {
        readSlice (buffer, bufferPosition, sliceSize, filePosition);
        bufferPosition += sliceSize;
        filePosition += sliceSize;
        expectedPosition = filePosition;
        return true;
    }

    // n % sliceSize equals what is left only when bufferPosition advanced from 0 in whole slices,
    // as readAudioFileInSlices does.
    const int rest = n % sliceSize;

    if (rest > 0)
    {
        readSlice (buffer, bufferPosition, rest, filePosition);
        bufferPosition += rest;
        filePosition += rest;
    }

    expectedPosition = filePosition;
    return false;
}

void AudioSliceReader::readFrom (AudioSampleBufferZn& buffer, juce::int64 filePosition)
{
    if (! ok || reader == nullptr)
        return;

    warmUpIfJumped (filePosition);

    // Fills from the buffer's start, stopping at the shorter of the file and the buffer.
    const int n = juce::jmin (length, buffer.audio.getNumSamples());
    int s = 0;

    while (n - s >= sliceSize)
    {
        readSlice (buffer, s, sliceSize, filePosition + s);
        s += sliceSize;
        expectedPosition = filePosition + s;
    }

    if (n - s > 0)
    {
        readSlice (buffer, s, n - s, filePosition + s);
        expectedPosition = filePosition + n;
    }
}

//==============================================================================
bool readAudioFileInSlices (AudioSampleBufferZn& buffer, const juce::String& path)
{
    AudioSliceReader reader (path, 32768);

    if (! reader.isOk())
        return false;

    reader.prepareBuffer (buffer);

    juce::int64 filePosition = 0;
    int bufferPosition = 0;

    // readNextSlice does the reading and returns false once the last part slice is read.
    while (reader.readNextSlice (buffer, filePosition, bufferPosition, reader.getLength()))
    {
    }

    // Also true for a zero-length file, whose buffer is left as it was apart from its name.
    return true;
}

void readReaderIntoFloatBuffer (juce::AudioBuffer<float>& destination, juce::AudioFormatReader& reader,
                                int destStart, int count, juce::int64 filePosition)
{
    // The count is trimmed to the space left after destStart.
    count = juce::jmin (count, destination.getNumSamples() - destStart);

    if (count < 1 || destStart < 0 || destination.getNumChannels() < 1)
        return;

    const int numChannels = destination.getNumChannels();
    // The zeroed extra entry leaves the pointer array null-terminated after the channel pointers.
    juce::HeapBlock<int*> pointers ((size_t) numChannels + 1, true);

    for (int c = 0; c < numChannels; ++c)
        pointers[c] = reinterpret_cast<int*> (destination.getWritePointer (c, destStart));

    // The reader writes raw integer or float samples into the float storage. The final true fills
    // any destination channel the file lacks with copies of a file channel.
    reader.read (pointers.get(), numChannels, filePosition, count, true);

    if (! reader.usesFloatingPointData)
    {
        // Scales by 2^-31, so the int range maps onto [-1, 1); for example, 1,073,741,824 becomes
        // 0.5.
        constexpr float scale = 1.0f / 2147483648.0f;

        // In place; memcpy keeps the int and float views of the same storage well defined.
        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = reinterpret_cast<char*> (destination.getWritePointer (c, destStart));

            for (int i = 0; i < count; ++i)
            {
                int value = 0;
                std::memcpy (&value, samples + (size_t) i * 4, 4);
                const float converted = (float) value * scale;
                std::memcpy (samples + (size_t) i * 4, &converted, 4);
            }
        }
    }
}

} // namespace ZaVoz
