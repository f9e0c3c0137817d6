#pragma once

#include <functional>

#include "ui/skins/SkinColourReference.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/DialogContainers.h"
#include "ui/widgets/PropertyFlowLayout.h"

namespace ZaVoz
{
/** The editor's preset browser: a button that saves the current state as a new preset, a button
    that opens the preset folder in the system's file browser, and a scrolling list of presets
    under group headings, each user preset with a delete button. A click on a preset loads it; the
    top bar steps to the previous or next one.

    The box owns the widgets, the list layout, the naming dialog and the rules for selection,
    stepping, unique names and the modified mark; where the presets come from is left to its
    virtual operations (PluginPresetBox keeps them as files in a processor's preset folder).

    Message thread only. Dialog and menu results come back as command messages: 1 = a new preset
    name was entered, -1 = the naming dialog was cancelled, 2 = a snapshot name was entered,
    3 = tell the snapshot listeners. */
class PresetBox : public juce::Component,
                  public juce::AsyncUpdater,
                  public juce::Button::Listener,
                  public juce::Timer
{
public:
    static constexpr int buttonRowHeight = 25;     // add (and folder) buttons at the top
    static constexpr int folderButtonWidth = 50;
    static constexpr int rowPitch = 32;            // one list entry: 25 high plus 7 spacing
    static constexpr int scrollBarRoom = 20;       // kept free on the right while the list scrolls
    static constexpr int settleMs = 3000;          // selection to clearing the modified mark

    /** Commands posted to the box by its dialogs. */
    enum Command
    {
        presetNameEntered = 1,
        presetNameCancelled = -1,
        snapshotNameEntered = 2,
        sendSnapshotMessage = 3
    };

    //==============================================================================================
    /** One preset of the list: tick box, display name (with "*" while the active preset is
        modified) and, for a preset that may be deleted, a delete button whose menu offers
        "delete". A click on the item selects its preset. */
    class Item : public juce::Component,
                 public juce::Button::Listener
    {
    public:
        Item (PresetBox& owner, int index);
        ~Item() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;

        /** The delete button: opens the "delete" menu (asynchronously). */
        void buttonClicked (juce::Button* button) override;

        int getIndex() const noexcept { return index; }
        OptionsButton& getDeleteButton() noexcept { return deleteButton; }

        /** The text the item shows: display name, "*" while ticked and modified. */
        juce::String getText() const;
        /** True when the item's preset is the active one. */
        bool isTicked() const;

    private:
        PresetBox& owner;
        const int index;           // position in the owner's list when the item was made
        OptionsButton deleteButton;

        JUCE_DECLARE_NON_COPYABLE (Item)
    };

    /** A group heading: the group's text in bold. */
    class GroupItem : public juce::Component
    {
    public:
        GroupItem (PresetBox& owner, const juce::String& text);
        void paint (juce::Graphics& g) override;
        const juce::String& getText() const noexcept { return text; }

    private:
        PresetBox& owner;
        const juce::String text;

        JUCE_DECLARE_NON_COPYABLE (GroupItem)
    };

    /** The viewport's content: items and headings in one column, flowed on every resize. */
    class PortContent : public juce::Component
    {
    public:
        PortContent();
        /** layoutItems. */
        void resized() override;
        /** Every child gets the content width less 10 and a height of 25; child k sits at
            (5, 5 + 32 k). */
        void layoutItems();

    private:
        PropertyFlowLayout layout; // 5 above, left and right, 2 below each 25-pixel row

        JUCE_DECLARE_NON_COPYABLE (PortContent)
    };

    //==============================================================================================
    /** The add button reads "add " + presetTypeName + " Preset". The first list is built on the
        next turn of the message loop (the subclass is complete by then). */
    explicit PresetBox (const juce::String& presetTypeName);
    ~PresetBox() override;

    //==============================================================================================
    // Where the presets come from. Indices are positions in the current list.

    virtual int getNumPresets() const = 0;
    /** The preset's name as stored as the active preset; it identifies the preset in the list. */
    virtual juce::String getPresetName (int index) const = 0;
    /** The stored file-name stem of the preset. */
    virtual juce::String getPresetFileName (int index) const = 0;
    /** A factory preset may not be deleted. */
    virtual bool isFactoryPreset (int index) const = 0;
    virtual juce::String getActivePresetName() const = 0;
    virtual void setActivePresetName (const juce::String& name) = 0;
    /** Whether the active preset was changed since it was selected. */
    virtual bool isActivePresetModified() const = 0;
    virtual void setActivePresetModified (bool modified) = 0;
    /** Starts loading the preset. False when the request was dropped (nothing is loaded then, and
        the preset does not become the active one). */
    virtual bool loadPreset (int index) = 0;
    virtual void deletePreset (int index) = 0;
    /** Stores the current state as a new preset. False when nothing was written (the name or
        place was refused, or the write failed); the preset is then not marked as active. */
    virtual bool savePreset (const juce::String& name, const juce::String& group) = 0;
    /** Whether a new preset may take that name. */
    virtual bool isNameAllowed (const juce::String& name) const = 0;
    /** The heading the preset belongs under; empty for none. */
    virtual juce::String getPresetGroupName (int index) const = 0;
    virtual bool hasFolderButton() const = 0;
    /** The folder button's action. */
    virtual void revealPresetFolder() = 0;
    /** The text shown for a file-name stem; here the stem unchanged. */
    virtual juce::String getDisplayName (const juce::String& fileName) const;

    //==============================================================================================
    /** Loads the preset and, when the load was accepted, makes it the active, unmodified preset;
        the modified mark is hidden until the settling step 3 s later. An index outside the list
        does nothing. */
    void selectPreset (int index);

    /** The top bar's arrows: selects the next (or previous) preset after the active one, wrapping
        round. Without an active preset the step starts from the first preset (forward lands on
        the second, backward on the last); only the preset stepped to is loaded. An active name
        that no listed preset carries does nothing. */
    void stepPreset (bool forward);

    /** True when a new preset of that name (in that group) would clash: the name "Snapshots", a
        name that is not allowed, or a listed stem of the group equal to it after trimming and
        lower-casing. An empty list reports no name as existing. */
    bool presetNameExists (const juce::String& name, const juce::String& group) const;

    /** The display name of the first listed preset that is the active one; empty when none is. */
    juce::String getActivePresetDisplayName() const;

    /** Rebuilds the items and headings from the current list, lays them out and repaints. A row
        shows whatever the list holds at its index, so the rows of indices that remain are kept
        (their delete buttons set again) and only those beyond the list go or come; headings are
        kept where the same text heads the same place. */
    void rebuildItems();

    /** "Snapshots": the group snapshots are saved under. */
    static juce::String getSnapshotsGroupName();

    //==============================================================================================
    void resized() override;
    /** The add button opens the naming dialog; the folder button reveals the preset folder. */
    void buttonClicked (juce::Button* button) override;
    /** The dialogs' results: see the class comment. */
    void handleCommandMessage (int commandId) override;
    /** rebuildItems. */
    void handleAsyncUpdate() override;
    /** The settling step after a selection (callable directly): the modified flag is cleared and
        the mark shown again. */
    void timerCallback() override;

    //==============================================================================================
    /** Management buttons: the folder button and the items' delete buttons (on by default). */
    void setShowManagementButtons (bool show);
    bool getShowManagementButtons() const noexcept { return showManagementButtons; }
    bool isShowingModifiedMark() const noexcept { return showModifiedMark; }
    juce::Colour getTextColour() const noexcept { return textColour.getColour(); }

    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getFolderButton() noexcept { return folderButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    PortContent& getPortContent() noexcept { return portContent; }
    NonModalInputBox& getNameInputBox() noexcept { return nameInputBox; }
    NonModalInputBox& getSnapshotInputBox() noexcept { return snapshotInputBox; }
    /** Sent after a snapshot was saved and on command 3. */
    juce::ChangeBroadcaster& getSnapshotBroadcaster() noexcept { return snapshotBroadcaster; }
    const juce::OwnedArray<Item>& getItems() const noexcept { return items; }
    const juce::OwnedArray<GroupItem>& getGroupItems() const noexcept { return groupItems; }

protected:
    /** Shows the item's "delete" menu next to its button; the callback receives the chosen id
        (0 when dismissed). Asynchronous; a subclass may show it differently. */
    virtual void showDeleteMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> callback);

private:
    /** The first listed preset carrying this name, or -1. */
    int indexOfPresetNamed (const juce::String& presetName) const;

    /** An item's delete button shows with the management buttons, never for a factory preset. */
    bool showsDeleteButton (int index) const;

    /** The delete menu's result: deletes the preset that carried this name when the menu opened,
        wherever a rescan has moved it since; nothing when it is gone. */
    void deletePresetNamed (const juce::String& presetName);

    /** Saves under name, or name (1), (2), ... when it exists in the group; true when written. */
    bool saveUnderUniqueName (const juce::String& typedName, const juce::String& group, juce::String& savedName);

    juce::TextButton addButton;
    juce::TextButton folderButton { "..." };
    juce::ChangeBroadcaster snapshotBroadcaster;
    juce::OwnedArray<Item> items;              // one per preset, in list order
    juce::OwnedArray<GroupItem> groupItems;    // the headings
    juce::Viewport viewport;                   // shows portContent without owning it
    PortContent portContent;
    NonModalInputBox nameInputBox;             // name of a new preset
    NonModalInputBox snapshotInputBox;         // name of a new snapshot
    bool showModifiedMark = true;              // false from a selection until the settling step
    SkinColourReference textColour;            // "FlatDesign__Text"
    bool showManagementButtons = true;

    JUCE_DECLARE_NON_COPYABLE (PresetBox)
};
} // namespace ZaVoz
