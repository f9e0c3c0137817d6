/*
 * Checks three helpers that keep callbacks per source and remove every registration when cleared
 * or destroyed. The change listener runs each callback once as it registers, including from a
 * thread that holds the message manager lock. Later it runs a source's callbacks in registration
 * order. The button listener runs callbacks only on clicks, and skips buttons deleted in the
 * meantime. The value listener runs each entry once per change of the shared source. Every helper
 * refuses an empty callback or a null source, and a callback may clear its own helper while it
 * runs. Asynchronous deliveries are waited for by pumping the message loop.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>

#include "tests/support/MessageLoop.h"
#include "ui/widgets/ScopedListeners.h"

using namespace ZaVoz;

namespace
{
/** A value source that tells how many Value objects listen to it. */
struct ScopedListenersCountingSource : juce::Value::ValueSource
{
    juce::var getValue() const override { return value; }
    // Notifies asynchronously, so tests must pump the message loop before callbacks run.
    void setValue (const juce::var& newValue) override
    {
        value = newValue;
        sendChangeMessage (false);
    }
    // valuesWithListeners is the base source's list of Value objects that have listeners attached.
    // Its size shows how many registrations the helper still holds.
    int getNumListeningValues() const { return valuesWithListeners.size(); }
    juce::var value;
};
} // namespace

TEST (ScopedChangeListener, runsEachCallbackAtRegistrationThenInRegistrationOrderPerSource)
{
    juce::ChangeBroadcaster first, second;
    juce::StringArray log;

    ScopedChangeListener listener;
    EXPECT_TRUE (listener.addCallback (&first, [&] { log.add ("a"); }));
    EXPECT_TRUE (listener.addCallback (&second, [&] { log.add ("x"); }));
    EXPECT_TRUE (listener.addCallback (&first, [&] { log.add ("b"); }));
    // Each callback runs once as it is registered, so the log follows the order of registration
    // across both sources.
    EXPECT_EQ (log.joinIntoString (""), "axb"); // each once at once, on the message thread

    log.clear();
    first.sendSynchronousChangeMessage();
    EXPECT_EQ (log.joinIntoString (""), "ab");

    log.clear();
    second.sendChangeMessage(); // asynchronous, like the processor's broadcasters
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return log.size() == 1; }));
    EXPECT_EQ (log.joinIntoString (""), "x");
}

TEST (ScopedChangeListener, registrationOnAThreadHoldingTheMessageManagerLockRunsTheCallbackThere)
{
    // As a plug-in host builds an editor: on its own thread, with the message thread held.
    juce::ChangeBroadcaster source;
    ScopedChangeListener listener;
    int calls = 0;
    bool registered = false;
    std::thread::id ranOn;

    // Registers under a MessageManagerLock. The lock is only granted while the test thread below
    // pumps the message loop, which is why it pumps before joining.
    std::thread other ([&] {
        const juce::MessageManagerLock lock;
        registered = listener.addCallback (&source, [&] { ++calls; ranOn = std::this_thread::get_id(); });
    });
    const auto otherId = other.get_id();
    TestSupport::pumpUntil ([&] { return listener.getNumCallbacks() == 1; });
    other.join();

    EXPECT_TRUE (registered);
    EXPECT_EQ (calls, 1);
    // The registration-time run happens on the registering thread, not on the message thread.
    EXPECT_EQ (ranOn, otherId);
    source.sendSynchronousChangeMessage();
    EXPECT_EQ (calls, 2);
}

TEST (ScopedChangeListener, refusesAnEmptyCallbackOrNoSource)
{
    juce::ChangeBroadcaster source;
    ScopedChangeListener listener;

    EXPECT_FALSE (listener.addCallback (&source, {}));
    EXPECT_FALSE (listener.addCallback (nullptr, [] {}));
    EXPECT_EQ (listener.getNumCallbacks(), 0);

    // A refused empty callback must not make the next change message throw.
    EXPECT_NO_THROW (source.sendSynchronousChangeMessage());
}

TEST (ScopedChangeListener, callbackMayClearItsOwnListenerAndTheListenerCanBeRefilled)
{
    juce::ChangeBroadcaster source;
    ScopedChangeListener listener;
    juce::StringArray log;
    bool armed = false;

    listener.addCallback (&source, [&] {
        log.add ("clearing");
        if (armed)
            listener.clear(); // destroys this very callback's entry while it runs
    });
    listener.addCallback (&source, [&] { log.add ("later"); });
    // Set only after both registrations, so the registration-time runs do not clear the listener.
    // Those runs are then dropped from the log.
    armed = true;
    log.clear();

    source.sendSynchronousChangeMessage();
    EXPECT_EQ (log, juce::StringArray ("clearing")); // the cleared entry after it did not run
    EXPECT_EQ (listener.getNumCallbacks(), 0);

    log.clear();
    source.sendSynchronousChangeMessage();
    EXPECT_TRUE (log.isEmpty());

    listener.addCallback (&source, [&] { log.add ("again"); });
    source.sendSynchronousChangeMessage();
    EXPECT_EQ (log, juce::StringArray ("again", "again"));
}

