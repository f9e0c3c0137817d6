/*
 * Splits an impulse of any length over up to three partitioned-convolution lines and runs them as
 * one engine. planConvolutionStages fixes each stage's start and length from the impulse length
 * alone. MultiChannelConvolution::init checks the counts and routing, then builds the lines and
 * hands each one its stretch of every impulse channel. process runs the tail, mid and head lines
 * in turn on the same inputs and outputs. QConvolution4 pairs one engine with a routing matrix
 * that setRoute edits and init passes on, and makeRoutingMatrix fills a matrix with a preset
 * pattern.
 */
#include "engine/MultiChannelConvolution.h"

#include <algorithm>

namespace QCONVOLUTION4
{

namespace
{
    constexpr int headSegment = 64;
    constexpr int midExponent = 10;
    constexpr int tailExponent = 14;
    constexpr int tailMinimumImpulse = 49152; // shorter impulses are covered by head and mid

    // Head: earlyStart set and halfStart clear gives 0. Mid and tail have earlyStart clear, so
    // they start at 2^exponent: 1024 for exponent 10 and 16384 for exponent 14.
    int stageStart (const ConvolutionStage& s) noexcept
    {
        if (! s.earlyStart)
            return 1 << s.exponent;

        return s.halfStart ? (1 << s.exponent) / 2 : 0;
    }

