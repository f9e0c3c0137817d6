/*
 * Hands out zero-filled aligned blocks, groups them into rows x columns arrays of spectrum blocks,
 * and multiplies spectra stored as groups of four real then four imaginary floats. Each
 * MemoryManager record pairs a block's raw and aligned addresses, so release and the destructor
 * can free the raw one. A SpectrumBlockArray draws every block from a manager it does not own, so
 * that manager must outlive it. multiplyAccumulateSpectra uses neither and picks between an SSE
 * loop and a scalar loop.
 */
#include "engine/ConvolutionMemory.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xmmintrin.h>

namespace QCONVOLUTION4
{

//==============================================================================
MemoryManager::~MemoryManager()
{
    for (auto& r : records)
        std::free (r.raw);
}

void* MemoryManager::allocate (int bytes, std::string tag, int alignment)
{
    // Only powers of two have alignment & (alignment - 1) equal to 0: 16 and 64 pass, 48 throws.
    if (bytes < 0 || alignment < 16 || (alignment & (alignment - 1)) != 0)
        throw BadAllocation();

    const auto rounded = roundUpTo16 (static_cast<std::size_t> (bytes));
    const auto step = static_cast<std::uintptr_t> (alignment);
    // Rounding up to the boundary moves the start by at most alignment - 1 bytes, so the rounded
    // size always fits. Example: 100 bytes at 64 give rounded 112 and total 176; a raw address
    // ending in 0x08 moves up 56, leaving 120.
    const auto total = rounded + step;  // room to move up to the next boundary

    void* raw = std::calloc (total, 1);
    if (raw == nullptr)
        throw BadAllocation();

    const auto address = reinterpret_cast<std::uintptr_t> (raw);
    // Adding step - 1 and clearing the low bits gives the next multiple of step, or the address
    // itself when it is already aligned.
    void* aligned = reinterpret_cast<void*> ((address + step - 1) & ~(step - 1));

    try
    {
        records.push_back ({ std::move (tag), raw, aligned, total, rounded });
    }
    catch (...)
    {
        std::free (raw);
        throw BadAllocation();
    }

    return aligned;
}

bool MemoryManager::release (const void* aligned)
{
    // A linear search keyed on the aligned address that callers hold; a pointer that is not found,
    // including an offset inside a block, changes nothing.
    for (auto it = records.begin(); it != records.end(); ++it)
    {
        if (it->aligned == aligned)
        {
            std::free (it->raw);
            records.erase (it);
            return true;
        }
    }

    return false;
}

std::size_t MemoryManager::getBlockBytes (const void* aligned) const noexcept
{
    for (auto& r : records)
        if (r.aligned == aligned)
            return r.totalBytes;

    return 0;
}

std::string MemoryManager::getTag (const void* aligned) const
{
    for (auto& r : records)
        if (r.aligned == aligned)
            return r.tag;

    return {};
}

//==============================================================================
SpectrumBlockArray::SpectrumBlockArray (MemoryManager* m) noexcept : memory (m) {}

SpectrumBlockArray::~SpectrumBlockArray()
{
    releaseAll();
}

void SpectrumBlockArray::releaseAll() noexcept
{
    if (blocks != nullptr)
    {
        for (int r = 0; r < rows; ++r)
        {
            if (blocks[r] == nullptr)
                continue;

            // Only the row's first pointer is an allocation and the rest are offsets into it, so
            // only that one is released, while each non-null pointer still counts down blockCount.
            if (layout == Layout::contiguousRows)
            {
                // The row's blocks share its first block's allocation.
                if (blocks[r][0] != nullptr)
                    memory->release (blocks[r][0]);

                for (int c = 0; c < columns; ++c)
                    if (blocks[r][c] != nullptr)
                        --blockCount;
            }
            else
            {
                for (int c = 0; c < columns; ++c)
                {
                    if (blocks[r][c] != nullptr)
                    {
                        memory->release (blocks[r][c]);
                        blocks[r][c] = nullptr;
                        --blockCount;
                    }
                }
            }

            delete[] blocks[r];
        }

        delete[] blocks;
        blocks = nullptr;
    }

    blockCount = 0;
}

void SpectrumBlockArray::resize (int newRows, int newColumns, int newBlockFloats, Layout newLayout)
{
    if (newRows == rows && newColumns == columns && newBlockFloats == blockFloats && newLayout == layout)
        return;

    releaseAll();
    rows = newRows;
    columns = newColumns;
    blockFloats = newBlockFloats;
    layout = newLayout;

    if (rows <= 0 || columns <= 0 || blockFloats <= 0)
        return;

    // Sizes are passed to the manager as an int of bytes.
    const long long rowFloats = layout == Layout::contiguousRows ? (long long) blockFloats * columns : blockFloats;

    // rowFloats is a long long so blockFloats x columns cannot wrap before this test, which keeps
    // the byte count passed to allocate as an int below INT_MAX - 64. Example: 1024 columns of
    // 600,000 floats need about 2.46 GB and throw, leaving an empty array.
    if (rowFloats > (INT_MAX - 64) / static_cast<int> (sizeof (float)))
    {
        rows = columns = blockFloats = 0;
        throw BadAllocation();
    }

    try
    {
        // The trailing () nulls every pointer, so when an allocation throws, releaseAll in the
        // handler skips the blocks not yet made.
        blocks = new float**[static_cast<std::size_t> (rows)]();

        for (int r = 0; r < rows; ++r)
        {
            blocks[r] = new float*[static_cast<std::size_t> (columns)]();

            if (layout == Layout::contiguousRows)
            {
                // Example: 3 columns of 256 floats make one 3072-byte, 64-byte aligned row, with
                // blocks at float offsets 0, 256 and 512.
                auto* row = static_cast<float*> (memory->allocate ((int) rowFloats * static_cast<int> (sizeof (float)),
                                                                   "SB ch:" + std::to_string (r), 64));

                for (int c = 0; c < columns; ++c)
                    blocks[r][c] = row + (std::size_t) c * (std::size_t) blockFloats;

                blockCount += columns;
                continue;
            }

            for (int c = 0; c < columns; ++c)
            {
                blocks[r][c] = static_cast<float*> (memory->allocate (blockFloats * static_cast<int> (sizeof (float)),
                                                                      "SB ch:" + std::to_string (r) + " b:" + std::to_string (c)));
                ++blockCount;
            }
        }
    }
    catch (...)
    {
        // Leave an empty array rather than a half-built one.
        releaseAll();
        // Sizes are zeroed so that a retry with the old sizes is not skipped as unchanged.
        rows = columns = blockFloats = 0;
        throw BadAllocation();
    }
}

void SpectrumBlockArray::clear() noexcept
{
    for (int r = 0; r < rows && blocks != nullptr; ++r)
        for (int c = 0; c < columns; ++c)
            clearBlock (r, c);
}

void SpectrumBlockArray::clearBlock (int row, int column) noexcept
{
    if (auto* block = get (row, column))
        std::memset (block, 0, static_cast<std::size_t> (blockFloats) * sizeof (float));
}

float* SpectrumBlockArray::get (int row, int column) const noexcept
{
    if (blocks == nullptr || row < 0 || row >= rows || column < 0 || column >= columns)
        return nullptr;

    return blocks[row][column];
}

void SpectrumBlockArray::set (float* block, int row, int column) noexcept
{
    // Contiguous blocks are offsets freed through column 0, so set ignores that layout. The
    // replaced pointer is not released (a rotation keeps it elsewhere), and the new one must come
    // from the same manager, since releaseAll hands it back there.
    if (blocks == nullptr || row < 0 || row >= rows || column < 0 || column >= columns
        || layout == Layout::contiguousRows)
        return;

    blocks[row][column] = block;
}

//==============================================================================
namespace
{
    // re = aRe bRe - aIm bIm, im = aRe bIm + aIm bRe per lane; the SSE loops below do exactly
    // these operations in this order, and contraction is off, so both paths give the same bits.
    template <bool overwrite>
    inline void macGroupScalar (const float* a, const float* b, float* out) noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            // Example: a = 1 + 2i and b = 3 + 4i give re = 3 - 8 = -5 and im = 4 + 6 = 10.
            const float re = a[j] * b[j] - a[j + 4] * b[j + 4];
            const float im = a[j] * b[j + 4] + a[j + 4] * b[j];

