#pragma once

#include <juce_core/juce_core.h>

namespace ZaVoz
{
/** How the library asks a processor for the names of its input and output channels. */
class ChannelNamesCallback
{
public:
    virtual ~ChannelNamesCallback() = default;

    /** Any thread: the name of an input channel, long ("Left") or short ("L"). */
    virtual juce::String getInputChannelName (int index, bool shortForm) const = 0;

    /** Any thread: the name of an output channel, long or short. */
    virtual juce::String getOutputChannelName (int index, bool shortForm) const = 0;
};
}
