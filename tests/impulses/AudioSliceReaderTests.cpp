/*
 * Checks AudioSliceReader and readAudioFileInSlices on WAV files the tests write themselves with
 * JUCE's WavAudioFormat. The counting pattern in those files makes any slice placed at the wrong
 * offset show up. The cases cover slice-by-slice reading with the file and buffer positions
 * advancing, 16-bit full-scale conversion, readFrom at a later file offset, and rejection of
 * empty, non-audio, missing, relative and header-lying files. Rejected inputs must leave the
 * destination buffer untouched.
 */
#include <gtest/gtest.h>

#include "impulses/AudioSliceReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace ZaVoz;

namespace
{
// A 16-bit mono WAV whose sample i holds (i mod 30000) - 15000, so any misplaced slice shows.
juce::File writeCountingWav (const juce::File& file, int numSamples, double rate = 48000.0)
{
    juce::WavAudioFormat wav;
    // The stream is released into createWriterFor, and the unique_ptr owns the writer; destroying
    // the writer when the function returns finishes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
    std::vector<int> samples ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = ((i % 30000) - 15000) * 65536;
    // The channel list ends with a null pointer.
    const int* channels[] = { samples.data(), nullptr };
    writer->write (channels, numSamples);
    return file;
}

// Divides by 2^31 to undo the 65536 shift, giving the float the reader should yield. For example,
// i = 0 gives -15000 / 32768, about -0.4578.
float expectedSample (int i) { return (float) (((i % 30000) - 15000) * 65536) * (1.0f / 2147483648.0f); }
}

TEST (AudioSliceReader, readsWholeFilesInSlicesWithTheFilePositionAdvancing)
{
    struct Case { int length; int fullSlices; int finalPosition; };

    // A full slice returns true and the final call returns false. For 100,000 samples that is 3
    // full slices of 32,768 (98,304) and then a short one of 1,696. For 65,536 both full slices
    // return true and a third call reads nothing. For 1,000 the only call is short.
    for (auto c : { Case { 100000, 3, 100000 }, Case { 65536, 2, 65536 }, Case { 1000, 0, 1000 } })
    {
        SCOPED_TRACE (c.length);
        juce::TemporaryFile temp (".wav");
        writeCountingWav (temp.getFile(), c.length);

        AudioSliceReader reader (temp.getFile().getFullPathName(), 32768);
        ASSERT_TRUE (reader.isOk());
        EXPECT_EQ (reader.getLength(), c.length);

        AudioSampleBufferZn buffer;
        reader.prepareBuffer (buffer);
        EXPECT_EQ (buffer.name, "WAV file");
        EXPECT_EQ (buffer.getSampleRate(), 48000.0);

        juce::int64 filePosition = 0;
        int bufferPosition = 0, fullSlices = 0;
        while (reader.readNextSlice (buffer, filePosition, bufferPosition, reader.getLength()))
            ++fullSlices;

        EXPECT_EQ (fullSlices, c.fullSlices);
        EXPECT_EQ (bufferPosition, c.finalPosition);
        EXPECT_EQ (filePosition, c.finalPosition);

        AudioSampleBufferZn whole;
        ASSERT_TRUE (readAudioFileInSlices (whole, temp.getFile().getFullPathName()));
        ASSERT_EQ (whole.getNumSamples(), c.length);
        // Samples 32767 and 32768 straddle the first slice boundary and 65535 ends the second; the
        // guard skips indices beyond the shorter files.
        for (int i : { 0, 1, 32767, 32768, 65535, c.length - 1 })
            if (i < c.length)
                EXPECT_EQ (whole.audio.getSample (0, i), expectedSample (i)) << "sample " << i;
    }
}

