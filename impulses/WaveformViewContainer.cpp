/*
 * Holds one scroll and zoom shared by a set of waveform views and the container's own scroll bar
 * and zoom slider, and lets views read that range and request changes to it. A view's request goes
 * to setRangeFromView, which clamps it and moves the scroll bar and zoom slider with asynchronous
 * notifications. Their callbacks, scrollBarMoved and sliderValueChanged, then call setRange, the
 * only code that changes scroll and zoom. setRange clamps the range, updates the controls without
 * notification, lays out each view, broadcasts a change and copies the range into linked
 * containers, which stop at once when nothing differs.
 */
#include "impulses/WaveformViewContainer.h"

#include <cmath>

namespace ZaVoz
{

namespace
{
    // A zoom of 1 gives 0, 0.01 gives 0.5 and minimumZoom gives 1, so the slider's 0..1 spans the
    // whole zoom range, with larger values closer in.
    double waveformZoomSliderValue (double zoom)
    {
        return std::log (zoom) / std::log (WaveformViewContainer::minimumZoom);
    }
}

//==============================================================================
double ZoomableWaveformViewModel::getScroll() const
{
    return container != nullptr ? container->getScroll() : 0.0;
}

double ZoomableWaveformViewModel::getZoom() const
{
    return container != nullptr ? container->getZoom() : 1.0;
}

void ZoomableWaveformViewModel::setRange (double scroll, double zoom)
{
    if (container != nullptr)
        container->setRangeFromView (scroll, zoom);
}

int ZoomableWaveformViewModel::toPixel (int width, double positionFraction) const
{
    const double zoom = getZoom();

    // Written as ! (zoom > 0.0) so that a NaN zoom is caught as well as zero or a negative.
    if (! (zoom > 0.0) || ! std::isfinite (positionFraction))
        return 0;

    // In 64 bits: a zoomed-in view is up to 10,000 widths wide.
    const auto w = (std::int64_t) ((double) width / zoom);
    // With width 1000 and zoom 0.5, w is 2000. Position 0.6 at scroll 0.25 then gives 1200 - 500 =
    // 700.
    const auto x = (std::int64_t) ((double) w * positionFraction) - (std::int64_t) ((double) w * getScroll());
    // Clamped to half the int range either way, so the narrowing cast cannot overflow.
    return (int) juce::jlimit<std::int64_t> (std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2, x);
}

void ZoomableWaveformViewModel::beginZoomDrag (const juce::MouseEvent& event)
{
    dragStartScroll = getScroll();
    dragStartZoom = getZoom();

    const int width = event.eventComponent != nullptr ? event.eventComponent->getWidth() : 0;
    // The anchor falls back to 0, the left edge, when there is no component or it has no width.
    dragAnchor = width > 0 ? (double) event.mouseDownPosition.x / (double) width : 0.0;
}

void ZoomableWaveformViewModel::zoomDrag (const juce::MouseEvent& event)
{
    const int width = event.eventComponent != nullptr ? event.eventComponent->getWidth() : 0;

    if (width <= 0)
        return;

    const auto delta = event.position - event.mouseDownPosition;
    const double dx = (double) juce::roundToInt (delta.x);
    const double dy = (double) juce::roundToInt (delta.y);
    const double w = (double) width;
    const double z0 = dragStartZoom;
    const double minimum = WaveformViewContainer::minimumZoom;

    // The exponent is the slider value minus 0.8 per view width dragged downward. From zoom 1,
    // dragging up one width gives minimumZoom^0.8, about 0.00063. Dragging down makes the result
    // above 1, which setRangeFromView later clamps.
    const double newZoom = juce::jmax (minimum, std::pow (minimum, std::log (z0) / std::log (minimum) - dy / w * 0.8));

    // The scroll term keeps the file position under the anchor fixed and moves the content with
    // the mouse. From scroll 0, zoom 1, anchor 0.5 and no sideways move, a new zoom of 0.5 gives
    // scroll 0.25, so 0.25..0.75 stays centred on 0.5.
    if (container != nullptr)
        container->setRangeFromView (dragStartScroll - dx / w * z0 / (z0 / newZoom) + (z0 - newZoom) * dragAnchor, newZoom);
}

//==============================================================================
WaveformViewContainer::WaveformViewContainer()
    : scrollBar (std::make_unique<juce::ScrollBar> (false)),
      zoomSlider (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)),
      secondSlider (std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox))
{
    scrollBar->setRangeLimits (0.0, 1.0, juce::dontSendNotification);
    scrollBar->setCurrentRange (0.0, 1.0, juce::dontSendNotification);
    scrollBar->setAutoHide (false);
    // resized reads the scroll bar's height, the zoom slider's height and the second slider's
    // width, so these sizes decide the layout's strips.
    scrollBar->setSize (100, 14);
    scrollBar->addListener (this);
    addAndMakeVisible (*scrollBar);

    zoomSlider->setRange (0.0, 1.0, 0.0);
    zoomSlider->setValue (0.0, juce::dontSendNotification);
    zoomSlider->setSize (100, 14);
    zoomSlider->addListener (this);
    addAndMakeVisible (*zoomSlider);

    // The second slider has no listener here; its value is only copied into linked containers.
    secondSlider->setRange (0.0, 1.0, 0.0);
    secondSlider->setSize (14, 100);
    addAndMakeVisible (*secondSlider);
}

WaveformViewContainer::~WaveformViewContainer()
{
    zoomSlider->removeListener (this);
    scrollBar->removeListener (this);
    // The views are deleted here, before the sliders and the scroll bar are destroyed.
    views.clear();
}

