// Parameter links with their mode button, and the value label in button mode over two-step and
// quantized parameters.

#include <gtest/gtest.h>

#include "processor/TestProductProcessor.h"
#include "tests/support/ChangeCounter.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "ui/widgets/AudioProcessorParameterFader.h"
#include "ui/widgets/AudioProcessorParameterLabel.h"
#include "ui/widgets/ParameterLink.h"
#include "ui/widgets/QuantizedAudioProcessorParameter.h"

using namespace ZaVoz;

namespace
{
/** A plain normalised parameter; steps = 0 keeps JUCE's unbounded default. */
struct ParamLinkPlainParameter : juce::HostedAudioProcessorParameter
{
    // A steps count of zero or less falls back to the base class's step count in getNumSteps. The
    // name is also returned as the parameter ID.
    ParamLinkPlainParameter (juce::String n, int s) : name (std::move (n)), steps (s) {}
    float getValue() const override { return value; }
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return 0.5f; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override { return {}; }
    int getNumSteps() const override { return steps > 0 ? steps : HostedAudioProcessorParameter::getNumSteps(); }
    // Two decimals, so the starting value 0.5 reads "0.50", which is the text the two-step label's
    // button is expected to show.
    juce::String getText (float v, int) const override { return juce::String (v, 2); }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
    juce::String getParameterID() const override { return name; }

    juce::String name;
    int steps;
    // Starts at the same 0.5 that getDefaultValue reports. The link cases overwrite it before each
    // run.
    float value = 0.5f;
};

/** Parameters: 0 "Left Level", 1 "Right Level" (plain), 2 "Bypass" (two steps), 3 "Mode" (quantized:
    "Low", "", "Mid", "High"). */
struct ParamLinkProcessor : TestSupport::TestProductProcessor
{
    // Parameters are added in a fixed order, so their indices 0 to 3 match the indices the tests
    // pass to labels, faders and getOpenCount.
    ParamLinkProcessor()
    {
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and
        // ownership passes to the processor.
        auto add = [this] (auto parameter)
        {
            auto* raw = parameter.get();
            addHostedParameter (std::move (parameter));
            return raw;
        };
        // The long name is cut to 20 characters in the mode texts: "Left Level of the fi".
        a = add (std::make_unique<ParamLinkPlainParameter> ("Left Level of the first input", 0));
        b = add (std::make_unique<ParamLinkPlainParameter> ("Right Level", 0));
        toggle = add (std::make_unique<ParamLinkPlainParameter> ("Bypass", 2));
        // Four names, one of them empty, with default index 2; the button-mode label expects this
        // default to read "Mid".
        mode = add (std::make_unique<QuantizedAudioProcessorParameter> (
            "Mode", juce::StringArray { "Low", "", "Mid", "High" }, 2, "mode"));
    }

    // These point into parameters owned by the processor, so they are only valid while that
    // processor lives.
    ParamLinkPlainParameter *a = nullptr, *b = nullptr, *toggle = nullptr;
    QuantizedAudioProcessorParameter* mode = nullptr;
};
} // namespace

