/*
 * Tests the editor's top bar, both the one the frame already holds and standalone bars built from
 * a feature word. The fixture opens an editor first, so `frame()`, `editor` and the skin exist
 * before any bar is made. The tests cover button layout and grouping, preset text, page toggles,
 * the status line, panel flags, A/B, aux send, the warning and skin colours. Button clicks go
 * through `triggerClick`, which JUCE delivers asynchronously, so most checks pump the message loop
 * until the expected state arrives.
 */
#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/ui/editor/FrameTestEditor.h"
#include "ui/skins/LabColour.h"

using namespace ZaVoz;

namespace
{
using Bar = StandardTopComponent;

struct TopBarTest : public ::testing::Test, public FrameTest::FrameFixture
{
    // Opening the editor here is required: `makeBar` and `bar()` both read the frame and editor it
    // creates.
    TopBarTest() { openEditor(); }

    /** A bar of its own with another feature word, on the editor's frame. */
    std::unique_ptr<Bar> makeBar (int features, int width = 800)
    {
        // The caller owns the returned bar; it is separate from the frame's own bar, which stays
        // what `bar()` returns.
        auto bar = std::make_unique<Bar> (processor.get(), &frame(), &editor->title, 25.0f, features);
        // Only the width varies, and the button row is laid out from it.
        bar->setBounds (0, 0, width, Bar::barHeight);
        return bar;
    }

    Bar& bar() { return frame().getTopBar(); }
};
} // namespace

