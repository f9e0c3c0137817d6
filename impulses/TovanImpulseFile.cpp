/*
 * Reads a legacy impulse file into a sample buffer and an XML header, or builds the same pair from
 * a plain audio file. load picks the path by extension. readBinaryFile checks the file and hands a
 * stream to readBinaryStream. That reads the header, then either length-prefixed blocks (header
 * version above 2) or bare records, and finally compares the channel and sample counts with the
 * header's IRSamplePool. Members take the same reentrant lock, so nested calls such as load into
 * readBinaryFile into readBlock re-enter it on one thread without blocking. Callers read the log,
 * error, picture, header copy and samples after a read.
 */
#include "impulses/TovanImpulseFile.h"

#include "impulses/AudioSliceReader.h"
#include "impulses/RegularFile.h"
#include "impulses/UntrustedXml.h"
#include "impulses/ValueTreeValidator.h"
#include "impulses/WellFormedUtf8.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <climits>
#include <cstring>

namespace ZaVoz
{

namespace
{
    // Prefix an encoded "cfh_data" header must begin with; decodeCompressedImpulseHeader strips
    // exactly this many characters before base-64 decoding.
    const char* const compressedHeaderMarker = "abe6f4214";

    // Relative paths give a default File, which does not exist as a file, so callers report them
    // as not found instead of resolving them against the working folder.
    juce::File fileForPath (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // Looks only at the path text, so the extension decides load's branch even for a relative or
    // missing path; the checks that follow then reject those.
    bool hasExtension (const juce::String& path, const char* extension)
    {
        return juce::File::createFileWithoutCheckingPath (path).hasFileExtension (extension);
    }

    // Header text, plain or inflated, goes through the untrusted-XML check with the same byte cap
    // that bounds its reading.
    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
    {
        XmlTextLimits limits;
        limits.maxBytes = tovanMaxHeaderBytes;
        return UntrustedXml::parse (text, limits);
    }

    // One 0-terminated string of at most maxBytes; false when the limit is hit first.
    bool readBoundedString (juce::InputStream& stream, size_t maxBytes, juce::String& result)
    {
        // The limit is tested before each byte is stored, so exactly maxBytes bytes are accepted
        // and one more fails; with maxBytes 3, "abc\0" succeeds and "abcd" fails. The terminating
        // 0 is consumed but not stored, and the end of the stream also ends the string.
        juce::MemoryOutputStream buffer;

        for (;;)
        {
            if (stream.isExhausted())
                break;

            const char c = stream.readByte();
            if (c == 0)
                break;

            if (buffer.getDataSize() >= maxBytes)
                return false;

            buffer.writeByte (c);
        }

        const auto* text = static_cast<const char*> (buffer.getData());

        // Bytes that are not well-formed UTF-8 fail the string, so only checked text reaches
        // toUTF8.
        if (! isWellFormedUtf8 (text, text + buffer.getDataSize()))
            return false;

        result = buffer.toUTF8();
        return true;
    }

    // A failed read and an empty string both give an empty result; callers compare it with tag
    // names, which an empty string never matches, or read it as a number.
    juce::String readBlockString (juce::InputStream& stream)
    {
        juce::String s;
        return readBoundedString (stream, tovanMaxHeaderBytes, s) ? s : juce::String();
    }
}

// An empty text passes, so an empty size string reads as 0 instead of being refused.
bool isDigitsOnly (const juce::String& text)
{
    return text.containsOnly ("0123456789");
}

//==============================================================================
TovanImpulseFile::TovanImpulseFile()
    : header (std::make_unique<juce::XmlElement> ("TovanImpulseFile"))
{
    // A new object carries only the version; readBinaryStream and importAudioFile replace the
    // whole header.
    header->setAttribute ("version", "2.1");
}

bool TovanImpulseFile::load (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    // Only error is cleared here; readBinaryFile also clears the log, while importAudioFile leaves
    // the previous read's log in place.
    error.clear();

    const bool ok = hasExtension (path, "tovan") ? readBinaryFile (path) : importAudioFile (path);

    // The header's "filename" is set only after a successful read. Any failure marks the object
    // stateFailed, even when readBinaryStream already set stateReadLegacy and replaced header and
    // samples.
    if (ok)
        header->setAttribute ("filename", path);
    else
        state = stateFailed;

    return ok;
}

bool TovanImpulseFile::readBinaryFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    log.clear();
    error.clear();

