/*
 * Tests the about box's update check with a fake server whose fetch blocks until the test releases
 * it, and a default look-and-feel that records every alert window made. They also test how the box
 * behaves as a page of a component switcher, and how it looks. The fixture installs the recording
 * look-and-feel before building the box. Its teardown releases any blocked fetch, destroys the box
 * and closes leftover modal alerts before restoring the default look-and-feel. Tests start the
 * check by calling buttonClicked directly, then pump messages until the server or the alerts reach
 * the expected state.
 */
#include <gtest/gtest.h>

#include "processor/TestProductProcessor.h"
#include "support/MessageLoop.h"
#include "support/ModalAlert.h"
#include "support/Screenshots.h"
#include "ui/editor/AboutBox.h"
#include "ui/widgets/ComponentSwitcher.h"

using namespace ZaVoz;

namespace
{
/** The product's identity, on the minimal test product. */
struct AboutTestProcessor : public TestSupport::TestProductProcessor
{
    // The identifier and version are what the first test builds its expected request URL from.
    juce::Identifier getPluginIdentifier() const override { return "ZEP2Processor"; }
    juce::String getVersionString() const override { return "1.0.018"; }
};

/** Stands in for the network: each fetch waits until the test releases it (or the check cancels
    it) and then gives the prepared answer. */
struct AboutFakeServer
{
    // One is made per started check; fetch records its thread and URL, then blocks on the server's
    // event for up to 10 s.
    struct Request : public UpdateRequest
    {
        explicit Request (AboutFakeServer& s) : server (s) {}

        juce::String fetch (const juce::URL& url) override
        {
            server.fetchedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            server.fetchedUrl = url.toString (true);
            // waiting is set before fetching, so once the test sees fetching, a cancel finds
            // waiting true and signals.
            waiting = true;
            server.fetching = true;
            // The event resets itself after each wait it ends, so one signal releases one fetch;
            // the timeout keeps a missing signal from hanging the test.
            server.release.wait (10000);
            waiting = false;
            return server.answer;
        }

        void cancel() override
        {
            // Only a fetch in progress is cancelled: a signal sent when nothing waits would stay
            // pending and let the next fetch pass at once.
            if (waiting)
            {
                server.cancelled = true;
                server.release.signal();
            }
        }

        AboutFakeServer& server;
        std::atomic<bool> waiting { false };
    };

    UpdateCheckConnections connections()
    {
        UpdateCheckConnections c;
        // Counting made requests lets a test prove that a second click during a check makes none.
        c.makeRequest = [this] { ++requestsMade; return std::make_unique<Request> (*this); };
        c.openInBrowser = [this] (const juce::URL& url) { opened.add (url.toString (true)); };
        return c;
    }

    juce::String answer;
    juce::WaitableEvent release;
    // fetchedOnMessageThread starts true, so a fetch that never ran cannot pass the check that it
    // ran off the message thread.
    std::atomic<bool> fetching { false }, cancelled { false }, fetchedOnMessageThread { true };
    juce::String fetchedUrl; // written by the request thread before `fetching`
    int requestsMade = 0;
    juce::StringArray opened;
};

/** Records what every alert window is made with; alert windows of the about box (and the busy
    window, through the default look-and-feel) come from here. */
struct AboutRecordingLookAndFeel : public juce::LookAndFeel_V4
{
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType icon,
                                          int numButtons, juce::Component* associated) override
    {
        juce::StringArray buttons { button1, button2, button3 };
        // Drops the unused buttons, so a two-button alert records "Yes,No" and the busy window,
        // with none, records an empty list.
        buttons.removeRange (numButtons, 3);
        // Indexed by the enum value, in the order of MessageBoxIconType.
        const char* iconNames[] = { "no icon", "question", "warning", "info" };
        alerts.add (title + "|" + message + "|" + buttons.joinIntoString (",") + "|" + iconNames[(int) icon]);
        return LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, icon, numButtons, associated);
    }

    juce::StringArray alerts;
};

struct AboutBoxFixture : public ::testing::Test
{
    AboutBoxFixture()
    {
        // Set before the box exists, so its busy window and alerts are made through the recording
        // look-and-feel.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        about = std::make_unique<AboutBox> (&switcher, &title, &processor, nullptr);
        about->setConnections (server.connections());
        about->setBounds (0, 0, 700, 394);
    }

