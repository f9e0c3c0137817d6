/*
 * Tests ComponentSwitcher, which shows one registered page at a time inside an editor-sized
 * parent. Toggling a page starts an animator move from the page's hidden position to its
 * registered bounds while it fades in, and sends the previous page towards its own hidden
 * position. The hidden position is the owner's bounds, or for a page without an owner its bounds
 * moved up to y 0. timerCallback settles a switch: pages that are not current are hidden, and the
 * current page snaps to its bounds at full alpha. Most tests call timerCallback directly instead
 * of waiting, and some also cover pages detached into desktop windows.
 */
#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "ui/widgets/ComponentSwitcher.h"

using ZaVoz::ComponentSwitcher;

namespace
{
/** An editor-sized parent with two pages registered as the frame registers them: the about box
    grows out of the editor (its owner), the message box has no owner. */
struct SwitcherFixture : public ::testing::Test, private juce::ChangeListener
{
    // Both pages start as hidden children of the editor and are registered with empty bounds, then
    // given their real bounds through setPageBounds. Only the about page has an owner, so the two
    // pages take the two different hidden positions.
    SwitcherFixture()
    {
        editor.setBounds (0, 0, 800, 494);
        editor.addChildComponent (aboutPage);
        editor.addChildComponent (messagePage);
        switcher.addPage (&messagePage, nullptr, {});
        switcher.addPage (&aboutPage, &editor, {});
        switcher.setPageBounds (&aboutPage, aboutBounds);
        switcher.setPageBounds (&messagePage, messageBounds);
        switcher.addChangeListener (this);
    }

    // The listener is removed in the destructor body, which runs before the switcher member is
    // destroyed.
    ~SwitcherFixture() override { switcher.removeChangeListener (this); }

    // Change messages arrive through the message loop, so tests pump it before reading this count.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }

    /** Opens a page and lets its switch settle. */
    void showSettled (juce::Component& page)
    {
        // Calling the timer callback by hand finishes the switch at once, so the test does not
        // wait for the timer.
        switcher.togglePage (&page);
        switcher.timerCallback();
    }

    // Checks where the animator is sending the page without running the animation; the result is
    // false once the page has settled, because it is no longer animating.
    bool animatesTo (juce::Component& page, juce::Rectangle<int> target)
    {
        return switcher.getAnimator().isAnimating (&page)
               && switcher.getAnimator().getComponentDestination (&page) == target;
    }

    // Centred in the 800 x 494 editor: (800 - 700) / 2 = 50 and (494 - 394) / 2 = 50.
    const juce::Rectangle<int> aboutBounds { 50, 50, 700, 394 };
    // Centred as well: (800 - 500) / 2 = 150 and (494 - 300) / 2 = 97.
    const juce::Rectangle<int> messageBounds { 150, 97, 500, 300 };
    juce::Component editor, aboutPage, messagePage;
    ComponentSwitcher switcher;
    int changeMessages = 0;
};
} // namespace

TEST_F (SwitcherFixture, switchingPagesFadesTheOldOneOutWhileTheNewOneSlidesInThenSettles)
{
    showSettled (aboutPage);
    ASSERT_TRUE (switcher.isPageShown (&aboutPage));

    // The about page is settled, so this toggle switches pages instead of closing one.
    switcher.togglePage (&messagePage);

    // The old page heads for its hidden position (its owner's bounds) while fading away.
    EXPECT_TRUE (animatesTo (aboutPage, editor.getBounds()));
    // The new page starts invisible-but-shown at its hidden position: without an owner, its
    // bounds moved up to the top edge.
    EXPECT_TRUE (messagePage.isVisible());
    EXPECT_EQ (messagePage.getAlpha(), 0.0f);
    // Hidden position for a page without an owner: (150, 97, 500, 300) becomes (150, 0, 500, 300).
    EXPECT_EQ (messagePage.getBounds(), messageBounds.withY (0));
    EXPECT_TRUE (animatesTo (messagePage, messageBounds));
    EXPECT_TRUE (switcher.isPageShown (&messagePage));
    EXPECT_FALSE (switcher.isPageShown (&aboutPage));
    EXPECT_TRUE (switcher.isSettling());

    // Settling ends both animations at once and hides the page that is no longer current.
    switcher.timerCallback();

    EXPECT_FALSE (switcher.isSettling());
    EXPECT_FALSE (switcher.getAnimator().isAnimating());
    EXPECT_FALSE (aboutPage.isVisible());
    EXPECT_TRUE (messagePage.isVisible());
    EXPECT_EQ (messagePage.getBounds(), messageBounds);
    EXPECT_EQ (messagePage.getAlpha(), 1.0f);

    // The switch has already been broadcast by now, but the count only rises once the message loop
    // delivers it.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return changeMessages > 0; }));
}

