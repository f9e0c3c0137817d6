#pragma once

// Bounds checks for JUCE's binary value-tree form and JUCE's memory-block base-64 text, run
// before JUCE reads bytes from outside (impulse tree files, state blocks, presets). JUCE's
// readers trust the sizes they read: a crafted size makes them allocate whatever it says, and
// deep nesting overflows the stack. The validator walks the bytes without allocating per size
// read and accepts only what JUCE's writer could have produced, within the limits given.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>

namespace ZaVoz
{

/** Bounds on what one binary value tree may hold. */
struct ValueTreeLimits
{
    int maxDepth = 32;                 // nesting of trees and arrays below the root
    int maxNodes = 1 << 20;            // trees, properties and array elements in all
    int maxChildrenPerTree = 1 << 16;
    int maxPropertiesPerTree = 4096;
    int maxArrayElements = 1 << 20;
    std::int64_t maxValueBytes = std::int64_t (1) << 30;   // one string or binary value
};

class ValueTreeValidator
{
public:
    using Limits = ValueTreeLimits;

    /** True when the bytes hold one complete binary value tree within the limits (trailing
        bytes after it are allowed, as JUCE's reader ignores them). On failure errorText, when
        given, says what was wrong and at which byte. Any thread; allocates nothing per size. */
    static bool isValidBinaryTree (const void* data, size_t numBytes,
                                   juce::String* errorText = nullptr, const Limits& limits = {});

    /** Validates, then reads with juce::ValueTree::readFromData. An invalid tree on failure. */
    static juce::ValueTree readBinaryTree (const void* data, size_t numBytes,
                                           juce::String* errorText = nullptr, const Limits& limits = {});

    /** True when text is in juce::MemoryBlock::toBase64Encoding's form ("<size>.<chars>") with a
        size of digits only, no larger than maxBytes and no larger than the characters after the
        dot can fill. */
    static bool isBoundedMemoryBlockBase64 (juce::StringRef text, size_t maxBytes);

    /** isBoundedMemoryBlockBase64, then juce::MemoryBlock::fromBase64Encoding. On failure the
        result is left empty. */
    static bool decodeMemoryBlockBase64 (juce::StringRef text, juce::MemoryBlock& result, size_t maxBytes);
};

} // namespace ZaVoz
