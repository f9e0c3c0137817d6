#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace TestSupport
{
/** This process's JUCE desktop if it has been made, else null; unlike Desktop::getInstance(), it
    never makes one. */
juce::Desktop* existingDesktop();
}
