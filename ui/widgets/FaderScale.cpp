/*
 * Implements the scales that give a fader position its meaning: each class maps a FaderValue to a
 * position 0..1 and back, formats values as text and lists its ticks. buildTickCache calls the
 * virtual buildTicks and then turns every tick into a position with the same virtual
 * valueToProportion the fader uses, so ticks and thumb always agree. The constructors of
 * range-based scales first check their range through one helper that throws std::invalid_argument.
 * The AudioProcessorParameterFaderScale variant takes texts, unit, default and snapping from a
 * host parameter, and its curve from an exchangeable SkewFunction.
 */
#include "ui/widgets/FaderScale.h"

#include <cmath>
#include <stdexcept>

namespace ZaVoz
{
namespace
{
// A scale divides by its range: a zero or undefined one would turn every position into NaN.
double faderScaleCheckedRange (double minimum, double maximum, const char* scaleName)
{
    // Only a zero, infinite or NaN difference is refused; a NaN also fails std::isfinite, so one
    // test covers both. A maximum below the minimum gives a negative range, which passes.
    const auto range = maximum - minimum;
    if (range == 0.0 || ! std::isfinite (range))
        throw std::invalid_argument (std::string (scaleName) + ": the range must be finite and not zero");
    return range;
}
} // namespace

//==============================================================================
double FaderScale::valueToProportion (FaderValue value) const
{
    // The value is used as the position unchanged, so the minus-infinity flag has no effect here.
    return value.value;
}

void FaderScale::buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                             juce::Array<FaderValue>& minorValues) const
{
    // Five majors at 0, 0.2, 0.4, 0.6 and 0.8, each followed by three minors 0.05, 0.1 and 0.15
    // above it, then a final major at 1.0: six majors and fifteen minors in all.
    for (int i = 0; i < 5; ++i)
    {
        const auto major = 0.2 * i;
        majorValues.add ({ major, false });
        majorLabels.add (juce::String (major, 0));
        for (auto offset : { 0.05f, 0.1f, 0.15f })
            minorValues.add ({ major + (double) offset, false });
    }
    majorValues.add ({ 1.0, false });
    majorLabels.add ("1.0");
}

FaderValue FaderScale::proportionToValue (double proportion) const
{
    return { proportion, false };
}

juce::String FaderScale::getValueText (FaderValue value, bool withUnit) const
{
    return juce::String (value.value, 0) + (withUnit ? getUnitText() : juce::String());
}

juce::String FaderScale::getUnitText() const
{
    return {};
}

FaderValue FaderScale::getDefaultValue() const
{
    return { 0.0, false };
}

FaderValue FaderScale::constrainValue (FaderValue value) const
{
    return value;
}

void FaderScale::buildTickCache()
{
    // buildTicks only appends, so without these clears a second run would double every tick.
    majorTicks.clear();
    majorTickLabels.clear();
    minorTicks.clear();
    allTicks.clear();
    majorTickPositions.clear();
    minorTickPositions.clear();
    allTickPositions.clear();

    ticksBuilt = true;
    buildTicks (majorTicks, majorTickLabels, minorTicks);
    allTicks.addArray (majorTicks);
    allTicks.addArray (minorTicks);

    // Both position arrays use the scale's own valueToProportion, and both "all" arrays append
    // majors then minors, so allTickPositions[i] always belongs to allTicks[i].
    for (auto& v : majorTicks)
        majorTickPositions.add (valueToProportion (v));
    for (auto& v : minorTicks)
        minorTickPositions.add (valueToProportion (v));
    allTickPositions.addArray (majorTickPositions);
    allTickPositions.addArray (minorTickPositions);
}

// Always includes the unit, since this text is what the value bubble and display show.
juce::String FaderScale::getTextForProportion (double proportion) const
{
    return getValueText (proportionToValue (proportion), true);
}

//==============================================================================
FaderDBScale::FaderDBScale (double thresholdDb, double rangeDb, double skewToUse)
    : skew (skewToUse), threshold (thresholdDb), range (faderScaleCheckedRange (0.0, rangeDb, "FaderDBScale"))
{
}

