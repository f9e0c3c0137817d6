/*
 * Tests the skin editor by building it over a skin database that holds the standard skin, one
 * factory preset and two stored presets, all reset to default colours. Each test then drives the
 * editor from outside: it clicks buttons, mouse-downs on preset rows, sends menu results and types
 * into the name box. Most effects are checked through the message loop, because list rebuilds and
 * recolouring arrive later. The fixture's lookup helpers return references that are only valid
 * until the next rebuild. Tests therefore keep a selector's address to find out when it has been
 * replaced.
 */
#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/SkinnerWindow.h"
#include "ui/skins/StandardSkin.h"

using namespace ZaVoz;
namespace Ids = ZaVoz::SkinColourIds;
using Skinner = ZaVoz::SkinnerComponent;

namespace
{
// Builds the smallest skin tree a preset needs: Skin, then Colours, then one c child. That child
// holds the id, the colour as Colour::toString text and colourInitialized set to true. Any colour
// left out of it is absent from the preset. For "Red" that means only Diagram_Lines is set.
juce::ValueTree skinnerSkinWith (const juce::Identifier& id, juce::uint32 argb)
{
    juce::ValueTree c ("c");
    c.setProperty ("id", id.toString(), nullptr);
    c.setProperty ("colour", juce::Colour (argb).toString(), nullptr);
    // The flag is set here because the reset test expects it to be false on every entry
    // afterwards, so a colour coming from a preset must carry it.
    c.setProperty ("colourInitialized", true, nullptr);
    juce::ValueTree colours ("Colours");
    colours.appendChild (c, nullptr);
    juce::ValueTree skin ("Skin");
    skin.appendChild (colours, nullptr);
    return skin;
}

// Walks only the top-level items of the menu and joins their texts with commas. A whole menu can
// then be compared as one string, such as "move up,move down".
juce::String skinnerMenuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    return texts.joinIntoString (",");
}

/** The product's skin as a processor leaves it (standard skin, no user colours), with the presets
    "Warm" (factory), "Red" (only Diagram_Lines red) and "Mine" (a full skin), and an editor. */
struct SkinnerFixture : public ::testing::Test
{
    // The order matters. "Mine" is captured from the database while it holds the standard skin.
    // Defaults are restored only after every preset exists, so the editor is built with no user
    // colours. The final pump lets work posted during construction run before any test looks at
    // the editor.
    SkinnerFixture()
    {
        db->installStandardSkin (descriptor, StandardSkin::getText());
        db->addFactorySkin (descriptor, "Warm", StandardSkin::getText());
        store.addPreset (skinnerSkinWith (Ids::Diagram_Lines, 0xffff0000), "Red");
        store.addPreset (db->createSkinTree (descriptor), "Mine");
        db->resetToDefaultColours (descriptor);
        skinner = std::make_unique<Skinner> (descriptor);
        TestSupport::pumpMessages (20);
    }

    // Joins the names in selector order; a nameless preset shows up as an empty element between
    // commas.
    juce::String presetList() const
    {
        juce::StringArray names;
        for (auto* selector : skinner->getPresetSelectors())
            names.add (selector->getPresetName());
        return names.joinIntoString (",");
    }

    // Returns the first selector with that name and throws when none matches, so a missing row
    // fails the test instead of dereferencing null. The reference dies with the next list rebuild.
    Skinner::PresetSelector& selector (const juce::String& name) const
    {
        for (auto* s : skinner->getPresetSelectors())
            if (s->getPresetName() == name)
                return *s;
        throw std::runtime_error ("no selector " + name.toStdString());
    }

    // Same lookup for colour items by id. The items are not rebuilt with the preset list, so the
    // tests look them up again after every change.
    Skinner::ColourItem& item (const juce::Identifier& id) const
    {
        for (auto* i : skinner->getColourItems())
            if (i->getColourId() == id)
                return *i;
        throw std::runtime_error ("no colour item " + id.toString().toStdString());
    }

    /** Pumps until the preset list has been rebuilt (command 2 is posted). */
    bool listRebuilt (const Skinner::PresetSelector* old) const
    {
        // SafePointer turns null once the component is deleted, so its deletion is the signal that
        // a rebuild happened. The const_cast is only needed because SafePointer takes a non-const
        // component.
        juce::Component::SafePointer<juce::Component> watch (const_cast<Skinner::PresetSelector*> (old));
        return TestSupport::pumpUntil ([&] { return watch == nullptr; }, 2000);
    }

