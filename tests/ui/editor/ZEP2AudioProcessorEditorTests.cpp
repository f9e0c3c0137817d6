// The product editor: its fixed layout, the stored size it accepts, the limiter lamps, the
// artwork, and how it looks with audio running (screenshots at zoom 1.0 and 1.5).

#include <atomic>
#include <climits>
#include <thread>

#include "impulses/MainDataParameters.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/editor/ProductEditorFixture.h"
#include "ui/skins/SkinColourIds.h"

using namespace ZaVoz;
using EditorTest::Wrapper;
using Led = ZEP2AudioProcessorEditor::MixPanel::LimiterActiveLED;

namespace
{
class ProductEditorTest : public EditorTest::ProductEditorFixture
{
};

class ProductEditorConcurrency : public EditorTest::ProductEditorFixture
{
};

/** The colour a component paints at its centre, alone (no background). */
juce::Colour productEditorTestCentreColour (juce::Component& c)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}
} // namespace

TEST_F (ProductEditorTest, layoutAt800x494WithLampsUnderTheOutputMeterColumns)
{
    struct Case
    {
        int inputs, outputs;
        std::vector<juce::Rectangle<int>> lamps;
    };

    // Two output meters are 32 pixels wide at x 0 and 48 of the array, one is 51 wide at x 16.
    const Case cases[] = {
        { 2, 2, { { 681, 436, 10, 10 }, { 729, 436, 10, 10 } } },
        { 1, 2, { { 706, 436, 10, 10 } } },   // mono in, stereo out: the meters measure one channel
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.inputs) + " in, " + juce::String (c.outputs) + " out";
        processor = std::make_unique<ZEP2AudioProcessor>();
        prepare (c.inputs, c.outputs);
        auto wrapper = openEditor();
        auto& editor = wrapper->getInnerEditor();
        auto& panel = editor.getMixPanel();

        runBlocks (2, 0.1f);
        editor.timerCallback();

        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (800, 494)) << name;
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (800, 494)) << name;
        EXPECT_EQ (panel.getInputLabel().getBounds(), juce::Rectangle<int> (50, 55, 80, 20)) << name;
        EXPECT_EQ (panel.getInputMeters().getBounds(), juce::Rectangle<int> (50, 75, 80, 344)) << name;
        EXPECT_EQ (panel.getOutputLabel().getBounds(), juce::Rectangle<int> (670, 55, 80, 20)) << name;
        EXPECT_EQ (panel.getOutputMeters().getBounds(), juce::Rectangle<int> (670, 75, 80, 344)) << name;
        EXPECT_EQ (panel.getOutputFader().getBounds(), juce::Rectangle<int> (590, 80, 50, 379)) << name;
        EXPECT_EQ (panel.getOutputFader().getFader().getBounds(), juce::Rectangle<int> (0, 0, 50, 359)) << name;
        EXPECT_EQ (panel.getOutputFader().getValueLabel().getBounds(), juce::Rectangle<int> (0, 359, 50, 20)) << name;
        EXPECT_EQ (panel.getLimiterLabel().getBounds(), juce::Rectangle<int> (670, 459, 80, 20)) << name;
        EXPECT_EQ (panel.getInputLabel().getText(), "Input");
        EXPECT_EQ (panel.getLimiterLabel().getText(), "Limiter");

        EXPECT_EQ (panel.getInputMeters().getNumMeters(), c.inputs) << name;
        ASSERT_EQ (panel.getNumLamps(), (int) c.lamps.size()) << name;
        for (int i = 0; i < panel.getNumLamps(); ++i)
            EXPECT_EQ (panel.getLamp (i).getBounds(), c.lamps[(size_t) i]) << name << ", lamp " << i;

        // The panel leaves clicks to its children; the auto-gain toggle is never shown.
        bool panelTakesClicks = true, childrenTakeClicks = false;
        panel.getInterceptsMouseClicks (panelTakesClicks, childrenTakeClicks);
        EXPECT_FALSE (panelTakesClicks);
        EXPECT_TRUE (childrenTakeClicks);
        EXPECT_EQ (panel.getAutoGainToggle().getParentComponent(), nullptr);
        EXPECT_FALSE (panel.getOutputFader().getFader().getFader()->getWantsKeyboardFocus());
    }
}

