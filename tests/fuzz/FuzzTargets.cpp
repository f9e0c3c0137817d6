/*
 * Holds three fuzz target bodies (value-tree bytes, legacy impulse files and MP3 decoding) and the
 * writer of their seed corpora. Each body feeds the raw bytes to a reader, always returns 0, and
 * signals a broken rule with __builtin_trap, which libFuzzer records as a crash. makeSeeds writes
 * one folder per target, named as the target, holding small inputs of each shape that reader
 * understands.
 */
#include "FuzzTargets.h"

#include "engine/AudioSampleBufferZn.h"
#include "impulses/AcmMp3AudioFormat.h"
#include "impulses/ImpulseLoading.h"
#include "impulses/TovanImpulseFile.h"
#include "impulses/ValueTreeValidator.h"

#include <cstring>

namespace ZEP2Fuzz
{

// The round-trip check runs only when the raw bytes gave a valid tree, but the impulse tree reader
// sees every input, including bytes the validator refused.
int valueTree (const std::uint8_t* data, size_t size)
{
    const auto tree = ZaVoz::ValueTreeValidator::readBinaryTree (data, size);

    if (tree.isValid())
    {
        // What JUCE read must write back to a tree that passes again.
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        // A tree JUCE accepted whose own serialisation fails the validator would mean the
        // validator refuses what JUCE writes.
        if (! ZaVoz::ValueTreeValidator::isValidBinaryTree (out.getData(), out.getDataSize()))
            __builtin_trap();
    }

    // The gain estimate is discarded; the target only requires that it finishes on whatever buffer
    // the reader produced.
    auto buffer = ZaVoz::readImpulseTreeData (data, size);
    if (buffer != nullptr)
        juce::ignoreUnused (ZaVoz::estimateAutoGain (*buffer));

    return 0;
}

int legacyImpulse (const std::uint8_t* data, size_t size)
{
    // The stream does not copy the bytes, which stay alive for the whole call.
    juce::MemoryInputStream stream (data, size, false);
    ZaVoz::TovanImpulseFile reader;
    reader.readBinaryStream (stream);

    // takeSamples gives null when nothing was read; a non-null buffer over the cap means a header
    // made the reader allocate more than allowed.
    if (auto samples = reader.takeSamples())
        if (samples->getSizeInBytes() > ZaVoz::maxAudioDataBytes)
            __builtin_trap();

    return 0;
}

int mp3 (const std::uint8_t* data, size_t size)
{
    ZaVoz::AcmMp3AudioFormat format;   // no source file: the entry is not kept
    auto* stream = new juce::MemoryInputStream (data, size, false);
    // With true, the format deletes the stream if opening fails; otherwise the reader owns it, so
    // the stream is never freed twice or leaked.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, true));

    if (reader == nullptr)
        return 0;

    // Every read below asks for at most 1152 samples, so these buffers always hold it.
    std::vector<int> left (1152), right (1152);
    int* dest[2] = { left.data(), right.data() };
    const auto length = reader->lengthInSamples;

    reader->readSamples (dest, 2, 0, 0, 1152);
    // Middle position capped at 100000: a length of 50000 reads from 25000, a length of 1000000
    // from 100000.
    reader->readSamples (dest, 2, 0, juce::jmin<juce::int64> (length / 2, 100000), 1152);
    reader->readSamples (dest, 2, 0, 10, 100);                      // backwards: restart
    // Starting 10 before the end with 1152 samples reads 1142 past it; jmax keeps short files at
    // 0, so a length of 4 starts at 0.
    reader->readSamples (dest, 2, 0, juce::jmax<juce::int64> (0, length - 10), 1152);   // past the end
    return 0;
}

//==============================================================================
namespace
{
    // False when the folder cannot be made or the file cannot be written.
    bool writeSeed (const juce::File& folder, const juce::String& name, const void* data, size_t size)
    {
        return folder.createDirectory() && folder.getChildFile (name).replaceWithData (data, size);
    }

    juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    // Writes count floats scale*i: 16 at 0.0625 gives 0, 0.0625 up to 0.9375.
    void words (juce::OutputStream& out, int count, float scale)
    {
        for (int i = 0; i < count; ++i)
            out.writeFloat (scale * (float) i);
    }
}

bool makeSeeds (const juce::File& root, const juce::File& mp3Fixture)
{
    // Combined with &=, so one failed write makes the result false while the later seeds are still
    // written.
    bool ok = true;

    // Impulse trees: a small one of each var type, and a small impulse.
    {
        const auto folder = root.getChildFile ("valueTree");
        juce::ValueTree rich ("Root");
        rich.setProperty ("int", 42, nullptr);
        rich.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
        rich.setProperty ("double", 0.5, nullptr);
        rich.setProperty ("bool", true, nullptr);
        rich.setProperty ("text", "words", nullptr);
        rich.setProperty ("blob", juce::MemoryBlock ("abc", 3), nullptr);
        rich.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
        rich.appendChild (juce::ValueTree ("Child"), nullptr);
        auto bytes = treeBytes (rich);
        ok &= writeSeed (folder, "rich-tree", bytes.getData(), bytes.getSize());

        juce::ValueTree impulse ("TovanImpulseFormat");
        juce::ValueTree audio (ZaVoz::audioDataIdentifier());
        audio.setProperty (ZaVoz::numChannelsIdentifier, 2, nullptr);
        audio.setProperty (ZaVoz::numSamplesIdentifier, 8, nullptr);
        juce::MemoryOutputStream samples;
        // 16 floats fill two channels of eight samples, as numChannels and numSamples declare.
        words (samples, 16, 0.0625f);
        audio.setProperty (ZaVoz::sampleDataIdentifier, samples.getMemoryBlock(), nullptr);
        audio.setProperty (ZaVoz::sampleRateIdentifier(), 192000.0, nullptr);
        impulse.appendChild (audio, nullptr);
        juce::ValueTree attributes ("ImpulseFileAttributes");
        attributes.setProperty ("Description", "", nullptr);
        attributes.setProperty ("HDIR", 0, nullptr);
        attributes.setProperty ("Changeable", 1, nullptr);
        impulse.appendChild (attributes, nullptr);
        bytes = treeBytes (impulse);
        ok &= writeSeed (folder, "small-impulse", bytes.getData(), bytes.getSize());
    }

    // Legacy files: blocks, plain records, scrambled words, a compressed header.
    {
        const auto folder = root.getChildFile ("legacyImpulse");
        // The pool declares two channels of four samples, matching the two audio records written
        // after the header.
        const juce::String pool = "<IRSamplePool number=\"2\"><AudioSampleData channel=\"0\" NumSamples=\"4\"/>"
                                  "<AudioSampleData channel=\"1\" NumSamples=\"4\"/></IRSamplePool>";

        juce::MemoryOutputStream blocks;
        blocks.writeString ("<TovanImpulseFile version=\"2.1\" samplerate=\"48000\">" + pool + "</TovanImpulseFile>");
        // Each block is the word BLOCK, the decimal byte size of its content, then the content:
        // AUDIODATA, channel, sample count and four floats.
        for (int c = 0; c < 2; ++c)
        {
            juce::MemoryOutputStream content;
            content.writeString ("AUDIODATA");
            content.writeString (juce::String (c));
            content.writeString ("4");
            words (content, 4, 0.25f);
            blocks.writeString ("BLOCK");
            blocks.writeString (juce::String ((int) content.getDataSize()));
            blocks << content.getMemoryBlock();
        }
        // A non-audio block, so the block reader also meets a kind it must step over.
        juce::MemoryOutputStream picture;
        picture.writeString ("PICTURE");
        picture.writeString ("picture text");
        blocks.writeString ("BLOCK");
        blocks.writeString (juce::String ((int) picture.getDataSize()));
        blocks << picture.getMemoryBlock();
        ok &= writeSeed (folder, "blocks", blocks.getData(), blocks.getDataSize());

        juce::MemoryOutputStream plain;
        plain.writeString ("<TovanImpulseFile version=\"2\" samplerate=\"44100\" crypted=\"true\">" + pool + "</TovanImpulseFile>");
        for (int c = 0; c < 2; ++c)
        {
            plain.writeString ("AUDIODATA");
            plain.writeString (juce::String (c));
            plain.writeString ("4");
            for (int i = 0; i < 4; ++i)
                plain.writeInt ((int) (0x3e800000u ^ ZaVoz::tovanSampleScrambleKey));
        }
        ok &= writeSeed (folder, "plain-crypted", plain.getData(), plain.getDataSize());

        juce::MemoryOutputStream zipped;
        {
            juce::GZIPCompressorOutputStream zlib (zipped);
            zlib.writeString ("<TovanImpulseFile version=\"2.1\" samplerate=\"96000\">" + pool + "</TovanImpulseFile>");
        }
        juce::MemoryOutputStream compressed;
        compressed.writeString ("<TovanImpulseFile version=\"1\" cfh_data=\"abe6f4214"
                                + zipped.getMemoryBlock().toBase64Encoding() + "\"/>");
        ok &= writeSeed (folder, "compressed-header", compressed.getData(), compressed.getDataSize());
    }

    // MP3: the test fixture and its first frames.
    {
        const auto folder = root.getChildFile ("mp3");
        juce::MemoryBlock whole;
        ok &= mp3Fixture.loadFileAsData (whole);
        ok &= writeSeed (folder, "tone-stereo", whole.getData(), whole.getSize());
        // The head is the first 3000 bytes, or the whole fixture when it is shorter.
        ok &= writeSeed (folder, "tone-stereo-head", whole.getData(), juce::jmin<size_t> (whole.getSize(), 3000));
    }

    return ok;
}

} // namespace ZEP2Fuzz
