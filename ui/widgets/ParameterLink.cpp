/*
 * Couples two host parameters so that moving one moves the other by the same amount, or by the
 * opposite amount. ParameterLink stores each parameter's value from its last check.
 * applyLinkedChange compares the current values with these, writes the follower, and then stores
 * the values again, so it must run after each possible change. All writes go through the
 * processor's timed gesture and are clamped to 0..1. Each mode change broadcasts a change message.
 * The switch button listens for it, offers the allowed modes in a popup menu, and draws a chain
 * icon that is dimmed when no link is set.
 */
#include "ui/widgets/ParameterLink.h"

#include "processor/ZNAudioProcessor.h"
#include "ui/widgets/Buttons.h"

namespace ZaVoz
{
ParameterLink::ParameterLink (ZNAudioProcessor& p, juce::AudioProcessorParameter& a, juce::AudioProcessorParameter& b,
                              bool linkedAllowed, bool inverseAllowed)
    : processor (p), parameterA (a), parameterB (b), allowLinked (linkedAllowed), allowInverse (inverseAllowed)
{
    // The first check then sees no movement.
    captureStartValues();
}

void ParameterLink::captureStartValues()
{
    startValueA = parameterA.getValue();
    startValueB = parameterB.getValue();
}

void ParameterLink::applyLinkedChange()
{
    if (mode == linked || mode == inverselyProportional)
    {
        const bool inverse = mode == inverselyProportional;

        // B moved: A follows.
        if (parameterA.getValue() == startValueA && parameterB.getValue() != startValueB)
        {
            const auto delta = parameterB.getValue() - startValueB;
            // Example: startA 0.5, startB 0.3, B now 0.4, so delta is 0.1. A becomes 0.6 in linked
            // mode and 0.4 in inverse mode.
            writeInTimedGesture (parameterA, inverse ? startValueA - delta : startValueA + delta);
        }

        // A moved: B follows (read again, so that a change just made above does not echo back).
        if (parameterA.getValue() != startValueA && parameterB.getValue() == startValueB)
        {
            const auto delta = parameterA.getValue() - startValueA;
            writeInTimedGesture (parameterB, inverse ? startValueB - delta : startValueB + delta);
        }
    }

    // This runs in every mode and every case. When both parameters moved since the last check,
    // neither branch fires and the new values simply become the new base.
    captureStartValues();
}

void ParameterLink::setMode (int newMode)
{
    // A mode out of range or equal to the current one is ignored and sends no change message.
    if (newMode < noLink || newMode > inverselyProportional || newMode == mode)
        return;

    mode = newMode;
    sendChangeMessage();
}

juce::String ParameterLink::getModeText (int forMode) const
{
    // Each name is cut to 20 characters.
    const auto names = [this] { return parameterA.getName (20) + "/" + parameterB.getName (20); };

    switch (forMode)
    {
        case noLink: return "No Link";
        case linked: return names() + " link";
        case inverselyProportional: return names() + " inversely proportional";
        default: return {};
    }
}

void ParameterLink::setLinkedValueA (float value)
{
    writeInTimedGesture (parameterA, value);
}

void ParameterLink::setLinkedValueB (float value)
{
    writeInTimedGesture (parameterB, value);
}

void ParameterLink::writeInTimedGesture (juce::AudioProcessorParameter& parameter, float value)
{
    processor.beginTimedParameterGesture (parameter.getParameterIndex());
    // The value is clamped to the normalised range, so startA 0.95 plus delta 0.1 is written as
    // 1.0.
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

//==============================================================================
namespace
{
// Two interlocking rounded links, drawn in black so that paint() can recolour them.
std::unique_ptr<juce::Drawable> parameterLinkMakeChainIcon()
{
    juce::Path chain;
    chain.addRoundedRectangle (0.0f, 6.0f, 14.0f, 8.0f, 4.0f);
    // The two 14 x 8 links overlap between x 10 and 14. The fill is empty, so only the 2-pixel
    // stroke shows.
    chain.addRoundedRectangle (10.0f, 6.0f, 14.0f, 8.0f, 4.0f);

    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (chain);
    icon->setFill (juce::FillType());
    icon->setStrokeFill (juce::Colours::black);
    icon->setStrokeType (juce::PathStrokeType (2.0f));
    return icon;
}
} // namespace

AudioProcessorParameterLinkSwitchButton::AudioProcessorParameterLinkSwitchButton (ParameterLink& l,
                                                                                  const SkinColourReference& c)
    : link (l), colour (c), icon (parameterLinkMakeChainIcon())
{
    // The listener added here is removed in the destructor.
    link.addChangeListener (this);
}

AudioProcessorParameterLinkSwitchButton::~AudioProcessorParameterLinkSwitchButton()
{
    link.removeChangeListener (this);
}

void AudioProcessorParameterLinkSwitchButton::mouseDown (const juce::MouseEvent&)
{
    // Menus are placed on a display: without one there is nothing to show.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    const int current = link.getMode();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Menu item IDs are the mode values, so the chosen result goes straight to setMode. The
    // current mode's item is ticked.
    menu.addItem (ParameterLink::noLink, link.getModeText (ParameterLink::noLink), true, current == ParameterLink::noLink);
    if (link.allowsLinked())
        menu.addItem (ParameterLink::linked, link.getModeText (ParameterLink::linked), true, current == ParameterLink::linked);
    if (link.allowsInverse())
        menu.addItem (ParameterLink::inverselyProportional, link.getModeText (ParameterLink::inverselyProportional), true,
                      current == ParameterLink::inverselyProportional);

    // If the button is deleted while the menu is open, the callback does nothing.
    juce::Component::SafePointer<AudioProcessorParameterLinkSwitchButton> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe] (int result)
                        {
                            if (safe != nullptr)
                                safe->modeMenuItemChosen (result);
                        });
}

void AudioProcessorParameterLinkSwitchButton::modeMenuItemChosen (int result)
{
    // JUCE reports a dismissed menu as 0. Results outside the mode range do not change the mode.
    if (result >= ParameterLink::noLink && result <= ParameterLink::inverselyProportional)
        link.setMode (result);
    if (result > 0)
        repaint();
}

void AudioProcessorParameterLinkSwitchButton::paint (juce::Graphics& g)
{
    auto drawing = colour.getColour();
    // With no link set, the icon is drawn at 40% alpha.
    if (link.getMode() == ParameterLink::noLink)
        drawing = drawing.withAlpha (0.4f);

    ButtonLook::updateSymbolCopy (icon.get(), colouredIcon, lastColour, drawing);
    // The recoloured copy is scaled to fit the bounds and centred, keeping its proportions.
    colouredIcon->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void AudioProcessorParameterLinkSwitchButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Mode changes from anywhere, including setMode after a menu choice, repaint the icon.
    repaint();
}
} // namespace ZaVoz
