/*
 * Checks the channel-routing helpers against fixed tables: the name and mix layout of each mode
 * code, the automatic mode choice from input, output and impulse channel counts, the pruning of
 * items whose indices fall outside given counts, and reading a layout back from a ValueTree,
 * including its binary form and damaged trees. Each case adds its code or counts to the failure
 * message, so a changed table shows which entry moved.
 */
#include <gtest/gtest.h>

#include "impulses/ChannelRouting.h"

using namespace ZaVoz;

TEST (ChannelRouting, fixedLayoutsAndNames)
{
    // Layout items are braced as { In, IR, Out }, the field order the pruning and damaged-tree
    // cases confirm.
    struct Case
    {
        int code;
        const char* name;
        ConvChannelMixLayout items;
    };
    // Unknown codes such as 1234 and -1 must give an empty name and an empty layout rather than a
    // fallback mode.
    const std::vector<Case> cases {
        { 0, "None", {} },
        { 1000, "Mono to Mono", { { 0, 0, 0 } } },
        { 2000, "Mono to Stereo", { { 0, 0, 0 }, { 0, 1, 1 } } },
        { 2001, "Mono to Stereo (LL/RR)", { { 0, 0, 0 }, { 0, 3, 1 } } },
        { 2500, "Stereo In (Mono Impulse) to Stereo", { { 0, 0, 0 }, { 1, 0, 1 } } },
        { 3000, "Stereo to Stereo", { { 0, 0, 0 }, { 1, 1, 1 } } },
        { 3001, "Stereo to Stereo (LL/RR)", { { 0, 0, 0 }, { 1, 3, 1 } } },
        { 4000, "True Stereo", { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } } },
        { 1234, "", {} },
        { -1, "", {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (getRoutingModeName (c.code), juce::String (c.name)) << c.code;
        EXPECT_EQ (makeConvChannelMixLayout (c.code), c.items) << c.code;
    }
}

TEST (ChannelRouting, automaticChoiceFromChannelCounts)
{
    // Stands for an empty optional: chooseRoutingMode left the layout alone.
    constexpr int leave = -1;
    struct Case
    {
        int ins, outs, impulseChannels;
        int expected; // mode code, or leave
        // Whether the impulse-count callback ran: for 1 in and 1 out the answer is mono without
        // asking, and impossible counts such as 0 or 2-to-1 never ask either.
        bool asksImpulse;
    };
    const std::vector<Case> cases {
        { 1, 1, 1, 1000, false },
        { 1, 1, 4, 1000, false },
        { 1, 2, 2, 2000, true },
        { 1, 2, 4, 2001, true },
        { 1, 6, 4, 2001, true },
        { 1, 2, 1, leave, true },
        { 1, 2, 3, leave, true },
        { 2, 2, 2, 3000, true },
        { 2, 2, 4, 4000, true },
        { 8, 8, 4, 4000, true },
        { 2, 2, 1, leave, true },
        { 2, 2, 3, leave, true },
        { 2, 1, 2, leave, false },
        { 0, 2, 2, leave, false },
        { 2, 0, 2, leave, false },
        { 0, 0, 2, leave, false },
    };
    for (const auto& c : cases)
    {
        bool asked = false;
        // The lambda both records the call and answers the case's impulse channel count, so the
        // impulse is only read when the counts leave a choice.
        const auto mode = chooseRoutingMode (c.ins, c.outs, [&] { asked = true; return c.impulseChannels; });
        EXPECT_EQ (mode.value_or (leave), c.expected) << c.ins << " in, " << c.outs << " out, " << c.impulseChannels << " ch";
        EXPECT_EQ (asked, c.asksImpulse) << c.ins << " in, " << c.outs << " out";
    }
}

TEST (ChannelRouting, removeInvalidItemsKeepsOrderOfTheRest)
{
    // Mode 3001 is { 0, 0, 0 } and { 1, 3, 1 }; with one input, In 1 is out of range, so only the
    // first item survives.
    auto layout = makeConvChannelMixLayout (3001);
    removeInvalidConvChannelMixItems (layout, 1, 2);
    EXPECT_EQ (layout, (ConvChannelMixLayout { { 0, 0, 0 } }));

    // In and Out are checked against the two counts, IR against a bound of its own: IR 9999 and 2
    // stay, 10000 goes; any negative field drops the item.
    ConvChannelMixLayout mixed {
        { 1, 1, 1 }, { 0, 10000, 0 }, { 0, 9999, 1 }, { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 }, { 0, 0, 2 }, { 0, 2, 0 },
    };
    removeInvalidConvChannelMixItems (mixed, 2, 2);
    EXPECT_EQ (mixed, (ConvChannelMixLayout { { 1, 1, 1 }, { 0, 9999, 1 }, { 0, 2, 0 } }));
}

TEST (ChannelRouting, layoutTreeRoundTrip)
{
    const ConvChannelMixLayout layout { { 1, 3, 1 }, { 0, 0, 0 }, { 1, 2, 0 } };
    const auto tree = writeConvChannelMixLayout (layout);
    EXPECT_TRUE (tree.hasType ("ConvChannelMixLayout"));
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_TRUE (tree.getChild (0).hasType ("ConvChannelMixItem"));
    EXPECT_EQ (tree.getChild (0).getPropertyName (0).toString(), "In");
    EXPECT_EQ (tree.getChild (0).getPropertyName (1).toString(), "IR");
    EXPECT_EQ (tree.getChild (0).getPropertyName (2).toString(), "Out");
    EXPECT_EQ (readConvChannelMixLayout (tree), layout);

    // Through the binary form, as it travels inside a state block.
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    EXPECT_EQ (readConvChannelMixLayout (juce::ValueTree::readFromData (out.getData(), out.getDataSize())), layout);
}

TEST (ChannelRouting, readingDamagedTreesGivesMinusOneOrNothing)
{
    // An invalid tree reads as an empty layout, not as an error.
    EXPECT_TRUE (readConvChannelMixLayout (juce::ValueTree()).empty());

    juce::ValueTree tree ("ConvChannelMixLayout");
    // A child of the wrong type still becomes an item; its missing In and Out read as -1.
    tree.appendChild (juce::ValueTree ("Anything").setProperty ("IR", 2, nullptr), nullptr);
    tree.appendChild (juce::ValueTree ("ConvChannelMixItem")
                          .setProperty ("In", 1.0e30, nullptr)
                          .setProperty ("IR", 1, nullptr)
                          .setProperty ("Out", 1.0, nullptr),
                      nullptr);
    const auto layout = readConvChannelMixLayout (tree);
    // In 1.0e30 cannot fit an int and reads as -1, while the double 1.0 for Out reads as 1.
    EXPECT_EQ (layout, (ConvChannelMixLayout { { -1, 2, -1 }, { -1, 1, 1 } }));

    auto kept = layout;
    // Both items carry In -1, so pruning empties the layout whatever the counts.
    removeInvalidConvChannelMixItems (kept, 64, 64);
    EXPECT_TRUE (kept.empty());
}
