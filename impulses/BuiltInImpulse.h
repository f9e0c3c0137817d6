#pragma once

// The product's built-in impulse response: a four-channel small-room response of 96,022 samples
// at 192 kHz in the impulse tree format (channels: left to left, left to right, right to left,
// right to right), compiled into the library from resources/BuiltInImpulse.tovan3. The same
// bytes come out of the deterministic generator below, which tools/MakeBuiltInImpulse runs to
// write the resource.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

namespace ZaVoz
{

class BuiltInImpulse
{
public:
    static constexpr int numChannels = 4;
    static constexpr int numSamples = 96022;
    static constexpr double sampleRate = 192000.0;

    /** The compiled-in bytes (a binary value tree) and their count. Any thread. */
    static const void* getData() noexcept;
    static int getSize() noexcept;

    /** Makes the impulse tree afresh from a fixed seed; the same seed gives the same bytes on
        every platform (only IEEE-exact arithmetic is used). */
    static juce::ValueTree generateTree (std::uint64_t seed = defaultSeed);

    /** generateTree in its binary form, as stored in the resource. */
    static juce::MemoryBlock generateData (std::uint64_t seed = defaultSeed);

    static constexpr std::uint64_t defaultSeed = 20171130;
};

} // namespace ZaVoz
