/*
 * Plays MP3 files through libmpg123 as a JUCE audio format. The format makes a reader for each
 * stream, and each reader asks the process-wide store for the decoder entry keyed by the file's
 * path and modification time, so readers of one file share one decoder. An entry's constructor
 * scans the whole file for its format and exact length, then reopens the decoder at the first
 * frame. A read decodes forward into a buffer of interleaved 16-bit frames, dropping the frames
 * before the requested start; a backward read reopens and decodes again from byte 0. The Io
 * callbacks route mpg123's reads and seeks to whichever stream the entry was given for the current
 * call.
 */
#include "impulses/AcmMp3AudioFormat.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>

namespace ZaVoz
{

const char* const AcmMp3AudioFormat::formatName = "ACM Decoded MP3 file";

namespace
{
    // What one mpg123_read asks for: 4608 frames of 16-bit stereo.
    constexpr size_t decodeChunkBytes = 4608 * 2 * 2;

    // A decoder that keeps answering "ok" without producing anything is given up on.
    constexpr int maxEmptyReads = 1000;

    void initialiseLibraryOnce()
    {
        // A function-local static runs mpg123_init once per process, and C++11 makes its
        // initialisation thread-safe, so two first constructors cannot race.
        static const int result = mpg123_init();
        juce::ignoreUnused (result);
    }

    std::int64_t modificationTimeOf (const juce::String& path)
    {
        // A relative path, or a file that does not exist, yields 0, and the store then gives that
        // stream an entry it does not keep.
        if (! juce::File::isAbsolutePath (path))
            return 0;

        const juce::File file (path);
        return file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
    }
}

// The decoder reads through the caller's stream; the stream is set before every use.
struct Mp3DecoderEntry::Io
{
    juce::InputStream* stream = nullptr;

    static mpg123_ssize_t read (void* h, void* buffer, size_t bytes)
    {
        auto* self = static_cast<Io*> (h);
        // read clears the pointer before it returns, so a callback arriving after that reports -1
        // instead of touching the caller's stream.
        if (self->stream == nullptr)
            return -1;

        // juce::InputStream::read takes an int count, so a larger request is capped at 2^30 bytes.
        const auto chunk = (int) std::min<size_t> (bytes, 1 << 30);
        return (mpg123_ssize_t) self->stream->read (buffer, chunk);
    }