TEST_F (ProductEditorTest, storedSizeFromADamagedStateIsHeldToTheFixedSize)
{
    const std::pair<int, int> stored[] = { { 800, 494 }, { 5000, -3 }, { 0, 0 }, { 100000, 100000 },
                                           { 801, 493 }, { INT_MIN, INT_MAX }, { 11, 11 } };
    auto* sizeState = processor->getPresetIndepenentState();

    for (const auto& [w, h] : stored)
    {
        sizeState->setInt (ZNAudioProcessorStateKeys::guiWidth, w);
        sizeState->setInt (ZNAudioProcessorStateKeys::guiHeight, h);
        auto wrapper = createEditor();

        EXPECT_EQ (wrapper->getInnerEditor().getBounds(), juce::Rectangle<int> (800, 494)) << w << " x " << h;
        EXPECT_EQ (wrapper->getBounds(), juce::Rectangle<int> (800, 494)) << w << " x " << h;
        EXPECT_EQ (sizeState->getInt (ZNAudioProcessorStateKeys::guiWidth, 0), 800) << w << " x " << h;
        EXPECT_EQ (sizeState->getInt (ZNAudioProcessorStateKeys::guiHeight, 0), 494) << w << " x " << h;
    }
}

TEST_F (ProductEditorTest, lampLightsWhileItsChannelLimitsAndFadesInTenStepsAfter)
{
    Led lamp;
    lamp.setSize (10, 10);
    const auto alpha = [&] { return productEditorTestCentreColour (lamp).getAlpha(); };

    // A flag seen for one tick: full red, then ten 40 ms steps down to nothing.
    lamp.showLimiting (true);
    EXPECT_TRUE (lamp.isLit());
    EXPECT_FALSE (lamp.isTimerRunning());
    EXPECT_EQ (productEditorTestCentreColour (lamp).getARGB(), 0xffff0000u);

    lamp.showLimiting (false);
    EXPECT_FALSE (lamp.isLit());
    EXPECT_TRUE (lamp.isTimerRunning());
    EXPECT_EQ (lamp.getAfterglow(), Led::afterglowSteps);

    for (int step = 1; step <= Led::afterglowSteps; ++step)
    {
        lamp.timerCallback();
        EXPECT_EQ (lamp.getAfterglow(), Led::afterglowSteps - step);
        EXPECT_NEAR (alpha(), 255 * (Led::afterglowSteps - step) / Led::afterglowSteps, 2) << step;
    }
    EXPECT_FALSE (lamp.isTimerRunning());

    // A flag that stays set keeps the lamp full and its fade waiting, even mid-fade.
    lamp.showLimiting (true);
    lamp.showLimiting (false);
    lamp.timerCallback();
    lamp.showLimiting (true);
    lamp.showLimiting (true);
    EXPECT_EQ (lamp.getAfterglow(), Led::afterglowSteps);
    EXPECT_FALSE (lamp.isTimerRunning());
    EXPECT_EQ (alpha(), 255);
}

TEST_F (ProductEditorTest, lampsFollowTheProcessorsLimiterFlagsAndNoMoreThanSixteenAreMade)
{
    prepare (2, 2);
    auto wrapper = openEditor();
    auto& editor = wrapper->getInnerEditor();
    auto& panel = editor.getMixPanel();

    runBlocks (20, 4.0f);   // +12 dBFS: both outputs limit
    ASSERT_TRUE (processor->isLimiterActive (0) && processor->isLimiterActive (1));
    editor.timerCallback();
    ASSERT_EQ (panel.getNumLamps(), 2);
    EXPECT_TRUE (panel.getLamp (0).isLit() && panel.getLamp (1).isLit());

    runBlocks (20, 0.0f);   // 200 ms of silence: the limiters release
    ASSERT_FALSE (processor->isLimiterActive (0) || processor->isLimiterActive (1));
    editor.timerCallback();
    EXPECT_FALSE (panel.getLamp (0).isLit());
    EXPECT_EQ (panel.getLamp (0).getAfterglow(), Led::afterglowSteps);
    EXPECT_TRUE (panel.getLamp (0).isTimerRunning());

    // More output meters than limiters: sixteen lamps. A new count makes the lamps anew.
    panel.getOutputMeters().setNumChannels (20);
    panel.updateLampCount();
    EXPECT_EQ (panel.getNumLamps(), ZEP2AudioProcessorEditor::MixPanel::maxLamps);
    panel.updateLamps();
    panel.getOutputMeters().setNumChannels (2);
    panel.updateLampCount();
    EXPECT_EQ (panel.getNumLamps(), 2);
    EXPECT_EQ (panel.getLamp (1).getBounds(), juce::Rectangle<int> (729, 436, 10, 10));
}

