// A VST3 module of our own for the host's tests, built as a bundle. It
// records every call in the record that `orvella_test_vst3_record` gives and
// fails, refuses or crashes where the test asks.

#include "vst3/test_module.hpp"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace orvella::plugins::vst3;
using orvella::plugins::testing::Vst3TestModule;
using orvella::plugins::testing::Vst3TestRecord;

namespace {

// Made on first use and handed out by address through orvella_test_vst3_record, so the tests and
// the plug-in objects work on the same data for as long as the library stays mapped.
Vst3TestRecord& record() {
    static Vst3TestRecord the_record;
    return the_record;
}

Vst3TestModule& module_record() {
    static Vst3TestModule the_module;
    return the_module;
}

// The vector keeps the order of the calls, so a test can compare whole sequences. Appending may
// allocate; Audio::process and Audio::set_processing bump counters and do not log.
void log(std::string call) { record().calls.push_back(std::move(call)); }

// The ids differ in the last word alone: 1 is Single, 2 the split component, 3 its controller, 4
// the component whose controller cannot be made and 5 the one that crashes. No class has 99.
Uid class_uid(int n) { return Uid::of(0x01AB0000, 0, 0, static_cast<std::uint32_t>(n)); }

// Copies at most 127 units and then writes the zero, so the target needs room for 128; longer text
// is cut.
void copy_text(char16* out, const char16_t* text) {
    std::size_t k = 0;
    for (; text[k] != 0 && k < 127; ++k)
        out[k] = text[k];
    out[k] = 0;
}

/** The editor: a window of its own embedded in the host's, on a connection
    of its own. */
class View final : public IPlugView {
public:
    // The count starts at one, and that reference belongs to whoever called createView. The tally
    // of live views lets a test see whether the host gave each one back.
    View() { ++record().views_alive; }

    tresult queryInterface(TUIDPtr id, void** obj) override {
        if (iid::FUnknown.matches(id) || iid::IPlugView.matches(id)) {
            addRef();
            *obj = static_cast<IPlugView*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return ++count_; }
    std::uint32_t release() override {
        // The new count is kept in a local because the object may be deleted before the return;
        // reading the member again would touch freed memory.
        const std::uint32_t left = --count_;
        if (left == 0) {
            --record().views_alive;
            delete this;
        }
        return left;
    }

    tresult isPlatformTypeSupported(FIDString type) override {
        return record().x11_supported && std::strcmp(type, "X11EmbedWindowID") == 0 ? kResultOk : kResultFalse;
    }
    tresult attached(void* parent, FIDString type) override {
        // The call and the parent are recorded before any refusal, so a test sees the attempt even
        // when attaching fails.
        ++record().attached_calls;
        record().attached_parent = reinterpret_cast<std::uintptr_t>(parent);
        if (record().attached_fails || std::strcmp(type, "X11EmbedWindowID") != 0)
            return kResultFalse;
        // Without a name xcb takes the display from the DISPLAY variable, so the view follows
        // whatever display the test has set for the process.
        connection_ = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even when it fails, so the error has to be asked for. The
        // failed connection stays in connection_ and is disconnected later by drop_window.
        if (xcb_connection_has_error(connection_) != 0)
            return kResultFalse;
        child_ = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, child_, static_cast<xcb_window_t>(record().attached_parent),
                          0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection_, child_);
        // Waiting for a reply sends the queued requests and returns after the server has dealt
        // with them. The child window therefore exists before its id is put in the record for a
        // test to look up. The reply comes from malloc, hence free.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        record().child_window = child_;
        return kResultOk;
    }
    tresult removed() override {
        ++record().removed_calls;
        drop_window();
        return kResultOk;
    }
    void drop_window() {
        // Both removed and the destructor come through here; clearing the pointer makes the second
        // call do nothing.
        if (connection_ != nullptr) {
            xcb_destroy_window(connection_, child_);
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
    }
    tresult onWheel(float) override { return kResultOk; }
    tresult onKeyDown(char16, std::int16_t, std::int16_t) override { return kResultFalse; }
    tresult onKeyUp(char16, std::int16_t, std::int16_t) override { return kResultFalse; }
    tresult getSize(ViewRect* size) override {
        // The rectangle starts at 10, 20 and not at the origin, so a host must subtract. With a
        // view_width of 300 the right edge is 310, and taking that for the width would be 10 too
        // many.
        if (record().size_fails)
            return kResultFalse;
        *size = ViewRect { 10, 20, 10 + record().view_width, 20 + record().view_height };
        return kResultOk;
    }
    tresult onSize(ViewRect* size) override {
        ++record().on_size_calls;
        record().last_size = *size;
        return kResultOk;
    }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* frame) override {
        // The new frame is referenced before the old one is released, so setting the same frame
        // twice cannot drop its last reference in between. The frame lives in the record, where a
        // test can call it, and its reference lasts until the next setFrame, usually one with
        // null.
        if (frame != nullptr)
            frame->addRef();
        if (record().frame != nullptr)
            record().frame->release();
        record().frame = frame;
        return kResultOk;
    }
    tresult canResize() override { return kResultOk; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }

private:
    // Private, so a view can end only through release. Drops the window too, in case the host let
    // go without calling removed.
    ~View() { drop_window(); }

