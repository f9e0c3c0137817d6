/*
 * Checks UntrustedXml, the gate that screens XML text before JUCE's parser sees it. check returns
 * an empty string when the text passes and a reason naming a byte offset when it does not; parse
 * returns nothing for refused text and an element tree otherwise. XmlTextLimits narrows the gate
 * per call through maxDepth, maxBytes and rootStartTagWithinBytes. The tests cover inputs that
 * must be refused, plain XML that must read back exactly, and everything JUCE's own writer
 * produces.
 */
#include <gtest/gtest.h>

#include "impulses/UntrustedXml.h"
#include "ui/skins/StandardSkin.h"

#include <string>

using namespace ZaVoz;

namespace
{
// Repeats a piece to build attribute and child lists past the gate's limits.
std::string untrustedXmlRepeated (const std::string& piece, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

// Passes the std::string's length explicitly, so texts with embedded zero bytes are checked in
// full rather than cut at the first zero.
juce::String untrustedXmlCheck (const std::string& text, const XmlTextLimits& limits = {})
{
    return UntrustedXml::check (text.data(), text.size(), limits);
}
} // namespace

TEST (UntrustedXml, refusesWhatWouldSendJuceParserAstray)
{
    XmlTextLimits shallow;
    // Allows three levels, so the four nested elements a, b, c and d go one level too deep.
    shallow.maxDepth = 3;
    XmlTextLimits small;
    // The 16-byte cap is smaller than the 23-byte text of the "larger than allowed" case.
    small.maxBytes = 16;
    XmlTextLimits fileLike;
    // The document element must start within a file's first 8192 bytes. In the refused case below
    // it starts at byte 8197 (4 + 8190 + 3); in the accepting test it starts at 8007.
    fileLike.rootStartTagWithinBytes = 8192;

    struct Case { const char* what; std::string text; XmlTextLimits limits; };
    // Every case is refused by check and by parse alike, with the default limits unless it names
    // one of the three above.
    const Case cases[] = {
        // Inputs that hung or crashed the product through its settings file.
        { "processing instruction inside an element (JUCE loops)", "<PROPERTIES>=<?-\"?>=\n", {} },
        { "invalid UTF-8 lead byte (JUCE reads past the end)", "<PROPERTIES>E\xff", {} },
        { "invalid UTF-8 lead byte after a bare declaration", "<?<?xml>\xff", {} },
        { "recursive DTD entity (stack overflow)",
          "<!DOCTYPE x [<!ENTITY a \"&xa;\">]><PROPERTIES><VALUE name=\"k\" val=\"&a;\"/></PROPERTIES>", {} },

        // Encoding.
        { "truncated multi-byte character", "<a>\xc3</a>", {} },
        { "overlong encoding", "<a>\xc0\xaf</a>", {} },
        { "UTF-16 with its byte-order mark", std::string ("\xff\xfe<\0a\0/\0>\0", 10), {} },
        { "zero byte", std::string ("<a/>\0<b>", 8), {} },
        { "empty", "", {} },
        { "white space only", " \r\n\t", {} },

        // Character and entity references JUCE would read wrongly.
        { "undeclared entity", "<a v=\"&foo;\"/>", {} },
        { "predefined entity in the wrong case", "<a v=\"&AMP;\"/>", {} },
        { "bare ampersand", "<a>fish & chips</a>", {} },
        { "hex reference cut by the quote", "<a v=\"&#x\"/>", {} },
        { "hex reference without digits", "<a>&#x;</a>", {} },
        { "decimal reference with a letter", "<a v=\"&#12a;\"/>", {} },
        { "reference to U+0000", "<a v=\"&#0;\"/>", {} },
        { "reference to a surrogate", "<a v=\"&#xD800;\"/>", {} },
        { "reference beyond U+10FFFF", "<a v=\"&#x110000;\"/>", {} },
        { "reference JUCE narrows to 32 bits", "<a v=\"&#4294967361;\"/>", {} },
        { "more hex digits than JUCE reads", "<a v=\"&#x000000041;\"/>", {} },
        { "more decimal digits than JUCE reads", "<a v=\"&#0000000000065;\"/>", {} },
        { "unterminated reference", "<a v=\"&#65\"/>", {} },

        // Markup JUCE skips in places the gate does not.
        { "processing instruction after the document element", "<a/><?pi x?>", {} },
        { "XML declaration after other markup", "<!-- c --><?xml version=\"1.0\"?><a/>", {} },
        { "DOCTYPE without entities", "<!DOCTYPE a><a/>", {} },
        { "declaration inside an element", "<a><!ELEMENT b ANY></a>", {} },
        { "comment inside a start tag", "<a <!-- c --> b=\"1\"/>", {} },

        // Text beside elements: JUCE writes an element that follows text on one line through a
        // null line ending, as its properties file does with every value it loads (found by
        // fuzzing the settings file).
        { "text before an element", "<a>t<b><c/></b></a>", {} },
        { "element before text", "<a><b/>t</a>", {} },
        { "CDATA beside an element", "<a><![CDATA[x]]><b/></a>", {} },
        { "reference beside an element", "<a><b/>&amp;</a>", {} },

        // Shape.
        { "unclosed element", "<a><b></b>", {} },
        { "mismatched end tag", "<a></b>", {} },
        { "unquoted attribute", "<a b=1/>", {} },
        { "'<' in an attribute value", "<a b=\"<\"/>", {} },
        { "attributes not separated", "<a b=\"1\"c=\"2\"/>", {} },
        { "space after '<'", "< a/>", {} },
        { "name starting with a digit", "<1a/>", {} },
        { "non-ASCII name", "<\xc3\xa9/>", {} },
        { "text after the document element", "<a/>trailing", {} },
        { "two document elements", "<a/><b/>", {} },
        { "unterminated comment", "<a><!-- x</a>", {} },
        { "unterminated CDATA", "<a><![CDATA[x</a>", {} },
        { "unterminated processing instruction", "<?pi x <a/>", {} },

        // Limits.
        { "nested deeper than allowed", "<a><b><c><d/></c></b></a>", shallow },
        { "larger than allowed", "<a>0123456789abcdef</a>", small },
        { "too many attributes", "<a" + untrustedXmlRepeated (" x=\"\"", 1) + untrustedXmlRepeated (" y=\"\"", 64) + "/>", {} },
        { "too many children", "<a>" + untrustedXmlRepeated ("<b/>", UntrustedXml::maxChildrenPerElement + 1) + "</a>", {} },
        { "document element of a file starting after 8 KiB",
          "<!--" + std::string (8190, 'x') + "--><PROPERTIES/>", fileLike },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A refusal always comes with a non-empty reason.
        EXPECT_TRUE (untrustedXmlCheck (c.text, c.limits).isNotEmpty());
        EXPECT_EQ (UntrustedXml::parse (c.text.data(), c.text.size(), c.limits), nullptr);
    }

    // The reason names the offset.
    EXPECT_EQ (untrustedXmlCheck ("<PROPERTIES>=<?-\"?>=\n"), "processing instruction inside the document element at byte 13");
}

TEST (UntrustedXml, acceptsPlainXmlAndJuceReadsItExactly)
{
    // A byte-order mark, declaration, prolog comment and processing instruction, every predefined
    // entity, decimal and hex references, a raw '>' and apostrophe in values, spaces around '=',
    // and a comment and CDATA inside text.
    const std::string text =
        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- prolog --><?app some data?>\n"
        "<Root a=\"&amp; &lt; &gt; &quot; &apos;\" b='&#x41;&#233;&#128512;&#10;' c=\"\xc3\xa9 > ' \">\n"
        "  <Child/><Child x = \"1\" ></Child >\n  <Text>text &amp; more<!-- inside --><![CDATA[<raw & text>]]></Text>\n"
        "</Root>\n<!-- epilogue -->\n";

    EXPECT_EQ (untrustedXmlCheck (text), "");

    const auto xml = UntrustedXml::parse (text.data(), text.size(), {});
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Root");
    // The five predefined entities decode to their characters, in order, separated by spaces.
    EXPECT_EQ (xml->getStringAttribute ("a"), "& < > \" '");
    EXPECT_EQ (xml->getStringAttribute ("b"), juce::String::fromUTF8 ("A\xc3\xa9\xf0\x9f\x98\x80\n"));
    EXPECT_EQ (xml->getStringAttribute ("c"), juce::String::fromUTF8 ("\xc3\xa9 > ' "));
    // Only elements count as children: the two Child elements and Text.
    EXPECT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (1)->getIntAttribute ("x"), 1);
    // The inner comment is dropped, while the CDATA is kept verbatim and joined to the text before
    // it.
    EXPECT_EQ (xml->getChildElement (2)->getAllSubText(), "text & more<raw & text>");

