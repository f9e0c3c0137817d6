/*
 * Tests the placement arithmetic for dialogs, the layout of a ZNDialogContent body,
 * NonModalDialogContainer and NonModalInputBox. ZNDialogContent stacks a title strip, the content
 * and a button row, then sizes itself to fit them. The container builds that body either as a
 * child of a parent component or as a desktop window, and replaces it on each call. A button or
 * key hides the dialog at once, but its command id reaches the target component only through the
 * message loop, so tests pump that loop before checking what arrived.
 */
#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Screenshots.h"
#include "ui/skins/FlatLookAndFeel.h"
#include "ui/widgets/DialogContainers.h"

using namespace ZaVoz;

namespace
{
/** A component that records the command messages it receives, in order. */
struct DialogCommandRecorder : public juce::Component
{
    // Ids are appended in the order they arrive, so a test can check both order and number.
    void handleCommandMessage (int commandId) override { received.push_back (commandId); }
    std::vector<int> received;
};

/** True once the recorder has received the ids, pumping the message loop meanwhile. */
bool dialogReceives (const DialogCommandRecorder& target, std::vector<int> expected)
{
    // The whole vector has to match, so an extra, missing or reordered id fails; the check gives
    // up after 2000 ms.
    return TestSupport::pumpUntil ([&] { return target.received == expected; }, 2000);
}

/** The dialogs draw their buttons with the product's shared flat look-and-feel. */
class DialogContainersTest : public ::testing::Test
{
protected:
    // Kept as a member so it lasts for the whole test while dialogs are made and drawn.
    SharedFlatLookAndFeel lookAndFeel;
};
} // namespace

TEST (DialogPlacement, desktopDialogIsCentredOverTheParentAndKeptInsideTheUserArea)
{
    using Area = std::optional<juce::Rectangle<int>>;
    const Area screen = juce::Rectangle<int> (0, 0, 1280, 1024);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> parent;
        int width, height;
        Area area;
        juce::Point<int> expected;
    };

    // The dialog is first centred using separate halves, for example 100 + 800 / 2 - 300 / 2 = 350
    // and 100 + 494 / 2 - 175 / 2 = 260. The result is then clamped into the area. Near the right
    // edge, 1250 becomes 1280 - 300 = 980. When the dialog is larger than the area, the left clamp
    // gives 0 and then the right clamp gives 200 - 300 = -100; the same steps give y = 100 - 175 =
    // -75. Without an area the centred point is kept as it is, at (1250, 1060).
    const Case cases[] = {
        { "centred, inside", { 100, 100, 800, 494 }, 300, 175, screen, { 350, 260 } },
        { "odd sizes round down", { 0, 0, 801, 495 }, 301, 175, screen, { 250, 160 } },
        { "editor near the right edge", { 1000, 100, 800, 494 }, 300, 175, screen, { 980, 260 } },
        { "editor near the bottom edge", { 100, 900, 800, 494 }, 300, 175, screen, { 350, 849 } },
        { "editor off the top left", { -700, -400, 800, 494 }, 300, 175, screen, { 0, 0 } },
        { "second display with a task bar", { 2900, 700, 800, 494 }, 300, 175,
          juce::Rectangle<int> (1280, 0, 1920, 1000), { 2900, 825 } },
        { "dialog larger than the area: left edge first, then the right", { 0, 0, 100, 100 }, 300, 175,
          juce::Rectangle<int> (0, 0, 200, 100), { -100, -75 } },
        { "no display: centred, not moved", { 1000, 900, 800, 494 }, 300, 175, std::nullopt, { 1250, 1060 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DialogPlacement::centreOverParent (c.parent, c.width, c.height, c.area), c.expected) << c.name;

    // Halves are taken separately: 494 / 2 - 175 / 2 = 247 - 87 = 160, not (494 - 175) / 2. A
    // dialog larger than the parent is clamped at 0.
    EXPECT_EQ (DialogPlacement::centreInParent (800, 494, 300, 175), juce::Point<int> (250, 160));
    EXPECT_EQ (DialogPlacement::centreInParent (200, 100, 300, 175), juce::Point<int> (0, 0));
}

TEST_F (DialogContainersTest, bodyStacksTitleContentAndTheButtonRow)
{
    struct Case
    {
        const char* name;
        juce::String title;
        bool leftEnabled, rightEnabled;
        int height;                                   // dialog height for a 300 x 105 content
        int contentY;
        juce::Rectangle<int> left, right;             // empty = button not shown
    };

    // Height is title 20 + content 105 + button row 50 = 175. Without a title it is 155, and
    // without buttons 125. Buttons are 80 x 30, placed 10 below the content at y 135. The right
    // button sits at 300 - 20 - 80 = 200. A lone left button is centred at (300 - 80) / 2 = 110,
    // while a lone right button keeps x 200.
    const Case cases[] = {
        { "titled, two buttons", "Enter Preset Name", true, true, 175, 20, { 20, 135, 80, 30 }, { 200, 135, 80, 30 } },
        { "untitled, two buttons", "", true, true, 155, 0, { 20, 115, 80, 30 }, { 200, 115, 80, 30 } },
        { "left only, centred", "T", true, false, 175, 20, { 110, 135, 80, 30 }, {} },
        { "right only keeps its row", "T", false, true, 175, 20, {}, { 200, 135, 80, 30 } },
        { "no buttons", "T", false, false, 125, 20, {}, {} },
    };

    for (const auto& c : cases)
    {
        juce::Component content;
        content.setSize (300, 105);
        ButtonDefinition left ("Cancel", -1), right ("Done", 1);
        left.enabled = c.leftEnabled;
        right.enabled = c.rightEnabled;

        // The body takes the content as its child and sizes itself in its constructor, so the test
        // checks the bounds without calling setSize.
        ZNDialogContent dialog (&content, nullptr, left, right, juce::Colour (0xffd3d3d3), c.title);

        EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 300, c.height)) << c.name;
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, c.contentY, 300, 105)) << c.name;
        EXPECT_EQ (content.getParentComponent(), &dialog) << c.name;
        EXPECT_TRUE (content.isVisible()) << c.name;

        EXPECT_EQ (dialog.getLeftButton().getParentComponent() != nullptr, c.leftEnabled) << c.name;
        EXPECT_EQ (dialog.getRightButton().getParentComponent() != nullptr, c.rightEnabled) << c.name;
        if (c.leftEnabled)
            EXPECT_EQ (dialog.getLeftButton().getBounds(), c.left) << c.name;
        if (c.rightEnabled)
            EXPECT_EQ (dialog.getRightButton().getBounds(), c.right) << c.name;
    }
}

