/*
 * Holds an impulse-response arrangement, which is either one content-library identifier or an
 * ordered list of file-and-channel items. It saves and loads that arrangement as a ValueTree and
 * renders it into one buffer at a requested sample rate. Each mutator takes the lock, changes the
 * items or the identifier, recomputes contentHash under that same lock, and only then sends a
 * change message. The cache compares the lock-free hash with the hash of its private copy. When
 * they differ it copies the arrangement and renders from the copy, so the buffer it keeps always
 * belongs to the hash it is stored under.
 */
#include "impulses/AudioFileArrangement.h"

#include "impulses/ImpulseLoading.h"
#include "processor/StoredNumbers.h"

#include <memory>
#include <vector>

namespace ZaVoz
{
namespace
{
    const juce::Identifier itemId ("Item");
    const juce::Identifier trackNumberId ("TrackNumber");

    /** "TrackNumber" of a stored item; a number no int can hold (a crafted state) reads as -1,
        which the render refuses, instead of going through an undefined conversion. */
    int readTrackNumber (const juce::ValueTree& tree)
    {
        // A missing property reads as 0 through the getProperty default, so an item saved without
        // a track takes the file's first channel.
        return StoredNumbers::toInt (tree.getProperty (trackNumberId, 0)).value_or (-1);
    }

    // Built on the first call and shared by toValueTree and fromValueTree, so the property is
    // saved and read under one name.
    const juce::Identifier& memoryAccessIdentifierId()
    {
        static const juce::Identifier id ("MemoryAccessIdentifier");
        return id;
    }
}

//==============================================================================
AudioFileArrangement::Item::Item (MultiPlatformFileLocation loc, int track)
    : location (std::move (loc)), TrackNumber (track)
{
}

// When the node has no location child, getChildWithName gives an invalid tree; the location is
// then built from that invalid tree.
AudioFileArrangement::Item::Item (const juce::ValueTree& tree, const juce::Array<FileAccessCallback*>& callbacks)
    : location (tree.getChildWithName (MultiPlatformFileLocation::getStateType()), callbacks),
      TrackNumber (readTrackNumber (tree))
{
}

juce::ValueTree AudioFileArrangement::Item::toValueTree() const
{
    juce::ValueTree tree (itemId);
    // Written as an int property, which readTrackNumber turns back into the same int on load.
    tree.setProperty (trackNumberId, TrackNumber, nullptr);
    tree.appendChild (location.toValueTree(), nullptr);
    return tree;
}

//==============================================================================
const juce::Identifier& AudioFileArrangement::getStateType()
{
    static const juce::Identifier id ("AudioFileArrangement");
    return id;
}

AudioFileArrangement::AudioFileArrangement (juce::Array<FileAccessCallback*> cbs)
    : callbacks (std::move (cbs))
{
}

AudioFileArrangement::~AudioFileArrangement()
{
    // Pending change messages must not reach a listener through a dead broadcaster.
    removeAllChangeListeners();
}

// Writes the identifier and every item together, so fromValueTree restores both. After
// setMemoryAccessIdentifier the item list is empty.
juce::ValueTree AudioFileArrangement::toValueTree() const
{
    const juce::ScopedLock sl (lock);
    juce::ValueTree tree (getStateType());
    tree.setProperty (memoryAccessIdentifierId(), memoryAccessIdentifier, nullptr);

    for (auto* item : items)
        tree.appendChild (item->toValueTree(), nullptr);

    return tree;
}

void AudioFileArrangement::fromValueTree (const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (lock);
        // A missing property gives an empty string, which selects the item list over the content
        // library.
        memoryAccessIdentifier = tree.getProperty (memoryAccessIdentifierId()).toString();
        items.clear();

        // Every child becomes an Item whatever its type, so the tree must hold only Item nodes
        // beside the identifier property.
        for (const auto& child : tree)
            items.add (new Item (child, callbacks));

        // The hash is recomputed before the lock is released, so any reader woken by the change
        // message already sees the new hash.
        updateContentHashLocked();
    }

    // Sent after the lock is released; JUCE delivers change messages asynchronously on the message
    // thread.
    sendChangeMessage();
}

void AudioFileArrangement::copyFrom (const AudioFileArrangement& other)
{
    // Without this return, items.clear() would empty the very list the loop then copies from.
    if (&other == this)
        return;

    const juce::ScopedLock sl (lock);
    // Locks are taken in the order this, then other.
    const juce::ScopedLock slOther (other.lock);

    items.clear();

    for (auto* item : other.items)
        items.add (new Item (*item));

    // The hash is copied rather than recomputed: other computed it from the same items and
    // identifier, and its lock is held while both are read.
    contentHash.store (other.contentHash.load (std::memory_order_acquire), std::memory_order_release);
    memoryAccessIdentifier = other.memoryAccessIdentifier;
}

