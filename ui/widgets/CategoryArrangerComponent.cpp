/*
 * Sorts item components into category tabs: applyCategories builds one tab per known id in the
 * selection, hides every item whose category set lacks the current tab's id, has the content lay
 * out the visible items, then calls showItem on each visible one. Tab switches and skin broadcasts
 * reach the arranger through one ChangeHandler, which routes them to tabChanged or skinChanged.
 * addItem and removeItem keep items and ownedComponents in step, then re-apply the selection with
 * force. Nested writes control values through pointers stored in control properties and posts
 * command ids. ColourSwatch opens a colour selector call-out and rebroadcasts each change made
 * there.
 */
#include "ui/widgets/CategoryArrangerComponent.h"

#include "ui/skins/LabColour.h"

namespace ZaVoz
{
//==============================================================================
juce::Rectangle<int> CategoryArrangerComponent::ItemContent::layOutItems (const juce::OwnedArray<ItemInfo>& items,
                                                                          int availableWidth)
{
    // A width below 1 is raised to 1, so a zero-width viewport still gives a positive row width.
    const int rowWidth = juce::jmax (1, availableWidth);
    int x = 0, y = 0, rowHeight = 0;

    for (auto* item : items)
    {
        auto* component = item->component.getComponent();

        // Items hidden by the category filter, and items whose component is gone, take no space in
        // the flow.
        if (component == nullptr || ! component->isVisible())
            continue;

        // Width 0 takes the whole row, and a wider item is cut to the row: width 500 in a 300 row
        // becomes 300.
        const int w = item->width > 0 ? juce::jmin (item->width, rowWidth) : rowWidth;
        const int h = juce::jmax (0, item->height);

        // A row wraps only when it already holds an item, so an item at x 0 is always placed.
        // Example: row 300 with widths 120, 120, 120; the third would start at 240 and end at 360,
        // past 300, so it moves down by the first row's tallest height and starts at x 0.
        if (x > 0 && x + w > rowWidth)
        {
            y += rowHeight;
            x = rowHeight = 0;
        }

        component->setBounds (x, y, w, h);
        x += w;
        rowHeight = juce::jmax (rowHeight, h);
    }

    // The height is the finished rows plus the last row's tallest item; with no visible item it is
    // 0.
    return { 0, 0, rowWidth, y + rowHeight };
}

//==============================================================================
namespace
{
bool arrangerHasProperty (const juce::NamedValueSet& properties, const char* name)
{
    return properties.contains (juce::Identifier (name));
}

template <typename Target>
Target* arrangerPointerProperty (const juce::NamedValueSet& properties, const char* name)
{
    // The property holds the pointer as a 64-bit integer, as Nested::pointerProperty stores it; a
    // missing property converts to 0, giving null, so the callers skip the write.
    const auto value = (juce::int64) properties[juce::Identifier (name)];
    return reinterpret_cast<Target*> ((juce::pointer_sized_int) value);
}
} // namespace

void CategoryArrangerComponent::Nested::postCommand (const juce::NamedValueSet& properties)
{
    // A missing id counts as -1, so a control without an id, or with a negative one, posts
    // nothing.
    const int commandId = arrangerHasProperty (properties, "sendCommandId") ? (int) properties["sendCommandId"] : -1;

    // target is a SafePointer, so once the target component is deleted the command is dropped.
    if (commandId >= 0 && target != nullptr)
        target->postCommandMessage (commandId);
}

void CategoryArrangerComponent::Nested::buttonClicked (juce::Button* button)
{
    const auto& properties = button->getProperties();

    // A button without "radioNumber" writes -1 into the selection.
    if (auto* selected = arrangerPointerProperty<int> (properties, "selectedItemPtr"))
        *selected = arrangerHasProperty (properties, "radioNumber") ? (int) properties["radioNumber"] : -1;

    postCommand (properties);
}

void CategoryArrangerComponent::Nested::sliderValueChanged (juce::Slider* slider)
{
    const auto& properties = slider->getProperties();

    if (auto* value = arrangerPointerProperty<float> (properties, "floatPtr"))
        *value = (float) slider->getValue();

    postCommand (properties);
}

void CategoryArrangerComponent::Nested::comboBoxChanged (juce::ComboBox* box)
{
    const auto& properties = box->getProperties();

    if (auto* selected = arrangerPointerProperty<int> (properties, "selectedItemPtr"))
        *selected = box->getSelectedItemIndex();

    postCommand (properties);
}

//==============================================================================
class CategoryArrangerComponent::ChangeHandler : public juce::ChangeListener
{
public:
    explicit ChangeHandler (CategoryArrangerComponent& o) : owner (o) {}

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        // Only the tab bar is told apart; a change from any other broadcaster refreshes the skin
        // colour.
        if (source == &owner.tabBar)
            owner.tabChanged();
        else
            owner.skinChanged();
    }

private:
    CategoryArrangerComponent& owner;
};

