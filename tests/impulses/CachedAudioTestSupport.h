#pragma once

// Fixtures for the cached-audio tests: a float WAV whose every sample tells its channel and
// position, so that a misplaced part or slice shows, and a decaying stereo signal for pictures.

#include "tests/impulses/ImpulseTestSupport.h"

#include <cmath>

namespace CachedAudioTest
{
/** Distinct for every position in a window of 2001 samples and for each channel. */
inline float sampleAt (int channel, int index)
{
    return (float) ((index * 7 + channel * 13) % 2001 - 1000) / 1000.0f;
}

/** A 32-bit float WAV of sampleAt values in a temporary file that lives as long as the object. */
struct CountingFile
{
    CountingFile (int numChannels, int numSamples, double rate = 48000.0) : temp (".wav")
    {
        juce::AudioBuffer<float> audio (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (c, i, sampleAt (c, i));
        ImpulseTest::writeWav (temp.getFile(), audio, rate);
    }

    juce::String getPath() const { return temp.getFile().getFullPathName(); }

    juce::TemporaryFile temp;
};

/** A decaying stereo tone: left a 110 Hz sine, right a 173 Hz sine with a faster decay. */
inline juce::AudioBuffer<float> makeDecayingStereo (int numSamples, double rate)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        audio.setSample (0, i, (float) (0.9 * std::exp (-1.5 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)));
        audio.setSample (1, i, (float) (0.8 * std::exp (-3.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * 173.0 * t)));
    }
    return audio;
}
}
