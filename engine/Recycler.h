#pragma once

#include <memory>
#include <unordered_map>

#include <juce_core/juce_core.h>

namespace ZaVoz
{
/** A process-wide pool of reusable objects (FFT set-ups, filters), keyed by their size.

    Held through juce::SharedResourcePointer: the first holder creates the pool, the last one
    deletes it together with every object still stored. Any thread; one lock guards the map.
    Never used on the audio thread. */
template <class ObjectType>
class Recycler
{
public:
    Recycler()
    {
        objects.max_load_factor (1.0f);
        objects.rehash (8);
    }

    virtual ~Recycler() = default;

    /** Takes an object stored under key, or null when there is none. */
    std::unique_ptr<ObjectType> take (int key)
    {
        const juce::ScopedLock sl (lock);
        const auto found = objects.find (key);

        if (found == objects.end())
            return {};

        auto object = std::move (found->second);
        objects.erase (found);
        return object;
    }

    /** Stores an object for reuse under key; null is ignored. */
    void give (int key, std::unique_ptr<ObjectType> object)
    {
        if (object == nullptr)
            return;

        const juce::ScopedLock sl (lock);
        objects.emplace (key, std::move (object));
    }

    /** The number of objects stored. */
    int size() const
    {
        const juce::ScopedLock sl (lock);
        return (int) objects.size();
    }

private:
    juce::CriticalSection lock;
    std::unordered_multimap<int, std::unique_ptr<ObjectType>> objects;

    JUCE_DECLARE_NON_COPYABLE (Recycler)
};
} // namespace ZaVoz