    // Members are initialised in declaration order: db, then descriptor, then store, whose
    // initialiser needs both. The skinner comes last, so it is destroyed before the store and the
    // database.
    SkinDb db;
    const SkinDescriptor descriptor = SkinTest::productDescriptor();
    SkinPresetStore& store = db->getPresetStore (descriptor);
    std::unique_ptr<Skinner> skinner;
};
} // namespace

TEST_F (SkinnerFixture, listsThePresetsAndEveryColourOfTheSkinInItsGroupsTab)
{
    // Presets come first, followed by one tab per colour group.
    EXPECT_EQ (skinner->getTabBar().getTabNames().joinIntoString (","), "Presets,FlatDesign,Diagram,SpectrumDisplay");

    // The presets tab comes first and shows one selector per preset, in store order.
    EXPECT_EQ (presetList(), "Warm,Red,Mine");
    // The presets tab is the current one after construction, so every selector starts visible.
    for (auto* s : skinner->getPresetSelectors())
        EXPECT_TRUE (s->isVisible()) << s->getPresetName();

    // One item per colour of the product's groups, each showing its colour, in its group's tab.
    ASSERT_EQ (skinner->getColourItems().size(), 74);
    for (auto* i : skinner->getColourItems())
        EXPECT_EQ (i->getColour(), db->getColour (i->getColourId(), {})) << i->getColourId().toString();

    // Each pair holds a tab index and the number of items that must be visible on it. Visibility
    // changes after the tab switch, so each count is waited for rather than read at once.
    const std::pair<int, int> tabs[] = { { 1, 53 }, { 2, 7 }, { 3, 14 } };
    for (const auto& [tab, count] : tabs)
    {
        skinner->getTabBar().setCurrentTabIndex (tab);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] {
            int visible = 0;
            for (auto* i : skinner->getColourItems())
                visible += i->isVisible() ? 1 : 0;
            return visible == count;
        }, 1000)) << tab;
        // Whichever group tab is current, the preset rows are hidden.
        EXPECT_FALSE (skinner->getPresetSelectors().getFirst()->isVisible());
    }

    // The display name comes from a static helper, so it can be checked without any item.
    EXPECT_EQ (Skinner::ColourItem::getDisplayName (Ids::FlatDesign_Text), "FlatDesign Text");
    EXPECT_EQ (skinner->getButton (Skinner::rotateHueButton).getButtonText(), "Rotate Hue");
}

TEST_F (SkinnerFixture, newPresetAsksForANameAndSavesTheCurrentColoursUnderIt)
{
    auto& inputBox = skinner->getInputBox();
    auto& field = inputBox.getTextEditor();

    struct Case
    {
        const char* typed;
        juce::KeyPress key;
        const char* expectedList;
    };

    // The cases run in order and each expected list includes every earlier save. Escape adds
    // nothing. A name that already exists gets " 2" appended. An empty name is saved as "new
    // preset", while the box offers "new Preset" at first.
    const Case cases[] = {
        { "Cool", juce::KeyPress (juce::KeyPress::returnKey), "Warm,Red,Mine,Cool" },
        { "Ignored", juce::KeyPress (juce::KeyPress::escapeKey), "Warm,Red,Mine,Cool" },
        { "Mine", juce::KeyPress (juce::KeyPress::returnKey), "Warm,Red,Mine,Cool,Mine 2" },
        { "", juce::KeyPress (juce::KeyPress::returnKey), "Warm,Red,Mine,Cool,Mine 2,new preset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Before each round a colour is changed and the store marked as changed. The save must
        // then capture that colour and clear the changed flag.
        db->setColour (Ids::Diagram_Labels, juce::Colour (0xff123456));
        store.setChanged (true);

        skinner->getButton (Skinner::newPresetButton).triggerClick();
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return inputBox.getDialog() != nullptr && inputBox.getDialog()->isVisible(); }, 2000));
        EXPECT_EQ (inputBox.getDialog()->getTitle(), "Enter Preset Name");
        EXPECT_EQ (inputBox.getText(), "new Preset");

        field.setText (c.typed);
        // Calling keyPressed on the editor directly stands in for a real key event.
        field.keyPressed (c.key);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return presetList() == c.expectedList; }, 2000)) << presetList();
        TestSupport::pumpMessages (20);
        // The dialog object stays alive between rounds and is only hidden, so it can be
        // dereferenced here.
        EXPECT_FALSE (inputBox.getDialog()->isVisible());
    }

    // The last save selected the new preset, with the colours of that moment.
    EXPECT_EQ (store.getLastPresetSelected(), "new preset");
    EXPECT_FALSE (store.wasChanged());
    EXPECT_TRUE (selector ("new preset").isTicked());
    EXPECT_FALSE (selector ("Mine 2").isTicked());
    // The stored colour is text in Colour::toString form, so 0xff123456 is read back as
    // "ff123456".
    EXPECT_EQ (store.getPresetSkinTree ("new preset").getChildWithName ("Colours")
                   .getChildWithProperty ("id", "Diagram_Labels")["colour"].toString(), "ff123456");
}

