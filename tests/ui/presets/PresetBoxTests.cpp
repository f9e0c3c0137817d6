/*
 * Tests the preset box by deriving a fake that keeps its presets in a vector and records every
 * load, save, deletion and folder reveal the box asks for. Each test sets the fake's public fields
 * directly, drives the box through its calls, command messages and button clicks, and then checks
 * both what the fake recorded and what the box shows. The fixture fills three ungrouped presets
 * and runs the pending update, so the rows exist before any test touches them. Where the box
 * answers asynchronously, the tests pump the message loop until the expected state appears or the
 * timeout passes.
 */
#include <gtest/gtest.h>

#include "tests/support/ChangeCounter.h"
#include "tests/support/MessageLoop.h"
#include "ui/presets/PresetBox.h"

using namespace ZaVoz;

namespace
{
/** A preset box over an in-memory list that records what the box asks of it. */
class PresetBoxFake : public PresetBox
{
public:
    // One listed preset: name is what the box matches against the active preset name, stem is the
    // bare file name, and group is the heading it sits under.
    struct Entry
    {
        juce::String name, stem, group;
        bool factory = false;
    };

    PresetBoxFake() : PresetBox ("Test") {}

    // Builds the name as "group/stem.x", or "stem.x" with no group; for example entry ("b", "Sub")
    // gives the name "Sub/b.x", the stem "b" and the group "Sub".
    static Entry entry (const juce::String& stem, const juce::String& group = {}, bool factory = false)
    {
        return { (group.isEmpty() ? "" : group + "/") + stem + ".x", stem, group, factory };
    }

    int getNumPresets() const override { return (int) entries.size(); }
    // An index outside the vector gives an empty string or false instead of reading the vector, so
    // the box may ask about any index.
    juce::String getPresetName (int i) const override { return valid (i) ? entries[(size_t) i].name : juce::String(); }
    juce::String getPresetFileName (int i) const override { return valid (i) ? entries[(size_t) i].stem : juce::String(); }
    bool isFactoryPreset (int i) const override { return valid (i) && entries[(size_t) i].factory; }
    juce::String getActivePresetName() const override { return active; }
    void setActivePresetName (const juce::String& name) override { active = name; }
    bool isActivePresetModified() const override { return modified; }
    void setActivePresetModified (bool m) override { modified = m; }

    // With dropLoads set the load fails and records nothing, which lets a test check that a failed
    // load never becomes the active preset.
    bool loadPreset (int i) override
    {
        if (dropLoads)
            return false;
        loads.push_back (i);
        return true;
    }

    // Records the full name before erasing the entry, so that entries after it move down one
    // index, as they would after a rescan.
    void deletePreset (int i) override
    {
        deleted.push_back (entries[(size_t) i].name);
        entries.erase (entries.begin() + i);
    }

    // A successful save appends the entry, so the next uniqueness check sees the saved name as
    // listed; with refuseSaves set nothing is recorded or listed.
    bool savePreset (const juce::String& name, const juce::String& group) override
    {
        if (refuseSaves)
            return false;
        saves.push_back (name);
        entries.push_back (entry (name, group));
        return true;
    }

    bool isNameAllowed (const juce::String& name) const override { return name != "Factory Presets"; }
    juce::String getPresetGroupName (int i) const override { return valid (i) ? entries[(size_t) i].group : juce::String(); }
    bool hasFolderButton() const override { return true; }
    void revealPresetFolder() override { ++reveals; }

