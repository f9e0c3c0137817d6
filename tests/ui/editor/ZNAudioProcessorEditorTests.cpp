/*
 * Tests for the editor base class that products share: the OpenGL start-up guard, the OpenGL
 * preference, the stored editor size, the beta notice and the recursive keyboard-focus tool. The
 * guard works through the settings file. The first editor open in the process checks a shutdown
 * mark and may switch OpenGL off. It then clears the mark. The last editor to close writes the
 * mark again. A minimal editor subclass supplies only a constrainer and a layout counter. Each
 * test builds a product whose settings file sits in a temporary folder, so a fresh reader can
 * check what actually reached disk.
 */
#include <gtest/gtest.h>

#include "processor/StateTestProduct.h"
#include "processor/ZNAudioProcessorStateKeys.h"
#include "tests/support/ChangeCounter.h"
#include "tests/support/MessageLoop.h"
#include "ui/editor/ZNAudioProcessorEditor.h"

using namespace ZaVoz;
using TestSupport::StateTestProduct;

namespace
{
using Keys = ZNAudioProcessorStateKeys;

/** A product editor reduced to what the base asks of it. */
class EditorBaseTestEditor : public ZNAudioProcessorEditor
{
public:
    // With withConstrainer false, getSizeConstrainer returns nullptr, which the size test uses to
    // show that no size is stored then.
    explicit EditorBaseTestEditor (juce::AudioProcessor& p, bool withConstrainer = true)
        : ZNAudioProcessorEditor (p), hasConstrainer (withConstrainer)
    {
    }

    juce::ComponentBoundsConstrainer* getSizeConstrainer() override { return hasConstrainer ? &constrainer : nullptr; }
    // Counts layout calls so the size test can tell whether a resize reached the layout step.
    void layoutContent() override { ++layouts; }

    bool hasConstrainer;
    juce::ComponentBoundsConstrainer constrainer;
    int layouts = 0;
};

/** A product that is not in beta. */
class EditorBaseReleasedProduct : public StateTestProduct
{
public:
    using StateTestProduct::StateTestProduct;
    // A version not starting with "0", so postBetaNotice posts nothing for this product.
    juce::String getVersionString() const override { return "1.0.018"; }
};

/** A second instance in the same process: it shares the first one's settings file, as the
    product's instances share the process-wide one. */
class EditorBaseSharedFileProduct : public StateTestProduct
{
public:
    // The pointer is kept as given, not owned. In the test it comes from the first product's
    // properties, which must outlive this instance.
    explicit EditorBaseSharedFileProduct (PluginProperties* sharedFile) : file (sharedFile) {}
    PluginProperties* getPluginProperties() override { return file; }

    PluginProperties* const file;
};

/** A product with a settings file of its own in a fresh folder. */
class EditorBaseTest : public ::testing::Test
{
protected:
    // Declared before processor so the folder exists when processor's initializer calls
    // makeProcessor.
    juce::TemporaryFile folder;
    std::unique_ptr<StateTestProduct> processor = makeProcessor();

    std::unique_ptr<StateTestProduct> makeProcessor()
    {
        return std::make_unique<StateTestProduct> (StateTestProduct::Options(), folder.getFile());
    }

    juce::PropertiesFile& file() { return processor->properties->getPropertiesFile(); }

    /** What a fresh reader finds in the file on disk. */
    juce::String storedOnDisk (const juce::Identifier& key)
    {
        // A separate PropertiesFile on the same path sees only what was saved, not the product's
        // in-memory values. "<absent>" keeps a missing key apart from an empty value.
        juce::PropertiesFile reread (file().getFile(), PluginProperties::makeOptions ("State Test", "Tests"));
        return reread.containsKey (key.toString()) ? reread.getValue (key.toString()) : "<absent>";
    }
};
} // namespace

