/*
 * Walks JUCE's binary value-tree form byte by byte and checks every size and count before trusting
 * it; only then does JUCE read the same bytes. It also checks the size prefix of JUCE's
 * memory-block base-64 text before decoding it. One Walker keeps a single read position and one
 * node counter for the whole walk. tree reads a type, its properties (each a name and a value) and
 * its children, recursing once per child, while value recurses into arrays. Each failure goes
 * through fail, which records a message with the byte offset, and every caller then unwinds by
 * returning false.
 */
#include "impulses/ValueTreeValidator.h"

#include "impulses/WellFormedUtf8.h"

#include <climits>
#include <cstring>

namespace ZaVoz
{

namespace
{
    // Markers of JUCE's var stream form.
    enum : std::uint8_t
    {
        // Markers 1 to 8 get their own checks in value; 9 and any other byte fall to the default
        // case, which skips the payload.
        markerInt = 1, markerBoolTrue = 2, markerBoolFalse = 3, markerDouble = 4, markerString = 5,
        markerInt64 = 6, markerArray = 7, markerBinary = 8, markerUndefined = 9
    };

    class Walker
    {
    public:
        Walker (const void* d, size_t n, const ValueTreeValidator::Limits& l)
            : data (static_cast<const std::uint8_t*> (d)), size (n), limits (l) {}

        bool tree (int depth)
        {
            // The root is depth 0 and the check runs before anything is read, so with maxDepth 0 a
            // root passes but any child, at depth 1, fails.
            if (depth > limits.maxDepth)
                return fail ("trees nested too deeply");

            if (! countNode())
                return false;

            size_t typeLength = 0;
            if (! string (typeLength))
                return false;

            if (typeLength == 0)
                return fail ("empty tree type");

            int numProperties = 0;
            // A property takes at least 3 bytes: a one-byte name, its terminator and the value's
            // size byte. So a count of 1000 with 2000 bytes left fails before the loop runs.
            if (! count (numProperties, limits.maxPropertiesPerTree, 3, "property count"))
                return false;

            for (int i = 0; i < numProperties; ++i)
            {
                size_t nameLength = 0;
                if (! string (nameLength))
                    return false;

                if (nameLength == 0)
                    return fail ("empty property name");

                // The tree's own depth is passed on, so an array held in a property nests one
                // level below this tree.
                if (! value (depth))
                    return false;
            }

            int numChildren = 0;
            // A child takes at least 4 bytes: a one-byte type, its terminator, a property count
            // byte and a child count byte.
            if (! count (numChildren, limits.maxChildrenPerTree, 4, "child count"))
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! tree (depth + 1))
                    return false;

            return true;
        }

        juce::String error;

    private:
        // pos never passes size, because every step that advances it first checks the bytes left.
        size_t left() const noexcept { return size - pos; }

        bool fail (const char* what)
        {
            // Only the first failure is kept, so the message names the innermost point where
            // reading stopped, not the callers that unwind after it.
            if (error.isEmpty())
                error = juce::String (what) + " at byte " + juce::String ((juce::int64) pos);
            return false;
        }

        bool countNode()
        {
            // Trees and values share one counter, so properties and array elements count toward
            // maxNodes as well.
            if (++nodes > limits.maxNodes)
                return fail ("too many nodes");
            return true;
        }

        // A 0-terminated UTF-8 string that must end inside the data (JUCE's reader would stop
        // at the end, but its writer always writes the terminator).
        bool string (size_t& length)
        {
            const auto* start = data + pos;
            // The search is bounded by the bytes left, so it never reads past the data. With 0
            // bytes left it finds nothing and the string counts as unterminated.
            const auto* end = static_cast<const std::uint8_t*> (std::memchr (start, 0, left()));

            if (end == nullptr)
                return fail ("unterminated string");

            length = (size_t) (end - start);

            if (! isWellFormedUtf8 (reinterpret_cast<const char*> (start), reinterpret_cast<const char*> (end)))
                return fail ("string is not UTF-8");

            // length leaves out the terminator; the extra 1 steps past it.
            pos += length + 1;
            return true;
        }

