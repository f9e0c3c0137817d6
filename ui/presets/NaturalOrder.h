#pragma once

// The preset list sorts thousands of names by JUCE's natural order on the message thread.
// juce::String::compareNatural asks the C library to classify every character of both texts
// from their start; this takes the same steps, classifying ASCII itself, and starts where the
// texts begin to differ.

#include <juce_core/juce_core.h>

namespace ZaVoz
{
/** juce::String::compareNatural (a, b, false) of two 0-terminated, well-formed UTF-8 texts, as
    JUCE takes it step by step: blank runs skipped, digit runs compared by value (digit by digit
    from the left when one starts with 0), letters without regard to case, other characters
    before letters and digits; -1, 0 or 1. Any thread. */
int compareNaturally (const char* a, const char* b) noexcept;
} // namespace ZaVoz
