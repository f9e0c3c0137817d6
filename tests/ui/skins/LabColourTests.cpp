/*
 * Checks the Lab colour helpers and the drawing helpers built on them. Converting an opaque colour
 * to LabColour and back must give the same colour for all 2^24 RGB values. The XYZ step must use
 * the linear segment below its knee. Lightness shifts must clamp and blend towards white, and the
 * text colour is picked by perceived brightness. The drawing tests render arc-cornered rectangles,
 * gradient boxes, bevel boxes and skin bevels into small transparent ARGB images and read single
 * pixels back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ui/skins/LabColour.h"

using namespace ZaVoz;

TEST (LabColour, everyOpaqueColourSurvivesTheRoundTripExactly)
{
    // 16.7 M colours, split over a few threads to keep the run short.
    const int numThreads = (int) juce::jlimit (1u, 8u, std::thread::hardware_concurrency());
    // One slot per thread, so each thread writes only its own element and no lock is needed; a
    // slot keeps only the first failing colour.
    std::vector<juce::uint32> firstMismatch ((size_t) numThreads, 0);
    std::vector<int> mismatches ((size_t) numThreads, 0);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t]
        {
            // Thread t checks t, t + numThreads, t + 2·numThreads and so on; with 4 threads,
            // thread 1 checks 1, 5, 9, … up to 0xffffff, so together the threads visit every
            // 24-bit value exactly once.
            for (juce::uint32 rgb = (juce::uint32) t; rgb < (1u << 24); rgb += (juce::uint32) numThreads)
            {
                const juce::Colour c (0xff000000u | rgb);
                // The post-increment yields the old count, so the ARGB is stored only when the
                // count goes from 0 to 1; short-circuiting means counting happens only on a
                // mismatch.
                if (LabColour (c).toColour() != c && mismatches[(size_t) t]++ == 0)
                    firstMismatch[(size_t) t] = c.getARGB();
            }
        });
    // Every thread must finish before the vectors are read, and before the captured locals go out
    // of scope.
    for (auto& th : threads)
        th.join();

    for (int t = 0; t < numThreads; ++t)
        EXPECT_EQ (mismatches[(size_t) t], 0) << "first: " << juce::String::toHexString ((int) firstMismatch[(size_t) t]);
}

TEST (LabColour, blackAndWhiteSitAtTheEndsOfTheLightnessScale)
{
    const LabColour black (juce::Colour (0xff000000));
    const LabColour white (juce::Colour (0xffffffff));
    EXPECT_NEAR (black.L, 0.0f, 1e-4f);
    // White's L is on the 0..100 scale, so it gets a wider absolute tolerance than black's.
    EXPECT_NEAR (white.L, 100.0f, 1e-3f);
    for (float v : { black.a, black.b, white.a, white.b })
        EXPECT_NEAR (v, 0.0f, 0.05f); // the rounded matrix puts white a hair off the axis

    // Alpha rides along unchanged.
    const juce::Colour translucent (0x80123456);
    // Alpha is kept as a fraction: 0x80 is 128, giving 128 / 255.
    EXPECT_NEAR (LabColour (translucent).alpha, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ (LabColour (translucent).toColour(), translucent);
}

TEST (LabColour, darkChannelsUseTheLinearSegmentOnTheSameScale)
{
    // 10 / 255 lies below 0.04045: v / 12.92, then x 100 like the brighter values.
    const XyzColour xyz (juce::Colour (0xff0a0000));
    // 10 / 255 ≈ 0.0392, divided by 12.92 ≈ 0.00304, times 100 ≈ 0.304.
    const float linear = 10.0f / 255.0f / 12.92f * 100.0f;
    EXPECT_FLOAT_EQ (xyz.X, 0.4124f * linear);
    EXPECT_FLOAT_EQ (xyz.Y, 0.2126f * linear);
    EXPECT_FLOAT_EQ (xyz.Z, 0.0193f * linear);

    // Just above the knee the power curve takes over continuously.
    const XyzColour above (juce::Colour (0xff0b0000));
    EXPECT_GT (above.X, xyz.X);
    // 11 / 255 ≈ 0.0431 goes through the power curve to ≈ 0.335, about 1.1 times the value for 10,
    // so the 1.2 bound shows there is no jump at the knee.
    EXPECT_LT (above.X, xyz.X * 1.2f);
}

TEST (LabColour, lightnessShiftsClampAndBlendTowardsWhiteAboveIt)
{
    const LabColour saturated (90.0f, 30.0f, -30.0f, 1.0f);
    // The offset is a fraction of the 0..100 scale: 90 + 0.5 × 100 = 140, clamped to 100.
    EXPECT_EQ (saturated.shiftedLightness (0.5f).L, 100.0f);
    // 90 − 150 = −60, clamped to 0.
    EXPECT_EQ (saturated.shiftedLightness (-1.5f).L, 0.0f);
    // Only L moves; a and b are kept.
    EXPECT_EQ (saturated.shiftedLightness (0.05f).a, 30.0f);

    // Asked for 1.2: pure white although the hue cannot reach it.
    EXPECT_NE (saturated.shiftedLightness (0.3f).toColour().getARGB(), 0xffffffffu);
    // withLightnessOffset returns a juce::Colour; the 20 points asked beyond 100 turn the result
    // fully white.
    EXPECT_EQ (saturated.withLightnessOffset (0.3f).getARGB(), 0xffffffffu);

    // Asked for 1.05: the clamped shade, a quarter of the way to white.
    const LabColour light (95.0f, 30.0f, -30.0f, 1.0f);
    const auto shade = light.shiftedLightness (0.1f).toColour();
    // 95 + 10 = 105: shiftedLightness clamps to 100, and withLightnessOffset blends that shade by
    // the 5-point overflow, a quarter of the 20 points that gave pure white above.
    const auto blended = light.withLightnessOffset (0.1f);
    for (auto [from, to] : { std::pair { shade.getRed(), blended.getRed() },
                             std::pair { shade.getGreen(), blended.getGreen() },
                             std::pair { shade.getBlue(), blended.getBlue() } })
        EXPECT_NEAR ((int) to, from + (255 - from) * 0.25, 1.0);

    // Within range the offset is a plain shift.
    EXPECT_EQ (LabColour (50.0f, 10.0f, 10.0f, 1.0f).withLightnessOffset (-0.2f),
               LabColour (30.0f, 10.0f, 10.0f, 1.0f).toColour());
}

TEST (LabColour, contrastingTextIsBlackOnlyAboveHalfBrightness)
{
    // 0xff0b86ed has a perceived brightness of exactly 0.5.
    ASSERT_EQ (perceivedBrightness (juce::Colour (0xff0b86ed)), 0.5f);
    // Exactly 0.5 is not above half, so the text is white; black is chosen only for brightness
    // strictly above 0.5.
    EXPECT_EQ (contrastingTextColour (juce::Colour (0xff0b86ed)).getARGB(), 0xffffffffu);
    EXPECT_EQ (contrastingTextColour (juce::Colour (0xffffffff)).getARGB(), 0xff000000u);
    EXPECT_EQ (contrastingTextColour (juce::Colour (0xff000000)).getARGB(), 0xffffffffu);
    EXPECT_EQ (contrastingTextColour (juce::Colour (0xff00ff00)).getARGB(), 0xff000000u); // green weighs most
    // Pure blue carries little weight, stays below half and gets white text.
    EXPECT_EQ (contrastingTextColour (juce::Colour (0xff0000ff)).getARGB(), 0xffffffffu);
}

TEST (LabColour, arcCorneredRectangleIsClosedWithRoundCornersWhereAsked)
{
    juce::Path square;
    // A zero radius with every corner flag set gives a plain rectangle.
    createArcCorneredRectangle (square, 0.0f, 0.0f, 100.0f, 50.0f, 0.0f, true, true, true, true);
    EXPECT_EQ (square.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 50.0f));
    EXPECT_TRUE (square.contains (0.5f, 0.5f));
    EXPECT_TRUE (square.contains (99.5f, 49.5f));

    juce::Path rounded;
    // In these calls the first and fourth flags round the top-left and bottom-right corners, as
    // the contains checks below show.
    createArcCorneredRectangle (rounded, 10.0f, 20.0f, 100.0f, 50.0f, 10.0f, true, false, false, true);
    // The arcs stay inside the edges, so the bounds do not change.
    EXPECT_EQ (rounded.getBounds(), juce::Rectangle<float> (10.0f, 20.0f, 100.0f, 50.0f));
    // (11, 21) is one unit in from the top-left corner, which lies outside a radius-10 arc.
    EXPECT_FALSE (rounded.contains (11.0f, 21.0f));   // top left curved
    EXPECT_TRUE (rounded.contains (109.0f, 21.0f));   // top right square
    EXPECT_TRUE (rounded.contains (11.0f, 69.0f));    // bottom left square
    EXPECT_FALSE (rounded.contains (109.0f, 69.0f));  // bottom right curved
    EXPECT_TRUE (rounded.contains (60.0f, 45.0f));
}

namespace
{
// Paints into a fresh 40×20 ARGB image cleared to transparent, so any pixel with alpha was drawn
// by the callback.
juce::Image render (const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// True when no pixel has any alpha, meaning nothing was drawn.
bool isEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (LabColour, gradientBoxDrawsOnlyAboveTheMinimumSize)
{
    const juce::Colour base (0xff4080c0);
    // With the seventh argument at 20 the 40×20 box draws nothing, while 10 in the calls below
    // does draw.
    EXPECT_TRUE (isEmpty (render ([&] (juce::Graphics& g) { drawLabGradientBox (g, 0, 0, 40, 20, base, 20.0f, 0.0f, 0.0f); })));

    const auto flat = render ([&] (juce::Graphics& g) { drawLabGradientBox (g, 0, 0, 40, 20, base, 10.0f, -1.0f, 0.0f); });
    // With a zero last argument the centre pixel is exactly the base colour.
    EXPECT_EQ (flat.getPixelAt (20, 10), base);
    EXPECT_EQ (flat.getPixelAt (0, 0).getAlpha(), 0); // negative corner: fully round ends

    const auto lit = render ([&] (juce::Graphics& g) { drawLabGradientBox (g, 0, 0, 40, 20, base, 10.0f, 0.0f, 10.0f); });
    // A non-zero last argument makes the top row lighter by more than 15 L units.
    EXPECT_GT (LabColour (lit.getPixelAt (20, 0)).L, LabColour (base).L + 15.0f); // highlight at the top
    EXPECT_EQ (lit.getPixelAt (20, 15), base);                                   // base colour below
}

TEST (LabColour, bevelBoxHasOutlineFaceAndBottomLineShades)
{
    const juce::Colour base (0xff808080);
    const LabColour lab (base);
    const auto box = render ([&] (juce::Graphics& g) { drawLabBevelBox (g, 0, 0, 40, 20, base, 0.0f, 0.0f, false); });

    // The edge pixel is the outline at L − 70, the centre is the face in the base colour, and the
    // bottom row is L − 80.
    EXPECT_EQ (box.getPixelAt (0, 10), lab.withLightnessOffset (-0.7f));
    EXPECT_EQ (box.getPixelAt (20, 10), base);
    EXPECT_EQ (box.getPixelAt (20, 19), lab.withLightnessOffset (-0.8f));
}

TEST (LabColour, skinBevelGrowsTheAreaUnlessInside)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);

    juce::Rectangle<int> outside (10, 10, 20, 20);
    // Drawn outside the area, the rectangle is grown by 3 on each side, 10 → 7 and 20 → 26, and
    // handed back through the reference.
    drawSkinBevel (g, outside, 3, true, false, false, false);
    EXPECT_EQ (outside, juce::Rectangle<int> (7, 7, 26, 26));

    juce::Rectangle<int> inside (10, 10, 20, 20);
    drawSkinBevel (g, inside, 3, true, true, false, false);
    EXPECT_EQ (inside, juce::Rectangle<int> (10, 10, 20, 20));
    // The image is not cleared between the calls, so x = 9 lies in the band from 7 to 10 that the
    // first call drew.
    EXPECT_GT (image.getPixelAt (9, 20).getAlpha(), 0); // drawn in the grown band
}
