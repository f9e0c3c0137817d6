#pragma once

#include <optional>

#include "ui/skins/SkinColourReference.h"
#include "ui/skins/ZNLookAndFeel.h"

namespace ZaVoz
{
/** The look-and-feel every widget of the product's editor draws with. It flattens ZNLookAndFeel's
    boxes (the box painter without the dark outline, so boxes get a bottom shadow), joins tab
    buttons to their neighbours, draws rotary sliders in three skin colours ("FlatDesign__Slider",
    "FlatDesign__Slider_Indicator", "FlatDesign__Slider_Marker") and has its own corner resizer,
    tick box, linear slider thumbs and resizer bar.

    The product uses one shared instance per process, held through SharedFlatLookAndFeel.
    Message thread: everything here runs inside paint calls. */
class FlatLookAndFeel : public ZNLookAndFeel
{
public:
    FlatLookAndFeel();
    ~FlatLookAndFeel() override;

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** V2's text, one pixel lower while the button is pressed. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    /** A flat box with a black tick; disabled: the box at half opacity and a grey tick. */
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

    // juce::Slider::LookAndFeelMethods
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    /** Nothing for a radius of 6 or less (radius = half the shorter side - 3); otherwise a shaded
        knob with a value arc from the start angle and a pointer. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // juce::ResizableWindow::LookAndFeelMethods
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // juce::TabbedButtonBar::LookAndFeelMethods
    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap (int tabDepth) override;
    /** A box joined to its neighbours; the front tab shows the pressed shading. */
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    /** Draws nothing. */
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

    // juce::StretchableLayoutResizerBar::LookAndFeelMethods
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;

private:
    SkinColourReference sliderColour;          // body of rotary sliders
    SkinColourReference sliderIndicatorColour; // value arc of rotary sliders
    SkinColourReference sliderMarkerColour;    // pointer of rotary sliders
    SkinDb skinDb;                             // keeps the skin database alive

    JUCE_DECLARE_NON_COPYABLE (FlatLookAndFeel)
};

//==================================================================================================
/** A holder's use of the process-wide FlatLookAndFeel. The first use in the process creates the
    instance and makes it the desktop's default look-and-feel, so every component without a
    look-and-feel of its own (dialogs, menus and tooltips too) draws with it; the last use to end
    first sets the desktop's default back to JUCE's own and only then deletes the instance, so the
    desktop never points at a deleted look-and-feel.

    The editor frame holds one for its lifetime. Message thread only (construction and destruction
    of editors). Components must not hold the shared instance through setLookAndFeel, or deleting
    it would find them still using it. The first and last use tell every desktop window of the new
    default while the shared pointer's lock is held: a window's lookAndFeelChanged must not take
    or end a use itself. */
class SharedFlatLookAndFeel
{
public:
    /** Acquires: see acquire(). */
    SharedFlatLookAndFeel();
    /** Releases, unless released already. */
    ~SharedFlatLookAndFeel();

    /** Takes this holder's use of the shared instance (nothing more when it holds one already) and
        returns the instance. */
    FlatLookAndFeel* acquire();

    /** Ends this holder's use (nothing when it holds none). The last use in the process resets the
        desktop's default look-and-feel to JUCE's own, then deletes the instance. */
    void release();

    /** The shared instance, or null while this holder holds no use. */
    FlatLookAndFeel* get() const noexcept;
    FlatLookAndFeel* operator->() const noexcept { return get(); }

    /** The process-wide object behind the uses: owns the instance and makes it the desktop's
        default for as long as it exists. Created and deleted by juce::SharedResourcePointer. */
    class Instance
    {
    public:
        Instance();
        ~Instance();
        FlatLookAndFeel& getLookAndFeel() noexcept { return *lookAndFeel; }

    private:
        std::unique_ptr<FlatLookAndFeel> lookAndFeel;
        JUCE_DECLARE_NON_COPYABLE (Instance)
    };

private:
    std::optional<juce::SharedResourcePointer<Instance>> use; // empty while released

    JUCE_DECLARE_NON_COPYABLE (SharedFlatLookAndFeel)
};
} // namespace ZaVoz