TEST (ScopedChangeListener, destroyedListenerLeavesNoRegistrationInItsSources)
{
    juce::ChangeBroadcaster source;
    int calls = 0;

    // Placed in a buffer that is wiped after destruction: a registration left behind would make the
    // next change message call through a wiped object and crash.
    alignas (ScopedChangeListener) unsigned char storage[sizeof (ScopedChangeListener)];
    auto* listener = new (storage) ScopedChangeListener();
    listener->addCallback (&source, [&] { ++calls; });
    listener->addCallback (&source, [&] { ++calls; });
    listener->~ScopedChangeListener();
    std::memset (storage, 0, sizeof (storage));

    source.sendSynchronousChangeMessage();
    // Both calls came from the registration-time runs. The later change message found nothing
    // registered.
    EXPECT_EQ (calls, 2); // only the two runs at registration
}

//==================================================================================================
TEST (ScopedButtonListener, clicksRunTheButtonsCallbacksInOrderAndRegistrationRunsNothing)
{
    juce::TextButton first, second;
    juce::StringArray log;

    ScopedButtonListener listener;
    listener.addCallback (&first, [&] { log.add ("a"); });
    listener.addCallback (&second, [&] { log.add ("x"); });
    listener.addCallback (&first, [&] { log.add ("b"); });
    EXPECT_TRUE (log.isEmpty());

    // triggerClick delivers asynchronously, so the message loop is pumped until both callbacks of
    // the first button have run.
    first.triggerClick();
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return log.size() == 2; }));
    EXPECT_EQ (log.joinIntoString (""), "ab");

    first.setState (juce::Button::buttonOver); // a state change is not a click
    TestSupport::pumpMessages (10);
    EXPECT_EQ (log.size(), 2);

    // Refusals on the button listener as well.
    EXPECT_FALSE (listener.addCallback (&first, {}));
    EXPECT_FALSE (listener.addCallback (nullptr, [] {}));
}

TEST (ScopedButtonListener, callbackMayClearItsListenerAndDeletedButtonsAreSkipped)
{
    auto gone = std::make_unique<juce::TextButton>();
    juce::TextButton button;
    ScopedButtonListener listener;
    int calls = 0;

    listener.addCallback (gone.get(), [&] { ++calls; });
    listener.addCallback (&button, [&] {
        ++calls;
        listener.clear(); // also meets the deleted button: skipped through its weak reference
    });
    listener.addCallback (&button, [&] { ++calls; });
    // The first button is deleted after registration. Its entry must be skipped, not called.
    gone.reset();

    button.triggerClick();
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return calls > 0; }));
    TestSupport::pumpMessages (10);
    // Only the clearing callback ran. The third entry was removed before its turn, and the next
    // click finds no callbacks left.
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (listener.getNumCallbacks(), 0);

    button.triggerClick();
    TestSupport::pumpMessages (20);
    EXPECT_EQ (calls, 1);
}

//==================================================================================================
TEST (ScopedValueListener, oneChangeRunsEveryEntryOfTheSourceOnceAndClearStopsListening)
{
    // The Value takes over this heap-allocated source. The raw pointer stays usable while value
    // lives.
    auto* source = new ScopedListenersCountingSource();
    juce::Value value (source);
    juce::StringArray log;

    ScopedValueListener listener;
    {
        // A temporary Value sharing the same source. Its entry keeps firing after this scope ends.
        juce::Value sameSource (value); // the caller's Value object may go away
        listener.addCallback (sameSource, [&] { log.add ("a"); });
    }
    listener.addCallback (value, [&] { log.add ("b"); });
    EXPECT_FALSE (listener.addCallback (value, {}));
    EXPECT_TRUE (log.isEmpty());

    value.setValue (1); // notifies asynchronously
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return log.size() >= 2; }));
    TestSupport::pumpMessages (10);
    EXPECT_EQ (log.joinIntoString (""), "ab");
    // Two entries on one source still show as a single listening Value.
    EXPECT_EQ (source->getNumListeningValues(), 1);

    listener.clear();
    EXPECT_EQ (source->getNumListeningValues(), 0);
    value.setValue (2);
    TestSupport::pumpMessages (20);
    EXPECT_EQ (log.size(), 2);
}

TEST (ScopedValueListener, destroyedListenerLeavesNoListeningValue)
{
    auto* source = new ScopedListenersCountingSource();
    juce::Value value (source);
    int calls = 0;
    {
        ScopedValueListener listener;
        listener.addCallback (value, [&] { ++calls; });
        EXPECT_EQ (source->getNumListeningValues(), 1);
    }
    // Destruction alone removes the registration from the source.
    EXPECT_EQ (source->getNumListeningValues(), 0);

    value.setValue (3);
    TestSupport::pumpMessages (20);
    EXPECT_EQ (calls, 0);
}
