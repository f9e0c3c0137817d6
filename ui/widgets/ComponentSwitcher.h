#pragma once

#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZaVoz
{
/** Shows the editor frame's overlay pages (preset page, message box, OpenGL page, about box) one
    at a time. It is not a component: the pages are children of the frame's components, and the
    switcher only changes their visibility, bounds and alpha. A switch fades the old page out
    towards its hidden position while the new one slides in from its own, fading in; 185 ms later
    one settling step puts every page exactly where it belongs.

    A page registered with the close and detach buttons can also be taken out into a small window
    of its own (ExternalWindow). Message thread only. */
class ComponentSwitcher : public juce::ChangeBroadcaster,
                          private juce::Timer,
                          private juce::Button::Listener,
                          private juce::ChangeListener
{
public:
    static constexpr int animationMs = 175;   // length of a page's slide and fade
    static constexpr int settleDelayMs = 185; // from a switch to the settling step

    /** A page taken out of the editor into a window of its own; closing the window puts the page
        back, hidden, into the component it came from. */
    class ExternalWindow : public juce::DocumentWindow,
                           public juce::ChangeBroadcaster
    {
    public:
        /** Takes the page out of its parent and shows it at the same place on the screen. */
        ExternalWindow (ComponentSwitcher& switcher, juce::Component& page);
        ~ExternalWindow() override;

        /** Tells the switcher, which deletes the window (asynchronously). */
        void closeButtonPressed() override;

    private:
        juce::Component::SafePointer<juce::Component> pageParent; // where the page goes back to
        ComponentSwitcher& switcher;                               // listens to this window

        JUCE_DECLARE_NON_COPYABLE (ExternalWindow)
    };

    /** One registered page. */
    class Item
    {
    public:
        virtual ~Item() = default;

        juce::Component::SafePointer<juce::Component> page;
        juce::Component::SafePointer<juce::Component> owner; // the page grows out of it; may be empty
        juce::Rectangle<int> bounds;                          // where the shown page sits, in its parent
        bool showsButtons = false;                            // carries the close and detach buttons while shown
        std::unique_ptr<ExternalWindow> externalWindow;       // while the page is detached
    };

    ComponentSwitcher();
    ~ComponentSwitcher() override;

    /** Registers a page (owner may be null). The page itself is not changed. */
    void addPage (juce::Component* page, juce::Component* owner, juce::Rectangle<int> bounds);

    /** Stores the bounds for every item of the page; the shown page moves at once. */
    void setPageBounds (juce::Component* page, juce::Rectangle<int> bounds);

    /** Shows the page, or hides it when it is the shown one; null hides the shown page. A detached
        page only has its window brought to the front. */
    void togglePage (juce::Component* page);

    /** True when the component is the page shown (a deleted page counts as none). */
    bool isPageShown (const juce::Component* component) const;

    /** The page shown, or null. */
    juce::Component* getCurrentPage() const noexcept { return currentPage.getComponent(); }

    /** Lets a page carry the close and detach buttons while it is shown (and so be detachable).
        Every page is registered without them. */
    void setPageShowsButtons (juce::Component* page, bool showsButtons);

    /** The settling step the timer runs once, settleDelayMs after a switch: every running
        animation jumps to its end, then the pages' visibility and bounds are brought in line.
        Callable directly (tests), in which case the timer is stopped too. */
    void timerCallback() override;

    /** True from a switch until its settling step. */
    bool isSettling() const noexcept { return isTimerRunning(); }

    /** For tests and the frame: the animator driving the pages, the two page buttons. */
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getDetachButton() noexcept { return detachButton; }

    /** The item registered first for the page, or null. */
    Item* findItem (const juce::Component* page) const;

    /** Close: hides the shown page. Detach: takes the shown page into an ExternalWindow. */
    void buttonClicked (juce::Button* button) override;

private:
    /** A detached page's window was closed: deletes that window. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::Rectangle<int> hiddenBounds (const Item& item) const;
    void animatePage (juce::Component& page, juce::Rectangle<int> target, float finalAlpha);
    void updateVisibility();

    juce::Component::SafePointer<juce::Component> currentPage; // empty when none is shown
    juce::OwnedArray<Item> pages;                               // registration order
    juce::ComponentAnimator animator;
    juce::TextButton closeButton { "x" }, detachButton { "+" }; // no parent until a page carries them

    JUCE_DECLARE_NON_COPYABLE (ComponentSwitcher)
};
} // namespace ZaVoz
