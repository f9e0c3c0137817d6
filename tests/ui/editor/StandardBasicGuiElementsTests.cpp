#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/editor/FrameTestEditor.h"

using namespace ZaVoz;

namespace
{
struct EditorFrameTest : public ::testing::Test, public FrameTest::FrameFixture
{
    /** Shown as the user sees it once the switcher has settled. */
    bool messageBoxIsUp()
    {
        frame().getSwitcher().timerCallback();
        return frame().getSwitcher().isPageShown (&frame().getMessageBox()) && frame().getMessageBox().isVisible();
    }

    void clickOk() { frame().getMessageBox().buttonClicked (&frame().getMessageBox().getOkButton()); }
};

/** Notes, as each watched page is deleted, whether the shared look-and-feel is still the
    desktop's default. */
struct EditorFramePageDeletionProbe : public juce::ComponentListener
{
    void componentBeingDeleted (juce::Component& c) override
    {
        lookAndFeelAlive.add (dynamic_cast<FlatLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()) != nullptr);
        c.removeComponentListener (this);
    }

    juce::Array<bool> lookAndFeelAlive;
};
} // namespace

TEST_F (EditorFrameTest, buildsEveryPageHiddenInItsLayerAndLaysThemOutAt800x494)
{
    auto& editor = openEditor();
    auto& f = frame();
    auto& switcher = f.getSwitcher();

    // Children in layer order, none visible.
    const juce::Array<juce::Component*> layers { &f.getTopBar(), &f.getAboutBox(), &f.getPresetPage(),
                                                 &f.getMessageBox(), &f.getAdHocBox(), &f.getOpenGLPage() };
    for (int i = 0; i < layers.size(); ++i)
    {
        EXPECT_EQ (editor.getChildComponent (i), layers[i]) << i;
        EXPECT_FALSE (layers[i]->isVisible()) << i;
    }

    EXPECT_EQ (switcher.findItem (&f.getMessageBox())->bounds, juce::Rectangle<int> (150, 97, 500, 300));
    EXPECT_EQ (switcher.findItem (&f.getOpenGLPage())->bounds, juce::Rectangle<int> (150, 97, 500, 300));
    EXPECT_EQ (switcher.findItem (&f.getAboutBox())->bounds, juce::Rectangle<int> (50, 50, 700, 394));
    EXPECT_EQ (switcher.findItem (&f.getPresetPage())->bounds, juce::Rectangle<int> (0, 0, 800, 494));
    EXPECT_EQ (f.getAdHocBox().getBounds(), juce::Rectangle<int> (150, 394, 500, 50));
    EXPECT_EQ (f.getTopBar().getBounds(), juce::Rectangle<int> (0, 0, 800, 40));

    // Only the message box appears in place; the other pages grow out of the editor.
    EXPECT_EQ (switcher.findItem (&f.getMessageBox())->owner.getComponent(), nullptr);
    for (juce::Component* page : { (juce::Component*) &f.getOpenGLPage(), (juce::Component*) &f.getAboutBox(),
                                   (juce::Component*) &f.getPresetPage() })
        EXPECT_EQ (switcher.findItem (page)->owner.getComponent(), &editor);

    EXPECT_EQ (f.getAboutBox().getFrame(), &f);
    ASSERT_NE (f.getLookAndFeel(), nullptr);
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), f.getLookAndFeel());
    EXPECT_TRUE (f.getLookAndFeel()->getHiddenFileExtensions().contains ("TestPreset"));

    // A smaller editor keeps the boxes 50 pixels from every edge.
    editor.setSize (400, 300);
    EXPECT_EQ (switcher.findItem (&f.getMessageBox())->bounds, juce::Rectangle<int> (50, 50, 300, 200));
    EXPECT_EQ (f.getAdHocBox().getBounds(), juce::Rectangle<int> (50, 200, 300, 50));
}

