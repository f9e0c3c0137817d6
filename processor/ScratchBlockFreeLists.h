#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace ZaVoz
{
/** Where a free list gets memory from and returns it to: its slot array, and at teardown the
    blocks it still holds. Plain function pointers, so that teardown at module unload depends on
    no other static object. */
struct BlockAllocator
{
    void* (*allocate) (std::size_t bytes);  // null when the memory cannot be had
    void (*release) (void* block);

    /** std::malloc and std::free. */
    static BlockAllocator standard() noexcept;
};

/** A free list of memory blocks for reuse: a lock, a count of stored blocks and an array of
    slots that is made, 30 empty slots, the first time a block is taken. A block given back is
    the list's until it is taken again; teardown frees every block still stored, then the array.

    Nothing in this product stores blocks in these lists; they exist, and are torn down when
    the module unloads.

    Any thread: every operation holds the lock for a pointer move (the first take also makes
    the array). */
class ScratchBlockFreeList
{
public:
    static constexpr int numSlots = 30;

    explicit ScratchBlockFreeList (BlockAllocator allocatorToUse = BlockAllocator::standard()) noexcept
        : allocator (allocatorToUse) {}

    /** Tears down (and then the lock goes with the object). */
    ~ScratchBlockFreeList() { tearDown(); }

    /** A stored block, now the caller's; null when none is stored (the caller allocates one
        itself). The first call makes the slot array; after teardown nothing is made. */
    void* take() noexcept;

    /** Stores block for a later take and returns true; false (the caller keeps and frees it)
        for null, when all slots are in use, before the first take has made the slots, and after
        teardown. */
    bool give (void* block) noexcept;

    int getNumStored() const noexcept;

    /** Frees every stored block, then the slot array. Later takes find nothing and later
        blocks are refused. Idempotent. */
    void tearDown() noexcept;

private:
    BlockAllocator allocator;
    juce::CriticalSection lock;   // guards everything below
    int count = 0;                // blocks stored in slots[0 .. count - 1]
    void** slots = nullptr;       // numSlots entries once made
    bool tornDown = false;

    JUCE_DECLARE_NON_COPYABLE (ScratchBlockFreeList)
};

/** The set of identical free lists beside the scratch buffer. One set exists per loaded module
    (processScratchBlockFreeLists): made when the module loads, torn down by its destructor when
    the module unloads. */
class ScratchBlockFreeLists
{
public:
    static constexpr int numLists = 4;

    explicit ScratchBlockFreeLists (BlockAllocator allocator = BlockAllocator::standard()) noexcept
        : lists { ScratchBlockFreeList (allocator), ScratchBlockFreeList (allocator),
                  ScratchBlockFreeList (allocator), ScratchBlockFreeList (allocator) } {}

    /** Each list frees what it holds, then its array and its lock. */
    ~ScratchBlockFreeLists() = default;

    ScratchBlockFreeList& operator[] (int index) noexcept
    {
        jassert (index >= 0 && index < numLists);
        return lists[juce::jlimit (0, numLists - 1, index)];
    }

private:
    ScratchBlockFreeList lists[numLists];

    JUCE_DECLARE_NON_COPYABLE (ScratchBlockFreeLists)
};

/** The module's set. Defined beside the scratch buffer (AudioSampleBufferBackup.cpp), so that
    it is linked into every module that has the scratch buffer. */
extern ScratchBlockFreeLists processScratchBlockFreeLists;
} // namespace ZaVoz
