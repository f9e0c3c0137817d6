/*
 * Loads a plug-in module through JUCE's VST3 or VST2 hosting, asks it for one main input bus and
 * one main output bus, and renders a buffer through it block by block. The caller calls
 * loadPlugin, then setChannelLayout, then prepareToPlay, and only then render, because render
 * sizes its scratch buffer from the block size that preparation gave the plug-in. For each block,
 * render copies the input into a scratch buffer and times processBlock on it. It then copies the
 * result out, collecting the peak, non-finite samples and near-full-scale blocks on the way.
 */
#include "host/PluginHost.h"

#include <cmath>

namespace HostTools
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& module, double sampleRate,
                                                       int blockSize, juce::String& error)
{
    std::unique_ptr<juce::AudioPluginFormat> format;

    // Any other extension, or none, goes to the VST2 format; a module of the wrong kind then turns
    // up nothing in the scan below.
    if (module.hasFileExtension ("vst3"))
        format = std::make_unique<juce::VST3PluginFormat>();
    else
        format = std::make_unique<juce::VSTPluginFormat>();

    auto path = module.getFullPathName();

   #if JUCE_WINDOWS
    // JUCE 7.0.5's VST3 hosting on Windows loads the path it is given as the DLL itself: a
    // bundle folder is reached through its 64-bit binary inside.
    if (module.isDirectory() && module.hasFileExtension ("vst3"))
        path = module.getChildFile ("Contents").getChildFile ("x86_64-win")
                     .getChildFile (module.getFileName()).getFullPathName();
   #endif

    juce::OwnedArray<juce::PluginDescription> found;
    // A module may hold several plug-in types; only the first one found is instantiated.
    format->findAllTypesForFile (found, path);

    if (found.isEmpty())
    {
        error = "No plug-in found in " + path;
        return nullptr;
    }

    // On failure this returns null and writes the reason into error, the same contract as the
    // empty scan above.
    return format->createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}

bool setChannelLayout (juce::AudioPluginInstance& plugin, int numIn, int numOut)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numIn));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOut));
    return plugin.setBusesLayout (layout);
}

RenderResult render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                     const std::function<int (int)>& nextBlockSize)
{
    const int numIn = plugin.getTotalNumInputChannels();
    const int numOut = plugin.getTotalNumOutputChannels();
    const int total = input.getNumSamples();
    // The jmax keeps the scratch buffer at least one sample long if the plug-in reports a block
    // size of 0.
    const int maxBlock = juce::jmax (1, plugin.getBlockSize());

    RenderResult result;
    result.output.setSize (numOut, total);
    result.output.clear();

    // processBlock works in place, so the scratch buffer needs room for whichever of the input and
    // output channel counts is larger.
    juce::AudioBuffer<float> block (juce::jmax (numIn, numOut), maxBlock);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < total;)
    {
        // The callback's request is clamped to 1..min(maxBlock, samples left). With maxBlock 512
        // and 100 samples left, a request of 512 gives 100. A request of 0 gives 1, so the loop
        // always advances.
        const int n = juce::jlimit (1, juce::jmin (maxBlock, total - pos), nextBlockSize (total - pos));
        // Reallocation is avoided, so the buffer keeps its maxBlock allocation. The clear below
        // then wipes samples left from the previous block.
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();

        // Plug-in inputs beyond the file's channels reuse its last channel, so a mono file feeds
        // both inputs of a stereo bus.
        for (int ch = 0; ch < numIn; ++ch)
            block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), pos, n);

        const auto start = juce::Time::getHighResolutionTicks();
        plugin.processBlock (block, midi);
        result.secondsTaken += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);

        float blockPeak = 0.0f;

        for (int ch = 0; ch < numOut; ++ch)
        {
            const float* data = block.getReadPointer (ch);

            for (int i = 0; i < n; ++i)
            {
                // A NaN or Inf only clears finite and stays out of the peak, but it is still
                // copied into the output.
                if (! std::isfinite (data[i]))
                    result.finite = false;
                else
                    blockPeak = juce::jmax (blockPeak, std::abs (data[i]));
            }

            result.output.copyFrom (ch, pos, block, ch, 0, n);
        }

        result.peak = juce::jmax (result.peak, blockPeak);
        // One sample at 0.999 or above counts the whole block as limited.
        result.limitedBlocks += blockPeak >= 0.999f ? 1 : 0;
        ++result.blocks;
        pos += n;
    }

    return result;
}
}
