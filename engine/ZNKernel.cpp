/*
 * Builds one convolution kernel from the main data's current state and renders it on the audio
 * thread. setSource stores the data, rate and channel counts, plus the stamps isEqual compares.
 * buildKernel runs build on the build thread (or inline): it fetches the impulse at the
 * pitch-shifted rate, may reshape early reflections and apply decay and curves, may split off a
 * modulation twin, then trims, gains, sizes the render scratch and starts the engine. Only then is
 * the kernel marked valid. processKernel renders in chunks using only scratch that build sized
 * beforehand.
 */
#include "engine/ZNKernel.h"

#include "impulses/ChannelRouting.h"
#include "impulses/ConvolutionPluginV2_MainData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ZaVoz
{
namespace
{
    // The input and output pointer arrays in processKernel have this many slots, so kernelInputs
    // and kernelOutputs must stay within it.
    constexpr int maxKernelChannels = 128;   // pointer lists on the stack; the engine takes at most 64 (twins: 128)

    /** Whether any of the n-sample input pieces shares memory with any output piece. */
    bool kernelPiecesOverlap (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int n) noexcept
    {
        // Each piece spans n floats. For n = 128 that is 512 bytes, measured from each pointer.
        const auto bytes = (std::uintptr_t) n * sizeof (float);

        for (int i = 0; i < numInputs; ++i)
            for (int o = 0; o < numOutputs; ++o)
            {
                const auto a = reinterpret_cast<std::uintptr_t> (inputs[i]);
                const auto b = reinterpret_cast<std::uintptr_t> (outputs[o]);

                // Half-open ranges [a, a+bytes) and [b, b+bytes) meet exactly when each starts
                // before the other ends. With bytes = 512, a = 1000 and b = 1400 they overlap;
                // with b = 1512 they do not.
                if (a < b + bytes && b < a + bytes)
                    return true;
            }

        return false;
    }

    /** A private copy of a stored curve, read under the parameters' lock while the message
        thread may replace it. */
    std::unique_ptr<Envelope> readEnvelope (const MainDataParameters& params,
                                            juce::ValueTree (MainDataParameters::*getter) () const)
    {
        // The tree is copied while the lock is held and the Envelope is built from that copy after
        // release, so the lock is held only for the copy.
        juce::ValueTree copy;
        {
            const juce::ScopedLock sl (params.getLock());
            copy = (params.*getter)().createCopy();
        }
        return std::make_unique<Envelope> (copy);
    }

    /** Curves compared with their defaults: a curve equal to its default changes nothing. */
    bool differsFrom (const Envelope& curve, const Envelope& defaultCurve)
    {
        return ! curve.isEqualTo (defaultCurve);
    }
}

ZNKernel::ZNKernel()
{
    // The wait ends as soon as the build finishes, instead of running its full length.
    useWhenBuilt = true;
}

ZNKernel::~ZNKernel()
{
    // The base class requires this to come first, so the build thread is joined before any
    // ZNKernel member it reads is destroyed.
    stopBuildThread();
}

void ZNKernel::setSource (ConvolutionPluginV2_MainData* source, double rate, int ins, int outs)
{
    mainData = source;
    sampleRate = rate;
    numInputs = ins;
    numOutputs = outs;
    keepImpulseOnly = false;

    if (source != nullptr)
    {
        // Kernels made from the same parameter change count and arrangement hash compare equal in
        // isEqual, whatever their build outcome.
        parametersStamp = source->parameters.getChangeCounter();
        arrangementStamp = source->arrangement.getContentHash();
    }
}

bool ZNKernel::isEqual (const Kernel& other) const
{
    // A kernel of any other type never counts as equal.
    if (auto* k = dynamic_cast<const ZNKernel*> (&other))
        return k->parametersStamp == parametersStamp && k->arrangementStamp == arrangementStamp;

    return false;
}

void ZNKernel::fillBlackmanWindow (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* w = buffer.getWritePointer (c);

        for (int i = 0; i < n; ++i)
        {
            // Phase runs from 0 at the first sample to 1 at the last; a one-sample window uses
            // phase 0, giving 0.42 - 0.5 + 0.08 = 0.
            const float phase = n > 1 ? (float) i / (float) (n - 1) : 0.0f;
            w[i] = 0.42f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * phase)
                 + 0.08f * std::cos (4.0f * juce::MathConstants<float>::pi * phase);
        }
    }
}

