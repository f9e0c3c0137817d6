#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZaVoz
{
struct LabColour;

/** CIE XYZ (D65 white, scaled so that white is X 95.047, Y 100, Z 108.883) with alpha 0..1. */
struct XyzColour
{
    XyzColour (float X, float Y, float Z, float alpha) noexcept;
    /** From 8-bit sRGB. */
    explicit XyzColour (juce::Colour colour) noexcept;

    LabColour toLab() const noexcept;
    /** To 8-bit sRGB, each channel clamped and rounded. */
    juce::Colour toColour() const noexcept;

    float X, Y, Z, alpha;
};

/** CIE 1976 L*a*b*: lightness L 0..100, a*, b*, alpha 0..1. The widgets shade a skin colour by
    moving L while keeping hue and alpha. All arithmetic is single precision. */
struct LabColour
{
    LabColour (float L, float a, float b, float alpha) noexcept;
    /** From 8-bit sRGB, via XyzColour. */
    explicit LabColour (juce::Colour colour) noexcept;

    XyzColour toXyz() const noexcept;
    juce::Colour toColour() const noexcept;

    /** L + 100 x offset, clamped to 0..100; hue and alpha kept. */
    LabColour shiftedLightness (float offset) const noexcept;

    /** The shade the painters use: like shiftedLightness, but a lightness asked for above white
        blends on towards pure white, reached at 20 above. */
    juce::Colour withLightnessOffset (float offset) const noexcept;

    float L, a, b, alpha;
};

/** sqrt (0.241 R^2 + 0.691 G^2 + 0.068 B^2), channels scaled to 0..1. */
float perceivedBrightness (juce::Colour colour) noexcept;

/** Black for colours brighter than 0.5 (perceived), otherwise white. */
juce::Colour contrastingTextColour (juce::Colour colour) noexcept;

/** Draws a bevel of the given thickness: light at the top left and dark at the bottom right when
    raised, the other way round otherwise; flat uses the top-left colour for both. Unless inside,
    the rectangle first grows by the thickness on every side (the caller sees the grown one). */
void drawSkinBevel (juce::Graphics& g, juce::Rectangle<int>& area, int bevelThickness, bool raised, bool inside,
                    bool sharpEdge, bool flat);

/** Appends a closed, clockwise sub-path: a rectangle whose chosen corners are circular arcs of
    radius cornerSize. */
void createArcCorneredRectangle (juce::Path& path, float x, float y, float width, float height, float cornerSize,
                                 bool curveTopLeft, bool curveTopRight, bool curveBottomLeft, bool curveBottomRight);

/** A flat box in the base colour with a soft highlight fading out over gradientHeight from the top.
    Draws nothing unless width and height both exceed minimumSize; a negative corner size means
    half the shorter side. */
void drawLabGradientBox (juce::Graphics& g, float x, float y, float width, float height, juce::Colour baseColour,
                         float minimumSize, float cornerSize, float gradientHeight);

/** A raised box: dark outline, bevel, face with a highlight over gradientHeight and a dark bottom
    line, all shades of the base colour. A negative corner size means half the shorter side. */
void drawLabBevelBox (juce::Graphics& g, float x, float y, float width, float height, juce::Colour baseColour,
                      float cornerSize, float gradientHeight, bool flatBevel);
} // namespace ZaVoz
