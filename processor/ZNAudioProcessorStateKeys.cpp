/*
 * Defines the identifiers the header declares, each once per module load, so every reader and
 * writer compares the same key objects. The quoted spellings are what state blocks and the
 * settings file actually contain: "Data" is the root type that parseStateBlock requires, and
 * renaming any key makes existing blocks or settings read as if the value were absent.
 */
#include "processor/ZNAudioProcessorStateKeys.h"

namespace ZaVoz
{
const juce::Identifier ZNAudioProcessorStateKeys::data ("Data");
const juce::Identifier ZNAudioProcessorStateKeys::processorData ("ZNAudioProcessorData");
const juce::Identifier ZNAudioProcessorStateKeys::permanentData ("PermanentData");
const juce::Identifier ZNAudioProcessorStateKeys::parameters ("Parameters");
const juce::Identifier ZNAudioProcessorStateKeys::activeAudioChannels ("activeAudioChannels");
const juce::Identifier ZNAudioProcessorStateKeys::activePreset ("activePreset");
const juce::Identifier ZNAudioProcessorStateKeys::activePresetModified ("activePresetModified");
const juce::Identifier ZNAudioProcessorStateKeys::auxSendState ("AuxSendState");
const juce::Identifier ZNAudioProcessorStateKeys::auxSendIsActive ("AuxSendIsActive");
const juce::Identifier ZNAudioProcessorStateKeys::topBarVisible ("topBarVisible");
const juce::Identifier ZNAudioProcessorStateKeys::leftBarVisible ("leftBarVisible");
const juce::Identifier ZNAudioProcessorStateKeys::rightBarVisible ("rightBarVisible");
const juce::Identifier ZNAudioProcessorStateKeys::bottomBarVisible ("bottomBarVisible");
// Kept in the settings file, not the state block; a new spelling makes every install look changed
// once, so the factory presets are cleared and reinstalled.
const juce::Identifier ZNAudioProcessorStateKeys::factoryPresetHash ("FactoryPresetHash");
const juce::Identifier ZNAudioProcessorStateKeys::openGLEnabled ("OpenGLEnabled");
const juce::Identifier ZNAudioProcessorStateKeys::openGLShutdownProperly ("openGLShutdownProperly");
const juce::Identifier ZNAudioProcessorStateKeys::scaleFactor ("ScaleFactor");
const juce::Identifier ZNAudioProcessorStateKeys::guiWidth ("GuiWidth");
const juce::Identifier ZNAudioProcessorStateKeys::guiHeight ("GuiHeight");
}