//==============================================================================
void ZNKernel::processKernel (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in)
{
    const int numSamples = out.getNumSamples();

    // The twins of a modulation split render into their own scratch and are added afterwards,
    // so the output buffer needs only the kernel's real outputs.
    const int directOutputs = modulationOutputs > 0 ? modulationOutputs : kernelOutputs;
    // The kernel renders silence while it is not valid (not built, stopped, or failed) or when the
    // buffers are smaller than the routing needs.
    const bool canRender = isValid() && in.getNumChannels() >= kernelInputs
                           && out.getNumChannels() >= directOutputs && in.getNumSamples() >= numSamples;

    if (! canRender)
    {
        out.clear();
        return;
    }
    const float* inputs[maxKernelChannels] {};
    float* outputs[maxKernelChannels] {};

    // Rendering is split into chunks no longer than chunkSamples, which matches the scratch size.
    // For 512 samples and a chunk of 128 this gives four passes, and the last pass may be shorter.
    for (int offset = 0; offset < numSamples; offset += chunkSamples)
    {
        const int n = juce::jmin (chunkSamples, numSamples - offset);

        for (int i = 0; i < kernelInputs; ++i)
            inputs[i] = in.getReadPointer (i, offset);

        for (int o = 0; o < directOutputs; ++o)
            outputs[o] = out.getWritePointer (o, offset);

        for (int o = directOutputs; o < kernelOutputs; ++o)
            outputs[o] = twinOutputs.getWritePointer (o - directOutputs);

        // in and out may share memory, and the engine must not read what it writes: then it
        // reads a copy.
        if (kernelPiecesOverlap (inputs, kernelInputs, outputs, directOutputs, n))
        {
            // The copy uses inputCopy, which build sized to chunkSamples, so this path does not
            // need to grow it for a full chunk.
            auto& copy = inputCopy.copyFrom (inputs, kernelInputs, n);

            for (int i = 0; i < kernelInputs; ++i)
                inputs[i] = copy.getReadPointer (i);
        }

        convolution.process (n, inputs, outputs, true);

        // Twin output channel o was rendered into twinOutputs and is mixed onto out channel o, so
        // each real output carries its direct and twin parts.
        if (modulationOutputs > 0)
            for (int o = 0; o < modulationOutputs; ++o)
                out.addFrom (o, offset, twinOutputs, o, 0, n);
    }

    // Channels beyond the kernel's real outputs get no convolution and are cleared, so stale input
    // never passes through.
    for (int o = directOutputs; o < out.getNumChannels(); ++o)
        out.clear (o, 0, numSamples);
}

//==============================================================================
void ZNKernel::buildKernel()
{
    juce::String error;

    try
    {
        // Any failure comes back as text. An empty string means success or a stop request, and
        // neither writes an error.
        error = build();
    }
    catch (const std::bad_alloc&)
    {
        error = "Out of memory";
    }
    catch (const MemoryException&)
    {
        error = "Out of memory";
    }

    if (error.isNotEmpty() && mainData != nullptr)
        mainData->engineErrorText.set (error);
}

