#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZaVoz
{
/** Marks a component that controls one host parameter, so that the editor can tell the host
    which parameter lies under the mouse. */
class PluginParameterAssociated
{
public:
    explicit PluginParameterAssociated (int index) noexcept : parameterIndex (index) {}
    virtual ~PluginParameterAssociated() = default;

    /** The parameter's index in the processor's parameter list. */
    int getParameterIndex() const noexcept { return parameterIndex; }

    /** The index of the first component from c up through its parents that controls a
        parameter; -1 when none does. Message thread. */
    static int findParameterIndex (juce::Component& c)
    {
        for (auto* component = &c; component != nullptr; component = component->getParentComponent())
            if (auto* associated = dynamic_cast<PluginParameterAssociated*> (component))
                return associated->parameterIndex;

        return -1;
    }

protected:
    const int parameterIndex;
};
} // namespace ZaVoz