    ~AboutBoxFixture() override
    {
        // Releases a fetch that may still be blocked, so no request thread is left waiting while
        // the box goes.
        server.release.signal();
        about.reset();
        // Pumping after each exit lets the alert's removal be delivered before the next one is
        // looked for.
        while (auto* alert = TestSupport::modalAlert())
        {
            alert->exitModalState (0);
            TestSupport::pumpMessages (20);
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void clickUpdate() { about->buttonClicked (&about->getUpdateButton()); }

    // Declared first, so it is destroyed after every component that may still use it.
    AboutRecordingLookAndFeel lookAndFeel;
    AboutTestProcessor processor;
    ComponentSwitcher switcher;
    juce::DrawableText title;
    AboutFakeServer server;
    // Declared last, so the box goes before the switcher, title, processor and server it was
    // given.
    std::unique_ptr<AboutBox> about;
};
} // namespace

TEST_F (AboutBoxFixture, theCheckAsksOffTheMessageThreadBehindABusyWindowAndShowsTheOutcome)
{
    struct Case
    {
        const char* answer;
        const char* alert;          // title|message|buttons|icon, empty when none
        const char* buttonToClick;
        bool opensRequest;
    };

    // An answer containing newUpdate anywhere offers the download, "junk" shows no outcome alert,
    // and an empty answer reports no connection.
    const Case cases[] = {
        { "", "Update Check|Could not connect to server.|OK|info", "OK", false },
        { "noUpdate", "Update Check|No updates available. Your software is up-to-date.|OK|info", "OK", false },
        { "x newUpdate x", "New Update available.|Download now?|Yes,No|question", "No", false },
        { "newUpdate", "New Update available.|Download now?|Yes,No|question", "Yes", true },
        { "junk", "", nullptr, false },
    };

    EXPECT_EQ (server.requestsMade, 0); // nothing reaches out before the click

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        server.answer = c.answer;
        // Without this reset the previous case's flag would end the wait below at once.
        server.fetching = false;
        server.opened.clear();
        lookAndFeel.alerts.clear();

        clickUpdate();
        ASSERT_NE (about->getUpdateCheck(), nullptr);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return server.fetching.load(); }));
        EXPECT_FALSE (server.fetchedOnMessageThread);

        // While the request waits, the busy window shows and a second click starts nothing.
        auto* busy = about->getUpdateCheck()->getBusyWindow();
        ASSERT_NE (busy, nullptr);
        EXPECT_TRUE (busy->getWindow()->isShowing());
        // The first window made is the busy window: no message, no buttons, no icon.
        EXPECT_EQ (lookAndFeel.alerts[0], "Check for Updates...|||no icon");
        const auto requests = server.requestsMade;
        clickUpdate();
        EXPECT_EQ (server.requestsMade, requests);

        // Wakes the blocked fetch so the check can finish with the prepared answer.
        server.release.signal();
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return about->getUpdateCheck()->isFinished(); }));
        EXPECT_EQ (about->getUpdateCheck()->getBusyWindow(), nullptr);
        // The URL is built from the test processor's identifier and version, with an empty third
        // argument.
        EXPECT_EQ (server.fetchedUrl, UpdateCheckInfo ("ZEP2Processor", "1.0.018", "").getRequestUrl().toString (true));

        // For an unrecognised answer only the busy window was ever made.
        if (c.buttonToClick == nullptr)
        {
            TestSupport::pumpMessages (50);
            EXPECT_EQ (TestSupport::modalAlert(), nullptr);
            EXPECT_EQ (lookAndFeel.alerts.size(), 1);
            continue;
        }

        auto* alert = TestSupport::modalAlert();
        ASSERT_NE (alert, nullptr);
        // The second window made is the outcome alert.
        EXPECT_EQ (lookAndFeel.alerts[1], c.alert);
        alert->triggerButtonClick (c.buttonToClick);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return TestSupport::modalAlert() == nullptr; }));
        // Further pumping delivers the button's callback, which may open the browser.
        TestSupport::pumpMessages (20);

        // Only "Yes" on an update opens a URL, the same one the check fetched.
        if (c.opensRequest)
            EXPECT_EQ (server.opened, juce::StringArray (server.fetchedUrl));
        else
            EXPECT_TRUE (server.opened.isEmpty());
    }
}

TEST_F (AboutBoxFixture, closingTheBoxClosesItsOpenOutcomeAlert)
{
    // An alert keeps a plain pointer to the box it is centred on, so it must not outlive it.
    server.answer = "noUpdate";
    clickUpdate();
    server.release.signal();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return TestSupport::modalAlert() != nullptr; }));
    // The alert showing is the one the check keeps as its outcome window.
    EXPECT_EQ (about->getUpdateCheck()->getOutcomeWindow(), TestSupport::modalAlert());

    // Destroying the box must close that alert, since the alert points at the box.
    about.reset();
    TestSupport::pumpMessages (20);
    EXPECT_EQ (TestSupport::modalAlert(), nullptr);
}

