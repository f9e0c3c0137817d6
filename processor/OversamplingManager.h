#pragma once

#include <memory>
#include "processor/AudioSampleBufferBackup.h"
#include "processor/ButterworthDesign.h"
#include "processor/OverSamplingConfiguration.h"
#include "processor/OversamplingConvolver.h"

namespace ZaVoz
{
/** Turns the oversampling configuration into anti-aliasing filters for up- and down-sampling
    and reports the latency they add at the base rate.

    Only the filter switches decide whether filters are built; nothing in the product turns them
    on, so configuring then only records the set-up and reports a latency of 0.
    Every call runs under the processor's set-up lock (or during construction/destruction). */
class OversamplingManager
{
public:
    /** What the manager reads from the processor. */
    struct ProcessorSetup
    {
        int numProcessingChannels = 0;
        double sampleRate = 0.0;
        bool nonRealtime = false;
    };

    /** An FIR filter of one direction: its convolver and the latency it adds. */
    struct FirFilterHolder
    {
        int latency = 0;                 // samples at the oversampled rate
        bool sizeDependent = false;      // choose the convolver by tap count
        std::unique_ptr<OversamplingConvolver> convolver;
    };

    static constexpr int maxFactor = 256;

    OversamplingManager();
    virtual ~OversamplingManager() = default;

    /** Applies the configuration when it differs from what was applied and the sample rate is
        above 0. Returns true when a new set-up was applied. */
    bool configure (const OverSamplingConfiguration& configuration, const ProcessorSetup& setup);

    /** True when the effective (range-checked) factor, filter size, cut-off, channel count,
        sample rate, minimum phase or order differs from the applied values. */
    bool needsConfigure (const OverSamplingConfiguration& configuration, const ProcessorSetup& setup) const;

    /** Marks the applied set-up as unset (factor -1, sample rate -1, latency 0), so the next
        `configure` applies whatever is configured. */
    void invalidate() noexcept;

    /** Clears the state of every built filter. */
    void reset();

    int getLatency() const noexcept       { return latency; }
    int getAppliedFactor() const noexcept { return applied.factor; }

    AudioSampleBufferBackup& getScratchBuffer() noexcept { return scratch; }

    // Filter switches (library use; this product leaves them off) and the convolver choice.
    bool upSamplingFilterEnabled = false;
    bool downSamplingFilterEnabled = false;
    bool sizeDependentConvolver = false;

    /** Replaces the factory that makes the FIR convolvers. */
    void setConvolverFactory (OversamplingConvolver::Factory factory);

    const FirFilterHolder* getUpSamplingFir() const noexcept   { return upFir.get(); }
    const FirFilterHolder* getDownSamplingFir() const noexcept { return downFir.get(); }
    const ButterworthDesign* getUpSamplingMinimumPhase() const noexcept   { return upMinimumPhase.get(); }
    const ButterworthDesign* getDownSamplingMinimumPhase() const noexcept { return downMinimumPhase.get(); }

    /** A factor outside 1 to 256 is applied as 1. */
    static int clampFactor (int factor) noexcept { return factor >= 1 && factor <= maxFactor ? factor : 1; }

    /** Windowed-sinc low-pass (Blackman window) of the given taps at normalised cut-off fc
        (cut-off / sample rate). An even length gets a leading zero in front of the odd design one
        tap shorter. Returns the latency in samples: (N - 1) / 2 for odd N, N / 2 for even N. */
    static int designLowPassFir (float* coefficients, int numTaps, double fc);

    /** Designs the FIR of a direction into the holder and sets its convolver up. Returns the
        holder's latency at the base rate (latency / factor). */
    int buildFirFilter (FirFilterHolder& holder, int numChannels, double sampleRate, int factor,
                        double cutOffNyquist, int filterSize);

    /** A Butterworth low-pass at factor × sampleRate with its cut-off at sampleRate × 0.5 × cut-off,
        or null when the order exceeds 50 or the channels exceed 16. */
    static std::unique_ptr<ButterworthDesign> designMinimumPhaseFilter (double sampleRate, int numChannels, int factor,
                                                                        double cutOffNyquist, int order);

    /** Window functions over a length L (index 0 to L - 1); a length of 1 gives 1. */
    static double blackmanWindow (int i, int length) noexcept;
    static double hammingWindow (int i, int length) noexcept;
    static double hannWindow (int i, int length) noexcept;

private:
    struct Applied
    {
        int factor = -1;
        double cutOff = 0.0;
        int filterSize = 0;
        bool minimumPhase = false;
        int order = 1;
        int numChannels = 0;
        double sampleRate = -1.0;
    };

    Applied wanted (const OverSamplingConfiguration& configuration, const ProcessorSetup& setup) const;
    static bool sameAs (const Applied& a, const Applied& b) noexcept;

    Applied applied;
    int latency = 0; // samples at the base rate added by the built filters
    std::unique_ptr<FirFilterHolder> upFir, downFir;
    std::unique_ptr<ButterworthDesign> upMinimumPhase, downMinimumPhase;
    AudioSampleBufferBackup scratch; // up-sampled signal, sized by preparation
    OversamplingConvolver::Factory convolverFactory;

    JUCE_DECLARE_NON_COPYABLE (OversamplingManager)
};
}
