/*
 * Holds the skin colour entries, one preset store per skin type, and the saving and loading of
 * both. Entries are registered in the order of the id table when the store is built. A preset is a
 * Skin tree with a Colours child of c nodes, kept in a SkinPresetStore whose presets tree also
 * carries the last selected name and a changed flag. setColour, registerDefaultColour and the bulk
 * operations end in coloursChanged, which notifies colour references, then the database's
 * listeners, pushes mapped look-and-feel colours and schedules one delayed repaint. Appearances
 * are read once per skin type from a property set through the untrusted-XML parser and written
 * back as a CurrentState tree holding the current skin and the presets.
 */
#include "ui/skins/SkinDb.h"

#include "ui/skins/SkinColourIds.h"

#include "impulses/UntrustedXml.h"
#include "processor/StoredNumbers.h"

namespace ZaVoz
{
namespace
{
const juce::Identifier skinType ("Skin");
const juce::Identifier coloursType ("Colours");
const juce::Identifier colourType ("c");
const juce::Identifier presetsType ("Presets");
const juce::Identifier currentStateType ("CurrentState");
const juce::Identifier idProperty ("id");
const juce::Identifier colourProperty ("colour");
const juce::Identifier colourInitializedProperty ("colourInitialized");
const juce::Identifier groupProperty ("group");
const juce::Identifier nameProperty ("name");
const juce::Identifier factoryProperty ("factory");
const juce::Identifier lastPresetSelectedProperty ("lastPresetSelected");
const juce::Identifier wasChangedProperty ("wasChanged");

// A temporary preset name used by installStandardSkin: the skin is added under it, applied as
// defaults and removed again.
const char* const standardSkinPresetName = "_Standard_";
// The delay before the single repaint after a burst of changes; each coloursChanged restarts the
// countdown.
constexpr int repaintDelayMs = 500;

// Skin texts and the stored appearance are untrusted text (the appearance comes from the
// settings file). A real appearance nests five levels and holds some hundred colours per preset.
XmlTextLimits skinTextLimits()
{
    XmlTextLimits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    limits.maxDepth = 16;
    return limits;
}

// A linear search by the name property that returns the first match, or an invalid tree when none
// matches, which callers test with isValid.
juce::ValueTree findChildNamed (const juce::ValueTree& presets, const juce::String& name)
{
    for (const auto& child : presets)
        if (child.getProperty (nameProperty).toString() == name)
            return child;
    return {};
}
} // namespace

//==================================================================================================
bool SkinDescriptor::containsGroup (const juce::Identifier& group) const
{
    // Compares each group's text against the pooled identifier, so no new identifier is created
    // for the descriptor's group names.
    for (const auto& g : colourGroups)
        if (group == juce::StringRef (g))
            return true;
    return false;
}

juce::String SkinDescriptor::getPropertyKey() const
{
    // Example: a suffix of "X" gives the key "AppearanceX", and an empty suffix gives
    // "Appearance".
    return "Appearance" + propertyKeySuffix;
}

//==================================================================================================
SkinPresetStore::SkinPresetStore (const juce::Identifier& typeId)
    : skinTypeId (typeId)
{
}

void SkinPresetStore::addPreset (const juce::ValueTree& skinTree, const juce::String& name)
{
    // Removing first keeps names unique in the store; a re-added name replaces the old preset and
    // moves it to the end of the list.
    removePreset (name);
    auto copy = skinTree.createCopy();
    // The name is set on the copy, so the caller's tree stays unchanged.
    copy.setProperty (nameProperty, name, nullptr);
    presets.appendChild (copy, nullptr);
}

void SkinPresetStore::markFactoryPreset (const juce::String& name)
{
    auto preset = findChildNamed (presets, name);
    if (preset.isValid())
        preset.setProperty (factoryProperty, true, nullptr);
}

bool SkinPresetStore::isFactoryPreset (const juce::String& name) const
{
    // An unknown name gives an invalid tree, and reading the property from it yields the default
    // false.
    return StoredNumbers::toBool (findChildNamed (presets, name).getProperty (factoryProperty, false));
}

bool SkinPresetStore::hasPreset (const juce::String& name) const
{
    return findChildNamed (presets, name).isValid();
}

juce::ValueTree SkinPresetStore::getPresetSkinTree (const juce::String& name) const
{
    return findChildNamed (presets, name);
}

juce::String SkinPresetStore::getPresetName (int index) const
{
    // An index out of range gives an invalid child and so an empty name.
    return presets.getChild (index).getProperty (nameProperty).toString();
}

int SkinPresetStore::getNumPresets() const
{
    return presets.getNumChildren();
}

void SkinPresetStore::removePreset (const juce::String& name)
{
    // Repeats the search until no child has the name, so duplicates that came from stored state
    // are all removed.
    for (auto preset = findChildNamed (presets, name); preset.isValid(); preset = findChildNamed (presets, name))
        presets.removeChild (preset, nullptr);
}

juce::String SkinPresetStore::getLastPresetSelected() const
{
    return presets.getProperty (lastPresetSelectedProperty).toString();
}

void SkinPresetStore::setLastPresetSelected (const juce::String& name)
{
    presets.setProperty (lastPresetSelectedProperty, name, nullptr);
}

void SkinPresetStore::setChanged (bool changed)
{
    presets.setProperty (wasChangedProperty, changed, nullptr);
}

bool SkinPresetStore::wasChanged() const
{
    return StoredNumbers::toBool (presets.getProperty (wasChangedProperty, false));
}

// Wraps around. With presets A, B, C, moving A up gives B, C, A, and moving C up gives A, C, B.
void SkinPresetStore::movePresetUp (const juce::String& name)
{
    // The invalid tree returned for an unknown name is not a child, so indexOf gives -1 and the
    // method returns.
    const int index = presets.indexOf (findChildNamed (presets, name));
    if (index < 0)
        return;

    // From the front, the target -1 stands for the end of the list.
    presets.moveChild (index, index > 0 ? index - 1 : presets.getNumChildren() - 1, nullptr);
}

void SkinPresetStore::movePresetDown (const juce::String& name)
{
    const int index = presets.indexOf (findChildNamed (presets, name));
    // The last preset stays where it is; unlike movePresetUp, this does not wrap.
    if (index < 0 || index >= presets.getNumChildren() - 1)
        return;

    presets.moveChild (index, index + 1, nullptr);
}

//==================================================================================================
SkinDb::SkinStoreInternal::SkinStoreInternal()
{
    // All ids of the table exist from construction on, so skin trees and references can find them
    // from the start.
    registerDefaultColours();
}

SkinDb::SkinStoreInternal::~SkinStoreInternal()
{
    stopTimer();
}

void SkinDb::SkinStoreInternal::registerDefaultColours()
{
    for (const auto& c : SkinColourIds::getDefaultColours())
        registerDefaultColour (c.id, c.group, juce::Colour (c.argb));
}

SkinColourEntry* SkinDb::SkinStoreInternal::findColourEntry (const juce::Identifier& id) const
{
    for (auto* entry : colourEntries)
        if (entry->id == id)
            return entry;
    return nullptr;
}

SkinColourEntry* SkinDb::SkinStoreInternal::findColourEntry (juce::StringRef idName) const
{
    // Text lookup for ids read from skin trees: an unknown name never enters the identifier pool.
    for (auto* entry : colourEntries)
        if (entry->id == idName)
            return entry;
    return nullptr;
}

SkinColourEntry& SkinDb::SkinStoreInternal::getOrCreateColourEntry (const juce::Identifier& id)
{
    if (auto* entry = findColourEntry (id))
        return *entry;

    // New entries are appended, so registration order is the order in which createSkinTree writes
    // them.
    auto* entry = colourEntries.add (new SkinColourEntry());
    entry->id = id;
    return *entry;
}

juce::Colour SkinDb::SkinStoreInternal::getColour (const juce::Identifier& id, juce::Colour fallback) const
{
    if (auto* entry = findColourEntry (id))
        return entry->getEffectiveColour();
    return fallback;
}

void SkinDb::SkinStoreInternal::setColour (const juce::Identifier& id, juce::Colour colour)
{
    auto& entry = getOrCreateColourEntry (id);
    // An override already holding this colour sends nothing. A first set always notifies, even
    // when the colour equals the default.
    if (entry.colourInitialized && entry.colour == colour)
        return;

    entry.colour = colour;
    entry.colourInitialized = true;
    coloursChanged();
}

void SkinDb::SkinStoreInternal::registerDefaultColour (const juce::Identifier& id, const juce::Identifier& group,
                                                       juce::Colour colour)
{
    auto& entry = getOrCreateColourEntry (id);
    // Re-registering the same colour and group is silent.
    if (entry.defaultColour == colour && entry.group == group)
        return;

    entry.defaultColour = colour;
    entry.group = group;
    coloursChanged();
}

void SkinDb::SkinStoreInternal::clearColour (const juce::Identifier& id)
{
    // This only drops the override flag and sends no message; callers such as applySkinTree notify
    // afterwards.
    if (auto* entry = findColourEntry (id))
        entry->colourInitialized = false;
}

bool SkinDb::SkinStoreInternal::hasColour (const juce::Identifier& id) const
{
    return findColourEntry (id) != nullptr;
}

void SkinDb::SkinStoreInternal::coloursChanged()
{
    // References first, so that every widget holds its new colour before listeners repaint.
    colourReferenceBroadcaster.sendChangeMessage();
    sendChangeMessage();

    // Each mapped look-and-feel colour id is refreshed from its skin id. A skin id that is not
    // registered gives the fixed fallback colour.
    if (! lookAndFeelColourMap.isEmpty())
    {
        auto& lookAndFeel = juce::Desktop::getInstance().getDefaultLookAndFeel();
        for (const auto& pair : lookAndFeelColourMap)
            lookAndFeel.setColour (pair.lookAndFeelColourId, getColour (pair.skinColourId, juce::Colour (0xff008000)));
    }

    // A burst of changes gives one repaint, after the last of them. With no editor open nothing
    // is shown: an editor opened later paints with the colours of that moment.
    if (isAnyEditorOpen())
        startTimer (repaintDelayMs);
}

bool SkinDb::SkinStoreInternal::isAnyEditorOpen() const noexcept
{
    // The count is read with relaxed ordering; it only decides whether a repaint is scheduled or
    // carried out.
    return editors->openEditors.load (std::memory_order_relaxed) > 0;
}

void SkinDb::SkinStoreInternal::timerCallback()
{
    // One-shot: stopping first means that a burst, which keeps restarting the timer, yields a
    // single repaint.
    stopTimer();
    repaintDesktopComponents();
}

void SkinDb::SkinStoreInternal::repaintDesktopComponents()
{
    // Checked here as well: the last editor may have closed while the timer ran.
    if (! isAnyEditorOpen())
        return;

    auto& desktop = juce::Desktop::getInstance();
    // Walks the desktop's top-level components from the last index down and skips null slots.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* component = desktop.getComponent (i))
            component->repaint();
}

void SkinDb::SkinStoreInternal::mapLookAndFeelColour (int lookAndFeelColourId, const juce::Identifier& skinColourId)
{
    // A new mapping takes effect at the next coloursChanged, not at once.
    lookAndFeelColourMap.add ({ lookAndFeelColourId, skinColourId });
}

//==================================================================================================
SkinPresetStore& SkinDb::SkinStoreInternal::getPresetStore (const SkinDescriptor& descriptor)
{
    // One store per skin type id, created on first request, so any descriptor can be used without
    // setup.
    for (auto* store : presetStores)
        if (store->skinTypeId == descriptor.skinTypeId)
            return *store;
    return *presetStores.add (new SkinPresetStore (descriptor.skinTypeId));
}

// Writes only entries whose group the descriptor lists, in entry order. Each c node holds the id,
// the effective colour as text, the override flag and the group.
juce::ValueTree SkinDb::SkinStoreInternal::createSkinTree (const SkinDescriptor& descriptor) const
{
    juce::ValueTree skin (skinType);
    juce::ValueTree colours (coloursType);

    for (const auto* entry : colourEntries)
    {
        if (! descriptor.containsGroup (entry->group))
            continue;

        juce::ValueTree c (colourType);
        c.setProperty (idProperty, entry->id.toString(), nullptr);
        c.setProperty (colourProperty, entry->getEffectiveColour().toString(), nullptr);
        c.setProperty (colourInitializedProperty, entry->colourInitialized, nullptr);
        c.setProperty (groupProperty, entry->group.toString(), nullptr);
        colours.appendChild (c, nullptr);
    }

    skin.appendChild (colours, nullptr);
    return skin;
}

void SkinDb::SkinStoreInternal::applySkinTree (const juce::ValueTree& skinTree, bool asDefaults)
{
    // A tree without a Colours child gives an invalid tree with no children, so only the final
    // notification happens.
    const auto colours = skinTree.getChildWithName (coloursType);

    for (const auto& c : colours)
    {
        // A missing id reads as the placeholder text. The text lookup creates no identifier,
        // whether the name is known or not.
        auto* entry = findColourEntry (juce::StringRef (c.getProperty (idProperty, "unknown").toString()));
        if (entry == nullptr)
            continue; // skins never create ids

        const auto id = entry->id;
        // A missing flag counts as set, so a node with only an id and a colour overrides that
        // colour.
        const bool initialised = StoredNumbers::toBool (c.getProperty (colourInitializedProperty, true));
        const auto colour = juce::Colour::fromString (c.getProperty (colourProperty, juce::String()).toString());

        // asDefaults replaces the default colour and group and leaves overrides alone. Otherwise
        // the flag decides between overriding and clearing.
        if (asDefaults)
        {
            auto groupName = c.getProperty (groupProperty, "unknownGroup").toString();
            if (groupName.isEmpty())
                groupName = "unknownGroup"; // an identifier cannot be empty
            registerDefaultColour (id, juce::Identifier (groupName), colour);
        }
        else if (initialised)
        {
            setColour (id, colour);
        }
        else
        {
            clearColour (id);
        }
    }

    // Once more, so that a skin of only cleared colours still notifies.
    coloursChanged();
}

bool SkinDb::SkinStoreInternal::addFactorySkin (const SkinDescriptor& descriptor, const juce::String& name,
                                                const juce::String& skinText)
{
    // Text that fails to parse or breaks the limits adds nothing and returns false.
    auto xml = UntrustedXml::parse (skinText, skinTextLimits());
    if (xml == nullptr)
        return false;

    auto& store = getPresetStore (descriptor);
    // addPreset replaces any preset of the same name, factory or user.
    store.addPreset (juce::ValueTree::fromXml (*xml), name);
    store.markFactoryPreset (name);
    return true;
}

void SkinDb::SkinStoreInternal::loadSkinPreset (const SkinDescriptor& descriptor, const juce::String& name,
                                                bool asDefaults)
{
    // Unknown names are ignored. A load as defaults leaves the selection and the changed flag as
    // they were.
    auto& store = getPresetStore (descriptor);
    if (! store.hasPreset (name))
        return;

    applySkinTree (store.getPresetSkinTree (name), asDefaults);

    if (! asDefaults)
    {
        store.setLastPresetSelected (name);
        store.setChanged (false);
    }
}

void SkinDb::SkinStoreInternal::removeSkinPreset (const SkinDescriptor& descriptor, const juce::String& name)
{
    getPresetStore (descriptor).removePreset (name);
}

void SkinDb::SkinStoreInternal::installStandardSkin (const SkinDescriptor& descriptor, const juce::String& skinText)
{
    // The skin is parsed and stored as a temporary preset, applied as the default colours, then
    // removed, so it is not listed among the presets. If parsing fails, the table's defaults stay.
    if (! addFactorySkin (descriptor, standardSkinPresetName, skinText))
        return;

    loadSkinPreset (descriptor, standardSkinPresetName, true);
    removeSkinPreset (descriptor, standardSkinPresetName);
}

void SkinDb::SkinStoreInternal::resetToDefaultColours (const SkinDescriptor& descriptor)
{
    // Overrides are cleared directly, without messages; the single coloursChanged below then
    // notifies once.
    for (auto* entry : colourEntries)
        if (descriptor.containsGroup (entry->group))
            entry->colourInitialized = false;

    auto& store = getPresetStore (descriptor);
    store.setLastPresetSelected ({});
    store.setChanged (false);
    coloursChanged();
}

//==================================================================================================
juce::String SkinDb::SkinStoreInternal::saveAsNewSkinPreset (const juce::String& name, const SkinDescriptor& descriptor)
{
    const auto requested = name.isEmpty() ? juce::String ("new preset") : name;
    auto& store = getPresetStore (descriptor);

    // Each candidate is made from the requested name: "A 2" taken gives "A 2 2", not "A 3".
    auto freeName = requested;
    // Example: with "A" and "A 2" taken, "A" gives "A 3".
    for (int n = 2; store.hasPreset (freeName); ++n)
        freeName = requested + " " + juce::String (n);

    // Captures the current colours of the descriptor's groups, then selects the new preset and
    // marks it unchanged.
    store.addPreset (createSkinTree (descriptor), freeName);
    store.setLastPresetSelected (freeName);
    store.setChanged (false);
    return freeName;
}

void SkinDb::SkinStoreInternal::transformColours (int operation, const SkinDescriptor& descriptor)
{
    for (auto* entry : colourEntries)
    {
        if (! descriptor.containsGroup (entry->group))
            continue;

        // The effective colour is transformed and stored as an override, so default colours become
        // overridden too. Each setColour notifies on its own, and the repaint timer merges these
        // into one repaint.
        const auto c = getColour (entry->id, juce::Colour (0xff000000));

        switch (operation)
        {
            case darkerColours:     setColour (entry->id, c.darker (0.2f)); break;
            case brighterColours:   setColour (entry->id, c.brighter (0.2f)); break;
            // XOR flips the three colour bytes and keeps alpha: 0xff102030 becomes 0xffefdfcf.
            case invertedColours:   setColour (entry->id, juce::Colour (c.getARGB() ^ 0x00ffffffu)); break;
            // Rotates the hue by one twelfth of the hue circle.
            case hueRotatedColours: setColour (entry->id, c.withRotatedHue (0.0833333f)); break;
            default: break;
        }
    }

    // Flags the colours as differing from the selected preset.
    getPresetStore (descriptor).setChanged (true);
    coloursChanged();
}

//==================================================================================================
void SkinDb::SkinStoreInternal::loadAppearance (const SkinDescriptor& descriptor, juce::PropertySet& properties)
{
    // Each skin type is read at most once for the life of this store, so later calls do not
    // overwrite the live colours.
    const auto typeName = descriptor.skinTypeId.toString();
    if (loadedAppearances.contains (typeName))
        return;
    loadedAppearances.add (typeName);

    // Untrusted text: one the XML gate refuses restores nothing.
    if (auto xml = UntrustedXml::parse (properties.getValue (descriptor.getPropertyKey()), skinTextLimits()))
        restoreAppearance (descriptor, juce::ValueTree::fromXml (*xml));
}

void SkinDb::SkinStoreInternal::restoreAppearance (const SkinDescriptor& descriptor, const juce::ValueTree& appearance)
{
    auto& store = getPresetStore (descriptor);

    // Factory presets are copied before the store's tree is replaced below.
    juce::Array<juce::ValueTree> factoryPresets;
    for (const auto& preset : store.presets)
        if (StoredNumbers::toBool (preset.getProperty (factoryProperty, false)))
            factoryPresets.add (preset.createCopy());

    const auto storedPresets = appearance.getChildWithName (presetsType);
    if (storedPresets.isValid())
    {
        // Stored user presets come back; stored factory presets give way to this process's own,
        // which stay first and in their order.
        store.presets = storedPresets.createCopy();

        // Walks backwards so that removing a child does not shift the indexes still to be visited.
        for (int i = store.presets.getNumChildren(); --i >= 0;)
            if (StoredNumbers::toBool (store.presets.getChild (i).getProperty (factoryProperty, false)))
                store.presets.removeChild (i, nullptr);

        // Each factory preset goes back in at its former position i. Any stored user preset of the
        // same name is removed first, so the factory preset takes that name.
        for (int i = 0; i < factoryPresets.size(); ++i)
        {
            const auto& preset = factoryPresets.getReference (i);
            store.removePreset (preset.getProperty (nameProperty, "qwertzuiop").toString());
            store.presets.addChild (preset, i, nullptr);
        }
    }

    // The selection comes from the stored presets tree, or from the store's own tree if none was
    // stored. A named preset is applied first, and the stored skin then overrides it.
    const auto last = store.getLastPresetSelected();
    if (store.hasPreset (last))
        loadSkinPreset (descriptor, last, false);

    const auto storedSkin = appearance.getChildWithName (skinType);
    // The stored current skin is applied last, so its colours take precedence over those of the
    // selected preset.
    if (storedSkin.isValid())
        applySkinTree (storedSkin.createCopy(), false);
}

juce::ValueTree SkinDb::SkinStoreInternal::createAppearanceState (const SkinDescriptor& descriptor)
{
    juce::ValueTree state (currentStateType);
    state.appendChild (createSkinTree (descriptor), nullptr);
    // A copy, so the saved state shares no nodes with the live store.
    state.appendChild (getPresetStore (descriptor).presets.createCopy(), nullptr);
    return state;
}

void SkinDb::SkinStoreInternal::saveAppearance (const SkinDescriptor& descriptor, juce::PropertySet& properties)
{
    // Nothing is written if no XML is produced.
    if (auto xml = createAppearanceState (descriptor).createXml())
        properties.setValue (descriptor.getPropertyKey(), xml.get());
}

//==================================================================================================
void SkinDb::SkinStoreInternal::applyTextColourToChildren (juce::Component& component,
                                                           const juce::Identifier& colourId) const
{
    // One colour for all direct children. Only Label and ToggleButton children are coloured, and
    // grandchildren are not visited.
    const auto colour = getColour (colourId, juce::Colour (0xff000000));

    for (auto* child : component.getChildren())
    {
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            child->setColour (juce::Label::textColourId, colour);
        else if (dynamic_cast<juce::ToggleButton*> (child) != nullptr)
            child->setColour (juce::ToggleButton::textColourId, colour);
    }
}
} // namespace ZaVoz