TEST_F (AboutBoxFixture, closingTheBoxCancelsARunningCheckAndShowsNothing)
{
    server.answer = "newUpdate";
    clickUpdate();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return server.fetching.load(); }));

    // The fetch is still blocked here, so destroying the box calls cancel, which signals the
    // release.
    about.reset();
    // True only if cancel ran while the fetch was waiting.
    EXPECT_TRUE (server.cancelled);
    TestSupport::pumpMessages (50);
    EXPECT_EQ (TestSupport::modalAlert(), nullptr);
    EXPECT_EQ (lookAndFeel.alerts.size(), 1); // the busy window only, gone with the box
    // No alert window of any kind is left on the desktop.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)), nullptr);
}

TEST_F (AboutBoxFixture, clicksOnTheBoxCloseItsPageAndClicksOnItsButtonsDoNot)
{
    // The box as the frame has it: a page of the editor, registered with the editor as owner.
    juce::Component editor;
    editor.setBounds (0, 0, 800, 494);
    editor.addChildComponent (*about);
    // The page is placed at 50, 50 in the 800 x 494 editor, in its own 700 x 394 size.
    switcher.addPage (about.get(), &editor, { 50, 50, 700, 394 });
    editor.addToDesktop (0);
    editor.setVisible (true);
    switcher.togglePage (about.get());
    // Calling timerCallback directly steps the switcher without waiting for its timer.
    switcher.timerCallback();
    ASSERT_TRUE (about->isShowing());

    // Press and release 20 ms apart through the editor's peer, so hit testing picks the child
    // under the point, as with a real click.
    auto click = [&editor] (juce::Point<int> position)
    {
        auto* peer = editor.getPeer();
        const auto time = juce::Time::currentTimeMillis();
        const auto at = position.toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::noModifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 20);
    };

    // The web button opens the maker's site, and the page stays.
    click (about->getWebButton().getScreenBounds().getCentre() - editor.getScreenPosition());
    EXPECT_EQ (server.opened, juce::StringArray (MakerAddresses::webSite));
    EXPECT_TRUE (switcher.isPageShown (about.get()));

    // The background sends the page away.
    click (about->getBounds().getTopLeft() + juce::Point<int> (20, 20));
    // The page counts as hidden at once; it becomes invisible only on the switcher's next timer
    // step.
    EXPECT_FALSE (switcher.isPageShown (about.get()));
    switcher.timerCallback();
    EXPECT_FALSE (about->isVisible());

    // The box belongs to the fixture and outlives this local editor, so it must leave the editor's
    // children first.
    editor.removeFromDesktop();
    editor.removeChildComponent (about.get());
}

TEST_F (AboutBoxFixture, looksLikeABlueGradientPageWithTitleTextAndTwoButtons)
{
    title.setText ("ZEP2 Processor");
    title.setColour (juce::Colours::white);
    title.setFont (juce::Font (40.0f, juce::Font::bold), true);
    title.setBoundingBox (juce::Parallelogram<float> ({ 0.0f, 0.0f, 320.0f, 60.0f }));
    // Laid out again so the layout uses the title just set.
    about->resized();

    // Both 350-wide buttons are centred in the 700-wide box: (700 - 350) / 2 = 175.
    EXPECT_EQ (about->getUpdateButton().getBounds(), juce::Rectangle<int> (175, 283, 350, 36));
    EXPECT_EQ (about->getWebButton().getBounds(), juce::Rectangle<int> (175, 332, 350, 36));
    EXPECT_TRUE (about->getText().startsWith ("v1.0.018 R"));
    EXPECT_TRUE (about->getText().contains ("\nby Velmora\n"));

    for (const float scale : { 1.0f, 1.5f })
    {
        const auto image = TestSupport::saveScreenshot (*about, "about-box-" + juce::String (scale, 1), scale);
        // The height scales with the snapshot: 394 at 1.0 and 591 at 1.5.
        const int h = image.getHeight();

        // A tolerance of 3 per channel allows for rounding where the gradient is drawn and scaled.
        auto near = [] (juce::Colour actual, juce::uint32 expected)
        {
            const juce::Colour e (expected);
            return std::abs (actual.getRed() - e.getRed()) <= 3 && std::abs (actual.getGreen() - e.getGreen()) <= 3
                   && std::abs (actual.getBlue() - e.getBlue()) <= 3 && std::abs (actual.getAlpha() - e.getAlpha()) <= 3;
        };

        // Corners away from the text: the gradient's two ends.
        EXPECT_TRUE (near (image.getPixelAt (6, 4), AboutBox::gradientTopArgb)) << image.getPixelAt (6, 4).toDisplayString (true);
        // Three rows above the bottom edge at either scale, below the text and the buttons.
        EXPECT_TRUE (near (image.getPixelAt (6, h - 3), AboutBox::gradientBottomArgb))
            << image.getPixelAt (6, h - 3).toDisplayString (true);
    }
}
