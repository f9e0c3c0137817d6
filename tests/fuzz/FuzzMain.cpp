// One libFuzzer target; ZEP2_FUZZ_TARGET names the body in FuzzTargets.h.

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    return ZEP2Fuzz::ZEP2_FUZZ_TARGET (data, size);
}
