// The product editor in the real modules, opened through JUCE's hosting in a desktop window as a
// host opens it, with audio running on another thread.

#include "HostProbes.h"
#include "EditorHostWindow.h"
#include "ModuleFixture.h"
#include "TestHome.h"
#include "support/MessageLoop.h"
#include "support/EditorSignal.h"
#include "support/Screenshots.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace Integration;

namespace
{
/** The host's audio thread: blocks in about real time of a sine whose level changes every 0.3 s
    between +12 dBFS (both limiters act) and -20 dBFS, so that the meters move and the lamps come
    and go. */
class EditorHostAudio
{
public:
    explicit EditorHostAudio (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}

    ~EditorHostAudio()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        constexpr int block = 512;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (std::int64_t position = 0; running; position += block)
        {
            TestSupport::fillEditorSignal (buffer, position);
            plugin.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** Runs the host's messages for a while before an editor window closes. JUCE 7.0.5's hosting
    answers a configure event of the plug-in's embedded window with an asynchronous call that holds
    the embedding component unguarded; closing the window before that call has run leaves it to
    run on a deleted component. (A resize of the plug-in's window, as at zoom 1.5, sends one.) */
void editorHostSettleBeforeClosing()
{
    TestSupport::pumpMessages (200);
}

/** The window's area of the screen as an image. The window is raised first: other tests' windows
    share the display and may lie over it (callers retry until what they look for shows). */
juce::Image editorHostCapture (juce::Component& window)
{
    window.toFront (false);
    const auto area = window.getScreenBounds();
    const auto pixels = HostProbes::captureScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    juce::Image image (juce::Image::ARGB, juce::jmax (1, pixels.width), juce::jmax (1, pixels.height), true);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels.argb[(size_t) (y * pixels.width + x)]));

    return image;
}

/** Both limiter lamps lit and both output meters showing a bar, in an image of the editor at the
    zoom. */
bool editorHostShowsLimiting (const juce::Image& image, float zoom)
{
    const auto at = [&] (int x, int y) { return image.getPixelAt ((int) ((float) x * zoom), (int) ((float) y * zoom)).getARGB(); };
    return image.getWidth() >= (int) (800 * zoom) && at (686, 441) == 0xffff0000u && at (734, 441) == 0xffff0000u
        && at (686, 400) == 0xff5fb2dfu && at (734, 400) == 0xff5fb2dfu;
}

/** Whether any pixel of the area (editor coordinates) is light: the labels' white text on the
    black surface. The labels take their colour from a callback run as the editor is built, which
    the host's thread must run although it is not yet the module's message thread. */
bool editorHostShowsText (const juce::Image& image, float zoom, juce::Rectangle<int> area)
{
    const auto scaled = area.toFloat() * zoom;
    for (int y = (int) scaled.getY(); y < (int) scaled.getBottom(); ++y)
        for (int x = (int) scaled.getX(); x < (int) scaled.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                return true;
    return false;
}

/** The output meters' area of an image of the editor at zoom 1. */
juce::Image editorHostMeters (const juce::Image& image)
{
    return image.getClippedImage ({ 670, 105, 80, 310 }).createCopy();
}

bool editorHostSameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

class EditorHosting : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (EditorHosting, opensWithAudioRunningTakesChangesAndARestoreFromOtherThreadsAndClosesTwentyTimes)
{
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);
    const auto state = saveState (*plugin);
    auto* gain = plugin->getParameters()[0];
    ASSERT_EQ (gain->getName (100), "Output Gain");

    EditorHostAudio audio (*plugin);
    const bool canCapture = HostProbes::countDisplayWindows() >= 0;
    int threadsBefore = 0, windowsBefore = 0, windowsWhileOpen = 0;
    std::int64_t heapBefore = 0;

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            EditorHostWindow window (*editor);

            ASSERT_TRUE (TestSupport::pumpUntil ([&] { return window.getWidth() == 800 && window.getHeight() == 494; }, 10000))
                << window.getWidth() << " x " << window.getHeight();

            if (round == 0 && canCapture)
            {
                windowsWhileOpen = HostProbes::countDisplayWindows();

                // The editor paints what the audio does and repaints from its own timer.
                juce::Image first;
                ASSERT_TRUE (TestSupport::pumpUntil ([&] { first = editorHostCapture (window); return editorHostShowsLimiting (first, 1.0f); }, 10000));
                EXPECT_TRUE (TestSupport::pumpUntil ([&] {
                    return ! editorHostSameImage (editorHostMeters (first), editorHostMeters (editorHostCapture (window)));
                }, 5000));
            }

            // Automation and a restore arrive on other threads while the editor is open.
            std::atomic<bool> changesDone { false }, restoreDone { false };
            std::thread changes ([&] {
                for (int i = 0; i < 100; ++i)
                {
                    gain->setValue (0.6f + 0.3f * (float) (i % 10) / 10.0f);

                    // In bursts of ten, as automation comes; a sleep under Wine lasts a timer tick.
                    if (i % 10 == 9)
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                changesDone = true;
            });
            std::thread restore ([&] {
                plugin->setStateInformation (state.getData(), (int) state.getSize());
                restoreDone = true;
            });

            EXPECT_TRUE (TestSupport::pumpUntil ([&] { return changesDone && restoreDone; }, 60000));
            changes.join();
            restore.join();
            editorHostSettleBeforeClosing();
            EXPECT_EQ (window.getWidth(), 800);
            EXPECT_EQ (window.getHeight(), 494);
        }

        TestSupport::pumpMessages (100);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);

