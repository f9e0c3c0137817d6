// Numbers read back from a state block or the settings file: one no integer holds is refused
// (the reader's default) instead of going through an undefined conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "processor/AuxSend.h"
#include "processor/OverSamplingConfiguration.h"
#include "processor/Settings.h"
#include "processor/StoredNumbers.h"

using namespace ZaVoz;

namespace
{
struct StoredNumberCase
{
    const char* name;
    juce::var stored;
    std::optional<int> asInt;
    std::optional<juce::int64> asInt64;
};

const std::vector<StoredNumberCase>& storedNumberCases()
{
    constexpr auto intMin = std::numeric_limits<int>::min();
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto int64Max = std::numeric_limits<juce::int64>::max();

    static const std::vector<StoredNumberCase> cases {
        { "huge double", 1.6e63, {}, {} },
        { "huge negative double", -1.6e63, {}, {} },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), {}, {} },
        { "infinity", std::numeric_limits<double>::infinity(), {}, {} },
        { "NaN text", "nan", {}, {} },
        { "infinity text", "inf", {}, {} },
        { "negative infinity text", "-inf", {}, {} },
        { "huge text", "1.6e63", {}, {} },
        { "digits beyond any integer", "99999999999999999999999", {}, {} },
        // JUCE's reader overflows such exponents: it read the first two as 10 and -10.
        { "exponent beyond any double", "1e4294967297", {}, {} },
        { "negative, exponent beyond any double", "-1e4294967297", {}, {} },
        { "exponent of ten digits", "1e9999999999", {}, {} },
        { "just above int", 2147483648.0, {}, (juce::int64) 2147483648 },
        { "just below int", -2147483649.0, {}, (juce::int64) -2147483649 },
        { "2^63", 9223372036854775808.0, {}, {} },
        { "64-bit integer", (juce::int64) 1 << 40, {}, (juce::int64) 1 << 40 },
        { "largest 64-bit integer", int64Max, {}, int64Max },
        { "fraction below int's end", 2147483647.9, intMax, intMax },
        { "fraction above int's start", -2147483648.9, intMin, intMin },
        { "smallest int as text", "-2147483648", intMin, intMin },
        { "negative", -5, -5, -5 },
        { "negative fraction", -5.7, -5, -5 },
        { "width", 640, 640, 640 },
        { "width as text", "640", 640, 640 },
        { "blanks and a plus before the text", " \t+640", 640, 640 },
        { "bool", true, 1, 1 },
        { "no number", "wide", 0, 0 },
    };
    return cases;
}

/** Restores the settings node from a state holding the one stored value. */
void restoreOneProperty (Settings& node, const juce::Identifier& name, const juce::var& stored)
{
    juce::ValueTree tree (node.getType());
    tree.setProperty (name, stored, nullptr);
    node.setState (tree);
}
} // namespace

TEST (StoredNumbers, numbersNoIntegerHoldsAreRefused)
{
    for (const auto& c : storedNumberCases())
    {
        EXPECT_EQ (StoredNumbers::toInt (c.stored), c.asInt) << c.name;
        EXPECT_EQ (StoredNumbers::toInt64 (c.stored), c.asInt64) << c.name;
    }
}

TEST (StoredNumbers, doublesReadBackAsWrittenAndTextBeyondTheRangeIsRefused)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        juce::var stored;
        std::optional<double> expected;
    };
    const Case cases[] {
        { "as JUCE writes a double", "0.1", 0.1 },
        { "large, as JUCE writes it", "1e+300", 1.0e300 },
        { "negative infinity text", "-inf", -inf },
        { "smallest double", "4.9406564584124654e-324", 4.9406564584124654e-324 },
        { "just beyond double's range", "1.8e308", {} },
        { "too small to tell from zero", "1e-400", {} },
        { "no number", "wide", 0.0 },
        { "a stored double", 0.25, 0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (StoredNumbers::toDouble (c.stored), c.expected);

        Settings node ("Meters");
        restoreOneProperty (node, "Level", c.stored);
        EXPECT_EQ (node.getDouble ("Level", -60.0), c.expected.value_or (-60.0));
    }

    const auto nan = StoredNumbers::toDouble ("nan");
    ASSERT_TRUE (nan.has_value());
    EXPECT_TRUE (std::isnan (*nan));
}

