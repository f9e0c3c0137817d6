#pragma once

// Memory bookkeeping shared by every part of one cached audio buffer and by the thumbnails made
// for them. Written by loader threads, destructors and audio-thread readers at once, so every
// counter is atomic (relaxed: they are statistics, nothing is handed over through them).

#include <atomic>
#include <cstdint>

namespace ZaVoz
{

struct CachedAudioStats
{
    std::atomic<std::int64_t> bytesInMemory { 0 };    // channels x length x 4 over parts whose audio is loaded
    std::atomic<std::int64_t> bytesRegistered { 0 };  // the same over every existing part
    std::atomic<std::int64_t> bytesPinned { 0 };      // the same over pinned parts
    std::atomic<int> pinnedParts { 0 };               // parts that are to stay in memory
    std::atomic<std::int64_t> thumbnailBytes { 0 };   // 8 x points over all channels of the thumbnails made with these stats
    std::atomic<int> misses { 0 };                    // reads that met a part without audio
};

} // namespace ZaVoz
