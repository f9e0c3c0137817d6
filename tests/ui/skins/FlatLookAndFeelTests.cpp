/*
 * Tests of FlatLookAndFeel and of SharedFlatLookAndFeel, which counts its holders' uses of one
 * shared FlatLookAndFeel. While any use lasts, that instance is the desktop's default; when the
 * last use ends, JUCE's own look-and-feel comes back, and windows are told of the change before
 * the instance goes. Pixel checks cover the rotary slider at small sizes, the enabled and disabled
 * tick box, and the corners of joined tabs. A gallery of every library button in its plain, on and
 * disabled states, plus the JUCE widgets the editor uses, is saved as a screenshot.
 */
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "ui/skins/FlatLookAndFeel.h"
#include "ui/widgets/Buttons.h"

using namespace ZaVoz;

namespace
{
bool flatIsDesktopDefault()
{
    return dynamic_cast<FlatLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()) != nullptr;
}

// The step table expects this and flatIsDesktopDefault never both to be true, so a FlatLookAndFeel
// must not count as a LookAndFeel_V4.
bool jucesOwnIsDesktopDefault()
{
    return dynamic_cast<juce::LookAndFeel_V4*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()) != nullptr;
}

/** A desktop window that records, on every look-and-feel change, whether it then draws flat. */
struct FlatLookAndFeelWatcher : juce::Component
{
    // Appends one entry per notification, so the vector records how many changes came and in which
    // order.
    void lookAndFeelChanged() override { drawsFlat.push_back (dynamic_cast<FlatLookAndFeel*> (&getLookAndFeel()) != nullptr); }
    std::vector<bool> drawsFlat;
};
} // namespace

TEST (SharedFlatLookAndFeel, firstUseMakesItTheDefaultAndTheLastUseRestoresJucesOwn)
{
    // Precondition: no use of the flat look-and-feel is left over from an earlier test.
    ASSERT_TRUE (jucesOwnIsDesktopDefault());

    // Constructing a holder takes a use, as the scoped block at the end shows. Releasing both ends
    // every use, and get then returns null.
    SharedFlatLookAndFeel a, b;
    b.release();
    a.release();
    ASSERT_TRUE (jucesOwnIsDesktopDefault());
    ASSERT_EQ (a.get(), nullptr);

    struct Step
    {
        SharedFlatLookAndFeel* holder;
        bool acquire;
        bool flatAfter;
    };
    const Step steps[] = {
        { &a, true, true },   // first use: created and made the default
        { &b, true, true },   // second use: the same instance
        { &a, false, true },  // one use left: it stays
        { &a, false, true },  // a release without a use changes nothing
        { &b, false, false }, // last use: JUCE's own default again
        { &b, false, false },
        { &a, true, true },   // a new first use makes a new instance the default
        { &a, true, true },   // acquiring twice is one use
        { &a, false, false },
    };

    // The instance of the current run of uses: every acquire within one run must return it. It is
    // forgotten once the last use ends, so a later run is not compared against an instance that is
    // gone.
    FlatLookAndFeel* shared = nullptr;
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& step = steps[i];
        if (step.acquire)
        {
            auto* instance = step.holder->acquire();
            EXPECT_EQ (instance, step.holder->get()) << "step " << i;
            EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), instance) << "step " << i;
            if (shared != nullptr)
                EXPECT_EQ (instance, shared) << "step " << i;
            shared = instance;
        }
        else
        {
            step.holder->release();
            EXPECT_EQ (step.holder->get(), nullptr) << "step " << i;
        }

        EXPECT_EQ (flatIsDesktopDefault(), step.flatAfter) << "step " << i;
        EXPECT_EQ (jucesOwnIsDesktopDefault(), ! step.flatAfter) << "step " << i;
        if (! step.flatAfter)
            shared = nullptr;
    }

    {
        // Construction takes a use and destruction gives it back, so the default is JUCE's own
        // again after the block.
        SharedFlatLookAndFeel scoped;
        EXPECT_TRUE (flatIsDesktopDefault());
    }
    EXPECT_TRUE (jucesOwnIsDesktopDefault());
}

