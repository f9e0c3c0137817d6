// The preset library's cost to the product editor, as a user meets it: the product processor and
// its editor in a host window, with preset folders of 0, 500 (in 50 sub-folders), 5,000 (in 50
// sub-folders) and 5,000 (in one sub-folder) copies of the processor's default state.
//
// EditorPresetLibrary_Steps runs five rounds, the libraries taking turns within each round, and
// measures on the message thread (wall time):
// - open: the editor made and shown in a window until its first paint (with the preset list
//   built: the box builds it on the loop's next turn);
// - the two parts of it that grow with the library: re-reading the list (rescanPresetFolder on
//   the open editor's preset box) and building the items (the first rebuild of a second box);
// - save: a new preset saved through the naming dialog's command until the loop is idle again;
// - settle: the settling step 3 s after a selection (the box's timer callback) until idle;
// - the heap the open editor adds (glibc's count of bytes in use), and from it the bytes each
//   listed preset adds over the empty library.
// EditorPresetLibrary_FirstOpen measures the open as the first one after a host starts: each
// sample in a fresh process of this executable (the fonts, the skins and the look-and-feel are
// made then), again five rounds of the libraries in turn. EditorPresetLibrary_Rescan compares
// re-reading the list with the folder walk alone (findEachFileOnce), taking turns, 15 times
// each. The medians end in one table (printSummary). Needs an X display (run under xvfb-run).

#include <benchmark/benchmark.h>

