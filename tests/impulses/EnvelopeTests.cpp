/*
 * Tests for ZaVoz::Envelope: how getValueAt reads the curve, how addPoint orders and clamps
 * points, how a tree is written and read back, equality and copying, and how applyToBuffer walks a
 * buffer frame by frame. Most tests build the envelope from a hand-made tree rather than through
 * addPoint, so they can use point orders and values that addPoint would not allow, such as falling
 * X or Y outside 0..1. Buffer tests pass a callback that writes each walked value into the buffer,
 * then read the samples back to see which value each frame received.
 */
#include <gtest/gtest.h>

#include "impulses/Envelope.h"

#include <cmath>
#include <limits>
#include <vector>

using ZaVoz::Envelope;
using ZaVoz::EnvelopePoint;

namespace
{
// One point as a test writes it; x and y have no defaults, so each case must give them, while id
// defaults to 0 and both flags to false.
struct P
{
    double x, y;
    int id = 0;
    bool isStart = false, isEnd = false;
};

/** An envelope read from a hand-made tree: points keep this order and their values unclamped. */
juce::ValueTree makeTree (const std::vector<P>& pts, int idCount = 0)
{
    // The envelope reads its counter from IdCount and its points from the EnvelopePoints child.
    juce::ValueTree env ("Envelope");
    env.setProperty ("IdCount", idCount, nullptr);
    juce::ValueTree list ("EnvelopePoints");
    for (const auto& p : pts)
    {
        EnvelopePoint ep;
        ep.X = p.x;
        ep.Y = p.y;
        ep.ID = p.id;
        ep.IsStart = p.isStart;
        ep.IsEnd = p.isEnd;
        // Each point is written by EnvelopePoint itself, so the child matches the format the
        // envelope reads.
        list.appendChild (ep.toValueTree(), nullptr);
    }
    env.appendChild (list, nullptr);
    return env;
}

// Reads X back from the serialised tree in stored order, so a test can check that a copy kept the
// points unsorted.
std::vector<double> pointXs (const Envelope& e)
{
    std::vector<double> xs;
    for (const auto& child : e.toValueTree().getChildWithName ("EnvelopePoints"))
        xs.push_back (child["X"]);
    return xs;
}

/** Writes the walk's value into channel 0 and its negation into every other channel. */
void writeValues (juce::AudioBuffer<float>& buffer, const Envelope& e)
{
    // The checks read one value per frame, so each call's channel pointers must stand at the frame
    // being written.
    e.applyToBuffer (buffer, [] (float** ch, int numChannels, float v)
    {
        *ch[0] = v;
        for (int c = 1; c < numChannels; ++c)
            *ch[c] = -v;
    });
}
} // namespace

