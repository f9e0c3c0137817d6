#pragma once

// The one gate every XML text from outside passes before JUCE's XML parser sees it (the settings
// file, the stored skin appearance, legacy impulse headers). JUCE's parser trusts its input: it
// loops for ever on a processing instruction inside an element, steps past the end of the text
// on a malformed UTF-8 byte, expands DTD entities recursively until the stack overflows, writes
// out-of-range character references as broken UTF-8, and recurses once per element. The gate
// accepts only plain well-formed XML that JUCE reads exactly: strict UTF-8, an optional
// declaration, comments and processing instructions before the document element, no DOCTYPE,
// elements with quoted attributes and matching end tags holding either elements or text and CDATA
// (JUCE cannot write mixed content on one line), the five predefined entity references and
// character references of real characters, within the limits given.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace ZaVoz
{

/** Bounds on one kind of XML text. */
struct XmlTextLimits
{
    size_t maxBytes = 4 * 1024 * 1024;
    int maxDepth = 64;                  // nesting of elements; JUCE's parser recurses per level

    /** When not 0, the document element's start tag must end within this many bytes of the
        start. JUCE reads a file's document element from the file's first 8 KiB before it reads
        the whole file, and must not meet that cut inside the text it walks. */
    size_t rootStartTagWithinBytes = 0;
};

class UntrustedXml
{
public:
    /** Bounds that no text of ours comes near, against work that grows with their square in
        JUCE's readers (attribute lookup, settings key lookup). */
    static constexpr int maxAttributesPerElement = 64;
    static constexpr int maxChildrenPerElement = 4096;

    /** Empty when the bytes (UTF-8, a leading byte-order mark allowed) may be handed to JUCE's
        XML parser; otherwise why not, with the byte offset. Any thread; allocates only the
        element name stack. */
    static juce::String check (const void* data, size_t numBytes, const XmlTextLimits& limits);
    static juce::String check (const juce::String& text, const XmlTextLimits& limits);

    /** check, then juce::parseXML. Null when refused (reason, when given, says why) or when the
        text holds no document element. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, const XmlTextLimits& limits,
                                                    juce::String* reason = nullptr);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const XmlTextLimits& limits,
                                                    juce::String* reason = nullptr);
};

} // namespace ZaVoz
