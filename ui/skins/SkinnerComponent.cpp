/*
 * The skin editor's behaviour: it builds tabs from the descriptor (one for presets, then one per
 * colour group), fills them with a colour item for each database entry of those groups and a
 * selector for each preset, and keeps both sides in step. A swatch edit writes a user colour into
 * the shared database and marks the preset store as changed; a change message from the database
 * refreshes every item and repaints the selectors. Buttons, selector clicks and menu results work
 * through the database. They rebuild the preset list through a posted command message, because the
 * selector that started the action may be one of those the rebuild deletes.
 */
#include "ui/skins/SkinnerComponent.h"

#include "ui/skins/LabColour.h"
#include "ui/skins/SkinColourIds.h"

#include <cstring>

namespace ZaVoz
{
namespace
{
// What a colour item shows until the database answers for its id.
constexpr juce::uint32 skinnerUnknownColourArgb = 0xff008000;

// Buttons in ButtonIndex order.
const char* const skinnerButtonTexts[] = { "New Preset", "Reset", "Darker", "Brighter", "Invert", "Rotate Hue" };

/** A tab name for a colour group: its name without the "ColourGroup" (or "Group") ending. */
juce::String skinnerGroupTabName (const juce::String& group)
{
    // "ColourGroup" is tried before "Group", so "Main_ColourGroup" loses 11 characters to become
    // "Main_" and then "Main". The length check returns a name that is only the ending unchanged
    // rather than empty.
    for (const char* ending : { "ColourGroup", "Group" })
        if (group.endsWith (ending) && group.length() > (int) std::strlen (ending))
            return group.dropLastCharacters ((int) std::strlen (ending)).replaceCharacter ('_', ' ').trim();
    // A name with neither ending is used as it is, underscores included.
    return group;
}
} // namespace

//==================================================================================================
juce::Array<CategoryArrangerComponent::Category> SkinnerComponent::makeCategories (const SkinDescriptor& descriptor)
{
    // Category ids match addColourItems: presets are 1 and group i is 2 + i, so groups {"A", "B"}
    // give 1, 2 and 3.
    juce::Array<Category> list;
    list.add ({ presetsCategoryId, "Presets" });
    for (int i = 0; i < descriptor.colourGroups.size(); ++i)
        list.add ({ firstColourGroupCategoryId + i, skinnerGroupTabName (descriptor.colourGroups[i]) });
    return list;
}

SkinnerComponent::SkinnerComponent (const SkinDescriptor& skinDescriptor)
    // An id no skin registers: the editor keeps its own neutral grey while the skin it edits
    // changes, and its text stays readable whatever the user does to the skin.
    : CategoryArrangerComponent (makeCategories (skinDescriptor), SkinColourIds::Plugin_Selector_Tabulator_Background),
      descriptor (skinDescriptor)
{
    // The editor's own look-and-feel; the destructor detaches it before the lookAndFeel member is
    // destroyed.
    setLookAndFeel (&lookAndFeel);

    // Buttons are added in skinnerButtonTexts order, so an index into buttons equals its
    // ButtonIndex, which buttonClicked relies on.
    for (const auto* text : skinnerButtonTexts)
    {
        auto* button = buttons.add (new juce::TextButton (text));
        button->addListener (this);
        addAndMakeVisible (button);
    }

    addColourItems();
    refreshPresetList();

    juce::Array<int> selection;
    // Passes every category id, from presetsCategoryId to the last group's id (1 to 3 for two
    // groups).
    for (int i = 0; i <= descriptor.colourGroups.size(); ++i)
        selection.add (presetsCategoryId + i);
    applyCategories (selection, true);

    // Registered after the items exist, so a database change message always finds items to update.
    skinDb->addChangeListener (this);
    setSize (560, 640);
}

SkinnerComponent::~SkinnerComponent()
{
    skinDb->removeChangeListener (this);
    for (auto* item : colourItems)
        item->getSwatch().removeChangeListener (this);
    setLookAndFeel (nullptr);
}

void SkinnerComponent::addColourItems()
{
    // Entries come in registration order and keep it within their tab. Entries whose group the
    // descriptor does not list, such as the unregistered group "none", get no item.
    for (const auto* entry : skinDb->getColourEntries())
    {
        const int group = descriptor.colourGroups.indexOf (entry->group.toString());
        if (group < 0)
            continue;

        auto* item = colourItems.add (new ColourItem (entry->id, entry->getEffectiveColour(), *this));
        item->getSwatch().addChangeListener (this);

        auto info = std::make_unique<ItemInfo>();
        info->component = item;
        info->categories = { firstColourGroupCategoryId + group };
        info->height = colourRowHeight;
        addItem (std::move (info));
    }
}

//==================================================================================================
void SkinnerComponent::buttonClicked (juce::Button* button)
{
    // A button that is not one of the six gives -1 and falls to the default case.
    const int index = buttons.indexOf (dynamic_cast<juce::TextButton*> (button));

    switch (index)
    {
        case newPresetButton:
            // The box reports back with one of the two command ids; only presetNameEntered is
            // acted on.
            inputBox.showNonModalInputBox ("Enter Preset Name", "new Preset", this, this, presetNameEntered,
                                           presetNameCancelled);
            break;
        case resetButton:
            skinDb->resetToDefaultColours (descriptor);
            // Posted so that the tick moves once the reset has cleared the preset selection.
            postCommandMessage (presetListChanged);
            break;
        case darkerButton:    skinDb->transformColours (SkinDb::SkinStoreInternal::darkerColours, descriptor); break;
        case brighterButton:  skinDb->transformColours (SkinDb::SkinStoreInternal::brighterColours, descriptor); break;
        case invertButton:    skinDb->transformColours (SkinDb::SkinStoreInternal::invertedColours, descriptor); break;
        case rotateHueButton: skinDb->transformColours (SkinDb::SkinStoreInternal::hueRotatedColours, descriptor); break;
        default: break;
    }
}

void SkinnerComponent::handleCommandMessage (int commandId)
{
    if (commandId == presetNameEntered)
    {
        // The stored name can differ from the typed one (an empty name becomes "new preset", and a
        // name already taken gets a suffix). The rebuild shows the stored name, ticked.
        skinDb->saveAsNewSkinPreset (inputBox.getText(), descriptor);
        refreshPresetList();
    }
    else if (commandId == presetListChanged)
    {
        refreshPresetList();
    }
}

void SkinnerComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the store's own broadcaster is compared here, not the one used by colour references.
    if (source == &skinDb.get())
    {
        // The green fallback shows only for an id that has no database entry.
        for (auto* item : colourItems)
            item->setColour (skinDb->getColour (item->getColourId(), juce::Colour (skinnerUnknownColourArgb)));

        // The selected preset's "*" follows "wasChanged".
        for (auto* selector : presetSelectors)
            selector->repaint();
        return;
    }

