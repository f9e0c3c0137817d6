#pragma once

#include "ui/skins/SkinDb.h"

namespace SkinTest
{
/** The skin descriptor the product processor registers. */
inline ZaVoz::SkinDescriptor productDescriptor()
{
    return { "ZEP2ProcessorSKIN", {}, { "FlatDesignColourGroup", "DiagramColourGroup", "SpectrumDisplayColourGroup" } };
}
} // namespace SkinTest
