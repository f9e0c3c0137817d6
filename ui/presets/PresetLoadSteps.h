#pragma once

#include "processor/Settings.h"
#include "processor/ZNAudioProcessor.h"
#include "ui/presets/WaitComponent.h"

namespace ZaVoz
{
/** The steps of a preset load on a "Preset setter" thread behind the wait overlay, with output
    fades, as the preset box and the preset tree both run it. The owner (a component that is also
    the thread) keeps the overlay, the pending path and pendingFadeIns (the fade-outs not yet
    answered by a fade-in; message thread only), and makes its own checks before startLoad. */
namespace PresetLoadSteps
{
/** Posted by the thread to its owner when a load has ended. */
constexpr int loadedCommand = 10001;
constexpr float fadeOutSeconds = 0.1f; // before a load, on the message thread
constexpr float fadeInSeconds = 0.3f;  // after it, on loadedCommand

/** Message thread. An empty "Default." + extension file restores the processor's defaults at
    once. Any other file: the overlay is shown, the output faded out (when the processor fades on
    preset loads; counted in pendingFadeIns) and the loader thread started on the file. */
void startLoad (ZNAudioProcessor& processor, const juce::File& file, const juce::String& extension,
                WaitComponent& overlay, LockedString& pendingPath, int& pendingFadeIns, juce::Thread& loader);

/** The thread body: loads the pending file, posts loadedCommand to owner and hides the overlay
    through its asynchronous update. It touches no component itself. */
void runLoad (ZNAudioProcessor& processor, const LockedString& pendingPath, juce::Component& owner,
              WaitComponent& overlay);

/** On loadedCommand: the fade-in owed by the load that ended, if one is owed. A processor that has
    gone (null) is owed nothing, but the fade-out still counts as answered. */
void fadeInAfterLoad (ZNAudioProcessor* processor, int& pendingFadeIns);

/** The owner's destructor, once its thread has ended: a fade-out whose fade-in has not run (its
    loadedCommand will now never be delivered) is answered by a queued fade-in, so that the output
    never stays silent. Nothing for a processor that has gone (null). */
void queueOwedFadeIn (ZNAudioProcessor* processor, int pendingFadeIns);
} // namespace PresetLoadSteps
} // namespace ZaVoz
