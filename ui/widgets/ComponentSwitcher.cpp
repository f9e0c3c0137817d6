/*
 * Switches overlay pages that live inside other components. togglePage records the new page,
 * starts slide-and-fade animations on the real components, and restarts a one-shot timer. The
 * timer's settling step finishes every animation, then updateVisibility sets each page's final
 * visibility and bounds and moves the shared close and detach buttons onto the shown page. The
 * detach button hands the shown page to an ExternalWindow, which reparents it. Closing that window
 * broadcasts a change, the switcher deletes the window, and the window's destructor puts the page
 * back, hidden.
 */
#include "ui/widgets/ComponentSwitcher.h"

namespace ZaVoz
{
//==============================================================================
ComponentSwitcher::ExternalWindow::ExternalWindow (ComponentSwitcher& owner, juce::Component& page)
    : juce::DocumentWindow ({}, juce::Colour (0xffe7e7e7), juce::DocumentWindow::closeButton, true),
      pageParent (page.getParentComponent()),
      switcher (owner)
{
    // Read before the page leaves its parent, because a parentless page no longer has its
    // on-screen position; the window then opens at this same spot.
    const auto screenBounds = page.getScreenBounds();

    if (auto* parent = page.getParentComponent())
        parent->removeChildComponent (&page);

    setUsingNativeTitleBar (true);
    setContentNonOwned (&page, true);
    setResizable (true, true);
    setVisible (true);
    setTopLeftPosition (screenBounds.getPosition());
    setAlwaysOnTop (true);
    toFront (true);

    // The switcher hears this window's close button through this broadcaster and deletes the
    // window from changeListenerCallback.
    addChangeListener (&switcher);
}

ComponentSwitcher::ExternalWindow::~ExternalWindow()
{
    removeChangeListener (&switcher);

    juce::Component* page = getContentComponent();
    // Detaches the page without deleting it, since it was set as non-owned content, before it goes
    // back to its old parent.
    clearContentComponent();

    if (page != nullptr && pageParent != nullptr)
    {
        pageParent->addChildComponent (page);
        page->setVisible (false);
    }
}

void ComponentSwitcher::ExternalWindow::closeButtonPressed()
{
    // ChangeBroadcaster delivers this later on the message loop, so the window is not deleted
    // inside its own button callback.
    sendChangeMessage();
}

//==============================================================================
ComponentSwitcher::ComponentSwitcher()
{
    closeButton.addListener (this);
    detachButton.addListener (this);
}

ComponentSwitcher::~ComponentSwitcher()
{
    stopTimer();
    closeButton.removeListener (this);
    detachButton.removeListener (this);
    pages.clear(); // detached pages go back to their parents while the switcher still listens
}

void ComponentSwitcher::addPage (juce::Component* page, juce::Component* owner, juce::Rectangle<int> bounds)
{
    // There is no duplicate check: registering a page twice makes two items, findItem returns the
    // first, and setPageBounds updates both.
    auto* item = pages.add (new Item());
    item->page = page;
    item->owner = owner;
    item->bounds = bounds;
}

ComponentSwitcher::Item* ComponentSwitcher::findItem (const juce::Component* page) const
{
    if (page == nullptr)
        return nullptr;

    for (auto* item : pages)
        if (item->page.getComponent() == page)
            return item;

    return nullptr;
}

void ComponentSwitcher::setPageBounds (juce::Component* page, juce::Rectangle<int> bounds)
{
    for (auto* item : pages)
        if (item->page != nullptr && item->page.getComponent() == page)
            item->bounds = bounds;

    if (page != nullptr && isPageShown (page))
    {
        page->setBounds (bounds);
        sendChangeMessage();
    }
}

bool ComponentSwitcher::isPageShown (const juce::Component* component) const
{
    // The null check keeps isPageShown (nullptr) false while no page is shown, when currentPage is
    // null as well.
    return component != nullptr && currentPage.getComponent() == component;
}

void ComponentSwitcher::setPageShowsButtons (juce::Component* page, bool showsButtons)
{
    for (auto* item : pages)
        if (item->page != nullptr && item->page.getComponent() == page)
            item->showsButtons = showsButtons;
}

juce::Rectangle<int> ComponentSwitcher::hiddenBounds (const Item& item) const
{
    // With an owner, the page grows out of and shrinks back into the owner's rectangle. Without
    // one, it slides from its parent's top edge: bounds (10, 50, 200, 100) give (10, 0, 200, 100).
    if (item.owner != nullptr)
        return item.owner->getBounds();

    return item.bounds.translated (0, -item.bounds.getY());
}

void ComponentSwitcher::animatePage (juce::Component& page, juce::Rectangle<int> target, float finalAlpha)
{
    // false moves the real page rather than a proxy image; 0.2 and 0.8 are the relative start and
    // end speeds.
    animator.animateComponent (&page, target, finalAlpha, animationMs, false, 0.2, 0.8);
}

void ComponentSwitcher::togglePage (juce::Component* page)
{
    // A detached page lives in its own window: only bring that window forward.
    for (auto* item : pages)
    {
        if (item->externalWindow != nullptr && item->showsButtons && item->page != nullptr
            && item->page.getComponent() == page)
        {
            item->externalWindow->setVisible (true);
            item->externalWindow->toFront (true);
            return;
        }
    }

    // Restarting the timer puts the settling step 185 ms after the latest switch, so a burst of
    // quick toggles settles once.
    startTimer (settleDelayMs);

    if (page == currentPage.getComponent())
    {
        // Closing. A page without an owner is not animated; the settling step hides it.
        if (auto* item = findItem (currentPage.getComponent()))
            if (item->owner != nullptr)
                animatePage (*item->page, item->owner->getBounds(), 0.0f);

        currentPage = nullptr;
    }
    else
    {
        if (auto* shown = findItem (currentPage.getComponent()))
            animatePage (*shown->page, hiddenBounds (*shown), 0.0f);

        currentPage = page;

        // An unregistered page still becomes currentPage, but it is only raised, not animated or
        // sized.
        if (page != nullptr)
            page->toFront (false);

        if (auto* item = findItem (page))
        {
            page->setAlpha (0.0f);
            page->setBounds (hiddenBounds (*item));
            page->setVisible (true);
            animatePage (*page, item->bounds, 1.0f);
        }
    }

    sendChangeMessage();
}

void ComponentSwitcher::timerCallback()
{
    stopTimer();
    // true jumps each animation to its end state before updateVisibility sets the final bounds and
    // visibility.
    animator.cancelAllAnimations (true);
    updateVisibility();
    sendChangeMessage();
}

void ComponentSwitcher::updateVisibility()
{
    bool buttonsWanted = false;

    for (auto* item : pages)
    {
        auto* page = item->page.getComponent();

        if (page == nullptr)
            continue;

        if (page == currentPage.getComponent())
        {
            page->setVisible (true);
            page->setBounds (item->bounds);

            if (item->showsButtons)
            {
                // The buttons belong to the switcher and move from page to page; adding them to
                // this page takes them off the previous one.
                page->addChildComponent (closeButton);
                page->addChildComponent (detachButton);
                buttonsWanted = true;
            }
        }
        else if (item->externalWindow == nullptr)
        {
            page->setVisible (false);
        }
    }

    if (auto* parent = closeButton.getParentComponent())
    {
        if (buttonsWanted)
        {
            const auto width = parent->getWidth();
            // The buttons sit in the top-right corner, 15 pixels square: in a parent 400 wide,
            // close sits at x 380 and detach at 365.
            closeButton.setBounds (width - 20, 5, 15, 15);
            detachButton.setBounds (width - 35, 5, 15, 15);
            closeButton.setVisible (true);
            detachButton.setVisible (true);
        }
        else
        {
            closeButton.setVisible (false);
            detachButton.setVisible (false);
            parent->removeChildComponent (&closeButton);

            if (auto* detachParent = detachButton.getParentComponent())
                detachParent->removeChildComponent (&detachButton);
        }
    }

    sendChangeMessage();
}

void ComponentSwitcher::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
    {
        togglePage (nullptr);
        return;
    }

    if (button != &detachButton || currentPage == nullptr)
        return;

    juce::Component* page = currentPage.getComponent();
    // Clearing currentPage and settling first hides the page and takes the buttons off it, so they
    // do not travel into the window with it.
    currentPage = nullptr;
    updateVisibility();

    for (auto* item : pages)
    {
        if (item->page.getComponent() == page && item->externalWindow == nullptr)
        {
            // A page taken out in the middle of its fade-in would keep moving and stay see-through.
            animator.cancelAnimation (page, false);
            page->setAlpha (1.0f);
            item->externalWindow = std::make_unique<ExternalWindow> (*this, *page);
            break;
        }
    }
}

void ComponentSwitcher::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (auto* item : pages)
    {
        if (item->externalWindow != nullptr && item->externalWindow.get() == source)
        {
            // Deleting the window runs its destructor, which returns the page, hidden, to its
            // former parent.
            item->externalWindow.reset();
            return;
        }
    }
}
} // namespace ZaVoz
