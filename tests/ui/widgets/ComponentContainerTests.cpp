#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "ui/widgets/ComponentContainer.h"

using namespace ZaVoz;

namespace
{
/** The frame of the modeless input box: padding 10, margin 20, title 20 high, a 240 x 25 field. */
std::unique_ptr<ComponentContainerTemplateOwned<juce::TextEditor>> makeContainerInputBox (const juce::String& title)
{
    return std::make_unique<ComponentContainerTemplateOwned<juce::TextEditor>> (
        new juce::TextEditor(), juce::BorderSize<int> (10), juce::BorderSize<int> (20),
        SkinColourReference ("test", juce::Colour (0xffd3d3d3)), 20.0f, title, 20.0f,
        juce::Justification::centred);
}
} // namespace

TEST (ComponentContainer, laysTheContentOutInsideBordersAndTitleLine)
{
    for (const juce::String title : { "New Value:", "" })
    {
        auto box = makeContainerInputBox (title);
        box->setSize (300, 105);

        // Reserved for the title even without one.
        EXPECT_EQ (box->getContent().getBounds(), juce::Rectangle<int> (30, 50, 240, 25)) << title;
        EXPECT_TRUE (box->getContent().isVisible());
        EXPECT_EQ (box->getContentComponent(), &box->getContent());
    }

    // Uneven borders: top = title + outer top + inner top, the other sides outer + inner.
    ComponentContainer container (new juce::Component(), { 1, 2, 3, 4 }, { 10, 20, 30, 40 },
                                  SkinColourReference ("test"), 0.0f, {}, 7.0f, juce::Justification::left);
    container.setSize (200, 150);
    EXPECT_EQ (container.getContentComponent()->getBounds(), juce::Rectangle<int> (22, 18, 200 - 22 - 44, 150 - 18 - 33));
}

TEST (ComponentContainer, deletesItsContentUnlessItIsGoneAlready)
{
    auto box = makeContainerInputBox ("t");
    juce::Component::SafePointer<juce::Component> content (&box->getContent());
    box.reset();
    EXPECT_EQ (content.getComponent(), nullptr);

    // Content deleted by someone else first: the container must not delete it again.
    auto* early = new juce::Component();
    auto container = std::make_unique<ComponentContainer> (early, juce::BorderSize<int>(), juce::BorderSize<int>(),
                                                           SkinColourReference ("test"), 0.0f, juce::String(), 0.0f,
                                                           juce::Justification::centred);
    delete early;
    EXPECT_EQ (container->getContentComponent(), nullptr);
    container->setSize (50, 50); // resized with no content
    container.reset();
}

TEST (ComponentContainer, paintsTheBoxInItsSkinColourInsideTheOuterBorder)
{
    const juce::Colour boxColour (0xff3060c0);
    ComponentContainer container (nullptr, juce::BorderSize<int> (10), juce::BorderSize<int> (20),
                                  SkinColourReference ("test", boxColour), 0.0f, "Title", 20.0f,
                                  juce::Justification::centred);
    container.setSize (300, 105);
    const auto image = TestSupport::saveScreenshot (container, "ComponentContainer");

    EXPECT_EQ (image.getPixelAt (10, 50).getAlpha(), 0);        // outer border: nothing
    EXPECT_EQ (image.getPixelAt (150, 100).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (40, 80), boxColour);           // the face, below the title
    EXPECT_EQ (image.getPixelAt (270, 60), boxColour);
}
