/*
 * Frames one content component in a skinned bevel box with an optional title. paint draws the box
 * inset by outerBorder and the title inside innerBorder. resized places the content below the
 * title line, within both borders. The content becomes a visible child at construction, and the
 * destructor deletes it if it still exists.
 */
#include "ui/widgets/ComponentContainer.h"

#include "ui/skins/LabColour.h"

namespace ZaVoz
{
ComponentContainer::ComponentContainer (juce::Component* contentToFrame, juce::BorderSize<int> inner,
                                        juce::BorderSize<int> outer, const SkinColourReference& boxColour,
                                        float gradient, const juce::String& titleText, float titleLineHeight,
                                        int justification)
    : content (contentToFrame),
      innerBorder (inner),
      outerBorder (outer),
      gradientHeight (gradient),
      title (titleText),
      titleHeight (titleLineHeight),
      titleJustification (justification),
      colour (boxColour)
{
    if (contentToFrame != nullptr)
        addAndMakeVisible (contentToFrame);
}

ComponentContainer::~ComponentContainer()
{
    // content is a SafePointer, so content already deleted elsewhere gives null here and nothing
    // is deleted.
    delete content.getComponent();
}

void ComponentContainer::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void ComponentContainer::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const auto boxColour = colour.getColour();

    // The box fills the area inside outerBorder, with a fixed 3.0 value and gradientHeight for its
    // face.
    drawLabBevelBox (g, (float) outerBorder.getLeft(), (float) outerBorder.getTop(),
                     (float) (width - outerBorder.getLeftAndRight()), (float) (height - outerBorder.getTopAndBottom()),
                     boxColour, 3.0f, gradientHeight, false);

    if (title.isEmpty())
        return;

    // The font is 70% of the title line height, leaving room inside the line.
    g.setFont (juce::Font (titleHeight * 0.7f));
    g.setColour (contrastingTextColour (boxColour));
    // The title is fitted on one line and may be squeezed horizontally to 0.7 of its width.
    g.drawFittedText (title, innerBorder.getLeft() + outerBorder.getLeft(), innerBorder.getTop() + outerBorder.getTop(),
                      width - innerBorder.getLeftAndRight() - outerBorder.getLeftAndRight(), (int) titleHeight,
                      juce::Justification (titleJustification), 1, 0.7f);
}

void ComponentContainer::resized()
{
    // Example: titleHeight 20, outer top 2 and inner top 4 put the content's top at 26; the title
    // line is reserved even when the title is empty.
    if (auto* c = content.getComponent())
        c->setBounds (getLocalBounds().withTrimmedTop ((int) titleHeight + outerBorder.getTop() + innerBorder.getTop())
                          .withTrimmedLeft (outerBorder.getLeft() + innerBorder.getLeft())
                          .withTrimmedBottom (outerBorder.getBottom() + innerBorder.getBottom())
                          .withTrimmedRight (outerBorder.getRight() + innerBorder.getRight()));
}
} // namespace ZaVoz
