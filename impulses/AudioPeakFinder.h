#pragma once

#include "engine/AudioSampleBufferZn.h"

#include <memory>
#include <vector>

namespace ZaVoz
{
/** Finds the strongest, well separated sample peaks of each channel of an impulse response:
    the early reflections that the kernel build can reshape. Any thread but the audio thread. */
class AudioPeakFinder
{
public:
    /** One peak: the absolute sample value, a gain the kernel build writes, and its time. */
    struct MagnitudePeak
    {
        float magnitude = 0.0f;   // |x| at the peak
        float gain = 1.0f;        // 1 when found; the kernel build stores its own gain here
        double time = 0.0;        // seconds from the start of the impulse
    };

    /** One vector per channel, in channel order, each in falling magnitude. */
    class MagnitudePeakArray : public std::vector<std::vector<MagnitudePeak>>
    {
    public:
        /** Cuts every channel's vector at its first peak below threshold (it and all after go). */
        void removeBelow (float threshold);
    };

    /** The working list of one channel: exactly capacity entries in falling magnitude; a free
        entry is {0, -1}. */
    class PeakList
    {
    public:
        struct Entry
        {
            float magnitude = 0.0f;
            int index = -1;   // sample index; -1 when free
        };

        PeakList (int capacity, int minDistance);

        /** Offers one sample: ignored when not above the weakest kept magnitude; replaces the
            strongest kept entry within minDistance when louder than it, else the weakest entry. */
        void add (int index, float magnitude);

        /** Falling magnitude; the threshold becomes the last entry's magnitude. */
        void sort();

        /** The kept entries, in list order, as peaks {magnitude, 1, index / sampleRate}. */
        std::vector<MagnitudePeak> toTimedPeaks (double sampleRate) const;

        const std::vector<Entry>& getEntries() const noexcept { return entries; }
        float getThreshold() const noexcept { return threshold; }

    private:
        int minDistance;              // kept peaks are more than this many samples apart
        std::vector<Entry> entries;   // exactly capacity entries
        float threshold = 0.0f;       // magnitude of the last entry
    };

    /** For each channel, up to maxPeaks peaks among the first numSamples samples (clamped to the
        buffer), kept more than minDistance samples apart. */
    static std::shared_ptr<MagnitudePeakArray> findPeaks (const AudioSampleBufferZn& buffer, int maxPeaks,
                                                          int minDistance, int numSamples);
};
}