        // JUCE's compressed int: a size byte (bit 7 = negative, low bits = byte count up to 4)
        // then that many little-endian bytes.
        bool compressedInt (std::int64_t& result)
        {
            if (left() < 1)
                return fail ("data ends inside a number");

            const auto sizeByte = data[pos++];
            // Bit 7 is the sign, so it is masked off here. For example, 0x82 means 2 bytes,
            // negative.
            const int numBytes = sizeByte & 0x7f;

            if (numBytes > 4)
                return fail ("malformed number");

            if (left() < (size_t) numBytes)
                return fail ("data ends inside a number");

            std::uint32_t magnitude = 0;
            // Little-endian. With size byte 0x82 followed by 0x10 0x00, magnitude is 16 and the
            // result is -16.
            for (int i = 0; i < numBytes; ++i)
                magnitude |= (std::uint32_t) data[pos + (size_t) i] << (8 * i);
            pos += (size_t) numBytes;

            // JUCE narrows to int before negating.
            const auto asInt = (std::int64_t) (std::int32_t) magnitude;
            result = (sizeByte & 0x80) != 0 ? -asInt : asInt;
            return true;
        }

        // A count that must be non-negative, within its limit, and small enough that each item
        // can still take at least minBytesEach of the bytes left.
        bool count (int& result, int limit, size_t minBytesEach, const char* what)
        {
            std::int64_t n = 0;
            if (! compressedInt (n))
                return false;

            if (n < 0)
                return fail ((juce::String ("negative ") + what).toRawUTF8());

            // n is known to be non-negative here, so the unsigned product is safe. n is at most
            // INT32_MAX and minBytesEach at most 4, so the product cannot wrap.
            if (n > limit || (std::uint64_t) n * minBytesEach > left())
                return fail ((juce::String (what) + " out of bounds").toRawUTF8());

            result = (int) n;
            return true;
        }

        bool value (int depth)
        {
            if (! countNode())
                return false;

            // The size counts the marker byte together with the payload.
            std::int64_t numBytes = 0;
            if (! compressedInt (numBytes))
                return false;

            if (numBytes < 0)
                return fail ("negative value size");

            // A size of 0 stands for a void value: no marker and no payload follow.
            if (numBytes == 0)
                return true;

            // Here numBytes is at least 1 and no more than the bytes left, so both the marker and
            // the payload lie inside the data.
            if ((std::uint64_t) numBytes > left())
                return fail ("value larger than the data left");

            const auto marker = data[pos++];
            const auto payload = (size_t) numBytes - 1;

            switch (marker)
            {
                case markerInt:       return fixed (payload, 4);
                case markerInt64:
                case markerDouble:    return fixed (payload, 8);
                case markerBoolTrue:
                case markerBoolFalse: return fixed (payload, 0);

                case markerString:
                    // The payload must end with its terminator; for example, "ab" is stored as 3
                    // bytes. UTF-8 is checked on the bytes before that terminator.
                    if (payload < 1 || data[pos + payload - 1] != 0)
                        return fail ("unterminated string value");
                    if (! isWellFormedUtf8 (reinterpret_cast<const char*> (data + pos),
                                           reinterpret_cast<const char*> (data + pos + payload - 1)))
                        return fail ("string value is not UTF-8");
                    return blob (payload);

                case markerBinary:
                    return blob (payload);

                case markerArray:
                {
                    if (depth + 1 > limits.maxDepth)
                        return fail ("arrays nested too deeply");

                    // end marks where the declared payload stops. The element count and every
                    // element are read from this point on.
                    const auto end = pos + payload;
                    int numElements = 0;
                    if (! count (numElements, limits.maxArrayElements, 1, "array size"))
                        return false;

                    for (int i = 0; i < numElements; ++i)
                        if (! value (depth + 1))
                            return false;

                    // JUCE reads the elements, not the declared size: both must agree.
                    if (pos != end)
                        return fail ("array size does not match its elements");
                    return true;
                }

                default:
                    // JUCE skips values it does not know (undefined among them).
                    return blob (payload);
            }
        }

