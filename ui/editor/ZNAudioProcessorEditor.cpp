/*
 * Ties each editor to its ZNAudioProcessor for its whole life. The constructor runs the OpenGL
 * start-up guard only when no other editor of the process is open, counts itself in, then starts
 * the beta timer. The destructor counts itself out, and the last editor to close writes the
 * shutdown mark that the guard reads. resized stores the size before the product lays out its
 * content.
 */
#include "ui/editor/ZNAudioProcessorEditor.h"

#include "processor/PluginProperties.h"
#include "processor/Settings.h"
#include "processor/StoredNumbers.h"
#include "processor/ZNAudioProcessor.h"
#include "processor/ZNAudioProcessorStateKeys.h"

namespace ZaVoz
{
void DisableKeyboardTool::disableKeyboardFocusRecursively (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
        // Depth first: a child's whole subtree is done before its next sibling.
        disableKeyboardFocusRecursively (*child);
    }
}

//==================================================================================================
ZNAudioProcessorEditor::ZNAudioProcessorEditor (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      znProcessor (dynamic_cast<ZNAudioProcessor*> (&p))
{
    if (znProcessor == nullptr)
        return;

    // Must come before editorOpened: a count of 0 then means no other editor of this process is
    // open.
    if (znProcessor->getProcessOpenEditorCount() == 0)
        runOpenGLStartupGuard();

    znProcessor->editorOpened();

    betaNoticeTimer.startTimer (betaNoticeDelayMs);
}

ZNAudioProcessorEditor::~ZNAudioProcessorEditor()
{
    // Runs even for a foreign processor, so no menu outlives its editor.
    juce::PopupMenu::dismissAllActiveMenus();

    if (znProcessor == nullptr)
        return;

    const int stillOpen = znProcessor->editorClosed();
    auto* properties = znProcessor->getPluginProperties();

    // Only when stillOpen is 0, so an earlier close leaves the mark empty while other editors stay
    // open.
    if (stillOpen == 0 && properties != nullptr && znProcessor->isOpenGLEnabled())
        properties->getPropertiesFile().setValue (ZNAudioProcessorStateKeys::openGLShutdownProperly.toString(), true);
}

void ZNAudioProcessorEditor::runOpenGLStartupGuard()
{
    auto* properties = znProcessor->getPluginProperties();

    if (properties == nullptr)
        return;

    auto& file = properties->getPropertiesFile();
    const auto markKey = ZNAudioProcessorStateKeys::openGLShutdownProperly.toString();

    // An absent mark means no editor ever ran with this file; an empty or "0" mark means the
    // process that cleared it ended without closing its last editor.
    if (znProcessor->isOpenGLEnabled() && file.containsKey (markKey) && ! StoredNumbers::toBool (file.getValue (markKey)))
    {
        znProcessor->setOpenGLEnabled (false);
        znProcessor->setOpenGLDisabledAtStartup (true);
    }

    // Saved at once so the empty mark is on disk even if the process dies before its last editor
    // closes.
    file.setValue (markKey, juce::String());
    file.save();
}

void ZNAudioProcessorEditor::resized()
{
    // An 800 x 494 editor is stored; a 10 x 10 one is not.
    if (znProcessor != nullptr && getSizeConstrainer() != nullptr
        && getWidth() >= minimumStoredSize && getHeight() >= minimumStoredSize)
    {
        if (auto* sizeState = znProcessor->getPresetIndepenentState())
        {
            sizeState->setInt (ZNAudioProcessorStateKeys::guiWidth, getWidth());
            sizeState->setInt (ZNAudioProcessorStateKeys::guiHeight, getHeight());
        }
    }

    // Runs whether or not the size was stored.
    layoutContent();
}

void ZNAudioProcessorEditor::postBetaNotice()
{
    // "0.9.2" posts the notice; "1.0" does not.
    if (znProcessor == nullptr || ! znProcessor->getVersionString().startsWith ("0"))
        return;

    znProcessor->postAdHocMessage ("This is a Beta-Version.");
    znProcessor->postAdHocMessage ("Please send your feedback to:");
    znProcessor->postAdHocMessage (getSupportAddress());
}
} // namespace ZaVoz
