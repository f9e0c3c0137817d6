// The processor's state block: writer, reader, the permanent data, A/B slot and defaults.

#include "processor/ZNAudioProcessor.h"

#include <cmath>

#include "impulses/ValueTreeValidator.h"
#include "processor/Settings.h"
#include "processor/StoredNumbers.h"
#include "processor/ZNAudioProcessorStateKeys.h"

namespace ZaVoz
{
using Keys = ZNAudioProcessorStateKeys;

//==============================================================================
void ZNAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    // The block format follows usesValueTreeState: a value tree for processors that use it and the
    // legacy bytes otherwise, and readState branches the same way, so both ends must agree on that
    // flag.
    if (usesValueTreeState())
        writeState (dest);
    else
        getLegacyState (dest);
}

void ZNAudioProcessor::setStateInformation (const void* data, int size)
{
    // Passing true lets a host restore take over the permanent data and channel count, which
    // preset loads, A/B switches and the default restore path treat differently.
    readState (data, size, true);
}

//==============================================================================
void ZNAudioProcessor::writeState (juce::MemoryBlock& dest)
{
    // A block is a "Data" root holding the processor data, then the parameters, then any product
    // trees; parseStateBlock rejects any root of another type.
    juce::ValueTree root (Keys::data);
    juce::ValueTree processorData (Keys::processorData);

    {
        const juce::ScopedLock sl (stateLock);
        // permanentData is read and changed only under stateLock, here and in
        // restorePermanentDataFrom, so a write never sees it half restored.
        permanentData.setProperty (Keys::activePresetModified, activePresetModified.load(), nullptr);

        // Both children are appended again on every write, so they stand last and in this order.
        auto auxState = writeAuxSendState();
        // When the child does not exist yet, the lookup returns an invalid tree and nothing is
        // removed.
        permanentData.removeChild (permanentData.getChildWithName (Keys::auxSendState), nullptr);
        permanentData.appendChild (auxState, nullptr);

        const auto& independentType = PresetIndepenentState::getStateType();
        permanentData.removeChild (permanentData.getChildWithName (independentType), nullptr);

        // An empty tree of the type stands in when there is no such state, so every block written
        // here carries that child.
        if (auto* independent = getPresetIndepenentState())
            permanentData.appendChild (independent->getState(), nullptr);
        else
            permanentData.appendChild (juce::ValueTree (independentType), nullptr);

        // createCopy gives the block its own tree; a shared ValueTree would let later edits of
        // permanentData show through.
        processorData.appendChild (permanentData.createCopy(), nullptr);
    }

    processorData.setProperty (Keys::activeAudioChannels, activeAudioChannels.load(), nullptr);

    // Written under the same condition that restoreStateTree reads it, so both sides stay in step.
    if (shouldStoreOverSamplingSettings())
        oversamplingConfiguration.writeToTree (processorData);

    root.appendChild (processorData, nullptr);
    root.appendChild (makeParameterTree (*this), nullptr);
    addProductStateTrees (root);

    juce::MemoryOutputStream out (256);
    root.writeToStream (out);
    out.flush();
    dest = out.getMemoryBlock();
}

// Values are keyed by position, "p0", "p1" and so on, as normalised floats; for example, a third
// parameter at 0.25 is stored as p2 = 0.25, so reordering parameters shifts every stored value
// onto a different parameter.
juce::ValueTree ZNAudioProcessor::makeParameterTree (juce::AudioProcessor& processor)
{
    juce::ValueTree tree (Keys::parameters);
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        tree.setProperty ("p" + juce::String (i), (double) parameters.getUnchecked (i)->getValue(), nullptr);

    return tree;
}

void ZNAudioProcessor::restoreParameters (juce::ValueTree tree)
{
    const auto& parameters = getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        // A parameter with no stored value goes back to its default, so a block with fewer entries
        // resets the extra parameters.
        float value = parameter->getDefaultValue();

        // A stored value that is not a finite number (crafted blocks) falls back to the default,
        // and a normalised value never leaves 0 to 1.
        if (const auto* stored = tree.getPropertyPointer ("p" + juce::String (i)))
        {
            const auto v = StoredNumbers::toDouble (*stored);

            // For example, 1.7 is stored as 1.0 and NaN leaves the default.
            if (v.has_value() && std::isfinite (*v))
                value = (float) juce::jlimit (0.0, 1.0, *v);
        }

        // Not notifying: the host is not told, and the preset is not marked as modified.
        parameter->setValue (value);
    }
}

