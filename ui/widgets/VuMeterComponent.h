#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/skins/SkinColourIds.h"
#include "ui/skins/SkinColourReference.h"

namespace ZaVoz
{
/** One level-meter bar over a dB range: the peak as a bar (green up to -12 dB, yellow up to
    0 dB, red above), the held peak as a two-row line, the RMS level as a marker, and with
    showOverload a clip bar at the top while the held peak is above full scale.

    A level of L dB lies at position (L - rangeTo) / range + 1: 0 at rangeFrom, 1 at rangeTo.
    Silence (a linear level of 0) counts as -99999997952 dB. Message thread only. */
class VuMeterComponent : public juce::Component
{
public:
    /** The range must be finite with rangeFrom < rangeTo. */
    VuMeterComponent (const juce::String& name, bool plainBackground, float rangeFrom, float rangeTo,
                      bool showOverload, bool centredBar);

    /** Linear peak and held peak; repaints only when either changed. */
    void setPeakAndHold (float peak, float hold);
    /** RMS level in dB and the marker shape (circle when round, diamond otherwise); repaints only
        when the marker moves or changes shape. */
    void setRms (float decibels, bool rmsMarkerRound);

    /** Position 0..1 (may lie outside) of a level in dB. */
    float decibelsToPosition (float decibels) const noexcept;

    float getPeakPosition() const noexcept { return peakPosition; }
    float getHoldPosition() const noexcept { return holdPosition; }
    float getRmsPosition() const noexcept { return rmsPosition; }
    bool isOverloaded() const noexcept { return overload; }
    float getRangeFrom() const noexcept { return rangeFrom; }
    float getRangeTo() const noexcept { return rangeTo; }

    void paint (juce::Graphics&) override;

private:
    /** Rows from the bottom that a position covers, limited to 0..height before it becomes an
        int (silence lies near -1.4e9 meter heights below the bottom). */
    int rowsForPosition (float position, bool rounded) const noexcept;

    SkinColourReference background { SkinColourIds::FlatDesign_Level_Meter_Background };
    SkinColourReference green { SkinColourIds::FlatDesign_Level_Meter_Green };
    SkinColourReference yellow { SkinColourIds::FlatDesign_Level_Meter_Yellow };
    SkinColourReference red { SkinColourIds::FlatDesign_Level_Meter_Red };
    SkinColourReference outline { SkinColourIds::FlatDesign_Level_Meter_Outline };

    const float rangeFrom, rangeTo;   // dB at the bottom and the top
    const float range;                // rangeTo - rangeFrom
    float peakPosition, holdPosition, rmsPosition;
    float lastPeak = -1.0f, lastHold = -1.0f;   // linear values last shown (none yet)
    const float zeroDbPosition;       // 1 - rangeTo / range
    const float minus12DbPosition;    // 1 - (rangeTo + 12) / range
    bool overload = false;            // held peak above 1.0 (only with showOverload)
    const bool plainBackground;       // one skin colour instead of stripes
    const bool showOverload;          // draw the clip bar
    const bool centredBar;            // bar from the 0 dB line instead of from the bottom
    bool rmsMarkerRound = false;      // circle (sine-weighted) instead of a diamond

    JUCE_DECLARE_NON_COPYABLE (VuMeterComponent)
};
} // namespace ZaVoz
