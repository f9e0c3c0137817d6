/*
 * Tests impulse loading. The compiled-in built-in impulse is compared byte for byte with its
 * generator's output, decoded as a four-channel 192 kHz tree, and checked after resampling to 48
 * kHz for band power, energy decay and correlation between channels. readImpulseTree* is fed a
 * tree without audio, mismatched sample data, junk and truncated bytes. loadImpulseResponseFile is
 * exercised in a temporary folder on files whose extension picks the reader regardless of letter
 * case. The helpers write 24-bit WAV files, serialise trees and measure band power by a direct
 * DFT.
 */
#include <gtest/gtest.h>

#include "engine/AudioSampleBufferZn.h"
#include "impulses/BuiltInImpulse.h"
#include "impulses/ImpulseLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using namespace ZaVoz;

namespace
{
// A TemporaryFile supplies a unique unused path, which is then made into a directory; the
// destructor removes it together with everything written inside.
struct TempFolder
{
    juce::TemporaryFile holder;
    juce::File dir;
    TempFolder() : dir (holder.getFile()) { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
};

// Writes 24-bit WAV data: channel c is a sine advancing 0.01 × (c + 1) radians per sample at
// amplitude 0.25, well clear of clipping. The released stream is passed to the writer, which owns
// it once created.
void writeWav (const juce::File& file, int numChannels, int numSamples, double rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate,
                                                                          (unsigned int) numChannels, 24, {}, 0));
    // An ASSERT in a void helper returns only from the helper; the failure is still recorded
    // against the test.
    ASSERT_NE (writer, nullptr);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.25f * (float) std::sin (0.01 * i * (c + 1)));
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

// Produces the binary ValueTree stream that readImpulseTreeMemoryBlock parses.
juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Mean power gain (dB) of one channel over a band, by direct DFT at log-spaced frequencies.
double bandPowerDb (const float* x, int n, double rate, double low, double high)
{
    // Samples 40 frequencies f_k = low × (high/low)^((k + 0.5)/40), the centres of 40 equal log
    // steps. For the 100–1000 Hz band, k = 0 gives about 102.9 Hz.
    const int points = 40;
    double sum = 0.0;
    for (int k = 0; k < points; ++k)
    {
        const double f = low * std::pow (high / low, (k + 0.5) / points);
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * f * i / rate;
            re += x[i] * std::cos (phase);
            im -= x[i] * std::sin (phase);
        }
        // Adds |X(f)|² at each point. Averaging and taking 10·log10 means a single unit sample
        // (|X| = 1 everywhere) reads 0 dB. The cost is 40 × n work per band.
        sum += re * re + im * im;
    }
    return 10.0 * std::log10 (sum / points);
}
}

TEST (BuiltInImpulse, compiledDataIsTheGeneratorsTreeOfFourChannelsAt192k)
{
    const auto generated = BuiltInImpulse::generateData();
    // The sizes are compared before memcmp so that the comparison never reads past either block.
    ASSERT_EQ ((size_t) BuiltInImpulse::getSize(), generated.getSize());
    EXPECT_EQ (BuiltInImpulse::getSize(), 1536533);
    EXPECT_EQ (std::memcmp (BuiltInImpulse::getData(), generated.getData(), generated.getSize()), 0);

    auto buffer = readImpulseTreeData (BuiltInImpulse::getData(), (size_t) BuiltInImpulse::getSize());
    ASSERT_NE (buffer, nullptr);
    EXPECT_EQ (buffer->getNumChannels(), 4);
    // 96022 samples at 192 kHz is about 0.5 s.
    EXPECT_EQ (buffer->getNumSamples(), 96022);
    EXPECT_EQ (buffer->getSampleRate(), 192000.0);

    const auto tree = juce::ValueTree::readFromData (BuiltInImpulse::getData(), (size_t) BuiltInImpulse::getSize());
    EXPECT_EQ (tree.getType().toString(), "TovanImpulseFormat");
    // The root carries no properties of its own; the flags live on the attributes child.
    EXPECT_EQ (tree.getNumProperties(), 0);
    const auto attributes = tree.getChildWithName ("ImpulseFileAttributes");
    EXPECT_EQ (attributes["Description"].toString(), "");
    EXPECT_FALSE ((bool) attributes["HDIR"]);
    EXPECT_TRUE ((bool) attributes["Changeable"]);
}

