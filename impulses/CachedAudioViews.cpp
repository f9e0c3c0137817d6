/*
 * Draws a cached audio buffer as a row of part views. The buffer view asks the buffer for one
 * CachedAudioPartView per part and places each by its sample range as a fraction of the buffer's
 * total length. It throws them all away and makes new ones on every change message from the
 * buffer. Each part view repaints on its own part's change messages and leaves the drawing to the
 * part, using the two colours it was last given. The buffer view's paint passes the skin's current
 * colours down before the children paint, so a skin change reaches them without a rebuild.
 */
#include "impulses/CachedAudioViews.h"

namespace ZaVoz
{

CachedAudioPartView::CachedAudioPartView (CachedAudioPart& partToShow, juce::Colour inMemoryColour,
                                          juce::Colour notInMemoryColour)
    : part (&partToShow), checker (&partToShow), inMemory (inMemoryColour), notInMemory (notInMemoryColour)
{
    // Clicks pass through to the parent buffer view, whose mouseDown and mouseDrag drive the zoom.
    setInterceptsMouseClicks (false, false);
    part->addChangeListener (this);
}

CachedAudioPartView::~CachedAudioPartView()
{
    // Skipped once the part has died, since part then no longer points at a live object.
    if (checker.isValid())
        part->removeChangeListener (this);
}

CachedAudioPart* CachedAudioPartView::getPart() const noexcept
{
    return checker.isValid() ? part : nullptr;
}

void CachedAudioPartView::setColours (juce::Colour inMemoryColour, juce::Colour notInMemoryColour)
{
    // The buffer view calls this from its own paint, so skipping unchanged colours keeps one paint
    // from asking for another.
    if (inMemoryColour == inMemory && notInMemoryColour == notInMemory)
        return;

    inMemory = inMemoryColour;
    notInMemory = notInMemoryColour;
    repaint();
}

void CachedAudioPartView::paint (juce::Graphics& g)
{
    if (checker.isValid())
        part->paint (g, getWidth(), getHeight(), inMemory, notInMemory);
    else
        g.fillAll (juce::Colour (deadPartArgb));
}

void CachedAudioPartView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

//==============================================================================
CachedAudioBufferView::CachedAudioBufferView (CachedAudioBuffer& bufferToShow)
    : buffer (&bufferToShow), checker (&bufferToShow)
{
    buffer->addChangeListener (this);
    rebuild();
}

CachedAudioBufferView::~CachedAudioBufferView()
{
    partViews.clear();

    if (checker.isValid())
        buffer->removeChangeListener (this);
}

void CachedAudioBufferView::rebuild()
{
    // The part views are dropped before anything else, so a dead buffer leaves no stale views
    // behind.
    partViews.clear();
    totalLength = 0;
    // Records the colours the new part views are made with, so paint passes colours down only
    // after the skin changes.
    partColours[0] = inMemory.getColour();
    partColours[1] = notInMemory.getColour();

    if (! checker.isValid())
        return;

    buffer->createPartViews (partViews, partColours[0], partColours[1]);
    totalLength = buffer->getLength();

    for (auto* view : partViews)
        addAndMakeVisible (view);

    updateLayout();
}

void CachedAudioBufferView::updateLayout()
{
    const int width = getWidth(), height = getHeight();
    const double zoom = getZoom();

    for (auto* view : partViews)
    {
        auto* part = view->getPart();

        // A zoom of exactly 0 gives every view a 1-pixel sliver at the left edge instead of a
        // range from the part's position.
        if (zoom == 0.0)
        {
            view->setBounds (0, 0, 1, height);
            continue;
        }

        // A dead part or an empty buffer gets a 1x1 box outside the component, so the view stays a
        // child but is never seen.
        if (part == nullptr || totalLength <= 0)
        {
            view->setBounds (-5, -5, 1, 1);
            continue;
        }

        const int start = part->getStart();
        // Example: totalLength 1000 and a part starting at 250 with length 250 give the fractions
        // 0.25 and 0.5, which toPixel turns into pixels for the current zoom and scroll.
        const int left = toPixel (width, (double) start / (double) totalLength);
        const int right = toPixel (width, (double) (start + part->getLength()) / (double) totalLength);

        // A part lying wholly left or right of the visible width is parked off-screen in the same
        // way.
        if (right <= 0 || left >= width)
            view->setBounds (-5, -5, 1, 1);
        else
            view->setBounds (left, 0, right - left, height);
    }
}

void CachedAudioBufferView::setFillColour (juce::Colour colour)
{
    // Locked because setFillColour may run on any thread while paint reads the colour and its flag
    // on the message thread.
    const juce::ScopedLock sl (fillLock);
    fillColour = colour;
    fillColourSet = true;
}

void CachedAudioBufferView::paint (juce::Graphics& g)
{
    juce::Colour fill;

    {
        const juce::ScopedLock sl (fillLock);
        fill = fillColourSet ? fillColour : background.getColour();
    }

    g.fillAll (fill);

    // The part views are painted after this: hand them the skin's current colours first.
    const juce::Colour colours[] = { inMemory.getColour(), notInMemory.getColour() };

    // Compared with what the part views were last given, so each skin change reaches them once.
    if (colours[0] != partColours[0] || colours[1] != partColours[1])
    {
        partColours[0] = colours[0];
        partColours[1] = colours[1];

        for (auto* view : partViews)
            view->setColours (colours[0], colours[1]);
    }
}

void CachedAudioBufferView::resized()
{
    updateLayout();
}

void CachedAudioBufferView::mouseDown (const juce::MouseEvent& event)
{
    beginZoomDrag (event);
}

void CachedAudioBufferView::mouseDrag (const juce::MouseEvent& event)
{
    zoomDrag (event);
}

void CachedAudioBufferView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Any change message from the buffer leads to a full rebuild of the part views and their
    // layout.
    rebuild();
}

} // namespace ZaVoz