    static off_t seek (void* h, off_t offset, int whence)
    {
        auto* self = static_cast<Io*> (h);
        if (self->stream == nullptr)
            return -1;

        // whence is turned into an absolute position: an offset of -128 from SEEK_END on a
        // 10000-byte stream gives 9872.
        std::int64_t target = offset;
        if (whence == SEEK_CUR)
            target += self->stream->getPosition();
        else if (whence == SEEK_END)
        {
            const auto total = self->stream->getTotalLength();
            // A stream of unknown length cannot seek from its end.
            if (total < 0)
                return -1;
            target += total;
        }
        else if (whence != SEEK_SET)
            return -1;

        if (target < 0 || ! self->stream->setPosition (target))
            return -1;

        return (off_t) self->stream->getPosition();
    }
};

//==============================================================================
Mp3DecoderEntry::Mp3DecoderEntry (const juce::String& p, std::int64_t time, juce::InputStream& stream)
    : path (p), modificationTime (time), io (std::make_unique<Io>())
{
    initialiseLibraryOnce();

    int error = MPG123_OK;
    auto* mh = mpg123_new (nullptr, &error);
    // The handle is stored before any check so that the destructor frees it on every early return;
    // valid stays false on those paths.
    handle = mh;

    if (mh == nullptr)
        return;

    mpg123_param (mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // All output formats are cleared, then every rate is admitted in mono or stereo at signed 16
    // bits only, so decoded frames always have channels * 2 bytes.
    mpg123_format_none (mh);

    const long* rates = nullptr;
    size_t numRates = 0;
    mpg123_rates (&rates, &numRates);
    for (size_t i = 0; i < numRates; ++i)
        mpg123_format (mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    // The Io callbacks replace mpg123's own file access; openDecoder passes io as their handle.
    if (mpg123_replace_reader_handle (mh, &Io::read, &Io::seek, nullptr) != MPG123_OK)
        return;

    // This position is put back on the failure paths after the scan.
    const auto startPosition = stream.getPosition();

    if (! openDecoder (stream))
        return;

    // The exact length needs a scan through the whole file.
    long rate = 0;
    int numChannels = 0, encoding = 0;

    // Any failure here leaves the entry invalid, which makes the format reject the stream.
    if (mpg123_scan (mh) != MPG123_OK
         || mpg123_getformat (mh, &rate, &numChannels, &encoding) != MPG123_OK
         || rate <= 0 || numChannels < 1 || numChannels > 2 || encoding != MPG123_ENC_SIGNED_16)
    {
        stream.setPosition (startPosition);
        return;
    }

    const auto length = mpg123_length (mh);

    if (length <= 0)
    {
        stream.setPosition (startPosition);
        return;
    }

    sampleRate = (double) rate;
    channels = numChannels;
    bytesPerFrame = numChannels * 2;
    lengthInSamples = (std::int64_t) length;

    // Start decoding afresh from the first frame.
    closeDecoder();
    // The scan moved the decoder through the file. Reopening rewinds it to frame 0, which keeps
    // consumedFrames at 0 in step with the decoder. This is the only place that sets valid.
    valid = openDecoder (stream);
    // Later reads restore this offset, because the stream they are given may be another reader's
    // stream of the same file.
    streamPosition = stream.getPosition();
    // The constructor opened the decoder twice, and the counter is set so that it reports 1 after
    // creation.
    decoderOpens = 1;
}

Mp3DecoderEntry::~Mp3DecoderEntry()
{
    closeDecoder();

    if (handle != nullptr)
        mpg123_delete (static_cast<mpg123_handle*> (handle));
}

bool Mp3DecoderEntry::openDecoder (juce::InputStream& stream)
{
    auto* mh = static_cast<mpg123_handle*> (handle);
    // Every open starts at byte 0 and empties the buffer, so consumedFrames counts from the file's
    // first frame.
    stream.setPosition (0);
    io->stream = &stream;
    ++decoderOpens;

    decoded.clear();
    consumedFrames = 0;
    endOfStream = false;
    open = mpg123_open_handle (mh, io.get()) == MPG123_OK;
    return open;
}

void Mp3DecoderEntry::closeDecoder()
{
    if (open)
        mpg123_close (static_cast<mpg123_handle*> (handle));

    open = false;
}

void Mp3DecoderEntry::dropFramesBefore (std::int64_t startSample)
{
    const auto bufferedFrames = (std::int64_t) decoded.size() / channels;
    // With 1000 frames consumed and 2000 buffered, a start of 1500 drops 500. A start at or before
    // consumedFrames drops none.
    const auto drop = std::clamp<std::int64_t> (startSample - consumedFrames, 0, bufferedFrames);

    if (drop > 0)
    {
        decoded.erase (decoded.begin(), decoded.begin() + (std::ptrdiff_t) (drop * channels));
        consumedFrames += drop;
    }
}

void Mp3DecoderEntry::decodeUpTo (std::int64_t startSample, int numSamples)
{
    auto* mh = static_cast<mpg123_handle*> (handle);
    // The chunk buffer is allocated on the heap once per call.
    std::vector<unsigned char> chunk (decodeChunkBytes);
    int emptyReads = 0;

    // The loop decodes until the frames seen reach startSample + numSamples. For example, with
    // start 10000 and count 512, it stops at 10512. Dropping frames on each pass keeps the buffer
    // from holding everything before the start.
    while (valid && ! endOfStream
            && consumedFrames + (std::int64_t) decoded.size() / channels < startSample + numSamples)
    {
        size_t done = 0;
        const int result = mpg123_read (mh, chunk.data(), chunk.size(), &done);

        // A format notice is accepted only when it matches the layout found by the constructor's
        // scan.
        if (result == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int numChannels = 0, encoding = 0;
            mpg123_getformat (mh, &rate, &numChannels, &encoding);

            // A file that changes its layout midway cannot be delivered as one stream.
            if ((double) rate != sampleRate || numChannels != channels || encoding != MPG123_ENC_SIGNED_16)
                valid = false;
        }
        else if (result == MPG123_DONE)
        {
            endOfStream = true;
        }
        else if (result != MPG123_OK)
        {
            valid = false;
        }

        // Only whole frames are copied; the raw interleaved int16 bytes go straight into decoded.
        const auto frames = done / (size_t) bytesPerFrame;
        if (frames > 0)
        {
            const auto oldSize = decoded.size();
            decoded.resize (oldSize + frames * (size_t) channels);
            std::memcpy (decoded.data() + oldSize, chunk.data(), frames * (size_t) bytesPerFrame);
            emptyReads = 0;
        }
        else if (result == MPG123_OK && ++emptyReads > maxEmptyReads)
        {
            // More than maxEmptyReads "ok" results in a row without any frames make the entry
            // invalid.
            valid = false;
        }

        dropFramesBefore (startSample);
    }
}

bool Mp3DecoderEntry::read (juce::InputStream& stream, int* const* dest, int numDest, int offset,
                            std::int64_t startSample, int numSamples)
{
    // The lock serialises every reader that shares this entry.
    const std::lock_guard<std::mutex> guard (lock);

    // For an invalid entry or a count of zero or less, the destination is left untouched.
    if (! valid || numSamples <= 0)
        return valid;

    io->stream = &stream;
    // The stream is restored to the byte offset the decoder had reached after the previous read.
    stream.setPosition (streamPosition);

    // Backwards: decoding restarts from the start of the file.
    if (startSample < consumedFrames || ! open)
    {
        // The requested start lies before the first buffered frame, so decoding restarts from byte
        // 0 and redecodes every frame before startSample.
        closeDecoder();

        if (! openDecoder (stream))
            valid = false;
    }

    decodeUpTo (startSample, numSamples);
    // decodeUpTo drops nothing when its loop does not run, which happens when enough frames are
    // already buffered.
    dropFramesBefore (startSample);

    const auto bufferedFrames = (std::int64_t) decoded.size() / std::max (1, channels);
    // Frames are delivered only when the buffer starts exactly at startSample. If the file ends at
    // 4800 frames, a read at 5000 leaves consumedFrames at 4800 and the buffer empty, so available
    // is 0 and the output is silence.
    const int available = (consumedFrames == startSample || bufferedFrames == 0)
                              ? (int) std::min<std::int64_t> (bufferedFrames, numSamples) : 0;

    // Null destination channels are skipped, and channels beyond the file's channel count are
    // zeroed.
    for (int c = numDest; --c >= 0;)
    {
        if (dest[c] == nullptr)
            continue;

        auto* out = dest[c] + offset;

        // The 16-bit sample goes into the top 16 bits, cast through unsigned types so the shift
        // cannot overflow a signed value. For example, -1 (0xFFFF) becomes 0xFFFF0000, which reads
        // as the int -65536.
        if (c < channels)
            for (int i = 0; i < available; ++i)
                out[i] = (int) ((std::uint32_t) (std::uint16_t) decoded[(size_t) i * (size_t) channels + (size_t) c] << 16);
        else
            std::fill (out, out + available, 0);

        // The tail past the delivered frames is zeroed, so frames past the end come out as 0.
        std::fill (out + available, out + numSamples, 0);
    }

    if (available > 0)
    {
        // Delivered frames leave the buffer, so the next sequential read continues without
        // decoding anything twice.
        decoded.erase (decoded.begin(), decoded.begin() + (std::ptrdiff_t) available * channels);
        consumedFrames += available;
    }

    streamPosition = stream.getPosition();
    io->stream = nullptr;
    return valid;
}

//==============================================================================
namespace
{
    // The mutex guards both the lazy creation and the clearing done in the destructor.
    std::mutex storeCreationLock;
    MP3FileDataStore* storeInstance = nullptr;   // cleared when JUCE deletes the store at shutdown
}

MP3FileDataStore& MP3FileDataStore::getInstance()
{
    const std::lock_guard<std::mutex> guard (storeCreationLock);

    // DeletedAtShutdown deletes the store, and a call made after that deletion creates a fresh
    // store.
    if (storeInstance == nullptr)
        storeInstance = new MP3FileDataStore();

    return *storeInstance;
}

MP3FileDataStore::~MP3FileDataStore()
{
    {
        const std::lock_guard<std::mutex> guard (storeCreationLock);
        // The pointer is cleared only when it still points at this instance.
        if (storeInstance == this)
            storeInstance = nullptr;
    }

    // Entries are released under the store lock; an entry still held by a reader survives until
    // that reader lets go.
    const std::lock_guard<std::mutex> guard (lock);

    while (! entries.empty())
        entries.pop_back();   // last first
}

std::shared_ptr<Mp3DecoderEntry> MP3FileDataStore::getOrCreateEntry (const juce::String& path, juce::InputStream& stream)
{
    // The file's time is read before the lock is taken.
    const auto time = modificationTimeOf (path);

    if (time == 0)
        return std::make_shared<Mp3DecoderEntry> (path, time, stream);

    const std::lock_guard<std::mutex> guard (lock);

    // A match needs both the same path and the same modification time.
    for (auto& e : entries)
        if (e->path == path && e->modificationTime == time)
            return e;

    // An entry of an earlier version of the file is never looked up again: dropping it keeps the
    // store at one entry per file however often a file changes (readers still holding it keep it).
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [&path] (const auto& e) { return e->path == path; }),
                   entries.end());

    // The new entry is built while the store lock is held, so its full scan of the file blocks
    // lookups of all other files.
    auto entry = std::make_shared<Mp3DecoderEntry> (path, time, stream);
    entries.push_back (entry);
    return entry;
}

int MP3FileDataStore::getNumEntries()
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) entries.size();
}

