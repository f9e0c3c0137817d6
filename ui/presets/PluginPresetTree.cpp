#include "ui/presets/PluginPresetTree.h"

#include "impulses/RegularFile.h"
#include "ui/presets/PluginPresetBox.h"
#include "ui/skins/SkinColourIds.h"

namespace ZaVoz
{
namespace
{
/** A typed name as a notice quotes it: a long one cut short, as the box wraps only at blanks. */
juce::String presetTreeQuotedName (const juce::String& name)
{
    constexpr int maxShown = 40;
    const auto shown = name.length() > maxShown ? name.substring (0, maxShown) + juce::String::fromUTF8 ("\xe2\x80\xa6")
                                                : name;
    return "\"" + shown + "\"";
}
} // namespace

//==================================================================================================
PluginPresetTree::ProcessorWatch::ProcessorWatch (PluginPresetTree& o, ZNAudioProcessor& p)
    : DeletionChecker (&p), owner (o)
{
}

void PluginPresetTree::ProcessorWatch::objectDeleted (DeletionBroadcaster* broadcaster)
{
    // A load on the thread still uses the processor: it has to end before the processor goes.
    // No fade-in is owed to a processor that is going.
    owner.waitForThreadToExit (-1);
    owner.pendingFadeIns = 0;
    DeletionChecker::objectDeleted (broadcaster);
}

//==================================================================================================
PluginPresetTree::PluginPresetTree (ZNAudioProcessor& p, std::unique_ptr<FileTreeBrowser::RootProvider> rootProvider)
    : juce::Thread ("Preset setter"),
      processor (p),
      processorWatch (*this, p),
      presetFileExtension (p.getPresetFileExtension()),
      background (SkinColourIds::FlatDesign_Default_Background),
      addPresetButton ("Add Preset"),
      deleteButton ("Delete"),
      menuButton ("..."),
      fileTree (p.getPresetFilePattern(), std::move (rootProvider)),
      nameBox (new juce::TextEditor(), juce::BorderSize<int> (NonModalInputBox::padding),
               juce::BorderSize<int> (NonModalInputBox::margin),
               SkinColourReference ("test", juce::Colour (NonModalInputBox::backgroundArgb)), 20.0f, "Name:",
               (float) NonModalInputBox::titleHeight, juce::Justification::centred),
      selfReference (this)
{
    for (auto* button : { &addPresetButton, &deleteButton, &menuButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    fileTree.addListener (this);
    addAndMakeVisible (fileTree);

    // The naming dialogs' frame and colour are those of the ready-made input box.
    constexpr int frame = 2 * (NonModalInputBox::padding + NonModalInputBox::margin);
    nameBox.setSize (NonModalInputBox::fieldWidth + frame,
                     NonModalInputBox::fieldHeight + NonModalInputBox::titleHeight + frame);
    nameBox.getContent().addListener (this);

    addChildComponent (waitComponent);

    const auto presetFolder = p.getPresetFolder();

    if (presetFolder.getFullPathName().isNotEmpty())
    {
        fileTree.addExtraRoot ("Presets", presetFolder.getFullPathName());
        fileTree.setRoot (presetFolder);
    }
}

PluginPresetTree::~PluginPresetTree()
{
    waitForThreadToExit (-1);

    if (deleteQuestion != nullptr)
        deleteQuestion->exitModalState (0); // deletes itself; its answer finds no tree

    fileTree.removeListener (this);
    nameBox.getContent().removeListener (this);
    PresetLoadSteps::queueOwedFadeIn (getProcessor(), pendingFadeIns);
}

ZNAudioProcessor* PluginPresetTree::getProcessor() const noexcept
{
    return processorWatch.isValid() ? &processor : nullptr;
}

ZNDialogContent* PluginPresetTree::getDialog() const noexcept
{
    return dynamic_cast<ZNDialogContent*> (dialogHolder.getDialog());
}

//==================================================================================================
juce::File PluginPresetTree::chooseFolderForNewPreset (const juce::File& presetFolder, const juce::File& selected)
{
    if (selected.isDirectory() && (selected == presetFolder || selected.isAChildOf (presetFolder)))
        return selected;

    return presetFolder;
}

juce::File PluginPresetTree::addPreset (const juce::String& typedName)
{
    auto* p = getProcessor();

    if (p == nullptr)
        return {};

    const auto stem = PluginPresetBox::escapePresetName (typedName);
    const auto presetFolder = p->getPresetFolder();

    if (stem.isEmpty() || presetFolder.getFullPathName().isEmpty())
        return {};

    const auto folder = chooseFolderForNewPreset (presetFolder, fileTree.getSelectedFile());

    // A taken name is numbered "name(n)" in the preset folder itself, whichever folder was
    // chosen, up to 99; when all are taken nothing is written (no file is ever appended to).
    PresetNumberedNames numbered;
    numbered.folder = presetFolder;
    numbered.separator = {};
    numbered.maxNumber = maxNumberedPresetNames;

    const auto written = PluginPresetBox::writeStateAsNewPreset (*p, *this, folder, stem, presetFileExtension, numbered);
    fileTree.refreshKeepingOpenness();

    // The editor's message box shows it on a later turn of the message loop.
    if (written.file == juce::File())
        p->postMessage ("The preset " + presetTreeQuotedName (typedName) + " was not saved. " + written.failure);

    return written.file;
}

juce::File PluginPresetTree::addFolder (const juce::String& typedName)
{
    auto* p = getProcessor();

    if (p == nullptr)
        return {};

    const auto presetFolder = p->getPresetFolder();
    const auto folder = PluginPresetBox::makePresetChild (presetFolder, PluginPresetBox::escapePresetName (typedName));

    if (folder == juce::File() || folder.exists() || folder.isSymbolicLink() || ! folder.createDirectory())
        return {};

    fileTree.refreshKeepingOpenness();
    return folder;
}

//==================================================================================================
bool PluginPresetTree::loadPreset (const juce::File& file)
{
    auto* p = getProcessor();

    // Anything but a regular file (a folder opened in the tree, above all) is no preset: loading
    // it would fail, but only after the output had dipped through its fades.
    if (p == nullptr || isThreadRunning() || ! isRegularFile (file))
        return false;

    PresetLoadSteps::startLoad (*p, file, presetFileExtension, waitComponent, pendingPresetPath, pendingFadeIns,
                                *this);
    return true;
}

void PluginPresetTree::run()
{
    // The processor lives: a load starts only while it does, and its going waits for the load.
    PresetLoadSteps::runLoad (processor, pendingPresetPath, *this, waitComponent);
}

void PluginPresetTree::fileClicked (const juce::File& file, const juce::MouseEvent&)
{
    loadPreset (file);
}

//==================================================================================================
juce::String PluginPresetTree::makeDeleteFolderQuestion (const juce::File& folder)
{
    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    children.sort();

    juce::String question ("Delete folder \"" + folder.getFileName() + "\" and its content?");

    if (children.size() >= 2)
        question << "\n\nThese presets will be deleted:\n";
    else if (children.size() == 1)
        question << "\n\nThis preset will be deleted:\n";

    for (const auto& child : children)
        question << child.getFileNameWithoutExtension() << "  ";

    return question;
}

void PluginPresetTree::deleteSelected()
{
    if (getProcessor() == nullptr)
        return;

    const auto selected = fileTree.getSelectedFile();

    if (selected.isDirectory())
    {
        // What juce::AlertWindow::showOkCancelBox does, keeping hold of the window so that the
        // tree can close it when it goes first (the window refers to the tree). No refresh now:
        // it would hold off the one after the answer for its second of restore ticks, and a quick
        // "Delete" would leave the gone folder listed.
        if (deleteQuestion != nullptr)
            deleteQuestion->exitModalState (0);

        juce::Component::SafePointer<PluginPresetTree> safeThis (this);
        auto* alert = getLookAndFeel().createAlertWindow ("Delete", makeDeleteFolderQuestion (selected), "Delete",
                                                          "Cancel", {}, juce::MessageBoxIconType::QuestionIcon, 2, this);
        deleteQuestion = alert;
        alert->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, selected] (int result)
        {
            if (result == 1 && safeThis != nullptr)
                safeThis->deleteConfirmedFolder (selected);
        }), true);
        return;
    }

