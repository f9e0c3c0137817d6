#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZaVoz
{
/** A flow layout: places the visible children of a component left to right, wrapping into rows,
    each child's size and spacing taken from named properties of the child
    (juce::Component::getProperties) or from the layout's defaults. Optionally a shrink stage then
    scales the shrinkable children down so that the rows fit the parent's height.

    A plain record owned by value by the component that lays out its children; message thread. */
struct PropertyFlowLayout
{
    /** Child property keys. Sizes and borders are ints, the shrinkable flag a bool. */
    static const juce::Identifier widthProperty;        // "__QLayout_Width__"
    static const juce::Identifier heightProperty;       // "__QLayout_Height__"
    static const juce::Identifier borderTopProperty;    // "__QLayout_BorderTop__"
    static const juce::Identifier borderLeftProperty;   // "__QLayout_BorderLeft__"
    static const juce::Identifier borderBottomProperty; // "__QLayout_BorderBottom__"
    static const juce::Identifier borderRightProperty;  // "__QLayout_BorderRight__"
    static const juce::Identifier shrinkableProperty;   // "__QLayout_Shrinkable__"

    int top = 0, left = 0, bottom = 0, right = 0; // spacing around a child without border properties
    int defaultWidth = -1;       // width of children without a width property; -1 = keep theirs
    int defaultHeight = -1;      // likewise for heights
    int shrinkableDefault = 1;   // 1: children without the shrinkable property may be shrunk
    int resultHeight = 0;        // output of layoutChildren: height the flowed children need
    bool shrink = false;         // run the shrink stage after flowing
    bool shrinkWidth = false;    // shrink stage scales widths too (otherwise heights only)
    bool centre = false;         // with shrinkWidth: a shrunk child stays centred on its old span
    bool useBounds = false;      // shrink stage changes bounds instead of setting transforms

    /** Flows the visible children of parent in child order and sets resultHeight (0 when no child
        is visible); then, when shrink is set, runs the shrink stage. The first child of a row
        never wraps, so a child wider than the parent sticks out on the right. */
    void layoutChildren (juce::Component& parent);

    /** The child's shrinkable property, or true exactly when shrinkableDefault is 1. */
    bool isShrinkable (juce::Component& child) const;

private:
    void shrinkChildren (juce::Component& parent) const;
};
} // namespace ZaVoz