TEST_F (DialogContainersTest, buttonsPostTheirResultToALiveTargetAndHideTheDialog)
{
    NonModalDialogContainer<juce::Component> holder;
    juce::Component parent, content;
    parent.setSize (800, 494);
    content.setSize (200, 60);
    auto target = std::make_unique<DialogCommandRecorder>();

    // The preset tree's dialog: "Add Preset" posts 1, "Cancel" 3.
    holder.createButtonDialog (&content, target.get(), ButtonDefinition ("Add Preset", 1), ButtonDefinition ("Cancel", 3),
                               juce::Colour (0xffd3d3d3), "Add Preset", &parent, false);
    auto* dialog = dynamic_cast<ZNDialogContent*> (holder.getDialog());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), &parent);
    // The dialog is 200 x (20 + 60 + 50) = 200 x 130. Centred, it sits at x = 400 - 100 = 300 and
    // y = 247 - 65 = 182.
    EXPECT_EQ (dialog->getPosition(), juce::Point<int> (300, 182)); // centred: 200 x 130 in 800 x 494
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_FALSE (holder.isTimerRunning()); // only desktop windows are kept in front

    dialog->buttonClicked (&dialog->getLeftButton());
    EXPECT_FALSE (dialog->isVisible());
    // The click hides the dialog synchronously, but the id is posted, so nothing has arrived yet.
    EXPECT_TRUE (target->received.empty()); // asynchronous
    EXPECT_TRUE (dialogReceives (*target, { 1 }));

    dialog->setVisible (true);
    dialog->buttonClicked (&dialog->getRightButton());
    EXPECT_TRUE (dialogReceives (*target, { 1, 3 }));
    // Hiding keeps the dialog, so setVisible (true) can reuse it for the next click.
    EXPECT_EQ (holder.getDialog(), dialog); // hidden, not deleted

    // The target is gone before the click: nothing is posted, the dialog still hides.
    dialog->setVisible (true);
    target.reset();
    dialog->buttonClicked (&dialog->getRightButton());
    EXPECT_FALSE (dialog->isVisible());
    // Pumps the loop so that anything posted to the deleted target would be handled during this
    // test.
    TestSupport::pumpMessages (20);
}

