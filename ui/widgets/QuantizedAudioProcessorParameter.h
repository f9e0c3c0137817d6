#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZaVoz
{
/** A host parameter with a fixed list of named values (a choice). Value i of n covers the
    normalised range i / n .. (i + 1) / n; a choice is written as 0 for the first value, 1 for
    the last and the middle of its range for the others. The parameter label offers the names in
    a menu. A change posts an asynchronous change message (nothing while no listener is
    registered); setValue may run on any thread. */
class QuantizedAudioProcessorParameter : public juce::HostedAudioProcessorParameter,
                                         public juce::ChangeBroadcaster
{
public:
    /** Throws std::invalid_argument without value names. The default index is limited to the
        list. */
    QuantizedAudioProcessorParameter (const juce::String& name, const juce::StringArray& valueNames, int defaultIndex,
                                      const juce::String& parameterID);

    const juce::StringArray& getValueNames() const noexcept { return valueNames; }

    /** The value index a normalised value falls into. */
    int getIndexForValue (float normalisedValue) const noexcept;
    /** The normalised value that chooses the index (limited to the list). */
    float getValueForIndex (int index) const noexcept;

    float getValue() const override;
    /** Limited to 0..1; a value that is not a number is ignored. */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    /** The number of value names. */
    int getNumSteps() const override { return valueNames.size(); }
    bool isDiscrete() const override { return true; }
    /** The name of the value the normalised value falls into. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    /** The value named by the text (case ignored, surrounding blanks too); the default for a text
        that names none. */
    float getValueForText (const juce::String& text) const override;
    juce::String getParameterID() const override { return parameterID; }

private:
    const juce::String name, parameterID;
    const juce::StringArray valueNames;   // never empty
    const int defaultIndex;
    std::atomic<float> value;             // normalised, 0..1

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuantizedAudioProcessorParameter)
};
} // namespace ZaVoz