double FaderDBScale::valueToProportion (FaderValue value) const
{
    // Minus infinity always sits at the bottom end, whatever the threshold.
    if (value.isMinusInfinity)
        return 0.0;

    // With the defaults (threshold -60, range 66), 0 dB gives 60 / 66 * 0.9 + 0.1 = 0.918; -80 dB
    // gives 0.1 * 10^(-20 / 20) = 0.01.
    double p = value.value >= threshold ? (value.value - threshold) / range * 0.9f + 0.1f
                                        : 0.1 * std::pow (10.0, (value.value - threshold) / 20.0);
    // Clamping first keeps the base of the power non-negative. With skew 2, the 0.918 above
    // becomes about 0.843.
    if (skew != 1.0)
        p = std::pow (juce::jlimit (0.0, 1.0, p), skew);
    return juce::jlimit (0.0, 1.0, p);
}

FaderValue FaderDBScale::proportionToValue (double proportion) const
{
    // Tick positions were made by valueToProportion, skew included: compare before undoing it.
    const auto limited = juce::jlimit (0.0, 1.0, proportion);
    // Only a position that equals a cached tick position bit for bit matches. A match returns the
    // tick's stored value, including its minus-infinity flag, instead of a value recomputed
    // through log and pow.
    const auto tickIndex = allTickPositions.indexOf (limited);
    if (tickIndex >= 0)
        return juce::isPositiveAndBelow (tickIndex, allTicks.size()) ? allTicks.getReference (tickIndex)
                                                                     : FaderValue { 0.0, false };

    // Undoes the skew with the reciprocal exponent, the inverse of the pow in valueToProportion.
    auto p = limited;
    if (skew != 1.0)
        p = juce::jlimit (0.0, 1.0, std::pow (p, 1.0 / skew));

    // This is the linear top 90 %. With the defaults, p = 0.918 gives (0.818 * 66 / 0.9) - 60,
    // which is about 0 dB.
    if (p >= 0.1)
        return { (p - 0.1f) * range / 0.9f + threshold, false };
    // Only position 0 (after limiting) reaches minus infinity; every positive p below 0.1 still
    // gives a finite value.
    if (p <= 0.0)
        return { 0.0, true };
    // This inverts the exponential part: p = 0.01 gives 20 * log10(0.1) - 60 = -80 dB.
    return { 20.0 * std::log10 (p / 0.1f) + threshold, false };
}

juce::String FaderDBScale::getValueText (FaderValue value, bool withUnit) const
{
    // For example, -6 gives "-6", -6.5 gives "-6.50", and with the unit "-6dB".
    juce::String text;
    if (value.isMinusInfinity)
        text = "-oo";
    else if (value.value == std::floor (value.value))
        text = juce::String (value.value, 0);
    else
        text = juce::String (value.value, 2);

    return withUnit ? text + getUnitText() : text;
}

//==============================================================================
FaderScaleMinMax::FaderScaleMinMax (double minimumToUse, double maximumToUse, int majorDivisions,
                                    int minorPerDivision, const juce::String& unitToUse, FaderValue defaultToUse,
                                    double skewToUse)
    : minimum (minimumToUse),
      maximum (maximumToUse),
      range (faderScaleCheckedRange (minimumToUse, maximumToUse, "FaderScaleMinMax")),
      numMajorDivisions (juce::jmax (0, majorDivisions)),
      numMinorPerDivision (juce::jmax (0, minorPerDivision)),
      unit (unitToUse),
      defaultValue (defaultToUse),
      skew (skewToUse)
{
}

double FaderScaleMinMax::valueToProportion (FaderValue value) const
{
    // For a range of -12..12, the value 0 gives 0.5; with skew 2 it gives 0.5^2 = 0.25, which
    // gives the lower end more travel.
    const auto p = (value.value - minimum) / range;
    return skew != 1.0 ? std::pow (p, skew) : p;
}

