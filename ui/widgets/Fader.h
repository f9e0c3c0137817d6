#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <juce_gui_extra/juce_gui_extra.h>

#include "ui/skins/SkinColourIds.h"
#include "ui/skins/SkinColourReference.h"
#include "ui/widgets/FaderScale.h"

namespace ZaVoz
{
class Fader;

/** Geometry and look of a fader, and which fader class draws it (`style`). Copied by value. */
struct FaderLayout
{
    /** The product's flat fader: vertical, scale right of the track, drawn by FaderFlat. */
    FaderLayout();
    /** The same geometry with the given scale colour, drawn by the plain Fader (style 0). */
    explicit FaderLayout (const SkinColourReference& scaleColour);

    /** Sets the label height on this record and returns a copy of it. */
    FaderLayout withFontHeight (float newFontHeight);

    /** A new fader of the class `style` names (1 StyleFader, 2 FaderWithDisplay, 3 FaderFlat,
        anything else Fader), built from a copy of this layout; the scale is taken over. */
    std::unique_ptr<Fader> createFaderForStyle (std::unique_ptr<FaderScale> scale) const;

    bool isVertical = true;            // the thumb travels vertically, position 1 at the top
    bool scaleBeforeTrack = false;     // scale left of a vertical / above a horizontal track
    int thumbLength = 51;              // thumb extent along the travel, pixels
    int scaleWidth = 25;               // scale strip across the travel, pixels; 0: no scale
    int border = 0;                    // margin on every side, pixels
    SkinColourReference scaleColour { SkinColourIds::FlatDesign_Fader_Marker };   // track and scale of the plain painters
    float fontHeight = 13.1f;          // height of the scale labels
    int style = 3;                     // fader class, see createFaderForStyle
    int thumbImage = 2;                // StyleFader's thumb picture: 2, 3 or 4
};

/** The library's linear slider: a thumb on a track, a scale strip with ticks and labels, a value
    bubble that follows the thumb, a tick menu (right click), fine dragging (shift or ctrl),
    mouse-wheel steps and a double-click (or alt-click) reset. The fader stores only a position
    0..1; its FaderScale turns positions into values, texts and ticks.

    Change gestures: every user change is reported inside a gesture, opened by
    Listener::faderDragStarted and closed by Listener::faderDragEnded. Begin and end always
    alternate: a drag that starts inside an open wheel, menu or double-click gesture continues
    it, and only an open gesture is ended. A drag's gesture ends at mouse-up; any other gesture
    2 s after it opened. Owners that go away with a gesture open call endOpenGesture() first.

    Setting the value from outside is refused during a drag and for 500 ms after a wheel step,
    so that a parameter echoing the user's own moves cannot make the thumb jump.

    Message thread only. Subclasses change only the painting. */
class Fader : public juce::Component,
              public juce::ChangeBroadcaster,
              private juce::Timer
{
public:
    /** Observers of a fader's value and gestures. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The position changed through the user or setValue with notification. */
        virtual void faderValueChanged (Fader*) = 0;
        /** A change gesture opened; comes before the first value of the gesture. */
        virtual void faderDragStarted (Fader*) {}
        /** The open change gesture closed. */
        virtual void faderDragEnded (Fader*) {}
    };

    /** Milliseconds of a monotonic clock; tests inject their own. */
    using Clock = std::function<juce::int64()>;

    /** Takes over the scale (a null scale becomes a plain 0..1 FaderScale); the position starts
        at 0. Building the scale's tick cache is the caller's job. */
    Fader (const FaderLayout& layout, std::unique_ptr<FaderScale> scale);
    ~Fader() override;

    /** Moves the fader from outside. Returns false, changing nothing, while the user drags or
        within 500 ms of a wheel step: the caller tries again later. */
    bool setValue (FaderValue value, bool notify);
    /** The scale's value at the current position. */
    FaderValue getValue() const;
    /** The current position, 0..1. */
    double getProportion() const noexcept { return proportion; }
    /** The scale's text at the current position (what the value bubble shows). */
    juce::String getValueText() const;

    FaderScale& getScale() const noexcept { return *scale; }
    const FaderLayout& getLayout() const noexcept { return layout; }

    void addListener (Listener*);
    void removeListener (Listener*);

    /** A change gesture is open towards the listeners. */
    bool isGestureOpen() const noexcept { return gestureOpen; }
    /** Closes an open gesture now (listeners hear faderDragEnded); does nothing otherwise. */
    void endOpenGesture();

    /** An extra mark on the scale: an arrow pointing at the track with a short label. */
    void setMarker (int markerId, FaderValue value, const juce::String& label, const SkinColourReference& colour);
    void removeMarker (int markerId);

    // Geometry (component coordinates) -------------------------------------------------------
    /** Pixels the thumb can travel; 0 when the component is too small for any travel. */
    int getTravel() const noexcept;
    juce::Rectangle<int> getTrackArea() const noexcept;
    juce::Rectangle<int> getScaleArea() const noexcept;
    juce::Rectangle<int> getThumbArea (double position) const noexcept;
    /** Pixel row (vertical) or column (horizontal) of the thumb centre at a position. */
    int getTickPixel (double position) const noexcept;
    /** The scale's ticks and label outlines, as built at the last resize. */
    const juce::Path& getScalePath() const noexcept { return scalePath; }

    // Testing hooks ----------------------------------------------------------------------------
    /** Replaces the millisecond clock of the wheel refusal and the gesture timer. */
    void setClock (Clock newClock);
    /** The gesture timer's step: ends a non-drag gesture once 2 s have passed on the clock. The
        timer runs it; tests call it after moving their clock. */
    void runGestureTimer();
    /** What choosing item `result` of the tick menu does (0: dismissed). */
    void tickMenuItemChosen (int result);
    /** The value bubble, once the fader has shown it (null before). */
    juce::BubbleMessageComponent* getBubble() const noexcept { return bubble.get(); }
    /** Shows or refreshes the value bubble at once (the bubble timer's step). */
    void updateBubble();

