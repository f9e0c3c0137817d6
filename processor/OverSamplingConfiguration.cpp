/*
 * Holds the oversampling settings as a constant set of defaults and a current set guarded by a
 * lock, and moves the current set to and from a ValueTree under six fixed property names. Reading
 * from a tree parses every property outside the lock, swaps the whole set in at once, and then
 * notifies change listeners. getCurrent returns a copy taken under the lock, which writeToTree
 * uses as its snapshot.
 */
#include "processor/OverSamplingConfiguration.h"

#include "processor/StoredNumbers.h"

namespace ZaVoz
{
// These strings are the property names inside stored states; renaming one makes every older state
// read that setting as its default.
const juce::Identifier OverSamplingConfiguration::factorId ("OverSamplingFactor");
const juce::Identifier OverSamplingConfiguration::offlineFactorId ("OverSamplingFactorOffline");
const juce::Identifier OverSamplingConfiguration::useMinimumPhaseId ("OverSamplingUseMinimumPhase");
const juce::Identifier OverSamplingConfiguration::minimumPhaseOrderId ("OverSamplingMinimumPhaseOrder");
const juce::Identifier OverSamplingConfiguration::cutOffNyquistId ("OverSamplingCutOffNyquist");
const juce::Identifier OverSamplingConfiguration::bandlimitFilterSizeId ("OverSamplingBandlimitFilterSize");

bool OverSamplingConfiguration::Values::operator== (const Values& other) const noexcept
{
    return factor == other.factor && offlineFactor == other.offlineFactor
        && cutOffNyquist == other.cutOffNyquist && bandlimitFilterSize == other.bandlimitFilterSize
        && useMinimumPhase == other.useMinimumPhase && minimumPhaseOrder == other.minimumPhaseOrder;
}

namespace
{
OverSamplingConfiguration::Values makeDefaults (double cutOffNyquist)
{
    OverSamplingConfiguration::Values v;
    v.cutOffNyquist = cutOffNyquist;
    return v;
}
}

// current is copied from defaults, which relies on defaults being declared before current in the
// class and so being built first.
OverSamplingConfiguration::OverSamplingConfiguration (double cutOffNyquist)
    : defaults (makeDefaults (cutOffNyquist)), current (defaults)
{
}

OverSamplingConfiguration::Values OverSamplingConfiguration::getCurrent() const
{
    const juce::ScopedLock sl (lock);
    return current;
}

int OverSamplingConfiguration::getEffectiveFactor (const Values& values, bool nonRealtime) noexcept
{
    // With factor 2 and offline factor 8, realtime gives 2 and offline rendering gives 8; with
    // offline factor 0 both give 2.
    return nonRealtime && values.offlineFactor != 0 ? values.offlineFactor : values.factor;
}

void OverSamplingConfiguration::writeToTree (juce::ValueTree& tree) const
{
    // One snapshot, so the six properties come from the same set even while readFromTree swaps in
    // new values on another thread.
    const auto v = getCurrent();
    tree.setProperty (factorId, v.factor, nullptr);
    tree.setProperty (offlineFactorId, v.offlineFactor, nullptr);
    tree.setProperty (useMinimumPhaseId, v.useMinimumPhase, nullptr);
    tree.setProperty (minimumPhaseOrderId, v.minimumPhaseOrder, nullptr);
    tree.setProperty (cutOffNyquistId, v.cutOffNyquist, nullptr);
    tree.setProperty (bandlimitFilterSizeId, v.bandlimitFilterSize, nullptr);
}

void OverSamplingConfiguration::readFromTree (const juce::ValueTree& tree)
{
    // A stored count no int holds, or a cut-off beyond double's range (a crafted state), reads
    // as the default.
    const auto readInt = [&tree] (const juce::Identifier& id, int defaultValue)
    {
        // getProperty hands back defaultValue for a missing property, so a state without a factor
        // reads defaults.factor, which is 1.
        return StoredNumbers::toInt (tree.getProperty (id, defaultValue)).value_or (defaultValue);
    };

    Values v;
    v.factor = readInt (factorId, defaults.factor);
    v.offlineFactor = readInt (offlineFactorId, defaults.offlineFactor);
    v.useMinimumPhase = StoredNumbers::toBool (tree.getProperty (useMinimumPhaseId, defaults.useMinimumPhase));
    v.minimumPhaseOrder = readInt (minimumPhaseOrderId, defaults.minimumPhaseOrder);
    v.cutOffNyquist = StoredNumbers::toDouble (tree.getProperty (cutOffNyquistId, defaults.cutOffNyquist)).value_or (defaults.cutOffNyquist);
    v.bandlimitFilterSize = readInt (bandlimitFilterSizeId, defaults.bandlimitFilterSize);

    {
        // The whole set is replaced at once, so getCurrent never returns a mix of old and new
        // values.
        const juce::ScopedLock sl (lock);
        current = v;
    }

    // Sent after the lock is released, and even when the values read equal the old ones.
    sendChangeMessage();
}
}