    const auto file = fileForPath (path);

    // Tested before isRegularFile so a missing file or a relative path gets the not-found text.
    if (path.isEmpty() || ! file.existsAsFile())
    {
        error = "File not found: " + path;
        return false;
    }

    // Folders, FIFOs, sockets and devices are refused before any stream is opened on them.
    if (! isRegularFile (file))
    {
        error = "Not a regular file: " + path;
        return false;
    }

    juce::FileInputStream stream (file);

    // An open failure is only logged; error stays empty.
    if (stream.failedToOpen())
    {
        log << "Input Stream konnte nicht erstellt werden\n";
        return false;
    }

    return readBinaryStream (stream);
}

bool TovanImpulseFile::readBinaryStream (juce::InputStream& stream)
{
    const juce::ScopedLock sl (lock);
    log << "Read Header";
    // The header is the stream's first 0-terminated string; nothing in the object changes when it
    // does not parse.
    auto newHeader = readImpulseFileHeader (stream);

    if (newHeader == nullptr)
    {
        log << "ParseError\n";
        return false;
    }

    header = std::move (newHeader);
    // A fresh one-channel, zero-length buffer that storeSamples widens and lengthens per record.
    // The rate passes through float, so it keeps only float precision, and a missing attribute
    // gives 0.
    samples = std::make_unique<AudioSampleBufferZn> (1, 0, (double) (float) header->getDoubleAttribute ("samplerate", 0.0));

    // Read once from the new header and applied to every sample word of this file.
    const bool crypted = isCrypted();

    // Version "2.1" reads as 2.1 and selects blocks; "2", "1.5" or a missing attribute (0.0)
    // select the plain record stream.
    if (header->getDoubleAttribute ("version", 0.0) > 2.0)
    {
        log << "Version > 2.0\n";

        // A missing or malformed block, or a tag other than "BLOCK", ends the loop; what was
        // stored so far is then judged by checkAgainstHeader.
        while (! stream.isExhausted())
        {
            log << "Position " << juce::String (stream.getPosition()) << "\n";
            auto block = readBlock (stream);

            if (block == nullptr)
            {
                log << "Can't open Memoryblock\n";
                break;
            }

            const auto type = readImpulseBlockType (*block);

            if (type == "AUDIODATA")
            {
                log << "Read AudioData\n";
                // A refused AUDIODATA block leaves the buffer as it was, and reading goes on with
                // the next block.
                readAudioDataBlock (*samples, *block, crypted);
            }
            else if (type == "PICTURE")
            {
                log << "Read Picture\n";
                // A later PICTURE block replaces an earlier one.
                picture = readImpulsePictureBlock (*block);
            }
            else
            {
                // Also reached by a block whose content is empty, since its type reads as an empty
                // string.
                log << "unknown Block " << type << "\n";
            }
        }
    }
    else
    {
        log << "Kompatiblitaesmodus 2.0\n";
        readPlainRecords (stream, crypted);
    }

    log << "NumChannels " << juce::String (samples->getNumChannels()) << "\n";
    log << "NumSamples " << juce::String (samples->getNumSamples()) << "\n";
    // Set before the header check; if that check fails, load overwrites it with stateFailed.
    state = stateReadLegacy;

    return checkAgainstHeader();
}

bool TovanImpulseFile::readPlainRecords (juce::InputStream& stream, bool crypted)
{
    // Strings other than "AUDIODATA" are skipped one at a time, so the scan picks up again at the
    // next record tag.
    while (! stream.isExhausted())
    {
        log << "Position " << juce::String (stream.getPosition()) << "\n";

        if (readBlockString (stream) != "AUDIODATA")
            continue;

        log << "Read AudioData\n";
        // Channel and count are not checked to be digits here; storeSamples refuses negatives and
        // out-of-range values.
        const auto channel = readBlockString (stream).getLargeIntValue();
        const auto count = readBlockString (stream).getLargeIntValue();

        // The record cannot be skipped without trusting its count: reading ends here.
        if (! storeSamples (*samples, stream, channel, count, crypted))
        {
            log << "Rejected record\n";
            return false;
        }
    }

    return true;
}

bool TovanImpulseFile::storeSamples (AudioSampleBufferZn& buffer, juce::InputStream& stream,
                                     std::int64_t channel, std::int64_t count, bool crypted)
{
    // A stream that cannot tell its remaining length gives a negative value, taken as 0 bytes
    // left. With 10 bytes left the count limit is (10+3)/4 = 3: three words are accepted though
    // only two are complete.
    const auto bytesLeft = juce::jmax<std::int64_t> (0, stream.getNumBytesRemaining());

    // A short last word still counts (as 0); anything beyond the bytes left does not.
    if (channel < 0 || channel >= tovanMaxChannels || count < 0 || count > (bytesLeft + 3) / 4)
        return false;

    // The buffer only grows: channel 5 on a 2-channel buffer makes 6 channels, and a shorter
    // record never shortens the others.
    const int newChannels = juce::jmax (buffer.audio.getNumChannels(), (int) channel + 1);
    const int newLength = juce::jmax (buffer.audio.getNumSamples(), (int) count);

    // The size the grown buffer would have is checked as a 64-bit product before any allocation.
    if ((std::int64_t) newChannels * newLength * (std::int64_t) sizeof (float) > maxAudioDataBytes)
        return false;

    if (newChannels != buffer.audio.getNumChannels() || newLength != buffer.audio.getNumSamples())
        buffer.audio.setSize (newChannels, newLength, true, true, false);

    // The raw bytes land directly in the channel's float storage and are converted in place below.
    auto* dest = buffer.audio.getWritePointer ((int) channel);
    auto* bytes = reinterpret_cast<char*> (dest);
    const auto wanted = (size_t) count * 4;
    // A failed or short read gives fewer bytes; a negative result counts as none.
    const auto got = (size_t) juce::jmax (0, stream.read (bytes, (int) wanted));

    // Words read short count as 0.
    const auto fullWords = got / 4;
    // Example: count 3 with 10 bytes read gives two full words, and the last 4 bytes (two read,
    // two not) are zeroed.
    std::memset (bytes + fullWords * 4, 0, wanted - fullWords * 4);

    for (size_t i = 0; i < fullWords; ++i)
    {
        // Each word is taken as little-endian, unscrambled when crypted, and stored back in native
        // order, so the float's bits equal the file's little-endian word on any host.
        auto word = juce::ByteOrder::littleEndianInt (bytes + i * 4);
        if (crypted)
            word ^= tovanSampleScrambleKey;
        std::memcpy (bytes + i * 4, &word, 4);
    }

    return true;
}

bool TovanImpulseFile::checkAgainstHeader()
{
    // A header without IRSamplePool, or a pool without "number", fails the read.
    auto* pool = header->getChildByName ("IRSamplePool");

    if (pool == nullptr)
    {
        log << "keinen IRSamplePool\n";
        return false;
    }

    if (! pool->hasAttribute ("number"))
        return false;

    const int number = pool->getIntAttribute ("number", 99999);
    const int numChannels = samples->getNumChannels();
    const int numSamples = samples->getNumSamples();

    // The declared count must equal the buffer's channel count, which is one more than the highest
    // channel stored.
    if (number != numChannels)
    {
        log << "channels in xml (" << juce::String (number) << " != channels in blocks ("
            << juce::String (numChannels) << ")\n";
        return false;
    }

    bool ok = true;

    // Every AudioSampleData child must declare the buffer's length, and all mismatches are logged
    // before failing; a child without NumSamples reads as 0 and fails unless no samples were
    // stored.
    for (auto* child : pool->getChildWithTagNameIterator ("AudioSampleData"))
    {
        const int declared = child->getIntAttribute ("NumSamples", 0);

        if (declared != numSamples)
        {
            log << "samples in xml (" << juce::String (declared) << ") != samples in blocks ("
                << juce::String (numSamples) << ")\n";
            ok = false;
        }
    }

    return ok;
}

std::unique_ptr<juce::MemoryBlock> TovanImpulseFile::readBlock (juce::InputStream& stream)
{
    const juce::ScopedLock sl (lock);
    // A block is "BLOCK", a decimal size string, then that many raw bytes.
    const auto tag = readBlockString (stream);

    if (tag != "BLOCK")
    {
        log << "unkown tag " << tag << "\n";
        return {};
    }

    log << "read BLOCK-tag\n";
    const auto sizeText = readBlockString (stream);

    // At most 18 digits keeps the value below 10^18, inside a 64-bit integer; an empty size passes
    // and gives an empty block.
    if (! isDigitsOnly (sizeText) || sizeText.length() > 18)
        return {};

    const auto size = sizeText.getLargeIntValue();

    // The block is sized from its text: it must fit in what the file still holds.
    if (size > stream.getNumBytesRemaining())
        return {};

    auto block = std::make_unique<juce::MemoryBlock> ((size_t) size);

    // A short read refuses the block instead of returning a partly filled one.
    if (size > 0 && stream.read (block->getData(), (int) size) != (int) size)
        return {};

    return block;
}

bool TovanImpulseFile::readAudioDataBlock (AudioSampleBufferZn& buffer, const juce::MemoryBlock& block, bool crypted)
{
    const juce::ScopedLock sl (lock);
    // Reads only the block's own bytes, so a record's count is limited by what remains in its
    // block, not in the file.
    juce::MemoryInputStream in (block, false);

    if (readBlockString (in) != "AUDIODATA")
        return false;

    const auto channelText = readBlockString (in);
    const auto countText = readBlockString (in);
    log << "channelstr =" << channelText << "\n";
    log << "floatsizestr =" << countText << "\n";

    // Unlike the plain record stream, both numbers must be digit strings of at most 18 characters;
    // an empty one passes and reads as 0.
    if (! isDigitsOnly (channelText) || ! isDigitsOnly (countText)
         || channelText.length() > 18 || countText.length() > 18)
        return false;

    return storeSamples (buffer, in, channelText.getLargeIntValue(), countText.getLargeIntValue(), crypted);
}

bool TovanImpulseFile::importAudioFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    error.clear();