juce::String ZNKernel::build()
{
    if (mainData == nullptr)
        return "convPluginData == nullptr || sampleRate < 1. || pitch < 0.1 || pitch > 5";

    auto& params = mainData->parameters;
    // A pitch of 12 gives a ratio of 0.5, so the impulse is requested at half the sample rate. The
    // negated comparisons below also reject NaN.
    const double ratio = std::pow (2.0, -params.getPitch() / 12.0);

    if (! (sampleRate >= 1.0) || ! (ratio >= 0.1) || ! (ratio <= 5.0))
        return "convPluginData == nullptr || sampleRate < 1. || pitch < 0.1 || pitch > 5";

    modulationType = params.getModulationType();

    std::shared_ptr<AudioPeakFinder::MagnitudePeakArray> peaks;
    const auto source = mainData->getImpulseResponse (sampleRate * ratio, autoGainFactor, peaks);

    if (source == nullptr)
        return "!firBuffer";

    // A stopped build returns with no error and leaves valid false, so the kernel would only
    // render silence.
    if (shouldStopBuilding())
        return {};

    // Routing: only the items that fit this processor's channels.
    routing = params.getConvChannelMixLayout();
    removeInvalidConvChannelMixItems (routing, numInputs, numOutputs);

    // Each count is the highest index used plus one. For example, items with IR 0 and 1 and Out 1
    // give nIR 2 and nOut 2.
    int nIR = 0, nIn = 0, nOut = 0;

    for (const auto& item : routing)
    {
        nIR = juce::jmax (nIR, item.IR + 1);
        nIn = juce::jmax (nIn, item.In + 1);
        nOut = juce::jmax (nOut, item.Out + 1);
    }

    if (nIR < 1 || source->getNumSamples() < 1)
        return "numIRs <=0";

    auto impulse = std::make_unique<juce::AudioBuffer<float>> (source->audio);
    // The channel count is forced to the number of IRs the routing uses, keeping existing samples
    // and zero-filling added channels.
    impulse->setSize (nIR, impulse->getNumSamples(), true, true);

    if (mainData->earlyReflectionsEnabled.load())
    {
        reshapeEarlyReflections (*impulse, nIR, ratio);
        applyDecayAndEnvelopes (*impulse);
    }

    if (shouldStopBuilding())
        return {};

    if (mainData->modulationEnabled.load() && (modulationType == 2 || modulationType == 3))
    {
        const auto error = splitForModulation (*impulse, nIR, nOut);

        if (error.isNotEmpty())
            return error;
    }

    if (keepImpulseOnly)
    {
        keptImpulse = std::move (impulse);
        valid.store (true, std::memory_order_release);
        return {};
    }

    // Trim to [begin, end) of the impulse, keeping at least one sample.
    const double begin = params.getBeginPosition();
    const double end = params.getEndPosition();

    // For a length of 1000, begin 0.25 and end 0.5, s = 250, e = 500 and n = 250: samples 250..499
    // move to the front. With begin and end both 1, n becomes 1 and s becomes 999, so the last
    // sample is kept.
    if (begin > 0.0 || end < 1.0)
    {
        const int length = impulse->getNumSamples();
        int s = (int) juce::jlimit (0.0, (double) length, (double) length * begin);
        const int e = (int) juce::jlimit (0.0, (double) length, (double) length * end);
        int n = e - s;

        if (n < 1)
        {
            n = 1;

            if (s == length)
                s = length - 1;
        }

        for (int c = 0; c < impulse->getNumChannels(); ++c)
        {
            auto* x = impulse->getWritePointer (c);
            std::memmove (x, x + s, sizeof (float) * (size_t) n);
        }

        impulse->setSize (impulse->getNumChannels(), n, true, false, true);
    }

    if (params.getAutoGain())
        impulse->applyGain (autoGainFactor);

    if (shouldStopBuilding())
        return {};

    // Scratch for processKernel, so that rendering never allocates.
    inputCopy.ensureSize (juce::jmax (1, nIn), chunkSamples);
    if (modulationOutputs > 0)
        twinOutputs.setSize (nOut - modulationOutputs, chunkSamples);

    kernelInputs = nIn;
    kernelOutputs = nOut;

    // The impulse leaves the unique_ptr and goes to the engine together with a fresh copy of the
    // routing.
    if (! convolution.init (nIn, nOut, impulse.release(), new std::vector<ConvChannelMixItem> (routing)))
        return "Engine Error " + juce::String (convolution.getErrorCode());

    valid.store (true, std::memory_order_release);
    return {};
}