TEST_F (EditorBaseTest, openGLGuardOfTheFirstEditorSwitchesOffAfterAnImproperShutdown)
{
    struct Case
    {
        bool enabled;
        const char* mark;        // nullptr = absent; "1" is what a proper shutdown stores
        bool firstEditor;
        bool disabledAfter;      // the guard switched OpenGL off and raised the flag
    };

    // The guard fires only with OpenGL enabled, for the first editor, and with a mark present but
    // not "1". For example, {true, "0", true, true} means enabled, an improper shutdown and the
    // first editor: OpenGL is turned off, the flag is raised and "0" is stored as the preference.
    // An absent mark never fires the guard.
    const Case cases[] = {
        { true, "0", true, true },       { true, "", true, true },
        { true, nullptr, true, false },  { true, "1", true, false },
        { false, "0", true, false },     { false, "", true, false },
        { false, nullptr, true, false }, { false, "1", true, false },
        { true, "0", false, false },     { true, "", false, false },
        { true, nullptr, false, false }, { true, "1", false, false },
        { false, "0", false, false },    { false, "", false, false },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.enabled ? "enabled" : "disabled") + ", mark "
                        + (c.mark == nullptr ? "absent" : "\"" + juce::String (c.mark) + "\"")
                        + (c.firstEditor ? ", first editor" : ", second editor");

        // A fresh product for each case keeps editor counts and flags from leaking between cases.
        processor = makeProcessor();
        file().setValue (Keys::openGLEnabled.toString(), c.enabled);
        file().removeValue (Keys::openGLShutdownProperly.toString());
        if (c.mark != nullptr)
            file().setValue (Keys::openGLShutdownProperly.toString(), juce::String (c.mark));
        // Saved so that what storedOnDisk reports later can be compared against the state this
        // case set up.
        file().save();

        // Another instance's editor is open already: the guard is not this editor's business.
        std::unique_ptr<StateTestProduct> other;
        std::unique_ptr<EditorBaseTestEditor> otherEditor;
        // An editor on a separate product makes the process-wide count 2 for the checked editor,
        // so the guard leaves it alone.
        if (! c.firstEditor)
        {
            other = std::make_unique<StateTestProduct>();
            otherEditor = std::make_unique<EditorBaseTestEditor> (*other);
        }

        {
            EditorBaseTestEditor editor (*processor);
            EXPECT_EQ (processor->getProcessOpenEditorCount(), c.firstEditor ? 1 : 2) << name;
            EXPECT_EQ (processor->isOpenGLEnabled(), c.enabled && ! c.disabledAfter) << name;
            EXPECT_EQ (processor->isOpenGLDisabledAtStartup(), c.disabledAfter) << name;

            if (c.firstEditor)
            {
                // Cleared to empty and saved at once, whatever the preference.
                EXPECT_EQ (storedOnDisk (Keys::openGLShutdownProperly), "") << name;
                EXPECT_EQ (storedOnDisk (Keys::openGLEnabled), (c.enabled && ! c.disabledAfter) ? "1" : "0") << name;
            }
            else
            {
                // A second editor neither clears nor rewrites the mark, so the file keeps exactly
                // what the case stored.
                EXPECT_EQ (storedOnDisk (Keys::openGLShutdownProperly), c.mark == nullptr ? "<absent>" : c.mark) << name;
            }
        }

        // Closed after the scoped editor, so both the per-product and process-wide counts must be
        // back at zero.
        otherEditor.reset();
        EXPECT_EQ (processor->getProcessOpenEditorCount(), 0) << name;
        EXPECT_EQ (processor->getOpenEditorCount(), 0) << name;
    }
}

TEST_F (EditorBaseTest, onlyTheLastEditorToCloseMarksAProperShutdownAndOnlyWithOpenGLEnabled)
{
    for (const bool enabled : { true, false })
    {
        processor = makeProcessor();
        file().setValue (Keys::openGLEnabled.toString(), enabled);
        // Both products use one settings file, so the mark reflects editors across instances.
        auto second = std::make_unique<EditorBaseSharedFileProduct> (processor->properties.get());

        auto first = std::make_unique<EditorBaseTestEditor> (*processor);
        auto other = std::make_unique<EditorBaseTestEditor> (*second);
        // While any editor is open the mark is empty, not absent. The "<absent>" default tells the
        // two apart.
        EXPECT_EQ (file().getValue (Keys::openGLShutdownProperly.toString(), "<absent>"), "");

        first.reset();
        EXPECT_EQ (file().getValue (Keys::openGLShutdownProperly.toString()), "") << enabled;

        other.reset();
        // Closing the last editor writes "1" only when OpenGL is enabled; otherwise the mark stays
        // empty.
        EXPECT_EQ (file().getValue (Keys::openGLShutdownProperly.toString()), enabled ? "1" : "") << enabled;
        // getBoolValue reads "1" as true and "" as false, so this matches the string check above.
        EXPECT_TRUE (file().getBoolValue (Keys::openGLShutdownProperly.toString()) == enabled);

        // The next process's first editor finds a proper shutdown and keeps the preference.
        EditorBaseTestEditor next (*processor);
        EXPECT_EQ (processor->isOpenGLEnabled(), enabled);
        EXPECT_FALSE (processor->isOpenGLDisabledAtStartup());
    }
}

