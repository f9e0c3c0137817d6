#include <gtest/gtest.h>

#include "processor/StateTestProduct.h"

using TestSupport::StateTestProduct;

namespace
{
/** Host gestures of every parameter as "B<index>" and "E<index>". */
struct GestureCounterHostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events += "B" + std::to_string (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events += "E" + std::to_string (index);
    }

    std::string events;
};
} // namespace

TEST (ParameterGestureCounter, firstHolderBeginsAndLastEndsTheHostGesture)
{
    StateTestProduct p;
    GestureCounterHostLog host;
    p.juce::AudioProcessor::addListener (&host);
    auto& counter = p.getParameterGestures();

    EXPECT_TRUE (counter.open (0));
    EXPECT_TRUE (counter.open (0));
    EXPECT_EQ (counter.getOpenCount (0), 2);
    counter.close (0);
    EXPECT_EQ (host.events, "B0");
    counter.close (0);
    EXPECT_EQ (host.events, "B0E0");
    EXPECT_EQ (counter.getOpenCount (0), 0);

    // No such parameter, and a close nobody opened: nothing reaches the host.
    counter.close (0);
    EXPECT_FALSE (counter.open (1));
    EXPECT_FALSE (counter.open (-1));
    EXPECT_EQ (counter.getOpenCount (1), 0);

    // The timed gesture is one holder: it does not end a gesture someone else still holds.
    counter.open (0);
    p.beginTimedParameterGesture (0);
    for (int i = 0; i < 10; ++i)
        p.runTimedGestureTick();
    EXPECT_EQ (counter.getOpenCount (0), 1);
    EXPECT_EQ (host.events, "B0E0B0");
    counter.close (0);
    EXPECT_EQ (host.events, "B0E0B0E0");

    p.juce::AudioProcessor::removeListener (&host);
}