TEST_F (SwitcherFixture, theTimerSettlesASwitchOnItsOwn)
{
    // No manual tick here: the switcher's own timer has to end the switch within the 2000 ms
    // limit.
    switcher.togglePage (&aboutPage);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! switcher.isSettling(); }, 2000));
    EXPECT_EQ (aboutPage.getBounds(), aboutBounds);
    EXPECT_EQ (aboutPage.getAlpha(), 1.0f);
    EXPECT_TRUE (aboutPage.isVisible());
}

TEST_F (SwitcherFixture, closingAnOwnedPageAnimatesItIntoItsOwnerButAPageWithoutOwnerJustDisappearsAtTheTick)
{
    showSettled (aboutPage);
    switcher.togglePage (&aboutPage);
    EXPECT_TRUE (animatesTo (aboutPage, editor.getBounds()));
    // The current page is cleared as soon as the close starts, not when the animation ends.
    EXPECT_EQ (switcher.getCurrentPage(), nullptr);
    switcher.timerCallback();
    EXPECT_FALSE (aboutPage.isVisible());

    showSettled (messagePage);
    switcher.togglePage (&messagePage);
    // A page without an owner is not animated on close; it stays visible until the next tick hides
    // it.
    EXPECT_FALSE (switcher.getAnimator().isAnimating (&messagePage));
    EXPECT_TRUE (messagePage.isVisible());
    switcher.timerCallback();
    EXPECT_FALSE (messagePage.isVisible());
    EXPECT_EQ (switcher.getCurrentPage(), nullptr);

    // Null (the close button) sends whatever is shown off towards its hidden position.
    showSettled (messagePage);
    // A null toggle does animate the page without an owner, towards y 0, unlike toggling that page
    // itself.
    switcher.togglePage (nullptr);
    EXPECT_TRUE (animatesTo (messagePage, messageBounds.withY (0)));
    switcher.timerCallback();
    EXPECT_FALSE (messagePage.isVisible());
    EXPECT_EQ (switcher.getCurrentPage(), nullptr);
}

TEST_F (SwitcherFixture, togglingTheShownPageTwiceBringsItBackFromItsHiddenPosition)
{
    showSettled (messagePage);

    // The first toggle closes the page and the second opens it again, so it starts over from alpha
    // 0 at its hidden position instead of staying where it was.
    switcher.togglePage (&messagePage);
    switcher.togglePage (&messagePage);

    EXPECT_TRUE (switcher.isPageShown (&messagePage));
    EXPECT_EQ (messagePage.getAlpha(), 0.0f);
    EXPECT_EQ (messagePage.getBounds(), messageBounds.withY (0));
    EXPECT_TRUE (animatesTo (messagePage, messageBounds));

    switcher.timerCallback();
    EXPECT_TRUE (messagePage.isVisible());
    EXPECT_EQ (messagePage.getBounds(), messageBounds);
    EXPECT_EQ (messagePage.getAlpha(), 1.0f);
}

TEST_F (SwitcherFixture, newBoundsMoveTheShownPageAtOnceAndAnotherPageOnlyAtItsNextOpening)
{
    showSettled (aboutPage);
    const juce::Rectangle<int> moved { 40, 40, 600, 300 }, other { 10, 20, 300, 200 };

    // The shown page takes its new bounds immediately, while the message page only stores them and
    // keeps its empty bounds until it is opened.
    switcher.setPageBounds (&aboutPage, moved);
    switcher.setPageBounds (&messagePage, other);
    EXPECT_EQ (aboutPage.getBounds(), moved);
    EXPECT_EQ (messagePage.getBounds(), juce::Rectangle<int>());

    showSettled (messagePage);
    EXPECT_EQ (messagePage.getBounds(), other);
}

