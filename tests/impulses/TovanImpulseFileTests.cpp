/*
 * Writes legacy impulse files byte by byte and checks how TovanImpulseFile reads them back.
 * TovanWriter lays out an XML header as a zero-terminated string, then either "BLOCK" records that
 * carry a size string and an "AUDIODATA" payload (the "2.1" headers here) or bare "AUDIODATA"
 * records (the "2" headers). Each test saves into the fixture's temporary file and reads it
 * through load or readBinaryFile. It then inspects the state, the log text, the header copy and
 * the samples handed over by takeSamples. The last tests call readImpulseFileHeader and
 * decodeCompressedImpulseHeader directly.
 */
#include <gtest/gtest.h>

#include "impulses/TovanImpulseFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <functional>

using namespace ZaVoz;

namespace
{
// Test-only writer of legacy impulse files (the product never writes them).
struct TovanWriter
{
    // Collects the whole file in memory; save writes it out in one go, so a test can build a file
    // by mixing the helpers and raw writes in any order.
    juce::MemoryOutputStream out;

    // JUCE's writeString emits UTF-8 followed by a zero byte, and every string field of the format
    // is delimited that way.
    void header (const juce::String& xml) { out.writeString (xml); }

    // Static so it can fill either the file stream or a block's own content stream.
    static void words (juce::OutputStream& s, const std::vector<float>& values, bool crypted)
    {
        for (float v : values)
        {
            // The float's bit pattern is copied rather than converted, so the reader gets exactly
            // the stored value back.
            std::uint32_t bits;
            std::memcpy (&bits, &v, 4);
            if (crypted)
                bits ^= tovanSampleScrambleKey;
            s.writeInt ((int) bits);   // little-endian
        }
    }

    // Builds a block's content on its own so that block can prefix it with the content's byte
    // size.
    static juce::MemoryBlock audioBlock (const juce::String& channel, const std::vector<float>& values, bool crypted,
                                         const juce::String& count = {})
    {
        juce::MemoryOutputStream content;
        content.writeString ("AUDIODATA");
        content.writeString (channel);
        // A count given by the caller replaces the real number of values, which lets a test claim
        // more samples than the block holds.
        content.writeString (count.isNotEmpty() ? count : juce::String ((int) values.size()));
        words (content, values, crypted);
        return content.getMemoryBlock();
    }

    // The default size text is the content's true byte count; passing one lets a test write a
    // malformed or oversized size.
    void block (const juce::MemoryBlock& content, const juce::String& sizeText = {})
    {
        out.writeString ("BLOCK");
        out.writeString (sizeText.isNotEmpty() ? sizeText : juce::String ((int) content.getSize()));
        // Appends the content's raw bytes directly after the size string, with no terminator.
        out << content;
    }

    // Unlike audioBlock, the count is always given by the caller and nothing frames the record, so
    // a wrong count can run past the end of the file.
    void plainAudio (const juce::String& channel, const juce::String& count, const std::vector<float>& values, bool crypted)
    {
        out.writeString ("AUDIODATA");
        out.writeString (channel);
        out.writeString (count);
        words (out, values, crypted);
    }

    juce::File save (const juce::File& file) const
    {
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }
};

// Builds a single-line header whose pool lists one AudioSampleData per channel, each with the same
// NumSamples. A negative channel count leaves out the pool's "number" attribute and adds no
// children, because jmax clamps the loop to zero.
juce::String headerXml (const juce::String& version, int channels, int samplesEach, bool crypted,
                        const juce::String& rate = "48000")
{
    juce::XmlElement root ("TovanImpulseFile");
    root.setAttribute ("version", version);
    root.setAttribute ("samplerate", rate);
    if (crypted)
        root.setAttribute ("crypted", "true");
    auto* pool = root.createNewChildElement ("IRSamplePool");
    if (channels >= 0)
        pool->setAttribute ("number", channels);
    for (int c = 0; c < juce::jmax (0, channels); ++c)
    {
        auto* data = pool->createNewChildElement ("AudioSampleData");
        data->setAttribute ("channel", c);
        data->setAttribute ("NumSamples", samplesEach);
    }
    // No XML declaration and no line breaks, so the header is exactly the one string the writer
    // emits.
    return root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Sample i is scale * i, so tests can predict any sample exactly: with scale 0.001, sample 999 is
// 0.001f * 999.0f, computed the same way on both sides.
std::vector<float> ramp (int n, float scale)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = scale * (float) i;
    return v;
}
} // namespace

