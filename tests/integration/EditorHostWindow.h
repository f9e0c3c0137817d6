#pragma once

// The test hosts' window: a desktop window that holds a plug-in's editor and follows its size,
// as a host's plug-in window does.

#include <juce_audio_processors/juce_audio_processors.h>

namespace Integration
{
class EditorHostWindow : public juce::Component
{
public:
    explicit EditorHostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (juce::jmax (1, editor.getWidth()), juce::jmax (1, editor.getHeight()));
        setTopLeftPosition (40, 40);
        addToDesktop (0);
        setVisible (true);
    }

    ~EditorHostWindow() override { removeChildComponent (&editor); }

    void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight()); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

private:
    juce::AudioProcessorEditor& editor;
};
} // namespace Integration
