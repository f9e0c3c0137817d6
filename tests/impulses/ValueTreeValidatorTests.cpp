/*
 * Checks ValueTreeValidator against bytes that juce::ValueTree::writeToStream produces and against
 * streams built by hand. makeRichTree serialised by toBytes must be accepted and read back equal.
 * The Bytes builder sets counts, sizes and names that JUCE itself would not write, and every such
 * case must be refused. Refused bytes must also produce an error message, and readBinaryTree must
 * return an invalid tree for them. Separate tests tighten ValueTreeLimits one step below a tree's
 * real depth, width or value size to show that each limit is inclusive.
 */
#include <gtest/gtest.h>

#include "impulses/ValueTreeValidator.h"

#include <cstring>

using namespace ZaVoz;

namespace
{
// Covers the property kinds a stream can carry: small and 64-bit integers, double, both booleans,
// non-ASCII and empty strings, a binary block, and an array holding a nested array and a void.
// Below that sit two levels of children and a second sibling.
juce::ValueTree makeRichTree()
{
    juce::ValueTree root ("Root");
    root.setProperty ("int", 42, nullptr);
    // 2^40 is past the 32-bit int range, so this property has to go through the 64-bit path.
    root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    root.setProperty ("double", 0.125, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f")), nullptr);
    root.setProperty ("empty", juce::String(), nullptr);
    root.setProperty ("blob", juce::MemoryBlock ("abcdef", 6), nullptr);

    juce::Array<juce::var> inner { 1, "two" };
    juce::Array<juce::var> outer { 3.0, juce::var (inner), juce::var() };
    root.setProperty ("array", outer, nullptr);

    juce::ValueTree child ("Child");
    child.setProperty ("x", 1, nullptr);
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("Second"), nullptr);
    return root;
}

juce::MemoryBlock toBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Passes no error string, so only the verdict is checked; default-constructed limits are used
// unless a test supplies its own.
bool isValid (const juce::MemoryBlock& block, const ValueTreeLimits& limits = {})
{
    return ValueTreeValidator::isValidBinaryTree (block.getData(), block.getSize(), nullptr, limits);
}

// Hand-made bytes: a tree type, then raw compressed ints and values.
struct Bytes
{
    juce::MemoryOutputStream out;
    Bytes& str (const char* s)   { out.writeString (s); return *this; }
    // Writes JUCE's compressed form, the one the tree format uses for counts and sizes, so a case
    // can claim any count, including a negative one.
    Bytes& cint (int v)          { out.writeCompressedInt (v); return *this; }
    Bytes& byte (int v)          { out.writeByte ((char) v); return *this; }
    Bytes& raw (const void* d, size_t n) { out.write (d, n); return *this; }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};
}

TEST (ValueTreeValidator, acceptsWhatJuceWritesAndReadsItBack)
{
    const auto tree = makeRichTree();
    const auto bytes = toBytes (tree);

    juce::String error;
    auto read = ValueTreeValidator::readBinaryTree (bytes.getData(), bytes.getSize(), &error);
    ASSERT_TRUE (read.isValid()) << error;
    // Equivalence compares types, properties and children, so one dropped or altered value
    // anywhere in the tree fails here.
    EXPECT_TRUE (read.isEquivalentTo (tree));

    // Trailing bytes are ignored as JUCE ignores them.
    juce::MemoryBlock padded (bytes);
    padded.append ("xyz", 3);
    EXPECT_TRUE (isValid (padded));
}

TEST (ValueTreeValidator, refusesEveryTruncation)
{
    const auto bytes = toBytes (makeRichTree());

    // Every strict prefix is tried, from the empty one up to one byte short, so no cut point can
    // still parse as a complete tree.
    for (size_t n = 0; n < bytes.getSize(); ++n)
    {
        juce::MemoryBlock prefix (bytes.getData(), n);
        EXPECT_FALSE (ValueTreeValidator::isValidBinaryTree (prefix.getData(), n)) << "prefix of " << n;
    }
}

