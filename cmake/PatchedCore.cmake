# JUCE's core is compiled from a copy of its juce_core module, made at configure time, with mends
# of our own. JUCE 7.0.5 makes a String from UTF-8 by sizing it from the decoded text and then
# copying the raw bytes (and keeps raw bytes where it copies a known length). Bytes that are not
# well-formed UTF-8 (an overlong form such as C0 80 decodes to a terminator; a cut-short or stray
# byte decodes shorter than it is) then overrun the heap. Such bytes reach it from outside: file
# names from archives and other systems, a host's strings (parameter text, program names), the
# environment (HOME and the XDG variables).
# - Everywhere: every conversion of UTF-8 into a String replaces each ill-formed part by U+FFFD,
#   so a String holds exactly what was allocated for it, and only well-formed UTF-8.
# - Linux: every folder listing (DirectoryIterator, RangedDirectoryIterator, findChildFiles, the
#   file tree's listing) skips an entry whose name is not well-formed: no String can name that
#   file faithfully (a replaced name could even alias another file), so nothing could open, show
#   or delete it correctly anyway.
# The rule for well-formed is impulses/WellFormedUtf8.h, which the mended files include inside
# JUCE's namespace. Configuration stops if a mend no longer applies to this JUCE.

include(${CMAKE_CURRENT_LIST_DIR}/TextMends.cmake)

set(_zep2_string_file "text/juce_String.cpp")
zep2_read_juce_module_file(juce_core "${_zep2_string_file}" _zep2_string_text _zep2_string_source)

# 1. The project's rule for well-formed UTF-8.
zep2_mend_text(_zep2_string_text "${_zep2_string_source}"
"namespace juce
{
"
"namespace juce
{
#include \"${PROJECT_SOURCE_DIR}/impulses/WellFormedUtf8.h\"
")

# 2. One conversion of UTF-8 into a String: the text up to end (null: up to the terminator), at
#    most maxChars characters, each ill-formed part replaced by U+FFFD (EF BF BD).
zep2_mend_text(_zep2_string_text "${_zep2_string_source}"
"        return CharPointerType (unalignedPointerCast<CharType*> (bytes + offsetof (StringHolder, text)));
    }
"
"        return CharPointerType (unalignedPointerCast<CharType*> (bytes + offsetof (StringHolder, text)));
    }

    static_assert (std::is_same<CharPointerType, CharPointer_UTF8>::value,
                   \"the UTF-8 conversion below writes a String's own bytes\");

    static CharPointerType createFromUTF8 (const char* start, const char* end, size_t maxChars)
    {
        if (start == nullptr || start == end || *start == 0 || maxChars == 0)
            return CharPointerType (emptyString.text);

        auto* const first = reinterpret_cast<const unsigned char*> (start);
        auto* const last = reinterpret_cast<const unsigned char*> (end);
        auto* p = first;
        size_t numChars = 0, bytesNeeded = sizeof (CharType);
        bool wellFormed = true;

        for (; numChars < maxChars && (last == nullptr || p < last) && *p != 0; ++numChars)
        {
            const auto n = ZaVoz::utf8SequenceLength (p, last);
            bytesNeeded += n > 0 ? (size_t) n : 3;
            p += n > 0 ? n : -n;
            wellFormed = wellFormed && n > 0;
        }

        auto dest = createUninitialisedBytes (bytesNeeded);
        auto* out = reinterpret_cast<unsigned char*> (dest.getAddress());

        if (wellFormed)
        {
            memcpy (out, first, (size_t) (p - first));
            out += p - first;
        }
        else
        {
            // The same sequences again: each ends at or before p, so none reads differently.
            for (auto* q = first; q < p;)
            {
                const auto n = ZaVoz::utf8SequenceLength (q, p);

                if (n > 0)
                {
                    memcpy (out, q, (size_t) n);
                    out += n;
                    q += n;
                }
                else
                {
                    *out++ = 0xef;
                    *out++ = 0xbf;
                    *out++ = 0xbd;
                    q -= n;
                }
            }
        }

        *out = 0;
        return dest;
    }

    static CharPointerType createFromCharPointer (const CharPointer_UTF8 text)
    {
        return createFromUTF8 (text.getAddress(), nullptr, std::numeric_limits<size_t>::max());
    }

    static CharPointerType createFromCharPointer (const CharPointer_UTF8 text, size_t maxChars)
    {
        return createFromUTF8 (text.getAddress(), nullptr, maxChars);
    }
")

# 3. A String cut from UTF-8 of known length (also JUCE's own substrings).
zep2_mend_text(_zep2_string_text "${_zep2_string_source}"
"        auto numBytes = (size_t) (reinterpret_cast<const char*> (end.getAddress())
                                   - reinterpret_cast<const char*> (start.getAddress()));
        auto dest = createUninitialisedBytes (numBytes + sizeof (CharType));
        memcpy (dest.getAddress(), start, numBytes);
        dest.getAddress()[numBytes / sizeof (CharType)] = 0;
        return dest;"
"        return createFromUTF8 (start.getAddress(), end.getAddress(), std::numeric_limits<size_t>::max());")

# 4. A std::string (and JUCE's own number texts).
zep2_mend_text(_zep2_string_text "${_zep2_string_source}"
"        auto dest = createUninitialisedBytes (numChars * sizeof (CharType) + sizeof (CharType));
        CharPointerType (dest).writeWithCharLimit (CharPointer_UTF8 (src), (int) (numChars + 1));
        return dest;"
"        return createFromUTF8 (src, src + numChars, std::numeric_limits<size_t>::max());")

# 5. Appending a char pointer copied its raw bytes.
zep2_mend_text(_zep2_string_text "${_zep2_string_source}"
"String& String::operator+= (const char* t)
{
"
"String& String::operator+= (const char* t)
{
    if (t != nullptr && ! ZaVoz::isWellFormedUtf8 (t))
        return operator+= (String (CharPointer_UTF8 (t)));

")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(_zep2_listing_file "native/juce_linux_CommonFile.cpp")
    zep2_read_juce_module_file(juce_core "${_zep2_listing_file}" _zep2_listing_text _zep2_listing_source)

    # 6. The listing skips names that are not well-formed (the rule arrives with juce_String.cpp,
    #    earlier in the same unity file).
    zep2_mend_text(_zep2_listing_text "${_zep2_listing_source}"
    "                if (fnmatch (wildcardUTF8, de->d_name, FNM_CASEFOLD) == 0)"
    "                if (fnmatch (wildcardUTF8, de->d_name, FNM_CASEFOLD) == 0 && ZaVoz::isWellFormedUtf8 (de->d_name))")

    zep2_use_mended_module(juce_core "${_zep2_string_file}" "${_zep2_string_text}"
                                     "${_zep2_listing_file}" "${_zep2_listing_text}")
else()
    zep2_use_mended_module(juce_core "${_zep2_string_file}" "${_zep2_string_text}")
endif()