TEST_F (TopBarTest, buttonRowLayoutFollowsTheFeatureWordAndWidth)
{
    using R = juce::Rectangle<int>;
    // Every positive feature flag; the opt-out flags `noPresetNavigation`, `noOptionsButton` and
    // `exclusiveTopRightBars` are left out.
    const int all = Bar::analyserFeature | Bar::auxSendFeature | Bar::abFeature | Bar::topBarFeature
                  | Bar::rightBarFeature | Bar::bottomBarFeature | Bar::leftBarFeature | Bar::refreshVisibleFeature
                  | Bar::warningVisibleFeature;

    struct Case
    {
        int features, width;
        std::vector<std::pair<const char*, R>> visible; // every visible button, with its bounds
        // Title area end for the case: for the standard bar, the previous button's left edge 597
        // minus a 5-pixel gap gives 592, while a leftmost refresh or warning button ends it at its
        // own left edge (267, 252).
        int titleAreaRight;
    };

    // Worked layout at width 800: options spans 762 to 797, then a 5-pixel gap, next spans 737 to
    // 757, and presets (617) and previous (597) touch it as one group. The aux button sits 5
    // pixels further left, at 557, and the panel buttons touch one another from 522 down to 417.
    // The A/B pair shares one 35-pixel column at 382, split into two 16-pixel halves, and analyser
    // touches it at 347. Refresh and warning each follow after a 5-pixel gap.
    const Case cases[] = {
        { Bar::standardFeatures, 800,
          { { "options", { 762, 4, 35, 32 } }, { "next", { 737, 4, 20, 32 } }, { "presets", { 617, 4, 120, 32 } },
            { "previous", { 597, 4, 20, 32 } } },
          592 },
        { all, 800,
          { { "options", { 762, 4, 35, 32 } }, { "next", { 737, 4, 20, 32 } }, { "presets", { 617, 4, 120, 32 } },
            { "previous", { 597, 4, 20, 32 } }, { "aux", { 557, 4, 35, 32 } }, { "right", { 522, 4, 35, 32 } },
            { "bottom", { 487, 4, 35, 32 } }, { "top", { 452, 4, 35, 32 } }, { "left", { 417, 4, 35, 32 } },
            { "abSwitch", { 382, 4, 35, 16 } }, { "abCopy", { 382, 20, 35, 16 } }, { "analyser", { 347, 4, 35, 32 } },
            { "refresh", { 307, 4, 35, 32 } }, { "warning", { 267, 4, 35, 32 } } },
          267 },
        // Panel buttons without the aux button start left of the preset group.
        { Bar::rightBarFeature | Bar::topBarFeature, 600,
          { { "options", { 562, 4, 35, 32 } }, { "next", { 537, 4, 20, 32 } }, { "presets", { 417, 4, 120, 32 } },
            { "previous", { 397, 4, 20, 32 } }, { "right", { 357, 4, 35, 32 } }, { "top", { 322, 4, 35, 32 } } },
          322 },
        { Bar::refreshVisibleFeature | Bar::noPresetNavigation | Bar::noOptionsButton, 500,
          { { "refresh", { 252, 4, 35, 32 } } },
          252 },
    };

    // Each case builds a fresh bar, so no layout carries over between cases.
    for (const auto& c : cases)
    {
        auto b = makeBar (c.features, c.width);
        const std::pair<const char*, juce::Button*> buttons[] = {
            { "options", &b->getOptionsButton() },   { "next", &b->getNextButton() },
            { "presets", &b->getPresetsButton() },   { "previous", &b->getPreviousButton() },
            { "aux", &b->getAuxSendButton() },       { "right", &b->getRightBarButton() },
            { "bottom", &b->getBottomBarButton() },  { "top", &b->getTopBarButton() },
            { "left", &b->getLeftBarButton() },      { "abSwitch", &b->getABSwitchButton() },
            { "abCopy", &b->getABCopyButton() },     { "analyser", &b->getAnalyserButton() },
            { "refresh", &b->getRefreshButton() },   { "warning", &b->getWarningButton() },
        };
        // Labels failures with the feature word in hex and the width.
        const auto where = juce::String::toHexString (c.features) + " at " + juce::String (c.width);

        for (const auto& [name, button] : buttons)
        {
            const auto expected = std::find_if (c.visible.begin(), c.visible.end(),
                                                [n = juce::String (name)] (auto& v) { return n == v.first; });
            // A button counts as shown only if it is visible and parented to this bar, so a hidden
            // button or one placed elsewhere fails an expected entry.
            const bool shown = button->isVisible() && button->getParentComponent() == b.get();
            EXPECT_EQ (shown, expected != c.visible.end()) << name << ", " << where;
            // Bounds are checked only for buttons the case expects to see.
            if (expected != c.visible.end())
                EXPECT_EQ (button->getBounds(), expected->second) << name << ", " << where;
        }

        EXPECT_EQ (b->getTitleAreaRight(), c.titleAreaRight) << where;
        // The spinner and the warning are children even while hidden.
        EXPECT_EQ (b->getRefreshButton().getParentComponent(), b.get()) << where;
        // This holds in every case, including those whose feature word lacks the refresh and
        // warning flags.
        EXPECT_EQ (b->getWarningButton().getParentComponent(), b.get()) << where;
    }

    // Touching buttons are drawn as one group; a 5-pixel gap separates groups.
    auto b = makeBar (all);
    using B = juce::Button;
    // Previous, presets and next form one group, so only their inner edges are connected.
    EXPECT_EQ (b->getPreviousButton().getConnectedEdgeFlags(), B::ConnectedOnRight);
    EXPECT_EQ (b->getPresetsButton().getConnectedEdgeFlags(), B::ConnectedOnLeft | B::ConnectedOnRight);
    EXPECT_EQ (b->getNextButton().getConnectedEdgeFlags(), B::ConnectedOnLeft);
    // Options stands alone after its 5-pixel gap.
    EXPECT_EQ (b->getOptionsButton().getConnectedEdgeFlags(), 0);
    // Aux touches the right-bar button on its left.
    EXPECT_EQ (b->getAuxSendButton().getConnectedEdgeFlags(), B::ConnectedOnLeft);
    // The A/B buttons are stacked, so they connect to each other vertically and to their
    // neighbours at the sides.
    EXPECT_EQ (b->getABSwitchButton().getConnectedEdgeFlags(), B::ConnectedOnBottom | B::ConnectedOnLeft | B::ConnectedOnRight);
    EXPECT_EQ (b->getABCopyButton().getConnectedEdgeFlags(), B::ConnectedOnTop | B::ConnectedOnLeft | B::ConnectedOnRight);
    EXPECT_EQ (b->getAnalyserButton().getConnectedEdgeFlags(), B::ConnectedOnRight);
    // Refresh is its own group and has no connected edges.
    EXPECT_EQ (b->getRefreshButton().getConnectedEdgeFlags(), 0);

    // The busy spinner comes and goes with the row laid out again.
    auto& standard = bar();
    // On the frame's standard bar, the spinner shows and spins and the row is laid out again, so
    // the title area shrinks from 592 to 552.
    standard.setBusy (true, true);
    EXPECT_TRUE (standard.getRefreshButton().isVisible());
    EXPECT_TRUE (standard.getRefreshButton().isSpinning());
    EXPECT_EQ (standard.getRefreshButton().getBounds(), R (552, 4, 35, 32));
    EXPECT_EQ (standard.getTitleAreaRight(), 552);
    // Clearing both flags hides the spinner and gives the title area back its 592.
    standard.setBusy (false, false);
    EXPECT_FALSE (standard.getRefreshButton().isVisible());
    EXPECT_FALSE (standard.getRefreshButton().isSpinning());
    EXPECT_EQ (standard.getTitleAreaRight(), 592);
}

