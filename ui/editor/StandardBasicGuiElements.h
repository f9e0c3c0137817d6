#pragma once

#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/AboutBox.h"
#include "ui/editor/StandardTopComponent.h"
#include "ui/presets/PresetTreeContainer.h"
#include "ui/skins/FlatLookAndFeel.h"
#include "ui/widgets/ComponentSwitcher.h"
#include "ui/widgets/MessageBoxes.h"
#include "ui/widgets/OneShotTimer.h"
#include "ui/widgets/ScopedListeners.h"

namespace ZaVoz
{
class ZNAudioProcessor;

/** The standard frame a product editor owns by value (as its first member): it builds the overlay
    pages and bars every product shares (top bar, about box, preset page, message box, transient
    notice box, OpenGL page), adds them to the editor, lays them out and routes the processor's
    notices to the message boxes. While it exists the shared flat look-and-feel is the desktop's
    default.

    The top bar is added without being made visible: a product that paints its own header shows it
    itself (setVisible) or never. One second after opening, the frame shows the OpenGL notice if
    the editor base raised it and subscribes to the processor's two notice lists; notices queued
    before then appear at that moment. Nothing is deferred beyond the frame's life: its timers are
    members, so an editor closed earlier leaves nothing registered.

    Message thread only. The processor and the editor must outlive the frame; the editor is the
    parent of every component the frame builds. */
class StandardBasicGuiElements : public juce::Timer
{
public:
    static constexpr int startupDelayMs = 1000;   // OpenGL notice and subscriptions
    static constexpr int adHocFadeInMs = 500;
    static constexpr int adHocFirstShowMs = 1500; // a transient notice that opens the box
    static constexpr int adHocNextShowMs = 1000;  // one that follows another directly

    /** Builds and adds everything (see the class comment). processor and editor must not be null
        (a product editor passes its base's getZNProcessor() and this); titleDrawable is not owned
        and may be null; presetFileExtension (without the dot) is hidden from the preset browser's
        rows. */
    StandardBasicGuiElements (ZNAudioProcessor* processor, juce::Component* editor, juce::Drawable* titleDrawable,
                              float titleHeight, const juce::String& presetFileExtension);

    /** Unsubscribes, takes everything out of the editor and deletes the pages and bars; only then
        is the shared look-and-feel released. */
    ~StandardBasicGuiElements() override;

    /** Lays everything out for the editor's size. The product editor calls it from layoutContent
        (every resize, every view-flag change). */
    void layout();

    /** Queues a notice in the message box and brings the box in unless it is the page shown. */
    void showMessage (const juce::String& text);

    /** Every notice the processor has queued, in order, through showMessage. */
    void showProcessorMessages();

    /** The next transient notice: shown (faded in when the box was hidden) for 1.5 s, or 1 s when
        it follows another directly, then the next; with none left the box fades out. */
    void showNextAdHocMessage();

    /** One second after opening (once; callable directly): the OpenGL notice when the processor's
        flag is raised (the flag is then cleared), then the subscriptions to the processor's notice
        lists, which show what is queued at once. */
    void timerCallback() override;

    /** True until the start-up step has run. */
    bool isStartupPending() const { return isTimerRunning(); }

    /** The step that ends a transient notice's time, pending while one is shown (callable
        directly; its delay is adHocFirstShowMs or adHocNextShowMs). */
    bool isAdHocStepPending() const { return adHocStep.isTimerRunning(); }
    int getAdHocStepDelay() const { return adHocStep.getTimerInterval(); }
    void runAdHocStep() { adHocStep.timerCallback(); }

    /** Subscriptions to the processor's notice lists (0 before the start-up step). */
    int getNumSubscriptions() const { return changeCallbacks.getNumCallbacks(); }

    ComponentSwitcher& getSwitcher() noexcept { return switcher; }
    PresetTreeContainer& getPresetPage() noexcept { return presetPage; }
    PluginPresetBox& getPresetBox() noexcept { return presetPage.getPresetBox(); }
    StandardTopComponent& getTopBar() noexcept { return *topBar; }
    AboutBox& getAboutBox() noexcept { return *aboutBox; }
    MessageBox& getMessageBox() noexcept { return *messageBox; }
    OpenGLDialog& getOpenGLPage() noexcept { return *openGLPage; }
    AdHocMessageBox& getAdHocBox() noexcept { return *adHocBox; }
    juce::Component& getEditor() noexcept { return editor; }
    FlatLookAndFeel* getLookAndFeel() const noexcept { return lookAndFeel.get(); }

    /** The notice shown when the editor base switched OpenGL off at start-up. */
    static juce::String getOpenGLDisabledNotice()
    {
        return "OpenGL has been disabled because the plugin has not been properly shut down.";
    }

private:
    ComponentSwitcher switcher;              // destroyed last: every page still refers to it
    ScopedChangeListener changeCallbacks;    // the processor's notice lists
    ZNAudioProcessor& processor;
    juce::Component& editor;
    juce::Drawable* titleDrawable;           // not owned
    SharedFlatLookAndFeel lookAndFeel;       // declared before the pages: released after they are gone
    PresetTreeContainer presetPage;
    std::unique_ptr<StandardTopComponent> topBar;
    std::unique_ptr<MessageBox> messageBox;
    std::unique_ptr<AdHocMessageBox> adHocBox;
    std::unique_ptr<OpenGLDialog> openGLPage;
    std::unique_ptr<AboutBox> aboutBox;
    OneShotTimer adHocStep { [this] { showNextAdHocMessage(); } };

    JUCE_DECLARE_NON_COPYABLE (StandardBasicGuiElements)
};
} // namespace ZaVoz
