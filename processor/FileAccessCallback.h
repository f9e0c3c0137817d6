#pragma once

#include <juce_core/juce_core.h>

namespace ZaVoz
{
/** How stored file locations and content-library entries are resolved for the impulse data. */
class FileAccessCallback
{
public:
    /** Read-only bytes of one content-library entry; size 0 means "not found". */
    struct MemoryAccessData
    {
        juce::String identifier;
        const void* data = nullptr;
        int size = 0; // bytes
    };

    virtual ~FileAccessCallback() = default;

    /** The folder that relative file locations are resolved against. */
    virtual juce::String getReferencePath() = 0;

    /** The kind of reference folder (its type identifier). */
    virtual juce::Identifier getReferencePathType() = 0;

    /** The bytes behind a content identifier; the default knows no content. */
    virtual MemoryAccessData getMemoryAccessData (juce::String identifier)
    {
        juce::ignoreUnused (identifier);
        return {};
    }
};
}
