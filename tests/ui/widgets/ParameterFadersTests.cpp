// The output gain fader and its value label bound to the processor's parameter: what the host
// sees (values and balanced change gestures), what the fader and label show, and typed values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/ui/widgets/ParameterFaderTestProduct.h"
#include "ui/widgets/AudioProcessorParameterLabel.h"

using namespace ZaVoz;
using TestSupport::ParameterFaderTestProcessor;
using TestSupport::mouseEvent;

namespace
{
/** What the host hears of one parameter: gestures as "B" and "E", and whether they ever nested
    or ended unopened. */
struct ParamFaderHostLog : juce::AudioProcessorParameter::Listener
{
    // Adds itself as a listener on construction and removes itself in the destructor, so the
    // parameter must outlive the log; in every test it is declared after the rig, so it is
    // destroyed before the rig's processor.
    explicit ParamFaderHostLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParamFaderHostLog() override { parameter.removeListener (this); }

    // Counts every value notification, whatever the index or value; the tests only check that it
    // is zero, one or more than zero.
    void parameterValueChanged (int, float) override { ++values; }
    // Keeps a running nesting depth: "B" then "E" goes 1 and back to 0; a second "B" reaches 2,
    // and an "E" with none open reaches -1, and either sets faults, which stays set for the rest
    // of the case.
    void parameterGestureChanged (int, bool starting) override
    {
        gestures += starting ? "B" : "E";
        depth += starting ? 1 : -1;
        if (depth < 0 || depth > 1)
            faults = true;
    }

    // Held by reference, so the log is only valid while the parameter lives.
    juce::AudioProcessorParameter& parameter;
    std::string gestures;
    int values = 0;
    int depth = 0;        // open host gestures
    bool faults = false;  // a begin inside an open gesture, or an end with none open
};

/** The product's fader (50 x 359) and value label for parameter 0, with a clock of their own. */
struct ParamFaderRig
{
    // The processor is initialised before the fader and label whatever the initialiser order,
    // because members are built in declaration order and it is declared first; reordering the
    // fields would hand them an unbuilt processor.
    explicit ParamFaderRig (int index = 0)
        : fader (TestSupport::makeProductParameterFader (processor, index)),
          label (std::make_unique<AudioProcessorParameterLabel> (processor, index))
    {
        // The fader's height sets how many pixels map to the value range, so the drag distances
        // and tick rows in the tests depend on it.
        fader->setSize (50, 359);
        label->setSize (50, 20);
        // getFader is null for an index outside the list (see the last-but-two test), so the clock
        // is only injected when there is an inner fader; it returns now, letting tests move time
        // by writing rig.now.
        if (auto* f = fader->getFader())
            f->setClock ([this] { return now; });
    }

    // Dereferences without a check, so only valid for an index in range.
    Fader& inner() const { return *fader->getFader(); }

    /** The parameter's value in dB (-1000 for minus infinity). */
    double decibels() const
    {
        // Maps minus infinity to -1000 so exact comparisons can use one double, e.g. a drag past
        // the bottom gives -1000.0.
        const auto v = processor.gain->getCurrentValue();
        return v.isMinusInfinity ? -1000.0 : v.value;
    }

    // Mimics a typed entry without the dialog: sets the editor's text with no change notification,
    // then delivers the done command straight to the label.
    void type (const juce::String& text)
    {
        label->getInputBox().getTextEditor().setText (text, false);
        label->handleCommandMessage (AudioProcessorParameterLabel::doneCommand);
    }

    ParameterFaderTestProcessor processor;
    // The clock in milliseconds, moved only by the tests: the fader timer step adds 2000 and the
    // wheel refusal check adds 300 then 200.
    juce::int64 now = 100000;
    std::unique_ptr<AudioProcessorParameterFader> fader;
    std::unique_ptr<AudioProcessorParameterLabel> label;
};

// Presses and drags carry the left button; mouse-ups pass no modifiers.
const juce::ModifierKeys paramFaderLeft (juce::ModifierKeys::leftButtonModifier);
} // namespace

