/*
 * Exposes the compiled-in skin bytes as a pointer, a byte count and a string; getText decodes
 * exactly getSize bytes as UTF-8, so no terminator is needed.
 */
#include "ui/skins/StandardSkin.h"

namespace ZEP2Resources
{
extern const unsigned char standardSkinXml[];
extern const int standardSkinXmlSize;
}

namespace ZaVoz
{
const char* const StandardSkin::name = "Standard";

const char* StandardSkin::getData() noexcept
{
    return reinterpret_cast<const char*> (ZEP2Resources::standardSkinXml);
}

int StandardSkin::getSize() noexcept
{
    return ZEP2Resources::standardSkinXmlSize;
}

juce::String StandardSkin::getText()
{
    return juce::String::fromUTF8 (getData(), getSize());
}
} // namespace ZaVoz