TEST (Envelope, valueAtFollowsTheCurve)
{
    struct Case
    {
        const char* name;
        std::vector<P> points;
        double x, expected;
    };
    // Worked cases: "mid segment" is halfway from (0.6, 1.0) to (1.0, 0.0), giving 0.5;
    // "interpolation is clamped" would give 2.0 between 0 and 4 but expects 1.0; "falling then
    // rising X" takes the pair (0.2, 0.2)-(0.9, 0.6), so 0.2 + 0.4 * 0.65 / 0.7 = 0.4 / 0.7; no
    // points and a NaN position both give 1.0.
    const std::vector<Case> cases {
        { "no points", {}, 0.3, 1.0 },
        { "no points, outside", {}, -7.0, 1.0 },
        { "one point", { { 0.4, 0.2 } }, 0.9, 0.2 },
        { "one point, Y outside 0..1", { { 0.4, 3.5 } }, 0.1, 3.5 },
        { "interpolated", { { 0.0, 0.0, 1 }, { 1.0, 1.0, 2 } }, 0.25, 0.25 },
        { "interpolated, mid segment", { { 0.2, 0.2, 1 }, { 0.6, 1.0, 2 }, { 1.0, 0.0, 3 } }, 0.8, 0.5 },
        { "before first: stored Y unclamped", { { 0.2, -2.0, 1 }, { 0.6, 1.0, 2 } }, 0.1, -2.0 },
        { "after last: stored Y unclamped", { { 0.2, 0.0, 1 }, { 0.6, 4.0, 2 } }, 0.7, 4.0 },
        { "interpolation is clamped", { { 0.0, 0.0, 1 }, { 1.0, 4.0, 2 } }, 0.5, 1.0 },
        { "equal X: left point's Y", { { 0.0, 0.2, 1 }, { 0.5, 0.4, 2 }, { 0.5, 0.8, 3 }, { 1.0, 1.0, 4 } }, 0.5, 0.4 },
        { "falling X, at first", { { 0.8, 0.3, 1 }, { 0.2, 0.7, 2 } }, 0.8, 0.3 },
        { "falling X, before first", { { 0.8, 0.3, 1 }, { 0.2, 0.7, 2 } }, 0.5, 0.3 },
        { "falling X, after first", { { 0.8, 0.3, 1 }, { 0.2, 0.7, 2 } }, 0.9, 0.7 },
        { "falling then rising X", { { 0.0, 0.3, 1 }, { 0.8, 0.5, 2 }, { 0.2, 0.2, 3 }, { 0.9, 0.6, 4 } }, 0.85, 0.4 / 0.7 },
        { "NaN position: no enclosing pair", { { 0.0, 0.3, 1 }, { 1.0, 0.6, 2 } }, std::nan (""), 1.0 },
    };

    // A fresh envelope for each case; the case name goes into any failure message.
    for (const auto& c : cases)
    {
        const Envelope e (makeTree (c.points));
        EXPECT_DOUBLE_EQ (e.getValueAt (c.x), c.expected) << c.name;
    }
}

// IDs are handed out 1 to 5 in call order; the expected order 4, 1, 3, 5, 2 puts the start point
// first and the end point last whenever they were added, and sorts the rest by X, with ID 5 after
// ID 3 at equal X 0.7.
TEST (Envelope, addPointClampsAndKeepsStartFirstEndLast)
{
    Envelope e;
    EXPECT_EQ (e.addPoint (-0.5, 2.0, false, false), 1);
    EXPECT_EQ (e.addPoint (0.9, 0.1, false, true), 2);  // end point added early
    EXPECT_EQ (e.addPoint (0.7, 0.2, false, false), 3);
    EXPECT_EQ (e.addPoint (0.95, 0.3, true, false), 4); // start point added late
    EXPECT_EQ (e.addPoint (0.7, 0.4, false, false), 5); // equal X: higher ID after

    const auto tree = e.toValueTree();
    // IdCount equals the last ID handed out.
    EXPECT_EQ ((int) tree["IdCount"], 5);

    std::vector<int> ids;
    for (const auto& child : tree.getChildWithName ("EnvelopePoints"))
        ids.push_back (child["ID"]);
    EXPECT_EQ (ids, (std::vector<int> { 4, 1, 3, 5, 2 }));

    // The child at index 1 is ID 1, added at (-0.5, 2.0) and stored at (0.0, 1.0).
    const auto clamped = tree.getChildWithName ("EnvelopePoints").getChild (1);
    EXPECT_EQ ((double) clamped["X"], 0.0);
    EXPECT_EQ ((double) clamped["Y"], 1.0);
}

TEST (Envelope, neutralDefaultRoundTripsThroughItsTree)
{
    Envelope e;
    e.addPoint (0.0, 0.5, true, false);
    e.addPoint (1.0, 0.5, false, true);

    const auto tree = e.toValueTree();
    EXPECT_TRUE (tree.hasType ("Envelope"));
    EXPECT_EQ ((int) tree["IdCount"], 2);
    const auto list = tree.getChildWithName ("EnvelopePoints");
    ASSERT_EQ (list.getNumChildren(), 2);
    EXPECT_EQ ((int) list.getChild (0)["ID"], 1);
    EXPECT_TRUE ((bool) list.getChild (0)["IsStart"]);
    EXPECT_EQ ((int) list.getChild (1)["ID"], 2);
    EXPECT_TRUE ((bool) list.getChild (1)["IsEnd"]);

    // Reading the written tree must give an equal envelope and an equivalent tree.
    const Envelope back (tree);
    EXPECT_TRUE (back.isEqualTo (e));
    EXPECT_TRUE (back.toValueTree().isEquivalentTo (tree));
}

