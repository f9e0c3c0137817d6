#pragma once

// MP3 files as a JUCE audio format, decoded by libmpg123 into 16-bit interleaved PCM. Decoding
// state lives per file (path and modification time) for the life of the process in
// MP3FileDataStore, so that several readers of one file share one decoder. Decoding runs
// forward only; a read that goes backwards restarts it from the start of the file.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ZaVoz
{

class Mp3DecoderEntry;

/** Format name "ACM Decoded MP3 file", extension ".mp3". Tell it the file's path with
    setSourceFile before asking for a reader: the path keys the shared decoder. */
class AcmMp3AudioFormat : public juce::AudioFormat
{
public:
    AcmMp3AudioFormat();
    ~AcmMp3AudioFormat() override;

    void setSourceFile (const juce::String& path);

    juce::Array<int> getPossibleSampleRates() override   { return {}; }
    juce::Array<int> getPossibleBitDepths() override     { return {}; }
    bool canDoStereo() override                          { return true; }
    bool canDoMono() override                            { return true; }

    /** A reader when the stream decodes as MP3, else null; when the caller keeps the stream
        (deleteStreamIfOpeningFails false) it is left open for other formats. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;

    static const char* const formatName;   // "ACM Decoded MP3 file"

private:
    juce::String sourceFile;
};

/** Reads through the shared decoder entry of its file; 16 bits, integer samples. */
class AcmMp3AudioReader : public juce::AudioFormatReader
{
public:
    AcmMp3AudioReader (juce::InputStream* stream, const juce::String& path);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    bool isValid() const noexcept   { return valid; }

private:
    std::shared_ptr<Mp3DecoderEntry> entry;
    bool valid = false;
};

/** The process-wide list of decoder entries, in creation order. Lookups, creation and reads
    are guarded: kernel-build threads of several instances may read files at once. */
class MP3FileDataStore : private juce::DeletedAtShutdown
{
public:
    static MP3FileDataStore& getInstance();

    /** The entry for (path, modification time), created from the stream when there is none;
        creating one drops the store's entry of an earlier version of the same file (readers of
        that version keep theirs), so the store holds one entry per file. A stream without a
        file behind it (empty path, or no such file) gets an entry of its
        own that is not kept: the key could not tell it from other streams. */
    std::shared_ptr<Mp3DecoderEntry> getOrCreateEntry (const juce::String& path, juce::InputStream& stream);

    int getNumEntries();

    ~MP3FileDataStore() override;

private:
    MP3FileDataStore() = default;

    std::mutex lock;
    std::vector<std::shared_ptr<Mp3DecoderEntry>> entries;
};

/** Decoding state of one file. All operations are guarded by the entry's own lock. */
class Mp3DecoderEntry
{
public:
    Mp3DecoderEntry (const juce::String& path, std::int64_t modificationTime, juce::InputStream& stream);
    ~Mp3DecoderEntry();

    bool isValid() const noexcept            { return valid; }
    double getSampleRate() const noexcept    { return sampleRate; }
    int getNumChannels() const noexcept      { return channels; }
    std::int64_t getLengthInSamples() const noexcept { return lengthInSamples; }
    double getDuration() const noexcept      { return sampleRate > 0.0 ? (double) lengthInSamples / sampleRate : 0.0; }

    const juce::String path;
    const std::int64_t modificationTime;   // ms since 1970; 0 when the file cannot be queried

    /** Delivers numSamples frames from startSample into the destination channels at offset,
        each as the 16-bit value shifted left by 16; frames past the end are 0. Returns the
        valid flag. The stream must be the file the entry was made for. */
    bool read (juce::InputStream& stream, int* const* dest, int numDest, int offset,
               std::int64_t startSample, int numSamples);

    /** Times the decoder was opened (1 after creation; each backward read adds one). */
    int getNumDecoderOpens() const noexcept  { return decoderOpens; }

    struct Io;

private:
    bool openDecoder (juce::InputStream& stream);
    void closeDecoder();
    void decodeUpTo (std::int64_t startSample, int numSamples);
    void dropFramesBefore (std::int64_t startSample);

    std::mutex lock;
    bool valid = false;
    double sampleRate = 0.0;
    int channels = 0;
    int bytesPerFrame = 0;
    std::int64_t lengthInSamples = 0;

    void* handle = nullptr;                 // the mpg123 decoder
    std::unique_ptr<Io> io;                 // what the decoder reads through
    bool open = false;
    bool endOfStream = false;
    std::vector<std::int16_t> decoded;      // interleaved frames decoded and not yet delivered
    std::int64_t consumedFrames = 0;        // frames dropped from the front since the decoder opened
    std::int64_t streamPosition = 0;        // of the file stream after the last read
    int decoderOpens = 0;
};

} // namespace ZaVoz
