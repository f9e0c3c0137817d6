#include "ui/editor/ScaleAbleAudioProcessEditorWrapper.h"

#include <cmath>

namespace ZaVoz
{
ScalableContainer::ScalableContainer (juce::Component* c, float initialScale) : content (c)
{
    if (content != nullptr)
    {
        setBounds (0, 0, content->getWidth(), content->getHeight());
        addAndMakeVisible (*content);
    }

    setScale (initialScale);
}

ScalableContainer::~ScalableContainer()
{
    content.reset();
}

void ScalableContainer::setScale (float newScale)
{
    if (newScale == scale)
        return;

    scale = newScale;

    if (content != nullptr)
    {
        // JUCE expects an editor's transform to be the one its setScaleFactor gave it (it checks
        // on every resize), so an editor takes the scale that way.
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (content.get()))
            editor->setScaleFactor (scale);
        else
            content->setTransform (juce::AffineTransform::scale (scale));
    }

    resized();
}

void ScalableContainer::resized()
{
    if (content == nullptr || scale <= 0.0f || holds > 0)
        return;

    // A window sized as (int) (editor size x scale) maps back onto the editor size, however the
    // division rounds: the editor must not shrink by a pixel and store that size.
    const auto innerSize = [s = scale] (int outer, int current)
    {
        return (int) ((float) current * s) == outer ? current : juce::roundToInt ((float) outer / s);
    };

    content->setBounds (0, 0, innerSize (getWidth(), content->getWidth()), innerSize (getHeight(), content->getHeight()));
}

//==================================================================================================
float sanitiseScaleFactor (double stored) noexcept
{
    if (! std::isfinite (stored) || stored <= 0.0)
        return 1.0f;

    return (float) juce::jlimit ((double) minimumScaleFactor, (double) maximumScaleFactor, stored);
}

void applyScaleFactor (juce::PropertiesFile& file, float requested, ScalableContainer* container)
{
    const float scale = sanitiseScaleFactor (requested);
    file.setValue (ZNAudioProcessorStateKeys::scaleFactor.toString(), (double) scale);

    if (container == nullptr)
        return;

    ZNAudioProcessorEditor* editor = nullptr;

    for (auto* child : container->getChildren())
        if ((editor = dynamic_cast<ZNAudioProcessorEditor*> (child)) != nullptr)
            break;

    auto* constrainer = editor != nullptr ? editor->getSizeConstrainer() : nullptr;
    int minimumWidth = 100, minimumHeight = 100;

    if (constrainer != nullptr)
    {
        minimumWidth = (int) ((float) constrainer->getMinimumWidth() * scale);
        minimumHeight = (int) ((float) constrainer->getMinimumHeight() * scale);
    }

    // The window and the scale change together; the editor inside keeps its size throughout.
    const ScalableContainer::ScopedContentSizeHold hold (*container);
    auto* content = container->getContent();

    if (auto* wrapper = dynamic_cast<juce::AudioProcessorEditor*> (container->getParentComponent()); wrapper != nullptr && content != nullptr)
    {
        int w = (int) ((float) content->getWidth() * scale);
        int h = (int) ((float) content->getHeight() * scale);

        if (constrainer != nullptr)
        {
            // Keep the window on its display. There may be no display at all (no screen, or a
            // window off every screen): then nothing is cut. The display's area is taken into the
            // wrapper's own coordinates, which also accounts for a scale the host gave it.
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (wrapper->getScreenBounds()))
            {
                const auto area = wrapper->getLocalArea (nullptr, display->userArea);
                h = juce::jmin (h, area.getBottom());
                w = juce::jmin (w, area.getRight());
            }
        }

        wrapper->setSize (juce::jmax (minimumWidth, w), juce::jmax (minimumHeight, h));
    }

    container->setScale (scale);
}
} // namespace ZaVoz
