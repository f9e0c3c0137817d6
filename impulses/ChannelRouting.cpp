/*
 * Converts channel-routing layouts between item lists and value trees, drops items that do not fit
 * the current channel counts, and maps routing-mode codes to display names, fixed item lists and
 * an automatic choice. Reading is lenient: a missing or unconvertible property gives -1 for that
 * field, and removeInvalidConvChannelMixItems is the step that later drops such items. The layout
 * made for a mode is sorted by ConvChannelMixItem's ordering before it is returned.
 */
#include "impulses/ChannelRouting.h"

#include <algorithm>

#include "processor/StoredNumbers.h"

namespace ZaVoz
{
namespace
{
    // Function-local statics: each identifier is built on first use, so the order in which other
    // files run their static initialisers cannot matter.
    const juce::Identifier& layoutType() { static const juce::Identifier id ("ConvChannelMixLayout"); return id; }
    const juce::Identifier& itemType()   { static const juce::Identifier id ("ConvChannelMixItem"); return id; }
    const juce::Identifier& inKey()      { static const juce::Identifier id ("In"); return id; }
    const juce::Identifier& irKey()      { static const juce::Identifier id ("IR"); return id; }
    const juce::Identifier& outKey()     { static const juce::Identifier id ("Out"); return id; }

    // Upper bound for the impulse channel index, since no impulse channel count is available where
    // items are checked.
    constexpr int maxImpulseChannelIndex = 9999;

    /** A channel index of a stored item; missing reads as -1, and so does a double outside the
        int range, which would otherwise go through an undefined conversion. */
    int readIndex (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        // An absent key gives a null pointer and so -1, without touching the tree.
        const auto* v = tree.getPropertyPointer (key);
        return v != nullptr ? StoredNumbers::toInt (*v).value_or (-1) : -1;
    }
}

ConvChannelMixLayout readConvChannelMixLayout (const juce::ValueTree& tree)
{
    ConvChannelMixLayout layout;
    if (! tree.isValid())
        return layout;

    // Every child adds exactly one item, so reserving the child count is exact.
    layout.reserve ((size_t) tree.getNumChildren());
    for (const auto& child : tree)
        layout.push_back ({ readIndex (child, inKey()), readIndex (child, irKey()), readIndex (child, outKey()) });
    return layout;
}

juce::ValueTree writeConvChannelMixLayout (const ConvChannelMixLayout& layout)
{
    juce::ValueTree tree (layoutType());
    for (const auto& item : layout)
    {
        juce::ValueTree child (itemType());
        // All three fields are written as they are, -1 included, so an item that failed to read is
        // kept as -1 rather than lost.
        child.setProperty (inKey(), item.In, nullptr);
        child.setProperty (irKey(), item.IR, nullptr);
        child.setProperty (outKey(), item.Out, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

void removeInvalidConvChannelMixItems (ConvChannelMixLayout& layout, int numInputs, int numOutputs)
{
    // Negative indices only come from a hand-made or damaged tree; they must never reach the
    // convolution, so they go here together with the ones beyond the channel counts.
    auto fits = [=] (const ConvChannelMixItem& item)
    {
        // Example: with 2 inputs and 2 outputs, { 1, 3, 1 } stays, while { 2, 0, 0 } and { 0, 0,
        // -1 } are removed.
        return item.In >= 0 && item.In < numInputs
            && item.Out >= 0 && item.Out < numOutputs
            && item.IR >= 0 && item.IR <= maxImpulseChannelIndex;
    };
    // remove_if moves the kept items forward in their order and erase cuts off the tail, all in
    // one pass.
    layout.erase (std::remove_if (layout.begin(), layout.end(), [&] (const auto& item) { return ! fits (item); }),
                  layout.end());
}

juce::String getRoutingModeName (int code)
{
    switch (code)
    {
        case RoutingMode::none:                        return "None";
        case RoutingMode::monoToMono:                  return "Mono to Mono";
        case RoutingMode::monoToStereo:                return "Mono to Stereo";
        case RoutingMode::monoToStereoLLRR:            return "Mono to Stereo (LL/RR)";
        case RoutingMode::stereoInMonoImpulseToStereo: return "Stereo In (Mono Impulse) to Stereo";
        case RoutingMode::stereoToStereo:              return "Stereo to Stereo";
        case RoutingMode::stereoToStereoLLRR:          return "Stereo to Stereo (LL/RR)";
        case RoutingMode::trueStereo:                  return "True Stereo";
        // Unknown codes get an empty name; none has its own name.
        default:                                       return {};
    }
}

ConvChannelMixLayout makeConvChannelMixLayout (int code)
{
    ConvChannelMixLayout items;
    switch (code)
    {
        // Items are { In, IR, Out }: monoToStereo, for example, convolves input 0 with impulse
        // channels 0 and 1 into outputs 0 and 1.
        case RoutingMode::monoToMono:                  items = { { 0, 0, 0 } }; break;
        case RoutingMode::monoToStereo:                items = { { 0, 0, 0 }, { 0, 1, 1 } }; break;
        // The LL/RR modes feed the right output from impulse channel 3 (RR) and leave the cross
        // channels 1 and 2 unused.
        case RoutingMode::monoToStereoLLRR:            items = { { 0, 0, 0 }, { 0, 3, 1 } }; break;
        case RoutingMode::stereoInMonoImpulseToStereo: items = { { 0, 0, 0 }, { 1, 0, 1 } }; break;
        case RoutingMode::stereoToStereo:              items = { { 0, 0, 0 }, { 1, 1, 1 } }; break;
        case RoutingMode::stereoToStereoLLRR:          items = { { 0, 0, 0 }, { 1, 3, 1 } }; break;
        // True stereo uses all four channels: input 0 through LL and LR into outputs 0 and 1, and
        // input 1 through RL into output 0 and through RR into output 1.
        case RoutingMode::trueStereo:                  items = { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } }; break;
        default: break;
    }
    // Every list above is already ascending, so the sort keeps it as written and any later entry
    // added out of order is still put in order.
    std::sort (items.begin(), items.end());
    return items;
}

std::optional<int> chooseRoutingMode (int numInputs, int numOutputs,
                                      const std::function<int()>& numImpulseChannels)
{
    // Mono in and out needs no impulse channel count, so numImpulseChannels is never called here.
    if (numInputs == 1 && numOutputs == 1)
        return RoutingMode::monoToMono;

    if (numInputs == 1 && numOutputs >= 2)
    {
        // Only 2 or 4 impulse channels map to a mode; any other count gives no value and leaves
        // the stored routing alone.
        const int n = numImpulseChannels();
        if (n == 2) return RoutingMode::monoToStereo;
        if (n == 4) return RoutingMode::monoToStereoLLRR;
        return std::nullopt;
    }

    if (numInputs >= 2 && numOutputs >= 2)
    {
        const int n = numImpulseChannels();
        if (n == 2) return RoutingMode::stereoToStereo;
        if (n == 4) return RoutingMode::trueStereo;
        return std::nullopt;
    }

    // Reached with no inputs or no outputs, or with several inputs going into a single output.
    return std::nullopt;
}
}