TEST (Envelope, readingATreeFillsMissingValuesAndDropsNonFiniteX)
{
    juce::ValueTree env ("Envelope");
    juce::ValueTree list ("EnvelopePoints");
    // Only two points survive: the child of any type and the huge-ID point, because NaN and
    // infinite X are dropped.
    list.appendChild (juce::ValueTree ("Whatever"), nullptr); // any child type is a point
    juce::ValueTree nanX ("EnvelopePoint");
    nanX.setProperty ("X", std::numeric_limits<double>::quiet_NaN(), nullptr);
    list.appendChild (nanX, nullptr);
    juce::ValueTree infX ("EnvelopePoint");
    infX.setProperty ("X", std::numeric_limits<double>::infinity(), nullptr);
    list.appendChild (infX, nullptr);
    juce::ValueTree hugeId ("EnvelopePoint");
    hugeId.setProperty ("X", 0.5, nullptr).setProperty ("ID", 1.0e30, nullptr);
    list.appendChild (hugeId, nullptr);
    env.appendChild (list, nullptr);

    const Envelope e (env);
    ASSERT_EQ (e.getNumPoints(), 2);
    const auto back = e.toValueTree();
    // The tree has no IdCount, so the counter reads as 0; missing X, Y, ID and flags read as 0 and
    // false.
    EXPECT_EQ ((int) back["IdCount"], 0);
    const auto first = back.getChildWithName ("EnvelopePoints").getChild (0);
    EXPECT_EQ ((double) first["X"], 0.0);
    EXPECT_EQ ((double) first["Y"], 0.0);
    EXPECT_EQ ((int) first["ID"], 0);
    EXPECT_FALSE ((bool) first["IsStart"]);
    EXPECT_FALSE ((bool) first["IsEnd"]);
    // An ID of 1e30 reads back as 0.
    EXPECT_EQ ((int) back.getChildWithName ("EnvelopePoints").getChild (1)["ID"], 0);

    // An empty Envelope tree and an invalid tree both give no points.
    EXPECT_EQ (Envelope (juce::ValueTree ("Envelope")).getNumPoints(), 0);
    EXPECT_EQ (Envelope (juce::ValueTree()).getNumPoints(), 0);
}

TEST (Envelope, equalityNeedsEqualIdsAndCopyIsExact)
{
    // Same positions, values and flags as the next envelope; only the IDs and IdCount differ, and
    // that alone makes the two unequal.
    const Envelope a (makeTree ({ { 0.0, 0.5, 1, true }, { 1.0, 0.5, 2, false, true } }, 2));
    const Envelope b (makeTree ({ { 0.0, 0.5, 3, true }, { 1.0, 0.5, 4, false, true } }, 4));
    EXPECT_FALSE (a.isEqualTo (b));
    EXPECT_TRUE (a.isEqualTo (a));

    // Falling X must survive the copy unsorted.
    const Envelope falling (makeTree ({ { 0.9, 0.1, 7 }, { 0.1, 0.2, 3 } }, 9));
    // c starts with one point of its own, which copyFrom must replace entirely, IdCount included.
    Envelope c (makeTree ({ { 0.5, 0.5, 1 } }));
    c.copyFrom (falling);
    EXPECT_TRUE (c.isEqualTo (falling));
    EXPECT_EQ (pointXs (c), (std::vector<double> { 0.9, 0.1 }));
    EXPECT_EQ ((int) c.toValueTree()["IdCount"], 9);

    // Copying from itself must leave the envelope unchanged.
    c.copyFrom (c);
    EXPECT_TRUE (c.isEqualTo (falling));
}

