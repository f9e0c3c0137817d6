#pragma once

#include <memory>
#include <set>
#include <juce_gui_extra/juce_gui_extra.h>

#include "ui/skins/SkinColourReference.h"
#include "ui/skins/SkinDb.h"

namespace ZaVoz
{
/** A library component that sorts item components into categories: a row of tabs, one per
    selected category, over a scrolling area that shows only the items of the selected tab's
    category. Deriving classes (the skin editor) fill it with items and refresh each shown item in
    showItem. Message thread only. */
class CategoryArrangerComponent : public juce::Component
{
public:
    /** A category: an id the items refer to, and the name its tab shows ("empty" for none). */
    struct Category
    {
        int id = 0;
        juce::String name;
    };

    /** One item: its component and the categories it belongs to, plus what the content's layout
        reads. Owned by the arranger once added. */
    struct ItemInfo
    {
        juce::Component::SafePointer<juce::Component> component;
        std::set<int> categories;
        bool enabled = true;
        int width = 0;   // 0: the whole row
        int height = 30;
    };

    /** The viewport's content: holds the item components and lays the visible ones out. The
        default flows them in rows, left to right, each at its own width and height (width 0
        takes a row of its own). */
    class ItemContent : public juce::Component
    {
    public:
        /** Places the visible items within availableWidth; returns the size the content needs. */
        virtual juce::Rectangle<int> layOutItems (const juce::OwnedArray<ItemInfo>& items, int availableWidth);
    };

    /** Forwards control changes: a control whose properties hold "selectedItemPtr" (a pointer to
        an int, as a 64-bit integer) or "floatPtr" (a pointer to a float) has its value written
        there, and a "sendCommandId" of 0 or more is posted to the target as a command message. */
    class Nested : public juce::Button::Listener,
                   public juce::Slider::Listener,
                   public juce::ComboBox::Listener
    {
    public:
        explicit Nested (juce::Component* commandTarget) : target (commandTarget) {}

        /** Writes the button's "radioNumber" (-1 when absent) through "selectedItemPtr". */
        void buttonClicked (juce::Button* button) override;
        /** Writes the slider's value through "floatPtr". */
        void sliderValueChanged (juce::Slider* slider) override;
        /** Writes the selected item index (-1 for a text that is no item) through "selectedItemPtr". */
        void comboBoxChanged (juce::ComboBox* box) override;

        /** For setting up a control: the property value that stands for the pointer. */
        static juce::var pointerProperty (void* pointer) { return (juce::int64) reinterpret_cast<juce::pointer_sized_int> (pointer); }

    private:
        void postCommand (const juce::NamedValueSet& properties);

        juce::Component::SafePointer<juce::Component> target; // receives the command messages
    };

    /** The arranger over these categories; its tabs and the area below take the colour of
        colourId. No category is selected until applyCategories; content null gives the default
        flow layout. */
    CategoryArrangerComponent (juce::Array<Category> categories, const juce::Identifier& colourId,
                               int tabBarHeight = 24, std::unique_ptr<ItemContent> content = nullptr);
    ~CategoryArrangerComponent() override;

    /** Called for every visible item component after each change of selection or layout. */
    virtual void showItem (juce::Component* itemComponent) = 0;

    /** Adds an item (replacing an item of the same component) as a hidden child of the content,
        then re-applies the selection. With deleteComponentOnRemoval the arranger also takes the
        component and deletes it when its item is removed. */
    void addItem (std::unique_ptr<ItemInfo> info, bool deleteComponentOnRemoval = false);

    /** Removes the last item of the component (deleting the component when the arranger owns
        it); false when there is none. */
    bool removeItem (juce::Component* component);

    /** One tab per known category of newSelection, in its order; the items of the selected tab's
        category are shown. Without force an unchanged selection only follows the tab. */
    void applyCategories (juce::Array<int> newSelection, bool force);
    void applyCurrentSelection();

    /** The category of the selected tab, or null when there is no tab. */
    const Category* getCurrentCategory() const;

    /** The text drawn instead of tabs when no selected category is known. */
    void setMessageText (const juce::String& text, bool show);

    Nested& getNested() noexcept { return nested; }
    juce::TabbedButtonBar& getTabBar() noexcept { return tabBar; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    const juce::Array<int>& getSelectedCategories() const noexcept { return selectedCategories; }
    int getNumItems() const noexcept { return items.size(); }
    /** The colour of the tabs and the area below (the skin's colour of the arranger's colour id). */
    juce::Colour getArrangerColour() const noexcept { return colour.getColour(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class ChangeHandler;

    ItemInfo* findLastItem (const juce::Component* component) const;
    /** Takes the item out; its component is deleted only when asked and owned. */
    bool takeOutItem (juce::Component* component, bool deleteOwnedComponent);
    void layOutContent();
    void showVisibleItems();
    void tabChanged();
    void skinChanged();

    Nested nested { this };
    std::unique_ptr<ChangeHandler> changeHandler;          // on the tab bar and the skin database
    juce::OwnedArray<juce::Component> ownedComponents;     // item components deleted with their item
    juce::String messageText;
    juce::Array<int> selectedCategories;                   // the ids that got tabs asked for, in order
    juce::Array<int> tabCategoryIds;                       // the category id behind each tab
    int lastTabIndex = -1;                                 // tab for which item visibility was last set
    juce::OwnedArray<ItemInfo> items;
    juce::OwnedArray<Category> categories;
    juce::TabbedButtonBar tabBar { juce::TabbedButtonBar::TabsAtTop };
    juce::Viewport viewport;
    std::unique_ptr<ItemContent> content;                  // the viewport's content, not owned by it
    int tabBarHeight;
    SkinColourReference colour;
    bool showMessageText = false;
    SkinDb skinDb;

    JUCE_DECLARE_NON_COPYABLE (CategoryArrangerComponent)
};

/** A colour item: shows its colour and, when clicked, a colour selector in a call-out box; every
    change made there becomes the swatch's colour and is broadcast (the skin editor stores it). */
class ColourSwatch : public juce::Component,
                     public juce::ChangeListener,
                     public juce::ChangeBroadcaster
{
public:
    explicit ColourSwatch (juce::Colour initialColour = juce::Colours::black);
    ~ColourSwatch() override;

    juce::Colour getColour() const noexcept { return colour; }
    /** Stores the colour and repaints (no change message). */
    void setColour (juce::Colour newColour);
    using juce::Component::setColour;

    /** Opens the selector (what a click does). */
    void showSelector();
    juce::ColourSelector* getSelector() const noexcept { return selector.getComponent(); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override { showSelector(); }
    /** From the selector: takes its colour and tells the swatch's listeners. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::Colour colour;
    juce::Component::SafePointer<juce::ColourSelector> selector; // while the pop-up is open

    JUCE_DECLARE_NON_COPYABLE (ColourSwatch)
};
} // namespace ZaVoz
