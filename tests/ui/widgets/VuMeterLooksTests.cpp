// What the level meters look like: rows painted per level, read from headless snapshots, and
// screenshots of the product's stereo meters.

#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "tests/ui/skins/SurfaceBackdrop.h"
#include "ui/skins/StandardSkin.h"
#include "ui/widgets/VuMeterArrayComponent.h"

using namespace ZaVoz;

namespace
{
// Code-default colours (no product skin installed): each level colour is distinct.
constexpr juce::uint32 vuLooksBlack = 0xff000000, vuLooksGreen = 0xff32cd32, vuLooksYellow = 0xffffff00,
                       vuLooksRed = 0xffff0000, vuLooksWhite = 0xffffffff;
} // namespace

// Each case paints one meter headlessly and reads single pixels of its snapshot. A linear level
// goes to rows by its dB over the 72 dB span: a peak of 2.0 (about 6.02 dB) is 66.02 / 72 x 309,
// about 283 rows up, so the red bar starts at row 26; a hold of 1.5 (about 3.5 dB) is near 272
// rows up, which is the red two-row line at rows 37 and 38 in the clip-bar case.
TEST (VuMeterLooks, rowsShowBarHoldLineRmsMarkerAndClipBar)
{
    // A 20 x 309 meter over -60..+12 dB: the 0 dB line is 257 rows up (row 52 from the top),
    // -12 dB 205 rows up (row 104; 309 x 0.6666666f is just below 206).
    struct Row
    {
        // Pixel row counted from the top of the snapshot.
        int y;
        // Expected ARGB, compared exactly against the code-default colours above.
        juce::uint32 argb;
    };
    struct Case
    {
        const char* name;
        // peak and hold are linear gains, 1.0 being 0 dB; rmsDb is in dB, and -200 lies far below
        // the meter's -60 dB floor.
        float peak, hold, rmsDb;
        // Passed as the meter's last constructor argument; both centred cases expect the bar
        // between the 0 dB line and the level to be green.
        bool centred;
        // Rows may be listed in any order; each one is checked on its own.
        std::vector<Row> rows;
    };
    // A hold of 0.5 (about -6 dB) is about 231 rows up, so its two-row line sits at rows 78 and
    // 79; the -6 dB RMS marker covers rows 77 to 79.
    const Case cases[] = {
        { "silence: nothing at all", 0.0f, 0.0f, -200.0f, false, { { 0, vuLooksBlack }, { 200, vuLooksBlack }, { 308, vuLooksBlack } } },
        { "0 dB: green, yellow above -12 dB, no red", 1.0f, 1.0f, -200.0f, false,
          { { 51, vuLooksBlack }, { 52, vuLooksYellow }, { 53, vuLooksYellow }, { 103, vuLooksYellow }, { 104, vuLooksGreen },
            { 308, vuLooksGreen }, { 10, vuLooksBlack } } },
        { "+6 dB: red above the 0 dB line", 2.0f, 2.0f, -200.0f, false,
          { { 25, vuLooksBlack }, { 26, vuLooksRed }, { 51, vuLooksRed }, { 52, vuLooksYellow }, { 104, vuLooksGreen } } },
        { "held peak above 1 lights the clip bar", 1.0f, 1.5f, -200.0f, false,
          { { 0, vuLooksRed }, { 13, vuLooksRed }, { 14, vuLooksBlack }, { 37, vuLooksRed }, { 38, vuLooksRed },
            { 39, vuLooksBlack }, { 52, vuLooksYellow } } },
        { "a held peak stays as a line", 0.0f, 0.5f, -200.0f, false,
          { { 77, vuLooksBlack }, { 78, vuLooksYellow }, { 79, vuLooksYellow }, { 80, vuLooksBlack }, { 308, vuLooksBlack } } },
        { "RMS marker: red below 0 dB, contrasting above", 0.0f, 0.0f, -6.0f, false,
          { { 76, vuLooksBlack }, { 77, vuLooksRed }, { 79, vuLooksRed }, { 80, vuLooksBlack } } },
        { "RMS marker above 0 dB", 0.0f, 0.0f, 6.0f, false, { { 25, vuLooksWhite }, { 26, vuLooksWhite } } },
        { "centred bar from the 0 dB line down", 0.5f, 0.5f, -200.0f, true,
          { { 51, vuLooksBlack }, { 52, vuLooksGreen }, { 76, vuLooksGreen }, { 77, vuLooksBlack } } },
        { "centred bar up, one row past the line", 2.0f, 2.0f, -200.0f, true,
          { { 25, vuLooksBlack }, { 26, vuLooksGreen }, { 52, vuLooksGreen }, { 53, vuLooksBlack } } },
    };

    for (const auto& c : cases)
    {
        // Labels each failing expectation with the case name.
        SCOPED_TRACE (c.name);
        // A fresh meter per case, so nothing carries over from the previous case's levels.
        VuMeterComponent meter ("1", true, -60.0f, 12.0f, true, c.centred);
        meter.setSize (20, 309);
        meter.setPeakAndHold (c.peak, c.hold);
        meter.setRms (c.rmsDb, false);
        // The meter is never shown on screen; every check below reads this image.
        const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

        // Column 1 lies inside the bar, and the failure message names the row.
        for (const auto& row : c.rows)
            EXPECT_EQ (image.getPixelAt (1, row.y).getARGB(), row.argb) << "row " << row.y;

        // Outside the clip bar a 0 dB peak never shows red, whatever the column.
        if (c.peak == 1.0f && ! c.centred)
            for (int y = 14; y < 309; ++y)
                for (int x = 0; x < 20; x += 5)
                    if (! (c.hold > 1.0f && (y == 37 || y == 38)))
                        ASSERT_NE (image.getPixelAt (x, y).getARGB(), vuLooksRed) << x << ", " << y;
    }
}

