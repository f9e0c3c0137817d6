/*
 * Implements the modeless dialog body, its placement helpers, the container that owns the current
 * body, and a text-input box built on them. A body's constructor sizes it around its content and
 * lays out up to two buttons; a click posts that button's result number to the command target and
 * hides the body. createButtonDialog builds a new body around the content and deletes the previous
 * one afterwards. It then shows the body as a desktop window, clamped to the display's user area
 * and raised every 100 ms, or centres it as a child of the parent.
 */
#include "ui/widgets/DialogContainers.h"

#include "ui/skins/LabColour.h"

namespace ZaVoz
{
// Only the text and result are set here; the button stays enabled with width 80 unless the caller
// changes those fields afterwards.
ButtonDefinition::ButtonDefinition (juce::String buttonText, int result)
    : text (std::move (buttonText)), resultId (result)
{
}

//==================================================================================================
template <typename BaseComponent>
ZNDialogContentComponent<BaseComponent>::ZNDialogContentComponent (juce::Component* contentToShow,
                                                                   juce::Component* target,
                                                                   const ButtonDefinition& left,
                                                                   const ButtonDefinition& right,
                                                                   juce::Colour background,
                                                                   const juce::String& titleText)
    : content (contentToShow),
      leftDefinition (left),
      rightDefinition (right),
      leftButton (left.text),
      rightButton (right.text),
      commandTarget (target),
      backgroundColour (background),
      title (titleText)
{
    const int titleSpace = title.isNotEmpty() ? titleBarHeight : 0;

    if (contentToShow != nullptr)
    {
        this->addAndMakeVisible (contentToShow);
        contentToShow->setTopLeftPosition (0, titleSpace);
        // For the input box's 300 x 105 frame with a title, the body becomes 300 x 125 here and
        // 300 x 175 once the button row is added.
        this->setSize (contentToShow->getWidth(), contentToShow->getHeight() + titleSpace);
    }
    else
    {
        // Without content, the body is only the title band, or zero pixels high when there is no
        // title either.
        this->setSize (0, titleSpace);
    }

    // The button row is added for either button, so that a lone right button does not cover the
    // content.
    if (leftDefinition.enabled || rightDefinition.enabled)
        this->setSize (this->getWidth(), this->getHeight() + buttonRowHeight);

    const int w = this->getWidth(), h = this->getHeight();

    if (leftDefinition.enabled)
    {
        // A lone left button is centred: for w 300 and width 80 it starts at x 110, with its top
        // 40 pixels above the bottom edge and 10 pixels left below it.
        leftButton.setBounds (w / 2 - leftDefinition.width / 2, h - 40, leftDefinition.width, buttonHeight);
        leftButton.addListener (this);
        this->addAndMakeVisible (leftButton);
    }

    if (rightDefinition.enabled)
    {
        // With a right button, the pair is centred around a 100-pixel gap: for w 300 and two
        // widths of 80, the left button starts at 20 and the right at 200.
        leftButton.setTopLeftPosition (w / 2 - (leftDefinition.width + rightDefinition.width + buttonGap) / 2, h - 40);
        rightButton.setBounds (w / 2 + buttonGap / 2, h - 40, rightDefinition.width, buttonHeight);
        rightButton.addListener (this);
        this->addAndMakeVisible (rightButton);
    }
}

template <typename BaseComponent>
ZNDialogContentComponent<BaseComponent>::~ZNDialogContentComponent()
{
    leftButton.removeListener (this);
    rightButton.removeListener (this);

    // The content belongs to someone else, who may show it again in the next dialog.
    if (auto* c = content.getComponent(); c != nullptr && c->getParentComponent() == this)
        this->removeChildComponent (c);
}

template <typename BaseComponent>
void ZNDialogContentComponent<BaseComponent>::mouseDown (const juce::MouseEvent&)
{
    dragStartPosition = this->getPosition();
}

template <typename BaseComponent>
void ZNDialogContentComponent<BaseComponent>::mouseDrag (const juce::MouseEvent& e)
{
    // A child dialog stays centred in its parent; only a window can be moved about.
    if (! this->isOnDesktop())
        return;

    // JUCE gives the drag distance in screen terms even while the window moves under the mouse.
    this->setTopLeftPosition (dragStartPosition + juce::Point<int> (e.getDistanceFromDragStartX(),
                                                                    e.getDistanceFromDragStartY()));
}

template <typename BaseComponent>
void ZNDialogContentComponent<BaseComponent>::paint (juce::Graphics& g)
{
    const int w = this->getWidth(), h = this->getHeight();
    g.fillAll (backgroundColour);

    // The frame and title band use the colour contrastingTextColour gives for the background, and
    // the title text uses the colour it gives for that frame colour.
    const auto frameColour = contrastingTextColour (backgroundColour);
    g.setColour (frameColour);
    g.drawRect (0, 0, w, h, 1);

    if (title.isEmpty())
        return;

    g.fillRect (0, 0, w, titleBarHeight);
    g.setFont (16.0f);
    g.setColour (contrastingTextColour (frameColour));
    g.drawFittedText (title, 0, 0, w, titleBarHeight, juce::Justification::centred, 1);
}

template <typename BaseComponent>
void ZNDialogContentComponent<BaseComponent>::buttonClicked (juce::Button* button)
{
    const int result = button == &leftButton    ? leftDefinition.resultId
                     : button == &rightButton   ? rightDefinition.resultId
                                                : 0;

    // Asynchronous: the target acts on a later turn of the message loop, after this returns.
    if (auto* target = commandTarget.getComponent())
        target->postCommandMessage (result);

    // The body is hidden, not deleted: the container keeps owning it until the next
    // createButtonDialog, and the container's timer stops on its next tick once the body is
    // invisible.
    this->setVisible (false);
}

// Matches the extern template declaration in the header, so the members of this instantiation are
// compiled in this file only.
template class ZNDialogContentComponent<juce::Component>;

//==================================================================================================
namespace DialogPlacement
{
juce::Point<int> centreOverParent (juce::Rectangle<int> parentScreenBounds, int dialogWidth, int dialogHeight,
                                   std::optional<juce::Rectangle<int>> userArea)
{
    // The dialog is first centred on the parent: parent (100, 100, 800, 600) and a 300 x 175
    // dialog give (350, 313).
    int x = parentScreenBounds.getX() + parentScreenBounds.getWidth() / 2 - dialogWidth / 2;
    int y = parentScreenBounds.getY() + parentScreenBounds.getHeight() / 2 - dialogHeight / 2;

    if (userArea.has_value())
    {
        const auto& area = *userArea;

        // The left edge is checked first and the right edge second, so a dialog wider than the
        // area ends flush right and spills past the left. A parent at (1700, 0, 400, 300) with a
        // user area whose right edge is 1920 gives x 1750, which moves back by 130 to 1620.
        x = juce::jmax (x, area.getX());
        if (x + dialogWidth > area.getRight())
            x -= x + dialogWidth - area.getRight();

        y = juce::jmax (y, area.getY());
        if (y + dialogHeight > area.getBottom())
            y -= y + dialogHeight - area.getBottom();
    }

    return { x, y };
}

juce::Point<int> centreInParent (int parentWidth, int parentHeight, int dialogWidth, int dialogHeight)
{
    // Clamped at 0: a 300-wide dialog in a 200-wide parent gets x 0 rather than -50.
    return { juce::jmax (0, parentWidth / 2 - dialogWidth / 2), juce::jmax (0, parentHeight / 2 - dialogHeight / 2) };
}

std::optional<juce::Rectangle<int>> findUserArea (juce::Point<int> screenPoint)
{
    // No display at all (no screen, a headless session): nothing to keep the dialog inside.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPoint))
        return display->userArea;

    return std::nullopt;
}
} // namespace DialogPlacement

//==================================================================================================
template <>
void NonModalDialogContainer<juce::Component>::createButtonDialog (juce::Component* content,
                                                                   juce::Component* commandTarget,
                                                                   const ButtonDefinition& left,
                                                                   const ButtonDefinition& right,
                                                                   juce::Colour background,
                                                                   const juce::String& title,
                                                                   juce::Component* parent,
                                                                   bool asDesktopWindow)
{
    // The new body takes the content over before the old one goes.
    std::unique_ptr<juce::Component> newDialog (
        std::make_unique<ZNDialogContent> (content, commandTarget, left, right, background, title));
    // After the swap the new body already holds the content, so the old body's destructor finds
    // the content no longer its child and leaves it alone.
    std::swap (dialog, newDialog);
    newDialog.reset();

    dialog->setAlwaysOnTop (true);
    dialog->setWantsKeyboardFocus (true);
    dialog->setVisible (true);

    if (asDesktopWindow)
    {
        // Screen bounds through every transform on the way, so a scaled editor is covered as seen.
        const auto parentBounds = parent != nullptr ? parent->getScreenBounds() : juce::Rectangle<int>();
        // The parent's centre picks the display; with no parent, the rectangle is empty at the
        // origin.
        const auto position = DialogPlacement::centreOverParent (parentBounds, dialog->getWidth(), dialog->getHeight(),
                                                                 DialogPlacement::findUserArea (parentBounds.getCentre()));
        dialog->setBounds (dialog->getBounds().withPosition (position));
        dialog->addToDesktop (0);
        // The window is raised repeatedly while it stays visible; a button click hides it, and the
        // timer then stops itself.
        startTimer (frontTimerMs);
    }
    else if (parent != nullptr)
    {
        dialog->setTopLeftPosition (DialogPlacement::centreInParent (parent->getWidth(), parent->getHeight(),
                                                                     dialog->getWidth(), dialog->getHeight()));
        // addChildComponent keeps the visibility set above, so the dialog shows at once.
        if (! parent->isParentOf (dialog.get()))
            parent->addChildComponent (dialog.get());
    }
}

//==================================================================================================
NonModalInputBox::NonModalInputBox()
    : box (new juce::TextEditor(), juce::BorderSize<int> (padding), juce::BorderSize<int> (margin),
           SkinColourReference ("test", juce::Colour (backgroundArgb)), 20.0f, "New Value:", (float) titleHeight,
           juce::Justification::centred)
{
    // Each side gets padding plus margin, 30 pixels: 240 + 60 wide, and 25 + 20 title + 60 high.
    box.setSize (fieldWidth + 2 * (padding + margin), fieldHeight + titleHeight + 2 * (padding + margin));
    box.getContent().addListener (this);
}

NonModalInputBox::~NonModalInputBox()
{
    stopTimer();
    box.getContent().removeListener (this);
}

void NonModalInputBox::showNonModalInputBox (const juce::String& title, const juce::String& initialText,
                                             juce::Component* parent, juce::Component* commandTarget,
                                             int doneCommandId, int cancelCommandId)
{
    auto& field = box.getContent();
    field.clear();                    // text and undo history
    field.setText (initialText, true);
    field.selectAll();

    // The same box becomes the content of each new dialog. Cancel is on the left and Done on the
    // right, which the Return and Escape handlers below rely on.
    dialogHolder.createButtonDialog (&box, commandTarget, ButtonDefinition ("Cancel", cancelCommandId),
                                     ButtonDefinition ("Done", doneCommandId), juce::Colour (backgroundArgb), title,
                                     parent, true);

    field.grabKeyboardFocus();
    startTimer (100);
}

juce::String NonModalInputBox::getText() const
{
    return box.getContent().getText();
}

ZNDialogContent* NonModalInputBox::getDialog() const noexcept
{
    // The holder stores a plain Component, so the cast recovers the body type; the result is null
    // before the first dialog.
    return dynamic_cast<ZNDialogContent*> (dialogHolder.getDialog());
}

void NonModalInputBox::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Goes through buttonClicked, so Return posts doneCommandId and hides the dialog exactly as a
    // click on Done would.
    if (auto* dialog = getDialog(); dialog != nullptr && &editor == &box.getContent())
        dialog->buttonClicked (&dialog->getRightButton());
}

void NonModalInputBox::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // Escape posts cancelCommandId and hides the dialog, through the left button.
    if (auto* dialog = getDialog(); dialog != nullptr && &editor == &box.getContent())
        dialog->buttonClicked (&dialog->getLeftButton());
}

void NonModalInputBox::timerCallback()
{
    stopTimer();
    box.getContent().selectAll();
}
} // namespace ZaVoz
