#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/ComponentSwitcher.h"

// <windows.h> maps MessageBox to MessageBoxA/W; the class below is ours and must keep its name.
#ifdef MessageBox
 #undef MessageBox
#endif

namespace ZaVoz
{
class ZNAudioProcessor;

/** The editor frame's pages that talk to the user without modal loops: the notice box, the
    transient notice and the OpenGL preference page. The frame creates them, registers MessageBox
    and OpenGLDialog with its ComponentSwitcher and decides when each comes up. Message thread. */

/** Shows the processor's notices one at a time with an "OK" button. While more notices wait,
    "OK" takes the page away for one second and then brings it back with the next one. A notice
    that arrives during that pause ends it: the next notice comes up at once. */
class MessageBox : public juce::Component,
                   public juce::Button::Listener,
                   public juce::Timer
{
public:
    static constexpr int pauseMs = 1000; // page hidden between two notices

    /** The switcher shows and hides this page; it must outlive the box. */
    explicit MessageBox (ComponentSwitcher& switcher);
    ~MessageBox() override;

    /** Queues a notice. Nothing shown: it is shown at once. During the pause between two
        notices: the pause ends, the next notice is shown and the page comes back. Otherwise it
        waits its turn. The frame then brings the page in unless it is shown already. */
    void addMessage (const juce::String& text);

    /** Moves the oldest waiting notice into view, or clears the view when none waits; repaints. */
    void showNextMessage();

    /** The notice shown; empty when none is. */
    juce::String getCurrentMessage() const;
    int getNumPendingMessages() const;

    /** True during the pause between two notices. */
    bool isPausing() const { return isTimerRunning(); }

    juce::TextButton& getOkButton() noexcept { return okButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "OK" while the page is shown: with notices waiting, the page goes away and the pause
        starts; otherwise the view is cleared and the page goes away. A click on a page that is
        already on its way out is ignored. */
    void buttonClicked (juce::Button* button) override;

    /** End of the pause: the next notice, and the page back. Callable directly (tests). */
    void timerCallback() override;

private:
    /** The pause is over: the next notice, with the page shown. */
    void endPause();

    ComponentSwitcher& switcher;            // the frame's, not owned
    juce::TextButton okButton { "OK" };
    juce::CriticalSection lock;             // guards the two below
    juce::StringArray pendingMessages;      // oldest first
    juce::String currentMessage;            // shown now; empty = nothing

    JUCE_DECLARE_NON_COPYABLE (MessageBox)
};

//==================================================================================================
/** A short-lived notice: shown by the frame with a text, sent away by the frame or by a click
    with a 500 ms fade of a proxy image while the box itself is already hidden. */
class AdHocMessageBox : public juce::Component
{
public:
    static constexpr int fadeMs = 500;

    AdHocMessageBox();
    ~AdHocMessageBox() override;

    /** Stores the text and repaints. */
    void setMessage (const juce::String& text);
    const juce::String& getMessage() const noexcept { return message; }

    /** While showing: fades a proxy of the box out over 500 ms. In every case the box is hidden
        at once (its text stays stored). */
    void fadeOut();

    /** The box's own animator; the frame fades the box in with it. */
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    void paint (juce::Graphics& g) override;
    /** A click sends the notice away. */
    void mouseDown (const juce::MouseEvent& e) override;

private:
    juce::String message;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE (AdHocMessageBox)
};

//==================================================================================================
/** The page that explains the OpenGL preference and sets it with "Use OpenGL" or
    "Don't use OpenGL". The choice is only recorded (in the settings file, through the
    processor): drawing stays with JUCE's software renderer. */
class OpenGLDialog : public juce::Component,
                     public juce::Button::Listener
{
public:
    /** processor may be null (a foreign processor): the buttons then only close the page. */
    OpenGLDialog (ComponentSwitcher& switcher, ZNAudioProcessor* processor);
    ~OpenGLDialog() override;

    /** The explanation the page shows. */
    static juce::String getExplanation();

    juce::TextButton& getUseButton() noexcept { return useButton; }
    juce::TextButton& getDontUseButton() noexcept { return dontUseButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Stores the choice (ZNAudioProcessor::setOpenGLEnabled), then takes the page away. */
    void buttonClicked (juce::Button* button) override;

private:
    ComponentSwitcher& switcher;            // the frame's, not owned
    ZNAudioProcessor* const processor;      // not owned
    juce::TextButton useButton { "Use OpenGL" }, dontUseButton { "Don't use OpenGL" };

    JUCE_DECLARE_NON_COPYABLE (OpenGLDialog)
};
} // namespace ZaVoz
