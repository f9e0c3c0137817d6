/*
 * Implements the "Parameters" settings node and four small Settings kinds. Each key is a
 * function-local static Identifier made by a macro, so no Identifier exists before its first use.
 * The constructor registers seven broadcasters with the Settings base. It then stores six flat
 * default envelopes through the same setters used later, so a fresh node already holds every
 * curve. Tree setters go through storeTree, which tells a broadcaster only when Settings reports a
 * change, and scalar getters fall back to their defaults for missing or non-finite doubles. The
 * routing update chains mode choice, layout writing and storing, and reports a mode only when the
 * stored layout changed.
 */
#include "impulses/MainDataParameters.h"

#include <cmath>

namespace ZaVoz
{
// Defines the out-of-class static getter. The local static is built on the first call, and C++
// makes that first construction thread-safe, so any thread may ask for a key first.
#define ZAVOZ_IDENTIFIER(getter, text) \
    const juce::Identifier& getter() { static const juce::Identifier id (text); return id; }

ZAVOZ_IDENTIFIER (MainDataParameters::getStateType, "Parameters")
ZAVOZ_IDENTIFIER (MainDataParameters::getInterconnectionLayoutId, "InterconnectionLayout")
ZAVOZ_IDENTIFIER (MainDataParameters::getVolumeEnvelopeId, "VolumeEnvelope")
ZAVOZ_IDENTIFIER (MainDataParameters::getLowPassEnvelopeId, "LowPassEnvelope")
ZAVOZ_IDENTIFIER (MainDataParameters::getHighPassEnvelopeId, "HighPassEnvelope")
ZAVOZ_IDENTIFIER (MainDataParameters::getStereoWidthEnvelopeId, "StereoWidthEnvelope")
ZAVOZ_IDENTIFIER (MainDataParameters::getPanEnvelopeId, "PanEnvelope")
ZAVOZ_IDENTIFIER (MainDataParameters::getEarlyReflectionsGainEnvelopeId, "EarlyReflectionsGainEnvelope")
ZAVOZ_IDENTIFIER (MainDataParameters::getBeginPositionId, "BeginPosition")
ZAVOZ_IDENTIFIER (MainDataParameters::getEndPositionId, "EndPosition")
ZAVOZ_IDENTIFIER (MainDataParameters::getPitchId, "Pitch")
ZAVOZ_IDENTIFIER (MainDataParameters::getDecayPerSecondId, "DecayPerSecond")
ZAVOZ_IDENTIFIER (MainDataParameters::getEarlyReflectionsDensityId, "EarlyReflectionsDensity")
ZAVOZ_IDENTIFIER (MainDataParameters::getEarlyReflectionsAnalysisWindowSizeMsId, "EarlyReflectionsAnalysisWindowSizeMs")
ZAVOZ_IDENTIFIER (MainDataParameters::getEarlyReflectionsPeakDistanceMsId, "EarlyReflectionsPeakDistanceMs")
ZAVOZ_IDENTIFIER (MainDataParameters::getEarlyReflectionsRelativeThresholdDBId, "EarlyReflectionsRelativeThresholdDB")
ZAVOZ_IDENTIFIER (MainDataParameters::getModulationTypeId, "ModulationType")
ZAVOZ_IDENTIFIER (MainDataParameters::getModulationDelayMsId, "ModulationDelayMs")
ZAVOZ_IDENTIFIER (MainDataParameters::getModulationRiseId, "ModulationRise")
ZAVOZ_IDENTIFIER (MainDataParameters::getAutoGainId, "AutoGain")
ZAVOZ_IDENTIFIER (MainDataParameters::getAutoGainMethodId, "AutoGainMethod")
ZAVOZ_IDENTIFIER (ImpulseFileAttributes::getStateType, "ImpulseFileAttributes")
ZAVOZ_IDENTIFIER (IRFileBrowserSettings::getStateType, "IRFileBrowserSettings")
ZAVOZ_IDENTIFIER (AudioThumbnailSettings::getStateType, "AudioThumbnailSettings")
ZAVOZ_IDENTIFIER (AudioThumbnailSettings::getLogarithmicId, "Logarithmic")
ZAVOZ_IDENTIFIER (AudioThumbnailSettings::getShowSingleChannelId, "ShowSingleChannel")
ZAVOZ_IDENTIFIER (AudioThumbnailSettings::getLogResolutionId, "LogResolution")

#undef ZAVOZ_IDENTIFIER

//==============================================================================
MainDataParameters::MainDataParameters()
    : Settings (getStateType()),
      routingModes { RoutingMode::monoToMono, RoutingMode::monoToStereo, RoutingMode::monoToStereoLLRR,
                     RoutingMode::stereoInMonoImpulseToStereo, RoutingMode::stereoToStereo,
                     RoutingMode::stereoToStereoLLRR, RoutingMode::trueStereo }
{
    // The routing broadcaster and the five curve broadcasters go into the base's
    // extraStateBroadcasters list; the early-reflections gain broadcaster is added after them, so
    // it ends up seventh.
    for (auto* b : { &changeBroadcaster, &volumeBroadcaster, &lowPassBroadcaster, &highPassBroadcaster,
                     &stereoWidthBroadcaster, &panBroadcaster })
        extraStateBroadcasters.push_back (b);

    // Each default is stored through the real setter, so it goes through storeTree like any later
    // edit and may tell that curve's broadcaster during construction.
    storeDefault (volumeDefault, 1.0, &MainDataParameters::setVolumeEnvelope);
    storeDefault (lowPassDefault, 1.0, &MainDataParameters::setLowPassEnvelope);
    storeDefault (highPassDefault, 0.0, &MainDataParameters::setHighPassEnvelope);
    storeDefault (stereoWidthDefault, 0.5, &MainDataParameters::setStereoWidthEnvelope);
    storeDefault (panDefault, 0.5, &MainDataParameters::setPanEnvelope);

    extraStateBroadcasters.push_back (&earlyReflectionsGainBroadcaster);
    storeDefault (earlyReflectionsGainDefault, 0.5, &MainDataParameters::setEarlyReflectionsGainEnvelope);
}

MainDataParameters::~MainDataParameters() = default;

void MainDataParameters::storeDefault (Envelope& defaultEnvelope, double value,
                                       bool (MainDataParameters::*setter) (juce::ValueTree))
{
    // A flat curve at value over the whole 0..1 span: for pan, the points are (0, 0.5) and (1,
    // 0.5).
    defaultEnvelope.addPoint (0.0, value, true, false);
    defaultEnvelope.addPoint (1.0, value, false, true);
    (this->*setter) (defaultEnvelope.toValueTree());
}

// Returns whether Settings::setTree changed the stored tree and tells the broadcaster only then,
// so storing an equal tree again is silent and returns false.
bool MainDataParameters::storeTree (const juce::Identifier& key, juce::ValueTree tree, juce::ChangeBroadcaster& told)
{
    const bool changed = setTree (key, tree);
    if (changed)
        told.sendChangeMessage();
    return changed;
}

// The routing shares the general changeBroadcaster while each curve has its own, so a listener can
// react to one curve alone.
bool MainDataParameters::setInterconnectionLayout (juce::ValueTree t)       { return storeTree (getInterconnectionLayoutId(), t, changeBroadcaster); }
bool MainDataParameters::setVolumeEnvelope (juce::ValueTree t)              { return storeTree (getVolumeEnvelopeId(), t, volumeBroadcaster); }
bool MainDataParameters::setLowPassEnvelope (juce::ValueTree t)             { return storeTree (getLowPassEnvelopeId(), t, lowPassBroadcaster); }
bool MainDataParameters::setHighPassEnvelope (juce::ValueTree t)            { return storeTree (getHighPassEnvelopeId(), t, highPassBroadcaster); }
bool MainDataParameters::setStereoWidthEnvelope (juce::ValueTree t)         { return storeTree (getStereoWidthEnvelopeId(), t, stereoWidthBroadcaster); }
bool MainDataParameters::setPanEnvelope (juce::ValueTree t)                 { return storeTree (getPanEnvelopeId(), t, panBroadcaster); }
bool MainDataParameters::setEarlyReflectionsGainEnvelope (juce::ValueTree t) { return storeTree (getEarlyReflectionsGainEnvelopeId(), t, earlyReflectionsGainBroadcaster); }

juce::ValueTree MainDataParameters::getInterconnectionLayout() const        { return getTree (getInterconnectionLayoutId()); }
juce::ValueTree MainDataParameters::getVolumeEnvelope() const               { return getTree (getVolumeEnvelopeId()); }
juce::ValueTree MainDataParameters::getLowPassEnvelope() const              { return getTree (getLowPassEnvelopeId()); }
juce::ValueTree MainDataParameters::getHighPassEnvelope() const             { return getTree (getHighPassEnvelopeId()); }
juce::ValueTree MainDataParameters::getStereoWidthEnvelope() const          { return getTree (getStereoWidthEnvelopeId()); }
juce::ValueTree MainDataParameters::getPanEnvelope() const                  { return getTree (getPanEnvelopeId()); }
juce::ValueTree MainDataParameters::getEarlyReflectionsGainEnvelope() const { return getTree (getEarlyReflectionsGainEnvelopeId()); }

ConvChannelMixLayout MainDataParameters::getConvChannelMixLayout() const
{
    // Read under the lock: the stored tree object may be replaced or edited by another thread.
    const juce::ScopedLock sl (getLock());
    // Holding the lock across both the tree fetch and the parse keeps them on one stored tree.
    // JUCE's CriticalSection is re-entrant, so the getter locking the same node inside does not
    // deadlock.
    return readConvChannelMixLayout (getInterconnectionLayout());
}

std::optional<int> MainDataParameters::updateInterconnectionLayout (int numInputs, int numOutputs,
                                                                    const std::function<int()>& numImpulseChannels)
{
    // When chooseRoutingMode gives no value (no mode fits these counts), the stored routing is
    // left untouched.
    const auto mode = chooseRoutingMode (numInputs, numOutputs, numImpulseChannels);
    if (! mode.has_value())
        return std::nullopt;

    // An unchanged layout also gives no value: a second call with the same counts stores an equal
    // tree, setTree reports no change, and the caller posts nothing.
    if (! setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (*mode))))
        return std::nullopt;

    return mode;
}

