#pragma once

// Waveform views share one horizontal zoom and scroll state, held by the WaveformViewContainer
// around them (a scroll bar, a zoom slider and a second slider along the right edge). Each view
// is also a ZoomableWaveformViewModel, which maps file positions to pixels and turns mouse drags
// into zoom (up and down) and scroll (sideways). Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ZaVoz
{
class WaveformViewContainer;

class ZoomableWaveformViewModel
{
public:
    virtual ~ZoomableWaveformViewModel() = default;

    /** Places the view's content for the container's current scroll and zoom. */
    virtual void updateLayout() = 0;

    /** The container's scroll (start of the visible range, 0..1) and zoom (visible fraction,
        0.0001..1); 0 and 1 without a container. */
    double getScroll() const;
    double getZoom() const;

    /** Asks the container for a new range (WaveformViewContainer::setRangeFromView). */
    void setRange (double scroll, double zoom);

    /** x of the position fraction in a view of the given width: with w = width / zoom
        (truncated), trunc (w x position) - trunc (w x scroll). 0 for a zoom of 0. */
    int toPixel (int width, double positionFraction) const;

    /** Records the range and the press point (a fraction of the view's width). */
    void beginZoomDrag (const juce::MouseEvent& event);

    /** Vertical movement zooms around the press point (up zooms in, a drag of the view's width
        moves the zoom exponent by 0.8), horizontal movement scrolls. */
    void zoomDrag (const juce::MouseEvent& event);

    void setContainer (WaveformViewContainer* newContainer) noexcept   { container = newContainer; }
    WaveformViewContainer* getContainer() const noexcept                { return container; }

private:
    WaveformViewContainer* container = nullptr;   // owns the view; may be absent
    double dragStartScroll = 0.0;                 // range when the drag began
    double dragStartZoom = 1.0;
    double dragAnchor = 0.0;                      // press x / view width
};

class WaveformViewContainer : public juce::Component,
                              public juce::ScrollBar::Listener,
                              public juce::Slider::Listener,
                              public juce::ChangeBroadcaster
{
public:
    /** Narrowest visible fraction; the zoom slider's value is log (zoom) / log (minimumZoom). */
    static constexpr double minimumZoom = 0.0001;

    WaveformViewContainer();
    ~WaveformViewContainer() override;

    /** Takes the view; when it is a ZoomableWaveformViewModel, its container becomes this one. */
    void addView (std::unique_ptr<juce::Component> view);
    int getNumViews() const noexcept                        { return views.size(); }
    juce::Component* getView (int index) const noexcept     { return views[index]; }

    /** Stores the range, zoom clamped to minimumZoom..1 and scroll to 0..1 - zoom; lays out every
        view, posts a change message and brings linked containers in step. Nothing when both
        values are the current ones (or either is not a number). */
    void setRange (double scroll, double zoom);

    /** A view's request: a negative scroll is taken off the zoom; scroll at most 0.9999, zoom
        minimumZoom..1 - scroll. Reaches the range through the scroll bar and the zoom slider,
        asynchronously. */
    void setRangeFromView (double scroll, double zoom);

    double getScroll() const noexcept   { return scroll; }
    double getZoom() const noexcept     { return zoom; }

    /** Keeps the other container in step with this one from now on (one way; link both for two
        ways). The link is weak: a deleted container is skipped. */
    void addLinkedContainer (WaveformViewContainer& other);

    juce::ScrollBar& getScrollBar() noexcept    { return *scrollBar; }
    juce::Slider& getZoomSlider() noexcept      { return *zoomSlider; }
    juce::Slider& getSecondSlider() noexcept    { return *secondSlider; }

    void resized() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void sliderValueChanged (juce::Slider* slider) override;

private:
    void bringLinkedContainersInStep();

    juce::OwnedArray<juce::Component> views;         // each also a ZoomableWaveformViewModel
    std::unique_ptr<juce::ScrollBar> scrollBar;      // horizontal position
    std::unique_ptr<juce::Slider> zoomSlider;        // log (zoom) / log (minimumZoom)
    std::unique_ptr<juce::Slider> secondSlider;      // along the right edge
    double scroll = 0.0;                             // start of the visible range, 0..1
    double zoom = 1.0;                               // visible fraction, minimumZoom..1
    juce::Array<juce::Component::SafePointer<juce::Component>> linked;   // kept in step with this one

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformViewContainer)
};

} // namespace ZaVoz
