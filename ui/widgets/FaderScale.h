#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/AudioProcessorParameterDB.h"

namespace ZaVoz
{
/** What gives a fader position (0 = bottom or left end, 1 = top or right end) its meaning: the
    mapping between a FaderValue and a position, the ticks with their labels, the text and unit of
    a value, the value a double click restores and the step a value snaps to.

    The base class is a plain 0..1 scale. Each fader owns one scale; the owner of the fader sets
    `step` and then calls buildTickCache() once, before the fader paints. Message thread only. */
class FaderScale
{
public:
    FaderScale() = default;
    virtual ~FaderScale() = default;

    /** Position of a value; the base ignores the minus-infinity flag. */
    virtual double valueToProportion (FaderValue value) const;
    /** Appends the tick values and labels the scale shows; called only by buildTickCache(). */
    virtual void buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                             juce::Array<FaderValue>& minorValues) const;
    /** Value of a position. */
    virtual FaderValue proportionToValue (double proportion) const;
    /** Text of a value; withUnit appends the unit where the class has one. */
    virtual juce::String getValueText (FaderValue value, bool withUnit) const;
    /** Appended to the labels of the fader's tick menu. */
    virtual juce::String getUnitText() const;
    /** The value a double click restores. */
    virtual FaderValue getDefaultValue() const;
    /** Snaps a value to `step`; applied by the fader after a move that did not land on a tick. */
    virtual FaderValue constrainValue (FaderValue value) const;

    /** Fills the tick cache below from buildTicks(). Running it again rebuilds it. */
    void buildTickCache();

    /** The text the fader's value bubble and value display show for a position. */
    juce::String getTextForProportion (double proportion) const;

    // The tick cache the fader paints and snaps from (filled by buildTickCache) ---------------
    juce::Array<FaderValue> majorTicks;        // labelled ticks, in the order the scale made them
    juce::Array<FaderValue> minorTicks;        // unlabelled ticks
    juce::Array<FaderValue> allTicks;          // majorTicks followed by minorTicks
    juce::Array<double> majorTickPositions;    // position of each major tick
    juce::Array<double> minorTickPositions;    // position of each minor tick
    juce::Array<double> allTickPositions;      // index i belongs to allTicks[i]
    juce::StringArray majorTickLabels;         // one label per major tick
    bool ticksBuilt = false;                   // buildTickCache has run

    double step = 0.0;                         // snapping step for constrainValue; 0: no snapping

private:
    JUCE_DECLARE_NON_COPYABLE (FaderScale)
};

//==============================================================================
/** Decibels with a minus-infinity end: the top 90 % of the travel is linear from the threshold
    (at position 0.1) up to threshold + range; below the threshold the position falls
    exponentially towards 0, which is minus infinity. A skew other than 1 bends the whole travel.
    Makes no ticks. */
class FaderDBScale : public FaderScale
{
public:
    /** Throws std::invalid_argument for a range that is zero or not finite. */
    FaderDBScale (double thresholdDb = -60.0, double rangeDb = 66.0, double skew = 1.0);

    double valueToProportion (FaderValue value) const override;
    void buildTicks (juce::Array<FaderValue>&, juce::StringArray&, juce::Array<FaderValue>&) const override {}
    /** A position that is exactly a tick's position gives that tick's value. */
    FaderValue proportionToValue (double proportion) const override;
    /** "-oo" at minus infinity, whole numbers without decimals, others with two; withUnit appends
        "dB" without a space. */
    juce::String getValueText (FaderValue value, bool withUnit) const override;
    juce::String getUnitText() const override { return "dB"; }
    FaderValue getDefaultValue() const override { return { 0.0, false }; }

protected:
    const double skew;        // exponent applied to the position; 1 = none
    const double threshold;   // dB at position 0.1
    const double range;       // dB from the threshold to the top
};

//==============================================================================
/** A linear (or, with a skew other than 1, power) scale from minimum to maximum, with evenly
    spaced major divisions and minor ticks between them. */
class FaderScaleMinMax : public FaderScale
{
public:
    /** Throws std::invalid_argument when minimum equals maximum or either is not finite. */
    FaderScaleMinMax (double minimum, double maximum, int numMajorDivisions, int numMinorPerDivision,
                      const juce::String& unit, FaderValue defaultValue, double skew = 1.0);

    double valueToProportion (FaderValue value) const override;
    /** Major ticks at the ends, at 0 when the range spans it, and numMajorDivisions between;
        numMinorPerDivision minor ticks in each of the segments. */
    void buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                     juce::Array<FaderValue>& minorValues) const override;
    FaderValue proportionToValue (double proportion) const override;
    juce::String getValueText (FaderValue value, bool withUnit) const override;
    juce::String getUnitText() const override { return unit; }
    FaderValue getDefaultValue() const override { return defaultValue; }

private:
    const double minimum, maximum, range;   // range = maximum - minimum
    const int numMajorDivisions;            // interior major ticks
    const int numMinorPerDivision;          // minor ticks in each segment
    const juce::String unit;
    const FaderValue defaultValue;
    const double skew;                      // exponent of the position; 1 = linear
};

//==============================================================================
/** A pitch factor (1.0 = unchanged), linear from minimum to maximum, with ticks at semitones
    labelled by interval. */
class FaderScalePitch : public FaderScale
{
public:
    /** Throws std::invalid_argument when minimum equals maximum or either is not finite. */
    FaderScalePitch (double minimum, double maximum);