// The caller must hold the lock. The hash is set to 0 directly instead of being recomputed.
void AudioFileArrangement::clearLocked()
{
    items.clear();
    memoryAccessIdentifier.clear();
    contentHash.store (0, std::memory_order_release);
}

void AudioFileArrangement::clear()
{
    {
        const juce::ScopedLock sl (lock);
        clearLocked();
    }

    sendChangeMessage();
}

void AudioFileArrangement::setMemoryAccessIdentifier (const juce::String& identifier)
{
    {
        const juce::ScopedLock sl (lock);
        // Clearing first means an arrangement never names both an entry and items, and the new
        // hash covers only the identifier.
        clearLocked();
        memoryAccessIdentifier = identifier;
        updateContentHashLocked();
    }

    sendChangeMessage();
}

void AudioFileArrangement::addItem (const Item& item)
{
    {
        const juce::ScopedLock sl (lock);
        // Stores a copy of the item, so the caller keeps ownership of the argument.
        items.add (new Item (item));
        updateContentHashLocked();
    }

    sendChangeMessage();
}

void AudioFileArrangement::updateContentHash()
{
    const juce::ScopedLock sl (lock);
    updateContentHashLocked();
}

// Each item adds hash(location key) × (track + 1) × (position + 1), so the same file on another
// channel or at another position changes the sum. For example, one item with key hash H on track 0
// at position 0 adds H; on track 1 it adds 2H.
void AudioFileArrangement::updateContentHashLocked()
{
    // Unsigned arithmetic wraps without undefined behaviour; the bits are those of the signed sum.
    std::uint64_t sum = 0;

    for (int i = 0; i < items.size(); ++i)
    {
        const auto* item = items.getUnchecked (i);
        // Widening TrackNumber to 64 bits before adding 1 keeps INT_MAX + 1 out of int arithmetic.
        sum += (std::uint64_t) item->location.getHashKey().hashCode64()
               * (std::uint64_t) ((std::int64_t) item->TrackNumber + 1)
               * (std::uint64_t) (i + 1);
    }

    // The identifier's hash is added last, so an arrangement with the same items but a different
    // identifier gets a different hash.
    sum += (std::uint64_t) memoryAccessIdentifier.hashCode64();
    contentHash.store ((std::int64_t) sum, std::memory_order_release);
}

juce::String AudioFileArrangement::getMemoryAccessIdentifier() const
{
    const juce::ScopedLock sl (lock);
    return memoryAccessIdentifier;
}

int AudioFileArrangement::getNumItems() const
{
    const juce::ScopedLock sl (lock);
    return items.size();
}

// With an identifier, this loads and parses the whole entry only to count its channels, then frees
// it. Without one, it counts one channel per item, including items that would fail to render.
int AudioFileArrangement::getNumChannels() const
{
    if (memoryAccessIdentifier.isNotEmpty())
    {
        std::unique_ptr<AudioSampleBufferZn> loaded (loadFromContentLibrary (memoryAccessIdentifier));
        return loaded != nullptr ? loaded->getNumChannels() : 0;
    }

    return items.size();
}

AudioSampleBufferZn* AudioFileArrangement::loadFromContentLibrary (const juce::String& identifier) const
{
    // Callbacks are tried in array order and null entries are skipped; the first one whose data
    // parses wins.
    for (auto* callback : callbacks)
    {
        if (callback == nullptr)
            continue;

        const auto data = callback->getMemoryAccessData (identifier);

        // The size is checked to be positive before the cast to size_t, so a negative size is
        // never turned into a huge unsigned length.
        if (data.size > 0 && data.data != nullptr)
            if (auto buffer = readImpulseTreeData (data.data, (size_t) data.size))
                return buffer.release();
    }

    return nullptr;
}

