/*
 * Exercises the skin database behind SkinDb: registered entries and their defaults, user colours,
 * skin trees, change messages, per-product preset stores, and appearance saved to and loaded from
 * a properties file. constructProcessor mirrors a processor's start-up order: standard skin,
 * factory skins, stored appearance, then a reset of the product's user colours. So after it, only
 * presets survive from the stored appearance, not its colours or selection. Expected values come
 * from DefaultColourTable and StandardSkinTable rows, and the message loop is pumped so that
 * asynchronous change messages arrive.
 */
#include <gtest/gtest.h>

#include "processor/PluginProperties.h"
#include "tests/support/MessageLoop.h"
#include "tests/ui/skins/DefaultColourTable.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "tests/ui/skins/StandardSkinTable.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/SkinDb.h"
#include "ui/skins/StandardSkin.h"

using namespace ZaVoz;
namespace Ids = ZaVoz::SkinColourIds;
using SkinTest::productDescriptor;

namespace
{
/** What a product processor does with the skin when it is constructed. */
void constructProcessor (SkinDb& db, juce::PropertySet* properties,
                         const juce::StringArray& factorySkinNames = {})
{
    const auto descriptor = productDescriptor();
    // The standard skin goes in first as defaults, so factory skins and the stored appearance
    // build on it.
    db->installStandardSkin (descriptor, StandardSkin::getText());
    for (auto& name : factorySkinNames)
        db->addFactorySkin (descriptor, name, StandardSkin::getText());
    // A null PropertySet skips the stored appearance entirely.
    if (properties != nullptr)
        db->loadAppearance (descriptor, *properties);
    // The reset runs last, so user colours and the selection restored from the appearance are
    // cleared again, as the round-trip test below checks.
    db->resetToDefaultColours (descriptor);
}

// Linear search by id text; returns nullptr when no entry has that id.
const SkinColourEntry* entryFor (SkinDb& db, const juce::String& id)
{
    for (auto* e : db->getColourEntries())
        if (e->id.toString() == id)
            return e;
    return nullptr;
}

// Builds one <c> colour node; an empty id or a void var leaves that property out, so tests can
// model nodes with missing fields.
juce::ValueTree colourChild (const juce::String& id, const juce::var& colour, const juce::var& initialised,
                             const juce::var& group)
{
    juce::ValueTree c ("c");
    if (id.isNotEmpty())
        c.setProperty ("id", id, nullptr);
    if (! colour.isVoid())
        c.setProperty ("colour", colour, nullptr);
    if (! initialised.isVoid())
        c.setProperty ("colourInitialized", initialised, nullptr);
    if (! group.isVoid())
        c.setProperty ("group", group, nullptr);
    return c;
}

// Wraps the nodes as Skin > Colours, the shape applySkinTree and the preset store read.
juce::ValueTree skinOf (std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree colours ("Colours");
    for (auto& c : children)
        colours.appendChild (c, nullptr);
    juce::ValueTree skin ("Skin");
    skin.appendChild (colours, nullptr);
    return skin;
}

// Names in store order, so tests compare order as well as content.
juce::StringArray presetNames (SkinPresetStore& store)
{
    juce::StringArray names;
    for (int i = 0; i < store.getNumPresets(); ++i)
        names.add (store.getPresetName (i));
    return names;
}

/** A settings file in a temporary folder, as the product keeps it (XML, saved on deletion). */
struct TemporaryProperties
{
    // The temporary path is used as a folder: the constructor creates it and the destructor
    // deletes it with everything inside.
    juce::TemporaryFile folder;
    juce::File file;

    TemporaryProperties()
        : file (folder.getFile().getChildFile ("test.settings"))
    {
        folder.getFile().createDirectory();
    }

    ~TemporaryProperties() { folder.getFile().deleteRecursively(); }

    std::unique_ptr<juce::PropertiesFile> open() const
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.ignoreCaseOfKeyNames = true;
        // A negative delay means nothing is saved on a timer; the file is written when the
        // PropertiesFile is deleted.
        options.millisecondsBeforeSaving = -1;
        return std::make_unique<juce::PropertiesFile> (file, options);
    }
};

// Counts change callbacks and can record their order through onChange.
struct ChangeCounter : juce::ChangeListener
{
    std::function<void()> onChange;
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++count;
        if (onChange)
            onChange();
    }
};
} // namespace