TEST (BuiltInImpulse, soundsLikeASmallRoomNearUnityGainAfterResampling)
{
    auto buffer = readImpulseTreeData (BuiltInImpulse::getData(), (size_t) BuiltInImpulse::getSize());
    ASSERT_NE (buffer, nullptr);
    // Going from 192 kHz to 48 kHz divides the length by 4: 96022 / 4 = 24005.5, which becomes
    // 24005 samples.
    std::unique_ptr<juce::AudioBuffer<float>> at48k (resampleAudioBuffer (buffer->audio, 192000.0, 48000.0));
    ASSERT_NE (at48k, nullptr);
    ASSERT_EQ (at48k->getNumSamples(), 24005);

    // Channels 0 and 3 must each stay within ±3 dB of 0 dB in all three bands.
    for (int c : { 0, 3 })
        for (auto band : { std::pair<double, double> { 100.0, 1000.0 }, { 1000.0, 5000.0 }, { 5000.0, 20000.0 } })
            EXPECT_NEAR (bandPowerDb (at48k->getReadPointer (c), 24005, 48000.0, band.first, band.second), 0.0, 3.0)
                << "channel " << c << " band from " << band.first;

    // Cross paths are quieter; the tail decays (last 50 ms far below the first 50 ms).
    auto energy = [&] (int c, int from, int to)
    {
        double e = 0.0;
        for (int i = from; i < to; ++i)
            e += (double) at48k->getSample (c, i) * at48k->getSample (c, i);
        return e;
    };

    // Channel 1 must carry less than half the energy of channel 0.
    EXPECT_LT (energy (1, 0, 24005), 0.5 * energy (0, 0, 24005));
    // The last 2405 samples (from 450 ms on) must be more than 40 dB (a factor of 1e−4) below the
    // first 2400 samples (50 ms).
    EXPECT_LT (energy (0, 21600, 24005), 1.0e-4 * energy (0, 0, 2400));

    // The paths are decorrelated from one another.
    double cross = 0.0;
    // Skips the first 50 ms. The normalised cross-correlation of channels 0 and 3 over the
    // remaining tail must stay under 0.2.
    for (int i = 2400; i < 24005; ++i)
        cross += (double) at48k->getSample (0, i) * at48k->getSample (3, i);
    EXPECT_LT (std::abs (cross), 0.2 * std::sqrt (energy (0, 2400, 24005) * energy (3, 2400, 24005)));
}

TEST (ImpulseLoading, treeDataRules)
{
    juce::ValueTree root ("TovanImpulseFormat");
    juce::ValueTree other ("ImpulseFileAttributes");
    other.setProperty ("Description", "no audio here", nullptr);
    root.appendChild (other, nullptr);
    // A root with only an attributes child and no audio node reads as null.
    EXPECT_EQ (readImpulseTreeMemoryBlock (treeBytes (root)), nullptr);

    // Samples that do not match the counts: a buffer without audio carrying the rate.
    juce::ValueTree audio (audioDataIdentifier());
    audio.setProperty (numChannelsIdentifier, 2, nullptr);
    audio.setProperty (numSamplesIdentifier, 10, nullptr);
    // 2 channels × 10 samples × 4 bytes need 80 bytes, so 79 is a mismatch. The reader then
    // returns an empty buffer that still carries the stored rate.
    audio.setProperty (sampleDataIdentifier, juce::MemoryBlock (79, true), nullptr);
    audio.setProperty (sampleRateIdentifier(), 96000.0, nullptr);
    root.appendChild (audio, nullptr);
    auto mismatched = readImpulseTreeMemoryBlock (treeBytes (root));
    ASSERT_NE (mismatched, nullptr);
    EXPECT_EQ (mismatched->getNumChannels(), 0);
    EXPECT_EQ (mismatched->getSampleRate(), 96000.0);

    // A null pointer with zero size, and bytes that are not a tree, both give null.
    EXPECT_EQ (readImpulseTreeData (nullptr, 0), nullptr);
    const char junk[] = "not a tree at all";
    EXPECT_EQ (readImpulseTreeData (junk, sizeof (junk)), nullptr);

    // A valid tree cut short is refused before JUCE reads it.
    EXPECT_EQ (readImpulseTreeData (BuiltInImpulse::getData(), (size_t) BuiltInImpulse::getSize() - 100), nullptr);
}