            if (overwrite)
            {
                out[j] = re;
                out[j + 4] = im;
            }
            else
            {
                out[j] = out[j] + re;
                out[j + 4] = out[j + 4] + im;
            }
        }
    }

    template <bool overwrite>
    void macScalar (int numGroups, const float* a, const float* b, float* out) noexcept
    {
        int g = 0;

        // Each pass covers four groups (32 floats), then single groups follow: 6 groups run one
        // pass and two singles.
        for (; g + 4 <= numGroups; g += 4, a += 32, b += 32, out += 32)
        {
            macGroupScalar<overwrite> (a, b, out);
            macGroupScalar<overwrite> (a + 8, b + 8, out + 8);
            macGroupScalar<overwrite> (a + 16, b + 16, out + 16);
            macGroupScalar<overwrite> (a + 24, b + 24, out + 24);
        }

        for (; g < numGroups; ++g, a += 8, b += 8, out += 8)
            macGroupScalar<overwrite> (a, b, out);
    }

    template <bool overwrite>
    void macSse (int numGroups, const float* a, const float* b, float* out) noexcept
    {
        // _mm_load_ps and _mm_store_ps fault on addresses that are not 16-byte aligned, hence the
        // alignment precondition of this path.
        while (numGroups-- > 0)
        {
            const __m128 aRe = _mm_load_ps (a);
            const __m128 aIm = _mm_load_ps (a + 4);
            const __m128 bRe = _mm_load_ps (b);
            const __m128 bIm = _mm_load_ps (b + 4);

            // The prefetch hints reach 96 bytes (three groups) ahead and never fault, so reaching
            // past the last group is harmless.
            _mm_prefetch (reinterpret_cast<const char*> (a) + 96, _MM_HINT_NTA);
            _mm_prefetch (reinterpret_cast<const char*> (b) + 96, _MM_HINT_NTA);
            _mm_prefetch (reinterpret_cast<const char*> (out) + 96, _MM_HINT_T1);

            __m128 re = _mm_sub_ps (_mm_mul_ps (aRe, bRe), _mm_mul_ps (aIm, bIm));
            __m128 im = _mm_add_ps (_mm_mul_ps (aRe, bIm), _mm_mul_ps (aIm, bRe));

            if (! overwrite)
            {
                re = _mm_add_ps (_mm_load_ps (out), re);
                im = _mm_add_ps (_mm_load_ps (out + 4), im);
            }

            _mm_store_ps (out, re);
            _mm_store_ps (out + 4, im);

            a += 8;
            b += 8;
            out += 8;
        }
    }
}

void multiplyAccumulateSpectra (bool useSse, bool overwrite, int numGroups,
                                const float* a, const float* b, float* out) noexcept
{
    // The flags are read once per call to choose a template instance, so no loop tests them per
    // group.
    if (useSse)
    {
        if (overwrite) macSse<true> (numGroups, a, b, out);
        else           macSse<false> (numGroups, a, b, out);
    }
    else
    {
        if (overwrite) macScalar<true> (numGroups, a, b, out);
        else           macScalar<false> (numGroups, a, b, out);
    }
}

} // namespace QCONVOLUTION4
