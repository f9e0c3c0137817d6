/*
 * Reads and writes envelope points and envelopes as value trees, keeps an envelope's point list in
 * a fixed order, and evaluates the curve at a relative position. Stored numbers go through
 * StoredNumbers, so a value that cannot be converted falls back to a default instead of going
 * through an undefined conversion. addPoint clamps, hands out the next ID and re-sorts with
 * goesBefore; getValueAt interpolates linearly between neighbours. framePosition turns a relative
 * position into a frame index for the header's buffer walk. The member operations other than the
 * constructors hold the envelope's own lock for their whole run.
 */
#include "impulses/Envelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "processor/StoredNumbers.h"

namespace ZaVoz
{
namespace
{
    const juce::Identifier& envelopeType()      { static const juce::Identifier id ("Envelope"); return id; }
    const juce::Identifier& pointsType()        { static const juce::Identifier id ("EnvelopePoints"); return id; }
    const juce::Identifier& pointType()         { static const juce::Identifier id ("EnvelopePoint"); return id; }
    const juce::Identifier& idCountKey()        { static const juce::Identifier id ("IdCount"); return id; }
    const juce::Identifier& xKey()              { static const juce::Identifier id ("X"); return id; }
    const juce::Identifier& yKey()              { static const juce::Identifier id ("Y"); return id; }
    const juce::Identifier& idKey()             { static const juce::Identifier id ("ID"); return id; }
    const juce::Identifier& isStartKey()        { static const juce::Identifier id ("IsStart"); return id; }
    const juce::Identifier& isEndKey()          { static const juce::Identifier id ("IsEnd"); return id; }

    /** An int property of a stored tree; a double outside the int range (or not finite) reads as
        the default instead of going through an undefined conversion. */
    int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int defaultValue)
    {
        // getPropertyPointer gives null for a missing key, so the default is used without building
        // a temporary var.
        const auto* v = tree.getPropertyPointer (key);
        return v != nullptr ? StoredNumbers::toInt (*v).value_or (defaultValue) : defaultValue;
    }

    /** Point order: start points first, end points last, the others between, each group by X
        and then by ID. Both points' flags are compared so that the order is a strict weak
        ordering: a comparison that only looked at one side would send std::sort out of range. */
    bool goesBefore (const EnvelopePoint* a, const EnvelopePoint* b) noexcept
    {
        // The rank is compared before X, so a start point at X 0.9 still sorts before an ordinary
        // point at X 0.1.
        auto rank = [] (const EnvelopePoint* p) { return p->IsStart ? 0 : (p->IsEnd ? 2 : 1); };
        if (rank (a) != rank (b))
            return rank (a) < rank (b);
        if (a->X != b->X)
            return a->X < b->X;
        return a->ID < b->ID;
    }
}

//==============================================================================
// An X beyond double's range reads as NaN, so that the envelope drops the point as it drops one
// at infinity.
EnvelopePoint::EnvelopePoint (const juce::ValueTree& tree)
    : X (StoredNumbers::toDouble (tree.getProperty (xKey(), 0.0)).value_or (std::numeric_limits<double>::quiet_NaN())),
      Y (StoredNumbers::toDouble (tree.getProperty (yKey(), 0.0)).value_or (0.0)),
      ID (readInt (tree, idKey(), 0)),
      IsStart (StoredNumbers::toBool (tree.getProperty (isStartKey(), false))),
      IsEnd (StoredNumbers::toBool (tree.getProperty (isEndKey(), false)))
{
}

juce::ValueTree EnvelopePoint::toValueTree() const
{
    juce::ValueTree tree (pointType());
    tree.setProperty (xKey(), X, nullptr);
    tree.setProperty (yKey(), Y, nullptr);
    tree.setProperty (idKey(), ID, nullptr);
    tree.setProperty (isStartKey(), IsStart, nullptr);
    tree.setProperty (isEndKey(), IsEnd, nullptr);
    return tree;
}

//==============================================================================
Envelope::Envelope (const juce::ValueTree& tree)
    : nextId (readInt (tree, idCountKey(), 0))
{
    // Without a points node this is an invalid tree with no children, and the envelope stays
    // empty.
    const auto pointsTree = tree.getChildWithName (pointsType());
    for (const auto& child : pointsTree)
    {
        // Held in a unique_ptr so that a dropped point is freed; kept points are not re-sorted and
        // stay in the tree's order.
        auto point = std::make_unique<EnvelopePoint> (child);
        if (std::isfinite (point->X))
            points.add (point.release());
    }
}

