#include <gtest/gtest.h>

#include <cmath>

#include "processor/Settings.h"
#include "tests/support/ChangeCounter.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "ui/skins/StandardSkin.h"
#include "ui/widgets/VuMeterArrayComponent.h"

using namespace ZaVoz;

namespace
{
// The product's array: fallback black, scale split at 0 dB, names at the top, bottom margin 5.
std::unique_ptr<VuMeterArrayComponent> vuArrayTestProduct (int width, int height)
{
    auto array = std::make_unique<VuMeterArrayComponent> (juce::Colours::black, nullptr);
    array->setSplitScaleAtZero (true);
    array->setBottomMargin (5);
    array->setChannelNamesAtTop (true);
    array->setSize (width, height);
    return array;
}

juce::AudioBuffer<float> vuArrayTestBlock (std::initializer_list<float> channelLevels, int samples = 480)
{
    juce::AudioBuffer<float> block ((int) channelLevels.size(), samples);
    int ch = 0;
    for (auto level : channelLevels)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch++), level, samples);
    return block;
}

} // namespace

TEST (VuMeterArrayComponent, metersAreLaidOutByCountAndShape)
{
    struct Case
    {
        int width, height, channels;
        std::vector<int> xs;
        int meterWidth;
    };
    const Case cases[] = {
        { 80, 344, 2, { 0, 48 }, 32 },               // the product's stereo meters, scale in the gap
        { 80, 344, 1, { 16 }, 51 },                  // mono: scale in the 16 pixels to the left
        { 80, 344, 3, { 16, 40, 64 }, 16 },          // spread over the width after the scale
        { 400, 100, 3, { 16, 82, 148 }, 50 },        // landscape: width capped at 50, 66 apart
        { 1000, 1200, 3, { 16, 232, 448 }, 200 },    // portrait: width capped at 200, 216 apart
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", " + juce::String (c.channels));
        auto array = vuArrayTestProduct (c.width, c.height);
        array->setNumChannels (c.channels);
        ASSERT_EQ (array->getNumMeters(), c.channels);
        for (int i = 0; i < c.channels; ++i)
            EXPECT_EQ (array->getMeterBounds (i), juce::Rectangle<int> (c.xs[(size_t) i], 30, c.meterWidth, c.height - 35));
        EXPECT_TRUE (array->getMeterBounds (c.channels).isEmpty());
        EXPECT_TRUE (array->getMeterBounds (-1).isEmpty());
    }

    // Read-outs above the meters and names below them move the meter column.
    auto array = vuArrayTestProduct (80, 344);
    array->setChannelNamesAtTop (false);
    array->setShowMaxima (true);
    array->setTopMargin (3);
    array->setNumChannels (2);
    EXPECT_EQ (array->getMeterBounds (1), juce::Rectangle<int> (48, 3 + 52, 32, 344 - 30 - 52 - 5 - 3));
}

TEST (VuMeterArrayComponent, scaleTicksFitTheStrip)
{
    struct Case
    {
        float from, to;
        int width, height;
        int ticks;
        float step;
    };
    const Case cases[] = {
        { -60.0f, 12.0f, 16, 309, 13, 6.0f },    // the product: every 6 dB, 8-pixel labels
        { -12.0f, 0.0f, 16, 309, 13, 1.0f },     // under 18 dB: every dB
        { -60.0f, 12.0f, 16, 100, 4, 24.0f },    // a short strip halves the count until labels fit
        { -60.0f, 12.0f, 16, 10, 2, 72.0f },     // never fewer than the two ends
        { -132.0f, 12.0f, 16, 309, 13, 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + ".." + juce::String (c.to) + " in " + juce::String (c.height));
        const auto result = VuMeterArrayComponent::computeScaleTicks (c.from, c.to, c.width, c.height);
        EXPECT_EQ (result.labelHeight, c.width * 0.5f);
        ASSERT_EQ ((int) result.ticks.size(), c.ticks);
        for (int j = 0; j < c.ticks; ++j)
            EXPECT_FLOAT_EQ (result.ticks[(size_t) j].value, c.from + (float) j * c.step);
        EXPECT_EQ (result.ticks.front().position, 0);
        EXPECT_EQ (result.ticks.back().position, c.height - 1);
        for (size_t j = 1; j < result.ticks.size(); ++j)
            EXPECT_GT (result.ticks[j].position, result.ticks[j - 1].position);
    }

    // The product's inner ticks sit one pixel below their share of the height.
    const auto product = VuMeterArrayComponent::computeScaleTicks (-60.0f, 12.0f, 16, 309);
    EXPECT_EQ (product.ticks[1].position, 24);
    EXPECT_EQ (product.ticks[10].position, 256);
}