    std::atomic<std::uint32_t> count_ { 1 };
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t child_ = 0;
};

/** Parameters shared by the one-object plug-in and the separate controller;
    their values live in the record so that a test can move them. */
struct Params {
    // Points into the static record, so its address never changes, and a value that a test writes
    // there is what get returns next.
    double* values = record().controller_values;
    IComponentHandler* handler = nullptr;

    IPlugView* view(FIDString name) {
        // Each of these conditions yields no editor; otherwise every call makes a new view whose
        // first reference goes to the caller.
        if (!record().has_view || name == nullptr || std::strcmp(name, "editor") != 0)
            return nullptr;
        return new View;
    }

    // Ids start at 1 and indices at 0, so id 3 gives index 2, while 0 and 4 give -1. The callers
    // test for that before touching the values.
    static int index_of(ParamID id) { return id >= 1 && id <= 3 ? static_cast<int>(id) - 1 : -1; }

    tresult info(std::int32_t index, ParameterInfo* info) {
        // The record can make a single index fail while the other parameters are still described,
        // although getParameterCount goes on saying three.
        if (index < 0 || index > 2 || info == nullptr || index == record().info_fails_index)
            return kResultFalse;
        info->id = static_cast<ParamID>(index + 1);
        // 0xD800 is a high surrogate with no low one after it, so the third title is not valid
        // UTF-16 and the host's conversion has to cope with it.
        static constexpr char16_t lone[] = { u'M', 0xD800, u'x', 0 };
        copy_text(info->title, index == 0 ? u"Gain" : index == 1 ? u"Mode" : lone);
        copy_text(info->units, index == 0 ? u"dB" : u"");
        // In VST3 a step count of 3 means four positions, at 0, 1/3, 2/3 and 1 in normalized
        // values; 0 means continuous.
        info->stepCount = index == 1 ? 3 : 0;
        info->defaultNormalizedValue = index == 0 ? 0.5 : 0.0;
        info->flags = index == 1 ? kIsHidden : index == 2 ? kIsReadOnly : 0;
        return kResultOk;
    }
    double get(ParamID id) { return index_of(id) < 0 ? 0.0 : values[index_of(id)]; }
    tresult set(ParamID id, double value) {
        // Logged before the id is checked, so a refused id appears in the calls as well.
        log("controller.setParamNormalized " + std::to_string(id));
        if (index_of(id) < 0)
            return kResultFalse;
        values[index_of(id)] = value;
        return kResultOk;
    }
    tresult text(ParamID id, double value, char16* out) {
        // Text exists for the first parameter alone; the others answer kResultFalse, which leaves
        // the host without a string for them.
        if (id != 1)
            return kResultFalse;
        char buffer[32];
        // The number alone: the unit is in the parameter's info.
        std::snprintf(buffer, sizeof buffer, "%.2f", value);
        // The digits are plain ASCII, so each char widens to one UTF-16 unit; 0.5 becomes "0.50".
        // The zero is not copied by the loop and is added after it.
        std::size_t k = 0;
        for (; buffer[k] != 0; ++k)
            out[k] = static_cast<char16>(buffer[k]);
        out[k] = 0;
        return kResultOk;
    }
    // Run by the owners' destructors for a handler the host did not take back. The record's
    // pointer is cleared as well, or a test could call a handler that is gone.
    void drop_handler() {
        if (handler != nullptr)
            handler->release();
        handler = nullptr;
        record().handler = nullptr;
    }
    tresult set_handler(IComponentHandler* h) {
        log(h != nullptr ? "controller.setComponentHandler" : "controller.setComponentHandler none");
        // Takes the new reference before giving up the old one, so passing the handler already
        // held is harmless. Null clears it and is logged under a name of its own.
        if (h != nullptr)
            h->addRef();
        if (handler != nullptr)
            handler->release();
        handler = h;
        record().handler = h;
        return kResultOk;
    }
};

std::vector<std::uint8_t> read_all(IBStream* stream) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[64];
    std::int32_t got = 0;
    // Reads pieces of 64 bytes until the stream fails or gives nothing: 150 bytes arrive as 64, 64
    // and 22, and the next read ends the loop. An empty stream gives an empty vector.
    while (stream->read(buffer, sizeof buffer, &got) == kResultOk && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

// The bytes are taken by value, so the stream gets a copy and is never handed the record's own
// storage.
void write_all(IBStream* stream, std::vector<std::uint8_t> bytes) {
    stream->write(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr);
}

template <class Self>
struct Counted {
    // Starts at one for the reference that createInstance hands out, so the factory does not call
    // addRef on a new object.
    std::atomic<std::uint32_t> count { 1 };
    Counted() { ++record().objects_alive; }
    std::uint32_t add() { return ++count; }
    std::uint32_t drop(Self* self) {
        // This counter is a member of the object it deletes, so nothing here may touch a member
        // after the delete; the local carries the result out.
        const std::uint32_t left = --count;
        if (left == 0) {
            --record().objects_alive;
            delete self;
        }
        return left;
    }
};

/** The audio side shared by both component kinds: buses, setup, process. */
class Audio {
public:
    explicit Audio(bool sidechain) : sidechain_(sidechain) {}

    std::int32_t bus_count(MediaType type, BusDirection dir) {
        // Both component kinds have one event input and no event output. Audio has one output and,
        // with the sidechain, a second input at index 1.
        if (type == kEvent)
            return dir == kInput ? 1 : 0;
        return dir == kInput ? (sidechain_ ? 2 : 1) : 1;
    }
    tresult bus_info(MediaType type, BusDirection dir, std::int32_t index, BusInfo* bus) {
        // Bounded by bus_count, so asking the split component for a second audio input fails,
        // while Single describes its sidechain there.
        if (bus == nullptr || index < 0 || index >= bus_count(type, dir))
            return kInvalidArgument;
        bus->mediaType = type;
        bus->direction = dir;
        bus->channelCount = type == kAudio ? 2 : 1;
        copy_text(bus->name, index == 0 ? u"Main" : u"Sidechain");
        bus->busType = index == 0 ? kMain : kAux;
        return kResultOk;
    }
    tresult activate_bus(MediaType type, BusDirection dir, std::int32_t index, TBool state) {
        // Gives entries such as "component.activateBus audio in 1 on", so a test can tell which
        // buses the host switched and in what order.
        log("component.activateBus " + std::string(type == kAudio ? "audio " : "event ") +
            (dir == kInput ? "in " : "out ") + std::to_string(index) + (state ? " on" : " off"));
        return kResultOk;
    }
    tresult set_arrangements(SpeakerArrangement* in, std::int32_t n_in, SpeakerArrangement* out, std::int32_t n_out) {
        // What the host proposed is kept even when it is refused on the next lines, so a test can
        // check both the proposal and what the host does after it.
        record().arranged_inputs.assign(in, in + n_in);
        record().arranged_outputs.assign(out, out + n_out);
        if (record().refuse_arrangements)
            return kResultFalse;
        return kResultOk;
    }
    tresult arrangement(BusDirection dir, std::int32_t index, SpeakerArrangement* arr) {
        // The answer does not follow set_arrangements: inputs are stereo at all times, and the
        // output is whatever the test put in own_output. After a refusal the host can learn here
        // what the plug-in insists on.
        if (arr == nullptr || index < 0 || index >= bus_count(kAudio, dir))
            return kInvalidArgument;
        *arr = dir == kOutput ? record().own_output : kStereo;
        return kResultOk;
    }
    tresult setup(ProcessSetup* setup) {
        record().setup = *setup;
        log("processor.setupProcessing");
        return record().setup_fails ? kResultFalse : kResultOk;
    }
    tresult set_processing(TBool state) {
        // The conditional yields one of the two counters itself, not a copy, so the increment
        // lands in the record.
        ++(state ? record().set_processing_true : record().set_processing_false);
        return kResultOk;
    }
    tresult process(ProcessData* data) {
        auto& r = record();
        // An abort takes down the whole process that loaded the module and not just this call, so
        // a test that sets this must run the host's side in a process it can lose.
        if (r.crash_in_process)
            std::abort();
        ++r.process_calls;
        r.num_samples = data->numSamples;
        r.num_inputs = data->numInputs;
        r.num_outputs = data->numOutputs;
        r.input_channels = data->numInputs > 0 ? data->inputs[0].numChannels : 0;
        r.sidechain_channels = data->numInputs > 1 ? data->inputs[1].numChannels : 0;
        // Starts out true and is only ever cleared, so it also reads as silent when there is no
        // sidechain or it has no channels.
        r.sidechain_silent = true;
        if (data->numInputs > 1 && data->inputs[1].numChannels > 0) {
            r.sidechain_first = data->inputs[1].channelBuffers32[0][0];
            for (std::int32_t c = 0; c < data->inputs[1].numChannels; ++c)
                for (std::int32_t i = 0; i < data->numSamples; ++i)
                    r.sidechain_silent = r.sidechain_silent && data->inputs[1].channelBuffers32[c][i] == 0.0f;
            // Written after the silence check, so the check sees what the host sent. If the host
            // passes the same buffer again without clearing it, the 7.0 shows up as a sidechain
            // that is not silent in the next block.
            if (r.scribble_sidechain)
                data->inputs[1].channelBuffers32[0][0] = 7.0f;
        }
        r.event_count = data->inputEvents != nullptr ? data->inputEvents->getEventCount() : 0;
        // The count above is the full one, while at most 600 events are stored: with 700 sent,
        // event_count says 700 and the last 100 are not kept.
        for (int k = 0; k < r.event_count && k < 600; ++k) {
            Event e {};
            data->inputEvents->getEvent(k, &e);
            std::memcpy(r.events[k], &e, sizeof e);
        }
        // The list must be there even when nothing changed, unlike the event list, which may be
        // null. Up to 8 queues and 16 points of each are stored beside their full counts.
        r.queue_count = data->inputParameterChanges->getParameterCount();
        for (int q = 0; q < r.queue_count && q < 8; ++q) {
            auto* queue = data->inputParameterChanges->getParameterData(q);
            r.queues[q].id = queue->getParameterId();
            r.queues[q].count = queue->getPointCount();
            for (int p = 0; p < r.queues[q].count && p < 16; ++p)
                queue->getPoint(p, &r.queues[q].offsets[p], &r.queues[q].values[p]);
        }
        // Without a context the record keeps the one from an earlier block, so a stale value here
        // is no sign that one was passed.
        if (data->processContext != nullptr)
            r.context = *data->processContext;
        // The changes a test has prepared go out before the failure check below, so a block that
        // fails still delivers them. A null queue means the host took no more parameters, and that
        // change is dropped.
        for (int k = 0; k < r.out_change_count; ++k) {
            std::int32_t index = 0;
            const ParamID id = r.out_changes[k].id;
            if (auto* queue = data->outputParameterChanges->addParameterData(&id, &index))
                queue->addPoint(r.out_changes[k].offset, r.out_changes[k].value, &index);
        }
        // Returns before any output is written, so the output buffers keep what the host had in
        // them.
        if (r.process_fails)
            return kResultFalse;
        // Fixed work: every output channel is its input times the gain plus
        // the sidechain's channel of the same index.
        const auto& out = data->outputs[0];
        const auto& in = data->inputs[0];
        for (std::int32_t c = 0; c < out.numChannels; ++c)
            for (std::int32_t i = 0; i < data->numSamples; ++i) {
                // An output channel beyond the input's starts from silence. With an input of 0.5,
                // a gain of 2 and 0.25 on the sidechain the result is 1.25.
                float v = c < in.numChannels ? in.channelBuffers32[c][i] * r.work_gain : 0.0f;
                // The sidechain is left out while scribbling, or the 7.0 written into it above
                // would be heard in the first output sample.
                if (data->numInputs > 1 && c < data->inputs[1].numChannels && !r.scribble_sidechain)
                    v += data->inputs[1].channelBuffers32[c][i];
                out.channelBuffers32[c][i] = v;
            }
        return kResultOk;
    }

private:
    bool sidechain_;
};

// ---- one object: component, processor, controller and MIDI mapping ---------

class Single final : public IComponent, public IAudioProcessor, public IEditController, public IMidiMapping {
public:
    tresult queryInterface(TUIDPtr id, void** obj) override {
        void* answer = nullptr;
        // Each interface is a base of its own with its own address, so the pointer must be cast to
        // that base before it becomes void*. FUnknown goes by way of IComponent every time, as a
        // component's identity has to be one and the same pointer.
        if (iid::FUnknown.matches(id) || iid::IComponent.matches(id) || iid::IPluginBase.matches(id))
            answer = static_cast<IComponent*>(this);
        else if (iid::IAudioProcessor.matches(id))
            answer = static_cast<IAudioProcessor*>(this);
        else if (iid::IEditController.matches(id))
            answer = static_cast<IEditController*>(this);
        else if (iid::IMidiMapping.matches(id))
            answer = static_cast<IMidiMapping*>(this);
        if (answer == nullptr) {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        *obj = answer;
        return kResultOk;
    }
    // One override serves all four interfaces, so they share a single count, and a reference taken
    // through one may be released through another.
    std::uint32_t addRef() override { return counted_.add(); }
    std::uint32_t release() override { return counted_.drop(this); }

    tresult initialize(FUnknown* context) override {
        // Aborts before the log entry, so a crash leaves no trace of initialize in the calls.
        if (record().crash_in_initialize)
            std::abort();
        log(context != nullptr ? "component.initialize" : "component.initialize none");
        return record().initialize_fails ? kResultFalse : kResultOk;
    }
    tresult terminate() override {
        ++record().terminate_calls;
        log("component.terminate");
        return kResultOk;
    }
    // The controller is this same object, which the host finds by asking for IEditController, so
    // there is no class id to give.
    tresult getControllerClassId(char*) override { return kNotImplemented; }
    tresult setIoMode(std::int32_t) override { return kResultOk; }
    std::int32_t getBusCount(MediaType type, BusDirection dir) override { return audio_.bus_count(type, dir); }
    tresult getBusInfo(MediaType type, BusDirection dir, std::int32_t index, BusInfo* bus) override {
        return audio_.bus_info(type, dir, index, bus);
    }
    tresult getRoutingInfo(RoutingInfo*, RoutingInfo*) override { return kNotImplemented; }
    tresult activateBus(MediaType type, BusDirection dir, std::int32_t index, TBool state) override {
        return audio_.activate_bus(type, dir, index, state);
    }
    tresult setActive(TBool state) override {
        log(state ? "component.setActive on" : "component.setActive off");
        // The switch spoils turning on alone; turning off succeeds whatever it says, so the host
        // can still wind down.
        return state && record().activate_fails ? kResultFalse : kResultOk;
    }
    // This one override stands for the setState of both the component and the controller
    // interface, so a call through either is logged as the component's. The bytes are kept even
    // when the call then reports failure.
    tresult setState(IBStream* state) override {
        log("component.setState");
        record().loaded_component_state = read_all(state);
        return record().set_state_fails ? kResultFalse : kResultOk;
    }
    tresult getState(IBStream* state) override {
        log("component.getState");
        write_all(state, record().component_state);
        return kResultOk;
    }

    tresult setBusArrangements(SpeakerArrangement* in, std::int32_t n_in, SpeakerArrangement* out,
                               std::int32_t n_out) override {
        return audio_.set_arrangements(in, n_in, out, n_out);
    }
    tresult getBusArrangement(BusDirection dir, std::int32_t index, SpeakerArrangement* arr) override {
        return audio_.arrangement(dir, index, arr);
    }
    // Audio::process reads and writes the 32-bit buffers alone, so 64-bit samples have to be
    // refused here.
    tresult canProcessSampleSize(std::int32_t size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    // Read from the record on every call, so a test can change the latency while the plug-in is
    // running.
    std::uint32_t getLatencySamples() override { return record().latency; }
    tresult setupProcessing(ProcessSetup* setup) override { return audio_.setup(setup); }
    tresult setProcessing(TBool state) override { return audio_.set_processing(state); }
    tresult process(ProcessData* data) override { return audio_.process(data); }
    std::uint32_t getTailSamples() override { return 0; }

    // The stream is not read here: the object already has the state from setState. The separate
    // Controller does read it, and keeps the bytes for the tests.
    tresult setComponentState(IBStream*) override {
        log("controller.setComponentState");
        return kResultOk;
    }
    tresult getParameterInfo(std::int32_t index, ParameterInfo* info) override { return params_.info(index, info); }
    std::int32_t getParameterCount() override { return 3; }
    tresult getParamStringByValue(ParamID id, ParamValue value, char16* string) override {
        return params_.text(id, value, string);
    }
    tresult getParamValueByString(ParamID, char16*, ParamValue*) override { return kNotImplemented; }
    // Plain and normalized values are the same for every parameter, so the conversions hand the
    // value back unchanged.
    ParamValue normalizedParamToPlain(ParamID, ParamValue value) override { return value; }
    ParamValue plainParamToNormalized(ParamID, ParamValue value) override { return value; }
    ParamValue getParamNormalized(ParamID id) override { return params_.get(id); }
    tresult setParamNormalized(ParamID id, ParamValue value) override { return params_.set(id, value); }
    tresult setComponentHandler(IComponentHandler* handler) override { return params_.set_handler(handler); }
    IPlugView* createView(FIDString name) override { return params_.view(name); }

    tresult getMidiControllerAssignment(std::int32_t bus, std::int16_t channel, std::int16_t controller,
                                        ParamID* id) override {
        // Channels count from 0, and in VST3 controller numbers 128 and 129 stand for aftertouch
        // and pitch bend. So volume on the third channel moves parameter 2, while pitch bend and
        // aftertouch on the first move 3 and 1. For anything else id is left untouched.
        if (bus != 0 || id == nullptr)
            return kResultFalse;
        if (channel == 2 && controller == 7)
            *id = 2;
        else if (channel == 0 && controller == 129)
            *id = 3;
        else if (channel == 0 && controller == 128)
            *id = 1;
        else
            return kResultFalse;
        return kResultOk;
    }

private:
    // The destructor is private, so deletion goes through the count; Counted needs this friendship
    // to carry it out.
    friend struct Counted<Single>;
    ~Single() { params_.drop_handler(); }

    Counted<Single> counted_;
    // True gives this plug-in the second audio input; the split component passes false and has the
    // main input alone.
    Audio audio_ { true };
    Params params_;
};

// ---- component and controller as two objects ----------------------------------

class Component final : public IComponent, public IAudioProcessor, public IConnectionPoint {
public:
    explicit Component(bool controller_creatable) : controller_creatable_(controller_creatable) {}

    tresult queryInterface(TUIDPtr id, void** obj) override {
        void* answer = nullptr;
        // IEditController is not among the answers, so the host has to ask getControllerClassId
        // and create the controller as a second object.
        if (iid::FUnknown.matches(id) || iid::IComponent.matches(id) || iid::IPluginBase.matches(id))
            answer = static_cast<IComponent*>(this);
        else if (iid::IAudioProcessor.matches(id))
            answer = static_cast<IAudioProcessor*>(this);
        else if (iid::IConnectionPoint.matches(id))
            answer = static_cast<IConnectionPoint*>(this);
        if (answer == nullptr) {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        *obj = answer;
        return kResultOk;
    }
    std::uint32_t addRef() override { return counted_.add(); }
    std::uint32_t release() override { return counted_.drop(this); }

    tresult initialize(FUnknown*) override {
        // This is where the crashing class ends: the factory sets the flag when it creates one,
        // and the host's initialize then runs into it.
        if (record().crash_in_initialize)
            std::abort();
        log("component.initialize");
        return record().initialize_fails ? kResultFalse : kResultOk;
    }
    tresult terminate() override {
        ++record().terminate_calls;
        log("component.terminate");
        return kResultOk;
    }
    tresult getControllerClassId(char* cid) override {
        // With 99 the component names a controller class that the factory cannot create, so the
        // host gets a working component without a controller.
        const Uid uid = class_uid(controller_creatable_ ? 3 : 99);
        std::memcpy(cid, uid.data(), 16);
        return kResultOk;
    }
    tresult setIoMode(std::int32_t) override { return kResultOk; }
    std::int32_t getBusCount(MediaType type, BusDirection dir) override { return audio_.bus_count(type, dir); }
    tresult getBusInfo(MediaType type, BusDirection dir, std::int32_t index, BusInfo* bus) override {
        return audio_.bus_info(type, dir, index, bus);
    }
    tresult getRoutingInfo(RoutingInfo*, RoutingInfo*) override { return kNotImplemented; }
    tresult activateBus(MediaType type, BusDirection dir, std::int32_t index, TBool state) override {
        return audio_.activate_bus(type, dir, index, state);
    }
    tresult setActive(TBool state) override {
        log(state ? "component.setActive on" : "component.setActive off");
        return state && record().activate_fails ? kResultFalse : kResultOk;
    }
    tresult setState(IBStream* state) override {
        log("component.setState");
        record().loaded_component_state = read_all(state);
        return record().set_state_fails ? kResultFalse : kResultOk;
    }
    tresult getState(IBStream* state) override {
        log("component.getState");
        write_all(state, record().component_state);
        return kResultOk;
    }
    tresult setBusArrangements(SpeakerArrangement* in, std::int32_t n_in, SpeakerArrangement* out,
                               std::int32_t n_out) override {
        return audio_.set_arrangements(in, n_in, out, n_out);
    }
    tresult getBusArrangement(BusDirection dir, std::int32_t index, SpeakerArrangement* arr) override {
        return audio_.arrangement(dir, index, arr);
    }
    tresult canProcessSampleSize(std::int32_t size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    std::uint32_t getLatencySamples() override { return record().latency; }
    tresult setupProcessing(ProcessSetup* setup) override { return audio_.setup(setup); }
    tresult setProcessing(TBool state) override { return audio_.set_processing(state); }
    tresult process(ProcessData* data) override { return audio_.process(data); }
    std::uint32_t getTailSamples() override { return 0; }

    tresult connect(IConnectionPoint* other) override {
        // The other side is logged but not kept, so no reference is taken and disconnect has none
        // to give back.
        log(other != nullptr ? "component.connect" : "component.connect none");
        return kResultOk;
    }
    tresult disconnect(IConnectionPoint*) override {
        log("component.disconnect");
        return kResultOk;
    }
    tresult notify(IMessage*) override { return kResultOk; }

private:
    friend struct Counted<Component>;
    ~Component() = default;

    Counted<Component> counted_;
    Audio audio_ { false };
    bool controller_creatable_;
};

class Controller final : public IEditController, public IConnectionPoint {
public:
    tresult queryInterface(TUIDPtr id, void** obj) override {
        void* answer = nullptr;
        if (iid::FUnknown.matches(id) || iid::IEditController.matches(id) || iid::IPluginBase.matches(id))
            answer = static_cast<IEditController*>(this);
        else if (iid::IConnectionPoint.matches(id))
            answer = static_cast<IConnectionPoint*>(this);
        if (answer == nullptr) {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        *obj = answer;
        return kResultOk;
    }
    std::uint32_t addRef() override { return counted_.add(); }
    std::uint32_t release() override { return counted_.drop(this); }

    tresult initialize(FUnknown*) override {
        log("controller.initialize");
        return kResultOk;
    }
    tresult terminate() override {
        // Component and controller add to the same counter, so taking down a split plug-in counts
        // two and the single object one; the log tells them apart.
        ++record().terminate_calls;
        log("controller.terminate");
        return kResultOk;
    }
    tresult setComponentState(IBStream* state) override {
        log("controller.setComponentState");
        // Kept apart from the controller's own state below, so a test can tell whether the host
        // passed the component's bytes here and the controller's to setState.
        record().controller_component_state = read_all(state);
        return kResultOk;
    }
    tresult setState(IBStream* state) override {
        log("controller.setState");
        record().loaded_controller_state = read_all(state);
        return kResultOk;
    }
    tresult getState(IBStream* state) override {
        log("controller.getState");
        write_all(state, record().controller_state);
        return kResultOk;
    }
    std::int32_t getParameterCount() override { return 3; }
    tresult getParameterInfo(std::int32_t index, ParameterInfo* info) override { return params_.info(index, info); }
    tresult getParamStringByValue(ParamID id, ParamValue value, char16* string) override {
        return params_.text(id, value, string);
    }
    tresult getParamValueByString(ParamID, char16*, ParamValue*) override { return kNotImplemented; }
    ParamValue normalizedParamToPlain(ParamID, ParamValue value) override { return value; }
    ParamValue plainParamToNormalized(ParamID, ParamValue value) override { return value; }
    ParamValue getParamNormalized(ParamID id) override { return params_.get(id); }
    tresult setParamNormalized(ParamID id, ParamValue value) override { return params_.set(id, value); }
    tresult setComponentHandler(IComponentHandler* handler) override { return params_.set_handler(handler); }
    IPlugView* createView(FIDString name) override { return params_.view(name); }

    tresult connect(IConnectionPoint* other) override {
        log(other != nullptr ? "controller.connect" : "controller.connect none");
        return kResultOk;
    }
    tresult disconnect(IConnectionPoint*) override {
        log("controller.disconnect");
        return kResultOk;
    }
    tresult notify(IMessage*) override { return kResultOk; }

private:
    friend struct Counted<Controller>;
    // Gives back a handler that the host left set, so the reference does not outlive the
    // controller.
    ~Controller() { params_.drop_handler(); }

    Counted<Controller> counted_;
    Params params_;
};

// ---- factory ---------------------------------------------------------------------

#ifdef ORVELLA_TEST_VST3_PLAIN_FACTORY
constexpr bool with_factory2 = false;
#else
// The same source can be built as two modules. In the plain build the factory denies
// IPluginFactory2 and lists two classes, so the host has to manage with the basic class info.
constexpr bool with_factory2 = true;
#endif

class Factory final : public IPluginFactory2 {
public:
    tresult queryInterface(TUIDPtr id, void** obj) override {
        if (iid::FUnknown.matches(id) || iid::IPluginFactory.matches(id) ||
            (with_factory2 && iid::IPluginFactory2.matches(id))) {
            *obj = static_cast<IPluginFactory2*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The factory is a static object that is never deleted, so references are not counted and
    // these fixed answers are enough; queryInterface takes none either.
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override {
        // Clearing the whole struct first leaves every field not set below as an empty string.
        std::memset(info, 0, sizeof *info);
        std::strcpy(info->vendor, "Orvella Tests");
        return kResultOk;
    }
    // The plain factory offers the split plug-in, with a name filling its
    // whole field, and its controller.
    std::int32_t countClasses() override { return with_factory2 ? 5 : 2; }
    tresult getClassInfo(std::int32_t index, PClassInfo* info) override {
        if (index < 0 || index >= countClasses())
            return kInvalidArgument;
        if (!with_factory2) {
            std::memset(info, 0, sizeof *info);
            // The plain list starts at the split component, so index 0 has id 2 and index 1 has id
            // 3, its controller.
            std::memcpy(info->cid, class_uid(index + 2).data(), 16);
            std::strcpy(info->category, index == 1 ? "Component Controller Class" : "Audio Module Class");
            // Fills the field to its last byte with no closing zero, so a host that reads it as a
            // C string would run on into whatever follows; the read has to be bounded by the
            // field's size.
            std::memset(info->name, 'N', sizeof info->name);
            return kResultOk;
        }
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, class_uid(index + 1).data(), 16);
        std::strcpy(info->category, index == 2 ? "Component Controller Class" : "Audio Module Class");
        // The order must match the ids, index + 1, and also the kinds in getClassInfo2; a new
        // class needs an entry in both tables and a higher count.
        static const char* names[] = { "Single", "Split", "Split Controller", "Lonely", "Crasher" };
        std::strcpy(info->name, names[index]);
        return kResultOk;
    }
    tresult getClassInfo2(std::int32_t index, PClassInfo2* info) override {
        PClassInfo plain {};
        // The basic call does the range check, so the table of kinds below is never read with an
        // index beyond its five entries.
        if (getClassInfo(index, &plain) != kResultOk)
            return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, plain.cid, 16);
        std::memcpy(info->category, plain.category, sizeof plain.category);
        std::memcpy(info->name, plain.name, sizeof plain.name);
        // The odd entries are deliberate input for splitting at the bar: "Fx|" ends in an empty
        // part, and the controller has no kinds at all.
        static const char* kinds[] = { "Fx|EQ", "Instrument|Synth", "", "Fx|", "Fx" };
        std::strcpy(info->subCategories, kinds[index]);
        std::strcpy(info->vendor, "Orvella Tests");
        std::strcpy(info->version, "1.0.0");
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString id, void** obj) override {
        *obj = nullptr;
        // Class and interface must both fit, so asking for the controller class as an IComponent
        // gives null. The cast picks the right base before the pointer becomes void*, and the
        // object's first reference passes to the caller.
        if (class_uid(1).matches(cid) && iid::IComponent.matches(id))
            *obj = static_cast<IComponent*>(new Single);
        else if ((class_uid(2).matches(cid) || class_uid(5).matches(cid)) && iid::IComponent.matches(id))
            *obj = static_cast<IComponent*>(new Component(true));
        else if (class_uid(4).matches(cid) && iid::IComponent.matches(id))
            *obj = static_cast<IComponent*>(new Component(false));
        else if (class_uid(3).matches(cid) && iid::IEditController.matches(id))
            *obj = static_cast<IEditController*>(new Controller);
        // The crashing class is an ordinary split component; what differs is this flag. It stays
        // set in the record, so any component initialized later aborts as well until a test clears
        // it.
        if (*obj != nullptr && class_uid(5).matches(cid))
            record().crash_in_initialize = true;
        return *obj != nullptr ? kResultOk : kResultFalse;
    }
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) bool ModuleEntry(void*) {
    // Counted before the answer, so a load that the test makes fail is counted too.
    ++module_record().module_entry_calls;
    return !module_record().module_entry_fails;
}

__attribute__((visibility("default"))) IPluginFactory* GetPluginFactory() {
    ++module_record().get_factory_calls;
    // Every call returns the same factory, so a pointer from an earlier call stays valid while the
    // library is mapped; the counter shows how often the host asked.
    static Factory factory;
    return &factory;
}

// C linkage keeps the names unmangled and default visibility exports them, as the tests look both
// functions up with dlsym by these exact names.
__attribute__((visibility("default"))) Vst3TestRecord* orvella_test_vst3_record() { return &record(); }
__attribute__((visibility("default"))) Vst3TestModule* orvella_test_vst3_module() { return &module_record(); }

} // extern "C"
