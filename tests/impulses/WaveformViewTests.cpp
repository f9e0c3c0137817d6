#include <gtest/gtest.h>

#include "impulses/AudioSliceLoaderThread.h"
#include "impulses/CachedAudioViews.h"
#include "impulses/WaveformViewContainer.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/Screenshots.h"
#include "tests/impulses/CachedAudioTestSupport.h"

using namespace ZaVoz;

namespace
{
/** A view that counts its layouts and exposes its model. */
class LayoutCountingWaveformView : public juce::Component, public ZoomableWaveformViewModel
{
public:
    void updateLayout() override { ++layouts; }
    int layouts = 0;
};

/** A drag on the view from (x, y) by (dx, dy), as the view's mouse handlers receive it. */
void dragWaveformView (juce::Component& view, ZoomableWaveformViewModel& model, float x, float y, float dx, float dy)
{
    const juce::Point<float> down (x, y), to (x + dx, y + dy);
    model.beginZoomDrag (TestSupport::mouseEvent (view, down));
    model.zoomDrag (TestSupport::mouseEvent (view, to, {}, 1, down, true));
}
}

TEST (WaveformViewContainer, setRangeClampsZoomThenScrollAndLaysOutEveryView)
{
    WaveformViewContainer container;
    auto* view = new LayoutCountingWaveformView();
    container.addView (std::unique_ptr<juce::Component> (view));
    EXPECT_EQ (view->getContainer(), &container);

    struct Case { double scroll, zoom, expectedScroll, expectedZoom; };
    for (auto c : { Case { 0.95, 0.1, 0.9, 0.1 }, Case { 0.3, 0.00001, 0.3, 0.0001 }, Case { -0.5, 2.0, 0.0, 1.0 },
                    Case { 2.0, 0.5, 0.5, 0.5 }, Case { 0.25, 0.5, 0.25, 0.5 } })
    {
        SCOPED_TRACE (juce::String (c.scroll) + ", " + juce::String (c.zoom));
        const int layoutsBefore = view->layouts;
        container.setRange (c.scroll, c.zoom);
        EXPECT_DOUBLE_EQ (container.getScroll(), c.expectedScroll);
        EXPECT_DOUBLE_EQ (container.getZoom(), c.expectedZoom);
        EXPECT_EQ (view->layouts, layoutsBefore + 1);
        EXPECT_DOUBLE_EQ (view->getScroll(), c.expectedScroll);
        // The container's own controls show the range.
        EXPECT_DOUBLE_EQ (container.getScrollBar().getCurrentRangeStart(), c.expectedScroll);
        EXPECT_NEAR (container.getZoomSlider().getValue(), std::log (c.expectedZoom) / std::log (0.0001), 1e-12);
    }

    // The same values again, or values that are not numbers: nothing happens.
    const int layouts = view->layouts;
    container.setRange (0.25, 0.5);
    container.setRange (std::nan (""), 0.5);
    EXPECT_EQ (view->layouts, layouts);
    EXPECT_DOUBLE_EQ (container.getScroll(), 0.25);

    // A model without a container reads the whole range.
    LayoutCountingWaveformView loose;
    EXPECT_EQ (loose.getScroll(), 0.0);
    EXPECT_EQ (loose.getZoom(), 1.0);
    EXPECT_EQ (loose.toPixel (200, 0.5), 100);
}

TEST (WaveformViewContainer, viewRequestsAndTheZoomSliderReachTheRangeThroughTheControls)
{
    WaveformViewContainer container;
    container.setSize (400, 200);

    // A negative scroll is taken off the zoom.
    container.setRangeFromView (-0.2, 0.5);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return std::abs (container.getZoom() - 0.3) < 1e-9; }));
    EXPECT_NEAR (container.getScroll(), 0.0, 1e-9);

    // Scroll at most 0.9999 and zoom at most what is left of the range.
    container.setRangeFromView (1.5, 0.5);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return std::abs (container.getScroll() - 0.9999) < 1e-9; }));
    EXPECT_NEAR (container.getZoom(), 0.0001, 1e-9);

    // The zoom slider: 0.5 is a visible fraction of 0.01, 1 of 0.0001; the centre stays.
    container.setRange (0.4, 0.2);
    container.getZoomSlider().setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (container.getZoom(), 0.01, 1e-12);
    EXPECT_NEAR (container.getScroll() + container.getZoom() / 2, 0.5, 1e-12);
    container.getZoomSlider().setValue (1.0, juce::sendNotificationSync);
    EXPECT_NEAR (container.getZoom(), 0.0001, 1e-12);
    EXPECT_NEAR (container.getScroll() + container.getZoom() / 2, 0.5, 1e-12);
}

