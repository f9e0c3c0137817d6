#include "ui/editor/StandardBasicGuiElements.h"

#include "processor/ZNAudioProcessor.h"

namespace ZaVoz
{
StandardBasicGuiElements::StandardBasicGuiElements (ZNAudioProcessor* p, juce::Component* e, juce::Drawable* title,
                                                    float titleHeight, const juce::String& presetFileExtension)
    : processor (*p),
      editor (*e),
      titleDrawable (title),
      presetPage (switcher, *p)
{
    topBar = std::make_unique<StandardTopComponent> (&processor, this, titleDrawable, titleHeight);
    messageBox = std::make_unique<MessageBox> (switcher);
    adHocBox = std::make_unique<AdHocMessageBox>();
    openGLPage = std::make_unique<OpenGLDialog> (switcher, &processor);
    aboutBox = std::make_unique<AboutBox> (&switcher, titleDrawable, &processor, this);

    // Later children lie above earlier ones; visibility is left as it is (all hidden).
    editor.addChildComponent (*topBar);
    editor.addChildComponent (*aboutBox);
    editor.addChildComponent (presetPage);
    editor.addChildComponent (*messageBox);
    editor.addChildComponent (*adHocBox);
    editor.addChildComponent (*openGLPage);

    // The message box has no owner: it appears and disappears in place.
    switcher.addPage (messageBox.get(), nullptr, {});
    switcher.addPage (openGLPage.get(), &editor, {});
    switcher.addPage (aboutBox.get(), &editor, {});
    switcher.addPage (&presetPage, &editor, {});

    if (auto* laf = lookAndFeel.get())
        laf->addHiddenFileExtension (presetFileExtension);

    startTimer (startupDelayMs);
}

StandardBasicGuiElements::~StandardBasicGuiElements()
{
    stopTimer();
    adHocStep.stopTimer();
    changeCallbacks.clear();

    // Pages caught mid-switch stop where they are: their animations refer to them.
    switcher.getAnimator().cancelAllAnimations (false);

    for (juce::Component* c : { (juce::Component*) topBar.get(), (juce::Component*) aboutBox.get(),
                                (juce::Component*) &presetPage, (juce::Component*) messageBox.get(),
                                (juce::Component*) adHocBox.get(), (juce::Component*) openGLPage.get() })
        editor.removeChildComponent (c);

    adHocBox.reset();
    openGLPage.reset();
    messageBox.reset();
    aboutBox.reset();
    topBar.reset();
    // The preset page goes next (member order), and only then the shared look-and-feel: the last
    // holder in the process deletes it, and no page may outlive it.
}

void StandardBasicGuiElements::layout()
{
    const int w = editor.getWidth(), h = editor.getHeight();

    switcher.setPageBounds (aboutBox.get(), { 50, 50, w - 100, h - 100 });

    const int boxW = juce::jmin (w - 100, 500), boxH = juce::jmin (h - 100, 300);
    const juce::Rectangle<int> centred (w / 2 - boxW / 2, h / 2 - boxH / 2, boxW, boxH);
    switcher.setPageBounds (messageBox.get(), centred);
    switcher.setPageBounds (openGLPage.get(), centred);

    switcher.setPageBounds (&presetPage, { 0, 0, w, h });
    topBar->setBounds (0, 0, w, StandardTopComponent::barHeight);
    adHocBox->setBounds (w / 2 - boxW / 2, h - 100, boxW, 50);
}

void StandardBasicGuiElements::showMessage (const juce::String& text)
{
    messageBox->addMessage (text);

    if (! switcher.isPageShown (messageBox.get()))
    {
        switcher.togglePage (messageBox.get());
        messageBox->toFront (false);
    }
}

void StandardBasicGuiElements::showProcessorMessages()
{
    for (const auto& text : processor.takeMessages())
        showMessage (text);
}

void StandardBasicGuiElements::showNextAdHocMessage()
{
    const auto text = processor.popAdHocMessage();

    if (text.isEmpty())
    {
        adHocStep.stopTimer();
        adHocBox->fadeOut();
        return;
    }

    const bool wasVisible = adHocBox->isVisible();
    adHocBox->setMessage (text);
    adHocBox->getAnimator().fadeIn (adHocBox.get(), adHocFadeInMs);
    adHocBox->toFront (false);
    adHocStep.startTimer (wasVisible ? adHocNextShowMs : adHocFirstShowMs);
}

void StandardBasicGuiElements::timerCallback()
{
    stopTimer();

    if (changeCallbacks.getNumCallbacks() > 0)
        return; // ran already

    if (processor.isOpenGLDisabledAtStartup())
    {
        showMessage (getOpenGLDisabledNotice());
        processor.setOpenGLDisabledAtStartup (false);
    }

    // Both callbacks run once at once, showing what was queued before the editor opened.
    changeCallbacks.addCallback (&processor.getMessagesBroadcaster(), [this] { showProcessorMessages(); });

    // A notice posted while another is shown waits for the shown one's time to end (the pending
    // step takes it then); shown at once, it would cut the other short.
    changeCallbacks.addCallback (&processor.getAdHocMessagesBroadcaster(), [this]
    {
        if (! adHocStep.isTimerRunning())
            showNextAdHocMessage();
    });
}
} // namespace ZaVoz
