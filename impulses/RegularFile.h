#pragma once

// Files named from outside (state blocks, presets, the settings folder) may be anything the file
// system holds. A FIFO, socket or device opened for reading can block for ever or never end, so
// every reader that opens such a file asks this first.

#include <juce_core/juce_core.h>

namespace ZaVoz
{

/** True when the file exists and is a regular file (links followed): not a folder, FIFO, socket
    or device. Any thread; it only queries the file system and never opens the file. */
bool isRegularFile (const juce::File& file);

} // namespace ZaVoz
