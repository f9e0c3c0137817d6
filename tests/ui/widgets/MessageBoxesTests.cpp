#include <gtest/gtest.h>

#include "processor/StateTestProduct.h"
#include "processor/ZNAudioProcessorStateKeys.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Screenshots.h"
#include "ui/skins/FlatLookAndFeel.h"
#include "ui/widgets/MessageBoxes.h"

using namespace ZaVoz;

namespace
{
/** Stands in for the product editor behind the pages: a dark surface. */
struct MessageBoxesEditorSurface : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2a3440)); }
};

/** The frame's arrangement for an 800 x 494 editor: the message box and the OpenGL page at
    (150, 97, 500, 300) (the message box without owner, the OpenGL page growing out of the editor)
    and the transient box at (150, 394, 500, 50). */
class MessageBoxesTest : public ::testing::Test
{
protected:
    MessageBoxesTest()
    {
        editor.setSize (800, 494);
        for (juce::Component* c : { (juce::Component*) &messageBox, (juce::Component*) &adHocBox })
            editor.addChildComponent (c);
        adHocBox.setBounds (150, 394, 500, 50);
        switcher.addPage (&messageBox, nullptr, pageBounds);
    }

    ~MessageBoxesTest() override { editor.removeAllChildren(); }

    /** What the frame does with a notice from the processor. */
    void showMessage (const juce::String& text)
    {
        messageBox.addMessage (text);
        if (! switcher.isPageShown (&messageBox))
            switcher.togglePage (&messageBox);
    }

    void clickOk() { messageBox.buttonClicked (&messageBox.getOkButton()); }

    /** The switcher's settling step, 185 ms after a switch, run now. */
    void settle() { switcher.timerCallback(); }

    /** Shown as the user sees it: the switcher's current page and visible once settled. */
    bool boxIsUp() const { return switcher.isPageShown (&messageBox) && messageBox.isVisible(); }

    const juce::Rectangle<int> pageBounds { 150, 97, 500, 300 };
    SharedFlatLookAndFeel lookAndFeel;
    MessageBoxesEditorSurface editor;
    ComponentSwitcher switcher;
    MessageBox messageBox { switcher };
    AdHocMessageBox adHocBox;
};
} // namespace

TEST_F (MessageBoxesTest, threeNoticesAreShownOneAtATimeWithAPauseBetween)
{
    showMessage ("first");
    showMessage ("second"); // waits: does not replace the shown text
    showMessage ("third");
    settle();
    EXPECT_TRUE (boxIsUp());
    EXPECT_EQ (messageBox.getBounds(), pageBounds);
    EXPECT_EQ (messageBox.getCurrentMessage(), "first");
    EXPECT_EQ (messageBox.getNumPendingMessages(), 2);

    for (const juce::String next : { "second", "third" })
    {
        clickOk();
        settle();
        EXPECT_FALSE (boxIsUp()) << next;
        EXPECT_FALSE (messageBox.isVisible()) << next;
        EXPECT_TRUE (messageBox.isPausing()) << next;

        messageBox.timerCallback(); // one second later
        settle();
        EXPECT_TRUE (boxIsUp()) << next;
        EXPECT_FALSE (messageBox.isPausing()) << next;
        EXPECT_EQ (messageBox.getCurrentMessage(), next);
    }

    clickOk();
    settle();
    EXPECT_FALSE (boxIsUp());
    EXPECT_FALSE (messageBox.isPausing());
    EXPECT_EQ (messageBox.getCurrentMessage(), "");

    // Idle again: the next notice comes up at once.
    showMessage ("fourth");
    EXPECT_EQ (messageBox.getCurrentMessage(), "fourth");
    EXPECT_TRUE (switcher.isPageShown (&messageBox));
}

TEST_F (MessageBoxesTest, aNoticeArrivingDuringThePauseIsShownNotLeftHidden)
{
    // Arriving while the page still fades out (before the switcher settles), or once it is gone.
    for (const bool settledFirst : { false, true })
    {
        const juce::String when = settledFirst ? "after the page went" : "while the page fades out";
        showMessage ("A");
        showMessage ("B");
        settle();

        clickOk();
        clickOk(); // a second click on the page on its way out changes nothing
        EXPECT_TRUE (messageBox.isPausing()) << when;
        EXPECT_FALSE (switcher.isPageShown (&messageBox)) << when;
        EXPECT_EQ (messageBox.getNumPendingMessages(), 1) << when;
        if (settledFirst)
            settle();

        showMessage ("C");
        settle();
        EXPECT_TRUE (boxIsUp()) << when;
        EXPECT_FALSE (messageBox.isPausing()) << when;
        EXPECT_EQ (messageBox.getCurrentMessage(), "B") << when; // never the confirmed "A" again
        EXPECT_EQ (messageBox.getNumPendingMessages(), 1) << when;

        clickOk();
        messageBox.timerCallback();
        settle();
        EXPECT_TRUE (boxIsUp()) << when;
        EXPECT_EQ (messageBox.getCurrentMessage(), "C") << when;

        clickOk();
        settle();
        EXPECT_FALSE (boxIsUp()) << when;
        EXPECT_EQ (messageBox.getCurrentMessage(), "") << when;
    }
}