//==============================================================================
double MainDataParameters::getDouble (juce::Identifier name, double defaultValue) const
{
    const double v = Settings::getDouble (name, defaultValue);
    // std::isfinite rejects NaN and both infinities, so a stored infinite pitch reads as 0.0 and
    // an infinite end position as 1.0.
    return std::isfinite (v) ? v : defaultValue;
}

double MainDataParameters::getPitch() const                                { return getDouble (getPitchId(), 0.0); }
double MainDataParameters::getDecayPerSecond() const                       { return getDouble (getDecayPerSecondId(), 0.0); }
double MainDataParameters::getEarlyReflectionsDensity() const              { return getDouble (getEarlyReflectionsDensityId(), 0.0); }
double MainDataParameters::getEarlyReflectionsPeakDistanceMs() const       { return getDouble (getEarlyReflectionsPeakDistanceMsId(), 2.0); }
double MainDataParameters::getEarlyReflectionsAnalysisWindowSizeMs() const { return getDouble (getEarlyReflectionsAnalysisWindowSizeMsId(), 300.0); }
double MainDataParameters::getModulationRise() const                       { return getDouble (getModulationRiseId(), 3.0); }
double MainDataParameters::getModulationDelayMs() const                    { return getDouble (getModulationDelayMsId(), 250.0); }
double MainDataParameters::getBeginPosition() const                        { return getDouble (getBeginPositionId(), 0.0); }
double MainDataParameters::getEndPosition() const                          { return getDouble (getEndPositionId(), 1.0); }
// Ints and bools go straight to Settings; the finiteness check applies only to doubles.
int MainDataParameters::getModulationType() const                          { return getInt (getModulationTypeId(), 1); }
int MainDataParameters::getAutoGainMethod() const                          { return getInt (getAutoGainMethodId(), 1); }
bool MainDataParameters::getAutoGain() const                               { return getBool (getAutoGainId(), true); }

