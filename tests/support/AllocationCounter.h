#pragma once

#include <cstddef>

namespace TestSupport
{
/** Counts heap allocations made on the calling thread while it lives; used to prove that
    audio-thread paths allocate nothing. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    /** Allocations seen on this thread since construction. */
    std::size_t getCount() const noexcept;

private:
    std::size_t startCount;
    bool wasCounting;
};
}
