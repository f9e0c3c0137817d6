/*
 * Binds the processor parameter at one index to a Fader that the layout builds, and keeps the two
 * in step. User input goes through the drag-start, value and drag-end callbacks, which open, write
 * and close the processor's parameter gesture and let an optional ParameterLink follow;
 * gestureOpen records whether this component holds an open gesture. Parameter changes come back
 * through changeListenerCallback, and a fader that refuses the new value is retried on a timer
 * until it accepts it.
 */
#include "ui/widgets/AudioProcessorParameterFader.h"

#include "processor/ZNAudioProcessor.h"
#include "ui/widgets/ParameterLink.h"

namespace ZaVoz
{
AudioProcessorParameterFader::AudioProcessorParameterFader (ZNAudioProcessor& p, int index,
                                                            const juce::String& majorTickText,
                                                            const juce::String& minorTickText, double step,
                                                            const FaderLayout& layout,
                                                            std::unique_ptr<SkewFunction> skewFunction)
    : PluginParameterAssociated (index),
      parameter (p.getParameters()[index]),
      parameterBroadcaster (dynamic_cast<juce::ChangeBroadcaster*> (parameter)),
      processor (p)
{
    // Without a parameter no fader is made, and each callback returns early.
    if (parameter != nullptr)
    {
        if (parameterBroadcaster != nullptr)
            parameterBroadcaster->addChangeListener (this);

        auto scale = std::make_unique<AudioProcessorParameterFaderScale> (*parameter, majorTickText, minorTickText,
                                                                          std::move (skewFunction));
        // step is set before buildTickCache runs.
        scale->step = step;
        scale->buildTickCache();

        fader = layout.createFaderForStyle (std::move (scale));
        addAndMakeVisible (*fader);
        fader->addListener (this);
        fader->setValue ({ parameter->getValue(), false }, false);
    }

    // Applies the enabled or disabled look once, whether or not a fader was made.
    enablementChanged();
}

AudioProcessorParameterFader::~AudioProcessorParameterFader()
{
    // The retry timer stops first, so timerCallback cannot reach a fader that is being torn down.
    stopTimer();

    if (fader != nullptr)
    {
        // The editor is closing: a gesture still open (a drag, or a wheel or menu gesture inside
        // its 2 s) ends now, while this component still hears the fader.
        fader->endOpenGesture();
        fader->removeListener (this);
    }

    if (parameterBroadcaster != nullptr)
        parameterBroadcaster->removeChangeListener (this);

    fader.reset();
}

//==============================================================================
void AudioProcessorParameterFader::faderDragStarted (Fader*)
{
    if (parameter == nullptr || gestureOpen)
        return;

    if (link != nullptr)
        link->captureStartValues();

    // gestureOpen keeps whatever open() returns; a refused gesture leaves it false, and
    // faderValueChanged then falls back to a timed gesture.
    gestureOpen = processor.getParameterGestures().open (parameterIndex);
}

void AudioProcessorParameterFader::faderValueChanged (Fader* source)
{
    if (parameter == nullptr || source == nullptr)
        return;

    // The fader opens its gesture before it reports a value; this only covers a value reported
    // outside one.
    if (! gestureOpen)
        processor.beginTimedParameterGesture (parameterIndex);

    // The fader's proportion is mapped back through its scale into the value written to the
    // parameter.
    const auto value = source->getScale().proportionToValue (source->getProportion());
    parameter->setValueNotifyingHost ((float) value.value);

    if (link != nullptr)
        link->applyLinkedChange();
}

void AudioProcessorParameterFader::faderDragEnded (Fader*)
{
    if (parameter == nullptr || ! gestureOpen)
        return;

    gestureOpen = false;
    processor.getParameterGestures().close (parameterIndex);
}

//==============================================================================
bool AudioProcessorParameterFader::followParameter()
{
    return fader->setValue ({ parameter->getValue(), false }, false);
}

void AudioProcessorParameterFader::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (parameter == nullptr || fader == nullptr)
        return;

    // When the fader refuses the value, timerCallback retries it every retryMilliseconds until it
    // is accepted.
    if (followParameter())
        stopTimer();
    else
        startTimer (retryMilliseconds);
}

void AudioProcessorParameterFader::timerCallback()
{
    if (parameter == nullptr || fader == nullptr || followParameter())
        stopTimer();
}

//==============================================================================
void AudioProcessorParameterFader::enablementChanged()
{
    const bool enabled = isEnabled();
    setAlpha (enabled ? 1.0f : 0.4f);
    // A disabled fader is dimmed to 0.4 and ignores clicks on itself and its children.
    setInterceptsMouseClicks (enabled, enabled);
}

void AudioProcessorParameterFader::resized()
{
    if (fader != nullptr)
        fader->setBounds (getLocalBounds());
}
} // namespace ZaVoz
