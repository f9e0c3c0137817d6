/*
 * Paints the about page and routes its clicks. The constructor registers the box as listener of
 * both buttons, and the destructor removes it again. paint fills a gradient, fits the title into
 * the top third and draws the text block below it; resized places the two buttons in the lower
 * part of the box. An update click keeps the check it starts in updateCheck.
 */
#include "ui/editor/AboutBox.h"

#include "processor/ZNAudioProcessor.h"
#include "ui/widgets/ComponentSwitcher.h"

namespace ZaVoz
{
AboutBox::AboutBox (ComponentSwitcher* s, juce::Drawable* title, ZNAudioProcessor* p, StandardBasicGuiElements* f)
    : switcher (s), titleDrawable (title), processor (p), frame (f)
{
    // Neither button takes keyboard focus, so clicking one leaves the focus where it was.
    for (auto* button : { &updateButton, &webButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->addListener (this);
        addAndMakeVisible (*button);
    }
}

AboutBox::~AboutBox()
{
    updateButton.removeListener (this);
    webButton.removeListener (this);
}

juce::String AboutBox::getText() const
{
    if (processor == nullptr)
        return {};

    return processor->getVersionDescription() + "\n" + "by Velmora" + "\n\n" + processor->getAboutText();
}

void AboutBox::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;

    const auto w = getWidth(), h = getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (gradientTopArgb), 0.0f, 0.0f,
                                             juce::Colour (gradientBottomArgb), 0.0f, (float) h, false));
    g.fillAll();
    g.drawRect (getLocalBounds(), 1);

    if (titleDrawable != nullptr)
        titleDrawable->drawWithin (g, { (float) w * 0.125f, 0.0f, (float) w - (float) w * 0.25f, (float) (h / 3) },
                                   juce::RectanglePlacement::centred, 1.0f);

    // The text area is what remains after a third and a quarter of the height. With h = 320 that
    // is 320 - 106 - 80 = 134 pixels, a font of 13.4 and a top at y = 80.
    const int textHeight = h - h / 3 - h / 4;
    g.setColour (juce::Colours::white);
    g.setFont ((float) textHeight / 10.0f);
    const auto text = getText();
    // The line limit is the text's own line count, and a horizontal scale of 1.0 stops the text
    // from being squeezed narrower.
    g.drawFittedText (text, 0, h / 4, w, textHeight, juce::Justification::centred,
                      juce::StringArray::fromLines (text).size(), 1.0f);
}

void AboutBox::resized()
{
    const auto w = getWidth(), h = getHeight();
    // With h = 320 the buttons sit at y = 230 and y = 270, each 30 pixels high and half the width,
    // centred.
    updateButton.setBounds (w / 4, h * 23 / 32, w / 2, (h / 32) * 3);
    webButton.setBounds (w / 4, h * 27 / 32, w / 2, (h / 32) * 3);
}

void AboutBox::mouseDown (const juce::MouseEvent&)
{
    if (switcher != nullptr)
        switcher->togglePage (this);
}

void AboutBox::buttonClicked (juce::Button* button)
{
    if (button == &updateButton)
    {
        // A click while the last check is still running does nothing.
        if (processor == nullptr || (updateCheck != nullptr && ! updateCheck->isFinished()))
            return;

        const UpdateCheckInfo info (processor->getPluginIdentifier().toString(), processor->getVersionString(), {});
        // The previous, finished check is destroyed before the new one replaces it.
        updateCheck.reset();
        updateCheck = info.checkForUpdates (connections, this);
    }
    else if (button == &webButton)
    {
        connections.openIfAllowed (juce::URL (MakerAddresses::webSite));
    }
}
} // namespace ZaVoz
