#pragma once

// Numbers read back from a state block, a preset or the settings file, which may have been
// damaged or crafted: a stored double outside the target's range would make the conversion
// undefined, and JUCE's own text-to-int conversion can overflow on crafted digits.

#include <optional>

#include <juce_core/juce_core.h>

namespace ZaVoz
{
namespace StoredNumbers
{
/** The stored value as an int, truncated toward zero as a cast would (text read as a decimal
    number, a bool as 0 or 1), or nothing when it is not finite or lies outside int's range.
    Any thread. */
std::optional<int> toInt (const juce::var& value) noexcept;

/** The stored value narrowed to a float, or nothing for a finite value beyond float's range
    (which has no float to narrow to). Infinities and NaN pass through as they are. */
std::optional<float> toFloat (const juce::var& value) noexcept;

/** The same as toInt for a 64-bit integer; integer values convert exactly. */
std::optional<juce::int64> toInt64 (const juce::var& value) noexcept;
} // namespace StoredNumbers
} // namespace ZaVoz