//==============================================================================
CategoryArrangerComponent::CategoryArrangerComponent (juce::Array<Category> categoryList,
                                                      const juce::Identifier& colourId, int barHeight,
                                                      std::unique_ptr<ItemContent> itemContent)
    : changeHandler (std::make_unique<ChangeHandler> (*this)),
      content (itemContent != nullptr ? std::move (itemContent) : std::make_unique<ItemContent>()),
      tabBarHeight (barHeight),
      colour (colourId)
{
    for (const auto& category : categoryList)
        categories.add (new Category (category));

    // false: the viewport must not delete the content, which the unique_ptr owns; the destructor
    // detaches it first.
    viewport.setViewedComponent (content.get(), false);
    // Both start hidden; applyCategories shows them once at least one tab exists.
    addChildComponent (tabBar);
    addChildComponent (viewport);

    tabBar.addChangeListener (changeHandler.get());
    skinDb->addChangeListener (changeHandler.get());
}

CategoryArrangerComponent::~CategoryArrangerComponent()
{
    tabBar.removeChangeListener (changeHandler.get());
    skinDb->removeChangeListener (changeHandler.get());
    // Detaches the content before the members are destroyed, so the viewport keeps no pointer to
    // it.
    viewport.setViewedComponent (nullptr, false);
}

void CategoryArrangerComponent::setMessageText (const juce::String& text, bool show)
{
    messageText = text;
    showMessageText = show;
    repaint();
}

//==============================================================================
void CategoryArrangerComponent::applyCategories (juce::Array<int> newSelection, bool force)
{
    const bool sameSelection = newSelection == selectedCategories;

    if (! sameSelection || force)
    {
        // The previous tab is kept through the rebuild when it still exists.
        const int previousTab = tabBar.getCurrentTabIndex();
        const bool wasVisible = tabBar.isVisible();

        tabBar.clearTabs();
        tabCategoryIds.clearQuick();

        // Tabs follow newSelection's order; an id with no category adds no tab, and an id shared
        // by several categories adds one tab per category.
        for (const int id : newSelection)
        {
            for (auto* category : categories)
            {
                if (category->id == id)
                {
                    tabBar.addTab (category->name.isEmpty() ? juce::String ("empty") : category->name, colour.getColour(), -1);
                    tabCategoryIds.add (id);
                }
            }
        }

        const int numTabs = tabBar.getNumTabs();

        if (numTabs == 0)
        {
            tabBar.setVisible (false);
            viewport.setVisible (false);
        }
        else
        {
            tabBar.setVisible (true);
            viewport.setVisible (true);
            lastTabIndex = 0;
            // false sends no change message, so tabChanged does not re-enter during the rebuild.
            // Example: previous tab 3 with only 2 tabs falls back to tab 0.
            tabBar.setCurrentTabIndex (juce::isPositiveAndBelow (previousTab, numTabs) ? previousTab : 0, false);
        }

        if (wasVisible != tabBar.isVisible())
            repaint();
    }

    // The enabled state is refreshed on every call, even when nothing else changes.
    for (auto* item : items)
        if (auto* component = item->component.getComponent())
            component->setEnabled (item->enabled);

    // Same selection and same tab without force: visibility and layout stay as they are, and only
    // the visible items are refreshed.
    if (sameSelection && tabBar.getCurrentTabIndex() == lastTabIndex && ! force)
    {
        showVisibleItems();
        return;
    }

    selectedCategories = newSelection;
    lastTabIndex = tabBar.getCurrentTabIndex();

    // The tab's own category, not selectedCategories[lastTabIndex]: ids without a category (or
    // with several) make the two lists differ.
    const bool hasTab = juce::isPositiveAndBelow (lastTabIndex, tabCategoryIds.size());
    // With no tab, hasTab is false, so every item is hidden whatever shownCategory holds.
    const int shownCategory = hasTab ? tabCategoryIds.getUnchecked (lastTabIndex) : 0;

    for (auto* item : items)
        if (auto* component = item->component.getComponent())
            component->setVisible (hasTab && item->categories.count (shownCategory) > 0);

    // The content is sized to the new visible set before showItem runs, so items see their final
    // bounds.
    layOutContent();
    resized();
    content->repaint();
    showVisibleItems();
}