TEST_F (ProductEditorTest, theFrameLiesOverTheContentShowsNoticesAndItsHiddenTopBarCarriesTheKernelWork)
{
    prepare (2, 2);
    auto wrapper = openEditor();
    auto& editor = wrapper->getInnerEditor();
    auto& frame = editor.getFrame();
    auto& busy = frame.getTopBar().getRefreshButton();

    // The top bar is there but never shown.
    EXPECT_EQ (frame.getTopBar().getParentComponent(), &editor);
    EXPECT_FALSE (frame.getTopBar().isVisible());

    // A notice the processor posted before the start-up step appears then, over the meters.
    processor->postMessage ("Impulse file could not be read.");
    frame.timerCallback();
    EXPECT_EQ (frame.getMessageBox().getCurrentMessage(), "Impulse file could not be read.");
    EXPECT_TRUE (frame.getMessageBox().isVisible());
    EXPECT_LT (editor.getIndexOfChildComponent (&editor.getMixPanel()),
               editor.getIndexOfChildComponent (&frame.getMessageBox()));
    runBlocks (10, 4.0f);
    editor.timerCallback();
    TestSupport::pumpMessages (600); // the page's fade-in
    TestSupport::saveScreenshot (*wrapper, "product_editor_notice", 1.0f);

    // The spinner follows the kernel work on even ticks: a change that needs a new kernel keeps
    // work pending until the kernel is built, taken in by the audio and cross-faded.
    const auto evenTick = [&] {
        editor.timerCallback();
        if (editor.getTickCount() % 2 != 0)
            editor.timerCallback();
        return editor.isKernelWorkPending();
    };
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { runBlocks (1, 0.1f); return ! evenTick(); }, 20000));
    EXPECT_FALSE (busy.isVisible());

    processor->getMainData().parameters.setFloat (MainDataParameters::getEndPositionId(), 0.5f);
    // The request may wait for the audio thread's countdown; the cross-fade lasts many blocks.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { runBlocks (1, 0.1f); return evenTick(); }, 5000));
    EXPECT_TRUE (busy.isVisible());

    ASSERT_TRUE (TestSupport::pumpUntil ([&] { runBlocks (4, 0.1f); return ! evenTick(); }, 20000));
    EXPECT_FALSE (busy.isVisible());
}

TEST_F (ProductEditorTest, hiddenEditorOnlyCountsItsTicks)
{
    prepare (2, 2);
    auto wrapper = createEditor();   // never shown
    auto& editor = wrapper->getInnerEditor();

    runBlocks (20, 4.0f);
    for (int i = 0; i < 4; ++i)
        editor.timerCallback();

    EXPECT_EQ (editor.getTickCount(), 4);
    EXPECT_EQ (editor.getMixPanel().getOutputMeters().getNumMeters(), 0);
    EXPECT_EQ (editor.getMixPanel().getNumLamps(), 0);
}

TEST_F (ProductEditorTest, artworkHasItsCanvasesAndAMissingDrawableIsLeftOut)
{
    const auto logo = ZEP2AudioProcessorEditor::createLogo();
    const auto picture = ZEP2AudioProcessorEditor::createPicture();
    auto* logoCanvas = dynamic_cast<juce::DrawableComposite*> (logo.get());
    auto* pictureCanvas = dynamic_cast<juce::DrawableComposite*> (picture.get());
    ASSERT_NE (logoCanvas, nullptr);
    ASSERT_NE (pictureCanvas, nullptr);
    EXPECT_EQ (logoCanvas->getContentArea(), juce::Rectangle<float> (340.458f, 25.75f));
    EXPECT_EQ (pictureCanvas->getContentArea(), juce::Rectangle<float> (819.5f, 636.0f));

    // Painted on transparency: the logo under the picture, the picture in the middle.
    const auto paint = [] (const juce::Drawable* l, const juce::Drawable* p)
    {
        juce::Image image (juce::Image::ARGB, 800, 494, true);
        juce::Graphics g (image);
        ZEP2AudioProcessorEditor::paintHeader (g, { 800, 494 }, l, p, "v1.0.018");
        return image;
    };
    const auto inked = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    };

    const juce::Rectangle<int> logoArea (200, 440, 320, 12), pictureArea (150, 150, 400, 200);
    const auto full = paint (logo.get(), picture.get());
    EXPECT_GT (inked (full, logoArea), 500);
    EXPECT_GT (inked (full, pictureArea), 20000);

    const auto bare = paint (nullptr, nullptr);
    EXPECT_EQ (inked (bare, logoArea), 0);
    EXPECT_EQ (inked (bare, pictureArea), 0);
}

