#pragma once

// Turns one impulse source into one AudioSampleBufferZn: a file on disk chosen by its extension
// ("tovan" legacy files, "tovan3" impulse tree files, anything else as audio), or impulse tree
// data held in memory by a content library. No locks, no state: callable from whichever thread
// renders the arrangement (a kernel-build thread), never the audio thread.

#include "engine/AudioSampleBufferZn.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace ZaVoz
{

/** Impulse tree files larger than this are not read into memory. */
constexpr std::int64_t maxImpulseTreeFileBytes = maxAudioDataBytes + (std::int64_t (1) << 20);

/** Null when nothing could be read, when the path names no regular file, or when the file
    declares a rate outside [minFileSampleRate, maxFileSampleRate]; only the impulse tree path
    writes to errorText. */
std::unique_ptr<AudioSampleBufferZn> loadImpulseResponseFile (const juce::String& path, juce::String& errorText);

/** Reads a whole "tovan3" file (a regular file only, its rate within
    [minFileSampleRate, maxFileSampleRate]); on failure appends "Couldn't read file: ", a line
    break and the path to errorText. */
std::unique_ptr<AudioSampleBufferZn> readImpulseTreeFile (const juce::File& file, juce::String& errorText);

/** Parses impulse tree bytes (validated before JUCE reads them). Null without an "AudioData"
    child; a buffer without audio, carrying the stored rate, when its samples do not match its
    counts. */
std::unique_ptr<AudioSampleBufferZn> readImpulseTreeData (const void* data, size_t size);

std::unique_ptr<AudioSampleBufferZn> readImpulseTreeMemoryBlock (const juce::MemoryBlock& block);

} // namespace ZaVoz
