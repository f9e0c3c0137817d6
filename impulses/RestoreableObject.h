#pragma once

// Base of library objects that keep their state as one value tree guarded by a lock, so that the
// state can be written out and put back from any thread.

#include <juce_data_structures/juce_data_structures.h>

namespace ZaVoz
{

class RestoreableObject
{
public:
    virtual ~RestoreableObject() = default;

    /** A copy of the state, made under the lock. */
    virtual juce::ValueTree createStateCopy() const = 0;

    /** Applies a state; false (and nothing changed) when the tree is not one of this object's. */
    virtual bool restoreState (const juce::ValueTree& state) = 0;

    /** Back to the object's initial state. */
    virtual void resetState() = 0;

protected:
    mutable juce::CriticalSection lock;   // guards the state
    juce::ValueTree state;                // owned; deleted with the object
};

} // namespace ZaVoz