juce::ValueTree ZNAudioProcessor::writeAuxSendState()
{
    // The two pointers are copied under the callback lock, and their state is written only after
    // the lock is released.
    AuxSend::Ptr active, kept;
    {
        const juce::ScopedLock cl (getCallbackLock());
        active = activeAuxSend;
        kept = keptAuxSend;
    }

    juce::ValueTree tree (Keys::auxSendState);

    // The active send wins over the kept one; with neither, the tree has no properties, and
    // restoreAuxSendState ignores it.
    if (active != nullptr)
    {
        active->writeState (tree);
        tree.setProperty (Keys::auxSendIsActive, true, nullptr);
    }
    else if (kept != nullptr)
    {
        kept->writeState (tree);
        tree.setProperty (Keys::auxSendIsActive, false, nullptr);
    }

    return tree;
}

ZNAudioProcessor::AuxSendShape ZNAudioProcessor::getAuxSendShape() const
{
    AuxSendShape shape;
    int blockSize = 0;
    {
        const juce::ScopedLock sl (setupLock);
        shape.channelNames = inputChannelNames;
        shape.numChannels = getTotalNumInputChannels();
        blockSize = getBlockSize();
    }

    // With no input channels in use yet, the maximum input count is used instead.
    if (shape.numChannels == 0)
        shape.numChannels = getMaxNumInputChannels();

    // For example, a block size of 128 gives 384 and thus 512, 256 gives 768, and an unknown size
    // of 0 gives 512.
    shape.bufferSamples = juce::jmax (3 * blockSize, 512);
    return shape;
}

void ZNAudioProcessor::restoreAuxSendState (juce::ValueTree tree)
{
    if (! tree.isValid() || ! tree.hasType (Keys::auxSendState) || tree.getNumProperties() == 0)
        return;

    const bool isActive = StoredNumbers::toBool (tree.getProperty (Keys::auxSendIsActive, false));

    const auto shape = getAuxSendShape();

    // A send that cannot be made from the tree leaves both aux slots as they were.
    auto send = auxManager->createSendFromState (tree, shape.numChannels, shape.bufferSamples, shape.channelNames);

    if (send == nullptr)
        return;

    // The stored flag decides which of the two arguments of exchangeAuxSends receives the send.
    if (isActive)
        exchangeAuxSends (send, nullptr);
    else
        exchangeAuxSends (nullptr, send);
}

//==============================================================================
bool ZNAudioProcessor::readState (const void* data, int size, bool restorePermanentData)
{
    // The legacy path has no validity check here and always reports success.
    if (! usesValueTreeState())
    {
        setLegacyState (data, size);
        return true;
    }

    auto tree = parseStateBlock (data, size);

    // An invalid block returns false before any suspension or change.
    if (! tree.isValid())
        return false;

    const ScopedSuspend suspension (*this, false);
    restoreStateTree (tree, restorePermanentData);
    return true;
}

juce::ValueTree ZNAudioProcessor::parseStateBlock (const void* data, int size)
{
    // Null data or a size of zero or less gives an invalid tree, which every caller treats as "no
    // state".
    if (data == nullptr || size <= 0)
        return {};

    // The host's bytes are checked before JUCE's reader sees them: it trusts every size it reads.
    auto tree = ValueTreeValidator::readBinaryTree (data, (size_t) size);

    // Only a tree this processor could have written counts as a state block.
    if (! tree.hasType (Keys::data))
        return {};

    return tree;
}

void ZNAudioProcessor::restoreStateTree (const juce::ValueTree& root, bool restorePermanentData)
{
    // Suspension nests but does not serialise: a host restore and an A/B switch may overlap, and
    // each must be applied whole, never interleaved with the other.
    const juce::ScopedLock rl (restoreLock);

    // A block without processor data still restores its parameters and product trees.
    const auto processorData = root.getChildWithName (Keys::processorData);

    if (processorData.isValid())
    {
        // Only host restores and the default restore path pass true; A/B switches and preset loads
        // keep the current permanent data and channel count.
        if (restorePermanentData)
        {
            restorePermanentDataFrom (processorData);
            restoreActiveAudioChannels (processorData);
        }

        if (shouldStoreOverSamplingSettings())
            oversamplingConfiguration.readFromTree (processorData);
    }

    const auto parameters = root.getChildWithName (Keys::parameters);

    if (parameters.isValid())
        restoreParameters (parameters);

    // Product trees follow the parameters, and reprepareIfNeeded runs last, after all values are
    // in place.
    restoreProductStateTrees (root);

    reprepareIfNeeded();
}

