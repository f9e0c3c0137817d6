/*
 * Converts decibel values that carry a minus-infinity flag to and from gain and text, and
 * implements a host parameter. Its normalised 0 is minus infinity, and the range (0, 1] maps
 * linearly onto minimum..maximum dB. The snapper base keeps the current value in one atomic
 * double, with minus infinity encoded as -inf. So setValue on any thread and getCurrentValue on
 * the audio thread share it without a lock. setValue maps through mapNormalised, exchanges the
 * atomic, and posts a change message only when the stored value differs.
 */
#include "processor/AudioProcessorParameterDB.h"

#include "processor/StoredNumbers.h"

#include <cmath>
#include <limits>

namespace ZaVoz
{
FaderValue DecibelValue::fromGain (float gain) noexcept
{
    // Only exactly zero takes the flag instead of reaching log10; for example, gain 0.5 gives
    // about -6.02 dB.
    if (gain == 0.0f)
        return { 0.0, true };
    return { (double) (20.0f * std::log10 (gain)), false };
}

double DecibelValue::toGain (FaderValue decibels) noexcept
{
    // For example, -6.02 dB gives about 0.5 and +20 dB gives 10.
    return decibels.isMinusInfinity ? 0.0 : std::pow (10.0, decibels.value / 20.0);
}

FaderValue DecibelValue::make (float value, bool isMinusInfinity) noexcept
{
    return { isMinusInfinity ? 0.0 : (double) value, isMinusInfinity };
}

juce::String DecibelValue::toString (FaderValue decibels)
{
    if (decibels.isMinusInfinity)
        return "-oo dB";

    juce::String text (decibels.value, 2);
    // A small negative value such as -0.001 formats as "-0.00"; it is shown as "0.00" so that no
    // negative zero appears.
    if (text == "-0.00")
        text = "0.00";
    return text + "dB";
}

double decibelsToGain (double decibels) noexcept
{
    return std::pow (10.0, decibels / 20.0);
}

double gainToDecibels (double gain) noexcept
{
    // The literal is a float, so it rounds to -99,999,997,952 rather than -1e11 before widening.
    if (gain == 0.0)
        return (double) -100000000000.0f;
    return 20.0 * std::log10 (gain);
}

//==============================================================================
AudioProcessorParameterValueSnapper::AudioProcessorParameterValueSnapper (double minimumDb, double maximumDb,
                                                                          FaderValue initial) noexcept
    : minimum (minimumDb), maximum (maximumDb), current (encode (initial))
{
}

float AudioProcessorParameterValueSnapper::snapValue (float normalisedValue, double) const
{
    return normalisedValue;
}

bool AudioProcessorParameterValueSnapper::exchangeCurrentValue (FaderValue newValue) noexcept
{
    // Comparing encoded doubles makes a flag change count as a change. Two minus infinities both
    // store -inf and compare equal, so repeating minus infinity reports no change.
    const auto stored = encode (newValue);
    // Release: a reader of the new value sees everything written before it.
    return current.exchange (stored, std::memory_order_acq_rel) != stored;
}

double AudioProcessorParameterValueSnapper::encode (FaderValue v) noexcept
{
    // No finite decibel value equals -inf, so value and flag fit unambiguously in one atomic
    // double.
    return v.isMinusInfinity ? -std::numeric_limits<double>::infinity() : v.value;
}

FaderValue AudioProcessorParameterValueSnapper::decode (double stored) noexcept
{
    // Only the exact -inf written by encode restores the flag; any other stored double is read as
    // a finite value.
    if (stored == -std::numeric_limits<double>::infinity())
        return { 0.0, true };
    return { stored, false };
}

//==============================================================================
AudioProcessorParameterDB::AudioProcessorParameterDB (const juce::String& nameToUse, double minimumDb,
                                                      double maximumDb, double defaultDbToUse,
                                                      const juce::String& idToUse)
    : AudioProcessorParameterValueSnapper (minimumDb, maximumDb, { (double) (float) defaultDbToUse, false }),
      range (maximumDb - minimumDb),
      name (nameToUse),
      parameterID (idToUse),
      defaultValue ((float) juce::jlimit (0.0, 1.0, (defaultDbToUse - minimumDb) / (maximumDb - minimumDb))),
      defaultDb ({ (double) (float) defaultDbToUse, false })
{
    // The range must be positive because the default and toNormalised both divide by it. For
    // example, with -60..+12 dB and default 0 dB, the normalised default is 60 / 72, about 0.833.
    jassert (maximumDb > minimumDb);
}

FaderValue AudioProcessorParameterDB::mapNormalised (float v) const noexcept
{
    // NaN fails every comparison below, so it is caught first and mapped to the default.
    if (std::isnan (v))
        return defaultDb;
    // For example, with -60..+12 dB, 0.5 maps to -60 + 72 × 0.5 = -24 dB, while anything at or
    // below 0 is minus infinity.
    if (v <= 0.0f)
        return { 0.0, true };
    // Positions above 1 clamp to the maximum instead of extrapolating past it.
    if (v > 1.0f)
        return { (double) (float) maximum, false };

    // Single precision, as hosts and stored states have always seen it.
    return { (double) ((float) minimum + (float) range * v), false };
}

float AudioProcessorParameterDB::toNormalised (double decibels) const noexcept
{
    // This is the inverse of the linear mapping, clamped to 0..1. A value at or below the minimum
    // lands on 0, which maps back to minus infinity.
    return juce::jlimit (0.0f, 1.0f, (float) ((decibels - minimum) / range));
}

float AudioProcessorParameterDB::getValue() const
{
    const auto v = getCurrentValue();
    // Minus infinity reports position 0, the same position that maps back to it.
    return v.isMinusInfinity ? 0.0f : toNormalised (v.value);
}

void AudioProcessorParameterDB::setValue (float newValue)
{
    // A host or a corrupt state may hand over NaN; it must not become the gain.
    if (std::isnan (newValue))
        return;

    // Repeating the current value changes nothing in the atomic, so it posts no message.
    if (exchangeCurrentValue (mapNormalised (newValue)))
        sendChangeMessage();    // posts nothing while no listener is registered
}

float AudioProcessorParameterDB::getDefaultValue() const
{
    return defaultValue;
}

juce::String AudioProcessorParameterDB::getName (int) const
{
    return name;
}

juce::String AudioProcessorParameterDB::getLabel() const
{
    return "dB";
}

juce::String AudioProcessorParameterDB::getText (float normalisedValue, int) const
{
    return DecibelValue::toString (mapNormalised (normalisedValue));
}

float AudioProcessorParameterDB::getValueForText (const juce::String& text) const
{
    // Any text containing "-oo", as toString writes for minus infinity, gives position 0.
    if (text.contains ("-oo"))
        return 0.0f;

    // A host hands over what its user typed: a value beyond double's range takes the end of the
    // range on its side (JUCE's reader took "1e4294967297" for 10).
    const auto number = StoredNumbers::readTypedNumber (text);

    // For example, with -60..+12 dB, the text "-24" gives (-24 + 60) / 72 = 0.5.
    if (std::isnan (number))
        return toNormalised (0.0);    // read like a text without a number

    // Rounded to float as the value is held; beyond float's range, the infinity of its side.
    return toNormalised (std::abs (number) <= (double) std::numeric_limits<float>::max()
                             ? (double) (float) number
                             : std::copysign (std::numeric_limits<double>::infinity(), number));
}

juce::String AudioProcessorParameterDB::getParameterID() const
{
    return parameterID.isNotEmpty() ? parameterID : juce::String (getParameterIndex());
}

float AudioProcessorParameterDB::snapValue (float v, double step) const
{
    // The negated comparison also rejects a NaN step.
    if (! (step > 0.0) || std::isnan (v))
        return v;

    const auto mapped = mapNormalised (v);
    // Minus infinity has no decibel value to round, so its position is kept.
    if (mapped.isMinusInfinity)
        return v;

    // Halves round upward: with step 0.5, -3.25 dB gives floor (-6.5 + 0.5) × 0.5 = -3.0 dB.
    const auto rounded = std::floor (mapped.value / step + 0.5) * step;
    return toNormalised (rounded);
}
} // namespace ZaVoz
