#pragma once

#include "processor/FileAccessCallback.h"

/** Answers the main data's content-library lookups with the product's built-in impulse
    response. Read-only after construction; any thread. */
class VLConvolverContentLibraryCallback : public ZaVoz::FileAccessCallback
{
public:
    static const char* const builtInIdentifier; // "ZEP2_20171130"

    juce::String getReferencePath() override { return {}; }
    juce::Identifier getReferencePathType() override;

    /** The built-in data for its exact identifier; {"", null, 0} for anything else. */
    MemoryAccessData getMemoryAccessData (juce::String identifier) override;
};
