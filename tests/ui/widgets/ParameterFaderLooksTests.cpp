// What the output gain fader with its value label looks like over the processor's parameter:
// screenshots for people to judge, and colour reads at points away from any text.

#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "tests/ui/skins/SurfaceBackdrop.h"
#include "tests/ui/widgets/ParameterFaderTestProduct.h"
#include "ui/skins/StandardSkin.h"
#include "ui/widgets/AudioProcessorParameterLabel.h"

using namespace ZaVoz;

namespace
{
// Fader and value label as the product editor places them (50 x 379, the label in the bottom 20
// pixels, coloured like the surface's text), on the surface with the standard skin installed.
struct ParamLooksProduct
{
    ParamLooksProduct()
    {
        db->installStandardSkin (SkinTest::productDescriptor(), StandardSkin::getText());
        label.setTextColour (SkinColourReference (SkinColourIds::FlatDesign_Surface_Text, juce::Colours::black));
        surface.setSize (130, 419);
        fader->setBounds (20, 20, 50, 359);
        label.setBounds (20, 379, 50, 20);
        surface.addAndMakeVisible (*fader);
        surface.addAndMakeVisible (label);
        TestSupport::pumpUntil ([&] { return surface.top.getColour().getARGB() == 0xff000000u; });
    }

    SkinDb db;
    TestSupport::ParameterFaderTestProcessor processor;
    SkinTest::SurfaceBackdrop surface;
    std::unique_ptr<AudioProcessorParameterFader> fader = TestSupport::makeProductParameterFader (processor);
    AudioProcessorParameterLabel label { processor, 0 };
};
} // namespace

TEST (ParameterFaderLooks, outputGainFaderWithItsValueLabelAtRestAndDragged)
{
    ParamLooksProduct product;
    auto& fader = *product.fader->getFader();
    EXPECT_EQ (product.label.getTextColour().getARGB(), 0xffffffffu);   // the standard skin's surface text

    const auto spikeAt = [&] (const juce::Image& image, float scale)
    {
        const auto thumb = fader.getThumbArea (fader.getProportion()) + product.fader->getPosition();
        return image.getPixelAt ((int) ((thumb.getX() + 5) * scale), (int) ((thumb.getY() + thumb.getHeight() / 2) * scale));
    };

    for (float scale : { 1.0f, 1.5f })
    {
        const auto image = TestSupport::saveScreenshot (product.surface, "parameter_fader_rest_" + juce::String (scale, 1), scale);
        EXPECT_EQ (spikeAt (image, scale).getARGB(), 0xff566c83u);
    }
    EXPECT_EQ (product.label.getValueText(), "0.00dB");

    // Mid-drag, 100 pixels down: the parameter and with it the label follow the thumb.
    const int row = fader.getTickPixel (fader.getProportion());
    fader.mouseDown (TestSupport::mouseEvent (fader, { 12, row }, juce::ModifierKeys::leftButtonModifier));
    fader.mouseDrag (TestSupport::mouseEvent (fader, { 12, row + 100 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (product.label.getValueText(), fader.getValueText());
    const auto dragged = TestSupport::saveScreenshot (product.surface, "parameter_fader_dragged", 1.0f);
    EXPECT_EQ (spikeAt (dragged, 1.0f).getARGB(), 0xff566c83u);
    fader.mouseUp (TestSupport::mouseEvent (fader, { 12, row + 100 }, {}));
}

TEST (ParameterFaderLooks, valueLabelOpensItsInputBoxOverTheEditor)
{
    ParamLooksProduct product;
    product.processor.gain->setValue (product.processor.gain->getValueForText ("-12.5"));
    product.surface.addToDesktop (0);
    product.surface.setTopLeftPosition (100, 100);
    product.surface.setVisible (true);

    product.label.mouseDown (TestSupport::mouseEvent (product.label, { 10, 10 }, juce::ModifierKeys::leftButtonModifier));
    auto* dialog = product.label.getInputBox().getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (product.label.getInputBox().getText(), "-12.50dB");
    TestSupport::saveScreenshot (*dialog, "parameter_label_input_box");
    product.surface.removeFromDesktop();
}