    for (auto* item : colourItems)
    {
        if (source == &item->getSwatch())
        {
            // setChanged (true) makes the selected preset's label show "*".
            skinDb->setColour (item->getColourId(), item->getColour());
            getPresetStore().setChanged (true);
            return;
        }
    }
}

void SkinnerComponent::showItem (juce::Component* itemComponent)
{
    if (auto* item = dynamic_cast<ColourItem*> (itemComponent))
        item->setColour (skinDb->getColour (item->getColourId(), juce::Colour (skinnerUnknownColourArgb)));
    else if (itemComponent != nullptr)
        itemComponent->repaint();
}

void SkinnerComponent::resized()
{
    CategoryArrangerComponent::resized();

    // The area keeps its width (the items' layout depends on nothing else) and gives the bottom
    // row to the buttons.
    auto& viewport = getViewport();
    const int top = viewport.getY();
    // jmax keeps the area's height from going negative when the component is shorter than top plus
    // the button row. For example, 640 - 30 - 36 = 574.
    viewport.setBounds (viewport.getX(), top, viewport.getWidth(),
                        juce::jmax (0, getHeight() - top - buttonRowHeight));

    auto row = getLocalBounds().removeFromBottom (buttonRowHeight).reduced (4, 5);
    // At a width of 560 the row is 552 wide, so each of the six buttons gets 92 pixels minus a
    // 2-pixel inset on each side.
    const int width = row.getWidth() / numButtons;
    for (auto* button : buttons)
        button->setBounds (row.removeFromLeft (width).reduced (2, 0));
}

