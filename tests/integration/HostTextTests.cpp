// Text that reaches the modules from outside: what a host's user typed, and the environment.
// JUCE made strings of UTF-8 that is not well-formed by sizing them decoded and copying them raw,
// past what it had allocated; these run clean under the sanitizers.

#include "ModuleFixture.h"
#include "support/TempFolder.h"

#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace Integration;

namespace
{
class HostText : public ::testing::TestWithParam<Format>
{
};

constexpr float zeroDb = 120.0f / 144.0f; // where a text without a number puts the gain

struct TypedText
{
    std::string bytes;
    float normalised;  // the gain the text sets
    bool wellFormed;   // a VST3 host can only hand in text (UTF-16)
};

const TypedText typedTexts[] = {
    { "-6 dB", 114.0f / 144.0f, true },
    { "\xc0\x80" + std::string (200, 'A'), zeroDb, false }, // overlong NUL: no number
    { "-6\xc0\x80" + std::string (200, 'A'), 114.0f / 144.0f, false },
    { "1\xe2\x82", 121.0f / 144.0f, false },                  // cut short
    { "\x80\xf0", zeroDb, false },                            // stray byte, lead byte at the end
    { "1e4294967297", 1.0f, true },                           // beyond double's range: its side's end
    { "-1e4294967297", 0.0f, true },
    { "1e400", 1.0f, true },
};

/** The environment variable set for the scope, and put back after it. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const std::optional<std::string>& value) : variable (name)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        set (value);
    }

    ~ScopedEnvironment() { set (previous); }

private:
    void set (const std::optional<std::string>& value)
    {
       #if JUCE_WINDOWS
        _putenv_s (variable, value ? value->c_str() : "");
       #else
        if (value)
            setenv (variable, value->c_str(), 1);
        else
            unsetenv (variable);
       #endif
    }

    const char* variable;
    std::optional<std::string> previous;
};
} // namespace

TEST_P (HostText, textTypedIntoTheGainParameterSetsItSafely)
{
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto& gain = *plugin->getParameters()[0];

    for (const auto& t : typedTexts)
    {
        SCOPED_TRACE (t.bytes.substr (0, 16));

        if (GetParam() == Format::vst2)
        {
            // The host's own bytes, as it hands them over (effString2Parameter).
            gain.setValue (0.5f);
            struct : juce::ExtensionsVisitor
            {
                void visitVSTClient (const VSTClient& client) override { effect = static_cast<AEffect*> (client.getAEffectPtr()); }
                AEffect* effect = nullptr;
            } visitor;
            plugin->getExtensions (visitor);
            auto* effect = visitor.effect;
            ASSERT_NE (effect, nullptr);
            std::string bytes = t.bytes;
            EXPECT_EQ (effect->dispatcher (effect, effString2Parameter, 0, 0, bytes.data(), 0.0f), 1);
            EXPECT_NEAR (gain.getValue(), t.normalised, 1e-6f);
        }
        else if (t.wellFormed)
        {
            EXPECT_NEAR (gain.getValueForText (juce::String::fromUTF8 (t.bytes.c_str())), t.normalised, 1e-6f);
        }
    }
}

#if ! JUCE_WINDOWS
TEST_P (HostText, anInstanceStartsAndRunsWithAHomeFolderWhoseNameIsNotUtf8)
{
    // The folder exists under its raw name. No string can name it: JUCE's path of it carries
    // U+FFFD in place of each ill-formed byte, so the settings cannot be kept there.
    const TestSupport::TempFolder temp ("host-text");
    const auto root = temp.getFolder();
    std::string home = root.getFullPathName().toStdString() + "/home";
    for (int i = 0; i < 16; ++i)
        home += "\xc0\x80";
    ASSERT_TRUE (std::filesystem::create_directory (home)); // a path of raw bytes on Linux

    {
        const ScopedEnvironment homeVariable ("HOME", home);
        const ScopedEnvironment configVariable ("XDG_CONFIG_HOME", std::nullopt);

        auto plugin = load (GetParam(), 48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

        plugin->releaseResources();
    }
}
#endif

INSTANTIATE_TEST_SUITE_P (Formats, HostText, ::testing::Values (Format::vst3, Format::vst2), formatTestName);