TEST_F (SkinnerFixture, editingAColourStoresItAndTheDatabaseRecoloursEveryItem)
{
    // The mouse goes down at x 40, left of the options button, which takes the rightmost 30 pixels
    // of the row. Selecting "Mine" is what later lets its label show the changed mark.
    selector ("Mine").mouseDown (TestSupport::mouseEvent (selector ("Mine"), { 40.0f, 10.0f }));
    TestSupport::pumpMessages (20);

    // The user picks a colour in the swatch's selector.
    auto& lines = item (Ids::Diagram_Lines);
    // Setting the swatch's colour and then broadcasting a change stands in for a user picking a
    // colour. The item reacts to that broadcast by writing the colour to the database.
    lines.getSwatch().setColour (juce::Colour (0xff00ff00));
    lines.getSwatch().sendChangeMessage();
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return db->getColour (Ids::Diagram_Lines, {}) == juce::Colour (0xff00ff00); }, 2000));
    EXPECT_TRUE (store.wasChanged());
    // Only the selected preset carries the "*" mark; "Red" keeps its plain label.
    EXPECT_EQ (selector ("Mine").getLabelText(), "Mine*");
    EXPECT_EQ (selector ("Red").getLabelText(), "Red");

    // A change made elsewhere reaches the items through the database's change message.
    db->setColour (Ids::Spectrum_Display_Background_Top, juce::Colour (0xff0000ff));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return item (Ids::Spectrum_Display_Background_Top).getColour() == juce::Colour (0xff0000ff); }, 2000));
}

TEST_F (SkinnerFixture, buttonsTransformEveryColourOrResetToTheDefaults)
{
    struct Case
    {
        Skinner::ButtonIndex button;
        std::function<juce::Colour (juce::Colour)> expected;
    };

    // For invert, ~ also flips the alpha byte, so the OR makes it opaque again. For example
    // 0xff88b3ed becomes 0x00774c12 and then 0xff774c12.
    const Case cases[] = {
        { Skinner::darkerButton, [] (juce::Colour c) { return c.darker (0.2f); } },
        { Skinner::brighterButton, [] (juce::Colour c) { return c.brighter (0.2f); } },
        { Skinner::invertButton, [] (juce::Colour c) { return juce::Colour (0xff000000 | ~c.getARGB()); } },
        { Skinner::rotateHueButton, [] (juce::Colour c) { return c.withRotatedHue (0.0833333f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (skinner->getButton (c.button).getButtonText());
        // The colour is read again on every round, so each button is checked against the result of
        // the one before it.
        const auto before = db->getColour (Ids::FlatDesign_Top_Gradient_1, {});
        skinner->getButton (c.button).triggerClick();
        const auto expected = c.expected (before);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return item (Ids::FlatDesign_Top_Gradient_1).getColour() == expected; }, 2000));
        EXPECT_EQ (db->getColour (Ids::FlatDesign_Top_Gradient_1, {}), expected);
        EXPECT_TRUE (store.wasChanged());
    }

    // Reset: every user colour of the skin goes, the selection too, and the list is rebuilt.
    store.setLastPresetSelected ("Mine");
    const auto* old = &selector ("Mine");
    skinner->getButton (Skinner::resetButton).triggerClick();
    EXPECT_TRUE (listRebuilt (old));
    for (auto* e : db->getColourEntries())
        EXPECT_FALSE (e->colourInitialized) << e->id.toString();
    EXPECT_EQ (store.getLastPresetSelected(), "");
    EXPECT_FALSE (store.wasChanged());
    // After reset the item shows 0xff88b3ed, the value the standard skin table lists for the top
    // gradient 1 row.
    EXPECT_EQ (item (Ids::FlatDesign_Top_Gradient_1).getColour().getARGB(), 0xff88b3edu);
}