FaderValue FaderScaleMinMax::proportionToValue (double proportion) const
{
    auto p = proportion;
    // log(0) is minus infinity, so position 0 skips the inverse and maps straight to the minimum.
    // With skew 2, position 0.25 gives exp(log 0.25 / 2) = 0.5, which is the value 0 on -12..12.
    if (skew != 1.0 && p > 0.0)
        p = std::exp (std::log (p) / skew);
    return { p * range + minimum, false };
}

juce::String FaderScaleMinMax::getValueText (FaderValue value, bool withUnit) const
{
    // No decimals; the unit is appended with no space.
    return juce::String (value.value, 0) + (withUnit ? unit : juce::String());
}

void FaderScaleMinMax::buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                                   juce::Array<FaderValue>& minorValues) const
{
    auto addMajor = [&] (double v)
    {
        majorValues.add ({ v, false });
        majorLabels.add (getValueText ({ v, false }, false));
    };

    // Majors are added in the order minimum, zero (if present), the interior divisions, then
    // maximum, so they are not sorted by value.
    addMajor (minimum);
    // Zero is added only when the range strictly spans it, so an end that is already 0 is not
    // labelled twice.
    if (minimum != 0.0 && maximum != 0.0 && minimum < 0.0 && 0.0 < maximum)
        addMajor (0.0);

    // The interior divisions split the range into numMajorDivisions + 1 segments. For -12..12 with
    // 2 divisions: segments of 8, majors -12, 0, -4, 4, 12.
    const int segments = numMajorDivisions + 1;
    const auto segmentLength = range / segments;
    for (int k = 1; k <= numMajorDivisions; ++k)
        addMajor (minimum + k * segmentLength);

    // Each segment gets its minors evenly inside it. With one minor per division, the example
    // above gives -8, 0 and 8. Without major divisions, no minors are made at all.
    if (numMajorDivisions > 0)
        for (int s = 0; s < segments; ++s)
            for (int j = 1; j <= numMinorPerDivision; ++j)
                minorValues.add ({ minimum + s * segmentLength + j * segmentLength / (numMinorPerDivision + 1), false });

    addMajor (maximum);
}

//==============================================================================
FaderScalePitch::FaderScalePitch (double minimumToUse, double maximumToUse)
    : minimum (minimumToUse), maximum (maximumToUse),
      range (faderScaleCheckedRange (minimumToUse, maximumToUse, "FaderScalePitch"))
{
}

double FaderScalePitch::valueToProportion (FaderValue value) const
{
    // The mapping is linear in the factor itself, not in semitones, so semitone ticks crowd
    // towards the low end.
    return (value.value - minimum) / range;
}

FaderValue FaderScalePitch::proportionToValue (double proportion) const
{
    return { proportion * range + minimum, false };
}

juce::String FaderScalePitch::getValueText (FaderValue value, bool withUnit) const
{
    // Always two decimals, for example "x1.50" with the unit.
    const juce::String number (value.value, 2);
    return withUnit ? "x" + number : number;
}

void FaderScalePitch::buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                                  juce::Array<FaderValue>& minorValues) const
{
    auto addMajor = [&] (double v, const juce::String& label)
    {
        majorValues.add ({ v, false });
        majorLabels.add (label);
    };

    // The ticks run from the top down: maximum, sharps above 1.0, 1.0, flats below it, 0.25, then
    // minimum.
    addMajor (maximum, getValueText ({ maximum, true }, true));

    for (int n = 11; n >= 1; --n)
    {
        // n = 7 gives 2^(7/12), about 1.498, labelled "#7". Odd n from 3 to 11 become majors; n =
        // 1 and even n become minors.
        const auto v = std::pow (2.0, n / 12.0);
        if (n % 2 == 1 && n > 1)
            addMajor (v, "#" + juce::String (n));
        else
            minorValues.add ({ v, false });
    }

    if (minimum != 1.0 && maximum != 1.0 && minimum < 1.0 && 1.0 < maximum)
        addMajor (1.0, getValueText ({ 1.0, false }, true));

    for (int i = 1; i <= 12; ++i)
    {
        // i = 12 gives 0.5 (one octave down), labelled "b12". Every third semitone is a major.
        const auto v = 1.0 / std::pow (2.0, i / 12.0);
        if (i % 3 == 0)
            addMajor (v, "b" + juce::String (i));
        else
            minorValues.add ({ v, false });
    }

    // 0.25 is two octaves down, hence 24 semitones.
    addMajor (0.25, "b24");
    addMajor (minimum, getValueText ({ minimum, false }, true));
}

