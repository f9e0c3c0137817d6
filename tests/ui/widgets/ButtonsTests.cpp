/*
 * Tests the product's button widgets under SharedFlatLookAndFeel, which the fixture holds for each
 * test. colourTestButton gives a button four distinct colours, so a sampled pixel from a
 * renderTestButton snapshot tells which state colour was drawn. The is... predicates classify
 * pixels loosely, to tolerate antialiasing and blending. Timer-driven buttons are stepped by
 * calling timerCallback directly, so angle and blink state follow exact tick counts. The probe
 * coordinates belong to each symbol's geometry at the sizes used here.
 */
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "ui/skins/FlatLookAndFeel.h"
#include "ui/widgets/Buttons.h"

using namespace ZaVoz;

namespace
{
// Distinct colours, so that a pixel tells which one was drawn.
const juce::Colour buttonsTestBackground (0xff2040c0); // buttonColourId: blue
const juce::Colour buttonsTestBackgroundOn (0xffc02020); // buttonOnColourId: red
const juce::Colour buttonsTestText (0xff00ff00);       // textColourOffId: green
const juce::Colour buttonsTestTextOn (0xffffff00);     // textColourOnId: yellow

// Sets both the off and the on pair. The tests then expect the off pair when a button is
// untoggled, and the on pair when it is toggled or highlighted.
void colourTestButton (juce::Button& button)
{
    button.setColour (juce::TextButton::buttonColourId, buttonsTestBackground);
    button.setColour (juce::TextButton::buttonOnColourId, buttonsTestBackgroundOn);
    button.setColour (juce::TextButton::textColourOffId, buttonsTestText);
    button.setColour (juce::TextButton::textColourOnId, buttonsTestTextOn);
}

juce::Image renderTestButton (juce::Button& button, int width, int height, float scale = 1.0f)
{
    // Bounds must be set first, because the snapshot covers the local bounds. The scale enlarges
    // the image: a 60 x 30 button at 4 gives 240 x 120 pixels.
    button.setBounds (0, 0, width, height);
    return button.createComponentSnapshot (button.getLocalBounds(), true, scale);
}

// The text thresholds are loose enough for antialiased strokes. The disabled test relies on
// isTextGreen rejecting a half-alpha green blended over the background.
bool isTextGreen (juce::Colour c) { return c.getGreen() > 180 && c.getRed() < 100 && c.getBlue() < 100; }
bool isTextYellow (juce::Colour c) { return c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() < 100; }
// The background checks compare channels against each other rather than against fixed values, so
// blended pixels still classify by their dominant channel.
bool isBackgroundBlue (juce::Colour c) { return c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen() + 40; }
bool isBackgroundRed (juce::Colour c) { return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60; }

/** The product draws every button with the shared flat look-and-feel. */
class ButtonsTest : public ::testing::Test
{
protected:
    // A fixture member outlives the test body, so the buttons declared inside each test are
    // destroyed before the look-and-feel.
    SharedFlatLookAndFeel lookAndFeel;
};
} // namespace

TEST_F (ButtonsTest, svgSymbolTakesTheTextColourOfTheStateAndHalfAlphaWhenDisabled)
{
    juce::Component parent;
    OptionsButton button;
    // The button is given a parent so that disabling the parent later disables it as well.
    parent.addAndMakeVisible (button);
    colourTestButton (button);

    // (20, 12) lies on the gear's ring, (3, 20) on the background left of it.
    auto image = renderTestButton (button, 40, 40);
    EXPECT_TRUE (isTextGreen (image.getPixelAt (20, 12))) << image.getPixelAt (20, 12).toString();
    EXPECT_TRUE (isBackgroundBlue (image.getPixelAt (3, 20))) << image.getPixelAt (3, 20).toString();
    // getSymbolColour matches the text colour of the current state: textColourOffId while
    // untoggled.
    EXPECT_EQ (button.getSymbolColour(), buttonsTestText);

    button.setToggleState (true, juce::dontSendNotification);
    image = renderTestButton (button, 40, 40);
    EXPECT_TRUE (isTextYellow (image.getPixelAt (20, 12))) << image.getPixelAt (20, 12).toString();
    EXPECT_TRUE (isBackgroundRed (image.getPixelAt (3, 20))) << image.getPixelAt (3, 20).toString();
    EXPECT_EQ (button.getSymbolColour(), buttonsTestTextOn);

    // Disabled through its parent.
    button.setToggleState (false, juce::dontSendNotification);
    // Disabling only the parent still makes the button draw its symbol at half alpha, as the next
    // check shows.
    parent.setEnabled (false);
    image = renderTestButton (button, 40, 40);
    EXPECT_EQ (button.getSymbolColour(), buttonsTestText.withMultipliedAlpha (0.5f));
    const auto half = image.getPixelAt (20, 12);
    // Half-alpha green blended over blue loses enough green to fail isTextGreen, yet green still
    // stays above red.
    EXPECT_FALSE (isTextGreen (half)) << half.toString();
    EXPECT_GT (half.getGreen(), half.getRed());
}