void SkinnerComponent::refreshPresetList()
{
    // Only the selectors go; the colour items stay where they are.
    for (auto* selector : presetSelectors)
        removeItem (selector);
    // Each selector is taken out of the arranger before presetSelectors.clear() deletes it.
    presetSelectors.clear();

    auto& store = getPresetStore();
    // Store order, including a nameless entry if the store holds one.
    for (int i = 0; i < store.getNumPresets(); ++i)
    {
        auto* selector = presetSelectors.add (new PresetSelector (store.getPresetName (i), *this));

        auto info = std::make_unique<ItemInfo>();
        info->component = selector;
        info->categories = { presetsCategoryId };
        info->height = presetRowHeight;
        addItem (std::move (info));
    }
}

juce::Colour SkinnerComponent::getTextColour() const
{
    // Text contrasts with the arranger's colour, which comes from an id no skin registers, so
    // editing the skin never makes the editor's text unreadable.
    return contrastingTextColour (getArrangerColour());
}

//==================================================================================================
SkinnerComponent::PresetSelector::PresetSelector (const juce::String& name, SkinnerComponent& o)
    : presetName (name), owner (o)
{
    // The listener is removed again in the destructor.
    optionsButton.addListener (this);
    addAndMakeVisible (optionsButton);
}

SkinnerComponent::PresetSelector::~PresetSelector()
{
    optionsButton.removeListener (this);
}

void SkinnerComponent::PresetSelector::resized()
{
    // For a width of 300, the button covers x 270 to 300.
    optionsButton.setBounds (getWidth() - optionsButtonWidth, 0, optionsButtonWidth, getHeight());
}

bool SkinnerComponent::PresetSelector::isTicked()
{
    // The nameless entry is ticked while the last selected name is empty.
    return presetName == owner.getPresetStore().getLastPresetSelected();
}

juce::String SkinnerComponent::PresetSelector::getLabelText()
{
    auto& store = owner.getPresetStore();

    // For a changed, selected factory preset "Night", the label reads "Night (factory preset)*".
    juce::String label = presetName.isEmpty() ? juce::String ("Default") : presetName;
    if (presetName.isNotEmpty() && store.isFactoryPreset (presetName))
        label << " (factory preset)";
    if (store.wasChanged() && presetName == store.getLastPresetSelected())
        label << "*";
    return label;
}

void SkinnerComponent::PresetSelector::paint (juce::Graphics& g)
{
    // The tick box fills the 30 × 30 square at the top-left corner.
    getLookAndFeel().drawTickBox (g, *this, 0.0f, 0.0f, (float) tickBoxSize, (float) tickBoxSize, isTicked(), true,
                                  false, false);

    g.setColour (owner.getTextColour());
    g.setFont ((float) juce::jmin (15, getHeight() / 2));
    // The text starts at x 30 and ends at width - 40, which leaves a 10-pixel gap before the
    // options button.
    g.drawFittedText (getLabelText(), tickBoxSize, 0, getWidth() - 70, getHeight(),
                      juce::Justification::centredLeft, 1);
}

void SkinnerComponent::PresetSelector::mouseDown (const juce::MouseEvent&)
{
    // Cleared first, so that colours the preset does not list return to their defaults.
    auto& db = owner.getSkinDb();
    db->resetToDefaultColours (owner.getDescriptor());
    // The nameless entry loads nothing, so the reset alone gives the default colours.
    if (presetName.isNotEmpty())
        db->loadSkinPreset (owner.getDescriptor(), presetName, false);

    // Posted: the rebuild deletes this selector.
    owner.postCommandMessage (presetListChanged);
}