    // The same through a string, and a self-closing document element within a file's first 8 KiB.
    EXPECT_NE (UntrustedXml::parse (juce::String::fromUTF8 (text.c_str()), {}), nullptr);
    XmlTextLimits fileLike;
    fileLike.rootStartTagWithinBytes = 8192;
    // The same layout as the refused file-like case, but 190 bytes shorter, so the document
    // element starts in time.
    EXPECT_EQ (untrustedXmlCheck ("<!--" + std::string (8000, 'x') + "--><PROPERTIES/>", fileLike), "");
}

TEST (UntrustedXml, whatJuceWritesPassesAndReadsBackUnchanged)
{
    // Values as users and the product may store them: every escape JUCE's writer uses.
    const juce::String values[] = {
        "plain", "", "a & b < c > d \"e\" 'f'", "line\nbreak\r\ttab", juce::String::charToString (1) + "control",
        juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd"), "<CurrentState><Skin/></CurrentState>",
    };

    // Every value goes in twice, once as an attribute and once as element text, so both of JUCE's
    // escaping paths are checked.
    juce::XmlElement root ("PROPERTIES");
    for (int i = 0; i < juce::numElementsInArray (values); ++i)
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", "key" + juce::String (i));
        value->setAttribute ("val", values[i]);
        value->createNewChildElement ("Text")->addTextElement (values[i]);
    }

    const auto text = root.toString();
    // The juce::String overload of check is used here, on text JUCE itself wrote.
    EXPECT_EQ (UntrustedXml::check (text, {}), "");

    const auto back = UntrustedXml::parse (text, {});
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->getNumChildElements(), juce::numElementsInArray (values));
    for (int i = 0; i < juce::numElementsInArray (values); ++i)
    {
        SCOPED_TRACE (i);
        // Attribute values must come back unchanged, control character and non-ASCII text
        // included.
        EXPECT_EQ (back->getChildElement (i)->getStringAttribute ("val"), values[i]);
        EXPECT_EQ (back->getChildElement (i)->getChildElement (0)->getAllSubText(),
                   values[i].replace ("\r", "\n"));   // JUCE's reader turns a CR in text into LF
    }

    // The product's own skin text.
    EXPECT_EQ (UntrustedXml::check (StandardSkin::getText(), {}), "");
}
