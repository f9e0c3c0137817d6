#include "ExistingDesktop.h"

// JUCE 7 cannot say whether its desktop exists without making it, and the pointer is private; an
// explicit instantiation may name a private member, which lets the tests read it.
juce::Desktop** supportDesktopInstanceSlot();

template <juce::Desktop** slot>
struct SupportDesktopInstanceAccess
{
    friend juce::Desktop** supportDesktopInstanceSlot() { return slot; }
};

template struct SupportDesktopInstanceAccess<&juce::Desktop::instance>;

namespace TestSupport
{
juce::Desktop* existingDesktop()
{
    return *supportDesktopInstanceSlot();
}
}