TEST_F (DialogContainersTest, aNewDialogTakesTheContentOverAndDeletesTheOldOne)
{
    NonModalDialogContainer<juce::Component> holder;
    juce::Component parent, content;
    parent.setSize (400, 300);
    content.setSize (100, 50);

    holder.createButtonDialog (&content, nullptr, ButtonDefinition ("A", 1), ButtonDefinition ("B", 2),
                               juce::Colours::white, {}, &parent, false);
    juce::Component::SafePointer<juce::Component> first (holder.getDialog());

    holder.createButtonDialog (&content, nullptr, ButtonDefinition ("A", 1), ButtonDefinition ("B", 2),
                               juce::Colours::white, {}, &parent, false);
    // The second call deletes the first dialog, moves the content into the new one and leaves a
    // single child on the parent.
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (content.getParentComponent(), holder.getDialog());
    EXPECT_EQ (parent.getNumChildComponents(), 1);

    // Neither a parent nor a desktop window: made and sized, shown nowhere.
    holder.createButtonDialog (&content, nullptr, ButtonDefinition ("A", 1), ButtonDefinition ("B", 2),
                               juce::Colours::white, {}, nullptr, false);
    EXPECT_EQ (holder.getDialog()->getParentComponent(), nullptr);
    EXPECT_FALSE (holder.getDialog()->isOnDesktop());
    // Height 100 = content 50 + button row 50, with no title strip because the title is empty.
    EXPECT_EQ (holder.getDialog()->getHeight(), 100);
}

TEST_F (DialogContainersTest, desktopDialogCentresOverTheScaledEditorAndItsHolderStopsOnceItIsHidden)
{
    // An editor scaled by 1.5 as the scaling wrapper does it: 800 x 494 drawn as 1200 x 741.
    juce::Component editor;
    editor.setBounds (0, 0, 800, 494);
    editor.setTransform (juce::AffineTransform::scale (1.5f));
    juce::Component content;
    content.setSize (300, 105);

    NonModalDialogContainer<juce::Component> holder;
    holder.createButtonDialog (&content, nullptr, ButtonDefinition ("Cancel", -1), ButtonDefinition ("Done", 1),
                               juce::Colour (0xffd3d3d3), "Enter Preset Name", &editor, true);
    auto* dialog = holder.getDialog();

    EXPECT_TRUE (dialog->isOnDesktop());
    // The 1.5 scale draws the editor as 1200 x 741, so its centre is (600, 370). The dialog then
    // sits at 600 - 150 = 450 and 370 - 87 = 283.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (450, 283, 300, 175)); // centre (600, 370)
    EXPECT_TRUE (holder.isTimerRunning());

    // Each tick brings a visible desktop dialog forward; the timer stops at the first tick that
    // finds the dialog hidden.
    holder.timerCallback(); // visible on the desktop: brought forward, keeps running
    EXPECT_TRUE (holder.isTimerRunning());

    dialog->setVisible (false);
    holder.timerCallback();
    EXPECT_FALSE (holder.isTimerRunning());
}

TEST_F (DialogContainersTest, onlyADesktopDialogFollowsADrag)
{
    juce::Component parent, content;
    parent.setSize (800, 494);
    content.setSize (300, 105);

    for (const bool asWindow : { false, true })
    {
        NonModalDialogContainer<juce::Component> holder;
        holder.createButtonDialog (&content, nullptr, ButtonDefinition ("Cancel", -1), ButtonDefinition ("Done", 1),
                                   juce::Colour (0xffd3d3d3), "Title", &parent, asWindow);
        auto& dialog = *holder.getDialog();
        const auto start = dialog.getBounds();

        dialog.mouseDown (TestSupport::mouseEvent (dialog, { 50.0f, 10.0f }, {}, 1, { { 50.0f, 10.0f } }, true));
        dialog.mouseDrag (TestSupport::mouseEvent (dialog, { 80.0f, 30.0f }, {}, 1, { { 50.0f, 10.0f } }, true));

        // The drag moves 30 to the right and 20 down from the press point, but only a desktop
        // window follows it.
        const auto expected = asWindow ? start.translated (30, 20) : start;
        EXPECT_EQ (dialog.getBounds(), expected) << (asWindow ? "window" : "child");
    }
}

TEST_F (DialogContainersTest, inputBoxReturnPostsDoneAndEscapePostsCancel)
{
    juce::Component editor;
    editor.setBounds (0, 0, 800, 494);
    DialogCommandRecorder target;
    NonModalInputBox inputBox;
    auto& field = inputBox.getTextEditor();

    struct Case
    {
        juce::KeyPress key;
        int expected;
    };

    // The preset box's naming dialog: "Done" = 1, "Cancel" = -1.
    for (const auto& c : { Case { juce::KeyPress (juce::KeyPress::returnKey), 1 },
                           Case { juce::KeyPress (juce::KeyPress::escapeKey), -1 } })
    {
        target.received.clear();
        // The target is reused across both cases, which is why its list is cleared before each
        // showing.
        inputBox.showNonModalInputBox ("Enter Preset Name", "new Preset", &editor, &target, 1, -1);
        auto* dialog = inputBox.getDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->isOnDesktop());
        EXPECT_EQ (dialog->getBounds().getWidth(), 300);
        // The input box uses the same 20 + 105 + 50 layout as the titled two-button body.
        EXPECT_EQ (dialog->getBounds().getHeight(), 175);

        field.keyPressed (c.key);
        EXPECT_TRUE (dialogReceives (target, { c.expected })) << c.key.getTextDescription();
        EXPECT_FALSE (dialog->isVisible());
    }

    // Neither key changes the field, so the preset text comes back unchanged.
    EXPECT_EQ (inputBox.getText(), "new Preset");
}