        // From the second round on, nothing an editor makes may be left behind: no thread, no
        // window, and no memory beyond the allocator's noise.
        const int threads = HostProbes::countThreads();
        const int windows = HostProbes::countDisplayWindows();

        if (round == 1)
        {
            threadsBefore = threads;
            windowsBefore = windows;
            heapBefore = HostProbes::heapBytesInUse();
        }
        else if (round > 1)
        {
            EXPECT_TRUE (TestSupport::pumpUntil ([&] { return HostProbes::countThreads() <= threadsBefore; }, 5000))
                << HostProbes::countThreads() << " threads, " << threadsBefore << " after the second round";
            EXPECT_LE (windows, windowsBefore);
        }
    }

    // The allocator settles at about 100 KB more than after the second round; an editor left
    // behind in each round would hold about 110 KB more per round even without its window, whose
    // 800 x 494 picture alone is 1.5 MB.
    if (canCapture)   // the window count sees the editor's windows at all
        EXPECT_GT (windowsWhileOpen, windowsBefore);

    const auto heapGrowth = HostProbes::heapBytesInUse() - heapBefore;
    EXPECT_LT (heapGrowth, 1024 * 1024) << heapGrowth << " bytes more in use after 18 more rounds";
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorHosting, ::testing::Values (Format::vst3, Format::vst2), formatTestName);

TEST (EditorScreenshots, vst3EditorAtZoomOneAndOneAndAHalfWithAudioRunning)
{
    if (HostProbes::countDisplayWindows() < 0)
        GTEST_SKIP() << "reads the screen of an X display";

    TestHome home;

    for (const float zoom : { 1.0f, 1.5f })
    {
        home.storeScaleFactor (zoom);
        auto plugin = load (Format::vst3, 48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 512);
        EditorHostAudio audio (*plugin);

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EditorHostWindow window (*editor);
        const juce::Rectangle<int> expected ((int) (800 * zoom), (int) (494 * zoom));
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return window.getLocalBounds() == expected; }, 10000))
            << zoom << ": " << window.getWidth() << " x " << window.getHeight();

        // Another test's window may lie over part of this one for a while, so the capture is
        // repeated until all the checks below see the editor, and they then report what the
        // last capture lacked.
        juce::Image shot;
        const auto surface = [&] { return shot.getPixelAt (5, 5).getARGB(); };
        const auto inputMeter = [&] { return shot.getPixelAt ((int) (66 * zoom), (int) (400 * zoom)).getARGB(); };
        const juce::Rectangle<int> inputLabel { 50, 55, 80, 20 }, limiterLabel { 670, 459, 80, 20 };
        EXPECT_TRUE (TestSupport::pumpUntil ([&] {
            shot = editorHostCapture (window);
            return editorHostShowsLimiting (shot, zoom) && surface() == 0xff000000u && inputMeter() == 0xff5fb2dfu
                && editorHostShowsText (shot, zoom, inputLabel) && editorHostShowsText (shot, zoom, limiterLabel);
        }, 20000)) << zoom;
        TestSupport::writeScreenshot (shot, "vst3_editor_zoom_" + juce::String (zoom, 1));

        ASSERT_TRUE (editorHostShowsLimiting (shot, zoom)) << zoom;
        EXPECT_EQ (surface(), 0xff000000u) << zoom;
        EXPECT_EQ (inputMeter(), 0xff5fb2dfu) << zoom;
        EXPECT_TRUE (editorHostShowsText (shot, zoom, inputLabel)) << zoom;   // "Input"
        EXPECT_TRUE (editorHostShowsText (shot, zoom, limiterLabel)) << zoom; // "Limiter"
        editorHostSettleBeforeClosing();
    }
}
