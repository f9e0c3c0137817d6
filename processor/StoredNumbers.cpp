#include "processor/StoredNumbers.h"

#include <cmath>
#include <limits>

namespace ZaVoz
{
std::optional<int> StoredNumbers::toInt (const juce::var& value) noexcept
{
    // Every int and every value of a smaller type is exact as a double; text goes through
    // JUCE's double parser, whose result is checked like any stored double.
    const double d = (double) value;

    // Truncation keeps any value above min - 1 and below max + 1 inside the range.
    if (! (d > (double) std::numeric_limits<int>::min() - 1.0 && d < (double) std::numeric_limits<int>::max() + 1.0))
        return std::nullopt;

    return (int) d;
}

std::optional<float> StoredNumbers::toFloat (const juce::var& value) noexcept
{
    const double d = (double) value;

    if (std::isfinite (d) && std::abs (d) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return (float) d;
}

std::optional<juce::int64> StoredNumbers::toInt64 (const juce::var& value) noexcept
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    // 2^63 is exact as a double; no double lies between -2^63 - 1 and -2^63.
    constexpr double limit = 9223372036854775808.0;
    const double d = (double) value;

    if (! (d >= -limit && d < limit))
        return std::nullopt;

    return (juce::int64) d;
}
} // namespace ZaVoz
