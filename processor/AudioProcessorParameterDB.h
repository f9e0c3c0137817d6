#pragma once

#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZaVoz
{
/** A value with a minus-infinity flag, passed between the parameter, faders and fader scales.
    In decibels wherever levels are meant; value is 0 while isMinusInfinity is set. */
struct FaderValue
{
    double value = 0.0;
    bool isMinusInfinity = false;

    bool operator== (const FaderValue& other) const noexcept
    {
        return value == other.value && isMinusInfinity == other.isMinusInfinity;
    }
    bool operator!= (const FaderValue& other) const noexcept { return ! operator== (other); }
};

/** Conversions of a FaderValue in decibels to and from linear gain and text. */
struct DecibelValue
{
    /** Gain exactly 0 is minus infinity; otherwise 20 log10 (gain), in single precision. */
    static FaderValue fromGain (float gain) noexcept;

    /** 0 at minus infinity; otherwise 10^(dB / 20) in double precision. */
    static double toGain (FaderValue decibels) noexcept;

    /** The record with the value widened to double (0 when minus infinity). */
    static FaderValue make (float value, bool isMinusInfinity) noexcept;

    /** "-oo dB" at minus infinity; otherwise the value with two decimals directly followed by
        "dB" ("0.00dB", never "-0.00dB"). */
    static juce::String toString (FaderValue decibels);

    static bool isMinusInfinity (FaderValue decibels) noexcept { return decibels.isMinusInfinity; }
};

/** 10^(dB / 20). */
double decibelsToGain (double decibels) noexcept;

/** 20 log10 (gain); gain exactly 0 gives -99,999,997,952, a finite stand for minus infinity
    used by meters and faders. */
double gainToDecibels (double gain) noexcept;

/** The side of a parameter that fader scales find by dynamic cast to snap positions to steps.
    It holds the current value, readable from any thread without a lock. */
class AudioProcessorParameterValueSnapper
{
public:
    AudioProcessorParameterValueSnapper (double minimumDb, double maximumDb, FaderValue initial) noexcept;
    virtual ~AudioProcessorParameterValueSnapper() = default;

    /** Snaps a normalised position to a step (in the parameter's unit); the base returns it as is. */
    virtual float snapValue (float normalisedValue, double step) const;

    /** Any thread, audio thread included: the current value, read tear-free from one atomic. */
    FaderValue getCurrentValue() const noexcept { return decode (current.load (std::memory_order_acquire)); }

    double getMinimum() const noexcept { return minimum; }
    double getMaximum() const noexcept { return maximum; }

protected:
    /** Stores the value; returns whether the value or its flag changed. */
    bool exchangeCurrentValue (FaderValue newValue) noexcept;

    const double minimum;   // lowest finite value (dB)
    const double maximum;   // highest value (dB)

private:
    // Minus infinity is kept as the double -inf so that value and flag travel as one atomic word.
    static double encode (FaderValue v) noexcept;
    static FaderValue decode (double stored) noexcept;

    std::atomic<double> current;   // the current value, encoded
};

/** A host parameter in decibels with a minus-infinity state. Normalised 0 is minus infinity;
    every value above 0 up to 1 maps linearly onto minimum..maximum dB. Text "-oo dB" (and any
    text containing "-oo" is read back as minus infinity), label "dB".

    setValue may run on any thread; the audio thread reads getCurrentValue() once per block.
    getText, getValueForText and snapValue touch only constants, so they are safe anywhere. */
class AudioProcessorParameterDB : public juce::HostedAudioProcessorParameter,
                                  public juce::ChangeBroadcaster,
                                  public AudioProcessorParameterValueSnapper
{
public:
    /** The default is rounded to single precision and becomes the current value. Without a
        parameter ID, hosts see the parameter's index as its ID, as they always have (automation
        and saved projects refer to it). */
    AudioProcessorParameterDB (const juce::String& name, double minimumDb, double maximumDb, double defaultDb,
                               const juce::String& parameterID = {});

    float getValue() const override;

    /** v <= 0: minus infinity; up to 1: linear in dB; above 1: the maximum. A value that is not a
        number is ignored. A change posts an asynchronous change message to listeners. */
    void setValue (float newValue) override;

    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getParameterID() const override;

    /** Rounds the decibel value of a position to the nearest multiple of step (halves upwards).
        A negative, zero or undefined step and the minus-infinity position return v unchanged. */
    float snapValue (float normalisedValue, double step) const override;

    /** The decibel value setValue would produce for a normalised value; for an undefined one,
        the default. */
    FaderValue mapNormalised (float normalisedValue) const noexcept;

private:
    float toNormalised (double decibels) const noexcept;

    const double range;              // maximum - minimum, positive
    const juce::String name;
    const juce::String parameterID;  // what hosts store automation under; empty: the index
    const float defaultValue;        // normalised default
    const FaderValue defaultDb;      // the default in dB, as a throw-away parameter would hold it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorParameterDB)
};
} // namespace ZaVoz