    std::vector<Entry> entries;
    juce::String active;
    bool modified = false, dropLoads = false, refuseSaves = false;
    std::vector<int> loads;
    std::vector<juce::String> saves, deleted;
    int reveals = 0;
    // Stands in for an open popup menu: a test can call it later, after the list has changed or
    // the box has gone.
    std::function<void (int)> openMenu; // the delete menu's callback while "open"

protected:
    // Keeps the callback instead of showing a menu, so no real popup runs during the tests.
    void showDeleteMenu (juce::PopupMenu, juce::Component&, std::function<void (int)> callback) override
    {
        openMenu = std::move (callback);
    }

private:
    bool valid (int i) const { return i >= 0 && i < (int) entries.size(); }
};

/** A box holding a, b, c (no groups), sized and with its list built. */
struct PresetBoxTest : public ::testing::Test
{
    PresetBoxFake box;

    // The size is set before the update runs, so the first rows are laid out 300 pixels wide.
    void SetUp() override
    {
        box.entries = { PresetBoxFake::entry ("a"), PresetBoxFake::entry ("b"), PresetBoxFake::entry ("c") };
        box.setSize (300, 400);
        box.handleUpdateNowIfNeeded(); // the list the constructor asked for
    }
};
} // namespace

TEST_F (PresetBoxTest, steppingWrapsRoundAndStartsFromTheFirstPresetWithoutAnActiveOne)
{
    struct Case
    {
        const char* name;
        juce::String active;
        bool forward;
        std::vector<int> loads;
        juce::String activeAfter;
    };

    const Case cases[] = {
        { "forward from the middle", "b.x", true, { 2 }, "c.x" },
        { "forward from the last wraps to the first", "c.x", true, { 0 }, "a.x" },
        { "backward from the first wraps to the last", "a.x", false, { 2 }, "c.x" },
        { "backward from the middle", "b.x", false, { 0 }, "a.x" },
        { "no active preset: forward from the first", "", true, { 1 }, "b.x" },
        { "no active preset: backward from the first", "", false, { 2 }, "c.x" },
        { "an active name no preset carries: nothing", "gone.x", true, {}, "gone.x" },
    };

    // The fake never changes active on its own, so activeAfter shows what the box passed to
    // setActivePresetName; for "c.x" forward, index 0 loads and "a.x" becomes active.
    for (const auto& c : cases)
    {
        box.active = c.active;
        box.loads.clear();
        box.stepPreset (c.forward);
        EXPECT_EQ (box.loads, c.loads) << c.name;
        EXPECT_EQ (box.active, c.activeAfter) << c.name;
    }
}

TEST_F (PresetBoxTest, selectionMarksTheAcceptedPresetAndSettlesThreeSecondsLater)
{
    box.modified = true;
    // A load that succeeds makes "b.x" active, clears the modified flag at once and starts the
    // settling timer.
    box.selectPreset (1);

    EXPECT_EQ (box.loads, std::vector<int> { 1 });
    EXPECT_EQ (box.active, "b.x");
    EXPECT_FALSE (box.modified);
    EXPECT_FALSE (box.isShowingModifiedMark());
    EXPECT_TRUE (box.isTimerRunning());

    // The load's parameter changes mark the preset as modified; no "*" until the settling step.
    box.modified = true;
    EXPECT_TRUE (box.getItems()[1]->isTicked());
    EXPECT_EQ (box.getItems()[1]->getText(), "b");

    // Called by hand to stand in for the timer firing: it clears the modified flag set by the
    // load's own parameter changes and only then turns the mark on.
    box.timerCallback();
    EXPECT_FALSE (box.isTimerRunning());
    EXPECT_FALSE (box.modified);
    EXPECT_TRUE (box.isShowingModifiedMark());

    box.modified = true; // the user's own change
    // Once the mark is shown, a modified active preset carries "*"; the other rows keep their
    // plain stems.
    EXPECT_EQ (box.getItems()[1]->getText(), "b*");
    EXPECT_EQ (box.getItems()[0]->getText(), "a");

    // Outside the list, and a dropped load: nothing loads and nothing becomes active.
    box.loads.clear();
    // Index 3 is one past the three presets and -1 is below them; neither loads. Index 2 then
    // fails through dropLoads, so "b.x" stays active and the timer stays stopped.
    box.selectPreset (3);
    box.selectPreset (-1);
    box.dropLoads = true;
    box.selectPreset (2);
    EXPECT_TRUE (box.loads.empty());
    EXPECT_EQ (box.active, "b.x");
    EXPECT_TRUE (box.modified);
    EXPECT_TRUE (box.isShowingModifiedMark());
    EXPECT_FALSE (box.isTimerRunning());
}

