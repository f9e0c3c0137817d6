#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>

#include "engine/HalfBandFilterFrequencyDomainPerm.h"
#include "engine/SplitRadixFFT.h"

namespace ZaVoz
{
/** The FFT engines kept in the process-wide pools: our split-radix transform, as a real-signal
    and as a complex engine. Two types so that each kind has its own pool. */
class RealFFT : public QCONVOLUTION4::SplitRadixFFT
{
public:
    using SplitRadixFFT::SplitRadixFFT;
};

class ComplexFFT : public QCONVOLUTION4::SplitRadixFFT
{
public:
    using SplitRadixFFT::SplitRadixFFT;
};

/** A pool of reusable engine objects of one type, keyed by an int the users choose (an FFT's
    size, say). The pool owns what it holds: an object put in belongs to it until someone takes
    it out, and whatever is still in it when it is destroyed is deleted then, once.

    There is one pool per type in the process, held through juce::SharedResourcePointer: the
    first holder creates it, the last one to let go deletes it (and its objects). The base
    processor holds the pools of RealFFT, ComplexFFT and HalfBandFilterFrequencyDomainPerm for
    its life; nothing in this product takes objects from them or puts objects in.

    Any thread: every operation takes the pool's lock for a map operation. Putting an object in
    may allocate, so neither operation is for the audio thread. */
template <class ObjectType>
class Recycler
{
public:
    Recycler()
    {
        objects.max_load_factor (1.0f);
        objects.rehash (8);
    }

    /** Deletes every object still held. */
    virtual ~Recycler() = default;

    /** The process-wide pool of this type (created by the first holder). */
    static juce::SharedResourcePointer<Recycler> acquireShared() { return {}; }

    /** Takes ownership of object and keeps it under key for a later take. Null is ignored. */
    void put (int key, std::unique_ptr<ObjectType> object)
    {
        if (object == nullptr)
            return;

        const juce::ScopedLock sl (lock);
        objects.emplace (key, std::move (object));
    }

    /** An object kept under key, now the caller's; null when there is none. */
    std::unique_ptr<ObjectType> take (int key)
    {
        const juce::ScopedLock sl (lock);
        const auto it = objects.find (key);

        if (it == objects.end())
            return {};

        auto object = std::move (it->second);
        objects.erase (it);
        return object;
    }

    /** The number of objects held. */
    int getNumStored() const
    {
        const juce::ScopedLock sl (lock);
        return static_cast<int> (objects.size());
    }

private:
    juce::CriticalSection lock;                                         // guards objects
    std::unordered_multimap<int, std::unique_ptr<ObjectType>> objects;  // owned, by key

    JUCE_DECLARE_NON_COPYABLE (Recycler)
};
} // namespace ZaVoz