TEST (SkinDb, newDatabaseRegistersEveryColourWithItsCodeDefaultInOrder)
{
    SkinDb db;
    const auto& entries = db->getColourEntries();
    // Creating the database registers exactly the table's rows.
    ASSERT_EQ (entries.size(), (int) std::size (DefaultColourTable::rows));

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& expected = DefaultColourTable::rows[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (entries[i]->id.toString(), expected.id);
        EXPECT_EQ (entries[i]->group.toString(), expected.group);
        EXPECT_EQ (entries[i]->defaultColour.getARGB(), expected.argb);
        // Fresh entries hold only defaults; colourInitialized is what marks a user colour.
        EXPECT_FALSE (entries[i]->colourInitialized);
        // With no user colour getColour gives the default, never the orange fallback.
        EXPECT_EQ (db->getColour (entries[i]->id, juce::Colours::orange).getARGB(), expected.argb);
    }

    // Never registered: the caller's fallback, and looking does not create an entry.
    for (const auto& id : { Ids::Plugin_Selector_Tabulator_Background, juce::Identifier ("No_Such_Colour") })
    {
        EXPECT_EQ (db->getColour (id, juce::Colours::orange), juce::Colours::orange);
        // The failed lookup left no entry behind.
        EXPECT_FALSE (db->hasColour (id));
    }
}

TEST (SkinDb, processorConstructionShowsTheStandardSkinWithoutUserColours)
{
    SkinDb db;
    constructProcessor (db, nullptr);

    std::map<juce::String, juce::uint32> standard;
    for (const auto& row : StandardSkinTable::rows)
        standard[row.id] = row.argb;

    for (const auto& row : DefaultColourTable::rows)
    {
        SCOPED_TRACE (row.id);
        const auto* entry = entryFor (db, row.id);
        ASSERT_NE (entry, nullptr);
        const auto it = standard.find (row.id);
        // The standard skin replaces only the ids it lists; all other ids keep the code default.
        EXPECT_EQ (entry->getEffectiveColour().getARGB(), it != standard.end() ? it->second : row.argb);
        EXPECT_EQ (entry->group.toString(), row.group);
        // The text marks two colours as initialised; installed as defaults that is ignored.
        EXPECT_FALSE (entry->colourInitialized);
    }

    // With no factory names and no properties, the store stays empty.
    EXPECT_EQ (db->getPresetStore (productDescriptor()).getNumPresets(), 0);
}

TEST (SkinDb, resetToDefaultColoursClearsUserColoursOfTheProductGroupsOnly)
{
    SkinDb db;
    const auto descriptor = productDescriptor();
    db->installStandardSkin (descriptor, StandardSkin::getText());
    db->setColour (Ids::FlatDesign_Level_Meter_Outline, juce::Colours::red);
    // One id in a product group and one outside the product's groups.
    db->setColour (Ids::Tool_Tip_Colour, juce::Colours::red);
    auto& store = db->getPresetStore (descriptor);
    store.setLastPresetSelected ("Mine");
    store.setChanged (true);

    // Acts only on the descriptor's groups, and also clears the selection and the changed flag.
    db->resetToDefaultColours (descriptor);

    EXPECT_EQ (db->getColour (Ids::FlatDesign_Level_Meter_Outline, {}).getARGB(), 0xff5fb2dfu); // standard, not 0
    // Tool_Tip_Colour is outside the product's groups, so its user colour stays.
    EXPECT_EQ (db->getColour (Ids::Tool_Tip_Colour, {}), juce::Colours::red);
    EXPECT_EQ (store.getLastPresetSelected(), "");
    EXPECT_FALSE ((bool) store.presets.getProperty ("wasChanged"));
}

TEST (SkinDb, skinTreeAppliesUserColoursOnlyToRegisteredIds)
{
    SkinDb db;
    db->setColour (Ids::Diagram_Lines, juce::Colours::red);

    // With false the nodes are applied as user colours: a colourInitialized of 0 clears the user
    // colour, and a missing flag counts as set.
    db->applySkinTree (skinOf ({
                           colourChild ("Diagram_Background", "ff123456", "1", {}),       // set
                           colourChild ("Diagram_Lines", "ff654321", "0", {}),            // cleared
                           colourChild ("Diagram_Outline", "ff111111", {}, {}),           // missing flag: set
                           colourChild ("Diagram_Labels", {}, "1", {}),                   // missing colour: 0
                           colourChild ("Not_A_Colour_Id", "ff222222", "1", {}),          // skipped
                       }),
                       false);

    EXPECT_EQ (db->getColour (Ids::Diagram_Background, {}).getARGB(), 0xff123456u);
    EXPECT_EQ (db->getColour (Ids::Diagram_Lines, {}).getARGB(), 0xff000000u); // its default again
    EXPECT_EQ (db->getColour (Ids::Diagram_Outline, {}).getARGB(), 0xff111111u);
    // A missing colour attribute reads as 0, which is then applied as the user colour.
    EXPECT_EQ (db->getColour (Ids::Diagram_Labels, {}).getARGB(), 0u);
    EXPECT_FALSE (db->hasColour ("Not_A_Colour_Id"));
    // The unknown id added no entry; the count stays at 85.
    EXPECT_EQ (db->getColourEntries().size(), 85);
}