// Outside the unnamed namespace: the tests derive from it.
struct TovanImpulseFileTest : ::testing::Test
{
    // Each test writes to and rereads this one file, and save replaces its contents every time.
    juce::TemporaryFile temp { ".tovan" };
    juce::File file() const { return temp.getFile(); }
};

TEST_F (TovanImpulseFileTest, readsBlocksPlainAndScrambled)
{
    // The same layout is read once plain and once with every word XORed with the scramble key; the
    // reader must return the same samples both times.
    for (bool crypted : { false, true })
    {
        SCOPED_TRACE (crypted);
        TovanWriter w;
        w.header (headerXml ("2.1", 2, 1000, crypted));
        w.block (TovanWriter::audioBlock ("0", ramp (1000, 0.001f), crypted));
        w.block (TovanWriter::audioBlock ("1", ramp (1000, -0.0005f), crypted));
        w.save (file());

        TovanImpulseFile reader;
        EXPECT_TRUE (reader.load (file().getFullPathName()));
        EXPECT_EQ (reader.getState(), TovanImpulseFile::stateReadLegacy);
        // The reader records the path it loaded in the header copy's "filename" attribute.
        EXPECT_EQ (reader.getHeaderCopy()->getStringAttribute ("filename"), file().getFullPathName());

        auto samples = reader.takeSamples();
        ASSERT_NE (samples, nullptr);
        EXPECT_EQ (samples->getNumChannels(), 2);
        EXPECT_EQ (samples->getNumSamples(), 1000);
        EXPECT_EQ (samples->getSampleRate(), 48000.0);
        EXPECT_EQ (samples->audio.getSample (0, 999), 0.001f * 999.0f);
        EXPECT_EQ (samples->audio.getSample (1, 10), -0.0005f * 10.0f);
        // takeSamples hands the buffer over, so a second call has nothing left to give.
        EXPECT_EQ (reader.takeSamples(), nullptr);
    }

    // The record stream of version 2, with strings to skip between records.
    TovanWriter w;
    w.header (headerXml ("2", 1, 3, true));
    // A stray string before the record; the version 2 reader must pass over it to find
    // "AUDIODATA".
    w.out.writeString ("something else");
    w.plainAudio ("0", "3", { 0.5f, -0.25f, 1.0f }, true);
    w.save (file());

    TovanImpulseFile reader;
    EXPECT_TRUE (reader.readBinaryFile (file().getFullPathName()));
    // The log text is matched as the reader writes it, trailing newline included.
    EXPECT_TRUE (reader.getLog().contains ("Kompatiblitaesmodus 2.0\n"));
    auto samples = reader.takeSamples();
    EXPECT_EQ (samples->audio.getSample (0, 1), -0.25f);
    EXPECT_EQ (samples->audio.getSample (0, 2), 1.0f);
}