bool SkinnerComponent::PresetSelector::isNamedUserPreset() const
{
    return presetName.isNotEmpty() && ! owner.getPresetStore().isFactoryPreset (presetName);
}

juce::PopupMenu SkinnerComponent::PresetSelector::createMenu() const
{
    const bool userPreset = isNamedUserPreset();

    juce::PopupMenu menu;
    if (userPreset)
        menu.addItem (deleteItem, "delete");
    menu.addItem (moveUpItem, "move up");
    menu.addItem (moveDownItem, "move down");
    if (userPreset)
        menu.addItem (exportItem, "export to clipboard");
    return menu;
}

std::function<void (int)> SkinnerComponent::PresetSelector::createMenuCallback()
{
    // The menu result can arrive after a rebuild has deleted this selector; the SafePointer then
    // drops it.
    juce::Component::SafePointer<PresetSelector> safe (this);
    return [safe] (int result)
    {
        if (auto* selector = safe.getComponent())
            selector->menuItemChosen (result);
    };
}

void SkinnerComponent::PresetSelector::buttonClicked (juce::Button* button)
{
    // Menus are placed on a display: without one there is nothing to show.
    if (button != &optionsButton || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    auto menu = createMenu();
    // The menu uses the editor's own look, not one taken from the skin.
    menu.setLookAndFeel (&owner.getEditorLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton), createMenuCallback());
}

void SkinnerComponent::PresetSelector::menuItemChosen (int result)
{
    auto& db = owner.getSkinDb();
    auto& store = owner.getPresetStore();

    switch (result)
    {
        // Delete and both moves change the list, so they fall through to the posted rebuild.
        case deleteItem:   db->removeSkinPreset (owner.getDescriptor(), presetName); break;
        case moveUpItem:   store.movePresetUp (presetName); break;
        case moveDownItem: store.movePresetDown (presetName); break;

        case exportItem:
        {
            // An export leaves the list as it is, so it returns without a rebuild. If the preset
            // is gone by then, the tree is invalid and nothing is copied.
            const auto tree = store.getPresetSkinTree (presetName);
            if (tree.isValid())
                juce::SystemClipboard::copyTextToClipboard (tree.toXmlString());
            return;
        }

        default: return;
    }

    owner.postCommandMessage (presetListChanged);
}

//==================================================================================================
SkinnerComponent::ColourItem::ColourItem (const juce::Identifier& id, juce::Colour colour, SkinnerComponent& o)
    : colourId (id), swatch (colour), owner (o)
{
    addAndMakeVisible (swatch);
}

juce::String SkinnerComponent::ColourItem::getDisplayName (const juce::Identifier& colourId)
{
    // Empty tokens are removed, so "A__B" becomes "A B" and leading or trailing underscores
    // disappear.
    auto words = juce::StringArray::fromTokens (colourId.toString(), "_", "");
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

void SkinnerComponent::ColourItem::mouseDown (const juce::MouseEvent&)
{
    swatch.showSelector();
}

void SkinnerComponent::ColourItem::resized()
{
    // A 24-pixel row gets a 48 × 20 swatch, inset 4 pixels from the left and 2 from the top.
    swatch.setBounds (4, 2, swatchWidth, juce::jmax (0, getHeight() - 4));
}

void SkinnerComponent::ColourItem::paint (juce::Graphics& g)
{
    // The text starts 8 pixels past the swatch's right edge (4 + 48 + 8 = 60). A 24-pixel row
    // gives a font of min (15, 16) = 15.
    const int textX = swatchWidth + 12;
    g.setColour (owner.getTextColour());
    g.setFont ((float) juce::jmin (15, getHeight() - 8));
    g.drawFittedText (getDisplayName (colourId), textX, 0, getWidth() - textX - 4, getHeight(),
                      juce::Justification::centredLeft, 1);
}
} // namespace ZaVoz
