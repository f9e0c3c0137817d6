#pragma once

// Small fixtures for the arrangement, kernel and main-data tests: a content library that answers
// one identifier with impulse tree bytes made in the test, a reference-folder callback, a fake
// owner processor, and helpers to make impulses and WAV files.

#include "engine/AudioSampleBufferZn.h"
#include "impulses/MainDataOwner.h"
#include "processor/FileAccessCallback.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstring>
#include <random>

namespace ImpulseTest
{
/** Impulse tree bytes ("TovanImpulseFormat" with an "AudioData" child) of the buffer at rate. */
inline juce::MemoryBlock makeImpulseTreeData (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock samples ((size_t) audio.getNumChannels() * (size_t) audio.getNumSamples() * 4);
    auto* bytes = static_cast<char*> (samples.getData());

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float value = audio.getSample (c, i);
            juce::uint32 bits = 0;
            std::memcpy (&bits, &value, sizeof (bits));
            const auto le = juce::ByteOrder::swapIfBigEndian (bits);
            std::memcpy (bytes, &le, sizeof (le));
            bytes += sizeof (le);
        }

    juce::ValueTree data ("AudioData");
    data.setProperty ("NumChannels", audio.getNumChannels(), nullptr);
    data.setProperty ("NumSamples", audio.getNumSamples(), nullptr);
    data.setProperty ("SampleData", samples, nullptr);
    data.setProperty ("SampleRate", rate, nullptr);

    juce::ValueTree root ("TovanImpulseFormat");
    root.appendChild (data, nullptr);

    juce::MemoryOutputStream out;
    root.writeToStream (out);
    return out.getMemoryBlock();
}

/** A decaying seeded noise impulse. */
inline juce::AudioBuffer<float> makeImpulse (int numChannels, int numSamples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    juce::AudioBuffer<float> b (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (c, i, dist (rng) * std::exp (-4.0f * (float) i / (float) numSamples));

    return b;
}

/** Answers one identifier with impulse tree data; its reference folder is settable. */
class Library : public ZaVoz::FileAccessCallback
{
public:
    Library (juce::String id, juce::MemoryBlock bytes, juce::String type = "Library")
        : identifier (std::move (id)), data (std::move (bytes)), kind (std::move (type)) {}

    juce::String getReferencePath() override { return folder; }
    juce::Identifier getReferencePathType() override { return kind; }

    MemoryAccessData getMemoryAccessData (juce::String id) override
    {
        ++requests;

        if (id != identifier)
            return {};

        return { id, data.getData(), (int) data.getSize() };
    }

    juce::String identifier;
    juce::MemoryBlock data;
    juce::String kind;
    juce::String folder;
    std::atomic<int> requests { 0 };
};

/** The processor side seen by the main data. */
class FakeOwner : public ZaVoz::MainDataOwner
{
public:
    /** Under the set-up lock, as the base processor answers it. */
    bool isPrepared() const override
    {
        const juce::ScopedLock sl (setupLock);
        return prepared.load();
    }
    double getProcessingSampleRate() const override { return sampleRate; }
    int getProcessingBlockSize() const override { return blockSize; }
    int getTotalNumInputs() const override { return inputs; }
    int getTotalNumOutputs() const override { return outputs; }
    juce::CriticalSection* getCallbackLock() override { return &callbackLock; }
    void postMessage (const juce::String& text) override
    {
        const juce::ScopedLock sl (messageLock);
        messages.add (text);
    }

    std::atomic<bool> prepared { false };
    double sampleRate = 48000.0;
    int blockSize = 512;
    int inputs = 2, outputs = 2;
    juce::CriticalSection callbackLock;
    juce::CriticalSection setupLock;   // held by a host preparation around the main data's
    juce::CriticalSection messageLock;
    juce::StringArray messages;
};

/** Writes a 32-bit float WAV file. */
inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned int) audio.getNumChannels(), 32, {}, 0));
    jassert (writer != nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
}
