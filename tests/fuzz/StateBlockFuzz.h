#pragma once

// Fuzz body over the processor's host state entry (setStateInformation), shared by the libFuzzer
// target (StateBlockFuzzMain.cpp) and the seed replay of the ordinary tests.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "processor/StateTestProduct.h"

namespace ZEP2Fuzz
{
/** Restores the bytes as a host state block into p. False when a promise is broken: a refused
    block must leave the state exactly as it was, a taken one must write a block that is taken
    again, and the processor must never stay suspended. */
inline bool stateBlockKeepsItsPromises (TestSupport::StateTestProduct& p, const std::uint8_t* data, size_t size)
{
    const auto before = p.state();
    const int restores = p.restoreCount;

    p.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    if (p.restoreCount == restores)
    {
        if (p.state() != before)
            return false;
    }
    else
    {
        const auto written = p.state();
        if (! p.readState (written.getData(), (int) written.getSize(), true))
            return false;
    }

    return ! p.isSuspended() && p.getSuspendCount() == 0;
}
}