TEST (SkinDb, skinTreeAsDefaultsNeverSetsUserColours)
{
    SkinDb db;
    // With true the nodes replace defaults: colourInitialized is ignored and a missing group
    // becomes unknownGroup.
    db->applySkinTree (skinOf ({
                           colourChild ("Diagram_Background", "ff123456", "1", "DiagramColourGroup"),
                           colourChild ("Diagram_Lines", "ff654321", "0", {}), // missing group
                       }),
                       true);

    const auto* background = entryFor (db, "Diagram_Background");
    EXPECT_FALSE (background->colourInitialized);
    EXPECT_EQ (background->defaultColour.getARGB(), 0xff123456u);

    const auto* lines = entryFor (db, "Diagram_Lines");
    EXPECT_FALSE (lines->colourInitialized);
    EXPECT_EQ (lines->defaultColour.getARGB(), 0xff654321u);
    EXPECT_EQ (lines->group.toString(), "unknownGroup");
}

TEST (SkinDb, skinTreeWritesColoursAsJuceTextAndReadsThemBack)
{
    SkinDb db;
    const auto descriptor = productDescriptor();
    // Alpha 0 with green set, to see how leading zeros are written.
    db->setColour (Ids::Diagram_Marker, juce::Colour (0x0000ff00));

    const auto tree = db->createSkinTree (descriptor);
    EXPECT_FALSE (tree.hasProperty ("name"));
    const auto colours = tree.getChildWithName ("Colours");
    // Only the 74 entries in the descriptor's three groups are written.
    EXPECT_EQ (colours.getNumChildren(), 74); // the product's three groups only

    const auto outline = colours.getChildWithProperty ("id", "FlatDesign_Level_Meter_Outline");
    // An entry with no user colour is written with colourInitialized false; here its colour text
    // is 0.
    EXPECT_EQ (outline["colour"].toString(), "0");
    EXPECT_EQ (outline["group"].toString(), "FlatDesignColourGroup");
    EXPECT_FALSE ((bool) outline["colourInitialized"]);
    // 0x0000ff00 is written as ff00, with its leading zeros dropped.
    EXPECT_EQ (colours.getChildWithProperty ("id", "Diagram_Marker")["colour"].toString(), "ff00");

    // Through XML and back into a fresh database: the same effective colours.
    const auto xml = tree.createXml();
    db->setColour (Ids::Diagram_Marker, juce::Colours::red);
    // Both are overwritten, so the read below has to bring the stored values back.
    db->setColour (Ids::FlatDesign_Level_Meter_Outline, juce::Colours::red);
    db->applySkinTree (juce::ValueTree::fromXml (*xml), false);
    EXPECT_EQ (db->getColour (Ids::Diagram_Marker, {}).getARGB(), 0x0000ff00u);
    // The outline node has colourInitialized false, so the red user colour is cleared and the
    // outline falls back to its default, which reads 0.
    EXPECT_EQ (db->getColour (Ids::FlatDesign_Level_Meter_Outline, {}).getARGB(), 0u);
}

TEST (SkinDb, changeMessagesReachColourReferencesFirstAndOnlyOnRealChanges)
{
    SkinDb db;
    // Delivers any messages from creating the database, so that only the set below is counted.
    TestSupport::pumpMessages (20);

    std::vector<int> order;
    ChangeCounter references, database;
    references.onChange = [&] { order.push_back (1); };
    database.onChange = [&] { order.push_back (2); };
    db->getColourReferenceBroadcaster().addChangeListener (&references);
    db->addChangeListener (&database);

    db->setColour (Ids::Diagram_Lines, juce::Colours::red);
    TestSupport::pumpMessages (50);
    // The colour-reference broadcaster is heard before the database's own listeners.
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));

    db->setColour (Ids::Diagram_Lines, juce::Colours::red); // unchanged: no message
    // Registering a default again sends no message.
    db->registerDefaultColour (Ids::Diagram_Lines, Ids::DiagramColourGroup, juce::Colour (0xff000000));
    db->clearColour (Ids::Diagram_Lines); // callers notify
    TestSupport::pumpMessages (50);
    // Only the first, real change reached the database listener.
    EXPECT_EQ (database.count, 1);

    // Listeners are removed before they go out of scope.
    db->getColourReferenceBroadcaster().removeChangeListener (&references);
    db->removeChangeListener (&database);
}

