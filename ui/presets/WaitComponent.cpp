/*
 * A spinner overlay that is shown on the message thread and hidden through AsyncUpdater, so the
 * loader thread can end it. Its colour follows the skin through a change listener.
 */
#include "ui/presets/WaitComponent.h"

#include "ui/skins/SkinColourIds.h"

namespace ZaVoz
{
WaitComponent::WaitComponent()
{
    setVisible (false);
    addAndMakeVisible (spinner);
    // The spinner's button background is fully transparent, so only the symbol shows.
    spinner.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));

    // Runs once now, then on every skin change.
    skinListener.addCallback (&skinDb.get(), [this] { applySkinColour(); });
}

WaitComponent::~WaitComponent()
{
    // Both steps stop callbacks into this object after it starts to go: a queued hide, and the
    // skin callback that captures this.
    cancelPendingUpdate();
    skinListener.clear();
}

void WaitComponent::applySkinColour()
{
    spinner.setColour (juce::TextButton::textColourOffId,
                       skinDb->getColour (SkinColourIds::FlatDesign_Text, juce::Colours::black));
}

void WaitComponent::show()
{
    setVisible (true);
    spinner.setSpinning (true);
}

void WaitComponent::handleAsyncUpdate()
{
    // The spinner is stopped before the overlay is hidden, so no spinning state carries over to
    // the next show.
    spinner.setSpinning (false);
    setVisible (false);
}

void WaitComponent::resized()
{
    spinner.setBounds (getWidth() / 2 - spinnerSize / 2, getHeight() / 2 - spinnerSize / 2, spinnerSize, spinnerSize);
}
} // namespace ZaVoz
