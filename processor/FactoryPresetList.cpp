/*
 * Holds factory presets as owned copies of their bytes and hands out fresh copies, so neither the
 * caller's source data nor the returned blocks share storage with the list.
 */
#include "processor/FactoryPresetList.h"

namespace ZaVoz
{
void FactoryPresetList::add (const juce::String& name, const void* data, size_t size)
{
    FactoryPreset entry;
    entry.name = name;

    // Null data or a zero size gives an entry with a name and no bytes, and getData returns that
    // entry as an empty block.
    if (data != nullptr && size > 0)
    {
        entry.data.malloc (size);
        std::memcpy (entry.data.get(), data, size);
        entry.size = size;
    }

    entries.push_back (std::move (entry));
}

juce::MemoryBlock FactoryPresetList::getData (int index) const
{
    if (! juce::isPositiveAndBelow (index, size()))
        return {};

    const auto& entry = entries[(size_t) index];
    return entry.size > 0 ? juce::MemoryBlock (entry.data.get(), entry.size) : juce::MemoryBlock();
}

juce::String FactoryPresetList::getName (int index) const
{
    return juce::isPositiveAndBelow (index, size()) ? entries[(size_t) index].name : juce::String();
}
}
