#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PluginProperties.h"
#include "processor/StoredNumbers.h"
#include "processor/ZNAudioProcessor.h"
#include "processor/ZNAudioProcessorStateKeys.h"
#include "ui/editor/ZNAudioProcessorEditor.h"
#include "ui/skins/SkinDb.h"
#include "ui/widgets/PluginParameterAssociated.h"

namespace ZaVoz
{
/** Shows one component (which it owns) drawn through a uniform scale: the container's own
    coordinates are the content's coordinates times the scale. An AudioProcessorEditor as content
    gets the scale through its setScaleFactor, so that its transform is the one JUCE expects an
    editor to have. Message thread only. */
class ScalableContainer : public juce::Component
{
public:
    /** Takes the content over (null is allowed: an empty container), sizes itself to it and
        applies the scale. */
    ScalableContainer (juce::Component* content, float scale);
    ~ScalableContainer() override;

    /** Nothing when the scale is the current one; otherwise the content takes it and is laid out
        again. */
    void setScale (float newScale);
    float getScale() const noexcept { return scale; }
    juce::Component* getContent() const noexcept { return content.get(); }

    /** The content takes the container's size divided by the scale. A content size that already
        fills the container at this scale is kept, so a size that went out through the scale comes
        back unchanged; any other size is rounded, never truncated. */
    void resized() override;

    /** While one exists, the content keeps its size: the scale and the container's size can
        change together without the content passing through a size of neither. Its end lays the
        content out once. */
    class ScopedContentSizeHold
    {
    public:
        explicit ScopedContentSizeHold (ScalableContainer& c) : container (c) { ++container.holds; }
        ~ScopedContentSizeHold()
        {
            if (--container.holds == 0)
                container.resized();
        }

    private:
        ScalableContainer& container;
        JUCE_DECLARE_NON_COPYABLE (ScopedContentSizeHold)
    };

private:
    std::unique_ptr<juce::Component> content;   // the one child shown, owned
    float scale = -1.0f;                        // -1 until first set
    int holds = 0;                              // open ScopedContentSizeHolds