TEST_F (SwitcherFixture, unknownAndDeletedPagesAreSkipped)
{
    // A component that was never registered becomes the current page without being shown; the
    // settling step hides every registered page.
    showSettled (aboutPage);
    juce::Component stranger;
    // The stranger is not registered, so it becomes current without being made visible.
    switcher.togglePage (&stranger);
    EXPECT_TRUE (switcher.isPageShown (&stranger));
    EXPECT_FALSE (stranger.isVisible());
    switcher.timerCallback();
    EXPECT_FALSE (aboutPage.isVisible());
    EXPECT_FALSE (messagePage.isVisible());

    // A page deleted while shown (or while animating) counts as none.
    auto transient = std::make_unique<juce::Component>();
    editor.addChildComponent (*transient);
    switcher.addPage (transient.get(), &editor, { 0, 0, 100, 100 });
    switcher.togglePage (transient.get());
    // The page is deleted while its switch is still open; the switcher reports no current page,
    // and the following tick still returns normally.
    transient.reset();
    EXPECT_EQ (switcher.getCurrentPage(), nullptr);
    switcher.timerCallback();

    showSettled (messagePage);
    EXPECT_TRUE (messagePage.isVisible());
}

TEST_F (SwitcherFixture, aPageWithButtonsCanBeDetachedIntoItsOwnWindowAndComesBackWhenItCloses)
{
    editor.setVisible (true);
    switcher.setPageShowsButtons (&messagePage, true);
    showSettled (messagePage);

    auto& close = switcher.getCloseButton();
    auto& detach = switcher.getDetachButton();
    ASSERT_EQ (close.getParentComponent(), &messagePage);
    ASSERT_EQ (detach.getParentComponent(), &messagePage);
    // Buttons sit in the top right corner of the 500 wide page: 500 - 15 - 5 = 480 for close, and
    // 480 - 15 = 465 for detach.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (480, 5, 15, 15));
    EXPECT_EQ (detach.getBounds(), juce::Rectangle<int> (465, 5, 15, 15));
    EXPECT_TRUE (close.isVisible() && detach.isVisible());

    // Another page without buttons takes them off the page.
    showSettled (aboutPage);
    EXPECT_EQ (close.getParentComponent(), nullptr);
    showSettled (messagePage);

    // Detaching moves the page into a desktop window at full alpha, takes the buttons off it and
    // leaves the switcher with no current page.
    switcher.buttonClicked (&detach);

    auto* item = switcher.findItem (&messagePage);
    ASSERT_NE (item, nullptr);
    ASSERT_NE (item->externalWindow, nullptr);
    auto* window = item->externalWindow.get();
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isParentOf (&messagePage));
    EXPECT_TRUE (messagePage.isShowing());
    EXPECT_EQ (messagePage.getAlpha(), 1.0f);
    EXPECT_EQ (close.getParentComponent(), nullptr);
    EXPECT_EQ (switcher.getCurrentPage(), nullptr);

    // While detached, toggling the page only brings its window forward; other switches leave it.
    switcher.togglePage (&messagePage);
    EXPECT_EQ (switcher.getCurrentPage(), nullptr);
    showSettled (aboutPage);
    EXPECT_TRUE (window->isParentOf (&messagePage));
    EXPECT_TRUE (messagePage.isVisible());

    window->closeButtonPressed();
    // The window is removed asynchronously after its close button is pressed, so the test pumps
    // until the item's pointer is null.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return item->externalWindow == nullptr; }));
    EXPECT_EQ (messagePage.getParentComponent(), &editor);
    EXPECT_FALSE (messagePage.isVisible());

    // Back in the editor it switches like any page.
    showSettled (messagePage);
    EXPECT_TRUE (messagePage.isVisible());
    EXPECT_EQ (messagePage.getBounds(), messageBounds);
}

// A switcher that still holds a detached page must, when destroyed, remove the extra desktop
// window and return the page hidden to its parent.
TEST (ComponentSwitcher, destroyingTheSwitcherReturnsADetachedPageToItsParent)
{
    juce::Component editor, page;
    editor.setBounds (0, 0, 400, 300);
    editor.setVisible (true);
    editor.addChildComponent (page);
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();

    {
        ComponentSwitcher switcher;
        switcher.addPage (&page, nullptr, { 20, 20, 200, 100 });
        switcher.setPageShowsButtons (&page, true);
        switcher.togglePage (&page);
        switcher.timerCallback();
        switcher.buttonClicked (&switcher.getDetachButton());
        ASSERT_NE (switcher.findItem (&page)->externalWindow, nullptr);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1);
    }

    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    EXPECT_EQ (page.getParentComponent(), &editor);
    EXPECT_FALSE (page.isVisible());
}