// Each case gets a fresh rig and log; however the steps overlap, the host must end up with exactly
// one "B" then one "E", never a fault, at least one value, and no gesture left open for parameter
// 0 in the processor's counter.
TEST (ParameterFaders, hostSeesOneBalancedGestureHoweverTheUsersChangesOverlap)
{
    enum Step
    {
        down, drag, up, wheel, menu, typed,
        faderTimer,      // the fader's gesture timer, 2 s on
        tick,            // one 100 ms tick of the processor's timed gestures
        ticksOut,        // ticks until the timed gesture has run out
        closeEditor,     // the fader and the label are destroyed
        isOpen, isClosed // what the host has been told so far
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    // isOpen and isClosed are checkpoints between steps; e.g. the typed case checks depth 1 after
    // nine ticks and depth 0 after the tenth.
    const Case cases[] = {
        { "drag", { down, isOpen, drag, drag, isOpen, faderTimer, isOpen, up, isClosed } },
        { "wheel: ends 2 s after it opened", { wheel, wheel, isOpen, faderTimer, isClosed } },
        { "drag that starts in a wheel gesture", { wheel, down, drag, faderTimer, isOpen, up, isClosed } },
        { "tick menu", { menu, isOpen, faderTimer, isClosed } },
        { "drag that starts in a menu gesture", { menu, down, drag, up, isClosed, faderTimer, isClosed } },
        { "typed value: open for ten ticks", { typed, tick, tick, tick, tick, tick, tick, tick, tick, tick, isOpen,
                                               tick, isClosed } },
        { "typed value during a wheel gesture", { wheel, typed, faderTimer, isOpen, ticksOut, isClosed } },
        { "wheel during a typed value", { typed, wheel, ticksOut, isOpen, faderTimer, isClosed } },
        { "drag during a typed value", { typed, down, drag, ticksOut, isOpen, up, isClosed } },
        { "typed value during a drag", { down, drag, typed, up, isOpen, ticksOut, isClosed } },
        { "editor closed inside the wheel's 2 s", { wheel, isOpen, closeEditor, isClosed } },
        { "editor closed during a drag", { down, drag, closeEditor, isClosed } },
        { "editor closed during a menu gesture", { menu, closeEditor, isClosed } },
        { "editor closed while a typed value is open", { typed, closeEditor, isOpen, ticksOut, isClosed } },
        { "editor closed with a wheel and a typed value open", { wheel, typed, closeEditor, isOpen, ticksOut, isClosed } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ParamFaderRig rig;
        ParamFaderHostLog host (*rig.processor.gain);
        const auto& counter = rig.processor.getParameterGestures();
        // The last drag row: reset to 200 by each press, then 9 pixels lower per drag, so press,
        // drag, drag ends at 218 and the mouse-up uses that row.
        int dragY = 200;

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE ("step " + std::to_string (i));
            // Null only after closeEditor; no case uses a fader step after closing, so the null
            // pointer is never dereferenced.
            auto* fader = rig.fader != nullptr ? rig.fader->getFader() : nullptr;   // gone once closed
            switch (c.steps[i])
            {
                case down: fader->mouseDown (mouseEvent (*fader, { 12, 200 }, paramFaderLeft)); dragY = 200; break;
                case drag: dragY += 9; fader->mouseDrag (mouseEvent (*fader, { 12, dragY }, paramFaderLeft)); break;
                case up: fader->mouseUp (mouseEvent (*fader, { 12, dragY }, {})); break;
                case wheel: fader->mouseWheelMove (mouseEvent (*fader, { 12, 200 }, {}), TestSupport::wheel (-0.5f)); break;
                case menu: fader->tickMenuItemChosen (6); break;   // "-6"
                // Uses a decimal comma, which the label's parser reads as a point (-6.5 dB).
                case typed: rig.type ("-6,5"); break;
                // The clock is moved before the timer runs so the timer sees the full 2 s elapsed
                // since the gesture opened.
                case faderTimer: rig.now += 2000; fader->runGestureTimer(); break;
                case tick: rig.processor.runTimedGestureTick(); break;
                // Ten ticks, the same count after which the plain typed case closes.
                case ticksOut:
                    for (int t = 0; t < 10; ++t)
                        rig.processor.runTimedGestureTick();
                    break;
                // Destroys both widgets mid-gesture; the cases then expect drag, wheel and menu
                // gestures closed at once, while a typed value's timed gesture stays open until
                // its ticks run out.
                case closeEditor: rig.fader.reset(); rig.label.reset(); break;
                case isOpen: EXPECT_EQ (host.depth, 1); break;
                case isClosed: EXPECT_EQ (host.depth, 0); break;
            }
        }

        EXPECT_EQ (host.gestures, "BE");
        EXPECT_FALSE (host.faults);
        EXPECT_GT (host.values, 0);
        EXPECT_EQ (counter.getOpenCount (0), 0);
    }
}

TEST (ParameterFaders, faderShowsTheParameterAndTheUsersMovesWriteIt)
{
    ParamFaderRig rig;
    auto& fader = rig.inner();
    auto& scale = fader.getScale();

    // Opens at the parameter's value (0 dB), with the product's ticks.
    EXPECT_EQ (fader.getValueText(), "0.00dB");
    // The product scale: fifteen labelled major ticks and a 0.1 dB step.
    EXPECT_EQ (scale.majorTickLabels.size(), 15);
    EXPECT_DOUBLE_EQ (scale.step, 0.1);
    EXPECT_EQ (rig.fader->getParameterIndex(), 0);
    EXPECT_EQ (rig.label->getValueText(), "0.00dB");

    // A drag writes the parameter at every move, on the 0.1 dB grid; the thumb lands on ticks.
    ParamFaderHostLog host (*rig.processor.gain);
    // The pixel row of the thumb's current position, so the press lands on the thumb before
    // dragging 37 pixels down.
    const int row = fader.getTickPixel (fader.getProportion());
    fader.mouseDown (mouseEvent (fader, { 12, row }, paramFaderLeft));
    fader.mouseDrag (mouseEvent (fader, { 12, row + 37 }, paramFaderLeft));
    const auto dragged = rig.decibels();
    // Checks the value sits on the 0.1 dB grid: ten times it must be within 0.001 of a whole
    // number.
    EXPECT_NEAR (dragged * 10.0, std::round (dragged * 10.0), 1.0e-3) << dragged;
    EXPECT_LT (dragged, -3.0);
    EXPECT_EQ (host.values, 1);

    // Finds the "-6" label's position on the scale and converts it to a row, so the drag aims
    // exactly at that tick.
    const int sixRow = fader.getTickPixel (scale.majorTickPositions[scale.majorTickLabels.indexOf ("-6")]);
    fader.mouseDrag (mouseEvent (fader, { 12, sixRow }, paramFaderLeft));
    EXPECT_NEAR (rig.decibels(), -6.0, 1.0e-5);
    EXPECT_EQ (rig.label->getValueText(), "-6.00dB");

    // Past the bottom: minus infinity.
    fader.mouseDrag (mouseEvent (fader, { 12, 2000 }, paramFaderLeft));
    EXPECT_EQ (rig.decibels(), -1000.0);
    EXPECT_EQ (rig.label->getValueText(), "-oo dB");
    fader.mouseUp (mouseEvent (fader, { 12, 2000 }, {}));
    // The press, three drags and the release form one gesture.
    EXPECT_EQ (host.gestures, "BE");
}

TEST (ParameterFaders, parameterChangesMoveTheFaderSilentlyAndWaitWhileTheUserHoldsIt)
{
    ParamFaderRig rig;
    auto& fader = rig.inner();
    auto& gain = *rig.processor.gain;
    // Converts a normalised value to the fader's proportion through its scale, passing false as
    // the second field.
    const auto positionOf = [&] (float v) { return fader.getScale().valueToProportion ({ v, false }); };

    // Host automation (the host sets the value itself): the fader follows, the host hears
    // nothing back.
    ParamFaderHostLog host (gain);
    // setValue does not notify the host, and the fader updates later, hence the message-loop pump;
    // the log must stay empty.
    gain.setValue (0.5f);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return fader.getProportion() == positionOf (0.5f); }, 2000));
    EXPECT_EQ (host.values, 0);
    EXPECT_EQ (host.gestures, "");
    // No retry timer runs when the fader accepted the change at once.
    EXPECT_FALSE (rig.fader->isTimerRunning());

    // During a drag the fader refuses; the change is retried every 100 ms until mouse-up.
    fader.mouseDown (mouseEvent (fader, { 12, 150 }, paramFaderLeft));
    fader.mouseDrag (mouseEvent (fader, { 12, 160 }, paramFaderLeft));
    const auto held = fader.getProportion();
    // Notifies the host mid-drag; the fader must not jump under the user's hand, so it arms its
    // retry timer instead.
    gain.setValueNotifyingHost (0.25f);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return rig.fader->isTimerRunning(); }, 2000));
    EXPECT_EQ (rig.fader->getTimerInterval(), AudioProcessorParameterFader::retryMilliseconds);
    // Called by hand: while the button is held the retry leaves the thumb where it was and keeps
    // the timer going.
    rig.fader->timerCallback();
    EXPECT_EQ (fader.getProportion(), held);
    EXPECT_TRUE (rig.fader->isTimerRunning());

    fader.mouseUp (mouseEvent (fader, { 12, 160 }, {}));
    // After mouse-up the next retry applies the waiting value and stops the timer.
    rig.fader->timerCallback();
    EXPECT_EQ (fader.getProportion(), positionOf (0.25f));
    EXPECT_FALSE (rig.fader->isTimerRunning());

    // After a wheel step the fader refuses for 500 ms of its clock.
    fader.mouseWheelMove (mouseEvent (fader, { 12, 150 }, {}), TestSupport::wheel (0.5f));
    gain.setValueNotifyingHost (0.75f);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return rig.fader->isTimerRunning(); }, 2000));
    // 300 ms after the wheel step is still inside the 500 ms refusal; at 500 ms the waiting value
    // is applied and the timer stops.
    rig.now += 300;
    rig.fader->timerCallback();
    EXPECT_NE (fader.getProportion(), positionOf (0.75f));
    rig.now += 200;
    rig.fader->timerCallback();
    EXPECT_EQ (fader.getProportion(), positionOf (0.75f));
    EXPECT_FALSE (rig.fader->isTimerRunning());
    // The wheel gesture stays open until the fader's 2 s timer, which this test never runs, so it
    // is closed here.
    fader.endOpenGesture();
}

