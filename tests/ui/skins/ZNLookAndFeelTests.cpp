/*
 * Pins pixel-level behaviour of ZNLookAndFeel by rendering single drawing calls into images
 * through TestSupport::renderImage, then reading alpha and colour at chosen points. The box test
 * calls drawBoxBackground statically. The other tests each build their own look-and-feel, and one
 * also covers the string logic of hidden file extensions. Probe points and thresholds are tied to
 * the drawing geometry, so changing insets, corner shapes or the small-knob threshold moves them.
 */
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "ui/skins/ZNLookAndFeel.h"

using namespace ZaVoz;

TEST (ZNLookAndFeel, boxCornersAreSquareOnlyNextToConnectedEdges)
{
    struct BoxCase
    {
        const char* name;
        bool outlined, left, right, top, bottom;
        std::vector<std::pair<juce::Point<int>, bool>> painted; // point, fully painted (else mostly clear)
    };
    // A 40 x 20 box: without an outline its layers start 1 pixel in, or at the edge when the left or
    // top edge is connected; a curved corner leaves its corner pixel mostly clear.
    const BoxCase cases[] = {
        { "flat, free", false, false, false, false, false, { { { 1, 1 }, false }, { { 38, 1 }, false }, { { 0, 10 }, false } } },
        { "flat, left", false, true, false, false, false, { { { 0, 1 }, true }, { { 0, 10 }, true }, { { 38, 1 }, false } } },
        { "flat, right", false, false, true, false, false, { { { 38, 1 }, true }, { { 1, 1 }, false }, { { 0, 10 }, false } } },
        { "flat, top", false, false, false, true, false, { { { 1, 0 }, true }, { { 38, 0 }, true }, { { 0, 10 }, false } } },
        { "flat, all", false, true, true, true, true, { { { 0, 0 }, true }, { { 38, 0 }, true }, { { 38, 19 }, true } } },
        { "outlined, free", true, false, false, false, false, { { { 0, 0 }, false }, { { 39, 19 }, false }, { { 0, 10 }, true } } },
        { "outlined, all", true, true, true, true, true, { { { 0, 0 }, true }, { { 39, 0 }, true }, { { 39, 19 }, true } } },
    };

    for (const auto& c : cases)
    {
        // Each case renders into a fresh 40 x 20 image, so no pixels carry over between cases. The
        // last flag is false in every case.
        const auto image = TestSupport::renderImage (40, 20, [&c] (juce::Graphics& g) {
            ZNLookAndFeel::drawBoxBackground (g, 0.0f, 0.0f, 40.0f, 20.0f, juce::Colour (0xff6080a0), c.outlined, 3.0f,
                                              c.left, c.right, c.top, c.bottom, false);
        });
        for (const auto& [p, full] : c.painted)
        {
            // The thresholds leave room for antialiasing: an alpha of 250 or more counts as fully
            // painted, and under 128 counts as mostly clear.
            const int alpha = image.getPixelAt (p.x, p.y).getAlpha();
            if (full)
                EXPECT_GE (alpha, 250) << c.name << " at " << p.toString();
            else
                EXPECT_LT (alpha, 128) << c.name << " at " << p.toString();
        }
    }
}

TEST (ZNLookAndFeel, hiddenExtensionsCutTheFirstMatchingExtensionCaseSensitively)
{
    ZNLookAndFeel lookAndFeel;
    lookAndFeel.addHiddenFileExtension ("preset");
    lookAndFeel.addHiddenFileExtension ("xml");
    // Adding "preset" again changes nothing, so the list keeps one entry per extension in the
    // order first added.
    lookAndFeel.addHiddenFileExtension ("preset");
    EXPECT_EQ (lookAndFeel.getHiddenFileExtensions(), juce::StringArray ("preset", "xml"));

    // Worked cases: "Song.PRESET" keeps its name because matching is case-sensitive.
    // "Song.preset.preset" loses only one extension. "Songpreset" keeps its name because there is
    // no dot before the extension.
    const std::pair<const char*, const char*> names[] = {
        { "Song.preset", "Song" },
        { "Song.PRESET", "Song.PRESET" },
        { "Song.preset.preset", "Song.preset" },
        { "Song.xml.preset", "Song.xml" }, // the first listed extension that matches wins
        { "Songpreset", "Songpreset" },
        { "Folder", "Folder" },
    };
    for (const auto& [filename, shown] : names)
        EXPECT_EQ (lookAndFeel.getDisplayedFileName (filename), shown) << filename;
}

TEST (ZNLookAndFeel, rotarySliderSwitchesToTheSmallDrawingAtRadiusTwelve)
{
    ZNLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    const float pi = juce::MathConstants<float>::pi;

    // Pointer straight up; look below the centre, inside the knob.
    for (const int size : { 31, 32 })
    {
        const auto image = TestSupport::renderImage (size, size, [&] (juce::Graphics& g) {
            // A value of 0.5 between the angles 1.2 pi and 2.8 pi puts the pointer at 2.0 pi,
            // straight up, so the probes below the centre stay clear of it.
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, 0.5f, 1.2f * pi, 2.8f * pi, slider);
        });
        // For size 31 the radius is 15 - 3 = 12, the small drawing, and the inner probe lands at
        // (15, 20). For size 32 the radius is 13, the large drawing, and the probe lands at (16,
        // 21).
        const int radius = size / 2 - 3;
        const auto centre = (float) size * 0.5f;
        const auto inner = image.getPixelAt ((int) centre, (int) (centre + 0.4f * (float) radius));

        if (size == 31)
        {
            // The small drawing: a translucent blue ring around an empty middle.
            EXPECT_EQ (inner.getAlpha(), 0);
            // For size 31 this probe lands at (15, 25), 0.8 of the radius below the centre, where
            // the ring is drawn.
            const auto ring = image.getPixelAt ((int) centre, (int) (centre + 0.8f * (float) radius));
            // An alpha of about 89 out of 255, give or take 20, plus blue above red, marks the
            // translucent ring rather than an opaque knob.
            EXPECT_NEAR (ring.getAlpha(), 89, 20);
            EXPECT_GT (ring.getBlue(), ring.getRed());
        }
        else
        {
            // The large drawing: an opaque grey knob.
            EXPECT_EQ (inner.getAlpha(), 255);
            // Red and blue within 2 of each other means grey rather than a tinted colour.
            EXPECT_NEAR (inner.getRed(), inner.getBlue(), 2);
        }
    }
}

TEST (ZNLookAndFeel, disabledComboBoxHasNoArrowAndAHalfTransparentButton)
{
    ZNLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 24);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffff0000));
    box.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xff2040c0));
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);

    for (const bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto image = TestSupport::renderImage (120, 24, [&] (juce::Graphics& g) {
            // The button area starts at x 96 and is 24 wide, at the right end of the 120-wide box.
            // Both probe pixels lie inside it: (108, 11) on the arrow, and (110, 19) lower down,
            // on the button.
            lookAndFeel.drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box);
        });
        const auto arrow = image.getPixelAt (108, 11);
        const auto button = image.getPixelAt (110, 19);
        // The arrow is tested by its channels rather than an exact value, because antialiasing and
        // the layers beneath can shift the red that was set.
        const bool arrowRed = arrow.getRed() > 200 && arrow.getBlue() < 80;

        EXPECT_EQ (arrowRed, enabled) << arrow.toString();
        // Disabled, each layer of the box is half transparent.
        if (enabled)
            EXPECT_EQ (button.getAlpha(), 255);
        else
            EXPECT_LT (button.getAlpha(), 240);
    }
}
