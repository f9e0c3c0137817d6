#pragma once

// A long audio file held as a row of fixed-length parts (CachedAudioBuffer, CachedAudioPart).
// Each part is loaded into memory on demand by a background loader (AudioSliceLoaderThread) and
// may carry a waveform thumbnail; readers copy or mix any range of the file out of whatever parts
// are loaded and count the parts they found empty (misses). The file is opened only through
// AudioSliceReader, whose bounds on declared lengths and rates apply here too.

#include "engine/AudioSampleBufferZn.h"
#include "impulses/AudioSliceReader.h"
#include "impulses/AudioThumbnailZn.h"
#include "impulses/CachedAudioStats.h"
#include "processor/DeletionWatchers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace ZaVoz
{
class CachedAudioPartView;

/** An AudioSliceReader for the file, or null when the reader is not ok: AudioSliceReader refuses
    a path that is not an absolute path to a regular file (devices and pipes can block whoever
    reads them) and a file no format reads within its bounds. Never the audio thread. */
std::unique_ptr<AudioSliceReader> openCachedAudioReader (const juce::String& path, int sliceSize);

/** How a read treats the locks it needs: wait for them, or take them only when free at once and
    count a part whose lock is busy as a miss (the audio thread's way). */
enum class CachedAudioLocking { wait, tryOnly };

/** The reader-writer lock of a part. Audio-thread readers only try it, which is one
    compare-and-swap: no allocation, no system call (JUCE's ReadWriteLock keeps a list of reader
    threads that it reallocates). Writers hold it for a pointer swap; other readers hold it for a
    copy or a paint. Waiting sides spin, then sleep a millisecond at a time. No recursion. */
class CachedAudioPartLock
{
public:
    /** Fails only while a writer holds the lock. */
    bool tryEnterRead() const noexcept;
    /** Lets a waiting writer go first, so that a stream of readers cannot starve it. */
    void enterRead() const noexcept;
    void exitRead() const noexcept;
    void enterWrite() const noexcept;
    void exitWrite() const noexcept;

private:
    static void pause (int& spins) noexcept;

    mutable std::atomic<int> state { 0 };            // readers inside, or -1 for the writer
    mutable std::atomic<int> writersWaiting { 0 };
};

/** One fixed range of a cached file. Its audio is replaced under the write lock by a loader
    thread and read under the read lock by readers and views. */
class CachedAudioPart : public juce::ChangeBroadcaster,
                        public DeletionBroadcaster
{
public:
    /** Registers the part's bytes (channels x length x 4) with the stats, which must outlive it.
        thumbnailResolution: samples per thumbnail point; a thumbnail is made on load when above 0. */
    CachedAudioPart (CachedAudioStats& stats, int start, int length, int numChannels, double sampleRate,
                     int thumbnailResolution);

    /** Sends the deletion message first, then takes the part's bytes out of the stats. */
    ~CachedAudioPart() override;

    /** 0 with the audio in memory; 2 without it when pinned or a load is pending; otherwise 1 when
        a thumbnail is wanted and none exists, else 0. */
    int needsLoading() const;

    /** Loader thread: when needsLoading() is above 0, reads the part's range from the reader,
        makes the thumbnail when one is wanted, swaps both in under the write lock and sends a
        change message. Returns whether the part was loaded. A failed allocation leaves the part
        as it was. */
    bool load (AudioSliceReader& reader);

    /** Copies (copy) or adds at gain 1 (! copy) count samples from offset of the part's
        sourceChannel into the destination at destStart and returns true. Without audio (or,
        with tryOnly, when the lock is busy): zero-fills the range when copying and the
        destination is not marked clear, counts a miss and returns false. The caller keeps every
        range inside both buffers. */
    bool readInto (juce::AudioBuffer<float>& destination, int destChannel, int destStart, int sourceChannel,
                   int offset, int count, bool copy, CachedAudioLocking locking = CachedAudioLocking::wait);

    /** Keeps the part in memory (counted in the stats); a pinned part without audio needs loading. */
    void pin();
    /** When pinned: one pinned part and its bytes less in the stats. */
    void unpin();
    /** Asks for a load: the part needs loading until its audio is in memory. */
    void requestLoad();
    /** Drops the audio of a part that is not pinned (the thumbnail stays); false when pinned or
        not in memory. Never the audio thread (it frees memory). */
    bool unload();

    /** Last use = now - origin (milliseconds). Any thread; lock free. */
    void touch (std::int64_t now, std::int64_t origin) noexcept;
    /** -1 until the part is first read or stamped by a read-ahead. */
    std::int64_t getLastUse() const noexcept          { return lastUse.load (std::memory_order_relaxed); }

    int getStart() const;
    int getLength() const;
    int getNumChannels() const;
    bool hasAudio() const;
    bool isPinned() const;
    bool isLoadPending() const;

    /** The thumbnail's point count, 0 without a thumbnail. */
    int getThumbnailPointCount() const;

    /** Message thread: a new view of this part listening to its change messages (owned by the
        caller); a change message follows. */
    CachedAudioPartView* createView (juce::Colour inMemoryColour, juce::Colour notInMemoryColour);

    /** Message thread: draws the part into (0, 0, width, height) in the in-memory colour when its
        audio is loaded, else in the other: the thumbnail (a finer one made from the audio when
        the width has room for it), or a lens-shaped placeholder without a thumbnail. */
    void paint (juce::Graphics& g, int width, int height, juce::Colour inMemoryColour, juce::Colour notInMemoryColour);

private:
    int needsLoadingLocked() const noexcept;

    CachedAudioStats* stats;                      // shared by the buffer's parts; not owned
    CachedAudioPartLock lock;                     // readers read, loading writes
    int start;                                    // first sample of the part in the file
    int channels;                                 // channel count
    int length;                                   // samples in the part
    double sampleRate;                            // Hz, of the file
    bool wantsThumbnail;                          // a thumbnail is made when the audio is loaded
    int thumbnailResolution;                      // samples per thumbnail point
    bool loadPending = false;                     // a load has been asked for
    bool pinned = false;                          // the part is to stay in memory
    std::unique_ptr<AudioSampleBufferZn> audio;   // null while not in memory
    std::unique_ptr<AudioThumbnailZn> thumbnail;  // may be absent
    std::atomic<std::int64_t> lastUse { -1 };     // ms since the buffer's creation at the last read of or near the part

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedAudioPart)
};

