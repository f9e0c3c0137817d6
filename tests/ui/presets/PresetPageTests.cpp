/*
 * Tests of the preset page: the wait overlay and its spinner, the spinner's colour following the
 * skin, where the panel sits inside PresetTreeContainer and how a click beside it closes the page,
 * and screenshots of the page. The fixture builds on PresetLoaderTest. It installs the standard
 * skin, writes six empty preset files into the preset folder (two of them in subfolders) and only
 * then makes the processor. The backdrop component paints the skin's surface gradient under the
 * page, so the screenshots can tell the translucent panel from what lies beside it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/presets/PresetLoadTestSupport.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "tests/ui/skins/SurfaceBackdrop.h"
#include "ui/presets/PresetTreeContainer.h"
#include "ui/skins/FlatLookAndFeel.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/StandardSkin.h"

using namespace ZaVoz;

namespace
{
/** Stands in for the editor under the page: a surface gradient the translucent panel shows. */
struct PresetPageBackdrop : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        // Falls back to grey and dark grey when the skin holds no gradient colours.
        SkinTest::fillSurfaceGradient (g, skin->getColour (SkinColourIds::FlatDesign_Surface_Gradient_1, juce::Colours::grey),
                                       skin->getColour (SkinColourIds::FlatDesign_Surface_Gradient_2, juce::Colours::darkgrey),
                                       getHeight());
    }

    SkinDb skin;
};

/** A processor with a preset folder of a few presets, under the standard skin. */
struct PresetPageTest : public TestSupport::PresetLoaderTest
{
    PresetPageTest() : PresetLoaderTest ("preset-page") {}

    SharedFlatLookAndFeel lookAndFeel;
    SkinDb skin;
    std::unique_ptr<TestSupport::StateTestProduct> processor;

    void SetUp() override
    {
        PresetLoaderTest::SetUp();
        // Stops here if the base SetUp already failed fatally.
        if (HasFatalFailure())
            return;

        skin->installStandardSkin (SkinTest::productDescriptor(), StandardSkin::getText());

        // Six files here plus the factory default that makeProcessor's folder already holds give
        // the seven presets the screenshot test expects.
        for (const char* name : { "Bright Hall", "Dark Room", "Vocal Plate", "Drums/Snare Room",
                                  "Factory Presets/Cathedral", "Snapshots/Take 1" })
            ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".TestPreset").create().wasOk());

        processor = makeProcessor();
    }

    void TearDown() override
    {
        processor.reset();
        PresetLoaderTest::TearDown();
    }
};
} // namespace

TEST_F (PresetPageTest, waitOverlayShowsASpinnerAndHidesAsynchronously)
{
    WaitComponent wait;
    wait.setSize (300, 400);
    EXPECT_FALSE (wait.isVisible());
    // The spinner is a 100-pixel square centred in the overlay: (300 - 100) / 2 = 100 and (400 -
    // 100) / 2 = 150.
    EXPECT_EQ (wait.getSpinner().getBounds(), juce::Rectangle<int> (100, 150, 100, 100));
    EXPECT_EQ (wait.getSpinner().findColour (juce::TextButton::buttonColourId), juce::Colour (0x00000000));

    // Hiding an overlay whose spinner never ran only hides it.
    wait.triggerAsyncUpdate();
    TestSupport::pumpMessages (20);
    EXPECT_FALSE (wait.isVisible());

    wait.show();
    // One timer step turns the spinner, so its angle is above zero below.
    wait.getSpinner().timerCallback();
    wait.show(); // leaves the running spinner alone
    EXPECT_TRUE (wait.isVisible());
    EXPECT_TRUE (wait.getSpinner().isSpinning());
    EXPECT_GT (wait.getSpinner().getAngle(), 0.0f);

    // From another thread, as the "Preset setter" thread does at the end of a load.
    std::thread ([&wait] { wait.triggerAsyncUpdate(); }).join();
    // The hide runs on the message thread through the async update, so messages are pumped until
    // it lands.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! wait.isVisible(); }, 2000));
    EXPECT_FALSE (wait.getSpinner().isSpinning());
    // Hiding also resets the spinner's angle and symbol transform.
    EXPECT_EQ (wait.getSpinner().getAngle(), 0.0f);
    EXPECT_TRUE (wait.getSpinner().getSymbolTransform().isIdentity());
}

TEST_F (PresetPageTest, theSpinnerFollowsTheSkinTextColourAlsoWhileHidden)
{
    WaitComponent wait;
    const auto standard = skin->getColour (SkinColourIds::FlatDesign_Text, juce::Colours::black);
    EXPECT_EQ (wait.getSpinner().findColour (juce::TextButton::textColourOffId), standard);

    skin->setColour (SkinColourIds::FlatDesign_Text, juce::Colour (0xffc03020));
    // The overlay was never shown, and the new colour reaches the spinner asynchronously, so
    // messages are pumped until it appears.
    EXPECT_TRUE (TestSupport::pumpUntil ([&]
    { return wait.getSpinner().findColour (juce::TextButton::textColourOffId) == juce::Colour (0xffc03020); }, 2000));

    // Removes the override again, so the skin's text colour is back to its standard value.
    skin->clearColour (SkinColourIds::FlatDesign_Text);
}