TEST (SkinDb, presetStoreKeepsOnePresetPerNameAndIgnoresUnknownNames)
{
    SkinDb db;
    const auto descriptor = productDescriptor();
    auto& store = db->getPresetStore (descriptor);
    // The same descriptor gives the same store on every call.
    EXPECT_EQ (&store, &db->getPresetStore (descriptor));

    const auto red = skinOf ({ colourChild ("Diagram_Lines", "ffff0000", "1", "DiagramColourGroup") });
    const auto blue = skinOf ({ colourChild ("Diagram_Lines", "ff0000ff", "1", "DiagramColourGroup") });
    store.addPreset (red, "A");
    store.addPreset (red, "B");
    store.addPreset (blue, "A"); // replaces, stored last
    EXPECT_EQ (presetNames (store), juce::StringArray ({ "B", "A" }));
    EXPECT_EQ (store.getPresetName (2), "");
    // Out-of-range indices give an empty name.
    EXPECT_EQ (store.getPresetName (-1), "");
    EXPECT_FALSE (red.hasProperty ("name")); // stored as a copy

    store.markFactoryPreset ("B");
    // Marking a name the store lacks does nothing.
    store.markFactoryPreset ("Nope");
    EXPECT_TRUE (store.isFactoryPreset ("B"));
    EXPECT_FALSE (store.isFactoryPreset ("A"));
    EXPECT_FALSE (store.isFactoryPreset ("Nope"));

    // An unknown preset leaves both the colours and the selection as they were; Diagram_Lines
    // keeps its default.
    db->loadSkinPreset (descriptor, "Nope", false);
    EXPECT_EQ (db->getColour (Ids::Diagram_Lines, {}).getARGB(), 0xff000000u);
    EXPECT_EQ (store.getLastPresetSelected(), "");

    store.setChanged (true);
    // Loading applies the preset as user colours, selects it and clears the changed flag.
    db->loadSkinPreset (descriptor, "A", false);
    EXPECT_EQ (db->getColour (Ids::Diagram_Lines, {}).getARGB(), 0xff0000ffu);
    EXPECT_EQ (store.getLastPresetSelected(), "A");
    EXPECT_FALSE ((bool) store.presets.getProperty ("wasChanged"));

    // Two presets of one name (as a stored file may hold): removal takes both.
    store.presets.appendChild (store.getPresetSkinTree ("B").createCopy(), nullptr);
    db->removeSkinPreset (descriptor, "B");
    EXPECT_EQ (presetNames (store), juce::StringArray ({ "A" }));
}

TEST (SkinDb, malformedFactorySkinTextIsSkipped)
{
    SkinDb db;
    const auto descriptor = productDescriptor();

    for (const auto& text : juce::StringArray { "", "not xml", "<Skin><Colours>", juce::String::repeatedString ("<a>", 100000) })
    {
        EXPECT_FALSE (db->addFactorySkin (descriptor, "Broken", text));
        db->installStandardSkin (descriptor, text);
    }

    EXPECT_EQ (db->getPresetStore (descriptor).getNumPresets(), 0);
    EXPECT_EQ (db->getColour (Ids::FlatDesign_Text, {}).getARGB(), 0xff000000u); // code default kept
}