double MainDataParameters::getEarlyReflectionsRelativeThresholdDB() const
{
    // The clamp runs after the default and the finiteness check. A missing or NaN value gives 36,
    // a stored 0 or -6 gives 0.1, and a stored 12 stays 12.
    return juce::jmax (0.1, getDouble (getEarlyReflectionsRelativeThresholdDBId(), 36.0));
}

juce::Value MainDataParameters::getAutoGainAsValue()
{
    // The lock makes the missing-property check and the write one step against other threads using
    // this node.
    const juce::ScopedLock sl (getLock());
    if (getPropertyAsValue (getAutoGainId()).getValue().isVoid())
        setBool (getAutoGainId(), true);
    // Taken after the write, so the Value the caller binds to already reads true rather than void.
    return getPropertyAsValue (getAutoGainId());
}

//==============================================================================
ImpulseFileAttributes::ImpulseFileAttributes() : Settings (getStateType()) {}

IRFileBrowserSettings::IRFileBrowserSettings() : Settings (getStateType())
{
    // Registered with the base so that a whole applied state tells the browser; no other code here
    // sends on it.
    extraStateBroadcasters.push_back (&browserBroadcaster);
}

// The type is the caller's, so two zoom nodes can live side by side under different names.
ZoomSettings::ZoomSettings (juce::Identifier type) : Settings (type) {}

AudioThumbnailSettings::AudioThumbnailSettings() : Settings (getStateType()) {}
}