//==============================================================================
AcmMp3AudioReader::AcmMp3AudioReader (juce::InputStream* stream, const juce::String& path)
    : juce::AudioFormatReader (stream, AcmMp3AudioFormat::formatName)
{
    // With a null stream, entry stays null and the reader stays invalid.
    if (stream == nullptr)
        return;

    entry = MP3FileDataStore::getInstance().getOrCreateEntry (path, *stream);

    sampleRate = entry->getSampleRate();
    numChannels = (unsigned int) entry->getNumChannels();
    // The 16 bits match the value read() places in each int sample.
    bitsPerSample = 16;
    usesFloatingPointData = false;
    lengthInSamples = entry->getLengthInSamples();
    valid = entry->isValid();
}

bool AcmMp3AudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                     juce::int64 startSampleInFile, int numSamples)
{
    if (entry == nullptr || input == nullptr)
        return false;

    // The entry's flag is copied on each read, so a single failure turns the reader invalid.
    valid = entry->read (*input, destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    return valid;
}

//==============================================================================
AcmMp3AudioFormat::AcmMp3AudioFormat()
    : juce::AudioFormat (juce::String (formatName), juce::StringArray (".mp3"))
{
}

AcmMp3AudioFormat::~AcmMp3AudioFormat() = default;

void AcmMp3AudioFormat::setSourceFile (const juce::String& path)
{
    // Every later reader uses this path as its key, so it must be set before each createReaderFor.
    sourceFile = path;
}

juce::AudioFormatReader* AcmMp3AudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    // The base class takes ownership of the stream as its input member.
    auto reader = std::make_unique<AcmMp3AudioReader> (sourceStream, sourceFile);

    // isValid reflects the shared entry, which may already have turned invalid during an earlier
    // read.
    if (reader->isValid())
        return reader.release();

    // The reader owns the stream now: take it back when the caller keeps it.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    // Returning destroys the reader, and with it the stream unless input was cleared above.
    return nullptr;
}

} // namespace ZaVoz
