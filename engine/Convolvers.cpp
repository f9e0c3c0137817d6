/*
 * Convolves multichannel audio in two ways. OptimizedConvolution drives a QConvolution4 engine and
 * maps the caller's channels onto dense engine channels through an optional routing list.
 * TimeConvolution filters each channel in the time domain against a backwards ring of past input.
 * Both take ownership of the impulse and routing passed to init and delete what they held before.
 * In processInPlace, either one returns silence on channels it cannot filter.
 */
#include "engine/Convolvers.h"

#include "engine/AudioSampleBufferZn.h"

#include <algorithm>

namespace ZaVoz
{

Convolution::~Convolution()
{
    delete routing;
}

void Convolution::process (int, const float* const*, float* const*, bool)
{
}

//==============================================================================
OptimizedConvolution::~OptimizedConvolution()
{
    delete engine;
    delete impulse;
}

bool OptimizedConvolution::isReady() const noexcept
{
    return engine != nullptr && errorCode == 0 && engine->getEngine().isInitialised();
}

void OptimizedConvolution::zeroUnrouted (int numSamples, float* const* channels) const noexcept
{
    for (int o : unroutedOutputs)
        std::fill (channels[o], channels[o] + numSamples, 0.0f);
}

void OptimizedConvolution::prepareForBlockSize (int maxBlockSize)
{
    inputCopy.ensureSize (std::max (0, std::max (numInputs, numOutputs)), std::max (0, maxBlockSize));
}

bool OptimizedConvolution::init (int numIns, int numOuts, juce::AudioBuffer<float>* newImpulse,
                                 std::vector<ConvChannelMixItem>* newRouting)
{
    // Ownership moves in: the old impulse is deleted unless the same pointer is passed again,
    // which would free what is kept; routing follows the same rule.
    if (newImpulse != impulse)
        delete impulse;
    impulse = newImpulse;
    impulseLength = impulse != nullptr ? impulse->getNumSamples() : 0;

    if (newRouting != routing)
        delete routing;
    routing = newRouting;

    routedInputs.clear();
    routedOutputs.clear();
    unroutedOutputs.clear();
    numInputs = numIns;
    numOutputs = numOuts;
    errorCode = 0;
    inputCopy.ensureSize (std::max (0, numOutputs), 4096);

    delete engine;
    // A new engine is made on each init, so the previous one's state is gone.
    engine = new QCONVOLUTION4::QConvolution4();

    const int impulseChannels = impulse != nullptr ? impulse->getNumChannels() : 0;
    int engineInputs = numInputs;
    int engineOutputs = numOutputs;

    if (routing == nullptr)
    {
        // Without routing, input i feeds output i through impulse channel i, with the last impulse
        // channel serving the rest. Stereo with a mono impulse uses channel 0 twice, and an
        // impulse with no channels gives ir = -1 and no routes.
        for (int i = 0; i < std::min ({ numInputs, numOutputs, 64 }); ++i)
        {
            const int ir = std::min (i, impulseChannels - 1);

            if (ir >= 0 && ir < 64)
                engine->setRoute (i, ir, i);
        }
    }
    else
    {
        std::vector<int> itemsPerInput ((size_t) std::max (0, numInputs), 0);
        std::vector<int> itemsPerOutput ((size_t) std::max (0, numOutputs), 0);

        for (const auto& item : *routing)
        {
            // A bad item fails init before the engine is initialised, so isReady stays false; the
            // impulse and routing are already owned by then.
            if (item.In < 0 || item.In >= numInputs)
            {
                errorCode = errorRoutingInput;
                return false;
            }

            if (item.Out < 0 || item.Out >= numOutputs)
            {
                errorCode = errorRoutingOutput;
                return false;
            }

            ++itemsPerInput[(size_t) item.In];
            ++itemsPerOutput[(size_t) item.Out];
        }

        // Only channels named by an item reach the engine, renumbered densely.
        std::vector<int> inputPosition (itemsPerInput.size(), -1);
        std::vector<int> outputPosition (itemsPerOutput.size(), -1);

        // Example: four inputs with items naming 1 and 3 give routedInputs [1, 3], which become
        // engine inputs 0 and 1. Outputs that no item names go to unroutedOutputs, which the
        // engine never writes.
        for (int i = 0; i < numInputs; ++i)
            if (itemsPerInput[(size_t) i] > 0)
            {
                inputPosition[(size_t) i] = (int) routedInputs.size();
                routedInputs.push_back (i);
            }

        for (int o = 0; o < numOutputs; ++o)
        {
            if (itemsPerOutput[(size_t) o] > 0)
            {
                outputPosition[(size_t) o] = (int) routedOutputs.size();
                routedOutputs.push_back (o);
            }
            else
            {
                unroutedOutputs.push_back (o);
            }
        }

        int highestInput = -1, highestOutput = -1;

        for (const auto& item : *routing)
        {
            const int in = inputPosition[(size_t) item.In];
            const int out = outputPosition[(size_t) item.Out];
            highestInput = std::max (highestInput, in);
            highestOutput = std::max (highestOutput, out);

            // Every item's In and Out were counted, so neither position is -1; routes beyond 64
            // engine channels or outside impulse channels 0..63 are skipped.
            if (in < 64 && item.IR >= 0 && item.IR < 64 && out < 64)
                engine->setRoute (in, item.IR, out);
        }

        engineInputs = highestInput + 1;
        engineOutputs = highestOutput + 1;
    }

    errorCode = engine->init (engineInputs, impulseChannels, engineOutputs, impulseLength,
                              impulse != nullptr ? impulse->getArrayOfReadPointers() : nullptr);
    return errorCode == 0;
}

void OptimizedConvolution::process (int numSamples, const float* const* inputs, float* const* outputs, bool clearFirst)
{
    if (numSamples <= 0)
        return;

    if (! isReady())
    {
        // Output is zeroed only when overwriting; an accumulating caller keeps its sum.
        if (clearFirst)
            for (int o = 0; o < numOutputs; ++o)
                std::fill (outputs[o], outputs[o] + numSamples, 0.0f);
        return;
    }

    if (routing == nullptr)
    {
        engine->process (clearFirst, numSamples, inputs, outputs);
        return;
    }

    // Fixed arrays of dense engine channel pointers, filled from the routed lists on each call
    // without allocating.
    const float* engineInputs[64] {};
    float* engineOutputs[64] {};

    for (size_t k = 0; k < routedInputs.size(); ++k)
        engineInputs[k] = inputs[routedInputs[k]];

    for (size_t k = 0; k < routedOutputs.size(); ++k)
        engineOutputs[k] = outputs[routedOutputs[k]];

    engine->process (clearFirst, numSamples, engineInputs, engineOutputs);

    // The engine never sees unrouted outputs, so overwriting must zero them here.
    if (clearFirst)
        zeroUnrouted (numSamples, outputs);
}

void OptimizedConvolution::processInPlace (int numSamples, float* const* channels, int numChannels)
{
    if (numSamples <= 0)
        return;

    // Mismatched channel counts or an engine that is not ready turn the whole block to silence
    // rather than passing it through.
    if (! isReady() || numChannels != numInputs || numChannels != numOutputs)
    {
        for (int c = 0; c < numChannels; ++c)
            std::fill (channels[c], channels[c] + numSamples, 0.0f);
        return;
    }

    const float* sources[64] {};
    float* engineOutputs[64] {};
    int numSources = 0;

    if (routing == nullptr)
    {
        numSources = numChannels;

        for (int c = 0; c < numChannels; ++c)
        {
            sources[c] = channels[c];
            engineOutputs[c] = channels[c];
        }
    }
    else
    {
        numSources = (int) routedInputs.size();

        for (int k = 0; k < numSources; ++k)
            sources[k] = channels[routedInputs[(size_t) k]];

        for (size_t k = 0; k < routedOutputs.size(); ++k)
            engineOutputs[k] = channels[routedOutputs[k]];
    }

    // The engine reads its inputs while writing its outputs: it gets a copy.
    auto& copy = inputCopy.copyFrom (sources, numSources, numSamples);
    engine->process (true, numSamples, copy.getArrayOfReadPointers(), engineOutputs);

    // The copy came first, so a channel that is both a routed input and an unrouted output has fed
    // the engine before it is zeroed; without routing the list is empty.
    zeroUnrouted (numSamples, channels);
}

void OptimizedConvolution::reset()
{
    if (engine != nullptr)
        engine->reset();
}

//==============================================================================
TimeConvolution::TimeConvolution()
    : impulse (new juce::AudioBuffer<float>())
{
}

TimeConvolution::~TimeConvolution()
{
    delete impulse;
}

bool TimeConvolution::init (int, int numOutputs, juce::AudioBuffer<float>* newImpulse,
                            std::vector<ConvChannelMixItem>* newRouting)
{
    if (newImpulse != impulse)
        delete impulse;
    // A null impulse becomes an empty buffer, since processInPlace reads the impulse's channel
    // count without a null check.
    impulse = newImpulse != nullptr ? newImpulse : new juce::AudioBuffer<float>();

    if (newRouting != routing)
        delete routing;
    routing = newRouting;

    length = impulse->getNumSamples();
    history.setSize (std::max (0, numOutputs), length);
    history.clear();
    position = 0;
    return true;
}

void TimeConvolution::processInPlace (int numSamples, float* const* channels, int numChannels)
{
    if (numSamples <= 0)
        return;

    const int L = length;
    const int impulseChannels = impulse->getNumChannels();
    // Only channels with a ring are filtered, and none for an empty impulse; the rest are zeroed
    // at the end.
    const int filtered = (L > 0 && impulseChannels > 0) ? std::min (history.getNumChannels(), numChannels) : 0;

    for (int j = 0; j < filtered; ++j)
    {
        const float* h = impulse->getReadPointer (std::min (j, impulseChannels - 1));
        float* ring = history.getWritePointer (j);
        float* samples = channels[j];

        // The ring runs backwards, so x[n - m] sits at ring[(k + m) mod L] and the sum over m of
        // h[m] x[n - m] is two contiguous dot products.
        int k = position == 0 ? L - 1 : position - 1;

        for (int t = 0; t < numSamples; ++t)
        {
            ring[k] = samples[t];
            // The newest sample sits at k, with older ones at rising indices wrapping to 0.
            // Example with L = 4 and k = 1: ring[1..3] times h[0..2], then ring[0], which holds
            // x[n - 3], times h[3].
            samples[t] = dotProduct (ring + k, h, L - k) + dotProduct (ring, h + L - k, k);
            k = k == 0 ? L - 1 : k - 1;
        }
    }

    if (L > 0)
        position = (int) (((long long) position - numSamples) % L + L) % L;

    for (int c = filtered; c < numChannels; ++c)
        std::fill (channels[c], channels[c] + numSamples, 0.0f);
}

void TimeConvolution::reset()
{
    // Silences the rings; the impulse and its length stay.
    history.clear();
    position = 0;
}

} // namespace ZaVoz