TEST_F (PresetBoxTest, newPresetNamesAreMadeUniqueAgainstTheListedStems)
{
    box.entries = { PresetBoxFake::entry ("Piano"), PresetBoxFake::entry (" organ "), PresetBoxFake::entry ("Pad (1)"),
                    PresetBoxFake::entry ("Lead", "Snapshots") };
    box.rebuildItems();

    struct Case
    {
        juce::String typed, saved;
    };

    // The cases run in order against a growing list, since each save appends its entry: the second
    // "Piano" finds "Piano (1)" already listed and gets "(2)". "Pad" stays as it is, because the
    // listed stem is "Pad (1)".
    const Case cases[] = {
        { "Piano", "Piano (1)" },
        { "Piano", "Piano (2)" },          // "Piano (1)" is listed now
        { "ORGAN", "ORGAN (1)" },          // case and surrounding blanks do not make a name new
        { "Pad", "Pad" },
        { "Lead", "Lead" },                // only the same group clashes
        { "Snapshots", "Snapshots (1)" },
        { "Factory Presets", "Factory Presets (1)" },
    };

    for (const auto& c : cases)
    {
        box.modified = true;
        box.getNameInputBox().getTextEditor().setText (c.typed);
        box.handleCommandMessage (PresetBox::presetNameEntered);
        EXPECT_EQ (box.saves.back(), c.saved) << c.typed;
        EXPECT_EQ (box.active, c.saved) << c.typed;
        EXPECT_FALSE (box.modified) << c.typed;
    }

    // A refused save leaves the active preset as it was; a cancel does nothing.
    box.refuseSaves = true;
    // "Factory Presets (1)" is still active from the last case above, and modified stays true
    // because neither the refused save nor the cancel touches it.
    box.modified = true;
    box.getNameInputBox().getTextEditor().setText ("Refused");
    box.handleCommandMessage (PresetBox::presetNameEntered);
    box.handleCommandMessage (PresetBox::presetNameCancelled);
    EXPECT_EQ (box.active, "Factory Presets (1)");
    EXPECT_TRUE (box.modified);

    // With an empty list no name exists, whatever it is.
    box.entries.clear();
    EXPECT_FALSE (box.presetNameExists ("Snapshots", {}));
    EXPECT_FALSE (box.presetNameExists ("Factory Presets", {}));
}

TEST_F (PresetBoxTest, snapshotsAreSavedInTheirGroupAndLeaveTheActivePresetAlone)
{
    TestSupport::ChangeCounter counter;
    box.getSnapshotBroadcaster().addChangeListener (&counter);

    box.active = "a.x";
    box.getSnapshotInputBox().getTextEditor().setText ("a");
    // Saving "a" twice gives "a" and then "a (1)"; the first snapshot lands at index 3, after the
    // fixture's three presets.
    box.handleCommandMessage (PresetBox::snapshotNameEntered);
    box.getSnapshotInputBox().getTextEditor().setText ("a");
    box.handleCommandMessage (PresetBox::snapshotNameEntered);
    // The broadcast is checked through the counter after pumping, since change messages are
    // delivered on a later turn of the loop.
    box.handleCommandMessage (PresetBox::sendSnapshotMessage);
    TestSupport::pumpUntil ([&] { return counter.count > 0; }, 1000);

    EXPECT_EQ (box.saves, (std::vector<juce::String> { "a", "a (1)" }));
    EXPECT_EQ (box.entries[3].group, "Snapshots");
    EXPECT_EQ (box.active, "a.x");
    EXPECT_GE (counter.count, 1); // change messages coalesce
    box.getSnapshotBroadcaster().removeChangeListener (&counter);
}

