/*
 * Checks SkinColourReference. A reference starts from a code default or a caller's fallback, and
 * it updates only when the database's change message arrives through the message loop. Copying or
 * assigning a reference takes the source's current colour at once, and a reference keeps the
 * shared SkinDb alive. The TestSupport helpers pump the message loop so that those messages can
 * arrive.
 */
#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/SkinColourReference.h"
#include "ui/skins/StandardSkin.h"

using namespace ZaVoz;
namespace Ids = ZaVoz::SkinColourIds;
using SkinTest::productDescriptor;

TEST (SkinColourReference, followsTheStandardSkinOnceTheChangeMessageArrives)
{
    // No SkinDb exists yet, so the reference shows the code default for this id.
    SkinColourReference green (Ids::FlatDesign_Level_Meter_Green);
    EXPECT_EQ (green.getColour().getARGB(), 0xff32cd32u); // code default: no processor yet

    SkinDb db;
    db->installStandardSkin (productDescriptor(), StandardSkin::getText());
    // The install changes the database at once, but the reference keeps its cached colour until
    // the asynchronous message is delivered.
    EXPECT_EQ (green.getColour().getARGB(), 0xff32cd32u); // not before the message
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return green.getColour().getARGB() == 0xff5fb2dfu; }));
}

TEST (SkinColourReference, copyShowsTheColourAtOnceAndFollowsTheSameId)
{
    SkinDb db;
    db->setColour (Ids::Diagram_Lines, juce::Colours::red);
    // Delivers the first change message before any reference exists.
    TestSupport::pumpMessages (20);

    SkinColourReference original (Ids::Diagram_Lines);
    // Change the colour without letting the message through: the copy must not look it up.
    db->setColour (Ids::Diagram_Lines, juce::Colours::blue);
    // The copy takes the original's cached red rather than reading blue from the database.
    SkinColourReference copy (original);
    EXPECT_EQ (copy.getColour(), juce::Colours::red);
    EXPECT_EQ (copy.getColourId(), Ids::Diagram_Lines);

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return copy.getColour() == juce::Colours::blue; }));
    EXPECT_EQ (original.getColour(), juce::Colours::blue);

    // Assignment: the other's colour now, its id from the next change on.
    SkinColourReference other (Ids::Diagram_Marker);
    // other now follows Diagram_Lines and takes blue at once; Diagram_Marker is no longer
    // followed.
    other = original;
    EXPECT_EQ (other.getColour(), juce::Colours::blue);
    db->setColour (Ids::Diagram_Lines, juce::Colours::green);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return other.getColour() == juce::Colours::green; }));
}

TEST (SkinColourReference, unregisteredIdKeepsItsFallbackThenItsLastColour)
{
    SkinColourReference plain (Ids::Plugin_Selector_Tabulator_Background);
    SkinColourReference orange (Ids::Plugin_Selector_Tabulator_Background, juce::Colours::orange);
    // This id is never registered, so without a fallback argument the reference keeps its own
    // default.
    EXPECT_EQ (plain.getColour().getARGB(), 0xffd3d3d3u);
    EXPECT_EQ (orange.getColour(), juce::Colours::orange);

    SkinDb db;
    db->setColour (Ids::Diagram_Lines, juce::Colours::red);
    TestSupport::pumpMessages (50);
    // A message for another id does not replace the fallback of an id that the database lacks.
    EXPECT_EQ (orange.getColour(), juce::Colours::orange);
}

TEST (SkinColourReference, referencesKeepTheDatabaseAlive)
{
    auto reference = std::make_unique<SkinColourReference> (Ids::Diagram_Lines);
    {
        SkinDb db;
        db->setColour (Ids::Diagram_Lines, juce::Colours::red);
    }
    // SkinDb acts as a handle to one shared database; the reference held it, so this handle reads
    // the red written through the first.
    SkinDb db; // the same database: the reference held it
    EXPECT_EQ (db->getColour (Ids::Diagram_Lines, {}), juce::Colours::red);

    reference.reset();
}
