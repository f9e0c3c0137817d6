// The preset box's folder scan (findEachFileOnce, run on the message thread whenever the editor
// opens) against JUCE's own recursive search with circles of links skipped, on three tree
// shapes: a deep one (1,500 nested folders), a wide one (20 folders of 2,500 files each) and a
// realistic library (200 folders of 100 files, three levels). Each tree is built once, in a
// temporary folder, the first time it is needed. The two scans take turns in one benchmark, a
// warm-up round each and then five rounds each in alternating order, so that a busy machine or
// a cold file-system cache weighs on both alike; the counters give the best round of each and
// their ratio (ours / JUCE; the goal is at most 1.2 in every shape).

#include <benchmark/benchmark.h>

#include "impulses/FolderScan.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>

namespace
{
const juce::String folderScanBenchPattern ("*.zep2preset");

/** A tree of folders and preset files under the temporary folder, deleted at exit. */
class FolderScanBenchTree
{
public:
    explicit FolderScanBenchTree (const std::function<void (const juce::File&)>& build) { build (root); }

    const TestSupport::TempFolder temp { "zep2-folder-scan-bench" };
    const juce::File root = temp.getFolder();
};

void folderScanBenchFiles (const juce::File& folder, int count)
{
    for (int i = 0; i < count; ++i)
        folder.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".zep2preset").create();
}

const juce::File& folderScanBenchTree (int shape)
{
    static std::unique_ptr<FolderScanBenchTree> trees[3];
    auto& tree = trees[shape];

    if (tree == nullptr)
    {
        switch (shape)
        {
            case 0: // 1,500 nested folders, a preset in each
                tree = std::make_unique<FolderScanBenchTree> ([] (const juce::File& root)
                {
                    auto folder = root;
                    for (int level = 0; level < 1500; ++level)
                    {
                        folder = folder.getChildFile ("d");
                        folder.createDirectory();
                        folderScanBenchFiles (folder, 1);
                    }
                });
                break;

            case 1: // 20 folders of 2,500 presets
                tree = std::make_unique<FolderScanBenchTree> ([] (const juce::File& root)
                {
                    for (int i = 0; i < 20; ++i)
                    {
                        const auto folder = root.getChildFile ("Pack " + juce::String (i));
                        folder.createDirectory();
                        folderScanBenchFiles (folder, 2500);
                    }
                });
                break;

            default: // 4 + 28 + 168 = 200 folders on three levels, 100 presets in each
                tree = std::make_unique<FolderScanBenchTree> ([] (const juce::File& root)
                {
                    for (int a = 0; a < 4; ++a)
                    {
                        const auto top = root.getChildFile ("Bank " + juce::String (a));
                        top.createDirectory();
                        folderScanBenchFiles (top, 100);

                        for (int b = 0; b < 7; ++b)
                        {
                            const auto middle = top.getChildFile ("Group " + juce::String (b));
                            middle.createDirectory();
                            folderScanBenchFiles (middle, 100);

                            for (int c = 0; c < 6; ++c)
                            {
                                const auto bottom = middle.getChildFile ("Set " + juce::String (c));
                                bottom.createDirectory();
                                folderScanBenchFiles (bottom, 100);
                            }
                        }
                    }
                });
                break;
        }
    }

    return tree->root;
}

/** Seconds one call takes, and the number of files it found. */
template <typename Scan>
std::pair<double, int> folderScanBenchTime (Scan&& scan)
{
    const auto start = std::chrono::steady_clock::now();
    const int found = scan();
    return { std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), found };
}

void FolderScan_SideBySide (benchmark::State& state)
{
    const auto& root = folderScanBenchTree ((int) state.range (0));

    const auto ours = [&root] { return ZaVoz::findEachFileOnce (root, folderScanBenchPattern).size(); };
    const auto juces = [&root]
    {
        return root.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true,
                                    folderScanBenchPattern, juce::File::FollowSymlinks::noCycles)
            .size();
    };

    double bestOurs = std::numeric_limits<double>::max(), bestJuce = bestOurs;
    int foundOurs = 0, foundJuce = 0;

    for (auto _ : state)
    {
        // A warm-up round each, then five rounds each, in alternating order.
        for (int round = -1; round < 5; ++round)
        {
            const bool oursFirst = round % 2 == 0;
            std::pair<double, int> a, b;

            if (oursFirst)
            {
                a = folderScanBenchTime (ours);
                b = folderScanBenchTime (juces);
            }
            else
            {
                b = folderScanBenchTime (juces);
                a = folderScanBenchTime (ours);
            }

            foundOurs = a.second;
            foundJuce = b.second;

            if (round >= 0)
            {
                bestOurs = std::min (bestOurs, a.first);
                bestJuce = std::min (bestJuce, b.first);
            }
        }
    }

    if (foundOurs != foundJuce)
        state.SkipWithError ("the two scans found different numbers of files");

    state.counters["files"] = foundOurs;
    state.counters["ours_ms"] = bestOurs * 1000.0;
    state.counters["juce_ms"] = bestJuce * 1000.0;
    state.counters["ours/juce"] = bestOurs / bestJuce;
}

// 0: 1,500 nested folders; 1: 20 folders x 2,500 files; 2: 200 folders x 100 files, 3 levels.
BENCHMARK (FolderScan_SideBySide)->DenseRange (0, 2)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
