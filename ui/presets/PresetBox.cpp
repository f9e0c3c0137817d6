#include "ui/presets/PresetBox.h"

#include "ui/skins/SkinColourIds.h"

#include <vector>

namespace ZaVoz
{
//==================================================================================================
PresetBox::Item::Item (PresetBox& o, int i) : owner (o), index (i)
{
    addChildComponent (deleteButton);
    deleteButton.setVisible (owner.showsDeleteButton (index));
    deleteButton.addListener (this);
}

PresetBox::Item::~Item()
{
    deleteButton.removeListener (this);
}

bool PresetBox::Item::isTicked() const
{
    return index < owner.getNumPresets() && owner.getPresetName (index) == owner.getActivePresetName();
}

juce::String PresetBox::Item::getText() const
{
    auto text = owner.getDisplayName (owner.getPresetFileName (index));

    if (owner.showModifiedMark && isTicked() && owner.isActivePresetModified())
        text << "*";

    return text;
}

void PresetBox::Item::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    getLookAndFeel().drawTickBox (g, *this, 0.0f, 0.0f, (float) h, (float) h, isTicked(), true, false, false);

    g.setColour (owner.textColour.getColour().withAlpha (1.0f));
    g.drawFittedText (getText(), h, 0, juce::jmax (0, w - 2 * h - 5), h, juce::Justification::centredLeft, 1);
}

void PresetBox::Item::resized()
{
    deleteButton.setBounds (getWidth() - getHeight(), 0, getHeight(), getHeight());
}

void PresetBox::Item::mouseDown (const juce::MouseEvent&)
{
    owner.selectPreset (index);
}

void PresetBox::Item::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    menu.addItem (1, "delete");

    // The preset is captured by name now: by the time the user chooses, a rescan may have given
    // this index to another preset, and this item may be gone.
    owner.showDeleteMenu (std::move (menu), deleteButton,
                          [box = juce::Component::SafePointer<PresetBox> (&owner),
                           presetName = owner.getPresetName (index)] (int result)
                          {
                              if (result == 1 && box != nullptr)
                                  box->deletePresetNamed (presetName);
                          });
}

//==================================================================================================
PresetBox::GroupItem::GroupItem (PresetBox& o, const juce::String& t) : owner (o), text (t)
{
}

void PresetBox::GroupItem::paint (juce::Graphics& g)
{
    g.setColour (owner.textColour.getColour());
    g.setFont (juce::Font().boldened());
    g.drawFittedText (text, getLocalBounds(), juce::Justification::left, 1);
}

//==================================================================================================
PresetBox::PortContent::PortContent()
{
    layout.top = 5;
    layout.left = 5;
    layout.bottom = 2;
    layout.right = 5;
    layout.defaultHeight = 25;
}

void PresetBox::PortContent::resized()
{
    layoutItems();
}

void PresetBox::PortContent::layoutItems()
{
    layout.defaultWidth = getWidth() - 10;
    layout.layoutChildren (*this);
}

//==================================================================================================
PresetBox::PresetBox (const juce::String& presetTypeName)
    : addButton ("add " + presetTypeName + " Preset"),
      textColour (SkinColourIds::FlatDesign_Text, juce::Colours::black)
{
    addAndMakeVisible (addButton);
    addChildComponent (folderButton);
    addButton.addListener (this);
    folderButton.addListener (this);

    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&portContent, false);

    // The list comes from the subclass's operations, which exist only once it is built.
    triggerAsyncUpdate();
}

PresetBox::~PresetBox()
{
    cancelPendingUpdate();
    stopTimer();
    addButton.removeListener (this);
    folderButton.removeListener (this);
    viewport.setViewedComponent (nullptr, false);
    portContent.removeAllChildren(); // from the end: see rebuildItems
    items.clear();
    groupItems.clear();
}

juce::String PresetBox::getDisplayName (const juce::String& fileName) const
{
    return fileName;
}

juce::String PresetBox::getSnapshotsGroupName()
{
    return "Snapshots";
}