void CategoryArrangerComponent::applyCurrentSelection()
{
    // force rebuilds even though the selection is unchanged, picking up added or removed items.
    applyCategories (selectedCategories, true);
}

const CategoryArrangerComponent::Category* CategoryArrangerComponent::getCurrentCategory() const
{
    // lastTabIndex is -1 until the first applyCategories with tabs.
    if (! juce::isPositiveAndBelow (lastTabIndex, tabCategoryIds.size()))
        return nullptr;

    const int id = tabCategoryIds.getUnchecked (lastTabIndex);

    for (auto* category : categories)
        if (category->id == id)
            return category;

    return nullptr;
}

//==============================================================================
CategoryArrangerComponent::ItemInfo* CategoryArrangerComponent::findLastItem (const juce::Component* component) const
{
    // The search runs from the end, so the most recently added item of a component wins.
    for (int i = items.size(); --i >= 0;)
        if (items.getUnchecked (i)->component.getComponent() == component)
            return items.getUnchecked (i);

    return nullptr;
}

void CategoryArrangerComponent::addItem (std::unique_ptr<ItemInfo> info, bool deleteComponentOnRemoval)
{
    if (info == nullptr)
        return;

    auto* component = info->component.getComponent();

    // Replacing an item must not delete the component it is replaced with.
    const bool alreadyOwned = ownedComponents.contains (component);
    // Called with false, so the component is not deleted while it is being re-added.
    takeOutItem (component, false);

    if (component != nullptr)
    {
        // Ownership follows the latest flag: it is taken when asked for and given back when it is
        // not.
        if (deleteComponentOnRemoval && ! alreadyOwned)
            ownedComponents.add (component);
        else if (! deleteComponentOnRemoval && alreadyOwned)
            ownedComponents.removeObject (component, false);

        content->addChildComponent (component);
        // It stays hidden until applyCurrentSelection decides by category.
        component->setVisible (false);
    }

    items.add (info.release());
    applyCurrentSelection();
}

bool CategoryArrangerComponent::takeOutItem (juce::Component* component, bool deleteOwnedComponent)
{
    auto* item = findLastItem (component);

    if (item == nullptr)
        return false;

    // An item whose component is already gone is still removed from the list.
    if (component != nullptr)
        content->removeChildComponent (component);

    // The OwnedArray deletes the ItemInfo.
    items.removeObject (item);

    if (deleteOwnedComponent)
        ownedComponents.removeObject (component, true);

    return true;
}

bool CategoryArrangerComponent::removeItem (juce::Component* component)
{
    if (! takeOutItem (component, true))
        return false;

    applyCategories (selectedCategories, true);
    return true;
}

//==============================================================================
void CategoryArrangerComponent::layOutContent()
{
    // The scroll bar's thickness is subtracted up front, so the row width does not depend on
    // whether the vertical bar is shown.
    const int availableWidth = viewport.getWidth() - viewport.getScrollBarThickness();
    // The position is reset to 0,0 whatever origin an overriding layOutItems returns.
    content->setBounds (content->layOutItems (items, availableWidth).withPosition (0, 0));
}

void CategoryArrangerComponent::showVisibleItems()
{
    // showItem may change the list (the skin editor rebuilds items): walk a copy of the components.
    juce::Array<juce::Component::SafePointer<juce::Component>> visible;

    for (auto* item : items)
        if (auto* component = item->component.getComponent())
            if (component->isVisible())
                visible.add (component);

    // A component deleted by an earlier showItem call has a null SafePointer and is skipped.
    for (auto& component : visible)
        if (component != nullptr)
            showItem (component.getComponent());
}