void ZNAudioProcessor::restorePermanentDataFrom (const juce::ValueTree& processorData)
{
    const juce::ScopedLock sl (stateLock);

    const auto stored = processorData.getChildWithName (Keys::permanentData);

    // permanentDataRestored makes this take effect once per instance: later blocks leave the
    // permanent data, aux send, preset flag and independent state alone.
    if (permanentDataRestored || ! stored.isValid())
        return;

    permanentData = stored.createCopy();
    permanentDataRestored = true;

    const auto auxState = permanentData.getChildWithName (Keys::auxSendState);

    if (auxState.isValid())
        restoreAuxSendState (auxState);

    activePresetModified.store (StoredNumbers::toBool (permanentData.getProperty (Keys::activePresetModified, false)));

    if (auto* independent = getPresetIndepenentState())
        independent->setState (permanentData.getChildWithName (PresetIndepenentState::getStateType()));
}

void ZNAudioProcessor::restoreActiveAudioChannels (const juce::ValueTree& processorData)
{
    int v = -1;

    if (const auto* stored = processorData.getPropertyPointer (Keys::activeAudioChannels))
    {
        // A count the processor could never have chosen counts as absent.
        const int maxChannels = juce::jmax (getMaxNumInputChannels(), getMaxNumOutputChannels());
        // A missing or non-numeric value becomes 0.0 and is rejected below.
        const double d = StoredNumbers::toDouble (*stored).value_or (0.0);

        // Accepted: -1 or a whole number from 1 to the larger channel maximum; with a maximum of
        // 2, 2.0 is taken, while 2.5 and 0 leave v at -1.
        if (d == -1.0 || (d >= 1.0 && d <= (double) maxChannels && d == std::floor (d)))
            v = (int) d;
    }

    // A count is taken when none is set yet, or when the current one was chosen automatically and
    // the block holds a valid one.
    if (activeAudioChannels.load() == -1 || (activeChannelsChosenAutomatically.load() && v != -1))
    {
        activeAudioChannels.store (v);
        activeChannelsChosenAutomatically.store (false);
    }

    // This step runs only when the first did not, so v is -1 here: an automatic mono count chosen
    // before any audio ran is reset to -1.
    if (! audioRan.load() && activeAudioChannels.load() == 1 && v != 1 && activeChannelsChosenAutomatically.load())
    {
        activeAudioChannels.store (v);
        activeChannelsChosenAutomatically.store (false);
    }
}

//==============================================================================
void ZNAudioProcessor::copyStateToABSlot()
{
    const ScopedSuspend suspension (*this, true);
    writeState (abState);
}

void ZNAudioProcessor::switchABState()
{
    // The first switch with an empty slot copies the current state, so it restores what is already
    // there.
    if (abState.isEmpty())
        copyStateToABSlot();

    const auto tree = parseStateBlock (abState.getData(), (int) abState.getSize());

    if (! tree.isValid())
        return;

    const ScopedSuspend suspension (*this, true);
    // restoreStateTree locks restoreLock again; the JUCE critical section is re-entrant, so this
    // does not deadlock.
    const juce::ScopedLock rl (restoreLock); // no restore between saving this state and replacing it
    juce::MemoryBlock current;
    writeState (current);
    restoreStateTree (tree, false);
    // The slot now holds the state from before the switch, so the next switch brings it back.
    abState = std::move (current);
    abSlotAActive = ! abSlotAActive;
}

void ZNAudioProcessor::storeDefaultState()
{
    // Unlike copyStateToABSlot, no suspension is taken here.
    writeState (defaultState);
}

void ZNAudioProcessor::restoreDefaultState()
{
    if (defaultState.isEmpty())
        return;

    const auto tree = parseStateBlock (defaultState.getData(), (int) defaultState.getSize());

    if (! tree.isValid())
        return;

    const ScopedSuspend suspension (*this, true);
    // Because permanent data restores once per instance, this mostly brings back the parameters,
    // the channel count and the product trees.
    restoreStateTree (tree, true);
}

void ZNAudioProcessor::storeInitialSnapshots()
{
    // Nothing plays yet, so the snapshots need no suspension, and the constructor must not sleep
    // through fades: many instances may be made in a row on the message thread.
    writeState (abState);
    // The A/B slot and the default both start as the same bytes, the state at construction.
    defaultState = abState;
}
}
