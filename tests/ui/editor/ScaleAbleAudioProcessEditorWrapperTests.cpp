// The scaling wrapper over the product editor: the stored zoom, the sizes it gives the window and
// the editor inside, JUCE's rule for editor transforms, and the host's own scale.

#include "tests/support/MessageLoop.h"
#include "tests/ui/editor/ProductEditorFixture.h"

using namespace ZaVoz;
using EditorTest::Wrapper;

// JUCE checks, on every resize of an editor (in debug builds only), that its transform is the one
// its setScaleFactor gave it. The member is private; an explicit instantiation may name it, which
// lets these tests check the same condition in any build.
juce::AffineTransform juce::AudioProcessorEditor::* wrapperTestHostScaleMember();

template <juce::AffineTransform juce::AudioProcessorEditor::* member>
struct WrapperTestHostScaleAccess
{
    friend juce::AffineTransform juce::AudioProcessorEditor::* wrapperTestHostScaleMember() { return member; }
};

template struct WrapperTestHostScaleAccess<&juce::AudioProcessorEditor::hostScaleTransform>;

namespace
{
/** What JUCE asserts in AudioProcessorEditor::editorResized. */
bool wrapperTestTransformIsTheEditors (juce::AudioProcessorEditor& editor)
{
    return editor.getTransform() == editor.*wrapperTestHostScaleMember();
}

class ScaleWrapperTest : public EditorTest::ProductEditorFixture
{
};
} // namespace

TEST_F (ScaleWrapperTest, storedScaleFactorSizesTheWindowAndTheFactorAppliedIsWrittenBack)
{
    struct Case
    {
        const char* stored;   // nullptr: no "ScaleFactor" in the file
        double applied;
        int width, height;
    };

    // 1.25: the window is 1000 x 617 and the editor inside stays 800 x 494 (a truncating division
    // would make it 800 x 493 and store that in the host's state).
    const Case cases[] = {
        { nullptr, 1.0, 800, 494 },  { "1", 1.0, 800, 494 },     { "1.25", 1.25, 1000, 617 },
        { "1.5", 1.5, 1200, 741 },   { "0", 1.0, 800, 494 },     { "-1", 1.0, 800, 494 },
        { "nan", 1.0, 800, 494 },    { "inf", 1.0, 800, 494 },   { "100", 3.0, 2400, 1482 },
        { "0.75", 0.75, 600, 370 },  { "0.1", 0.5, 400, 247 },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.stored == nullptr ? "missing" : c.stored);
        storeScaleFactor (c.stored);
        auto wrapper = createEditor();
        auto& inner = wrapper->getInnerEditor();

        EXPECT_EQ (wrapper->getBounds(), juce::Rectangle<int> (800, 494)) << name;   // unscaled until the zoom is read
        wrapper->timerCallback();

        EXPECT_EQ (wrapper->getWidth(), c.width) << name;
        EXPECT_EQ (wrapper->getHeight(), c.height) << name;
        EXPECT_EQ (inner.getBounds(), juce::Rectangle<int> (800, 494)) << name;
        EXPECT_FLOAT_EQ (wrapper->getContainer().getScale(), (float) c.applied) << name;
        EXPECT_EQ (inner.getTransform(), juce::AffineTransform::scale ((float) c.applied)) << name;
        EXPECT_TRUE (wrapperTestTransformIsTheEditors (inner)) << name;
        EXPECT_TRUE (wrapperTestTransformIsTheEditors (*wrapper)) << name;
        EXPECT_DOUBLE_EQ (settings().getDoubleValue (ZNAudioProcessorStateKeys::scaleFactor.toString(), -1.0), (double) (float) c.applied) << name;

        // The host may offer exactly the scaled size, and the editor stored its own size.
        auto& limits = wrapper->getHostConstrainer();
        EXPECT_EQ (juce::Rectangle<int> (limits.getMinimumWidth(), limits.getMinimumHeight()), wrapper->getLocalBounds()) << name;
        EXPECT_EQ (juce::Rectangle<int> (limits.getMaximumWidth(), limits.getMaximumHeight()), wrapper->getLocalBounds()) << name;
        EXPECT_FALSE (wrapper->isResizable()) << name;
        auto* sizeState = processor->getPresetIndepenentState();
        EXPECT_EQ (sizeState->getInt (ZNAudioProcessorStateKeys::guiWidth, 0), 800) << name;
        EXPECT_EQ (sizeState->getInt (ZNAudioProcessorStateKeys::guiHeight, 0), 494) << name;
    }
}

