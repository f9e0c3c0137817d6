#pragma once

#include "engine/AudioSampleBufferZn.h"
#include "impulses/MultiPlatformFileLocation.h"
#include "processor/DeletionWatchers.h"
#include "processor/FileAccessCallback.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace ZaVoz
{
/** Names the impulse response the main data convolves with: either one content-library entry
    (answered from memory by a file access callback), or a list of items, each one channel of an
    audio file on disk (item i becomes channel i). renderToBuffer turns what it names into one
    buffer at a requested rate.

    Every operation but getNumChannels and loadFromContentLibrary holds the arrangement's lock
    for its whole run; a render holds it while files are read and resampled. contentHash is
    written atomically and may be read without the lock. Change messages go out through the
    arrangement's own juce::ChangeBroadcaster. */
class AudioFileArrangement : public juce::ChangeBroadcaster,
                             public DebugDeletionBroadcaster
{
public:
    /** One channel of one audio file. */
    class Item
    {
    public:
        Item() = default;
        Item (MultiPlatformFileLocation location, int trackNumber);
        /** Reads an "Item" node: the child "MultiPlatformFileLocation" and "TrackNumber" (0 when
            missing). */
        Item (const juce::ValueTree& tree, const juce::Array<FileAccessCallback*>& callbacks);
        virtual ~Item() = default;

        juce::ValueTree toValueTree() const;
        juce::String resolveFile (juce::String& errorText) const { return location.resolveFile (errorText); }

        MultiPlatformFileLocation location;
        int TrackNumber = 0;   // the file's channel this item takes; a negative one is refused
    };

    explicit AudioFileArrangement (juce::Array<FileAccessCallback*> callbacks);
    ~AudioFileArrangement() override;

    static const juce::Identifier& getStateType();   // "AudioFileArrangement"

    juce::ValueTree toValueTree() const;

    /** Identifier from "MemoryAccessIdentifier", one item per child (whatever its type), new
        content hash, a change message. */
    void fromValueTree (const juce::ValueTree& tree);

    /** Takes this lock, then other's: copies of the items, other's hash and identifier. No
        change message. */
    void copyFrom (const AudioFileArrangement& other);

    /** No items, no identifier, hash 0, a change message. */
    void clear();

    /** Drops the items, stores the identifier, new hash, a change message (even when the
        identifier did not change). */
    void setMemoryAccessIdentifier (const juce::String& identifier);

    /** Adds an item at the end, new hash, a change message. */
    void addItem (const Item& item);

    void updateContentHash();

    /** Any thread, no lock: fingerprint of what the arrangement names; 0 when empty. */
    std::int64_t getContentHash() const noexcept { return contentHash.load (std::memory_order_acquire); }

    juce::String getMemoryAccessIdentifier() const;
    int getNumItems() const;

    /** With an identifier: the channel count of the entry's audio (0 when nothing loads);
        otherwise the number of items. Takes no lock: only on the thread that changes the
        arrangement. */
    int getNumChannels() const;

    /** The first callback whose data for the identifier parses as impulse tree data; null when
        none. Takes no lock. The caller owns the result. */
    AudioSampleBufferZn* loadFromContentLibrary (const juce::String& identifier) const;

    /** Under the lock: the named audio at sampleRate, owned by the caller, or null. Problems with
        items are appended to errorText; a content-library entry that does not load gives null
        without a report. */
    AudioSampleBufferZn* renderToBuffer (double sampleRate, juce::String& errorText) const;

    const juce::Array<FileAccessCallback*>& getCallbacks() const noexcept { return callbacks; }

private:
    void clearLocked();
    void updateContentHashLocked();

    juce::String memoryAccessIdentifier;     // the content-library entry; empty when the items count
    juce::OwnedArray<Item> items;            // in channel order
    juce::CriticalSection lock;              // guards the identifier and the items
    const juce::Array<FileAccessCallback*> callbacks;   // not owned; handed to every location read
    std::atomic<std::int64_t> contentHash { 0 };

    JUCE_DECLARE_NON_COPYABLE (AudioFileArrangement)
};

//==============================================================================
/** The audio rendered last, rendered again only when the arrangement's hash or the rate
    changed, or the last render failed. No lock: its only caller serialises it. */
class AudioFileArrangementCache
{
public:
    explicit AudioFileArrangementCache (juce::Array<FileAccessCallback*> callbacks);
    virtual ~AudioFileArrangementCache() = default;

    /** The audio of the arrangement at sampleRate (shared; empty when the render failed). */
    std::shared_ptr<AudioSampleBufferZn> getBuffer (const AudioFileArrangement& arrangement, double sampleRate,
                                                    juce::String& errorText);

    int getRenderCount() const noexcept { return renderCount; }

private:
    AudioFileArrangement cached;                  // a copy of the arrangement last rendered
    std::shared_ptr<AudioSampleBufferZn> buffer;  // empty until a render succeeds
    int renderCount = 0;                          // renders done
};
}
