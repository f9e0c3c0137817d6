#pragma once

// Numbers read back from a state block, a preset or the settings file, which may have been
// damaged or crafted: a stored double outside the target's range would make the conversion
// undefined, and JUCE's own text-to-number conversions overflow on crafted digits (a huge
// exponent reads as a small value, long digits wrap round).

#include <optional>

#include <juce_core/juce_core.h>

namespace ZaVoz
{
namespace StoredNumbers
{
/** The stored value as a double; other types convert as a cast would. Text is read as JUCE
    writes numbers ("0.1", "1e+300", "inf", "-inf", "nan"), after any blanks and a '+' or '-';
    text that does not begin with a number reads as 0, and text whose value lies beyond double's
    range (too large, or too small to tell from zero) is refused. Infinities and NaN pass
    through as they are. Any thread. */
std::optional<double> toDouble (const juce::var& value) noexcept;

/** A number a host or the user typed as text, read as toDouble reads text, except that a value
    beyond double's range reads as the infinity of its sign and one too small to tell from zero
    as zero: never as some other value, as JUCE's reader gives ("1e4294967297" reads as 10
    there). Any thread. */
double readTypedNumber (const juce::String& text) noexcept;

/** The stored value as an int, truncated toward zero as a cast would (text read as by
    toDouble, a bool as 0 or 1), or nothing when it is not finite or lies outside int's range.
    Any thread. */
std::optional<int> toInt (const juce::var& value) noexcept;

/** The stored value narrowed to a float, or nothing for a finite value beyond float's range
    (which has no float to narrow to). Infinities and NaN pass through as they are. */
std::optional<float> toFloat (const juce::var& value) noexcept;

/** The same as toInt for a 64-bit integer; integer values convert exactly. */
std::optional<juce::int64> toInt64 (const juce::var& value) noexcept;

/** The stored value as a bool, as JUCE reads one but without its integer wrapping round: text
    is true when it is "true" or "yes" (any case, blanks around it) or when it begins, after
    blanks and an optional '-', with digits that are not all zeros; other types convert as a
    cast would. Any thread. */
bool toBool (const juce::var& value) noexcept;
} // namespace StoredNumbers
} // namespace ZaVoz
