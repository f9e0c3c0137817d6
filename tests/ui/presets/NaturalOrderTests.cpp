#include <gtest/gtest.h>

#include "ui/presets/NaturalOrder.h"

#include <iterator>

// The natural order must be JUCE's own, pair for pair: the preset list's order depends on it.
TEST (NaturalOrder, agreesWithJucesNaturalComparisonOnEveryPair)
{
    // Texts made of the pieces the order treats apart: letters in either case, digit runs with
    // and without leading zeros, blank runs (also at the start and end), signs, characters of
    // several bytes (a no-break and an ideographic space, a superscript two, accented letters).
    const char* pieces[] = { "a", "A", "b", "Z", "0", "00", "01", "1", "2", "9", "10", "100", "007", " ", "  ", "\t",
                             "-", "_", ".", "(", "\xc3\xa9", "\xc3\x89", "\xc2\xa0", "\xe3\x80\x80", "\xc2\xb2" };

    juce::Random random (2026);
    juce::StringArray texts { "", " ", "a", "A" };

    while (texts.size() < 400)
    {
        juce::String text;
        for (int n = 1 + random.nextInt (5); --n >= 0;)
            text << juce::String::fromUTF8 (pieces[random.nextInt ((int) std::size (pieces))]);
        texts.add (text);
    }

    for (const auto& a : texts)
        for (const auto& b : texts)
            ASSERT_EQ (ZaVoz::compareNaturally (a.toRawUTF8(), b.toRawUTF8()), a.compareNatural (b, false))
                << "\"" << a << "\" | \"" << b << "\"";
}