// Four stereo meter arrays at -60, -12, 0 and +3 dB are laid out on the product surface with the
// product skin installed. Each one is screenshotted at scales 1 and 1.5, and channel 0's centre
// column is scanned for 0xfff10101, which the standard skin lists as FlatDesign_Level_Meter_Red.
TEST (VuMeterLooks, productStereoMetersAtFourLevels)
{
    SkinDb db;
    // Installs the product skin, so the skin colour references below and the red counted later
    // come from it.
    db->installStandardSkin (SkinTest::productDescriptor(), StandardSkin::getText());

    // The product's surface behind four stereo output meters.
    SkinTest::SurfaceBackdrop surface;
    // The 80-pixel arrays sit at a 110-pixel pitch, starting at x 20, 130, 240 and 350; a width of
    // 460 leaves 30 pixels right of the last one, and a height of 384 leaves 20 below the
    // 344-pixel arrays.
    surface.setSize (4 * 110 + 20, 384);

    const float levelsDb[] = { -60.0f, -12.0f, 0.0f, 3.0f };
    std::vector<std::unique_ptr<VuMeterArrayComponent>> arrays;
    for (int i = 0; i < 4; ++i)
    {
        auto array = std::make_unique<VuMeterArrayComponent> (juce::Colours::black, nullptr);
        array->setSplitScaleAtZero (true);
        array->setBottomMargin (5);
        array->setChannelNamesAtTop (true);
        array->setColours (SkinColourReference (SkinColourIds::FlatDesign_Surface_Text),
                           SkinColourReference (SkinColourIds::FlatDesign_Level_Meter_Outline));
        array->setBounds (20 + i * 110, 20, 80, 344);
        // -60 dB is above the -1000 dB floor, so it maps to a gain of 0.001 rather than to zero.
        const auto gain = juce::Decibels::decibelsToGain (levelsDb[i], -1000.0f);
        array->setNumChannels (2);
        array->setChannelLevels (0, gain, gain, 0.0f);
        // Channel 1 gets 0.7 times the gain as its first level, so the two channels differ; only
        // channel 0 is counted below.
        array->setChannelLevels (1, gain * 0.7f, gain, 0.0f);
        surface.addAndMakeVisible (*array);
        arrays.push_back (std::move (array));
    }
    // Screenshots are taken only once the backdrop's top colour reads opaque black; if pumpUntil
    // reports false, the test stops here.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return surface.top.getColour().getARGB() == 0xff000000u; }));

    for (float scale : { 1.0f, 1.5f })
    {
        // The file name carries the scale with one decimal, as in meters_stereo_levels_1.5, and
        // the image is in scaled pixels.
        const auto image = TestSupport::saveScreenshot (surface, "meters_stereo_levels_" + juce::String (scale, 1), scale);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (levelsDb[i]);
            // Channel 0's meter rectangle, moved from array coordinates to surface coordinates.
            const auto meter = arrays[(size_t) i]->getMeterBounds (0) + arrays[(size_t) i]->getPosition();
            int redRows = 0;
            // Skips the first and last rows and maps each surface point into the scaled image by
            // rounding, so at 1.5 surface row y is read from image row round (1.5 y).
            for (int y = meter.getY() + 1; y < meter.getBottom() - 1; ++y)
                redRows += image.getPixelAt (juce::roundToInt ((float) meter.getCentreX() * scale),
                                             juce::roundToInt ((float) y * scale)).getARGB() == 0xfff10101u;
            // Only the +3 dB meter shows red: about 3 / 72 of its 309 rows.
            if (levelsDb[i] > 0.0f)
                EXPECT_NEAR (redRows, 13, 2);
            else
                EXPECT_EQ (redRows, 0);
        }
    }
}
