#pragma once

#include <atomic>
#include <type_traits>
#include <vector>

#include <juce_core/juce_core.h>

namespace ZaVoz
{
/** A fixed ring of object pointers for handing objects from one thread to another.

    Each side's lock is a template parameter: juce::CriticalSection for a side that several
    threads use, juce::DummyCriticalSection for a side that only one thread at a time uses (then
    the side costs nothing). One slot always stays free, so a ring of capacity C queues at most
    C - 1 items, and a push into a full ring fails at once: the pusher keeps its object and
    decides what to do with it.

    The ring never owns what it holds; see CircularFIFOOwned for the variant that deletes the
    objects still queued. Push and pop allocate nothing and never wait for the other side.
*/
template <typename ItemPointer, typename WriterLock, typename ReaderLock>
class CircularFIFO
{
    static_assert (std::is_pointer<ItemPointer>::value, "the ring holds object pointers");

public:
    /** Any thread, before the ring is shared: capacity C holds at most C - 1 items. */
    explicit CircularFIFO (int capacity)
        : slots ((size_t) juce::jmax (0, capacity), nullptr)
    {
        jassert (capacity >= 2);
    }

    /** Frees the slots; the objects still queued are not touched. */
    virtual ~CircularFIFO() = default;

    CircularFIFO (const CircularFIFO&) = delete;
    CircularFIFO& operator= (const CircularFIFO&) = delete;

    /** Writer side, under the writer lock: queues item unless fewer than two slots are free.
        Returns false (and changes nothing) when the ring is full; never blocks on the reader. */
    bool push (ItemPointer item) noexcept
    {
        const typename WriterLock::ScopedLockType sl (writeLock);

        const int w = writeIndex.load (std::memory_order_relaxed);    // only writers store it
        const int r = readIndex.load (std::memory_order_acquire);     // slots the reader released
        if (freeCount (r, w) <= 1)
            return false;

        slots[(size_t) w] = item;
        // Release: the reader that sees the new index also sees the stored item.
        writeIndex.store (next (w), std::memory_order_release);
        return true;
    }

    /** Reader side, under the reader lock: the oldest queued item, or null when the ring is
        empty (a queued null cannot be told apart from an empty ring). Never blocks on the writer. */
    ItemPointer pop() noexcept
    {
        const typename ReaderLock::ScopedLockType sl (readLock);

        const int r = readIndex.load (std::memory_order_relaxed);     // only readers store it
        const int w = writeIndex.load (std::memory_order_acquire);    // publishes the items
        if (queuedCount (r, w) < 1)
            return nullptr;

        // The index is published before the slot is read. That is safe because a push needs two
        // free slots, so the writer never stores into the slot released here but not yet read.
        readIndex.store (next (r), std::memory_order_release);
        return slots[(size_t) r];
    }

    /** Any thread, no lock: a snapshot of the number of queued items. */
    int getNumQueued() const noexcept
    {
        return queuedCount (readIndex.load (std::memory_order_acquire),
                            writeIndex.load (std::memory_order_acquire));
    }

    /** Any thread, no lock: a snapshot of the free slots (an empty ring has all C free). */
    int getFreeSlots() const noexcept
    {
        return freeCount (readIndex.load (std::memory_order_acquire),
                          writeIndex.load (std::memory_order_acquire));
    }

    /** The fixed number of slots. */
    int getCapacity() const noexcept { return (int) slots.size(); }

    /** Drops whatever is queued without deleting it. Only while neither side is in use. */
    virtual void clear()
    {
        writeIndex.store (0, std::memory_order_release);
        readIndex.store (0, std::memory_order_release);
    }

private:
    int next (int index) const noexcept { return index + 1 >= getCapacity() ? 0 : index + 1; }

    int queuedCount (int r, int w) const noexcept { return w >= r ? w - r : w + getCapacity() - r; }
    int freeCount (int r, int w) const noexcept   { return w < r ? r - w : r + getCapacity() - w; }

    std::atomic<int> readIndex { 0 };    // slot of the next pop; stored only by the reader side
    std::atomic<int> writeIndex { 0 };   // slot of the next push; stored only by the writer side
    std::vector<ItemPointer> slots;      // the ring; popped slots keep their stale pointer
    WriterLock writeLock;                // taken by push
    ReaderLock readLock;                 // taken by pop
};

/** A CircularFIFO that owns what it holds: the objects still queued are deleted when it is
    cleared or destroyed. The pointed type needs a virtual destructor when it is a base class. */
template <typename ItemPointer, typename WriterLock, typename ReaderLock>
class CircularFIFOOwned : public CircularFIFO<ItemPointer, WriterLock, ReaderLock>
{
public:
    using CircularFIFO<ItemPointer, WriterLock, ReaderLock>::CircularFIFO;

    ~CircularFIFOOwned() override { deleteQueued(); }

    /** Reader side: pops and deletes every queued object. Each object is deleted after the
        reader lock has been left, so a slow destructor never holds up another reader. */
    void clear() override { deleteQueued(); }

private:
    void deleteQueued()
    {
        while (this->getNumQueued() > 0)
            delete this->pop();    // pop re-checks under the lock; deleting null does nothing
    }
};
} // namespace ZaVoz
