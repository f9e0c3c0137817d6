/*
 * Tests AcmMp3AudioFormat against a fixed stereo tone fixture. They check the reported format and
 * exact length, and the tone levels measured by a single-frequency Fourier sum. They also check a
 * decoder restart on a backward read, zero fill past the end, and the per-file entries in
 * MP3FileDataStore. Streams that are not MP3 must be refused and left open. openReader gives each
 * reader the file's full path as well as its stream, and the store entry is looked up by that same
 * path.
 */
#include <gtest/gtest.h>

#include "impulses/AcmMp3AudioFormat.h"
#include "impulses/AudioSliceReader.h"

#include <cmath>

using namespace ZaVoz;

namespace
{
// 1.5 s at 44.1 kHz: left 1 kHz at half scale, right 2 kHz at quarter scale (tests/data/make-tone-mp3.sh).
juce::File fixture() { return juce::File (ZEP2_TEST_SOURCE_DIR).getChildFile ("tests/data/tone-stereo.mp3"); }
// 1.5 s × 44,100 Hz = 66,150 frames per channel.
constexpr int fixtureLength = 66150;

// The path is set before the stream is handed over. With true, the format may delete the stream if
// opening fails, so the released stream is never leaked.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    AcmMp3AudioFormat format;
    format.setSourceFile (file.getFullPathName());
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.createInputStream().release(), true));
}

// Reads both channels as integers and returns the one asked for; the second vector exists only
// because the reader fills two destinations.
std::vector<int> readInts (juce::AudioFormatReader& reader, int channel, juce::int64 start, int count)
{
    std::vector<int> left ((size_t) count), right ((size_t) count);
    int* dest[2] = { left.data(), right.data() };
    reader.readSamples (dest, 2, 0, start, count);
    return channel == 0 ? left : right;
}

// Amplitude of one frequency in a stretch of samples.
double toneAmplitude (const float* x, int n, double frequency, double rate)
{
    // Correlates the samples with a cosine and a sine at the frequency. Over whole periods,
    // 2·|sum|/n is the peak amplitude. For x = 0.5·cos, re ≈ 0.5·n/2 = n/4, and 2·(n/4)/n = 0.5.
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / rate;
        re += x[i] * std::cos (phase);
        im += x[i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / n;
}
}

TEST (AcmMp3AudioFormat, decodesToExactLengthAndTone)
{
    auto reader = openReader (fixture());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "ACM Decoded MP3 file");
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, fixtureLength);

    juce::AudioBuffer<float> buffer (2, fixtureLength);
    readReaderIntoFloatBuffer (buffer, *reader, 0, fixtureLength, 0);

    // 44,100 samples in the middle: whole periods of both tones. The encoder leaves the level
    // within half a decibel (it scales by about 0.95) and the two channels in proportion.
    const int start = 11025, n = 44100;
    const double left = toneAmplitude (buffer.getReadPointer (0, start), n, 1000.0, 44100.0);
    const double right = toneAmplitude (buffer.getReadPointer (1, start), n, 2000.0, 44100.0);
    // The level in dB relative to the intended half scale. A gain of 0.95 gives 20·log10(0.95) ≈
    // −0.45 dB, inside the 0.5 dB margin.
    EXPECT_NEAR (20.0 * std::log10 (left / 0.5), 0.0, 0.5);
    EXPECT_NEAR (left / right, 2.0, 0.02);
    // Leakage checks: each channel carries almost none of the other's tone, so the channels are
    // neither swapped nor mixed.
    EXPECT_LT (toneAmplitude (buffer.getReadPointer (0, start), n, 2000.0, 44100.0), 0.005);
    EXPECT_LT (toneAmplitude (buffer.getReadPointer (1, start), n, 1000.0, 44100.0), 0.005);
}

