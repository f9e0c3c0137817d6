#include "ui/presets/NaturalOrder.h"

namespace ZaVoz
{
namespace
{
/** An ASCII character that is neither a digit nor a blank: one step of the natural comparison. */
bool isPlainAsciiStep (char c) noexcept
{
    const auto u = (unsigned char) c;
    return u > 0 && u < 0x80 && ! (u >= '0' && u <= '9') && ! (u == ' ' || (u >= 9 && u <= 13));
}

/** The steps of JUCE's natural comparison from s1 and s2 on. Not atStart: the texts are the
    rest of two texts whose equal start the comparison has already passed. */
int compareNaturallyFrom (juce::CharPointer_UTF8 s1, juce::CharPointer_UTF8 s2, bool atStart) noexcept
{
    using Characters = juce::CharacterFunctions;

    const auto isSpace = [] (juce::juce_wchar c)
    {
        return c < 0x80 ? (c == ' ' || (c >= 9 && c <= 13)) : Characters::isWhitespace (c);
    };
    const auto isDigit = [] (juce::juce_wchar c) { return c < 0x80 ? (c >= '0' && c <= '9') : Characters::isDigit (c); };
    const auto skipSpace = [&isSpace] (juce::CharPointer_UTF8& s)
    {
        while (isSpace (*s))
            ++s;
    };

    // Digit runs: by value when neither starts with 0, else digit by digit from the left.
    const auto compareRight = [&isDigit] (juce::CharPointer_UTF8 d1, juce::CharPointer_UTF8 d2)
    {
        for (int bias = 0;;)
        {
            const auto c1 = d1.getAndAdvance(), c2 = d2.getAndAdvance();

            if (! (isDigit (c1) || isDigit (c2)))   return bias;
            if (! isDigit (c1))                     return -1;
            if (! isDigit (c2))                     return 1;

            if (c1 != c2 && bias == 0)
                bias = c1 < c2 ? -1 : 1;
        }
    };

    const auto compareLeft = [&isDigit] (juce::CharPointer_UTF8 d1, juce::CharPointer_UTF8 d2)
    {
        for (;;)
        {
            const auto c1 = d1.getAndAdvance(), c2 = d2.getAndAdvance();

            if (! (isDigit (c1) || isDigit (c2)))   return 0;
            if (! isDigit (c1))                     return -1;
            if (! isDigit (c2))                     return 1;
            if (c1 != c2)                           return c1 < c2 ? -1 : 1;
        }
    };

    for (bool firstLoop = atStart;; firstLoop = false)
    {
        const bool hasSpace1 = isSpace (*s1), hasSpace2 = isSpace (*s2);

        if (! firstLoop && hasSpace1 != hasSpace2)
        {
            if (s1.isEmpty())  return -1;
            if (s2.isEmpty())  return 1;

            return hasSpace2 ? 1 : -1;
        }

        if (hasSpace1)  skipSpace (s1);
        if (hasSpace2)  skipSpace (s2);

        if (s1.isDigit() && s2.isDigit())
            if (const int result = (*s1 == '0' || *s2 == '0') ? compareLeft (s1, s2) : compareRight (s1, s2); result != 0)
                return result;

        auto c1 = s1.getAndAdvance(), c2 = s2.getAndAdvance();

        if (c1 != c2)
        {
            c1 = Characters::toUpperCase (c1);
            c2 = Characters::toUpperCase (c2);
        }

        if (c1 == c2)
        {
            if (c1 == 0)
                return 0;

            continue;
        }

        const bool isAlphaNum1 = Characters::isLetterOrDigit (c1), isAlphaNum2 = Characters::isLetterOrDigit (c2);

        if (isAlphaNum2 && ! isAlphaNum1) return -1;
        if (isAlphaNum1 && ! isAlphaNum2) return 1;

        return c1 < c2 ? -1 : 1;
    }
}
} // namespace

int compareNaturally (const char* a, const char* b) noexcept
{
    size_t common = 0;
    while (a[common] != 0 && a[common] == b[common])
        ++common;

    // Through the equal start, JUCE's comparison finds nothing, and after an ASCII character that
    // is no digit and no blank it stands at the same place in both texts (a digit or blank run,
    // or a character of several bytes, is taken as one step): it may start there.
    auto start = common;
    while (start > 0 && ! isPlainAsciiStep (a[start - 1]))
        --start;

    return compareNaturallyFrom (juce::CharPointer_UTF8 (a + start), juce::CharPointer_UTF8 (b + start), start == 0);
}
} // namespace ZaVoz