//==================================================================================================
void PresetBox::selectPreset (int index)
{
    if (index < 0 || index >= getNumPresets())
        return;

    const auto name = getPresetName (index);
    const bool markWasShown = showModifiedMark;
    showModifiedMark = false;

    // A dropped request (a load still running) loads nothing, so nothing becomes active either.
    if (! loadPreset (index))
    {
        showModifiedMark = markWasShown;
        return;
    }

    setActivePresetName (name);
    setActivePresetModified (false);
    repaint();
    startTimer (settleMs);
}

void PresetBox::stepPreset (bool forward)
{
    const int count = getNumPresets();

    if (count <= 0)
        return;

    // Without an active preset the step starts from the first one. The target is worked out
    // before anything loads: selecting the first preset and then stepping would start two loads,
    // and a preset box that takes one load at a time would drop the second.
    const int current = getActivePresetName().isEmpty() ? 0 : indexOfPresetNamed (getActivePresetName());

    if (current < 0)
        return;

    selectPreset (forward ? (current + 1) % count : (current == 0 ? count - 1 : current - 1));
}

bool PresetBox::presetNameExists (const juce::String& name, const juce::String& group) const
{
    const int count = getNumPresets();

    // Reserved names clash only with a list that holds something.
    if (count > 0 && (name == getSnapshotsGroupName() || ! isNameAllowed (name)))
        return true;

    const auto wanted = name.trim().toLowerCase();

    for (int i = 0; i < count; ++i)
    {
        if (getPresetGroupName (i) != group)
            continue;

        if (getPresetFileName (i).trim().toLowerCase() == wanted)
            return true;
    }

    return false;
}

juce::String PresetBox::getActivePresetDisplayName() const
{
    const int index = indexOfPresetNamed (getActivePresetName());
    return index < 0 ? juce::String() : getDisplayName (getPresetFileName (index));
}

int PresetBox::indexOfPresetNamed (const juce::String& presetName) const
{
    for (int i = 0; i < getNumPresets(); ++i)
        if (getPresetName (i) == presetName)
            return i;

    return -1;
}

void PresetBox::rebuildItems()
{
    // What the list must show: a heading where the group changes, then a row per preset.
    struct Slot
    {
        int index;          // the preset's index, or -1 for a heading
        juce::String group; // a heading's text
    };

    const int count = getNumPresets();
    std::vector<Slot> slots;
    slots.reserve ((size_t) count);
    juce::String lastGroup;

    for (int i = 0; i < count; ++i)
    {
        const auto group = getPresetGroupName (i);

        if (group != lastGroup)
        {
            slots.push_back ({ -1, group });
            lastGroup = group;
        }

        slots.push_back ({ i, {} });
    }

    // A row draws whatever the list holds at its index when it paints, so the rows of indices the
    // list still has stay, and so does a heading whose text heads the same place: made anew, the
    // rows of a large list would cost far more than the list itself after every save, delete and
    // settling step. The rest is put right below.
    const auto isInPlace = [this, &slots]
    {
        if (portContent.getNumChildComponents() != (int) slots.size())
            return false;

        int heading = 0;

        for (size_t k = 0; k < slots.size(); ++k)
        {
            const auto* child = portContent.getChildComponent ((int) k);

            if (slots[k].index >= 0 ? child != items[slots[k].index]
                                    : (child != groupItems[heading] || groupItems[heading++]->getText() != slots[k].group))
                return false;
        }

        return true;
    };

    if (! isInPlace())
    {
        // Out of the list from its end first: a child deleted while still in it would search the
        // whole list for itself, which makes clearing a long list quadratic.
        portContent.removeAllChildren();

        items.removeRange (count, items.size());

        int heading = 0;

        for (const auto& slot : slots)
        {
            if (slot.index >= 0)
            {
                if (slot.index == items.size())
                    items.add (new Item (*this, slot.index));

                portContent.addAndMakeVisible (items[slot.index]);
                continue;
            }

            if (heading == groupItems.size())
                groupItems.add (nullptr);

            if (groupItems[heading] == nullptr || groupItems[heading]->getText() != slot.group)
                groupItems.set (heading, new GroupItem (*this, slot.group));

            portContent.addAndMakeVisible (groupItems[heading++]);
        }

        groupItems.removeRange (heading, groupItems.size());
    }

    // Whether a preset may be deleted can change with the list.
    for (auto* item : items)
        item->getDeleteButton().setVisible (showsDeleteButton (item->getIndex()));

    resized();
    repaint();
}

