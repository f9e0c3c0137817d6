#pragma once

// Single-precision in-place complex FFT for the convolution's delay lines, with the spectrum
// layout the multiply-accumulate wants and a sliced form that does one numbered step per call so
// that a long transform can be spread over many audio blocks.
//
// The transform has the routine structure of Ooura's split-radix package (fftsg): a first
// radix-4 stage, a recursive walk down to leaf blocks of 256 or 512 floats through two kinds of
// middle stage, fixed-size kernels of 16 and 8 points, and a bit-reversal pass. See the
// implementation file for how its loops are vectorised.
//
// Conventions
// - n is the length of a data array in floats, n = 2N for N complex points, a power of two.
//   Complex data is interleaved: a[2j] = Re x[j], a[2j + 1] = Im x[j].
// - The forward transform computes X[k] = sum_j x[j] exp(+2 pi i j k / N); the inverse uses the
//   opposite sign. Neither scales: forward then inverse multiplies by N.
// - Grouped half spectrum: bins 0 .. N/2 + 3 in N/8 + 1 groups of eight floats
//   [Re k, Re k+1, Re k+2, Re k+3, Im k, Im k+1, Im k+2, Im k+3]. The rest of the array is scratch.
//   Data buffers must hold fftBufferFloats (n) floats (n itself for n >= 8, 8 for n = 4).
// - Tables (Ooura's): a work array ip of fftWorkInts (n) ints, ip[0] = the size nw = n/4 the
//   twiddles were made for (0 = not yet made), ip[1] = 1, ip[2 ..] the bit-reversal table; and a
//   twiddle table w of fftTableFloats (n) floats, Ooura's cos/sin levels first (w[0] = 1,
//   w[1] = cos (pi/4), w[2] = 0.5 / cos (2 delta), w[3] = 0.5 / cos (6 delta), then cos/sin
//   entries, delta = (pi/4) / (nw/2), then the smaller levels), behind them the same values
//   laid out in rows for four-lane loads. Tables made for a size serve every smaller size.
//   Make them at set-up with fftMakeTables; a transform that finds them missing makes them itself
//   (asserted: the set-up should have done it, so that the audio thread computes no sines).

#include "engine/ConvolutionMemory.h"

