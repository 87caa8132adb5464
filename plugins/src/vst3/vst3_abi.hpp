/*
 * Gives the host the types through which it calls a VST3 module and is called back by it. The
 * module's factory makes objects from a class id and an interface id, and queryInterface leads
 * from one interface of an object to another by the ids in iid. The component and audio processor
 * are set up first; after that a ProcessData record brings buffers, parameter changes, events and
 * time together for a block. Method order, field order and field widths are part of the binary
 * contract, so moving one breaks calls at run time unless an assertion catches it.
 */
#pragma once
/** Our own description of the VST3 binary interface as a Linux host sees
    it: result codes, interface ids, the interfaces as C++ classes (the
    compiler lays out one table per interface: queryInterface, addRef,
    release, then the methods in the standard's order), and the plain
    records that cross them. Written from the published standard; the sizes
    and offsets the standard fixes are checked below.

    Reference parameters of the standard are pointers here: the same bits,
    and a host object can tell a missing argument.  [any] */

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvella::plugins::vst3 {

using tresult = std::int32_t;
using TBool = std::uint8_t;
using char16 = char16_t;
using String128 = char16[128];
using ParamID = std::uint32_t;
using ParamValue = double;
using SpeakerArrangement = std::uint64_t;
using FIDString = const char*;
using TUIDPtr = const char*;  // a 16-byte interface or class id

// Success is 0 and kResultFalse is 1, so a result must be compared with kResultOk or kResultTrue
// and not used as a condition. Failures lie on both sides of zero, so a test for greater than 0
// would miss kNoInterface.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kNoInterface = -1;

/** A 16-byte id in the byte order of platforms without COM layout: each of
    the four 32-bit words most significant byte first. */
struct Uid {
    std::array<std::uint8_t, 16> bytes {};

    // The shifts run 24, 16, 8, 0, so the word 0x22888DDB is stored as 22, 88, 8D, DB whatever the
    // byte order of the machine. For w = 1 and k = 2 the byte goes to index 6.
    static constexpr Uid of(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Uid uid;
        const std::uint32_t words[4] = { a, b, c, d };
        for (int w = 0; w < 4; ++w)
            for (int k = 0; k < 4; ++k)
                uid.bytes[static_cast<std::size_t>(w * 4 + k)] =
                    static_cast<std::uint8_t>(words[w] >> (24 - 8 * k));
        return uid;
    }
    // These are 16 raw bytes, which may include zeros and have no terminator, so string functions
    // must not be used on them. The pointer lasts as long as the Uid.
    const char* data() const noexcept { return reinterpret_cast<const char*>(bytes.data()); }
    // A null id matches nothing; otherwise 16 bytes are read, so the argument must point to that
    // many.
    bool matches(const void* other) const noexcept {
        return other != nullptr && std::memcmp(bytes.data(), other, 16) == 0;
    }
    friend bool operator==(const Uid&, const Uid&) = default;
};

namespace iid {
// The ids must agree with the plug-in's to the last bit. A wrong digit still compiles and shows up
// as queryInterface finding no such interface.
inline constexpr Uid FUnknown = Uid::of(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid IPluginBase = Uid::of(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid IPluginFactory = Uid::of(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid IPluginFactory2 = Uid::of(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid IComponent = Uid::of(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid IAudioProcessor = Uid::of(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid IEditController = Uid::of(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid IComponentHandler = Uid::of(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr Uid IConnectionPoint = Uid::of(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr Uid IMessage = Uid::of(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
inline constexpr Uid IAttributeList = Uid::of(0x1E5F0AEB, 0xCC7F4533, 0xA2540111, 0x41B5A33A);
inline constexpr Uid IHostApplication = Uid::of(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
inline constexpr Uid IBStream = Uid::of(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid ISizeableStream = Uid::of(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
inline constexpr Uid IParameterChanges = Uid::of(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid IParamValueQueue = Uid::of(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid IEventList = Uid::of(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
inline constexpr Uid IMidiMapping = Uid::of(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr Uid IPlugView = Uid::of(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr Uid IPlugFrame = Uid::of(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
inline constexpr Uid IRunLoop = Uid::of(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
inline constexpr Uid IEventHandler = Uid::of(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr Uid ITimerHandler = Uid::of(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
} // namespace iid

// ---- records ----------------------------------------------------------------

enum MediaType : std::int32_t { kAudio = 0, kEvent = 1 };
// The fixed 32-bit base matters where a record stores the enum itself, as BusInfo does with three
// of them.
enum BusDirection : std::int32_t { kInput = 0, kOutput = 1 };
enum BusType : std::int32_t { kMain = 0, kAux = 1 };
enum SymbolicSampleSize : std::int32_t { kSample32 = 0, kSample64 = 1 };
enum ProcessMode : std::int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum IBSeekMode : std::int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

// One bit stands for one speaker, so the two bits of 0x3 make two channels.
inline constexpr SpeakerArrangement kStereo = 0x3;

// Bits of ParameterInfo::flags, to be tested with a mask: a parameter that is both read-only and
// hidden has 2 + 16 = 18 set among others.
inline constexpr std::int32_t kIsReadOnly = 1 << 1;
inline constexpr std::int32_t kIsHidden = 1 << 4;

namespace context {
// Bits of ProcessContext::state. The valid bits tell the plug-in which fields it may read, so
// filling in tempo without kTempoValid has no dependable effect.
inline constexpr std::uint32_t kPlaying = 1 << 1;
inline constexpr std::uint32_t kProjectTimeMusicValid = 1 << 9;
inline constexpr std::uint32_t kTempoValid = 1 << 10;
inline constexpr std::uint32_t kBarPositionValid = 1 << 11;
inline constexpr std::uint32_t kTimeSigValid = 1 << 13;
} // namespace context

namespace restart {
// Bits for IComponentHandler::restartComponent, which may arrive together: 12 means that parameter
// values and latency have both changed. Test them one by one, not with a switch.
inline constexpr std::int32_t kReloadComponent = 1 << 0;
inline constexpr std::int32_t kIoChanged = 1 << 1;
inline constexpr std::int32_t kParamValuesChanged = 1 << 2;
inline constexpr std::int32_t kLatencyChanged = 1 << 3;
} // namespace restart

// The text arrays have a fixed size, so reading should stop at the array's end even if no
// terminator turns up. The sizes add up to 64 + 256 + 128 + 4 = 452.
struct PFactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    std::int32_t flags;
};

struct PClassInfo {
    // Binary id, not text, even though it is declared as char.
    char cid[16];
    std::int32_t cardinality;
    char category[32];
    char name[64];
};

// Repeats the fields of PClassInfo in the same order and then goes on from byte 116: 4 + 128 + 3 *
// 64 more bytes make 440.
struct PClassInfo2 {
    char cid[16];
    std::int32_t cardinality;
    char category[32];
    char name[64];
    std::uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// The name takes 128 two-byte units, so busType falls at 12 + 256 = 268.
struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    std::int32_t channelCount;
    String128 name;
    BusType busType;
    std::uint32_t flags;
};

struct RoutingInfo {
    MediaType mediaType;
    std::int32_t busIndex;
    std::int32_t channel;
};

// Three 256-byte strings after the id put stepCount at 772 and the default value at 776, which is
// already a multiple of 8, so no padding is needed.
struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts the steps between values, not the values: 0 means continuous, and 3 gives four
    // values, at 0, 1/3, 2/3 and 1.
    std::int32_t stepCount;
    ParamValue defaultNormalizedValue;
    std::int32_t unitId;
    std::int32_t flags;
};

// Four bytes of padding follow the three integers and bring sampleRate to 16. maxSamplesPerBlock
// is a ceiling for the numSamples of later blocks.
struct ProcessSetup {
    std::int32_t processMode;
    std::int32_t symbolicSampleSize;
    std::int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    std::int32_t numChannels;
    // One bit per channel, lowest first: 3 marks both channels of a stereo bus as silent.
    std::uint64_t silenceFlags;
    // The union does not record which member is in use; symbolicSampleSize in ProcessData decides
    // it.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

struct Chord {
    std::uint8_t keyNote;
    std::uint8_t rootNote;
    std::int16_t chordMask;
};

struct FrameRate {
    std::uint32_t framesPerSecond;
    std::uint32_t flags;
};

// state comes first and says which of the later fields hold something. The record ends at byte 108
// and is padded to 112 for its 8-byte members.
struct ProcessContext {
    std::uint32_t state;
    double sampleRate;
    std::int64_t projectTimeSamples;
    std::int64_t systemTime;
    std::int64_t continousTimeSamples;
    double projectTimeMusic;
    // Start of the current bar in quarter notes, as projectTimeMusic is: in 4/4 from zero, a
    // position of 5.5 has its bar start at 4.
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    Chord chord;
    std::int32_t smpteOffsetSubframes;
    FrameRate frameRate;
    std::int32_t samplesToNextClock;
};

struct NoteOnEvent {
    std::int16_t channel;
    std::int16_t pitch;
    float tuning;
    float velocity;
    std::int32_t length;
    std::int32_t noteId;
};

// The order differs from NoteOnEvent: velocity is at byte 4 here, where a note-on keeps its
// tuning. Reading the wrong member of the event would mix the two up.
struct NoteOffEvent {
    std::int16_t channel;
    std::int16_t pitch;
    float velocity;
    std::int32_t noteId;
    float tuning;
};

// type tells which member of the union is filled, so it must be checked before noteOn or noteOff
// is read.
struct Event {
    enum Type : std::uint16_t { kNoteOnEvent = 0, kNoteOffEvent = 1 };
    enum Flags : std::uint16_t { kIsLive = 1 };
    std::int32_t busIndex;
    std::int32_t sampleOffset;
    double ppqPosition;
    std::uint16_t flags;
    std::uint16_t type;
    // The pointer member raises the alignment to 8. Without it the union would start at byte 20;
    // the record would still be 48 bytes long, but noteOn would no longer be at 24.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        std::uint8_t room[24];
        void* align_as_pointer;  // the standard's larger kinds hold pointers
    };
};

// Holds edges, not a size: the width is right - left and the height bottom - top.
struct ViewRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Declared ahead because the record and methods below use pointers to these classes before their
// definitions.
class IBStream;
class IParameterChanges;
class IEventList;
class IComponentHandler;
class IPlugView;
class IPlugFrame;
class IMessage;
class IAttributeList;

// Five integers and four bytes of padding put the first pointer at 24, and seven 8-byte pointers
// bring the size to 80.
struct ProcessData {
    std::int32_t processMode;
    std::int32_t symbolicSampleSize;
    std::int32_t numSamples;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// The checks hold for 8-byte pointers, so a 32-bit build stops here. Offsets are checked as well
// as sizes because two swapped fields of equal width leave the size unchanged.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268);
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, processContext) == 72);
static_assert(offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104 && sizeof(ProcessContext) == 112);
static_assert(sizeof(Event) == 48 && offsetof(Event, flags) == 16 && offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == 24);
static_assert(sizeof(ViewRect) == 16);

// ---- interfaces ---------------------------------------------------------------
// Destructors are protected and not virtual: objects go through release(),
// and a virtual destructor would add table entries the standard lacks.

class FUnknown {
public:
    // On success the object written to obj carries a reference for the caller, who must release
    // it.
    virtual tresult queryInterface(TUIDPtr iid, void** obj) = 0;
    virtual std::uint32_t addRef() = 0;
    // May destroy the object, so the pointer must not be used once the caller has given up its
    // last reference.
    virtual std::uint32_t release() = 0;

protected:
    ~FUnknown() = default;
};

// initialize comes before other use of the object, and terminate before its last release.
class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

protected:
    ~IPluginBase() = default;
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    // Sets the bound for the class index: with a count of 3, indices 0 to 2 are valid.
    virtual std::int32_t countClasses() = 0;
    virtual tresult getClassInfo(std::int32_t index, PClassInfo* info) = 0;
    // Both ids are raw 16-byte values despite the string type; cid comes from the class record and
    // iid from a Uid.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;

protected:
    ~IPluginFactory() = default;
};

// Extends the older factory's table by one entry at its end. It must be obtained through
// queryInterface, as calling that entry on a plain IPluginFactory would run off its table.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(std::int32_t index, PClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};

class IComponent : public IPluginBase {
public:
    // Writes 16 bytes with no size passed, so classId must have that much room.
    virtual tresult getControllerClassId(char* classId) = 0;
    virtual tresult setIoMode(std::int32_t mode) = 0;
    virtual std::int32_t getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, std::int32_t index, BusInfo* bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo* in, RoutingInfo* out) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, std::int32_t index, TBool state) = 0;
    // Buses and processing are set up while the component is inactive; switching it on here comes
    // before setProcessing and process.
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

protected:
    ~IComponent() = default;
};

class IAudioProcessor : public FUnknown {
public:
    // numIns and numOuts are the lengths of the two arrays, one arrangement per bus and not per
    // channel.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, std::int32_t numIns,
                                       SpeakerArrangement* outputs, std::int32_t numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, std::int32_t index, SpeakerArrangement* arr) = 0;
    virtual tresult canProcessSampleSize(std::int32_t symbolicSampleSize) = 0;
    // The answer can change while the plug-in is loaded; kLatencyChanged is the sign to ask again.
    virtual std::uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup* setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData* data) = 0;
    virtual std::uint32_t getTailSamples() = 0;

protected:
    ~IAudioProcessor() = default;
};

class IEditController : public IPluginBase {
public:
    // Takes the state written by the component, so that the controller can show the same values.
    // Its own state travels separately through setState and getState.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual std::int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(std::int32_t index, ParameterInfo* info) = 0;
    // No length is passed: the caller must supply a String128, room for 128 units.
    virtual tresult getParamStringByValue(ParamID id, ParamValue value, char16* string) = 0;
    virtual tresult getParamValueByString(ParamID id, char16* string, ParamValue* value) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue value) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue value) = 0;
    // Normalized values run from 0 to 1; plain values have to go through plainParamToNormalized
    // first.
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // Returns null if there is no such view; otherwise the caller owns a reference and must
    // release it.
    virtual IPlugView* createView(FIDString name) = 0;

protected:
    ~IEditController() = default;
};

// Implemented by the host and called by the plug-in. An edit is bracketed: beginEdit, one or more
// performEdit calls with normalized values, then endEdit for the same id.
class IComponentHandler : public FUnknown {
public:
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue value) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(std::int32_t flags) = 0;

protected:
    ~IComponentHandler() = default;
};

// Links component and controller so they can exchange messages. Both sides are connected to each
// other, and both should be disconnected before the objects are released.
class IConnectionPoint : public FUnknown {
public:
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IAttributeList : public FUnknown {
public:
    virtual tresult setInt(const char* id, std::int64_t value) = 0;
    virtual tresult getInt(const char* id, std::int64_t* value) = 0;
    virtual tresult setFloat(const char* id, double value) = 0;
    virtual tresult getFloat(const char* id, double* value) = 0;
    virtual tresult setString(const char* id, const char16* string) = 0;
    // The size is in bytes, not characters: a String128 is passed as 256.
    virtual tresult getString(const char* id, char16* string, std::uint32_t sizeInBytes) = 0;
    virtual tresult setBinary(const char* id, const void* data, std::uint32_t sizeInBytes) = 0;
    // Unlike getString this fills no buffer; it hands out a pointer to bytes that belong to the
    // list.
    virtual tresult getBinary(const char* id, const void** data, std::uint32_t* sizeInBytes) = 0;

protected:
    ~IAttributeList() = default;
};

class IMessage : public FUnknown {
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;

protected:
    ~IMessage() = default;
};

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(char16* name) = 0;
    // Lets the plug-in ask the host for objects such as an IMessage to send through a connection
    // point.
    virtual tresult createInstance(TUIDPtr cid, TUIDPtr iid, void** obj) = 0;

protected:
    ~IHostApplication() = default;
};

class IBStream : public FUnknown {
public:
    // Near the end of a stream fewer bytes than asked for may arrive, so numBytesRead tells the
    // true amount. The caller may pass null for it.
    virtual tresult read(void* buffer, std::int32_t numBytes, std::int32_t* numBytesRead) = 0;
    virtual tresult write(void* buffer, std::int32_t numBytes, std::int32_t* numBytesWritten) = 0;
    // mode takes an IBSeekMode: -4 from kIBSeekEnd in a stream of 100 bytes goes to 96.
    virtual tresult seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) = 0;
    virtual tresult tell(std::int64_t* pos) = 0;

protected:
    ~IBStream() = default;
};

// Not derived from IBStream, so a stream that supports it must be asked through queryInterface.
class ISizeableStream : public FUnknown {
public:
    virtual tresult getStreamSize(std::int64_t* size) = 0;
    virtual tresult setStreamSize(std::int64_t size) = 0;

protected:
    ~ISizeableStream() = default;
};

// Holds the changes of one parameter within one block, as points ordered by sample offset. The
// offsets count from the start of the block.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual std::int32_t getPointCount() = 0;
    virtual tresult getPoint(std::int32_t index, std::int32_t* sampleOffset, ParamValue* value) = 0;
    virtual tresult addPoint(std::int32_t sampleOffset, ParamValue value, std::int32_t* index) = 0;

protected:
    ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
public:
    virtual std::int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(std::int32_t index) = 0;
    // Returns the queue to which points for this parameter are added and writes its position to
    // index. The id is a pointer, so the caller needs a variable to hold it.
    virtual IParamValueQueue* addParameterData(const ParamID* id, std::int32_t* index) = 0;

protected:
    ~IParameterChanges() = default;
};

class IEventList : public FUnknown {
public:
    virtual std::int32_t getEventCount() = 0;
    // Copies into the caller's record, which therefore needs the full 48 bytes of Event.
    virtual tresult getEvent(std::int32_t index, Event* e) = 0;
    virtual tresult addEvent(Event* e) = 0;

protected:
    ~IEventList() = default;
};

class IMidiMapping : public FUnknown {
public:
    // The id counts just when the result is kResultTrue. The controller number is 16 bits wide
    // because the standard also gives numbers from 128 up to aftertouch and pitch bend.
    virtual tresult getMidiControllerAssignment(std::int32_t busIndex, std::int16_t channel,
                                                std::int16_t midiControllerNumber, ParamID* id) = 0;

protected:
    ~IMidiMapping() = default;
};

// The usual course is to check the platform type, set the frame and attach; removed must come
// before the parent window goes away.
class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // With X11 the parent argument carries the window id itself, not an address to follow.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, std::int16_t keyCode, std::int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, std::int16_t keyCode, std::int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    // Yes is kResultTrue, which is 0, so using the result directly as a condition reverses the
    // answer.
    virtual tresult canResize() = 0;
    // The plug-in may change the rectangle in place to the nearest size it accepts, so read it
    // again after the call.
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

protected:
    ~IPlugView() = default;
};

class IPlugFrame : public FUnknown {
public:
    // The plug-in asks for a new size here; the host resizes its window and then confirms with
    // onSize on the view.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

protected:
    ~IPlugFrame() = default;
};

// Implemented by the plug-in and called by the host's loop when the registered descriptor is
// ready.
class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(int fd) = 0;

protected:
    ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;

protected:
    ~ITimerHandler() = default;
};

// Lets a plug-in on Linux use the host's event loop for its descriptors and timers instead of
// running its own.
class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
    // The handler pointer is the key, as no descriptor is passed, so the host must remember which
    // one belongs to it.
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, std::uint64_t milliseconds) = 0;
    // Must be called before the handler is destroyed, or the loop would go on calling a dead
    // object.
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

protected:
    ~IRunLoop() = default;
};

/** The two exported functions of a module, and the one it may export. */
using GetPluginFactoryFunction = IPluginFactory* (*)();
using ModuleEntryFunction = bool (*)(void* library_handle);

} // namespace orvella::plugins::vst3