TEST_F (TovanImpulseFileTest, headerChecksAndBlockKinds)
{
    {   // A size string with a letter ends the block loop.
        TovanWriter w;
        w.header (headerXml ("2.1", 1, 4, false));
        // The size string "12a" is not all digits, so reading stops at the first block and
        // readBinaryFile reports failure.
        w.block (TovanWriter::audioBlock ("0", ramp (4, 1.0f), false), "12a");
        w.save (file());
        TovanImpulseFile reader;
        EXPECT_FALSE (reader.readBinaryFile (file().getFullPathName()));
        EXPECT_TRUE (reader.getLog().contains ("Can't open Memoryblock\n"));
    }
    {   // Channel 3 alone widens to four channels; 0 to 2 stay silent.
        TovanWriter w;
        w.header (headerXml ("2.1", 4, 5, false));
        // Only channel 3 carries data; the buffer still gets four channels, and sample 4 is 0.1 *
        // 4.
        w.block (TovanWriter::audioBlock ("3", ramp (5, 0.1f), false));
        w.save (file());
        TovanImpulseFile reader;
        EXPECT_TRUE (reader.readBinaryFile (file().getFullPathName()));
        auto samples = reader.takeSamples();
        ASSERT_EQ (samples->getNumChannels(), 4);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ (samples->audio.getMagnitude (c, 0, 5), 0.0f);
        EXPECT_EQ (samples->audio.getSample (3, 4), 0.4f);
    }
    {   // A pool without "number" fails without a line about it; a PICTURE block only sets the picture.
        TovanWriter w;
        // Passing -1 omits "number", so the pool declares no channel count; the expected log lacks
        // a "channels in xml" line and the read still fails.
        w.header (headerXml ("2.1", -1, 0, false));
        juce::MemoryOutputStream picture;
        picture.writeString ("PICTURE");
        picture.writeString ("a picture");
        // A PICTURE block holds a tag string and the picture string, both zero-terminated, inside
        // an ordinary block frame.
        w.block (picture.getMemoryBlock());
        w.save (file());
        TovanImpulseFile reader;
        EXPECT_FALSE (reader.readBinaryFile (file().getFullPathName()));
        EXPECT_FALSE (reader.getLog().contains ("channels in xml"));
        EXPECT_TRUE (reader.getLog().contains ("Read Picture\n"));
        EXPECT_EQ (reader.getPicture(), "a picture");
        // Even after a failed read, takeSamples returns an empty buffer here rather than nothing.
        EXPECT_EQ (reader.takeSamples()->getNumSamples(), 0);
    }
    {   // Mismatched counts are logged, and the samples stay.
        TovanWriter w;
        w.header (headerXml ("2.1", 1, 7, false));
        // The header promises 7 samples but the block holds 5, so load fails with stateFailed. The
        // mismatch is logged and the 5 samples read are kept.
        w.block (TovanWriter::audioBlock ("0", ramp (5, 0.1f), false));
        w.save (file());
        TovanImpulseFile reader;
        EXPECT_FALSE (reader.load (file().getFullPathName()));
        EXPECT_EQ (reader.getState(), TovanImpulseFile::stateFailed);
        EXPECT_TRUE (reader.getLog().contains ("samples in xml (7) != samples in blocks (5)\n"));
        EXPECT_EQ (reader.takeSamples()->getNumSamples(), 5);
    }
}