TEST (SkinDb, appearanceRoundTripKeepsUserPresetsAndDropsStoredFactoryPresets)
{
    TemporaryProperties temp;
    const auto descriptor = productDescriptor();
    const auto purple = skinOf ({ colourChild ("Diagram_Lines", "ff800080", "1", "DiagramColourGroup") });

    {
        auto properties = temp.open();
        SkinDb db;
        // Two factory presets, one of them named Shared.
        constructProcessor (db, properties.get(), { "Factory Old", "Shared" });
        auto& store = db->getPresetStore (descriptor);
        store.addPreset (purple, "Mine");
        // Renamed to Shared in the file below, so that it collides with a factory name.
        store.addPreset (purple, "Shared Mine");
        db->loadSkinPreset (descriptor, "Mine", false);
        // Puts the appearance into properties; the file is written when properties is destroyed at
        // the end of the block.
        db->saveAppearance (descriptor, *properties);

        // JUCE keeps the value as one line of XML.
        EXPECT_TRUE (properties->getValue ("Appearance").startsWith ("<CurrentState"));
    } // the file is written, the database deleted

    // Stored: a user preset that has the name of this process's factory preset.
    {
        auto properties = temp.open();
        // Edits the stored XML directly, as a stored file could hold.
        auto xml = properties->getXmlValue ("Appearance");
        ASSERT_NE (xml, nullptr);
        auto appearance = juce::ValueTree::fromXml (*xml);
        auto presets = appearance.getChildWithName ("Presets");
        auto renamed = presets.getChildWithProperty ("name", "Shared Mine");
        renamed.setProperty ("name", "Shared", nullptr);
        properties->setValue ("Appearance", appearance.createXml().get());
    }

    auto properties = temp.open();
    SkinDb db;
    // This run's factory list differs: Factory Old is gone and Factory New appears.
    constructProcessor (db, properties.get(), { "Factory New", "Shared" });

    auto& store = db->getPresetStore (descriptor);
    // This process's factory presets first, in their order; the stored factory preset is gone;
    // the stored user preset named like a factory preset gave way to it.
    EXPECT_EQ (presetNames (store), juce::StringArray ({ "Factory New", "Shared", "Mine" }));
    EXPECT_TRUE (store.isFactoryPreset ("Shared"));
    EXPECT_FALSE (store.isFactoryPreset ("Mine"));

    // The stored selection was applied, then the construction reset the user colours.
    EXPECT_EQ (db->getColour (Ids::Diagram_Lines, {}).getARGB(), 0xff000000u);
    EXPECT_FALSE (entryFor (db, "Diagram_Lines")->colourInitialized);
    // The reset cleared the restored selection too.
    EXPECT_EQ (store.getLastPresetSelected(), "");
}

TEST (SkinDb, appearanceSurvivesTheProductSettingsFile)
{
    juce::TemporaryFile root;
    const auto descriptor = productDescriptor();
    {
        // PluginProperties opens the product's own settings file under the temporary root.
        PluginProperties properties ("ZEP2 Processor", "Velmora", root.getFile());
        SkinDb db;
        constructProcessor (db, &properties.getPropertiesFile());
        // A name full of XML special characters, which must survive escaping.
        db->getPresetStore (descriptor).addPreset (db->createSkinTree (descriptor), "Mine & \"quoted\" <one>");
        db->saveAppearance (descriptor, properties.getPropertiesFile());
    }

    PluginProperties properties ("ZEP2 Processor", "Velmora", root.getFile());
    // An empty load error means the file parsed.
    EXPECT_EQ (properties.getLoadError(), "");
    SkinDb db;
    constructProcessor (db, &properties.getPropertiesFile());
    EXPECT_EQ (presetNames (db->getPresetStore (descriptor)), juce::StringArray ({ "Mine & \"quoted\" <one>" }));
    root.getFile().deleteRecursively();
}

TEST (SkinDb, appearanceIsReadOncePerDatabaseLife)
{
    TemporaryProperties temp;
    auto properties = temp.open();
    const auto descriptor = productDescriptor();

    // Stores an appearance that holds one empty preset of the given name.
    auto storeWithPreset = [&] (const juce::String& name)
    {
        properties->setValue ("Appearance", "<CurrentState><Presets><Skin name=\"" + name + "\"/></Presets></CurrentState>");
    };

    storeWithPreset ("First");
    {
        SkinDb first;
        constructProcessor (first, properties.get());
        // Both handles share one database, which has already read the appearance.
        storeWithPreset ("Second"); // same database: a second processor does not read it
        SkinDb second;
        constructProcessor (second, properties.get());
        EXPECT_EQ (presetNames (second->getPresetStore (descriptor)), juce::StringArray ({ "First" }));
    }

    // Both earlier handles are gone, so this database reads the file afresh.
    SkinDb later; // a new database reads the appearance again
    constructProcessor (later, properties.get());
    EXPECT_EQ (presetNames (later->getPresetStore (descriptor)), juce::StringArray ({ "Second" }));
}

