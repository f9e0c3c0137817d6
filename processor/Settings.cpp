#include "processor/Settings.h"

#include "processor/StoredNumbers.h"

namespace ZaVoz
{
Settings::Settings (juce::Identifier treeType)
    : type (treeType),
      tree (treeType)
{
    tree.addListener (this);
}

Settings::~Settings()
{
    // No lock: a child's lock belongs to its parent, which may be gone by now. Nobody may use a
    // node while it is destroyed.
    tree.removeListener (this);
}

juce::Identifier Settings::getType() const
{
    // The type never changes, so it is kept apart from the tree and read without the lock.
    return type;
}

juce::ValueTree Settings::getState() const
{
    const juce::ScopedLock sl (getLock());
    return tree.createCopy();
}

void Settings::setState (juce::ValueTree source)
{
    applyState (source, false);
}

void Settings::setStateFromParent (juce::ValueTree parentTree)
{
    setState (parentTree.getChildWithName (type));
}

juce::ValueTree Settings::getChild (juce::Identifier childType) const
{
    // Under the lock: another thread may be replacing the tree object by applyState.
    const juce::ScopedLock sl (getLock());
    return tree.getChildWithName (childType);
}

juce::Value Settings::getPropertyAsValue (juce::Identifier name)
{
    const juce::ScopedLock sl (getLock());
    return tree.getPropertyAsValue (name, nullptr);
}

bool Settings::getBool (juce::Identifier name, bool defaultValue) const
{
    const juce::ScopedLock sl (getLock());
    const auto* v = tree.getPropertyPointer (name);
    return v != nullptr ? StoredNumbers::toBool (*v) : defaultValue;
}

int Settings::getInt (juce::Identifier name, int defaultValue) const
{
    const juce::ScopedLock sl (getLock());
    const auto* v = tree.getPropertyPointer (name);

    // The tree may come from a damaged or crafted state: a number no int holds is refused
    // instead of going through an undefined conversion.
    return v != nullptr ? StoredNumbers::toInt (*v).value_or (defaultValue) : defaultValue;
}

float Settings::getFloat (juce::Identifier name, float defaultValue) const
{
    const juce::ScopedLock sl (getLock());
    const auto* v = tree.getPropertyPointer (name);

    // A finite double beyond float's range has no float to narrow to (undefined behaviour).
    return v != nullptr ? StoredNumbers::toFloat (*v).value_or (defaultValue) : defaultValue;
}

double Settings::getDouble (juce::Identifier name, double defaultValue) const
{
    const juce::ScopedLock sl (getLock());
    const auto* v = tree.getPropertyPointer (name);
    return v != nullptr ? StoredNumbers::toDouble (*v).value_or (defaultValue) : defaultValue;
}

template <typename Type, typename Same>
void Settings::setProperty (const juce::Identifier& name, Type value, Same isSame)
{
    const juce::ScopedLock sl (getLock());

    const auto* current = tree.getPropertyPointer (name);
    if (current == nullptr || ! isSame (*current))
    {
        raiseCounter();
        // The tree calls valueTreePropertyChanged synchronously, which counts once more and
        // sends the change message.
        tree.setProperty (name, value, nullptr);
    }

    callPropertyListener (name);
}

void Settings::setBool (juce::Identifier name, bool value)
{
    setProperty (name, value, [value] (const juce::var& v) { return StoredNumbers::toBool (v) == value; });
}

void Settings::setInt (juce::Identifier name, int value)
{
    setProperty (name, value, [value] (const juce::var& v) { return StoredNumbers::toInt (v) == value; });
}

void Settings::setFloat (juce::Identifier name, float value)
{
    // Stored as a double; equal when the stored double narrows to the same float.
    setProperty (name, (double) value, [value] (const juce::var& v)
    {
        // A stored double beyond float's range (crafted) has no float and differs from any value
        // stored here.
        return StoredNumbers::toFloat (v) == value;
    });
}

bool Settings::setTree (juce::Identifier name, juce::ValueTree value)
{
    const juce::ScopedLock sl (getLock());

    auto holder = tree.getChildWithName (name);
    if (holder.isValid())
    {
        if (holder.getNumChildren() == 1 && holder.getChild (0).isEquivalentTo (value))
            return false;

        holder.removeAllChildren (nullptr);
        holder.appendChild (value, nullptr);
    }
    else
    {
        juce::ValueTree newHolder (name);
        newHolder.appendChild (value, nullptr);
        tree.appendChild (newHolder, nullptr);
    }

    raiseCounter();
    sendChangeMessage();
    return true;
}

juce::ValueTree Settings::getTree (juce::Identifier name) const
{
    const juce::ScopedLock sl (getLock());
    return tree.getChildWithName (name).getChild (0);
}

void Settings::attachToParent (Settings& child, juce::ValueTree childTree, Settings& parent)
{
    child.parent = &parent;
    // The lock the parent uses, so that a whole family of nodes viewing one tree shares one lock
    // (a grandchild guarded by the middle node's own lock would race with the root's writers).
    // The parent re-attaches its children whenever it is attached itself, so they follow it.
    child.lock.store (&parent.getLock(), std::memory_order_release);
    child.applyState (childTree, true);
}

void Settings::applyState (juce::ValueTree source, bool asChild)
{
    const juce::ScopedLock sl (getLock());

    tree.removeListener (this);

    if (! source.isValid())
        tree = juce::ValueTree (type);
    else if (asChild)
        tree = source;    // the same object as the parent's child tree
    else
        tree = source.createCopy();

    tree.addListener (this);

    for (auto& entry : propertyCallbacks)
        if (entry.second)
            entry.second();

    for (auto* broadcaster : extraStateBroadcasters)
        broadcaster->sendChangeMessage();

    raiseCounter();
    sendChangeMessage();
    stateAppliedBroadcaster.sendChangeMessage();

    for (auto& entry : childNodes)
        attachToParent (*entry.second, tree.getChildWithName (entry.first), *this);
}

void Settings::callPropertyListener (juce::Identifier name)
{
    const auto found = propertyCallbacks.find (name);
    if (found != propertyCallbacks.end() && found->second)
        found->second();
}

void Settings::setPropertyCallback (juce::Identifier name, std::function<void()> callback)
{
    const juce::ScopedLock sl (getLock());
    propertyCallbacks[name] = std::move (callback);
}

void Settings::addChildNode (juce::Identifier childType, Settings& node)
{
    const juce::ScopedLock sl (getLock());
    childNodes[childType] = &node;
    attachToParent (node, tree.getChildWithName (childType), *this);
}

void Settings::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    raiseCounter();
    sendChangeMessage();
}

PresetIndepenentState::PresetIndepenentState()
    : Settings (getStateType())
{
}

const juce::Identifier& PresetIndepenentState::getStateType()
{
    static const juce::Identifier stateType ("PresetIndependentState");
    return stateType;
}
} // namespace ZaVoz
