/*
 * Compares the wanted oversampling set-up with the one applied last, and rebuilds filters only
 * when the two differ. The wanted set-up is built from the configuration and the processor's
 * channel count, sample rate and render mode. For factors above 1, each enabled direction gets
 * either a Butterworth low-pass or a Blackman-windowed sinc FIR, and the FIR is handed to a
 * convolver made by a replaceable factory. Only the FIR path adds latency, summed over the enabled
 * directions and given at the base rate. invalidate forces the next configure to rebuild, and
 * reset clears filter history without redesigning anything.
 */
#include "processor/OversamplingManager.h"

#include <cmath>

namespace ZaVoz
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

OversamplingManager::OversamplingManager()
    : convolverFactory (&OversamplingConvolver::createDefault)
{
}

void OversamplingManager::setConvolverFactory (OversamplingConvolver::Factory factory)
{
    // An empty function falls back to the default factory, so the call on convolverFactory in
    // buildFirFilter always has a target.
    convolverFactory = factory ? std::move (factory) : OversamplingConvolver::Factory (&OversamplingConvolver::createDefault);
}

OversamplingManager::Applied OversamplingManager::wanted (const OverSamplingConfiguration& configuration,
                                                          const ProcessorSetup& setup) const
{
    const auto v = configuration.getCurrent();
    Applied a;
    // Compared in its applied (range-checked) form, so an out-of-range factor from a stored
    // state does not count as a change at every later check.
    a.factor = clampFactor (OverSamplingConfiguration::getEffectiveFactor (v, setup.nonRealtime));
    a.cutOff = v.cutOffNyquist;
    a.filterSize = v.bandlimitFilterSize;
    a.minimumPhase = v.useMinimumPhase;
    a.order = v.minimumPhaseOrder;
    // Channel count and sample rate are part of the comparison, so a change of either alone also
    // triggers a rebuild.
    a.numChannels = setup.numProcessingChannels;
    a.sampleRate = setup.sampleRate;
    return a;
}

bool OversamplingManager::sameAs (const Applied& a, const Applied& b) noexcept
{
    return a.factor == b.factor && a.cutOff == b.cutOff && a.filterSize == b.filterSize
        && a.minimumPhase == b.minimumPhase && a.order == b.order && a.numChannels == b.numChannels
        && a.sampleRate == b.sampleRate;
}

bool OversamplingManager::needsConfigure (const OverSamplingConfiguration& configuration, const ProcessorSetup& setup) const
{
    return ! sameAs (wanted (configuration, setup), applied);
}

void OversamplingManager::invalidate() noexcept
{
    // A factor of -1 is never produced by clampFactor, so after this the next comparison with any
    // wanted set-up differs.
    applied = Applied();
    latency = 0;
}

bool OversamplingManager::configure (const OverSamplingConfiguration& configuration, const ProcessorSetup& setup)
{
    const auto next = wanted (configuration, setup);

    if (sameAs (next, applied))
        return false;

    // A rate of 0, a negative rate or NaN is refused before applied changes, so needsConfigure
    // keeps returning true until a valid rate arrives.
    if (! (setup.sampleRate > 0.0))
        return false;

    applied = next;
    // Latency restarts at 0; factor 1 and the minimum-phase path leave it there, and the FIR path
    // adds each enabled direction's share.
    latency = 0;

    if (applied.factor > 1)
    {
        if (applied.minimumPhase)
        {
            // designMinimumPhaseFilter returns null when the order or channel count is too large,
            // which leaves that direction without a filter.
            if (upSamplingFilterEnabled)
                upMinimumPhase = designMinimumPhaseFilter (applied.sampleRate, applied.numChannels, applied.factor,
                                                           applied.cutOff, applied.order);
            if (downSamplingFilterEnabled)
                downMinimumPhase = designMinimumPhaseFilter (applied.sampleRate, applied.numChannels, applied.factor,
                                                             applied.cutOff, applied.order);
        }
        else
        {
            // A holder is created on first use and copies sizeDependentConvolver only then; later
            // changes to that switch do not affect an existing holder.
            auto buildDirection = [this] (std::unique_ptr<FirFilterHolder>& holder)
            {
                if (holder == nullptr)
                {
                    holder = std::make_unique<FirFilterHolder>();
                    holder->sizeDependent = sizeDependentConvolver;
                    // Placeholder until the real design: a one-tap filter for no channels.
                    buildFirFilter (*holder, 0, 100.0, 1, 1.0, 1);
                }

                latency += buildFirFilter (*holder, applied.numChannels, applied.sampleRate, applied.factor,
                                           applied.cutOff, applied.filterSize);
            };

            if (upSamplingFilterEnabled)
                buildDirection (upFir);
            if (downSamplingFilterEnabled)
                buildDirection (downFir);
        }
    }

    return true;
}