// Typed text is never refused: beyond double's range it takes the side it lies on.
TEST (StoredNumbers, typedNumbersBeyondTheRangeReadAsTheInfinityOrZeroOfTheirSide)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const std::string zeros (400, '0');
    struct Case { std::string text; double expected; };
    const Case cases[] {
        { "1e4294967297", inf },
        { "-1e4294967297", -inf },
        { " +1e400 dB", inf },
        { "1e-4294967297", 0.0 },
        { "-123e-400", 0.0 },
        { "1" + zeros, inf },
        { "0." + zeros + "1", 0.0 },
        { "0.01e311", inf },           // first digit at 10^-2: 10^309
        { "0.001e311", 1.0e308 },
        { "1000e-310", 1.0e-307 },
        { "-12.5 dB", -12.5 },
        { "loud", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StoredNumbers::readTypedNumber (c.text), c.expected) << c.text;
}

TEST (StoredNumbers, boolsAreReadFromTheDigitsNotFromAWrappedInteger)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        bool expected;
    };
    const Case cases[] {
        { "2^32, which JUCE's integer wraps to 0", "4294967296", true },
        { "negative", "-3", true },
        { "zero", "0", false },
        { "only the integer part counts", "0.5", false },
        { "a word with blanks", " Yes ", true },
        { "a word in capitals", "TRUE", true },
        { "false", "false", false },
        { "empty", "", false },
        { "a stored bool", false, false },
        { "a stored number", 2.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (StoredNumbers::toBool (c.stored), c.expected);

        // The opposite default shows that the stored value was read.
        Settings node ("View");
        restoreOneProperty (node, "Flag", c.stored);
        EXPECT_EQ (node.getBool ("Flag", ! c.expected), c.expected);
    }
}

TEST (StoredNumbers, stateReadersFallBackToTheirDefaults)
{
    const juce::Identifier width ("GuiWidth"), level ("Level");

    for (const auto& c : storedNumberCases())
    {
        SCOPED_TRACE (c.name);

        // The editor size and every other settings node: a stored "GuiWidth" of 1.6e63 opens the
        // editor at its default width.
        PresetIndepenentState size;
        juce::ValueTree stored (PresetIndepenentState::getStateType());
        stored.setProperty (width, c.stored, nullptr);
        size.setState (stored);
        EXPECT_EQ (size.getInt (width, 800), c.asInt.value_or (800));

        // Storing over it compares without a conversion, and the new value is read back.
        size.setInt (width, 900);
        EXPECT_EQ (size.getInt (width, 800), 900);

        // Oversampling counts of the processor's state.
        OverSamplingConfiguration oversampling (0.93);
        juce::ValueTree processorData ("ZNAudioProcessorData");
        processorData.setProperty (OverSamplingConfiguration::factorId, c.stored, nullptr);
        processorData.setProperty (OverSamplingConfiguration::bandlimitFilterSizeId, c.stored, nullptr);
        oversampling.readFromTree (processorData);
        EXPECT_EQ (oversampling.getCurrent().factor, c.asInt.value_or (1));
        EXPECT_EQ (oversampling.getCurrent().bandlimitFilterSize, c.asInt.value_or (64));

        // An aux send's identifier: none that a 64-bit integer cannot hold.
        AuxManager manager; // the only handle: the registry starts empty for each case
        ASSERT_EQ (manager->getNumSends(), 0);
        juce::ValueTree sendState ("AuxSendState");
        sendState.setProperty (AuxSend::idId, c.stored, nullptr);
        const auto send = manager->createSendFromState (sendState, 2, 512, { "L", "R" });
        EXPECT_EQ (send != nullptr, c.asInt64.has_value());
        if (send != nullptr)
            EXPECT_EQ (send->getId(), *c.asInt64);
    }

    // A float setting beyond float's range reads as the default; infinity stays what it is.
    Settings node ("Meters");
    juce::ValueTree meters ("Meters");
    meters.setProperty (level, 1.0e300, nullptr);
    node.setState (meters);
    EXPECT_EQ (node.getFloat (level, -60.0f), -60.0f);
    node.setFloat (level, 3.0f);
    EXPECT_EQ (node.getFloat (level, -60.0f), 3.0f);
    meters.setProperty (level, -std::numeric_limits<double>::infinity(), nullptr);
    node.setState (meters);
    EXPECT_EQ (node.getFloat (level, -60.0f), -std::numeric_limits<float>::infinity());
}
