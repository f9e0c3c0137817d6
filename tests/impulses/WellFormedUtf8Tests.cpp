/*
 * Checks ZaVoz::isWellFormedUtf8 in both its terminated and byte-range forms against one table of
 * byte sequences. The test also checks that each juce::String conversion from the same bytes
 * yields exactly the listed text. Each Utf8Case pairs the bytes with the expected verdict and the
 * bytes a string built from them should hold. Results are compared as hex text, so a mismatch
 * prints byte values, not mangled characters.
 */
#include <gtest/gtest.h>

#include "impulses/WellFormedUtf8.h"

#include <juce_core/juce_core.h>

#include <string>

namespace
{
const std::string replacement = "\xef\xbf\xbd"; // U+FFFD

// A count of zero or less gives the empty string.
std::string repeated (const std::string& s, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += s;
    return result;
}

std::string bytesOf (const juce::String& s)
{
    // Takes exactly getNumBytesAsUTF8 bytes, so a string that holds more or fewer bytes than
    // expected shows up as a length difference.
    return std::string (s.toRawUTF8(), s.getNumBytesAsUTF8());
}

/** Bytes as the test output can show them. */
std::string hex (const std::string& bytes)
{
    return juce::String::toHexString (bytes.data(), (int) bytes.size()).toStdString();
}

struct Utf8Case
{
    const char* what;
    std::string bytes;    // no 0 byte inside
    bool wellFormed;
    std::string asString; // what a juce::String made of the bytes holds
};

// Overlong, surrogate and too-high forms become one replacement per byte, e.g. three for the
// three-byte overlong NUL. A sequence cut short becomes a single replacement before the byte that
// cut it.
const Utf8Case utf8Cases[] = {
    { "ASCII", "plain text", true, "plain text" },
    { "two-, three- and four-byte forms", "Caf\xc3\xa9 \xe2\x82\xac 1 \xf0\x9f\x8e\xb5", true, "Caf\xc3\xa9 \xe2\x82\xac 1 \xf0\x9f\x8e\xb5" },
    { "lowest three-byte form", "\xe0\xa0\x80", true, "\xe0\xa0\x80" },
    { "highest code point", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf" },
    { "overlong NUL", "\xc0\x80" + std::string (200, 'A'), false, repeated (replacement, 2) + std::string (200, 'A') },
    { "overlong A", "\xc1\x81", false, repeated (replacement, 2) },
    { "overlong three-byte NUL", "\xe0\x80\x80" "A", false, repeated (replacement, 3) + "A" },
    { "three-byte form cut short", "\xe2\x82" "A", false, replacement + "A" },
    { "four-byte form cut short", "\xf0\x9f\x8e" "A", false, replacement + "A" },
    { "stray continuation byte", "A\x80" "B", false, "A" + replacement + "B" },
    { "lead byte at the end", "A\xf0", false, "A" + replacement },
    { "four-byte form cut short at the end", "\xf0\x9f\x8e", false, replacement },
    { "surrogate", "\xed\xa0\x80", false, repeated (replacement, 3) },
    { "above U+10FFFF", "\xf4\x90\x80\x80", false, repeated (replacement, 4) },
    { "byte that begins nothing", "\xff" "A", false, replacement + "A" },
};
} // namespace

TEST (WellFormedUtf8, oneRuleForTerminatedTextAndForByteRanges)
{
    for (const auto& c : utf8Cases)
    {
        // The table has no 0 byte inside, so the terminated and range forms must give the same
        // verdict for every case.
        EXPECT_EQ (ZaVoz::isWellFormedUtf8 (c.bytes.c_str()), c.wellFormed) << c.what;
        EXPECT_EQ (ZaVoz::isWellFormedUtf8 (c.bytes.data(), c.bytes.data() + c.bytes.size()), c.wellFormed) << c.what;
    }

    // A byte range ends a sequence as a terminator does; a 0 byte inside a range is a character.
    const std::string cut = "\xe2\x82\xac";
    // Only the first two of three bytes are in the range, so the end of the range cuts the
    // sequence.
    EXPECT_FALSE (ZaVoz::isWellFormedUtf8 (cut.data(), cut.data() + 2));
    const std::string withZero ("A\0B", 3);
    EXPECT_TRUE (ZaVoz::isWellFormedUtf8 (withZero.data(), withZero.data() + withZero.size()));
}

// JUCE sized such a string by decoding it and copied the raw bytes past what it had allocated.
TEST (WellFormedUtf8, everyConversionIntoAStringHoldsWellFormedTextOfTheSizeItAllocated)
{
    // Five constructors and operator+= must all give the table's bytes, so no conversion path can
    // skip the check.
    for (const auto& c : utf8Cases)
    {
        const auto* text = c.bytes.c_str();
        const auto expected = hex (c.asString);

        EXPECT_EQ (hex (bytesOf (juce::String (juce::CharPointer_UTF8 (text)))), expected) << c.what;
        EXPECT_EQ (hex (bytesOf (juce::String::fromUTF8 (text))), expected) << c.what;
        EXPECT_EQ (hex (bytesOf (juce::String::fromUTF8 (text, (int) c.bytes.size()))), expected) << c.what;
        EXPECT_EQ (hex (bytesOf (juce::String (c.bytes))), expected) << c.what;
        EXPECT_EQ (hex (bytesOf (juce::String (juce::StringRef (text)))), expected) << c.what;

        juce::String appended ("x");
        appended += text;
        EXPECT_EQ (hex (bytesOf (appended)), hex ("x" + c.asString)) << c.what;

        // Whatever was replaced, the resulting string passes the same validity check.
        EXPECT_TRUE (ZaVoz::isWellFormedUtf8 (juce::String (juce::CharPointer_UTF8 (text)).toRawUTF8())) << c.what;
    }

    // A character limit counts each replaced part as one character.
    EXPECT_EQ (hex (bytesOf (juce::String (juce::CharPointer_UTF8 ("\xc0\x80" "AB"), 3))),
               hex (repeated (replacement, 2) + "A"));
    // A well-formed two-byte character counts as one character, so a limit of 2 keeps it and the
    // A.
    EXPECT_EQ (hex (bytesOf (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9" "AB"), 2))), hex ("\xc3\xa9" "A"));
}
