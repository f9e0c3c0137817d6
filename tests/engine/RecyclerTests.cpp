/*
 * Checks the keyed object pool that each type shares through juce::SharedResourcePointer. An
 * object put under an integer key belongs to the pool until it is taken, and is deleted exactly
 * once when the last handle to the pool goes. The first test counts deletions with a multiset. The
 * second checks that two product processors each hold the three pools (real FFT, complex FFT,
 * half-band filter) while they live, and leave the objects stored there in place.
 */
#include "engine/Recycler.h"

#include "processor/TestProductProcessor.h"

#include <gtest/gtest.h>

#include <set>

using ZaVoz::Recycler;

namespace
{
/** Records every deletion, so that a double or missing one shows. */
struct RecyclerTestObject
{
    // Keeps a reference to the test's multiset, so the multiset must outlive every object. The
    // destructor inserts the id, so an id that shows twice means a double delete and a missing id
    // means a leak.
    explicit RecyclerTestObject (std::multiset<int>& deletedIds, int idToUse) : deleted (deletedIds), id (idToUse) {}
    ~RecyclerTestObject() { deleted.insert (id); }

    std::multiset<int>& deleted;
    int id;
};
} // namespace

TEST (Recycler, objectsPutInAreDeletedExactlyOnceWhenTheLastHandleGoes)
{
    std::multiset<int> deleted;
    // Held through unique_ptr so the test can drop this last handle at a chosen point and watch
    // the pool's contents be deleted.
    auto first = std::make_unique<juce::SharedResourcePointer<Recycler<RecyclerTestObject>>>();

    {
        const auto second = Recycler<RecyclerTestObject>::acquireShared();
        ASSERT_EQ (&second.get(), &first->get());
        EXPECT_EQ (second.getReferenceCount(), 2);

        // Two objects under one key, one under another; more keys than the initial buckets.
        second->put (512, std::make_unique<RecyclerTestObject> (deleted, 1));
        second->put (512, std::make_unique<RecyclerTestObject> (deleted, 2));
        second->put (1024, std::make_unique<RecyclerTestObject> (deleted, 3));
        for (int k = 0; k < 20; ++k)
            second->put (4096 + k, std::make_unique<RecyclerTestObject> (deleted, 10 + k));
        // A null object is not counted: 2 + 1 + 20 = 23 stored.
        second->put (7, nullptr);
        EXPECT_EQ (second->getNumStored(), 23);

        // Taking hands the object over: the pool no longer deletes it.
        auto taken = second->take (1024);
        ASSERT_NE (taken, nullptr);
        EXPECT_EQ (taken->id, 3);
        // Key 1024 held one object, so a second take finds nothing; a key never used also gives
        // null.
        EXPECT_EQ (second->take (1024), nullptr);
        EXPECT_EQ (second->take (99), nullptr);
        taken.reset();
        EXPECT_EQ (deleted, (std::multiset<int> { 3 }));
    }

    // One handle left: nothing is deleted yet.
    EXPECT_EQ (first->getReferenceCount(), 1);
    EXPECT_EQ ((*first)->getNumStored(), 22);
    EXPECT_EQ (deleted.size(), 1u);

    // Dropping the last handle deletes the 22 objects still stored; with id 3 deleted earlier,
    // each of ids 1, 2, 3 and 10..29 shows exactly once.
    first.reset();

    std::multiset<int> expected { 1, 2, 3 };
    for (int k = 0; k < 20; ++k)
        expected.insert (10 + k);
    EXPECT_EQ (deleted, expected);

    // A later holder gets a new, empty pool.
    EXPECT_EQ (Recycler<RecyclerTestObject>::acquireShared()->getNumStored(), 0);
}

TEST (Recycler, processorsShareTheThreePoolsAndDrawNothingFromThem)
{
    const auto realFft = Recycler<ZaVoz::RealFFT>::acquireShared();
    const juce::SharedResourcePointer<Recycler<ZaVoz::ComplexFFT>> complexFft;
    const juce::SharedResourcePointer<Recycler<ZaVoz::HalfBandFilterFrequencyDomainPerm>> halfBand;
    realFft->put (2048, std::make_unique<ZaVoz::RealFFT> (0, 2048));
    complexFft->put (256, std::make_unique<ZaVoz::ComplexFFT> (0, 256));
    halfBand->put (1, std::make_unique<ZaVoz::HalfBandFilterFrequencyDomainPerm>());

    {
        TestSupport::TestProductProcessor one, two;
        // Each processor holds one handle to each pool, on top of the test's own: 1 + 2 = 3.
        EXPECT_EQ (realFft.getReferenceCount(), 3);
        EXPECT_EQ (complexFft.getReferenceCount(), 3);
        EXPECT_EQ (halfBand.getReferenceCount(), 3);

        one.prepare (48000.0, 256);
        auto buffer = TestSupport::makeConstantBuffer (2, 256, 0.5f);
        one.runBlock (buffer);
    }

    EXPECT_EQ (realFft.getReferenceCount(), 1);
    // After prepare and one processed block, each pool still holds the one object put in above.
    EXPECT_EQ (realFft->getNumStored(), 1);
    EXPECT_EQ (complexFft->getNumStored(), 1);
    EXPECT_EQ (halfBand->getNumStored(), 1);
}
