#pragma once

#include <memory>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include "processor/AudioSampleBufferBackup.h"
#include "processor/MultiChannelAudioFifo.h"

namespace ZaVoz
{
class AuxSend;

/** The receiving end of an aux send: a ring the send writes the audio into, and the connected
    send's name and channel names. */
class AuxReceiver : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AuxReceiver>;

    explicit AuxReceiver (juce::int64 wantedSendId) : wantedId (wantedSendId) {}
    ~AuxReceiver() override = default;

    juce::int64 getWantedId() const noexcept { return wantedId; }

    /** Under the ring lock: a ring of another channel count or capacity (or none) is replaced by
        a new one (its unread audio is lost) and the scratch buffer sized to match; a ring that
        fits keeps its content. Then the channel names are replaced. Not for the audio thread. */
    void prepare (int numChannels, int capacity, const juce::StringArray& channelNames);

    void setSendName (const juce::String& name);
    juce::String getSendName() const;
    juce::StringArray getChannelNames() const;

    /** Reader side, under the ring lock: moves what the ring holds into dest (up to its length).
        Returns the samples moved; 0 without a ring. */
    int read (juce::AudioBuffer<float>& dest);

    /** Samples waiting in the ring; 0 without a ring. */
    int getNumStored() const;
    int getRingCapacity() const;

private:
    friend class AuxSend;
    friend class AuxManagerIntern;

    const juce::int64 wantedId;  // identifier of the send this receiver listens to
    bool matched = false;        // connected in the current matching round (registry lock)

    juce::CriticalSection ringLock;              // guards replacing the ring
    std::unique_ptr<MultiChannelAudioFifo> ring; // where the send writes; may be absent
    AudioSampleBufferBackup scratch;             // sized together with the ring

    juce::CriticalSection sendNameLock;
    juce::String sendName;
    juce::CriticalSection channelNameLock;
    juce::StringArray channelNames;

    JUCE_DECLARE_NON_COPYABLE (AuxReceiver)
};

/** One instance's offer of its input audio to receivers in the same process, under a name and a
    process-unique identifier. */
class AuxSend : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AuxSend>;

    AuxSend (juce::int64 identifier, const juce::String& name, int numChannels, int capacity,
             const juce::StringArray& channelNames);
    ~AuxSend() override = default;

    juce::int64 getId() const noexcept { return identifier; }

    juce::String getName() const;

    /** Renames the send; receivers learn it at the registry's next name refresh. */
    void setName (const juce::String& newName);

    /** Sets "id" and "displayName" on the tree. */
    void writeState (juce::ValueTree& tree) const;

    /** Under the audio lock: stores the sizes and names, then prepares every connected receiver
        with them. Not for the audio thread. */
    void prepare (int numChannels, int capacity, const juce::StringArray& channelNames);

    /** Under the audio lock: exchanges the receiver list with the given one and prepares every
        receiver of the new list. The caller releases the old list (now in `list`) afterwards,
        outside the lock. */
    void setReceivers (juce::ReferenceCountedArray<AuxReceiver>& list);

    /** Audio thread, under the audio lock only: writes the block into every connected receiver
        whose ring has more room than the block; a receiver without that room misses the block.
        No allocation, no waiting beyond the audio lock. */
    void pushAudio (const juce::AudioBuffer<float>& block) noexcept;

    int getNumReceivers() const;
    int getNumChannels() const;
    int getCapacity() const;

    static const juce::Identifier idId, displayNameId;

private:
    const juce::int64 identifier;               // unique within the registry; fixed

    mutable juce::CriticalSection nameLock;     // guards name
    juce::String name;

    mutable juce::CriticalSection audioLock;    // guards the receivers, sizes and channel names
    juce::ReferenceCountedArray<AuxReceiver> receivers;
    int numChannels;                            // channels of the audio pushed
    int capacity;                               // samples each receiver's ring must hold
    juce::StringArray channelNames;

    JUCE_DECLARE_NON_COPYABLE (AuxSend)
};

/** The process-wide registry of aux sends and receivers: hands out unique names and identifiers
    and connects each receiver to the send whose identifier it wants.

    Message thread and host threads; its lock is re-entrant and its operations call each other
    while holding it. Lock order: registry lock, then a send's audio lock, then a receiver's ring
    lock. */
class AuxManagerIntern : public juce::ChangeBroadcaster
{
public:
    AuxManagerIntern();
    ~AuxManagerIntern() override = default;

    /** A new send under a name made unique among the registered sends ("no name" for an empty
        one), with a fresh identifier; null when it could not be registered. */
    AuxSend::Ptr createSend (const juce::String& name, int numChannels, int capacity,
                             const juce::StringArray& channelNames);

    /** A send rebuilt from its state ("id", "displayName"), keeping its stored name as it is;
        null when a registered send already has that identifier. */
    AuxSend::Ptr createSendFromState (const juce::ValueTree& state, int numChannels, int capacity,
                                      const juce::StringArray& channelNames);

    /** Registers a send unless its identifier is taken (then null, and the send is dropped). */
    AuxSend::Ptr registerSend (AuxSend::Ptr send);

    /** Registers a receiver and connects it (receiving side of the library). */
    void registerReceiver (AuxReceiver::Ptr receiver);

    /** Drops orphaned entries, then gives every matched receiver its send's current name. */
    void refreshReceiverNames();

    bool isNameUsed (const juce::String& name);
    bool isIdUsed (juce::int64 identifier);

    /** A fresh identifier that no registered send has. */
    juce::int64 createUniqueId();

    /** Drops sends and receivers that nobody but the registry holds (sends first). */
    void purge();

    /** Reconnects every receiver to the first send with the identifier it wants. */
    void matchReceivers();

    int getNumSends() const;
    int getNumReceivers() const;

private:
    AuxSend::Ptr createSendWithUniqueName (const juce::String& name, juce::int64 identifier, int numChannels,
                                           int capacity, const juce::StringArray& channelNames);
    AuxSend* findSend (juce::int64 identifier) const;

    juce::int64 nextIdentifier;                           // counter for new identifiers (lock)
    juce::CriticalSection lock;                           // guards both lists and the counter
    juce::ReferenceCountedArray<AuxSend> sends;           // in registration order
    juce::ReferenceCountedArray<AuxReceiver> receivers;

    JUCE_DECLARE_NON_COPYABLE (AuxManagerIntern)
};

/** A handle on the process-wide registry: the first handle creates it, the last one deletes it. */
class AuxManager
{
public:
    AuxManager() = default;
    virtual ~AuxManager() = default;

    AuxManagerIntern& get() const noexcept        { return *registry; }
    AuxManagerIntern* operator->() const noexcept { return &registry.get(); }

private:
    juce::SharedResourcePointer<AuxManagerIntern> registry;
};
}
