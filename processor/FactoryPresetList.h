#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ZaVoz
{
/** One factory preset: its name (the file name without extension) and the bytes of its state
    block. */
struct FactoryPreset
{
    juce::String name;
    juce::HeapBlock<char> data; // owned bytes, size bytes long
    size_t size = 0;
};

/** The factory presets a product ships, returned by value from the product; frees every entry's
    bytes and name when destroyed. */
class FactoryPresetList
{
public:
    FactoryPresetList() = default;
    FactoryPresetList (FactoryPresetList&&) = default;
    FactoryPresetList& operator= (FactoryPresetList&&) = default;

    /** Appends an entry with a copy of the bytes. */
    void add (const juce::String& name, const void* data, size_t size);

    int size() const noexcept { return (int) entries.size(); }

    /** A copy of the entry's bytes; empty for an empty entry or an index out of range. */
    juce::MemoryBlock getData (int index) const;

    /** The entry's name; empty for an index out of range. */
    juce::String getName (int index) const;

    /** Frees every entry's bytes and name. */
    void clear() noexcept { entries.clear(); }

private:
    std::vector<FactoryPreset> entries;

    JUCE_DECLARE_NON_COPYABLE (FactoryPresetList)
};
}
