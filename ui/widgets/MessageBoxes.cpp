/*
 * Implements the frame's three message pages, all painted by two shared helpers as a translucent
 * white page with a black frame and word-wrapped text. MessageBox keeps a queue of notices and the
 * notice in view under one lock; addMessage fills the queue, and showNextMessage moves the oldest
 * notice into view. An "OK" click either starts the timer for the pause, after which endPause
 * shows the next notice and brings the page back, or clears the view and hides the page.
 * AdHocMessageBox only stores a text and fades itself out through its own animator. OpenGLDialog
 * passes the choice to the processor and hides itself.
 */
#include "ui/widgets/MessageBoxes.h"

#include "processor/ZNAudioProcessor.h"

namespace ZaVoz
{
namespace
{
/** The boxes' text: default font and colour, 15 pixels between lines, wrapped by word. */
juce::AttributedString makeMessageBoxText (const juce::String& text, juce::Justification justification)
{
    juce::AttributedString s;
    s.setLineSpacing (15.0f);
    s.setJustification (justification);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text);
    return s;
}

/** A translucent white page framed by a 1-pixel black line. */
void paintMessagePage (juce::Graphics& g, juce::Component& page, float whiteAlpha)
{
    g.fillAll (juce::Colours::white.withAlpha (whiteAlpha));
    g.setColour (juce::Colours::black);
    g.drawRect (page.getLocalBounds(), 1);
}
} // namespace

//==================================================================================================
MessageBox::MessageBox (ComponentSwitcher& s) : switcher (s)
{
    okButton.addListener (this);
    addAndMakeVisible (okButton);
}

MessageBox::~MessageBox()
{
    stopTimer();
    okButton.removeListener (this);
}

void MessageBox::addMessage (const juce::String& text)
{
    bool interruptsPause = false;
    {
        const juce::ScopedLock sl (lock);
        pendingMessages.add (text);
        // The timer runs only during the pause, so this shows whether a pause is under way; it is
        // read under the lock together with the queue.
        interruptsPause = isTimerRunning();

        // Example: with nothing shown and no pause, adding "A" gives pending ["A"], and
        // showNextMessage then moves it into view. juce::CriticalSection is re-entrant, so
        // showNextMessage can take the lock again here.
        if (! interruptsPause && currentMessage.isEmpty())
            showNextMessage();
    }

    // The page is away for the pause only; left alone, a notice arriving now would either wait
    // hidden or, brought in by the frame, show the notice already confirmed.
    if (interruptsPause)
        endPause();
}

void MessageBox::showNextMessage()
{
    {
        const juce::ScopedLock sl (lock);

        if (pendingMessages.isEmpty())
        {
            // An empty queue clears the view, and paint then draws the page with no text.
            currentMessage = {};
        }
        else
        {
            currentMessage = pendingMessages[0];
            // Taking index 0 keeps the oldest-first order of addMessage.
            pendingMessages.remove (0);
        }
    }

    // The repaint happens after the lock is released.
    repaint();
}

juce::String MessageBox::getCurrentMessage() const
{
    const juce::ScopedLock sl (lock);
    return currentMessage;
}

int MessageBox::getNumPendingMessages() const
{
    const juce::ScopedLock sl (lock);
    return pendingMessages.size();
}

void MessageBox::paint (juce::Graphics& g)
{
    const juce::ScopedLock sl (lock);
    const int w = getWidth(), h = getHeight();

    paintMessagePage (g, *this, 0.9f);
    // With a 400 x 300 page the text gets (50, 0, 300, 190), which keeps it above the OK button
    // placed by resized.
    makeMessageBoxText (currentMessage, juce::Justification::centredLeft)
        .draw (g, juce::Rectangle<int> (w / 8, 0, (w / 8) * 6, (h / 3) * 2 - 10).toFloat());
}

void MessageBox::resized()
{
    const int w = getWidth(), h = getHeight();
    // The button sits at three quarters of the height, for example (133, 225, 133, 50) on a 400 x
    // 300 page.
    okButton.setBounds (w / 3, (h / 4) * 3, w / 3, 50);
}

void MessageBox::buttonClicked (juce::Button* button)
{
    // A second click while the page fades out would otherwise bring it back.
    if (button != &okButton || ! switcher.isPageShown (this))
        return;

    // The current notice stays in view while the page leaves; endPause replaces it only after
    // pauseMs.
    if (getNumPendingMessages() > 0)
    {
        switcher.togglePage (this);
        startTimer (pauseMs);
    }
    else
    {
        showNextMessage();
        switcher.togglePage (this);
    }
}

void MessageBox::timerCallback()
{
    endPause();
}

void MessageBox::endPause()
{
    // The timer stops first so that isPausing turns false and a pause ended by addMessage does not
    // fire a second time.
    stopTimer();
    showNextMessage();

    // togglePage flips the page, so it is called only when the page is hidden; calling it on a
    // shown page would hide it again.
    if (! switcher.isPageShown (this))
        switcher.togglePage (this);
}

//==================================================================================================
AdHocMessageBox::AdHocMessageBox() = default;

AdHocMessageBox::~AdHocMessageBox()
{
    // Running fades are stopped, and the components are not moved to their end positions.
    animator.cancelAllAnimations (false);
}

void AdHocMessageBox::setMessage (const juce::String& text)
{
    message = text;
    repaint();
}

void AdHocMessageBox::fadeOut()
{
    // The fade runs on a proxy image, going to alpha 0 over fadeMs at an even speed, while the
    // real box is hidden on the next line.
    if (isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, fadeMs, true, 1.0, 1.0);

    setVisible (false);
}

void AdHocMessageBox::paint (juce::Graphics& g)
{
    paintMessagePage (g, *this, 0.9f);
    makeMessageBoxText (message, juce::Justification::centred).draw (g, getLocalBounds().reduced (20).toFloat());
}

void AdHocMessageBox::mouseDown (const juce::MouseEvent&)
{
    fadeOut();
}

//==================================================================================================
OpenGLDialog::OpenGLDialog (ComponentSwitcher& s, ZNAudioProcessor* p) : switcher (s), processor (p)
{
    for (auto* b : { &useButton, &dontUseButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }
}

OpenGLDialog::~OpenGLDialog()
{
    useButton.removeListener (this);
    dontUseButton.removeListener (this);
}

juce::String OpenGLDialog::getExplanation()
{
    return "OpenGL can be turned on to speed up graphics output. It is possible that stability problems may occur "
           "with some hardware configurations.";
}

void OpenGLDialog::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    paintMessagePage (g, *this, 0.85f);
    // Up to 20 lines, with no horizontal squeezing of the text.
    g.drawFittedText (getExplanation(), w / 5, 0, (w / 5) * 3, h / 2, juce::Justification::centred, 20, 1.0f);
}

void OpenGLDialog::resized()
{
    const int w = getWidth(), h = getHeight();
    // With h = 320 the buttons sit at y 180 and 260, each 40 high, across the middle half of the
    // width.
    useButton.setBounds (w / 4, (h / 16) * 9, w / 2, h / 8);
    dontUseButton.setBounds (w / 4, (h / 16) * 13, w / 2, h / 8);
}

void OpenGLDialog::buttonClicked (juce::Button* button)
{
    if (button != &useButton && button != &dontUseButton)
        return;

    // With a null processor, the click only closes the page.
    if (processor != nullptr)
        processor->setOpenGLEnabled (button == &useButton);

    // Only the shown page is taken away: toggling a page on its way out would bring it back.
    if (switcher.isPageShown (this))
        switcher.togglePage (this);
}
} // namespace ZaVoz
