#pragma once

// Reader of the legacy binary impulse file ("tovan"): an XML header followed by tagged records
// of 32-bit sample words, either length-prefixed blocks (header version above 2) or a plain
// record stream (version 2 or below). It can also import a plain audio file and make a
// matching header. Read only; file bytes are untrusted: every size and count is checked
// against the bytes left before anything is allocated.

#include "engine/AudioSampleBufferZn.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace ZaVoz
{

/** Sample words of a "crypted" file are combined with this by exclusive-or. */
constexpr std::uint32_t tovanSampleScrambleKey = 0x5a3c96e1u;

/** Bounds on what one legacy file may declare. */
constexpr int tovanMaxChannels = 64;
constexpr size_t tovanMaxHeaderBytes = 16 * 1024 * 1024;   // inflated header text and its base-64 form

class TovanImpulseFile
{
public:
    enum State { stateNew = 0, stateReadLegacy = 1, stateImported = 2, stateFailed = 3 };

    TovanImpulseFile();

    /** "tovan" files (any case) are read as legacy files, anything else imported as audio. */
    bool load (const juce::String& path);

    bool readBinaryFile (const juce::String& path);

    /** The body of readBinaryFile, from the header on, on any stream (log and error are not
        cleared here). */
    bool readBinaryStream (juce::InputStream& stream);
    bool importAudioFile (const juce::String& path);

    /** Reads one "BLOCK": its size string must be digits only and no larger than what the
        stream still holds. Null when not. */
    std::unique_ptr<juce::MemoryBlock> readBlock (juce::InputStream& stream);

    /** Stores an "AUDIODATA" block's samples in the buffer (widened and lengthened as needed). */
    bool readAudioDataBlock (AudioSampleBufferZn& buffer, const juce::MemoryBlock& block, bool crypted);

    bool getBoolHeaderAttribute (const juce::String& name);
    bool isCrypted();
    void setDefaultChannelConf();

    /** Takes the samples away (null when there are none), under the lock. */
    std::unique_ptr<AudioSampleBufferZn> takeSamples();

    juce::String getLog() const;
    juce::String getError() const;
    juce::String getPicture() const;
    int getState() const;
    std::unique_ptr<juce::XmlElement> getHeaderCopy() const;

    juce::CriticalSection lock;   // held by every operation

private:
    bool readPlainRecords (juce::InputStream& stream, bool crypted);
    bool storeSamples (AudioSampleBufferZn& buffer, juce::InputStream& stream, std::int64_t channel,
                       std::int64_t count, bool crypted);
    bool checkAgainstHeader();

    juce::String log;                          // one line per step of the last read
    juce::String error;                        // the last error text
    std::unique_ptr<juce::XmlElement> header;  // root "TovanImpulseFile"
    int state = stateNew;
    juce::String picture;                      // text of the last "PICTURE" block
    std::unique_ptr<AudioSampleBufferZn> samples;
};

/** The block content's first string. */
juce::String readImpulseBlockType (const juce::MemoryBlock& block);

/** The second string of a "PICTURE" block, else empty. */
juce::String readImpulsePictureBlock (const juce::MemoryBlock& block);

/** Reads one string and parses it as XML; a root with a non-empty "cfh_data" is replaced by the
    decoded header. Null when nothing parses. */
std::unique_ptr<juce::XmlElement> readImpulseFileHeader (juce::InputStream& stream);

/** "abe6f4214" + memory-block base-64 of a zlib stream -> the inflated text up to its first 0
    byte; empty when the marker is missing or the data is malformed or too large. */
juce::String decodeCompressedImpulseHeader (const juce::String& text);

/** Reads a plain audio file with JUCE's basic formats; null when unreadable, empty or refused
    by openAudioFileReader (not a regular file, or an implausible header). */
std::unique_ptr<AudioSampleBufferZn> readAudioFileToBuffer (const juce::String& path);

/** The first child of that tag, or a new one appended. */
juce::XmlElement& getOrCreateChildElement (juce::XmlElement& element, const juce::String& name);

/** True when the text holds no character other than the digits 0 to 9 (an empty text
    passes and reads as 0). */
bool isDigitsOnly (const juce::String& text);

} // namespace ZaVoz
