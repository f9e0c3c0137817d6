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

// Targets that need the whole library (LibraryFuzzTargets.cpp):

/** The bytes as the per-user settings file, opened by PluginProperties and used as the product
    uses it (the stored skin appearance read and written back, a value changed), then saved. A
    refused file must be left as it was; a taken one must be written so that it is taken again. */
int settingsFile (const std::uint8_t* data, size_t size);

/** The bytes (when UTF-8, as any value of the settings file is) as the stored skin appearance,
    read by SkinDb::loadAppearance as the product's processor does; what the database writes back
    must pass the XML gate. */
int skinAppearance (const std::uint8_t* data, size_t size);

/** The bytes as an impulse file on disk (WAV, AIFF, FLAC, Ogg, MP3, legacy or impulse tree file,
    told apart by their signature) rendered through the arrangement at 48 kHz as two channels. */
int impulseFile (const std::uint8_t* data, size_t size);

struct Target
{
    const char* name;
    int (*run) (const std::uint8_t*, size_t);
};

const std::vector<Target>& allTargets();

/** Writes the seed corpora (one folder per target) under root. */
bool makeSeeds (const juce::File& root, const juce::File& mp3Fixture);
bool makeLibrarySeeds (const juce::File& root, const juce::File& mp3Fixture);
}