#include "BenchDesktop.h"
#include "PresetLibraryBench.h"
#include "impulses/FolderScan.h"
#include "processor/PluginProperties.h"
#include "processor/ZEP2AudioProcessor.h"
#include "ui/editor/ZEP2AudioProcessorEditor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace PresetLibraryBench
{
namespace
{
constexpr int rounds = 5; // of every measure on the editor, the libraries taking turns

struct Library
{
    const char* label;
    int presets;
    int folders;
    juce::File root; // the settings root; the preset folder lies inside
};

/** The libraries, made once per run and deleted when the process ends. */
std::vector<Library>& libraries()
{
    struct Libraries
    {
        ~Libraries()
        {
            for (auto& library : all)
                if (library.root != juce::File())
                    library.root.deleteRecursively();
        }

        std::vector<Library> all { { "0", 0, 0, {} },
                                   { "500", 500, 50, {} },
                                   { "5000 in 50", 5000, 50, {} },
                                   { "5000 in 1", 5000, 1, {} } };
    };

    static Libraries libraries;
    return libraries.all;
}

/** Samples of every measure, by measure and library label. */
std::map<std::string, std::map<std::string, std::vector<double>>>& samples()
{
    static std::map<std::string, std::map<std::string, std::vector<double>>> all;
    return all;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

const double* findMedian (const std::string& measure, const std::string& library)
{
    static std::map<std::string, double> cache;
    const auto m = samples().find (measure);

    if (m == samples().end())
        return nullptr;

    const auto l = m->second.find (library);

    if (l == m->second.end() || l->second.empty())
        return nullptr;

    return &(cache[measure + "/" + library] = median (l->second));
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

std::int64_t heapBytesInUse()
{
   #if defined(__GLIBC__)
    const auto info = mallinfo2();
    return (std::int64_t) (info.uordblks + info.hblkhd);
   #else
    return 0;
   #endif
}

void runMessagesFor (double ms)
{
    const auto end = nowMs() + ms;

    while (nowMs() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Dispatches until the box has no rebuild pending and nothing is queued. */
void runUntilIdle (const juce::AsyncUpdater& box)
{
    for (;;)
    {
        if (juce::dispatchNextMessageOnSystemQueue (true))
            continue;

        if (! box.isUpdatePending())
            return;

        juce::Thread::yield();
    }
}

/** Makes the settings root of every library once: the processor creates the preset folder (and
    its factory presets), then the copies of its default state go into the sub-folders. */
void makeLibraries()
{
    if (libraries().front().root != juce::File())
        return;

    for (auto& library : libraries())
    {
        library.root = juce::File::createTempFile ("zep2-preset-library");
        library.root.createDirectory();
        ZaVoz::PluginProperties::setDefaultRootFolder (library.root);

        ZEP2AudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto folder = processor.getPresetFolder();
        const auto extension = processor.getPresetFileExtension();

        for (int i = 0; i < library.presets; ++i)
        {
            const int f = i % library.folders;
            const auto sub = library.folders == 1 ? juce::String ("Library") : "Bank " + juce::String (f + 1);
            const auto file = folder.getChildFile (sub).getChildFile ("Preset " + juce::String (i / library.folders + 1)
                                                                      + "." + extension);
            file.getParentDirectory().createDirectory();
            file.replaceWithData (state.getData(), state.getSize());
        }
    }

    ZaVoz::PluginProperties::setDefaultRootFolder ({});
}

/** A host's window: the editor, and above it a probe that notes when the window was painted. */
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        addAndMakeVisible (editor);
        addAndMakeVisible (probe);
        setSize (editor.getWidth(), editor.getHeight());
        probe.setBounds (0, 0, 2, 2);
        setTopLeftPosition (20, 20);
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override
    {
        removeChildComponent (&editor);
        removeFromDesktop();
    }

    bool wasPainted() const noexcept { return probe.painted; }

private:
    struct Probe : public juce::Component
    {
        Probe() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override { painted = true; }
        bool painted = false;
    };

    juce::AudioProcessorEditor& editor;
    Probe probe;
};

void record (const char* measure, const Library& library, double value)
{
    samples()[measure][library.label].push_back (value);
}

/** The product processor on a library's settings root, started as a host starts it. */
std::unique_ptr<ZEP2AudioProcessor> startProcessor (const juce::File& root)
{
    ZaVoz::PluginProperties::setDefaultRootFolder (root);
    auto processor = std::make_unique<ZEP2AudioProcessor>();
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    runMessagesFor (1000.0);   // the processor's start-up: its messages, and its kernel made on another thread
    return processor;
}

/** An editor opened in a host window, with the time from asking for it to its first paint (and
    the preset list built, which the box does on the loop's next turn). */
struct OpenedEditor
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    ZaVoz::PluginPresetBox* box = nullptr;
    double openMs = 0.0;

    explicit OpenedEditor (juce::AudioProcessor& processor)
    {
        const double start = nowMs();
        editor.reset (processor.createEditor());
        auto* wrapper = dynamic_cast<Tovan3AudioProcessorEditorScaleWrapper*> (editor.get());

        if (wrapper == nullptr)
            return;

        box = &wrapper->getInnerEditor().getFrame().getPresetBox();
        window = std::make_unique<HostWindow> (*editor);

        while (! window->wasPainted() || box->isUpdatePending())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::yield();

        openMs = nowMs() - start;
    }

    ~OpenedEditor()
    {
        window.reset();
        editor.reset();
    }
};

void measureRound (const Library& library)
{
    const auto processor = startProcessor (library.root);
    const auto heapBefore = heapBytesInUse();
    OpenedEditor opened (*processor);

    if (opened.box == nullptr)
        return;

    auto& box = *opened.box;
    record ("open", library, opened.openMs);

    runMessagesFor (1500.0);   // the frame's and the wrapper's start-up timers
    record ("heap", library, (double) (heapBytesInUse() - heapBefore));
    record ("listed", library, box.getNumPresets());

    double start = nowMs();
    box.rescanPresetFolder();
    record ("rescan", library, nowMs() - start);

    {
        // The items built from nothing, as on opening: a second box on the same list.
        ZaVoz::PluginPresetBox fresh (*processor);
        fresh.setBounds (box.getBounds());
        start = nowMs();
        fresh.handleUpdateNowIfNeeded();
        record ("build", library, nowMs() - start);
    }

    // Saved as a user saves through the naming dialog, then removed behind the box's back so that
    // every round lists the same number of presets.
    box.getNameInputBox().getTextEditor().setText ("Bench Save", false);
    start = nowMs();
    box.handleCommandMessage (ZaVoz::PresetBox::presetNameEntered);
    runUntilIdle (box);
    record ("save", library, nowMs() - start);

    for (const auto& file : processor->getPresetFolder().findChildFiles (juce::File::findFiles, false, "Bench Save*"))
        file.deleteFile();

    start = nowMs();
    box.timerCallback();
    runUntilIdle (box);
    record ("settle", library, nowMs() - start);
}

void EditorPresetLibrary_Steps (benchmark::State& state)
{
    BenchDesktop::start();
    makeLibraries();
    double wall = 0.0;

    for (auto _ : state)
    {
        const double start = nowMs();

        for (int round = 0; round < rounds; ++round)
            for (const auto& library : libraries())
            {
                measureRound (library);
                runMessagesFor (100.0);
            }

        wall = (nowMs() - start) / 1000.0;
        state.SetIterationTime (wall);
    }

    ZaVoz::PluginProperties::setDefaultRootFolder ({});

    for (const auto& library : libraries())
        if (const auto* open = findMedian ("open", library.label))
            state.counters[std::string ("open_ms/") + library.label] = *open;
}
BENCHMARK (EditorPresetLibrary_Steps)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

constexpr const char* firstOpenOption = "--preset-library-first-open";

/** The first open of an editor in a process, as after a host starts: each sample a process of its
    own (this executable, see runFirstOpenChild), the libraries taking turns. */
void EditorPresetLibrary_FirstOpen (benchmark::State& state)
{
    makeLibraries();
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    for (auto _ : state)
    {
        for (int round = 0; round < rounds; ++round)
        {
            for (const auto& library : libraries())
            {
                juce::ChildProcess child;

                if (! child.start (juce::StringArray { executable, firstOpenOption, library.root.getFullPathName() },
                                   juce::ChildProcess::wantStdOut))
                {
                    state.SkipWithError ("the child process did not start");
                    return;
                }

                const auto output = child.readAllProcessOutput();
                child.waitForProcessToFinish (60000);
                const auto line = output.fromFirstOccurrenceOf ("first-open-ms ", false, false).upToFirstOccurrenceOf ("\n", false, false);

                if (line.isEmpty())
                {
                    state.SkipWithError ("the child process measured nothing");
                    return;
                }

                record ("firstOpen", library, line.getDoubleValue());
            }
        }

        state.SetIterationTime (1.0);
    }
}
BENCHMARK (EditorPresetLibrary_FirstOpen)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

void EditorPresetLibrary_Rescan (benchmark::State& state)
{
    BenchDesktop::start();
    makeLibraries();

    for (auto _ : state)
    {
        for (const auto& library : libraries())
        {
            ZaVoz::PluginProperties::setDefaultRootFolder (library.root);
            ZEP2AudioProcessor processor;
            const auto folder = processor.getPresetFolder();
            const auto pattern = processor.getPresetFilePattern();
            ZaVoz::PluginPresetBox box (processor);

            for (int round = 0; round < 15; ++round)
            {
                double start = nowMs();
                const auto files = ZaVoz::findEachFileOnce (folder, pattern);
                benchmark::DoNotOptimize (files.size());
                record ("walk", library, nowMs() - start);

                start = nowMs();
                box.rescanPresetFolder();
                record ("rescanAlone", library, nowMs() - start);
            }

            box.cancelPendingUpdate();
        }

        state.SetIterationTime (1.0);
    }

    ZaVoz::PluginProperties::setDefaultRootFolder ({});
}
BENCHMARK (EditorPresetLibrary_Rescan)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
} // namespace

bool runFirstOpenChild (int argc, char** argv)
{
    if (argc != 3 || std::string (argv[1]) != firstOpenOption)
        return false;

    BenchDesktop::start();
    {
        const auto processor = startProcessor (juce::File (juce::String::fromUTF8 (argv[2])));
        const OpenedEditor opened (*processor);
        std::printf ("first-open-ms %.3f\n", opened.openMs);
        std::fflush (stdout);
    }
    ZaVoz::PluginProperties::setDefaultRootFolder ({});
    BenchDesktop::stop();
    return true;
}

void printSummary()
{
    if (samples().empty())
        return;

    const auto& all = libraries();
    std::printf ("\nThe preset library and the product editor (medians; wall ms on the message thread).\n\n");
    std::printf ("%-44s", "step \\ presets");
    for (const auto& library : all)
        std::printf ("%14s", library.label);
    std::printf ("\n");

    const auto row = [&] (const char* title, const char* measure, double scale, const char* format)
    {
        std::printf ("%-44s", title);
        for (const auto& library : all)
        {
            if (const auto* v = findMedian (measure, library.label))
                std::printf (format, *v * scale);
            else
                std::printf ("%14s", "-");
        }
        std::printf ("\n");
    };

    row ("presets listed", "listed", 1.0, "%14.0f");
    row ("first editor of a process -> first paint (ms)", "firstOpen", 1.0, "%14.1f");
    row ("editor opened again -> first paint (ms)", "open", 1.0, "%14.1f");
    row ("  re-reading the list (ms)", "rescan", 1.0, "%14.2f");
    row ("  building the items (ms)", "build", 1.0, "%14.2f");
    row ("save a new preset -> idle (ms)", "save", 1.0, "%14.1f");
    row ("settle step 3 s after a selection (ms)", "settle", 1.0, "%14.2f");
    row ("heap added by the open editor (MB)", "heap", 1.0 / (1024.0 * 1024.0), "%14.2f");
    row ("folder walk alone (ms)", "walk", 1.0, "%14.2f");
    row ("re-reading the list, alone (ms)", "rescanAlone", 1.0, "%14.2f");

    // A measure over another, per library; over the empty library's when "of" names a library.
    const auto ratio = [&] (const char* title, const char* measure, const char* over, const char* of)
    {
        std::printf ("%-44s", title);
        for (const auto& library : all)
        {
            const auto* a = findMedian (measure, library.label);
            const auto* b = findMedian (over, of != nullptr ? of : library.label);
            if (a != nullptr && b != nullptr && *b > 0.0)
                std::printf ("%14.2f", *a / *b);
            else
                std::printf ("%14s", "-");
        }
        std::printf ("\n");
    };

    ratio ("re-reading / folder walk", "rescanAlone", "walk", nullptr);
    ratio ("first open / empty library's first open", "firstOpen", "firstOpen", "0");
    ratio ("open / empty library's open", "open", "open", "0");
    ratio ("save -> idle / empty library's first open", "save", "firstOpen", "0");
    ratio ("save -> idle / empty library's open", "save", "open", "0");

    const auto* emptyHeap = findMedian ("heap", "0");
    std::printf ("%-44s", "heap per listed preset over empty (KB)");
    for (const auto& library : all)
    {
        const auto* heap = findMedian ("heap", library.label);
        if (heap != nullptr && emptyHeap != nullptr && library.presets > 0)
            std::printf ("%14.2f", (*heap - *emptyHeap) / library.presets / 1024.0);
        else
            std::printf ("%14s", "-");
    }
    std::printf ("\n\nGoals at 5000 in 50 folders: open <= 3 x the empty library's open; save -> idle <= 2 x the "
                 "empty library's open;\n<= 4 KB per listed preset; re-reading the list <= 1.5 x the folder walk "
                 "alone. \"first open\": the first editor of a\nprocess (fresh processes); \"open\": an editor opened "
                 "again in the same process.\n\n");
}
} // namespace PresetLibraryBench