TEST_F (EditorFrameTest, noticesQueuedBeforeOpeningAppearOneSecondLaterOneAtATimeAfterTheOpenGLNotice)
{
    processor->setOpenGLDisabledAtStartup (true);
    processor->postMessage ("First notice");
    processor->postMessage ("Second notice");

    openEditor();
    auto& box = frame().getMessageBox();

    // Nothing before the start-up step: no subscription, nothing taken from the processor.
    EXPECT_TRUE (frame().isStartupPending());
    EXPECT_EQ (frame().getNumSubscriptions(), 0);
    processor->getMessagesBroadcaster().sendSynchronousChangeMessage();
    EXPECT_FALSE (messageBoxIsUp());

    frame().timerCallback();
    EXPECT_FALSE (frame().isStartupPending());
    EXPECT_FALSE (processor->isOpenGLDisabledAtStartup());
    EXPECT_TRUE (messageBoxIsUp());
    EXPECT_EQ (box.getCurrentMessage(), StandardBasicGuiElements::getOpenGLDisabledNotice());
    EXPECT_EQ (box.getNumPendingMessages(), 2);
    EXPECT_TRUE (processor->takeMessages().isEmpty());

    // "OK": the page goes away for a second, then the next notice comes with it.
    for (const char* next : { "First notice", "Second notice" })
    {
        clickOk();
        EXPECT_FALSE (messageBoxIsUp());
        ASSERT_TRUE (box.isPausing());
        box.timerCallback();
        EXPECT_TRUE (messageBoxIsUp());
        EXPECT_EQ (box.getCurrentMessage(), next);
    }

    clickOk();
    EXPECT_FALSE (messageBoxIsUp());
    EXPECT_EQ (box.getCurrentMessage(), "");

    // Subscribed now: a notice posted later comes up through the change message.
    processor->postMessage ("Third notice");
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return box.getCurrentMessage() == "Third notice"; }));
    EXPECT_TRUE (messageBoxIsUp());
}

TEST_F (EditorFrameTest, theOpenGLNoticeAppearsOnlyWhenTheEditorBaseRaisedTheFlag)
{
    openEditor();
    frame().timerCallback();
    EXPECT_FALSE (messageBoxIsUp());
    EXPECT_EQ (frame().getMessageBox().getCurrentMessage(), "");
    editor.reset();

    // The guard of the first editor of a process: OpenGL enabled, and the last process never marked
    // a proper shutdown.
    auto& file = processor->properties->getPropertiesFile();
    file.setValue ("OpenGLEnabled", true);
    file.setValue ("openGLShutdownProperly", juce::String());
    openEditor();
    EXPECT_FALSE (processor->isOpenGLEnabled());
    frame().timerCallback();
    EXPECT_TRUE (messageBoxIsUp());
    EXPECT_EQ (frame().getMessageBox().getCurrentMessage(), StandardBasicGuiElements::getOpenGLDisabledNotice());
    EXPECT_FALSE (processor->isOpenGLDisabledAtStartup());
}

TEST_F (EditorFrameTest, threeTransientNoticesFollowEachOtherThenTheBoxFadesOut)
{
    for (const char* text : { "One", "Two", "Three" })
        processor->postAdHocMessage (text);

    openEditor();
    auto& box = frame().getAdHocBox();
    frame().timerCallback();

    // The first opens the box for 1.5 s, each further one follows for 1 s.
    struct Step { const char* text; int delayMs; };
    for (auto step : { Step { "One", 1500 }, Step { "Two", 1000 }, Step { "Three", 1000 } })
    {
        EXPECT_TRUE (box.isVisible()) << step.text;
        EXPECT_EQ (box.getMessage(), step.text);
        ASSERT_TRUE (frame().isAdHocStepPending()) << step.text;
        EXPECT_EQ (frame().getAdHocStepDelay(), step.delayMs) << step.text;
        frame().runAdHocStep();
    }

    EXPECT_FALSE (box.isVisible());
    EXPECT_FALSE (frame().isAdHocStepPending());
    EXPECT_TRUE (box.getAnimator().isAnimating()); // the proxy's fade

    // A notice posted while another is shown waits for that one's time to end.
    processor->postAdHocMessage ("Four");
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return box.getMessage() == "Four"; }));
    EXPECT_EQ (frame().getAdHocStepDelay(), 1500);
    processor->postAdHocMessage ("Five");
    TestSupport::pumpMessages (50);
    EXPECT_EQ (box.getMessage(), "Four");
    frame().runAdHocStep();
    EXPECT_EQ (box.getMessage(), "Five");
    EXPECT_EQ (frame().getAdHocStepDelay(), 1000);
}

