#include "processor/StoredNumbers.h"

#include <algorithm>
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

    enum class Range { inside, tooLarge, tooSmall };

    /** Of the text of a decimal number beyond double's range (as std::from_chars took it: an
        optional '-', digits with a point among them, an exponent): whether it is too large
        rather than too small. Out of range, the decimal exponent of its first significant digit
        lies far from 0, so its sign decides. */
    bool isTooLarge (const char* p, const char* end) noexcept
    {
        long long integerDigits = 0, zerosAfterPoint = 0; // significant ones; zeros before any
        bool afterPoint = false, significant = false;

        for (; p != end && *p != 'e' && *p != 'E'; ++p)
        {
            if (*p == '.')
                afterPoint = true;
            else if (*p >= '0' && *p <= '9')
            {
                significant = significant || *p != '0';

                if (significant && ! afterPoint)
                    ++integerDigits;
                else if (! significant && afterPoint)
                    ++zerosAfterPoint;
            }
        }

        long long exponent = 0;

        if (p != end && ++p != end)
        {
            const bool negative = *p == '-';
            if (*p == '-' || *p == '+')
                ++p;

            constexpr long long limit = 1000000000; // far beyond any double's exponent
            for (; p != end && *p >= '0' && *p <= '9'; ++p)
                exponent = std::min (limit, exponent * 10 + (*p - '0'));

            exponent = negative ? -exponent : exponent;
        }

        return (integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1)) + exponent > 0;
    }

    /** The number at the start of the text, after blanks and a '+' (JUCE's readers take both):
        0 when it begins with none. A value beyond double's range gives the infinity of its sign
        when too large and 0 when too small, with the range it left. The standard parser reports
        such a value, where JUCE's overflows its exponent; it is also independent of the locale. */
    double readNumber (const juce::String& text, Range& range) noexcept
    {
        range = Range::inside;
        const char* end = text.toRawUTF8() + text.getNumBytesAsUTF8();
        const char* p = skipBlanks (text.toRawUTF8(), end);

        if (p != end && *p == '+' && ++p != end && *p == '-')
            return 0.0;

        double d = 0.0;
        const auto result = std::from_chars (p, end, d);

        if (result.ec == std::errc::result_out_of_range)
        {
            if (! isTooLarge (p, result.ptr))
            {
                range = Range::tooSmall;
                return 0.0;
            }

            range = Range::tooLarge;
            return std::copysign (std::numeric_limits<double>::infinity(), *p == '-' ? -1.0 : 1.0);
        }

        return result.ec == std::errc() ? d : 0.0;
    }
} // namespace

std::optional<double> StoredNumbers::toDouble (const juce::var& value) noexcept
{
    if (! value.isString())
        return (double) value;

    Range range;
    const auto d = readNumber (value.toString(), range);

    if (range != Range::inside)
        return std::nullopt;

    return d;
}

double StoredNumbers::readTypedNumber (const juce::String& text) noexcept
{
    Range range;
    return readNumber (text, range);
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
