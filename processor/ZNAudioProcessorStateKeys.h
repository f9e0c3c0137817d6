#pragma once

#include <juce_core/juce_core.h>

namespace ZaVoz
{
/** The keys of the processor's state block, made once when the module loads. */
struct ZNAudioProcessorStateKeys
{
    static const juce::Identifier data;                 // root of a state block ("Data")
    static const juce::Identifier processorData;        // "ZNAudioProcessorData"
    static const juce::Identifier permanentData;        // "PermanentData"
    static const juce::Identifier parameters;           // "Parameters"
    static const juce::Identifier activeAudioChannels;
    static const juce::Identifier activePreset;
    static const juce::Identifier activePresetModified;
    static const juce::Identifier auxSendState;         // "AuxSendState"
    static const juce::Identifier auxSendIsActive;      // "AuxSendIsActive"
    static const juce::Identifier topBarVisible, leftBarVisible, rightBarVisible, bottomBarVisible;
    static const juce::Identifier factoryPresetHash;    // key in the settings file

    // Keys of the per-user settings file kept for the editor.
    static const juce::Identifier openGLEnabled;          // "OpenGLEnabled": the OpenGL preference, default false
    static const juce::Identifier openGLShutdownProperly; // "openGLShutdownProperly": empty while an editor is open
    static const juce::Identifier scaleFactor;            // "ScaleFactor": the editor's scale factor

    // Keys of the preset-independent state: the editor size.
    static const juce::Identifier guiWidth;               // "GuiWidth"
    static const juce::Identifier guiHeight;              // "GuiHeight"
};
}
