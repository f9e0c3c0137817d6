/*
 * Implements a locked free list. take makes and zeroes the slot array on its first call, then pops
 * the last stored block. give pushes a block while a slot is free. tearDown frees every stored
 * block and the array, then refuses all later use.
 */
#include "processor/ScratchBlockFreeLists.h"

#include <cstdlib>
#include <cstring>

namespace ZaVoz
{
BlockAllocator BlockAllocator::standard() noexcept
{
    return { [] (std::size_t bytes) { return std::malloc (bytes); },
             [] (void* block) { std::free (block); } };
}

void* ScratchBlockFreeList::take() noexcept
{
    const juce::ScopedLock sl (lock);

    if (tornDown)
        return nullptr;

    if (slots == nullptr)
    {
        slots = static_cast<void**> (allocator.allocate (numSlots * sizeof (void*)));

        if (slots == nullptr)
            return nullptr;

        // Zeroed so that every slot at or above count is null.
        std::memset (slots, 0, numSlots * sizeof (void*));
    }

    if (count == 0)
        return nullptr;

    void* block = slots[--count];
    // Keeps that rule after a pop: only slots below count hold blocks.
    slots[count] = nullptr;
    return block;
}

bool ScratchBlockFreeList::give (void* block) noexcept
{
    const juce::ScopedLock sl (lock);

    if (block == nullptr || slots == nullptr || count == numSlots || tornDown)
        return false;

    slots[count++] = block;
    return true;
}

int ScratchBlockFreeList::getNumStored() const noexcept
{
    const juce::ScopedLock sl (lock);
    return count;
}

void ScratchBlockFreeList::tearDown() noexcept
{
    const juce::ScopedLock sl (lock);

    while (count > 0)
    {
        allocator.release (slots[--count]);
        slots[count] = nullptr;
    }

    if (slots != nullptr)
        allocator.release (slots);

    // Nulled and flagged so that a second teardown frees nothing twice, and give finds no array.
    slots = nullptr;
    tornDown = true;
}
} // namespace ZaVoz
