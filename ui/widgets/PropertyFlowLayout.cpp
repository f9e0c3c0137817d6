/*
 * Implements the flow layout's two stages. layoutChildren sizes each visible child from its own
 * properties or from the layout defaults, places it after the previous child in the current row or
 * wraps it to a new row, and records resultHeight. shrinkChildren then compares resultHeight with
 * the parent's height and scales the shrinkable children, lifting each later row by what the rows
 * above it lost. The stages share resultHeight and the positions left on the children, so the
 * shrink stage works from the flow that has just been done.
 */
#include "ui/widgets/PropertyFlowLayout.h"

namespace ZaVoz
{
const juce::Identifier PropertyFlowLayout::widthProperty { "__QLayout_Width__" };
const juce::Identifier PropertyFlowLayout::heightProperty { "__QLayout_Height__" };
const juce::Identifier PropertyFlowLayout::borderTopProperty { "__QLayout_BorderTop__" };
const juce::Identifier PropertyFlowLayout::borderLeftProperty { "__QLayout_BorderLeft__" };
const juce::Identifier PropertyFlowLayout::borderBottomProperty { "__QLayout_BorderBottom__" };
const juce::Identifier PropertyFlowLayout::borderRightProperty { "__QLayout_BorderRight__" };
const juce::Identifier PropertyFlowLayout::shrinkableProperty { "__QLayout_Shrinkable__" };

namespace
{
// Returns the child's int property under key, or fallback when the child has no such property.
int flowLayoutIntProperty (const juce::Component& child, const juce::Identifier& key, int fallback)
{
    const auto* value = child.getProperties().getVarPointer (key);
    return value != nullptr ? (int) *value : fallback;
}
} // namespace

bool PropertyFlowLayout::isShrinkable (juce::Component& child) const
{
    return (bool) child.getProperties().getWithDefault (shrinkableProperty, shrinkableDefault == 1);
}

void PropertyFlowLayout::layoutChildren (juce::Component& parent)
{
    int cursor = 0;    // x where the next child's left border starts
    int rowTop = 0;    // y of the current row
    int rowHeight = 0; // tallest bottom border plus height in the current row
    bool anyVisible = false;

    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        anyVisible = true;

        if (const auto* width = child->getProperties().getVarPointer (widthProperty))
            child->setSize ((int) *width, child->getHeight());
        else if (defaultWidth != -1)
            child->setSize (defaultWidth, child->getHeight());

        if (const auto* height = child->getProperties().getVarPointer (heightProperty))
            child->setSize (child->getWidth(), (int) *height);
        else if (defaultHeight != -1)
            child->setSize (child->getWidth(), defaultHeight);

        const int bt = flowLayoutIntProperty (*child, borderTopProperty, top);
        const int bl = flowLayoutIntProperty (*child, borderLeftProperty, left);
        const int bb = flowLayoutIntProperty (*child, borderBottomProperty, bottom);
        const int br = flowLayoutIntProperty (*child, borderRightProperty, right);
        const int w = child->getWidth();
        const int h = child->getHeight();

        // A child that starts a row never wraps. For the first child of all, its top border
        // becomes the top of the first row.
        if (cursor == 0)
        {
            if (rowTop == 0)
                rowTop = bt;
        }
        else if (parent.getWidth() < cursor + bl + w + br)
        {
            // Wraps when the left border, width and right border would pass the parent's right
            // edge. Example: a parent 100 wide with children 40 wide, all borders 5 and heights
            // 20. The second child ends exactly at 100 and stays; the third wraps. Rows start at y
            // 5 and 5 + 25 + 5 = 35, and resultHeight is 35 + 25 = 60. Only the top border of the
            // child that opens a row spaces the rows.
            rowTop += rowHeight + bt;
            rowHeight = 0;
            cursor = 0;
        }

        child->setTopLeftPosition (cursor + bl, rowTop);
        // A row's extent includes bottom borders; the top borders of the other children in the row
        // do not move them.
        rowHeight = juce::jmax (rowHeight, bb + h);
        cursor += bl + w + br;
    }

    resultHeight = anyVisible ? rowTop + rowHeight : 0;

    if (shrink)
        shrinkChildren (parent);
}

void PropertyFlowLayout::shrinkChildren (juce::Component& parent) const
{
    const auto& children = parent.getChildren();
    // Transforms from an earlier run are removed first, so scales do not add up over repeated
    // layouts.
    for (auto* child : children)
        child->setTransform ({});

    const int excess = resultHeight - parent.getHeight();
    // Nothing to do when the flowed rows already fit the parent's height.
    if (excess < 1 || children.isEmpty())
        return;

    // Every row is assumed to lose as much as its first shrinkable child.
    int rowSum = 0;
    bool counted = false;
    int lastCountedY = 0;
    for (auto* child : children)
    {
        // Rows are recognised by a change in y from the last counted child.
        if (child->isVisible() && isShrinkable (*child) && (! counted || child->getY() != lastCountedY))
        {
            rowSum += child->getHeight();
            lastCountedY = child->getY();
            counted = true;
        }
    }
    if (rowSum < 1)
        return;

    // Every shrinkable child is scaled by s, and o is the fraction it loses. Example: an excess of
    // 30 with rowSum 120 gives s = 0.75 and o = 0.25. The scale never drops below 0.01.
    const float s = juce::jmax (0.01f, 1.0f - (float) excess / (float) rowSum);
    const float o = 1.0f - s;
    float shift = 0.0f; // how far the current row moves up: what the rows above it lost

    juce::Array<juce::Component*> visible;
    for (auto* child : children)
        if (child->isVisible())
            visible.add (child);

    for (int i = 0; i < visible.size(); ++i)
    {
        auto* child = visible.getUnchecked (i);
        const auto bounds = child->getBounds();
        const float x = (float) bounds.getX(), y = (float) bounds.getY();
        const float w = (float) bounds.getWidth(), h = (float) bounds.getHeight();

        if (! isShrinkable (*child))
        {
            // A child that may not shrink is only moved up by what the rows above it lost.
            child->setTransform (juce::AffineTransform::translation (0.0f, -shift));
            continue;
        }

        // Height only: the transform maps a parent y to s * y + o * top - shift. The child's top
        // edge therefore lands at top - shift and its height becomes h * s. The bounds variant
        // produces the same rectangle cut to whole pixels.
        if (! shrinkWidth)
        {
            if (useBounds)
                child->setBounds (bounds.getX(), (int) (y - shift), bounds.getWidth(), (int) (h * s));
            else
                child->setTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, s, o * y - shift));
        }
        else
        {
            // Left-edge offset. Example: s = 0.75, x = 20 and w = 40 map the left edge to 15 + 5 =
            // 20. With centre it maps to 25, which keeps the 30-wide result centred on the old
            // span 20..60.
            const float dx = o * x + (centre ? o * w / 2.0f : 0.0f);
            if (useBounds)
                // The left edge stays where the transform variant puts it: at x, or centred.
                child->setBounds ((int) (s * x + dx), (int) (y - shift), (int) (w * s), (int) (h * s));
            else
                child->setTransform (juce::AffineTransform (s, 0.0f, dx, 0.0f, s, o * y - shift));
        }

        // A row ends at the last visible child, or where the next visible child has another y. The
        // rows below then rise by o * h of this child, e.g. 10 px for a 40 px child at s = 0.75.
        const bool rowEnds = i + 1 == visible.size() || visible.getUnchecked (i + 1)->getY() != bounds.getY();
        if (rowEnds)
            shift += o * h;
    }
}
} // namespace ZaVoz