TEST_F (ButtonsTest, buttonsSharingASymbolEachDrawItInTheirOwnColour)
{
    // Three gears drawn from one parsed symbol: green, yellow (toggled on), and green again after
    // the yellow one was drawn; then the yellow one turns green and back.
    juce::Component parent;
    OptionsButton green, yellow, alsoGreen;

    // The order of the checks matters. alsoGreen is drawn straight after yellow, and green again
    // after both, which would expose a colour left behind on the shared symbol.
    for (auto* button : { &green, &yellow, &alsoGreen })
    {
        parent.addAndMakeVisible (button);
        colourTestButton (*button);
    }

    yellow.setToggleState (true, juce::dontSendNotification);

    // (20, 12) is the same ring point used in the first test.
    const auto ringOf = [] (juce::Button& button) { return renderTestButton (button, 40, 40).getPixelAt (20, 12); };

    EXPECT_TRUE (isTextGreen (ringOf (green)));
    EXPECT_TRUE (isTextYellow (ringOf (yellow)));
    EXPECT_TRUE (isTextGreen (ringOf (alsoGreen)));
    EXPECT_TRUE (isTextGreen (ringOf (green)));

    // Toggling off and then on again checks that the colour follows the state at each render, not
    // the state at the first render.
    yellow.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (isTextGreen (ringOf (yellow)));
    yellow.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (isTextYellow (ringOf (yellow)));
    EXPECT_TRUE (isTextGreen (ringOf (green)));
    EXPECT_EQ (green.getSymbolColour(), buttonsTestText);
    EXPECT_EQ (yellow.getSymbolColour(), buttonsTestTextOn);
}

TEST_F (ButtonsTest, refreshButtonSpinsByATenthOfPiPerTickWithinOneTurnAndStopsUpright)
{
    RefreshButton button;
    button.setBounds (0, 0, 30, 20);
    const float pi = juce::MathConstants<float>::pi;

    // Each timerCallback adds 0.1 pi to the angle, so 20 ticks make one full turn.
    button.setSpinning (true);
    EXPECT_TRUE (button.isSpinning());
    button.timerCallback();
    button.setSpinning (true); // already spinning: nothing restarts
    // Exactly one tick since starting. Had the second setSpinning call restarted the spin, the
    // angle would not be 0.1 pi here.
    EXPECT_NEAR (button.getAngle(), 0.1f * pi, 1e-6f);

    for (int i = 1; i < 5; ++i)
        button.timerCallback();
    // Ticks 2 to 5 bring the angle to 5 x 0.1 pi = 0.5 pi.
    EXPECT_NEAR (button.getAngle(), 0.5f * pi, 1e-5f);
    // A quarter turn about the centre (15, 10) takes the point above the centre to its right.
    float x = 15.0f, y = 0.0f;
    // The transform rotates about the centre (15, 10). The point (15, 0) is 10 above the centre,
    // and a quarter turn sends it to (25, 10).
    button.getSymbolTransform().transformPoint (x, y);
    EXPECT_NEAR (x, 25.0f, 1e-4f);
    EXPECT_NEAR (y, 10.0f, 1e-4f);

    // Many turns: the angle stays within one turn and one turn still takes 20 ticks.
    for (int i = 0; i < 20 * 1000; ++i)
    {
        // 20,000 ticks make 1000 whole turns, so the angle must end where it started, at 0.5 pi.
        // The per-tick checks show it is wrapped into [0, 2 pi) rather than left to grow.
        button.timerCallback();
        ASSERT_LT (button.getAngle(), 2.0f * pi);
        ASSERT_GE (button.getAngle(), 0.0f);
    }
    // The looser tolerance of 1e-2 allows for float error built up over many wraps.
    EXPECT_NEAR (button.getAngle(), 0.5f * pi, 1e-2f);

    // Stopping returns the symbol upright: angle 0 and an identity transform.
    button.setSpinning (false);
    EXPECT_FALSE (button.isSpinning());
    EXPECT_EQ (button.getAngle(), 0.0f);
    EXPECT_TRUE (button.getSymbolTransform().isIdentity());
}