TEST (VuMeterArrayComponent, splitScaleDrawsZeroAndAboveApart)
{
    auto array = vuArrayTestProduct (80, 344);
    array->setNumChannels (2);
    const auto meter = array->getMeterBounds (0);
    ASSERT_EQ (meter.getHeight(), 309);

    // Ticks 0, 6 and 12 dB (j = 10..12) lie in the positive path, the rest in the other.
    const auto ticks = VuMeterArrayComponent::computeScaleTicks (-60.0f, 12.0f, 16, 309);
    const auto zeroRow = (float) (meter.getBottom() - ticks.ticks[10].position);
    const auto& positive = array->getPositiveScalePath();
    const auto& negative = array->getScalePath();
    ASSERT_FALSE (positive.isEmpty());
    EXPECT_GE (positive.getBounds().getY(), (float) meter.getY() - 5.0f);
    EXPECT_LE (positive.getBounds().getBottom(), zeroRow + 5.0f);
    EXPECT_GT (negative.getBounds().getY(), zeroRow);

    // Every tick mark sits against the first meter's right edge in the gap between the meters.
    for (const auto& tick : ticks.ticks)
    {
        const auto& path = tick.value >= 0.0f ? positive : negative;
        EXPECT_TRUE (path.contains (44.5f, (float) (meter.getBottom() - tick.position) - 0.5f)) << tick.value;
    }

    const auto top = positive.getBounds().getY();
    array->setSplitScaleAtZero (false);
    EXPECT_TRUE (array->getPositiveScalePath().isEmpty());
    EXPECT_EQ (array->getScalePath().getBounds().getY(), top);
}

TEST (VuMeterArrayComponent, meterCountFollowsTheSourceWithinLimits)
{
    auto array = vuArrayTestProduct (80, 344);
    array->setNumChannels (2);
    array->setNumChannels (0);
    EXPECT_EQ (array->getNumMeters(), 2);
    array->setNumChannels (1);
    EXPECT_EQ (array->getNumMeters(), 1);
    EXPECT_EQ (array->getMeter (1), nullptr);
    ASSERT_EQ (array->getNumChildComponents(), 5 + 2);   // five labels, then the meters
    EXPECT_FALSE (array->getChildComponent (6)->isVisible());
    array->setNumChannels (600);
    EXPECT_EQ (array->getNumMeters(), 500);

    // A source with no active channels leaves the meters as they are.
    VuMeterSource source;
    array->updateFromSource (source);
    EXPECT_EQ (array->getNumMeters(), 500);
}

