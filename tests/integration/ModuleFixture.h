#pragma once

#include "host/PluginHost.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Integration
{
enum class Format { vst3, vst2 };

juce::String formatName (Format);

/** The format's name as the name of a parameterised test. */
inline std::string formatTestName (const ::testing::TestParamInfo<Format>& info)
{
    return formatName (info.param).toStdString();
}

/** The built module of a format (the VST3 bundle folder or the VST2 shared object). */
juce::File moduleFile (Format);

/** The shared object a host loads for a format (for VST3, the binary inside the bundle). */
juce::File moduleBinary (Format);

/** Loads a fresh instance with stereo in and out, not yet prepared; fails the test if it can't. */
std::unique_ptr<juce::AudioPluginInstance> load (Format, double sampleRate, int blockSize);

/** The built-in impulse as the product renders it at this rate (4 channels: L→L, L→R, R→L,
    R→R), made once per rate by the reference tool. */
const juce::AudioBuffer<float>& referenceImpulse (double sampleRate);

/** y[n] = Σ h[m]·x[n−m] in double for the product's true-stereo routing, times gain; only the
    non-zero input samples cost time. The output has numSamples samples. */
std::vector<std::vector<double>> directConvolution (const juce::AudioBuffer<float>& input,
                                                    const juce::AudioBuffer<float>& impulse,
                                                    int numSamples, double gain);

/** Largest |a − b| over both channels, and the largest |b|. */
struct Difference { double maxError = 0.0, maxReference = 0.0; };
Difference compare (const juce::AudioBuffer<float>& output, const std::vector<std::vector<double>>& reference);

/** A sparse stereo test input of the given length: clicks on both channels and two short noise
    bursts, quiet enough that the output stays below the limiter threshold. */
juce::AudioBuffer<float> sparseInput (int numSamples, int seed);

/** The plug-in's own state bytes inside a block JUCE's hosting saved (VST3: the component state
    inside the host's XML; VST2: the chunk inside the bank), and the host block rebuilt around
    replacement bytes. */
juce::MemoryBlock unwrapPluginState (Format, const juce::MemoryBlock& hostBlock);
juce::MemoryBlock wrapPluginState (Format, const juce::MemoryBlock& hostBlock, const juce::MemoryBlock& pluginState);

/** Saves the instance's state. */
juce::MemoryBlock saveState (juce::AudioPluginInstance&);
}
