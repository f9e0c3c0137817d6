/*
 * Exercises Fader. It covers how mouse, wheel, tick-menu and program changes open and close a
 * gesture that listeners see as S, V and E, and when setValue is refused. It also covers how drags
 * and wheel steps move and snap the position, and how the scale strip, layout styles, thumb
 * pictures and the fader-and-meter combination are laid out. Time is injected: FaderTestProduct
 * gives the fader a clock that reads its now field. Tests advance now and then call
 * runGestureTimer or setValue, so gesture timeouts and the hold after a wheel step are checked
 * without waiting. Most tests use the product gain fader, whose travel is 379 - 51 = 328 pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>
#include <vector>

#include "processor/AudioProcessorParameterDB.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/ui/widgets/ProductGainFader.h"
#include "ui/widgets/Fader.h"
#include "ui/widgets/FaderThumbArt.h"

using namespace ZaVoz;
using TestSupport::mouseEvent;

namespace
{
// The product's output gain fader: parameter, scale and a 50 x 379 flat fader with 12-pixel labels.
struct FaderTestProduct
{
    // The clock lambda captures this, so the fader reads now each time it asks for the time. The
    // object must stay where it was built for as long as the fader uses the clock.
    FaderTestProduct()
    {
        fader->setSize (50, 379);
        fader->setClock ([this] { return now; });
    }

    // The fader's normalised value is turned into dB through the parameter's -120..24 range.
    double decibels() const
    {
        return parameter.mapNormalised ((float) fader->getValue().value).value;
    }

    // parameter is declared before fader, so it is built first and already exists when
    // makeProductGainFader receives it.
    AudioProcessorParameterDB parameter { "Output Gain", -120.0, 24.0, 0.0 };
    std::unique_ptr<Fader> fader = TestSupport::makeProductGainFader (parameter);
    // now counts milliseconds: the gesture cases advance it by 2000 for the 2 s timeout, and the
    // setValue checks advance it by 500.
    juce::int64 now = 100000;
};

// Writes S, V and E for every faderDragStarted, faderValueChanged and faderDragEnded.
struct FaderTestRecorder : Fader::Listener
{
    void faderValueChanged (Fader*) override { events += "V"; }
    void faderDragStarted (Fader*) override { events += "S"; }
    void faderDragEnded (Fader*) override { events += "E"; }
    std::string events;
};

// The left button held, passed to the press and drag events.
const juce::ModifierKeys faderTestLeft (juce::ModifierKeys::leftButtonModifier);

// One major tick in the middle with the given label.
struct FaderTestLabelScale : FaderScale
{
    // label is set in the initialiser list before the body runs, so it is already in place when
    // the tick cache is built.
    explicit FaderTestLabelScale (juce::String text) : label (std::move (text)) { buildTickCache(); }
    // Makes one major tick at normalised 0.5 with the given label and no minor ticks.
    void buildTicks (juce::Array<FaderValue>& values, juce::StringArray& labels, juce::Array<FaderValue>&) const override
    {
        values.add ({ 0.5, false });
        labels.add (label);
    }
    juce::String label;
};

// A 0..1 scale that snaps values to multiples of 0.3.
struct FaderTestCoarseScale : FaderScale
{
    // Rounds to the nearest multiple of 0.3: 0.25 becomes 0.3, and 1.0 becomes 0.9 because 1.0 /
    // 0.3 rounds to 3.
    FaderValue constrainValue (FaderValue v) const override { return { std::round (v.value / 0.3) * 0.3, false }; }
};
} // namespace

TEST (Fader, gestureBeginsAndEndsAlternate)
{
    // timer1999 then timer1 advance the clock by 2000 in total, so the timer run after timer1 is
    // the first one at the 2 s mark.
    enum Step { down, drag, up, wheel, rightDown, altDown, doubleClick, menuFirst, timer1999, timer1, closeGesture };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::string events;
    };
    // Each case lists its steps and the listener events they must produce, in order. In "double
    // click", a press and release without movement gives S then E with no V, and the double-click
    // reset gives the second gesture its V.
    const Case cases[] = {
        { "drag", { down, drag, drag, up, timer1999, timer1 }, "SVVE" },
        // The first step opens, the gesture ends 2 s later whatever follows, the next step opens anew.
        { "wheel", { wheel, timer1999, wheel, timer1, wheel, closeGesture }, "SVVESVE" },
        { "drag inside a wheel gesture continues it", { wheel, down, drag, timer1999, timer1, drag, up, timer1999, timer1 },
          "SVVVE" },
        { "menu: the click itself opens nothing", { rightDown, up, menuFirst, timer1999, timer1 }, "SVE" },
        { "drag inside a menu gesture", { rightDown, up, menuFirst, down, drag, up }, "SVVE" },
        { "alt-click resets inside the click", { altDown, up }, "SVE" },
        { "double click", { down, up, down, doubleClick, up }, "SESVE" },
        { "closing ends an open gesture once", { wheel, closeGesture, closeGesture, timer1999, timer1 }, "SVE" },
        { "closing with none open says nothing", { closeGesture, down, up, closeGesture }, "SE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FaderTestProduct product;
        auto& fader = *product.fader;
        // The start value is set before the recorder is added, so it leaves no event.
        ASSERT_TRUE (fader.setValue ({ 0.5, false }, false));
        FaderTestRecorder recorder;
        fader.addListener (&recorder);

        // Each drag moves 7 pixels up from the last row, so every drag changes the value and
        // reports a V.
        int dragY = 200;
        for (auto step : c.steps)
        {
            switch (step)
            {
                case down: fader.mouseDown (mouseEvent (fader, { 20, 200 }, faderTestLeft)); dragY = 200; break;
                case drag: dragY -= 7; fader.mouseDrag (mouseEvent (fader, { 20, dragY }, faderTestLeft)); break;
                case up: fader.mouseUp (mouseEvent (fader, { 20, dragY }, {})); break;
                case wheel: fader.mouseWheelMove (mouseEvent (fader, { 20, 200 }, {}), TestSupport::wheel (0.5f)); break;
                case rightDown:
                    fader.mouseDown (mouseEvent (fader, { 20, 200 }, juce::ModifierKeys::rightButtonModifier));
                    // Closing the menu here keeps it from staying open while the later steps run.
                    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());   // it was open
                    break;
                case altDown:
                    fader.mouseDown (mouseEvent (fader, { 20, 200 },
                                                     juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
                    break;
                case doubleClick: fader.mouseDoubleClick (mouseEvent (fader, { 20, 200 }, faderTestLeft, 2)); break;
                // Item 1 is the first major tick.
                case menuFirst: fader.tickMenuItemChosen (1); break;
                // The clock moves before the timer runs, so the timer sees the new time.
                case timer1999: product.now += 1999; fader.runGestureTimer(); break;
                case timer1: product.now += 1; fader.runGestureTimer(); break;
                case closeGesture: fader.endOpenGesture(); break;
            }
        }

        EXPECT_EQ (recorder.events, c.events);
        // Whatever the steps, no gesture may stay open at the end.
        EXPECT_FALSE (fader.isGestureOpen());
        fader.removeListener (&recorder);
    }
}

TEST (Fader, setValueIsRefusedWhileTheUserMovesIt)
{
    FaderTestProduct product;
    auto& fader = *product.fader;
    FaderTestRecorder recorder;
    fader.addListener (&recorder);

    // During a drag.
    fader.mouseDown (mouseEvent (fader, { 20, 200 }, faderTestLeft));
    // A press alone already counts as the user moving the fader: the value is refused and the
    // proportion stays at 0.
    EXPECT_FALSE (fader.setValue ({ 0.5, false }, false));
    EXPECT_EQ (fader.getProportion(), 0.0);
    fader.mouseUp (mouseEvent (fader, { 20, 200 }, {}));
    // After the release, the same call is accepted.
    EXPECT_TRUE (fader.setValue ({ 0.5, false }, false));

    // Half a second after a wheel step.
    fader.mouseWheelMove (mouseEvent (fader, { 20, 200 }, {}), TestSupport::wheel (0.5f));
    const auto afterWheel = fader.getProportion();
    // After a wheel step, values are refused for 500 ms: waits of 300 and 499 are refused and 500
    // is accepted.
    for (auto [waited, accepted] : { std::pair { 300, false }, { 499, false }, { 500, true } })
    {
        SCOPED_TRACE (waited);
        // The clock is put back after each try, so each wait is measured from the wheel step.
        const auto saved = product.now;
        product.now += waited;
        EXPECT_EQ (fader.setValue ({ 0.25, false }, false), accepted);
        EXPECT_EQ (fader.getProportion(), accepted ? product.fader->getScale().valueToProportion ({ 0.25, false })
                                                   : afterWheel);
        product.now = saved;
    }

    // The same position again: accepted, nobody told.
    fader.endOpenGesture();
    recorder.events.clear();
    product.now += 500;
    // A value already at the current position is accepted without events, even when notification
    // is asked for.
    EXPECT_TRUE (fader.setValue ({ 0.25, false }, true));
    EXPECT_EQ (recorder.events, "");
    EXPECT_TRUE (fader.setValue ({ 0.75, false }, true));
    // A new value opens a gesture and reports it. No E comes until the gesture is closed.
    EXPECT_EQ (recorder.events, "SV");
    fader.endOpenGesture();
    fader.removeListener (&recorder);
}

TEST (Fader, dragSnapsToTicksAndStepsButNotAtTheEnds)
{
    FaderTestProduct product;
    auto& fader = *product.fader;
    auto& scale = fader.getScale();
    // The travel is the height less the 51-pixel thumb length.
    ASSERT_EQ (fader.getTravel(), 379 - 51);

    // Drag from the bottom so that the thumb centre lands on each tick's own pixel row: the
    // position becomes the tick's exactly.
    const int bottomRow = fader.getTickPixel (0.0);
    for (int i = 0; i < scale.majorTicks.size(); ++i)
    {
        SCOPED_TRACE (scale.majorTickLabels[i]);
        ASSERT_TRUE (fader.setValue ({ 0.0, false }, false));
        fader.mouseDown (mouseEvent (fader, { 20, bottomRow }, faderTestLeft));
        fader.mouseDrag (mouseEvent (fader, { 20, fader.getTickPixel (scale.majorTickPositions[i]) }, faderTestLeft));
        // Exact equality: landing on a tick's row gives the tick's own position, not one computed
        // from the row.
        EXPECT_EQ (fader.getProportion(), scale.majorTickPositions[i]);
        fader.mouseUp (mouseEvent (fader, {}, {}));
    }

    // One pixel off a tick the position is rounded to a multiple of 0.1 dB instead.
    for (int row = fader.getTickPixel (1.0) + 1; row < bottomRow - 1; row += 5)
    {
        ASSERT_TRUE (fader.setValue ({ 0.0, false }, false));
        fader.mouseDown (mouseEvent (fader, { 20, bottomRow }, faderTestLeft));
        fader.mouseDrag (mouseEvent (fader, { 20, row }, faderTestLeft));
        fader.mouseUp (mouseEvent (fader, {}, {}));
        if (scale.allTickPositions.contains (fader.getProportion()))
            continue;
        const auto db = product.decibels();
        SCOPED_TRACE (juce::String (row) + ": " + juce::String (db, 6) + " dB");
        // Ten times the value within 1e-3 of an integer means a multiple of 0.1 dB.
        EXPECT_NEAR (db * 10.0, std::round (db * 10.0), 1e-3);
    }

    // Overshooting holds the ends and does not snap: the coarse scale would pull 1.0 to 0.9.
    Fader coarse (FaderLayout(), std::make_unique<FaderTestCoarseScale>());
    coarse.getScale().step = 0.3;
    // This fader also has a travel of 379 - 51 = 328.
    coarse.setSize (50, 379);
    // Dragging 1000 rows past either end must give exactly 1.0 or 0.0.
    for (auto [dy, end] : { std::pair { -1000, 1.0 }, { 1000, 0.0 } })
    {
        coarse.mouseDown (mouseEvent (coarse, { 20, 200 }, faderTestLeft));
        coarse.mouseDrag (mouseEvent (coarse, { 20, 200 + dy }, faderTestLeft));
        EXPECT_EQ (coarse.getProportion(), end);
        coarse.mouseUp (mouseEvent (coarse, {}, {}));
    }
    coarse.mouseDown (mouseEvent (coarse, { 20, 300 }, faderTestLeft));
    // The drag starts from 0.0, left by the last overshoot. 82 rows up over a travel of 328 is
    // 0.25, which the coarse scale rounds to 0.3.
    coarse.mouseDrag (mouseEvent (coarse, { 20, 218 }, faderTestLeft));   // 0.25 before snapping
    EXPECT_NEAR (coarse.getProportion(), 0.3, 1e-12);
    coarse.mouseUp (mouseEvent (coarse, {}, {}));
}

TEST (Fader, fineDragMovesAnEighthPerPixelAndIsNotSnapped)
{
    // The coarse scale would round a snapped 0.51 to 0.6, so the exact fractions below show that
    // fine moves skip snapping.
    Fader fader (FaderLayout(), std::make_unique<FaderTestCoarseScale>());
    fader.getScale().step = 0.3;
    // A height of 851 leaves a travel of 800 pixels, so 8 pixels at full rate move 0.01.
    fader.setSize (50, 51 + 800);
    fader.setValue ({ 0.5, false }, false);

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    fader.mouseDown (mouseEvent (fader, { 20, 400 }, faderTestLeft));
    fader.mouseDrag (mouseEvent (fader, { 20, 392 }, shift));   // switches to fine: this move counts in full
    // 8 pixels at 1/800 each: 0.5 + 0.01.
    EXPECT_DOUBLE_EQ (fader.getProportion(), 0.51);
    fader.mouseDrag (mouseEvent (fader, { 20, 384 }, shift));   // 8 pixels at an eighth
    // 0.51 + 0.01 / 8 = 0.51125.
    EXPECT_DOUBLE_EQ (fader.getProportion(), 0.51125);
    fader.mouseDrag (mouseEvent (fader, { 20, 376 }, faderTestLeft));   // still fine, full pixels
    EXPECT_DOUBLE_EQ (fader.getProportion(), 0.52125);
    fader.mouseUp (mouseEvent (fader, {}, {}));
}

TEST (Fader, componentShorterThanItsThumbHasNoTravel)
{
    Fader fader (FaderLayout(), nullptr);
    fader.setSize (50, 30);   // 21 pixels shorter than the thumb
    fader.setValue ({ 0.7, false }, false);

    // The travel is held at 0 rather than going negative, and the thumb sits at the top.
    EXPECT_EQ (fader.getTravel(), 0);
    EXPECT_EQ (fader.getThumbArea (0.7).getY(), 0);
    fader.mouseDown (mouseEvent (fader, { 20, 20 }, faderTestLeft));
    fader.mouseDrag (mouseEvent (fader, { 20, 5 }, faderTestLeft));
    // With no travel, the drag leaves the proportion at 0.0.
    EXPECT_EQ (fader.getProportion(), 0.0);
    fader.mouseUp (mouseEvent (fader, {}, {}));

    juce::Image image (juce::Image::ARGB, 50, 30, true);
    juce::Graphics g (image);
    fader.paintEntireComponent (g, false);   // paints without dividing by the travel
}

TEST (Fader, wheelStepsAndTheTickMenuSetValues)
{
    FaderTestProduct product;
    auto& fader = *product.fader;
    auto& scale = fader.getScale();

    fader.setValue ({ 0.5, false }, false);
    const auto start = fader.getProportion();
    fader.mouseWheelMove (mouseEvent (fader, {}, {}), TestSupport::wheel (1.0f));
    EXPECT_GT (fader.getProportion(), start);
    // One wheel unit moves 0.05 of the travel. The tolerance is one pixel of travel.
    EXPECT_NEAR (fader.getProportion(), start + 0.05, 1.0 / fader.getTravel());
    const auto afterCoarse = fader.getProportion();
    fader.mouseWheelMove (mouseEvent (fader, {}, juce::ModifierKeys::shiftModifier), TestSupport::wheel (-1.0f));
    // With shift, a wheel unit moves a quarter as far, 0.0125, here downwards.
    EXPECT_NEAR (fader.getProportion(), afterCoarse - 0.0125, 1.0 / fader.getTravel());
    fader.endOpenGesture();

    // Menu item i + 1 is major tick i; a dismissed menu changes nothing.
    product.now += 500;
    // With 15 major ticks, item 15 is tick 14.
    fader.tickMenuItemChosen (scale.majorTicks.size());   // the last one, "-oo"
    EXPECT_EQ (fader.getProportion(), 0.0);
    fader.tickMenuItemChosen (0);
    // Items 0 and 16 lie outside 1..15 and leave the value at the bottom.
    fader.tickMenuItemChosen (scale.majorTicks.size() + 1);
    EXPECT_EQ (fader.getProportion(), 0.0);
    EXPECT_EQ (fader.getValueText(), "-oo dB");

    // A double click restores the scale's default, 0 dB.
    fader.mouseDoubleClick (mouseEvent (fader, {}, faderTestLeft, 2));
    // The default 0 dB is written with two decimals.
    EXPECT_EQ (fader.getValueText(), "0.00dB");
    fader.endOpenGesture();
}

TEST (Fader, scaleStripHoldsTicksAndLabelsOnlyWhenItHasWidth)
{
    FaderTestProduct product;
    const auto& path = product.fader->getScalePath();
    const auto strip = product.fader->getScaleArea();
    ASSERT_FALSE (path.isEmpty());
    // The strip is the right half of the 50-pixel width, 25 wide, over the full height.
    EXPECT_EQ (strip, juce::Rectangle<int> (25, 0, 25, 379));
    EXPECT_TRUE (strip.toFloat().contains (path.getBounds()));
    // The tick of "24" is the thumb's centre row at the top, a third of the strip wide.
    EXPECT_TRUE (path.contains (25.5f + 3.0f, (float) product.fader->getTickPixel (1.0) + 0.5f));

    FaderLayout noScale;
    // A scale width of zero gives an empty path even though ticks are built.
    noScale.scaleWidth = 0;
    auto scale = std::make_unique<FaderScale>();
    scale->buildTickCache();
    Fader bare (noScale, std::move (scale));
    bare.setSize (50, 379);
    EXPECT_TRUE (bare.getScalePath().isEmpty());
}

TEST (Fader, leadingMinusOfALabelBecomesABar)
{
    auto pathFor = [] (const juce::String& label)
    {
        // The font height is 12, so a third of it is the 4 pixels checked below.
        Fader fader (FaderLayout().withFontHeight (12.0f), std::make_unique<FaderTestLabelScale> (label));
        fader.setSize (50, 379);
        // The path and the row of the tick at 0.5 are taken before the fader goes out of scope.
        return std::make_pair (fader.getScalePath(), fader.getTickPixel (0.5));
    };

    // Labels right of the ticks start at x 34: the bar covers x 35..38 of the tick's row alone
    // (nothing above or below it there), and the text after it starts 4 pixels (a third of the
    // font height) further right.
    const auto [minusSix, row] = pathFor ("-6");
    const auto [six, sameRow] = pathFor ("6");
    // Both faders put the tick on the same row, so the two paths can be compared.
    ASSERT_EQ (row, sameRow);
    const auto y = (float) row + 0.5f;
    EXPECT_TRUE (minusSix.contains (35.5f, y));
    EXPECT_TRUE (minusSix.contains (37.5f, y));
    EXPECT_FALSE (minusSix.contains (35.5f, y - 2.0f));
    EXPECT_FALSE (minusSix.contains (35.5f, y + 2.0f));
    EXPECT_NEAR (minusSix.getBounds().getRight(), six.getBounds().getRight() + 4.0f, 0.5f);
}

TEST (Fader, layoutPicksTheFaderClass)
{
    FaderLayout layout;
    // The default layout uses style 3, a 51-pixel thumb and a 25-pixel scale strip. A layout made
    // from a skin colour reference uses style 0.
    EXPECT_EQ (layout.style, 3);
    EXPECT_EQ (layout.thumbLength, 51);
    EXPECT_EQ (layout.scaleWidth, 25);
    EXPECT_EQ (FaderLayout (SkinColourReference (SkinColourIds::Diagram_Lines)).style, 0);

    const auto copy = layout.withFontHeight (12.0f);
    EXPECT_EQ (layout.fontHeight, 12.0f);
    EXPECT_EQ (copy.fontHeight, 12.0f);

    // Styles 1, 2 and 3 give their subclasses, and style 7 gives a plain Fader.
    for (auto [style, check] : std::initializer_list<std::pair<int, std::function<bool (Fader*)>>> {
             { 1, [] (Fader* f) { return dynamic_cast<StyleFader*> (f) != nullptr; } },
             { 2, [] (Fader* f) { return dynamic_cast<FaderWithDisplay*> (f) != nullptr; } },
             { 3, [] (Fader* f) { return dynamic_cast<FaderFlat*> (f) != nullptr; } },
             { 7, [] (Fader* f) { return typeid (*f) == typeid (Fader); } } })
    {
        layout.style = style;
        // With a null scale, a plain scale is made, which writes 0.25 as "0.25".
        auto fader = layout.createFaderForStyle (nullptr);
        EXPECT_TRUE (check (fader.get())) << style;
        EXPECT_EQ (fader->getScale().getTextForProportion (0.25), "0.25");   // a plain scale was made
    }
}

TEST (FaderThumbArt, checkedInPicturesAreWhatTheGeneratorDraws)
{
    // Thumbs 2, 3 and 4 are redrawn and compared with the stored pictures.
    for (int number : { 2, 3, 4 })
    {
        SCOPED_TRACE (number);
        // Through PNG and back, as the generator stores them (PNG keeps straight alpha).
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (FaderThumbArt::draw (number), png));
        // The drawn image is decoded from its own PNG, so both sides have gone through the same
        // encoding.
        const auto regenerated = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
        const auto stored = juce::ImageFileFormat::loadFrom (FaderThumbArt::getPngData (number),
                                                             (size_t) FaderThumbArt::getPngSize (number));
        ASSERT_TRUE (stored.isValid()) << "run make_fader_thumbs resources";
        ASSERT_EQ (stored.getWidth(), FaderThumbArt::width);
        ASSERT_EQ (stored.getHeight(), FaderThumbArt::height);

        // Every pixel must match exactly.
        int differing = 0;
        for (int y = 0; y < stored.getHeight(); ++y)
            for (int x = 0; x < stored.getWidth(); ++x)
                differing += regenerated.getPixelAt (x, y) != stored.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << "resources/FaderThumb" << number << ".png is stale: run make_fader_thumbs resources";
    }

    // Number 7 returns the same stored data as number 3.
    EXPECT_EQ (FaderThumbArt::getPngData (7), FaderThumbArt::getPngData (3));
    EXPECT_TRUE (FaderThumbArt::getBuiltInThumb (2).isValid());
}

TEST (Fader, volumeFaderAndMeterShowsTheFaderOnlyWithRoom)
{
    struct Case
    {
        int width, height;
        bool withLabel;
        juce::Rectangle<int> fader, meter;
        bool faderVisible;
    };
    // With a label, the bottom 30 rows go to it and the fader is 30 rows shorter. The meter starts
    // at row 4 and ends 3 rows above the bottom whether or not there is a label.
    const Case cases[] = {
        { 300, 400, true, { 0, 0, 100, 370 }, { 100, 4, 200, 393 }, true },
        { 120, 400, false, { 0, 0, 75, 400 }, { 75, 4, 45, 393 }, true },
        { 120, 129, true, { 0, 0, 75, 99 }, { 75, 4, 45, 122 }, false },   // 99 pixels: too short
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Raw pointers are kept so bounds can still be read after the unique_ptrs hand ownership
        // to the combination.
        auto* fader = new Fader (FaderLayout(), nullptr);
        auto* meter = new juce::Component();
        auto* label = c.withLabel ? new juce::Label() : nullptr;
        VolumeFaderAndMeter combination { std::unique_ptr<Fader> (fader), std::unique_ptr<juce::Component> (meter),
                                          std::unique_ptr<juce::Label> (label) };
        combination.setSize (c.width, c.height);
        EXPECT_EQ (fader->getBounds(), c.fader);
        EXPECT_EQ (meter->getBounds(), c.meter);
        EXPECT_EQ (fader->isVisible(), c.faderVisible);
        if (label != nullptr)
        {
            // The label spans half the width plus 3 across the bottom 30 rows.
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, c.height - 30, c.width / 2 + 3, 30));
            // Setting a value with notification puts the fader's value text in the label. The
            // gesture this opens is then closed.
            fader->setValue ({ 0.4, false }, true);
            EXPECT_EQ (label->getText(), "0.4");
            fader->endOpenGesture();
        }
    }
}