//==============================================================================
PartielZoomedSkew::PartielZoomedSkew (double sv, double sp, double le, double ue)
    : splitValue (sv), splitPosition (sp), lowerExponent (le), upperExponent (ue)
{
}

double PartielZoomedSkew::positionToValue (double position) const
{
    // A position outside 0..1 would put a negative base under a fractional power (NaN).
    const auto x = juce::jlimit (0.0, 1.0, position);
    // With splitValue 0.5, splitPosition 0.8 and both exponents 1: position 0.4 gives lower 0.5 *
    // 0.5 = 0.25, and position 0.9 gives upper (0.1 / 0.2) * 0.5 plus lower 0.5, which is 0.75.
    // Each half contributes only on its own side of the split.
    const auto upper = std::pow (juce::jmax (x - splitPosition, 0.0) / (1.0 - splitPosition), upperExponent);
    const auto lower = std::pow (juce::jmin (splitPosition, x) / splitPosition, lowerExponent);
    return juce::jlimit (0.0, 1.0, upper * (1.0 - splitValue) + lower * splitValue);
}

double PartielZoomedSkew::valueToPosition (double value) const
{
    const auto x = juce::jlimit (0.0, 1.0, value);
    // This mirrors positionToValue with the roles of the splits swapped and reciprocal exponents,
    // so value 0.75 maps back to position 0.9.
    const auto upper = std::pow (juce::jmax (x - splitValue, 0.0) / (1.0 - splitValue), 1.0 / upperExponent);
    const auto lower = std::pow (juce::jmin (splitValue, x) / splitValue, 1.0 / lowerExponent);
    return juce::jlimit (0.0, 1.0, upper * (1.0 - splitPosition) + lower * splitPosition);
}

//==============================================================================
AudioProcessorParameterFaderScale::AudioProcessorParameterFaderScale (juce::AudioProcessorParameter& p,
                                                                      const juce::String& majorText,
                                                                      const juce::String& minorText,
                                                                      std::unique_ptr<SkewFunction> skew)
    : parameter (p),
      snapper (dynamic_cast<const AudioProcessorParameterValueSnapper*> (&p)),
      majorTickText (majorText),
      minorTickText (minorText),
      skewFunction (skew != nullptr ? std::move (skew) : std::make_unique<SkewFunction>())
{
}

double AudioProcessorParameterFaderScale::valueToProportion (FaderValue value) const
{
    // The value side is the parameter's normalised 0..1 range; the skew function alone decides the
    // curve.
    return skewFunction->valueToPosition (value.value);
}

FaderValue AudioProcessorParameterFaderScale::proportionToValue (double proportion) const
{
    return { skewFunction->positionToValue (proportion), false };
}

void AudioProcessorParameterFaderScale::buildTicks (juce::Array<FaderValue>& majorValues,
                                                    juce::StringArray& majorLabels,
                                                    juce::Array<FaderValue>& minorValues) const
{
    // Runs of white space separate tokens; they do not make empty ones (a tick at the value of
    // an empty text, with no label).
    auto tokenise = [] (const juce::String& text)
    {
        // Spaces, tabs and line breaks separate tokens, and double quotes keep a text containing
        // spaces as one token.
        auto tokens = juce::StringArray::fromTokens (text, " \t\r\n", "\"");
        tokens.removeEmptyStrings();
        return tokens;
    };

    for (auto& token : tokenise (majorTickText))
    {
        // getValueForText gives a normalised value, the same range valueToProportion expects; the
        // label is the token as written.
        majorValues.add ({ (double) parameter.getValueForText (token), false });
        majorLabels.add (token);
    }
    for (auto& token : tokenise (minorTickText))
        minorValues.add ({ (double) parameter.getValueForText (token), false });
}

