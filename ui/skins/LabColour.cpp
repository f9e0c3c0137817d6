/*
 * Converts colours between 8-bit sRGB, CIE XYZ and CIE L*a*b*, so that a skin colour can be
 * lightened or darkened by moving only L, and paints the rounded gradient and bevel boxes the
 * skins use with those shades. A colour goes from sRGB to XyzColour through a cached table of
 * linear channel values, then on to LabColour, is shifted there, and comes back through
 * XyzColour::toColour, which clamps each channel. The box painters turn a negative corner size
 * into half the shorter side, then build their outlines with createArcCorneredRectangle.
 */
#include "ui/skins/LabColour.h"

#include <array>
#include <cmath>

namespace ZaVoz
{
namespace
{
// The D65 reference white on the same 0..100 scale that linearChannelTable produces; toLab divides
// each component by it and toXyz multiplies back.
constexpr float whiteX = 95.047f;
constexpr float whiteY = 100.0f;
constexpr float whiteZ = 108.883f;
// The standard CIE threshold and slope where the Lab cube-root curve switches to a straight line
// near black; offset16 is where that line meets zero, 16/116.
constexpr float epsilon = 0.008856f;
constexpr float kappa = 7.787f;
constexpr float offset16 = 16.0f / 116.0f;

// Inverse sRGB transfer on 0..1 values: above 0.04045 the 2.4 power curve, below it the linear
// toe.
float linearise (float v) noexcept
{
    return v > 0.04045f ? std::pow ((v + 0.055f) / 1.055f, 2.4f) : v / 12.92f;
}

/** Linear channel value x 100 for each 8-bit value: the same arithmetic, computed once. */
const std::array<float, 256>& linearChannelTable()
{
    // Built on the first call and reused after that; C++ runs this initialisation only once, even
    // if two threads reach it together. It is indexed by an 8-bit channel, so 255 gives 100 and 0
    // gives 0.
    static const auto table = []
    {
        std::array<float, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[(size_t) i] = linearise ((float) i / 255.0f) * 100.0f;
        return t;
    }();
    return table;
}

// Forward sRGB transfer, the inverse of linearise; it takes linear 0..1 input and does not clamp,
// so toColour clamps afterwards.
float compand (float v) noexcept
{
    return v > 0.0031308f ? 1.055f * std::pow (v, 1.0f / 2.4f) - 0.055f : 12.92f * v;
}

float labF (float t) noexcept
{
    // Cube root above epsilon, otherwise the line kappa * t + 16/116, so L changes smoothly
    // through the region near black.
    return t > epsilon ? std::pow (t, 1.0f / 3.0f) : kappa * t + offset16;
}

float labFInverse (float t) noexcept
{
    // Tests the cube, not t, against epsilon, so each branch of labF is undone on the side where
    // it was applied.
    const float cube = t * t * t;
    return cube > epsilon ? cube : (t - offset16) / kappa;
}

/** A negative corner size asks for the largest: half the shorter side. */
float resolveCornerSize (float cornerSize, float width, float height) noexcept
{
    return cornerSize < 0.0f ? juce::jmin (width / 2.0f, height / 2.0f) : cornerSize;
}

juce::Path arcCorneredRectangle (float x, float y, float width, float height, float cornerSize)
{
    juce::Path path;
    createArcCorneredRectangle (path, x, y, width, height, cornerSize, true, true, true, true);
    return path;
}
} // namespace

//==================================================================================================
XyzColour::XyzColour (float X_, float Y_, float Z_, float alpha_) noexcept
    : X (X_), Y (Y_), Z (Z_), alpha (alpha_)
{
}

XyzColour::XyzColour (juce::Colour colour) noexcept
{
    // The table already scales to 0..100, so pure white gives r = g = b = 100 and Y = 21.26 +
    // 71.52 + 7.22 = 100, which matches whiteY.
    const auto& linear = linearChannelTable();
    const float r = linear[colour.getRed()];
    const float g = linear[colour.getGreen()];
    const float b = linear[colour.getBlue()];

    X = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    Y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    Z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    alpha = (float) colour.getAlpha() / 255.0f;
}

LabColour XyzColour::toLab() const noexcept
{
    const float fx = labF (X / whiteX);
    const float fy = labF (Y / whiteY);
    const float fz = labF (Z / whiteZ);
    // For white, fx = fy = fz = 1, which gives L 100 and a = b = 0.
    return { 116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz), alpha };
}

