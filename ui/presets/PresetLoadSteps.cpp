/*
 * Splits a preset load between the message thread and a loader thread. startLoad runs on the
 * message thread and hands the file path to runLoad on the loader thread. runLoad reports back
 * through a posted command and the overlay's asynchronous update. The pendingFadeIns counter pairs
 * each fade-out with exactly one later fade-in.
 */
#include "ui/presets/PresetLoadSteps.h"

namespace ZaVoz
{
void PresetLoadSteps::startLoad (ZNAudioProcessor& processor, const juce::File& file, const juce::String& extension,
                                 WaitComponent& overlay, LockedString& pendingPath, int& pendingFadeIns,
                                 juce::Thread& loader)
{
    // The size check matters: a non-empty file with the default name goes down the normal threaded
    // path and is loaded like any other preset.
    if (file.getFileName() == "Default." + extension && file.getSize() == 0)
    {
        processor.restoreDefaultState();
        return;
    }

    overlay.show();

    if (processor.fadesOnPresetLoad())
    {
        processor.fadeOutAndWait (fadeOutSeconds);
        // The count rises only when a fade-out really ran, so a later fadeInAfterLoad at zero does
        // nothing.
        ++pendingFadeIns;
    }

    // The path must be stored before the thread starts, because runLoad reads it only from
    // pendingPath.
    pendingPath.set (file.getFullPathName());
    loader.startThread();
}

void PresetLoadSteps::runLoad (ZNAudioProcessor& processor, const LockedString& pendingPath, juce::Component& owner,
                               WaitComponent& overlay)
{
    // Off the message thread: no component is touched here; the results go back as messages.
    processor.loadPresetFile (juce::File (pendingPath.get()));
    owner.postCommandMessage (loadedCommand);
    overlay.triggerAsyncUpdate();
}

void PresetLoadSteps::fadeInAfterLoad (ZNAudioProcessor* processor, int& pendingFadeIns)
{
    if (pendingFadeIns <= 0)
        return;

    --pendingFadeIns;

    if (processor != nullptr)
        processor->fadeInAndWait (fadeInSeconds);
}

void PresetLoadSteps::queueOwedFadeIn (ZNAudioProcessor* processor, int pendingFadeIns)
{
    // A single fade job from 0 to 1 is queued, even when several fade-ins are owed.
    if (pendingFadeIns > 0 && processor != nullptr)
        processor->addFadeLevelJob (0.0f, fadeInSeconds, 1.0f);
}
} // namespace ZaVoz