    int floorLog2 (int value) noexcept
    {
        int e = 0;
        // Counts how many halvings stay above zero, for example 63 -> 31, 15, 7, 3, 1 gives 5. A
        // value of 1 or less gives 0.
        while ((value >>= 1) > 0)
            ++e;
        return e;
    }
}

ConvolutionStagePlan planConvolutionStages (int impulseLength)
{
    ConvolutionStagePlan plan;
    plan.impulseLength = impulseLength;

    // A segment of B samples is transformed as N = 2B points.
    auto& head = plan.head;
    // floorLog2 (63) + 2 = 7, so N = 128 points for 64-sample segments. The clamp keeps the
    // exponent within 6 to 14.
    head.exponent = juce::jlimit (6, 14, floorLog2 (headSegment - 1) + 2);
    head.segment = head.exponent == 14 ? 8192 : headSegment;
    head.earlyStart = true;
    head.halfStart = false;
    head.active = true;

    auto& mid = plan.mid;
    // With the 64-sample head this picks exponent 10, which gives 512-sample segments.
    mid.exponent = head.segment >= 128 ? midExponent + 1 : (head.segment < 64 ? midExponent - 1 : midExponent);
    mid.segment = (1 << mid.exponent) / 2;
    mid.active = true;

    auto& tail = plan.tail;
    tail.exponent = tailExponent;
    tail.segment = (1 << tail.exponent) / 2;
    tail.active = impulseLength >= tailMinimumImpulse;

    // Each later line starts where its own two-segment lag (2^exponent samples) is absorbed.
    head.start = stageStart (head);
    mid.start = stageStart (mid);
    tail.start = stageStart (tail);

    // Each stage's nominal length runs up to the next stage's start: the head gets 1024 samples,
    // and the mid gets 15360 when the tail is active. Without a tail the mid runs to the end, for
    // example 20000 - 1024 = 18976.
    head.length = mid.start - head.start;
    mid.length = (tail.active ? tail.start : impulseLength) - mid.start;
    tail.length = impulseLength - tail.start;

    for (auto* s : { &head, &mid, &tail })
    {
        if (! s->active)
            continue;

        // A stage that starts at or past the end is switched off; otherwise its length is clipped
        // to the end. For an 800-sample impulse the head shrinks to 800 and the mid is turned off,
        // so it never gets its negative length.
        if (s->start >= impulseLength)
            s->active = false;
        else if (s->start + s->length >= impulseLength)
            s->length = impulseLength - s->start;
    }

    return plan;
}

//==============================================================================
MultiChannelConvolution::MultiChannelConvolution() = default;

MultiChannelConvolution::~MultiChannelConvolution()
{
    delete head;
    delete tail;
    delete mid;
}

int MultiChannelConvolution::init (int numIns, int numIRs, int numOuts, int length,
                                   const float* const* impulse, const RoutingMatrix& matrix)
{
    // All checks happen before any member is touched, so a refused call leaves the engine as it
    // was.
    if (length <= 0)
        return errorImpulseLength;
    if (numIns > 64)
        return errorTooManyInputs;
    if (numIRs > 64)
        return errorTooManyImpulseChannels;
    if (numOuts > 64)
        return errorTooManyOutputs;

    numIns = std::max (0, numIns);
    numIRs = std::max (0, numIRs);
    numOuts = std::max (0, numOuts);

    RoutingMatrix cleaned = matrix;

    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
        {
            auto& e = cleaned[i][j];

            // Routes from inputs or impulse channels beyond the counts, and routes to outputs out
            // of range, become -1, meaning no route. This covers values below -1 that setRoute
            // lets through.
            if (i >= numIns || j >= numIRs || e >= numOuts || e < -1)
                e = -1;
        }

    for (int o = 0; o < numOuts; ++o)
    {
        bool fed = false;

        // Every output must be reached by at least one route. A negative numOuts was clamped to 0,
        // so it passes this check.
        for (int i = 0; i < numIns && ! fed; ++i)
            for (int j = 0; j < numIRs && ! fed; ++j)
                fed = cleaned[i][j] == o;

        if (! fed)
            return errorUnfedOutput;
    }

    numInputs = numIns;
    numImpulseChannels = numIRs;
    numOutputs = numOuts;
    routing = cleaned;
    impulseLength = length;
    useSse = 1;
    plan = planConvolutionStages (length);

    auto load = [&] (DLine& line, const ConvolutionStage& stage)
    {
        line.setStageLength (stage.length);

        for (int c = 0; c < numImpulseChannels; ++c)
            if (impulse != nullptr && impulse[c] != nullptr)
                line.loadImpulseChannel (c, impulse[c] + stage.start, stage.start);
    };

    // The head and mid are always rebuilt from scratch. The tail below is rebuilt in place through
    // setUp when it already exists.
    delete head;
    head = nullptr;
    delete mid;
    mid = nullptr;

    if (plan.head.active)
    {
        head = new HDLine (plan.head.exponent, numInputs, numImpulseChannels, numOutputs,
                           plan.head.segment, useSse, 0, routing);
        load (*head, plan.head);
        plan.head.ready = true;
    }

    if (plan.mid.active)
    {
        mid = new TDLine (plan.mid.exponent, numInputs, numImpulseChannels, numOutputs, -1, useSse, 0, routing);
        load (*mid, plan.mid);
        plan.mid.ready = true;
    }

    if (plan.tail.active)
    {
        if (tail != nullptr)
            tail->setUp (plan.tail.exponent, numInputs, numImpulseChannels, numOutputs, -1, false, useSse, 0, routing);
        else
            tail = new TDLine (plan.tail.exponent, numInputs, numImpulseChannels, numOutputs, -1, useSse, 0, routing);

        load (*tail, plan.tail);
        plan.tail.ready = true;
    }
    else
    {
        delete tail;
        tail = nullptr;
    }

    // Whatever state init leaves, process can run: a line that does not exist is skipped.
    lastBlockSize = -1;
    initialised = true;
    return convolutionOk;
}

int MultiChannelConvolution::process (bool clearFirst, int numSamples, const float* const* inputs,
                                      float* const* outputs) noexcept
{
    if (numSamples <= 0)
        return 0;

    if (! initialised)
        return -1;

    // Only the first line that runs honours clearFirst. Every later line adds onto its result, so
    // the outputs end up as the sum of the stages.
    bool store = clearFirst;

    if (tail != nullptr && ! tail->isEmpty())
    {
        tail->processTail (store, numSamples, inputs, outputs);
        store = false;
    }

    if (mid != nullptr && ! mid->isEmpty())
    {
        mid->processTail (store, numSamples, inputs, outputs);
        store = false;
    }

    if (head != nullptr && ! head->isEmpty())
        head->processHead (store, numSamples, inputs, outputs);

    lastBlockSize = numSamples;
    return 0;
}

void MultiChannelConvolution::reset()
{
    // Each line's impulse stays loaded; only its past input is forgotten.
    for (DLine* line : { static_cast<DLine*> (head), static_cast<DLine*> (mid), static_cast<DLine*> (tail) })
        if (line != nullptr)
            line->reset();
}

//==============================================================================
QConvolution4::QConvolution4()
    : engine (new MultiChannelConvolution()),
      routing (new RoutingMatrix())
{
}

QConvolution4::~QConvolution4()
{
    delete engine;
    delete routing;
}

int QConvolution4::init (int numInputs, int numImpulseChannels, int numOutputs, int impulseLength,
                         const float* const* impulse)
{
    return engine->init (numInputs, numImpulseChannels, numOutputs, impulseLength, impulse, *routing);
}

int QConvolution4::process (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept
{
    return engine->process (clearFirst, numSamples, inputs, outputs);
}

void QConvolution4::reset()                        { engine->reset(); }
int QConvolution4::getNumInputs() const noexcept   { return engine->getNumInputs(); }
int QConvolution4::getNumOutputs() const noexcept  { return engine->getNumOutputs(); }

// An output below -1 is stored as given, and init later treats it as no route.
bool QConvolution4::setRoute (int input, int impulseChannel, int output) noexcept
{
    // Negative channels would index outside the matrix; -1 as output removes a route.
    if (input < 0 || impulseChannel < 0 || input > 63 || impulseChannel > 63 || output > 63)
        return false;

    (*routing)[input][impulseChannel] = output;
    return true;
}

//==============================================================================
void makeRoutingMatrix (RoutingMatrix& m, int mode, int numInputs, int numOutputs, int numImpulseChannels)
{
    m.fill (-1);

    const int ins = juce::jlimit (0, 64, numInputs);
    const int irs = juce::jlimit (0, 64, numImpulseChannels);
    auto outputOrNone = [numOutputs] (int o) { return o >= numOutputs ? -1 : o; };

    switch (mode)
    {
        // Mode 0: input 0 through impulse channel 0 into output 0.
        case 0:
            m[0][0] = 0;
            break;

        case 1:
            // Mode 1: input 0 through each impulse channel i into output i, or into no output when
            // i is at or beyond numOutputs.
            for (int i = 0; i < irs; ++i)
                m[0][i] = outputOrNone (i);
            break;

        case 2:
            for (int i = 0; i < ins; ++i)
            {
                // Mode 2: input i goes through impulse channel i, or through channel 0 when there
                // is no channel i, into output i.
                if (i < irs)
                    m[i][i] = outputOrNone (i);
                else
                    m[i][0] = outputOrNone (i);
            }
            break;

        case 3:
        {
            int r = 0, o = 0;

            // Mode 3: impulse channels go to the outputs in turn, and the input moves on after
            // each round. With 2 inputs, 2 outputs and 4 channels this gives m[0][0]=0, m[0][1]=1,
            // m[1][2]=0 and m[1][3]=1.
            for (int i = 0; i < irs && ins > 0 && numOutputs > 0; ++i)
            {
                m[r][i] = o;

                if (++o >= numOutputs)
                {
                    o = 0;
                    r = (r + 1) % ins;
                }
            }
            break;
        }

        case 4:
            for (int i = 0; i < irs && ins > 0; ++i)
            {
                // Mode 4: channel i takes input i % ins into output i / ins, or into output 0 past
                // the last one. With 2 inputs and 4 channels this gives m[0][0]=0, m[1][1]=0,
                // m[0][2]=1 and m[1][3]=1.
                const int o = i / ins;
                m[i % ins][i] = o >= numOutputs ? 0 : o;
            }
            break;

        case 5:
            for (int i = 0; i < ins; ++i)
                for (int j = 0; j < irs; ++j)
                    m[i][j] = i * numImpulseChannels + j;
            break;

        default:
            break;
    }

    // Clears rows and columns beyond the raw, unclamped counts, whatever the chosen mode wrote.
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            if (i >= numInputs || j >= numImpulseChannels)
                m[i][j] = -1;
}

} // namespace QCONVOLUTION4
