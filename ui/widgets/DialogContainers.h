#pragma once

#include <memory>
#include <optional>

#include "ui/widgets/ComponentContainer.h"

namespace ZaVoz
{
/** Modeless dialogs: the library never runs a modal loop. A question to the user is a small
    dialog body (title bar, one content component, a row of two buttons) shown as a child of an
    editor component or as a small desktop window centred over it. The dialog returns nothing to
    its caller: the clicked button posts its result number as a command message to a target
    component (juce::Component::postCommandMessage), which reads what it needs in its
    handleCommandMessage. Everything here runs on the message thread. */

/** One dialog button: its text, the result number it posts, its width and whether it exists. */
class ButtonDefinition
{
public:
    ButtonDefinition (juce::String text, int resultId);
    virtual ~ButtonDefinition() = default;

    ButtonDefinition (const ButtonDefinition&) = default;
    ButtonDefinition& operator= (const ButtonDefinition&) = default;

    bool enabled = true;   // false: the dialog has no such button
    juce::String text;     // button label
    int resultId = 0;      // command number posted to the target when clicked
    int width = 80;        // button width in pixels
};

//==================================================================================================
/** The dialog body: the content (not owned, never deleted by the dialog) under an optional
    20-pixel title bar, and a 50-pixel row below it with the left and right buttons. A click posts
    the button's result number to the command target (if it still exists) and hides the dialog;
    it is not deleted. While it is a desktop window it can be dragged by its background.

    The library instantiates it with BaseComponent = juce::Component. */
template <typename BaseComponent>
class ZNDialogContentComponent : public BaseComponent,
                                 public juce::Button::Listener
{
public:
    static constexpr int titleBarHeight = 20;  // title band above the content, when titled
    static constexpr int buttonRowHeight = 50; // added below the content when a button exists
    static constexpr int buttonHeight = 30;    // buttons stand 40 pixels above the bottom edge
    static constexpr int buttonGap = 100;      // between the two buttons

    /** Adds the content as a visible child and sizes the dialog around it (see the class
        comment). commandTarget is held by weak reference; an empty title means no title bar. */
    ZNDialogContentComponent (juce::Component* content, juce::Component* commandTarget, const ButtonDefinition& left,
                              const ButtonDefinition& right, juce::Colour background, const juce::String& title);
    ~ZNDialogContentComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    /** Moves the dialog by the mouse's distance from its drag start, only while it is a desktop
        window. */
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The left or right button (or anything else, for 0): posts its result number to the
        command target when the target still exists, then hides the dialog. */
    void buttonClicked (juce::Button* button) override;

    juce::TextButton& getLeftButton() noexcept { return leftButton; }
    juce::TextButton& getRightButton() noexcept { return rightButton; }
    juce::Component* getContent() const noexcept { return content.getComponent(); }
    juce::Component* getCommandTarget() const noexcept { return commandTarget.getComponent(); }
    const juce::String& getTitle() const noexcept { return title; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

private:
    juce::Component::SafePointer<juce::Component> content;       // shown in the body, not owned
    ButtonDefinition leftDefinition, rightDefinition;
    juce::TextButton leftButton, rightButton;
    juce::Component::SafePointer<juce::Component> commandTarget; // receives the result number
    juce::Colour backgroundColour;
    juce::String title;                                          // empty = no title bar
    juce::Point<int> dragStartPosition;                          // dialog position at mouse-down

    JUCE_DECLARE_NON_COPYABLE (ZNDialogContentComponent)
};

extern template class ZNDialogContentComponent<juce::Component>;

/** The dialog body the library uses. */
using ZNDialogContent = ZNDialogContentComponent<juce::Component>;

//==================================================================================================
/** Where a dialog goes. Pure functions, apart from findUserArea, which asks the desktop. */
namespace DialogPlacement
{
/** Top-left corner, in screen coordinates, of a desktop-window dialog of the given size centred
    over the parent's screen bounds, then moved into userArea (left and top edges first, then the
    right and bottom ones). Without a user area the centred position is returned as it is. */
juce::Point<int> centreOverParent (juce::Rectangle<int> parentScreenBounds, int dialogWidth, int dialogHeight,
                                   std::optional<juce::Rectangle<int>> userArea);

/** Top-left corner of a child dialog centred in a parent of the given size, never above or left
    of the parent's origin. */
juce::Point<int> centreInParent (int parentWidth, int parentHeight, int dialogWidth, int dialogHeight);

/** The user area of the display that contains (or lies nearest to) the point, or nothing when the
    desktop knows no display. Message thread. */
std::optional<juce::Rectangle<int>> findUserArea (juce::Point<int> screenPoint);
} // namespace DialogPlacement

//==================================================================================================
/** Owns the current dialog (a T, null until the first one is made) and, while a desktop-window
    dialog is visible, brings it to the front every 100 ms. A new dialog replaces the old one,
    which is deleted after the new one exists. The destructor stops the timer and deletes the
    dialog. The library uses it with T = juce::Component, for which createButtonDialog exists. */
template <typename T>
class NonModalDialogContainer : public juce::Timer
{
public:
    static constexpr int frontTimerMs = 100;

    NonModalDialogContainer() = default;

    ~NonModalDialogContainer() override
    {
        stopTimer();
        dialog.reset();
    }

    /** Makes and shows a new dialog body around content (which moves out of the previous dialog).
        As a desktop window it is centred over the parent's screen bounds (transform-aware, so a
        scaled editor is covered), kept inside the user area of the display there and brought to
        the front every 100 ms while it is visible. Otherwise, with a parent, it is centred in the
        parent as a child; with neither, it is made and sized but shown nowhere. */
    void createButtonDialog (juce::Component* content, juce::Component* commandTarget, const ButtonDefinition& left,
                             const ButtonDefinition& right, juce::Colour background, const juce::String& title,
                             juce::Component* parent, bool asDesktopWindow);

    /** The current dialog, or null before the first one. */
    T* getDialog() const noexcept { return dialog.get(); }

    /** While the dialog exists, is visible and is on the desktop: bring it to the front and make it
        the active window. Otherwise stop. */
    void timerCallback() override
    {
        if (dialog != nullptr && dialog->isVisible() && dialog->isOnDesktop())
            dialog->toFront (true);
        else
            stopTimer();
    }

private:
    std::unique_ptr<T> dialog;

    JUCE_DECLARE_NON_COPYABLE (NonModalDialogContainer)
};

template <>
void NonModalDialogContainer<juce::Component>::createButtonDialog (juce::Component* content,
                                                                   juce::Component* commandTarget,
                                                                   const ButtonDefinition& left,
                                                                   const ButtonDefinition& right,
                                                                   juce::Colour background,
                                                                   const juce::String& title,
                                                                   juce::Component* parent,
                                                                   bool asDesktopWindow);

//==================================================================================================
/** A ready-made one-line text input: one text field framed by a skinned container titled
    "New Value:", shown in a desktop-window dialog with "Cancel" (left) and "Done" (right).
    Return in the field acts as "Done", Escape as "Cancel". Its user keeps it as a member, shows it
    with showNonModalInputBox and reads getText() when the "Done" number arrives in its
    handleCommandMessage. Destroying the box deletes its dialog first, then the text field. */
class NonModalInputBox : public juce::TextEditor::Listener,
                         public juce::Timer
{
public:
    static constexpr int fieldWidth = 240, fieldHeight = 25;   // the text field inside the frame
    static constexpr int padding = 10, margin = 20;            // the frame's inner and outer borders
    static constexpr int titleHeight = 20;
    static constexpr juce::uint32 backgroundArgb = 0xffd3d3d3; // dialog and frame colour: light grey

    /** Builds the text field and its 300 x 105 frame; nothing is shown. */
    NonModalInputBox();
    ~NonModalInputBox() override;

    /** Refills the field with initialText (undo history cleared, all of it selected), then shows
        a new desktop-window dialog over parent with the given title; "Done" posts doneCommandId
        and "Cancel" cancelCommandId to commandTarget. The field takes the keyboard focus, and all
        of its text is selected again 100 ms later. */
    void showNonModalInputBox (const juce::String& title, const juce::String& initialText, juce::Component* parent,
                               juce::Component* commandTarget, int doneCommandId, int cancelCommandId);

    /** The text field's current text. */
    juce::String getText() const;

    juce::TextEditor& getTextEditor() noexcept { return box.getContent(); }
    ComponentContainerTemplateOwned<juce::TextEditor>& getContainer() noexcept { return box; }
    NonModalDialogContainer<juce::Component>& getDialogHolder() noexcept { return dialogHolder; }

    /** The current dialog body, or null before the first showNonModalInputBox. */
    ZNDialogContent* getDialog() const noexcept;

    void textEditorTextChanged (juce::TextEditor&) override {}
    /** From the box's own field while a dialog exists: a click on "Done". */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    /** From the box's own field while a dialog exists: a click on "Cancel". */
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    /** One shot, 100 ms after showing: selects all text again. */
    void timerCallback() override;

private:
    ComponentContainerTemplateOwned<juce::TextEditor> box;   // frame and text field, owned
    NonModalDialogContainer<juce::Component> dialogHolder;   // destroyed before box

    JUCE_DECLARE_NON_COPYABLE (NonModalInputBox)
};
} // namespace ZaVoz
