/*
 * Replaces the global operator new and delete so a test can count heap allocations made on its own
 * thread. Each new first calls allocationCounterNote. While a ScopedAllocationCounter is active on
 * that thread, that call bumps a thread-local count and stores the caller's return address in a
 * 1024-slot ring. A counter records the count when it is constructed and reports the difference
 * later. Its destructor restores the thread's previous counting flag, so counters nest.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef _WIN32
 #include <malloc.h>
#endif

namespace
{
// The Windows C runtime has no aligned_alloc; its aligned blocks need their own free.
#ifdef _WIN32
void* alignedMalloc (std::size_t align, std::size_t size) { return _aligned_malloc (size, align); }
void alignedFree (void* p) noexcept { _aligned_free (p); }
#else
// aligned_alloc expects the size to be a multiple of the alignment, which allocateAligned ensures
// by rounding.
void* alignedMalloc (std::size_t align, std::size_t size) { return std::aligned_alloc (align, size); }
void alignedFree (void* p) noexcept { std::free (p); }
#endif

thread_local bool countingOnThisThread = false;
thread_local std::size_t allocationsOnThisThread = 0;

constexpr std::size_t allocationCounterRecentCount = 1024;
// A ring buffer: older callers are overwritten once more than 1024 allocations have been counted.
thread_local const void* allocationCounterRecentCallers[allocationCounterRecentCount] {};

#if defined (__GNUC__)
 #define ZEP2_ALLOCATION_CALLER __builtin_return_address (0)
#else
 #define ZEP2_ALLOCATION_CALLER nullptr
#endif

void allocationCounterNote (const void* caller) noexcept
{
    // The count grows only while counting, so allocations made outside any counter never appear in
    // a difference.
    if (countingOnThisThread)
        allocationCounterRecentCallers[allocationsOnThisThread++ % allocationCounterRecentCount] = caller;
}

void* allocate (std::size_t size)
{
    // A zero-byte request becomes one byte, so new still returns a distinct non-null pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t> (alignment);
    // Example: size 10 with alignment 16 gives (10+15)/16*16 = 16.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (void* p = alignedMalloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

// Each replacement notes its own caller, so the counter can tell whose code allocated.
void* operator new (std::size_t size) { allocationCounterNote (ZEP2_ALLOCATION_CALLER); return allocate (size); }
void* operator new[] (std::size_t size) { allocationCounterNote (ZEP2_ALLOCATION_CALLER); return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    allocationCounterNote (ZEP2_ALLOCATION_CALLER);
    // Turns the bad_alloc from allocate into the null result the nothrow form promises.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    allocationCounterNote (ZEP2_ALLOCATION_CALLER);
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { allocationCounterNote (ZEP2_ALLOCATION_CALLER); return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { allocationCounterNote (ZEP2_ALLOCATION_CALLER); return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
// Aligned blocks go back through alignedFree, since on Windows they cannot be released with free.
void operator delete (void* p, std::align_val_t) noexcept { alignedFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { alignedFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { alignedFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { alignedFree (p); }

namespace TestSupport
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startCount (allocationsOnThisThread), wasCounting (countingOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    // Restores rather than clears, so an enclosing counter keeps counting.
    countingOnThisThread = wasCounting;
}

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return allocationsOnThisThread - startCount;
}

std::vector<const void*> ScopedAllocationCounter::getRecentCallers() const
{
    const auto end = allocationsOnThisThread;
    // Example: after 1500 counted allocations only the last 1024 remain, so i runs from end-1024
    // to end-1.
    const auto count = std::min (end - startCount, allocationCounterRecentCount);
    std::vector<const void*> callers;
    callers.reserve (count);

    for (auto i = end - count; i < end; ++i)
        callers.push_back (allocationCounterRecentCallers[i % allocationCounterRecentCount]);

    return callers;
}
}
