#include "processor/ScratchBlockFreeLists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

using ZaVoz::ScratchBlockFreeList;
using ZaVoz::ScratchBlockFreeLists;

namespace
{
/** Allocations made through it and not yet freed, with their sizes; a free of anything else
    (a double free) is counted as a fault. */
struct FreeListCountingAllocator
{
    static std::map<void*, std::size_t>& live() { static std::map<void*, std::size_t> m; return m; }
    static int& faults() { static int n = 0; return n; }

    static void* allocate (std::size_t bytes)
    {
        void* p = std::malloc (bytes);
        live()[p] = bytes;
        return p;
    }

    static void release (void* p)
    {
        if (live().erase (p) == 0)
            ++faults();
        std::free (p);
    }

    static ZaVoz::BlockAllocator make() { return { &allocate, &release }; }

    FreeListCountingAllocator()  { live().clear(); faults() = 0; }
    ~FreeListCountingAllocator() { for (auto& [p, bytes] : live()) std::free (p); live().clear(); }
};
} // namespace

TEST (ScratchBlockFreeLists, takeMakesThirtySlotsOnceAndBlocksComeBackLastInFirstOut)
{
    FreeListCountingAllocator counting;
    ScratchBlockFreeList list (counting.make());

    // Before the first take there are no slots: a block given back stays the caller's.
    void* early = counting.allocate (64);
    EXPECT_FALSE (list.give (early));
    EXPECT_EQ (counting.live().size(), 1u);

    EXPECT_EQ (list.take(), nullptr);
    ASSERT_EQ (counting.live().size(), 2u);  // the slot array
    EXPECT_EQ (list.take(), nullptr);
    EXPECT_EQ (counting.live().size(), 2u);  // made once

    std::vector<void*> blocks { early };
    for (int i = 1; i < ScratchBlockFreeList::numSlots; ++i)
        blocks.push_back (counting.allocate (64));

    for (void* b : blocks)
        EXPECT_TRUE (list.give (b));
    EXPECT_EQ (list.getNumStored(), 30);

    void* extra = counting.allocate (64);
    EXPECT_FALSE (list.give (extra));  // every slot in use
    EXPECT_FALSE (list.give (nullptr));
    counting.release (extra);

    EXPECT_EQ (list.take(), blocks.back());
    EXPECT_EQ (list.take(), blocks[blocks.size() - 2]);
    EXPECT_EQ (list.getNumStored(), 28);
    counting.release (blocks.back());
    counting.release (blocks[blocks.size() - 2]);
    EXPECT_EQ (counting.faults(), 0);
}

TEST (ScratchBlockFreeLists, teardownFreesEveryStoredBlockThenTheSlotsExactlyOnce)
{
    FreeListCountingAllocator counting;

    {
        // A set as the module has it, with blocks left in two of its lists at unload.
        ScratchBlockFreeLists lists (counting.make());
        for (int i = 0; i < ScratchBlockFreeLists::numLists; ++i)
            EXPECT_EQ (lists[i].take(), nullptr);

        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE (lists[0].give (counting.allocate (128)));
        EXPECT_TRUE (lists[3].give (counting.allocate (256)));
        EXPECT_EQ (counting.live().size(), 4u + 6u);  // four slot arrays and six blocks

        // A list torn down early takes nothing back and makes nothing, and a second teardown
        // frees nothing twice.
        lists[3].tearDown();
        EXPECT_EQ (counting.live().size(), 8u);
        EXPECT_EQ (lists[3].take(), nullptr);
        EXPECT_EQ (counting.live().size(), 8u);
        void* refused = counting.allocate (16);
        EXPECT_FALSE (lists[3].give (refused));
        counting.release (refused);
    }

    EXPECT_TRUE (counting.live().empty());
    EXPECT_EQ (counting.faults(), 0);
}

TEST (ScratchBlockFreeLists, theModulesListsHoldNothing)
{
    for (int i = 0; i < ScratchBlockFreeLists::numLists; ++i)
        EXPECT_EQ (ZaVoz::processScratchBlockFreeLists[i].getNumStored(), 0);
}
