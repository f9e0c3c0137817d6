#pragma once

#include <memory>
#include <vector>

#include "ui/editor/ScaleAbleAudioProcessEditorWrapper.h"
#include "ui/editor/StandardBasicGuiElements.h"
#include "ui/editor/VolumeParameterFader.h"
#include "ui/editor/ZNAudioProcessorEditor.h"
#include "ui/skins/SkinColourReference.h"
#include "ui/skins/SkinDb.h"
#include "ui/widgets/ScopedListeners.h"
#include "ui/widgets/VuMeterArrayComponent.h"

class ZEP2AudioProcessor;

/** The product's editor, a fixed 800 x 494 picture that the scaling wrapper shows at the user's
    zoom: a header it paints itself (the maker's and the product's logos, the product name, the
    version line), the input and output level meters, the output gain fader with its value label
    and one limiter lamp per output channel. A 40 ms timer moves the meters, lights the lamps and
    notes pending kernel work; it reads the processor only through atomics.

    Message thread only. The processor must be a ZEP2AudioProcessor. */
class ZEP2AudioProcessorEditor : public ZaVoz::ZNAudioProcessorEditor,
                                 public juce::Timer,
                                 public juce::Button::Listener,
                                 public juce::DragAndDropContainer
{
public:
    static constexpr int tickIntervalMs = 40;
    static constexpr int showingCheckTicks = 5;   // ticks between two asks whether the editor is showing

    /** The content: meters, fader and lamps over the whole editor. It takes no clicks itself;
        its children do. */
    class MixPanel : public juce::Component
    {
    public:
        /** A limiter lamp: full red while its channel limits, then fading out in 10 steps of
            40 ms. */
        class LimiterActiveLED : public juce::Component,
                                 public juce::Timer
        {
        public:
            static constexpr int afterglowSteps = 10;
            static constexpr int fadeIntervalMs = 40;

            /** The editor's tick with the channel's limiter flag. While it is set the lamp is full
                and the fade waits; when it falls the fade starts. */
            void showLimiting (bool limiting);

            bool isLit() const noexcept { return lit; }
            int getAfterglow() const noexcept { return afterglow; }

            void paint (juce::Graphics&) override;
            /** One fade step (tests call it directly). */
            void timerCallback() override;

        private:
            bool lit = false;    // the channel limited at the last tick
            int afterglow = 0;   // fade steps left; the red is drawn at afterglow x 0.1
        };

        static constexpr int maxLamps = 16;

        explicit MixPanel (ZEP2AudioProcessorEditor& editor);
        ~MixPanel() override;

        /** The meters from the processor's level sources (read without a lock). */
        void updateMeters();
        /** One lamp per output meter, at most maxLamps; all are made anew when the count changes. */
        void updateLampCount();
        /** The lamps from the processor's limiter flags. */
        void updateLamps();

        /** The fixed layout; lamps sit in a band under their output meter columns. */
        void resized() override;

        ZaVoz::VuMeterArrayComponent& getInputMeters() noexcept { return *inputMeterArray; }
        ZaVoz::VuMeterArrayComponent& getOutputMeters() noexcept { return *outputMeterArray; }
        VolumeParameterFader& getOutputFader() noexcept { return *outputFader; }
        juce::Label& getInputLabel() noexcept { return inputLabel; }
        juce::Label& getOutputLabel() noexcept { return outputLabel; }
        juce::Label& getLimiterLabel() noexcept { return limiterLabel; }
        int getNumLamps() const noexcept { return (int) leds.size(); }
        LimiterActiveLED& getLamp (int index) const { return *leds.at ((size_t) index); }
        /** Bound to the main data's "AutoGain"; built but never shown. */
        juce::ToggleButton& getAutoGainToggle() noexcept { return *autoGainToggle; }

    private:
        ZEP2AudioProcessor& processor;
        juce::Label inputLabel { {}, "Input" }, outputLabel { {}, "Output" }, limiterLabel { {}, "Limiter" };
        std::vector<std::unique_ptr<LimiterActiveLED>> leds;            // one per output meter
        std::unique_ptr<ZaVoz::VuMeterArrayComponent> inputMeterArray;  // the dry input
        std::unique_ptr<ZaVoz::VuMeterArrayComponent> outputMeterArray; // the output before the limiter
        std::unique_ptr<VolumeParameterFader> outputFader;              // "Output Gain"
        std::unique_ptr<juce::ToggleButton> autoGainToggle;             // never added to a parent
        ZaVoz::ScopedChangeListener changeCallbacks;                    // skin, auto gain, main-data parameters
        ZaVoz::SkinDb skin;

        JUCE_DECLARE_NON_COPYABLE (MixPanel)
    };

    explicit ZEP2AudioProcessorEditor (juce::AudioProcessor& processor);
    ~ZEP2AudioProcessorEditor() override;

    /** The fixed size, 800 x 494. */
    juce::ComponentBoundsConstrainer* getSizeConstrainer() override { return &sizeConstrainer; }
    void layoutContent() override;

    void paint (juce::Graphics&) override;

    /** Paints the header into bounds: the maker's logo at the bottom, the product picture in the
        middle, the product name at the top and the version line at the bottom left. A drawable
        that is missing is left out. */
    static void paintHeader (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::Drawable* logo,
                             const juce::Drawable* picture, const juce::String& versionText);

    /** The two vector drawables built into the modules; null when one cannot be read. */
    static std::unique_ptr<juce::Drawable> createLogo();
    static std::unique_ptr<juce::Drawable> createPicture();

    /** One 40 ms tick (tests call it directly): meters, lamp count, lamps, and every other tick
        the kernel-work state. While the editor is not showing (asked at the first tick and every
        showingCheckTicks after) it only counts. */
    void timerCallback() override;

    void buttonClicked (juce::Button*) override {}

    MixPanel& getMixPanel() noexcept { return *content; }
    ZEP2AudioProcessor& getProcessor() const noexcept { return processor; }
    int getTickCount() const noexcept { return tickCount; }
    /** A kernel is incoming, queued or building, as of the last even tick. */
    bool isKernelWorkPending() const noexcept { return kernelWorkPending; }
    ZaVoz::StandardBasicGuiElements& getFrame() noexcept { return frame; }
    /** "Velmora ZEP2 Processor" in black, for the top bar and the about box. */
    juce::DrawableText& getTitleText() noexcept { return titleText; }

private:
    // Built before everything below and destroyed after it: the message boxes it adds lie over
    // the content, and its top bar (never shown here) carries the kernel-work spinner.
    ZaVoz::StandardBasicGuiElements frame;
    ZaVoz::SkinDb skin;
    juce::DrawableText titleText;
    std::unique_ptr<juce::Drawable> logo;             // the maker's logo; null when unreadable
    std::unique_ptr<juce::Drawable> picture;          // the product picture; null when unreadable
    juce::Image headerImage;                          // the header at the last paint's size and pixel scale
    juce::ComponentBoundsConstrainer sizeConstrainer; // min = max = the default size
    ZaVoz::ScopedChangeListener changeCallbacks;      // relayout on view-flag changes
    ZEP2AudioProcessor& processor;
    std::unique_ptr<MixPanel> content;
    int tickCount = 0;                                // timer ticks since opening
    bool showing = false;                             // isShowing at the last ask
    bool kernelWorkPending = false;

    JUCE_DECLARE_NON_COPYABLE (ZEP2AudioProcessorEditor)
};

/** The editor the product gives the host: the product editor in the scaling wrapper, on the
    skin's surface colour. */
class Tovan3AudioProcessorEditorScaleWrapper : public ZaVoz::ScaleAbleAudioProcessEditorWrapper<ZEP2AudioProcessorEditor>
{
public:
    explicit Tovan3AudioProcessorEditorScaleWrapper (juce::AudioProcessor& processor);

    void paint (juce::Graphics&) override;

private:
    ZaVoz::SkinColourReference background;  // "FlatDesign__Surface_Gradient_1"
};
