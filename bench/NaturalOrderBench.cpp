// The preset list's natural order (compareNaturally) beside JUCE's own (String::compareNatural),
// sorting the stems of a library: 500 names as a user's library holds them, and 5,000 of the
// "Preset N" kind in one folder. Both sorts run in turns on copies of one shuffled list.

#include "ui/presets/NaturalOrder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// Builds count stems from a fixed seed, so every run sorts the same list: above 1,000 they are
// "Preset 1" to "Preset N", otherwise two random words, a number below 40 and sometimes " (copy)".
juce::StringArray naturalOrderStems (int count)
{
    const char* words[] = { "Hall", "Room", "Plate", "Chamber", "Vocal", "Drum", "Large", "Small", "Bright", "Dark" };
    juce::StringArray stems;
    juce::Random random (7);

    for (int i = 0; i < count; ++i)
    {
        if (count > 1000)
            stems.add ("Preset " + juce::String (i + 1));
        else
            stems.add (juce::String (words[random.nextInt (10)]) + " " + words[random.nextInt (10)] + " "
                       + juce::String (random.nextInt (40)) + (random.nextBool() ? " (copy)" : ""));
    }

    // A Fisher-Yates shuffle; without it the "Preset N" stems would reach the sort already in
    // natural order.
    for (int i = stems.size() - 1; i > 0; --i)
        stems.strings.swap (i, random.nextInt (i + 1));

    return stems;
}

template <typename Less>
double naturalOrderSortSeconds (const juce::StringArray& stems, Less less)
{
    // Each sort gets a fresh copy, so both comparers always start from the same shuffled order.
    std::vector<juce::String> copy (stems.begin(), stems.end());
    const auto start = std::chrono::steady_clock::now();
    std::sort (copy.begin(), copy.end(), less);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize (copy.data());
    return std::chrono::duration<double> (end - start).count();
}

void NaturalOrder_SortSideBySide (benchmark::State& state)
{
    const auto stems = naturalOrderStems ((int) state.range (0));
    // Large starting values, so the first min keeps the first measured time.
    double ours = 1.0e9, juces = 1.0e9;

    for (auto _ : state)
    {
        // The two sorts alternate over 15 rounds and only the fastest of each is kept, so a
        // preemption rarely decides the figure.
        for (int round = 0; round < 15; ++round)
        {
            juces = std::min (juces, naturalOrderSortSeconds (stems, [] (const juce::String& a, const juce::String& b)
                                                               { return a.compareNatural (b, false) < 0; }));
            ours = std::min (ours, naturalOrderSortSeconds (stems, [] (const juce::String& a, const juce::String& b)
                                                             { return ZaVoz::compareNaturally (a.toRawUTF8(), b.toRawUTF8()) < 0; }));
        }

        // With manual time, the reported time is the sum of the two best sorts.
        state.SetIterationTime (ours + juces);
    }

    state.counters["ours_ms"] = ours * 1000.0;
    state.counters["juce_ms"] = juces * 1000.0;
    // Below 1 means ours is faster: 2 ms against 4 ms gives 0.5.
    state.counters["ours/juce"] = ours / juces;
}
} // namespace

// A single iteration, since the 15 rounds inside already repeat the sorts.
BENCHMARK (NaturalOrder_SortSideBySide)->Arg (500)->Arg (5000)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
