#pragma once

#include "ui/skins/SkinColourReference.h"
#include "ui/skins/SkinDb.h"
#include "ui/skins/ZNLookAndFeel.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/CategoryArrangerComponent.h"
#include "ui/widgets/DialogContainers.h"

namespace ZaVoz
{
/** The skin editor: the skin presets of one skin type and one colour item per colour of its
    groups, sorted into tabs ("Presets", then one tab per colour group), above a row of buttons
    for whole-skin operations (new preset, reset, darker, brighter, invert, rotate hue). Editing a
    colour item stores the colour in the skin database as a user colour; clicking a preset loads
    it over the default colours; each preset has a menu (delete, move, export to the clipboard).
    Nothing blocks: the name of a new preset comes from a NonModalInputBox, menus are
    asynchronous, and results arrive as command messages. Message thread only. */
class SkinnerComponent : public CategoryArrangerComponent,
                         public juce::ChangeListener,
                         public juce::Button::Listener
{
public:
    class PresetSelector;
    class ColourItem;

    /** Command messages the editor handles. */
    enum CommandIds
    {
        presetNameEntered = 1,    // "Done" in the naming dialog: save the current colours
        presetNameCancelled = -1, // "Cancel" in the naming dialog: nothing happens
        presetListChanged = 2     // rebuild the preset list
    };

    /** The six buttons, in the order they stand in the bottom row. */
    enum ButtonIndex
    {
        newPresetButton,
        resetButton,
        darkerButton,
        brighterButton,
        invertButton,
        rotateHueButton,
        numButtons
    };

    static constexpr int presetsCategoryId = 1;        // the tab of the preset selectors
    static constexpr int firstColourGroupCategoryId = 2; // the descriptor's groups follow in order
    static constexpr int presetRowHeight = 30;
    static constexpr int colourRowHeight = 24;
    static constexpr int buttonRowHeight = 36;

    /** Fills the editor for the skin type of the descriptor. */
    explicit SkinnerComponent (const SkinDescriptor& descriptor);
    ~SkinnerComponent() override;

    /** New preset: asks for a name; reset: default colours, then the list is rebuilt; darker,
        brighter, invert, rotate hue: transform every colour of the skin. */
    void buttonClicked (juce::Button* button) override;

    /** presetNameEntered saves the colours under the typed name and rebuilds the list;
        presetListChanged rebuilds the list; other numbers are ignored. */
    void handleCommandMessage (int commandId) override;

    /** From a colour item: its colour becomes the user colour of its id and the skin counts as
        changed. From the skin database: every item shows the colour the database has now. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Refreshes a colour item from the database, repaints a preset selector. */
    void showItem (juce::Component* itemComponent) override;

    /** The arranger's tabs and area, with the button row taken off the bottom of the area. */
    void resized() override;

    /** Replaces the preset selectors by one per preset of the store, in store order. */
    void refreshPresetList();

    SkinDb& getSkinDb() noexcept { return skinDb; }
    const SkinDescriptor& getDescriptor() const noexcept { return descriptor; }
    SkinPresetStore& getPresetStore() { return skinDb->getPresetStore (descriptor); }
    const juce::OwnedArray<PresetSelector>& getPresetSelectors() const noexcept { return presetSelectors; }
    const juce::OwnedArray<ColourItem>& getColourItems() const noexcept { return colourItems; }
    juce::TextButton& getButton (ButtonIndex index) noexcept { return *buttons[index]; }
    NonModalInputBox& getInputBox() noexcept { return inputBox; }
    ZNLookAndFeel& getEditorLookAndFeel() noexcept { return lookAndFeel; }

    /** The colour of the editor's text on its background. */
    juce::Colour getTextColour() const;

private:
    static juce::Array<Category> makeCategories (const SkinDescriptor& descriptor);
    void addColourItems();

    SkinDb skinDb;
    const SkinDescriptor descriptor;
    juce::OwnedArray<ColourItem> colourItems;           // one per colour of the skin's groups
    juce::OwnedArray<PresetSelector> presetSelectors;   // one per preset, items of the "Presets" tab
    juce::OwnedArray<juce::TextButton> buttons;         // in ButtonIndex order
    NonModalInputBox inputBox;                          // asks for a new preset's name
    ZNLookAndFeel lookAndFeel;                          // the editor's own plain look

    JUCE_DECLARE_NON_COPYABLE (SkinnerComponent)
};

//==================================================================================================
/** One skin preset in the editor's list: a tick box (ticked for the selected preset), its name
    and an options button with its menu. A click on the row loads the preset over the default
    colours (the nameless entry stands for the default colours themselves). */
class SkinnerComponent::PresetSelector : public juce::Component,
                                         public juce::Button::Listener
{
public:
    /** Menu item numbers. */
    enum MenuItemIds
    {
        deleteItem = 1,
        moveUpItem = 2,
        moveDownItem = 3,
        exportItem = 4
    };

    static constexpr int optionsButtonWidth = 30;
    static constexpr int tickBoxSize = 30;

    PresetSelector (const juce::String& presetName, SkinnerComponent& owner);
    ~PresetSelector() override;

    /** The options button fills the right 30 pixels. */
    void resized() override;
    /** Tick box, then the label fitted into the room between it and the options button. */
    void paint (juce::Graphics& g) override;
    /** Loads the preset after clearing the user colours; the owner rebuilds the list. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** The options button: shows the preset's menu asynchronously. */
    void buttonClicked (juce::Button* button) override;

    /** The menu: "delete" and "export to clipboard" only for a named user preset; "move up" and
        "move down" always. */
    juce::PopupMenu createMenu() const;

    /** The callback the menu is shown with: it acts only while this selector still exists. */
    std::function<void (int)> createMenuCallback();

    /** What a menu result does: delete, move up or down (then the owner rebuilds the list), or
        put the preset's skin tree on the clipboard as XML; other numbers do nothing. */
    void menuItemChosen (int result);

    /** The name, " (factory preset)" after a factory preset's name, "Default" for the nameless
        entry, and "*" while the selected preset's colours have been changed. */
    juce::String getLabelText();
    /** True for the preset selected last. */
    bool isTicked();

    const juce::String& getPresetName() const noexcept { return presetName; }
    OptionsButton& getOptionsButton() noexcept { return optionsButton; }

private:
    bool isNamedUserPreset() const;

    OptionsButton optionsButton;
    const juce::String presetName;  // empty for the entry that stands for the default colours
    SkinnerComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (PresetSelector)
};

//==================================================================================================
/** One colour of the skin: a swatch (a click opens a colour selector) and the colour id's name.
    The editor listens to the swatch and stores every edit in the skin database. */
class SkinnerComponent::ColourItem : public juce::Component
{
public:
    static constexpr int swatchWidth = 48;

    ColourItem (const juce::Identifier& colourId, juce::Colour colour, SkinnerComponent& owner);

    const juce::Identifier& getColourId() const noexcept { return colourId; }
    juce::Colour getColour() const noexcept { return swatch.getColour(); }
    /** Shows the colour (no change message). */
    void setColour (juce::Colour colour) { swatch.setColour (colour); }
    using juce::Component::setColour;

    ColourSwatch& getSwatch() noexcept { return swatch; }

    /** The id's name with single blanks for its underscores, as the row shows it. */
    static juce::String getDisplayName (const juce::Identifier& colourId);

    /** A click anywhere on the row opens the colour selector, as one on the swatch does. */
    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    const juce::Identifier colourId;
    ColourSwatch swatch;
    SkinnerComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (ColourItem)
};
} // namespace ZaVoz
