#pragma once

#include "ui/skins/SkinDb.h"

namespace ZaVoz
{
/** A colour a widget keeps as a member that follows one skin colour id while skins change. It
    re-reads its colour on every change message of the skin database (delivered before the
    database's own listeners hear of the change) and never repaints anything itself.
    Message thread only: construction registers on a change broadcaster. */
class SkinColourReference : private juce::ChangeListener
{
public:
    /** Follows the id; the fallback shows while the id is not registered. */
    SkinColourReference (const juce::Identifier& colourId, juce::Colour fallback);
    /** The same with a light-grey fallback (0xffd3d3d3). */
    explicit SkinColourReference (const juce::Identifier& colourId);
    /** Takes the other's id and colour without a lookup. */
    SkinColourReference (const SkinColourReference& other);
    /** Follows the other's id from the next change on; shows its colour now. */
    SkinColourReference& operator= (const SkinColourReference& other);
    ~SkinColourReference() override;

    juce::Colour getColour() const noexcept { return colour; }
    operator juce::Colour() const noexcept { return colour; }
    const juce::Identifier& getColourId() const noexcept { return colourId; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Identifier colourId;  // the skin colour followed
    juce::Colour colour;        // its colour as of the last change message
    SkinDb skinDb;              // keeps the database alive while the reference exists
};
} // namespace ZaVoz
