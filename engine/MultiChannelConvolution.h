#pragma once

// The zero-latency partitioned convolution engine: up to 64 inputs, 64 impulse channels and 64
// outputs joined by a routing matrix, the impulse split over a head line (64-sample segments,
// no delay), a mid line (512-sample segments, starting 1024 samples in) and a tail line
// (8192-sample segments, starting 16384 samples in). The mid and tail lines lag exactly their
// start offsets, so the sum of the three is the whole convolution with no added latency.
//
// The plan is the same for every host block size: a call's cost follows the samples it brings,
// never the largest block the host prepared for.

#include "engine/DelayLine.h"

namespace QCONVOLUTION4
{

/** Codes returned by MultiChannelConvolution::init. */
enum ConvolutionError
{
    convolutionOk = 0,
    errorImpulseLength = -18,
    errorUnfedOutput = -20,
    errorTooManyInputs = -1001,
    errorTooManyImpulseChannels = -1002,
    errorTooManyOutputs = -1003
};

/** One planned stage of the engine. */
struct ConvolutionStage
{
    bool active = false;
    bool earlyStart = false;  // with halfStart clear: the stage starts at 0
    bool halfStart = false;   // with earlyStart: the stage starts at 2^exponent / 2
    int exponent = -1;
    bool ready = false;
    int start = -1;           // first impulse sample of the stage
    int length = -1;          // impulse samples in the stage
    int segment = -1;         // samples per partition
};

/** The stages for an impulse of a given length. */
struct ConvolutionStagePlan
{
    ConvolutionStage lead, head, mid, tail;
    int type = 0;
    int blockSize = 64;
    int impulseLength = 0;
};

/** Plans the head (64-sample segments from 0), mid (512 from 1024) and tail (8192 from 16384,
    only for impulses of 49152 samples or more) stages for an impulse of impulseLength samples. */
ConvolutionStagePlan planConvolutionStages (int impulseLength);

class MultiChannelConvolution
{
public:
    MultiChannelConvolution();
    virtual ~MultiChannelConvolution();

    /** Builds the lines for a new impulse (build thread; allocates). Returns 0 or an error
        code; a failing call leaves the engine exactly as it was. */
    int init (int numInputs, int numImpulseChannels, int numOutputs, int impulseLength,
              const float* const* impulse, const RoutingMatrix& routing);

    /** Audio thread, allocation-free. clearFirst: the outputs are overwritten, otherwise the
        result is added. inputs must not alias outputs. An engine without a successful init
        renders nothing. Returns 0, or -1 when nothing could render. */
    int process (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept;

    /** Forgets all past input. */
    void reset();

    bool isInitialised() const noexcept           { return initialised; }
    int getNumInputs() const noexcept             { return numInputs; }
    int getNumImpulseChannels() const noexcept    { return numImpulseChannels; }
    int getNumOutputs() const noexcept            { return numOutputs; }
    int getImpulseLength() const noexcept         { return impulseLength; }
    const ConvolutionStagePlan& getStagePlan() const noexcept { return plan; }

    const HDLine* getHeadLine() const noexcept    { return head; }
    const TDLine* getMidLine() const noexcept     { return mid; }
    const TDLine* getTailLine() const noexcept    { return tail; }

private:
    HDLine* head = nullptr;
    TDLine* tail = nullptr;
    TDLine* mid = nullptr;
    MemoryManager memory;
    ConvolutionStagePlan plan;
    int useSse = 0;
    bool initialised = false;
    int numInputs = 0, numImpulseChannels = 0, numOutputs = 0;
    RoutingMatrix routing;
    int lastBlockSize = -1;
    int impulseLength = 0;

    JUCE_DECLARE_NON_COPYABLE (MultiChannelConvolution)
};

/** Owns one engine together with its routing matrix. */
class QConvolution4
{
public:
    QConvolution4();
    virtual ~QConvolution4();

    /** Initialises the engine with this object's routing (build thread). */
    int init (int numInputs, int numImpulseChannels, int numOutputs, int impulseLength, const float* const* impulse);
    int process (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept;
    void reset();
    int getNumInputs() const noexcept;
    int getNumOutputs() const noexcept;

    /** Refuses (false) any argument above 63. */
    bool setRoute (int input, int impulseChannel, int output) noexcept;

    RoutingMatrix& getRouting() noexcept                { return *routing; }
    MultiChannelConvolution& getEngine() noexcept       { return *engine; }

private:
    MultiChannelConvolution* engine;
    RoutingMatrix* routing;

    JUCE_DECLARE_NON_COPYABLE (QConvolution4)
};

/** Fills a matrix with one of six standard patterns (modes 0 to 5). */
void makeRoutingMatrix (RoutingMatrix& matrix, int mode, int numInputs, int numOutputs, int numImpulseChannels);

} // namespace QCONVOLUTION4
