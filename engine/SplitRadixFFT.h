#pragma once

// Single-precision in-place complex FFT for the convolution's delay lines, with the spectrum
// layout the multiply-accumulate wants and a sliced form that does one numbered step per call so
// that a long transform can be spread over many audio blocks.
//
// Conventions
// - n is the length of a data array in floats, n = 2N for N complex points, a power of two.
//   Complex data is interleaved: a[2j] = Re x[j], a[2j + 1] = Im x[j].
// - The forward transform computes X[k] = sum_j x[j] exp(+2 pi i j k / N); the inverse uses the
//   opposite sign. Neither scales: forward then inverse multiplies by N.
// - Grouped half spectrum: bins 0 .. N/2 + 3 in N/8 + 1 groups of eight floats
//   [Re k, Re k+1, Re k+2, Re k+3, Im k, Im k+1, Im k+2, Im k+3]. The rest of the array is scratch.
//   Data buffers must hold fftBufferFloats (n) floats (n itself for n >= 8, 8 for n = 4).
// - Tables: a work array ip of fftWorkInts (n) ints (bit-reversal table; ip[0] holds n/4 of the
//   largest size the tables were made for, 0 = not yet made) and a twiddle table w of
//   fftTableFloats (n) floats. Make them at set-up with fftMakeTables; tables made for a size serve every smaller
//   size. The transforms only read them (a missing table is a programming error: asserted, then
//   made on the spot so that the result stays right).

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
// Internal stages, exposed for the sliced form and for tests.

void fftMakeBitReversal (int n, int* ip) noexcept;
void fftMakeTwiddles (int n, int* ip, float* w) noexcept;
void fftFirstStageForward (int n, float* a, const float* w) noexcept;
void fftFirstStageInverse (int n, float* a, const float* w) noexcept;
void fftFirstStagePair (int n, float* a, const float* b, const float* w) noexcept;
void fftMiddleStage (int m, float* a, const float* w) noexcept;
void fftRecursive (int n, float* a, const float* w) noexcept;
int  fftTree (int m, int j, int k, float* a, const float* w) noexcept;
void fftLeaf (int m, float* a, const float* w) noexcept;
void fftRadix4Small (int n, float* a, const float* w) noexcept;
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
