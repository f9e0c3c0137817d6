/*
 * Checks a layout that places a parent's visible children in rows from left to right and wraps
 * when a row is full. Each child's size, borders and shrinkability come from its component
 * properties, or from the layout's defaults when a property is absent. When the rows are taller
 * than the parent, the shrinkable children are scaled down, either by transform or by bounds.
 * Table cases build plain children, set only the properties a case gives, run layoutChildren on a
 * copy of the layout, then compare resultHeight and each child's bounds in the parent. Two further
 * tests cover a removed size property and the shrinkable default.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ui/widgets/PropertyFlowLayout.h"

using namespace ZaVoz;

namespace
{
/** One child of a flow-layout case: its size before the layout, its properties, and where it must
    end up (bounds in the parent, transforms included). */
struct FlowChild
{
    // This is the child's own size, used when neither a size property nor a layout default (other
    // than −1) applies.
    juce::Rectangle<int> initial { 0, 0, 30, 20 };
    // An empty optional sets no property at all, so the layout falls back to its default for that
    // key.
    std::optional<int> width, height, borderTop, borderLeft, borderBottom, borderRight;
    std::optional<bool> shrinkable;
    bool visible = true;
    // Compared with getBoundsInParent, which includes any transform the shrinking applied.
    juce::Rectangle<int> expected;
};

struct FlowCase
{
    const char* name;
    juce::Rectangle<int> parent;
    PropertyFlowLayout layout;
    std::vector<FlowChild> children;
    // Height of the rows before any shrinking. In the first shrink case it is 80 for two 40-high
    // rows, although the parent is only 50 high.
    int resultHeight;
};

// Sets the same border on all four sides. A default of −1 keeps each child's own size.
PropertyFlowLayout flowLayout (int border, int defaultWidth, int defaultHeight)
{
    PropertyFlowLayout layout;
    layout.top = layout.left = layout.bottom = layout.right = border;
    layout.defaultWidth = defaultWidth;
    layout.defaultHeight = defaultHeight;
    return layout;
}

// Children default to 60 × 40 with no borders, so the row arithmetic in the shrink cases stays
// simple.
PropertyFlowLayout shrinkingLayout (bool shrinkWidth, bool centre, bool useBounds)
{
    auto layout = flowLayout (0, 60, 40);
    layout.shrink = true;
    layout.shrinkWidth = shrinkWidth;
    layout.centre = centre;
    layout.useBounds = useBounds;
    return layout;
}

FlowChild flowChild (juce::Rectangle<int> expected)
{
    FlowChild c;
    c.expected = expected;
    return c;
}

void runFlowCase (const FlowCase& flowCase)
{
    SCOPED_TRACE (flowCase.name);
    juce::Component parent;
    parent.setBounds (flowCase.parent);

    // Declared after the parent, so these children are destroyed first and the parent never holds
    // a deleted child.
    juce::OwnedArray<juce::Component> children;
    for (const auto& childCase : flowCase.children)
    {
        auto* child = children.add (new juce::Component());
        child->setBounds (childCase.initial);
        auto& props = child->getProperties();
        const auto setIf = [&props] (const juce::Identifier& key, const auto& value) {
            if (value.has_value())
                props.set (key, *value);
        };
        setIf (PropertyFlowLayout::widthProperty, childCase.width);
        setIf (PropertyFlowLayout::heightProperty, childCase.height);
        setIf (PropertyFlowLayout::borderTopProperty, childCase.borderTop);
        setIf (PropertyFlowLayout::borderLeftProperty, childCase.borderLeft);
        setIf (PropertyFlowLayout::borderBottomProperty, childCase.borderBottom);
        setIf (PropertyFlowLayout::borderRightProperty, childCase.borderRight);
        setIf (PropertyFlowLayout::shrinkableProperty, childCase.shrinkable);
        // The child is added hidden and then given its case's visibility, so a hidden child is
        // never shown on the way in.
        parent.addChildComponent (child);
        child->setVisible (childCase.visible);
    }

    // The case is const, and layoutChildren writes resultHeight, so a copy of the layout is run.
    auto layout = flowCase.layout;
    layout.layoutChildren (parent);

    EXPECT_EQ (layout.resultHeight, flowCase.resultHeight);
    for (int i = 0; i < children.size(); ++i)
        EXPECT_EQ (children[i]->getBoundsInParent(), flowCase.children[(size_t) i].expected) << "child " << i;
}
} // namespace