TEST_F (PresetBoxTest, theNamingDialogOffersTheActivePresetsDisplayName)
{
    box.getAddButton().triggerClick();
    // The dialog opens asynchronously; with no active preset its field offers "new Preset".
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.getNameInputBox().getDialog() != nullptr; }, 2000));
    EXPECT_EQ (box.getAddButton().getButtonText(), "add Test Preset");
    EXPECT_EQ (box.getNameInputBox().getText(), "new Preset");

    box.active = "b.x";
    box.getAddButton().triggerClick();
    // The offered text is the active preset's stem, "b", not its full name "b.x".
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return box.getNameInputBox().getText() == "b"; }, 2000));
    EXPECT_EQ (box.getNameInputBox().getDialog()->getTitle(), "Enter Preset Name");

    // The reveal may happen on a later turn of the loop, hence the pump before the count is
    // checked.
    box.getFolderButton().triggerClick();
    TestSupport::pumpUntil ([&] { return box.reveals == 1; }, 1000);
    EXPECT_EQ (box.reveals, 1);
}

TEST_F (PresetBoxTest, listShowsHeadingsAndItemsInRowsAndLeavesRoomForTheScrollBar)
{
    box.entries = { PresetBoxFake::entry ("a"), PresetBoxFake::entry ("b", "Sub"), PresetBoxFake::entry ("c", "Sub"),
                    PresetBoxFake::entry ("Default", "Factory Presets", true) };
    box.rebuildItems();

    // "" a, "Sub" b c, "Factory Presets" Default: 2 headings, 4 items, one row each.
    ASSERT_EQ (box.getGroupItems().size(), 2);
    ASSERT_EQ (box.getItems().size(), 4);
    EXPECT_EQ (box.getGroupItems()[0]->getText(), "Sub");
    EXPECT_EQ (box.getAddButton().getBounds(), juce::Rectangle<int> (0, 0, 250, 25));
    EXPECT_EQ (box.getFolderButton().getBounds(), juce::Rectangle<int> (250, 0, 50, 25));
    EXPECT_TRUE (box.getFolderButton().isVisible());
    EXPECT_EQ (box.getViewport().getBounds(), juce::Rectangle<int> (0, 25, 300, 375));

    auto& content = box.getPortContent();
    ASSERT_EQ (content.getNumChildComponents(), 6);
    EXPECT_EQ (content.getWidth(), 300);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (content.getChildComponent (k)->getBounds(), juce::Rectangle<int> (5, 5 + 32 * k, 290, 25)) << k;

    // Factory presets have no delete button; the others have one at the right end.
    EXPECT_TRUE (box.getItems()[0]->getDeleteButton().isVisible());
    // The button sits at the item's right edge: 290 - 25 = 265.
    EXPECT_EQ (box.getItems()[0]->getDeleteButton().getBounds(), juce::Rectangle<int> (265, 0, 25, 25));
    EXPECT_FALSE (box.getItems()[3]->getDeleteButton().isVisible());

    // Taller than the viewport: 20 pixels stay free for the scroll bar.
    box.setSize (300, 150);
    EXPECT_EQ (content.getWidth(), 280);
    EXPECT_EQ (content.getChildComponent (0)->getWidth(), 270);

    box.setShowManagementButtons (false);
    EXPECT_FALSE (box.getFolderButton().isVisible());
    EXPECT_FALSE (box.getItems()[0]->getDeleteButton().isVisible());
}

