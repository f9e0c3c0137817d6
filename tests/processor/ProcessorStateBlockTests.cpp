/*
 * Checks the state block a StateTestProduct writes and reads: a root "Data" tree holding processor
 * data, parameters and product trees in a fixed order. The tests go through the host entry points
 * (getStateInformation, setStateInformation), through readState with and without permanent data,
 * and through the A/B switch and the default restore. Each test then compares the values read back
 * or the bytes of state(). The helpers list child types and property names in stored order, turn
 * an edited tree back into a block, and set every carried value away from its default so that a
 * lost value shows.
 */
#include <gtest/gtest.h>

#include "processor/StateTestProduct.h"
#include "processor/ZNAudioProcessorStateKeys.h"
#include "support/MessageLoop.h"

using TestSupport::StateTestProduct;
using TestSupport::readTree;
using Keys = ZaVoz::ZNAudioProcessorStateKeys;

namespace
{
// Returns child type names in tree order, so the order itself can be compared with an expected
// array and not just the set of types.
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

// Returns property names in stored order; the golden-order test compares against this order
// exactly.
juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

// Turns an edited tree back into the binary form readState takes, so tests can hand over blocks
// with pieces removed or replaced.
juce::MemoryBlock toBlock (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** A processor with everything the block carries set away from its defaults. */
void makeDistinct (StateTestProduct& p, float gain, int productValue, int width, const juce::String& preset)
{
    p.gain->setValueNotifyingHost (gain);
    p.productValue = productValue;
    p.editorSize.setInt ("GuiWidth", width);
    p.setActivePreset (preset);
    p.setTopBarVisible (true);
    // Set after the preset, so the block this processor writes carries a true modified mark that
    // the restore tests then read back.
    p.setActivePresetModified (true);
}
}

// The block from getStateInformation equals state(), and a fresh processor fed that block gets
// back each distinct value and then writes the same bytes again.
TEST (ProcessorStateBlock, roundTripThroughTheHostIsByteIdentical)
{
    StateTestProduct source;
    makeDistinct (source, 0.25f, 7, 1000, "Hall");

    juce::MemoryBlock first;
    source.getStateInformation (first);
    EXPECT_EQ (first, source.state());

    StateTestProduct copy;
    copy.setStateInformation (first.getData(), (int) first.getSize());

    EXPECT_FLOAT_EQ (copy.gain->get(), 0.25f);
    EXPECT_EQ (copy.productValue, 7);
    EXPECT_EQ (copy.editorSize.getInt ("GuiWidth", 0), 1000);
    EXPECT_EQ (copy.getActivePreset(), "Hall");
    EXPECT_TRUE (copy.isTopBarVisible());
    EXPECT_TRUE (copy.isActivePresetModified());
    // Byte identity after the restore means nothing read is reordered or normalised on the way
    // back in.
    EXPECT_EQ (copy.state(), first);
}

TEST (ProcessorStateBlock, blockHoldsItsTreesInTheGoldenOrder)
{
    StateTestProduct p;
    p.state(); // the first write sets the modified mark first, as the product's constructor does
    p.setActivePreset ("Room");
    p.setLeftBarVisible (false);

    const auto root = readTree (p.state());
    ASSERT_TRUE (root.hasType ("Data"));
    EXPECT_EQ (root.getNumProperties(), 0);
    // The root has no properties and exactly three children in this order; the product tree comes
    // last under the product's own type.
    EXPECT_EQ (childTypes (root), juce::StringArray ({ "ZNAudioProcessorData", "Parameters", "StubProduct" }));

    const auto processorData = root.getChild (0);
    EXPECT_EQ (propertyNames (processorData),
               juce::StringArray ({ "activeAudioChannels", "OverSamplingFactor", "OverSamplingFactorOffline",
                                    "OverSamplingUseMinimumPhase", "OverSamplingMinimumPhaseOrder",
                                    "OverSamplingCutOffNyquist", "OverSamplingBandlimitFilterSize" }));
    // -1 is written here because prepare was never called on this processor.
    EXPECT_EQ ((int) processorData["activeAudioChannels"], -1);
    EXPECT_EQ (childTypes (processorData), juce::StringArray ({ "PermanentData" }));

    const auto permanent = processorData.getChild (0);
    EXPECT_EQ (propertyNames (permanent), juce::StringArray ({ "activePresetModified", "activePreset", "leftBarVisible" }));
    EXPECT_EQ (childTypes (permanent), juce::StringArray ({ "AuxSendState", "PresetIndependentState" }));
    EXPECT_EQ (permanent.getChild (0).getNumProperties(), 0); // no aux send

    const auto parameters = root.getChild (1);
    // Parameters holds one property per parameter id, here only "p0", stored as a double at 0.5
    // although gain was never set.
    EXPECT_EQ (propertyNames (parameters), juce::StringArray ({ "p0" }));
    EXPECT_TRUE (parameters["p0"].isDouble());
    EXPECT_DOUBLE_EQ ((double) parameters["p0"], 0.5);

    // Written again, the two children stay last and single.
    p.setRightBarVisible (true);
    // getChild (0).getChild (0) follows the same path as above: ZNAudioProcessorData, then
    // PermanentData.
    const auto again = readTree (p.state()).getChild (0).getChild (0);
    EXPECT_EQ (childTypes (again), juce::StringArray ({ "AuxSendState", "PresetIndependentState" }));
}

// readState's last argument says whether permanent data (editor size, preset name, modified mark)
// is applied. setStateInformation applies it only for the first block that carries it.
TEST (ProcessorStateBlock, permanentDataComesOnlyWithTheFirstHostRestoreThatCarriesIt)
{
    StateTestProduct a, b;
    makeDistinct (a, 0.1f, 1, 1000, "A");
    makeDistinct (b, 0.9f, 2, 600, "B");
    // b's mark is false, so if blockB's permanent data were applied later the mark would turn
    // false; the check at the end shows it stays true.
    b.setActivePresetModified (false);
    const auto blockA = a.state(), blockB = b.state();

    // A preset load (no permanent data asked for) changes parameters and product trees only.
    StateTestProduct p;
    ASSERT_TRUE (p.readState (blockA.getData(), (int) blockA.getSize(), false));
    EXPECT_FLOAT_EQ (p.gain->get(), 0.1f);
    EXPECT_EQ (p.productValue, 1);
    // Width 0 and an empty preset name show that readState with false left all permanent data
    // alone.
    EXPECT_EQ (p.editorSize.getInt ("GuiWidth", 0), 0);
    EXPECT_EQ (p.getActivePreset(), "");
    EXPECT_FALSE (p.isActivePresetModified()); // restoring parameters does not mark the preset

    // This is the first host restore that carries permanent data, so width 1000, preset "A" and
    // the modified mark come from blockA.
    p.setStateInformation (blockA.getData(), (int) blockA.getSize());
    EXPECT_EQ (p.editorSize.getInt ("GuiWidth", 0), 1000);
    EXPECT_EQ (p.getActivePreset(), "A");
    EXPECT_TRUE (p.isActivePresetModified());

    // On this second host restore, gain 0.9 and product value 2 follow blockB, while width 1000
    // and preset "A" stay, because permanent data was already taken once.
    p.setStateInformation (blockB.getData(), (int) blockB.getSize());
    EXPECT_FLOAT_EQ (p.gain->get(), 0.9f);
    EXPECT_EQ (p.productValue, 2);
    EXPECT_EQ (p.editorSize.getInt ("GuiWidth", 0), 1000);
    EXPECT_EQ (p.getActivePreset(), "A");
    EXPECT_TRUE (p.isActivePresetModified());
}

TEST (ProcessorStateBlock, missingPiecesFallBackAndOddValuesStayInRange)
{
    StateTestProduct source;
    source.gain->setValueNotifyingHost (0.2f);
    auto tree = readTree (source.state());

    // Each case replaces or removes p0 in an otherwise valid block and gives the gain expected
    // after readState. Absent, NaN and infinity give the default 0.5, text gives 0.0, 7.0 is held
    // to 1.0 and -3.0 to 0.0.
    struct Case { const char* what; juce::var p0; float expected; };
    const Case cases[] {
        { "absent", juce::var(), 0.5f },
        { "text", "abc", 0.0f },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0.5f },
        { "infinite", std::numeric_limits<double>::infinity(), 0.5f },
        { "above range", 7.0, 1.0f },
        { "below range", -3.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto parameters = tree.getChildWithName ("Parameters");
        if (c.p0.isVoid())
            parameters.removeProperty ("p0", nullptr);
        else
            parameters.setProperty ("p0", c.p0, nullptr);

        StateTestProduct p;
        // Gain is set to 0.7 first, so a case that left gain untouched would read 0.7 instead of
        // its expected value.
        p.gain->setValueNotifyingHost (0.7f);
        const auto block = toBlock (tree);
        // readState still returns true for every odd value, so a bad parameter value does not
        // refuse the whole block.
        ASSERT_TRUE (p.readState (block.getData(), (int) block.getSize(), true));
        EXPECT_FLOAT_EQ (p.gain->get(), c.expected);
    }

    // Without "ZNAudioProcessorData" the parameters and product trees still come back.
    StateTestProduct p;
    // With processor data removed, the gain 0.2 from the block and the product value 5 written
    // into StubProduct still come back.
    auto withoutProcessorData = readTree (source.state());
    withoutProcessorData.removeChild (withoutProcessorData.getChildWithName ("ZNAudioProcessorData"), nullptr);
    withoutProcessorData.getChildWithName ("StubProduct").setProperty ("value", 5, nullptr);
    const auto block = toBlock (withoutProcessorData);
    ASSERT_TRUE (p.readState (block.getData(), (int) block.getSize(), true));
    EXPECT_FLOAT_EQ (p.gain->get(), 0.2f);
    EXPECT_EQ (p.productValue, 5);
}

TEST (ProcessorStateBlock, activeChannelCountFollowsTheStoredOneByTheRules)
{
    using HT = juce::PluginHostType;
    struct Case
    {
        const char* what;
        bool cubase;         // host keeps the count undecided
        bool mono;           // 1-channel buses
        juce::var stored;    // void = absent
        int expected;
    };
    // Stored 0, negative, above the maximum, text or an exponent no double can hold all count as
    // absent, that is -1. With an undecided host a valid stored value is taken as is. On automatic
    // stereo buses the count stays 2 unless 1 is stored, and text gives 2 like -1. On mono buses,
    // -1 or absent gives -1.
    const Case cases[] {
        { "undecided takes a stored 2", true, false, 2, 2 },
        { "undecided keeps -1", true, false, -1, -1 },
        { "automatic 2 takes a stored 1", false, false, 1, 1 },
        { "automatic 2 stays with a stored -1", false, false, -1, 2 },
        { "automatic 1 before any audio goes back to -1", false, true, -1, -1 },
        { "absent counts as -1", false, true, juce::var(), -1 },
        { "0 counts as absent", true, false, 0, -1 },
        { "-5 counts as absent", true, false, -5, -1 },
        { "more than the maximum counts as absent", true, false, 99, -1 },
        { "text counts as absent", false, false, "abc", 2 },
        { "an exponent beyond any double counts as absent", true, false, "2e4294967296", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateTestProduct::Options o;
        // A flagged case uses a host type that keeps the count undecided; mono cases give the
        // processor a single mono input and output bus.
        o.host.type = c.cubase ? HT::SteinbergCubase9 : HT::UnknownHost;
        if (c.mono)
            o.inputs = o.outputs = { juce::AudioChannelSet::mono() };

        StateTestProduct p (o);
        // The processor is prepared before the block is written, so it already has a count of its
        // own that the stored value must override or leave alone.
        p.prepare (48000.0, 256);

        // The block comes from this same processor, and only activeAudioChannels is edited before
        // it is read back.
        auto tree = readTree (p.state());
        auto processorData = tree.getChildWithName ("ZNAudioProcessorData");
        if (c.stored.isVoid())
            processorData.removeProperty ("activeAudioChannels", nullptr);
        else
            processorData.setProperty ("activeAudioChannels", c.stored, nullptr);

        const auto block = toBlock (tree);
        ASSERT_TRUE (p.readState (block.getData(), (int) block.getSize(), true));
        EXPECT_EQ (p.getActiveAudioChannels(), c.expected);
    }
}

TEST (ProcessorStateBlock, switchingABTwiceReturnsAndTheFirstSwitchBringsTheConstructionState)
{
    StateTestProduct p;
    p.storeInitialSnapshots(); // as the product's constructor does

    p.gain->setValueNotifyingHost (0.8f);
    p.productValue = 3;
    p.editorSize.setInt ("GuiWidth", 900);
    // These bytes are slot A's state, compared after switching back.
    const auto before = p.state();
    EXPECT_TRUE (p.isABSlotAActive());

    p.switchABState();
    EXPECT_FALSE (p.isABSlotAActive());
    // The first switch loads the snapshot stored at construction (gain 0.5, product value 0) and
    // leaves the suspend count back at 0.
    EXPECT_FLOAT_EQ (p.gain->get(), 0.5f);
    EXPECT_EQ (p.productValue, 0);
    EXPECT_EQ (p.editorSize.getInt ("GuiWidth", 0), 900); // permanent data is not switched
    EXPECT_EQ (p.getSuspendCount(), 0);
    EXPECT_FALSE (p.isSuspended());

    p.switchABState();
    EXPECT_TRUE (p.isABSlotAActive());
    // The second switch gives back slot A byte for byte, including the width 900 set while A was
    // active.
    EXPECT_EQ (p.state(), before);
}

TEST (ProcessorStateBlock, firstSwitchWithoutSnapshotCopiesTheCurrentState)
{
    StateTestProduct p;
    p.gain->setValueNotifyingHost (0.3f);
    const auto before = p.state();

    // Without stored snapshots, slot B starts as a copy of the current state, so the first switch
    // changes no bytes but still flips the active slot.
    p.switchABState();
    EXPECT_EQ (p.state(), before);
    EXPECT_FALSE (p.isABSlotAActive());
}

// Unlike the A/B switch, restoreDefaultState also brings back permanent data: width 0 and the
// modified mark false.
TEST (ProcessorStateBlock, defaultsRestoreTheConstructionStateWithItsPermanentData)
{
    StateTestProduct p;
    p.storeInitialSnapshots();
    const auto atConstruction = p.state();

    makeDistinct (p, 0.9f, 4, 1200, "Plate");
    p.restoreDefaultState();

    EXPECT_FLOAT_EQ (p.gain->get(), 0.5f);
    EXPECT_EQ (p.productValue, 0);
    EXPECT_EQ (p.editorSize.getInt ("GuiWidth", 0), 0);
    EXPECT_FALSE (p.isActivePresetModified());
    EXPECT_EQ (p.state(), atConstruction);
    EXPECT_FALSE (p.isSuspended());
}

TEST (ProcessorStateBlock, auxSendTravelsWithThePermanentData)
{
    juce::MemoryBlock withActive, withKept, withNone;
    {
        StateTestProduct p;
        // Three blocks are written: one before any send, one with "Drums" active, and one after
        // deactivation, when the send is kept but inactive.
        withNone = p.state();
        p.activateAuxSend ("Drums");
        withActive = p.state();
        p.deactivateAuxSend();
        withKept = p.state();
    } // the send leaves the registry with its processor, so its identifier is free again

    // The send's state lives in PermanentData under ZNAudioProcessorData; after deactivation it
    // keeps displayName and stores AuxSendIsActive as false.
    const auto stored = readTree (withKept).getChild (0).getChild (0).getChildWithName ("AuxSendState");
    EXPECT_EQ (stored["displayName"].toString(), "Drums");
    EXPECT_FALSE ((bool) stored["AuxSendIsActive"]);

    {
        StateTestProduct p;
        // The block with an active send restores an active send and no kept one.
        p.setStateInformation (withActive.getData(), (int) withActive.getSize());
        ASSERT_NE (p.getActiveAuxSend(), nullptr);
        EXPECT_EQ (p.getKeptAuxSend(), nullptr);
        EXPECT_EQ (p.getAuxSendName(), "Drums");
    }
    {
        StateTestProduct p;
        // The block with a kept send restores a kept send with its name and no active one.
        p.setStateInformation (withKept.getData(), (int) withKept.getSize());
        EXPECT_EQ (p.getActiveAuxSend(), nullptr);
        ASSERT_NE (p.getKeptAuxSend(), nullptr);
        EXPECT_EQ (p.getAuxSendName(), "Drums");
    }
    {
        // A block without a send leaves the sends as they are.
        StateTestProduct p;
        p.activateAuxSend ("Keys");
        // withNone carries an AuxSendState with no properties, and restoring it leaves the active
        // "Keys" send in place.
        p.setStateInformation (withNone.getData(), (int) withNone.getSize());
        EXPECT_EQ (p.getAuxSendName(), "Keys");
        EXPECT_NE (p.getActiveAuxSend(), nullptr);
    }
}
