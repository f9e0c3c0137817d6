// libFuzzer target over the processor's host state entry.

#include "StateBlockFuzz.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Made once and never freed: the processor runs a thread that must not meet static teardown.
    static auto* processor = []
    {
        juce::MessageManager::getInstance();
        auto* p = new TestSupport::StateTestProduct();
        p->prepare (48000.0, 256);
        return p;
    }();

    if (! ZEP2Fuzz::stateBlockKeepsItsPromises (*processor, data, size))
        __builtin_trap();

    return 0;
}