// Example from the table, with A starting at 0.5 and B at 0.2. Linked, moving A to 0.6 adds the
// same 0.1 to B, giving 0.3. Inversely proportional subtracts it instead, giving 0.1. Moving B to
// 1.0 adds 0.8 to A, and 1.3 is held at 1.0. Inversely, moving A to 0.8 gives B 0.2 − 0.3, which
// is held at 0.0.
TEST (ParameterLink, theOtherParameterFollowsByTheSameOrTheOppositeAmountWithinRange)
{
    struct Case
    {
        int mode;
        bool moveA;      // the user moves A (else B)
        float moved;     // to this value
        float expectedA, expectedB;
    };
    // Start values a0 = 0.5, b0 = 0.2.
    const Case cases[] = {
        { ParameterLink::noLink, true, 0.6f, 0.6f, 0.2f },
        { ParameterLink::linked, true, 0.6f, 0.6f, 0.3f },
        { ParameterLink::inverselyProportional, true, 0.6f, 0.6f, 0.1f },
        { ParameterLink::linked, false, 0.4f, 0.7f, 0.4f },
        { ParameterLink::inverselyProportional, false, 0.4f, 0.3f, 0.4f },
        { ParameterLink::linked, true, 1.0f, 1.0f, 0.7f },
        { ParameterLink::linked, false, 1.0f, 1.0f, 1.0f },               // A limited at the top
        { ParameterLink::inverselyProportional, true, 0.8f, 0.8f, 0.0f }, // B limited at the bottom
    };

    // Each case gets a fresh processor, so neither values nor open gestures carry over from the
    // case before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + (c.moveA ? " A " : " B ") + juce::String (c.moved));
        ParamLinkProcessor p;
        p.a->value = 0.5f;
        p.b->value = 0.2f;
        ParameterLink link (p, *p.a, *p.b, true, true);
        link.setMode (c.mode);

        (c.moveA ? p.a : p.b)->setValueNotifyingHost (c.moved);
        // Carries the move of the touched parameter over to the other one according to the mode.
        link.applyLinkedChange();
        EXPECT_NEAR (p.a->value, c.expectedA, 1.0e-6f);
        EXPECT_NEAR (p.b->value, c.expectedB, 1.0e-6f);

        // The follower was written inside its own timed gesture; the new values are the start.
        const int follower = c.moveA ? 1 : 0;
        // With noLink nothing is written to the follower, so no gesture is opened for it.
        EXPECT_EQ (p.getParameterGestures().getOpenCount (follower), c.mode == ParameterLink::noLink ? 0 : 1);
        // A second call with no new move must not apply the delta again. The values left by the
        // first call now serve as the starting point.
        link.applyLinkedChange();
        EXPECT_NEAR (p.a->value, c.expectedA, 1.0e-6f);
        EXPECT_NEAR (p.b->value, c.expectedB, 1.0e-6f);
    }
}

// Valid modes run from 1 to 3, and 0 or 4 name nothing. Setting the current mode or an
// out-of-range one leaves the mode at 1 and sends no change message.
TEST (ParameterLink, modesAreNamedAndOnlyRealChangesAreAnnounced)
{
    ParamLinkProcessor p;
    ParameterLink link (p, *p.a, *p.b, true, false);

    EXPECT_EQ (link.getModeText (1), "No Link");
    EXPECT_EQ (link.getModeText (2), "Left Level of the fi/Right Level link");
    EXPECT_EQ (link.getModeText (3), "Left Level of the fi/Right Level inversely proportional");
    EXPECT_EQ (link.getModeText (0), "");
    EXPECT_EQ (link.getModeText (4), "");

    TestSupport::ChangeCounter counter;
    link.addChangeListener (&counter);

    for (int m : { 1, 0, 4, -1 })
        link.setMode (m);
    // Change messages are asynchronous, so pending ones are delivered here before the counter is
    // read.
    link.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (link.getMode(), 1);

    link.setMode (3);
    link.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (link.getMode(), 3);
    link.removeChangeListener (&counter);

    // The writers open the parameter's timed gesture.
    link.setLinkedValueB (0.9f);
    EXPECT_FLOAT_EQ (p.b->value, 0.9f);
    EXPECT_EQ (p.getParameterGestures().getOpenCount (1), 1);
}

// Both parameters start at 0.5 here. One wheel step moves A by 0.05 to 0.55, and the linked B
// follows by the same 0.05.
TEST (ParameterLink, faderAndLabelCarryTheirChangesOverToTheLinkedParameter)
{
    ParamLinkProcessor p;
    ParameterLink link (p, *p.a, *p.b, true, true);
    link.setMode (ParameterLink::linked);

    AudioProcessorParameterFader fader (p, 0, "0 1", {}, -1.0, FaderLayout(), nullptr);
    fader.setSize (50, 300);
    fader.setLink (&link);
    auto& inner = *fader.getFader();
    inner.mouseWheelMove (TestSupport::mouseEvent (inner, {}), TestSupport::wheel (1.0f));   // one step up: 0.05 of the travel
    EXPECT_NEAR (p.a->value, 0.55f, 1.0e-6f);
    EXPECT_NEAR (p.b->value, 0.55f, 1.0e-6f);
    // Closes the wheel gesture before the label writes to the other parameter.
    inner.endOpenGesture();

    AudioProcessorParameterLabel label (p, 1);
    label.setLink (&link);
    // Typing 0.25 into B's label moves B from 0.55 to 0.25, a change of −0.3. A follows by the
    // same amount to 0.25.
    EXPECT_TRUE (label.applyTypedText ("0,25"));
    EXPECT_NEAR (p.b->value, 0.25f, 1.0e-6f);
    EXPECT_NEAR (p.a->value, 0.25f, 1.0e-6f);
}