//==============================================================================
void ZNKernel::reshapeEarlyReflections (juce::AudioBuffer<float>& impulse, int numImpulseChannels, double ratio)
{
    auto& params = mainData->parameters;
    const double density = params.getEarlyReflectionsDensity();
    const double distanceSeconds = params.getEarlyReflectionsPeakDistanceMs() * 0.001;
    const double windowSeconds = params.getEarlyReflectionsAnalysisWindowSizeMs() * 0.001;

    auto curvePointer = readEnvelope (params, &MainDataParameters::getEarlyReflectionsGainEnvelope);
    auto& curve = *curvePointer;

    if (curve.getNumPoints() == 0)
        curve.copyFrom (params.getEarlyReflectionsGainDefault());

    // The peaks are shared with the main data and other builds: work on a copy, then publish it.
    auto current = mainData->peaks.get();
    auto peaks = std::make_shared<AudioPeakFinder::MagnitudePeakArray> ();

    if (current != nullptr)
        *peaks = *current;

    // A density near zero with the default curve is neutral: every gain becomes 1 and the impulse
    // is left unchanged.
    const bool neutral = std::abs (density) <= 2.2e-16 && ! differsFrom (curve, params.getEarlyReflectionsGainDefault());

    if (neutral)
    {
        for (auto& channel : *peaks)
            for (auto& p : channel)
                p.gain = 1.0f;
    }
    else
    {
        // h is the peak distance in samples at the shifted rate. The window spans 2h+1 samples
        // centred on each peak.
        const int h = juce::roundToInt (ratio * sampleRate * distanceSeconds);
        juce::AudioBuffer<float> window (1, 2 * juce::jmax (0, h) + 1);
        fillBlackmanWindow (window);
        const float* w = window.getReadPointer (0);

        const double x = density < 0.0 ? density : -(1.0 - density);
        // For a density of 0.5, x = -0.5 and the threshold is 10^(-0.9), about 0.126. A negative
        // density removes peaks above it; a positive one removes peaks below it.
        const double threshold = std::pow (10.0, x * 36.0 / 20.0);
        const int length = impulse.getNumSamples();

        for (int c = 0; c < juce::jmin (numImpulseChannels, (int) peaks->size()); ++c)
        {
            auto* samples = impulse.getWritePointer (c);

            for (auto& p : (*peaks)[(size_t) c])
            {
                double o = 1.0;

                if ((density < 0.0 && p.magnitude > threshold) || (density > 0.0 && p.magnitude < threshold))
                {
                    o = 0.0;
                }
                else
                {
                    // Peak time is mapped onto the curve's 0..1 axis. Peaks outside the analysis
                    // window keep a gain of 1.
                    const double a = (p.time + 0.05) / (windowSeconds + 0.05);

                    if (a >= 0.0 && a <= 1.0)
                    {
                        const double v = juce::jlimit (0.0, 1.0, curve.getValueAt (a));
                        // A curve value of 0.5 gives a gain of 1. A value of 0 gives about 0.089
                        // and a value of 1 about 11.2.
                        o = std::pow (10.0, (v - 0.5) * 42.0 / 20.0);
                    }
                }

                // Only attenuation changes the impulse. The centre sample is scaled by about o and
                // the window edges stay near 1; a gain above 1 is only recorded in p.gain.
                if (o < 1.0)
                {
                    const int centre = juce::roundToInt (p.time * sampleRate * ratio);

                    for (int k = juce::jmax (0, centre - h); k <= juce::jmin (length - 1, centre + h); ++k)
                        samples[k] *= (float) (1.0 - (1.0 - o) * w[k - (centre - h)]);
                }

                p.gain = (float) o;
            }
        }
    }

    mainData->peaks.set (peaks);
    mainData->peaksBroadcaster.sendChangeMessage();
}

void ZNKernel::applyDecayAndEnvelopes (juce::AudioBuffer<float>& impulse)
{
    auto& params = mainData->parameters;
    const int length = impulse.getNumSamples();
    const int channels = impulse.getNumChannels();
    const double decay = params.getDecayPerSecond();

    if (decay != 0.0)
    {
        // The per-sample factor compounds to 10^(decay/20) after one second of samples. A decay of
        // -6 leaves about 0.5 after a second.
        const double g = std::pow (10.0, decay / sampleRate / 20.0);

        for (int c = 0; c < channels; ++c)
        {
            auto* x = impulse.getWritePointer (c);
            double gain = 1.0;

            for (int n = 0; n < length; ++n)
            {
                x[n] = (float) (x[n] * gain);
                gain *= g;
            }
        }
    }

    const auto volumeCurve = readEnvelope (params, &MainDataParameters::getVolumeEnvelope);
    const auto lowPassCurve = readEnvelope (params, &MainDataParameters::getLowPassEnvelope);
    const auto highPassCurve = readEnvelope (params, &MainDataParameters::getHighPassEnvelope);
    const auto widthCurve = readEnvelope (params, &MainDataParameters::getStereoWidthEnvelope);
    const auto panCurve = readEnvelope (params, &MainDataParameters::getPanEnvelope);
    const Envelope& volume = *volumeCurve;
    const Envelope& lowPass = *lowPassCurve;
    const Envelope& highPass = *highPassCurve;
    const Envelope& width = *widthCurve;
    const Envelope& pan = *panCurve;

    if (differsFrom (volume, params.getVolumeDefault()))
        volume.applyToBuffer (impulse, [] (float** p, int numChannels, float x)
        {
            // A curve value of 1 leaves the sample unchanged, 0.9 scales it by 0.1, and 0 scales
            // it by 1e-10.
            const float gain = (float) std::pow (10.0, -10.0 * (1.0 - (double) x));
            for (int c = 0; c < numChannels; ++c)
                *p[c] *= gain;
        });

    const double nyquist = sampleRate * 0.5;
    auto cutoff = [nyquist] (float x)
    {
        // Maps 0..1 exponentially from 20 Hz to 30000 Hz, capped at Nyquist. A value of 0.5 gives
        // about 775 Hz.
        return juce::jmin (nyquist, std::exp (std::log (20.0) + (double) x * (std::log (30000.0) - std::log (20.0))));
    };

    auto applyFilter = [&] (const Envelope& curve, bool low)
    {
        // There is one filter per channel, so its state carries from sample to sample. The
        // coefficients are recomputed at every sample because the curve can change the cutoff.
        std::vector<juce::IIRFilter> filters ((size_t) channels);
        const double rate = sampleRate;

        curve.applyToBuffer (impulse, [&filters, &cutoff, rate, low] (float** p, int numChannels, float x)
        {
            const auto f = cutoff (x);
            const auto coefficients = low ? juce::IIRCoefficients::makeLowPass (rate, f)
                                          : juce::IIRCoefficients::makeHighPass (rate, f);

            for (int c = 0; c < numChannels; ++c)
            {
                filters[(size_t) c].setCoefficients (coefficients);
                filters[(size_t) c].processSamples (p[c], 1);
            }
        });
    };

    if (differsFrom (lowPass, params.getLowPassDefault()))
        applyFilter (lowPass, true);

    if (differsFrom (highPass, params.getHighPassDefault()))
        applyFilter (highPass, false);

    if (differsFrom (width, params.getStereoWidthDefault()))
        width.applyToBuffer (impulse, [] (float** p, int numChannels, float x)
        {
            for (int c = 0; c + 1 < numChannels; c += 2)
            {
                // Below 0.5 the side signal shrinks towards mono. Above it the mid signal shrinks,
                // and at 1 only the side remains. At 0.5 both channels are unchanged.
                float mid = (*p[c] + *p[c + 1]) * 0.5f;
                float side = (*p[c] - *p[c + 1]) * 0.5f;

                if (x < 0.5f)
                    side *= 2.0f * x;
                else
                    mid *= 2.0f - 2.0f * x;

                *p[c] = mid + side;
                *p[c + 1] = mid - side;
            }
        });

    if (differsFrom (pan, params.getPanDefault()))
        pan.applyToBuffer (impulse, [] (float** p, int numChannels, float x)
        {
            // A value of 0 gives left sqrt(2) and right 0; 0.5 gives 1 on both channels.
            const float left = std::sqrt (2.0f) * std::cos (x * juce::MathConstants<float>::halfPi);
            const float right = std::sqrt (2.0f) * std::sin (x * juce::MathConstants<float>::halfPi);

            for (int c = 0; c + 1 < numChannels; c += 2)
            {
                *p[c] *= left;
                *p[c + 1] *= right;
            }
        });
}

