/*
 * Checks the fader scales: how each maps values to fader positions and back, which ticks and
 * labels buildTickCache makes, how values are constrained and written as text, and that each scale
 * refuses an empty or NaN range. The product output gain scale is checked against an independent
 * version of its skew, and the skew functions are checked for round trips and for holding the ends
 * outside 0..1. The dB, min-max and library scales are checked against fixed tables of values,
 * positions and labels. Tick arrays are read only after buildTickCache has run on that scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "processor/AudioProcessorParameterDB.h"
#include "tests/ui/widgets/ProductGainFader.h"
#include "ui/widgets/FaderScale.h"

using namespace ZaVoz;

namespace
{
// The product's skew written out independently: a power curve below the split, linear above.
double faderScaleTestExpectedPosition (double normalised)
{
    // sv is the normalised value of -24 dB on the -120..24 range, since (-24 + 120) / 144 = 2/3,
    // and sp is the position it lands at, which the -24 tick check below confirms.
    const double sv = 0.6666666666666666, sp = 0.33147632311977715;
    if (normalised <= sv)
        return std::pow (normalised / sv, 1.0 / 0.6000000238418579) * sp;
    // Above the split, the rest of the value range is spread linearly over sp..1. For -12 dB,
    // normalised 0.75 gives 0.3315 + 0.25 × 0.6685 ≈ 0.4986, the value expected for the -12 tick.
    return sp + (normalised - sv) / (1.0 - sv) * (1.0 - sp);
}
} // namespace

TEST (FaderScale, productOutputGainTicksMapBothWays)
{
    // The parameter spans -120..24 dB, so a value of d dB has the normalised value (d + 120) / 144
    // everywhere below.
    AudioProcessorParameterDB parameter ("Output Gain", -120.0, 24.0, 0.0);
    const auto productScale = TestSupport::makeProductGainScale (parameter);
    auto& scale = *productScale;
    scale.buildTickCache(); // a second build replaces the cache, it does not append

    // The tick text is split on spaces only, with no quote characters, so each token is one
    // expected label.
    const auto tokens = juce::StringArray::fromTokens (VolumeParameterFader::majorTickText, " ", "");
    // The product tick text gives 15 major ticks and no minor ones, so all tick positions equal
    // the major positions.
    ASSERT_EQ (scale.majorTicks.size(), 15);
    EXPECT_EQ (scale.majorTickLabels, tokens);
    EXPECT_TRUE (scale.minorTicks.isEmpty());
    EXPECT_EQ (scale.allTickPositions, scale.majorTickPositions);

    for (int i = 0; i < tokens.size(); ++i)
    {
        SCOPED_TRACE (tokens[i]);
        // "-oo" is the bottom tick, and getDoubleValue does not give its value, so it is taken as
        // normalised 0.
        const bool minusInfinity = tokens[i] == "-oo";
        const double db = tokens[i].getDoubleValue();
        const double normalised = minusInfinity ? 0.0 : (db + 120.0) / 144.0;

        // Value to position.
        EXPECT_NEAR (scale.majorTicks[i].value, normalised, 1e-7);
        // On this scale even the "-oo" tick is stored as normalised value 0, not flagged as minus
        // infinity.
        EXPECT_FALSE (scale.majorTicks[i].isMinusInfinity);
        EXPECT_NEAR (scale.majorTickPositions[i], faderScaleTestExpectedPosition (normalised), 1e-6);

        // Position back to value and text.
        const auto back = scale.proportionToValue (scale.majorTickPositions[i]);
        EXPECT_NEAR (back.value, normalised, 1e-6);
        // Minus infinity is written "-oo dB" with a space. Other values have two decimals and no
        // space, such as "-12.00dB".
        EXPECT_EQ (scale.getTextForProportion (scale.majorTickPositions[i]),
                   minusInfinity ? juce::String ("-oo dB") : juce::String (db, 2) + "dB");
    }

    // -12 dB is normalised 0.75, above the split, so it lands on the linear part near 0.4986. -24
    // dB sits exactly on the split.
    EXPECT_NEAR (scale.majorTickPositions[tokens.indexOf ("-12")], 0.498607, 1e-6);
    EXPECT_NEAR (scale.majorTickPositions[tokens.indexOf ("-24")], 0.331476, 1e-6);
    EXPECT_NEAR (scale.majorTicks[tokens.indexOf ("0")].value, 120.0 / 144.0, 1e-7);
    // 24 dB is the top of the range and -oo is the bottom, so these positions must be exactly 1
    // and 0.
    EXPECT_EQ (scale.majorTickPositions[tokens.indexOf ("24")], 1.0);
    EXPECT_EQ (scale.majorTickPositions[tokens.indexOf ("-oo")], 0.0);

    // Unit, default and snapping come from the parameter.
    EXPECT_EQ (scale.getUnitText(), "dB");
    EXPECT_NEAR (scale.getDefaultValue().value, 120.0 / 144.0, 1e-7);
    // The parameter snaps to 0.1 dB, so 1.26 dB comes back as 1.3 dB. Both are given as normalised
    // values.
    const auto snapped = scale.constrainValue ({ (1.26 + 120.0) / 144.0, false });
    EXPECT_NEAR (snapped.value, (1.3 + 120.0) / 144.0, 1e-6);
}

TEST (FaderScale, tickTextsAreTokensWithQuotedPartsKept)
{
    AudioProcessorParameterDB parameter ("Output Gain", -120.0, 24.0, 0.0);
    // Tabs and newlines separate tokens like spaces do. A quoted part stays one token and keeps
    // its quotes. Leading or trailing blanks give no empty tokens.
    AudioProcessorParameterFaderScale scale (parameter, "0\t-6\n\"-12 dB\"", "  -3 -9  ", nullptr);
    scale.buildTickCache();

    EXPECT_EQ (scale.majorTickLabels, juce::StringArray ({ "0", "-6", "\"-12 dB\"" }));
    ASSERT_EQ (scale.minorTicks.size(), 2);
    // Minor ticks hold normalised values too: -9 dB becomes (-9 + 120) / 144.
    EXPECT_NEAR (scale.minorTicks[1].value, (-9.0 + 120.0) / 144.0, 1e-7);
    // Without a skew function the positions are the normalised values.
    EXPECT_EQ (scale.allTickPositions.size(), 5);
    // allTickPositions lists the three majors first and then the two minors, so index 3 is the
    // first minor.
    EXPECT_DOUBLE_EQ (scale.allTickPositions[3], scale.minorTicks[0].value);

    // Empty tick texts still mark the cache as built, so an empty tick list counts as a built
    // state.
    AudioProcessorParameterFaderScale empty (parameter, {}, {}, nullptr);
    empty.buildTickCache();
    EXPECT_TRUE (empty.allTicks.isEmpty());
    EXPECT_TRUE (empty.ticksBuilt);
}

TEST (FaderScale, parameterWithoutSnapperIsNotConstrained)
{
    juce::AudioParameterFloat plain ("plain", "Plain", 0.0f, 1.0f, 0.5f);
    AudioProcessorParameterFaderScale scale (plain, {}, {}, nullptr);
    // The scale's step alone does not round a value: with no snapper from the parameter, 0.3 comes
    // back unchanged although step is 0.25.
    scale.step = 0.25;
    EXPECT_EQ (scale.constrainValue ({ 0.3, false }).value, 0.3);
}

TEST (FaderScale, partielZoomedSkewIdentities)
{
    const auto product = VolumeParameterFader::createSkew();
    // Value 0.5 of this skew lands at position 0.25, as checked below.
    const PartielZoomedSkew curved (0.5, 0.25, 2.0, 0.5);

    // The product skew and a hand-made PartielZoomedSkew go through the same checks for ends,
    // round trips and clamping.
    for (const SkewFunction* skew : { (const SkewFunction*) product.get(), (const SkewFunction*) &curved })
    {
        const auto& s = *skew;
        EXPECT_EQ (s.positionToValue (0.0), 0.0);
        EXPECT_EQ (s.valueToPosition (0.0), 0.0);
        EXPECT_DOUBLE_EQ (s.positionToValue (1.0), 1.0);
        EXPECT_DOUBLE_EQ (s.valueToPosition (1.0), 1.0);

        // 101 evenly spaced points from 0 to 1 must survive both round trips to within 1e-12.
        for (int i = 0; i <= 100; ++i)
        {
            const double x = i / 100.0;
            EXPECT_NEAR (s.valueToPosition (s.positionToValue (x)), x, 1e-12);
            EXPECT_NEAR (s.positionToValue (s.valueToPosition (x)), x, 1e-12);
        }

        // Outside 0..1 both directions hold the ends (never a NaN from a negative base).
        EXPECT_EQ (s.positionToValue (-0.5), 0.0);
        EXPECT_EQ (s.valueToPosition (1.5), 1.0);
    }

    // The product skew's split, value 2/3 at position 0.3315, must match the constants of the
    // independent curve above.
    EXPECT_NEAR (product->valueToPosition (0.6666666666666666), 0.33147632311977715, 1e-15);
    EXPECT_NEAR (product->positionToValue (0.33147632311977715), 0.6666666666666666, 1e-15);
    EXPECT_NEAR (curved.valueToPosition (0.5), 0.25, 1e-15);

    // Position 0.5 of the product's fader is -11.9 dB.
    EXPECT_NEAR (product->positionToValue (0.5), 0.750694, 1e-6);
    AudioProcessorParameterDB parameter ("Output Gain", -120.0, 24.0, 0.0);
    // The parameter writes that value with two decimals and "dB" appended.
    EXPECT_EQ (parameter.getText ((float) product->positionToValue (0.5), 20), "-11.90dB");

    // A default SkewFunction maps both ways unchanged.
    const SkewFunction identity;
    EXPECT_EQ (identity.positionToValue (0.3), 0.3);
    EXPECT_EQ (identity.valueToPosition (0.7), 0.7);
}

TEST (FaderScale, decibelScaleMapsAndWritesItsValues)
{
    // -60 dB sits at position 0.1, and the 66 dB above it fill the rest of the travel up to 6 dB
    // at 1.0. Values above the top are held at 1.0.
    FaderDBScale scale (-60.0, 66.0, 1.0);

    struct Case { FaderValue value; double position; };
    // Below the threshold, -80 dB is expected at 0.01, a tenth of the threshold's position. Minus
    // infinity is expected at 0.
    const Case cases[] = { { { 6.0, false }, 1.0 }, { { -60.0, false }, 0.1 }, { { -80.0, false }, 0.01 },
                           { { 0.0, true }, 0.0 },  { { 40.0, false }, 1.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value.value);
        EXPECT_NEAR (scale.valueToProportion (c.value), c.position, 1e-7);
    }

    EXPECT_TRUE (scale.proportionToValue (0.0).isMinusInfinity);
    // 0.1f is not exactly 0.1: the threshold comes back a hair below -60.
    const auto atThreshold = scale.proportionToValue (0.1);
    EXPECT_LT (atThreshold.value, -60.0);
    EXPECT_NEAR (atThreshold.value, -60.0000001, 1e-7);
    EXPECT_NEAR (scale.proportionToValue (0.01).value, -80.0, 1e-5);
    EXPECT_NEAR (scale.proportionToValue (1.0).value, 6.0, 1e-5);

    // Whole dB values are written without decimals and others with two. The unit follows only when
    // asked for, with no space, and minus infinity is written "-oo".
    EXPECT_EQ (scale.getValueText ({ -12.0, false }, false), "-12");
    EXPECT_EQ (scale.getValueText ({ -3.5, false }, false), "-3.50");
    EXPECT_EQ (scale.getValueText ({ -3.5, false }, true), "-3.50dB");
    EXPECT_EQ (scale.getValueText ({ 0.0, true }, true), "-oodB");

    // A skew bends the travel but keeps both directions consistent (up to the 0.1f constant).
    FaderDBScale skewed (-60.0, 66.0, 0.5);
    // Each value, including -70 dB below the threshold, must come back within 1e-6 after a round
    // trip through its position.
    for (double db : { -70.0, -30.0, 0.0, 5.0 })
        EXPECT_NEAR (skewed.proportionToValue (skewed.valueToProportion ({ db, false })).value, db, 1e-6);
}

TEST (FaderScale, decibelTickScaleReturnsTickValuesAtTickPositions)
{
    // The labels run down from 12 dB. The comparison below uses FaderDBScale (-60, 72), which
    // covers -60 up to 12 dB, to show that the formula alone lands under -60.
    FaderScaleDBTicks scale (-60.0, 12.0);
    scale.buildTickCache();

    EXPECT_EQ (scale.majorTickLabels,
               juce::StringArray ({ "12", "12", "6", "0", "-6", "-12", "-24", "-48", "-60", "-oo" }));
    // Nine minor ticks are made, and the lowest is at -72 dB, below the threshold.
    EXPECT_EQ (scale.minorTicks.size(), 9);
    EXPECT_EQ (scale.minorTicks.getLast().value, -72.0);

    // At a tick's position the tick's own value comes back: the threshold exactly, where the
    // formula alone gives a hair below it.
    EXPECT_EQ (scale.proportionToValue (scale.valueToProportion ({ -60.0, false })).value, -60.0);
    EXPECT_LT (FaderDBScale (-60.0, 72.0).proportionToValue (0.1).value, -60.0);
    // The same holds below the threshold, at the -72 dB minor tick.
    EXPECT_EQ (scale.proportionToValue (scale.valueToProportion ({ -72.0, false })).value, -72.0);
    EXPECT_TRUE (scale.proportionToValue (0.0).isMinusInfinity);
}

TEST (FaderScale, minMaxScaleTicksAndSkew)
{
    // With one major and one minor division on -10..10, majors sit at the ends and in the middle
    // and minors halfway between. Labels have no decimals.
    FaderScaleMinMax scale (-10.0, 10.0, 1, 1, "%", { 0.0, false });
    scale.buildTickCache();

    const juce::Array<FaderValue> expectedMajors { FaderValue { -10.0, false }, FaderValue { 0.0, false },
                                                   FaderValue { 0.0, false }, FaderValue { 10.0, false } };
    EXPECT_EQ (scale.majorTicks, expectedMajors);
    EXPECT_EQ (scale.majorTickLabels, juce::StringArray ({ "-10", "0", "0", "10" }));
    const juce::Array<FaderValue> expectedMinors { FaderValue { -5.0, false }, FaderValue { 5.0, false } };
    EXPECT_EQ (scale.minorTicks, expectedMinors);
    // A whole value is written without decimals, and the unit is appended without a space.
    EXPECT_EQ (scale.getValueText ({ 4.0, false }, true), "4%");

    // With no major divisions, only the two ends are majors, and no minor ticks are made although
    // three minor divisions are asked for.
    FaderScaleMinMax undivided (0.0, 100.0, 0, 3, {}, { 50.0, false });
    undivided.buildTickCache();
    EXPECT_EQ (undivided.majorTickLabels, juce::StringArray ({ "0", "100" })); // no zero tick at an end
    EXPECT_TRUE (undivided.minorTicks.isEmpty());

    // With skew 0.5, 30 is a quarter of the way from 20 to 60 and is expected at half the travel,
    // since 0.25 to the power 0.5 is 0.5.
    FaderScaleMinMax skewed (20.0, 60.0, 1, 1, {}, { 20.0, false }, 0.5);
    EXPECT_DOUBLE_EQ (skewed.valueToProportion ({ 30.0, false }), 0.5);
    EXPECT_DOUBLE_EQ (skewed.proportionToValue (0.5).value, 30.0);
    // Position 0 gives the bottom of the range exactly.
    EXPECT_EQ (skewed.proportionToValue (0.0).value, 20.0);
}

TEST (FaderScale, libraryScaleTickLabels)
{
    // The base FaderScale labels 0..1 in steps of 0.2 and has 15 minor ticks.
    FaderScale base;
    FaderScalePitch pitch (0.25, 2.0);
    FaderScalePan pan;
    // The frequency scale takes its ends as values from frequencyToValue, not in hertz. Its bottom
    // label reads "Off".
    FaderScaleFrequency frequency (FaderScaleFrequency::frequencyToValue (20.0),
                                   FaderScaleFrequency::frequencyToValue (20000.0), true, false);

    struct Case { FaderScale* scale; juce::StringArray labels; int minorTicks; };
    const Case cases[] = {
        { &base, { "0", "0.2", "0.4", "0.6", "0.8", "1.0" }, 15 },
        { &pitch, { "x2.00", "#11", "#9", "#7", "#5", "#3", "x1.00", "b3", "b6", "b9", "b12", "b24", "x0.25" }, 14 },
        { &pan, { "L", "C", "R" }, 6 },
        { &frequency, { "Off", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k", "20.0k" }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.labels.joinIntoString (" "));
        c.scale->buildTickCache();
        EXPECT_EQ (c.scale->majorTickLabels, c.labels);
        EXPECT_EQ (c.scale->minorTicks.size(), c.minorTicks);
        // Each major tick gets one position, so labels and positions stay aligned by index.
        EXPECT_EQ (c.scale->majorTickPositions.size(), c.labels.size());
    }

    // frequencyToValue and valueToFrequency must undo each other.
    EXPECT_NEAR (FaderScaleFrequency::valueToFrequency (FaderScaleFrequency::frequencyToValue (1000.0)), 1000.0, 1e-9);
    EXPECT_EQ (frequency.getValueText ({ FaderScaleFrequency::frequencyToValue (440.0), false }, false), "440");
    // Without the unit, 440 Hz reads "440". With the unit, the value is written in kHz with one
    // decimal, as "0.4kHz".
    EXPECT_EQ (frequency.getValueText ({ FaderScaleFrequency::frequencyToValue (440.0), false }, true), "0.4kHz");
    // Pan writes -0.5 as the side letter followed by 50.
    EXPECT_EQ (pan.getValueText ({ -0.5, false }, false), "L50");
}

TEST (FaderScale, zeroRangeIsRefused)
{
    // Each construction has an empty range, or a NaN end in the last one, and each must throw
    // invalid_argument.
    const std::function<void()> constructions[] = {
        [] { FaderDBScale (-60.0, 0.0); },
        [] { FaderScaleMinMax (1.0, 1.0, 2, 2, {}, { 1.0, false }); },
        [] { FaderScalePitch (2.0, 2.0); },
        [] { FaderScaleFrequency (0.5, 0.5, false, false); },
        [] { FaderScaleDBTicks (-60.0, -60.0); },
        [] { FaderScaleMinMax (0.0, std::nan (""), 2, 2, {}, { 0.0, false }); },
    };
    for (auto& construct : constructions)
        EXPECT_THROW (construct(), std::invalid_argument);
}
