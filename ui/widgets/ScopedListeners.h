#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZaVoz
{
namespace ScopedListenerDetail
{
/** The registration list behind the scoped listeners: entries in registration order under a
    re-entrant lock. Dispatch walks a snapshot of the entries, so a callback may clear the listener
    that is dispatching it: the walk skips every entry cleared meanwhile, and the running callback
    is destroyed only after it has returned. */
template <typename SourceType>
class CallbackList
{
public:
    struct Entry
    {
        SourceType source;
        std::function<void()> callback;
        bool active = true; // false once cleared: a running dispatch skips it
    };

    /** Appends an entry under the lock and returns it. */
    std::shared_ptr<Entry> append (SourceType source, std::function<void()> callback)
    {
        auto entry = std::make_shared<Entry> (Entry { std::move (source), std::move (callback), true });
        const juce::ScopedLock sl (lock);
        entries.push_back (entry);
        return entry;
    }

    /** Under the lock, runs in registration order the callback of every entry, still registered
        when its turn comes, for which matches (source) is true. */
    template <typename Matcher>
    void dispatch (Matcher&& matches)
    {
        const juce::ScopedLock sl (lock);
        std::vector<std::shared_ptr<Entry>> snapshot;
        for (auto& entry : entries)
            if (matches (entry->source))
                snapshot.push_back (entry);

        for (auto& entry : snapshot)
            if (entry->active)
                entry->callback();
    }

    /** Runs one entry's callback under the lock, unless it was cleared. */
    void run (const std::shared_ptr<Entry>& entry)
    {
        const juce::ScopedLock sl (lock);
        if (entry->active)
            entry->callback();
    }

    /** Under the lock: unregister (source) for every entry, then every entry is dropped (its
        callback is destroyed now, or when a dispatch that is running it has finished). */
    template <typename Unregisterer>
    void clear (Unregisterer&& unregister)
    {
        const juce::ScopedLock sl (lock);
        auto old = std::move (entries);
        entries.clear();

        for (auto& entry : old)
            unregister (entry->source);
        for (auto& entry : old)
            entry->active = false;
    }

    /** True when an entry's source matches. */
    template <typename Matcher>
    bool contains (Matcher&& matches) const
    {
        const juce::ScopedLock sl (lock);
        for (auto& entry : entries)
            if (matches (entry->source))
                return true;
        return false;
    }

    size_t size() const
    {
        const juce::ScopedLock sl (lock);
        return entries.size();
    }

private:
    juce::CriticalSection lock;                  // re-entrant: a callback may clear on the same thread
    std::vector<std::shared_ptr<Entry>> entries; // registration order
};
} // namespace ScopedListenerDetail

//==================================================================================================
/** Attaches plain callbacks to change broadcasters and undoes every registration when cleared or
    destroyed. An owner keeps one as a member, registers (source, callback) pairs and clears it in
    its own destructor before the objects its callbacks touch go away.

    Message thread (JUCE requires broadcaster registration there); the lock makes dispatch,
    registration and clear safe against each other. A callback may call clear() on the listener
    that runs it; it must not destroy the listener. Broadcasters are not owned and must outlive
    their registration (or the owner clears first). */
class ScopedChangeListener : private juce::ChangeListener
{
public:
    ScopedChangeListener() = default;
    /** Unregisters from every source. */
    ~ScopedChangeListener() override;

    /** Appends (source, callback) and listens to the source (a source registered twice is listened
        to once; each of its entries runs its own callback on every change message). On the message
        thread, or a thread holding the message manager's lock, the callback then runs once at
        once, so the owner's view starts from the current state. Refuses (returns false, registers nothing) a null source or
        an empty callback. */
    bool addCallback (juce::ChangeBroadcaster* source, std::function<void()> callback);

    /** Unregisters from every source, then drops every callback; the listener can be filled
        again afterwards. */
    void clear();

    /** Number of registrations. */
    int getNumCallbacks() const { return (int) callbacks.size(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    ScopedListenerDetail::CallbackList<juce::ChangeBroadcaster*> callbacks;

    JUCE_DECLARE_NON_COPYABLE (ScopedChangeListener)
};

//==================================================================================================
/** Attaches plain callbacks to button clicks and undoes every registration when cleared or
    destroyed. Buttons are held by weak reference: one deleted before clear() is simply skipped.
    Registration does not run the callback. Message thread; same rules as ScopedChangeListener. */
class ScopedButtonListener : private juce::Button::Listener
{
public:
    ScopedButtonListener() = default;
    /** Unregisters from every button that still exists. */
    ~ScopedButtonListener() override;

    /** Appends (source, callback) and listens to the button. Refuses (returns false, registers
        nothing) a null button or an empty callback. */
    bool addCallback (juce::Button* source, std::function<void()> callback);

    /** Unregisters from every button that still exists, then drops every callback. */
    void clear();

    int getNumCallbacks() const { return (int) callbacks.size(); }

private:
    void buttonClicked (juce::Button* source) override;
    void buttonStateChanged (juce::Button*) override {}

    ScopedListenerDetail::CallbackList<juce::Component::SafePointer<juce::Button>> callbacks;

    JUCE_DECLARE_NON_COPYABLE (ScopedButtonListener)
};

//==================================================================================================
/** Attaches plain callbacks to value changes and undoes every registration when cleared or
    destroyed. Each registration keeps its own juce::Value referring to the caller's value source,
    so the caller's Value object need not outlive it; a callback runs when that source changes.
    Registration does not run the callback. Message thread; same rules as ScopedChangeListener. */
class ScopedValueListener : private juce::Value::Listener
{
public:
    ScopedValueListener() = default;
    ~ScopedValueListener() override;

    /** Appends (a Value referring to source's value source, callback) and listens to it. Refuses
        (returns false) an empty callback. */
    bool addCallback (const juce::Value& source, std::function<void()> callback);

    /** Stops listening to every value, then drops every callback. */
    void clear();

    int getNumCallbacks() const { return (int) callbacks.size(); }

private:
    void valueChanged (juce::Value& value) override;

    ScopedListenerDetail::CallbackList<juce::Value> callbacks;

    JUCE_DECLARE_NON_COPYABLE (ScopedValueListener)
};
} // namespace ZaVoz