juce::String ZNKernel::splitForModulation (juce::AudioBuffer<float>& impulse, int& nIR, int& nOut)
{
    auto& params = mainData->parameters;
    const int length = impulse.getNumSamples();
    // The channel count doubles: twin c + nIR holds what the fade removes from IR c.
    impulse.setSize (2 * nIR, length, true, true);

    const int delay = juce::jlimit (0, length, (int) juce::jlimit (0.0, (double) length,
                                                                   sampleRate * params.getModulationDelayMs() * 0.001));
    // The fade factor falls by the rise in dB per second. Up to the delay the original is
    // untouched and the twin is silent.
    const double q = std::pow (10.0, -params.getModulationRise() / sampleRate / 20.0);

    for (int c = 0; c < nIR; ++c)
    {
        auto* original = impulse.getWritePointer (c);
        auto* twin = impulse.getWritePointer (c + nIR);
        std::fill (twin, twin + delay, 0.0f);
        double w = 1.0;

        for (int k = delay; k < length; ++k)
        {
            const float x = original[k];
            original[k] = (float) (x * w);
            // The original and the twin always sum to the source sample, so the split alone
            // changes nothing in the total.
            twin[k] = x - (float) (x * w);
            w *= q;
        }
    }

    modulationOutputs = nOut;
    const auto count = routing.size();

    for (size_t i = 0; i < count; ++i)
    {
        const auto item = routing[i];
        // Each routing item gets a twin on the matching twin IR and output. With nIR 2 and nOut 2,
        // the twins use IR 2..3 and Out 2..3.
        routing.push_back ({ item.In, item.IR + nIR, item.Out + nOut });
    }

    int newIR = 0, newOut = 0;

    for (const auto& item : routing)
    {
        newIR = juce::jmax (newIR, item.IR + 1);
        newOut = juce::jmax (newOut, item.Out + 1);
    }

    // The doubled routing must use exactly twice the IRs and outputs, and every impulse channel.
    // Otherwise the split is refused.
    if (newOut != 2 * nOut || newIR != 2 * nIR || newIR != impulse.getNumChannels())
    {
        modulationOutputs = 0;
        return "Modulation not possible with current IR Routing";
    }

    nIR = newIR;
    nOut = newOut;
    return {};
}
}