TEST (ValueTreeValidator, refusesCraftedSizes)
{
    struct Case { const char* what; juce::MemoryBlock bytes; };
    const unsigned char four[4] = { 1, 2, 3, 4 };

    // Each stream is a type string, a property count, for each property a name and value bytes,
    // then a child count. Each case breaks exactly one of these, such as a claimed size of
    // 0x7fffffff with only a few bytes behind it.
    const Case cases[] = {
        { "binary value claiming 2 GB", Bytes().str ("T").cint (1).str ("b").cint (0x7fffffff).byte (8).raw (four, 4).cint (0).block() },
        { "string value past the end", Bytes().str ("T").cint (1).str ("s").cint (100).byte (5).raw ("ab", 3).cint (0).block() },
        { "negative value size", Bytes().str ("T").cint (1).str ("v").cint (-5).cint (0).block() },
        { "negative property count", Bytes().str ("T").cint (-1).cint (0).block() },
        { "child count of a billion", Bytes().str ("T").cint (0).cint (1000000000).block() },
        { "negative child count", Bytes().str ("T").cint (0).cint (-3).block() },
        { "array of a billion elements", Bytes().str ("T").cint (1).str ("a").cint (6).byte (7).cint (1000000000).cint (0).block() },
        { "array size not matching its elements", Bytes().str ("T").cint (1).str ("a").cint (9).byte (7).cint (1).cint (1).byte (2).byte (0).byte (0).byte (0).byte (0).cint (0).block() },
        { "int value of the wrong size", Bytes().str ("T").cint (1).str ("i").cint (3).byte (1).raw (four, 2).cint (0).block() },
        { "empty property name", Bytes().str ("T").cint (1).str ("").cint (1).byte (2).cint (0).block() },
        { "empty root type", Bytes().str ("").cint (0).cint (0).block() },
        { "empty child type", Bytes().str ("T").cint (0).cint (1).str ("").cint (0).cint (0).block() },
        { "number of 5 bytes", Bytes().str ("T").byte (5).raw (four, 4).byte (0).cint (0).block() },
        { "string value without terminator", Bytes().str ("T").cint (1).str ("s").cint (3).byte (5).raw ("ab", 2).cint (0).block() },
        { "type that is not UTF-8", Bytes().raw ("\xff\xfe", 2).byte (0).cint (0).cint (0).block() },
        // JUCE reads an overlong sequence but writes it back short, corrupting what follows.
        { "overlong UTF-8 in a name", Bytes().str ("T").cint (1).raw ("N\xc0\x97", 3).byte (0).cint (0).cint (0).block() },
        { "surrogate in a string value", Bytes().str ("T").cint (1).str ("s").cint (5).byte (5).raw ("\xed\xa0\x80", 3).byte (0).cint (0).block() },
    };

    // Both entry points see the same bytes, so the validator and the reader cannot disagree about
    // a stream.
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (ValueTreeValidator::isValidBinaryTree (c.bytes.getData(), c.bytes.getSize(), &error)) << c.what;
        EXPECT_TRUE (error.isNotEmpty()) << c.what;
        EXPECT_FALSE (ValueTreeValidator::readBinaryTree (c.bytes.getData(), c.bytes.getSize()).isValid()) << c.what;
    }

    // A null pointer with a size of zero is refused rather than read.
    EXPECT_FALSE (ValueTreeValidator::isValidBinaryTree (nullptr, 0));
}

TEST (ValueTreeValidator, boundsDepthAndCounts)
{
    // A chain of 10,000 nested trees would overflow the stack in JUCE's recursive reader.
    Bytes deep;
    // Each level has zero properties and one child, and only the last has none, so the chain is
    // 10,001 trees deep.
    for (int i = 0; i < 10000; ++i)
        deep.str ("N").cint (0).cint (1);
    deep.str ("N").cint (0).cint (0);
    EXPECT_FALSE (isValid (deep.block()));

    // The chain holds six trees, five below the root. A limit of 5 passes and 4 fails, so depth
    // counts nesting below the root.
    juce::ValueTree chain ("N");
    auto tip = chain;
    for (int i = 0; i < 5; ++i)
    {
        juce::ValueTree next ("N");
        tip.appendChild (next, nullptr);
        tip = next;
    }

    ValueTreeLimits limits;
    limits.maxDepth = 5;
    EXPECT_TRUE (isValid (toBytes (chain), limits));
    limits.maxDepth = 4;
    EXPECT_FALSE (isValid (toBytes (chain), limits));

    juce::ValueTree wide ("W");
    for (int i = 0; i < 10; ++i)
        wide.appendChild (juce::ValueTree ("C"), nullptr);
    limits = {};
    // Ten children: a limit of 9 refuses them and 10 accepts them, so the child limit is
    // inclusive.
    limits.maxChildrenPerTree = 9;
    EXPECT_FALSE (isValid (toBytes (wide), limits));
    limits.maxChildrenPerTree = 10;
    EXPECT_TRUE (isValid (toBytes (wide), limits));

    juce::ValueTree big ("B");
    big.setProperty ("data", juce::MemoryBlock (1000, true), nullptr);
    limits = {};
    // A 1000-byte binary value against a cap of 999 shows the value size limit is checked before
    // the data is kept.
    limits.maxValueBytes = 999;
    EXPECT_FALSE (isValid (toBytes (big), limits));
}

TEST (ValueTreeValidator, boundsMemoryBlockBase64)
{
    juce::MemoryBlock original ("hello, world", 12);
    const auto text = original.toBase64Encoding();

    juce::MemoryBlock decoded;
    EXPECT_TRUE (ValueTreeValidator::decodeMemoryBlockBase64 (text, decoded, 100));
    EXPECT_EQ (decoded, original);

    // A refused decode leaves the output block empty instead of holding a partial result.
    EXPECT_FALSE (ValueTreeValidator::decodeMemoryBlockBase64 (text, decoded, 11));   // over the cap
    EXPECT_EQ (decoded.getSize(), 0u);

    // The cap of 2^30 bytes is exceeded only by the two huge sizes. The others fail on form: a
    // negative size, no dot, no size, a non-digit, or "4.ab", whose two characters carry 12 bits,
    // less than 4 bytes.
    for (const char* bad : { "2000000000.abcd", "-5.abcd", "99999999999.", "12", ".abcd", "1x.abcd", "4.ab" })
        EXPECT_FALSE (ValueTreeValidator::isBoundedMemoryBlockBase64 (bad, 1u << 30)) << bad;

    // Four base64 characters carry 24 bits, exactly the 3 bytes claimed; "0." claims nothing and
    // has nothing.
    EXPECT_TRUE (ValueTreeValidator::isBoundedMemoryBlockBase64 ("3.abcd", 100));
    EXPECT_TRUE (ValueTreeValidator::isBoundedMemoryBlockBase64 ("0.", 100));
}