TEST (SharedFlatLookAndFeel, lastReleaseHandsWindowsJucesDefaultBeforeTheInstanceGoes)
{
    FlatLookAndFeelWatcher window;
    window.setSize (120, 40);
    window.addToDesktop (0);
    juce::TextButton button ("Survives");
    window.addAndMakeVisible (button);
    button.setBounds (10, 5, 100, 30);

    auto holder = std::make_unique<SharedFlatLookAndFeel>();
    // Taking the first use notifies the desktop window exactly once, and it then draws flat.
    ASSERT_EQ (window.drawsFlat, std::vector<bool> { true });
    EXPECT_EQ (&button.getLookAndFeel(), holder->get());

    // While the desktop's default is being reset the instance still exists, and the window is told
    // of the change with JUCE's own look-and-feel already in place.
    holder.reset();
    EXPECT_EQ (window.drawsFlat, (std::vector<bool> { true, false }));
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&button.getLookAndFeel()), nullptr);

    // Components made while the flat look-and-feel was the default keep working without it.
    const auto image = button.createComponentSnapshot (button.getLocalBounds());
    // The button was made while the flat look-and-feel was the default, and it still paints an
    // opaque centre after the instance is gone.
    EXPECT_EQ (image.getPixelAt (50, 15).getAlpha(), 255);

    window.removeFromDesktop();
}

//==================================================================================================
TEST (FlatLookAndFeel, rotarySliderDrawsNothingUpToRadiusSix)
{
    FlatLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    const float pi = juce::MathConstants<float>::pi;

    for (const int size : { 18, 20 })
    {
        const auto image = TestSupport::renderImage (size, size, [&] (juce::Graphics& g) {
            // Draws at slider position 0.3 between the angles 1.2π and 2.8π; only the size changes
            // between the two passes.
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, 0.3f, 1.2f * pi, 2.8f * pi, slider);
        });

        // Counts every pixel with any coverage at all, so even one faint pixel of drawing fails
        // the 18-pixel case.
        int paintedPixels = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                paintedPixels += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        if (size == 18)
            EXPECT_EQ (paintedPixels, 0); // radius 6
        else
            EXPECT_EQ (image.getPixelAt (size / 2, size / 2 + 2).getAlpha(), 255); // radius 7: the knob
    }
}

TEST (FlatLookAndFeel, disabledTickBoxIsHalfTransparentWithAGreyTick)
{
    FlatLookAndFeel lookAndFeel;
    juce::ToggleButton toggle;

    // A 34-pixel tick box: the box is (0, 2, 30, 30); the tick's long stroke passes (18, 16).
    for (const bool enabled : { true, false })
    {
        const auto image = TestSupport::renderImage (34, 34, [&] (juce::Graphics& g) {
            lookAndFeel.drawTickBox (g, toggle, 0.0f, 0.0f, 34.0f, 34.0f, true, enabled, false, false);
        });
        const auto tick = image.getPixelAt (18, 16);
        const auto box = image.getPixelAt (26, 26);

        // The enabled tick is opaque black. Disabled, it is opaque mid-grey even though the box is
        // half transparent, which the 128 ± 2 alpha checks.
        EXPECT_EQ (tick, enabled ? juce::Colour (0xff000000) : juce::Colour (0xff808080)) << tick.toString();
        if (enabled)
            EXPECT_EQ (box.getAlpha(), 255);
        else
            EXPECT_NEAR (box.getAlpha(), 128, 2);
    }

    const auto unticked = TestSupport::renderImage (34, 34, [&] (juce::Graphics& g) {
        lookAndFeel.drawTickBox (g, toggle, 0.0f, 0.0f, 34.0f, 34.0f, false, true, false, false);
    });
    // With the box unticked, the point where the tick's stroke would pass is not black.
    EXPECT_NE (unticked.getPixelAt (18, 16), juce::Colour (0xff000000));
}

TEST (FlatLookAndFeel, tabsJoinTheirNeighboursAndRoundOnlyTheRowEnds)
{
    // The shared holder makes the flat look-and-feel the default, so the tab bar below draws with
    // it.
    SharedFlatLookAndFeel lookAndFeel;

    for (const int numTabs : { 1, 2 })
    {
        juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
        for (int i = 0; i < numTabs; ++i)
            bar.addTab ("Tab " + juce::String (i + 1), juce::Colour (0xffb0b0b0), -1);
        bar.setBounds (0, 0, 200, 30);

        auto* first = bar.getTabButton (0);
        ASSERT_NE (first, nullptr);
        const auto image = first->createComponentSnapshot (first->getLocalBounds());
        // (right, 1) mirrors (1, 1) at the other side of the first tab.
        const int right = image.getWidth() - 2;

        // The layers start one pixel in: a curved corner leaves (1, 1) mostly clear.
        EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 128) << numTabs;
        // A single tab ends the row on both sides and is rounded there; with two, the first tab's
        // right side joins its neighbour and stays fully opaque.
        if (numTabs == 1)
            EXPECT_LT (image.getPixelAt (right, 1).getAlpha(), 128);
        else
            EXPECT_EQ (image.getPixelAt (right, 1).getAlpha(), 255);
    }
}