TEST_F (ScaleWrapperTest, hostScaleStaysOnTheWrapperAndTheZoomOnlyInside)
{
    storeScaleFactor ("1.5");
    auto wrapper = createEditor();
    auto& inner = wrapper->getInnerEditor();

    // The host's scale for a high-resolution display comes before and after the zoom is read.
    wrapper->setScaleFactor (2.0f);
    wrapper->timerCallback();
    wrapper->setScaleFactor (2.0f);

    EXPECT_EQ (wrapper->getLocalBounds(), juce::Rectangle<int> (1200, 741));
    EXPECT_EQ (wrapper->getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_TRUE (wrapperTestTransformIsTheEditors (*wrapper));
    EXPECT_FLOAT_EQ (wrapper->getContainer().getScale(), 1.5f);
    EXPECT_EQ (inner.getBounds(), juce::Rectangle<int> (800, 494));
    EXPECT_TRUE (wrapperTestTransformIsTheEditors (inner));
    EXPECT_DOUBLE_EQ (settings().getDoubleValue (ZNAudioProcessorStateKeys::scaleFactor.toString(), -1.0), 1.5);

    // The inner editor resizing itself takes the window along, at the zoom.
    inner.setSize (700, 400);
    EXPECT_EQ (wrapper->getLocalBounds(), juce::Rectangle<int> (1050, 600));
    EXPECT_EQ (inner.getBounds(), juce::Rectangle<int> (700, 400));
    EXPECT_TRUE (wrapperTestTransformIsTheEditors (inner));
}

TEST_F (ScaleWrapperTest, hostLearnsWhichParameterLiesUnderAComponent)
{
    auto wrapper = createEditor();
    auto& panel = wrapper->getInnerEditor().getMixPanel();
    auto& fader = panel.getOutputFader();
    const int gainIndex = processor->getOutputGainParameter().getParameterIndex();

    ASSERT_NE (fader.getFader().getFader(), nullptr);
    EXPECT_EQ (wrapper->getControlParameterIndex (*fader.getFader().getFader()), gainIndex);   // inside the fader
    EXPECT_EQ (wrapper->getControlParameterIndex (fader.getValueLabel()), gainIndex);
    EXPECT_EQ (wrapper->getControlParameterIndex (panel.getOutputMeters()), -1);
    EXPECT_EQ (wrapper->getControlParameterIndex (*wrapper), -1);
}

namespace
{
/** An editor that may be sized between 400 x 300 and 2000 x 2000, opening at 800 x 494. */
class WrapperTestResizableEditor : public ZNAudioProcessorEditor
{
public:
    explicit WrapperTestResizableEditor (juce::AudioProcessor& p) : ZNAudioProcessorEditor (p)
    {
        limits.setSizeLimits (400, 300, 2000, 2000);
        setSize (800, 494);
    }

    juce::ComponentBoundsConstrainer* getSizeConstrainer() override { return &limits; }
    void layoutContent() override {}

    juce::ComponentBoundsConstrainer limits;
};
} // namespace

TEST_F (ScaleWrapperTest, windowNearTheDisplayCornerIsCutToItButNotBelowTheScaledMinimum)
{
    storeScaleFactor ("1.5");
    ScaleAbleAudioProcessEditorWrapper<WrapperTestResizableEditor> wrapper (*processor);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto corner = display->userArea.getBottomRight();

    struct Case
    {
        juce::Point<int> fromCorner;   // the window's top left, left of and above the corner
        juce::Rectangle<int> window, editor;
    };

    const Case cases[] = {
        { { 1250, 900 }, { 1200, 741 }, { 800, 494 } },   // room enough
        { { 1000, 600 }, { 1000, 600 }, { 667, 400 } },   // cut to the display
        { { 280, 224 }, { 600, 450 }, { 400, 300 } },     // the scaled minimum wins
    };

    for (const auto& c : cases)
    {
        wrapper.getContainer().setScale (1.0f);
        wrapper.getInnerEditor().setSize (800, 494);   // the window follows at zoom 1
        wrapper.setTopLeftPosition (corner - c.fromCorner);
        wrapper.timerCallback();

        EXPECT_EQ (wrapper.getLocalBounds(), c.window) << c.fromCorner.toString();
        EXPECT_EQ (wrapper.getInnerEditor().getLocalBounds(), c.editor) << c.fromCorner.toString();
    }
}
