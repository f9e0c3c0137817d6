#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ZaVoz
{
/** What the main data needs of the processor that owns it: its set-up, its callback lock and a
    place to post messages for the user. A narrow interface, so that the main data can be tested
    with a small fake; ZNAudioProcessorMainDataOwner adapts the base processor.

    None of these is called on the audio thread. isPrepared() is asked only while the main data
    holds none of its own locks (the processor answers it under its set-up lock, which a host
    preparation holds while it prepares the main data). */
class MainDataOwner
{
public:
    virtual ~MainDataOwner() = default;

    /** Whether the processor has been prepared and not released. */
    virtual bool isPrepared() const = 0;

    /** The processor's set-up as settled by its last preparation. */
    virtual double getProcessingSampleRate() const = 0;
    virtual int getProcessingBlockSize() const = 0;
    virtual int getTotalNumInputs() const = 0;
    virtual int getTotalNumOutputs() const = 0;

    /** The lock the host wrapper holds around the audio callback. */
    virtual juce::CriticalSection* getCallbackLock() = 0;

    /** Shows a short text to the user (the processor's message list). */
    virtual void postMessage (const juce::String& text) = 0;
};
}