TEST_F (TopBarTest, presetsButtonShowsTheActivePresetWithoutItsTrailingExtension)
{
    // The rules these cases pin down: an empty preset shows "Presets", and a modified preset gains
    // "*". Only a trailing extension is dropped, matched in any letter case, and "__slash__" is
    // shown as "/".
    const struct
    {
        const char* activePreset;
        bool modified;
        const char* text;
    } cases[] = {
        { "", false, "Presets" },
        { "My Sound.TestPreset", false, "My Sound" },
        { "My Sound.TestPreset", true, "My Sound*" },
        { "Hall.testpreset", false, "Hall" },                         // the extension in any case
        { "Live.TestPreset Set.TestPreset", false, "Live.TestPreset Set" }, // only the trailing one goes
        { "Drums/Snare__slash__Rim.TestPreset", false, "Drums/Snare/Rim" }, // the box's display name
        { "Plain", false, "Plain" },
    };

    for (const auto& c : cases)
    {
        processor->setActivePreset (c.activePreset);
        processor->setActivePresetModified (c.modified);
        // The text is refreshed directly, so each case is checked without waiting for a change
        // message.
        bar().updatePresetsButtonText();
        EXPECT_EQ (bar().getPresetsButton().getButtonText(), c.text) << c.activePreset;
    }

    // A new active preset arrives through the processor's change message; a parameter change marks
    // it modified at the next status tick.
    processor->setActivePresetModified (false);
    // This time the text must arrive through the processor's broadcaster, which needs the message
    // loop to run.
    processor->setActivePreset ("Dark Room.TestPreset");
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return bar().getPresetsButton().getButtonText() == "Dark Room"; }));
    processor->gain->setValueNotifyingHost (0.25f);
    EXPECT_TRUE (processor->isActivePresetModified());
    // The modified mark appears only at the status tick, not when the parameter changes.
    bar().timerCallback();
    EXPECT_EQ (bar().getPresetsButton().getButtonText(), "Dark Room*");
}

TEST_F (TopBarTest, presetButtonsToggleThePresetPageAndStepThroughThePresets)
{
    auto& switcher = frame().getSwitcher();
    auto& presets = bar().getPresetsButton();
    auto& box = frame().getPresetBox();
    // Index 3 is the factory default; the steps below use only indices 0 to 2.
    ASSERT_EQ (box.getNumPresets(), 4); // the three, then "Factory Presets/Default."

    presets.triggerClick();
    // The toggle state follows the page only after the asynchronous click has been handled.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return presets.getToggleState(); }));
    EXPECT_TRUE (switcher.isPageShown (&frame().getPresetPage()));
    presets.triggerClick();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! presets.getToggleState(); }));
    EXPECT_FALSE (switcher.isPageShown (&frame().getPresetPage()));

    // Previous steps back, next steps forward.
    processor->setActivePreset (box.getPresetName (1));
    const struct { juce::Button* button; int expected; } steps[] = {
        { &bar().getPreviousButton(), 0 }, { &bar().getNextButton(), 1 }, { &bar().getNextButton(), 2 },
    };
    for (const auto& step : steps)
    {
        // Each click waits until the preset box's thread has stopped, and the final wait leaves no
        // thread running when the test ends.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! box.isThreadRunning(); }));
        step.button->triggerClick();
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return processor->getActivePreset() == box.getPresetName (step.expected); }))
            << step.expected;
    }
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! box.isThreadRunning(); }));
}

