#pragma once

// Builds that may run AVX routines chosen at run time: x86, except with MinGW's GCC, which does
// not keep the stack 32-byte aligned for spilled AVX registers (that build stays with SSE).
#if (defined (__SSE2__) || defined (_M_X64)) && ! (defined (_WIN32) && defined (__GNUC__) && ! defined (__clang__))
 #define ZEP2_CPU_AVX_BUILD 1
#else
 #define ZEP2_CPU_AVX_BUILD 0
#endif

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

    /** Whether this build runs AVX (AVX-512F) routines here: the build allows them
        (ZEP2_CPU_AVX_BUILD) and the processor and the system support them. Found out on the first
        call, without file access, and cached; any thread, even during static initialisation. */
    static bool hasAvx() noexcept;
    static bool hasAvx512() noexcept;
};
}
