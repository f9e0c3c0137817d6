/*
 * Builds the preset page from two components. The inner panel owns the preset box and paints a
 * translucent skinned backdrop. The outer page sizes and places that panel, and it closes itself
 * when a click lands outside the panel.
 */
#include "ui/presets/PresetTreeContainer.h"

#include "ui/skins/LabColour.h"
#include "ui/skins/SkinColourIds.h"

namespace ZaVoz
{
PresetTreeContainerInside::PresetTreeContainerInside (ZNAudioProcessor& processor)
    : presetBox (processor),
      background (SkinColourIds::FlatDesign_Default_Background)
{
    addAndMakeVisible (presetBox);
}

PresetTreeContainerInside::~PresetTreeContainerInside() = default;

void PresetTreeContainerInside::paint (juce::Graphics& g)
{
    // The skin colour is read on every paint, so a skin change shows at the next repaint.
    const auto colour = background.getColour();
    g.fillAll (colour.withAlpha (0.9f));
    // The outline uses the colour that contrasts with the unfaded background, so it stays readable
    // on light and dark skins.
    g.setColour (contrastingTextColour (colour));
    g.drawRect (getLocalBounds(), 1);
}

void PresetTreeContainerInside::resized()
{
    // This leaves a 10 px margin on each side.
    presetBox.setBounds (10, 10, getWidth() - 20, getHeight() - 20);
}

//==================================================================================================
PresetTreeContainer::PresetTreeContainer (ComponentSwitcher& s, ZNAudioProcessor& processor)
    : switcher (s), inside (processor)
{
    addAndMakeVisible (inside);
}

PresetTreeContainer::~PresetTreeContainer() = default;

void PresetTreeContainer::resized()
{
    const int w = getWidth(), h = getHeight();
    // Example: W = 1000 gives p = 500 at x = 495. W = 300 gives p = 200 at x = 95. W = 220 gives
    // max 200, capped at W - 40 = 180, at x = 35.
    const int panelWidth = juce::jmin (juce::jmax (200, w / 2), w - 40);
    inside.setBounds (w - panelWidth - 5, 40, panelWidth, h - 60);
}

void PresetTreeContainer::mouseDown (const juce::MouseEvent&)
{
    switcher.togglePage (this);
}
} // namespace ZaVoz
