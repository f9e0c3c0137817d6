#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace ZaVoz
{
/** One breakpoint of an Envelope. X is a position relative to what the curve is laid over
    (0 = start, 1 = end), Y the value there. */
class EnvelopePoint
{
public:
    EnvelopePoint() = default;

    /** Reads an "EnvelopePoint" node; missing properties read as 0 / false. */
    explicit EnvelopePoint (const juce::ValueTree& tree);

    virtual ~EnvelopePoint() = default;

    juce::ValueTree toValueTree() const;

    double X = 0.0;       // relative position, normally 0..1
    double Y = 0.0;       // value, normally 0..1
    int ID = 0;           // unique within its envelope, handed out by the envelope
    bool IsStart = false; // the point that opens the curve
    bool IsEnd = false;   // the point that closes the curve
};

/** A breakpoint curve over a relative position of an impulse response (volume, filters, width,
    pan, early-reflections gain). Every operation holds the envelope's own lock for its whole run,
    so any thread may call it. Operations on two envelopes lock the receiver first, the argument
    second: keep one direction between any two envelopes. */
class Envelope
{
public:
    /** No points. */
    Envelope() = default;

    /** Reads an "Envelope" node. Points keep the tree's order and values, unclamped; a point
        whose X is not finite is dropped, since no position can be derived from it. */
    explicit Envelope (const juce::ValueTree& tree);

    virtual ~Envelope() = default;

    juce::ValueTree toValueTree() const;

    /** Adds a point with x and y clamped to 0..1, keeps the list in point order (start point
        first, end point last, then by X, then by ID) and returns the new point's ID. */
    int addPoint (double x, double y, bool isStart, bool isEnd);

    /** Makes this envelope a copy of other (its ID counter and its points, in other's order). */
    void copyFrom (const Envelope& other);

    /** Same number of points and, index by index, the same X, Y, ID and flags (exact). */
    bool isEqualTo (const Envelope& other) const;

    int getNumPoints() const;

    /** The curve's value at x: 1.0 without points, linear between neighbours (clamped to 0..1),
        the end points' Y (unclamped) outside their range. */
    double getValueAt (double x) const;

    /** Walks the buffer frame by frame, calling fn (channelPointers, numChannels, value) once per
        frame, then advancing every channel pointer by one sample; fn writes through them. A point
        beyond the end of the buffer, or one behind the current frame, ends the walk early.
        Allocates one pointer array: not for the audio thread. The buffer needs a channel. */
    template <typename Fn>
    void applyToBuffer (juce::AudioBuffer<float>& buffer, Fn fn) const
    {
        const juce::ScopedLock sl (lock);

        const int numChannels = buffer.getNumChannels();
        const int n = buffer.getNumSamples();
        jassert (numChannels > 0);

        if (points.isEmpty() || numChannels <= 0)
            return;

        std::vector<float*> pointers (buffer.getArrayOfWritePointers(),
                                      buffer.getArrayOfWritePointers() + numChannels);
        int frame = 0;

        auto emit = [&] (float value)
        {
            fn (pointers.data(), numChannels, value);
            for (auto*& p : pointers)
                ++p;
            ++frame;
        };

        if (points.size() == 1)
        {
            const auto y = (float) points.getUnchecked (0)->Y;
            while (frame < n)
                emit (y);
            return;
        }

        const auto* first = points.getUnchecked (0);
        if (first->X > 0.0)
        {
            const int target = framePosition (first->X, n);
            if (target > n)
                return;
            while (frame < target)
                emit ((float) first->Y);
        }

        for (int i = 0; i + 1 < points.size(); ++i)
        {
            const auto* p0 = points.getUnchecked (i);
            const auto* p1 = points.getUnchecked (i + 1);
            const int target = framePosition (p1->X, n);
            if (target > n || target < frame)
                return;

            const auto y0 = (float) p0->Y;
            const auto y1 = (float) p1->Y;
            const auto span = (float) (p1->X - p0->X) * (float) n;
            for (int w = 0; frame < target; ++w)
                emit ((float) w * (y1 - y0) / span + y0);
        }

        const auto yLast = (float) points.getLast()->Y;
        while (frame < n)
            emit (yLast);
    }

private:
    /** Frame index of relative position x over n frames: int (float (n) * x), truncated toward
        zero. Positions outside the int range (or a NaN) come back as n + 1 (beyond the end) or
        -1 (behind any frame), which end a walk the same way without an undefined conversion. */
    static int framePosition (double x, int n) noexcept;

    juce::CriticalSection lock;             // held by every operation for its whole run
    int nextId = 0;                         // last ID handed out; "IdCount"
    juce::OwnedArray<EnvelopePoint> points; // the curve, in list order

    JUCE_DECLARE_NON_COPYABLE (Envelope)
};
}
