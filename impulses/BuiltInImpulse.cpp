#include "impulses/BuiltInImpulse.h"

#include "engine/AudioSampleBufferZn.h"

#include <cmath>
#include <vector>

namespace ZEP2Resources
{
extern const unsigned char builtInImpulseData[];
extern const int builtInImpulseDataSize;
}

namespace ZaVoz
{

const void* BuiltInImpulse::getData() noexcept   { return ZEP2Resources::builtInImpulseData; }
int BuiltInImpulse::getSize() noexcept           { return ZEP2Resources::builtInImpulseDataSize; }

namespace
{
    // splitmix64: small, fast and the same everywhere.
    struct Random
    {
        std::uint64_t state;

        std::uint64_t next() noexcept
        {
            std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            return z ^ (z >> 31);
        }

        /** Uniform in [-1, 1). */
        double uniform() noexcept   { return (double) (std::int64_t) (next() >> 11) * (1.0 / 4503599627370496.0) - 1.0; }

        /** Roughly normal with unit variance: a sum of four uniforms, scaled. */
        double gaussian() noexcept  { return (uniform() + uniform() + uniform() + uniform()) * 0.8660254037844386; }

        int below (int n) noexcept  { return (int) (next() % (std::uint64_t) n); }
    };

    // Per-sample amplitude factors of the diffuse tail at 192 kHz (60 dB of decay in the time given):
    // the low band dies away in 0.45 s, the high band in 0.22 s.
    constexpr double lowBandDecay  = 0.9999200523247013;
    constexpr double highBandDecay = 0.99983647749818;
    constexpr double splitCoefficient = 0.10822126505043128;   // one-pole low-pass near 3.5 kHz

    constexpr int tailStartSamples = 1920;     // 10 ms: the diffuse field builds up from here
    constexpr int tailRampSamples = 5760;      // and reaches full density at 40 ms
    constexpr int fadeOutSamples = 4000;       // short fade at the very end, no truncation click

    struct PathShape
    {
        double directGain;      // 0 for no direct sound
        int directDelay;        // samples
        double energy;          // total energy of the path
    };

    std::vector<double> makePath (Random& random, const PathShape& shape)
    {
        std::vector<double> x ((size_t) BuiltInImpulse::numSamples, 0.0);

        // Early reflections between 3 and 30 ms, weaker with distance, each softened by the walls.
        for (int r = 0; r < 10; ++r)
        {
            const int delay = 576 + random.below (5760 - 576);
            const double gain = 0.35 * 576.0 / (double) delay * (random.uniform() < 0.0 ? -1.0 : 1.0);
            x[(size_t) delay - 1] += 0.25 * gain;
            x[(size_t) delay]     += 0.5 * gain;
            x[(size_t) delay + 1] += 0.25 * gain;
        }

        // Diffuse tail: noise split into a low and a high band that decay at different rates.
        double lowState = 0.0, lowEnvelope = 1.0, highEnvelope = 1.0;

        for (int i = tailStartSamples; i < BuiltInImpulse::numSamples; ++i)
        {
            const double noise = random.gaussian();
            lowState += splitCoefficient * (noise - lowState);
            const double high = noise - lowState;

            double ramp = 1.0;
            if (i < tailStartSamples + tailRampSamples)
                ramp = (double) (i - tailStartSamples) / (double) tailRampSamples;

            x[(size_t) i] += 0.02 * ramp * (lowState * lowEnvelope + high * highEnvelope);
            lowEnvelope *= lowBandDecay;
            highEnvelope *= highBandDecay;
        }

        for (int i = 0; i < fadeOutSamples; ++i)
            x[(size_t) BuiltInImpulse::numSamples - 1 - (size_t) i] *= (double) i / (double) fadeOutSamples;

        // Scale the reflections and tail so that, with the direct sound, the path has the energy
        // asked for (a broadband gain near 0 dB for the direct paths).
        double reverbEnergy = 0.0;
        for (double v : x)
            reverbEnergy += v * v;

        const double directEnergy = shape.directGain * shape.directGain;
        const double scale = std::sqrt ((shape.energy - directEnergy) / reverbEnergy);

        for (double& v : x)
            v *= scale;

        x[(size_t) shape.directDelay] += shape.directGain;
        return x;
    }
}

juce::ValueTree BuiltInImpulse::generateTree (std::uint64_t seed)
{
    // Left to left, left to right, right to left, right to right: the cross paths are quieter,
    // their direct sound arrives 0.3 ms later, and every path has noise of its own.
    const PathShape shapes[numChannels] = {
        { 0.85, 0, 1.0 },
        { 0.3, 58, 0.25 },
        { 0.3, 58, 0.25 },
        { 0.85, 0, 1.0 },
    };

    juce::MemoryOutputStream samples;

    for (int c = 0; c < numChannels; ++c)
    {
        Random random { seed * 4 + (std::uint64_t) c };
        for (double v : makePath (random, shapes[c]))
            samples.writeFloat ((float) v);   // little-endian
    }

    juce::ValueTree root ("TovanImpulseFormat");

    juce::ValueTree audioData (audioDataIdentifier());
    audioData.setProperty (numChannelsIdentifier, numChannels, nullptr);
    audioData.setProperty (numSamplesIdentifier, numSamples, nullptr);
    audioData.setProperty (sampleDataIdentifier, samples.getMemoryBlock(), nullptr);
    audioData.setProperty (sampleRateIdentifier(), sampleRate, nullptr);
    root.appendChild (audioData, nullptr);

    // The two flags are stored as integers 0 and 1 (read as booleans), as in the maker's files.
    juce::ValueTree attributes ("ImpulseFileAttributes");
    attributes.setProperty ("Description", juce::String(), nullptr);
    attributes.setProperty ("HDIR", 0, nullptr);
    attributes.setProperty ("Changeable", 1, nullptr);
    root.appendChild (attributes, nullptr);

    return root;
}

juce::MemoryBlock BuiltInImpulse::generateData (std::uint64_t seed)
{
    juce::MemoryOutputStream out;
    generateTree (seed).writeToStream (out);
    return out.getMemoryBlock();
}

} // namespace ZaVoz