juce::String AudioProcessorParameterFaderScale::getValueText (FaderValue value, bool) const
{
    // The text is limited to 20 characters. withUnit is ignored because the parameter's text
    // carries its own unit.
    return parameter.getText ((float) value.value, 20);
}

juce::String AudioProcessorParameterFaderScale::getUnitText() const
{
    return parameter.getLabel();
}

FaderValue AudioProcessorParameterFaderScale::getDefaultValue() const
{
    return { (double) parameter.getDefaultValue(), false };
}

FaderValue AudioProcessorParameterFaderScale::constrainValue (FaderValue value) const
{
    // The snapper was found by dynamic_cast at construction; a parameter without that side leaves
    // values unsnapped.
    if (snapper == nullptr)
        return value;
    // The value passes through float for the snapper and back to double.
    return { (double) snapper->snapValue ((float) value.value, step), false };
}

//==============================================================================
namespace
{
// This is the base of the exponential in valueToFrequency; frequencyToValue takes the logarithm in
// this same base, so each inverts the other.
constexpr double faderFrequencyBase = 192000.99166666667;
}

FaderScaleFrequency::FaderScaleFrequency (double minimumToUse, double maximumToUse, bool offAtMin, bool offAtMax)
    : minimum (minimumToUse), maximum (maximumToUse),
      range (faderScaleCheckedRange (minimumToUse, maximumToUse, "FaderScaleFrequency")),
      offAtMinimum (offAtMin), offAtMaximum (offAtMax)
{
}

double FaderScaleFrequency::valueToFrequency (double value) noexcept
{
    // The -1 + 0.00833... equals the -0.99166... that frequencyToValue adds back, so
    // frequencyToValue(valueToFrequency(v)) returns v.
    return std::pow (faderFrequencyBase, value) - 1.0 + 0.008333333333333333;
}

double FaderScaleFrequency::frequencyToValue (double frequencyHz) noexcept
{
    return std::log (frequencyHz + 0.9916666666666667) / std::log (faderFrequencyBase);
}

bool FaderScaleFrequency::isOff (double value) const noexcept
{
    // The ends are inclusive: any value at or beyond an end flagged as off counts as off.
    return (offAtMinimum && value <= minimum) || (offAtMaximum && value >= maximum);
}

double FaderScaleFrequency::valueToProportion (FaderValue value) const
{
    // Off values are pinned to the end of the travel, even if they lie beyond minimum or maximum.
    if (offAtMinimum && value.value <= minimum)
        return 0.0;
    if (offAtMaximum && value.value >= maximum)
        return 1.0;
    return (value.value - minimum) / range;
}

FaderValue FaderScaleFrequency::proportionToValue (double proportion) const
{
    if (offAtMinimum && proportion <= 0.0)
        return { 0.0, false };
    if (offAtMaximum && proportion >= 1.0)
        return { 1.0, false };
    return { proportion * range + minimum, false };
}

juce::String FaderScaleFrequency::getValueText (FaderValue value, bool withUnit) const
{
    if (isOff (value.value))
        return "Off";

    // A frequency of 500 Hz gives "500" without the unit, but "0.5kHz" with it, because the unit
    // forces the kilohertz form.
    const auto hz = valueToFrequency (value.value);
    if (hz < 1000.0 && ! withUnit)
        return juce::String (hz, 0);
    return juce::String (hz / 1000.0, 1) + "k" + (withUnit ? getUnitText() : juce::String());
}