TEST_F (EditorFrameTest, anEditorClosedWithinOneSecondLeavesNothingBehind)
{
    processor->setOpenGLDisabledAtStartup (true);
    processor->postMessage ("Waiting");
    processor->postAdHocMessage ("Transient");

    openEditor();
    EditorFramePageDeletionProbe probe;
    for (juce::Component* page : { (juce::Component*) &frame().getMessageBox(), (juce::Component*) &frame().getAboutBox(),
                                   (juce::Component*) &frame().getPresetPage(), (juce::Component*) &frame().getTopBar() })
        page->addComponentListener (&probe);
    editor.reset();

    // The pages went while the shared look-and-feel was still there.
    EXPECT_EQ (probe.lookAndFeelAlive, juce::Array<bool> ({ true, true, true, true }));

    // Nothing listens any more (a dangling listener would be called here) and nothing was taken.
    processor->getMessagesBroadcaster().sendSynchronousChangeMessage();
    processor->getAdHocMessagesBroadcaster().sendSynchronousChangeMessage();
    processor->getActivePresetBroadcaster().sendSynchronousChangeMessage();
    processor->getViewFlagsBroadcaster().sendSynchronousChangeMessage();
    EXPECT_TRUE (processor->isOpenGLDisabledAtStartup());
    EXPECT_EQ (processor->takeMessages(), juce::StringArray ("Waiting"));
    EXPECT_EQ (processor->popAdHocMessage(), "Transient");
    EXPECT_EQ (processor->getOpenEditorCount(), 0);

    // The shared look-and-feel went with the last frame.
    EXPECT_EQ (dynamic_cast<FlatLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr);

    // The next editor still shows what the first one never got to.
    processor->postMessage ("Waiting");
    openEditor();
    frame().timerCallback();
    EXPECT_EQ (frame().getMessageBox().getCurrentMessage(), StandardBasicGuiElements::getOpenGLDisabledNotice());
    EXPECT_EQ (frame().getMessageBox().getNumPendingMessages(), 1);
}

TEST_F (EditorFrameTest, screenshotsOfTheFrameWithTopBarAboutBoxAndMessageBox)
{
    auto& editor = openEditor();
    auto& f = frame();
    processor->setActivePreset ("Dark Room.TestPreset");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return f.getTopBar().getPresetsButton().getButtonText() == "Dark Room"; }));

    // The product never shows the bar; shown here so that it can be judged.
    f.getTopBar().setVisible (true);
    auto image = TestSupport::saveScreenshot (editor, "EditorFrameTopBar");
    TestSupport::saveScreenshot (editor, "EditorFrameTopBar@1.5", 1.5f);

    const auto top = skin->getColour (SkinColourIds::FlatDesign_Top_Gradient_1, {});
    const auto bottom = skin->getColour (SkinColourIds::FlatDesign_Top_Gradient_2, {});
    const auto atTop = image.getPixelAt (300, 0), atBottom = image.getPixelAt (300, 37);
    EXPECT_LT (std::abs (atTop.getRed() - top.getRed()) + std::abs (atTop.getBlue() - top.getBlue()), 12) << atTop.toString();
    EXPECT_LT (std::abs (atBottom.getRed() - bottom.getRed()) + std::abs (atBottom.getBlue() - bottom.getBlue()), 12)
        << atBottom.toString();
    EXPECT_EQ (image.getPixelAt (300, 39), skin->getColour (SkinColourIds::FlatDesign_Top_Bottom_Line, {}));

    // The about box, reached by a click into the title.
    f.getSwitcher().togglePage (&f.getAboutBox());
    f.getSwitcher().timerCallback();
    image = TestSupport::saveScreenshot (editor, "EditorFrameAboutBox");
    TestSupport::saveScreenshot (editor, "EditorFrameAboutBox@1.5", 1.5f);
    EXPECT_EQ (f.getAboutBox().getBounds(), juce::Rectangle<int> (50, 50, 700, 394));
    EXPECT_EQ (image.getPixelAt (50, 300), image.getPixelAt (749, 300)); // the box's frame, both sides
    EXPECT_GT (image.getPixelAt (60, 60).getBlue(), 200);                 // blue gradient, no text there

    // A notice replaces the about box.
    f.getTopBar().setVisible (false);
    f.showMessage ("The impulse response could not be read: the file is damaged. The previous impulse response "
                   "is still in use.");
    f.getSwitcher().timerCallback();
    EXPECT_FALSE (f.getAboutBox().isVisible());
    image = TestSupport::saveScreenshot (editor, "EditorFrameMessageBox");
    TestSupport::saveScreenshot (editor, "EditorFrameMessageBox@1.5", 1.5f);
    EXPECT_EQ (image.getPixelAt (150, 200), juce::Colours::black);        // the box's frame
    EXPECT_GT (image.getPixelAt (155, 102).getBrightness(), 0.85f);       // translucent white, no text
}