    double valueToProportion (FaderValue value) const override;
    void buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                     juce::Array<FaderValue>& minorValues) const override;
    FaderValue proportionToValue (double proportion) const override;
    /** Two decimals, preceded by "x" with the unit. */
    juce::String getValueText (FaderValue value, bool withUnit) const override;
    juce::String getUnitText() const override { return {}; }
    FaderValue getDefaultValue() const override { return { 1.0, false }; }

private:
    const double minimum, maximum, range;
};

//==============================================================================
/** An exchangeable curve between a fader position and a normalised value; the base class is the
    identity both ways. */
class SkewFunction
{
public:
    virtual ~SkewFunction() = default;
    virtual double positionToValue (double position) const { return position; }
    virtual double valueToPosition (double value) const { return value; }
};

/** Maps the values 0..splitValue onto the positions 0..splitPosition with the power curve
    lowerExponent and the rest onto splitPosition..1 with upperExponent (1 = linear). Both
    directions are limited to 0..1. */
class PartielZoomedSkew : public SkewFunction
{
public:
    PartielZoomedSkew (double splitValue, double splitPosition, double lowerExponent, double upperExponent);

    double positionToValue (double position) const override;
    double valueToPosition (double value) const override;

private:
    const double splitValue, splitPosition, lowerExponent, upperExponent;
};

//==============================================================================
/** A scale in a host parameter's normalised 0..1 range: texts, unit and default come from the
    parameter, ticks from texts the parameter reads back, the curve from a skew function, and
    snapping from the parameter's snapper side when it has one. The minus-infinity flag is
    never set. */
class AudioProcessorParameterFaderScale : public FaderScale
{
public:
    /** The parameter is not owned and must outlive the scale; the skew function is taken over (a
        null one becomes the identity). The tick texts are split at white space, a double-quoted
        part staying one token; each token is a tick at the value the parameter reads from it, a
        major tick labelled with the token itself. */
    AudioProcessorParameterFaderScale (juce::AudioProcessorParameter& parameter, const juce::String& majorTickText,
                                       const juce::String& minorTickText, std::unique_ptr<SkewFunction> skewFunction);

    double valueToProportion (FaderValue value) const override;
    void buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                     juce::Array<FaderValue>& minorValues) const override;
    FaderValue proportionToValue (double proportion) const override;
    /** The parameter's own text (it carries the unit already). */
    juce::String getValueText (FaderValue value, bool withUnit) const override;
    juce::String getUnitText() const override;
    FaderValue getDefaultValue() const override;
    /** The parameter's snapping to `step`; unchanged when the parameter cannot snap. */
    FaderValue constrainValue (FaderValue value) const override;

    juce::AudioProcessorParameter& getParameter() const noexcept { return parameter; }

private:
    juce::AudioProcessorParameter& parameter;
    const AudioProcessorParameterValueSnapper* const snapper;   // the parameter's snapper side, or null
    const juce::String majorTickText, minorTickText;
    const std::unique_ptr<SkewFunction> skewFunction;           // never null
};

//==============================================================================
/** Normalised log frequencies: value v is the frequency 192000.99166...^v - 0.99166... Hz, so 0
    is about 0.008 Hz and 1 is 192 kHz. Either end may stand for "Off". */
class FaderScaleFrequency : public FaderScale
{
public:
    /** Throws std::invalid_argument when minimum equals maximum or either is not finite. */
    FaderScaleFrequency (double minimum, double maximum, bool offAtMinimum, bool offAtMaximum);

    static double valueToFrequency (double value) noexcept;
    static double frequencyToValue (double frequencyHz) noexcept;

    double valueToProportion (FaderValue value) const override;
    /** Ticks at both ends and at 63 Hz .. 16 kHz in octaves. */
    void buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                     juce::Array<FaderValue>& minorValues) const override;
    FaderValue proportionToValue (double proportion) const override;
    /** "Off" at an off end; below 1 kHz whole hertz without the unit, otherwise kilohertz with
        one decimal and "k" (then "Hz" with the unit). */
    juce::String getValueText (FaderValue value, bool withUnit) const override;
    juce::String getUnitText() const override { return "Hz"; }
    FaderValue getDefaultValue() const override;

private:
    bool isOff (double value) const noexcept;

    const double minimum, maximum, range;
    const bool offAtMinimum, offAtMaximum;
};

/** A stereo position from -1 (left) through 0 (centre) to +1 (right). */
class FaderScalePan : public FaderScale
{
public:
    double valueToProportion (FaderValue value) const override;
    /** L, C and R with minor ticks at the quarters. */
    void buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                     juce::Array<FaderValue>& minorValues) const override;
    FaderValue proportionToValue (double proportion) const override;
    /** "C" at the centre, otherwise "L" or "R" followed by the percentage towards that side. */
    juce::String getValueText (FaderValue value, bool withUnit) const override;
    juce::String getUnitText() const override { return {}; }
    FaderValue getDefaultValue() const override { return { 0.0, false }; }
};

/** A decibel scale (as FaderDBScale, threshold at position 0.1, top value at 1) with a fixed set
    of ticks every 2 to 6 dB around 0 dB. */
class FaderScaleDBTicks : public FaderDBScale
{
public:
    /** Throws std::invalid_argument when the top value equals the threshold. */
    FaderScaleDBTicks (double thresholdDb, double topValueDb);

    void buildTicks (juce::Array<FaderValue>& majorValues, juce::StringArray& majorLabels,
                     juce::Array<FaderValue>& minorValues) const override;

private:
    const double topValue;
};
} // namespace ZaVoz
