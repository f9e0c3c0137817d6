/*
 * Finds the built modules, loads stereo instances through the host tools, and builds what tests
 * compare the module against. The reference impulse is rendered by an external tool and cached per
 * sample rate. directConvolution computes the expected output in double over the four true-stereo
 * paths, sparseInput supplies a cheap input for it, and compare measures the gap. The wrap and
 * unwrap pair reaches into a host-saved state block, so tests can take the plug-in's own bytes out
 * and put altered ones back. For VST3 those bytes are base64 text in the IComponent element of
 * JUCE's XML; for VST2 they are a chunk at a fixed offset of a big-endian bank.
 */
#include "ModuleFixture.h"

#include <cmath>
#include <juce_audio_formats/juce_audio_formats.h>
#include <map>
#include <mutex>

namespace Integration
{
juce::String formatName (Format f)
{
    return f == Format::vst3 ? "VST3" : "VST2";
}

juce::File moduleFile (Format f)
{
    // The VST2 module is the shared object itself, so moduleFile and moduleBinary give the same
    // file for it.
    if (f == Format::vst2)
        return juce::File (ZEP2_VST2_MODULE);

    // The target file lies in <bundle>/Contents/<arch>/; hosts are given the bundle.
    return juce::File (ZEP2_VST3_MODULE).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File moduleBinary (Format f)
{
    // For VST3 this is the file deep inside the bundle, not the bundle moduleFile hands to hosts;
    // code that matches loaded objects by path needs this one.
    return juce::File (f == Format::vst3 ? ZEP2_VST3_MODULE : ZEP2_VST2_MODULE);
}

std::unique_ptr<juce::AudioPluginInstance> load (Format f, double sampleRate, int blockSize)
{
    juce::String error;
    auto plugin = HostTools::loadPlugin (moduleFile (f), sampleRate, blockSize, error);
    // The loader fills error only when it fails; it is streamed into the failure message.
    EXPECT_NE (plugin, nullptr) << error;

    // A refused layout is a non-fatal expectation, so the instance is still returned and the test
    // goes on.
    if (plugin != nullptr)
        EXPECT_TRUE (HostTools::setChannelLayout (*plugin, 2, 2));

    return plugin;
}

const juce::AudioBuffer<float>& referenceImpulse (double sampleRate)
{
    // Both statics are shared by every test in the process. The lock is held across the tool run
    // too, so two callers asking for the same rate wait instead of running the tool twice.
    // References handed out stay valid because map entries do not move when others are inserted.
    static std::mutex mutex;
    static std::map<double, juce::AudioBuffer<float>> cache;
    const std::lock_guard<std::mutex> lock (mutex);

    auto found = cache.find (sampleRate);
    if (found != cache.end())
        return found->second;

    const auto file = juce::File::createTempFile ("wav");
    juce::ChildProcess tool;
    // The tool gets the rate as text and the path of the temporary WAV file to write.
    EXPECT_TRUE (tool.start (juce::StringArray { ZEP2_REFERENCE_TOOL, juce::String (sampleRate), file.getFullPathName() }));
    // All of the tool's output is read, so it can be shown if the exit code is not 0.
    const auto toolOutput = tool.readAllProcessOutput();
    EXPECT_EQ (tool.getExitCode(), 0u) << toolOutput;

    juce::AudioBuffer<float> impulse;
    juce::WavAudioFormat wav;

    // With true, the stream is deleted if no reader can be made; otherwise the reader owns it. If
    // the file is missing or unreadable, impulse stays empty with 0 channels, and the channel
    // check below reports it.
    if (std::unique_ptr<juce::AudioFormatReader> reader { wav.createReaderFor (file.createInputStream().release(), true) })
    {
        impulse.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        // This reads every channel of the file, from its first sample, into the buffer.
        reader->read (&impulse, 0, impulse.getNumSamples(), 0, true, true);
    }

    file.deleteFile();
    EXPECT_EQ (impulse.getNumChannels(), 4);
    // A failed render is cached as well, as an empty buffer, so later calls for that rate do not
    // run the tool again.
    return cache[sampleRate] = impulse;
}

std::vector<std::vector<double>> directConvolution (const juce::AudioBuffer<float>& input,
                                                    const juce::AudioBuffer<float>& impulse,
                                                    int numSamples, double gain)
{
    // Paths of the true-stereo routing: (input, impulse channel, output).
    constexpr int paths[4][3] = { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } };
    // The output length is numSamples, independent of the input's length.
    std::vector<std::vector<double>> y (2, std::vector<double> ((size_t) numSamples, 0.0));
    const int length = impulse.getNumSamples();

    // Each input channel feeds two outputs through its own pair of impulse channels: left through
    // 0 and 1, right through 2 and 3.
    for (const auto& p : paths)
    {
        const float* x = input.getReadPointer (p[0]);
        const float* h = impulse.getReadPointer (p[1]);
        auto& out = y[(size_t) p[2]];

        for (int n = 0; n < input.getNumSamples(); ++n)
        {
            // Zero samples add nothing to any sum, so skipping them keeps the result exact while a
            // sparse input stays cheap.
            if (x[n] == 0.0f)
                continue;

            const double xn = (double) x[n] * gain;
            // The impulse is cut at the output's end. For example, with numSamples 100, n 95 and
            // length 1000, end is 5, so only out[95..99] are written. When n is at least
            // numSamples, end is not positive and nothing is added.
            const int end = std::min (length, numSamples - n);

            for (int m = 0; m < end; ++m)
                out[(size_t) (n + m)] += xn * (double) h[m];
        }
    }

    return y;
}

Difference compare (const juce::AudioBuffer<float>& output, const std::vector<std::vector<double>>& reference)
{
    Difference d;

    // Only channels 0 and 1 are read, over the output's length; each reference channel must be at
    // least that long.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const double r = reference[(size_t) ch][(size_t) i];
            // This error is absolute; callers scale their tolerance by maxReference.
            d.maxError = std::max (d.maxError, std::abs ((double) output.getSample (ch, i) - r));
            d.maxReference = std::max (d.maxReference, std::abs (r));
        }

