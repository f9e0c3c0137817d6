/*
 * Tests CategoryArrangerComponent through a subclass that records which items it was asked to show
 * and which command ids reached it. The fixture registers five plain components with category
 * sets, and each test then selects categories with applyCategories. The arranger builds one tab
 * per known selected category, shows the current tab's items in a viewport and hides the rest. Tab
 * clicks, skin changes and posted commands arrive as messages, so those checks pump the message
 * loop until the state settles.
 */
#include <gtest/gtest.h>

#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/widgets/CategoryArrangerComponent.h"

using ZaVoz::CategoryArrangerComponent;
using ZaVoz::ColourSwatch;

namespace
{
/** Categories 1 "Colours", 2 (no name), 3 "Presets"; items A {1}, B {1, 2}, C {3}, D (none) and
    E {2}, which is disabled. */
struct ArrangerUnderTest : public CategoryArrangerComponent
{
    // Category 2 has an empty name, and its tab appears as "empty" in the expected tab names.
    static juce::Array<Category> makeCategories()
    {
        juce::Array<Category> list;
        list.add ({ 1, "Colours" });
        list.add ({ 2, "" });
        list.add ({ 3, "Presets" });
        return list;
    }

    // The second argument is the skin colour id that the tabs follow; aSkinChangeRecoloursTheTabs
    // changes that same id. The 400 x 300 size gives a 24-high tab bar above a 276-high viewport.
    ArrangerUnderTest()
        : CategoryArrangerComponent (makeCategories(), ZaVoz::SkinColourIds::FlatDesign_Surface_Gradient_2)
    {
        setSize (400, 300);
    }

    // Records the name of each item the arranger refreshes, so that tests can check every visible
    // item was shown.
    void showItem (juce::Component* itemComponent) override { shown.add (itemComponent->getName()); }

    // Collects the commands posted by Nested controls, in the order they are delivered.
    void handleCommandMessage (int commandId) override { commands.add (commandId); }

    juce::StringArray shown;
    juce::Array<int> commands;
};

struct ArrangerFixture : public ::testing::Test
{
    ArrangerFixture()
    {
        add (a, "A", { 1 });
        add (b, "B", { 1, 2 });
        add (c, "C", { 3 });
        add (d, "D", {});
        add (e, "E", { 2 }, false);
    }

    // Each call hands the arranger a fresh ItemInfo. Re-adding a component that is already listed
    // replaces its item instead of adding a second one.
    void add (juce::Component& component, const char* name, std::set<int> categories, bool enabled = true)
    {
        component.setName (name);
        auto info = std::make_unique<CategoryArrangerComponent::ItemInfo>();
        info->component = &component;
        info->categories = std::move (categories);
        info->enabled = enabled;
        arranger.addItem (std::move (info));
    }

    // Reads visibility straight from the components, always in the fixed order A to E, whatever
    // the layout order.
    juce::String visibleItems() const
    {
        juce::StringArray names;
        for (auto* component : { &a, &b, &c, &d, &e })
            if (component->isVisible())
                names.add (component->getName());
        return names.joinIntoString (",");
    }

    // These are declared before the arranger, so they are built first and destroyed last,
    // outliving the items that point at them.
    juce::Component a, b, c, d, e;
    ArrangerUnderTest arranger;
};
} // namespace

TEST_F (ArrangerFixture, eachTabShowsExactlyTheItemsOfItsCategory)
{
    struct Case
    {
        juce::Array<int> selection;
        int tab;             // tab the user selects afterwards, -1 = none
        const char* tabs;
        const char* visible;
    };

    // Worked case: tab 1 of "Colours,empty,Presets" is category 2, whose items are B and E. E is
    // listed as visible even though it is disabled.
    const Case cases[] = {
        { { 1, 2, 3 }, -1, "Colours,empty,Presets", "A,B" },
        { { 1, 2, 3 }, 1, "Colours,empty,Presets", "B,E" },
        { { 1, 2, 3 }, 2, "Colours,empty,Presets", "C" },
        // A new selection keeps the selected tab's position while it exists, else the first tab.
        { { 3, 1 }, -1, "Presets,Colours", "C" },
        { { 3, 1 }, 1, "Presets,Colours", "A,B" },
        { { 1, 3 }, -1, "Colours,Presets", "C" },
        // Ids without a category get no tab; the tab's own category decides, not the position
        // of the id in the selection.
        { { 9, 3 }, -1, "Presets", "C" },
        { { 2 }, -1, "empty", "B,E" },
        // Nothing known: no tabs, no visible items.
        { { 9 }, -1, "", "" },
        { {}, -1, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tabs) + " tab " + juce::String (c.tab));
        arranger.applyCategories (c.selection, false);

        if (c.tab >= 0)
        {
            arranger.getTabBar().setCurrentTabIndex (c.tab); // as a click does: a change message
            // Selecting a tab only posts a change, so visibility is polled until it matches, with
            // 1000 passed as the limit.
            EXPECT_TRUE (TestSupport::pumpUntil ([&] { return visibleItems() == c.visible; }, 1000));
        }

        EXPECT_EQ (arranger.getTabBar().getTabNames().joinIntoString (","), c.tabs);
        EXPECT_EQ (visibleItems(), c.visible);
        // The selection is kept exactly as given, unknown ids and order included. For example, {
        // 9, 3 } stays { 9, 3 } although only Presets gets a tab.
        EXPECT_EQ (arranger.getSelectedCategories(), c.selection);

        const bool hasTabs = juce::String (c.tabs).isNotEmpty();
        // The tab bar, the viewport and the current category appear together, and only when some
        // selected id is a known category.
        EXPECT_EQ (arranger.getTabBar().isVisible(), hasTabs);
        EXPECT_EQ (arranger.getViewport().isVisible(), hasTabs);
        EXPECT_EQ (arranger.getCurrentCategory() != nullptr, hasTabs);

        // Every visible item was refreshed.
        for (auto& name : juce::StringArray::fromTokens (c.visible, ",", {}))
            EXPECT_TRUE (arranger.shown.contains (name)) << name;
        // Cleared so that each case checks only its own refreshes.
        arranger.shown.clear();
    }

    // Showing an item does not change whether it is enabled: A stays enabled and E stays disabled.
    EXPECT_TRUE (a.isEnabled());
    EXPECT_FALSE (e.isEnabled());
}

