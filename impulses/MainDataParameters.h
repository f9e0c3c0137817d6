#pragma once

#include "impulses/ChannelRouting.h"
#include "impulses/Envelope.h"
#include "processor/Settings.h"

#include <functional>
#include <optional>
#include <vector>

namespace ZaVoz
{
/** The settings node "Parameters" of the main data: everything that shapes the impulse response
    before it becomes a kernel (scalar properties, the channel routing and six envelope curves),
    with the neutral default curve of each envelope kind. The main data uses it as its nested
    Parameters type.

    Any thread may call every operation; each takes the node's lock. The kernel build reads the
    scalars and sub-trees on its own threads while the message thread may write them: a reader
    sees the old or the new value of each key, and keys read one after another may come from
    different states. */
class MainDataParameters : public Settings
{
public:
    /** Stores the six default envelope curves; no scalar and no routing is written. */
    MainDataParameters();
    ~MainDataParameters() override;

    /** "Parameters". */
    static const juce::Identifier& getStateType();

    //==============================================================================
    /** Each stores its tree with Settings::setTree under its key and, when the stored tree
        changed, tells the key's broadcaster. Returns whether the stored tree changed. */
    bool setInterconnectionLayout (juce::ValueTree tree);
    bool setVolumeEnvelope (juce::ValueTree tree);
    bool setLowPassEnvelope (juce::ValueTree tree);
    bool setHighPassEnvelope (juce::ValueTree tree);
    bool setStereoWidthEnvelope (juce::ValueTree tree);
    bool setPanEnvelope (juce::ValueTree tree);
    bool setEarlyReflectionsGainEnvelope (juce::ValueTree tree);

    /** The stored tree of the key; invalid when nothing is stored (a restored state may lack one:
        an envelope read from it has no points). */
    juce::ValueTree getInterconnectionLayout() const;
    juce::ValueTree getVolumeEnvelope() const;
    juce::ValueTree getLowPassEnvelope() const;
    juce::ValueTree getHighPassEnvelope() const;
    juce::ValueTree getStereoWidthEnvelope() const;
    juce::ValueTree getPanEnvelope() const;
    juce::ValueTree getEarlyReflectionsGainEnvelope() const;

    /** The stored routing items, as read from the stored layout tree (empty when none). */
    ConvChannelMixLayout getConvChannelMixLayout() const;

    /** The automatic routing choice (chooseRoutingMode) from the processor's total input and
        output channel counts, asking numImpulseChannels only when it matters. Stores the chosen
        mode's layout; gives the mode's code only when the stored layout changed, so that the
        caller can post the mode's name. No value when the routing stays as it was. */
    std::optional<int> updateInterconnectionLayout (int numInputs, int numOutputs,
                                                    const std::function<int()>& numImpulseChannels);

    //==============================================================================
    /** Settings::getDouble, except that a stored value that is not finite (a damaged or crafted
        state) reads as the default: a NaN pitch would ask for the impulse at a NaN rate. */
    double getDouble (juce::Identifier name, double defaultValue) const;

    /** The scalars with their defaults for a missing property. */
    double getPitch() const;                                   // semitones, default 0
    double getDecayPerSecond() const;                          // dB per second, default 0
    double getEarlyReflectionsDensity() const;                 // default 0
    double getEarlyReflectionsPeakDistanceMs() const;          // default 2
    double getEarlyReflectionsAnalysisWindowSizeMs() const;    // default 300
    /** Default 36; values below 0.1 come back as 0.1, as the analysis uses them. */
    double getEarlyReflectionsRelativeThresholdDB() const;
    int getModulationType() const;                             // default 1
    double getModulationRise() const;                          // default 3
    double getModulationDelayMs() const;                       // default 250
    double getBeginPosition() const;                           // relative 0..1, default 0
    double getEndPosition() const;                             // relative 0..1, default 1
    bool getAutoGain() const;                                  // default true
    int getAutoGainMethod() const;                             // default 1

    /** Message thread: a juce::Value bound to "AutoGain"; stores true first when the property is
        missing. */
    juce::Value getAutoGainAsValue();

