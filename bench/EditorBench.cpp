// The open product editor's cost on the message thread: the product processor with audio running
// in real time on another thread (a level that changes every 0.3 s, so the meters move and the
// limiter lamps come and go), its editor in a desktop window at zoom 1.0 or 1.5, and the message
// loop run for one second per iteration. "CPU" is the message thread's time in that second
// (cpu_percent: the same as a share of one core). Zoom 0 opens no editor: the message thread's
// cost without it, for reference. Needs an X display (run under xvfb-run).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>

#include "BenchDesktop.h"
#include "processor/ZEP2AudioProcessor.h"
#include "processor/ZNAudioProcessorStateKeys.h"
#include "support/EditorSignal.h"
#include "support/SettingsRoot.h"

namespace
{
double editorBenchThreadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

void editorBenchRunMessages (double seconds)
{
    // The loop below waits for messages; this one comes four times a second even with nothing open.
    struct Heartbeat : juce::Timer
    {
        Heartbeat() { startTimer (250); }
        ~Heartbeat() override { stopTimer(); }
        void timerCallback() override {}
    } heartbeat;

    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    // As a host's message loop: between messages the thread sleeps in the event loop's wait.
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void EditorMessageThreadPerSecond (benchmark::State& state)
{
    BenchDesktop::start();
    const double zoom = (double) state.range (0) / 100.0;

    const TestSupport::ScopedSettingsRoot settingsRoot ("zep2-editor-bench");
    {
        ZEP2AudioProcessor processor;
        processor.getPluginProperties()->getPropertiesFile().setValue (ZaVoz::ZNAudioProcessorStateKeys::scaleFactor.toString(), zoom);
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);

        std::unique_ptr<juce::AudioProcessorEditor> editor;

        if (zoom > 0.0)
        {
            editor.reset (processor.createEditor());
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        std::atomic<bool> running { true };
        std::thread audio ([&] {
            juce::Thread::setCurrentThreadName ("bench audio");   // told apart from the message thread in profiles
            constexpr int block = 512;
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;

            for (std::int64_t position = 0; running; position += block)
            {
                TestSupport::fillEditorSignal (buffer, position);

                {
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }

                std::this_thread::sleep_for (std::chrono::microseconds (10667));   // one block of audio
            }
        });

        editorBenchRunMessages (1.0);   // the zoom is applied, the window painted once

        double cpuSeconds = 0.0, wallSeconds = 0.0;

        for (auto _ : state)
        {
            const double cpuStart = editorBenchThreadSeconds();
            const double wallStart = juce::Time::getMillisecondCounterHiRes();
            editorBenchRunMessages (1.0);
            const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
            cpuSeconds += editorBenchThreadSeconds() - cpuStart;
            wallSeconds += wall;
            state.SetIterationTime (wall);
        }

        state.counters["cpu_percent"] = 100.0 * cpuSeconds / wallSeconds;
        state.counters["window_width"] = editor != nullptr ? editor->getWidth() : 0;

        running = false;
        audio.join();
        editor.reset();
    }
}
BENCHMARK (EditorMessageThreadPerSecond)->Arg (0)->Arg (100)->Arg (150)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
