#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

namespace HostTools
{
/** Message thread only: loads the first plug-in in a VST3 bundle (".vst3") or a VST2 module
    (".so" / ".dll"). Returns null and fills the error text when it cannot. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& module, double sampleRate,
                                                       int blockSize, juce::String& error);

/** Asks for numIn inputs and numOut outputs on the main buses; false if refused. */
bool setChannelLayout (juce::AudioPluginInstance&, int numIn, int numOut);

struct RenderResult
{
    juce::AudioBuffer<float> output;
    float peak = 0.0f;          // largest absolute output sample
    int limitedBlocks = 0;      // blocks whose output peak reached the limiter's ceiling
    int blocks = 0;
    double secondsTaken = 0.0;  // wall time spent inside processBlock
    bool finite = true;         // no NaN or Inf left the plug-in
};

/** Renders the input through a prepared plug-in in blocks whose sizes come from nextBlockSize
    (called once per block with the samples left). The output has the plug-in's output count. */
RenderResult render (juce::AudioPluginInstance&, const juce::AudioBuffer<float>& input,
                     const std::function<int (int samplesLeft)>& nextBlockSize);
}