TEST_F (MessageBoxesTest, thePauseEndsOnItsOwnAfterOneSecond)
{
    showMessage ("A");
    showMessage ("B");
    settle();
    clickOk();
    EXPECT_EQ (messageBox.getTimerInterval(), MessageBox::pauseMs);

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return messageBox.getCurrentMessage() == "B"; }, 3000));
    EXPECT_TRUE (switcher.isPageShown (&messageBox));
}

TEST_F (MessageBoxesTest, aClickSendsTheTransientNoticeAwayWithAFadeAndAHiddenBoxOnlyHides)
{
    editor.addToDesktop (0); // isShowing needs a window
    editor.setVisible (true);

    adHocBox.setMessage ("Routing changed: mono in, stereo out");
    adHocBox.setVisible (true);
    ASSERT_TRUE (adHocBox.isShowing());

    adHocBox.mouseDown (TestSupport::mouseEvent (adHocBox, { 10.0f, 10.0f }));
    EXPECT_FALSE (adHocBox.isVisible()); // at once; the proxy fades
    EXPECT_TRUE (adHocBox.getAnimator().isAnimating (&adHocBox));
    EXPECT_EQ (adHocBox.getMessage(), "Routing changed: mono in, stereo out");
    adHocBox.getAnimator().cancelAllAnimations (true);

    adHocBox.fadeOut(); // not showing: no animation
    EXPECT_FALSE (adHocBox.getAnimator().isAnimating());
    EXPECT_FALSE (adHocBox.isVisible());

    editor.removeFromDesktop();
}

TEST_F (MessageBoxesTest, openGLButtonsStoreTheChoiceAndCloseThePage)
{
    juce::TemporaryFile folder;
    TestSupport::StateTestProduct processor (TestSupport::StateTestProduct::Options(), folder.getFile());
    OpenGLDialog page (switcher, &processor);
    editor.addChildComponent (page);
    switcher.addPage (&page, &editor, pageBounds);

    for (const bool use : { true, false, true })
    {
        switcher.togglePage (&page);
        settle();
        ASSERT_TRUE (page.isVisible());

        page.buttonClicked (use ? &page.getUseButton() : &page.getDontUseButton());
        EXPECT_EQ (processor.isOpenGLEnabled(), use);
        EXPECT_EQ (processor.properties->getValue (ZNAudioProcessorStateKeys::openGLEnabled.toString(), {}),
                   use ? "1" : "0");
        EXPECT_FALSE (switcher.isPageShown (&page));
        settle();
        EXPECT_FALSE (page.isVisible());
    }

    editor.removeChildComponent (&page);
}

TEST_F (MessageBoxesTest, screenshotsOfTheThreePagesOverTheEditor)
{
    const juce::Colour surface (0xff2a3440);
    showMessage ("The impulse response could not be read: the file is damaged. The previous impulse "
                 "response is still in use.");
    settle();
    adHocBox.setMessage ("This is a Beta-Version.");
    adHocBox.setVisible (true);

    auto image = TestSupport::saveScreenshot (editor, "MessageBox");
    TestSupport::saveScreenshot (editor, "MessageBox@1.5", 1.5f);

    const auto inside = image.getPixelAt (155, 102);              // the message box, corner, no text
    EXPECT_GT (inside.getBrightness(), 0.88f) << inside.toString(); // translucent white over the surface
    EXPECT_LT (inside.getBrightness(), 0.99f) << inside.toString();
    EXPECT_EQ (image.getPixelAt (150, 200), juce::Colours::black);   // its frame
    EXPECT_EQ (image.getPixelAt (50, 50), surface);                   // the editor around it
    EXPECT_EQ (image.getPixelAt (150, 420), juce::Colours::black);   // the transient box's frame
    EXPECT_GT (image.getPixelAt (155, 398).getBrightness(), 0.88f);

    clickOk();
    settle();
    adHocBox.setVisible (false);

    juce::TemporaryFile folder;
    TestSupport::StateTestProduct processor (TestSupport::StateTestProduct::Options(), folder.getFile());
    OpenGLDialog page (switcher, &processor);
    editor.addChildComponent (page);
    switcher.addPage (&page, &editor, pageBounds);
    switcher.togglePage (&page);
    settle();

    image = TestSupport::saveScreenshot (editor, "OpenGLDialog");
    TestSupport::saveScreenshot (editor, "OpenGLDialog@1.5", 1.5f);
    EXPECT_GT (image.getPixelAt (155, 250).getBrightness(), 0.8f);   // left of the buttons, no text
    EXPECT_EQ (image.getPixelAt (649, 200), juce::Colours::black);   // the page's right frame
    EXPECT_FALSE (messageBox.isVisible());

    editor.removeChildComponent (&page);
}
