/*
 * Keeps a widget's colour in step with one skin id. Each constructor registers the object on the
 * database's reference broadcaster and the destructor unregisters it. Every change message
 * re-reads the colour through the member database.
 */
#include "ui/skins/SkinColourReference.h"

namespace ZaVoz
{
SkinColourReference::SkinColourReference (const juce::Identifier& id, juce::Colour fallback)
    : colourId (id), colour (fallback)
{
    colour = skinDb->getColour (colourId, fallback);
    skinDb->getColourReferenceBroadcaster().addChangeListener (this);
}

SkinColourReference::SkinColourReference (const juce::Identifier& id)
    : SkinColourReference (id, juce::Colour (0xffd3d3d3))
{
}

SkinColourReference::SkinColourReference (const SkinColourReference& other)
    : juce::ChangeListener(), colourId (other.colourId), colour (other.colour)
{
    skinDb->getColourReferenceBroadcaster().addChangeListener (this);
}

// No registration here: this object has listened since its own construction.
SkinColourReference& SkinColourReference::operator= (const SkinColourReference& other)
{
    colourId = other.colourId;
    colour = other.colour;
    return *this;
}

SkinColourReference::~SkinColourReference()
{
    skinDb->getColourReferenceBroadcaster().removeChangeListener (this);
}

void SkinColourReference::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The current colour is the fallback, so an id that is not registered keeps the colour it
    // showed last rather than returning to the constructor's fallback.
    colour = skinDb->getColour (colourId, colour);
}
} // namespace ZaVoz
