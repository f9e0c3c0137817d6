/*
 * Feeds arbitrary bytes to the processor's host state entry and traps when a promise breaks. A
 * refused block (restoreCount unchanged) must leave state() equal to before, and an accepted one
 * must yield a state that readState takes again. Either way the processor must end unsuspended.
 * One prepared processor serves every input, so each input starts from whatever the previous one
 * left.
 */
#include "StateBlockFuzz.h"

#include <limits>

#include "processor/StateTestProduct.h"

namespace ZEP2Fuzz
{
namespace
{
struct Harness
{
    Harness()
    {
        juce::MessageManager::getInstance();
        processor = std::make_unique<TestSupport::StateTestProduct>();
        processor->prepare (48000.0, 256);
    }

    std::unique_ptr<TestSupport::StateTestProduct> processor;
};
}

int stateBlock (const std::uint8_t* data, size_t size)
{
    // Made once and never freed: the processor runs a thread that must not meet static teardown.
    static auto* harness = new Harness();
    auto& p = *harness->processor;

    const auto before = p.state();
    const int restores = p.restoreCount;

    p.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    if (p.restoreCount == restores)
    {
        if (p.state() != before)
            __builtin_trap();
    }
    else
    {
        const auto written = p.state();
        if (! p.readState (written.getData(), (int) written.getSize(), true))
            __builtin_trap();
    }

    if (p.isSuspended() || p.getSuspendCount() != 0)
        __builtin_trap();

    return 0;
}
}