TEST (SkinDb, storedAppearanceIsReadWithOrWithoutXmlDeclaration)
{
    const juce::String body ("<CurrentState><Skin><Colours><c id=\"Diagram_Lines\" colour=\"ff00ff00\" "
                             "colourInitialized=\"1\" group=\"DiagramColourGroup\"/></Colours></Skin>"
                             "<Presets lastPresetSelected=\"\"><Skin name=\"Mine\"><Colours/></Skin></Presets>"
                             "</CurrentState>");

    // The same body with an XML declaration and blank lines in front of it.
    for (const auto& value : { body, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" + body })
    {
        TemporaryProperties temp;
        auto properties = temp.open();
        properties->setValue ("Appearance", value);

        SkinDb db;
        db->loadAppearance (productDescriptor(), *properties);
        EXPECT_EQ (db->getColour (Ids::Diagram_Lines, {}).getARGB(), 0xff00ff00u);
        EXPECT_TRUE (db->getPresetStore (productDescriptor()).hasPreset ("Mine"));
    }
}

TEST (SkinDb, untrustedAppearanceRestoresNothing)
{
    // 200000 opening tags.
    const juce::String deep = juce::String::repeatedString ("<Presets>", 200000);
    const juce::String values[] = {
        "not xml at all",
        "<CurrentState><Presets><Skin name=\"X\">",           // cut short
        "<CurrentState>" + deep,                               // nesting beyond any real appearance
        "<CurrentState><Skin><Colours><c id=\"\" colour=\"zz\" group=\"\"/></Colours></Skin></CurrentState>",
        // JUCE's parser looped for ever on this one, and overflowed its stack on the next.
        "<PROPERTIES>=<?-\"?>=\n",
        "<!DOCTYPE x [<!ENTITY a \"&xa;\">]><CurrentState><Presets><Skin name=\"&a;\"/></Presets></CurrentState>",
        "<CurrentState><Presets><Skin name=\"&#xD800;\"/></Presets></CurrentState>",
    };

    for (const auto& value : values)
    {
        TemporaryProperties temp;
        auto properties = temp.open();
        properties->setValue ("Appearance", value);

        SkinDb db;
        const auto descriptor = productDescriptor();
        // A preset added before loading shows that a rejected appearance leaves the store as it
        // was.
        db->getPresetStore (descriptor).addPreset (skinOf ({}), "Kept");
        db->loadAppearance (descriptor, *properties);

        EXPECT_EQ (presetNames (db->getPresetStore (descriptor)), juce::StringArray ({ "Kept" }));
        // No entries were added for the bad ids.
        EXPECT_EQ (db->getColourEntries().size(), 85);
        for (auto* e : db->getColourEntries())
            EXPECT_FALSE (e->colourInitialized) << e->id.toString();

        // The skin type counts as loaded even so.
        properties->setValue ("Appearance", "<CurrentState><Presets/></CurrentState>");
        // This valid second load changes nothing, because the appearance is read only once for the
        // skin type, even after a rejected read.
        db->loadAppearance (descriptor, *properties);
        EXPECT_EQ (db->getPresetStore (descriptor).getNumPresets(), 1);
    }
}

TEST (SkinDb, textColourGoesToLabelAndToggleButtonChildrenOnly)
{
    SkinDb db;
    db->setColour (Ids::FlatDesign_Surface_Text, juce::Colours::red);

    juce::Component parent;
    juce::Label label;
    juce::ToggleButton toggle;
    juce::TextButton button;
    juce::Label grandChild;
    // Three direct children, plus a grandchild inside the label.
    for (auto* c : std::initializer_list<juce::Component*> { &label, &toggle, &button })
        parent.addAndMakeVisible (c);
    label.addAndMakeVisible (grandChild);

    // Only direct Label and ToggleButton children get the colour; the TextButton and the
    // grandchild stay unset.
    db->applyTextColourToChildren (parent, Ids::FlatDesign_Surface_Text);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::red);
    EXPECT_EQ (toggle.findColour (juce::ToggleButton::textColourId), juce::Colours::red);
    EXPECT_FALSE (button.isColourSpecified (juce::ToggleButton::textColourId));
    EXPECT_FALSE (grandChild.isColourSpecified (juce::Label::textColourId));

    // An unregistered id gives black.
    db->applyTextColourToChildren (parent, "No_Such_Colour");
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::black);
}

//==================================================================================================
// The skin editor's operations