TEST_F (TopBarTest, leftClicksIntoTheTitleAreaToggleTheAboutBox)
{
    auto& switcher = frame().getSwitcher();
    auto* about = &frame().getAboutBox();
    // The title area's right edge; the checks below show it is exclusive.
    const float x = (float) bar().getTitleAreaRight();

    // A right click anywhere leaves the about box alone.
    bar().mouseDown (TestSupport::mouseEvent (bar(), { 100.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (switcher.isPageShown (about));
    // A left click exactly at `getTitleAreaRight()` is outside the area and does nothing.
    bar().mouseDown (TestSupport::mouseEvent (bar(), { x, 20.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (switcher.isPageShown (about));
    // One pixel to the left is inside the area, so the about box opens.
    bar().mouseDown (TestSupport::mouseEvent (bar(), { x - 1.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (switcher.isPageShown (about));
    // A second left click in the area closes it again.
    bar().mouseDown (TestSupport::mouseEvent (bar(), { 10.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (switcher.isPageShown (about));
}

TEST_F (TopBarTest, statusLineReadsVersionOversamplingAndChannelsAndChangesOnlyWithThem)
{
    const auto version = processor->getVersionDescription();
    bar().timerCallback();
    // Reads as version, then " x" with the oversampling figure, then four channel figures. Before
    // `prepare` these read x-1 and 2/2/0/-1.
    EXPECT_EQ (bar().getStatusText(), version + " x-1 2/2/0/-1");

    processor->prepare (48000.0, 256);
    // The text is rebuilt only on the timer tick, not when the processor changes.
    EXPECT_EQ (bar().getStatusText(), version + " x-1 2/2/0/-1"); // until the next tick
    bar().timerCallback();
    // After `prepare (48000.0, 256)` the tick shows x1 and 2/2/2/2.
    EXPECT_EQ (bar().getStatusText(), version + " x1 2/2/2/2");
}

TEST_F (TopBarTest, panelButtonsSetTheViewFlagsAndTheTopAndRightBarsMayExcludeEachOther)
{
    for (const bool exclusive : { false, true })
    {
        // All four flags are reset through member pointers, so both passes start with every panel
        // hidden.
        for (auto set : { &ZNAudioProcessor::setTopBarVisible, &ZNAudioProcessor::setRightBarVisible,
                          &ZNAudioProcessor::setBottomBarVisible, &ZNAudioProcessor::setLeftBarVisible })
            (processor.get()->*set) (false);

        const int features = Bar::topBarFeature | Bar::rightBarFeature | Bar::bottomBarFeature | Bar::leftBarFeature
                           | (exclusive ? Bar::exclusiveTopRightBars : 0);
        auto b = makeBar (features);

        b->getTopBarButton().triggerClick();
        b->getLeftBarButton().triggerClick();
        // Waiting for the last click's toggle is enough, because the posted clicks are handled in
        // order.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b->getLeftBarButton().getToggleState(); })) << exclusive;
        EXPECT_TRUE (processor->isTopBarVisible());
        EXPECT_TRUE (processor->isLeftBarVisible());
        EXPECT_TRUE (b->getTopBarButton().getToggleState());

        b->getRightBarButton().triggerClick();
        b->getBottomBarButton().triggerClick();
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b->getBottomBarButton().getToggleState(); })) << exclusive;
        EXPECT_TRUE (processor->isRightBarVisible());
        EXPECT_TRUE (processor->isBottomBarVisible());
        // With the exclusive flag, showing the right bar hides the top bar, and its button
        // follows.
        EXPECT_EQ (processor->isTopBarVisible(), ! exclusive) << exclusive;
        EXPECT_EQ (b->getTopBarButton().getToggleState(), ! exclusive) << exclusive;

        // Clicking top again either shows it and, when exclusive, hides right, or simply hides it,
        // leaving right shown.
        b->getTopBarButton().triggerClick();
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b->getTopBarButton().getToggleState() == exclusive; }));
        EXPECT_EQ (processor->isTopBarVisible(), exclusive) << exclusive;
        EXPECT_EQ (processor->isRightBarVisible(), ! exclusive) << exclusive;
    }
}

TEST_F (TopBarTest, abButtonsSwitchAndCopyAndShowTheActiveSlot)
{
    auto b = makeBar (Bar::abFeature);
    EXPECT_TRUE (b->getABSwitchButton().aIsActive);

    // 0.25 is copied into the other slot; 0.75 is then set only in the current slot.
    processor->gain->setValueNotifyingHost (0.25f);
    b->getABCopyButton().triggerClick();
    TestSupport::pumpMessages (10);
    processor->gain->setValueNotifyingHost (0.75f);

    // Switching to B restores the copied 0.25, and both A/B buttons show B as active.
    b->getABSwitchButton().triggerClick();
    TestSupport::pumpMessages (10);
    EXPECT_FALSE (processor->isABSlotAActive());
    EXPECT_FALSE (b->getABSwitchButton().aIsActive);
    EXPECT_FALSE (b->getABCopyButton().aIsActive);
    EXPECT_FLOAT_EQ (processor->gain->get(), 0.25f); // the copied state came back
}

TEST_F (TopBarTest, auxButtonAsksForANameOrSwitchesTheActiveSendOff)
{
    auto b = makeBar (Bar::auxSendFeature);
    auto& button = b->getAuxSendButton();
    auto& nameBox = b->getAuxNameBox();

    // With no active send, a click opens the name dialog prefilled with the default name.
    button.triggerClick();
    TestSupport::pumpMessages (10);
    ASSERT_NE (nameBox.getDialog(), nullptr);
    EXPECT_TRUE (nameBox.getDialog()->isVisible());
    EXPECT_EQ (nameBox.getText(), "Aux Send");

    nameBox.getTextEditor().setText ("Drums");
    // Sends the dialog's completion command directly instead of pressing a dialog button.
    b->handleCommandMessage (Bar::auxNameDoneCommand);
    ASSERT_NE (processor->getActiveAuxSend(), nullptr);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return button.getToggleState(); }));
    EXPECT_EQ (b->getAuxSendText(), "Aux Send: Drums");

    // Active: a click switches the send off at once; the next one offers the kept name.
    button.triggerClick();
    TestSupport::pumpMessages (10);
    EXPECT_EQ (processor->getActiveAuxSend(), nullptr);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! button.getToggleState(); }));
    EXPECT_EQ (b->getAuxSendText(), "");
    button.triggerClick();
    TestSupport::pumpMessages (10);
    // The name entered before is offered again.
    EXPECT_EQ (nameBox.getText(), "Drums");
}

