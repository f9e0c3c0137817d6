/*
 * Serves the built-in impulse from memory for its exact identifier and an empty entry for any
 * other, so no file is read.
 */
#include "processor/VLConvolverContentLibraryCallback.h"

#include "impulses/BuiltInImpulse.h"

const char* const VLConvolverContentLibraryCallback::builtInIdentifier = "ZEP2_20171130";

juce::Identifier VLConvolverContentLibraryCallback::getReferencePathType()
{
    // Built once, on first call, then shared.
    static const juce::Identifier type ("VLConvolverContentLibrary");
    return type;
}

ZaVoz::FileAccessCallback::MemoryAccessData VLConvolverContentLibraryCallback::getMemoryAccessData (juce::String identifier)
{
    if (identifier == builtInIdentifier)
        return { builtInIdentifier, ZaVoz::BuiltInImpulse::getData(), ZaVoz::BuiltInImpulse::getSize() };

    return {};
}
