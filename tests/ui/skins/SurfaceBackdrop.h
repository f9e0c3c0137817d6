#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/skins/SkinColourIds.h"
#include "ui/skins/SkinColourReference.h"

namespace SkinTest
{
/** The product editor's background: the skin's surface gradient, top colour to bottom colour. */
inline void fillSurfaceGradient (juce::Graphics& g, juce::Colour top, juce::Colour bottom, int height)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) height, false));
    g.fillAll();
}

/** That background behind the widgets under test, in colours that follow the skin (once its change
    message has been delivered). */
struct SurfaceBackdrop : juce::Component
{
    void paint (juce::Graphics& g) override { fillSurfaceGradient (g, top, bottom, getHeight()); }

    ZaVoz::SkinColourReference top { ZaVoz::SkinColourIds::FlatDesign_Surface_Gradient_1 };
    ZaVoz::SkinColourReference bottom { ZaVoz::SkinColourIds::FlatDesign_Surface_Gradient_2 };
};
} // namespace SkinTest
