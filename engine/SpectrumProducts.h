#pragma once

// The delay lines' innermost loop: sums of complex products of spectra, taken for up to two
// outputs at once so that an input spectrum that feeds both (true stereo, mono to stereo) is read
// once. Spectra are stored in group pairs of sixteen floats, [Re k..k+7, Im k..k+7].
//
// Every path does the same arithmetic in the same order, so all of them give identical bits:
// per output and lane, four sums start at 0 and take one product per term, in term order,
//     RR += aRe bRe,  II += aIm bIm,  RI += aRe bIm,  IR += aIm bRe,
// and the result is re = RR - II, im = IR + RI, stored (overwrite) or added to the output. The
// build keeps floating-point contraction off, and no path fuses a multiply with an add: on the
// processors measured the fused form was no faster (the loop waits on loads, and multiplies and
// adds issue side by side), and a fused path would make results depend on the machine.

namespace QCONVOLUTION4
{

/** The instruction sets the products can use, plainest first. */
enum class ProductPath
{
    plain,   // portable C++
    sse,     // four lanes (every x86-64 processor)
    avx,     // eight lanes, chosen at run time
    avx512   // sixteen lanes, chosen at run time
};

/** The widest path this build and this processor support (checked once). */
ProductPath bestProductPath() noexcept;

/** path, or the widest supported path below it. */
ProductPath supportedProductPath (ProductPath path) noexcept;

/** One product source: an input spectrum a and the impulse spectra it meets for the first and
    the second output (which of them are read depends on the term's place in the list). */
struct SpectrumProductTerm
{
    const float* a = nullptr;
    const float* b0 = nullptr;
    const float* b1 = nullptr;
};

/** Sums the products over group pairs [firstPair, firstPair + numPairs) of every spectrum.
    terms holds numShared terms that feed both outputs (a x b0 into out0, a x b1 into out1), then
    numFirstOnly terms for out0 (a x b0), then numSecondOnly terms for out1 (a x b1). out1 may be
    null when numShared and numSecondOnly are 0. overwrite0 / overwrite1 store the sums instead of
    adding them. Pointers need 16-byte alignment (64 is faster). Audio thread safe. */
void sumSpectrumProducts (ProductPath path, const SpectrumProductTerm* terms,
                          int numShared, int numFirstOnly, int numSecondOnly,
                          int firstPair, int numPairs,
                          float* out0, bool overwrite0, float* out1, bool overwrite1) noexcept;

} // namespace QCONVOLUTION4
