#pragma once

#include <juce_core/juce_core.h>

namespace ZaVoz
{
class DeletionListener;

/** Base of objects that tell their watchers when they are destroyed. Neither side owns the
    other; both refer to each other by plain pointers. No locks: broadcasters and their listeners
    live on one thread (the message thread in practice).

    A derived class calls sendDeletionMessage() first thing in its own destructor, so listeners
    still see a complete object; the base destructor then sends nothing more. */
class DeletionBroadcaster
{
public:
    DeletionBroadcaster() = default;
    ~DeletionBroadcaster();

    DeletionBroadcaster (const DeletionBroadcaster&) = delete;
    DeletionBroadcaster& operator= (const DeletionBroadcaster&) = delete;

    /** Appends a listener without a duplicate check and without recording the broadcaster on the
        listener's side; DeletionListener::startWatching does both and is the usual way in. */
    void addListener (DeletionListener* listener);

    /** Tells every listener, last registered first, that this object is going away. A handler may
        remove listeners from this broadcaster; the walk then goes on from the new last entry. */
    void sendDeletionMessage();

    /** Registered listeners, counting repeated additions. */
    int getNumListeners() const noexcept { return listeners.size(); }

private:
    friend class DeletionListener;

    juce::Array<DeletionListener*> listeners;   // registered listeners, in registration order
    bool sent = false;                          // the deletion message has gone out
};

/** Base of objects that watch DeletionBroadcasters; it forgets each broadcaster that dies and
    unregisters from the ones still alive when it is destroyed itself. */
class DeletionListener
{
public:
    DeletionListener() = default;
    virtual ~DeletionListener();

    DeletionListener (const DeletionListener&) = delete;
    DeletionListener& operator= (const DeletionListener&) = delete;

    /** Called while the broadcaster is being destroyed; it must not be used afterwards. */
    virtual void objectDeleted (DeletionBroadcaster* broadcaster) = 0;

    /** Calls objectDeleted, then forgets the broadcaster. */
    virtual void broadcasterDeleted (DeletionBroadcaster* broadcaster);

    /** Registers listener with broadcaster unless it is already registered there, and records
        the broadcaster in the listener's watched list (once per call). */
    static void startWatching (DeletionBroadcaster* broadcaster, DeletionListener* listener);

    /** Removes the listener once from the broadcaster's list and every record of the broadcaster
        from the listener's watched list. */
    static void stopWatching (DeletionBroadcaster* broadcaster, DeletionListener* listener);

    /** Removes every record of the broadcaster from the watched list. */
    void forgetBroadcaster (DeletionBroadcaster* broadcaster);

protected:
    juce::Array<DeletionBroadcaster*> watched;  // broadcasters this listener is registered with
};

/** A pointer to one broadcaster that is cleared when the broadcaster dies. The object must exist
    when the checker is made. */
class DeletionChecker : public DeletionListener
{
public:
    explicit DeletionChecker (DeletionBroadcaster* object);
    ~DeletionChecker() override;

    void objectDeleted (DeletionBroadcaster* broadcaster) override;

    /** True while the watched object is alive. */
    bool isValid() const noexcept { return watchedObject != nullptr; }

    /** The watched object, or null once it died. */
    DeletionBroadcaster* getObject() const noexcept { return watchedObject; }

private:
    DeletionBroadcaster* watchedObject;         // null once the object died
};

/** An empty base with a virtual destructor, carried by the settings nodes and the data objects. */
class DebugDeletionBroadcaster
{
public:
    virtual ~DebugDeletionBroadcaster() {}
};
} // namespace ZaVoz