    if (selected != juce::File())
        selected.deleteFile();

    fileTree.refreshKeepingOpenness();
}

void PluginPresetTree::deleteConfirmedFolder (const juce::File& folder)
{
    if (getProcessor() == nullptr || ! folder.isDirectory())
        return;

    // Links inside are removed, not followed.
    folder.deleteRecursively();
    fileTree.refreshKeepingOpenness();
}

//==================================================================================================
void PluginPresetTree::showNamingDialog (const juce::String& title, int confirmCommand)
{
    if (getProcessor() == nullptr)
        return;

    auto& field = nameBox.getContent();
    field.clear(); // text and undo history

    dialogHolder.createButtonDialog (&nameBox, this, ButtonDefinition (title, confirmCommand),
                                     ButtonDefinition ("Cancel", namingCancelled),
                                     juce::Colour (NonModalInputBox::backgroundArgb), title, this, true);
    field.grabKeyboardFocus();
}

void PluginPresetTree::handleMenuResult (int menuId)
{
    auto* p = getProcessor();

    if (p == nullptr)
        return;

    if (menuId == addFolderMenuId)
        showNamingDialog ("Add Folder", folderNameEntered);
    else if (menuId == manageFoldersMenuId)
        PluginPresetBox::revealFolderToUser (p->getPresetFolder());
}

void PluginPresetTree::buttonClicked (juce::Button* button)
{
    if (button == &addPresetButton)
    {
        showNamingDialog ("Add Preset", presetNameEntered);
    }
    else if (button == &deleteButton)
    {
        deleteSelected();
    }
    else if (button == &menuButton && getProcessor() != nullptr)
    {
        juce::PopupMenu menu;
        menu.addItem (addFolderMenuId, "add Folder");
        menu.addItem (manageFoldersMenuId, "manage Folders/Presets");

        juce::Component::SafePointer<PluginPresetTree> safeThis (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton), [safeThis] (int result)
        {
            if (safeThis != nullptr)
                safeThis->handleMenuResult (result);
        });
    }
}

void PluginPresetTree::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (auto* dialog = getDialog(); dialog != nullptr && &editor == &nameBox.getContent())
        dialog->buttonClicked (&dialog->getLeftButton());
}

void PluginPresetTree::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case presetNameEntered:
            addPreset (nameBox.getContent().getText());
            break;

        case folderNameEntered:
            addFolder (nameBox.getContent().getText());
            break;

        case presetLoadedCommand:
            PresetLoadSteps::fadeInAfterLoad (getProcessor(), pendingFadeIns);
            break;

        default:
            break;
    }
}

//==================================================================================================
void PluginPresetTree::paint (juce::Graphics& g)
{
    g.fillAll (background.getColour());
}

void PluginPresetTree::resized()
{
    const int w = getWidth(), h = getHeight();
    const int addWidth = (w - 30) / 2;

    addPresetButton.setBounds (0, 0, addWidth, 25);
    deleteButton.setBounds (addWidth, 0, w - addWidth - 30, 25);
    menuButton.setBounds (w - 30, 0, 30, 25);
    fileTree.setBounds (0, 26, w, h - 26);
    waitComponent.setBounds (0, 0, w, h);
}
} // namespace ZaVoz
