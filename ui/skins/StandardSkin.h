#pragma once

#include <juce_core/juce_core.h>

namespace ZaVoz
{
/** The product's built-in skin text "Standard" (resources/StandardSkin.xml, compiled in byte for
    byte): the colours of the flat-design, spectrum-display and diagram groups, which the product
    installs as default colours whenever a processor is constructed. */
struct StandardSkin
{
    /** The skin's name, which is also the product's default skin name. */
    static const char* const name;

    /** The text's bytes (UTF-8, CR LF line ends) and their count. */
    static const char* getData() noexcept;
    static int getSize() noexcept;

    /** The text as a string. */
    static juce::String getText();
};
} // namespace ZaVoz