FaderValue FaderScaleFrequency::getDefaultValue() const
{
    // An off end takes priority as the default: the minimum when it is off, else the maximum when
    // it is off.
    if (offAtMinimum)
        return { minimum, false };
    if (offAtMaximum)
        return { maximum, false };
    return { 0.5, false };
}

void FaderScaleFrequency::buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                                      juce::Array<FaderValue>&) const
{
    auto addMajor = [&] (double v, const juce::String& label)
    {
        majorValues.add ({ v, false });
        majorLabels.add (label);
    };

    addMajor (minimum, getValueText ({ minimum, false }, false));

    const struct { double hz; const char* label; } octaves[] = { { 63, "63" },    { 125, "125" }, { 250, "250" },
                                                                 { 500, "500" },  { 1000, "1k" }, { 2000, "2k" },
                                                                 { 4000, "4k" },  { 8000, "8k" }, { 16000, "16k" } };
    // Each octave frequency is turned back into a normalised value, which valueToProportion then
    // places linearly between minimum and maximum.
    for (auto& o : octaves)
        addMajor (frequencyToValue (o.hz), o.label);

    addMajor (maximum, getValueText ({ maximum, false }, false));
}

//==============================================================================
double FaderScalePan::valueToProportion (FaderValue value) const
{
    // -1 gives 0, 0 gives 0.5 and 0.5 gives 0.75.
    return (value.value + 1.0) * 0.5;
}

FaderValue FaderScalePan::proportionToValue (double proportion) const
{
    return { proportion * 2.0 - 1.0, false };
}

juce::String FaderScalePan::getValueText (FaderValue value, bool) const
{
    // The value is rounded to whole percent first, so -0.004 gives "C" and -0.25 gives "L25".
    const auto percent = juce::roundToInt (value.value * 100.0);
    if (percent == 0)
        return "C";
    return (percent < 0 ? "L" : "R") + juce::String (std::abs (percent));
}

void FaderScalePan::buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                                juce::Array<FaderValue>& minorValues) const
{
    // Ticks are added left to right: majors L, C and R, with three minors in each half.
    majorValues.add ({ -1.0, false });
    majorLabels.add ("L");
    for (auto v : { -0.75, -0.5, -0.25 })
        minorValues.add ({ v, false });
    majorValues.add ({ 0.0, false });
    majorLabels.add ("C");
    for (auto v : { 0.25, 0.5, 0.75 })
        minorValues.add ({ v, false });
    majorValues.add ({ 1.0, false });
    majorLabels.add ("R");
}

//==============================================================================
FaderScaleDBTicks::FaderScaleDBTicks (double thresholdDb, double topValueDb)
    : FaderDBScale (thresholdDb, faderScaleCheckedRange (thresholdDb, topValueDb, "FaderScaleDBTicks")),
      topValue (topValueDb)
{
}

void FaderScaleDBTicks::buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                                    juce::Array<FaderValue>& minorValues) const
{
    auto major = [&] (FaderValue v)
    {
        majorValues.add (v);
        majorLabels.add (getValueText (v, false));
    };
    auto minor = [&] (double v) { minorValues.add ({ v, false }); };

    // The top value is at position 1, because the constructor made the range top minus threshold.
    // For a threshold of -60 and a top of 12, the range is 72.
    major ({ topValue, false });
    major ({ 12.0, false });
    minor (10.0);
    minor (8.0);
    major ({ 6.0, false });
    minor (4.0);
    minor (2.0);
    major ({ 0.0, false });
    minor (-2.0);
    minor (-4.0);
    major ({ -6.0, false });
    minor (-8.0);
    minor (-10.0);
    major ({ -12.0, false });
    major ({ -24.0, false });
    major ({ -48.0, false });
    // The threshold sits at position 0.1, and the tick 12 dB below it lands inside the exponential
    // part under 0.1.
    major ({ threshold, false });
    minor (threshold - 12.0);
    // The last major is minus infinity, which valueToProportion puts at position 0 and
    // getValueText labels "-oo".
    major ({ 0.0, true });
}
} // namespace ZaVoz
