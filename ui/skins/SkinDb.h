#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/OpenEditorCount.h"

namespace ZaVoz
{
/** Names one product's skin: its preset store (by skin type id), the key of its appearance in the
    properties file ("Appearance" + propertyKeySuffix) and the colour groups its skin consists of. */
struct SkinDescriptor
{
    juce::Identifier skinTypeId;
    juce::String propertyKeySuffix;
    juce::StringArray colourGroups;

    /** True when the group is one of colourGroups. */
    bool containsGroup (const juce::Identifier& group) const;

    /** "Appearance" followed by the key suffix. */
    juce::String getPropertyKey() const;
};

/** One colour id of the database: a default colour and, when colourInitialized, a user colour that
    overrides it. */
struct SkinColourEntry
{
    juce::Identifier id;
    juce::Identifier group { "none" };  // "none" until the id is registered with a group
    bool colourInitialized = false;     // true: colour applies; false: defaultColour applies
    juce::Colour defaultColour;         // 0x00000000 until registered
    juce::Colour colour;                // user colour, 0x00000000 until set

    juce::Colour getEffectiveColour() const noexcept { return colourInitialized ? colour : defaultColour; }
};

/** The named skin presets of one skin type: a "Presets" tree whose children are skin trees with a
    "name" (and "factory" = true for factory presets), plus "lastPresetSelected" and "wasChanged". */
class SkinPresetStore
{
public:
    explicit SkinPresetStore (const juce::Identifier& skinTypeId);

    /** Replaces any preset of this name by a deep copy of the skin tree, stored last. */
    void addPreset (const juce::ValueTree& skinTree, const juce::String& name);
    void markFactoryPreset (const juce::String& name);
    bool isFactoryPreset (const juce::String& name) const;
    bool hasPreset (const juce::String& name) const;
    /** The first preset of this name (shared, not copied); invalid when absent. */
    juce::ValueTree getPresetSkinTree (const juce::String& name) const;
    /** Empty when the index is out of range. */
    juce::String getPresetName (int index) const;
    int getNumPresets() const;
    /** Removes every preset of this name. */
    void removePreset (const juce::String& name);
    juce::String getLastPresetSelected() const;
    void setLastPresetSelected (const juce::String& name);
    void setChanged (bool changed);
    /** "wasChanged": colours were edited since the last preset selection (default false). */
    bool wasChanged() const;

    /** Moves the first preset of this name one place towards the front; the first preset goes
        to the end of the list. An unknown name changes nothing. */
    void movePresetUp (const juce::String& name);
    /** Moves the first preset of this name one place towards the end; the last one stays. */
    void movePresetDown (const juce::String& name);

    const juce::Identifier skinTypeId;
    juce::ValueTree presets { "Presets" };
};

/** A handle on the process-wide skin database: the first handle creates it, the last one to go
    deletes it. Message thread only, like everything that draws. Reach the operations through
    operator-> (e.g. skinDb->getColour (id, fallback)). */
class SkinDb
{
public:
    class SkinStoreInternal;

    SkinDb() = default;

    SkinStoreInternal* operator->() const noexcept { return &store.getObject(); }
    SkinStoreInternal& get() const noexcept { return store.getObject(); }