TEST_F (ArrangerFixture, visibleItemsFlowInRowsInsideTheViewport)
{
    arranger.applyCategories ({ 1 }, false);
    ASSERT_EQ (arranger.getCurrentCategory()->name, "Colours");
    // Items go one per row, each the full width minus the scroll bar and 30 high. So A sits at y
    // 0, B at y 30, and the content is 60 high.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 400 - arranger.getViewport().getScrollBarThickness(), 30));
    EXPECT_EQ (b.getY(), 30);
    EXPECT_EQ (arranger.getViewport().getViewedComponent()->getHeight(), 60);
    EXPECT_EQ (arranger.getViewport().getBounds(), juce::Rectangle<int> (0, 24, 400, 276));
}

TEST_F (ArrangerFixture, addingAListedComponentReplacesItsItemAndRemovingDeletesOnlyWhatTheArrangerOwns)
{
    arranger.applyCategories ({ 1, 3 }, false);
    // All five items count, whatever the selection, hidden ones included.
    ASSERT_EQ (arranger.getNumItems(), 5);

    // C moves from category 3 to category 1.
    add (c, "C", { 1 });
    // Still five items, because re-adding C replaced its entry. With categories 1 and 3 selected,
    // Colours is the current tab, so C now shows with A and B.
    EXPECT_EQ (arranger.getNumItems(), 5);
    EXPECT_EQ (visibleItems(), "A,B,C");

    // An owned component survives being re-added, and is deleted with its item.
    juce::Component::SafePointer<juce::Component> owned (new juce::Component ("owned"));
    for (int i = 0; i < 2; ++i)
    {
        auto info = std::make_unique<CategoryArrangerComponent::ItemInfo>();
        info->component = owned.getComponent();
        info->categories = { 1 };
        // Passing true hands ownership to the arranger. Adding the same component a second time
        // must not delete it.
        arranger.addItem (std::move (info), true);
        ASSERT_NE (owned, nullptr);
    }
    EXPECT_TRUE (owned->isVisible());
    EXPECT_TRUE (arranger.removeItem (owned.getComponent()));
    // removeItem deleted the owned component, so the SafePointer now reads null.
    EXPECT_EQ (owned, nullptr);

    // A component the arranger does not own is only taken out.
    EXPECT_TRUE (arranger.removeItem (&a));
    // A is taken out of the arranger's children but not deleted. A second removal finds nothing
    // and returns false.
    EXPECT_EQ (a.getParentComponent(), nullptr);
    EXPECT_FALSE (arranger.removeItem (&a));
    // The count was five, became six with owned, and dropping owned and A leaves four.
    EXPECT_EQ (arranger.getNumItems(), 4);
}

TEST_F (ArrangerFixture, aSkinChangeRecoloursTheTabs)
{
    arranger.applyCategories ({ 1, 3 }, false);
    ZaVoz::SkinDb db;
    // Setting the colour id the arranger follows reaches it as a change message, so the tab
    // colours are polled.
    db->setColour (ZaVoz::SkinColourIds::FlatDesign_Surface_Gradient_2, juce::Colours::orange);

    EXPECT_TRUE (TestSupport::pumpUntil ([&] {
        return arranger.getTabBar().getTabBackgroundColour (0) == juce::Colours::orange
               && arranger.getTabBar().getTabBackgroundColour (1) == juce::Colours::orange;
    }));
    // Cleared again so that the orange does not outlast this test.
    db->clearColour (ZaVoz::SkinColourIds::FlatDesign_Surface_Gradient_2);
}

