#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "processor/DeletionWatchers.h"

namespace ZaVoz
{
/** One group of settings kept as one juce::ValueTree of a fixed type, safe to read and write from
    any thread.

    Every access to the tree goes through the node's lock, which a child node shares with the
    parent that attached it. A change counter, raised only by atomic increments, lets readers see
    that something changed without taking the lock; listeners on the node's own broadcaster hear
    of changes asynchronously on the message thread (coalesced), and stateAppliedBroadcaster tells
    them when a whole state was applied.

    The lock is re-entrant: property callbacks, extra broadcasts and child attachment run with it
    held on the calling thread, so a callback may call back into the node but must never wait for
    another thread that needs the same lock. */
class Settings : public juce::ChangeBroadcaster,
                 public juce::ValueTree::Listener,
                 public DebugDeletionBroadcaster
{
public:
    /** Any thread: an empty tree of the given type, with the node's own lock. */
    explicit Settings (juce::Identifier type);
    ~Settings() override;

    /** The node's fixed tree type; no lock. */
    juce::Identifier getType() const;

    /** A deep copy of the tree, made under the lock. */
    juce::ValueTree getState() const;

    /** Replaces the tree by a deep copy of source (an invalid source leaves an empty tree of the
        node's type), then runs every property callback and sends the state-applied messages. */
    void setState (juce::ValueTree source);

    /** setState with parentTree's child of the node's type; an empty tree when there is none. */
    void setStateFromParent (juce::ValueTree parentTree);

    /** The tree's child of the given type (invalid when there is none). */
    juce::ValueTree getChild (juce::Identifier type) const;

    /** Message thread: a juce::Value bound to the property of the current tree. Writing through it
        bypasses the lock and the property callbacks; after setState it stays bound to the
        replaced tree. */
    juce::Value getPropertyAsValue (juce::Identifier name);

    /** Under the lock: the property converted to the type, or the default when it is absent.
        getInt reads the stored number as a double and gives the default for one that is not
        finite or that no int holds (fractions truncate toward zero); getFloat narrows the stored
        double and gives the default for a finite one beyond float's range; getDouble gives the
        default for text beyond double's range. The tree may come from a damaged or crafted
        state (see StoredNumbers). */
    bool getBool (juce::Identifier name, bool defaultValue) const;
    int getInt (juce::Identifier name, int defaultValue) const;
    float getFloat (juce::Identifier name, float defaultValue) const;
    double getDouble (juce::Identifier name, double defaultValue) const;

    /** Under the lock: stores the value unless the property already holds it (setFloat compares at
        float precision). A stored change raises the change counter by 2 and sends a change
        message. The property's callback runs either way, last, still under the lock. */
    void setBool (juce::Identifier name, bool value);
    void setInt (juce::Identifier name, int value);
    void setFloat (juce::Identifier name, float value);

    /** Under the lock: stores value (the tree object itself) as the only child of the child named
        name. Returns false, changing nothing, when that child already holds exactly one
        equivalent tree. Property callbacks are not called. */
    bool setTree (juce::Identifier name, juce::ValueTree value);

    /** Under the lock: the first child of the child named name; invalid when absent or empty. */
    juce::ValueTree getTree (juce::Identifier name) const;

    /** Makes child view childTree (the same tree object) and use the parent's lock from now on,
        then applies the state to it. */
    static void attachToParent (Settings& child, juce::ValueTree childTree, Settings& parent);

    /** Under the lock: replaces the tree (asChild: source itself; otherwise a deep copy; an
        invalid source gives an empty tree of the node's type), runs every property callback,
        tells the extra broadcasters, raises the counter, sends the change and state-applied
        messages and re-attaches the registered child nodes to their child trees. */
    void applyState (juce::ValueTree source, bool asChild);

    /** Calls the callback stored for the property, if any; its callers hold the lock. */
    void callPropertyListener (juce::Identifier name);

    /** Registers the callback run when the property is set, and on every state applied.
        Replaces an earlier one for the same property. */
    void setPropertyCallback (juce::Identifier name, std::function<void()> callback);

    /** Registers a node (not owned) that views this node's child of the given type; it is
        attached at once and again on every state applied. */
    void addChildNode (juce::Identifier childType, Settings& node);

    /** Any thread, no lock: raised on every change; stamps data built from the settings. */
    int getChangeCounter() const noexcept { return changeCounter.load (std::memory_order_acquire); }

    /** The lock in use: the node's own, or the lock of the parent that attached it. */
    juce::CriticalSection& getLock() const noexcept { return *lock.load (std::memory_order_acquire); }

    /** Raises the counter and sends the change message. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::ChangeBroadcaster stateAppliedBroadcaster;    // sent only when a whole state is applied

protected:
    /** Further broadcasters (not owned) sent when a whole state is applied; subclasses append
        their own in their constructor. */
    std::vector<juce::ChangeBroadcaster*> extraStateBroadcasters;

private:
    struct IdentifierOrder
    {
        bool operator() (const juce::Identifier& a, const juce::Identifier& b) const noexcept
        {
            return a.toString() < b.toString();
        }
    };

    template <typename Type, typename Same>
    void setProperty (const juce::Identifier& name, Type value, Same isSame);

    void raiseCounter() noexcept { changeCounter.fetch_add (1, std::memory_order_acq_rel); }

    const juce::Identifier type;                                     // the tree's fixed type
    std::map<juce::Identifier, std::function<void()>, IdentifierOrder> propertyCallbacks;
    std::map<juce::Identifier, Settings*, IdentifierOrder> childNodes;   // not owned, by child type
    juce::CriticalSection ownLock;
    std::atomic<juce::CriticalSection*> lock { &ownLock };          // ownLock or the parent's lock
    juce::ValueTree tree;                                            // the settings; always valid
    Settings* parent = nullptr;                                      // set by attachToParent
    std::atomic<juce::int32> changeCounter { 0 };

    JUCE_DECLARE_NON_COPYABLE (Settings)
};

/** The settings node for a product's own state. */
class PluginState : public Settings
{
public:
    explicit PluginState (juce::Identifier type) : Settings (type) {}
};

/** The settings node for what stays outside presets: the editor size in "GuiWidth" and
    "GuiHeight". */
class PresetIndepenentState : public Settings
{
public:
    PresetIndepenentState();

