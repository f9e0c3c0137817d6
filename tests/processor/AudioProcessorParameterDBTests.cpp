/*
 * Checks the decibel parameter on a -120 to +24 dB range with a 0 dB default, where a position
 * maps linearly onto decibels. The tests cover defaults, host IDs, text both ways, minus infinity
 * at position 0, clamping, NaN input, snapping, change messages and the DecibelValue helpers.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "processor/AudioProcessorParameterDB.h"
#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"

using namespace ZaVoz;

namespace
{
// A 144 dB span, in which 0 dB sits at 120/144 ≈ 0.833.
AudioProcessorParameterDB makeOutputGain() { return { "Output Gain", -120.0, 24.0, 0.0 }; }

// The expected position for a decibel value, e.g. -6 dB gives 114/144 ≈ 0.792.
float positionOf (double db) { return (float) ((db + 120.0) / 144.0); }
} // namespace

TEST (AudioProcessorParameterDB, startsAtTheDefault)
{
    auto p = makeOutputGain();
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 120.0f / 144.0f);
    EXPECT_EQ (p.getValue(), p.getDefaultValue());
    EXPECT_EQ (p.getText (p.getDefaultValue(), 10), "0.00dB");
    EXPECT_EQ (p.getName (3), "Output Gain");
    EXPECT_EQ (p.getLabel(), "dB");
    // The FaderValue flag marks minus infinity; the default is a finite 0 dB.
    EXPECT_EQ (p.getCurrentValue(), (FaderValue { 0.0, false }));
}

TEST (AudioProcessorParameterDB, hostsSeeTheIndexAsParameterIdUnlessOneIsGiven)
{
    // A do-nothing processor, just enough to own parameters so their host-facing IDs can be read.
    struct Processor : juce::AudioProcessor
    {
        const juce::String getName() const override { return "P"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } processor;

    processor.addParameter (new AudioProcessorParameterDB ("Output Gain", -120.0, 24.0, 0.0));
    processor.addParameter (new AudioProcessorParameterDB ("Send", -60.0, 0.0, -6.0, "send"));

    // A marker string stands in when the cast fails, so the checks fail readably instead of
    // dereferencing null.
    auto idOf = [&] (int index) {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (processor.getParameters()[index]);
        return hosted != nullptr ? hosted->getParameterID() : juce::String ("not hosted");
    };
    // With no ID given, the parameter reports its index; the second one was given "send".
    EXPECT_EQ (idOf (0), "0");
    EXPECT_EQ (idOf (1), "send");
}

TEST (AudioProcessorParameterDB, valueToTextToValueTable)
{
    struct Case { float normalised; const char* text; float readBack; };
    // Positions at or below 0 print -oo, and at or above 1 clamp to +24 dB. The read-back is where
    // the printed text lands, so -0.004 dB prints 0.00dB and reads back as 0 dB.
    const Case cases[] = {
        { 0.0f,                 "-oo dB",    0.0f },
        { -0.5f,                "-oo dB",    0.0f },
        { 1.0f,                 "24.00dB",   1.0f },
        { 2.0f,                 "24.00dB",   1.0f },
        { positionOf (-6.0),    "-6.00dB",   positionOf (-6.0) },
        { positionOf (-0.004),  "0.00dB",    positionOf (0.0) },    // never "-0.00"
        { 1e-9f,                "-120.00dB", 0.0f },                 // the minimum reads back as -oo
    };

    auto p = makeOutputGain();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto text = p.getText (c.normalised, 100);
        EXPECT_EQ (text, c.text);
        EXPECT_NEAR (p.getValueForText (text), c.readBack, 1e-6f);
    }
    // getText maps on the side: the parameter itself is unchanged.
    EXPECT_EQ (p.getValue(), p.getDefaultValue());
}

TEST (AudioProcessorParameterDB, readsTextsContainingMinusInfinityAndLeadingNumbers)
{
    auto p = makeOutputGain();
    struct Case { const char* text; float expected; };
    // "-oo" anywhere gives 0. Otherwise a leading number is read and clamped (100 gives 1, -130
    // gives 0). Text with no number gives 0 dB's position, 120/144, and 1e-400 lands there as
    // well.
    for (const auto& c : { Case { "-oo dB", 0.0f }, Case { "-oo", 0.0f }, Case { "gain -oo!", 0.0f },
                           Case { "-6 dB", 114.0f / 144.0f }, Case { "  -6dB", 114.0f / 144.0f },
                           Case { "100", 1.0f }, Case { "-130", 0.0f }, Case { "loud", 120.0f / 144.0f },
                           Case { "", 120.0f / 144.0f },
                           // beyond double's range: the end of its side (JUCE read these as +-10 dB)
                           Case { "1e4294967297", 1.0f }, Case { "-1e4294967297", 0.0f },
                           Case { "1e400", 1.0f }, Case { "-1e400 dB", 0.0f }, Case { "1e39", 1.0f },
                           Case { "1e-400", 120.0f / 144.0f } })
        EXPECT_NEAR (p.getValueForText (c.text), c.expected, 1e-6f) << c.text;
}

TEST (AudioProcessorParameterDB, minusInfinityStateAndEdgesOfTheRange)
{
    auto p = makeOutputGain();

    // Position 0 is minus infinity: a value of 0 with the flag set, and a gain of 0.
    p.setValue (0.0f);
    EXPECT_TRUE (p.getCurrentValue().isMinusInfinity);
    EXPECT_EQ (p.getCurrentValue().value, 0.0);
    EXPECT_EQ (p.getValue(), 0.0f);
    EXPECT_EQ (DecibelValue::toGain (p.getCurrentValue()), 0.0);

    p.setValue (2.0f);
    EXPECT_EQ (p.getCurrentValue(), (FaderValue { 24.0, false }));

    // A tiny position is the finite minimum, which reads back as 0 and so as -oo once set again.
    p.setValue (1e-9f);
    EXPECT_EQ (p.getCurrentValue(), (FaderValue { -120.0, false }));
    EXPECT_EQ (p.getValue(), 0.0f);
    p.setValue (p.getValue());
    EXPECT_TRUE (p.getCurrentValue().isMinusInfinity);

    // Not a number changes nothing.
    p.setValue (0.5f);
    const auto before = p.getCurrentValue();
    p.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (p.getCurrentValue(), before);
}

TEST (AudioProcessorParameterDB, snapsDecibelsToSteps)
{
    auto p = makeOutputGain();
    const auto at126 = positionOf (1.26);
    // A step of 0 or below leaves the position as it is. With 0.5 dB steps, 1.26 rounds to 1.5 and
    // 1.24 to 1.0.
    EXPECT_EQ (p.snapValue (at126, -1.0), at126);
    EXPECT_EQ (p.snapValue (at126, 0.0), at126);
    EXPECT_NEAR (p.snapValue (at126, 0.5), positionOf (1.5), 1e-6f);
    EXPECT_NEAR (p.snapValue (positionOf (1.24), 0.5), positionOf (1.0), 1e-6f);
    // The ends stay put: 0 with any step, and 1 even though 24 is no multiple of 5.
    EXPECT_EQ (p.snapValue (0.0f, 0.5), 0.0f);
    EXPECT_EQ (p.snapValue (1.0f, 5.0), 1.0f);

    AudioProcessorParameterValueSnapper& base = p;
    EXPECT_NEAR (base.snapValue (at126, 0.5), positionOf (1.5), 1e-6f);
}

TEST (AudioProcessorParameterDB, postsChangeMessagesOnlyForRealChanges)
{
    auto p = makeOutputGain();
    TestSupport::ChangeCounter listener (p);

    // Change messages arrive through the message loop, so the count only moves after pumping.
    p.setValue (0.5f);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.count == 1; }));
    // Setting the same value again posts nothing, so the count stays at 1.
    p.setValue (0.5f);
    TestSupport::pumpMessages (30);
    EXPECT_EQ (listener.count, 1);

    p.setValue (0.0f);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.count == 2; }));
}

TEST (DecibelValue, convertsBetweenGainDecibelsAndText)
{
    EXPECT_TRUE (DecibelValue::fromGain (0.0f).isMinusInfinity);
    // Gain 0.5 is 20·log10(0.5) ≈ -6.0206 dB.
    EXPECT_NEAR (DecibelValue::fromGain (0.5f).value, -6.0206, 1e-4);
    EXPECT_EQ (DecibelValue::toGain ({ 0.0, true }), 0.0);
    // -6 dB as gain is 10^(-6/20) ≈ 0.501187.
    EXPECT_NEAR (DecibelValue::toGain ({ -6.0, false }), 0.501187, 1e-6);
    EXPECT_EQ (DecibelValue::make (3.5f, false), (FaderValue { 3.5, false }));
    EXPECT_EQ (DecibelValue::toString ({ 0.0, true }), "-oo dB");
    // Finite text has two decimals and no space before dB, so -12.345 becomes -12.35.
    EXPECT_EQ (DecibelValue::toString ({ -12.345, false }), "-12.35dB");
    // Gain 0 gives a fixed, finite negative value here, not minus infinity.
    EXPECT_EQ (gainToDecibels (0.0), -99999997952.0);
    EXPECT_NEAR (gainToDecibels (decibelsToGain (-18.0)), -18.0, 1e-12);
}
