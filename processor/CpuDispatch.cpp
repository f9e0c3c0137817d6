/*
 * Records the CPU's SIMD level once per process and answers whether AVX or AVX-512F routines may
 * run. initialiseOnce fills the shared level that getSimdLevel reads. hasAvx and hasAvx512 keep
 * their own cached answers, independent of that level, and return false outright when the build
 * does not allow AVX.
 */
#include "processor/CpuDispatch.h"

#include <atomic>
#include <juce_core/juce_core.h>

namespace ZaVoz
{
namespace
{
std::atomic<int> initialised { 0 };
std::atomic<int> simdLevel { (int) CpuDispatch::SimdLevel::unknown };

// Checks from the widest extension down, so the first supported one is the one reported.
CpuDispatch::SimdLevel detect() noexcept
{
    using juce::SystemStats;
    if (SystemStats::hasAVX2()) return CpuDispatch::SimdLevel::avx2;
    if (SystemStats::hasAVX())  return CpuDispatch::SimdLevel::avx;
    if (SystemStats::hasSSE41()) return CpuDispatch::SimdLevel::sse41;
    if (SystemStats::hasSSE2()) return CpuDispatch::SimdLevel::sse2;
    return CpuDispatch::SimdLevel::none;
}
}

void CpuDispatch::initialiseOnce() noexcept
{
    int expected = 0;

    // Only the thread that swaps 0 to 1 runs detection; every later caller skips it.
    if (initialised.compare_exchange_strong (expected, 1))
        simdLevel.store ((int) detect());
}

CpuDispatch::SimdLevel CpuDispatch::getSimdLevel() noexcept
{
    return (SimdLevel) simdLevel.load();
}

bool CpuDispatch::hasAvx() noexcept
{
   #if ZEP2_CPU_AVX_BUILD
    #if defined (__GNUC__) || defined (__clang__)
    // Checks the system saves the wide registers too, and reads no file (unlike juce's
    // SystemStats on Linux), so it is safe at load time and on any thread.
    static const bool avx = []
    {
        // Required before __builtin_cpu_supports when the call may run before the runtime's own
        // initialisation, as during static initialisation.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    #else
    static const bool avx = juce::SystemStats::hasAVX();
    #endif
    return avx;
   #else
    return false;
   #endif
}

bool CpuDispatch::hasAvx512() noexcept
{
   #if ZEP2_CPU_AVX_BUILD
    #if defined (__GNUC__) || defined (__clang__)
    static const bool avx512 = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx512f") != 0;
    }();
    #else
    static const bool avx512 = juce::SystemStats::hasAVX512F();
    #endif
    return avx512;
   #else
    return false;
   #endif
}
}