TEST (ParameterFaders, typedValuesAreReadWithADecimalCommaAndJunkIsIgnored)
{
    struct Case
    {
        const char* text;
        double expectedDb;   // -1000: minus infinity; NAN: the value stays
    };
    const Case cases[] = {
        { "-6,5", -6.5 },
        { "1,000.5", 1.0 },    // a point: the commas stay, and the number ends at the first
        { "6,5 dB", 6.5 },
        { "  -12.25dB", -12.25 },
        { "-oo", -1000.0 },
        { "-oo dB", -1000.0 },
        { "100", 24.0 },
        { "-130", -1000.0 },  // at or below -120 dB reads as the bottom
        { ".5", 0.5 },
        { "abc", NAN },       // no number: not read as 0 dB
        { "", NAN },
        { "dB -6", NAN },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ParamFaderRig rig;
        // Starts away from 0 dB, so the unreadable cases can tell "unchanged" apart from "read as
        // 0 dB".
        rig.processor.gain->setValue (0.25f);
        const auto before = rig.decibels();
        ParamFaderHostLog host (*rig.processor.gain);

        rig.type (c.text);

        if (std::isnan (c.expectedDb))
        {
            EXPECT_EQ (rig.decibels(), before);
            EXPECT_EQ (host.gestures, "");
            EXPECT_EQ (host.values, 0);
        }
        else
        {
            EXPECT_NEAR (rig.decibels(), c.expectedDb, 1.0e-4);
            // Only the begin is seen because no tick runs, so the processor's timed gesture is
            // still open when checked.
            EXPECT_EQ (host.gestures, "B");   // inside the processor's timed gesture
            EXPECT_EQ (host.values, 1);
        }

        // "Cancel" and other commands change nothing.
        rig.label->getInputBox().getTextEditor().setText ("3", false);
        rig.label->handleCommandMessage (AudioProcessorParameterLabel::cancelCommand);
        rig.label->handleCommandMessage (7);
        EXPECT_NE (rig.decibels(), 3.0);
    }
}