    return d;
}

juce::AudioBuffer<float> sparseInput (int numSamples, int seed)
{
    juce::AudioBuffer<float> x (2, numSamples);
    // A JUCE buffer is not zeroed on construction, and the clicks rely on every other sample being
    // 0.
    x.clear();
    juce::Random random (seed);

    x.setSample (0, 0, 0.25f);                       // from the very first sample: zero latency
    x.setSample (1, 1, -0.2f);
    x.setSample (0, 1023, 0.15f);                    // stage boundaries of the engine
    // The modulo keeps the index inside shorter inputs: 30000 samples give 16384, 10000 give 6384.
    // The click at 1023 needs at least 1024 samples.
    x.setSample (1, 16384 % numSamples, 0.1f);

    for (int burst = 0; burst < 2; ++burst)
    {
        // The bursts start at one fifth and two fifths of the length; 30000 samples give 6000 and
        // 12000. Each burst runs up to 700 samples and stops at the end of the buffer.
        const int start = (burst + 1) * numSamples / 5;

        for (int i = 0; i < 700 && start + i < numSamples; ++i)
            for (int ch = 0; ch < 2; ++ch)
                x.setSample (ch, start + i, 0.05f * (random.nextFloat() * 2.0f - 1.0f));
    }

    return x;
}

namespace
{
// A VST2 bank holding one chunk: big-endian fields, the chunk's size at 156 and its bytes at 160.
constexpr size_t bankChunkSizeOffset = 156, bankChunkOffset = 160;

juce::uint32 readBigEndian (const juce::MemoryBlock& b, size_t at)
{
    // The caller keeps the four bytes from at inside the block.
    return juce::ByteOrder::bigEndianInt (static_cast<const char*> (b.getData()) + at);
}

void writeBigEndian (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    auto* p = static_cast<juce::uint8*> (b.getData()) + at;
    // The most significant byte comes first, matching readBigEndian: 0x00000102 is written as 00
    // 00 01 02.
    p[0] = (juce::uint8) (v >> 24); p[1] = (juce::uint8) (v >> 16); p[2] = (juce::uint8) (v >> 8); p[3] = (juce::uint8) v;
}
}

juce::MemoryBlock unwrapPluginState (Format f, const juce::MemoryBlock& hostBlock)
{
    juce::MemoryBlock inner;

    if (f == Format::vst3)
    {
        // If the XML cannot be parsed or has no IComponent element, inner stays empty.
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                inner.fromBase64Encoding (component->getAllSubText());
    }
    else if (hostBlock.getSize() >= bankChunkOffset)
    {
        // Blocks shorter than 160 bytes give an empty result. The declared size is capped at the
        // bytes actually present, so a 200-byte block declaring 500 yields 40.
        const auto size = juce::jmin ((size_t) readBigEndian (hostBlock, bankChunkSizeOffset), hostBlock.getSize() - bankChunkOffset);
        inner.append (static_cast<const char*> (hostBlock.getData()) + bankChunkOffset, size);
    }

    return inner;
}

juce::MemoryBlock wrapPluginState (Format f, const juce::MemoryBlock& hostBlock, const juce::MemoryBlock& pluginState)
{
    juce::MemoryBlock result;

    if (f == Format::vst3)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
            {
                // The old text is removed, not appended to, so the element holds only the new
                // base64.
                component->deleteAllTextElements();
                component->addTextElement (pluginState.toBase64Encoding());
                juce::AudioProcessor::copyXmlToBinary (*xml, result);
            }
    }
    else
    {
        // Only the host block's first 160 bytes, the bank's header, are kept; whatever followed is
        // replaced. The host block must be at least that long.
        result.append (hostBlock.getData(), bankChunkOffset);
        result.append (pluginState.getData(), pluginState.getSize());
        // The size field in the copied header is rewritten after the append, so it states the new
        // chunk's length.
        writeBigEndian (result, bankChunkSizeOffset, (juce::uint32) pluginState.getSize());
    }

    return result;
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    // This is the host-level block, the form that unwrapPluginState takes apart.
    plugin.getStateInformation (block);
    return block;
}
}