TEST (PropertyFlowLayout, flowsChildrenIntoRowsAsTheTableSays)
{
    std::vector<FlowCase> cases;

    cases.push_back ({ "no visible child: nothing placed, height 0", { 0, 0, 100, 100 }, flowLayout (5, 50, 50), {}, 0 });
    {
        auto hidden = flowChild ({ 3, 4, 30, 20 });
        hidden.initial = { 3, 4, 30, 20 };
        hidden.visible = false;
        // The hidden child keeps its initial bounds, and the result height stays 0.
        cases.back().children.push_back (hidden);
    }

    // Borders 5: two 30-wide children fit in 100 (5+30+5 each), the third wraps below the row's
    // bottom border plus height (25), plus its own top border.
    cases.push_back ({ "defaults and wrapping", { 0, 0, 100, 100 }, flowLayout (5, -1, -1),
                       { flowChild ({ 5, 5, 30, 20 }), flowChild ({ 45, 5, 30, 20 }), flowChild ({ 5, 35, 30, 20 }) },
                       60 });

    {
        // Each 150-wide child takes a row of its own. The second starts below the first at y 20,
        // so the height is 20 + 10 = 30.
        FlowCase c { "a child wider than the parent starts a row and sticks out", { 0, 0, 100, 100 },
                     flowLayout (0, -1, -1), {}, 0 };
        auto wide = flowChild ({ 0, 0, 150, 20 });
        wide.initial = { 0, 0, 150, 20 };
        auto wideToo = flowChild ({ 0, 20, 150, 10 });
        wideToo.initial = { 0, 0, 150, 10 };
        c.children = { wide, wideToo };
        c.resultHeight = 30;
        cases.push_back (c);
    }

    {
        // Row 1: bottom borders 2 and 12; the next row starts at 0 + (12 + 20) + its top border 7.
        FlowCase c { "the tallest bottom border sets the next row", { 0, 0, 70, 100 }, flowLayout (0, 30, 20), {}, 0 };
        auto a = flowChild ({ 0, 0, 30, 20 });
        a.borderBottom = 2;
        auto b = flowChild ({ 30, 0, 30, 20 });
        b.borderBottom = 12;
        auto next = flowChild ({ 4, 39, 30, 20 });
        next.borderTop = 7;
        next.borderLeft = 4;
        c.children = { a, b, next };
        c.resultHeight = 59;
        cases.push_back (c);
    }

    {
        // Properties win over defaults; -1 defaults keep the child's own size.
        FlowCase c { "size properties and defaults", { 0, 0, 200, 100 }, flowLayout (0, 25, -1), {}, 0 };
        auto byProperty = flowChild ({ 0, 0, 40, 15 });
        byProperty.width = 40;
        byProperty.height = 15;
        auto byDefault = flowChild ({ 40, 0, 25, 33 });
        byDefault.initial = { 0, 0, 90, 33 };
        c.children = { byProperty, byDefault };
        c.resultHeight = 33;
        cases.push_back (c);
    }

    {
        // Two rows of 60 x 40 in a 50-high parent: excess 30 over a row sum of 80, scale 0.625; the
        // second row moves up by what the first lost.
        FlowCase c { "shrink heights by transform", { 0, 0, 100, 50 }, shrinkingLayout (false, false, false),
                     { flowChild ({ 0, 0, 60, 25 }), flowChild ({ 0, 25, 60, 25 }) }, 80 };
        // The scale is 50 / 80 = 0.625, so each row shrinks from 40 to 25 and the second row moves
        // up to y 25.
        cases.push_back (c);
    }

    {
        // Only shrinkable children count and shrink; the fixed one just moves up.
        FlowCase c { "a child that may not shrink moves up", { 0, 0, 100, 100 }, shrinkingLayout (false, false, false),
                     {}, 120 };
        // The rows total 120 in a 100-high parent. The excess of 20 is shared by the shrinkable
        // 80, giving a scale of 0.75, so those children shrink from 40 to 30. The fixed child
        // moves up to y 30 and the third to y 70.
        auto fixed = flowChild ({ 0, 30, 60, 40 });
        fixed.shrinkable = false;
        c.children = { flowChild ({ 0, 0, 60, 30 }), fixed, flowChild ({ 0, 70, 60, 30 }) };
        cases.push_back (c);
    }

    {
        // Nothing is shrinkable by default here: no shrinking at all.
        auto layout = shrinkingLayout (false, false, false);
        // Only a default of 1 counts as shrinkable, so both rows keep their full 40 and overflow
        // the 50-high parent.
        layout.shrinkableDefault = 0;
        cases.push_back ({ "nothing shrinkable", { 0, 0, 100, 50 }, layout,
                           { flowChild ({ 0, 0, 60, 40 }), flowChild ({ 0, 40, 60, 40 }) }, 80 });
    }

    {
        // A zero-high parent asks for more than the rows have: the scale stops at 0.01.
        FlowCase c { "the scale stops at 0.01", { 0, 0, 100, 0 }, shrinkingLayout (false, false, false), {}, 400 };
        // A zero-high parent would ask for a scale of 0. Held at 0.01 instead, the 400-high child
        // becomes 4 high.
        auto tall = flowChild ({ 0, 0, 60, 4 });
        tall.height = 400;
        c.children = { tall };
        cases.push_back (c);
    }

    {
        // One row, 60 x 40 at x 20 in a 20-high parent: scale 0.5 on both axes, centred on 20..80.
        auto layout = shrinkingLayout (true, true, true);
        layout.left = 20;
        // At a scale of 0.5 the child becomes 30 × 20, centred in the span from 20 to 80 whose
        // middle is 50, so x is 35. Bounds and transform must give the same result.
        FlowCase c { "shrink width by bounds, centred", { 0, 0, 100, 20 }, layout, { flowChild ({ 35, 0, 30, 20 }) }, 40 };
        cases.push_back (c);
        c.name = "shrink width by transform, centred";
        c.layout.useBounds = false;
        cases.push_back (c);
    }

    for (const auto& flowCase : cases)
        runFlowCase (flowCase);
}

