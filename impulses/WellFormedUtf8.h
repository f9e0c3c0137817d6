#pragma once

// Text from outside (file names, a host's strings, the environment, state blocks, impulse files)
// is bytes that may not be UTF-8. JUCE sizes a string made from UTF-8 by decoding it and keeps or
// copies the raw bytes, so text that is not well-formed is longer than JUCE thinks and overruns
// what it allocated. This is the one rule for what well-formed means here: no overlong forms (C0
// 80 among them, which decodes to a terminator), no surrogates, nothing above U+10FFFF, no stray
// or missing continuation bytes. Only such text decodes to exactly as many bytes as it holds.
// Kept free of includes: the mended copy of JUCE's core (cmake/PatchedCore.cmake) includes this
// file inside JUCE's own namespace.

namespace ZaVoz
{
/** The sequence that begins at p, which lies before end (with end null: text whose terminator
    lies at or after p). When it is well-formed, its length in bytes (1 to 4); otherwise minus
    the number of bytes that stand for one ill-formed character: the lead byte and the
    continuation bytes that were right so far (Unicode's "maximal subpart", at least 1). A
    terminator is never taken into a sequence. */
inline int utf8SequenceLength (const unsigned char* p, const unsigned char* end) noexcept
{
    const auto lead = *p;

    if (lead < 0x80)
        return 1;

    int numTrailing = 0;
    unsigned char low = 0x80, high = 0xbf; // the range allowed for the first trailing byte

    if (lead >= 0xc2 && lead <= 0xdf)       { numTrailing = 1; }
    else if (lead == 0xe0)                  { numTrailing = 2; low = 0xa0; }
    else if (lead == 0xed)                  { numTrailing = 2; high = 0x9f; }
    else if (lead >= 0xe1 && lead <= 0xef)  { numTrailing = 2; }
    else if (lead == 0xf0)                  { numTrailing = 3; low = 0x90; }
    else if (lead >= 0xf1 && lead <= 0xf3)  { numTrailing = 3; }
    else if (lead == 0xf4)                  { numTrailing = 3; high = 0x8f; }
    else                                    { return -1; }

    for (int i = 1; i <= numTrailing; ++i)
    {
        if (p + i == end || p[i] < low || p[i] > high) // the terminator is below every range
            return -i;

        low = 0x80;
        high = 0xbf;
    }

    return numTrailing + 1;
}

/** True when the bytes from begin to end are well-formed UTF-8 (a 0 byte counts as a character).
    Any thread. */
inline bool isWellFormedUtf8 (const char* begin, const char* end) noexcept
{
    auto* p = reinterpret_cast<const unsigned char*> (begin);
    auto* const last = reinterpret_cast<const unsigned char*> (end);

    while (p < last)
    {
        const auto n = utf8SequenceLength (p, last);

        if (n < 0)
            return false;

        p += n;
    }

    return true;
}

/** True when the text up to its terminator is well-formed UTF-8. Any thread. */
inline bool isWellFormedUtf8 (const char* text) noexcept
{
    for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0;)
    {
        const auto n = utf8SequenceLength (p, nullptr);

        if (n < 0)
            return false;

        p += n;
    }

    return true;
}
} // namespace ZaVoz