juce::Colour XyzColour::toColour() const noexcept
{
    // Back to the 0..1 scale that the inverse matrix expects.
    const float x = X / 100.0f;
    const float y = Y / 100.0f;
    const float z = Z / 100.0f;

    const float r = 3.2406f * x - 1.5372f * y - 0.4986f * z;
    const float g = -0.9689f * x + 1.8758f * y + 0.0415f * z;
    const float b = 0.0557f * x - 0.2040f * y + 1.0570f * z;

    // A shifted Lab colour can fall outside sRGB, so each companded channel is clamped to 0..1
    // before fromFloatRGBA turns it into 8 bits.
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, compand (r)),
                                        juce::jlimit (0.0f, 1.0f, compand (g)),
                                        juce::jlimit (0.0f, 1.0f, compand (b)),
                                        alpha);
}

//==================================================================================================
LabColour::LabColour (float L_, float a_, float b_, float alpha_) noexcept
    : L (L_), a (a_), b (b_), alpha (alpha_)
{
}

LabColour::LabColour (juce::Colour colour) noexcept
    : LabColour (XyzColour (colour).toLab())
{
}

XyzColour LabColour::toXyz() const noexcept
{
    // Undoes toLab: fy comes from L, then fx and fz are offset from fy by a and b.
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = a / 500.0f + fy;
    const float fz = fy - b / 200.0f;
    return { whiteX * labFInverse (fx), whiteY * labFInverse (fy), whiteZ * labFInverse (fz), alpha };
}

juce::Colour LabColour::toColour() const noexcept
{
    return toXyz().toColour();
}

LabColour LabColour::shiftedLightness (float offset) const noexcept
{
    // For example, L 50 with offset 0.3 gives 80; offset 0.7 would give 120, which is clamped to
    // 100.
    return { juce::jlimit (0.0f, 100.0f, L + 100.0f * offset), a, b, alpha };
}

juce::Colour LabColour::withLightnessOffset (float offset) const noexcept
{
    // Clamped at 0 below but not at 1 above, so any amount past white is kept for the blend.
    // Example: L 90 with offset 0.3 asks for 1.2, the shade is clamped to L 100, and the blend
    // amount (1.2 - 1) * 5 = 1 gives pure white.
    const float requested = juce::jmax (L / 100.0f + offset, 0.0f);
    const auto shade = shiftedLightness (offset).toColour();

    // Above white the hue can lighten no further, so blend on towards white instead.
    if (requested > 1.0f)
        return shade.interpolatedWith (juce::Colour (0xffffffff), (requested - 1.0f) * 5.0f);
    return shade;
}

//==================================================================================================
float perceivedBrightness (juce::Colour colour) noexcept
{
    const float r = (float) colour.getRed() / 255.0f;
    const float g = (float) colour.getGreen() / 255.0f;
    const float b = (float) colour.getBlue() / 255.0f;
    // The weights favour green; white gives sqrt (0.241 + 0.691 + 0.068) = 1 and black gives 0.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour contrastingTextColour (juce::Colour colour) noexcept
{
    // The test is strictly greater than, so a colour at exactly 0.5 gets white text.
    return perceivedBrightness (colour) > 0.5f ? juce::Colour (0xff000000) : juce::Colour (0xffffffff);
}

//==================================================================================================
void drawSkinBevel (juce::Graphics& g, juce::Rectangle<int>& area, int bevelThickness, bool raised, bool inside,
                    bool sharpEdge, bool flat)
{
    const auto light = juce::Colours::white.withAlpha (0.4f);
    const auto dark = juce::Colours::black.withAlpha (0.4f);

    // raised puts the light colour on the top-left edges; flat reuses the top-left colour for the
    // bottom-right, so neither side is darkened.
    const auto topLeft = raised ? light : dark;
    const auto bottomRight = flat ? topLeft : (raised ? dark : light);

    // Grows the caller's rectangle by the thickness on every side and keeps the size from going
    // below 0. Example: 10x10 at (5,5) with thickness 2 becomes 14x14 at (3,3).
    if (! inside)
        area.setBounds (area.getX() - bevelThickness, area.getY() - bevelThickness,
                        juce::jmax (0, area.getWidth() + 2 * bevelThickness),
                        juce::jmax (0, area.getHeight() + 2 * bevelThickness));

    juce::LookAndFeel_V2::drawBevel (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), bevelThickness,
                                     topLeft, bottomRight, true, sharpEdge);
}