// The width property wins over the default of 25. Once it is removed the default applies, and with
// a default of −1 the child's current width of 70 is kept.
TEST (PropertyFlowLayout, removedSizePropertyFallsBackToTheDefaultOrTheCurrentSize)
{
    juce::Component parent;
    parent.setSize (200, 100);
    juce::Component child;
    parent.addAndMakeVisible (child);
    child.getProperties().set (PropertyFlowLayout::widthProperty, 40);

    auto layout = flowLayout (0, 25, -1);
    layout.layoutChildren (parent);
    EXPECT_EQ (child.getWidth(), 40);

    child.getProperties().remove (PropertyFlowLayout::widthProperty);
    layout.layoutChildren (parent);
    EXPECT_EQ (child.getWidth(), 25);

    child.setSize (70, 10);
    layout.defaultWidth = -1;
    layout.layoutChildren (parent);
    EXPECT_EQ (child.getWidth(), 70);
}

// A shrinkable property on the child overrides the default. Without one, only a default of exactly
// 1 makes the child shrinkable, so 0 and 2 both mean no.
TEST (PropertyFlowLayout, shrinkablePropertyOrDefault)
{
    juce::Component child;
    PropertyFlowLayout layout;

    for (const int shrinkableDefault : { 1, 0, 2 })
    {
        layout.shrinkableDefault = shrinkableDefault;
        child.getProperties().remove (PropertyFlowLayout::shrinkableProperty);
        EXPECT_EQ (layout.isShrinkable (child), shrinkableDefault == 1);
        child.getProperties().set (PropertyFlowLayout::shrinkableProperty, shrinkableDefault != 1);
        EXPECT_EQ (layout.isShrinkable (child), shrinkableDefault != 1);
    }
}
