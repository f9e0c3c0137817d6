#include "processor/DeletionWatchers.h"

namespace ZaVoz
{
DeletionBroadcaster::~DeletionBroadcaster()
{
    if (! sent)
        sendDeletionMessage();
}

void DeletionBroadcaster::addListener (DeletionListener* listener)
{
    listeners.add (listener);
}

void DeletionBroadcaster::sendDeletionMessage()
{
    // A handler may unregister itself or others; index from the back and clamp to what is left.
    for (int i = listeners.size(); i > 0;)
    {
        --i;
        if (i >= listeners.size())
        {
            i = listeners.size() - 1;
            if (i < 0)
                break;
        }
        listeners.getUnchecked (i)->broadcasterDeleted (this);
    }

    sent = true;
}

DeletionListener::~DeletionListener()
{
    for (auto* broadcaster : watched)
        broadcaster->listeners.removeFirstMatchingValue (this);
}

void DeletionListener::broadcasterDeleted (DeletionBroadcaster* broadcaster)
{
    objectDeleted (broadcaster);
    forgetBroadcaster (broadcaster);
}

void DeletionListener::startWatching (DeletionBroadcaster* broadcaster, DeletionListener* listener)
{
    jassert (broadcaster != nullptr && listener != nullptr);
    broadcaster->listeners.addIfNotAlreadyThere (listener);
    listener->watched.add (broadcaster);
}

void DeletionListener::stopWatching (DeletionBroadcaster* broadcaster, DeletionListener* listener)
{
    jassert (broadcaster != nullptr && listener != nullptr);
    broadcaster->listeners.removeFirstMatchingValue (listener);
    listener->forgetBroadcaster (broadcaster);
}

void DeletionListener::forgetBroadcaster (DeletionBroadcaster* broadcaster)
{
    // Array shrinks its storage after removals when less than half of it is in use.
    watched.removeAllInstancesOf (broadcaster);
}

DeletionChecker::DeletionChecker (DeletionBroadcaster* object)
    : watchedObject (object)
{
    jassert (object != nullptr);
    startWatching (object, this);   // watched list = the object; registered once
}

DeletionChecker::~DeletionChecker()
{
    if (watchedObject != nullptr)
        stopWatching (watchedObject, this);
}

void DeletionChecker::objectDeleted (DeletionBroadcaster*)
{
    watchedObject = nullptr;
}
} // namespace ZaVoz