// Without points the callback is never called, so the 0.25 written beforehand stays in place.
TEST (Envelope, bufferWalkWithoutPointsLeavesBufferUntouched)
{
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (1, 3, 0.25f);
    int calls = 0;
    Envelope().applyToBuffer (buffer, [&] (float**, int, float) { ++calls; });
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (buffer.getSample (1, 3), 0.25f);
}

// Frame w sits at position w / n, so with a = 0.2, b = 0.9 and n = 100 the last frame gets 0.2 +
// 99 * 0.007 = 0.893 and never reaches b.
TEST (Envelope, bufferWalkInterpolatesPerFrameOverEveryChannel)
{
    const float a = 0.2f, b = 0.9f;
    const int n = 100;
    Envelope e;
    e.addPoint (0.0, a, true, false);
    e.addPoint (1.0, b, false, true);

    juce::AudioBuffer<float> buffer (3, n);
    buffer.clear();
    writeValues (buffer, e);
    for (int w = 0; w < n; ++w)
    {
        const float expected = a + (float) w * (b - a) / (float) n;
        ASSERT_NEAR (buffer.getSample (0, w), expected, 1.0e-6f) << w;
        // The third channel receives the exact negation of the value written into channel 0.
        ASSERT_EQ (buffer.getSample (2, w), -buffer.getSample (0, w)) << w;
    }
}

TEST (Envelope, bufferWalkLeadInSegmentsAndTail)
{
    // n = 10: positions 2 and 6; lead-in 0..1 at 0.4, ramp 2..5 from 0.4 to 0.8, tail 6..9 at 0.8.
    const Envelope e (makeTree ({ { 0.2, 0.4, 1 }, { 0.6, 0.8, 2 } }));
    juce::AudioBuffer<float> buffer (1, 10);
    buffer.clear();
    writeValues (buffer, e);

    // Each ramp frame adds (0.8 - 0.4) / 4 = 0.1 to the value.
    const std::vector<float> expected { 0.4f, 0.4f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.8f, 0.8f, 0.8f };
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (buffer.getSample (0, i), expected[(size_t) i], 1.0e-6f) << i;

    // One point: every frame gets its Y, even outside 0..1.
    const Envelope one (makeTree ({ { 0.3, 1.5, 1 } }));
    // The buffer is reused; the walk overwrites every frame.
    writeValues (buffer, one);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 1.5f);
}

// framesVisited counts the leading frames the walk reaches; with 10 frames, a segment ending at
// 1.5 leaves frames 0 to 4 written, and a third point below 0.7 stops the walk after frame 6.
TEST (Envelope, bufferWalkStopsAtAPointItCannotReach)
{
    struct Case
    {
        const char* name;
        std::vector<P> points;
        int framesVisited;
    };
    const std::vector<Case> cases {
        { "X above 1 in a segment", { { 0.0, 0.5, 1 }, { 0.5, 0.5, 2 }, { 1.5, 0.5, 3 } }, 5 },
        { "lead-in beyond the end", { { 1.5, 0.5, 1 }, { 2.0, 0.5, 2 } }, 0 },
        { "falling X", { { 0.0, 0.5, 1 }, { 0.7, 0.5, 2 }, { 0.3, 0.5, 3 } }, 7 },
        { "huge X", { { 0.0, 0.5, 1 }, { 0.4, 0.5, 2 }, { 1.0e300, 0.5, 3 } }, 4 },
        { "huge negative X", { { 0.0, 0.5, 1 }, { 0.4, 0.5, 2 }, { -1.0e300, 0.5, 3 } }, 4 },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> buffer (1, 10);
        buffer.clear();
        // The callback writes 7 as a marker, and frames the walk never reaches keep the 0 from
        // clear().
        Envelope (makeTree (c.points)).applyToBuffer (buffer, [] (float** ch, int, float) { *ch[0] = 7.0f; });
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (buffer.getSample (0, i), i < c.framesVisited ? 7.0f : 0.0f) << c.name << " frame " << i;
    }
}
