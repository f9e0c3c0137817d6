#pragma once

#include <cstddef>
#include <vector>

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

    /** Return addresses of the most recent allocations counted here (at most 1024): which code
        called operator new, e.g. to tell a plug-in module's allocations from the host's. */
    std::vector<const void*> getRecentCallers() const;

private:
    std::size_t startCount;
    bool wasCounting;
};
}
