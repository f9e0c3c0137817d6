// The benchmark executable's entry point. Runs everything as Google Benchmark normally does, then
// prints, for every benchmark named "..._Zep2..." that has a twin named "..._Fftw..." in the
// same run (a variant "..._Zep2Sse/..." is paired with "..._Fftw/..." too), the ratio of their CPU
// times per iteration (ours / reference; below 1 means we are faster), for single runs and for the
// medians of repeated ones. CPU time rather than wall time, so that a busy machine skews the ratio
// less. When the convolution or callback benchmarks ran, their table follows (EngineWorkload.h),
// with the CPU set the process was pinned to, and the preset library's table when its benchmarks ran
// (PresetLibraryBench.cpp).

#include "BenchDesktop.h"
#include "EngineWorkload.h"
#include "PresetLibraryBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sched.h>
#include <string>
#include <vector>

namespace
{
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (! run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                nanoseconds[run.benchmark_name()] = run.GetAdjustedCPUTime()
                                                     * benchmark::GetTimeUnitMultiplier (benchmark::kNanosecond)
                                                     / benchmark::GetTimeUnitMultiplier (run.time_unit);
    }

    void printRatios() const
    {
        bool header = false;

        for (const auto& [name, ours] : nanoseconds)
        {
            const auto pos = name.find ("_Zep2");
            if (pos == std::string::npos)
                continue;

            auto reference = name;
            reference.replace (pos, 5, "_Fftw");
            reference.erase (pos + 5, reference.find ('/', pos) - (pos + 5));  // the variant's suffix
            const auto it = nanoseconds.find (reference);
            if (it == nanoseconds.end() || it->second <= 0.0)
                continue;

            if (! header)
            {
                std::printf ("\n%-44s %12s %12s %8s\n", "ours / reference", "ours cpu ns", "ref cpu ns", "ratio");
                header = true;
            }

            std::printf ("%-44s %12.0f %12.0f %7.2fx\n", name.c_str(), ours, it->second, ours / it->second);
        }
    }

private:
    std::map<std::string, double> nanoseconds;  // CPU time per iteration
};

/** The convolution and callback figures side by side, with the ratios the engine's goals name. */
void printEngineSummary()
{
    using namespace EngineWorkload;

    if (results().empty())
        return;

    cpu_set_t cpus;
    CPU_ZERO (&cpus);
    int pinnedTo = -1;

    if (sched_getaffinity (0, sizeof (cpus), &cpus) == 0 && CPU_COUNT (&cpus) == 1)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET (c, &cpus))
                pinnedTo = c;

    auto cell = [] (const char* quantity, int block, const char* format, double scale = 1.0)
    {
        if (auto v = find (quantity, block))
            std::printf (format, *v * scale);
        else
            std::printf ("%*s", 10, "-");
    };

    auto ratio = [] (const char* a, const char* b, int block)
    {
        const auto x = find (a, block), y = find (b, block);

        if (x && y && *y > 0.0)
            std::printf ("%10.2f", *x / *y);
        else
            std::printf ("%*s", 10, "-");
    };

    std::printf ("\nConvolution at 48 kHz, stereo in and out, 4-channel impulse of %d samples, true stereo.\n", impulseLength);

    if (pinnedTo >= 0)
        std::printf ("The whole process ran pinned to CPU %d.\n", pinnedTo);
    else
        std::printf ("WARNING: the process was not pinned to one core (./bench.sh pins it): peers' helper threads ran beside the caller.\n");

    std::printf ("CPU seconds per second of audio: ours (Zep2), zita-convolver at its best (Zita), JUCE's dsp::Convolution (Juce).\n"
                 "Callbacks of the product's whole path (Product_Callbacks): median, 99.9th percentile and largest in us;\n"
                 "slowest point of the 16384-sample cycle / median callback, for the product and the engine alone;\n"
                 "product / engine: the product path's mean cost over the engine's alone, the two taking turns a second at a time.\n\n");
    std::printf ("%6s %10s %10s %10s %10s %10s %10s %10s %10s %10s %10s %10s\n", "block", "Zep2", "Zita", "Juce",
                 "Zep2/Zita", "Zep2/Juce", "prod/eng", "slow/med", "eng s/m", "median_us", "p99.9_us", "max_us");

    for (int b : blockSizes)
    {
        std::printf ("%6d", b);
        cell ("Zep2", b, "%10.5f");
        cell ("Zita", b, "%10.5f");
        cell ("Juce", b, "%10.5f");
        ratio ("Zep2", "Zita", b);
        ratio ("Zep2", "Juce", b);
        ratio ("ProductCost", "EngineCost", b);
        cell ("ProductSlowestPoint", b, "%10.2f");
        cell ("EngineSlowestPoint", b, "%10.2f");
        cell ("ProductMedian", b, "%10.1f");
        cell ("ProductP999", b, "%10.1f");
        cell ("ProductMax", b, "%10.1f");
        std::printf ("\n");
    }

    std::printf ("\nGoals: Zep2/Zita <= 1.00 at blocks 64 to 512 (larger blocks as they are), Zep2/Juce <= 0.25, "
                 "slowest point <= 1.30 x median, product / engine <= 1.10, at every block size.\n");

    if (find ("PreparedLargeCost", 64) || find ("PreparedLargeCost", 32) || find ("PreparedLargeCost", 0))
    {
        std::printf ("\nA host that prepares 4096 samples and delivers smaller blocks (Product_PreparedLarge), beside\n"
                     "the product prepared for 64 and fed 64, taking turns: callback seconds per second of audio.\n\n");
        std::printf ("%-26s %14s %14s %8s\n", "prepared 4096, fed", "prepared 4096", "prepared 64", "ratio");

        for (int feed : { 64, 32, 0 })
        {
            const auto large = find ("PreparedLargeCost", feed), small = find ("PreparedSmallCost", feed);
            if (! large || ! small)
                continue;

            std::printf ("%-26s %14.5f %14.5f %8.2f\n", feed > 0 ? std::to_string (feed).c_str() : "random 1-4096",
                         *large, *small, *large / *small);
        }

        std::printf ("\nGoal: prepared 4096 fed 64 <= 1.10 x prepared 64 fed 64.\n");
    }

    std::printf ("\n");
}
} // namespace

int main (int argc, char** argv)
{
    if (PresetLibraryBench::runFirstOpenChild (argc, argv))
        return 0;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    printEngineSummary();
    PresetLibraryBench::printSummary();
    std::fflush (stdout);
    BenchDesktop::stop();
    benchmark::Shutdown();
    return 0;
}