void CategoryArrangerComponent::tabChanged()
{
    // The tab bar broadcasts on any change; only a switch to another tab re-applies the selection.
    if (tabBar.getCurrentTabIndex() != lastTabIndex)
        applyCategories (selectedCategories, false);
}

void CategoryArrangerComponent::skinChanged()
{
    const auto current = colour.getColour();
    bool changed = false;

    // A tab is updated only where its colour differs, so the bar repaints only when needed. The
    // arranger always repaints, because paint fills the area below the tabs in this colour.
    for (int i = 0; i < tabBar.getNumTabs(); ++i)
    {
        if (tabBar.getTabBackgroundColour (i) != current)
        {
            tabBar.setTabBackgroundColour (i, current);
            changed = true;
        }
    }

    if (changed)
        tabBar.repaint();

    repaint();
}

//==============================================================================
void CategoryArrangerComponent::paint (juce::Graphics& g)
{
    // With tabs, the area below the bar is filled in the arranger colour, behind the viewport.
    if (tabBar.isVisible())
    {
        g.setColour (colour.getColour());
        g.fillRect (0, tabBarHeight, getWidth(), getHeight() - tabBarHeight);
        return;
    }

    // Without tabs nothing is filled; the message is drawn in up to three lines in a colour that
    // contrasts with the arranger colour.
    g.setColour (contrastingTextColour (colour.getColour()));

    if (showMessageText)
        g.drawFittedText (messageText, getLocalBounds(), juce::Justification::centred, 3);
}

void CategoryArrangerComponent::resized()
{
    tabBar.setBounds (0, 0, getWidth(), tabBarHeight);
    // The viewport takes everything below the tab bar; layOutContent then re-flows the items to
    // its new width.
    viewport.setBounds (0, tabBarHeight, getWidth(), getHeight() - tabBarHeight);
    layOutContent();
}

//==============================================================================
ColourSwatch::ColourSwatch (juce::Colour initialColour) : colour (initialColour)
{
}

ColourSwatch::~ColourSwatch()
{
    // A selector that is still open stops calling back into a swatch that is being destroyed.
    if (auto* open = selector.getComponent())
        open->removeChangeListener (this);
}

void ColourSwatch::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void ColourSwatch::showSelector()
{
    // Only one pop-up at a time; the SafePointer turns null once the call-out box has deleted the
    // selector.
    if (selector != nullptr)
        return;

    auto editor = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop
                                                          | juce::ColourSelector::showSliders
                                                          | juce::ColourSelector::showColourspace
                                                          | juce::ColourSelector::showAlphaChannel);
    // dontSendNotification keeps the starting colour from echoing back as a change.
    editor->setCurrentColour (colour, juce::dontSendNotification);
    editor->setSize (300, 300);
    editor->addChangeListener (this);
    // The pointer is kept before ownership moves to the call-out box, which deletes the selector
    // when it closes.
    selector = editor.get();

    // The pop-up stays inside the window the swatch is in.
    auto* top = getTopLevelComponent();
    // The swatch's bounds are converted into the top-level component's coordinates, so the
    // call-out points at the swatch.
    juce::CallOutBox::launchAsynchronously (std::move (editor), top->getLocalArea (this, getLocalBounds()), top);
}

void ColourSwatch::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    // The checkerboard shows through translucent colours.
    g.fillCheckerBoard (area, 6.0f, 6.0f, juce::Colours::white, juce::Colours::lightgrey);
    g.setColour (colour);
    g.fillRect (area);
    g.setColour (contrastingTextColour (colour).withAlpha (0.6f));
    g.drawRect (getLocalBounds(), 1);
}

void ColourSwatch::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* open = selector.getComponent();

    // Messages from other broadcasters, or arriving after the selector is gone, are ignored.
    if (open == nullptr || source != open)
        return;

    colour = open->getCurrentColour();
    repaint();
    sendChangeMessage();
}
} // namespace ZaVoz