void OversamplingManager::reset()
{
    // Only filter history is cleared here; designs and coefficients stay as they are.
    for (auto* holder : { upFir.get(), downFir.get() })
        if (holder != nullptr && holder->convolver != nullptr)
            holder->convolver->reset();

    for (auto* filter : { upMinimumPhase.get(), downMinimumPhase.get() })
        if (filter != nullptr)
            filter->reset();
}

double OversamplingManager::blackmanWindow (int i, int length) noexcept
{
    if (length <= 1)
        return 1.0;
    const double x = (double) i / (double) (length - 1);
    // At x = 0 the window is 0.42 - 0.5 + 0.08 = 0, and at the centre, x = 0.5, it is 0.42 + 0.5 +
    // 0.08 = 1.
    return 0.42 - 0.5 * std::cos (2.0 * pi * x) + 0.08 * std::cos (4.0 * pi * x);
}

double OversamplingManager::hammingWindow (int i, int length) noexcept
{
    if (length <= 1)
        return 1.0;
    return 0.54 - 0.46 * std::cos (2.0 * pi * (double) i / (double) (length - 1));
}

double OversamplingManager::hannWindow (int i, int length) noexcept
{
    if (length <= 1)
        return 1.0;
    return 0.5 * (1.0 - std::cos (2.0 * pi * (double) i / (double) (length - 1)));
}

int OversamplingManager::designLowPassFir (float* coefficients, int numTaps, double fc)
{
    if (numTaps <= 0)
        return 0;

    int length = numTaps;
    float* out = coefficients;

    // For an even count, the leading zero leaves an odd-length design that is symmetric about a
    // whole sample.
    if (numTaps % 2 == 0)
    {
        out[0] = 0.0f;
        ++out;
        --length;
    }

    const double centre = (length - 1) / 2.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i - centre;
        // At t = 0 the sinc's limit of 2fc is used instead of dividing by zero.
        const double sinc = t == 0.0 ? 2.0 * fc : std::sin (2.0 * pi * fc * t) / (pi * t);
        out[i] = (float) (sinc * blackmanWindow (i, length));
    }

    // With 5 taps the centre is 2, so the latency is 2; with 4 taps a zero comes first and then 3
    // taps centred at 1, so the centre sits at 1 + 1 = 2 and the latency is N / 2 = 2.
    return numTaps % 2 == 0 ? numTaps / 2 : (numTaps - 1) / 2;
}

int OversamplingManager::buildFirFilter (FirFilterHolder& holder, int numChannels, double sampleRate, int factor,
                                         double cutOffNyquist, int filterSize)
{
    // With factor 2 and a filter size of 64 there are 128 taps; at 48 kHz with cut-off 0.93,
    // cutOffHz is 22320 and fc is 22320 / 96000 = 0.2325.
    const int numTaps = juce::jmax (1, factor * filterSize);
    const double designRate = factor * sampleRate;
    const double cutOffHz = sampleRate * 0.5 * cutOffNyquist;

    auto impulse = std::make_unique<juce::AudioBuffer<float>> (1, numTaps);
    holder.latency = designLowPassFir (impulse->getWritePointer (0), numTaps, cutOffHz / designRate);

    // With sizeDependent set, 128 taps stay in the time domain and 256 or more use the partitioned
    // convolver; without it, an existing convolver is kept whatever its type.
    const int type = holder.sizeDependent && numTaps >= 256 ? OversamplingConvolver::optimised
                                                            : OversamplingConvolver::time;

    if (holder.convolver == nullptr || (holder.sizeDependent && holder.convolver->getType() != type))
        holder.convolver = convolverFactory (type);

    if (holder.convolver != nullptr)
    {
        holder.convolver->init (numChannels, numChannels, std::move (impulse));
        // History is cleared right after the new impulse is installed.
        holder.convolver->reset();
    }

    // 128 taps give a latency of 64 at the oversampled rate, and 64 / 2 = 32 at the base rate;
    // integer division floors, so factor 4 with 252 taps gives 126 / 4 = 31.
    return holder.latency / juce::jmax (1, factor);
}

std::unique_ptr<ButterworthDesign> OversamplingManager::designMinimumPhaseFilter (double sampleRate, int numChannels,
                                                                                   int factor, double cutOffNyquist,
                                                                                   int order)
{
    // Both limits are checked before anything is allocated; null means this direction gets no
    // filter.
    if (order > ButterworthDesign::maxOrder || numChannels > ButterworthDesign::maxChannels)
        return nullptr;

    auto filter = std::make_unique<ButterworthDesign>();

    // At least one channel is requested, so a set-up with 0 channels still gets a filter designed.
    if (! filter->setup (order, juce::jmax (1, numChannels), factor * sampleRate, sampleRate * 0.5 * cutOffNyquist))
        return nullptr;

    return filter;
}
}