    /** The store behind all handles. Its own broadcaster says that colours changed; the second one,
        getColourReferenceBroadcaster(), is for SkinColourReference only and fires first. */
    class SkinStoreInternal : public juce::ChangeBroadcaster,
                              private juce::Timer
    {
    public:
        /** Registers the default colours of all groups. */
        SkinStoreInternal();
        ~SkinStoreInternal() override;

        // Single colours ---------------------------------------------------------------------
        /** The effective colour of the id, or the fallback when it has no entry. Never notifies. */
        juce::Colour getColour (const juce::Identifier& id, juce::Colour fallback) const;
        /** Sets the user colour (creating the entry in group "none" if needed). */
        void setColour (const juce::Identifier& id, juce::Colour colour);
        /** Sets the default colour and group; the user colour is left as it is. */
        void registerDefaultColour (const juce::Identifier& id, const juce::Identifier& group, juce::Colour colour);
        /** The default colour applies again. Sends no change message; callers do. */
        void clearColour (const juce::Identifier& id);
        bool hasColour (const juce::Identifier& id) const;

        // Skin trees and presets ---------------------------------------------------------------
        SkinPresetStore& getPresetStore (const SkinDescriptor& descriptor);
        /** A "Skin" tree with one "c" child per colour of the descriptor's groups. */
        juce::ValueTree createSkinTree (const SkinDescriptor& descriptor) const;
        /** Applies the colours of a skin tree to registered ids: as defaults (ignoring
            "colourInitialized") or as user colours (set or cleared by "colourInitialized"). */
        void applySkinTree (const juce::ValueTree& skinTree, bool asDefaults);
        /** The skin text's colours become the default colours; no preset remains. */
        void installStandardSkin (const SkinDescriptor& descriptor, const juce::String& skinText);
        /** Stores a skin text as factory preset. Returns false (storing nothing) for a text that
            the XML gate (UntrustedXml) refuses or that holds no document element. */
        bool addFactorySkin (const SkinDescriptor& descriptor, const juce::String& name, const juce::String& skinText);
        void loadSkinPreset (const SkinDescriptor& descriptor, const juce::String& name, bool asDefaults);
        void removeSkinPreset (const SkinDescriptor& descriptor, const juce::String& name);
        /** Clears the user colours of the descriptor's groups and the preset selection. */
        void resetToDefaultColours (const SkinDescriptor& descriptor);

        // The skin editor's operations -------------------------------------------------------
        /** Stores the current colours of the descriptor's groups as a new user preset and selects
            it. An empty name becomes "new preset"; a name already taken gets the first free
            " 2", " 3", ... suffix. The name is data: it is kept as a tree property, never
            spliced into XML text. Returns the name stored. */
        juce::String saveAsNewSkinPreset (const juce::String& name, const SkinDescriptor& descriptor);

        /** What transformColours does to each colour. */
        enum ColourTransform
        {
            darkerColours = 0,     // juce::Colour::darker (0.2)
            brighterColours = 1,   // juce::Colour::brighter (0.2)
            invertedColours = 2,   // R, G and B replaced by 255 minus themselves, alpha kept
            hueRotatedColours = 3  // hue rotated by a twelfth of the circle
        };

        /** Changes every colour of the descriptor's groups at once into a user colour (another
            operation number changes none), then marks the skin as changed and notifies. */
        void transformColours (int operation, const SkinDescriptor& descriptor);

        // Appearance in the properties file ----------------------------------------------------
        /** Reads the stored appearance, once per skin type and database life. The value is
            untrusted: one the XML gate (UntrustedXml) refuses restores nothing. */
        void loadAppearance (const SkinDescriptor& descriptor, juce::PropertySet& properties);
        void saveAppearance (const SkinDescriptor& descriptor, juce::PropertySet& properties);
        /** Merges an appearance: user presets come back (stored factory presets are dropped), then
            the last selected preset and the stored current colours are applied. */
        void restoreAppearance (const SkinDescriptor& descriptor, const juce::ValueTree& appearance);
        /** "CurrentState" with the current "Skin" and a copy of the "Presets" tree. */
        juce::ValueTree createAppearanceState (const SkinDescriptor& descriptor);

        /** Sets the text colour of the component's label and toggle-button children. */
        void applyTextColourToChildren (juce::Component& component, const juce::Identifier& colourId) const;

        /** After every colour change the skin colour is pushed into the desktop's default
            look-and-feel under the JUCE colour id. */
        void mapLookAndFeelColour (int lookAndFeelColourId, const juce::Identifier& skinColourId);

        juce::ChangeBroadcaster& getColourReferenceBroadcaster() noexcept { return colourReferenceBroadcaster; }

        /** The delayed repaint after colour changes (the timer's step): repaints every component
            on the desktop, the last one first. While no editor is open in the process there is
            nothing to repaint, and it touches nothing: creating the desktop would check the
            system theme, on Linux by running a settings tool in a child process. */
        void repaintDesktopComponents();

        /** True while a repaint is waiting for its timer. */
        bool isRepaintPending() const { return isTimerRunning(); }

        /** The entries in registration order. */
        const juce::OwnedArray<SkinColourEntry>& getColourEntries() const noexcept { return colourEntries; }

    private:
        SkinColourEntry* findColourEntry (const juce::Identifier& id) const;
        SkinColourEntry* findColourEntry (juce::StringRef idName) const;
        SkinColourEntry& getOrCreateColourEntry (const juce::Identifier& id);
        void registerDefaultColours();
        void coloursChanged();
        bool isAnyEditorOpen() const noexcept;
        void timerCallback() override;

        struct LookAndFeelColour
        {
            int lookAndFeelColourId;
            juce::Identifier skinColourId;
        };

        juce::ChangeBroadcaster colourReferenceBroadcaster;  // only SkinColourReference listens
        juce::OwnedArray<SkinColourEntry> colourEntries;     // registration order
        juce::OwnedArray<SkinPresetStore> presetStores;      // one per skin type, first request first
        juce::Array<LookAndFeelColour> lookAndFeelColourMap;
        juce::StringArray loadedAppearances;                 // skin types whose appearance was read
        juce::SharedResourcePointer<OpenEditorCount> editors; // whether anything is shown that could be repainted

        JUCE_DECLARE_NON_COPYABLE (SkinStoreInternal)
    };

private:
    juce::SharedResourcePointer<SkinStoreInternal> store;
};
} // namespace ZaVoz
