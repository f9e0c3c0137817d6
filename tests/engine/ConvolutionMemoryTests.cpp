/*
 * Checks the convolution memory layer. MemoryManager hands out blocks that are 16-byte aligned,
 * zeroed, rounded up to 16 bytes and tagged with a name. It releases only pointers it handed out
 * and throws std::bad_alloc on a negative size or a bad alignment. SpectrumBlockArray lays a rows
 * × columns grid of float blocks over a manager, either one allocation per block or one per row
 * (contiguousRows), and supports get, set, clearBlock, clear and resize. multiplyAccumulateSpectra
 * is checked on hand-worked lanes, and its SSE and scalar paths must agree bit for bit.
 * AlignedFloats gives the SSE path its 16-byte aligned input.
 */
#include "engine/ConvolutionMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace QCONVOLUTION4;

namespace
{
// Aligned to 16 means the low four address bits are zero.
bool isAligned16 (const void* p) { return (reinterpret_cast<std::uintptr_t> (p) & 15) == 0; }

bool allZero (const void* p, size_t bytes)
{
    auto* c = static_cast<const unsigned char*> (p);
    for (size_t i = 0; i < bytes; ++i)
        if (c[i] != 0)
            return false;
    return true;
}

/** A 16-byte aligned buffer of floats for the SSE loop. */
struct AlignedFloats
{
    // The four spare floats (16 bytes) cover the at most 12 bytes skipped when data() rounds the
    // start up, so count floats always fit.
    explicit AlignedFloats (int count) : storage ((size_t) count + 4) {}
    float* data()
    {
        auto address = reinterpret_cast<std::uintptr_t> (storage.data());
        // Adding 15 and clearing the low four bits rounds up to the next multiple of 16, for
        // example 0x1004 becomes 0x1010, and an aligned address stays as it is.
        return reinterpret_cast<float*> ((address + 15) & ~static_cast<std::uintptr_t> (15));
    }
    std::vector<float> storage;
};
} // namespace

TEST (ConvolutionMemory, blocksAreRoundedAlignedZeroedAndTagged)
{
    struct Case { int bytes; size_t usable; size_t total; };
    MemoryManager memory;

    // The usable size is the request rounded up to 16 (17 becomes 32, 0 stays 0). getBlockBytes
    // reports 16 bytes more than that in each case, so even a 0-byte request holds 16.
    for (auto c : { Case { 0, 0, 16 }, Case { 1, 16, 32 }, Case { 16, 16, 32 }, Case { 17, 32, 48 }, Case { 4000, 4000, 4016 } })
    {
        void* p = memory.allocate (c.bytes, "block " + std::to_string (c.bytes));
        EXPECT_TRUE (isAligned16 (p)) << c.bytes;
        EXPECT_TRUE (allZero (p, c.usable)) << c.bytes;
        std::memset (p, 0xff, c.usable);  // the whole rounded area is usable
        EXPECT_EQ (memory.getBlockBytes (p), c.total) << c.bytes;
        EXPECT_EQ (memory.getTag (p), "block " + std::to_string (c.bytes));
    }

    // Nothing was released, so all five blocks are still counted.
    EXPECT_EQ (memory.getNumBlocks(), 5);
}

TEST (ConvolutionMemory, releaseFindsOnlyBlocksItHandedOut)
{
    MemoryManager memory;
    int foreign = 0;
    EXPECT_FALSE (memory.release (&foreign));  // empty manager

    void* a = memory.allocate (64, "a");
    void* b = memory.allocate (64, "b");
    EXPECT_FALSE (memory.release (&foreign));
    EXPECT_TRUE (memory.release (a));
    // A second release of the same pointer is refused, so the block count drops only once.
    EXPECT_FALSE (memory.release (a));
    EXPECT_EQ (memory.getNumBlocks(), 1);
    EXPECT_EQ (memory.getTag (b), "b");
}

TEST (ConvolutionMemory, negativeSizeThrowsBadAllocation)
{
    MemoryManager memory;
    try
    {
        memory.allocate (-1, "bad");
        FAIL() << "no exception";
    }
    catch (const std::bad_alloc& e)
    {
        EXPECT_STREQ (e.what(), "bad allocation");
    }
    EXPECT_EQ (memory.getNumBlocks(), 0);
}