TEST (AudioSliceReader, sixteenBitFullScaleAndReadFrom)
{
    juce::TemporaryFile temp (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (temp.getFile().createOutputStream().release(),
                                                                              44100.0, 2, 16, {}, 0));
        // The left channel holds the 16-bit extremes +32767 and -32768, and the right holds the
        // smallest step, 1.
        std::vector<int> left { 32767 * 65536, -32768 * 65536, 0 }, right { 1 * 65536, 0, 0 };
        const int* channels[] = { left.data(), right.data(), nullptr };
        writer->write (channels, 3);
    }

    AudioSampleBufferZn buffer;
    ASSERT_TRUE (readAudioFileInSlices (buffer, temp.getFile().getFullPathName()));
    // The constant 4.656613e-10 is about 1 / 2^31. So +32767 maps to 32767 / 32768, just under 1,
    // while -32768 maps exactly to -1.
    EXPECT_EQ (buffer.audio.getSample (0, 0), 32767.0f * 65536.0f * 4.656613e-10f);
    EXPECT_LT (buffer.audio.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.audio.getSample (0, 1), -1.0f);
    EXPECT_EQ (buffer.audio.getSample (1, 0), 1.0f / 32768.0f);

    // readFrom fills the buffer from a later file position.
    juce::TemporaryFile longer (".wav");
    writeCountingWav (longer.getFile(), 50000);
    AudioSliceReader reader (longer.getFile().getFullPathName(), 1000);
    // A part of 2500 samples starting at file sample 40,000 ends at 42,499, so afterwards the
    // reader expects to continue at 42,500.
    AudioSampleBufferZn part (1, 2500, 48000.0);
    reader.readFrom (part, 40000);
    EXPECT_EQ (part.audio.getSample (0, 0), expectedSample (40000));
    EXPECT_EQ (part.audio.getSample (0, 2499), expectedSample (42499));
    EXPECT_EQ (reader.getExpectedPosition(), 42500);
    EXPECT_EQ (reader.getLastWarmUpStart(), -1);   // WAV decodes exactly after a jump
}

TEST (AudioSliceReader, emptyUnreadableAndLyingFiles)
{
    // Zero length: true, and only the name changes.
    juce::TemporaryFile empty (".wav");
    writeCountingWav (empty.getFile(), 0);
    // The channel count, length and rate are set beforehand, so the checks below show that an
    // empty file changes only the name.
    AudioSampleBufferZn buffer (2, 10, 22050.0);
    ASSERT_TRUE (readAudioFileInSlices (buffer, empty.getFile().getFullPathName()));
    EXPECT_EQ (buffer.name, "WAV file");
    EXPECT_EQ (buffer.getNumChannels(), 2);
    EXPECT_EQ (buffer.getNumSamples(), 10);
    EXPECT_EQ (buffer.getSampleRate(), 22050.0);

    // Not audio at all, a missing file, a relative path: not ok, buffer untouched.
    juce::TemporaryFile text (".wav");
    text.getFile().replaceWithText ("this is not a wave file");
    // A text file, a path that does not exist, and a relative name.
    for (const auto& path : { text.getFile().getFullPathName(), text.getFile().getFullPathName() + ".missing", juce::String ("relative.wav") })
    {
        AudioSampleBufferZn untouched (1, 5, 8000.0);
        EXPECT_FALSE (readAudioFileInSlices (untouched, path)) << path;
        EXPECT_EQ (untouched.getNumSamples(), 5);
        EXPECT_TRUE (untouched.name.isEmpty());
    }

    // A 44-byte WAV whose header claims about 4 GB of 8-channel float audio.
    juce::TemporaryFile liar (".wav");
    {
        juce::MemoryOutputStream out;
        // A RIFF size of -1, then a 16-byte fmt chunk: format 3 (float), 8 channels, 48,000 Hz, a
        // byte rate of 48000 × 32 and a block align of 32 (8 channels × 4 bytes), 32-bit samples.
        // The data chunk claims 0xfffffff0 bytes, although the file ends right after this header.
        out.write ("RIFF", 4); out.writeInt (-1); out.write ("WAVE", 4);
        out.write ("fmt ", 4); out.writeInt (16); out.writeShort (3); out.writeShort (8);
        out.writeInt (48000); out.writeInt (48000 * 32); out.writeShort (32); out.writeShort (32);
        out.write ("data", 4); out.writeInt ((int) 0xfffffff0u);
        liar.getFile().replaceWithData (out.getData(), out.getDataSize());
    }

    AudioSliceReader reader (liar.getFile().getFullPathName(), 32768);
    EXPECT_FALSE (reader.isOk());
    AudioSampleBufferZn untouched;
    EXPECT_FALSE (readAudioFileInSlices (untouched, liar.getFile().getFullPathName()));
    EXPECT_EQ (untouched.getNumChannels(), 0);
}