    if (path.isEmpty() || ! fileForPath (path).existsAsFile())
    {
        error = "File not found: " + path;
        return false;
    }

    if (! isRegularFile (fileForPath (path)))
    {
        error = "Not a regular file: " + path;
        return false;
    }

    // Replaces any earlier samples; on failure samples stays null and the old header stays.
    samples = readAudioFileToBuffer (path);

    if (samples == nullptr)
        return false;

    // The new header has the shape checkAgainstHeader expects: one AudioSampleData per channel,
    // each with the buffer's length.
    header = std::make_unique<juce::XmlElement> ("TovanImpulseFile");
    header->setAttribute ("version", "2.1");
    // Written with 20 decimal places so the text keeps the rate's digits.
    header->setAttribute ("samplerate", juce::String (samples->getSampleRate(), 20));
    header->setAttribute ("ChannelConf", 2);

    auto& pool = getOrCreateChildElement (*header, "IRSamplePool");
    pool.setAttribute ("number", samples->getNumChannels());

    for (int i = 0; i < samples->getNumChannels(); ++i)
    {
        auto* data = pool.createNewChildElement ("AudioSampleData");
        data->setAttribute ("channel", i);
        data->setAttribute ("NumSamples", samples->getNumSamples());
        data->setAttribute ("Description", "-");
        data->setAttribute ("OriginalFile", path);
    }