TEST_F (PresetBoxTest, aRebuiltListShowsWhatANewBoxShows)
{
    // Each row and heading, top to bottom: what it shows and where.
    const auto describe = [] (PresetBox& b)
    {
        std::vector<juce::String> rows;
        auto& content = b.getPortContent();

        for (int k = 0; k < content.getNumChildComponents(); ++k)
        {
            auto* child = content.getChildComponent (k);
            const auto where = " at " + child->getBounds().toString() + (child->isVisible() ? "" : " hidden");

            if (auto* item = dynamic_cast<PresetBox::Item*> (child))
                rows.push_back ("item " + juce::String (item->getIndex()) + " " + item->getText()
                                + (item->getDeleteButton().isVisible() ? " with delete" : "") + where);
            else if (auto* heading = dynamic_cast<PresetBox::GroupItem*> (child))
                rows.push_back ("heading " + heading->getText() + where);
        }

        // After a rebuild, each item's index must again equal its place in the list, because the
        // box uses that index to address the preset.
        for (int i = 0; i < b.getItems().size(); ++i)
            EXPECT_EQ (b.getItems()[i]->getIndex(), i);

        return rows;
    };

    using E = PresetBoxFake;
    const std::vector<std::vector<PresetBoxFake::Entry>> lists {
        { E::entry ("a"), E::entry ("b", "Sub"), E::entry ("c", "Sub"), E::entry ("Default", "Factory Presets", true) },
        { E::entry ("a"), E::entry ("b", "Sub"), E::entry ("Default", "Factory Presets", true) }, // a row goes, one becomes factory
        { E::entry ("x", "Other"), E::entry ("b", "Sub"), E::entry ("c", "Sub") },              // another heading in the first place
        { E::entry ("x", "Other"), E::entry ("b", "Sub"), E::entry ("c", "Sub") },              // nothing changed
        { E::entry ("x"), E::entry ("y") },                                                     // the headings go
        {},
        { E::entry ("a", "Sub"), E::entry ("b", "Sub") },
    };

    // The lists are applied one after another to the same box, so each rebuild starts from the
    // rows of the list before; a fresh box of the same size is the reference for each.
    for (size_t n = 0; n < lists.size(); ++n)
    {
        box.entries = lists[n];
        box.rebuildItems();

        PresetBoxFake fresh;
        fresh.entries = lists[n];
        fresh.setSize (box.getWidth(), box.getHeight());
        fresh.handleUpdateNowIfNeeded();

        EXPECT_EQ (describe (box), describe (fresh)) << "list " << n;
        EXPECT_EQ (box.getGroupItems().size(), fresh.getGroupItems().size()) << "list " << n;
    }
}

TEST_F (PresetBoxTest, theDeleteMenuDeletesThePresetItOpenedForEvenAfterTheListChanged)
{
    // Opens the delete menu for "b", which sits at index 1 when the menu opens.
    box.getItems()[1]->getDeleteButton().triggerClick();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.openMenu != nullptr; }, 1000));
    auto choose = std::move (box.openMenu);

    // A rescan meanwhile moves "b" to another index.
    box.entries.insert (box.entries.begin(), PresetBoxFake::entry ("0"));
    box.rebuildItems();

    // Result 0 is treated as a dismissed menu: nothing is deleted.
    choose (0); // dismissed
    EXPECT_TRUE (box.deleted.empty());
    choose (1);
    EXPECT_EQ (box.deleted, std::vector<juce::String> { "b.x" });
    // The rows are rebuilt on a later turn of the loop: four entries less "b" leave three items.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.getItems().size() == 3; }, 1000));

    // Chosen after "b" is gone: nothing else is deleted.
    choose (1);
    EXPECT_EQ (box.deleted.size(), 1u);

    // A menu whose box has gone does nothing.
    auto orphan = std::make_unique<PresetBoxFake>();
    orphan->entries = box.entries;
    orphan->handleUpdateNowIfNeeded();
    orphan->getItems()[0]->getDeleteButton().triggerClick();
    TestSupport::pumpUntil ([&] { return orphan->openMenu != nullptr; }, 1000);
    auto late = std::move (orphan->openMenu);
    orphan.reset();
    late (1);
}
