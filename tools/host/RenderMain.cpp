// Command-line host: renders a WAV file through a VST3 or VST2 module at the file's rate.
#include "host/PluginHost.h"

#include <iostream>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Exit status 2 marks a command-line mistake; fail uses 1 for every other error.
int usage()
{
    std::cerr << "usage: zep2-render MODULE INPUT.wav OUTPUT.wav [--block N] [--load-state FILE] [--save-state FILE]\n"
                 "  MODULE is a .vst3 bundle or a VST2 module (.so/.dll)\n";
    return 2;
}

int fail (const juce::String& message)
{
    std::cerr << "error: " << message << "\n";
    return 1;
}
}

int main (int argc, char** argv)
{
    // This initialises JUCE's message manager on main's thread for the whole run, which loadPlugin
    // requires.
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() < 3)
        return usage();

    int blockSize = 512;
    juce::File loadState, saveState;

    // Options follow the three positional arguments, in any order. An unknown word prints the
    // usage. An option given twice keeps its last value.
    for (int i = 3; i < args.size(); ++i)
    {
        // This consumes the option's value by advancing i. When the value is missing it returns an
        // empty string: "--block" then reads as 0 and fails the range check below.
        const auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (args[i] == "--block")            blockSize = next().getIntValue();
        else if (args[i] == "--load-state")  loadState = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (args[i] == "--save-state")  saveState = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else                                 return usage();
    }

    if (blockSize < 1 || blockSize > 65536)
        return fail ("block size must be 1 to 65536");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto module = cwd.getChildFile (args[0]);
    const auto inFile = cwd.getChildFile (args[1]);
    const auto outFile = cwd.getChildFile (args[2]);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));

    if (reader == nullptr)
        return fail ("cannot read " + inFile.getFullPathName());

    // The sample count has to fit the int sizes AudioBuffer uses.
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2 || reader->numChannels < 1)
        return fail ("input too long or without channels");

    const double rate = reader->sampleRate;
    // Only the first two channels are read; further channels in the file are dropped.
    const int inChannels = (int) juce::jmin (2u, reader->numChannels);
    juce::AudioBuffer<float> input (inChannels, (int) reader->lengthInSamples);
    // The right channel is read only when there is a second channel in the buffer.
    reader->read (&input, 0, input.getNumSamples(), 0, true, inChannels > 1);

    juce::String error;
    auto plugin = HostTools::loadPlugin (module, rate, blockSize, error);

    if (plugin == nullptr)
        return fail (error);

    // The output is always stereo, whatever the input's channel count.
    if (! HostTools::setChannelLayout (*plugin, inChannels, 2))
        return fail ("the plug-in refuses " + juce::String (inChannels) + " in, 2 out");

    // A default File means the option was not given.
    if (loadState != juce::File())
    {
        juce::MemoryBlock state;
        if (! loadState.loadFileAsData (state))
            return fail ("cannot read " + loadState.getFullPathName());
        // The state goes in before prepareToPlay, so the plug-in prepares with the loaded
        // settings.
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    // Preparation uses the same block size the render callback returns, so every block is a full
    // block except the last.
    plugin->prepareToPlay (rate, blockSize);
    const auto result = HostTools::render (*plugin, input, [blockSize] (int) { return blockSize; });
    plugin->releaseResources();

    if (saveState != juce::File())
    {
        juce::MemoryBlock state;
        // The state is read after the render, so it reflects the plug-in as processing left it.
        plugin->getStateInformation (state);
        if (! saveState.replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot write " + saveState.getFullPathName());
    }

    // The old file is deleted first because FileOutputStream writes into an existing file instead
    // of replacing it.
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (outFile), rate,
                                                                          (unsigned int) result.output.getNumChannels(),
                                                                          32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (result.output, 0, result.output.getNumSamples()))
        return fail ("cannot write " + outFile.getFullPathName());
    // Destroying the writer finishes the WAV file before the report is printed.
    writer.reset();

    const double audioSeconds = input.getNumSamples() / rate;
    std::cout << "plug-in:        " << plugin->getName() << " (" << module.getFileName() << ")\n"
              << "rendered:       " << audioSeconds << " s at " << rate << " Hz, block " << blockSize << "\n"
              << "output peak:    " << juce::Decibels::gainToDecibels (result.peak, -150.0f) << " dBFS\n"
              << "limiter active: " << result.limitedBlocks << " of " << result.blocks << " blocks\n"
              << "real-time factor: " << (result.secondsTaken > 0 ? audioSeconds / result.secondsTaken : 0.0) << "x\n"
              << "output file:    " << outFile.getFullPathName() << "\n";

    // Non-finite output still leaves the written file and the report in place, but the exit status
    // is 1.
    return result.finite ? 0 : fail ("non-finite samples in the output");
}