    // Component --------------------------------------------------------------------------------
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void handleCommandMessage (int commandId) override;

protected:
    /** The painting steps, in the order paint() runs them (markers come last). */
    virtual void paintThumb (juce::Graphics&, juce::Rectangle<int> thumbArea);
    virtual void paintTrack (juce::Graphics&);
    virtual void paintScale (juce::Graphics&);
    /** Rebuilds scalePath: ticks at the positions, labels beside the major ones. */
    virtual void createScale (float fontHeight, const juce::Array<double>& majorPositions, bool withLabels,
                              const juce::StringArray& labels, const juce::Array<double>& minorPositions);
    virtual void paintBorder (juce::Graphics&);

    /** The plain painters' track line, in the given colour. */
    void paintTrackLine (juce::Graphics&, juce::Colour);

    const FaderLayout layout;
    juce::Path scalePath;   // ticks and label outlines of the scale

private:
    struct Marker
    {
        FaderValue value;
        juce::String label;
        SkinColourReference colour;
    };

    class BubbleRefreshTimer : public juce::Timer
    {
    public:
        explicit BubbleRefreshTimer (Fader& f) : fader (f) {}
        void timerCallback() override;

    private:
        Fader& fader;
    };

    void timerCallback() override;
    void paintMarkers (juce::Graphics&);
    int getPixelOffset (double position) const noexcept;
    void snapToTicks();
    void showTickMenu();
    void applyDefaultValue();
    void beginGesture();
    void endGesture();
    void notifyValueChanged();
    void startBubbleTimer();

    std::unique_ptr<BubbleRefreshTimer> bubbleTimer;   // one-shot 20 ms refresh of the bubble
    double proportion = 0.0;                           // current position 0..1
    double dragStartProportion = 0.0;                  // position when the drag began
    juce::Point<int> dragAnchor;                       // mouse where the drag began / of the last fine step
    bool fineDrag = false;                             // the drag switched to fine, relative steps
    bool mouseIsDown = false;                          // a drag is in progress
    std::optional<juce::int64> lastWheelTime;          // clock of the last wheel step that moved the fader
    bool gestureOpen = false;                          // a change gesture is open towards the listeners
    juce::int64 gestureDeadline = 0;                   // clock at which a non-drag gesture ends
    std::map<int, Marker> markers;                     // extra marks, by id
    std::unique_ptr<FaderScale> scale;                 // never null
    std::unique_ptr<juce::BubbleMessageComponent> bubble;   // created on first use
    juce::ListenerList<Listener> listeners;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};

//==============================================================================
/** A fader whose thumb is a framed display of the current value. */
class FaderWithDisplay : public Fader
{
public:
    using Fader::Fader;

protected:
    void paintThumb (juce::Graphics&, juce::Rectangle<int> thumbArea) override;
    void paintBorder (juce::Graphics&) override {}
};

/** The flat-design fader: a gradient thumb with a centre spike and grip ripples, track and scale
    in the skin's marker colour. */
class FaderFlat : public Fader
{
public:
    using Fader::Fader;

protected:
    void paintThumb (juce::Graphics&, juce::Rectangle<int> thumbArea) override;
    void paintTrack (juce::Graphics&) override;
    void paintScale (juce::Graphics&) override;
    void paintBorder (juce::Graphics&) override {}

private:
    SkinColourReference gradient1 { SkinColourIds::FlatDesign_Fader_Gradient_1 };
    SkinColourReference gradient2 { SkinColourIds::FlatDesign_Fader_Gradient_2 };
    SkinColourReference gradient3 { SkinColourIds::FlatDesign_Fader_Gradient_3 };
    SkinColourReference outline { SkinColourIds::FlatDesign_Fader_Outline };
    SkinColourReference spike { SkinColourIds::FlatDesign_Fader_Spike };
    SkinColourReference marker { SkinColourIds::FlatDesign_Fader_Marker };
    SkinColourReference ripple { SkinColourIds::FlatDesign_Fader_Ripple };
};

/** A fader with a picture for a thumb (one of three built-in 40 x 53 knobs, see FaderThumbArt)
    running in a sunken slot. */
class StyleFader : public Fader
{
public:
    StyleFader (const FaderLayout& layout, std::unique_ptr<FaderScale> scale);

protected:
    void paintThumb (juce::Graphics&, juce::Rectangle<int> thumbArea) override;
    void paintTrack (juce::Graphics&) override;
    void paintBorder (juce::Graphics&) override {}

private:
    juce::Image thumbPicture;
};

//==============================================================================
/** A fader with a level meter beside it and a value label under it. Shows the fader only when
    there is room for it (more than 99 pixels of height). */
class VolumeFaderAndMeter : public juce::Component,
                            private Fader::Listener
{
public:
    /** Takes over all three; the label may be null. */
    VolumeFaderAndMeter (std::unique_ptr<Fader> fader, std::unique_ptr<juce::Component> meter,
                         std::unique_ptr<juce::Label> valueLabel);
    ~VolumeFaderAndMeter() override;

    Fader& getFader() const noexcept { return *fader; }

    void resized() override;

private:
    void faderValueChanged (Fader*) override;

    std::unique_ptr<juce::Label> valueLabel;
    std::unique_ptr<Fader> fader;
    std::unique_ptr<juce::Component> meter;
};
} // namespace ZaVoz
