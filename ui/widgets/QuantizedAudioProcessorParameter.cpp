/*
 * Implements the choice parameter. The names are checked at construction, and normalised values
 * map to indices by splitting 0..1 into equal parts. The current value lives in an atomic that
 * setValue limits and announces only when it really changes.
 */
#include "ui/widgets/QuantizedAudioProcessorParameter.h"

#include <cmath>
#include <stdexcept>

namespace ZaVoz
{
namespace
{
// Runs inside the member initialisers, so valueNames is known to be non-empty before defaultIndex
// is limited to 0 .. size - 1.
juce::StringArray quantizedCheckedNames (const juce::StringArray& names)
{
    if (names.isEmpty())
        throw std::invalid_argument ("a quantized parameter needs at least one value name");
    return names;
}
} // namespace

// The initialisers rely on the declaration order name, parameterID, valueNames, defaultIndex,
// value. The initial value is computed from the already limited default index.
QuantizedAudioProcessorParameter::QuantizedAudioProcessorParameter (const juce::String& parameterName,
                                                                    const juce::StringArray& names, int defaultChoice,
                                                                    const juce::String& identifier)
    : name (parameterName),
      parameterID (identifier),
      valueNames (quantizedCheckedNames (names)),
      defaultIndex (juce::jlimit (0, valueNames.size() - 1, defaultChoice)),
      value (getValueForIndex (defaultIndex))
{
}

int QuantizedAudioProcessorParameter::getIndexForValue (float normalisedValue) const noexcept
{
    const int n = valueNames.size();
    // Example with 4 names: 0.6 gives (int) 2.4 = 2; 1.0 gives 4, which is limited to 3; a
    // negative value gives 0.
    return juce::jlimit (0, n - 1, (int) ((float) n * normalisedValue));
}

float QuantizedAudioProcessorParameter::getValueForIndex (int index) const noexcept
{
    const int n = valueNames.size();
    // Example with 4 names: index 1 gives 1.5 / 4 = 0.375 and index 2 gives 0.625, which
    // getIndexForValue maps back to 1 and 2. With a single name, index 0 gives 0 because the first
    // test wins.
    if (index <= 0)
        return 0.0f;
    if (index >= n - 1)
        return 1.0f;
    return juce::jlimit (0.0f, 1.0f, ((float) index + 0.5f) / (float) n);
}

float QuantizedAudioProcessorParameter::getValue() const
{
    return value.load();
}

void QuantizedAudioProcessorParameter::setValue (float newValue)
{
    // NaN would pass through jlimit unchanged, so it is dropped here.
    if (std::isnan (newValue))
        return;

    const auto limited = juce::jlimit (0.0f, 1.0f, newValue);
    // exchange returns the previous value, so a write that changes nothing sends no message.
    if (value.exchange (limited) != limited)
        sendChangeMessage();
}

float QuantizedAudioProcessorParameter::getDefaultValue() const
{
    return getValueForIndex (defaultIndex);
}

juce::String QuantizedAudioProcessorParameter::getName (int maximumStringLength) const
{
    // A negative maximum length gives an empty name.
    return name.substring (0, juce::jmax (0, maximumStringLength));
}

juce::String QuantizedAudioProcessorParameter::getText (float normalisedValue, int) const
{
    return valueNames[getIndexForValue (normalisedValue)];
}

float QuantizedAudioProcessorParameter::getValueForText (const juce::String& text) const
{
    const auto index = valueNames.indexOf (text.trim(), true);
    return getValueForIndex (index >= 0 ? index : defaultIndex);
}
} // namespace ZaVoz
