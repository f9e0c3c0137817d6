#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/widgets/DialogContainers.h"
#include "ui/widgets/OneShotTimer.h"

namespace ZaVoz
{
class ZNAudioProcessor;

/** Switches keyboard focus off for a component tree: a plug-in editor must leave the keys to the
    host. */
class DisableKeyboardTool
{
public:
    virtual ~DisableKeyboardTool() = default;

    /** Every descendant of root (children in index order, depth first; root itself untouched)
        stops wanting the keyboard focus and stops taking it on mouse clicks. Call it once all
        children exist. Message thread. */
    static void disableKeyboardFocusRecursively (juce::Component& root);
};

//==================================================================================================
/** The base of a product's editor (the inner editor that the scaling wrapper shows). It ties the
    editor to its ZNAudioProcessor: it counts itself among the processor's and the process's open
    editors, keeps the editor size in the processor's preset-independent state ("GuiWidth",
    "GuiHeight"), runs the OpenGL start-up guard and schedules the beta notice. Products supply
    the size constrainer and the layout.

    The OpenGL preference is only recorded: the modules contain no OpenGL renderer, and every
    editor draws with JUCE's software renderer whatever the preference says. The guard keeps the
    recorded choice safe: the first editor of a process clears the mark "openGLShutdownProperly",
    the last one to close sets it again; a process that ended with an editor open (the mark still
    empty) has the preference switched off by the next first editor, which raises the
    processor's openGLDisabledAtStartup flag for the frame's notice.

    For a processor that is not a ZNAudioProcessor nothing is counted, guarded or posted.
    Message thread only. */
class ZNAudioProcessorEditor : public juce::AudioProcessorEditor,
                               public DisableKeyboardTool
{
public:
    static constexpr int betaNoticeDelayMs = 3000;   // the beta check runs this long after opening
    static constexpr int minimumStoredSize = 11;     // smaller sizes are never stored

    /** Runs the OpenGL guard when this is the first editor of the process, counts the editor and
        schedules the beta notice (which never runs if the editor is closed before). */
    explicit ZNAudioProcessorEditor (juce::AudioProcessor& processor);

    /** Dismisses open popup menus and uncounts the editor; the last editor of the process marks a
        proper shutdown while OpenGL is enabled (written by the file's own delayed save). */
    ~ZNAudioProcessorEditor() override;

    /** With a size constrainer and a size above 10 x 10, stores the size as "GuiWidth" and
        "GuiHeight" of the processor's preset-independent state; then layoutContent in every
        case. */
    void resized() override;

    /** The editor's size constrainer, or null. */
    virtual juce::ComponentBoundsConstrainer* getSizeConstrainer() = 0;

    /** Lays the product's content out for the current size. */
    virtual void layoutContent() = 0;

    /** The processor as the library's type, or null when it is of another type. */
    ZNAudioProcessor* getZNProcessor() const noexcept { return znProcessor; }

    /** Holds the editor's current modeless dialog. */
    NonModalDialogContainer<juce::Component>& getDialogHolder() noexcept { return dialogHolder; }

    /** For a version text starting with "0": posts "This is a Beta-Version.", "Please send your
        feedback to:" and the support address as transient notices. Otherwise nothing. */
    void postBetaNotice();

    /** The address the beta notice names. */
    static juce::String getSupportAddress() { return "support@velmora.example"; }

private:
    /** The first editor of the process: switch OpenGL off when the last process did not mark a
        proper shutdown, then clear the mark and save at once. */
    void runOpenGLStartupGuard();

    ZNAudioProcessor* const znProcessor;                    // not owned; null for a foreign processor
    NonModalDialogContainer<juce::Component> dialogHolder;  // the editor's modeless dialog
    OneShotTimer betaNoticeTimer { [this] { postBetaNotice(); } }; // started at construction; dies with the editor

    JUCE_DECLARE_NON_COPYABLE (ZNAudioProcessorEditor)
};
} // namespace ZaVoz
