#pragma once

// Bodies of the fuzz targets: each takes one input of untrusted bytes and must neither crash,
// hang nor allocate without bound. FuzzMain.cpp wraps one of them for libFuzzer; ReplayMain.cpp
// runs the seed corpora through all of them as ordinary tests.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZEP2Fuzz
{
/** Binary value-tree validator, JUCE's reader behind it, and the impulse tree reader. */
int valueTree (const std::uint8_t* data, size_t size);

/** Legacy impulse file reader (header, compressed header, blocks and plain records). */
int legacyImpulse (const std::uint8_t* data, size_t size);

/** MP3 decoding: header scan, forward reads, a backward read and a read past the end. */
int mp3 (const std::uint8_t* data, size_t size);

struct Target
{
    const char* name;
    int (*run) (const std::uint8_t*, size_t);
};

const std::vector<Target>& allTargets();

/** Writes the seed corpora (one folder per target) under root. */
bool makeSeeds (const juce::File& root, const juce::File& mp3Fixture);
}
