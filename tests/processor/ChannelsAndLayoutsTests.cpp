/*
 * Tests channel naming, bus layout checks and the choice of active channels in ZNAudioProcessor.
 * formatChannelName turns a stored short name and an index into a long or short display name, and
 * prepare stores names for the main and sidechain inputs. isBusesLayoutSupported depends on the
 * host type and the option flags. The first prepare fixes the active channel count, except in
 * hosts that choose it themselves, where it stays -1.
 */
#include <gtest/gtest.h>

#include "processor/TestProductProcessor.h"

using TestSupport::TestProductProcessor;
using ZaVoz::ZNAudioProcessor;
using HT = juce::PluginHostType;
using juce::AudioChannelSet;

TEST (ChannelNames, storedNamesAreFormattedLongAndShort)
{
    struct Case { const char* stored; int index; bool shortForm; const char* expected; };
    // Traced rules: a known letter expands in the long form, case ignored ("l" gives "L", "c"
    // gives "Center"). An unknown name gets its 1-based index appended, so "Ls" at index 2 becomes
    // "Ls (3)". An empty name falls back to "Left"/"R" for the first two indices, otherwise to
    // "Channel 5" or "5". An "SC:" prefix becomes "Sidechain " in the long form, while the short
    // form keeps the stored text.
    const Case cases[] = {
        { "L", 0, false, "Left" },     { "l", 0, true, "L" },
        { "R", 1, false, "Right" },    { "r", 1, true, "R" },
        { "M", 0, false, "Mono" },     { "C", 0, true, "C" },
        { "c", 0, false, "Center" },   { "Ls", 2, false, "Ls (3)" },
        { "Ls", 2, true, "Ls" },       { "", 0, false, "Left" },
        { "", 1, true, "R" },          { "", 4, false, "Channel 5" },
        { "", 4, true, "5" },          { "SC:C", 0, false, "Sidechain Center" },
        { "SC:C", 0, true, "SC:C" },   { "SC:L", 2, false, "Sidechain Left" },
        { "SC:", 3, false, "Sidechain Channel 4" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ZNAudioProcessor::formatChannelName (c.stored, c.index, c.shortForm), juce::String (c.expected))
            << "stored \"" << c.stored << "\" index " << c.index << (c.shortForm ? " short" : " long");
}

TEST (ChannelNames, preparationNamesMainAndSidechainChannels)
{
    TestProductProcessor::Options o;
    o.inputs = { AudioChannelSet::stereo(), AudioChannelSet::mono() };
    TestProductProcessor p (o);

    // Before any preparation nothing is stored: names come from the index.
    EXPECT_EQ (p.getInputChannelName (0, false), "Left");
    // Before prepare, index 2 lies past the default stereo names and becomes "Channel 3".
    EXPECT_EQ (p.getInputChannelName (2, false), "Channel 3");

    p.prepare (44100.0, 256);
    EXPECT_EQ (p.getInputChannelName (0, false), "Left");
    EXPECT_EQ (p.getInputChannelName (1, true), "R");
    // The mono sidechain's only channel comes after the two main inputs at index 2, and is stored
    // as "SC:C".
    EXPECT_EQ (p.getInputChannelName (2, false), "Sidechain Center");
    EXPECT_EQ (p.getInputChannelName (2, true), "SC:C");
    EXPECT_EQ (p.getOutputChannelName (1, false), "Right");
    // An index past the last output still formats, as "Channel 6".
    EXPECT_EQ (p.getOutputChannelName (5, false), "Channel 6"); // past the end
}

TEST (BusLayouts, refusalsComeBeforeAcceptances)
{
    const auto stereo = AudioChannelSet::stereo();
    const auto mono = AudioChannelSet::mono();
    const auto lcr = AudioChannelSet::createLCR();
    const auto none = AudioChannelSet::disabled();

    struct Case
    {
        const char* name;
        HT::HostType host;
        bool monoToStereo, stereoInLive;
        AudioChannelSet in, out;
        bool expected;
    };

    // Cases: mono in to stereo out passes only with monoToStereo, and fewer outputs than inputs is
    // refused. A missing input is refused even when in equals out. Nine discrete channels exceed
    // the maximum, while 7.1 (eight) fits. With stereoInLive set, the three-channel layout is
    // refused only under the two host types listed with it; with the flag off, or under another
    // host, it passes.
    const Case cases[] = {
        { "stereo", HT::UnknownHost, true, false, stereo, stereo, true },
        { "mono to stereo allowed", HT::UnknownHost, true, false, mono, stereo, true },
        { "mono to stereo not allowed", HT::UnknownHost, false, false, mono, stereo, false },
        { "stereo to mono", HT::UnknownHost, true, false, stereo, mono, false },
        { "no input even with in == out", HT::UnknownHost, true, false, none, none, false },
        { "no input, stereo out", HT::UnknownHost, true, false, none, stereo, false },
        { "7.1 within the maximum", HT::UnknownHost, true, false, AudioChannelSet::create7point1(), AudioChannelSet::create7point1(), true },
        { "9 channels over the maximum", HT::UnknownHost, true, false, AudioChannelSet::discreteChannels (9), AudioChannelSet::discreteChannels (9), false },
        { "Live, stereo", HT::AbletonLiveGeneric, true, true, stereo, stereo, true },
        { "Live, three channels", HT::AbletonLiveGeneric, true, true, lcr, lcr, false },
        { "Live 11, three channels", HT::AbletonLive11, true, true, lcr, lcr, false },
        { "Live without the restriction", HT::AbletonLive8, true, false, lcr, lcr, true },
        { "restriction outside Live", HT::Reaper, true, true, lcr, lcr, true },
    };

    for (const auto& c : cases)
    {
        TestProductProcessor::Options o;
        o.host.type = c.host;
        o.monoToStereo = c.monoToStereo;
        o.stereoInLive = c.stereoInLive;
        TestProductProcessor p (o);

        ZNAudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.expected) << c.name;
    }
}

