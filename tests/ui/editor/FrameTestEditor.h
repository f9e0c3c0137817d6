#pragma once

#include <memory>

#include "processor/StateTestProduct.h"
#include "tests/support/MessageLoop.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "tests/ui/skins/SurfaceBackdrop.h"
#include "ui/editor/StandardBasicGuiElements.h"
#include "ui/editor/ZNAudioProcessorEditor.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/StandardSkin.h"

namespace FrameTest
{
/** A released product (no beta notices) with a settings file and a preset folder of its own. */
class FrameTestProduct : public TestSupport::StateTestProduct
{
public:
    using StateTestProduct::StateTestProduct;
    juce::Identifier getPluginIdentifier() const override { return "ZEP2Processor"; }
    juce::String getVersionString() const override { return "1.0.018"; }
    bool fadesOnPresetLoad() const override { return false; } // no waiting for fades in tests
};

/** A product editor reduced to what the frame needs: the frame as first member, the product's
    title (black, font height 20 in a 300 x 30 box), a fixed 800 x 494 size and a surface gradient
    behind everything, as the scaling wrapper paints it. */
class FrameTestEditor : public ZaVoz::ZNAudioProcessorEditor
{
public:
    explicit FrameTestEditor (ZaVoz::ZNAudioProcessor& p)
        : ZNAudioProcessorEditor (p),
          frame (getZNProcessor(), this, &title, 25.0f, p.getPresetFileExtension())
    {
        title.setBoundingBox (juce::Parallelogram<float> ({ 0.0f, 0.0f }, { 300.0f, 0.0f }, { 0.0f, 30.0f }));
        title.setFontHeight (20.0f);
        title.setText ("Velmora ZEP2 Processor");
        title.setColour (juce::Colours::black);
        constrainer.setSizeLimits (800, 494, 800, 494);
        setSize (800, 494);
    }

    juce::ComponentBoundsConstrainer* getSizeConstrainer() override { return &constrainer; }

    void layoutContent() override
    {
        if (getHeight() != 0)
            frame.layout();
    }

    void paint (juce::Graphics& g) override
    {
        SkinTest::fillSurfaceGradient (
            g, skin->getColour (ZaVoz::SkinColourIds::FlatDesign_Surface_Gradient_1, juce::Colours::grey),
            skin->getColour (ZaVoz::SkinColourIds::FlatDesign_Surface_Gradient_2, juce::Colours::darkgrey), getHeight());
    }

    ZaVoz::StandardBasicGuiElements frame;
    juce::DrawableText title;
    juce::ComponentBoundsConstrainer constrainer;
    ZaVoz::SkinDb skin;
};

/** A processor with a settings file and a preset folder of three presets ("TestPreset" files),
    under the standard skin. */
class FrameFixture
{
public:
    FrameFixture()
    {
        root.createDirectory();
        skin->installStandardSkin (SkinTest::productDescriptor(), ZaVoz::StandardSkin::getText());

        for (const char* name : { "Bright Hall", "Dark Room", "Vocal Plate" })
            presetFolder.getChildFile (juce::String (name) + ".TestPreset").create();

        processor = std::make_unique<FrameTestProduct> (FrameTestProduct::Options(), root);
        processor->setPresetFolder (presetFolder, "TestPreset");
    }

    ~FrameFixture()
    {
        editor.reset();
        processor.reset();
        root.deleteRecursively();
    }

    FrameTestEditor& openEditor()
    {
        editor = std::make_unique<FrameTestEditor> (*processor);
        return *editor;
    }

    ZaVoz::StandardBasicGuiElements& frame() { return editor->frame; }

    juce::TemporaryFile temp { "frame" };
    juce::File root = temp.getFile();
    juce::File presetFolder = root.getChildFile ("Presets");
    ZaVoz::SkinDb skin;
    std::unique_ptr<FrameTestProduct> processor;
    std::unique_ptr<FrameTestEditor> editor;
};
} // namespace FrameTest