TEST (SkinDb, savingAsNewPresetFindsAFreeNameFromTheRequestedOneAndSelectsIt)
{
    SkinDb db;
    const auto descriptor = productDescriptor();
    auto& store = db->getPresetStore (descriptor);
    store.addPreset (skinOf ({}), "A");
    // A and A 2 are taken before the cases run.
    store.addPreset (skinOf ({}), "A 2");

    struct Case
    {
        const char* requested;
        const char* stored;
    };

    // The cases run in order and each adds a preset, so later cases see the names earlier ones
    // took. An empty request becomes new preset, and a taken name gets the lowest free suffix from
    // 2 upwards.
    const Case cases[] = {
        { "", "new preset" },
        { "", "new preset 2" },
        { "", "new preset 3" },
        { "new preset", "new preset 4" },
        { "A", "A 3" },     // "A 2" is taken
        { "A 2", "A 2 2" }, // candidates are made from the requested name
        { "B", "B" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        db->setColour (Ids::Diagram_Lines, juce::Colour (0xff102030));
        // A user colour and a set changed flag before each save, so the test can show that saving
        // clears the flag.
        store.setChanged (true);

        EXPECT_EQ (db->saveAsNewSkinPreset (c.requested, descriptor), c.stored);
        // The new preset is appended at the end of the list.
        EXPECT_EQ (presetNames (store)[store.getNumPresets() - 1], c.stored);
        EXPECT_EQ (store.getLastPresetSelected(), c.stored);
        EXPECT_FALSE (store.wasChanged());
        EXPECT_FALSE (store.isFactoryPreset (c.stored));

        // The current colours of the product's groups, as createSkinTree writes them.
        const auto preset = store.getPresetSkinTree (c.stored);
        EXPECT_EQ (preset["name"].toString(), c.stored);
        auto withoutName = preset.createCopy();
        withoutName.removeProperty ("name", nullptr);
        // Apart from its name, the stored preset equals createSkinTree's output.
        EXPECT_TRUE (withoutName.isEquivalentTo (db->createSkinTree (descriptor)));
    }

    // Two presets before the loop plus seven cases.
    EXPECT_EQ (store.getNumPresets(), 9);
}

TEST (SkinDb, transformingColoursChangesEveryColourOfTheSkinAndMarksItChanged)
{
    const auto descriptor = productDescriptor();

    struct Case
    {
        int operation;
        std::function<juce::Colour (juce::Colour)> expected;
    };

    // Operation codes: 0 darkens by 0.2, 1 brightens by 0.2, 2 inverts RGB and keeps alpha, 3
    // rotates the hue by a twelfth of the circle; any other code changes no colour.
    const Case cases[] = {
        { 0, [] (juce::Colour c) { return c.darker (0.2f); } },
        { 1, [] (juce::Colour c) { return c.brighter (0.2f); } },
        { 2, [] (juce::Colour c)
          {
              return juce::Colour ((juce::uint8) (255 - c.getRed()), (juce::uint8) (255 - c.getGreen()),
                                   (juce::uint8) (255 - c.getBlue()), c.getAlpha());
          } },
        { 3, [] (juce::Colour c) { return c.withRotatedHue (0.0833333f); } },
        { 7, [] (juce::Colour c) { return c; } }, // unknown: no colour changes, still marked
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        SkinDb db;
        db->installStandardSkin (descriptor, StandardSkin::getText());
        db->setColour (Ids::Diagram_Marker, juce::Colour (0x80808080)); // half transparent
        db->setColour (Ids::Tool_Tip_Colour, juce::Colour (0xff336699)); // not a product group
        // Delivers pending messages so the counter sees only the transform's.
        TestSupport::pumpMessages (20);

        ChangeCounter changes;
        db->addChangeListener (&changes);

        std::map<juce::String, juce::Colour> before;
        for (auto* e : db->getColourEntries())
            before[e->id.toString()] = e->getEffectiveColour();

        db->transformColours (c.operation, descriptor);

        for (auto* e : db->getColourEntries())
        {
            SCOPED_TRACE (e->id.toString());
            const auto old = before[e->id.toString()];
            // Only entries in the descriptor's groups change.
            if (descriptor.containsGroup (e->group))
                EXPECT_EQ (e->getEffectiveColour(), c.expected (old));
            else
                EXPECT_EQ (e->getEffectiveColour(), old);
        }

        // 255 − 0x80 = 0x7f for each channel, while alpha 0x80 stays.
        if (c.operation == 2)
            EXPECT_EQ (db->getColour (Ids::Diagram_Marker, {}).getARGB(), 0x807f7f7fu); // alpha kept
        if (c.operation == 0)
            EXPECT_EQ (db->getColour (Ids::FlatDesign_Top_Gradient_1, {}).getARGB(), 0xff7195c5u); // from ff88b3ed

        EXPECT_EQ (db->getColour (Ids::Tool_Tip_Colour, {}).getARGB(), 0xff336699u);
        EXPECT_TRUE (db->getPresetStore (descriptor).wasChanged());
        // Even the unknown operation sends a change message, within one second.
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return changes.count > 0; }, 1000));
        db->removeChangeListener (&changes);
    }
}