TEST (ImpulseLoading, extensionDispatch)
{
    TempFolder temp;

    // Impulse tree file in capitals.
    const auto treeFile = temp.file ("room.TOVAN3");
    // The upper-case ".TOVAN3" is still dispatched to the tree reader.
    treeFile.replaceWithData (BuiltInImpulse::getData(), (size_t) BuiltInImpulse::getSize());
    juce::String error;
    auto fromTree = loadImpulseResponseFile (treeFile.getFullPathName(), error);
    ASSERT_NE (fromTree, nullptr);
    EXPECT_EQ (fromTree->getNumChannels(), 4);
    EXPECT_TRUE (error.isEmpty());

    // A "tovan3" file that holds no impulse tree is reported, then handed to the audio reader,
    // which chooses formats by extension and so finds none.
    const auto wavInDisguise = temp.file ("disguised.tovan3");
    // WAV content under a tree extension: the tree read fails and sets the error, then the audio
    // reader finds no format for the extension and also fails.
    writeWav (wavInDisguise, 2, 1000, 44100.0);
    error.clear();
    EXPECT_EQ (loadImpulseResponseFile (wavInDisguise.getFullPathName(), error), nullptr);
    EXPECT_TRUE (error.startsWith ("Couldn't read file: "));
    EXPECT_TRUE (error.endsWith (wavInDisguise.getFullPathName()));

    // Plain audio; the error text is left alone.
    const auto wav = temp.file ("plain.WAV");
    writeWav (wav, 1, 5000, 48000.0);
    // Pre-filled so the test can show that a successful audio load leaves the error text
    // untouched.
    error = "earlier";
    auto plain = loadImpulseResponseFile (wav.getFullPathName(), error);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getNumChannels(), 1);
    EXPECT_EQ (plain->name, "WAV file");
    EXPECT_EQ (error, "earlier");

    // A legacy file in capitals: only its samples come back, also when its header checks fail
    // (the pool here claims three channels).
    const auto legacy = temp.file ("old.TOVAN");
    {
        juce::MemoryOutputStream out;
        // Builds a legacy file as an XML header, a marker string, two further strings and then two
        // float samples. The pool claims three channels, which the loader tolerates.
        out.writeString ("<TovanImpulseFile version=\"2\" samplerate=\"44100\"><IRSamplePool number=\"3\"/></TovanImpulseFile>");
        out.writeString ("AUDIODATA");
        out.writeString ("0");
        out.writeString ("2");
        out.writeFloat (0.5f);
        out.writeFloat (-0.5f);
        legacy.replaceWithData (out.getData(), out.getDataSize());
    }
    error.clear();
    auto fromLegacy = loadImpulseResponseFile (legacy.getFullPathName(), error);
    ASSERT_NE (fromLegacy, nullptr);
    EXPECT_EQ (fromLegacy->getNumSamples(), 2);
    // The rate comes from the header's samplerate attribute.
    EXPECT_EQ (fromLegacy->getSampleRate(), 44100.0);
    EXPECT_EQ (fromLegacy->audio.getSample (0, 1), -0.5f);
    EXPECT_TRUE (error.isEmpty());

    // Missing files and unreadable bytes give null.
    EXPECT_EQ (loadImpulseResponseFile (temp.file ("missing.wav").getFullPathName(), error), nullptr);
    EXPECT_EQ (loadImpulseResponseFile (temp.file ("missing.tovan").getFullPathName(), error), nullptr);
    const auto text = temp.file ("notes.txt");
    text.replaceWithText ("hello");
    EXPECT_EQ (loadImpulseResponseFile (text.getFullPathName(), error), nullptr);
}
