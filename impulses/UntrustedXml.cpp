/*
 * Checks XML text against byte limits and a narrow grammar before JUCE's parser sees it, and
 * parses it only when nothing was found. check tests size, emptiness, zero bytes and UTF-8, then
 * runs the scanner. parse calls check, reports its reason, strips a leading byte-order mark and
 * hands the rest to juce::parseXML. The scanner walks the bytes once in three stages (prolog,
 * document element, epilogue), advancing one shared position and keeping only the first failure
 * message with its byte offset. Several rules follow how JUCE's reader treats the same bytes.
 */
#include "impulses/UntrustedXml.h"

#include "impulses/ValueTreeValidator.h"
#include "impulses/WellFormedUtf8.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace ZaVoz
{
namespace
{
// The UTF-8 byte-order mark: the scanner starts after it, and parse removes it before building the
// string.
const char* const untrustedXmlByteOrderMark = "\xEF\xBB\xBF";

/** One pass over the text, without recursion: the names of the open elements are the only
    state that grows, and the depth limit bounds them. */
class UntrustedXmlScanner
{
public:
    // Views the caller's bytes without copying and keeps a reference to the limits, so both must
    // outlive the scanner.
    UntrustedXmlScanner (const char* data, size_t numBytes, const XmlTextLimits& l)
        : text (data, numBytes), limits (l)
    {
    }

    // Empty when the text is accepted, otherwise the first failure message; epilogue's result is
    // not needed because its failure is already in error.
    juce::String run()
    {
        if (startsWith (untrustedXmlByteOrderMark))
            pos = 3;

        if (prolog() && documentElement())
            epilogue();

        return error;
    }

private:
    std::string_view text;
    const XmlTextLimits& limits;
    size_t pos = 0;
    juce::String error;

    // Keeps the first message only, so a later fail cannot hide the first cause; returns false so
    // each rule can end with return fail(...).
    bool fail (const char* what)
    {
        if (error.isEmpty())
            error = juce::String (what) + " at byte " + juce::String ((juce::int64) pos);
        return false;
    }

    bool atEnd() const noexcept                         { return pos >= text.size(); }
    // check refuses zero bytes, so a 0 from peek always means the end of the text.
    char peek() const noexcept                          { return atEnd() ? 0 : text[pos]; }
    bool startsWith (std::string_view s) const noexcept { return text.compare (pos, s.size(), s) == 0; }

    static bool isSpace (char c) noexcept     { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Bytes of 0x80 and above never start or continue a name.
    static bool isNameStart (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
    static bool isNameChar (char c) noexcept  { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    bool skipSpace() noexcept
    {
        // Returns whether anything was skipped, which startTag needs to insist on space before
        // each attribute.
        const auto start = pos;
        while (! atEnd() && isSpace (text[pos]))
            ++pos;
        return pos != start;
    }

    // ASCII names only: JUCE's reader and ours then end a name at the same byte.
    bool name (std::string_view& result) noexcept
    {
        if (! isNameStart (peek()))
            return false;

        const auto start = pos;
        while (isNameChar (peek()))
            ++pos;

        result = text.substr (start, pos - start);
        return true;
    }

    bool skipPast (std::string_view terminator, const char* whatIfMissing)
    {
        // Leaves pos just after the terminator, or fails when none follows.
        const auto found = text.find (terminator, pos);
        if (found == std::string_view::npos)
            return fail (whatIfMissing);

        pos = found + terminator.size();
        return true;
    }

    // Found as JUCE finds it: the first "-->" after the opening "<!--".
    bool comment()
    {
        // Steps over "<!--" before searching, so "<!-->" is not closed by its own dashes and
        // fails.
        pos += 4;
        return skipPast ("-->", "unterminated comment");
    }

    bool processingInstruction (bool mayBeDeclaration)
    {
        // Steps over "<?". A target is required and compared with "xml" ignoring case (|0x20 turns
        // 'X' into 'x'). Only the first item of the prolog, white space before it allowed, may be
        // the declaration.
        pos += 2;
        std::string_view target;

        if (! name (target))
            return fail ("processing instruction without a target");

        const bool isDeclaration = target.size() == 3 && (target[0] | 0x20) == 'x'
                                   && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
        if (isDeclaration && ! mayBeDeclaration)
            return fail ("XML declaration after the start");

        // The target must be followed directly by "?>" or white space: "<?xmlfoo?>" reads as
        // target "xmlfoo", while "<?a/?>" fails.
        if (! startsWith ("?>") && ! isSpace (peek()))
            return fail ("malformed processing instruction");

        return skipPast ("?>", "unterminated processing instruction");
    }

    // White space, comments and processing instructions up to the document element. JUCE skips
    // processing instructions only here; inside an element one makes it loop for ever.
    bool prolog()
    {
        // first is true only on the first pass, so a declaration after a comment or another
        // instruction is refused.
        for (bool first = true;; first = false)
        {
            skipSpace();

            if (atEnd())
                return fail ("no document element");

            if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! processingInstruction (first))
                    return false;
            }
            else if (startsWith ("<!"))
            {
                return fail ("DOCTYPE or other declaration");
            }
            else if (peek() == '<')
            {
                // Returns at the '<' of the document element without consuming it.
                return true;
            }
            else
            {
                return fail ("text outside the document element");
            }
        }
    }

    // The predefined five, or a character reference to a real character within the digits
    // JUCE reads (it writes anything else into its strings as broken UTF-8).
    bool reference()
    {
        // The five predefined references are matched whole, including their ';'.
        for (const char* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        {
            if (startsWith (named))
            {
                pos += std::strlen (named);
                return true;
            }
        }

        if (! startsWith ("&#"))
            return fail ("entity reference other than the predefined ones");

        pos += 2;
        const bool hex = peek() == 'x';
        if (hex)
            ++pos;

        // Digit limits keep the value within 64 bits: 12 decimal digits stay below 10^12 and 8 hex
        // digits below 2^32.
        const int maxDigits = hex ? 8 : 12;
        std::uint64_t value = 0;
        int digits = 0;

        // Any non-digit, including a hex letter in a decimal reference, fails at once; the loop
        // stops at ';'.
        for (; ! atEnd() && text[pos] != ';'; ++pos, ++digits)
        {
            const char c = text[pos];
            int digit = -1;

            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;

            if (digit < 0 || digits >= maxDigits)
                return fail ("malformed character reference");

            value = value * (hex ? 16u : 10u) + (std::uint64_t) digit;
        }

        // The end of text before ';', or an empty "&#;", fails.
        if (atEnd() || digits == 0)
            return fail ("malformed character reference");

        ++pos;

        // Example: "&#65;" gives 65 and passes; "&#0;", "&#xD800;" and "&#x110000;" fail.
        if (value == 0 || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff)
            return fail ("character reference to no character");

        return true;
    }

    bool attributeValue()
    {
        // pos is at the opening quote; the value ends at the first matching quote, so the other
        // quote mark may appear inside.
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return fail ("attribute value without quotes");

        for (++pos;;)
        {
            if (atEnd())
                return fail ("unterminated attribute value");

            const char c = text[pos];

            if (c == quote)
            {
                ++pos;
                return true;
            }

            // '<' inside a value is refused and '&' must begin a valid reference; every other byte
            // is accepted as is.
            if (c == '<')
                return fail ("'<' in an attribute value");

            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++pos;
            }
        }
    }

    // "<name attributes>" or "<name attributes/>"; an element left open goes on the stack.
    /** What an open element holds so far. */
    struct Content
    {
        // Checked against UntrustedXml::maxChildrenPerElement by countChild.
        int children = 0;       // elements and CDATA sections
        bool text = false;      // characters other than white space, references, CDATA
        bool elements = false;
    };

    bool startTag (std::vector<std::string_view>& open, std::vector<Content>& contents)
    {
        // pos is at '<'. A self-closing tag returns without touching the stacks; an open one
        // pushes its name and an empty Content. Example: "<a b='1'c='2'>" fails at c because no
        // space came before it.
        ++pos;
        std::string_view tag;

        if (! name (tag))
            return fail ("element without a name");

        for (int attributes = 0;; ++attributes)
        {
            const bool spaced = skipSpace();

            if (startsWith ("/>"))
            {
                pos += 2;
                return true;
            }

            if (peek() == '>')
            {
                ++pos;
                open.push_back (tag);
                contents.push_back ({});
                return true;
            }

            std::string_view attribute;
            if (! spaced || ! name (attribute))
                return fail ("malformed start tag");

            // attributes counts those already read, so with a limit of N the (N+1)th attribute
            // fails.
            if (attributes >= UntrustedXml::maxAttributesPerElement)
                return fail ("too many attributes");

            // White space is allowed on both sides of '='.
            skipSpace();
            if (peek() != '=')
                return fail ("attribute without a value");
            ++pos;
            skipSpace();

            if (! attributeValue())
                return false;
        }
    }

    bool endTag (std::string_view expected)
    {
        // Steps over "</"; the name must equal the innermost open element, and white space may
        // come before '>'.
        pos += 2;
        std::string_view tag;

        if (! name (tag) || tag != expected)
            return fail ("end tag does not match its start tag");

        skipSpace();
        if (peek() != '>')
            return fail ("malformed end tag");

        ++pos;
        return true;
    }

    bool countChild (Content& content)
    {
        // Child elements and CDATA sections are counted together.
        if (++content.children > UntrustedXml::maxChildrenPerElement)
            return fail ("too many children in one element");
        return true;
    }

    // JUCE writes an element that follows text on one line through a null line ending (and its
    // properties file does so with every stored value it loads), so text and elements never
    // share a parent.
    bool addContent (Content& content, bool isText)
    {
        (isText ? content.text : content.elements) = true;

        // The flags only turn on, so text and an element in either order fail as soon as the
        // second kind appears.
        if (content.text && content.elements)
            return fail ("text and elements in one element");
        return true;
    }

    bool documentElement()
    {
        std::vector<std::string_view> open;    // names of the open elements, outermost first
        std::vector<Content> contents;         // what each of them holds so far

        // A depth limit below 1 refuses even the document element.
        if (limits.maxDepth < 1)
            return fail ("elements nested too deeply");

        if (! startTag (open, contents))
            return false;

        // 0 turns this limit off; pos counts from the start of the text, byte-order mark included,
        // and sits just after the root start tag's '>'.
        if (limits.rootStartTagWithinBytes != 0 && pos > limits.rootStartTagWithinBytes)
            return fail ("document element's start tag ends too late");

        // Runs until the document element closes; a self-closing root pushes nothing, so the loop
        // is skipped.
        while (! open.empty())
        {
            // Everything up to the next '<' or '&' is character data; white space alone never
            // counts as text.
            const auto next = text.find_first_of ("<&", pos);

            for (; pos < next && pos < text.size(); ++pos)
                if (! isSpace (text[pos]) && ! addContent (contents.back(), true))
                    return false;

            // With no further markup, the remaining non-space bytes have already been checked
            // above before this fails.
            if (next == std::string_view::npos)
                return fail ("element not closed");

            if (text[pos] == '&')
            {
                // A reference counts as text even when it stands for white space.
                if (! addContent (contents.back(), true) || ! reference())
                    return false;
            }
            else if (startsWith ("</"))
            {
                if (! endTag (open.back()))
                    return false;

                open.pop_back();
                contents.pop_back();
            }
            else if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                // A CDATA section counts both as a child and as text, and its content is skipped
                // unread.
                pos += 9;
                if (! countChild (contents.back()) || ! addContent (contents.back(), true)
                     || ! skipPast ("]]>", "unterminated CDATA section"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                return fail ("processing instruction inside the document element");
            }
            else if (startsWith ("<!"))
            {
                return fail ("declaration inside the document element");
            }
            else
            {
                if (! countChild (contents.back()) || ! addContent (contents.back(), false))
                    return false;

                // Example with maxDepth 2: the root makes open size 1, its child passes at size 1
                // and makes 2, and a grandchild is refused.
                if ((int) open.size() >= limits.maxDepth)
                    return fail ("elements nested too deeply");

                if (! startTag (open, contents))
                    return false;
            }
        }

        // pos now sits just after the document element's end.
        return true;
    }

    // Only white space and comments may follow the document element.
    bool epilogue()
    {
        for (;;)
        {
            // Only white space and comments may follow; anything else, even another element,
            // fails.
            skipSpace();

            if (atEnd())
                return true;

            if (! startsWith ("<!--"))
                return fail ("content after the document element");

            if (! comment())
                return false;
        }
    }
};

const char* untrustedXmlRawBytes (const juce::String& text, size_t& numBytes)
{
    // strlen measures the string's UTF-8 text up to its terminator.
    const auto* utf8 = text.toRawUTF8();
    numBytes = std::strlen (utf8);
    return utf8;
}
} // namespace

juce::String UntrustedXml::check (const void* data, size_t numBytes, const XmlTextLimits& limits)
{
    // Size is tested first so an oversized text is refused without being read; null data or zero
    // bytes then give "empty text".
    if (numBytes > limits.maxBytes)
        return "text larger than " + juce::String ((juce::int64) limits.maxBytes) + " bytes";

    if (data == nullptr || numBytes == 0)
        return "empty text";

    // JUCE's strings end at a zero byte: the parser would see less than was checked.
    if (std::memchr (data, 0, numBytes) != nullptr)
        return "zero byte in the text";

    // The scanner therefore only ever sees well-formed UTF-8.
    if (! isWellFormedUtf8 (static_cast<const char*> (data), static_cast<const char*> (data) + numBytes))
        return "text is not UTF-8";

    // The scanner's result is returned as is: empty means accepted.
    return UntrustedXmlScanner (static_cast<const char*> (data), numBytes, limits).run();
}

juce::String UntrustedXml::check (const juce::String& text, const XmlTextLimits& limits)
{
    size_t numBytes = 0;
    const auto* bytes = untrustedXmlRawBytes (text, numBytes);
    return check (bytes, numBytes, limits);
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const void* data, size_t numBytes, const XmlTextLimits& limits,
                                                       juce::String* reason)
{
    // reason receives the same text as check, which is empty on success.
    const auto refused = check (data, numBytes, limits);

    if (reason != nullptr)
        *reason = refused;

    if (refused.isNotEmpty())
        return {};

    // JUCE skips the byte-order mark of a file, but not of a string.
    auto* bytes = static_cast<const char*> (data);
    if (numBytes >= 3 && std::memcmp (bytes, untrustedXmlByteOrderMark, 3) == 0)
    {
        bytes += 3;
        numBytes -= 3;
    }

    // The text reaching parseXML is exactly the bytes that were checked, less any byte-order mark.
    return juce::parseXML (juce::String::fromUTF8 (bytes, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const juce::String& text, const XmlTextLimits& limits,
                                                       juce::String* reason)
{
    size_t numBytes = 0;
    const auto* bytes = untrustedXmlRawBytes (text, numBytes);
    return parse (bytes, numBytes, limits, reason);
}

} // namespace ZaVoz
