#include "ui/skins/SkinnerWindow.h"

namespace ZaVoz
{
SkinnerWindow::SkinnerWindow (const SkinDescriptor& descriptor, const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xffd3d3d3), juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (false);
    setContentOwned (new SkinnerComponent (descriptor), true);
    setResizable (true, false);
    setResizeLimits (360, 300, 4096, 4096);
    // Centring asks for the main display, which a machine without a screen does not have.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

SkinnerWindow::~SkinnerWindow()
{
    clearContentComponent();
}

void SkinnerWindow::closeButtonPressed()
{
    // Nothing touches the window once the close button's click has been handled.
    delete this;
}
} // namespace ZaVoz
