#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace TestSupport
{
/** The alert window in front of the modal stack, while one is shown. */
inline juce::AlertWindow* modalAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0))
                                              : nullptr;
}
} // namespace TestSupport