TEST (WaveformViewContainer, dragsZoomAroundThePressPointAndScrollSideways)
{
    WaveformViewContainer container;
    auto* view = new LayoutCountingWaveformView();
    container.addView (std::unique_ptr<juce::Component> (view));
    container.setSize (414, 220);
    const float width = (float) view->getWidth();
    ASSERT_EQ (view->getWidth(), 400);

    // No movement: nothing changes.
    dragWaveformView (*view, *view, 100.0f, 50.0f, 0.0f, 0.0f);
    TestSupport::pumpMessages (30);
    EXPECT_EQ (container.getZoom(), 1.0);
    EXPECT_EQ (container.getScroll(), 0.0);

    // Up by the view's width from the left edge: zoom 1 becomes 0.0001^0.8.
    dragWaveformView (*view, *view, 0.0f, 150.0f, 0.0f, -width);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return std::abs (container.getZoom() - std::pow (0.0001, 0.8)) < 1e-12; }));
    EXPECT_NEAR (container.getScroll(), 0.0, 1e-12);

    // Sideways by a quarter of the width at zoom 0.5 scrolls by an eighth, leftwards drag forwards.
    container.setRange (0.25, 0.5);
    dragWaveformView (*view, *view, 200.0f, 50.0f, -width / 4, 0.0f);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return std::abs (container.getScroll() - 0.375) < 1e-12; }));
    EXPECT_NEAR (container.getZoom(), 0.5, 1e-12);

    // Down zooms out around the press point: at the middle the centre stays put.
    dragWaveformView (*view, *view, 200.0f, 50.0f, 0.0f, width / 40);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return container.getZoom() > 0.5 + 1e-6; }));
    EXPECT_NEAR (container.getScroll() + container.getZoom() / 2, 0.625, 1e-9);
}

TEST (WaveformViewContainer, linkedContainersFollowAndDeletedOnesAreSkipped)
{
    WaveformViewContainer a;
    auto b = std::make_unique<WaveformViewContainer>();
    a.addLinkedContainer (*b);
    b->addLinkedContainer (a);

    a.setRange (0.2, 0.3);
    EXPECT_DOUBLE_EQ (b->getScroll(), 0.2);
    EXPECT_DOUBLE_EQ (b->getZoom(), 0.3);
    EXPECT_DOUBLE_EQ (b->getZoomSlider().getValue(), a.getZoomSlider().getValue());
    EXPECT_DOUBLE_EQ (b->getScrollBar().getCurrentRangeStart(), 0.2);

    b->setRange (0.5, 0.1);
    EXPECT_DOUBLE_EQ (a.getScroll(), 0.5);

    b.reset();
    a.setRange (0.1, 0.1);
    EXPECT_DOUBLE_EQ (a.getScroll(), 0.1);
}

TEST (WaveformViewContainer, placesScrollBarZoomSliderSecondSliderAndViews)
{
    WaveformViewContainer container;
    auto* view = new LayoutCountingWaveformView();
    container.addView (std::unique_ptr<juce::Component> (view));
    container.setSize (514, 300);

    const int s = container.getScrollBar().getHeight(), r = container.getSecondSlider().getWidth();
    const int z = (514 - r) * 3 / 10;
    EXPECT_EQ (container.getScrollBar().getBounds(), juce::Rectangle<int> (0, 300 - s, 514 - r - z, s));
    EXPECT_EQ (container.getZoomSlider().getBounds(),
               juce::Rectangle<int> (514 - r - z, 300 - container.getZoomSlider().getHeight(), z, container.getZoomSlider().getHeight()));
    EXPECT_EQ (container.getSecondSlider().getBounds(), juce::Rectangle<int> (514 - r, 0, r, 300 - s));
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 514 - r, 300 - s - 3));
}

//==============================================================================
namespace
{
/** A decaying stereo file of 4 s in 8 parts with thumbnails, all but parts 5 and 6 loaded. */
struct WaveformPictureFixture
{
    WaveformPictureFixture() : temp (".wav")
    {
        ImpulseTest::writeWav (temp.getFile(), CachedAudioTest::makeDecayingStereo (192000, 48000.0), 48000.0);
        buffer = std::make_unique<CachedAudioBuffer> (temp.getFile().getFullPathName(), 24000, stats, 64);

        auto parts = buffer->getParts();
        parts.removeRange (5, 2);
        AudioSliceLoaderThread loader (buffer->getPath(), 24000, parts);
        loader.runAndWait (60000, 10000);
    }