TEST (ParameterFaders, clickOnTheLabelOpensTheInputBoxAndDoneWritesTheValue)
{
    ParamFaderRig rig;
    // Converts the text to the parameter's normalised value before setting it, so the label shows
    // "-6.00dB".
    rig.processor.gain->setValue (rig.processor.gain->getValueForText ("-6"));
    juce::Component editor;
    editor.setSize (200, 400);
    editor.addAndMakeVisible (*rig.label);

    rig.label->mouseDown (mouseEvent (*rig.label, { 10, 10 }, paramFaderLeft));
    auto* dialog = rig.label->getInputBox().getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->getTitle(), "Output Gain");
    EXPECT_EQ (rig.label->getInputBox().getText(), "-6.00dB");
    // Done and cancel from the dialog come back to the label through its command handler.
    EXPECT_EQ (dialog->getCommandTarget(), rig.label.get());

    auto& field = rig.label->getInputBox().getTextEditor();
    field.setText ("-3,5", false);
    // Return in the field finishes the entry; the value arrives later, hence the pump, and the
    // dialog is hidden by then.
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return std::abs (rig.decibels() + 3.5) < 1.0e-4; }, 2000));
    EXPECT_FALSE (dialog->isVisible());
}

TEST (ParameterFaders, aParameterIndexOutsideTheListGivesNoFaderAndAnEmptyLabel)
{
    // Index 1 is past the single parameter the test processor adds at index 0.
    ParamFaderRig rig (1);
    EXPECT_EQ (rig.fader->getFader(), nullptr);
    EXPECT_EQ (rig.fader->getParameter(), nullptr);
    EXPECT_EQ (rig.fader->getNumChildComponents(), 0);
    EXPECT_EQ (rig.label->getParameter(), nullptr);
    EXPECT_EQ (rig.label->getValueText(), "");
    EXPECT_EQ (rig.fader->getParameterIndex(), 1);

    // Nothing to open, nothing to write.
    rig.label->mouseDown (mouseEvent (*rig.label, { 10, 10 }, paramFaderLeft));
    EXPECT_EQ (rig.label->getInputBox().getDialog(), nullptr);
    EXPECT_FALSE (rig.label->applyTypedText ("-6"));
    // Called with no parameter behind them; the test only requires that they return.
    rig.fader->changeListenerCallback (nullptr);
    rig.fader->setSize (50, 300);

    // The label paints nothing: every snapshot pixel must be fully transparent.
    auto image = rig.label->createComponentSnapshot (rig.label->getLocalBounds());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (ParameterFaders, disabledFaderIsFadedAndIgnoresTheMouse)
{
    ParamFaderRig rig;
    juce::Component panel;
    panel.addAndMakeVisible (*rig.fader);

    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);
    rig.fader->setEnabled (false);
    // Disabled, the fader is drawn at 40% opacity and neither it nor its children take clicks.
    EXPECT_FLOAT_EQ (rig.fader->getAlpha(), 0.4f);
    bool self = true, children = true;
    rig.fader->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    rig.fader->setEnabled (true);
    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);

    // A disabled parent disables it too.
    panel.setEnabled (false);
    // Re-enabling the parent restores full opacity and mouse handling.
    EXPECT_FLOAT_EQ (rig.fader->getAlpha(), 0.4f);
    panel.setEnabled (true);
    EXPECT_EQ (rig.fader->getAlpha(), 1.0f);
    rig.fader->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_TRUE (children);
}

TEST (ParameterFaders, theParameterUnderAComponentIsFoundThroughItsParents)
{
    ParamFaderRig rig;
    juce::Component editor, background;
    editor.addAndMakeVisible (*rig.fader);
    editor.addAndMakeVisible (*rig.label);
    editor.addAndMakeVisible (background);

    // The inner fader has no index of its own and is resolved through its parent; a sibling or the
    // editor itself has no parameter and gives -1.
    EXPECT_EQ (PluginParameterAssociated::findParameterIndex (rig.inner()), 0);   // inside the fader
    EXPECT_EQ (PluginParameterAssociated::findParameterIndex (*rig.fader), 0);
    EXPECT_EQ (PluginParameterAssociated::findParameterIndex (*rig.label), 0);
    EXPECT_EQ (PluginParameterAssociated::findParameterIndex (background), -1);
    EXPECT_EQ (PluginParameterAssociated::findParameterIndex (editor), -1);
}
