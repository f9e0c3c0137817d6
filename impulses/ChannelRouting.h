#pragma once

#include "impulses/ConvChannelMixItem.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>

namespace ZaVoz
{
/** Routing modes by code: which input is convolved with which impulse channel into which output.
    The impulse channels of a four-channel set are, in order, LL, LR, RL, RR. */
namespace RoutingMode
{
    enum : int
    {
        none = 0,
        monoToMono = 1000,
        monoToStereo = 2000,
        monoToStereoLLRR = 2001,
        stereoInMonoImpulseToStereo = 2500,
        stereoToStereo = 3000,
        stereoToStereoLLRR = 3001,
        trueStereo = 4000
    };
}

/** Reads a "ConvChannelMixLayout" tree: one item per child, in child order, whatever the child's
    type; a missing (or unreadable) "In", "IR" or "Out" reads as -1. An invalid tree gives an empty
    layout. */
ConvChannelMixLayout readConvChannelMixLayout (const juce::ValueTree& tree);

/** A new "ConvChannelMixLayout" tree with one "ConvChannelMixItem" child per item, in order. */
juce::ValueTree writeConvChannelMixLayout (const ConvChannelMixLayout& layout);

/** Removes, in place and keeping the order of the rest, every item that does not fit:
    In outside 0..numInputs-1, Out outside 0..numOutputs-1 or IR outside 0..9999. */
void removeInvalidConvChannelMixItems (ConvChannelMixLayout& layout, int numInputs, int numOutputs);

/** The mode's display name ("Mono to Mono", ...); empty for an unknown code. */
juce::String getRoutingModeName (int code);

/** The mode's fixed items, in item order; empty for "None" and unknown codes. */
ConvChannelMixLayout makeConvChannelMixLayout (int code);

/** The automatic routing choice from the processor's total input and output channel counts and
    the impulse's channel count. numImpulseChannels is asked only when the choice depends on it (it
    may have to read the whole impulse data). Gives no value when the stored routing is to stay
    as it is. Never yields 2500 or 3001. */
std::optional<int> chooseRoutingMode (int numInputs, int numOutputs,
                                      const std::function<int()>& numImpulseChannels);
}