TEST (AcmMp3AudioFormat, backwardReadRestartsAndGivesTheSameSamples)
{
    auto reader = openReader (fixture());
    ASSERT_NE (reader, nullptr);

    // After these two reads the decoder stands at 2000. The entry is fetched only now, so its open
    // count covers the reads so far.
    const auto first = readInts (*reader, 0, 0, 1000);
    const auto second = readInts (*reader, 0, 1000, 1000);
    auto entry = MP3FileDataStore::getInstance().getOrCreateEntry (fixture().getFullPathName(), *fixture().createInputStream());
    const int opensBefore = entry->getNumDecoderOpens();

    // Position 500 lies behind the decoder, so exactly one reopen is expected, and the samples
    // must match the first decode.
    const auto again = readInts (*reader, 0, 500, 100);
    EXPECT_EQ (entry->getNumDecoderOpens(), opensBefore + 1);
    EXPECT_TRUE (std::equal (again.begin(), again.end(), first.begin() + 500));

    // Forward again without a restart; values are 16-bit shifted into the top half.
    const auto later = readInts (*reader, 0, 1500, 10);
    EXPECT_EQ (entry->getNumDecoderOpens(), opensBefore + 1);
    EXPECT_TRUE (std::equal (later.begin(), later.end(), second.begin() + 500));
    for (int v : later)
        EXPECT_EQ (v & 0xffff, 0);
}

TEST (AcmMp3AudioFormat, readPastTheEndFillsZeros)
{
    auto reader = openReader (fixture());
    ASSERT_NE (reader, nullptr);

    // Spans 50 samples before the end and 50 after. More than half of the first 50 must be nonzero
    // (a tone crosses zero now and then), and all of the rest must be zero fill.
    const auto tail = readInts (*reader, 0, fixtureLength - 50, 100);
    int nonZero = 0;
    for (int i = 0; i < 50; ++i)
        nonZero += tail[(size_t) i] != 0 ? 1 : 0;
    EXPECT_GT (nonZero, 25);
    for (int i = 50; i < 100; ++i)
        EXPECT_EQ (tail[(size_t) i], 0);
}

TEST (AcmMp3AudioFormat, readersShareAnEntryUntilTheFileChanges)
{
    // A temporary copy keeps the timestamp changes off the shared fixture and gives a path no
    // earlier reader opened.
    juce::TemporaryFile copy (".mp3");
    ASSERT_TRUE (fixture().copyFileTo (copy.getFile()));
    auto& store = MP3FileDataStore::getInstance();

    const int before = store.getNumEntries();
    auto a = openReader (copy.getFile());
    auto b = openReader (copy.getFile());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    // Two readers of one unchanged file add exactly one entry.
    EXPECT_EQ (store.getNumEntries(), before + 1);

    // A changed file gets an entry of its own, which replaces the old one in the store (the
    // readers of the old version keep theirs): however often a file changes, it has one entry.
    decltype (a) c;
    for (int hours = 1; hours <= 3; ++hours)
    {
        // Each pass moves the modification time forward, so the store sees a new version. The
        // entry count must still stay at one for this file.
        copy.getFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (hours));
        c = openReader (copy.getFile());
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (store.getNumEntries(), before + 1);
    }

    // Interleaved readers of one entry still see their own positions.
    const auto fromA = readInts (*a, 1, 2000, 64);
    const auto fromB = readInts (*b, 1, 100, 64);
    const auto fromC = readInts (*c, 1, 2000, 64);
    // a and c read the same content at the same position through different entries, so their
    // samples match. a then reads back at 100 after b did, which shows that each reader keeps its
    // own position.
    EXPECT_EQ (fromA, fromC);
    EXPECT_EQ (readInts (*a, 1, 100, 64), fromB);
}

TEST (AcmMp3AudioFormat, streamsThatAreNoMp3GiveNullAndStayOpen)
{
    juce::MemoryBlock wavBytes;
    {
        // The writer is destroyed at the end of this block, so the WAV header is complete before
        // the bytes are used.
        juce::WavAudioFormat wav;
        auto* out = new juce::MemoryOutputStream (wavBytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out, 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> tone (1, 4410);
        for (int i = 0; i < 4410; ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (0.1 * i));
        writer->writeFromAudioSampleBuffer (tone, 0, 4410);
    }

    // 32 is the exact length of the text, so no terminating zero is included.
    juce::MemoryBlock text ("just some words, no audio at all", 32);
    juce::MemoryBlock empty;

    for (auto* bytes : { &wavBytes, &text, &empty })
    {
        AcmMp3AudioFormat format;
        juce::MemoryInputStream stream (*bytes, false);
        // false keeps ownership with the test, so a refusal must not delete or consume the stream.
        EXPECT_EQ (format.createReaderFor (&stream, false), nullptr);
        stream.setPosition (0);   // still ours, still usable
        EXPECT_EQ (stream.getTotalLength(), (juce::int64) bytes->getSize());
    }
}
