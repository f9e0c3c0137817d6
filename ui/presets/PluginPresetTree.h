#pragma once

#include "impulses/FileTreeBrowser.h"
#include "processor/DeletionWatchers.h"
#include "processor/Settings.h"
#include "processor/ZNAudioProcessor.h"
#include "ui/presets/PresetLoadSteps.h"
#include "ui/presets/WaitComponent.h"
#include "ui/skins/SkinColourReference.h"
#include "ui/widgets/DialogContainers.h"

#include <memory>

namespace ZaVoz
{
/** A folder-oriented preset browser: the processor's preset folder as a file tree with buttons
    above it to add a preset (into the selected folder), delete the selected file or folder, and a
    menu to add a folder or show the preset folder in the system's file browser. A click on a
    preset file loads it on the tree's own "Preset setter" thread behind the wait overlay, with the
    same fades as the preset box (0.1 s out, 0.3 s in on command 10001).

    Names typed for new presets and folders are escaped and kept inside their folder exactly as
    the preset box does it (PluginPresetBox::escapePresetName, makePresetChild,
    writeNewPresetFile): no typed name leaves the preset folder, and no existing file is ever
    replaced or appended to. Only the numbered names of a taken name differ from the box's:
    "name(n)", in the preset folder itself, up to 99.

    The processor is watched, not owned: once it has gone (its deletion message was sent) every
    button, click and command does nothing. A processor that sends its deletion message first
    thing in its destructor is held there until a running load has ended.

    Everything runs on the message thread except run(), which only reads the pending path, calls
    the processor's loadPresetFile and hands the end of the load back as command 10001 and the
    overlay's asynchronous update. */
class PluginPresetTree : public juce::Component,
                         public juce::Button::Listener,
                         public juce::TextEditor::Listener,
                         public juce::FileBrowserListener,
                         public juce::Thread
{
public:
    // Command numbers: the naming dialogs' buttons, and the end of a load.
    static constexpr int presetNameEntered = 1;
    static constexpr int folderNameEntered = 2;
    static constexpr int namingCancelled = 3;
    static constexpr int presetLoadedCommand = PresetLoadSteps::loadedCommand;

    // Items of the menu button's menu.
    static constexpr int addFolderMenuId = 10;
    static constexpr int manageFoldersMenuId = 20;

    /** Shows the processor's preset folder (also offered in the roots box as "Presets"), listing
        its preset files and every folder. Without a root provider the machine's roots are
        offered besides. */
    explicit PluginPresetTree (ZNAudioProcessor& processor,
                               std::unique_ptr<FileTreeBrowser::RootProvider> rootProvider = nullptr);

    /** Waits for a running load to end. A fade-out whose fade-in has not run yet is answered by a
        queued fade-in, so that the processor's output never stays silent. */
    ~PluginPresetTree() override;

    //==============================================================================================
    /** The name dialog's confirmation (command 1): writes the processor's state block as a new
        preset named by the escaped name, in the selected folder when one inside the preset folder
        is selected, else in the preset folder. When that name is taken, the preset goes to the
        first free name "name(n)" (n = 1 to maxNumberedPresetNames) in the preset folder itself;
        when all are taken nothing is written. A running load is waited for first. Refreshes the
        tree after a write attempt. Returns the file written, or an empty file when nothing was
        (empty or refused name, every name taken, a name too long, no processor). Unless the name
        was empty or the processor has gone, a save that writes nothing posts its reason as a
        notice for the editor's message box (ZNAudioProcessor::postMessage). */
    juce::File addPreset (const juce::String& typedName);

    /** The numbered names a taken preset name may use. */
    static constexpr int maxNumberedPresetNames = 99;

    /** The folder dialog's confirmation (command 2): creates the escaped name as a folder in the
        preset folder and refreshes the tree; nothing (and no refresh) when that name is taken or
        refused. Returns the folder made, or an empty file. */
    juce::File addFolder (const juce::String& typedName);

    /** Loads a preset file, as a click on it does. Nothing (false) while a load runs, for anything
        that is not a regular file, or without a processor. An empty "Default." + extension file
        restores the processor's defaults at once; any other file is loaded on the thread behind
        the overlay with fades. */
    bool loadPreset (const juce::File& file);

    /** The delete button: a selected file goes at once and the tree is refreshed (also without a
        selection); a selected folder is deleted with its content, and the tree refreshed, once
        the user confirms the question (an asynchronous OK/Cancel box, closed unanswered when the
        tree goes first). */
    void deleteSelected();

    /** A choice from the menu button's menu: addFolderMenuId asks for a folder name,
        manageFoldersMenuId shows the preset folder in the system's file browser. */
    void handleMenuResult (int menuId);

    /** The folder the add button writes into for this selection: the selection when it is the
        preset folder or a folder inside it, else the preset folder. */
    static juce::File chooseFolderForNewPreset (const juce::File& presetFolder, const juce::File& selected);

    /** The delete question for a folder: "Delete folder "<name>" and its content?", then the
        names (without extension) of its direct children, each followed by two blanks. */
    static juce::String makeDeleteFolderQuestion (const juce::File& folder);

    //==============================================================================================
    void paint (juce::Graphics& g) override;
    /** Add button (0, 0, (W - 30) / 2, 25), delete button beside it up to W - 30, menu button
        (W - 30, 0, 30, 25), file tree (0, 26, W, H - 26), overlay over everything. */
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    /** 1: addPreset with the name field's text, 2: addFolder with it, 10001: the fade-in owed by
        the load that ended; anything else: nothing. */
    void handleCommandMessage (int commandId) override;
    /** Return in the name field confirms the naming dialog (its left button). */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

    void selectionChanged() override {}
    /** loadPreset with the clicked file. */
    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override;
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    /** The "Preset setter" thread: loads the pending file, posts 10001, hides the overlay. */
    void run() override;

    //==============================================================================================
    FileTreeBrowser& getFileTree() noexcept { return fileTree; }
    WaitComponent& getWaitComponent() noexcept { return waitComponent; }
    juce::TextButton& getAddPresetButton() noexcept { return addPresetButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextButton& getMenuButton() noexcept { return menuButton; }
    juce::TextEditor& getNameField() noexcept { return nameBox.getContent(); }
    /** The current naming dialog, or null before the first one. */
    ZNDialogContent* getDialog() const noexcept;
    /** Fade-outs made for loads whose fade-in has not run yet (message thread). */
    int getPendingFadeIns() const noexcept { return pendingFadeIns; }
    /** The processor while it lives, else null. */
    ZNAudioProcessor* getProcessor() const noexcept;

private:
    /** The deletion checker on the processor, which also holds a dying processor until a running
        load has ended. */
    class ProcessorWatch : public DeletionChecker
    {
    public:
        ProcessorWatch (PluginPresetTree& owner, ZNAudioProcessor& processor);
        void objectDeleted (DeletionBroadcaster* broadcaster) override;

    private:
        PluginPresetTree& owner;
    };

    void showNamingDialog (const juce::String& title, int confirmCommand);
    void deleteConfirmedFolder (const juce::File& folder);

    ZNAudioProcessor& processor;         // used only while processorWatch is valid
    ProcessorWatch processorWatch;
    juce::String presetFileExtension;    // the processor's, without the dot
    LockedString pendingPresetPath;      // full path of the file the thread is to load
    SkinColourReference background;      // "FlatDesign__Default_Background", behind everything
    juce::TextButton addPresetButton, deleteButton, menuButton;
    FileTreeBrowser fileTree;            // the preset folder; the tree listens to its clicks
    ComponentContainerTemplateOwned<juce::TextEditor> nameBox; // content of the naming dialogs
    NonModalDialogContainer<juce::Component> dialogHolder;     // destroyed before nameBox
    WaitComponent waitComponent;         // hidden child over the whole tree
    juce::Component::SafePointer<juce::AlertWindow> deleteQuestion; // the open folder question, if any
    int pendingFadeIns = 0;              // message thread: fade-outs not yet answered by a fade-in

    // Made on the message thread before the thread can run: the thread's postCommandMessage then
    // only copies the tree's existing weak-reference holder instead of creating it concurrently.
    juce::Component::SafePointer<juce::Component> selfReference;

    JUCE_DECLARE_NON_COPYABLE (PluginPresetTree)
};
} // namespace ZaVoz