TEST (CategoryArrangerNested, controlsWriteThroughTheirPointersAndPostTheirCommands)
{
    ArrangerUnderTest target;
    // Nested forwards to target, so commands it posts arrive at target's handleCommandMessage.
    CategoryArrangerComponent::Nested nested (&target);
    using Nested = CategoryArrangerComponent::Nested;

    int selected = 99;
    float level = 0.0f;

    juce::TextButton button;
    // pointerProperty wraps the address of selected so that it can be stored as a property value.
    button.getProperties().set ("selectedItemPtr", Nested::pointerProperty (&selected));
    button.getProperties().set ("radioNumber", 4);
    button.getProperties().set ("sendCommandId", 7);
    // The click writes the button's radioNumber, 4, through the pointer and posts command 7.
    nested.buttonClicked (&button);
    EXPECT_EQ (selected, 4);

    // No radio number: -1; a command id of -1 posts nothing, its pointer is still written.
    button.getProperties().remove ("radioNumber");
    button.getProperties().set ("sendCommandId", -1);
    nested.buttonClicked (&button);
    EXPECT_EQ (selected, -1);

    juce::Slider slider;
    slider.setRange (0.0, 10.0);
    slider.setValue (2.5, juce::dontSendNotification);
    slider.getProperties().set ("floatPtr", Nested::pointerProperty (&level));
    // Command id 0 is still posted. Only -1, or no id at all, posts nothing.
    slider.getProperties().set ("sendCommandId", 0);
    nested.sliderValueChanged (&slider);
    EXPECT_EQ (level, 2.5f);

    // Without a command id nothing is posted.
    juce::ComboBox box;
    box.addItemList ({ "one", "two", "three" }, 1);
    // Index 2 is the third item, whose item id is 3. The pointer receives the index, 2.
    box.setSelectedItemIndex (2, juce::dontSendNotification);
    box.getProperties().set ("selectedItemPtr", Nested::pointerProperty (&selected));
    nested.comboBoxChanged (&box);
    EXPECT_EQ (selected, 2);
    // Typed text matches no item, so there is no selected index and -1 is written.
    box.setText ("typed", juce::dontSendNotification);
    nested.comboBoxChanged (&box);
    EXPECT_EQ (selected, -1);

    // A control without pointer properties writes nothing.
    juce::TextButton plain;
    // With no pointer properties, selected keeps its -1 and no command is posted.
    nested.buttonClicked (&plain);

    // Posted commands are delivered only while the message loop runs, and after that exactly 7 and
    // 0 are expected.
    TestSupport::pumpMessages (50);
    EXPECT_EQ (target.commands, juce::Array<int> ({ 7, 0 }));
}

TEST (CategoryArrangerMessage, withoutKnownCategoriesTheMessageTakesThePlaceOfTheTabs)
{
    ArrangerUnderTest arranger;
    // The message is set before selecting. With only the unknown id 42, no tab is built.
    arranger.setMessageText ("No colours to edit", true);
    arranger.applyCategories ({ 42 }, false);
    EXPECT_FALSE (arranger.getTabBar().isVisible());
    EXPECT_EQ (arranger.getCurrentCategory(), nullptr);

    // The area is left to the parent's background; only the message is drawn on it.
    const auto image = arranger.createComponentSnapshot (arranger.getLocalBounds());
    // A fully transparent pixel at (2, 2) shows the arranger filled nothing there.
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
}

TEST (ColourSwatch, colourPickedInItsSelectorBecomesItsColourAndIsBroadcast)
{
    TestSupport::ChangeCounter listener;

    juce::Component window;
    window.setSize (600, 500);
    // The swatch starts blue, and colour changes are broadcast to the ChangeCounter added below.
    ColourSwatch swatch (juce::Colours::blue);
    window.addAndMakeVisible (swatch);
    swatch.setBounds (10, 10, 30, 30);
    swatch.addChangeListener (&listener);

    swatch.showSelector();
    auto* selector = swatch.getSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_TRUE (window.isParentOf (selector)); // the pop-up stays inside the window
    EXPECT_EQ (selector->getCurrentColour(), juce::Colours::blue);

    selector->setCurrentColour (juce::Colours::red);
    // The pick reaches the swatch as a message. The listener's count shows it was broadcast, and
    // the swatch now holds red.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.count > 0; }));
    EXPECT_EQ (swatch.getColour(), juce::Colours::red);

    // Closing the pop-up leaves the swatch with its colour.
    if (auto* box = selector->findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
    // The call-out box closes through the message loop, so the selector pointer only becomes null
    // after pumping.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return swatch.getSelector() == nullptr; }));
    // With no selector open, setColour takes effect at once.
    swatch.setColour (juce::Colours::green);
    EXPECT_EQ (swatch.getColour(), juce::Colours::green);
    swatch.removeChangeListener (&listener);
}
