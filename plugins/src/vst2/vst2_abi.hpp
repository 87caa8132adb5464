/*
 * Fixes the binary contract for calls in both directions between host and plug-in. The host passes
 * an audioMasterCallback to the entry function and gets back an AEffect, whose function pointers
 * it then calls; the plug-in calls the host through that callback. The dispatcher and the callback
 * share one signature, and the opcode decides what index, value, ptr and opt mean. Plug-ins
 * already built rely on the field order, types and numbers, so none of them can be rearranged or
 * renumbered.
 */
#pragma once
/** The C interface between a VST2 plug-in and its host, declared here from
    the published 2.4 interface: only the records, opcodes and constants this
    host and its test plug-ins use. Layouts must agree with plug-ins built
    against any other declaration of the same interface, hence the offset
    checks at the end; the packaged plug-ins the tests load prove them.  [any] */

#include <cstddef>
#include <cstdint>

extern "C" {

// Named first because the function types below take a pointer to it before its fields are known.
struct AEffect;

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sample_frames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sample_frames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

/** The entry function a library exports as "VSTPluginMain" (or "main"). */
using Vst2EntryProc = AEffect* (*)(audioMasterCallback host);

// The letters' codes from the high byte down: 0x56 V, 0x73 s, 0x74 t, 0x50 P. In little-endian
// memory the bytes lie the other way round.
inline constexpr VstInt32 kEffectMagic = 0x56737450;  // 'VstP'

// Some gaps come from alignment: magic ends at 4 and dispatcher starts at 8, flags ends at 60 and
// resvd1 starts at 64. The compiler adds this padding by itself as long as pointers take eight
// bytes, which the checks at the end demand.
struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // the old accumulating process
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Fills the record up: it starts at 136, and its 56 bytes give the 192 checked below.
    char future[56];
};

// AEffect flags
inline constexpr VstInt32 effFlagsHasEditor = 1 << 0;
// Each flag is one bit, to be tested with &: a synth with an editor has at least 256 + 1 = 257.
inline constexpr VstInt32 effFlagsCanReplacing = 1 << 4;
inline constexpr VstInt32 effFlagsProgramChunks = 1 << 5;
inline constexpr VstInt32 effFlagsIsSynth = 1 << 8;

// Dispatcher opcodes (host to plug-in)
inline constexpr VstInt32 effOpen = 0;
// The plug-in sees the value, not the place in the list, so the gaps in the numbering must stay.
inline constexpr VstInt32 effClose = 1;
inline constexpr VstInt32 effSetProgram = 2;
inline constexpr VstInt32 effGetProgram = 3;
inline constexpr VstInt32 effGetParamLabel = 6;
inline constexpr VstInt32 effGetParamDisplay = 7;
inline constexpr VstInt32 effGetParamName = 8;
inline constexpr VstInt32 effSetSampleRate = 10;
inline constexpr VstInt32 effSetBlockSize = 11;
inline constexpr VstInt32 effMainsChanged = 12;
inline constexpr VstInt32 effEditGetRect = 13;
inline constexpr VstInt32 effEditOpen = 14;
inline constexpr VstInt32 effEditClose = 15;
inline constexpr VstInt32 effEditIdle = 19;
inline constexpr VstInt32 effGetChunk = 23;
inline constexpr VstInt32 effSetChunk = 24;
inline constexpr VstInt32 effProcessEvents = 25;
inline constexpr VstInt32 effGetPlugCategory = 35;
inline constexpr VstInt32 effGetEffectName = 45;
inline constexpr VstInt32 effGetVendorString = 47;
inline constexpr VstInt32 effGetProductString = 48;
inline constexpr VstInt32 effGetVendorVersion = 49;
inline constexpr VstInt32 effShellGetNextPlugin = 70;
inline constexpr VstInt32 effStartProcess = 71;
inline constexpr VstInt32 effStopProcess = 72;
inline constexpr VstInt32 effSetProcessPrecision = 77;

