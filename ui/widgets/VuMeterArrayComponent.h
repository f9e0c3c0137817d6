#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/ChannelNamesCallback.h"
#include "processor/Settings.h"
#include "ui/skins/SkinColourReference.h"
#include "ui/skins/SkinDb.h"
#include "ui/widgets/VuMeterComponent.h"
#include "ui/widgets/VuMeterSource.h"

namespace ZaVoz
{
/** The level meters of one VuMeterSource: a row of VuMeterComponent bars, one per measured
    channel, with a dB scale between or beside them, channel names, optional read-outs of the
    largest peak and RMS since the last reset, and, with a settings node attached, a menu that
    chooses the dB range and the RMS reference.

    An owner's timer calls updateFromSource() (the product editor every 40 ms). Meters are made
    as channels appear and kept, hidden, when fewer are measured. A plain click sends a change
    message. Message thread only. */
class VuMeterArrayComponent : public juce::Component,
                              public juce::ChangeListener,
                              public juce::ChangeBroadcaster
{
public:
    /** Colour ids of the names and read-outs and of the scale. No skin registers them, so they
        show the fallback colour given at construction until setColours() names others. */
    static const juce::Identifier labelColourId;   // "VuMeterArrayComponentLabelColour"
    static const juce::Identifier scaleColourId;   // "VuMeterArrayComponentScaleColour"

    /** Settings keys of the attached node: the range ends (floats, defaults -60 and 12) and the
        sine reference (bool, default false). */
    static const juce::Identifier dbRangeIdFrom;   // "DbRangeIdFrom"
    static const juce::Identifier dbRangeIdTo;     // "DbRangeIdTo"
    static const juce::Identifier sinusWeightedId; // "SinusWeightedId"

    /** channelNames (not owned, may be null) names the meters; without it they show their
        numbers. */
    VuMeterArrayComponent (juce::Colour fallbackColour, ChannelNamesCallback* channelNames);
    ~VuMeterArrayComponent() override;

    /** Replaces the colours of names and read-outs and of the scale below 0 dB. */
    void setColours (const SkinColourReference& label, const SkinColourReference& scale);

    /** Shows the source's current levels (read without a lock) and clears its maxima when a
        click asked for it. */
    void updateFromSource (VuMeterSource& source);

    /** Meters in use, at most 500; fewer than 1, or the current count, changes nothing. */
    void setNumChannels (int numChannels);
    /** Levels of one meter: linear peak and held peak, mean square; ignored for a channel
        without a meter. */
    void setChannelLevels (int channel, float peak, float hold, float meanSquare);

    int getNumMeters() const noexcept { return numMeters; }
    /** Bounds of meter i inside the array; empty when it is not in use. */
    juce::Rectangle<int> getMeterBounds (int index) const;
    /** Meter i, or null when it is not in use. */
    VuMeterComponent* getMeter (int index) const;

    // Settings (the scale and the layout follow at once) -------------------------------------
    void setSplitScaleAtZero (bool split);          // ticks at and above 0 dB in the positive colour
    void setChannelNamesAtTop (bool atTop);         // name boxes above the meters
    void setShowChannelNames (bool show);
    void setShowScale (bool show);
    void setTopMargin (int pixels);
    void setBottomMargin (int pixels);
    void setShowMaxima (bool show);                 // maximum read-outs above the meters
    void setUseOutputChannelNames (bool useOutputNames);
    void setMenuEnabled (bool enabled);
    /** For meters made from now on: plain background, clip bar, bar from the 0 dB line. */
    void setPlainMeters (bool plain);
    void setMeterOverload (bool show);
    void setCentredMeters (bool centred);
    /** Attaches the node that stores range and reference (not owned; it must outlive the
        attachment, null detaches); the array follows its changes. */
    void setSettings (Settings* settingsNode);

    float getRangeFrom() const noexcept { return rangeFrom; }
    float getRangeTo() const noexcept { return rangeTo; }
    bool isSineWeighted() const noexcept { return sineWeighted; }

    /** The ticks of a scale strip (width across, height along the meters): their values in dB
        and their distance in pixels from the strip's bottom edge, and the label height. */
    struct ScaleTick
    {
        float value;
        int position;
    };
    struct ScaleTicks
    {
        float labelHeight;
        std::vector<ScaleTick> ticks;
    };
    static ScaleTicks computeScaleTicks (float rangeFrom, float rangeTo, int stripWidth, int stripHeight);

    /** Scale below 0 dB (all of it without the split) and at and above 0 dB. */
    const juce::Path& getScalePath() const noexcept { return scalePath; }
    const juce::Path& getPositiveScalePath() const noexcept { return positiveScalePath; }

    /** What choosing `result` in the reference menu does (0: dismissed). */
    void referenceMenuItemChosen (int result);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    VuMeterComponent* createMeter (int index);
    void rebuildScale();
    void buildScale (juce::Path& path, bool positiveTicks, bool allTicks) const;
    void applyColours();
    void settingsChanged();
    void showReferenceMenu();

    bool splitScaleAtZero = false;
    float rangeFrom = -60.0f, rangeTo = 12.0f;   // dB range of all meters
    int numMeters = 0;                           // meters in use
    juce::OwnedArray<VuMeterComponent> meters;   // made on demand, hidden when not in use
    juce::Label clickToResetLabel, maxPeakTitle, maxPeakReadout, maxRmsTitle, maxRmsReadout;
    bool showChannelNames = true;
    int topMargin = 0, bottomMargin = 0;
    int nameHeight = 30;                         // height of the name boxes
    SkinColourReference labelColour;             // names and read-outs
    SkinColourReference scaleColour;             // scale below 0 dB (all of it without the split)
    SkinColourReference positiveScaleColour { SkinColourIds::FlatDesign_Level_Meter_Red };
    bool plainMeters = true;                     // plain meters fill their slots, no bevel
    bool showScale = true;
    ChannelNamesCallback* channelNames;          // not owned, may be null
    bool useOutputChannelNames = true;
    bool meterOverload = false, centredMeters = false;   // given to new meters
    juce::Path scalePath, positiveScalePath;
    Settings* settings = nullptr;                // not owned; the menu needs it
    bool showMaxima = false;
    float lastMaxPeakDb = 0.0f, lastMaxRmsDb = 0.0f;     // values last written to the read-outs
    bool resetRmsRequested = false, resetPeakRequested = false;   // applied at the next update
    bool sineWeighted = false;                   // RMS shown 3 dB higher (sine reference)
    juce::Rectangle<int> maximaArea;             // the clickable read-out area
    bool menuEnabled = true;
    bool channelNamesAtTop = false;
    SkinDb skin;                                 // its change messages re-apply the colours

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeterArrayComponent)
};
} // namespace ZaVoz
