/*
 * Routes audio from named sends to receivers that ask for a send by its id. AuxManagerIntern holds
 * references to all sends and receivers and drops any entry that only it still references. It
 * gives each created send a unique id and name, and re-matches receivers to sends whenever either
 * set grows, giving each receiver to at most one send. A send writes every pushed block into the
 * ring of each matched receiver under its audio lock. Receivers read their ring under their own
 * lock.
 */
#include "processor/AuxSend.h"

#include <atomic>

#include "processor/StoredNumbers.h"

namespace ZaVoz
{
//==============================================================================
void AuxReceiver::prepare (int numChannels, int capacity, const juce::StringArray& names)
{
    {
        const juce::ScopedLock sl (ringLock);

        // An unchanged layout keeps the ring and the samples it holds. A new ring starts empty,
        // and the scratch buffer is resized to match it.
        if (ring == nullptr || ring->getNumChannels() != numChannels || ring->getCapacity() != capacity)
        {
            ring = std::make_unique<MultiChannelAudioFifo> (numChannels, capacity);
            scratch.setSize (numChannels, capacity);
        }
    }

    // Channel names have their own lock, so reading them never waits on ring access.
    const juce::ScopedLock sl (channelNameLock);
    channelNames = names;
}

void AuxReceiver::setSendName (const juce::String& name)
{
    const juce::ScopedLock sl (sendNameLock);
    sendName = name;
}

juce::String AuxReceiver::getSendName() const
{
    const juce::ScopedLock sl (sendNameLock);
    return sendName;
}

juce::StringArray AuxReceiver::getChannelNames() const
{
    const juce::ScopedLock sl (channelNameLock);
    return channelNames;
}

int AuxReceiver::read (juce::AudioBuffer<float>& dest)
{
    const juce::ScopedLock sl (ringLock);
    // Before the first prepare there is no ring, so nothing is read.
    return ring != nullptr ? ring->read (dest) : 0;
}

int AuxReceiver::getNumStored() const
{
    const juce::ScopedLock sl (ringLock);
    return ring != nullptr ? ring->getNumStored() : 0;
}

int AuxReceiver::getRingCapacity() const
{
    const juce::ScopedLock sl (ringLock);
    return ring != nullptr ? ring->getCapacity() : 0;
}

//==============================================================================
const juce::Identifier AuxSend::idId ("id");
const juce::Identifier AuxSend::displayNameId ("displayName");

AuxSend::AuxSend (juce::int64 id, const juce::String& initialName, int channels, int capacityToUse,
                  const juce::StringArray& names)
    : identifier (id), name (initialName), numChannels (channels), capacity (capacityToUse), channelNames (names)
{
}

juce::String AuxSend::getName() const
{
    const juce::ScopedLock sl (nameLock);
    return name;
}

void AuxSend::setName (const juce::String& newName)
{
    const juce::ScopedLock sl (nameLock);
    name = newName;
}

void AuxSend::writeState (juce::ValueTree& tree) const
{
    const juce::ScopedLock sl (nameLock);
    tree.setProperty (idId, identifier, nullptr);
    tree.setProperty (displayNameId, name, nullptr);
}

void AuxSend::prepare (int channels, int capacityToUse, const juce::StringArray& names)
{
    const juce::ScopedLock sl (audioLock);
    numChannels = channels;
    capacity = capacityToUse;
    channelNames = names;

    // Every attached receiver gets the new layout; one whose channel count and capacity are
    // unchanged keeps its ring.
    for (auto* receiver : receivers)
        receiver->prepare (numChannels, capacity, channelNames);
}

void AuxSend::setReceivers (juce::ReferenceCountedArray<AuxReceiver>& list)
{
    const juce::ScopedLock sl (audioLock);
    // swapWith hands the previous list back in the caller's array, so its references are released
    // when that array goes, outside this lock.
    receivers.swapWith (list);

    for (auto* receiver : receivers)
        receiver->prepare (numChannels, capacity, channelNames);
}

void AuxSend::pushAudio (const juce::AudioBuffer<float>& block) noexcept
{
    const juce::ScopedLock sl (audioLock);
    // A block is written only when free space exceeds its length, so a nearly full ring drops the
    // whole block. For example, capacity 1024 with 600 stored accepts at most 423 samples.
    const int n = block.getNumSamples();

    // The rings are replaced only under this lock (preparation, matching), so they stay put here.
    for (auto* receiver : receivers)
        if (auto* ring = receiver->ring.get())
            if (ring->getCapacity() - ring->getNumStored() > n)
                ring->write (block);
}

int AuxSend::getNumReceivers() const
{
    const juce::ScopedLock sl (audioLock);
    return receivers.size();
}

int AuxSend::getNumChannels() const
{
    const juce::ScopedLock sl (audioLock);
    return numChannels;
}

int AuxSend::getCapacity() const
{
    const juce::ScopedLock sl (audioLock);
    return capacity;
}

//==============================================================================
namespace
{
// Adding the number of earlier registries to the start time keeps registries created within the
// same millisecond from starting at the same id.
std::atomic<juce::int64> registriesCreated { 0 }; // raised by every registry of the process
}

AuxManagerIntern::AuxManagerIntern()
    : nextIdentifier (juce::Time::currentTimeMillis() + registriesCreated.fetch_add (1))
{
}

juce::int64 AuxManagerIntern::createUniqueId()
{
    const juce::ScopedLock sl (lock);

    // Counting on from the last id handed out skips any id already taken, for instance by a send
    // restored from a stored state.
    do
        ++nextIdentifier;
    while (findSend (nextIdentifier) != nullptr);

    return nextIdentifier;
}

AuxSend* AuxManagerIntern::findSend (juce::int64 identifier) const
{
    // This does not purge, so a send that only the registry still holds still occupies its id.
    for (auto* send : sends)
        if (send->getId() == identifier)
            return send;

    return nullptr;
}

AuxSend::Ptr AuxManagerIntern::createSend (const juce::String& name, int numChannels, int capacity,
                                           const juce::StringArray& channelNames)
{
    const juce::ScopedLock sl (lock);
    // juce::ScopedLock locks a re-entrant CriticalSection, so the nested locks taken in
    // createSendWithUniqueName and registerSend do not block this thread.
    return createSendWithUniqueName (name, createUniqueId(), numChannels, capacity, channelNames);
}

AuxSend::Ptr AuxManagerIntern::createSendWithUniqueName (const juce::String& name, juce::int64 identifier,
                                                         int numChannels, int capacity,
                                                         const juce::StringArray& channelNames)
{
    const juce::ScopedLock sl (lock);
    // Purging first frees the names of sends that nothing else holds any more.
    purge();

    const juce::String base = name.isEmpty() ? juce::String ("no name") : name;
    juce::String candidate = base;

    // For example, base "Bus" with "Bus" and "Bus (1)" taken yields "Bus (2)".
    for (int n = 1; isNameUsed (candidate); ++n)
        candidate = base + " (" + juce::String (n) + ")";

    return registerSend (new AuxSend (identifier, candidate, numChannels, capacity, channelNames));
}

AuxSend::Ptr AuxManagerIntern::createSendFromState (const juce::ValueTree& state, int numChannels, int capacity,
                                                    const juce::StringArray& channelNames)
{
    // A stored id no 64-bit integer holds (a crafted state) restores no send.
    const auto identifier = StoredNumbers::toInt64 (state.getProperty (AuxSend::idId, 0));

    if (! identifier.has_value())
        return nullptr;

    const auto name = state.getProperty (AuxSend::displayNameId, juce::String()).toString();
    // A restored send keeps its stored name without a uniqueness check; only its id must be free,
    // or registerSend returns null.
    return registerSend (new AuxSend (*identifier, name, numChannels, capacity, channelNames));
}

AuxSend::Ptr AuxManagerIntern::registerSend (AuxSend::Ptr send)
{
    if (send == nullptr)
        return nullptr;

    {
        const juce::ScopedLock sl (lock);

        // For a duplicate id nothing is registered and null is returned. The pointer passed in
        // then holds the only reference, so the new send is deleted when it goes.
        if (findSend (send->getId()) != nullptr)
            return nullptr;

        sends.add (send);
        // Every registration re-matches all receivers against all sends.
        matchReceivers();
    }

    // The change message is posted after the lock is released.
    sendChangeMessage();
    return send;
}

void AuxManagerIntern::registerReceiver (AuxReceiver::Ptr receiver)
{
    if (receiver == nullptr)
        return;

    {
        const juce::ScopedLock sl (lock);
        receivers.add (receiver);
        matchReceivers();
    }

    sendChangeMessage();
}

void AuxManagerIntern::refreshReceiverNames()
{
    {
        const juce::ScopedLock sl (lock);
        purge();

        // Only matched receivers take a new name; unmatched ones keep whatever they had.
        for (auto* receiver : receivers)
            if (receiver->matched)
                if (auto* send = findSend (receiver->getWantedId()))
                    receiver->setSendName (send->getName());
    }

    sendChangeMessage();
}

bool AuxManagerIntern::isNameUsed (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    purge();

    for (auto* send : sends)
        if (send->getName() == name)
            return true;

    return false;
}

bool AuxManagerIntern::isIdUsed (juce::int64 identifier)
{
    const juce::ScopedLock sl (lock);
    return findSend (identifier) != nullptr;
}

void AuxManagerIntern::purge()
{
    const juce::ScopedLock sl (lock);

    // A reference count of 1 means only this list holds the object. Walking backwards keeps the
    // unvisited indices valid across remove.
    for (int i = sends.size(); --i >= 0;)
        if (sends.getObjectPointerUnchecked (i)->getReferenceCount() <= 1)
            sends.remove (i);

    for (int i = receivers.size(); --i >= 0;)
        if (receivers.getObjectPointerUnchecked (i)->getReferenceCount() <= 1)
            receivers.remove (i);
}

void AuxManagerIntern::matchReceivers()
{
    const juce::ScopedLock sl (lock);
    purge();

    for (auto* send : sends)
    {
        juce::ReferenceCountedArray<AuxReceiver> none;
        // Detaching every send first leaves a send with no receivers when none of them match it
        // any more.
        send->setReceivers (none); // the old list is released here, outside the send's lock
    }

    for (auto* receiver : receivers)
        receiver->matched = false;

    for (auto* send : sends)
    {
        juce::ReferenceCountedArray<AuxReceiver> collected;

        for (auto* receiver : receivers)
        {
            // The matched flag gives each receiver to the first send, in list order, with its
            // wanted id.
            if (receiver->getWantedId() == send->getId() && ! receiver->matched)
            {
                receiver->matched = true;
                receiver->setSendName (send->getName());
                collected.add (receiver);
            }
        }

        // setReceivers prepares each collected receiver with this send's channel count, capacity
        // and channel names.
        send->setReceivers (collected);
    }
}

int AuxManagerIntern::getNumSends() const
{
    const juce::ScopedLock sl (lock);
    return sends.size();
}

int AuxManagerIntern::getNumReceivers() const
{
    const juce::ScopedLock sl (lock);
    return receivers.size();
}
}