        // The sizes come from the switch: 4 bytes for an int, 8 for an int64 or a double, 0 for
        // either bool.
        bool fixed (size_t payload, size_t expected)
        {
            if (payload != expected)
                return fail ("value of the wrong size");
            pos += payload;
            return true;
        }

        bool blob (size_t payload)
        {
            // The limit applies to each string, binary or unknown value on its own, not to their
            // total.
            if ((std::int64_t) payload > limits.maxValueBytes)
                return fail ("value larger than allowed");
            pos += payload;
            return true;
        }

        const std::uint8_t* data;
        size_t size;
        size_t pos = 0;
        int nodes = 0;
        // A reference, so a Walker must not outlive the limits it was given.
        const ValueTreeValidator::Limits& limits;
    };
}

bool ValueTreeValidator::isValidBinaryTree (const void* data, size_t numBytes,
                                            juce::String* errorText, const Limits& limits)
{
    // Empty or null input fails with its own message before any Walker is made.
    if (data == nullptr || numBytes == 0)
    {
        if (errorText != nullptr)
            *errorText = "no data";
        return false;
    }

    Walker walker (data, numBytes, limits);
    // Bytes after the root tree are not looked at, so trailing data still passes.
    const bool ok = walker.tree (0);

    if (! ok && errorText != nullptr)
        *errorText = walker.error;

    return ok;
}

juce::ValueTree ValueTreeValidator::readBinaryTree (const void* data, size_t numBytes,
                                                    juce::String* errorText, const Limits& limits)
{
    // On failure errorText has already been filled by isValidBinaryTree, and a
    // default-constructed, invalid tree is returned.
    if (! isValidBinaryTree (data, numBytes, errorText, limits))
        return {};

    return juce::ValueTree::readFromData (data, numBytes);
}

bool ValueTreeValidator::isBoundedMemoryBlockBase64 (juce::StringRef text, size_t maxBytes)
{
    auto p = text.text;
    std::uint64_t declared = 0;
    int digits = 0;

    for (; ! p.isEmpty() && *p != '.'; ++p)
    {
        const auto c = *p;
        // At most 10 digits, so declared stays at or below 9,999,999,999 and cannot overflow 64
        // bits.
        if (c < '0' || c > '9' || ++digits > 10)
            return false;
        declared = declared * 10 + (std::uint64_t) (c - '0');
    }

    // Fails when there is no dot, or when the dot comes first.
    if (p.isEmpty() || digits == 0)
        return false;

    ++p;   // the dot
    // Each base-64 character carries 6 bits, so n characters can fill at most (6n + 7) / 8 bytes.
    // For "3.AAAA", 4 characters give (24 + 7) / 8 = 3, so a size of 3 passes and a size of 4
    // fails.
    const auto numChars = (std::uint64_t) p.length();

    // The decoder's setSize takes the number as an int: keep it within int too.
    return declared <= (std::uint64_t) maxBytes && declared <= (std::uint64_t) INT_MAX
             && declared <= (numChars * 6 + 7) / 8;
}

bool ValueTreeValidator::decodeMemoryBlockBase64 (juce::StringRef text, juce::MemoryBlock& result, size_t maxBytes)
{
    // Reset first, so every false return leaves the result empty.
    result.reset();

    if (! isBoundedMemoryBlockBase64 (text, maxBytes))
        return false;

    if (! result.fromBase64Encoding (text))
    {
        // Reset again, so the result is empty whatever the failed decode left in it.
        result.reset();
        return false;
    }

    return true;
}

} // namespace ZaVoz