    //==============================================================================
    /** The keys, each made once on first use. */
    static const juce::Identifier& getInterconnectionLayoutId();
    static const juce::Identifier& getVolumeEnvelopeId();
    static const juce::Identifier& getLowPassEnvelopeId();
    static const juce::Identifier& getHighPassEnvelopeId();
    static const juce::Identifier& getStereoWidthEnvelopeId();
    static const juce::Identifier& getPanEnvelopeId();
    static const juce::Identifier& getEarlyReflectionsGainEnvelopeId();
    static const juce::Identifier& getBeginPositionId();
    static const juce::Identifier& getEndPositionId();
    static const juce::Identifier& getPitchId();
    static const juce::Identifier& getDecayPerSecondId();
    static const juce::Identifier& getEarlyReflectionsDensityId();
    static const juce::Identifier& getEarlyReflectionsAnalysisWindowSizeMsId();
    static const juce::Identifier& getEarlyReflectionsPeakDistanceMsId();
    static const juce::Identifier& getEarlyReflectionsRelativeThresholdDBId();
    static const juce::Identifier& getModulationTypeId();
    static const juce::Identifier& getModulationDelayMsId();
    static const juce::Identifier& getModulationRiseId();
    static const juce::Identifier& getAutoGainId();
    static const juce::Identifier& getAutoGainMethodId();

    //==============================================================================
    /** The neutral default curves: (0, v) as start point and (1, v) as end point, IDs 1 and 2.
        Never changed after construction; the kernel build compares stored curves with them
        (locking its own envelope first, the default second). */
    const Envelope& getVolumeDefault() const noexcept { return volumeDefault; }                          // 1.0
    const Envelope& getLowPassDefault() const noexcept { return lowPassDefault; }                        // 1.0
    const Envelope& getHighPassDefault() const noexcept { return highPassDefault; }                      // 0.0
    const Envelope& getStereoWidthDefault() const noexcept { return stereoWidthDefault; }                // 0.5
    const Envelope& getPanDefault() const noexcept { return panDefault; }                                // 0.5
    const Envelope& getEarlyReflectionsGainDefault() const noexcept { return earlyReflectionsGainDefault; } // 0.5

    /** The routing modes offered: 1000, 2000, 2001, 2500, 3000, 3001, 4000. */
    const std::vector<int>& getRoutingModes() const noexcept { return routingModes; }

    /** Told (asynchronously) when the routing or one curve changes, and on every state applied. */
    juce::ChangeBroadcaster changeBroadcaster;               // the routing
    juce::ChangeBroadcaster volumeBroadcaster;
    juce::ChangeBroadcaster lowPassBroadcaster;
    juce::ChangeBroadcaster highPassBroadcaster;
    juce::ChangeBroadcaster stereoWidthBroadcaster;
    juce::ChangeBroadcaster panBroadcaster;
    juce::ChangeBroadcaster earlyReflectionsGainBroadcaster;

private:
    bool storeTree (const juce::Identifier& key, juce::ValueTree tree, juce::ChangeBroadcaster& told);

    /** Gives the default its two points and stores its tree with the key's setter. */
    void storeDefault (Envelope& defaultEnvelope, double value, bool (MainDataParameters::*setter) (juce::ValueTree));

    Envelope volumeDefault, lowPassDefault, highPassDefault, stereoWidthDefault, panDefault,
             earlyReflectionsGainDefault;
    std::vector<int> routingModes;

    JUCE_DECLARE_NON_COPYABLE (MainDataParameters)
};

//==============================================================================
/** Attributes of the impulse file ("ImpulseFileAttributes"); the system reads and writes no key. */
class ImpulseFileAttributes : public Settings
{
public:
    ImpulseFileAttributes();
    static const juce::Identifier& getStateType();
};

/** Settings of the impulse file browser ("IRFileBrowserSettings"); no key is read or written.
    Its broadcaster is told on every state applied. */
class IRFileBrowserSettings : public Settings
{
public:
    IRFileBrowserSettings();
    static const juce::Identifier& getStateType();

    juce::ChangeBroadcaster browserBroadcaster; // told when a whole state is applied
};

/** Zoom of a waveform view; the tree type is given by the owner ("IRZoomSettings",
    "EarlyReflectionsZoomSettings"). No key is read or written. */
class ZoomSettings : public Settings
{
public:
    explicit ZoomSettings (juce::Identifier type);
};

/** Display settings of the waveform thumbnails ("AudioThumbnailSettings"). */
class AudioThumbnailSettings : public Settings
{
public:
    AudioThumbnailSettings();
    static const juce::Identifier& getStateType();

    static const juce::Identifier& getLogarithmicId();       // bool
    static const juce::Identifier& getShowSingleChannelId(); // int
    static const juce::Identifier& getLogResolutionId();     // float
};
}
