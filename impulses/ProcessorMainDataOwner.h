#pragma once

#include "impulses/MainDataOwner.h"
#include "processor/ZNAudioProcessor.h"

#include <functional>

namespace ZaVoz
{
/** The base processor seen as the owner of a main data: its prepared flag, its set-up after the
    last preparation, its callback lock, and a message poster the product supplies (the
    processor's message list). The product keeps it alive as long as its main data. */
class ProcessorMainDataOwner : public MainDataOwner
{
public:
    ProcessorMainDataOwner (ZNAudioProcessor& owningProcessor, std::function<void (const juce::String&)> messagePoster)
        : processor (owningProcessor), poster (std::move (messagePoster))
    {
    }

    bool isPrepared() const override                 { return processor.isPrepared(); }
    double getProcessingSampleRate() const override  { return processor.getSampleRate(); }
    int getProcessingBlockSize() const override      { return processor.getBlockSize(); }
    int getTotalNumInputs() const override           { return processor.getTotalNumInputChannels(); }
    int getTotalNumOutputs() const override          { return processor.getTotalNumOutputChannels(); }

    /** JUCE hands the lock out as const; locking it does not change the processor. */
    juce::CriticalSection* getCallbackLock() override
    {
        return const_cast<juce::CriticalSection*> (&processor.getCallbackLock());
    }

    void postMessage (const juce::String& text) override
    {
        if (poster)
            poster (text);
    }

private:
    ZNAudioProcessor& processor;
    std::function<void (const juce::String&)> poster;
};
}
