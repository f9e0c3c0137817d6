// Our own description of the VST 2.4 binary interface (extended part): events, time info, pins,
// speaker arrangements and the extended opcodes. Included inside a namespace: no includes here.
#pragma once

#include "aeffect.h"

#ifdef _MSC_VER
 #pragma pack(push, 8)
#endif


//==============================================================================
struct VstEvent
{
    // The first four fields of every event; VstMidiEvent and VstMidiSysexEvent repeat them in the
    // same order.
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    // Sixteen bytes that bring the event to the 32 bytes asserted below.
    char data[16];
};

// Values for the type field of an event.
enum VstEventTypes
{
    kVstMidiType      = 1,
    kVstAudioType     = 2,
    kVstVideoType     = 3,
    kVstParameterType = 4,
    kVstTriggerType   = 5,
    kVstSysExType     = 6
};

/** A block of events; hosts allocate it larger when they send more than two. */
struct VstEvents
{
    // A 4-byte pad follows, so reserved sits at 8 and the pointers at 16, as asserted below;
    // numEvents, not the declared bound, gives how many pointers there are.
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

// Six 32-bit fields plus eight single bytes make 32 bytes, the same size as VstEvent.
struct VstMidiEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

enum VstMidiEventFlags { kVstMidiEventIsRealtime = 1 << 0 };

struct VstMidiSysexEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    // dumpBytes ends at 20, so 4 bytes of padding put resvd1 at 24 and sysexDump at the asserted
    // offset 32.
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

//==============================================================================
struct VstTimeInfo
{
    // Eight doubles fill bytes 0 to 63, so timeSigNumerator starts at 64 and six 32-bit fields end
    // the struct at 88.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    // Holds the VstTimeInfoFlags bits below.
    VstInt32 flags;
};

enum VstTimeInfoFlags
{
    kVstTransportChanged     = 1,
    kVstTransportPlaying     = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording   = 1 << 3,
    // Bits 4 and 5 have no name here, so the automation bits start at 1 << 6.
    kVstAutomationWriting    = 1 << 6,
    kVstAutomationReading    = 1 << 7,
    kVstNanosValid           = 1 << 8,
    kVstPpqPosValid          = 1 << 9,
    kVstTempoValid           = 1 << 10,
    kVstBarsValid            = 1 << 11,
    kVstCyclePosValid        = 1 << 12,
    kVstTimeSigValid         = 1 << 13,
    kVstSmpteValid           = 1 << 14,
    kVstClockValid           = 1 << 15
};

enum VstSmpteFrameRate
{
    kVstSmpte24fps    = 0,
    kVstSmpte25fps    = 1,
    kVstSmpte2997fps  = 2,
    kVstSmpte30fps    = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps   = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    // Values 8 and 9 have no name; the list resumes at 10.
    kVstSmpte239fps   = 10,
    kVstSmpte249fps   = 11,
    kVstSmpte599fps   = 12,
    kVstSmpte60fps    = 13
};

//==============================================================================
enum AudioMasterOpcodesX
{
    // audioMasterPinConnected is 4, so this is 6, value 5 is skipped, and each following opcode
    // counts up by one: audioMasterGetTime is 7 and the last one is 49.
    audioMasterWantMidi = audioMasterPinConnected + 2,
    audioMasterGetTime,
    audioMasterProcessEvents,
    audioMasterSetTime,
    audioMasterTempoAt,
    audioMasterGetNumAutomatableParameters,
    audioMasterGetParameterQuantization,
    audioMasterIOChanged,
    audioMasterNeedIdle,
    audioMasterSizeWindow,
    audioMasterGetSampleRate,
    audioMasterGetBlockSize,
    audioMasterGetInputLatency,
    audioMasterGetOutputLatency,
    audioMasterGetPreviousPlug,
    audioMasterGetNextPlug,
    audioMasterWillReplaceOrAccumulate,
    audioMasterGetCurrentProcessLevel,
    audioMasterGetAutomationState,
    audioMasterOfflineStart,
    audioMasterOfflineRead,
    audioMasterOfflineWrite,
    audioMasterOfflineGetCurrentPass,
    audioMasterOfflineGetCurrentMetaPass,
    audioMasterSetOutputSampleRate,
    audioMasterGetOutputSpeakerArrangement,
    audioMasterGetVendorString,
    audioMasterGetProductString,
    audioMasterGetVendorVersion,
    audioMasterVendorSpecific,
    audioMasterSetIcon,
    audioMasterCanDo,
    audioMasterGetLanguage,
    audioMasterOpenWindow,
    audioMasterCloseWindow,
    audioMasterGetDirectory,
    audioMasterUpdateDisplay,
    audioMasterBeginEdit,
    audioMasterEndEdit,
    audioMasterOpenFileSelector,
    audioMasterCloseFileSelector,
    audioMasterEditFile,
    audioMasterGetChunkFile,
    audioMasterGetInputSpeakerArrangement
};

enum AEffectXOpcodes
{
    // effNumOpcodes is 25, so this list runs from 25 to 79; each value depends on its position, so
    // inserting or reordering a line shifts every later opcode.
    effProcessEvents = effNumOpcodes,
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,
    effSetEditKnobMode,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,
    effShellGetNextPlugin,
    effStartProcess,
    effStopProcess,
    effSetTotalSampleToProcess,
    effSetPanLaw,
    effBeginLoadBank,
    effBeginLoadProgram,
    effSetProcessPrecision,
    effGetNumMidiInputChannels,
    effGetNumMidiOutputChannels
};

enum VstProcessPrecision
{
    // Both precision values follow from the explicit 0.
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64
};

enum VstAutomationStates
{
    // The values run from 0 to 4 in the order listed.
    kVstAutomationUnsupported = 0,
    kVstAutomationOff,
    kVstAutomationRead,
    kVstAutomationWrite,
    kVstAutomationReadWrite
};

enum VstProcessLevels
{
    // The values run from 0 to 4 in the order listed.
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser,
    kVstProcessLevelRealtime,
    kVstProcessLevelPrefetch,
    kVstProcessLevelOffline
};

enum VstHostLanguage
{
    // Counting starts at 1, so kVstLangJapanese is 6.
    kVstLangEnglish = 1,
    kVstLangGerman,
    kVstLangFrench,
    kVstLangItalian,
    kVstLangSpanish,
    kVstLangJapanese
};

//==============================================================================
enum Vst2StringConstants
{
    // These lengths size the char arrays below and are counted in their asserted sizes; changing
    // one breaks those asserts.
    kVstMaxNameLen       = 64,
    kVstMaxLabelLen      = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen   = 100
};

struct VstPinProperties
{
    // label fills bytes 0 to 63, flags and arrangementType follow, so shortLabel starts at 72 and
    // future ends the struct at 128.
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstPinPropertiesFlags
{
    // Bits for the flags field of VstPinProperties.
    kVstPinIsActive   = 1 << 0,
    kVstPinIsStereo   = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
    // With kPlugCategUnknown at 0, this is 12, the number of categories before it.
    kPlugCategMaxCount
};

//==============================================================================
struct VstSpeakerProperties
{
    // Four floats take 16 bytes and name 64 more, so type sits at 80, and future ends the struct
    // at 112.
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    VstInt32 type;
    char future[28];
};

/** Hosts allocate this with more than eight speakers when they need them. */
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    // A 4-byte type and a 4-byte count put the array at 8; eight speakers of 112 bytes give 904.
    VstSpeakerProperties speakers[8];
};

enum VstSpeakerType
{
    // Listed first, yet it does not set the values that follow: kSpeakerM restarts the count at 0.
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0,
    kSpeakerL,
    kSpeakerR,
    kSpeakerC,
    kSpeakerLfe,
    kSpeakerLs,
    kSpeakerRs,
    kSpeakerLc,
    kSpeakerRc,
    kSpeakerS,
    // An alias of kSpeakerS, which is 9, so kSpeakerSl counts on from it as 10 and kSpeakerLfe2
    // ends at 19.
    kSpeakerCs = kSpeakerS,
    kSpeakerSl,
    kSpeakerSr,
    kSpeakerTm,
    kSpeakerTfl,
    kSpeakerTfc,
    kSpeakerTfr,
    kSpeakerTrl,
    kSpeakerTrc,
    kSpeakerTrr,
    kSpeakerLfe2
};

enum VstSpeakerArrangementType
{
    // The two negative values lie outside the count: kNumSpeakerArr is 29, the number of
    // arrangements from kSpeakerArrMono on.
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo,
    kSpeakerArrStereoSurround,
    kSpeakerArrStereoCenter,
    kSpeakerArrStereoSide,
    kSpeakerArrStereoCLfe,
    kSpeakerArr30Cine,
    kSpeakerArr30Music,
    kSpeakerArr31Cine,
    kSpeakerArr31Music,
    kSpeakerArr40Cine,
    kSpeakerArr40Music,
    kSpeakerArr41Cine,
    kSpeakerArr41Music,
    kSpeakerArr50,
    kSpeakerArr51,
    kSpeakerArr60Cine,
    kSpeakerArr60Music,
    kSpeakerArr61Cine,
    kSpeakerArr61Music,
    kSpeakerArr70Cine,
    kSpeakerArr70Music,
    kSpeakerArr71Cine,
    kSpeakerArr71Music,
    kSpeakerArr80Cine,
    kSpeakerArr80Music,
    kSpeakerArr81Cine,
    kSpeakerArr81Music,
    kSpeakerArr102,
    kNumSpeakerArr
};

//==============================================================================
// Layouts hosts rely on (64-bit).
static_assert (sizeof (VstIntPtr) == sizeof (void*), "VstIntPtr must be pointer-sized");
// 192 follows from natural alignment: 4 bytes of padding after magic and again after flags, and
// future running from 136 to 192.
static_assert (sizeof (AEffect) == 192, "AEffect layout");
static_assert (sizeof (ERect) == 8, "ERect layout");
static_assert (sizeof (VstEvent) == 32, "VstEvent layout");
static_assert (sizeof (VstEvents) == 32, "VstEvents layout");
static_assert (sizeof (VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert (sizeof (VstMidiSysexEvent) == 48, "VstMidiSysexEvent layout");
static_assert (sizeof (VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert (sizeof (VstPinProperties) == 128, "VstPinProperties layout");
static_assert (sizeof (VstSpeakerProperties) == 112, "VstSpeakerProperties layout");
static_assert (sizeof (VstSpeakerArrangement) == 904, "VstSpeakerArrangement layout");
#if defined (__GNUC__) || defined (__clang__)
// Offsets are checked only where __builtin_offsetof exists; other compilers check only the sizes
// above.
static_assert (__builtin_offsetof (AEffect, flags) == 56, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, initialDelay) == 80, "AEffect layout");
// After resvd1 and resvd2 at 64 and 72, the four 32-bit fields and ioRatio fill 80 to 95, so
// object lands at 96.
static_assert (__builtin_offsetof (AEffect, object) == 96, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, uniqueID) == 112, "AEffect layout");
// uniqueID and version take 112 to 119, so processReplacing starts at 120 and
// processDoubleReplacing at 128.
static_assert (__builtin_offsetof (AEffect, processReplacing) == 120, "AEffect layout");
static_assert (__builtin_offsetof (VstEvents, events) == 16, "VstEvents layout");
static_assert (__builtin_offsetof (VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo layout");
static_assert (__builtin_offsetof (VstPinProperties, shortLabel) == 72, "VstPinProperties layout");
static_assert (__builtin_offsetof (VstSpeakerProperties, type) == 80, "VstSpeakerProperties layout");
static_assert (__builtin_offsetof (VstSpeakerArrangement, speakers) == 8, "VstSpeakerArrangement layout");
static_assert (__builtin_offsetof (VstMidiSysexEvent, sysexDump) == 32, "VstMidiSysexEvent layout");
#endif

#ifdef _MSC_VER
 #pragma pack(pop)
#endif