TEST_F (PresetPageTest, thePanelSitsAtTheRightEdgeAndAClickBesideItClosesThePage)
{
    ComponentSwitcher switcher;
    PresetTreeContainer page (switcher, *processor);

    struct Case
    {
        int width;
        juce::Rectangle<int> panel;
    };

    // The panel's right edge is always 5 pixels in from the page's: 800 - 400 - 5 = 395, 300 - 200
    // - 5 = 95, 230 - 190 - 5 = 35. It is 40 pixels from the top and 494 - 60 = 434 high, and the
    // preset box sits 10 pixels inside it on every side (434 - 20 = 414).
    for (const auto& c : { Case { 800, { 395, 40, 400, 434 } }, Case { 300, { 95, 40, 200, 434 } },
                           Case { 230, { 35, 40, 190, 434 } } })
    {
        page.setSize (c.width, 494);
        EXPECT_EQ (page.getInside().getBounds(), c.panel) << c.width;
        EXPECT_EQ (page.getPresetBox().getBounds(), juce::Rectangle<int> (10, 10, c.panel.getWidth() - 20, 414));
    }

    PresetPageBackdrop editor;
    editor.setSize (800, 494);
    editor.addChildComponent (page);
    switcher.addPage (&page, &editor, {});
    switcher.setPageBounds (&page, editor.getLocalBounds());
    switcher.togglePage (&page);
    // The switcher's timer step is called directly instead of waiting for its timer.
    switcher.timerCallback();
    ASSERT_TRUE (switcher.isPageShown (&page));

    // A click inside the panel stays there; one beside it closes the page.
    EXPECT_EQ (page.getComponentAt (600, 300)->findParentComponentOfClass<PresetTreeContainerInside>(), &page.getInside());
    // At x 100 the point lies left of the panel, which starts at 395, so the page itself gets the
    // click.
    EXPECT_EQ (page.getComponentAt (100, 300), &page);
    page.mouseDown (TestSupport::mouseEvent (page, { 100.0f, 300.0f }));
    switcher.timerCallback();
    EXPECT_FALSE (switcher.isPageShown (&page));
}

TEST_F (PresetPageTest, presetPageAndWaitOverlayScreenshots)
{
    ComponentSwitcher switcher;
    PresetPageBackdrop editor;
    PresetTreeContainer page (switcher, *processor);
    editor.setSize (800, 494);
    editor.addAndMakeVisible (page);
    page.setBounds (editor.getLocalBounds());

    auto& box = page.getPresetBox();
    processor->setActivePreset ("Dark Room.TestPreset");
    processor->setActivePresetModified (true);
    // The items are rebuilt after the active preset changes, and the modified flag shows as the
    // asterisk after "Dark Room".
    box.rebuildItems();
    ASSERT_EQ (box.getNumPresets(), 7);
    EXPECT_EQ (box.getItems()[1]->getText(), "Dark Room*");

    for (const float scale : { 1.0f, 1.5f })
    {
        const auto image = TestSupport::saveScreenshot (editor, "PresetPage_" + juce::String (scale, 1), scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (800 * scale));

        // Beside the panel the editor shows through; the panel's translucent background covers the rest.
        const auto backdrop = image.getPixelAt (juce::roundToInt (100 * scale), juce::roundToInt (300 * scale));
        // The panel starts at x 395 and the preset box at 405, so x 398 (y 460) lands on the
        // panel's own background at both scales.
        const auto panel = image.getPixelAt (juce::roundToInt (398 * scale), juce::roundToInt (460 * scale));
        const auto background = skin->getColour (SkinColourIds::FlatDesign_Default_Background, juce::Colours::grey);
        EXPECT_NE (backdrop, panel);
        // The panel is translucent over a gradient, so its colour is only compared to the skin's
        // background within 30 per channel.
        EXPECT_NEAR (panel.getRed(), background.getRed(), 30);
        EXPECT_NEAR (panel.getGreen(), background.getGreen(), 30);
        EXPECT_NEAR (panel.getBlue(), background.getBlue(), 30);
    }

    box.getWaitComponent().show();
    for (int i = 0; i < 3; ++i)
        box.getWaitComponent().getSpinner().timerCallback();
    TestSupport::saveScreenshot (editor, "PresetPage_waitOverlay", 1.0f);
    // Hides the overlay directly on this thread, as its async update would.
    box.getWaitComponent().handleAsyncUpdate();
}
