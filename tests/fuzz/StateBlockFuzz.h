#pragma once

// Fuzz target over the processor's host state entry (setStateInformation).

#include <cstddef>
#include <cstdint>

namespace ZEP2Fuzz
{
/** Restores the bytes as a host state block into one long-lived test processor. A block that is
    refused must leave the processor's state exactly as it was; one that is taken must write a
    block that is taken again; the processor must never stay suspended. */
int stateBlock (const std::uint8_t* data, size_t size);
}