TEST_F (TopBarTest, warningButtonPostsItsTextAndSkinColoursReachEveryButton)
{
    auto b = makeBar (Bar::warningVisibleFeature);
    b->setWarningText ("Disk full");
    // The warning button posts its text as an ordinary message to the processor.
    b->getWarningButton().triggerClick();
    TestSupport::pumpMessages (10);
    EXPECT_EQ (processor->takeMessages(), juce::StringArray ("Disk full"));

    const auto button = skin->getColour (SkinColourIds::FlatDesign_Top_Button, {});
    const auto text = skin->getColour (SkinColourIds::FlatDesign_Top_Button_Text, {});
    // Each of these text buttons takes the skin's top-button colour and text colour.
    for (juce::Button* x : { (juce::Button*) &b->getPresetsButton(), (juce::Button*) &b->getOptionsButton(),
                             (juce::Button*) &b->getWarningButton() })
    {
        EXPECT_EQ (x->findColour (juce::TextButton::buttonColourId), button);
        EXPECT_EQ (x->findColour (juce::TextButton::textColourOnId), text);
    }
    // The refresh button has a transparent background, and its text contrasts with the first top
    // gradient colour.
    EXPECT_EQ (b->getRefreshButton().findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (b->getRefreshButton().findColour (juce::TextButton::textColourOffId),
               contrastingTextColour (skin->getColour (SkinColourIds::FlatDesign_Top_Gradient_1, {})));

    // A skin change reaches the bar through the database's change message.
    skin->setColour (SkinColourIds::FlatDesign_Top_Button, juce::Colours::orange);
    // The synchronous change message lets the new colour be checked without pumping the loop.
    skin->sendSynchronousChangeMessage();
    EXPECT_EQ (b->getPresetsButton().findColour (juce::TextButton::buttonColourId), juce::Colours::orange);
}