/** A file cut into parts. The parts are made at construction from the file's header; none is
    loaded until a loader (or a caller with a reader) loads it. */
class CachedAudioBuffer : public juce::ChangeBroadcaster,
                          public DeletionBroadcaster
{
public:
    /** Parts never outnumber this: a longer file gets longer parts. */
    static constexpr int maxParts = 65536;

    /** Reads the file's header (through openCachedAudioReader) and cuts the file into parts of
        partLength samples (the last one shorter). A file that cannot be read gives a buffer of
        length 0 without parts (isOk() false). thumbnailResolution: samples per thumbnail point
        of every part, 0 for no thumbnails. The stats must outlive the buffer. */
    CachedAudioBuffer (const juce::String& path, int partLength, CachedAudioStats& stats, int thumbnailResolution = 0);

    /** Sends the deletion message, a final change message (at once on the message thread), then
        deletes the parts, last first. Loaders working on the parts must be stopped before. */
    ~CachedAudioBuffer() override;

    /** Reads count samples of sourceChannel from firstSample into destination's destChannel at
        destStart, copying (copy) or adding, part by part; refreshes the last-use stamps of the
        parts read and of up to read-ahead parts after them. True when every part involved had
        its audio. A range outside the file, an unknown channel or a destination range outside
        the destination reads nothing but zeros (when copying) and gives false.
        With CachedAudioLocking::tryOnly nothing waits and nothing allocates: the audio thread's
        form; a busy lock counts as a miss. */
    bool read (int sourceChannel, int firstSample, int count, juce::AudioBuffer<float>& destination,
               int destChannel, int destStart, bool copy, CachedAudioLocking locking = CachedAudioLocking::wait);

    /** Message thread: appends a new view of every part, in order (owned by the list). */
    void createPartViews (juce::OwnedArray<CachedAudioPartView>& views, juce::Colour inMemoryColour,
                          juce::Colour notInMemoryColour);

    /** The parts, in file order, for a loader. The pointers stay valid while the buffer lives. */
    juce::Array<CachedAudioPart*> getParts() const;
    int getNumParts() const;
    CachedAudioPart* getPart (int index) const;

    bool isOk() const;
    const juce::String& getPath() const noexcept     { return path; }
    int getLength() const;
    int getNumChannels() const;
    double getSampleRate() const;
    int getPartLength() const;
    std::int64_t getCreationTime() const noexcept    { return creationTime; }

    /** Parts after each read range whose last-use stamp is refreshed too. */
    void setReadAhead (int numParts);
    int getReadAhead() const;

private:
    const juce::String path;                      // the file
    CachedAudioStats* const stats;                // shared with the parts; not owned
    mutable juce::CriticalSection lock;           // guards the scalars, the part list and read bookkeeping
    const std::int64_t creationTime;              // ms since 1970; origin of the parts' last-use stamps
    int readAhead = 0;                            // parts after a read range that are stamped too
    bool ok = false;                              // the header was read
    int length = 0;                               // samples of the file
    int channels = 0;                             // channel count
    double sampleRate = 0.0;                      // Hz
    int partLength = 0;                           // samples per part
    juce::OwnedArray<CachedAudioPart> parts;      // in file order

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedAudioBuffer)
};

} // namespace ZaVoz
