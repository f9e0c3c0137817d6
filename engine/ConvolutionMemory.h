#pragma once

// Storage of the partitioned convolution: tagged memory managers that hand out zero-filled,
// 16-byte aligned blocks and free whatever they still hold when destroyed; rows x columns arrays
// of spectrum blocks; and the engine's innermost loop, the complex multiply-accumulate of two
// spectra stored in groups of [4 Re, 4 Im].

#include <cstddef>
#include <list>
#include <new>
#include <string>

namespace QCONVOLUTION4
{

/** std::bad_alloc carrying the text the engine reports for a failed allocation. */
class BadAllocation : public std::bad_alloc
{
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

/** Owns every block it hands out. Used by one thread at a time (built on a kernel's build
    thread, then used by the audio thread); allocate and release search a list, so call them only
    while a kernel is built or destroyed, never while audio is processed. */
class MemoryManager
{
public:
    MemoryManager() = default;
    virtual ~MemoryManager();

    MemoryManager (const MemoryManager&) = delete;
    MemoryManager& operator= (const MemoryManager&) = delete;

    /** Returns a 16-byte aligned, zero-filled area of at least bytes bytes (rounded up to 16),
        remembered under tag. Throws BadAllocation (a std::bad_alloc, "bad allocation") when
        the memory cannot be had or bytes is negative. alignment (a power of two, 16 or more)
        asks for a stricter boundary: the block then has room to move up to it. */
    void* allocate (int bytes, std::string tag, int alignment = 16);

    /** Frees the block whose aligned address this is; false when no block has it. */
    bool release (const void* aligned);

    /** bytes rounded up to a multiple of 16 (bytes >= 0). */
    static std::size_t roundUpTo16 (std::size_t bytes) noexcept { return (bytes + 15) & ~static_cast<std::size_t> (15); }

    /** Number of blocks currently held. */
    int getNumBlocks() const noexcept { return static_cast<int> (records.size()); }

    /** Total bytes obtained for the block with this aligned address (0 when unknown). */
    std::size_t getBlockBytes (const void* aligned) const noexcept;

    /** The tag of the block with this aligned address (empty when unknown). */
    std::string getTag (const void* aligned) const;

private:
    struct Record
    {
        std::string tag;          // what the block is for
        void* raw = nullptr;      // as obtained from the allocator
        void* aligned = nullptr;  // first 16-byte boundary inside raw
        std::size_t totalBytes = 0;   // rounded + alignment
        std::size_t roundedBytes = 0; // requested bytes rounded up to 16
    };

    std::list<Record> records;  // in the order of allocation
};

/** rows x columns blocks of blockFloats floats each (channel x partition), all taken from a
    memory manager that the array does not own. Not thread-safe; never resized on the audio
    thread. */
class SpectrumBlockArray
{
public:
    /** separateBlocks: one allocation per block ("SB ch:r b:c"), which set may rotate.
        contiguousRows: one 64-byte aligned allocation per row ("SB ch:r") holding its blocks
        side by side, so a sweep over a row's partitions reads memory in order; its blocks stay
        where they are (set is ignored). */
    enum class Layout { separateBlocks, contiguousRows };

    explicit SpectrumBlockArray (MemoryManager* memory) noexcept;
    ~SpectrumBlockArray();

    SpectrumBlockArray (const SpectrumBlockArray&) = delete;
    SpectrumBlockArray& operator= (const SpectrumBlockArray&) = delete;

    /** Nothing when all four are unchanged; otherwise releases every block and allocates
        rows x columns zeroed blocks (none unless all three sizes are above 0). resize (0, 0, 0)
        empties the array. Build thread. */
    void resize (int rows, int columns, int blockFloats, Layout layout = Layout::separateBlocks);

    /** Zeroes every block / one block. Allocation-free. */
    void clear() noexcept;
    void clearBlock (int row, int column) noexcept;

    /** The block at (row, column); null outside the array. */
    float* get (int row, int column) const noexcept;

    /** Stores block under (row, column) (ignored outside the array and for contiguous rows);
        used to rotate buffers without copying. The array then releases that pointer as its own. */
    void set (float* block, int row, int column) noexcept;

    int getRows() const noexcept        { return rows; }
    int getColumns() const noexcept     { return columns; }
    int getBlockFloats() const noexcept { return blockFloats; }
    int getBlockCount() const noexcept  { return blockCount; }

private:
    void releaseAll() noexcept;

    int rows = 0;                  // channels
    int columns = 0;               // partitions
    int blockFloats = 0;           // floats per block
    int blockCount = 0;            // blocks currently held
    float*** blocks = nullptr;     // rows arrays of column pointers
    MemoryManager* memory = nullptr;
    Layout layout = Layout::separateBlocks;
};

/** out = a x b (overwrite) or out += a x b, complex, for numGroups (>= 1) groups of eight floats
    [Re k..k+3, Im k..k+3]. useSse picks the hand-written SSE loop (all three pointers 16-byte
    aligned); the plain loop does the same arithmetic in the same order, so both give identical
    bits. Audio thread safe: no allocation. */
void multiplyAccumulateSpectra (bool useSse, bool overwrite, int numGroups,
                                const float* a, const float* b, float* out) noexcept;

} // namespace QCONVOLUTION4
