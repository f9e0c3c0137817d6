// What the faders look like: screenshots for people to judge, and colour reads at points away
// from any text.

#include <gtest/gtest.h>

#include "processor/AudioProcessorParameterDB.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "tests/ui/skins/SurfaceBackdrop.h"
#include "tests/ui/widgets/ProductGainFader.h"
#include "ui/skins/StandardSkin.h"
#include "ui/widgets/Fader.h"

using namespace ZaVoz;

namespace
{
// The product's output gain fader (50 x 379) on its surface, with the standard skin installed.
struct FaderLooksProduct
{
    FaderLooksProduct()
    {
        db->installStandardSkin (SkinTest::productDescriptor(), StandardSkin::getText());
        fader = TestSupport::makeProductGainFader (parameter);
        surface.setSize (140, 419);
        fader->setBounds (20, 20, 50, 379);
        surface.addAndMakeVisible (*fader);
        fader->setValue (fader->getScale().getDefaultValue(), false);

        // References made before the skin follow it once its change message has been delivered.
        TestSupport::pumpUntil ([&] { return surface.top.getColour().getARGB() == 0xff000000u; });
    }

    SkinDb db;
    AudioProcessorParameterDB parameter { "Output Gain", -120.0, 24.0, 0.0 };
    SkinTest::SurfaceBackdrop surface;   // the product's surface behind the fader
    std::unique_ptr<Fader> fader;
};
} // namespace

TEST (FaderLooks, productFaderAtRestAndDragged)
{
    FaderLooksProduct product;
    auto& fader = *product.fader;

    for (float scale : { 1.0f, 1.5f })
    {
        const auto image = TestSupport::saveScreenshot (product.surface, "fader_rest_" + juce::String (scale, 1), scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (140 * scale));

        // The spike runs across the thumb on its centre row; the track line in the marker colour
        // runs down the middle of the track where the thumb is not.
        const auto thumb = fader.getThumbArea (fader.getProportion()) + fader.getPosition();
        const auto at = [&] (int x, int y) { return image.getPixelAt ((int) (x * scale), (int) (y * scale)); };
        EXPECT_EQ (at (thumb.getX() + 5, thumb.getY() + thumb.getHeight() / 2).getARGB(), 0xff566c83u);
        EXPECT_EQ (at (fader.getX() + 12, fader.getY() + 340).getARGB(), 0xffd8d8d8u);
    }

    // Mid-drag, with the thumb lowered by 100 pixels.
    const int row = fader.getTickPixel (fader.getProportion());
    fader.mouseDown (TestSupport::mouseEvent (fader, { 12, row }, juce::ModifierKeys::leftButtonModifier));
    fader.mouseDrag (TestSupport::mouseEvent (fader, { 12, row + 100 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (fader.getValueText(), "-21.90dB");
    const auto dragged = TestSupport::saveScreenshot (product.surface, "fader_dragged", 1.0f);
    const auto thumb = fader.getThumbArea (fader.getProportion()) + fader.getPosition();
    EXPECT_EQ (dragged.getPixelAt (thumb.getX() + 5, thumb.getY() + thumb.getHeight() / 2).getARGB(), 0xff566c83u);
    fader.mouseUp (TestSupport::mouseEvent (fader, { 12, row + 100 }, {}));
    fader.endOpenGesture();
}

TEST (FaderLooks, valueBubbleFollowsTheThumb)
{
    FaderLooksProduct product;
    auto& fader = *product.fader;
    product.surface.setSize (240, 419);
    product.surface.addToDesktop (0);
    product.surface.setTopLeftPosition (100, 100);
    product.surface.setVisible (true);

    const int row = fader.getTickPixel (fader.getProportion());
    fader.mouseDown (TestSupport::mouseEvent (fader, { 12, row }, juce::ModifierKeys::leftButtonModifier));
    fader.mouseDrag (TestSupport::mouseEvent (fader, { 12, row - 60 }, juce::ModifierKeys::leftButtonModifier));
    fader.updateBubble();

    auto* bubble = fader.getBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isOnDesktop());
    EXPECT_TRUE (bubble->isVisible());

    // Right of the thumb (the scale is right of the track), at the thumb's height.
    const auto thumb = fader.localAreaToGlobal (fader.getThumbArea (fader.getProportion()));
    const auto bubbleArea = bubble->getScreenBounds();
    EXPECT_GT (bubbleArea.getX(), thumb.getRight());
    EXPECT_LT (bubbleArea.getY(), thumb.getCentreY());
    EXPECT_GT (bubbleArea.getBottom(), thumb.getCentreY());

    // Surface and bubble together, as a person sees them.
    auto image = product.surface.createComponentSnapshot (product.surface.getLocalBounds());
    {
        juce::Graphics g (image);
        g.drawImageAt (bubble->createComponentSnapshot (bubble->getLocalBounds()),
                       bubbleArea.getX() - product.surface.getScreenX(), bubbleArea.getY() - product.surface.getScreenY());
    }
    TestSupport::writeScreenshot (image, "fader_bubble");

    fader.mouseUp (TestSupport::mouseEvent (fader, {}, {}));
    fader.endOpenGesture();
    // Leaving the fader removes the bubble.
    fader.handleCommandMessage (1);
    EXPECT_EQ (fader.getBubble(), nullptr);
    product.surface.removeFromDesktop();
}

TEST (FaderLooks, faderStylesSideBySide)
{
    FaderLooksProduct product;   // the standard skin for the flat fader
    SkinTest::SurfaceBackdrop surface;
    surface.setSize (420, 330);

    std::vector<std::unique_ptr<Fader>> faders;
    auto add = [&] (FaderLayout layout, juce::Rectangle<int> bounds, double position)
    {
        auto scale = std::make_unique<FaderScale>();
        scale->buildTickCache();
        faders.push_back (layout.createFaderForStyle (std::move (scale)));
        faders.back()->setBounds (bounds);
        faders.back()->setValue ({ position, false }, false);
        surface.addAndMakeVisible (*faders.back());
    };

    FaderLayout layout;
    for (int i = 0; i < 3; ++i)
    {
        layout.style = 1;
        layout.thumbImage = i + 2;
        add (layout, { 10 + i * 60, 10, 55, 240 }, 0.3 + 0.2 * i);
    }
    layout.style = 2;
    add (layout, { 190, 10, 60, 240 }, 0.6);
    layout.style = 0;
    layout.border = 2;
    add (layout, { 260, 10, 60, 240 }, 0.4);   // the wireframe of the plain fader

    FaderLayout horizontal;
    horizontal.isVertical = false;
    horizontal.style = 1;
    horizontal.thumbImage = 4;
    add (horizontal, { 10, 260, 400, 60 }, 0.7);

    const auto image = TestSupport::saveScreenshot (surface, "fader_styles", 2.0f);
    EXPECT_EQ (image.getWidth(), 840);
}
