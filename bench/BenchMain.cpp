// The benchmark executable's entry point. Runs everything as Google Benchmark normally does, then
// prints, for every benchmark named "..._Zep2..." that has a twin named "..._Fftw..." in the
// same run (a variant "..._Zep2Sse/..." is paired with "..._Fftw/..." too), the ratio of their CPU times per iteration (ours / reference; below 1 means we are
// faster), for single runs and for the medians of repeated ones. CPU time rather than wall time, so that a busy machine skews the ratio less.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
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
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