namespace QCONVOLUTION4
{

//==============================================================================
// Sizes

/** Smallest and largest n the transforms accept. The sliced step numbering holds up to 2^21
    floats: beyond that the middle-stage level above the leaf blocks would come after the
    step that starts walking them. */
constexpr int fftMinFloats = 4;
constexpr int fftMaxFloats = 1 << 21;

/** True for a power of two in [fftMinFloats, fftMaxFloats]. */
bool fftIsValidSize (int n) noexcept;

/** Floats a data buffer needs for n: the grouped layout's N/8 + 1 groups never exceed it. */
int fftBufferFloats (int n) noexcept;

/** ints of the work array (n/2) / floats of the twiddle table (n) for transforms up to n
    floats; at least 4 each. */
int fftWorkInts (int n) noexcept;
int fftTableFloats (int n) noexcept;

/** Makes both tables for transforms up to n floats unless they already serve n. Set-up only
    (computes sines); allocation-free. */
void fftMakeTables (int n, int* ip, float* w) noexcept;

//==============================================================================
// Whole transforms (allocation-free, audio thread safe once the tables exist)

/** Complex transforms in place, natural order in and out. */
void fftComplexForward (int n, float* a, int* ip, float* w) noexcept;
void fftComplexInverse (int n, float* a, int* ip, float* w) noexcept;

/** Rewrites the first N/8 + 1 groups of eight floats from interleaved order to [4 Re, 4 Im]. */
void fftToGroups (float* a, int n) noexcept;

/** Grouped half spectrum of a real signal -> full interleaved spectrum (upper half the mirrored
    conjugates, DC and N/2 imaginary parts 0), ready for the inverse to yield a real signal. */
void fftGroupedReorder (float* a, int n) noexcept;

/** Two real signals in the real slots of a and b -> their grouped half spectra in a and b. */
void fftRealPairForward (int n, float* a, float* b, int* ip, float* w) noexcept;

/** Two grouped half spectra in a and b -> their real signals (times N) in the real slots of a
    and b; the imaginary slots are left 0. */
void fftRealPairInverse (int n, float* a, float* b, int* ip, float* w) noexcept;

/** direction -1: forward transform then grouping; otherwise un-grouping then inverse. */
void fftTransformGrouped (int n, int direction, float* a, int* ip, float* w) noexcept;

//==============================================================================
// Sliced transforms

/** Number of steps of a sliced transform of n floats (the times n can be divided by 4 while
    above 512, plus 15) and the number of leaf blocks walked after the last one. */
int fftCountSteps (int n, int& leafBlocks) noexcept;

/** One step of a sliced transform (direction -1 forward, +1 inverse). Running steps 0 ..
    fftCountSteps (n) - 1 in order gives exactly (bit for bit) fftTransformGrouped, or for
    the pair form fftRealPairForward / fftRealPairInverse. Other step numbers do nothing.
    Up to 512 floats everything runs at step 0. Above, with d the divisions by 4 and
    i = d + 1 (forward) or d + 3 (inverse): forward step 1 first stage (the pair's second signal
    taken in there), 2 .. i one middle-stage level each, i + 1 the last leaf block, 6 .. 13 an
    eighth of the other leaf blocks each, i + 10 the reordering, i + 11 the pair's separation
    and grouping of both, i + 12 the single signal's grouping; inverse step 0 un-grouping (the
    pair's combination with it), 3 first stage, 4 .. i middle levels, i + 1 the last leaf block,
    8 .. 15 the other leaf blocks, i + 10 the reordering, i + 11 the pair's split. */
void fftSliced (int step, int leafBlocks, int n, int direction, float* a,
                int* ip, float* w) noexcept;
void fftSlicedPair (int step, int leafBlocks, int n, int direction, float* a, float* b,
                    int* ip, float* w) noexcept;

//==============================================================================
// Instruction set

/** The stages and kernels run on AVX where the processor has it and the build allows it (not
    MinGW), otherwise on SSE. Both give the same bits, so the switch, which tests use to compare
    them, never changes a result. Any thread; takes effect from the next routine called. */
void fftAllowAvx (bool allowed) noexcept;
/** True when the routines run on AVX now. */
bool fftUsesAvx() noexcept;

//==============================================================================
// Internal stages, exposed for the sliced form and for tests. nw is the size the tables were
// made for (ip[0]); the routines between the first stage and the kernels work on the grouped
// layout described in the implementation file, not on interleaved data.

/** Ooura's makeipt: the bit-reversal table ip[2 ..] for tables of nw. */
void fftMakeBitReversal (int nw, int* ip) noexcept;
/** Ooura's makewt: ip[0] = nw, ip[1] = 1, the cos/sin levels for transforms up to 4 nw floats
    (and through fftMakeBitReversal the bit-reversal table), then their four-lane rows. */
void fftMakeTwiddles (int nw, int* ip, float* w) noexcept;
/** First radix-4 stage over the whole array, interleaved in, grouped out: conjugating its input
    for the inverse; taking its imaginary parts from b's real slots for a real pair. n > 32. */
void fftFirstStageForward (int n, float* a, int nw, const float* w) noexcept;
void fftFirstStageInverse (int n, float* a, int nw, const float* w) noexcept;
void fftFirstStagePair (int n, float* a, const float* b, int nw, const float* w) noexcept;
/** The two middle stages on a block of m floats (m >= 64): the first for a plain block, the
    second for a block whose transform is taken at half-bin offsets. */
void fftMiddleStage1 (int m, float* a, int nw, const float* w) noexcept;
void fftMiddleStage2 (int m, float* a, int nw, const float* w) noexcept;
/** Everything between the first stage and the bit reversal for n > 512: middle stages down the
    last quarter to a leaf block, then the leaf blocks walked from the end. */
void fftRecursive (int n, float* a, int nw, const float* w) noexcept;
/** The stages block k (counted from the end, 1 = the one before the last) needs before its leaf
    at a + j - n; returns 1 when the leaf is a plain block's, 0 for a half-bin one. */
int  fftTree (int n, int j, int k, float* a, int nw, const float* w) noexcept;
/** A leaf block of n = 256 or 512 floats whose top stage is done: middle stages and kernels,
    the last quarter as a plain (isplt 1) or half-bin (isplt 0) block. */
void fftLeaf (int n, int isplt, float* a, int nw, const float* w) noexcept;
/** The kernels after the first stage for n = 64 and 128. */
void fftRadix4Small (int n, float* a) noexcept;
/** Ooura's bitrv2 / bitrv2conj: interleaved data from bit-reversed to natural order (the second
    conjugating it too). n > 32. */
void fftBitReverse (int n, const int* ip, float* a) noexcept;
void fftBitReverseConjugate (int n, const int* ip, float* a) noexcept;
/** Pair helpers: b's samples into a's imaginary slots (the small sizes; larger ones take b in
    through fftFirstStagePair); the combined spectrum in a -> grouped half spectra of both
    signals (separation and grouping in one pass); grouped A and B -> the full interleaved
    spectrum of A + iB in a (un-grouping, mirroring and combining in one pass); the inverse's
    imaginary parts -> b's real slots, negated when conjugate (the inverse's final conjugation
    folded in), imaginary slots of both left 0. */
void fftMergePair (int n, float* a, const float* b) noexcept;
void fftSeparatePair (int n, float* a, float* b) noexcept;
void fftCombinePair (int n, float* a, const float* b) noexcept;
template <bool conjugate>
void fftSplitPair (int n, float* a, float* b) noexcept;

//==============================================================================
/** A whole-transform engine for one size, owning its tables (made in the constructor, so the
    audio thread never builds them). Data buffers are the caller's (fftBufferFloats (n)). */
class SplitRadixFFT
{
public:
    /** n floats (power of two, fftMinFloats .. fftMaxFloats; asserted). flag is kept, unused. */
    SplitRadixFFT (int flag, int n);
    ~SplitRadixFFT();

    SplitRadixFFT (const SplitRadixFFT&) = delete;
    SplitRadixFFT& operator= (const SplitRadixFFT&) = delete;

    /** Real signal in the real slots (zeros in the imaginary ones) -> grouped half spectrum. */
    void forward (float* a) noexcept;
    /** Grouped half spectrum -> real signal times N in the real slots. */
    void inverse (float* a) noexcept;
    /** Two real signals -> two grouped half spectra (see fftRealPairForward). */
    void forwardRealPair (float* a, float* b) noexcept;
    /** Two grouped half spectra -> two real signals times N (see fftRealPairInverse). */
    void inverseRealPair (float* a, float* b) noexcept;

    int getSize() const noexcept              { return n; }
    const int* getWorkArea() const noexcept   { return workArea; }
    const float* getTable() const noexcept    { return table; }

private:
    MemoryManager* memory = nullptr;  // owns the two tables
    int flag = 0;                     // kept for callers; nothing reads it
    int n = 0;                        // floats per transform
    int* workArea = nullptr;          // bit-reversal table, n ints
    float* table = nullptr;           // twiddles, n floats
};

} // namespace QCONVOLUTION4
