/*
 * Implements a partitioned frequency-domain convolution line with two processing styles. HDLine
 * computes output for every incoming chunk, while TDLine reads out results of earlier segments and
 * spreads its transforms and spectral products evenly over each segment. setUp sizes the
 * transforms from the exponent, allocates per-channel buffers through the owned MemoryManager and
 * turns the routing matrix into pairs of output groups; setStageLength then sets the partition
 * count and the spectrum arrays, and loadImpulseChannel must follow it to fill each impulse
 * channel's partition spectra. Input spectra go into a ring of numPartitions columns, each
 * output's spectrum is summed in work from ring columns times impulse partitions, then
 * inverse-transformed into output1 and overlap-added with the tail of output2. Buffers are swapped
 * by pointer rather than copied, so input, inConvert, work, outConvert, output1 and output2 name
 * roles, not fixed storage.
 */
#include "engine/DelayLine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace QCONVOLUTION4
{

namespace
{
    // Builds the label handed to the memory manager with each allocation; it only names the block
    // and plays no part in processing.
    std::string bufferTag (int exponent, int channel, const char* kind, int floats)
    {
        return "Basis " + std::to_string (exponent) + "Channel: " + std::to_string (channel) + kind
               + std::to_string (floats) + " Channel" + std::to_string (channel);
    }

    // Cache-line aligned, so that the wide products and transforms never split a load.
    float* allocateFloats (MemoryManager& memory, int floats, const std::string& tag)
    {
        return static_cast<float*> (memory.allocate (floats * (int) sizeof (float), tag, 64));
    }
}

//==============================================================================
DLine::DLine (int exponentToUse, int numIns, int numIRs, int numOuts, int segmentToUse,
              int sse, int fftFlag, const RoutingMatrix& matrix)
    : memory (new MemoryManager()),
      inputSpectra (memory),
      impulseSpectra (memory)
{
    // firstTime is true here, so setUp does not try to release buffers before any were allocated.
    setUp (exponentToUse, numIns, numIRs, numOuts, segmentToUse, true, sse, fftFlag, matrix);
}

DLine::~DLine()
{
    // Both spectrum arrays were built on memory, so they are emptied before memory is deleted
    // below.
    inputSpectra.resize (0, 0, 0);
    impulseSpectra.resize (0, 0, 0);
    releaseBuffers();
    delete memory;
}

void DLine::releaseBuffers()
{
    // Releases one buffer and nulls the pointer, so a later call, from setUp again or from the
    // destructor, finds nothing left to release.
    auto release = [this] (auto*& p)
    {
        if (p != nullptr)
            memory->release (p);
        p = nullptr;
    };

    release (sliceWork);
    release (sliceTable);

    // Slots beyond the channel counts hold null and pass through release unchanged, so looping
    // over all 64 needs no count.
    for (int i = 0; i < 64; ++i)
    {
        release (input[i]);
        release (inConvert[i]);
        release (work[i]);
        release (output1[i]);
        release (output2[i]);
        release (outConvert[i]);
    }

    delete fft;
    fft = nullptr;
}

void DLine::setUp (int exponentToUse, int numIns, int numIRs, int numOuts, int segmentToUse,
                   bool firstTime, int sse, int fftFlag, const RoutingMatrix& matrix)
{
    // Set up again in place, the old transform and buffers are released before new ones are sized
    // from the new arguments.
    if (! firstTime)
        releaseBuffers();

    exponent = exponentToUse;
    // Example: exponent 10 gives N = 1024 complex points, halfN = 512 and n = 2048 floats, since
    // every buffer interleaves real and imaginary parts, with samples on the even floats.
    N = 1 << exponent;
    halfN = N / 2;
    n = 2 * N;
    // A negative segment picks halfN, the largest that keeps a segment's linear convolution with
    // one partition inside N points.
    segment = segmentToUse < 0 ? halfN : segmentToUse;
    jassert (segment > 1 && segment <= halfN); // a partition and its product must fit in N points

    // Clamped to 64 because every per-channel array here has 64 slots; the pair counts round up,
    // so 3 inputs make 2 transform pairs, the last transformed alone.
    numInputs = juce::jlimit (0, 64, numIns);
    numImpulseChannels = juce::jlimit (0, 64, numIRs);
    numOutputs = juce::jlimit (0, 64, numOuts);
    inputPairs = (numInputs + 1) / 2;
    outputPairs = (numOutputs + 1) / 2;

    // stepsPerTransform is the number of slices one transform of n floats takes; TDLine spends
    // that many steps on each channel pair per segment.
    stepsPerTransform = fftCountSteps (n, leafBlocks);
    scale = 1.0f / (float) N;
    useSse = sse != 0;
    productPath = useSse ? bestProductPath() : ProductPath::plain;
    // A 16-float group is the unit of the product sweep: with N = 1024 a quarter spans 16 groups
    // and the whole spectrum 65, the extra group belonging to the last quarter.
    pairsPerQuarter = N / 64;
    spectrumPairs = N / 16 + 1;
    spectrumFloats = 16 * spectrumPairs;

    fft = new SplitRadixFFT (fftFlag, n);

    sliceWork = static_cast<int*> (memory->allocate (fftWorkInts (n) * (int) sizeof (int),
        "Basis " + std::to_string (exponent) + " Workarea, Singles: " + std::to_string (N)));
    sliceTable = allocateFloats (*memory, fftTableFloats (n),
        "Basis " + std::to_string (exponent) + " Sintable, Singles: " + std::to_string (N));

    for (int i = 0; i < numInputs; ++i)
    {
        input[i] = allocateFloats (*memory, n, bufferTag (exponent, i, " Inputbuffer, Singles: ", n));
        inConvert[i] = allocateFloats (*memory, n, bufferTag (exponent, i, " InConvertbuffer, Singles: ", n));
    }

    for (int o = 0; o < numOutputs; ++o)
    {
        work[o] = allocateFloats (*memory, n, bufferTag (exponent, o, " workbuffer, Singles: ", n));
        output1[o] = allocateFloats (*memory, n, bufferTag (exponent, o, " Outputbuffer1, Singles: ", n));
        output2[o] = allocateFloats (*memory, n, bufferTag (exponent, o, " Outputbuffer2, Singles: ", n));
        outConvert[o] = allocateFloats (*memory, n, bufferTag (exponent, o, " OutConverbuffer, Singles: ", n));
    }

    // The overwrite flags make the first product into each quarter of work replace it, so work
    // never needs clearing.
    setAllFirstFlags();
    routing = matrix;

    std::vector<Route> routes;
    std::fill (std::begin (outputFed), std::end (outputFed), false);

    // routing[i][j] names the output fed by input i through impulse channel j; a value outside
    // 0..numOutputs-1 means no route, and outputs no route reaches stay unfed, so processing only
    // clears or skips them.
    for (int i = 0; i < numInputs; ++i)
        for (int j = 0; j < numImpulseChannels; ++j)
        {
            const int o = routing[i][j];

            if (o >= 0 && o < numOutputs)
            {
                routes.push_back ({ i, j, o });
                outputFed[o] = true;
            }
        }

    buildProductGroups (routes);

    // Until setStageLength runs, numPartitions is zero and both processing paths and
    // loadImpulseChannel return at once.
    numPartitions = 0;
    quarterSteps = 0;
    macProgress = 0;
    forwardStepsDone = 0;
    inverseStepsDone = 0;
    fillPosition = 0;
    stageLength = -1;
    empty = false;

    // A line set up again in place must not carry the spectra of past input into the new
    // impulse, and its ring starts where a fresh one does.
    inputSpectra.clear();
    ringHead = 0;
    macBase = 0;
    reverseQuarters = false;
    forwardFinishedAt = 0;

    // The sliced transforms only read their tables: make them here, never on the audio thread.
    fftMakeTables (n, sliceWork, sliceTable);
}

// length is the number of impulse samples this line covers; zero or negative marks the line empty,
// after which processing and loading do nothing.
void DLine::setStageLength (int length)
{
    stageLength = length;

    if (length > 0)
    {
        empty = false;
        // Rounded up: 1000 samples with segment 256 give 4 partitions and 16 quarter steps, one
        // per partition and spectrum quarter.
        numPartitions = (length + segment - 1) / segment;
        quarterSteps = 4 * numPartitions;
        // Only the half spectrum is kept, and every channel's partitions lie side by side, so a
        // pass reads each channel's spectra in one sweep.
        inputSpectra.resize (numInputs, numPartitions, spectrumFloats, SpectrumBlockArray::Layout::contiguousRows);
        impulseSpectra.resize (numImpulseChannels, numPartitions, spectrumFloats, SpectrumBlockArray::Layout::contiguousRows);

        // productTerms must hold one group's terms for a pass over every partition: count is at
        // most numPartitions and each column adds at most mostTerms entries.
        size_t mostTerms = 1;
        for (const auto& g : productGroups)
            mostTerms = std::max (mostTerms, g.shared.size() + g.firstOnly.size() + g.secondOnly.size());

        productTerms.assign ((size_t) numPartitions * mostTerms, {});
        passColumns.assign ((size_t) numPartitions, 0);
        passPartitions.assign ((size_t) numPartitions, 0);

        // The products find blocks many times per pass: keep each row's start, its blocks
        // follow spectrumFloats apart.
        for (int i = 0; i < numInputs; ++i)
            ringRows[i] = inputSpectra.get (i, 0);

        for (int j = 0; j < numImpulseChannels; ++j)
            impulseRows[j] = impulseSpectra.get (j, 0);
    }
    else
    {
        empty = true;
    }
}

void DLine::loadImpulseChannel (int channel, const float* samples, int startOffsetInImpulse)
{
    // setStageLength must run first, since the partition count and the spectrum arrays come from
    // it.
    if (empty || channel < 0 || channel >= numImpulseChannels || samples == nullptr || numPartitions <= 0)
        return;

    // Only the pointer is kept; samples must hold stageLength readable values, and startOffset
    // keeps whatever the latest call passed, for any channel.
    impulseChannels[channel] = samples;
    startOffset = startOffsetInImpulse;

    // The transforms need whole buffers; the stored spectra keep only their half spectrum.
    float* a = allocateFloats (*memory, n, "impulse transform");
    float* b = allocateFloats (*memory, n, "impulse transform");

    // Each partition is segment samples on the even floats followed by zeros; the last takes only
    // what remains, e.g. 1000 samples in 256-sample segments leave 232 for partition 3.
    auto fillPartition = [this, samples] (float* block, int partition)
    {
        std::fill (block, block + n, 0.0f);
        const int first = partition * segment;
        const int count = std::min (segment, stageLength - first);

        for (int t = 0; t < count; ++t)
            block[2 * t] = samples[first + t];
    };

    // Two partitions share one complex transform through forwardRealPair; an odd last partition is
    // transformed alone.
    for (int k = 0; k < numPartitions; k += 2)
    {
        fillPartition (a, k);

        if (k + 1 < numPartitions)
        {
            fillPartition (b, k + 1);
            fft->forwardRealPair (a, b);
            copyInPairLayout (impulseSpectra.get (channel, k + 1), b);
        }
        else
        {
            fft->forward (a);
        }

        copyInPairLayout (impulseSpectra.get (channel, k), a);
    }

    // The two scratch buffers are taken from and returned to memory on every call.
    memory->release (a);
    memory->release (b);
}

// Clears the buffers of past input and output, the overwrite flags and the input ring, but keeps
// the impulse spectra, so the line restarts silent with the same filter.
void DLine::reset()
{
    fillPosition = 0;
    macProgress = 0;
    forwardStepsDone = 0;
    inverseStepsDone = 0;

    for (int i = 0; i < numInputs; ++i)
    {
        std::fill (input[i], input[i] + n, 0.0f);
        std::fill (inConvert[i], inConvert[i] + n, 0.0f);
    }

    for (int o = 0; o < numOutputs; ++o)
    {
        std::fill (work[o], work[o] + n, 0.0f);
        std::fill (outConvert[o], outConvert[o] + n, 0.0f);
        std::fill (output1[o], output1[o] + n, 0.0f);
        std::fill (output2[o], output2[o] + n, 0.0f);
    }

    setAllFirstFlags();
    inputSpectra.clear();
    ringHead = 0;
    macBase = 0;
    reverseQuarters = false;
    forwardFinishedAt = 0;
}

//==============================================================================
void DLine::takeInput (const float* const* inputs, int offset, int numSamples, bool zeroRest)
{
    // Writes numSamples samples at segment position d as real parts with zero imaginary parts.
    // zeroRest pads everything after them; otherwise only points segment + d onward are zeroed,
    // e.g. d = 100, 28 samples, segment 128 clear points 228..255, so by a segment's end points
    // segment..2*segment-1 are all zero.
    const int d = fillPosition;

    for (int i = 0; i < numInputs; ++i)
    {
        float* dest = input[i];
        const float* src = inputs[i] + offset;

        for (int t = 0; t < numSamples; ++t)
        {
            dest[2 * (d + t)] = src[t];
            dest[2 * (d + t) + 1] = 0.0f;
        }

        if (zeroRest)
            std::fill (dest + 2 * (d + numSamples), dest + n, 0.0f);
        else
            std::fill (dest + 2 * (segment + d), dest + 2 * (segment + d + numSamples), 0.0f);
    }
}

void DLine::forwardAllInputs()
{
    // Inputs are transformed two at a time with one complex transform, an odd last input alone;
    // the spectra stay in inConvert.
    for (int i = 0; i < numInputs; i += 2)
    {
        if (i + 1 < numInputs)
            fft->forwardRealPair (inConvert[i], inConvert[i + 1]);
        else
            fft->forward (inConvert[i]);
    }
}

void DLine::inverseAllOutputs()
{
    for (int o = 0; o < numOutputs; o += 2)
    {
        if (o + 1 < numOutputs)
            fft->inverseRealPair (outConvert[o], outConvert[o + 1]);
        else
            fft->inverse (outConvert[o]);
    }
}

// ringHead is the slot for the newest spectrum; after the push it points at the oldest, which the
// next push overwrites. numPartitions is positive here because every caller returns early
// otherwise.
void DLine::pushSpectra()
{
    for (int i = 0; i < numInputs; ++i)
        copyInPairLayout (inputSpectra.get (i, ringHead), inConvert[i]);

    ringHead = (ringHead + 1) % numPartitions;
}

void DLine::setAllFirstFlags() noexcept
{
    for (auto& row : firstFlags)
        for (auto& f : row)
            f = true;
}

// Adds, for each output group, the products of ring column columns[c] with impulse partition
// partitions[c] for c below count, limited to quarters firstQuarter..lastQuarter of the spectrum.
void DLine::accumulatePartitions (const int* columns, const int* partitions, int count,
                                  int firstQuarter, int lastQuarter) noexcept
{
    // An empty step list leaves work and its flags untouched, so a skipped quarter still
    // overwrites on its next product.
    if (count <= 0)
        return;

    const int firstPair = firstQuarter * pairsPerQuarter;
    // The last quarter carries the extra group: quarters 0..3 with N = 1024 give firstPair 0 and
    // 65 groups, quarter 3 alone firstPair 48 and 17 groups.
    const int numPairs = (lastQuarter - firstQuarter + 1) * pairsPerQuarter + (lastQuarter == 3 ? 1 : 0);
    auto* terms = productTerms.data();

    const auto blockFloats = (size_t) spectrumFloats;
    auto ring = [this, columns, blockFloats] (int input, int c) { return ringRows[input] + (size_t) columns[c] * blockFloats; };
    auto impulse = [this, partitions, blockFloats] (int channel, int c) { return impulseRows[channel] + (size_t) partitions[c] * blockFloats; };

    for (const auto& group : productGroups)
    {
        int numTerms = 0;

        // Shared terms read one ring block for both outputs; they come first, then the one-sided
        // terms, in the order of the three counts passed below.
        for (int c = 0; c < count; ++c)
            for (const auto& r : group.shared)
                terms[numTerms++] = { ring (r.input, c), impulse (r.firstImpulseChannel, c), impulse (r.secondImpulseChannel, c) };

        for (int c = 0; c < count; ++c)
            for (const auto& r : group.firstOnly)
                terms[numTerms++] = { ring (r.input, c), impulse (r.impulseChannel, c), nullptr };

        for (int c = 0; c < count; ++c)
            for (const auto& r : group.secondOnly)
                terms[numTerms++] = { ring (r.input, c), nullptr, impulse (r.impulseChannel, c) };

        const int first = group.firstOutput, second = group.secondOutput;
        bool* firstFlagRow = firstFlags[first];
        bool* secondFlagRow = second >= 0 ? firstFlags[second] : nullptr;
        // Only the first quarter's flag is read, and afterwards every covered quarter is marked as
        // written.
        const bool overwriteFirst = firstFlagRow[firstQuarter];
        const bool overwriteSecond = secondFlagRow != nullptr && secondFlagRow[firstQuarter];

        sumSpectrumProducts (productPath, terms, count * (int) group.shared.size(), count * (int) group.firstOnly.size(),
                             count * (int) group.secondOnly.size(), firstPair, numPairs,
                             work[first], overwriteFirst, second >= 0 ? work[second] : nullptr, overwriteSecond);

        for (int q = firstQuarter; q <= lastQuarter; ++q)
        {
            firstFlagRow[q] = false;

            if (secondFlagRow != nullptr)
                secondFlagRow[q] = false;
        }
    }
}

// Fed outputs are paired in ascending order, an odd last one left alone. Per input, impulse
// channels into the two outputs are matched in order: input 0 into output 2 via channels 0 and 1
// and into output 3 via channel 4 gives shared {0, 0, 4} and first-only {0, 1}.
void DLine::buildProductGroups (const std::vector<Route>& routes)
{
    productGroups.clear();
    std::vector<int> fed;

    for (int o = 0; o < numOutputs; ++o)
        if (outputFed[o])
            fed.push_back (o);

    for (size_t k = 0; k < fed.size(); k += 2)
    {
        ProductGroup group;
        group.firstOutput = fed[k];
        group.secondOutput = k + 1 < fed.size() ? fed[k + 1] : -1;

        for (int i = 0; i < numInputs; ++i)
        {
            std::vector<int> intoFirst, intoSecond;

            for (const auto& r : routes)
            {
                if (r.input == i && r.output == group.firstOutput)
                    intoFirst.push_back (r.impulseChannel);
                else if (r.input == i && r.output == group.secondOutput)
                    intoSecond.push_back (r.impulseChannel);
            }

            const size_t both = std::min (intoFirst.size(), intoSecond.size());

            for (size_t j = 0; j < both; ++j)
                group.shared.push_back ({ i, intoFirst[j], intoSecond[j] });

            for (size_t j = both; j < intoFirst.size(); ++j)
                group.firstOnly.push_back ({ i, intoFirst[j] });

            for (size_t j = both; j < intoSecond.size(); ++j)
                group.secondOnly.push_back ({ i, intoSecond[j] });
        }

        productGroups.push_back (std::move (group));
    }
}

// Swaps floats 4..7 with 8..11 of each group, the same permutation copyInPairLayout applies; it is
// its own inverse, so a summed spectrum gets back the transform's order before the inverse.
void DLine::swapGroupLayout (float* spectrum) const noexcept
{
    for (int g = 0; g < spectrumPairs; ++g)
    {
        float* p = spectrum + 16 * g;

        for (int j = 4; j < 8; ++j)
            std::swap (p[j], p[j + 4]);
    }
}

// Copies a transformed spectrum group by group with the middle two quads exchanged, the layout
// that stored spectra and the product sweep use.
void DLine::copyInPairLayout (float* destination, const float* spectrum) const noexcept
{
    for (int g = 0; g < spectrumPairs; ++g)
    {
        const float* p = spectrum + 16 * g;
        float* d = destination + 16 * g;

        std::memcpy (d, p, 4 * sizeof (float));
        std::memcpy (d + 4, p + 8, 4 * sizeof (float));
        std::memcpy (d + 8, p + 4, 4 * sizeof (float));
        std::memcpy (d + 12, p + 12, 4 * sizeof (float));
    }
}

// Exchanges pointers only; no samples move.
void DLine::swapBuffers (float** a, float** b, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        std::swap (a[i], b[i]);
}

//==============================================================================
void HDLine::processHead (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept
{
    // Zero-latency path: each chunk is transformed at once, even a partial segment, so output is
    // ready within the same call, at the cost of a forward and an inverse transform per chunk
    // instead of per segment.
    if (numSamples <= 0 || empty || numPartitions <= 0)
        return;

    const int B = segment;
    const int P = numPartitions;

    for (int done = 0; done < numSamples;)
    {
        const int d = fillPosition;
        // A chunk never crosses a segment boundary: with B = 256, d = 200 and 100 samples left, m
        // = 56 and the segment completes.
        const int m = std::min (numSamples - done, B - d);
        const bool complete = d + m == B;

        // A partly filled segment is transformed as a zero-padded one.
        takeInput (inputs, done, m, true);
        swapBuffers (input, inConvert, numInputs);

        // The buffer swapped into input held earlier transform data, so the samples of the
        // unfinished segment are copied back; after a complete segment the next chunk starts at 0
        // and pads itself.
        if (! complete)
            for (int i = 0; i < numInputs; ++i)
                std::memcpy (input[i], inConvert[i], sizeof (float) * (size_t) (2 * (d + m)));

        forwardAllInputs();
        pushSpectra();

        // A new segment sums the older partitions (ring column of the spectrum k segments back,
        // impulse partition k); a whole segment adds the newest partition in the same sweep.
        const bool wholeSegment = d == 0 && complete;

        if (d == 0)
        {
            for (int k = 1; k < P; ++k)
            {
                passColumns[(size_t) (k - 1)] = wrap (ringHead - 1 - k, P);
                passPartitions[(size_t) (k - 1)] = k;
            }

            if (wholeSegment)
            {
                passColumns[(size_t) (P - 1)] = wrap (ringHead - 1, P);
                passPartitions[(size_t) (P - 1)] = 0;
            }

            // All four quarters with the flags set, so work is replaced by this sum.
            accumulatePartitions (passColumns.data(), passPartitions.data(), wholeSegment ? P : P - 1, 0, 3);
        }
        else if (P > 1)
        {
            // work already holds the older partitions' sum from the first chunk of the segment.
            for (auto& row : firstFlags)
                for (auto& f : row)
                    f = false;
        }

        // With one partition there is no older sum, and the flags set after the previous chunk
        // make the newest product replace work.
        if (! wholeSegment)
        {
            // Keep the older partitions' sum for the segment's next chunk.
            if (! complete)
                for (int o = 0; o < numOutputs; ++o)
                    std::memcpy (outConvert[o], work[o], sizeof (float) * (size_t) spectrumFloats);

            accumulatePartition (wrap (ringHead - 1, P), 0, 0, 3);
        }

        if (! complete)
            ringHead = wrap (ringHead - 1, P); // the next chunk's spectrum replaces this one

        // outConvert now holds the summed spectrum for the inverse; after a partial chunk, work
        // gets back the older partitions' sum copied above.
        swapBuffers (outConvert, work, numOutputs);
        setAllFirstFlags();
        for (int o = 0; o < numOutputs; ++o)
            swapGroupLayout (outConvert[o]);
        inverseAllOutputs();

        // Inside a segment the new result replaces output1, as it covers every sample so far; at a
        // segment start output1 moves to output2 for overlap-add and the old output2 becomes
        // scratch.
        if (d > 0)
        {
            swapBuffers (outConvert, output1, numOutputs);
        }
        else
        {
            for (int o = 0; o < numOutputs; ++o)
            {
                float* oldOutput2 = output2[o];
                output2[o] = output1[o];
                output1[o] = outConvert[o];
                outConvert[o] = oldOutput2;
            }
        }

        for (int o = 0; o < numOutputs; ++o)
        {
            float* dest = outputs[o] + done;

            if (! outputFed[o])
            {
                if (clearFirst)
                    std::fill (dest, dest + m, 0.0f);
                continue;
            }

            // Position d of this segment's result plus the previous segment's overflow past B,
            // both multiplied by scale, 1/N.
            const float* current = output1[o] + 2 * d;
            const float* previous = output2[o] + 2 * (B + d);

            if (clearFirst)
                for (int t = 0; t < m; ++t)
                    dest[t] = scale * current[2 * t] + scale * previous[2 * t];
            else
                for (int t = 0; t < m; ++t)
                    dest[t] += scale * current[2 * t] + scale * previous[2 * t];
        }

        fillPosition = complete ? 0 : d + m;
        done += m;
    }
}

//==============================================================================
void TDLine::processTail (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept
{
    // Output comes from segments already transformed, so it is read before any work on the new
    // samples; a segment's result is read out during the segment after the one in which it is
    // transformed.
    if (numSamples <= 0 || empty || numPartitions <= 0)
        return;

    const int B = segment;

    for (int done = 0; done < numSamples;)
    {
        const int d = fillPosition;
        const int m = std::min (numSamples - done, B - d);

        takeInput (inputs, done, m, false);

        for (int o = 0; o < numOutputs; ++o)
        {
            float* dest = outputs[o] + done;

            if (! outputFed[o])
            {
                if (clearFirst)
                    std::fill (dest, dest + m, 0.0f);
                continue;
            }

            const float* current = output1[o] + 2 * d;
            const float* previous = output2[o] + 2 * (B + d);

            if (clearFirst)
                for (int t = 0; t < m; ++t)
                    dest[t] = scale * (current[2 * t] + previous[2 * t]);
            else
                for (int t = 0; t < m; ++t)
                    dest[t] += scale * (current[2 * t] + previous[2 * t]);
        }

        // advance sees the position after this chunk, always at least 1.
        fillPosition += m;
        advance();

        // Both targets in advance reach all their steps at p = B, so inConvert can take the full
        // segment for the next segment's forward slices and outConvert's finished inverse becomes
        // output1.
        if (fillPosition == B)
        {
            swapBuffers (input, inConvert, numInputs);
            forwardStepsDone = 0;
            fillPosition = 0;

            for (int o = 0; o < numOutputs; ++o)
            {
                float* oldOutput2 = output2[o];
                output2[o] = output1[o];
                output1[o] = outConvert[o];
                outConvert[o] = oldOutput2;
            }

            inverseStepsDone = 0;
        }

        done += m;
    }
}

// Spreads a segment's work over its samples in proportion to p / B: forward slices, then the
// product pass, then inverse slices. Example: S = 10, one input pair, one output pair, B = 128:
// forward steps reach 10 at p = 64 and inverse steps reach 10 at p = 128.
void TDLine::advance() noexcept
{
    const int B = segment;
    const int Q = quarterSteps;
    const int S = stepsPerTransform;
    const int p = fillPosition;
    const int allSteps = S * (inputPairs + outputPairs);
    const int forwardSteps = S * inputPairs;

    // Forward transforms of the previous segment take the first share of this one.
    const bool forwardWasComplete = forwardStepsDone >= forwardSteps;
    const int forwardTarget = std::min (allSteps * p / B, forwardSteps);

    while (forwardStepsDone < forwardTarget)
    {
        const int pair = forwardStepsDone / S;
        const int step = forwardStepsDone % S;
        const int i = 2 * pair;

        if (i + 1 < numInputs)
            fftSlicedPair (step, leafBlocks, n, -1, inConvert[i], inConvert[i + 1], sliceWork, sliceTable);
        else
            fftSliced (step, leafBlocks, n, -1, inConvert[i], sliceWork, sliceTable);

        ++forwardStepsDone;
    }

    // forwardWasComplete limits this branch to the call in which the last forward step ran, once
    // per segment.
    if (! forwardWasComplete && forwardStepsDone >= forwardSteps)
    {
        // The newest spectrum is here: finish the pass and start transforming its sum back.
        pushSpectra();
        runPassUpTo (Q - 1, true);
        swapBuffers (outConvert, work, numOutputs);
        setAllFirstFlags();
        for (int o = 0; o < numOutputs; ++o)
            swapGroupLayout (outConvert[o]);
        macProgress = 0;
        // ringHead now points at the oldest column, which the next push fills; step k of the new
        // pass pairs column ringHead + 1 + k with partition P - 1 - k, so the last step pairs that
        // next newest spectrum with partition 0.
        macBase = ringHead + 1;
        reverseQuarters = ! reverseQuarters;
        forwardFinishedAt = p;
    }
    else
    {
        // Spread the products of the running pass evenly until the next forward completion.
        const int f = forwardFinishedAt;
        int q;

        // Maps samples since the last completion onto the steps: with B = 128, f = 64, Q = 16, p =
        // 65 gives 0, p = 1 of the next segment 7, p = 64 gives 14. f is zero only before the
        // first completion after setUp or reset, since p is at least 1 here; that ramp runs twice
        // as fast, capped at Q - 1.
        if (f != 0)
            q = ((p + B - f - 2) % (B - 1)) * (Q - 1) / (B - 1);
        else
            q = std::min (((p + B - 2) % (B - 1)) * (Q - 1) / (B - 1) * 2, Q - 1);

        runPassUpTo (q, false);
    }

    if (forwardStepsDone >= forwardSteps)
    {
        // Inverse slices draw on the same proportional budget after the forward ones, so they
        // finish exactly at p = B.
        const int inverseTarget = allSteps * p / B;

        while (forwardStepsDone + inverseStepsDone < inverseTarget)
        {
            const int e = inverseStepsDone;
            const int o = 2 * (e / S);

            if (o + 1 < numOutputs)
                fftSlicedPair (e % S, leafBlocks, n, 1, outConvert[o], outConvert[o + 1], sliceWork, sliceTable);
            else
                fftSliced (e % S, leafBlocks, n, 1, outConvert[o], sliceWork, sliceTable);

            ++inverseStepsDone;
        }
    }
}

// Step s = 4k + r is partition step k on quarter r; macProgress counts the steps already done, so
// a repeated or lower target adds nothing.
void TDLine::runPassUpTo (int quarterStep, bool force) noexcept
{
    const int P = numPartitions;
    // With P = 1 the unforced cap is below zero, so nothing runs until the forced call.
    int last = std::min (quarterStep, quarterSteps - 1);

    // Unforced, the last partition step waits for the spectrum that the next forward
    // transforms deliver.
    if (! force)
        last = std::min (last, 4 * (P - 1) - 1);

    // Steps k x 4 + r of one quarter r touch only that quarter of work: run them together.
    // Every other pass takes the quarters in reverse, so that it starts on the spectra the pass
    // before ended on, which are still in the cache.
    for (int i = 0; i < 4; ++i)
    {
        const int r = reverseQuarters ? 3 - i : i;
        int count = 0;

        // k starts at the first undone step of quarter r: macProgress 6 and r = 1 give k = 2, step
        // 9.
        for (int k = (macProgress - r + 3) / 4; 4 * k + r <= last; ++k)
        {
            if (4 * k + r < macProgress)
                continue;

            passColumns[(size_t) count] = wrap (k + macBase, P);
            passPartitions[(size_t) count] = P - k - 1;
            ++count;
        }

        // One call per quarter, so its products touch only that quarter of work and its flag.
        accumulatePartitions (passColumns.data(), passPartitions.data(), count, r, r);
    }

    if (last >= macProgress)
        macProgress = last + 1;
}

} // namespace QCONVOLUTION4
