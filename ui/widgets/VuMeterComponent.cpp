/*
 * Draws one level-meter bar. setPeakAndHold and setRms turn incoming levels into positions with
 * decibelsToPosition, and skip the repaint when nothing changed. paint maps those positions to
 * pixel rows through rowsForPosition, which clamps them to 0..height. The positions of 0 dB and
 * -12 dB are fixed at construction and split the bar into green, yellow and red.
 */
#include "ui/widgets/VuMeterComponent.h"

#include <cmath>
#include <limits>

#include "processor/AudioProcessorParameterDB.h"
#include "ui/skins/LabColour.h"

namespace ZaVoz
{
namespace
{
float vuMeterLinearToDecibels (float linear) noexcept
{
    return (float) gainToDecibels ((double) linear);
}
} // namespace

// Example with from -60 and to 12: range is 72, zeroDbPosition is 1 - 12/72 = 0.833 and
// minus12DbPosition is 1 - 24/72 = 0.667.
VuMeterComponent::VuMeterComponent (const juce::String& name, bool plain, float from, float to, bool overloadBar,
                                    bool centred)
    : rangeFrom (from),
      rangeTo (to),
      range (to - from),
      zeroDbPosition (1.0f - to / (to - from)),
      minus12DbPosition (1.0f - (to + 12.0f) / (to - from)),
      plainBackground (plain),
      showOverload (overloadBar),
      centredBar (centred)
{
    jassert (std::isfinite (from) && std::isfinite (to) && from < to);
    setName (name);
    setOpaque (true);
    // lastPeak and lastHold are set to 0 to match the silent positions, so a first setPeakAndHold
    // (0, 0) returns without repainting.
    peakPosition = holdPosition = decibelsToPosition (vuMeterLinearToDecibels (0.0f));
    lastPeak = lastHold = 0.0f;
    rmsPosition = decibelsToPosition (-std::numeric_limits<float>::infinity());
}

float VuMeterComponent::decibelsToPosition (float decibels) const noexcept
{
    // Example with range -60..12: -24 dB gives (-24 - 12) / 72 + 1 = 0.5, halfway up the bar.
    return (decibels - rangeTo) / range + 1.0f;
}

void VuMeterComponent::setPeakAndHold (float peak, float hold)
{
    // An exact float comparison against the last linear values, so a meter that receives repeated
    // equal levels never repaints.
    if (peak == lastPeak && hold == lastHold)
        return;

    lastPeak = peak;
    lastHold = hold;
    peakPosition = decibelsToPosition (vuMeterLinearToDecibels (peak));
    holdPosition = decibelsToPosition (vuMeterLinearToDecibels (hold));
    // Without showOverload, overload is never set and stays false.
    if (showOverload)
        overload = hold > 1.0f;
    repaint();
}

void VuMeterComponent::setRms (float decibels, bool round)
{
    const auto p = decibelsToPosition (decibels);
    if (p == rmsPosition && round == rmsMarkerRound)
        return;

    rmsPosition = p;
    rmsMarkerRound = round;
    repaint();
}

int VuMeterComponent::rowsForPosition (float position, bool rounded) const noexcept
{
    const auto h = (float) getHeight();
    const auto scaled = h * position;
    // Clamping before the int conversion keeps huge negative positions from overflowing. Example:
    // height 200 and position 0.833 give 166.7 rows, which is 166 truncated or 167 rounded.
    const auto rows = scaled > 0.0f ? juce::jmin (scaled, h) : 0.0f;   // also NaN (a NaN sample) gives 0
    return rounded ? juce::roundToInt (rows) : (int) rows;
}

void VuMeterComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (plainBackground)
    {
        g.fillAll (background);
    }
    else
    {
        g.fillAll (juce::Colour (0xff555555).withAlpha (0.5f));
        g.setColour (juce::Colour (0xff555555));
        for (int y = 0; y < h; y += 2)
            g.fillRect (0, y, w, 1);
    }