TEST (ActiveChannels, firstPreparationDecidesExceptInHostsThatChooseThemselves)
{
    struct Case { const char* name; HT::HostType host; const char* path; int expected; };
    // Hosts that choose their channels themselves, found by host type or by application path,
    // leave the active count at -1; the others take 2 from the first preparation.
    const Case cases[] = {
        { "unknown host", HT::UnknownHost, "/usr/bin/host", 2 },
        { "Reaper", HT::Reaper, "/opt/reaper", 2 },
        { "Cubase 9", HT::SteinbergCubase9, "", -1 },
        { "Cubase 4", HT::SteinbergCubase4, "", -1 },
        { "Steinberg test host", HT::SteinbergTestHost, "", -1 },
        { "Logic", HT::AppleLogic, "", -1 },
        { "GarageBand by path", HT::UnknownHost, "/Applications/GarageBand.app", -1 },
        { "MainStage by path", HT::UnknownHost, "/Applications/MainStage 3.app", -1 },
    };

    for (const auto& c : cases)
    {
        TestProductProcessor::Options o;
        o.host = { c.host, c.path };
        TestProductProcessor p (o);
        p.prepare (48000.0, 128);
        EXPECT_EQ (p.getActiveAudioChannels(), c.expected) << c.name;
        // Processing channels stay 2 even where the active count is -1.
        EXPECT_EQ (p.getNumProcessingChannels(), 2) << c.name;
    }
}

TEST (ActiveChannels, monoInputLimitsTheProcessingChannels)
{
    TestProductProcessor::Options o;
    o.inputs = { AudioChannelSet::mono() };
    TestProductProcessor p (o);
    p.prepare (48000.0, 128);
    // A mono input limits both counts to 1.
    EXPECT_EQ (p.getActiveAudioChannels(), 1);
    EXPECT_EQ (p.getNumProcessingChannels(), 1);
}