void createArcCorneredRectangle (juce::Path& path, float x, float y, float width, float height, float cornerSize,
                                 bool curveTopLeft, bool curveTopRight, bool curveBottomLeft, bool curveBottomRight)
{
    const float pi = juce::MathConstants<float>::pi;
    // Each arc is drawn inside a square of side 2 * cornerSize sitting in its corner.
    const float d = 2.0f * cornerSize;

    if (curveTopLeft)
    {
        // JUCE addArc measures angles clockwise from 12 o'clock, so 1.5 pi to 2 pi sweeps from the
        // left edge up to the top edge. Each later corner turns a further quarter, which keeps the
        // whole outline clockwise.
        path.startNewSubPath (x, y + cornerSize);
        path.addArc (x, y, d, d, 1.5f * pi, 2.0f * pi);
    }
    else
    {
        path.startNewSubPath (x, y);
    }

    if (curveTopRight)
    {
        path.lineTo (x + width - cornerSize, y);
        path.addArc (x + width - d, y, d, d, 0.0f, 0.5f * pi);
    }
    else
    {
        path.lineTo (x + width, y);
    }

    if (curveBottomRight)
    {
        path.lineTo (x + width, y + height - cornerSize);
        path.addArc (x + width - d, y + height - d, d, d, 0.5f * pi, pi);
    }
    else
    {
        path.lineTo (x + width, y + height);
    }

    if (curveBottomLeft)
    {
        path.lineTo (x + cornerSize, y + height);
        path.addArc (x, y + height - d, d, d, pi, 1.5f * pi);
    }
    else
    {
        path.lineTo (x, y + height);
    }

    path.closeSubPath();
}

void drawLabGradientBox (juce::Graphics& g, float x, float y, float width, float height, juce::Colour baseColour,
                         float minimumSize, float cornerSize, float gradientHeight)
{
    // Written as a negated "and", so a NaN width or height also draws nothing.
    if (! (width > minimumSize && height > minimumSize))
        return;

    cornerSize = resolveCornerSize (cornerSize, width, height);
    // The highlight is the base colour raised by 25 lightness points, clamped at white.
    const auto light = LabColour (baseColour).shiftedLightness (0.25f).toColour();
    const auto path = arcCorneredRectangle (x, y, width, height, cornerSize);

    if (gradientHeight <= 0.0f)
    {
        g.setColour (baseColour);
    }
    else
    {
        // The gradient covers only gradientHeight from the top; below that the fill is the plain
        // base colour.
        juce::ColourGradient gradient (light, x, y, baseColour, x, y + gradientHeight, false);
        // The highlight fades out quickly below the top edge.
        for (const float p : { 0.25f, 0.5f, 0.75f })
            gradient.addColour (p, light.interpolatedWith (baseColour, 1.0f - std::pow (1.0f - p, 1.5f)));
        g.setGradientFill (gradient);
    }
    g.fillPath (path);
}

void drawLabBevelBox (juce::Graphics& g, float x, float y, float width, float height, juce::Colour baseColour,
                      float cornerSize, float gradientHeight, bool flatBevel)
{
    cornerSize = resolveCornerSize (cornerSize, width, height);

    const LabColour lab (baseColour);
    // Outline 70 points darker, bevel top 30 lighter, bevel bottom 20 darker, or 30 lighter when
    // flatBevel is set so that it matches the top.
    const auto outline = lab.withLightnessOffset (-0.7f);
    const auto bevelTop = lab.withLightnessOffset (0.3f);
    const auto bevelBottom = lab.withLightnessOffset (flatBevel ? 0.3f : -0.2f);
    const auto faceHighlight = lab.withLightnessOffset (0.15f);
    const auto bottomLine = lab.withLightnessOffset (-0.8f);

    g.setColour (outline);
    // The outline fills the full rectangle. The bevel and the face are painted over it inset by 1
    // and by 2 pixels, so a 1-pixel ring of each earlier layer stays visible.
    g.fillPath (arcCorneredRectangle (x, y, width, height, cornerSize + 1.5f));

    juce::ColourGradient bevel (bevelTop, x, y, bevelBottom, x, y + height, false);
    // The middle of the bevel gradient is the plain base colour.
    bevel.addColour (0.5, baseColour);
    g.setGradientFill (bevel);
    g.fillPath (arcCorneredRectangle (x + 1.0f, y + 1.0f, width - 2.0f, height - 2.0f, cornerSize));

    if (gradientHeight <= 0.0f)
        g.setColour (baseColour);
    else
        g.setGradientFill (juce::ColourGradient (faceHighlight, x, y, baseColour, x, y + gradientHeight, false));
    g.fillPath (arcCorneredRectangle (x + 2.0f, y + 2.0f, width - 4.0f, height - 4.0f, cornerSize));

    g.setColour (bottomLine);
    // Stops short of the rounded bottom corners: with width 100 and cornerSize 4 the line starts 3
    // pixels in and is 94 wide.
    g.fillRect (juce::Rectangle<float> (x + cornerSize - 1.0f, y + height - 1.0f, width - 2.0f * (cornerSize - 1.0f), 1.0f));
}
} // namespace ZaVoz