    // Fills the rows from `from` up to `to`, both counted from the bottom (to exclusive).
    auto fillRows = [&] (int from, int to)
    {
        if (to > from)
            g.fillRect (0, h - to, w, to - from);
    };

    const int zeroRows = rowsForPosition (zeroDbPosition, false);
    const int minus12Rows = rowsForPosition (minus12DbPosition, false);

    if (! centredBar)
    {
        const int c = rowsForPosition (peakPosition, false);
        g.setColour (green);
        // The green part stops at -12 dB. The yellow part then covers -12 dB up to the peak, and
        // the red part is painted over it from 0 dB, so a loud peak shows three bands.
        fillRows (0, juce::jmin (c, minus12Rows));
        if (peakPosition > minus12DbPosition)
        {
            g.setColour (yellow);
            fillRows (minus12Rows, c);
        }
        if (peakPosition > zeroDbPosition)
        {
            g.setColour (red);
            fillRows (zeroRows, c);
        }

        // A hold at or above the top clamps to h rows and is not drawn, and a hold below the
        // bottom is skipped.
        if (holdPosition >= 0.0f)
        {
            const int l = rowsForPosition (holdPosition, false);
            if (l < h)
            {
                g.setColour (holdPosition > zeroDbPosition ? red.getColour()
                             : holdPosition > minus12DbPosition ? yellow.getColour()
                                                                : green.getColour());
                g.fillRect (0, h - l, w, 2);
            }
        }
    }
    else
    {
        const int c = rowsForPosition (peakPosition, true);
        g.setColour (green);
        // A centred bar grows from the 0 dB line toward the peak, up or down. At or below the line
        // it still shows at least one row.
        if (c > zeroRows)
            g.fillRect (0, h - c, w, c - zeroRows + 1);             // reaches one row below the 0 dB line
        else
            g.fillRect (0, h - zeroRows, w, juce::jmax (1, zeroRows - c));
    }

    // An RMS level at or below the bottom draws no marker, and neither does one clamped to the
    // top.
    if (rmsPosition > 0.0f)
    {
        const int l = rowsForPosition (rmsPosition, centredBar);
        if (l < h)
        {
            // Above 0 dB on a normal bar, the marker lies over red, so it takes
            // contrastingTextColour of red.
            const auto markerColour = rmsPosition > zeroDbPosition && ! centredBar ? contrastingTextColour (red)
                                                                                   : red.getColour();
            g.setColour (markerColour);
            g.fillRect (0, h - l - 1, w, 3);

            // The marker is 40 % of the width, at most 7 px.
            const auto size = juce::jmin (0.4f * (float) w, 7.0f);
            const juce::Point<float> centre ((float) w / 2.0f, (float) (h - l) + 0.5f);
            juce::Path marker;
            if (rmsMarkerRound)
            {
                marker.addEllipse (centre.x - size / 2.0f, centre.y - size / 2.0f, size, size);
            }
            else
            {
                // The square is built around the origin so that the 45° rotation turns it in place
                // into a diamond before it is moved to the centre.
                marker.addRectangle (-size / 2.0f, -size / 2.0f, size, size);
                marker.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f)
                                           .translated (centre));
            }
            g.fillPath (marker);
        }
    }

    if (! plainBackground)
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        for (int y = 1; y < h; y += 2)
            g.fillRect (0, y, w, 1);
        g.fillRect (0, 0, 1, h);
        g.fillRect (0, 0, w, 1);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRect (1, 1, 1, h - 1);
        g.setColour (juce::Colours::black.withAlpha (0.15f));
        g.fillRect (2, 1, 1, h - 1);
    }

    if (! outline.getColour().isTransparent())
    {
        g.setColour (outline);
        g.drawRect (getLocalBounds(), 1);
    }

    // The clip bar is painted last, so it covers the top 14 rows over the bar and the bevel.
    if (overload)
    {
        g.setColour (red);
        g.fillRect (0, 0, w, 14);
    }
}
} // namespace ZaVoz
