/*
 * Finds, for each channel, the loudest samples that lie more than minDistance apart, by feeding
 * |x| through a fixed-size PeakList kept in falling magnitude. The magnitude of the list's last
 * entry works as an entry threshold, so most samples are turned away with a single comparison. The
 * kept entries become peaks whose time is the sample index divided by the sample rate. removeBelow
 * later trims each channel's vector, relying on that falling order.
 */
#include "impulses/AudioPeakFinder.h"

#include <algorithm>
#include <cstdlib>

namespace ZaVoz
{
void AudioPeakFinder::MagnitudePeakArray::removeBelow (float limit)
{
    for (auto& channel : *this)
    {
        // Works because each vector falls in magnitude. With 0.9, 0.5, 0.2, 0.6 and limit 0.4,
        // only 0.9 and 0.5 stay.
        const auto firstWeak = std::find_if (channel.begin(), channel.end(),
                                             [limit] (const MagnitudePeak& p) { return p.magnitude < limit; });
        channel.erase (firstWeak, channel.end());
    }
}

AudioPeakFinder::PeakList::PeakList (int capacity, int distance)
    : minDistance (distance), entries ((size_t) std::max (0, capacity))
{
}

void AudioPeakFinder::PeakList::add (int index, float magnitude)
{
    // With no entries the threshold stays 0 and nothing is kept; silence is never kept.
    if (! (magnitude > threshold) || entries.empty())
        return;

    // Entries are scanned strongest first, so a new sample is weighed against the strongest kept
    // peak near it. With minDistance 10 and a kept peak of 0.8 at index 100, 0.9 at index 105
    // replaces it, while 0.5 there is dropped.
    for (auto& e : entries)
    {
        // The difference is taken in long long, so indices far apart cannot overflow int. Free
        // entries, with index -1, are skipped.
        if (e.index >= 0 && std::abs ((long long) e.index - (long long) index) <= (long long) minDistance)
        {
            if (magnitude > e.magnitude)
            {
                e = { magnitude, index };
                sort();
            }

            return;
        }
    }

    // After sorting, the last entry is the weakest one or a free one, since free entries hold
    // magnitude 0.
    entries.back() = { magnitude, index };
    sort();
}

void AudioPeakFinder::PeakList::sort()
{
    std::sort (entries.begin(), entries.end(),
               [] (const Entry& a, const Entry& b) { return a.magnitude > b.magnitude; });
    // Stays 0 while any entry is still free.
    threshold = entries.empty() ? 0.0f : entries.back().magnitude;
}

std::vector<AudioPeakFinder::MagnitudePeak> AudioPeakFinder::PeakList::toTimedPeaks (double sampleRate) const
{
    std::vector<MagnitudePeak> peaks;

    for (const auto& e : entries)
        if (e.index >= 0)
            peaks.push_back ({ e.magnitude, 1.0f, (double) e.index / sampleRate });

    return peaks;
}

std::shared_ptr<AudioPeakFinder::MagnitudePeakArray> AudioPeakFinder::findPeaks (const AudioSampleBufferZn& buffer,
                                                                                  int maxPeaks, int minDistance,
                                                                                  int numSamples)
{
    auto result = std::make_shared<MagnitudePeakArray>();
    // A negative numSamples reads nothing; a larger one stops at the buffer's end.
    const int n = juce::jlimit (0, buffer.getNumSamples(), numSamples);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        PeakList list (maxPeaks, minDistance);
        const float* x = buffer.audio.getReadPointer (c);

        for (int j = 0; j < n; ++j)
            list.add (j, std::abs (x[j]));

        result->push_back (list.toTimedPeaks (buffer.getSampleRate()));
    }

    return result;
}
}