TEST (ConvolutionMemory, spectrumBlockArrayAllocatesResizesAndEmpties)
{
    MemoryManager memory;
    SpectrumBlockArray array (&memory);
    EXPECT_EQ (array.get (0, 0), nullptr);

    // In the default layout each block is its own allocation, so 2 × 3 gives six. Tags name the
    // row and the column.
    array.resize (2, 3, 40);
    EXPECT_EQ (array.getBlockCount(), 6);
    EXPECT_EQ (memory.getNumBlocks(), 6);
    EXPECT_EQ (memory.getTag (array.get (1, 2)), "SB ch:1 b:2");

    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_TRUE (isAligned16 (array.get (r, c)));
            EXPECT_TRUE (allZero (array.get (r, c), 40 * sizeof (float)));
        }

    // Out of range: null, and set is ignored.
    for (auto rc : { std::pair<int, int> { 2, 0 }, { 0, 3 }, { -1, 0 }, { 0, -1 } })
        EXPECT_EQ (array.get (rc.first, rc.second), nullptr);

    // Same sizes: the blocks stay.
    float* kept = array.get (0, 0);
    kept[5] = 1.0f;
    array.resize (2, 3, 40);
    // A resize to the same sizes keeps the existing blocks rather than reallocating them.
    EXPECT_EQ (array.get (0, 0), kept);

    // set rotates pointers; clearBlock / clear zero.
    float* other = array.get (1, 1);
    // set only stores pointers. After the two swaps each block is still held exactly once, and
    // clear and resize can still give them all back.
    array.set (other, 0, 0);
    array.set (kept, 1, 1);
    EXPECT_EQ (array.get (1, 1), kept);
    // clearBlock zeroes whatever block now sits at (1, 1), here kept, which is why kept[5] reads
    // 0.
    array.clearBlock (1, 1);
    EXPECT_EQ (kept[5], 0.0f);
    other[3] = 2.0f;
    array.clear();
    EXPECT_EQ (other[3], 0.0f);

    // A zero dimension empties the array and gives every block back.
    array.resize (2, 0, 40);
    EXPECT_EQ (array.getBlockCount(), 0);
    EXPECT_EQ (memory.getNumBlocks(), 0);
    EXPECT_EQ (array.get (0, 0), nullptr);

    array.resize (1, 1, 8);
    EXPECT_EQ (memory.getNumBlocks(), 1);
    array.resize (0, 0, 0);
    EXPECT_EQ (memory.getNumBlocks(), 0);
}

TEST (ConvolutionMemory, contiguousRowsKeepEachChannelsBlocksSideBySide)
{
    MemoryManager memory;
    SpectrumBlockArray array (&memory);
    // In contiguousRows each row is one allocation of 3 × 40 floats, and its tag names only the
    // row.
    array.resize (2, 3, 40, SpectrumBlockArray::Layout::contiguousRows);

    // One cache-line aligned allocation per row, its blocks in column order.
    EXPECT_EQ (array.getBlockCount(), 6);
    EXPECT_EQ (memory.getNumBlocks(), 2);
    EXPECT_EQ (memory.getTag (array.get (1, 0)), "SB ch:1");

    for (int r = 0; r < 2; ++r)
    {
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (array.get (r, 0)) % 64, 0u);
        EXPECT_TRUE (allZero (array.get (r, 0), 3 * 40 * sizeof (float)));

        for (int c = 1; c < 3; ++c)
            EXPECT_EQ (array.get (r, c), array.get (r, 0) + 40 * c);
    }

    // The blocks stay where they are; clearBlock zeroes only its own.
    float* first = array.get (0, 0);
    // In this layout set has no effect: (0, 0) still points to the start of row 0.
    array.set (array.get (1, 1), 0, 0);
    EXPECT_EQ (array.get (0, 0), first);
    first[39] = 1.0f;
    first[40] = 2.0f;
    // Block (0, 1) covers floats 40 to 79 of row 0. clearBlock zeroes float 40, and float 39, the
    // last one of block 0, survives.
    array.clearBlock (0, 1);
    EXPECT_EQ (first[39], 1.0f);
    EXPECT_EQ (first[40], 0.0f);

    // A change of layout alone rebuilds; emptying gives everything back.
    array.resize (2, 3, 40);
    EXPECT_EQ (memory.getNumBlocks(), 6);
    array.resize (2, 3, 40, SpectrumBlockArray::Layout::contiguousRows);
    EXPECT_EQ (memory.getNumBlocks(), 2);
    array.resize (0, 0, 0);
    EXPECT_EQ (array.getBlockCount(), 0);
    EXPECT_EQ (memory.getNumBlocks(), 0);

    // A stricter boundary on request; anything but a power of two from 16 on is refused.
    void* p = memory.allocate (100, "wide", 64);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (p) % 64, 0u);
    // 100 bytes rounds up to 112 usable. The reported extra is 64 here, where it was 16 at the
    // default alignment.
    EXPECT_EQ (memory.getBlockBytes (p), 112u + 64u);
    EXPECT_THROW (memory.allocate (100, "odd", 24), std::bad_alloc);
    EXPECT_THROW (memory.allocate (100, "small", 8), std::bad_alloc);
    // Neither refused request left a block recorded, so only the "wide" block is counted.
    EXPECT_EQ (memory.getNumBlocks(), 1);
}