//==================================================================================================
void PresetBox::resized()
{
    const int w = getWidth(), h = getHeight();

    if (hasFolderButton())
    {
        folderButton.setVisible (showManagementButtons);
        addButton.setBounds (0, 0, w - folderButtonWidth, buttonRowHeight);
        folderButton.setBounds (w - folderButtonWidth, 0, folderButtonWidth, buttonRowHeight);
    }
    else
    {
        addButton.setBounds (0, 0, w, buttonRowHeight);
    }

    viewport.setBounds (addButton.isVisible() ? juce::Rectangle<int> (0, buttonRowHeight, w, h - buttonRowHeight)
                                              : getLocalBounds());

    const int contentHeight = rowPitch * portContent.getNumChildComponents();
    const int contentWidth = viewport.getHeight() < contentHeight ? w - scrollBarRoom : w;

    portContent.setSize (contentWidth, contentHeight);
    portContent.layoutItems(); // also when the size stayed and the children changed

    if (contentHeight <= h - buttonRowHeight)
        viewport.setViewPosition (0, 0);
}

void PresetBox::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
    {
        auto text = getActivePresetDisplayName();

        if (text.isEmpty())
            text = "new Preset";

        nameInputBox.showNonModalInputBox ("Enter Preset Name", text, this, this, presetNameEntered,
                                           presetNameCancelled);
    }
    else if (button == &folderButton)
    {
        revealPresetFolder();
    }
}

bool PresetBox::saveUnderUniqueName (const juce::String& typedName, const juce::String& group, juce::String& savedName)
{
    // Every number can clash with at most one listed stem, so a free one comes within the list's
    // length; the bound only guards a subclass whose rules refuse every name.
    auto name = typedName;

    for (int n = 1; presetNameExists (name, group); ++n)
    {
        if (n > getNumPresets() + 1)
            return false;

        name = typedName + " (" + juce::String (n) + ")";
    }

    if (! savePreset (name, group))
        return false;

    savedName = name;
    return true;
}

void PresetBox::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case presetNameEntered:
        {
            juce::String saved;

            // A refused or failed save leaves the active preset as it was.
            if (saveUnderUniqueName (nameInputBox.getText(), {}, saved))
            {
                setActivePresetModified (false);
                setActivePresetName (saved);
            }

            triggerAsyncUpdate();
            break;
        }

        case snapshotNameEntered:
        {
            juce::String saved;
            const bool written = saveUnderUniqueName (snapshotInputBox.getText(), getSnapshotsGroupName(), saved);
            triggerAsyncUpdate();

            if (written)
                snapshotBroadcaster.sendChangeMessage();

            break;
        }

        case sendSnapshotMessage:
            snapshotBroadcaster.sendChangeMessage();
            break;

        default:
            break;
    }
}

void PresetBox::handleAsyncUpdate()
{
    rebuildItems();
}

void PresetBox::timerCallback()
{
    stopTimer();
    setActivePresetModified (false);
    triggerAsyncUpdate();
    showModifiedMark = true;
}

bool PresetBox::showsDeleteButton (int index) const
{
    return showManagementButtons && ! isFactoryPreset (index);
}

void PresetBox::setShowManagementButtons (bool show)
{
    showManagementButtons = show;

    for (auto* item : items)
        item->getDeleteButton().setVisible (showsDeleteButton (item->getIndex()));

    resized();
}

//==================================================================================================
void PresetBox::showDeleteMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> callback)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (callback));
}

void PresetBox::deletePresetNamed (const juce::String& presetName)
{
    if (const int index = indexOfPresetNamed (presetName); index >= 0)
        deletePreset (index);

    triggerAsyncUpdate();
}
} // namespace ZaVoz
