#pragma once

#include "processor/Settings.h"
#include "processor/ZNAudioProcessor.h"
#include "ui/presets/PresetBox.h"
#include "ui/presets/PresetLoadSteps.h"
#include "ui/presets/WaitComponent.h"

namespace ZaVoz
{
/** Where PluginPresetBox::writeNewPresetFile looks when stem.extension is taken: the names
    stem + separator + "(n)" + "." + extension in folder, for n = 1 to maxNumber. The default is
    the preset box's rule, "stem (n)" beside the taken name with no practical limit; the preset
    tree numbers "stem(n)" in the preset folder itself, up to 99. */
struct PresetNumberedNames
{
    juce::File folder;                  // empty: the folder of the taken name
    juce::String separator { " " };     // between the stem and "(n)"
    int maxNumber = 999999;             // the last number tried; then nothing is written
};

/** What PluginPresetBox::writeNewPresetFile did: the file it wrote, or why it wrote none. */
struct NewPresetFile
{
    juce::File file;      // empty when nothing was written
    juce::String failure; // when nothing was written: the reason, in sentences for the user
};

/** The preset box bound to a processor's preset folder: it lists the preset files of the folder
    and its sub-folders (user presets first, then sub-folders by name, then "Factory Presets",
    then "Snapshots"), loads a preset on its own "Preset setter" thread behind the wait overlay
    with output fades, saves the processor's state block as a new file, deletes files and opens
    the folder in the system's file browser. A preset file holds exactly the state block; the box
    never looks inside one.

    Everything runs on the message thread except the thread body, which only reads the pending
    path, calls the processor's loadPresetFile and hands the end of the load back as command
    10001 and the overlay's asynchronous update; it never touches a component.

    The processor must outlive the box (the editor is always destroyed first). */
class PluginPresetBox : public PresetBox,
                        public juce::Thread
{
public:
    /** Posted by the "Preset setter" thread when a load has ended. */
    static constexpr int presetLoadedCommand = PresetLoadSteps::loadedCommand;

    /** An empty type name (the add button reads "add  Preset"), the thread not started, the wait
        overlay as a hidden child over the whole box, then the first rescan. */
    explicit PluginPresetBox (ZNAudioProcessor& processor);

    /** Waits for a running load to end, without a time limit (nothing on the load path needs the
        message thread). A fade-out whose fade-in has not run yet (its load was still running, or
        its command 10001 will now never be delivered) is balanced by a queued fade-in, so the
        processor's output never stays silent. */
    ~PluginPresetBox() override;

    //==============================================================================================
    /** Rebuilds the lists from the preset folder and all its sub-folders (findEachFileOnce:
        symbolic links followed, but each real folder entered and each real file listed once;
        hidden entries and anything that is not a regular file skipped), sorted with
        comparePresetFiles (each file's part in it worked out once, from its path alone: the sort
        asks the file system nothing). A missing folder gives an empty list. */
    void rescanPresetFolder();

    /** The list order: -1 when a comes before b, 1 when after, 0 only for the same path.
        1. files in a folder named "Snapshots" last; 2. files in a folder named "Factory Presets"
        next to last, and there a name starting with "Default." first; 3. different groups
        (folder paths relative to presetFolder, the folder itself "") in natural, case-insensitive
        order; 4. in one group, the natural, case-insensitive order of the stems (a stem that
        starts another comes first). Ties end in a byte-wise comparison, so the order is strict
        also where a case-sensitive file system holds names that differ only in case. */
    static int comparePresetFiles (const juce::File& a, const juce::File& b, const juce::File& presetFolder);

    /** The child of folder with exactly this one-component (escaped) name: built from the
        folder's full path and the name, never through path parsing that could leave the folder
        ("~x" is absolute to JUCE on Unix). Empty when the result would not lie directly in folder,
        would be hidden (a name starting with ".", which the list never shows) or, on Windows,
        holds a character file names cannot have there. Presets and preset folders named by the
        user are all made through it. */
    static juce::File makePresetChild (const juce::File& folder, const juce::String& name);

    /** Where a preset of this (escaped) stem would be written, inside folder:
        makePresetChild (folder, stem + "." + extension); empty for an empty stem. */
    static juce::File makePresetFileTarget (const juce::File& folder, const juce::String& stem,
                                            const juce::String& extension);

    using NumberedNames = PresetNumberedNames;

    /** Writes bytes as a new file stem.extension in folder or, when that is taken, under the
        first numbered name (see NumberedNames) that names nothing yet: through a temporary file
        beside it that is then linked (or, on a file system without links, renamed) to the name,
        so that no existing file is ever replaced or appended to. Every name is made with
        makePresetChild. The written file or, when nothing was written, the reason: a name that
        cannot be a file name, a folder that is missing or cannot be written to, every name taken,
        a name longer than the file system allows, or the file system's own error. */
    static NewPresetFile writeNewPresetFile (const juce::File& folder, const juce::String& stem,
                                             const juce::String& extension, const juce::MemoryBlock& bytes,
                                             const NumberedNames& numbered = {});

    /** Waits for a load running on loader to end (so that the state saved is never half
        restored), then writes the processor's state block (what the host gets) as a new preset
        with writeNewPresetFile, whose result it returns. */
    static NewPresetFile writeStateAsNewPreset (ZNAudioProcessor& processor, juce::Thread& loader,
                                                const juce::File& folder, const juce::String& stem,
                                                const juce::String& extension, const NumberedNames& numbered = {});

    /** "\" -> "__backslash__", then "/" -> "__slash__", so that a name is one file name. */
    static juce::String escapePresetName (const juce::String& name);

    /** What the folder button shows: the preset folder's first direct child (file or folder), or
        the folder itself when it is empty or missing. */
    juce::File getFileToReveal() const;
    static juce::File getFileToReveal (const juce::File& presetFolder);

    /** Shows a preset folder in the system's file browser (see revealPresetFolder). */
    static void revealFolderToUser (const juce::File& presetFolder);

    //==============================================================================================
    // PresetBox

    int getNumPresets() const override;
    /** The file's path relative to the preset folder, extension included; empty out of range. */
    juce::String getPresetName (int index) const override;
    /** The file name without extension; empty out of range. */
    juce::String getPresetFileName (int index) const override;
    /** In the group "Factory Presets". */
    bool isFactoryPreset (int index) const override;
    juce::String getActivePresetName() const override;
    void setActivePresetName (const juce::String& name) override;
    bool isActivePresetModified() const override;
    void setActivePresetModified (bool modified) override;

    /** Dropped (false) while a load runs or for an index outside the list. An empty
        "Default." + extension file restores the processor's defaults at once, on this thread.
        Otherwise: the overlay is shown, the output faded out (0.1 s, when the processor fades on
        preset loads) and the thread started on the file. */
    bool loadPreset (int index) override;

    /** Deletes the file (when the index is in the list), then rescans. */
    void deletePreset (int index) override;

    /** Escapes the name and writes the state block as a new file, in the preset folder or, with a
        group, in that sub-folder (created when missing). Refused (false, nothing written, no
        rescan): an empty or hidden name, a top-level "Snapshots", a group that leaves the
        folder or cannot be created. A running load is waited for first, so that the state saved
        is never half restored. Rescans after every write attempt. */
    bool savePreset (const juce::String& name, const juce::String& group) override;

    /** Anything but "Factory Presets". */
    bool isNameAllowed (const juce::String& name) const override;
    /** The folder path relative to the preset folder; empty for the folder itself. */
    juce::String getPresetGroupName (int index) const override;
    bool hasFolderButton() const override { return true; }
    /** Shows getFileToReveal in the system's file browser. */
    void revealPresetFolder() override;
    /** "__backslash__" -> "\", then "__slash__" -> "/". */
    juce::String getDisplayName (const juce::String& fileName) const override;

    //==============================================================================================
    /** The PresetBox commands, then 10001: the fade-in owed by the load that ended. */
    void handleCommandMessage (int commandId) override;
    /** The PresetBox layout, then the overlay over the whole box. */
    void resized() override;
    /** The "Preset setter" thread: loads the pending file, posts 10001, hides the overlay. */
    void run() override;

    WaitComponent& getWaitComponent() noexcept { return waitComponent; }
    /** The file of a list entry; empty out of range. */
    juce::File getPresetFile (int index) const;
    /** Fade-outs made for loads whose fade-in has not run yet (message thread). */
    int getPendingFadeIns() const noexcept { return pendingFadeIns; }

private:
    ZNAudioProcessor& processor;
    mutable juce::CriticalSection listLock; // guards the three lists
    juce::Array<juce::File> presetFiles; // sorted with comparePresetFiles
    juce::StringArray presetNames;       // presetFiles[i] relative to the preset folder
    juce::StringArray presetGroups;      // folder of presetFiles[i] relative to the preset folder
    LockedString pendingPresetPath;      // full path of the file the thread is to load
    WaitComponent waitComponent;         // hidden child over the whole box
    int pendingFadeIns = 0;              // message thread: fade-outs not yet answered by a fade-in

    // Made on the message thread before the thread can run: the thread's postCommandMessage then
    // only copies the box's existing weak-reference holder instead of creating it concurrently.
    juce::Component::SafePointer<juce::Component> selfReference;

    JUCE_DECLARE_NON_COPYABLE (PluginPresetBox)
};
} // namespace ZaVoz
