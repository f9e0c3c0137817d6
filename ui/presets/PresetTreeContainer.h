#pragma once

#include "ui/presets/PluginPresetBox.h"
#include "ui/widgets/ComponentSwitcher.h"

namespace ZaVoz
{
/** The panel that holds the preset box: a skinned background ("FlatDesign__Default_Background"
    at 90 % opacity) with a thin outline in its contrasting text colour. Message thread. */
class PresetTreeContainerInside : public juce::Component
{
public:
    /** Builds the preset box on the processor (which must outlive the panel). */
    explicit PresetTreeContainerInside (ZNAudioProcessor& processor);
    ~PresetTreeContainerInside() override;

    void paint (juce::Graphics& g) override;
    /** The preset box at (10, 10, W - 20, H - 20). */
    void resized() override;

    PluginPresetBox& getPresetBox() noexcept { return presetBox; }

private:
    PluginPresetBox presetBox;
    SkinColourReference background; // "FlatDesign__Default_Background"

    JUCE_DECLARE_NON_COPYABLE (PresetTreeContainerInside)
};

//==================================================================================================
/** The editor frame's preset page: a transparent page of the frame's ComponentSwitcher that
    covers the editor and holds the preset panel at its right edge. A click beside the panel
    closes the page. Message thread. */
class PresetTreeContainer : public juce::Component
{
public:
    /** The switcher is the frame's (not owned, it must outlive the page); the processor is handed
        to the preset box. */
    PresetTreeContainer (ComponentSwitcher& switcher, ZNAudioProcessor& processor);
    ~PresetTreeContainer() override;

    /** Panel width p = min (max (200, W / 2), W - 40), placed at (W - p - 5, 40, p, H - 60). */
    void resized() override;

    /** A click on the page itself (beside the panel): toggles this page, which closes it. */
    void mouseDown (const juce::MouseEvent& e) override;

    PresetTreeContainerInside& getInside() noexcept { return inside; }
    PluginPresetBox& getPresetBox() noexcept { return inside.getPresetBox(); }

private:
    ComponentSwitcher& switcher;
    PresetTreeContainerInside inside;

    JUCE_DECLARE_NON_COPYABLE (PresetTreeContainer)
};
} // namespace ZaVoz