juce::ValueTree Envelope::toValueTree() const
{
    const juce::ScopedLock sl (lock);

    juce::ValueTree tree (envelopeType());
    // Saving the counter lets IDs handed out after a restore continue past those already in use.
    tree.setProperty (idCountKey(), nextId, nullptr);

    juce::ValueTree pointsTree (pointsType());
    for (const auto* p : points)
        pointsTree.appendChild (p->toValueTree(), nullptr);

    tree.appendChild (pointsTree, nullptr);
    return tree;
}

int Envelope::addPoint (double x, double y, bool isStart, bool isEnd)
{
    const juce::ScopedLock sl (lock);

    // nextId is the last ID handed out, so the first point added to a fresh envelope gets ID 1.
    ++nextId;
    auto* p = points.add (new EnvelopePoint());
    p->X = std::isnan (x) ? 0.0 : juce::jlimit (0.0, 1.0, x); // a NaN would break the point order
    p->Y = juce::jlimit (0.0, 1.0, y);
    p->ID = nextId;
    p->IsStart = isStart;
    p->IsEnd = isEnd;

    // Re-sorted on every add: with points at X 0.2 and 0.5, a new ordinary point at 0.3 lands
    // between them.
    std::sort (points.begin(), points.end(), goesBefore);
    return nextId;
}

void Envelope::copyFrom (const Envelope& other)
{
    // Copying onto itself would clear the very points the loop then reads.
    if (&other == this)
        return;

    // Receiver first, argument second, the lock order the header asks for.
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock otherSl (other.lock);

    nextId = other.nextId;
    points.clear();
    for (const auto* p : other.points)
        points.add (new EnvelopePoint (*p));
}

bool Envelope::isEqualTo (const Envelope& other) const
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock otherSl (other.lock);

    if (points.size() != other.points.size())
        return false;

    for (int i = 0; i < points.size(); ++i)
    {
        const auto* a = points.getUnchecked (i);
        const auto* b = other.points.getUnchecked (i);
        if (a->X != b->X || a->Y != b->Y || a->ID != b->ID || a->IsStart != b->IsStart || a->IsEnd != b->IsEnd)
            return false;
    }
    return true;
}

int Envelope::getNumPoints() const
{
    const juce::ScopedLock sl (lock);
    return points.size();
}

double Envelope::getValueAt (double x) const
{
    const juce::ScopedLock sl (lock);

    // No points gives 1.0, the neutral value.
    if (points.isEmpty())
        return 1.0;
    if (points.size() == 1)
        return points.getUnchecked (0)->Y;

    const auto* first = points.getFirst();
    const auto* last = points.getLast();
    if (x <= first->X)
        return first->Y;
    if (x >= last->X)
        return last->Y;

    // Example: points (0.0, 0.2) and (0.5, 1.0), x = 0.25: d = 0.5, so v = 0.5 * 0.2 + 0.5 * 1.0 =
    // 0.6.
    for (int i = 0; i + 1 < points.size(); ++i)
    {
        const auto* p0 = points.getUnchecked (i);
        const auto* p1 = points.getUnchecked (i + 1);
        if (p0->X <= x && p1->X >= x)
        {
            const double d = p1->X - p0->X;
            // Two points at the same X would divide by zero; the earlier point's Y is taken
            // instead.
            const double v = d == 0.0 ? p0->Y
                                      : (p1->X - x) / d * p0->Y + (x - p0->X) / d * p1->Y;
            return juce::jlimit (0.0, 1.0, v);
        }
    }
    // A NaN x fails every comparison above and ends here, as does a list that is not in X order.
    return 1.0;
}

int Envelope::framePosition (double x, int n) noexcept
{
    // Going through float matches the header's float arithmetic; for n = 100 and x = 0.5, p = 50.
    const double p = (double) (float) n * x;
    if (! (p < (double) n + 1.0)) // also a NaN
        return n + 1;
    // Values between -1 and 0 truncate to frame 0: x = -0.005 over 100 frames gives p = -0.5, so
    // frame 0.
    if (p <= -1.0)
        return -1;
    return (int) p;
}
}