TEST_F (ButtonsTest, warningButtonBlinksWhileVisibleAndKeepsItsStateWhileHidden)
{
    WarningButton button;
    colourTestButton (button);
    EXPECT_FALSE (button.isTimerRunning()); // components start hidden
    // A new WarningButton starts highlighted even though its timer is not running.
    EXPECT_TRUE (button.isHighlighted());

    button.setVisible (true);
    EXPECT_TRUE (button.isTimerRunning());
    // The highlight flips once per 500 ms timer tick.
    EXPECT_EQ (button.getTimerInterval(), 500);

    // Highlighted: the on colours, whatever the toggle state says.
    auto image = renderTestButton (button, 30, 30);
    // (3, 15) lies on the background at the left edge. Highlighted, it shows the on colour, red,
    // even though the toggle state is off.
    EXPECT_TRUE (isBackgroundRed (image.getPixelAt (3, 15))) << image.getPixelAt (3, 15).toString();
    button.timerCallback();
    EXPECT_FALSE (button.isHighlighted());
    // Now the button is unhighlighted but toggled on, and the background is the off colour, blue.
    // The highlight alone decides the colour, in both directions.
    button.setToggleState (true, juce::dontSendNotification);
    image = renderTestButton (button, 30, 30);
    EXPECT_TRUE (isBackgroundBlue (image.getPixelAt (3, 15))) << image.getPixelAt (3, 15).toString();

    button.timerCallback();
    EXPECT_TRUE (button.isHighlighted());
    // Hiding stops the timer but leaves the highlight as it was. Showing the button again restarts
    // the timer.
    button.setVisible (false);
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_TRUE (button.isHighlighted());
    button.setVisible (true);
    EXPECT_TRUE (button.isTimerRunning());
}

TEST_F (ButtonsTest, arrowButtonFillsItsTriangleInsideThirtyFivePercentMargins)
{
    struct ArrowCase
    {
        bool pointsLeft;
        std::vector<juce::Point<int>> filled, empty;
    };
    // 20 pixels wide: 7 off each side leaves the area 7..13.
    const ArrowCase cases[] = {
        { true, { { 12, 8 }, { 12, 10 }, { 12, 11 } }, { { 8, 8 }, { 13, 10 }, { 6, 10 }, { 10, 6 } } },
        { false, { { 7, 8 }, { 7, 10 }, { 7, 11 } }, { { 11, 8 }, { 6, 10 }, { 13, 10 }, { 10, 6 } } },
    };

    for (const auto& c : cases)
    {
        // Pointing left, the base of the triangle is at the right of the 7..13 area. So column 12
        // is filled on rows 8 to 11, while (8, 8), near the tip but off its centre row, is empty.
        ArrowButton button (c.pointsLeft);
        colourTestButton (button);
        const auto image = renderTestButton (button, 20, 20);
        for (auto p : c.filled)
            EXPECT_TRUE (isTextGreen (image.getPixelAt (p.x, p.y))) << c.pointsLeft << " " << p.toString();
        for (auto p : c.empty)
            EXPECT_FALSE (isTextGreen (image.getPixelAt (p.x, p.y))) << c.pointsLeft << " " << p.toString();
    }
}