TEST_F (SkinnerFixture, clickingAPresetLoadsItOverTheDefaultColours)
{
    // This colour is not in "Red", so it only returns to its default if loading a preset resets to
    // the defaults first.
    db->setColour (Ids::Diagram_Marker, juce::Colour (0xff0000ff)); // not in "Red"
    store.setChanged (true);

    const auto* old = &selector ("Red");
    // Loading is synchronous: the colour and store checks below need no pumping.
    selector ("Red").mouseDown (TestSupport::mouseEvent (selector ("Red"), { 40.0f, 10.0f }));

    // The colours change at once; the list (ticks and labels) is rebuilt afterwards.
    EXPECT_EQ (db->getColour (Ids::Diagram_Lines, {}).getARGB(), 0xffff0000u);
    // 0xffff0000 is the standard table's value for Diagram_Marker.
    EXPECT_EQ (db->getColour (Ids::Diagram_Marker, {}).getARGB(), 0xffff0000u); // its default again
    EXPECT_EQ (store.getLastPresetSelected(), "Red");
    EXPECT_FALSE (store.wasChanged());
    // Ticks belong to the rebuilt list, so they are read only after the old selector is gone.
    EXPECT_TRUE (listRebuilt (old));
    EXPECT_TRUE (selector ("Red").isTicked());
    EXPECT_FALSE (selector ("Mine").isTicked());

    // A preset without a name stands for the default colours: a click only resets.
    store.presets.appendChild (juce::ValueTree ("Skin"), nullptr);
    skinner->refreshPresetList();
    selector ("").mouseDown (TestSupport::mouseEvent (selector (""), { 40.0f, 10.0f }));
    // Diagram_Lines is back to the table default 0xff000000, so the red from the earlier load is
    // gone.
    EXPECT_EQ (db->getColour (Ids::Diagram_Lines, {}).getARGB(), 0xff000000u);
    EXPECT_EQ (store.getLastPresetSelected(), "");
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return selector ("").isTicked(); }, 2000));
}

TEST_F (SkinnerFixture, presetLabelsTicksAndMenusFollowTheKindOfPreset)
{
    // The setup gives every kind of row its own state: factory, plain, selected and changed, and
    // nameless.
    store.presets.appendChild (juce::ValueTree ("Skin"), nullptr); // no name
    store.setLastPresetSelected ("Mine");
    store.setChanged (true);
    skinner->refreshPresetList();

    struct Case
    {
        const char* name;
        const char* label;
        bool ticked;
        const char* menu;
    };

    // Factory and nameless presets offer only the move items. A factory preset's label gets a
    // suffix, and the nameless one is labelled "Default". Only the selected preset is ticked, and
    // the store's changed flag adds the "*".
    const Case cases[] = {
        { "Warm", "Warm (factory preset)", false, "move up,move down" },
        { "Red", "Red", false, "delete,move up,move down,export to clipboard" },
        { "Mine", "Mine*", true, "delete,move up,move down,export to clipboard" },
        { "", "Default", false, "move up,move down" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& s = selector (c.name);
        EXPECT_EQ (s.getLabelText(), c.label);
        EXPECT_EQ (s.isTicked(), c.ticked);
        EXPECT_EQ (skinnerMenuTexts (s.createMenu()), c.menu);
        EXPECT_EQ (s.getHeight(), Skinner::presetRowHeight);
        // The options button is a 30-pixel strip at the row's right edge, as tall as the row.
        EXPECT_EQ (s.getOptionsButton().getBounds(), juce::Rectangle<int> (s.getWidth() - 30, 0, 30, s.getHeight()));
    }

    // After a reset nothing is selected: the nameless entry is the one ticked.
    db->resetToDefaultColours (descriptor);
    EXPECT_TRUE (selector ("").isTicked());
    EXPECT_EQ (selector ("").getLabelText(), "Default");
}

TEST_F (SkinnerFixture, menuResultsDeleteMoveAndExportPresets)
{
    struct Case
    {
        const char* preset;
        int result;
        const char* expectedList;
    };

    // The cases chain from "Warm,Red,Mine". Moving the first preset up wraps it to the end, while
    // moving the last one down leaves the order alone. The list is still rebuilt in that case,
    // because listRebuilt is expected to succeed.
    const Case cases[] = {
        { "Warm", Skinner::PresetSelector::moveUpItem, "Red,Mine,Warm" }, // the first one goes to the end
        { "Warm", Skinner::PresetSelector::moveDownItem, "Red,Mine,Warm" }, // the last one stays
        { "Mine", Skinner::PresetSelector::moveUpItem, "Mine,Red,Warm" },
        { "Mine", Skinner::PresetSelector::moveDownItem, "Red,Mine,Warm" },
        { "Mine", Skinner::PresetSelector::deleteItem, "Red,Warm" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preset) + " " + juce::String (c.result));
        const auto* old = &selector (c.preset);
        selector (c.preset).menuItemChosen (c.result);
        EXPECT_TRUE (listRebuilt (old));
        EXPECT_EQ (presetList(), c.expectedList);
    }

    // Export: the skin tree as XML on the clipboard; the list stays as it is.
    juce::SystemClipboard::copyTextToClipboard ("before");
    const auto* red = &selector ("Red");
    selector ("Red").menuItemChosen (Skinner::PresetSelector::exportItem);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), store.getPresetSkinTree ("Red").toXmlString());
    TestSupport::pumpMessages (50);
    // Export does not rebuild the list: after pumping, the same selector object is still there.
    EXPECT_EQ (&selector ("Red"), red);

    // A result that arrives after its selector was deleted is dropped.
    auto lateResult = selector ("Red").createMenuCallback();
    skinner->refreshPresetList();
    lateResult (Skinner::PresetSelector::deleteItem);
    EXPECT_TRUE (store.hasPreset ("Red"));

    // The options button opens the menu asynchronously, at the button.
    selector ("Red").buttonClicked (&selector ("Red").getOptionsButton());
    // dismissAllActiveMenus returns true only once a menu is open, so this waits for the
    // asynchronous menu and closes it. Closing passes no chosen item.
    EXPECT_TRUE (TestSupport::pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 2000));
    TestSupport::pumpMessages (50);
    EXPECT_TRUE (store.hasPreset ("Red")); // dismissed: nothing chosen
}