TEST_F (EditorBaseTest, openGLPreferenceIsSavedAtOnceAndAnnouncedOnlyWhenItChanges)
{
    TestSupport::ChangeCounter counter;
    processor->getOpenGLPreferenceBroadcaster().addChangeListener (&counter);

    EXPECT_FALSE (processor->isOpenGLEnabled()); // default

    // Setting the value that is already in effect neither saves nor announces anything, so the key
    // stays absent.
    processor->setOpenGLEnabled (false);           // the stored value (by default): nothing
    TestSupport::pumpMessages (30);
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (storedOnDisk (Keys::openGLEnabled), "<absent>");

    processor->setOpenGLEnabled (true);
    // The save happens inside setOpenGLEnabled, while the announcement is asynchronous, hence the
    // pump.
    EXPECT_EQ (storedOnDisk (Keys::openGLEnabled), "1"); // saved, not left to the delayed save
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return counter.count == 1; }));
    EXPECT_TRUE (processor->isOpenGLEnabled());

    processor->setOpenGLEnabled (false);
    EXPECT_EQ (storedOnDisk (Keys::openGLEnabled), "0");
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return counter.count == 2; }));

    processor->getOpenGLPreferenceBroadcaster().removeChangeListener (&counter);

    // Without a settings file: always off, nothing to store.
    StateTestProduct bare;
    // Without a settings file the preference cannot be kept and stays off.
    bare.setOpenGLEnabled (true);
    EXPECT_FALSE (bare.isOpenGLEnabled());
    EditorBaseTestEditor editor (bare); // no guard, still counted
    EXPECT_EQ (bare.getOpenEditorCount(), 1);
}

TEST_F (EditorBaseTest, sizeIsStoredOnlyWithAConstrainerAndAboveTenPixelsButContentIsAlwaysLaidOut)
{
    struct Case
    {
        bool constrainer;
        int width, height;
        bool stored;
    };

    // A size is stored only with a constrainer and both sides above 10. So 11 x 11 is stored,
    // while 10 x 494 fails on width alone. 0 x 0 matches the new editor's size, so no resize and
    // no layout happen.
    const Case cases[] = {
        { true, 800, 494, true },  { true, 11, 11, true },  { true, 10, 494, false },
        { true, 800, 10, false },  { true, 0, 0, false },   { false, 900, 600, false },
    };

    for (const auto& c : cases)
    {
        processor = makeProcessor();
        // Seed values that an unstored case must leave in place.
        processor->editorSize.setInt (Keys::guiWidth, 123);
        processor->editorSize.setInt (Keys::guiHeight, 45);

        EditorBaseTestEditor editor (*processor, c.constrainer);
        editor.setSize (c.width, c.height);

        const auto name = juce::String (c.width) + " x " + juce::String (c.height) + (c.constrainer ? "" : " unconstrained");
        EXPECT_EQ (processor->editorSize.getInt (Keys::guiWidth, 0), c.stored ? c.width : 123) << name;
        EXPECT_EQ (processor->editorSize.getInt (Keys::guiHeight, 0), c.stored ? c.height : 45) << name;
        EXPECT_EQ (editor.layouts, c.width == 0 && c.height == 0 ? 0 : 1) << name; // 0 x 0 is no change of size
    }
}

TEST_F (EditorBaseTest, betaNoticeIsPostedOnlyForVersionsStartingWithZero)
{
    // Messages come out in posting order, then "" once the queue is empty.
    EditorBaseTestEditor beta (*processor); // "0.0.1"
    beta.postBetaNotice();
    EXPECT_EQ (processor->popAdHocMessage(), "This is a Beta-Version.");
    EXPECT_EQ (processor->popAdHocMessage(), "Please send your feedback to:");
    EXPECT_EQ (processor->popAdHocMessage(), ZNAudioProcessorEditor::getSupportAddress());
    EXPECT_EQ (processor->popAdHocMessage(), "");

    EditorBaseReleasedProduct released;
    EditorBaseTestEditor editor (released);
    editor.postBetaNotice();
    EXPECT_EQ (released.popAdHocMessage(), "");
}

TEST (DisableKeyboardTool, everyDescendantLosesKeyboardFocusButTheRootKeepsIt)
{
    juce::Component root, child, grandChild, secondChild;
    root.addChildComponent (child);
    child.addChildComponent (grandChild);
    root.addChildComponent (secondChild);
    // All four start with both focus settings on, so the test shows the tool clearing them rather
    // than defaults.
    for (auto* c : { &root, &child, &grandChild, &secondChild })
    {
        c->setWantsKeyboardFocus (true);
        c->setMouseClickGrabsKeyboardFocus (true);
    }

    // The root keeps its settings, and every descendant loses both, including the grandchild two
    // levels down.
    DisableKeyboardTool::disableKeyboardFocusRecursively (root);

    EXPECT_TRUE (root.getWantsKeyboardFocus());
    EXPECT_TRUE (root.getMouseClickGrabsKeyboardFocus());
    for (auto* c : { &child, &grandChild, &secondChild })
    {
        EXPECT_FALSE (c->getWantsKeyboardFocus());
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
    }
}
