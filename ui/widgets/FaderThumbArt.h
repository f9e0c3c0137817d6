#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ZaVoz
{
/** The three thumb pictures of StyleFader: 40 x 53 pixel fader knobs, numbered 2, 3 and 4 as the
    layout's `thumbImage` names them (any other number means 3). They are drawn by draw() and
    checked in as PNG files (resources/FaderThumb<n>.png, written by tools/MakeFaderThumbs.cpp)
    that the library embeds; a test redraws them and compares. */
namespace FaderThumbArt
{
constexpr int width = 40;
constexpr int height = 53;

/** 2, 3 or 4; any other number gives 3. */
int normalisedNumber (int thumbImage) noexcept;

/** Draws the picture with JUCE's software renderer: an ARGB image of width x height. */
juce::Image draw (int thumbImage);

/** The embedded PNG file of the picture. */
const void* getPngData (int thumbImage) noexcept;
int getPngSize (int thumbImage) noexcept;

/** The embedded picture, decoded (cached after the first use). Message thread. */
juce::Image getBuiltInThumb (int thumbImage);
} // namespace FaderThumbArt
} // namespace ZaVoz
