// Services the processor keeps for the editor: message lists, active preset, view flags, aux
// send activation, timed parameter gestures, the OpenGL preference, version text.

#include "processor/ZNAudioProcessor.h"

#include <algorithm>

#include "processor/PluginProperties.h"
#include "processor/StoredNumbers.h"
#include "processor/ZNAudioProcessorStateKeys.h"

namespace ZaVoz
{
using Keys = ZNAudioProcessorStateKeys;

//==============================================================================
void ZNAudioProcessor::postMessage (const juce::String& text)
{
    {
        // messageLock guards both message lists; the change broadcast is sent only after the lock
        // is released.
        const juce::ScopedLock sl (messageLock);
        messages.add (text);
    }

    messagesBroadcaster.sendChangeMessage();
}

juce::StringArray ZNAudioProcessor::takeMessages()
{
    // The swap hands over every pending message and leaves the list empty in one locked step, so a
    // message posted meanwhile lands either in this batch or the next, never in neither.
    const juce::ScopedLock sl (messageLock);
    juce::StringArray taken;
    taken.swapWith (messages);
    return taken;
}

void ZNAudioProcessor::postAdHocMessage (const juce::String& text)
{
    // Empty text is dropped, so an empty result from popAdHocMessage always means the queue was
    // empty.
    if (text.isEmpty())
        return;

    {
        const juce::ScopedLock sl (messageLock);
        adHocMessages.add (text);
    }

    adHocMessagesBroadcaster.sendChangeMessage();
}

juce::String ZNAudioProcessor::popAdHocMessage()
{
    const juce::ScopedLock sl (messageLock);

    if (adHocMessages.isEmpty())
        return {};

    // Ad-hoc messages are handed out one per call, oldest first.
    auto oldest = adHocMessages[0];
    adHocMessages.remove (0);
    return oldest;
}

//==============================================================================
juce::String ZNAudioProcessor::getActivePreset() const
{
    const juce::ScopedLock sl (stateLock);
    return permanentData.getProperty (Keys::activePreset, juce::String()).toString();
}

void ZNAudioProcessor::setActivePreset (const juce::String& name)
{
    const juce::ScopedLock sl (stateLock);
    // A missing property gives nullptr, so the first call stores and broadcasts even when name is
    // empty; later calls with the same name change nothing and stay silent.
    const auto* stored = permanentData.getPropertyPointer (Keys::activePreset);

    if (stored != nullptr && stored->toString() == name)
        return;

    permanentData.setProperty (Keys::activePreset, name, nullptr);
    activePresetBroadcaster.sendChangeMessage();
}

bool ZNAudioProcessor::getViewFlag (const juce::Identifier& flag) const
{
    const juce::ScopedLock sl (stateLock);
    // A flag that was never stored reads as false.
    return StoredNumbers::toBool (permanentData.getProperty (flag, false));
}

void ZNAudioProcessor::setViewFlag (const juce::Identifier& flag, bool value)
{
    const juce::ScopedLock sl (stateLock);
    // No broadcast here; the four public setters send viewFlagsBroadcaster's change message
    // themselves after storing.
    permanentData.setProperty (flag, value, nullptr);
}

bool ZNAudioProcessor::isTopBarVisible() const    { return getViewFlag (Keys::topBarVisible); }
bool ZNAudioProcessor::isLeftBarVisible() const   { return getViewFlag (Keys::leftBarVisible); }
bool ZNAudioProcessor::isRightBarVisible() const  { return getViewFlag (Keys::rightBarVisible); }
bool ZNAudioProcessor::isBottomBarVisible() const { return getViewFlag (Keys::bottomBarVisible); }

void ZNAudioProcessor::setTopBarVisible (bool visible)
{
    setViewFlag (Keys::topBarVisible, visible);
    viewFlagsBroadcaster.sendChangeMessage();
}

void ZNAudioProcessor::setLeftBarVisible (bool visible)
{
    setViewFlag (Keys::leftBarVisible, visible);
    viewFlagsBroadcaster.sendChangeMessage();
}

void ZNAudioProcessor::setRightBarVisible (bool visible)
{
    setViewFlag (Keys::rightBarVisible, visible);
    viewFlagsBroadcaster.sendChangeMessage();
}

void ZNAudioProcessor::setBottomBarVisible (bool visible)
{
    setViewFlag (Keys::bottomBarVisible, visible);
    viewFlagsBroadcaster.sendChangeMessage();
}

//==============================================================================
void ZNAudioProcessor::activateAuxSend (const juce::String& name)
{
    // The send pointers are copied under the callback lock and then used outside it, so createSend
    // and the rename do not run under that lock.
    AuxSend::Ptr active, kept;
    {
        const juce::ScopedLock cl (getCallbackLock());
        active = activeAuxSend;
        kept = keptAuxSend;
    }

    // A previously deactivated send is reused before any new send is made, and it becomes the
    // active one again.
    if (kept != nullptr)
    {
        // Renamed as given: only a new send has its name made unique.
        kept->setName (name);
        auxManager->refreshReceiverNames();
        exchangeAuxSends (kept, nullptr);
        auxManager->sendChangeMessage();
        return;
    }

    // Already active with nothing kept: the call does nothing, and name is ignored.
    if (active != nullptr)
        return;

    const auto shape = getAuxSendShape();

    // If createSend returns null, nothing is exchanged and no change message is sent.
    if (auto send = auxManager->createSend (name, shape.numChannels, shape.bufferSamples, shape.channelNames))
    {
        exchangeAuxSends (send, nullptr);
        auxManager->sendChangeMessage();
    }
}

void ZNAudioProcessor::deactivateAuxSend()
{
    {
        // Moving from activeAuxSend leaves it null, so a second deactivate keeps the same kept
        // send.
        const juce::ScopedLock cl (getCallbackLock());

        // With no active send the kept one stays: it still carries the name to reuse.
        if (activeAuxSend != nullptr)
            keptAuxSend = std::move (activeAuxSend);
    }

    auxManager->sendChangeMessage();
}

juce::String ZNAudioProcessor::getAuxSendName() const
{
    // References taken under the callback lock: a restore may be replacing (and releasing) the
    // sends on another thread.
    AuxSend::Ptr active, kept;
    {
        const juce::ScopedLock cl (getCallbackLock());
        active = activeAuxSend;
        kept = keptAuxSend;
    }

    if (active != nullptr)
        return active->getName();

    if (kept != nullptr)
        return kept->getName();

    return {};
}

//==============================================================================
void ZNAudioProcessor::beginTimedParameterGesture (int parameterIndex)
{
    // getParameters() returns a juce::Array, whose operator[] yields nullptr for an out-of-range
    // index, so such indexes are ignored.
    auto* parameter = getParameters()[parameterIndex];

    if (parameter == nullptr)
        return;

    const juce::ScopedLock sl (gestureLock);
    // Each listed entry keeps the gesture open for one more tick; the list is one FIFO shared by
    // all parameters.
    const auto count = (int) std::count (gestureList.begin(), gestureList.end(), parameterIndex);

    // While the index is listed the timed gesture is one holder of the parameter's gesture.
    if (count == 0)
        parameterGestures.open (parameterIndex);

    // The index is topped up to ten entries: with 3 already queued, 7 are added, and with 10 or
    // more none are. Repeated calls therefore extend the gesture without growing the list without
    // bound.
    for (int i = count; i < 10; ++i)
        gestureList.push_back (parameterIndex);

    if (! parameterChangeTimer.isTimerRunning())
        parameterChangeTimer.startTimer (100);
}

void ZNAudioProcessor::parameterGestureTick()
{
    const juce::ScopedLock sl (gestureLock);

    if (gestureList.empty())
    {
        parameterChangeTimer.stopTimer();
        return;
    }

    // Each tick removes exactly one entry from the front, whichever parameter it belongs to.
    const int index = gestureList.front();
    gestureList.erase (gestureList.begin());

    // Trims a list that has grown and then emptied: with capacity 40 and size 5, shrink_to_fit may
    // drop capacity toward 5, and reserve(16) then keeps at least 16 slots for the next burst.
    if (gestureList.size() < gestureList.capacity() / 2 && gestureList.capacity() > 16)
    {
        gestureList.shrink_to_fit();
        gestureList.reserve (16);
    }

    // The gesture is closed only once its last entry is gone, matching the single open made when
    // the count was zero.
    if (std::find (gestureList.begin(), gestureList.end(), index) == gestureList.end())
        parameterGestures.close (index);

    // The timer stops as soon as the list empties; the check at the top also stops it if a tick
    // finds nothing queued.
    if (gestureList.empty())
        parameterChangeTimer.stopTimer();
}

//==============================================================================
bool ZNAudioProcessor::isOpenGLEnabled()
{
    // Without plugin properties OpenGL reads as disabled.
    auto* properties = getPluginProperties();

    // The settings file is read as text through StoredNumbers: JUCE's reader wraps long digits.
    return properties != nullptr
        && StoredNumbers::toBool (properties->getPropertiesFile().getValue (Keys::openGLEnabled.toString()));
}

void ZNAudioProcessor::setOpenGLEnabled (bool enabled)
{
    auto* properties = getPluginProperties();

    // An unchanged value writes nothing, so neither a save nor a broadcast happens.
    if (properties == nullptr || enabled == isOpenGLEnabled())
        return;

    auto& file = properties->getPropertiesFile();
    file.setValue (Keys::openGLEnabled.toString(), enabled);
    // The file is saved at once, so the preference persists even if the host never saves state.
    file.save();
    openGLPreferenceBroadcaster.sendChangeMessage();
}

//==============================================================================
juce::String ZNAudioProcessor::getVersionDescription() const
{
    juce::String wrapper;

    // Unlisted wrapper types leave wrapper empty, so no format name appears in the text.
    switch (wrapperType)
    {
        case wrapperType_VST:         wrapper = " VST"; break;
        case wrapperType_VST3:        wrapper = " VST3"; break;
        case wrapperType_AudioUnit:   wrapper = " AU"; break;
        case wrapperType_AudioUnitv3: wrapper = " AU3"; break;
        case wrapperType_AAX:         wrapper = " AAX"; break;
        case wrapperType_Standalone:  wrapper = " StandAlone"; break;
        default:                      break;
    }

    // The JUCE version string is shortened by replacing "JUCE" with "J".
    return "v" + getVersionString() + " R" + wrapper + " 64 " + " plugin" + " "
         + juce::SystemStats::getJUCEVersion().replace ("JUCE", "J");
}
}
