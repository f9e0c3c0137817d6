#include "processor/CpuDispatch.h"

#include <atomic>
#include <juce_core/juce_core.h>

namespace ZaVoz
{
namespace
{
std::atomic<int> initialised { 0 };
std::atomic<int> simdLevel { (int) CpuDispatch::SimdLevel::unknown };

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

    if (initialised.compare_exchange_strong (expected, 1))
        simdLevel.store ((int) detect());
}

CpuDispatch::SimdLevel CpuDispatch::getSimdLevel() noexcept
{
    return (SimdLevel) simdLevel.load();
}
}