TEST_F (ButtonsTest, abCopyArrowPointsFromTheActiveSlot)
{
    // A 60 x 30 button drawn four times larger: the arrow runs between x 27 and 36 at y 15, its
    // head 4 long and 4 wide at the end it points to.
    const juce::Point<float> headNearB (32.6f, 13.6f), headNearA (30.5f, 13.6f);
    for (const bool aIsActive : { true, false })
    {
        ABCopyButton button;
        colourTestButton (button);
        // aIsActive is a plain field here, set before the snapshot so that the paint sees it.
        button.aIsActive = aIsActive;
        const auto image = renderTestButton (button, 60, 30, 4.0f);
        // Maps a point in button units onto the 4x image. For example, (32.6, 13.6) becomes pixel
        // (130, 54).
        const auto at = [&image] (juce::Point<float> p) { return image.getPixelAt ((int) (p.x * 4), (int) (p.y * 4)); };

        // y 13.6 is 1.4 above the shaft, where only the 4-wide head reaches. So green at x 32.6,
        // inside the last 4 units before x 36, means the head is at B. Green at x 30.5, within 4
        // of x 27, means the head is at A.
        EXPECT_EQ (isTextGreen (at (headNearB)), aIsActive) << at (headNearB).toString();
        EXPECT_EQ (isTextGreen (at (headNearA)), ! aIsActive) << at (headNearA).toString();
    }
}

TEST_F (ButtonsTest, panelButtonDrawsTheBarsOfItsFlagsOnePixelLowerWhenOn)
{
    struct PanelCase
    {
        bool top, right, bottom, left, on;
    };
    const PanelCase cases[] = {
        { true, false, false, false, false }, { false, true, false, false, false }, { false, false, true, false, false },
        { false, false, false, true, false }, { true, true, true, true, true },    { false, true, false, true, true },
    };

    for (const auto& c : cases)
    {
        // The flags are given in the order top, right, bottom, left.
        PanelButton button (c.top, c.right, c.bottom, c.left);
        colourTestButton (button);
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = renderTestButton (button, 40, 40);
        // d moves every probe down one row when the button is on, to follow the lowered bars.
        const int d = c.on ? 1 : 0;
        // On, the bars take the on text colour.
        const auto isBar = [&] (int x, int y) {
            const auto pixel = image.getPixelAt (x, y + d);
            return c.on ? isTextYellow (pixel) : isTextGreen (pixel);
        };

        // Bars of a 40 x 40 button inside its frame (5, 5, 29, 30): top (7, 7, 25, 2), right
        // (30, 7, 2, 26), bottom (7, 31, 26, 2), left (7, 7, 2, 26); the background stays in the
        // plain button colour.
        EXPECT_EQ (isBar (20, 7), c.top);
        EXPECT_EQ (isBar (30, 20), c.right);
        EXPECT_EQ (isBar (20, 31), c.bottom);
        EXPECT_EQ (isBar (7, 20), c.left);
        // Row 7 held the top bar when off. When on, that row must no longer show the on text
        // colour.
        if (c.on && c.top)
            EXPECT_FALSE (isTextYellow (image.getPixelAt (20, 7))); // moved down from row 7
        // (20, 16 + d) is clear of every bar in every case. That it is blue even when on shows the
        // toggle recolours and moves the bars but not the background.
        EXPECT_TRUE (isBackgroundBlue (image.getPixelAt (20, 16 + d))) << image.getPixelAt (20, 16 + d).toString();
    }
}

TEST_F (ButtonsTest, everySymbolParsesAndFillsItsButton)
{
    OptionsButton options;
    AuxSendButton auxSend;
    RefreshButton refresh;
    AnalyzerButton analyzer;

    // An explicit initializer_list of base pointers is needed, because the four button types
    // differ and braces alone could not deduce one element type.
    for (juce::Button* button : std::initializer_list<juce::Button*> { &options, &auxSend, &refresh, &analyzer })
    {
        colourTestButton (*button);
        const auto image = renderTestButton (*button, 40, 40);
        // Counts green pixels across all 1600 pixels of the image. More than 60 shows that the
        // symbol parsed and was drawn at a visible size.
        int symbolPixels = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                symbolPixels += isTextGreen (image.getPixelAt (x, y)) ? 1 : 0;
        EXPECT_GT (symbolPixels, 60) << button->getName();
    }
    // OptionsButton reports the generic name "SVGButton", while AnalyzerButton reports its own.
    EXPECT_EQ (options.getName(), "SVGButton");
    EXPECT_EQ (analyzer.getName(), "AnalyzerButton");
}
