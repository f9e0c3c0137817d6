/*
 * Checks the embedded standard skin in two ways. The first test reads it byte by byte: its size,
 * its line ends, and its opening and closing text. The second parses it as XML and checks that the
 * single Colours element lists exactly the rows of StandardSkinTable, in table order, each with
 * the same four attributes in the same order. Adding or reordering a colour therefore means
 * changing the skin text, the size and the line count, and the table together.
 */
#include <gtest/gtest.h>

#include "tests/ui/skins/StandardSkinTable.h"
#include "ui/skins/StandardSkin.h"

using ZaVoz::StandardSkin;

TEST (StandardSkin, textHasTheWriterLayoutWithCrLfLineEnds)
{
    // ASSERT rather than EXPECT, because the string below is built from this size; any edit to the
    // skin text changes it.
    ASSERT_EQ (StandardSkin::getSize(), 9175);

    const std::string text (StandardSkin::getData(), (size_t) StandardSkin::getSize());

    int crLf = 0, bareLf = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            (i > 0 && text[i - 1] == '\r' ? crLf : bareLf)++;

    EXPECT_EQ (crLf, 151);
    EXPECT_EQ (bareLf, 0);
    // rfind started at position 0 can only match at the very start, so this is a prefix test that
    // yields 0 on a match and npos otherwise.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Skin name=\"cool2 2\">\r\n", 0), 0u);
    const std::string ending ("</Colours>\r\n</Skin>\r\n");
    EXPECT_EQ (text.substr (text.size() - ending.size()), ending);
}

TEST (StandardSkin, textCarriesExactlyTheStandardColoursInRegistrationOrder)
{
    const auto xml = juce::parseXML (StandardSkin::getText());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Skin"));
    EXPECT_EQ (xml->getStringAttribute ("name"), "cool2 2");
    ASSERT_EQ (xml->getNumChildElements(), 1);

    const auto* colours = xml->getChildByName ("Colours");
    ASSERT_NE (colours, nullptr);
    ASSERT_EQ (colours->getNumChildElements(), (int) std::size (StandardSkinTable::rows));

    int index = 0;
    for (auto* c : colours->getChildIterator())
    {
        const auto& expected = StandardSkinTable::rows[index++];
        SCOPED_TRACE (expected.id);
        EXPECT_TRUE (c->hasTagName ("c"));
        ASSERT_EQ (c->getNumAttributes(), 4);
        EXPECT_EQ (c->getAttributeName (0), "id");
        EXPECT_EQ (c->getAttributeName (1), "colour");
        EXPECT_EQ (c->getAttributeName (2), "colourInitialized");
        EXPECT_EQ (c->getAttributeName (3), "group");
        EXPECT_EQ (c->getStringAttribute ("id"), expected.id);
        // The colour attribute is the table's ARGB value as lowercase hex padded to 8 digits, so a
        // value with a leading zero byte still has all 8 digits.
        EXPECT_EQ (c->getStringAttribute ("colour"), juce::String::toHexString ((int) expected.argb).paddedLeft ('0', 8));
        EXPECT_EQ (c->getStringAttribute ("colourInitialized"), expected.colourInitialized ? "1" : "0");
        EXPECT_EQ (c->getStringAttribute ("group"), expected.group);
    }
}
