#pragma once

// Names that come from the file system are bytes, not text: archives and other systems leave
// names that are not UTF-8. JUCE sizes a string made from UTF-8 by decoding it and then copies
// the raw bytes, so such a name overruns the heap; it must never become a juce::String.
// Kept free of includes: JUCE's folder listing (a mended copy made at configure time) includes
// this file inside its own namespace.

namespace ZaVoz
{
/** True when the text up to its terminator is well-formed UTF-8: no overlong forms (C0 80 among
    them, which decodes to a terminator), no surrogates, nothing above U+10FFFF, no stray or
    missing continuation bytes. Only such text decodes to exactly as many bytes as it holds. */
inline bool isWellFormedUtf8 (const char* text) noexcept
{
    for (auto* s = reinterpret_cast<const unsigned char*> (text); *s != 0;)
    {
        const auto lead = *s++;

        if (lead < 0x80)
            continue;

        int numTrailing = 0;
        unsigned char low = 0x80, high = 0xbf; // the range allowed for the first trailing byte

        if (lead >= 0xc2 && lead <= 0xdf)       { numTrailing = 1; }
        else if (lead == 0xe0)                  { numTrailing = 2; low = 0xa0; }
        else if (lead == 0xed)                  { numTrailing = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  { numTrailing = 2; }
        else if (lead == 0xf0)                  { numTrailing = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  { numTrailing = 3; }
        else if (lead == 0xf4)                  { numTrailing = 3; high = 0x8f; }
        else                                    { return false; }

        for (int i = 0; i < numTrailing; ++i, ++s)
        {
            if (*s < low || *s > high) // also stops at the terminator
                return false;

            low = 0x80;
            high = 0xbf;
        }
    }

    return true;
}
} // namespace ZaVoz
