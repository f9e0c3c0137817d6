/*
 * Splits a file's audio into fixed-length parts that load and unload independently, each guarded
 * by a small spinning reader-writer lock so that reads either get audio or miss quickly.
 * CachedAudioBuffer opens the file once to learn its length, channel count and rate, and makes the
 * parts. read maps a sample range onto those parts, fills silence where samples are outside the
 * file or not in memory, and records each part's last use. A part's load reads through an
 * AudioSliceReader outside its lock and then swaps the audio in; unload drops audio unless the
 * part is pinned. Shared stats count registered, in-memory and pinned bytes, pinned parts and
 * misses.
 */
#include "impulses/CachedAudioBuffer.h"

#include "impulses/CachedAudioViews.h"

namespace ZaVoz
{

std::unique_ptr<AudioSliceReader> openCachedAudioReader (const juce::String& path, int sliceSize)
{
    // The reader itself refuses relative paths and anything but a regular file.
    auto reader = std::make_unique<AudioSliceReader> (path, sliceSize);
    // A reader that failed to open is discarded here, so callers only see null or a usable reader.
    return reader->isOk() ? std::move (reader) : nullptr;
}

// The first 63 waits only yield; after that each wait sleeps 1 ms, so a long wait stops burning a
// core.
void CachedAudioPartLock::pause (int& spins) noexcept
{
    if (++spins < 64)
        juce::Thread::yield();
    else
        juce::Thread::sleep (1);
}

// state counts readers when zero or above and is -1 while a writer holds the part. The
// compare-exchange retries while no writer is in, and fails only once one is.
bool CachedAudioPartLock::tryEnterRead() const noexcept
{
    int current = state.load (std::memory_order_relaxed);

    while (current >= 0)
        if (state.compare_exchange_weak (current, current + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;

    return false;
}

void CachedAudioPartLock::enterRead() const noexcept
{
    int spins = 0;

    // New readers hold back while any writer is waiting, so a steady stream of readers cannot
    // starve a writer. tryEnterRead alone ignores waiting writers.
    while (writersWaiting.load (std::memory_order_relaxed) > 0 || ! tryEnterRead())
        pause (spins);
}

void CachedAudioPartLock::exitRead() const noexcept
{
    state.fetch_sub (1, std::memory_order_release);
}

void CachedAudioPartLock::enterWrite() const noexcept
{
    // Announced before spinning so that enterRead stops admitting readers; the count falls again
    // once the writer owns the lock.
    writersWaiting.fetch_add (1, std::memory_order_relaxed);
    int spins = 0;
    int expected = 0;

    // Only the exact transition from 0 (no readers, no writer) to -1 takes the lock. expected is
    // reset because a failed compare-exchange overwrites it with the current value.
    while (! state.compare_exchange_weak (expected, -1, std::memory_order_acquire, std::memory_order_relaxed))
    {
        expected = 0;
        pause (spins);
    }

    writersWaiting.fetch_sub (1, std::memory_order_relaxed);
}

void CachedAudioPartLock::exitWrite() const noexcept
{
    state.store (0, std::memory_order_release);
}

namespace
{
    /** Enters a part's lock for reading the way the caller asked; exits it when it goes. */
    class CachedAudioReadLock
    {
    public:
        // With tryOnly, a single attempt is made and held may be false; otherwise enterRead waits
        // and held is always true.
        CachedAudioReadLock (const CachedAudioPartLock& l, CachedAudioLocking locking = CachedAudioLocking::wait) noexcept
            : partLock (l), held (locking == CachedAudioLocking::tryOnly ? l.tryEnterRead() : (l.enterRead(), true))
        {
        }

        ~CachedAudioReadLock()
        {
            if (held)
                partLock.exitRead();
        }

        bool isHeld() const noexcept { return held; }

    private:
        const CachedAudioPartLock& partLock;
        const bool held;
    };

    class CachedAudioWriteLock
    {
    public:
        explicit CachedAudioWriteLock (const CachedAudioPartLock& l) noexcept : partLock (l)    { partLock.enterWrite(); }
        ~CachedAudioWriteLock()                                                                 { partLock.exitWrite(); }

    private:
        const CachedAudioPartLock& partLock;
    };

    class CachedAudioScopedLock
    {
    public:
        // The same try-or-wait choice for the buffer's critical section, used so the audio thread
        // can give up instead of blocking.
        CachedAudioScopedLock (juce::CriticalSection& l, CachedAudioLocking locking) noexcept
            : section (l), held (locking == CachedAudioLocking::tryOnly ? l.tryEnter() : (l.enter(), true))
        {
        }

        ~CachedAudioScopedLock()
        {
            if (held)
                section.exit();
        }

        bool isHeld() const noexcept { return held; }

    private:
        juce::CriticalSection& section;
        const bool held;
    };

    void zeroFillCachedRangeIfCopying (juce::AudioBuffer<float>& destination, int channel, int start, int count, bool copy) noexcept
    {
        // Only copy mode writes zeros, since adding nothing to the destination already leaves it
        // right. A destination already marked cleared is left as it is.
        if (copy && count > 0 && ! destination.hasBeenCleared())
            destination.clear (channel, start, count);
    }

    std::int64_t cachedPartBytes (int channels, int length) noexcept
    {
        // Computed in 64 bits: 2 channels × 1,000,000 samples × 4 bytes gives 8,000,000.
        return (std::int64_t) channels * (std::int64_t) length * (std::int64_t) sizeof (float);
    }
}

//==============================================================================
CachedAudioPart::CachedAudioPart (CachedAudioStats& statsToUse, int firstSample, int numSamples, int numChannels,
                                  double rate, int resolution)
    : stats (&statsToUse),
      start (juce::jmax (0, firstSample)),
      channels (juce::jmax (0, numChannels)),
      length (juce::jmax (0, numSamples)),
      sampleRate (rate),
      wantsThumbnail (resolution > 0),
      thumbnailResolution (juce::jmax (1, resolution))
{
    // Registered bytes count every part from creation, loaded or not; in-memory bytes change only
    // in load, unload and the destructor.
    stats->bytesRegistered.fetch_add (cachedPartBytes (channels, length), std::memory_order_relaxed);
}

CachedAudioPart::~CachedAudioPart()
{
    sendDeletionMessage();

    // Each counter is reduced only by what this part added: in-memory bytes only if audio is held,
    // pinned counts only if pinned.
    const auto bytes = cachedPartBytes (channels, length);
    stats->bytesRegistered.fetch_sub (bytes, std::memory_order_relaxed);

    if (audio != nullptr)
        stats->bytesInMemory.fetch_sub (bytes, std::memory_order_relaxed);

    if (pinned)
    {
        stats->bytesPinned.fetch_sub (bytes, std::memory_order_relaxed);
        stats->pinnedParts.fetch_sub (1, std::memory_order_relaxed);
    }

    // Resetting the thumbnail runs its destructor, which subtracts its bytes from the same stats.
    thumbnail.reset();
    audio.reset();
}

// The caller must hold the part's lock. Returns 2 when audio is needed (pinned or requested), 1
// when only a missing thumbnail is wanted, and 0 when audio is loaded or nothing is needed. A
// result of 1 still makes load read the audio in.
int CachedAudioPart::needsLoadingLocked() const noexcept
{
    if (audio != nullptr)
        return 0;

    if (pinned || loadPending)
        return 2;

    return wantsThumbnail && thumbnail == nullptr ? 1 : 0;
}

int CachedAudioPart::needsLoading() const
{
    const CachedAudioReadLock sl (lock);
    return needsLoadingLocked();
}

bool CachedAudioPart::load (AudioSliceReader& reader)
{
    {
        const CachedAudioReadLock sl (lock);

        // Checked under the read lock only; the write section below copes with another thread
        // loading in between.
        if (needsLoadingLocked() <= 0)
            return false;
    }

    // Read and summarised outside the write lock, so readers wait only for the swap.
    std::unique_ptr<AudioSampleBufferZn> newAudio;
    std::unique_ptr<AudioThumbnailZn> newThumbnail;

    try
    {
        newAudio = std::make_unique<AudioSampleBufferZn> (channels, length, sampleRate);
        newAudio->audio.clear();   // a short file leaves the rest of the part silent, not stale
        reader.readFrom (*newAudio, start);

        if (wantsThumbnail)
            newThumbnail = std::make_unique<AudioThumbnailZn> (newAudio->audio, thumbnailResolution, stats);
    }
    catch (const MemoryException&)
    {
        // When allocation fails, the part is left unchanged and still reports that it needs
        // loading.
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    {
        const CachedAudioWriteLock sl (lock);

        // Counts the bytes only if no other thread swapped audio in since the check, so a
        // concurrent load does not count them twice.
        if (audio == nullptr)
            stats->bytesInMemory.fetch_add (cachedPartBytes (channels, length), std::memory_order_relaxed);

        std::swap (audio, newAudio);
        loadPending = false;

        // Without a new thumbnail, the existing one is kept.
        if (newThumbnail != nullptr)
            std::swap (thumbnail, newThumbnail);
    }

    // The old audio and thumbnail go here, outside the lock.
    newThumbnail.reset();
    newAudio.reset();
    sendChangeMessage();
    return true;
}

bool CachedAudioPart::readInto (juce::AudioBuffer<float>& destination, int destChannel, int destStart, int sourceChannel,
                                int offset, int count, bool copy, CachedAudioLocking locking)
{
    if (count <= 0)
        return true;

    {
        const CachedAudioReadLock sl (lock, locking);

        // Any failed condition is a miss: the lock was not taken under tryOnly, the audio is
        // unloaded, the channel is invalid, or the range leaves the part. Writing count <= size -
        // offset avoids overflow in offset + count. destChannel is not checked here;
        // CachedAudioBuffer::read checks it first.
        if (sl.isHeld() && audio != nullptr
             && juce::isPositiveAndBelow (sourceChannel, audio->getNumChannels())
             && offset >= 0 && count <= audio->getNumSamples() - offset)
        {
            if (copy)
                destination.copyFrom (destChannel, destStart, audio->audio, sourceChannel, offset, count);
            else
                destination.addFrom (destChannel, destStart, audio->audio, sourceChannel, offset, count, 1.0f);

            return true;
        }
    }

    zeroFillCachedRangeIfCopying (destination, destChannel, destStart, count, copy);
    stats->misses.fetch_add (1, std::memory_order_relaxed);
    return false;
}

void CachedAudioPart::pin()
{
    const CachedAudioWriteLock sl (lock);

    // Repeated pins count once, and unpin reduces the counters only if the part was pinned, so the
    // stats stay balanced.
    if (! pinned)
    {
        pinned = true;
        stats->pinnedParts.fetch_add (1, std::memory_order_relaxed);
        stats->bytesPinned.fetch_add (cachedPartBytes (channels, length), std::memory_order_relaxed);
    }
}

void CachedAudioPart::unpin()
{
    const CachedAudioWriteLock sl (lock);

    if (pinned)
    {
        pinned = false;
        stats->pinnedParts.fetch_sub (1, std::memory_order_relaxed);
        stats->bytesPinned.fetch_sub (cachedPartBytes (channels, length), std::memory_order_relaxed);
    }
}

void CachedAudioPart::requestLoad()
{
    const CachedAudioWriteLock sl (lock);
    // needsLoading then reports 2 until a successful load clears the flag.
    loadPending = true;
}

bool CachedAudioPart::unload()
{
    std::unique_ptr<AudioSampleBufferZn> old;

    {
        const CachedAudioWriteLock sl (lock);

        // Pinned parts never unload. The thumbnail is kept, so the part can still draw its
        // waveform while its audio is gone.
        if (pinned || audio == nullptr)
            return false;

        std::swap (old, audio);
        stats->bytesInMemory.fetch_sub (cachedPartBytes (channels, length), std::memory_order_relaxed);
    }

    // The old buffer is freed outside the lock, so readers wait only for the pointer swap.
    old.reset();
    sendChangeMessage();
    return true;
}

void CachedAudioPart::touch (std::int64_t now, std::int64_t origin) noexcept
{
    // Stored as milliseconds since the owning buffer was created, not as absolute time; relaxed
    // ordering because it is a lone value with no data tied to it.
    lastUse.store (now - origin, std::memory_order_relaxed);
}

int CachedAudioPart::getStart() const           { const CachedAudioReadLock sl (lock); return start; }
int CachedAudioPart::getLength() const          { const CachedAudioReadLock sl (lock); return length; }
int CachedAudioPart::getNumChannels() const     { const CachedAudioReadLock sl (lock); return channels; }
bool CachedAudioPart::hasAudio() const          { const CachedAudioReadLock sl (lock); return audio != nullptr; }
bool CachedAudioPart::isPinned() const          { const CachedAudioReadLock sl (lock); return pinned; }
bool CachedAudioPart::isLoadPending() const     { const CachedAudioReadLock sl (lock); return loadPending; }

int CachedAudioPart::getThumbnailPointCount() const
{
    const CachedAudioReadLock sl (lock);
    return thumbnail != nullptr ? thumbnail->getPointCount() : 0;
}

CachedAudioPartView* CachedAudioPart::createView (juce::Colour inMemoryColour, juce::Colour notInMemoryColour)
{
    CachedAudioPartView* view = nullptr;

    {
        const CachedAudioReadLock sl (lock);
        // The caller takes ownership of the returned view; createPartViews stores it in an
        // OwnedArray.
        view = new CachedAudioPartView (*this, inMemoryColour, notInMemoryColour);
    }

    sendChangeMessage();
    return view;
}

void CachedAudioPart::paint (juce::Graphics& g, int width, int height, juce::Colour inMemoryColour,
                             juce::Colour notInMemoryColour)
{
    const CachedAudioReadLock sl (lock);

    // The colour is set before the early returns, so the caller's context always ends up with the
    // in-memory or not-in-memory colour.
    g.setColour (audio != nullptr ? inMemoryColour : notInMemoryColour);

    if (width < 1 || height < 1 || channels < 1)
        return;

    if (thumbnail == nullptr)
    {
        // Placeholder: a lens per channel, widest in the middle of the part.
        const auto clip = g.getClipBounds();
        const int firstColumn = juce::jmax (0, clip.getX());
        const int lastColumn = juce::jmin (width - 1, clip.getRight() - 1);
        const int band = height / channels;

        for (int c = 0; c < channels; ++c)
        {
            const int centre = (int) ((c + 0.5) * (double) height / (double) channels);
            juce::RectangleList<float> columns;

            for (int x = firstColumn; x <= lastColumn; ++x)
            {
                // t folds at the middle, so it runs 0..0.5..0. With width 100 and a band of 100,
                // column 50 gives half 25 and spans 25..75 around the centre, while column 0 draws
                // nothing.
                float t = (float) x / (float) width;
                if (t > 0.5f)
                    t = 1.0f - t;

                const float half = t * t * (float) band;
                if (half > 0.0f)
                    columns.addWithoutMerging ({ (float) x, (float) centre - half, 1.0f, 2.0f * half });
            }

            g.fillRectList (columns);
        }

        return;
    }

    const int points = thumbnail->getPointCount();

    if (points == 0)
        return;

    // With 128 stored points, a width of 400 is at least 256, so with a part length of 32768 a
    // temporary summary of 81 samples per point (405 points) is made. It is not counted in the
    // stats.
    if (audio != nullptr && (std::int64_t) width >= 2 * (std::int64_t) points)
    {
        // Zoomed in beyond the stored resolution: a finer summary, made for this paint only.
        const AudioThumbnailZn finer (audio->audio, juce::jmax (1, length / width));
        finer.draw (g, width, height, 1.0f, 0.0, 1.0);
    }
    else
    {
        thumbnail->draw (g, width, height, 1.0f, 0.0, 1.0);
    }
}

//==============================================================================
CachedAudioBuffer::CachedAudioBuffer (const juce::String& filePath, int requestedPartLength, CachedAudioStats& statsToUse,
                                      int thumbnailResolution)
    : path (filePath), stats (&statsToUse), creationTime (juce::Time::currentTimeMillis())
{
    // This reader is used only for the header and is closed when the constructor ends; on failure
    // ok stays false and no parts exist.
    const auto reader = openCachedAudioReader (path, 32768);

    if (reader == nullptr)
        return;

    ok = true;
    length = reader->getLength();
    channels = reader->getNumChannels();
    sampleRate = reader->getSampleRate();

    // The length comes from the file: bound the number of parts it can make us create.
    const auto minimumPartLength = ((std::int64_t) length + maxParts - 1) / maxParts;
    partLength = (int) juce::jmax ((std::int64_t) juce::jmax (1, requestedPartLength), minimumPartLength);

    // With length 100000 and partLength 32768, parts start at 0, 32768, 65536 and 98304, and the
    // last is 1696 samples long.
    for (std::int64_t first = 0; first < length; first += partLength)
        parts.add (new CachedAudioPart (statsToUse, (int) first, (int) juce::jmin ((std::int64_t) partLength, length - first),
                                        channels, sampleRate, thumbnailResolution));
}

CachedAudioBuffer::~CachedAudioBuffer()
{
    sendDeletionMessage();

    // Views drop their part views now, while the parts still exist.
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendSynchronousChangeMessage();
    else
        sendChangeMessage();

    // Holding the lock makes read wait, or miss under tryOnly, while the parts are deleted.
    const juce::ScopedLock sl (lock);

    parts.clear();   // deletes the parts last-first, each taken out of the array before it goes
}

bool CachedAudioBuffer::read (int sourceChannel, int firstSample, int count, juce::AudioBuffer<float>& destination,
                              int destChannel, int destStart, bool copy, CachedAudioLocking locking)
{
    if (count <= 0)
        return true;

    // The caller's range must fit the destination; nothing is written otherwise.
    if (! juce::isPositiveAndBelow (destChannel, destination.getNumChannels()) || destStart < 0
         || count > destination.getNumSamples() - destStart)
    {
        jassertfalse;
        return false;
    }

    const CachedAudioScopedLock sl (lock, locking);

    if (! sl.isHeld())
    {
        // The audio thread does not wait for a rebuild of the part list: a miss.
        zeroFillCachedRangeIfCopying (destination, destChannel, destStart, count, copy);
        stats->misses.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    // An invalid source channel or a buffer with no parts is not counted as a miss, unlike a
    // failed lock or an unloaded part.
    if (! juce::isPositiveAndBelow (sourceChannel, channels) || parts.isEmpty() || partLength < 1)
    {
        zeroFillCachedRangeIfCopying (destination, destChannel, destStart, count, copy);
        return false;
    }

    // Samples outside the file read as silence. The part inside the file is [from, to); both ends
    // are held inside the wanted range too, so that a range wholly before or after the file fills
    // exactly its own count and nothing beside it.
    const auto wantedStart = (std::int64_t) firstSample;
    const auto wantedEnd = wantedStart + count;
    // Example with length 1000: firstSample -100 and count 300 give from 0 and to 200, so 100
    // leading samples are zeroed. firstSample 1200 and count 50 give from = to = 1200, and the
    // whole count is zeroed.
    const auto from = juce::jlimit<std::int64_t> (wantedStart, wantedEnd, juce::jmax<std::int64_t> (0, wantedStart));
    const auto to = juce::jlimit<std::int64_t> (from, wantedEnd, juce::jmin<std::int64_t> (length, wantedEnd));

    if (to <= from)
    {
        zeroFillCachedRangeIfCopying (destination, destChannel, destStart, count, copy);
        return false;
    }

    bool complete = true;

    if (from > wantedStart || to < wantedEnd)
    {
        complete = false;
        zeroFillCachedRangeIfCopying (destination, destChannel, destStart, (int) (from - wantedStart), copy);
        // When to equals wantedEnd, this call has a count of 0 and writes nothing.
        zeroFillCachedRangeIfCopying (destination, destChannel, destStart + (int) (to - wantedStart), (int) (wantedEnd - to), copy);
    }

    const auto now = juce::Time::currentTimeMillis();
    // With partLength 32768, from 30000 and to 40000: part 0 gives offset 30000 and 2768 samples,
    // then part 1 gives offset 0 and 7232 samples, 10000 in all.
    const int firstPart = (int) (from / partLength);
    const int lastPart = (int) ((to - 1) / partLength);
    int d = destStart + (int) (from - wantedStart);

    for (int i = firstPart; i <= lastPart; ++i)
    {
        const int offset = i == firstPart ? (int) (from % partLength) : 0;
        const int endInPart = i == lastPart ? (int) ((to - 1) % partLength) : partLength - 1;
        const int n = endInPart - offset + 1;
        auto* part = parts.getUnchecked (i);

        // A missing part does not stop the loop; later parts still fill their share, and the
        // result reports the gap.
        if (! part->readInto (destination, destChannel, d, sourceChannel, offset, n, copy, locking))
            complete = false;

        d += n;
        part->touch (now, creationTime);
    }

    // The next readAhead parts, as far as the last part, are also marked as used now, though
    // nothing is read from them.
    for (int i = lastPart + 1; i <= juce::jmin (lastPart + readAhead, parts.size() - 1); ++i)
        parts.getUnchecked (i)->touch (now, creationTime);

    return complete;
}

void CachedAudioBuffer::createPartViews (juce::OwnedArray<CachedAudioPartView>& views, juce::Colour inMemoryColour,
                                         juce::Colour notInMemoryColour)
{
    const juce::ScopedLock sl (lock);

    for (auto* part : parts)
        views.add (part->createView (inMemoryColour, notInMemoryColour));
}

// The pointers belong to this buffer and stay valid only while it exists.
juce::Array<CachedAudioPart*> CachedAudioBuffer::getParts() const
{
    const juce::ScopedLock sl (lock);
    juce::Array<CachedAudioPart*> list;
    list.addArray (parts.begin(), parts.size());
    return list;
}

int CachedAudioBuffer::getNumParts() const                { const juce::ScopedLock sl (lock); return parts.size(); }
// OwnedArray's operator[] yields null for an index out of range.
CachedAudioPart* CachedAudioBuffer::getPart (int index) const { const juce::ScopedLock sl (lock); return parts[index]; }
bool CachedAudioBuffer::isOk() const                      { const juce::ScopedLock sl (lock); return ok; }
int CachedAudioBuffer::getLength() const                  { const juce::ScopedLock sl (lock); return length; }
int CachedAudioBuffer::getNumChannels() const             { const juce::ScopedLock sl (lock); return channels; }
double CachedAudioBuffer::getSampleRate() const           { const juce::ScopedLock sl (lock); return sampleRate; }
int CachedAudioBuffer::getPartLength() const              { const juce::ScopedLock sl (lock); return partLength; }
int CachedAudioBuffer::getReadAhead() const               { const juce::ScopedLock sl (lock); return readAhead; }

void CachedAudioBuffer::setReadAhead (int numParts)
{
    const juce::ScopedLock sl (lock);
    // Negative values are clamped to 0, which touches no parts beyond the ones read.
    readAhead = juce::jmax (0, numParts);
}

} // namespace ZaVoz