    state = stateImported;
    return true;
}

bool TovanImpulseFile::getBoolHeaderAttribute (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    // Only the exact text "true" counts; "TRUE", "1" or a missing attribute give false.
    return header != nullptr && header->getStringAttribute (name) == "true";
}

bool TovanImpulseFile::isCrypted()
{
    return getBoolHeaderAttribute ("crypted");
}

void TovanImpulseFile::setDefaultChannelConf()
{
    const juce::ScopedLock sl (lock);
    header->setAttribute ("ChannelConf", 2);
}

std::unique_ptr<AudioSampleBufferZn> TovanImpulseFile::takeSamples()
{
    const juce::ScopedLock sl (lock);
    // Leaves samples null; the next read creates a new buffer.
    return std::move (samples);
}

juce::String TovanImpulseFile::getLog() const      { const juce::ScopedLock sl (lock); return log; }
juce::String TovanImpulseFile::getError() const    { const juce::ScopedLock sl (lock); return error; }
juce::String TovanImpulseFile::getPicture() const  { const juce::ScopedLock sl (lock); return picture; }
int TovanImpulseFile::getState() const             { const juce::ScopedLock sl (lock); return state; }

std::unique_ptr<juce::XmlElement> TovanImpulseFile::getHeaderCopy() const
{
    const juce::ScopedLock sl (lock);
    // A deep copy, so callers can keep it after the next read replaces header.
    return header != nullptr ? std::make_unique<juce::XmlElement> (*header) : nullptr;
}

