#pragma once

namespace ZaVoz
{
/** Processor-specific dispatch, initialised once per process by the first processor. No vector
    library needs choosing here, so initialising only records the SIMD level of the CPU. */
class CpuDispatch
{
public:
    enum class SimdLevel
    {
        unknown,
        none,
        sse2,
        sse41,
        avx,
        avx2
    };

    /** Any thread; the first call does the work, later ones return at once. */
    static void initialiseOnce() noexcept;

    /** unknown until initialised. */
    static SimdLevel getSimdLevel() noexcept;
};
}