TEST_F (SkinnerFixture, windowShowsTheEditorAndItsCloseButtonDeletesIt)
{
    // The window is created with new and is deleted by its own close button. The SafePointer is
    // how the test sees that deletion.
    juce::Component::SafePointer<SkinnerWindow> window (new SkinnerWindow (descriptor));
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    ASSERT_NE (window->getSkinner(), nullptr);
    // The three selectors are Warm, Red and Mine from the fixture.
    EXPECT_EQ (window->getSkinner()->getPresetSelectors().size(), 3);

    window->closeButtonPressed();
    // The deletion is checked right away, without pumping.
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST_F (SkinnerFixture, screenshotsOfThePresetsAndAColourGroup)
{
    store.setLastPresetSelected ("Mine");
    store.setChanged (true);
    skinner->refreshPresetList();
    // The size is fixed so that the pixel positions checked below fall inside the image.
    skinner->setSize (560, 420);

    const auto presets = TestSupport::saveScreenshot (*skinner, "SkinnerComponent-Presets");
    // The same view is saved again at a scale of 1.5, but only the first image is checked.
    TestSupport::saveScreenshot (*skinner, "SkinnerComponent-Presets@1.5", 1.5f);

    // The area below the tabs and between the rows is the editor's own grey, whatever the skin.
    const juce::Colour grey (0xffd3d3d3);
    // The point lies below the preset rows.
    EXPECT_EQ (presets.getPixelAt (300, 300), grey);

    // The tab switch and the colour change both take effect later, so the swatches are only
    // captured once both have been seen.
    skinner->getTabBar().setCurrentTabIndex (2); // "Diagram"
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return item (Ids::Diagram_Background).isVisible(); }, 1000));
    db->setColour (Ids::Diagram_Lines, juce::Colour (0xff2060c0));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return item (Ids::Diagram_Lines).getColour() == juce::Colour (0xff2060c0); }, 2000));

    const auto colours = TestSupport::saveScreenshot (*skinner, "SkinnerComponent-DiagramColours");

    // Each swatch shows its colour, away from its outline.
    for (auto id : { Ids::Diagram_Lines, Ids::Diagram_NegativeLines, Ids::Diagram_Labels })
    {
        auto& i = item (id);
        // The swatch's bounds are mapped into the skinner's coordinates, because the screenshot is
        // of the skinner.
        const auto centre = skinner->getLocalArea (&i.getSwatch(), i.getSwatch().getLocalBounds()).getCentre();
        EXPECT_EQ (colours.getPixelAt (centre.x, centre.y), db->getColour (id, {})) << id.toString();
    }
}
