/*
 * Feeds each plug-in format 240 seeded corruptions of one saved state and checks that no load
 * crashes or renders non-finite audio. Saving right after each load tells the two outcomes apart.
 * If the save is unchanged, the block was refused, and the sound must match the baseline. If it
 * changed, the block was read as another state, and the original is loaded back so the next
 * attempt starts from it.
 */
#include "ModuleFixture.h"

#include <cmath>

using namespace Integration;

namespace
{
// count is no kind of damage: it ends the list so that attempt % count cycles through the four
// kinds, 60 attempts each.
enum class Damage { truncate, flipBytes, hugeSize, randomBytes, count };

/** One seeded corruption of a plug-in state block. */
juce::MemoryBlock corrupt (const juce::MemoryBlock& original, juce::Random& random, Damage damage)
{
    juce::MemoryBlock d (original);
    auto* bytes = static_cast<juce::uint8*> (d.getData());
    const int size = (int) d.getSize();

    switch (damage)
    {
        case Damage::truncate:
            // nextInt (size) is below size, so the block always loses at least its last byte and
            // may come out empty.
            d.setSize ((size_t) random.nextInt (size));
            break;

        case Damage::flipBytes:
            // Makes one to four XORs, each with a nonzero mask, so each hit changes its byte.
            for (int i = 1 + random.nextInt (4); --i >= 0;)
                bytes[random.nextInt (size)] ^= (juce::uint8) (1 + random.nextInt (255));
            break;

        case Damage::hugeSize:
        {
            // Size fields: JUCE's compressed counts near the start of trees, or the trailing
            // 64-bit private-data size of the VST3 client (8 bytes before its 15-byte marker).
            const int at = random.nextBool() ? random.nextInt (juce::jmin (64, size - 8))
                                             : juce::jmax (0, size - 23 - random.nextInt (2));
            // With size 200, the second choice puts at at 177 or 176. The loop stops at the
            // block's end, so a start near it writes fewer than 8 bytes.
            for (int i = 0; i < 8 && at + i < size; ++i)
                bytes[at + i] = (juce::uint8) (random.nextBool() ? 0xff : 0x7f);
            break;
        }

        default:
        {
            // Always writes at least the start byte. The bound is drawn again on each step and
            // never reaches past start + 64 or the block's end.
            const int start = random.nextInt (size);
            for (int i = start; i < juce::jmin (size, start + 1 + random.nextInt (64)); ++i)
                bytes[i] = (juce::uint8) random.nextInt (256);
            break;
        }
    }

    return d;
}

class StateCorruption : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (StateCorruption, damagedBlocksNeverCrashAndRefusedOnesChangeNothing)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    auto plugin = load (GetParam(), rate, block);
    ASSERT_NE (plugin, nullptr);
    // Moves parameter 0 off its default, so a block that falls back to defaults shows up as a
    // changed state, not as a refusal.
    plugin->getParameters()[0]->setValueNotifyingHost (0.7f);
    plugin->prepareToPlay (rate, block);

    const auto saved = saveState (*plugin);
    const auto inner = unwrapPluginState (GetParam(), saved);
    ASSERT_GT (inner.getSize(), 100u);

    const auto input = sparseInput (12000, 5);
    const auto baseline = HostTools::render (*plugin, input, [] (int) { return block; });
    ASSERT_TRUE (baseline.finite);

    juce::Random random (20171130);
    int refused = 0, accepted = 0;

    for (int attempt = 0; attempt < 240; ++attempt)
    {
        const auto damage = (Damage) (attempt % (int) Damage::count);
        const auto damaged = wrapPluginState (GetParam(), saved, corrupt (inner, random, damage));
        plugin->setStateInformation (damaged.getData(), (int) damaged.getSize());

        // Compared with saved below: an unchanged save is the sign of a refused block.
        const auto after = saveState (*plugin);
        plugin->reset();
        const auto rendered = HostTools::render (*plugin, input, [] (int) { return block; });
        ASSERT_TRUE (rendered.finite) << "attempt " << attempt;

        if (after == saved)
        {
            ++refused;
            double worst = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    worst = std::max (worst, (double) std::abs (rendered.output.getSample (ch, i) - baseline.output.getSample (ch, i)));
            ASSERT_LE (worst, 1e-6) << "attempt " << attempt << ": a refused block changed the sound";
        }
        else
        {
            // A damaged byte that still reads as a valid state (a changed number, say) is a
            // different state, not a failure: put the original back for the next attempt.
            ++accepted;
            plugin->setStateInformation (saved.getData(), (int) saved.getSize());
            ASSERT_EQ (saveState (*plugin), saved);
        }
    }

    EXPECT_GT (refused, 150);
    std::cout << formatName (GetParam()) << ": " << refused << " damaged blocks refused, " << accepted << " read as other states\n";
}

INSTANTIATE_TEST_SUITE_P (Formats, StateCorruption, ::testing::Values (Format::vst3, Format::vst2), formatTestName);