    JUCE_DECLARE_NON_COPYABLE (ScalableContainer)
};

/** The stored "ScaleFactor" made safe: a value that is not finite or not above 0 reads as 1.0,
    anything else is limited to minimumScaleFactor..maximumScaleFactor. */
float sanitiseScaleFactor (double stored) noexcept;
constexpr float minimumScaleFactor = 0.5f;
constexpr float maximumScaleFactor = 3.0f;

/** Applies a zoom factor (sanitised first) to the container and to the wrapper editor that holds
    it, and writes the factor applied to "ScaleFactor" in the file. The window takes the scaled
    editor size, cut to the user area of the display it is on but never below the scaled minimum
    size of the editor's constrainer. Message thread. */
void applyScaleFactor (juce::PropertiesFile& file, float scale, ScalableContainer* container);

//==================================================================================================
/** The editor a host receives: it shows the product's editor (EditorType, a ZNAudioProcessorEditor
    made on the same processor) scaled by the user's zoom factor, sizes itself to the scaled editor
    and gives the host a constrainer scaled the same way. The zoom is the settings file's
    "ScaleFactor", read 100 ms after opening; it applies to every instance that shares the file and
    takes effect at the next opening.

    A host's own scale (setScaleFactor, for high-resolution displays) stays on this component, as
    JUCE does it; the zoom lives only in the container, so neither is applied twice and the host's
    factor never reaches the file. Message thread only. */
template <typename EditorType>
class ScaleAbleAudioProcessEditorWrapper : public juce::AudioProcessorEditor,
                                           public juce::ComponentListener,
                                           public juce::Timer,
                                           public juce::ChangeListener,
                                           public juce::AsyncUpdater
{
public:
    static constexpr int scaleFactorDelayMs = 100;

    explicit ScaleAbleAudioProcessEditorWrapper (juce::AudioProcessor& p)
        : juce::AudioProcessorEditor (p), processor (&p)
    {
        {
            const juce::ScopedValueSetter<int> raised (updating, updating + 1);
            editor = new EditorType (p);
            container = std::make_unique<ScalableContainer> (editor, 1.0f);
            setOpaque (true);
            editor->addComponentListener (this);
            addAndMakeVisible (*container);
            fitToContent();
            startTimer (scaleFactorDelayMs);
        }

        // The limits go in before the constrainer: JUCE tells the host whether the editor is
        // resizable from the limits it finds when the constrainer is installed.
        if (editor->getSizeConstrainer() != nullptr)
        {
            updateSizeLimits();
            setConstrainer (&constrainer);
        }

        skin->addChangeListener (this);
    }

    ~ScaleAbleAudioProcessEditorWrapper() override
    {
        skin->removeChangeListener (this);
        editor->removeComponentListener (this);
        container.reset();
        editor = nullptr;
        cancelPendingUpdate();
        stopTimer();
    }

    void resized() override
    {
        if (container == nullptr)
            return;

        {
            const juce::ScopedValueSetter<int> raised (updating, updating + 1);
            container->setBounds (getLocalBounds());
        }

        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override { updateSizeLimits(); }

    /** The host constrainer: the inner editor's limits times the zoom factor. */
    void updateSizeLimits()
    {
        auto* inner = editor->getSizeConstrainer();

        if (inner == nullptr)
            return;

        const float s = container->getScale();
        const int minW = juce::jmax (0, (int) ((float) inner->getMinimumWidth() * s));
        const int minH = juce::jmax (0, (int) ((float) inner->getMinimumHeight() * s));
        const int maxW = juce::jmax (minW, (int) ((float) inner->getMaximumWidth() * s));
        const int maxH = juce::jmax (minH, (int) ((float) inner->getMaximumHeight() * s));
        constrainer.setSizeLimits (minW, minH, maxW, maxH);
    }

    /** Sizes this editor to the inner editor times the zoom factor. */
    void fitToContent()
    {
        const juce::ScopedValueSetter<int> raised (updating, updating + 1);
        const float s = container->getScale();
        const int w = (int) ((float) editor->getWidth() * s);
        const int h = (int) ((float) editor->getHeight() * s);

        if (getWidth() != w || getHeight() != h)
            setSize (w, h);
    }

    /** The inner editor resized itself: the window follows. */
    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        if (updating == 0 && wasResized && &component == container->getContent())
            fitToContent();
    }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (source == &skin.get())
            repaint();
    }

    /** One shot: applies the stored "ScaleFactor" (default 1.0). Tests call it directly. */
    void timerCallback() override
    {
        stopTimer();

        if (auto* zn = dynamic_cast<ZNAudioProcessor*> (processor))
            if (auto* properties = zn->getPluginProperties())
            {
                auto& file = properties->getPropertiesFile();
                const auto key = ZNAudioProcessorStateKeys::scaleFactor.toString();
                const auto stored = file.containsKey (key) ? StoredNumbers::toDouble (file.getValue (key)) : std::nullopt;
                applyScaleFactor (file, sanitiseScaleFactor (stored.value_or (1.0)), container.get());

                // The host sees the new limits with the new size, not one message later.
                cancelPendingUpdate();
                updateSizeLimits();
            }
    }

    void setControlHighlight (ParameterControlHighlightInfo) override {}

    /** The parameter the component under the host's mouse controls, -1 for none. */
    int getControlParameterIndex (juce::Component& c) override { return PluginParameterAssociated::findParameterIndex (c); }

    EditorType& getInnerEditor() const noexcept { return *editor; }
    ScalableContainer& getContainer() const noexcept { return *container; }
    juce::ComponentBoundsConstrainer& getHostConstrainer() noexcept { return constrainer; }

private:
    std::unique_ptr<ScalableContainer> container;     // shows the inner editor and owns it
    EditorType* editor = nullptr;                     // the inner editor, owned by the container
    juce::AudioProcessor* processor;                  // not owned
    int updating = 0;                                 // while above 0, inner resizes do not refit this editor
    juce::ComponentBoundsConstrainer constrainer;     // the host's: inner limits times the zoom
    SkinDb skin;                                      // repaints follow skin changes

    JUCE_DECLARE_NON_COPYABLE (ScaleAbleAudioProcessEditorWrapper)
};
} // namespace ZaVoz
