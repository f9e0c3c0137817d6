#pragma once

// One stage of the zero-latency partitioned convolution: a uniformly partitioned overlap-add
// convolver for a stretch of every impulse channel, joined to the inputs and outputs through a
// routing matrix. The head line (HDLine) renders each sample in the call that brings it by
// transforming its partly filled segment again on every call; the mid and tail lines (TDLine)
// spread the transforms and products of a segment over the next one and deliver two segments
// late, which their start offset in the impulse absorbs.

#include "engine/ConvolutionMemory.h"
#include <juce_core/juce_core.h>
#include "engine/SpectrumProducts.h"
#include "engine/SplitRadixFFT.h"

#include <vector>

namespace QCONVOLUTION4
{

/** Input x impulse channel -> output channel (-1 for none), 64 x 64. */
struct RoutingMatrix
{
    static constexpr int maxChannels = 64;

    RoutingMatrix() noexcept { fill (-1); }

    void fill (int value) noexcept
    {
        for (auto& row : entries)
            for (auto& e : row)
                e = value;
    }

    int* operator[] (int input) noexcept             { return entries[input]; }
    const int* operator[] (int input) const noexcept { return entries[input]; }

    int entries[maxChannels][maxChannels];
};

class DLine
{
public:
    /** Builds the line's buffers (build thread). segment -1 means N/2. */
    DLine (int exponent, int numInputs, int numImpulseChannels, int numOutputs, int segment,
           int useSse, int fftFlag, const RoutingMatrix& matrix);
    virtual ~DLine();

    /** (Re)builds every buffer for the given sizes and forgets all past input (build thread). */
    void setUp (int exponent, int numInputs, int numImpulseChannels, int numOutputs, int segment,
                bool firstTime, int useSse, int fftFlag, const RoutingMatrix& matrix);

    /** Samples of impulse this line covers; sizes the spectrum rings. 0 marks the line empty. */
    void setStageLength (int length);

    /** Cuts one impulse channel into partitions and transforms them. samples points at the
        stage's start in the impulse; startOffset is only recorded. Build thread. */
    void loadImpulseChannel (int channel, const float* samples, int startOffset);

    /** Forgets all past input; the impulse stays. Not while processing. */
    void reset();

    /** Narrows the multiply-accumulate to the SSE or the plain path (tests compare them; the
        paths agree bit for bit). Not while processing. */
    void restrictProducts (bool allowSse, bool allowAvx) noexcept
    {
        if (! allowSse)
            productPath = ProductPath::plain;
        else if (! allowAvx)
            productPath = useSse ? supportedProductPath (ProductPath::sse) : ProductPath::plain;
    }

    bool isEmpty() const noexcept          { return empty; }
    int getSegmentSize() const noexcept    { return segment; }
    int getNumPartitions() const noexcept  { return numPartitions; }
    int getStageLength() const noexcept    { return stageLength; }
    int getExponent() const noexcept       { return exponent; }

protected:
    struct Route
    {
        int input, impulseChannel, output;
    };

    /** Up to two outputs whose products are summed in one sweep over the spectra: an input that
        feeds both is read once for the two of them. */
    struct ProductGroup
    {
        struct SharedRoute
        {
            int input, firstImpulseChannel, secondImpulseChannel;
        };

        struct SingleRoute
        {
            int input, impulseChannel;
        };

        int firstOutput = -1, secondOutput = -1;        // -1: a group of one output
        std::vector<SharedRoute> shared;                // an input through one impulse channel into each
        std::vector<SingleRoute> firstOnly, secondOnly; // the other routes into either output
    };

    void releaseBuffers();
    void takeInput (const float* const* inputs, int offset, int numSamples, bool zeroRest);
    void forwardAllInputs();
    void inverseAllOutputs();
    void pushSpectra();
    void setAllFirstFlags() noexcept;
    /** For every output, adds the products of count (ring column, impulse partition) steps
        over quarters [firstQuarter, lastQuarter] into work, in the order given; the first
        product overwrites where the quarter's first flag is set. */
    void accumulatePartitions (const int* columns, const int* partitions, int count,
                               int firstQuarter, int lastQuarter) noexcept;
    void accumulatePartition (int column, int partition, int firstQuarter, int lastQuarter) noexcept
    {
        accumulatePartitions (&column, &partition, 1, firstQuarter, lastQuarter);
    }