    juce::TemporaryFile temp;
    CachedAudioStats stats;
    std::unique_ptr<CachedAudioBuffer> buffer;
};
}

TEST (CachedAudioBufferView, laysOutPartsForZoomAndScrollAndHidesThoseOutside)
{
    WaveformPictureFixture fixture;
    WaveformViewContainer container;
    auto* view = new CachedAudioBufferView (*fixture.buffer);
    container.addView (std::unique_ptr<juce::Component> (view));
    container.setSize (614, 217);   // a view of 600 x 200
    ASSERT_EQ (view->getWidth(), 600);
    ASSERT_EQ (view->getNumPartViews(), 8);
    EXPECT_EQ (view->getTotalLength(), 192000);

    // Whole file: part i spans i / 8 x 600 .. (i + 1) / 8 x 600.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (view->getPartView (i)->getBounds(), juce::Rectangle<int> (i * 75, 0, 75, 200)) << "part " << i;

    // A quarter of the file from 0.5: w = 2400, so part i spans 300 i - 1200 .. 300 i - 900;
    // parts 4 and 5 fill the view, the rest (3 ends at 0, 6 starts at 600) hide.
    container.setRange (0.5, 0.25);
    for (int i = 0; i < 8; ++i)
    {
        const auto bounds = view->getPartView (i)->getBounds();
        if (i == 4 || i == 5)
            EXPECT_EQ (bounds, juce::Rectangle<int> ((i - 4) * 300, 0, 300, 200)) << "part " << i;
        else
            EXPECT_EQ (bounds, juce::Rectangle<int> (-5, -5, 1, 1)) << "part " << i;
    }

    // The buffer goes first: the view drops its part views and draws only its background.
    fixture.buffer.reset();
    EXPECT_EQ (view->getNumPartViews(), 0);
    view->repaint();
    TestSupport::saveScreenshot (container, "cached-audio-view-after-buffer-died");
}

TEST (CachedAudioBufferView, screenshotShowsTheDecayingStereoWaveformAndPlaceholdersForPartsNotLoaded)
{
    WaveformPictureFixture fixture;
    WaveformViewContainer container;
    auto* view = new CachedAudioBufferView (*fixture.buffer);
    container.addView (std::unique_ptr<juce::Component> (view));
    container.setSize (814, 257);   // a view of 800 x 240
    TestSupport::pumpMessages (20);

    const auto image = TestSupport::saveScreenshot (container, "cached-audio-view");
    const juce::Colour background (0xffffffffu), inMemory (0xff32cd32u), notInMemory (0xffadd8e6u);

    // Part 0 (x 0..99) is loud and loaded: both channels fill much of their bands.
    EXPECT_EQ (image.getPixelAt (30, 60), inMemory);
    EXPECT_EQ (image.getPixelAt (30, 180), inMemory);
    // Parts 5 and 6 (x 500..699) are not loaded: a lens placeholder, widest mid-part.
    EXPECT_EQ (image.getPixelAt (550, 60), notInMemory);
    EXPECT_EQ (image.getPixelAt (550, 180), notInMemory);
    EXPECT_EQ (image.getPixelAt (501, 60), background);   // the lens is thin at the part's edge
    // Between the bands, away from the loud start, only the background shows.
    EXPECT_EQ (image.getPixelAt (780, 2), background);

    // Zoomed in on the first tenth at 1.5 times the size: finer summaries from the loaded audio.
    container.setRange (0.0, 0.1);
    const auto zoomed = TestSupport::saveScreenshot (container, "cached-audio-view-zoomed", 1.5f);
    EXPECT_EQ (zoomed.getWidth(), 1221);
    // The 110 Hz wave shows as a line: every column of the upper band crosses it somewhere.
    for (int x = 0; x < 1200; x += 7)
    {
        bool crossed = false;
        for (int y = 0; y < 180 && ! crossed; ++y)
        {
            const auto pixel = zoomed.getPixelAt (x, y);
            crossed = pixel.getGreen() > pixel.getRed() + 60 && pixel.getGreen() > pixel.getBlue() + 60;
        }
        ASSERT_TRUE (crossed) << "column " << x;
    }
}