//==============================================================================
juce::String readImpulseBlockType (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    // An empty block, or one whose first string fails to read, gives an empty type.
    return readBlockString (in);
}

juce::String readImpulsePictureBlock (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);

    if (readBlockString (in) != "PICTURE")
        return {};

    // The picture is kept as the text of the second string, bounded like every block string.
    return readBlockString (in);
}

std::unique_ptr<juce::XmlElement> readImpulseFileHeader (juce::InputStream& stream)
{
    juce::String text;

    // The header must end with a 0 byte or the stream's end within tovanMaxHeaderBytes.
    if (! readBoundedString (stream, tovanMaxHeaderBytes, text))
        return {};

    auto root = parseXml (text);

    if (root == nullptr)
        return {};

    const auto compressed = root->getStringAttribute ("cfh_data");

    // The outer element's other attributes are dropped. A failed decode gives empty text, which
    // the XML check refuses, so the result is null.
    if (compressed.isNotEmpty())
        return parseXml (decodeCompressedImpulseHeader (compressed));

    return root;
}

juce::String decodeCompressedImpulseHeader (const juce::String& text)
{
    if (! text.startsWith (compressedHeaderMarker))
        return {};

    juce::MemoryBlock compressed;

    // The base-64 part is decoded with the header cap as its bound.
    if (! ValueTreeValidator::decodeMemoryBlockBase64 (text.substring ((int) std::strlen (compressedHeaderMarker)),
                                                       compressed, tovanMaxHeaderBytes))
        return {};

    juce::MemoryInputStream source (compressed, false);
    // zlibFormat: the data carries a zlib wrapper, not a gzip one.
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    // Inflated, the header ends at its first 0 byte; a stream that inflates beyond the cap is
    // refused rather than held in memory.
    juce::MemoryOutputStream out;
    char chunk[4096];

    for (;;)
    {
        // A result of 0 or less ends input, at the stream's end or on corrupt data; whatever was
        // inflated so far is kept.
        const int got = inflater.read (chunk, (int) sizeof (chunk));
        if (got <= 0)
            break;

        const auto* zero = static_cast<const char*> (std::memchr (chunk, 0, (size_t) got));
        const auto useful = zero != nullptr ? (size_t) (zero - chunk) : (size_t) got;

        // Tested before writing: with the output 100 bytes short of the cap, a chunk adding 4096
        // useful bytes refuses the whole header.
        if (out.getDataSize() + useful > tovanMaxHeaderBytes)
            return {};

        out.write (chunk, useful);

        if (zero != nullptr)
            break;
    }

    const auto* header = static_cast<const char*> (out.getData());

    // The same UTF-8 rule readBoundedString applies to a plain header.
    if (! isWellFormedUtf8 (header, header + out.getDataSize()))
        return {};

    return out.toUTF8();
}

std::unique_ptr<AudioSampleBufferZn> readAudioFileToBuffer (const juce::String& path)
{
    const auto file = fileForPath (path);

    if (! file.existsAsFile())
        return {};

    juce::AudioFormatManager manager;
    manager.registerBasicFormats();

    const auto reader = openAudioFileReader (manager, file);

    // A reader reporting no samples gives null, not an empty buffer.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};

    // Clamped so the length fits an int; a longer file keeps only its first 2147483646 samples.
    const auto length = juce::jmin<juce::int64> (reader->lengthInSamples, 2147483646);
    auto buffer = std::make_unique<AudioSampleBufferZn> ((int) reader->numChannels, (int) length, reader->sampleRate);
    // Both flags true read every channel of the file into the buffer, which was sized to the
    // reader's channel count.
    reader->read (&buffer->audio, 0, (int) length, 0, true, true);
    return buffer;
}

juce::XmlElement& getOrCreateChildElement (juce::XmlElement& element, const juce::String& name)
{
    // Returns the first match, so repeated calls never add a second child of that name.
    if (auto* child = element.getChildByName (name))
        return *child;

    return *element.createNewChildElement (name);
}

} // namespace ZaVoz