AudioSampleBufferZn* AudioFileArrangement::renderToBuffer (double sampleRate, juce::String& errorText) const
{
    const juce::ScopedLock sl (lock);

    // The content-library path resamples every channel of the entry at once and adds nothing to
    // errorText on failure.
    if (memoryAccessIdentifier.isNotEmpty())
    {
        std::unique_ptr<AudioSampleBufferZn> loaded (loadFromContentLibrary (memoryAccessIdentifier));

        if (loaded == nullptr)
            return nullptr;

        std::unique_ptr<juce::AudioBuffer<float>> resampled (
            resampleAudioBuffer (loaded->audio, loaded->getSampleRate(), sampleRate));

        if (resampled == nullptr)
            return nullptr;

        auto result = std::make_unique<AudioSampleBufferZn>();
        result->audio = std::move (*resampled);
        result->setSampleRate (sampleRate);
        return result.release();
    }

    // Starts with one channel per item and no samples. Channels grow to the longest resampled
    // item, so an item that fails leaves a silent channel. For example, at 48 kHz, items of 1 s
    // and 2 s give 96,000 samples, and the first channel is zero after sample 48,000.
    auto result = std::make_unique<AudioSampleBufferZn> (items.size(), 0, sampleRate);
    // Marks items already filled by an earlier file's reading, so the outer loop does not read
    // that file again.
    std::vector<bool> done ((size_t) items.size(), false);

    for (int i = 0; i < items.size(); ++i)
    {
        if (done[(size_t) i])
            continue;

        juce::String itemError;
        const auto path = items.getUnchecked (i)->resolveFile (itemError);

        if (itemError.isNotEmpty())
        {
            errorText << itemError << "\n";
            continue;
        }

        // loadImpulseResponseFile may add its own error text; the line below then names the path
        // as well.
        auto file = loadImpulseResponseFile (path, errorText);

        if (file == nullptr)
        {
            errorText << "Could not open file:" << path << "\n";
            continue;
        }

        // Every item naming the same file is filled from this one reading.
        for (int j = i; j < items.size(); ++j)
        {
            if (done[(size_t) j])
                continue;

            const auto* item = items.getUnchecked (j);

            if (j != i)
            {
                juce::String ignored;

                if (item->resolveFile (ignored) != path)
                    continue;
            }

            done[(size_t) j] = true;
            const int track = item->TrackNumber;

            if (track < 0)
            {
                // A crafted state could name a negative channel; reading it would leave the buffer.
                errorText << "Invalid track number " << track << " for:" << path << "\n";
                continue;
            }

            // A track beyond the file's channels is marked done without any error text, and its
            // channel stays silent.
            if (track >= file->getNumChannels())
                continue;

            // Wraps the file's channel storage at the track offset without copying, as a
            // one-channel buffer for the resampler.
            juce::AudioBuffer<float> channel (file->audio.getArrayOfWritePointers() + track, 1,
                                              file->getNumSamples());
            std::unique_ptr<juce::AudioBuffer<float>> resampled (
                resampleAudioBuffer (channel, file->getSampleRate(), sampleRate));

            if (resampled == nullptr)
                continue;

            const int length = resampled->getNumSamples();

            if (length > result->getNumSamples())
            {
                // Each item keeps the memory rule on its own; the channels together must too.
                if ((std::int64_t) result->getNumChannels() * length * (std::int64_t) sizeof (float) > maxAudioDataBytes)
                {
                    errorText << "Too long to render beside the other items:" << path << "\n";
                    continue;
                }

                // Earlier channels keep their samples, and the new space is cleared to zero.
                result->audio.setSize (result->getNumChannels(), length, true, true);
            }

            // Only length samples are copied; the rest of channel j stays zero from the growth
            // above.
            result->audio.copyFrom (j, 0, *resampled, 0, 0, length);
        }
    }

    return result.release();
}

//==============================================================================
AudioFileArrangementCache::AudioFileArrangementCache (juce::Array<FileAccessCallback*> callbacks)
    : cached (std::move (callbacks))
{
}

std::shared_ptr<AudioSampleBufferZn> AudioFileArrangementCache::getBuffer (const AudioFileArrangement& arrangement,
                                                                          double sampleRate, juce::String& errorText)
{
    // A null buffer forces a render. Because a failed render leaves it null, every later call
    // tries again. The sample rate is compared exactly.
    const bool needsRender = buffer == nullptr
                          || arrangement.getContentHash() != cached.getContentHash()
                          || buffer->getSampleRate() != sampleRate;

    if (needsRender)
    {
        // Render from the copy, so that the buffer always matches the hash it is kept under even
        // when the arrangement changes meanwhile on another thread.
        cached.copyFrom (arrangement);
        // errorText is appended to only when a render happens; a cached buffer gives no messages.
        buffer.reset (cached.renderToBuffer (sampleRate, errorText));
        // Counts render attempts, failed ones included.
        ++renderCount;
    }

    // Shared, so a caller keeps an older buffer alive after a later render replaces it here.
    return buffer;
}
}
