#include "ui/widgets/ScopedListeners.h"

namespace ZaVoz
{
//==================================================================================================
ScopedChangeListener::~ScopedChangeListener()
{
    clear();
}

bool ScopedChangeListener::addCallback (juce::ChangeBroadcaster* source, std::function<void()> callback)
{
    // An empty callback would throw std::bad_function_call on the next change message.
    if (source == nullptr || ! callback)
    {
        jassertfalse;
        return false;
    }

    auto entry = callbacks.append (source, std::move (callback));
    source->addChangeListener (this);

    // Start the owner's view from the current state, without a separate call. A plug-in host may
    // build an editor on its own thread while it holds the message manager's lock (JUCE's Linux
    // VST3 client does until the view is attached): that thread stands for the message thread.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->currentThreadHasLockedMessageManager())
        callbacks.run (entry);

    return true;
}

void ScopedChangeListener::clear()
{
    callbacks.clear ([this] (juce::ChangeBroadcaster* source) { source->removeChangeListener (this); });
}

void ScopedChangeListener::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    callbacks.dispatch ([source] (juce::ChangeBroadcaster* entrySource) { return entrySource == source; });
}

//==================================================================================================
ScopedButtonListener::~ScopedButtonListener()
{
    clear();
}

bool ScopedButtonListener::addCallback (juce::Button* source, std::function<void()> callback)
{
    if (source == nullptr || ! callback)
    {
        jassertfalse;
        return false;
    }

    callbacks.append (juce::Component::SafePointer<juce::Button> (source), std::move (callback));
    source->addListener (this);
    return true;
}

void ScopedButtonListener::clear()
{
    callbacks.clear ([this] (juce::Component::SafePointer<juce::Button>& source) {
        if (auto* button = source.getComponent())
            button->removeListener (this);
    });
}

void ScopedButtonListener::buttonClicked (juce::Button* source)
{
    callbacks.dispatch ([source] (const juce::Component::SafePointer<juce::Button>& entrySource) {
        return entrySource.getComponent() == source;
    });
}

//==================================================================================================
ScopedValueListener::~ScopedValueListener()
{
    clear();
}

bool ScopedValueListener::addCallback (const juce::Value& source, std::function<void()> callback)
{
    if (! callback)
    {
        jassertfalse;
        return false;
    }

    // Only the first registration of a value source listens: a change then reaches the dispatch
    // once, which runs every entry of that source once.
    const bool alreadyListening = callbacks.contains ([&source] (const juce::Value& entrySource) {
        return entrySource.refersToSameSourceAs (source);
    });

    auto entry = callbacks.append (juce::Value (source), std::move (callback));
    if (! alreadyListening)
        entry->source.addListener (this);

    return true;
}

void ScopedValueListener::clear()
{
    callbacks.clear ([this] (juce::Value& source) { source.removeListener (this); });
}

void ScopedValueListener::valueChanged (juce::Value& value)
{
    callbacks.dispatch ([&value] (const juce::Value& entrySource) { return entrySource.refersToSameSourceAs (value); });
}
} // namespace ZaVoz