TEST_F (ProductEditorTest, autoGainToggleFollowsTheMainDataAcrossStateRestores)
{
    auto wrapper = createEditor();
    auto& toggle = wrapper->getInnerEditor().getMixPanel().getAutoGainToggle();
    auto& parameters = processor->getMainData().parameters;

    EXPECT_EQ (toggle.getButtonText(), "Autogain 0.00dB");
    EXPECT_FALSE (toggle.getToggleState());

    parameters.setBool (MainDataParameters::getAutoGainId(), true);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return toggle.getToggleState(); }));

    // A restore replaces the tree (and turns auto gain off): the toggle follows the new one.
    juce::MemoryBlock state;
    processor->writeState (state);
    ASSERT_TRUE (processor->readState (state.getData(), (int) state.getSize(), false));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! toggle.getToggleState(); }));
    parameters.setBool (MainDataParameters::getAutoGainId(), true);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return toggle.getToggleState(); }));
}

TEST_F (ProductEditorTest, looksWithAudioRunningAtZoomOneAndOneAndAHalf)
{
    prepare (2, 2);

    for (const char* zoom : { "1", "1.5" })
    {
        storeScaleFactor (zoom);
        auto wrapper = openEditor();
        auto& editor = wrapper->getInnerEditor();
        const float s = wrapper->getContainer().getScale();

        // Hot enough that both outputs limit; the meters show a hold line and a bar in the red.
        runBlocks (30, 4.0f);
        editor.timerCallback();
        ASSERT_TRUE (editor.getMixPanel().getNumLamps() == 2 && editor.getMixPanel().getLamp (0).isLit());

        const auto image = TestSupport::saveScreenshot (*wrapper, "product_editor_zoom_" + juce::String (s, 1), 1.0f);
        ASSERT_EQ (image.getBounds(), wrapper->getLocalBounds());
        const auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * s), (int) (y * s)); };

        EXPECT_EQ (at (5, 5).getARGB(), 0xff000000u) << zoom;          // the skin's surface colour
        EXPECT_EQ (at (686, 441).getARGB(), 0xffff0000u) << zoom;      // lamp 0, lit
        EXPECT_EQ (at (734, 441).getARGB(), 0xffff0000u) << zoom;      // lamp 1, lit
        EXPECT_EQ (at (686, 400).getARGB(), 0xff5fb2dfu) << zoom;      // output meter 0, low in its bar
        EXPECT_EQ (at (66, 400).getARGB(), 0xff5fb2dfu) << zoom;       // input meter 0
    }

    // A skin change repaints the surface in the new colour.
    auto wrapper = openEditor();
    SkinDb skin;
    skin->setColour (SkinColourIds::FlatDesign_Surface_Gradient_1, juce::Colour (0xff102030));
    TestSupport::pumpMessages (50);
    const auto image = wrapper->createComponentSnapshot (wrapper->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff102030u);
    skin->clearColour (SkinColourIds::FlatDesign_Surface_Gradient_1);
}

TEST_F (ProductEditorConcurrency, opensAndClosesWhileAudioParameterChangesAndRestoresRunOnOtherThreads)
{
    prepare (2, 2);
    auto& product = *this;
    auto& processor = *product.processor;
    juce::MemoryBlock state;
    processor.writeState (state);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        while (running)
            product.runBlocks (1, 4.0f);
    });

    for (int round = 0; round < 5; ++round)
    {
        auto wrapper = product.openEditor();
        EXPECT_EQ (processor.getOpenEditorCount(), 1);

        std::thread host ([&] {
            auto& gain = processor.getOutputGainParameter();
            for (int i = 0; i < 100; ++i)
                gain.setValueNotifyingHost ((float) (i % 10) / 10.0f);
            processor.readState (state.getData(), (int) state.getSize(), true);
        });

        // The editor's own timer runs meanwhile and shows the audio.
        auto& panel = wrapper->getInnerEditor().getMixPanel();
        EXPECT_TRUE (TestSupport::pumpUntil ([&] {
            return wrapper->getInnerEditor().getTickCount() > 5 && panel.getNumLamps() == 2
                && panel.getOutputMeters().getMeter (0)->getPeakPosition() > 0.0f;
        }, 20000));
        host.join();
        TestSupport::pumpMessages (50);
        wrapper.reset();
        EXPECT_EQ (processor.getOpenEditorCount(), 0);
        EXPECT_EQ (processor.getProcessOpenEditorCount(), 0);
    }

    running = false;
    audio.join();
}
