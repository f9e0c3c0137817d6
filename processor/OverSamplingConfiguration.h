#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

namespace ZaVoz
{
/** The six oversampling settings that travel in the processor's state block: the defaults and
    the current values. Any thread; the values are guarded by their own lock. */
class OverSamplingConfiguration : public juce::ChangeBroadcaster
{
public:
    struct Values
    {
        int factor = 1;                // oversampling factor
        int offlineFactor = 0;         // factor while rendering offline, 0 = use `factor`
        double cutOffNyquist = 0.93;   // pass-band end as a fraction of the base rate's Nyquist frequency
        int bandlimitFilterSize = 64;  // FIR taps per unit of factor
        bool useMinimumPhase = false;  // Butterworth low-pass instead of a linear-phase FIR
        int minimumPhaseOrder = 4;     // order of that Butterworth low-pass

        bool operator== (const Values& other) const noexcept;
        bool operator!= (const Values& other) const noexcept { return ! operator== (other); }
    };

    /** Both copies start at the defaults, with the given cut-off. */
    explicit OverSamplingConfiguration (double cutOffNyquist);
    ~OverSamplingConfiguration() override = default;

    /** Sets the six properties of the current values on the tree. */
    void writeToTree (juce::ValueTree& tree) const;

    /** Reads the six properties into the current values (a missing one takes its default), then
        posts a change message whether or not anything changed. */
    void readFromTree (const juce::ValueTree& tree);

    Values getCurrent() const;
    Values getDefaults() const noexcept { return defaults; }

    /** The factor in force: the offline factor while rendering offline unless it is 0. */
    static int getEffectiveFactor (const Values& values, bool nonRealtime) noexcept;

    static const juce::Identifier factorId, offlineFactorId, useMinimumPhaseId, minimumPhaseOrderId,
                                  cutOffNyquistId, bandlimitFilterSizeId;

private:
    const Values defaults;
    juce::CriticalSection lock;
    Values current; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (OverSamplingConfiguration)
};
}