void WaveformViewContainer::addView (std::unique_ptr<juce::Component> view)
{
    if (view == nullptr)
        return;

    // A view that is not a model is still kept and laid out, but it is never told about range
    // changes.
    if (auto* model = dynamic_cast<ZoomableWaveformViewModel*> (view.get()))
        model->setContainer (this);

    auto* added = views.add (view.release());
    addAndMakeVisible (*added, 0);   // behind the scroll bar and the sliders
    resized();
}

void WaveformViewContainer::setRange (double newScroll, double newZoom)
{
    // Returning when nothing changed is also what ends the exchange between two containers linked
    // both ways.
    if ((newScroll == scroll && newZoom == zoom) || ! std::isfinite (newScroll) || ! std::isfinite (newZoom))
        return;

    zoom = juce::jlimit (minimumZoom, 1.0, newZoom);
    // Scroll is clamped after zoom: 0.9 with zoom 0.3 becomes 0.7, so the visible range ends at 1.
    scroll = juce::jmin (juce::jlimit (0.0, 1.0, newScroll), 1.0 - zoom);

    // The container's own controls show the range whoever set it.
    scrollBar->setCurrentRange (scroll, zoom, juce::dontSendNotification);
    zoomSlider->setValue (waveformZoomSliderValue (zoom), juce::dontSendNotification);

    // Each view reads the new range back through getScroll and getZoom.
    for (auto* view : views)
        if (auto* model = dynamic_cast<ZoomableWaveformViewModel*> (view))
            model->updateLayout();

    sendChangeMessage();
    bringLinkedContainersInStep();
}

void WaveformViewContainer::setRangeFromView (double newScroll, double newZoom)
{
    if (! std::isfinite (newScroll) || ! std::isfinite (newZoom))
        return;

    if (newScroll < 0.0)
    {
        // The overshoot comes off the zoom so the right end stays put: scroll -0.1 with zoom 0.5
        // becomes scroll 0 with zoom 0.4.
        newZoom += newScroll;
        newScroll = 0.0;
    }

    // Capping scroll at 0.9999 keeps 1 - scroll at or above minimumZoom, so the zoom bounds on the
    // next line never cross.
    newScroll = juce::jmin (newScroll, 0.9999);
    newZoom = juce::jmin (juce::jmax (newZoom, minimumZoom), 1.0 - newScroll);

    // The range reaches setRange later, through scrollBarMoved.
    scrollBar->setCurrentRange (newScroll, newZoom, juce::sendNotificationAsync);

    const double value = waveformZoomSliderValue (newZoom);
    if (value >= 0.0 && value <= 1.0)
        zoomSlider->setValue (value, juce::sendNotificationAsync);
}

void WaveformViewContainer::addLinkedContainer (WaveformViewContainer& other)
{
    // A link to itself is ignored; the same container can be added more than once.
    if (&other != this)
        linked.add (juce::Component::SafePointer<juce::Component> (&other));
}

void WaveformViewContainer::resized()
{
    const int w = getWidth(), h = getHeight();
    const int s = scrollBar->getHeight();
    const int r = secondSlider->getWidth();
    // With width 1014 and a 14-pixel right slider, the zoom slider takes 300 pixels and the scroll
    // bar 700.
    const int z = (w - r) * 3 / 10;

    scrollBar->setBounds (0, h - s, w - r - z, s);
    zoomSlider->setBounds (w - r - z, h - zoomSlider->getHeight(), z, zoomSlider->getHeight());
    secondSlider->setBounds (w - r, 0, r, h - s);

    for (auto* view : views)
        view->setBounds (0, 0, w - r, h - s - 3);
}

void WaveformViewContainer::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    // The bar's current size is taken as the zoom, so a resize of the bar also changes the zoom.
    if (bar == scrollBar.get())
        setRange (newRangeStart, scrollBar->getCurrentRangeSize());
}

void WaveformViewContainer::sliderValueChanged (juce::Slider* slider)
{
    if (slider != zoomSlider.get())
        return;

    // The visible range keeps its centre while its length changes.
    const double newZoom = std::pow (minimumZoom, zoomSlider->getValue());
    // Keeps the centre: range 0.2..0.6 with a new zoom of 0.2 starts at 0.3, giving 0.3..0.5,
    // still centred on 0.4.
    const auto old = scrollBar->getCurrentRange();
    scrollBar->setCurrentRange (old.getStart() + (old.getLength() - newZoom) * 0.5, newZoom, juce::dontSendNotification);
    // Start and size are read back from the scroll bar rather than taken from the computed values.
    setRange (scrollBar->getCurrentRangeStart(), scrollBar->getCurrentRangeSize());
}

void WaveformViewContainer::bringLinkedContainersInStep()
{
    for (int i = 0; i < linked.size(); ++i)
    {
        // The SafePointer gives null once the other container is deleted.
        auto* other = dynamic_cast<WaveformViewContainer*> (linked.getReference (i).getComponent());

        if (other == nullptr)
            continue;

        // Set without notification, so the other container's sliderValueChanged does not run and
        // start its own adjustment.
        other->zoomSlider->setValue (zoomSlider->getValue(), juce::dontSendNotification);
        other->secondSlider->setValue (secondSlider->getValue(), juce::dontSendNotification);

        const auto range = other->scrollBar->getRangeLimit().constrainRange (scrollBar->getCurrentRange());
        if (range != other->scrollBar->getCurrentRange())
            other->scrollBar->setCurrentRange (range, juce::dontSendNotification);

        // Stops at once when nothing changed, so two containers linked both ways settle.
        other->setRange (scroll, zoom);
    }
}

} // namespace ZaVoz