TEST (SkinDb, movingPresetsUpAndDownAtTheEnds)
{
    struct Case
    {
        bool up;
        const char* name;
        const char* expected;
    };

    // From A,B,C: up swaps a preset with the previous one and the first wraps to the end; down
    // swaps it with the next one and the last stays put.
    const Case cases[] = {
        { true, "B", "B,A,C" },
        { true, "A", "B,C,A" },  // the first one goes to the end
        { false, "A", "B,A,C" },
        { false, "C", "A,B,C" }, // the last one stays
        { true, "Nope", "A,B,C" },
        { false, "Nope", "A,B,C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.up ? "up " : "down ") + c.name);
        // A store built directly, without a database.
        SkinPresetStore store ("Test");
        for (auto* name : { "A", "B", "C" })
            store.addPreset (skinOf ({}), name);

        if (c.up)
            store.movePresetUp (c.name);
        else
            store.movePresetDown (c.name);

        EXPECT_EQ (presetNames (store).joinIntoString (","), c.expected);
    }

    // Two presets of one name (as a stored file may hold): the first one moves.
    SkinPresetStore store ("Test");
    for (auto* name : { "A", "B", "C" })
        store.addPreset (skinOf ({}), name);
    store.presets.getChild (2).setProperty ("name", "A", nullptr);
    // The third preset is renamed A and tagged, to tell the two A entries apart.
    store.presets.getChild (2).setProperty ("marker", true, nullptr);
    store.movePresetDown ("A");
    EXPECT_EQ (presetNames (store).joinIntoString (","), "B,A,A");
    // The untagged first A moved to index 1, and the tagged one stayed at 2.
    EXPECT_FALSE (store.presets.getChild (1).hasProperty ("marker"));

    // Alone in the list, up and down leave it where it is.
    SkinPresetStore single ("Single");
    single.addPreset (skinOf ({}), "Only");
    single.movePresetUp ("Only");
    single.movePresetDown ("Only");
    EXPECT_EQ (presetNames (single), juce::StringArray ({ "Only" }));
}

TEST (SkinDb, wasChangedFollowsEditsAndSelections)
{
    SkinDb db;
    const auto descriptor = productDescriptor();
    auto& store = db->getPresetStore (descriptor);
    EXPECT_FALSE (store.wasChanged()); // no property yet

    store.setChanged (true);
    EXPECT_TRUE (store.wasChanged());
    // Saving as a new preset selects it and clears the flag.
    db->saveAsNewSkinPreset ("Mine", descriptor);
    EXPECT_FALSE (store.wasChanged());

    // Any transform marks the store changed.
    db->transformColours (SkinDb::SkinStoreInternal::invertedColours, descriptor);
    EXPECT_TRUE (store.wasChanged());
    db->loadSkinPreset (descriptor, "Mine", false);
    EXPECT_FALSE (store.wasChanged());

    store.setChanged (true);
    // The reset clears the flag as well.
    db->resetToDefaultColours (descriptor);
    EXPECT_FALSE (store.wasChanged());
}

TEST (SkinDb, presetNamesTypedByTheUserRoundTripThroughTheSettingsFile)
{
    // Names are data: whatever is typed comes back from the file, through the XML gate, unchanged.
    const juce::StringArray names {
        "Mine & \"quoted\" <one>",
        "\"/><Skin name=\"injected",
        "]]> <!-- --> <?pi?> &amp; &#0; &#xD800;",
        "line\r\nbreak\ttab",
        juce::String::fromUTF8 ("Gr\xc3\xbc" "n \xe2\x9c\x93 \xf0\x9f\x8e\xb8"),
        juce::String::charToString ((juce::juce_wchar) 1) + "control" + juce::String::charToString ((juce::juce_wchar) 0x1f),
        "  spaced  ",
        juce::String::repeatedString ("long", 2000),
    };

    juce::TemporaryFile root;
    const auto descriptor = productDescriptor();
    {
        PluginProperties properties ("ZEP2 Processor", "Velmora", root.getFile());
        SkinDb db;
        constructProcessor (db, &properties.getPropertiesFile());
        for (const auto& name : names)
            EXPECT_EQ (db->saveAsNewSkinPreset (name, descriptor), name);
        db->saveAppearance (descriptor, properties.getPropertiesFile());
    }

    PluginProperties properties ("ZEP2 Processor", "Velmora", root.getFile());
    EXPECT_EQ (properties.getLoadError(), "");
    SkinDb db;
    constructProcessor (db, &properties.getPropertiesFile());
    const auto restored = presetNames (db->getPresetStore (descriptor));
    // Every name came back, in the order it was saved.
    ASSERT_EQ (restored.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (restored[i], names[i]) << i;
    root.getFile().deleteRecursively();
}
