#pragma once

#include <atomic>

namespace ZaVoz
{
/** Process-wide: the number of editors open in the whole process, over all processors. Held
    through juce::SharedResourcePointer (the first holder creates it, the last one deletes it);
    processors count their editors in it, and whatever must leave the desktop alone while no
    window is shown (the skin database's repaint) reads it. */
struct OpenEditorCount
{
    std::atomic<int> openEditors { 0 };
};
}
