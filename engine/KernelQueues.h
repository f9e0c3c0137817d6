#pragma once

#include <juce_core/juce_core.h>

#include "engine/CircularFIFO.h"

namespace ZaVoz
{
/** A small stock of ready-made, unbuilt kernels, so that whoever needs a kernel only takes a
    pointer instead of allocating one.

    The ring's writer side is lock-free (only the filling thread pushes); its reader side is
    locked, because the message thread, a state-restore thread and the audio thread may all take.
    With one slot always free, a queue of 10 slots holds at most 9 kernels. */
template <class KernelType, class ReaderLock = juce::CriticalSection>
class CreationQueue
{
public:
    static constexpr int capacity = 10;

    CreationQueue() : ring (capacity) {}

    /** Deletes every kernel still queued. The filling thread must have stopped. */
    virtual ~CreationQueue()
    {
        while (ring.getNumQueued() > 0)
            delete ring.pop();
    }

    /** Any thread, audio thread included: one short critical section, no allocation.
        Returns a kernel made ahead, or null when the queue is empty (the caller decides whether
        it may make one itself). */
    KernelType* take() noexcept { return ring.pop(); }

    /** Filling thread only: constructs kernels while at least two slots are free. A push cannot
        fail here, because the free count only grows while the single writer is busy. */
    void fill()
    {
        while (ring.getFreeSlots() >= 2)
        {
            auto* kernel = new KernelType();

            if (! ring.push (kernel))
            {
                delete kernel;
                return;
            }
        }
    }

    /** Any thread, no lock: a snapshot of the kernels in stock. */
    int getNumQueued() const noexcept { return ring.getNumQueued(); }

private:
    CircularFIFO<KernelType*, juce::DummyCriticalSection, ReaderLock> ring;

    JUCE_DECLARE_NON_COPYABLE (CreationQueue)
};

/** A creation queue with its own thread, "BackgroundCreationQueue", which tops the stock up
    every 100 ms. The thread starts with the queue. */
template <class KernelType, class ReaderLock = juce::CriticalSection>
class BackgroundCreationQueue : public CreationQueue<KernelType, ReaderLock>,
                                private juce::Thread
{
public:
    BackgroundCreationQueue() : juce::Thread ("BackgroundCreationQueue") { startThread(); }

    /** Stops the thread (constructing a few kernels never takes long), then the base deletes
        what is still queued. */
    ~BackgroundCreationQueue() override { stopThread (1000); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            this->fill();
            wait (100);
        }
    }
};

/** Retired objects on their way to being freed away from the thread that retired them.

    Writers lock (every kernel processor of the process pushes, from any thread); the single
    reader is the deleting thread and takes no lock. With one slot always free, 100 slots hold
    at most 99 objects. */
template <class ObjectType, class WriterLock = juce::CriticalSection>
class DeletionQueue
{
public:
    explicit DeletionQueue (int capacity) : ring (capacity) {}

    /** Deletes whatever is still queued, in the thread that destroys the queue. */
    virtual ~DeletionQueue() { deleteAll(); }

    /** Any thread: one short critical section, no allocation. Returns false when the queue is
        full; the caller then still owns the object. */
    bool push (ObjectType* object) noexcept { return ring.push (object); }

    /** Deleting thread only (or the destructor): deletes every queued object; null entries are
        skipped. */
    void deleteAll()
    {
        while (ring.getNumQueued() > 0)
            delete ring.pop();
    }

    /** Any thread, no lock: a snapshot of the objects waiting. */
    int getNumQueued() const noexcept { return ring.getNumQueued(); }

private:
    CircularFIFO<ObjectType*, WriterLock, juce::DummyCriticalSection> ring;

    JUCE_DECLARE_NON_COPYABLE (DeletionQueue)
};

/** A deletion queue of 100 slots whose thread, "BackgroundDeleteQueue", frees the queued
    objects every 100 ms. The thread starts with the queue. */
template <class ObjectType, class WriterLock = juce::CriticalSection>
class BackgroundDeleteQueue : public DeletionQueue<ObjectType, WriterLock>,
                              protected juce::Thread
{
public:
    static constexpr int capacity = 100;

    BackgroundDeleteQueue() : BackgroundDeleteQueue (true) {}

    /** Then the base deletes what is still queued, in this thread. */
    ~BackgroundDeleteQueue() override { stopDeleting(); }

protected:
    /** For a derived class, which starts the thread itself once it is fully constructed: a
        thread started from here could reach run() through a half-built object. */
    explicit BackgroundDeleteQueue (bool startNow)
        : DeletionQueue<ObjectType, WriterLock> (capacity), juce::Thread ("BackgroundDeleteQueue")
    {
        if (startNow)
            startThread();
    }

    /** Waits for the thread without a time-out: it may be inside a kernel's destructor that is
        joining that kernel's build, and killing it there would leave the build and its locks in
        an undefined state. Builds of retired kernels have been asked to stop, so this is short.
        Derived classes call it first in their destructors. */
    void stopDeleting() { stopThread (-1); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            this->deleteAll();
            wait (100);
        }
    }
};

/** The deletion queue shared by every kernel processor of the process through
    juce::SharedResourcePointer: the first holder creates it (and so starts its thread), the
    last one to let go deletes it. */
template <class ObjectType, class WriterLock = juce::CriticalSection>
class BackgroundDeleteQueue100 : public BackgroundDeleteQueue<ObjectType, WriterLock>
{
public:
    BackgroundDeleteQueue100() : BackgroundDeleteQueue<ObjectType, WriterLock> (false) { this->startThread(); }
    ~BackgroundDeleteQueue100() override { this->stopDeleting(); }
};
} // namespace ZaVoz