//==================================================================================================
namespace
{
/** Every button of the library in its plain, on and disabled state, and the JUCE widgets the
    editor uses, on the top bar's colours. */
class FlatWidgetGallery : public juce::Component
{
public:
    FlatWidgetGallery()
    {
        // Row 0 is plain, row 1 is toggled on and row 2 is disabled, 40 pixels apart.
        for (int row = 0; row < 3; ++row)
        {
            // Lays the buttons out left to right with 6-pixel gaps, advancing the member nextX,
            // which is reset at the start of each row.
            auto addButton = [this, row] (juce::Button* b, int width) {
                buttons.add (b);
                b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xfff3f3f3));
                b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffa6a6a6));
                b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
                b->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
                b->setToggleState (row == 1, juce::dontSendNotification);
                b->setEnabled (row != 2);
                addAndMakeVisible (b);
                b->setBounds (nextX, 10 + row * 40, width, 30);
                nextX += width + 6;
            };
            nextX = 10;
            addButton (new OptionsButton(), 30);
            addButton (new AuxSendButton(), 30);
            auto* refresh = new RefreshButton();
            addButton (refresh, 30);
            // Turns the refresh symbol 0, 3 and 6 steps on the three rows.
            for (int i = 0; i < row * 3; ++i) // turned a little on the lower rows
                refresh->timerCallback();
            addButton (new AnalyzerButton(), 30);
            addButton (new ArrowButton (true), 30);
            addButton (new ArrowButton (false), 30);
            auto* abSwitch = new ABSwitchButton();
            // The A/B buttons show B as active on the toggled-on row only.
            abSwitch->aIsActive = row != 1;
            addButton (abSwitch, 44);
            auto* abCopy = new ABCopyButton();
            abCopy->aIsActive = row != 1;
            addButton (abCopy, 44);
            addButton (new WarningButton(), 30);
            addButton (new PanelButton (true, false, false, false), 30);
            addButton (new PanelButton (false, true, false, false), 30);
            addButton (new PanelButton (false, false, true, false), 30);
            addButton (new PanelButton (false, false, false, true), 30);
            addButton (new juce::TextButton ("Text"), 60);
        }

        rotary.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        rotary.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        rotary.setRange (0.0, 1.0);
        rotary.setValue (0.65);
        addAndMakeVisible (rotary);
        rotary.setBounds (10, 130, 60, 60);

        linear.setSliderStyle (juce::Slider::LinearHorizontal);
        linear.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        linear.setRange (0.0, 1.0);
        linear.setValue (0.4);
        addAndMakeVisible (linear);
        linear.setBounds (80, 145, 160, 30);

        combo.addItemList ({ "Standard", "Bright", "Dark" }, 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffd3d3d3));
        combo.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xffadd8e6));
        combo.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
        combo.setColour (juce::ComboBox::textColourId, juce::Colours::black);
        addAndMakeVisible (combo);
        combo.setBounds (250, 148, 140, 24);

        toggleOn.setToggleState (true, juce::dontSendNotification);
        for (auto* t : { &toggleOn, &toggleOff })
        {
            t->setColour (juce::ToggleButton::textColourId, juce::Colours::black);
            addAndMakeVisible (t);
        }
        toggleOn.setBounds (400, 135, 120, 24);
        toggleOff.setBounds (400, 165, 120, 24);

        // One row holds eleven 30-pixel buttons, two 44-pixel ones and one 60-pixel one, with
        // fourteen gaps: 10 + 478 + 84 = 572, so the width is 576. The floor of 530 keeps the
        // toggles at x 400 to 520 inside.
        setSize (juce::jmax (nextX + 4, 530), 200);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff88b3ed)); }

private:
    // Owns the buttons created with new in the constructor.
    juce::OwnedArray<juce::Button> buttons;
    juce::Slider rotary, linear;
    juce::ComboBox combo;
    juce::ToggleButton toggleOn { "Auto - Gain" }, toggleOff { "Off" };
    int nextX = 10;
};
} // namespace

TEST (FlatLookAndFeel, galleryScreenshot)
{
    SharedFlatLookAndFeel lookAndFeel;
    FlatWidgetGallery gallery;
    const auto image = TestSupport::saveScreenshot (gallery, "FlatLookAndFeel_widgets", 1.0f);
    EXPECT_EQ (image.getWidth(), gallery.getWidth());
    // No widget covers (2, 2), since the first button starts at (10, 10), so the painted backdrop
    // colour shows there.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff88b3ed));
}