    /** "PresetIndependentState", made on first use. */
    static const juce::Identifier& getStateType();

    static constexpr juce::int32 defaultWidth = 800;    // editor width before the user resizes
    static constexpr juce::int32 defaultHeight = 494;   // editor height before the user resizes
};

/** A text guarded by its own lock, for any thread. */
class LockedString
{
public:
    explicit LockedString (juce::String initialText = {}) : text (std::move (initialText)) {}
    virtual ~LockedString() = default;

    juce::String get() const
    {
        const juce::ScopedLock sl (lock);
        return text;
    }

    void set (juce::String newText)
    {
        const juce::ScopedLock sl (lock);
        text = std::move (newText);
    }

private:
    juce::CriticalSection lock;
    juce::String text;
};

/** A shared pointer guarded by its own lock, for any thread; get() hands out a counted copy. */
template <typename T>
class LockedSharedPointer
{
public:
    explicit LockedSharedPointer (std::shared_ptr<T> initial = {}) : pointer (std::move (initial)) {}
    virtual ~LockedSharedPointer() = default;

    std::shared_ptr<T> get() const
    {
        const juce::ScopedLock sl (lock);
        return pointer;
    }

    void set (std::shared_ptr<T> newPointer)
    {
        const juce::ScopedLock sl (lock);
        pointer.swap (newPointer);
        // the old object, if this held its last reference, dies outside the lock with newPointer
    }

private:
    juce::CriticalSection lock;
    std::shared_ptr<T> pointer;
};
} // namespace ZaVoz