// Host callback opcodes (plug-in to host)
inline constexpr VstInt32 audioMasterAutomate = 0;
// A numbering of its own: 6 is audioMasterWantMidi here but effGetParamLabel in the list above, so
// the two must not be mixed.
inline constexpr VstInt32 audioMasterVersion = 1;
inline constexpr VstInt32 audioMasterCurrentId = 2;
inline constexpr VstInt32 audioMasterWantMidi = 6;
inline constexpr VstInt32 audioMasterGetTime = 7;
inline constexpr VstInt32 audioMasterIOChanged = 13;
inline constexpr VstInt32 audioMasterNeedIdle = 14;
inline constexpr VstInt32 audioMasterSizeWindow = 15;
inline constexpr VstInt32 audioMasterGetSampleRate = 16;
inline constexpr VstInt32 audioMasterGetBlockSize = 17;
inline constexpr VstInt32 audioMasterGetCurrentProcessLevel = 23;
inline constexpr VstInt32 audioMasterGetAutomationState = 24;
inline constexpr VstInt32 audioMasterGetVendorString = 32;
inline constexpr VstInt32 audioMasterGetProductString = 33;
inline constexpr VstInt32 audioMasterGetVendorVersion = 34;
inline constexpr VstInt32 audioMasterCanDo = 37;
inline constexpr VstInt32 audioMasterGetLanguage = 38;
inline constexpr VstInt32 audioMasterUpdateDisplay = 42;
inline constexpr VstInt32 audioMasterBeginEdit = 43;
inline constexpr VstInt32 audioMasterEndEdit = 44;

// Process levels
inline constexpr VstInt32 kVstProcessLevelUser = 1;
inline constexpr VstInt32 kVstProcessLevelRealtime = 2;
inline constexpr VstInt32 kVstProcessLevelOffline = 4;

// Plug-in categories
inline constexpr VstInt32 kPlugCategUnknown = 0;
// Plain numbers, not bits: 3 is a category of its own, not 1 and 2 together.
inline constexpr VstInt32 kPlugCategEffect = 1;
inline constexpr VstInt32 kPlugCategSynth = 2;
inline constexpr VstInt32 kPlugCategAnalysis = 3;
inline constexpr VstInt32 kPlugCategMastering = 4;
inline constexpr VstInt32 kPlugCategSpacializer = 5;
inline constexpr VstInt32 kPlugCategRoomFx = 6;
inline constexpr VstInt32 kPlugCategSurroundFx = 7;
inline constexpr VstInt32 kPlugCategRestoration = 8;
inline constexpr VstInt32 kPlugCategOfflineProcess = 9;
inline constexpr VstInt32 kPlugCategShell = 10;
inline constexpr VstInt32 kPlugCategGenerator = 11;

inline constexpr VstInt32 kVstProcessPrecision32 = 0;
inline constexpr VstInt32 kVstLangEnglish = 1;

// Eight doubles fill 0 to 64 and six 32-bit fields fill 64 to 88, so there is no padding.
struct VstTimeInfo {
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
    // Tells by bits which of the fields are valid, besides the transport state: playing with a
    // valid tempo is 2 + 1024 = 1026.
    VstInt32 flags;
};

// VstTimeInfo flags
inline constexpr VstInt32 kVstTransportChanged = 1;
inline constexpr VstInt32 kVstTransportPlaying = 1 << 1;
inline constexpr VstInt32 kVstPpqPosValid = 1 << 9;
inline constexpr VstInt32 kVstTempoValid = 1 << 10;
inline constexpr VstInt32 kVstBarsValid = 1 << 11;
inline constexpr VstInt32 kVstTimeSigValid = 1 << 13;

inline constexpr VstInt32 kVstMidiType = 1;

// The general form of an event: the first 16 bytes are laid out as in VstMidiEvent, and type tells
// which record it is.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

// As large as VstEvent and alike in its first four fields, so a pointer to it can stand in an
// event list by a cast, with type set to kVstMidiType.
struct VstMidiEvent {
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

// Holds edges, not sizes: left 10 and right 410 make a width of 400.
struct ERect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

} // extern "C"

/** The event list as plug-ins read it: a count, a reserved word, then the
    pointers. The interface declares room for two; a host gives as many as
    it fills, laid out the same way. */
template <std::size_t Room>
struct VstEventsOf {
    VstInt32 numEvents;
    VstIntPtr reserved;
    // The pointers start at 16 whatever Room is, so code that reads VstEvents can also read a
    // longer list: VstEventsOf<256> takes 16 + 256 * 8 = 2064 bytes. The events themselves lie
    // elsewhere and must stay alive while the list is in use.
    VstEvent* events[Room];
};
using VstEvents = VstEventsOf<2>;

// With four-byte pointers the offsets below would not hold.
static_assert(sizeof(void*) == 8, "the VST2 layer is declared for 64-bit plug-ins");
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
// 64 plus five fields of four bytes.
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(ERect) == 8);