TEST (VuMeterArrayComponent, updateFromSourceShowsLevelsAndClearsMaximaOnRequest)
{
    VuMeterSource source;
    source.process (vuArrayTestBlock ({ 0.5f, 1.0f }), 48000.0, 2);

    auto array = vuArrayTestProduct (80, 344);
    array->setShowMaxima (true);
    array->updateFromSource (source);
    ASSERT_EQ (array->getNumMeters(), 2);

    const auto* left = array->getMeter (0);
    const auto* right = array->getMeter (1);
    EXPECT_FLOAT_EQ (left->getPeakPosition(), left->decibelsToPosition (-6.0206f));
    EXPECT_FLOAT_EQ (right->getHoldPosition(), right->decibelsToPosition (0.0f));
    EXPECT_NEAR (left->getRmsPosition(), left->decibelsToPosition (10.0f * std::log10 (source.getMeanSquare (0))), 1e-6);

    // A click on the read-outs asks for a reset; the next update clears the source's maxima.
    array->mouseDown (TestSupport::mouseEvent (*array, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (source.getMaxPeak(), 1.0f);
    array->updateFromSource (source);
    EXPECT_EQ (source.getMaxPeak(), 0.0f);
    EXPECT_EQ (source.getMaxMeanSquare(), 0.0f);
}

TEST (VuMeterArrayComponent, referenceMenuStoresRangeAndSineWeighting)
{
    Settings settings ("MeterSettings");
    auto array = vuArrayTestProduct (80, 344);
    array->setNumChannels (2);
    array->setSettings (&settings);

    array->referenceMenuItemChosen (500000 + 132);
    EXPECT_EQ (settings.getFloat (VuMeterArrayComponent::dbRangeIdFrom, 0.0f), -132.0f);
    EXPECT_EQ (settings.getFloat (VuMeterArrayComponent::dbRangeIdTo, 0.0f), 12.0f);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return array->getRangeFrom() == -132.0f; }));
    // The meters were made again with the new range, and laid out.
    EXPECT_EQ (array->getMeter (1)->getRangeFrom(), -132.0f);
    EXPECT_EQ (array->getMeterBounds (1), juce::Rectangle<int> (48, 30, 32, 309));

    // Out of range, dismissed or unknown: nothing is stored.
    for (int result : { 500000 + 600, 0, 500999, 12345 })
        array->referenceMenuItemChosen (result);
    EXPECT_EQ (settings.getFloat (VuMeterArrayComponent::dbRangeIdFrom, 0.0f), -132.0f);

    // The sine reference shows a mean square of 0.5 (-3.01 dB) as 0 dB.
    array->referenceMenuItemChosen (501001);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return array->isSineWeighted(); }));
    array->setChannelLevels (0, 0.5f, 0.5f, 0.5f);
    const auto* meter = array->getMeter (0);
    EXPECT_NEAR (meter->getRmsPosition(), meter->decibelsToPosition (0.0f), 0.0002f);
    array->referenceMenuItemChosen (501000);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! array->isSineWeighted(); }));

    // A stored range without height is not taken over.
    settings.setFloat (VuMeterArrayComponent::dbRangeIdFrom, 30.0f);
    TestSupport::pumpMessages (30);
    EXPECT_EQ (array->getRangeFrom(), -132.0f);

    // A modifier click opens the menu (asynchronously); a plain click tells the listeners.
    auto clickWith = [&] (juce::ModifierKeys mods) { return TestSupport::mouseEvent (*array, { 40.0f, 200.0f }, mods); };
    array->mouseDown (clickWith (juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    TestSupport::ChangeCounter clicks;
    array->addChangeListener (&clicks);
    array->mouseDown (clickWith (juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return clicks.count == 1; }));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    array->removeChangeListener (&clicks);

    array->setSettings (nullptr);
}

TEST (VuMeterArrayComponent, unregisteredColourIdsShowTheFallback)
{
    SkinDb db;
    db->installStandardSkin (SkinTest::productDescriptor(), StandardSkin::getText());
    auto array = vuArrayTestProduct (80, 344);

    auto textColourOf = [&] (int childIndex)
    {
        return dynamic_cast<juce::Label&> (*array->getChildComponent (childIndex)).findColour (juce::Label::textColourId);
    };
    // The read-out title takes the label colour; "Click to Reset" its contrasting colour.
    EXPECT_EQ (textColourOf (0), juce::Colours::black);
    EXPECT_EQ (textColourOf (4), juce::Colours::white);

    array->setColours (SkinColourReference (SkinColourIds::FlatDesign_Surface_Text),
                       SkinColourReference (SkinColourIds::FlatDesign_Level_Meter_Outline));
    EXPECT_EQ (textColourOf (0).getARGB(), 0xffffffffu);
    EXPECT_EQ (textColourOf (4), juce::Colours::black);
}