TEST (ConvolutionMemory, multiplyAccumulateLaneArithmetic)
{
    // a = 1 + 0i, b = 0 + 1i in lane 0 -> 0 + 1i; accumulating again -> 0 + 2i. Lane 3:
    // (1 + 2i)(3 - 4i) = 11 + 2i.
    for (bool useSse : { false, true })
    {
        // In each group of 8 floats, lane i has its real part at index i and its imaginary part at
        // i + 4. Lane 0 uses indices 0 and 4, and lane 3 uses 3 and 7.
        AlignedFloats a (8), b (8), out (8);
        std::fill (out.data(), out.data() + 8, 99.0f);
        a.data()[0] = 1.0f;  b.data()[4] = 1.0f;
        a.data()[3] = 1.0f;  a.data()[7] = 2.0f;  b.data()[3] = 3.0f;  b.data()[7] = -4.0f;

        // With overwrite true the output becomes a × b, and the 99 fill is replaced even in the
        // lanes where the product is zero.
        multiplyAccumulateSpectra (useSse, true, 1, a.data(), b.data(), out.data());
        EXPECT_EQ (out.data()[0], 0.0f);
        EXPECT_EQ (out.data()[4], 1.0f);
        EXPECT_EQ (out.data()[3], 11.0f);
        EXPECT_EQ (out.data()[7], 2.0f);
        EXPECT_EQ (out.data()[1], 0.0f);  // overwritten, not added to 99

        // With overwrite false the product is added to what is already there, which doubles each
        // lane.
        multiplyAccumulateSpectra (useSse, false, 1, a.data(), b.data(), out.data());
        EXPECT_EQ (out.data()[0], 0.0f);
        EXPECT_EQ (out.data()[4], 2.0f);
        EXPECT_EQ (out.data()[3], 22.0f);
        EXPECT_EQ (out.data()[7], 4.0f);
    }
}

TEST (ConvolutionMemory, sseAndScalarMultiplyAccumulateAgreeBitForBit)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> mantissa (-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent (-60, 60);  // wide range, rounding everywhere

    // Group counts of 1 to 9 and 129 include odd numbers of groups and counts that are not
    // multiples of 4.
    for (int groups : { 1, 2, 3, 4, 5, 7, 8, 9, 129 })
    {
        const int floats = groups * 8;
        AlignedFloats a (floats), b (floats), start (floats), sse (floats), scalar (floats);
        for (int i = 0; i < floats; ++i)
        {
            a.data()[i] = std::ldexp (mantissa (rng), exponent (rng));
            b.data()[i] = std::ldexp (mantissa (rng), exponent (rng));
            start.data()[i] = std::ldexp (mantissa (rng), exponent (rng));
        }

        for (bool overwrite : { true, false })
        {
            std::memcpy (sse.data(), start.data(), (size_t) floats * sizeof (float));
            std::memcpy (scalar.data(), start.data(), (size_t) floats * sizeof (float));
            multiplyAccumulateSpectra (true, overwrite, groups, a.data(), b.data(), sse.data());
            multiplyAccumulateSpectra (false, overwrite, groups, a.data(), b.data(), scalar.data());
            // memcmp demands identical bits, not nearness, so both paths must round each operation
            // in the same order.
            EXPECT_EQ (std::memcmp (sse.data(), scalar.data(), (size_t) floats * sizeof (float)), 0)
                << groups << " groups, overwrite " << overwrite;
        }
    }
}
