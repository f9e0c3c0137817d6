#pragma once

#include "ui/skins/SkinColourReference.h"

namespace ZaVoz
{
/** A panel that draws a skinned, raised box (drawLabBevelBox in a skin colour) with an optional
    title line and lays one content component out inside it. The content is added as a visible
    child at construction and deleted with the container (if it still exists then).

    Layout, from the container's edge inwards: outerBorder, the box edge, innerBorder, then the
    title line (titleHeight, reserved even when the title is empty) above the content.
    Message thread. */
class ComponentContainer : public juce::Component
{
public:
    /** content may be null (an empty box). colour follows its skin colour id. */
    ComponentContainer (juce::Component* content, juce::BorderSize<int> innerBorder, juce::BorderSize<int> outerBorder,
                        const SkinColourReference& colour, float gradientHeight, const juce::String& title,
                        float titleHeight, int titleJustification);
    /** Deletes the content if it still exists. */
    ~ComponentContainer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The framed component, or null once it was deleted elsewhere. */
    juce::Component* getContentComponent() const noexcept { return content.getComponent(); }

    void setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const noexcept { return title; }

    /** The box colour as of the last skin change. */
    juce::Colour getBoxColour() const noexcept { return colour.getColour(); }

private:
    juce::Component::SafePointer<juce::Component> content; // the framed component, owned
    juce::BorderSize<int> innerBorder;                     // box edge to title and content
    juce::BorderSize<int> outerBorder;                     // container edge to box edge
    float gradientHeight;                                  // highlight height of the box face
    juce::String title;                                    // empty = no title text
    float titleHeight;                                     // reserved above the content
    int titleJustification;                                // juce::Justification flags
    SkinColourReference colour;                            // box colour, follows the skin

    JUCE_DECLARE_NON_COPYABLE (ComponentContainer)
};

/** A ComponentContainer around a content component of type T that the owner creates and hands
    over; the container keeps a typed pointer to it and deletes it when it is destroyed. */
template <typename T>
class ComponentContainerTemplateOwned : public ComponentContainer
{
public:
    /** Takes ownership of content (which must not be null). */
    ComponentContainerTemplateOwned (T* content, juce::BorderSize<int> innerBorder, juce::BorderSize<int> outerBorder,
                                     const SkinColourReference& colour, float gradientHeight,
                                     const juce::String& title, float titleHeight, int titleJustification)
        : ComponentContainer (content, innerBorder, outerBorder, colour, gradientHeight, title, titleHeight,
                              titleJustification),
          typedContent (content)
    {
        jassert (content != nullptr);
    }

    /** The owned content; it lives as long as the container. */
    T& getContent() const noexcept { return *typedContent; }

private:
    T* const typedContent; // the same object as getContentComponent(), typed

    JUCE_DECLARE_NON_COPYABLE (ComponentContainerTemplateOwned)
};
} // namespace ZaVoz