TEST_F (DialogContainersTest, showingTheInputBoxAgainRefillsTheFieldReplacesTheDialogAndSelectsAll)
{
    juce::Component editor;
    editor.setBounds (0, 0, 800, 494);
    DialogCommandRecorder target;
    NonModalInputBox inputBox;
    auto& field = inputBox.getTextEditor();

    inputBox.showNonModalInputBox ("Enter Preset Name", "first", &editor, &target, 1, -1);
    juce::Component::SafePointer<juce::Component> firstDialog (inputBox.getDialog());
    field.insertTextAtCaret (" typed");
    EXPECT_TRUE (inputBox.isTimerRunning());

    inputBox.showNonModalInputBox ("Enter Aux-Send (Track) Name", "Aux Send", &editor, &target, 100, 101);
    // Showing the box again deletes the first dialog and refills the field, dropping the text
    // typed into it.
    EXPECT_EQ (firstDialog.getComponent(), nullptr);
    EXPECT_EQ (inputBox.getText(), "Aux Send");
    // The whole refill is selected: "Aux Send" spans 0 to 8.
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 8));
    // Undo does not bring back " typed", which shows the refill also clears the field's undo
    // history.
    field.undo(); // nothing typed before the refill comes back
    EXPECT_EQ (inputBox.getText(), "Aux Send");
    field.selectAll();
    EXPECT_EQ (inputBox.getDialog()->getTitle(), "Enter Aux-Send (Track) Name");
    EXPECT_EQ (inputBox.getContainer().getParentComponent(), inputBox.getDialog());

    field.setHighlightedRegion ({ 0, 0 });
    // A single tick selects all the text again and then stops the timer.
    inputBox.timerCallback(); // one shot: selects everything again
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 8));
    EXPECT_FALSE (inputBox.isTimerRunning());

    // Return from another text field is not the box's business.
    juce::TextEditor other;
    // The box reacts only to its own field, so a Return from any other editor leaves the dialog
    // shown.
    inputBox.textEditorReturnKeyPressed (other);
    EXPECT_TRUE (inputBox.getDialog()->isVisible());
}

TEST_F (DialogContainersTest, screenshotsOfTheInputBoxAndAnUntitledDialog)
{
    juce::Component editor;
    editor.setBounds (0, 0, 800, 494);
    NonModalInputBox inputBox;
    inputBox.showNonModalInputBox ("Enter Preset Name", "new Preset", &editor, &editor, 1, -1);
    auto& dialog = *inputBox.getDialog();

    const auto image = TestSupport::saveScreenshot (dialog, "NonModalInputBox");
    // The 1.5 scale image is saved for people to look at; no pixels in it are checked.
    TestSupport::saveScreenshot (dialog, "NonModalInputBox@1.5", 1.5f);

    const juce::Colour grey (0xffd3d3d3);
    EXPECT_EQ (image.getPixelAt (3, 10), juce::Colours::black);  // title bar, left of the text
    EXPECT_EQ (image.getPixelAt (0, 100), juce::Colours::black); // frame
    EXPECT_EQ (image.getPixelAt (150, 150), grey);              // button row, between the buttons
    // Grey at (10, 60) means the frame's margin is left unpainted, so the dialog's own colour
    // shows through.
    EXPECT_EQ (image.getPixelAt (10, 60), grey);                // the frame's margin shows the dialog behind it

    juce::Label question ({}, "Delete the preset?");
    question.setSize (260, 40);
    question.setColour (juce::Label::textColourId, juce::Colours::white);
    NonModalDialogContainer<juce::Component> holder;
    holder.createButtonDialog (&question, nullptr, ButtonDefinition ("Delete", 1), ButtonDefinition ("Keep", 3),
                               juce::Colour (0xff303840), {}, &editor, false);
    const auto dark = TestSupport::saveScreenshot (*holder.getDialog(), "ButtonDialogUntitledDark");
    // On the dark dialog the frame is drawn white, so it stays visible against the background.
    EXPECT_EQ (dark.getPixelAt (0, 20), juce::Colours::white);       // frame contrasts with the dark background
    EXPECT_EQ (dark.getPixelAt (130, 60), juce::Colour (0xff303840)); // between the buttons
}