    /** Spectra that meet in the multiply-accumulate are kept with pairs of groups merged into
        [8 Re, 8 Im], so that the products run eight or sixteen lanes wide; this swaps between
        that and the transform's [4 Re, 4 Im] groups (the same swap both ways). */
    void swapGroupLayout (float* spectrum) const noexcept;
    /** Writes the transform's grouped spectrum in the products' layout (the swap above). */
    void copyInPairLayout (float* destination, const float* spectrum) const noexcept;
    /** routes: the matrix's live entries, in row order. */
    void buildProductGroups (const std::vector<Route>& routes);
    void swapBuffers (float** a, float** b, int count) noexcept;

    static int wrap (int value, int modulus) noexcept { value %= modulus; return value < 0 ? value + modulus : value; }

    QCONVOLUTION4::MemoryManager* memory = nullptr;  // owns every buffer of the line
    SplitRadixFFT* fft = nullptr;                   // whole transforms of n = 2N floats
    bool useSse = true;                             // vector products allowed (the engine passes 1)
    int exponent = 0, N = 0, halfN = 0, n = 0;      // N complex points, n = 2N floats per buffer
    int fillPosition = 0;                           // samples of the current segment taken in
    int* sliceWork = nullptr;                       // bit-reversal table of the sliced transforms
    float* sliceTable = nullptr;                    // twiddle table of the sliced transforms
    float* inConvert[64] {};                        // per input: the segment being transformed
    float* input[64] {};                            // per input: the segment being filled
    float* work[64] {};                             // per output: spectrum sum being accumulated
    float* outConvert[64] {};                       // per output: sum being transformed back
    float* output1[64] {};                          // per output: current result (time domain)
    float* output2[64] {};                          // per output: previous result (overlap)
    RoutingMatrix routing;                          // copy of the engine's matrix
    int numInputs = 0, numImpulseChannels = 0, numOutputs = 0, inputPairs = 0, outputPairs = 0;
    bool empty = false;                             // the stage holds no samples
    int numPartitions = 0, quarterSteps = 0;        // P and Q = 4P
    int macProgress = 0;                            // next quarter step of the running pass
    bool firstFlags[64][4] {};                      // next product into this quarter overwrites
    int forwardStepsDone = 0, inverseStepsDone = 0; // sliced transform progress this segment
    float scale = 1.0f;                             // 1/N
    SpectrumBlockArray inputSpectra;                // inputs x P ring of input spectra, each row contiguous
    SpectrumBlockArray impulseSpectra;              // impulse channels x P partition spectra, each row contiguous
    int ringHead = 0;                               // ring column receiving the next spectrum
    int macBase = 0;                                // ring offset of the running pass
    bool reverseQuarters = false;                   // this pass runs quarters 3 .. 0
    int forwardFinishedAt = 0;                      // fill position of the last forward completion
    int stepsPerTransform = 0, leafBlocks = 0;      // S and leaf blocks of the sliced transforms
    const float* impulseChannels[64] {};            // channel pointers given when loading
    int stageLength = -1;                           // samples of impulse in this stage
    int segment = 0;                                // B, samples per partition
    int startOffset = 0;                            // where the stage starts in the impulse

    std::vector<ProductGroup> productGroups;        // the fed outputs, two by two
    std::vector<SpectrumProductTerm> productTerms;  // scratch: the products of one group in one pass
    bool outputFed[64] {};                          // some route writes this output
    int pairsPerQuarter = 0;                        // N/64 group pairs; the last quarter has one more
    int spectrumPairs = 0;                          // N/16 + 1 group pairs cover the half spectrum
    int spectrumFloats = 0;                         // 16 x spectrumPairs: one stored spectrum
    ProductPath productPath = ProductPath::plain;   // instruction set of the products (checked at set-up)
    std::vector<int> passColumns, passPartitions;   // scratch: the steps of one pass
    const float* ringRows[64] {};                   // per input: inputSpectra's row, spectrumFloats per column
    const float* impulseRows[64] {};                // per channel: impulseSpectra's row, spectrumFloats per partition
};

/** The head line: no latency, a forward and an inverse transform per chunk. */
class HDLine : public DLine
{
public:
    using DLine::DLine;

    /** Audio thread. clearFirst: store into outputs, otherwise add. inputs must not alias outputs. */
    void processHead (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept;
};

/** The mid and tail lines: work spread over the next segment, output two segments late. */
class TDLine : public DLine
{
public:
    using DLine::DLine;

    /** Audio thread. clearFirst: store into outputs, otherwise add. inputs must not alias outputs. */
    void processTail (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept;

private:
    void advance() noexcept;
    void runPassUpTo (int quarterStep, bool force) noexcept;
};

} // namespace QCONVOLUTION4
