/*
 * Tests the aux send registry and its receivers. AuxManager::createSend makes names unique, while
 * createSendFromState keeps a restored name but refuses an identifier that a live send already
 * holds. Once a send's last reference is released, it leaves the registry at the next query. A
 * registered receiver gets a send's blocks into a ring sized by the send's capacity, and preparing
 * a TestProductProcessor resizes the two sends it was given through exchangeAuxSends.
 */
#include <gtest/gtest.h>

#include "processor/AuxSend.h"
#include "processor/TestProductProcessor.h"

using namespace ZaVoz;

namespace
{
// Builds the smallest state tree that createSendFromState reads: just the identifier and the
// display name.
juce::ValueTree sendState (juce::int64 id, const juce::String& name)
{
    juce::ValueTree t ("AuxSendState");
    t.setProperty (AuxSend::idId, id, nullptr);
    t.setProperty (AuxSend::displayNameId, name, nullptr);
    return t;
}

const juce::StringArray stereoNames { "L", "R" };
}

TEST (AuxSends, createdNamesAreMadeUniqueCaseSensitively)
{
    struct Case { std::vector<const char*> requested, expected; };
    // An empty name becomes "no name". A duplicate gets the lowest free " (n)" suffix, skipping
    // suffixes already taken ("Drums (1)" forces "Drums (2)"). Names are compared
    // case-sensitively, so "bus" is kept as it is.
    const Case cases[] = {
        { { "", "", "" }, { "no name", "no name (1)", "no name (2)" } },
        { { "Bus", "Bus", "bus", "Bus" }, { "Bus", "Bus (1)", "bus", "Bus (2)" } },
        { { "Drums", "Drums (1)", "Drums" }, { "Drums", "Drums (1)", "Drums (2)" } },
    };

    AuxManager manager;

    for (const auto& c : cases)
    {
        std::vector<AuxSend::Ptr> sends; // held for the case, released before the next one
        for (size_t i = 0; i < c.requested.size(); ++i)
        {
            sends.push_back (manager->createSend (c.requested[i], 2, 512, stereoNames));
            ASSERT_NE (sends.back(), nullptr);
            EXPECT_EQ (sends.back()->getName(), juce::String (c.expected[i]));
        }
    }
}

TEST (AuxSends, restoredSendsKeepTheirNameButNeverShareAnIdentifier)
{
    AuxManager manager;
    auto first = manager->createSend ("Bus", 2, 512, stereoNames);
    ASSERT_NE (first, nullptr);

    // Two instances restored from one state: the second gets no send.
    auto restored = manager->createSendFromState (sendState (first->getId() + 1000, "Bus"), 2, 512, stereoNames);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getName(), "Bus") << "a restored name is kept, duplicates included";
    // The identifier held by the live send first is refused, and the call returns nullptr.
    EXPECT_EQ (manager->createSendFromState (sendState (first->getId(), "Other"), 2, 512, stereoNames), nullptr);

    // A fresh identifier skips one that a restored send already holds.
    auto taken = manager->createSendFromState (sendState (first->getId() + 1, "Next"), 2, 512, stereoNames);
    ASSERT_NE (taken, nullptr);
    auto fresh = manager->createSend ("Fresh", 2, 512, stereoNames);
    ASSERT_NE (fresh, nullptr);
    // With first at identifier N and a restored send holding N + 1, the next fresh identifier
    // skips to N + 2.
    EXPECT_EQ (fresh->getId(), first->getId() + 2);

    // State keys of a send.
    juce::ValueTree written ("AuxSendState");
    fresh->writeState (written);
    EXPECT_EQ ((juce::int64) written.getProperty (AuxSend::idId), fresh->getId());
    EXPECT_EQ (written.getProperty (AuxSend::displayNameId).toString(), "Fresh");
}

TEST (AuxSends, aReleasedSendLeavesTheRegistryAtTheNextCheck)
{
    AuxManager manager;
    auto kept = manager->createSend ("Kept", 2, 512, stereoNames);
    auto released = manager->createSend ("Released", 2, 512, stereoNames);
    ASSERT_EQ (manager->getNumSends(), 2);

    // Dropping the last reference is all it takes; the registry notices at its next query, here
    // isNameUsed.
    released = nullptr;
    EXPECT_FALSE (manager->isNameUsed ("Released"));
    EXPECT_EQ (manager->getNumSends(), 1);
    EXPECT_TRUE (manager->isNameUsed ("Kept"));

    // The name is free again.
    auto again = manager->createSend ("Released", 2, 512, stereoNames);
    EXPECT_EQ (again->getName(), "Released");
}

TEST (AuxSends, receiverGetsTheAudioOnlyWhenTheWholeBlockFits)
{
    AuxManager manager;
    auto send = manager->createSend ("Bus", 2, 1536, stereoNames);
    AuxReceiver::Ptr receiver = new AuxReceiver (send->getId());
    manager->registerReceiver (receiver);

    ASSERT_EQ (send->getNumReceivers(), 1);
    // The receiver's ring takes its capacity from the send, 1536 samples here.
    EXPECT_EQ (receiver->getRingCapacity(), 1536);
    EXPECT_EQ (receiver->getSendName(), "Bus");
    EXPECT_EQ (receiver->getChannelNames(), stereoNames);

    auto block = TestSupport::makeConstantBuffer (2, 1535, 0.5f);
    send->pushAudio (block);
    // 1535 samples fit into the 1536-sample ring.
    EXPECT_EQ (receiver->getNumStored(), 1535);

    juce::AudioBuffer<float> out (2, 2000);
    out.clear();
    EXPECT_EQ (receiver->read (out), 1535);
    EXPECT_EQ (out.findMinMax (1, 0, 1535), juce::Range<float> (0.5f, 0.5f));

    auto tooLarge = TestSupport::makeConstantBuffer (2, 1536, 0.5f);
    send->pushAudio (tooLarge);
    // A block of 1536 samples, equal to the capacity, does not fit; it is dropped whole rather
    // than cut, so nothing is stored.
    EXPECT_EQ (receiver->getNumStored(), 0);

    // Renaming reaches the receiver at the next refresh.
    send->setName ("Renamed");
    // setName alone does not reach the receiver; the name is only copied at refreshReceiverNames.
    EXPECT_EQ (receiver->getSendName(), "Bus");
    manager->refreshReceiverNames();
    EXPECT_EQ (receiver->getSendName(), "Renamed");
}

TEST (AuxSends, preparationSizesTheProcessorsSends)
{
    TestSupport::TestProductProcessor p;
    AuxSend::Ptr active = p.getAuxManager()->createSend ("Active", 8, 10, {});
    AuxSend::Ptr kept = p.getAuxManager()->createSend ("Kept", 8, 10, {});
    // Hands both sends to the processor so that prepare sizes them.
    p.exchangeAuxSends (active, kept);

    struct Case { int blockSize, capacity; };
    // Expected capacities: block size 256 gives 768 (three blocks), while 128 and 64 both give
    // 512. The channel count becomes 2 although the sends were created with 8.
    for (const auto& c : { Case { 256, 768 }, Case { 128, 512 }, Case { 64, 512 } })
    {
        p.prepare (48000.0, c.blockSize);
        for (const auto& send : { active, kept })
        {
            EXPECT_EQ (send->getCapacity(), c.capacity) << c.blockSize;
            EXPECT_EQ (send->getNumChannels(), 2);
        }
    }
}