TEST_F (TovanImpulseFileTest, rateAndCompressedHeader)
{
    struct Case { const char* rate; double expected; };
    // The rate string comes back as 44100.12109375, which is 44100.123 rounded to a 32-bit float,
    // so the rate passes through single precision.
    for (auto c : { Case { "48000", 48000.0 }, Case { "44100.123", 44100.12109375 } })
    {
        TovanWriter w;
        w.header (headerXml ("2.1", 1, 2, false, c.rate));
        w.block (TovanWriter::audioBlock ("0", { 1.0f, 2.0f }, false));
        w.save (file());
        TovanImpulseFile reader;
        EXPECT_TRUE (reader.readBinaryFile (file().getFullPathName()));
        EXPECT_EQ (reader.takeSamples()->getSampleRate(), c.expected);
    }

    // The outer header carries other attributes and the compressed real one.
    const auto inner = headerXml ("2.1", 1, 2, true, "96000");
    juce::MemoryOutputStream compressed;
    {
        // The compressor must be destroyed before the block is used, so that it flushes its last
        // bytes into compressed.
        juce::GZIPCompressorOutputStream zlib (compressed);
        zlib.writeString (inner);
    }
    juce::XmlElement outer ("TovanImpulseFile");
    outer.setAttribute ("version", "1");
    outer.setAttribute ("samplerate", "8000");
    // The real header travels gzipped and base64-encoded behind this prefix. The outer header's
    // own version and rate must then be ignored in favour of the inner ones (96000 rather than
    // 8000).
    outer.setAttribute ("cfh_data", "abe6f4214" + compressed.getMemoryBlock().toBase64Encoding());

    TovanWriter w;
    w.header (outer.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    w.block (TovanWriter::audioBlock ("0", { 1.0f, 2.0f }, true));
    w.save (file());

    TovanImpulseFile reader;
    EXPECT_TRUE (reader.readBinaryFile (file().getFullPathName()));
    auto header = reader.getHeaderCopy();
    EXPECT_EQ (header->getStringAttribute ("samplerate"), "96000");
    // The header copy is the decoded inner header, so the attribute that carried it is gone.
    EXPECT_FALSE (header->hasAttribute ("cfh_data"));
    auto samples = reader.takeSamples();
    EXPECT_EQ (samples->getSampleRate(), 96000.0);
    EXPECT_EQ (samples->audio.getSample (0, 1), 2.0f);

    // Without the expected prefix, or with text after it that does not decode, the decoder gives
    // an empty string.
    EXPECT_EQ (decodeCompressedImpulseHeader ("nomarker" + compressed.getMemoryBlock().toBase64Encoding()), "");
    EXPECT_EQ (decodeCompressedImpulseHeader ("abe6f4214999999999.abc"), "");
}

TEST_F (TovanImpulseFileTest, refusesCountsBeyondTheData)
{
    struct Case { const char* what; std::function<void (TovanWriter&)> write; };
    // Each case writes one record whose size, count or channel claims more than the file holds or
    // than the reader allows, and each must be refused.
    const Case cases[] = {
        { "block larger than the file", [] (TovanWriter& w) { w.block (TovanWriter::audioBlock ("0", { 1.0f }, false), "2000000000"); } },
        { "sample count beyond the block", [] (TovanWriter& w) { w.block (TovanWriter::audioBlock ("0", { 1.0f }, false, "1000000000")); } },
        { "channel index beyond the cap", [] (TovanWriter& w) { w.block (TovanWriter::audioBlock ("100000", { 1.0f }, false)); } },
        { "digits that overflow", [] (TovanWriter& w) { w.block (TovanWriter::audioBlock ("0", { 1.0f }, false, "99999999999999999999999")); } },
        { "negative plain channel", [] (TovanWriter& w) { w.plainAudio ("-1", "1", { 1.0f }, false); } },
        { "plain count beyond the file", [] (TovanWriter& w) { w.plainAudio ("0", "500000000", { 1.0f }, false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TovanWriter w;
        // Both "plain" cases write a bare record, which the reader only expects under a version
        // "2" header; the rest use the "2.1" block layout.
        const bool plain = juce::String (c.what).startsWith ("negative plain") || juce::String (c.what).startsWith ("plain");
        w.header (headerXml (plain ? "2" : "2.1", 1, 1, false));
        c.write (w);
        w.save (file());

        TovanImpulseFile reader;
        EXPECT_FALSE (reader.readBinaryFile (file().getFullPathName()));
        auto samples = reader.takeSamples();
        ASSERT_NE (samples, nullptr);
        // A refused record must leave no sample data behind, whatever channel it named.
        EXPECT_LE (samples->getNumChannels(), 1);
        EXPECT_EQ (samples->getNumSamples(), 0);
    }

    // A short last word counts as 0.
    TovanWriter w;
    w.header (headerXml ("2", 1, 2, false));
    w.out.writeString ("AUDIODATA");
    w.out.writeString ("0");
    w.out.writeString ("2");
    // One full word for the first sample, then a single byte of the second; the count says 2 and
    // the short word must read as 0 rather than failing the read.
    w.out.writeFloat (0.75f);
    w.out.writeByte (0x12);
    w.save (file());
    TovanImpulseFile reader;
    EXPECT_TRUE (reader.readBinaryFile (file().getFullPathName()));
    auto samples = reader.takeSamples();
    EXPECT_EQ (samples->audio.getSample (0, 0), 0.75f);
    EXPECT_EQ (samples->audio.getSample (0, 1), 0.0f);
}

TEST_F (TovanImpulseFileTest, missingFileKeepsEarlierSamplesAndImportMakesAHeader)
{
    TovanWriter w;
    w.header (headerXml ("2.1", 1, 2, false));
    w.block (TovanWriter::audioBlock ("0", { 1.0f, 2.0f }, false));
    w.save (file());

    TovanImpulseFile reader;
    EXPECT_TRUE (reader.readBinaryFile (file().getFullPathName()));
    const auto missing = file().getSiblingFile ("gone.tovan").getFullPathName();
    // A failed load keeps the samples read earlier by readBinaryFile, so takeSamples still returns
    // them.
    EXPECT_FALSE (reader.load (missing));
    EXPECT_EQ (reader.getError(), "File not found: " + missing);
    EXPECT_EQ (reader.getState(), TovanImpulseFile::stateFailed);
    ASSERT_NE (reader.takeSamples(), nullptr);

    // A header that is not XML.
    TovanWriter bad;
    // A header string that is not XML fails the read and logs "ParseError".
    bad.header ("<not xml");
    bad.save (file());
    EXPECT_FALSE (reader.readBinaryFile (file().getFullPathName()));
    EXPECT_TRUE (reader.getLog().contains ("ParseError\n"));

    // Importing a WAV file makes the matching header.
    juce::TemporaryFile wavFile (".wav");
    {
        juce::WavAudioFormat wav;
        // Writes 300 silent frames of 16-bit stereo at 44100 Hz; the writer takes ownership of the
        // output stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (wavFile.getFile().createOutputStream().release(),
                                                                              44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer (2, 300);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 300);
    }

    // A WAV file is imported, not read as a legacy file, and the reader builds a version 2.1
    // header for it with one pool entry per channel.
    EXPECT_TRUE (reader.load (wavFile.getFile().getFullPathName()));
    EXPECT_EQ (reader.getState(), TovanImpulseFile::stateImported);
    auto header = reader.getHeaderCopy();
    EXPECT_EQ (header->getStringAttribute ("version"), "2.1");
    // The rate is stored as text with 20 decimal places, as juce::String (double, 20) formats it.
    EXPECT_EQ (header->getStringAttribute ("samplerate"), juce::String (44100.0, 20));
    EXPECT_EQ (header->getIntAttribute ("ChannelConf"), 2);
    auto* pool = header->getChildByName ("IRSamplePool");
    ASSERT_NE (pool, nullptr);
    EXPECT_EQ (pool->getIntAttribute ("number"), 2);
    EXPECT_EQ (pool->getNumChildElements(), 2);
    EXPECT_EQ (pool->getChildElement (1)->getIntAttribute ("NumSamples"), 300);
    EXPECT_EQ (pool->getChildElement (1)->getStringAttribute ("OriginalFile"), wavFile.getFile().getFullPathName());
}

TEST (TovanImpulseFileHeader, malformedOrOverdeepXmlIsRefusedBeforeParsing)
{
    // 300 levels of nested "a" elements, used below to check that nesting this deep is refused.
    juce::String deep;
    for (int i = 0; i < 300; ++i)
        deep << "<a>";
    for (int i = 0; i < 300; ++i)
        deep << "</a>";

    // Each text is refused before it reaches JUCE's parser: an input that made that parser loop
    // forever, an unquoted attribute, an unclosed element, '<' inside an attribute value, and text
    // after the document element.
    const char* const bad[] = {
        // Made JUCE's parser loop without end (found by fuzzing).
        "<TovanIwpulseFile version=\"2.1\"><IRSamplePool number=\"2\"><AudioSa><IRSamplePool \x0b\x0bn</humber=\"2A>4\"/><</IRSamplePool>",
        "<TovanImpulseFile version=2.1/>",
        "<TovanImpulseFile><IRSamplePool></TovanImpulseFile>",
        "<TovanImpulseFile a=\"<\"/>",
        "<TovanImpulseFile/>trailing",
    };

    for (const auto* text : bad)
    {
        juce::MemoryOutputStream out;
        out.writeString (juce::String::fromUTF8 (text));
        // The header is read from a stream holding the zero-terminated string, just as it sits at
        // the start of a file.
        juce::MemoryInputStream in (out.getMemoryBlock(), true);
        EXPECT_EQ (readImpulseFileHeader (in), nullptr) << text;
    }

    juce::MemoryOutputStream out;
    out.writeString ("<TovanImpulseFile>" + deep + "</TovanImpulseFile>");
    juce::MemoryInputStream in (out.getMemoryBlock(), true);
    EXPECT_EQ (readImpulseFileHeader (in), nullptr);

    // What the importer and JUCE write passes: declaration, comments, CDATA, nested pools.
    juce::MemoryOutputStream good;
    // A declaration, comments, a single-quoted attribute, a nested pool and CDATA holding '<' and
    // '&' must all pass the same check.
    good.writeString ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
                      "<TovanImpulseFile version=\"2.1\" samplerate='48000'>\n  <IRSamplePool number=\"1\">"
                      "<AudioSampleData channel=\"0\" NumSamples=\"4\" Description=\"-\"/></IRSamplePool>"
                      "<Note><![CDATA[<free text>]]> &amp; more</Note>\n</TovanImpulseFile>\n");
    juce::MemoryInputStream goodIn (good.getMemoryBlock(), true);
    auto header = readImpulseFileHeader (goodIn);
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->getStringAttribute ("samplerate"), "48000");
}