TEST (ParameterLink, switchButtonSetsTheModeAndDrawsTheIconFadedWhileUnlinked)
{
    ParamLinkProcessor p;
    ParameterLink link (p, *p.a, *p.b, true, true);
    AudioProcessorParameterLinkSwitchButton button (link, SkinColourReference ("ParamLinkTestColour", juce::Colours::red));
    button.setSize (48, 40);

    // Takes a snapshot and returns the highest alpha among pixels with zero green and blue, that
    // is the red icon strokes.
    const auto strongestRed = [&]
    {
        const auto image = button.createComponentSnapshot (button.getLocalBounds());
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getGreen() == 0 && c.getBlue() == 0)
                    alpha = juce::jmax (alpha, (int) c.getAlpha());
        return alpha;
    };

    // While unlinked (mode 1) the icon is drawn faded: visible, but with an alpha of at most 164.
    const int unlinked = strongestRed();
    EXPECT_GT (unlinked, 0);
    EXPECT_LE (unlinked, 164);   // alpha 0.4, laid twice at most (where the links cross)

    // Menu item 0 means a dismissed menu and keeps mode 1. Item 3 sets mode 3, after which the
    // icon is drawn at full alpha 255.
    button.modeMenuItemChosen (0);   // dismissed
    EXPECT_EQ (link.getMode(), 1);
    button.modeMenuItemChosen (3);
    EXPECT_EQ (link.getMode(), 3);
    EXPECT_EQ (strongestRed(), 255);
}

// The two-step parameter starts at 0.5. The first press sends it to 0.0 and the second to 1.0, and
// both presses share one open gesture.
TEST (ParameterLabel, buttonModeTogglesTwoStepsAndOffersQuantizedValuesByName)
{
    ParamLinkProcessor p;

    // Two steps: a toggle, each press inside a timed gesture.
    AudioProcessorParameterLabel toggle (p, 2, true);
    ASSERT_NE (toggle.getButton(), nullptr);
    toggle.setSize (60, 20);
    EXPECT_EQ (toggle.getButton()->getBounds(), toggle.getLocalBounds());
    EXPECT_EQ (toggle.getButton()->getButtonText(), "0.50");
    toggle.buttonClicked (toggle.getButton());
    EXPECT_EQ (p.toggle->value, 0.0f);
    toggle.buttonClicked (toggle.getButton());
    EXPECT_EQ (p.toggle->value, 1.0f);
    EXPECT_EQ (p.getParameterGestures().getOpenCount (2), 1);

    // Quantized: the menu's items map to the values; a dismissed menu changes nothing.
    AudioProcessorParameterLabel mode (p, 3, true);
    // Items are counted from 1: item 1 is Low, 3 is Mid and 4 is High. Items 9 and 0 leave the
    // value at High.
    EXPECT_EQ (mode.getButton()->getButtonText(), "Mid");
    struct Case
    {
        int item;
        float expected;
        const char* text;
    };
    for (const auto& c : { Case { 1, 0.0f, "Low" }, Case { 3, 0.625f, "Mid" }, Case { 4, 1.0f, "High" },
                           Case { 9, 1.0f, "High" }, Case { 0, 1.0f, "High" } })
    {
        mode.valueMenuItemChosen (c.item);
        EXPECT_FLOAT_EQ (p.mode->getValue(), c.expected) << c.item;
        // The button text is updated asynchronously, so the message loop is pumped for up to 2000
        // ms until it matches.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return mode.getButton()->getButtonText() == c.text; }, 2000)) << c.item;
    }

    // The quantized parameter reads its names back and limits its default.
    EXPECT_FLOAT_EQ (p.mode->getValueForText (" mid "), 0.625f);
    EXPECT_FLOAT_EQ (p.mode->getValueForText ("none"), 0.625f);
    EXPECT_EQ (p.mode->getNumSteps(), 4);
    // An empty list of names is refused with an exception. A default index of 7 over two names is
    // held at the top, giving a default value of 1.0.
    EXPECT_THROW (QuantizedAudioProcessorParameter ("Empty", {}, 0, "empty"), std::invalid_argument);
    EXPECT_EQ (QuantizedAudioProcessorParameter ("Two", { "a", "b" }, 7, "two").getDefaultValue(), 1.0f);

    // Not in button mode a label has no button and a click on it is for the input box.
    AudioProcessorParameterLabel plain (p, 3);
    EXPECT_EQ (plain.getButton(), nullptr);
    EXPECT_TRUE (plain.applyTypedText ("Low"));   // a discrete parameter reads names
    EXPECT_EQ (p.mode->getValue(), 0.0f);
}
