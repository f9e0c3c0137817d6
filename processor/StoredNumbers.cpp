#include "processor/StoredNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ZaVoz
{
namespace
{
    /** The blanks JUCE's readers skip before a number. */
    bool isBlank (char c) noexcept
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    const char* skipBlanks (const char* p, const char* end) noexcept
    {
        while (p != end && isBlank (*p))
            ++p;

        return p;
    }

    /** The text between first and last is the ASCII word, ignoring case. */
    bool isWord (const char* first, const char* last, const char* word) noexcept
    {
        for (; first != last; ++first, ++word)
            if (*word == 0 || (*first | 0x20) != *word)
                return false;

        return *word == 0;
    }
}

std::optional<double> StoredNumbers::toDouble (const juce::var& value) noexcept
{
    if (! value.isString())
        return (double) value;

    // The standard parser reports a value beyond double's range, where JUCE's would overflow its
    // exponent; it is also independent of the locale. It takes no blanks and no '+' sign.
    const auto text = value.toString();
    const char* end = text.toRawUTF8() + text.getNumBytesAsUTF8();
    const char* p = skipBlanks (text.toRawUTF8(), end);

    if (p != end && *p == '+' && ++p != end && *p == '-')
        return 0.0;

    double d = 0.0;
    const auto result = std::from_chars (p, end, d);

    if (result.ec == std::errc::result_out_of_range)
        return std::nullopt;

    return result.ec == std::errc() ? d : 0.0;
}

std::optional<int> StoredNumbers::toInt (const juce::var& value) noexcept
{
    // Every int and every value of a smaller type is exact as a double.
    const auto d = toDouble (value);

    // Truncation keeps any value above min - 1 and below max + 1 inside the range.
    if (! (d.has_value() && *d > (double) std::numeric_limits<int>::min() - 1.0
             && *d < (double) std::numeric_limits<int>::max() + 1.0))
        return std::nullopt;

    return (int) *d;
}

std::optional<float> StoredNumbers::toFloat (const juce::var& value) noexcept
{
    const auto d = toDouble (value);

    if (! d.has_value() || (std::isfinite (*d) && std::abs (*d) > (double) std::numeric_limits<float>::max()))
        return std::nullopt;

    return (float) *d;
}

std::optional<juce::int64> StoredNumbers::toInt64 (const juce::var& value) noexcept
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    // 2^63 is exact as a double; no double lies between -2^63 - 1 and -2^63.
    constexpr double limit = 9223372036854775808.0;
    const auto d = toDouble (value);

    if (! (d.has_value() && *d >= -limit && *d < limit))
        return std::nullopt;

    return (juce::int64) *d;
}

bool StoredNumbers::toBool (const juce::var& value) noexcept
{
    if (! value.isString())
        return (bool) value;

    const auto text = value.toString();
    const char* end = text.toRawUTF8() + text.getNumBytesAsUTF8();
    const char* first = skipBlanks (text.toRawUTF8(), end);

    // JUCE reads the leading integer and tests it for zero; its sum wraps round ("4294967296"
    // reads as 0), so the digits themselves are looked at.
    const char* p = first != end && *first == '-' ? first + 1 : first;

    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        if (*p != '0')
            return true;

    const char* last = end;
    while (last != first && isBlank (last[-1]))
        --last;

    return isWord (first, last, "true") || isWord (first, last, "yes");
}
} // namespace ZaVoz
