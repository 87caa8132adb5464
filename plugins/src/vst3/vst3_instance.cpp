/*
 * Creates a VST3 plug-in's component and controller, then runs its activation, parameters, state
 * and teardown. Creation gathers references in owning locals and hands them to the instance as raw
 * pointers once nothing can fail any more, after which the destructor gives them back. The
 * controller may be the component itself, a separate object, or absent, and most methods branch on
 * that. values_ holds the last known value of each parameter, so that a rescan can tell what
 * moved. running_ is shared with the processor made by activation: while it is true, the component
 * is neither deactivated nor released.
 */
#include "orvella/plugins/vst3_host.hpp"

#include "vst3/vst3_module.hpp"
#include "vst3/vst3_objects.hpp"
#include "vst3/vst3_processor.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <mutex>
#include <cstring>

namespace orvella::plugins {

using namespace vst3;

namespace {

// Marks the start of a saved state; all four bytes, the zero included, are written and compared.
constexpr char state_magic[4] = { 'K', 'V', '3', '\0' };

// Writes the lowest byte first on any machine: 300 becomes 2C 01 00 00, which load_state() puts
// together again.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

/** Connects (or disconnects) the component and a separate controller
    through their connection points; a side without one is skipped. */
void link_points(IComponent* component, IEditController* controller, bool connect) {
    auto component_point = vst3_query<IConnectionPoint>(component, iid::IConnectionPoint);
    auto controller_point = vst3_query<IConnectionPoint>(controller, iid::IConnectionPoint);
    if (!component_point || !controller_point)
        return;
    if (connect) {
        component_point->connect(controller_point.get());
        controller_point->connect(component_point.get());
    } else {
        component_point->disconnect(controller_point.get());
        controller_point->disconnect(component_point.get());
    }
    controller_point.reset();
    component_point.reset();
}

} // namespace

// A component that cannot be created or initialized is an error. A missing controller is not: the
// instance then has no parameters and no editor, but can still process audio.
Result<std::unique_ptr<Vst3Instance>> Vst3Instance::create(const PluginDescriptor& descriptor) {
    auto factory = load_vst3_module(descriptor.path);
    if (!factory)
        return fail(factory.error().message);
    auto cid = parse_vst3_class_id(descriptor.id);
    if (!cid)
        return fail(cid.error().message);

    void* out = nullptr;
    if ((*factory)->createInstance(cid->data(), iid::IComponent.data(), &out) != kResultOk || out == nullptr)
        return fail("cannot create the plugin");
    // adopt() takes over the reference that createInstance() handed out, so it is released on
    // every early return below.
    auto component = Vst3Ref<IComponent>::adopt(static_cast<IComponent*>(out));

    auto host_app = Vst3Ref<Vst3HostApp>::adopt(new Vst3HostApp);
    if (component->initialize(static_cast<IHostApplication*>(host_app.get())) != kResultOk)
        return fail("the plugin failed to initialize");

    // A component that implements the controller itself is preferred. It has been initialized
    // already, so only a controller created separately goes through initialize() here.
    Vst3Ref<IEditController> controller = vst3_query<IEditController>(component.get(), iid::IEditController);
    bool separate = false;
    if (!controller) {
        char controller_cid[16] {};
        out = nullptr;
        if (component->getControllerClassId(controller_cid) == kResultOk &&
            (*factory)->createInstance(controller_cid, iid::IEditController.data(), &out) == kResultOk &&
            out != nullptr) {
            controller = Vst3Ref<IEditController>::adopt(static_cast<IEditController*>(out));
            // A controller that refuses to initialize is dropped, and creation goes on as if there
            // were none.
            if (controller->initialize(static_cast<IHostApplication*>(host_app.get())) == kResultOk)
                separate = true;
            else
                controller.reset();
        }
    }

    auto handler = Vst3Ref<Vst3Handler>::adopt(new Vst3Handler);
    if (controller) {
        // Only two distinct objects need connecting. The handler is set in both cases, since edits
        // and restart requests come through it.
        if (separate)
            link_points(component.get(), controller.get(), true);
        controller->setComponentHandler(handler.get());
    }

    // From here the instance owns every reference through raw pointers, and its destructor is what
    // terminates and releases them.
    std::unique_ptr<Vst3Instance> instance(new Vst3Instance);
    instance->plugin_ = descriptor;
    instance->component_ = component.leak();
    instance->host_app_ = host_app.leak();
    instance->handler_ = handler.leak();
    instance->controller_ = controller.leak();
    instance->separate_controller_ = separate;

    // A separate controller starts without knowing the component's state, so it is given a copy.
    // The stream must be rewound in between: after getState() the position is at the end, and the
    // controller would read nothing.
    if (separate) {
        auto stream = Vst3Ref<Vst3Stream>::adopt(new Vst3Stream);
        if (instance->component_->getState(stream.get()) == kResultOk) {
            stream->set_position(0);
            instance->controller_->setComponentState(stream.get());
        }
    }
    // Seeds values_, so that the first rescan in poll() reports real changes and not every
    // parameter.
    for (const auto& [id, value] : instance->read_param_values())
        instance->values_[id] = value;
    return instance;
}

Vst3Instance::~Vst3Instance() {
    // The view goes first, while the controller that created it is still alive.
    close_gui();
    if (running_->load(std::memory_order_acquire)) {
        // The audio side still calls into the plug-in: it must outlive this
        // instance, so its objects keep the references this instance held,
        // reachable for good, never released, not even at exit.
        static std::mutex kept_mutex;
        static auto* kept = new std::vector<FUnknown*>;
        std::lock_guard lock(kept_mutex);
        kept->push_back(component_);
        if (controller_ != nullptr)
            kept->push_back(controller_);
    } else {
        // The order matters: processing is switched off, the two objects are disconnected, and
        // only then is each terminated.
        if (active_)
            component_->setActive(false);
        if (controller_ != nullptr) {
            // When controller and component are one object, only the extra reference is dropped
            // here, so that terminate() runs once, below.
            if (separate_controller_) {
                link_points(component_, controller_, false);
                controller_->terminate();
            }
            // The plug-in must let go of the handler before this instance gives up its own
            // reference to it.
            controller_->setComponentHandler(nullptr);
            controller_->release();
        }
        component_->terminate();
        component_->release();
    }
    host_app_->release();
    handler_->release();
}

std::string Vst3Instance::debug_description() const {
    return "Vst3Instance { plugin: " + plugin_.name + ", .. }";
}

// Asks the controller afresh each time. Parameters are listed by index but read by id, and the two
// need not agree. One whose info cannot be read is left out, and without a controller the list is
// empty.
std::vector<std::pair<std::uint32_t, double>> Vst3Instance::read_param_values() {
    std::vector<std::pair<std::uint32_t, double>> values;
    if (controller_ == nullptr)
        return values;
    const std::int32_t count = controller_->getParameterCount();
    for (std::int32_t i = 0; i < count; ++i) {
        ParameterInfo info {};
        if (controller_->getParameterInfo(i, &info) != kResultOk)
            continue;
        values.emplace_back(info.id, controller_->getParamNormalized(info.id));
    }
    return values;
}

// A sidechain is the second audio input, index 1, and only if the plug-in marks that bus as
// auxiliary; a second main input does not count.
bool Vst3Instance::has_sidechain() {
    if (component_->getBusCount(kAudio, kInput) < 2)
        return false;
    BusInfo info {};
    return component_->getBusInfo(kAudio, kInput, 1, &info) == kResultOk && info.busType == kAux;
}

// Buses are arranged and switched on or off first, then the format is set, and the component is
// made active last, as VST3 expects the setup to happen while it is inactive.
Result<std::unique_ptr<PluginProcessor>> Vst3Instance::activate(std::uint32_t sample_rate, std::size_t max_frames) {
    auto processor = vst3_query<IAudioProcessor>(component_, iid::IAudioProcessor);
    if (!processor)
        return fail("the plugin cannot process audio");
    const bool sidechain = has_sidechain();

    // A negative count is taken as zero; cast to an unsigned size it would ask for a huge vector.
    const std::int32_t n_in = std::max(component_->getBusCount(kAudio, kInput), 0);
    const std::int32_t n_out = std::max(component_->getBusCount(kAudio, kOutput), 0);
    std::vector<SpeakerArrangement> inputs(static_cast<std::size_t>(n_in), 0);
    std::vector<SpeakerArrangement> outputs(static_cast<std::size_t>(n_out), 0);
    // A bus whose arrangement cannot be read keeps 0, which means no speakers.
    for (std::int32_t i = 0; i < n_in; ++i)
        processor->getBusArrangement(kInput, i, &inputs[static_cast<std::size_t>(i)]);
    for (std::int32_t i = 0; i < n_out; ++i)
        processor->getBusArrangement(kOutput, i, &outputs[static_cast<std::size_t>(i)]);
    // Stereo is asked for the main buses and the sidechain only; the other buses are offered the
    // arrangement they already have.
    if (n_in > 0)
        inputs[0] = kStereo;
    if (sidechain)
        inputs[1] = kStereo;
    if (n_out > 0)
        outputs[0] = kStereo;
    // The result is not needed: a plug-in may refuse and keep its own layout, and the channel
    // counts below are read back from it.
    processor->setBusArrangements(inputs.data(), n_in, outputs.data(), n_out);

    // Every bus is set explicitly. With the sidechain fed, inputs 0 and 1 are on; otherwise only
    // input 0 is, even if a sidechain exists.
    const bool feed_sidechain = sidechain && sidechain_active_;
    for (std::int32_t i = 0; i < n_in; ++i)
        component_->activateBus(kAudio, kInput, i, feed_sidechain ? i < 2 : i == 0);
    for (std::int32_t i = 0; i < n_out; ++i)
        component_->activateBus(kAudio, kOutput, i, i == 0);
    if (component_->getBusCount(kEvent, kInput) > 0)
        component_->activateBus(kEvent, kInput, 0, true);

    // An arrangement has one bit per speaker, so the number of set bits is the number of channels:
    // stereo has two bits and gives 2, and a failed query leaves 0.
    const auto channels = [&](BusDirection dir, std::int32_t index) -> std::size_t {
        SpeakerArrangement arrangement = 0;
        processor->getBusArrangement(dir, index, &arrangement);
        return static_cast<std::size_t>(std::popcount(arrangement));
    };
    Vst3ProcessorSetup setup;
    setup.input_channels = n_in >= 1 ? channels(kInput, 0) : 0;
    setup.output_channels = n_out >= 1 ? channels(kOutput, 0) : 0;
    // Follows the existence of the bus and not whether it is fed, so the count is known even while
    // the bus is off.
    setup.sidechain_channels = sidechain ? channels(kInput, 1) : 0;
    setup.max_frames = std::max<std::size_t>(max_frames, 1);
    setup.sample_rate = static_cast<double>(sample_rate);
    setup.has_sidechain = sidechain;

    ProcessSetup process_setup {};
    process_setup.processMode = kRealtime;
    process_setup.symbolicSampleSize = kSample32;
    // The setup field is a signed 32-bit number, so a larger block size is capped before the cast.
    process_setup.maxSamplesPerBlock =
        static_cast<std::int32_t>(std::min<std::size_t>(setup.max_frames, std::numeric_limits<std::int32_t>::max()));
    process_setup.sampleRate = static_cast<double>(sample_rate);
    if (processor->setupProcessing(&process_setup) != kResultOk)
        return fail("the plugin refused the audio format");
    if (component_->setActive(true) != kResultOk)
        return fail("the plugin failed to activate");
    // Both are set only after the plug-in accepted. From here deactivate() refuses, and the
    // destructor keeps the plug-in's objects, until running_ is false again.
    active_ = true;
    running_->store(true, std::memory_order_release);

    // The table is flat, one run of controllers per channel: channel 2, controller 7 sits at 2 *
    // controllers_per_channel + 7. Division and remainder undo that for the query. A slot the
    // plug-in does not assign stays as resize() made it.
    if (auto mapping = vst3_query<IMidiMapping>(controller_, iid::IMidiMapping)) {
        constexpr std::size_t slots = 16 * Vst3Processor::controllers_per_channel;
        setup.cc_map.resize(slots);
        for (std::size_t i = 0; i < slots; ++i) {
            ParamID id = 0;
            if (mapping->getMidiControllerAssignment(
                    0, static_cast<std::int16_t>(i / Vst3Processor::controllers_per_channel),
                    static_cast<std::int16_t>(i % Vst3Processor::controllers_per_channel), &id) == kResultOk)
                setup.cc_map[i] = id;
        }
    }
    return std::unique_ptr<PluginProcessor>(
        std::make_unique<Vst3Processor>(std::move(processor), std::move(setup), running_));
}

// False means that the audio side is still running and nothing was done; the caller has to ask
// again once it has stopped. Calling it on an inactive instance returns true.
bool Vst3Instance::deactivate() {
    if (running_->load(std::memory_order_acquire))
        return false;
    if (active_) {
        component_->setActive(false);
        active_ = false;
    }
    return true;
}

std::vector<ParamDesc> Vst3Instance::params() {
    std::vector<ParamDesc> params;
    if (controller_ == nullptr)
        return params;
    const std::int32_t count = controller_->getParameterCount();
    // The units are rebuilt along with the list, so that a rescan leaves no unit of a parameter
    // that has gone. units_read_ is set even if none is found, which keeps value_text() from
    // reading the whole list at every call.
    units_.clear();
    units_read_ = true;
    for (std::int32_t i = 0; i < count; ++i) {
        ParameterInfo info {};
        if (controller_->getParameterInfo(i, &info) != kResultOk)
            continue;
        ParamDesc desc;
        desc.id = info.id;
        desc.name = read_string128(info.title);
        desc.module = read_string128(info.units);
        if (!desc.module.empty())
            units_.insert_or_assign(info.id, desc.module);
        // Values stay normalized, so the range is 0 to 1 for every parameter, whatever its unit.
        desc.min = 0.0;
        desc.max = 1.0;
        desc.default_value = info.defaultNormalizedValue;
        // A step count of 0 stands for a continuous parameter.
        desc.stepped = info.stepCount > 0;
        desc.hidden = (info.flags & kIsHidden) != 0;
        desc.read_only = (info.flags & kIsReadOnly) != 0;
        params.push_back(std::move(desc));
    }
    return params;
}

std::optional<double> Vst3Instance::param_value(std::uint32_t id) {
    if (controller_ == nullptr)
        return std::nullopt;
    return controller_->getParamNormalized(id);
}

std::optional<std::string> Vst3Instance::value_text(std::uint32_t id, double value) {
    // The standard speaks normalized values only: asked the text of a stored
    // 7, some plug-ins print their own failed assertion to the terminal. A
    // value past 0 to 1 has no text of the plug-in's.
    if (controller_ == nullptr || !(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    String128 text {};
    if (controller_->getParamStringByValue(id, value, text) != kResultOk)
        return std::nullopt;
    std::string shown = read_string128(text);
    if (!units_read_)
        (void)params();
    // Most plug-ins give the number alone and the unit in the parameter's
    // info, as a VST2 plug-in gives its label; one that writes it in the
    // text already keeps it once.
    if (const auto unit = units_.find(id); unit != units_.end() && !shown.ends_with(unit->second))
        shown += " " + unit->second;
    return shown;
}

// Updates the controller and values_ together, so that a later rescan does not report this value
// back as a change. It does not send the value to the processor.
void Vst3Instance::set_param(std::uint32_t id, double value) {
    if (controller_ != nullptr)
        controller_->setParamNormalized(id, value);
    values_[id] = value;
}

std::uint32_t Vst3Instance::latency() {
    auto processor = vst3_query<IAudioProcessor>(component_, iid::IAudioProcessor);
    return processor ? processor->getLatencySamples() : 0;
}

// The layout is the four magic bytes, the length of the component's state, that state, then the
// controller's state up to the end. Only the first length is stored: 300 and 20 bytes make a blob
// of 328.
std::optional<std::vector<std::uint8_t>> Vst3Instance::save_state() {
    auto first = Vst3Ref<Vst3Stream>::adopt(new Vst3Stream);
    auto second = Vst3Ref<Vst3Stream>::adopt(new Vst3Stream);
    if (component_->getState(first.get()) != kResultOk)
        return std::nullopt;
    // A controller that gives no state is no failure; the tail is then whatever it wrote, possibly
    // nothing.
    if (separate_controller_)
        controller_->getState(second.get());
    std::vector<std::uint8_t> blob(std::begin(state_magic), std::end(state_magic));
    put_u32(blob, static_cast<std::uint32_t>(first->bytes().size()));
    blob.insert(blob.end(), first->bytes().begin(), first->bytes().end());
    blob.insert(blob.end(), second->bytes().begin(), second->bytes().end());
    return blob;
}

// Returns false without touching the plug-in if the header is wrong or the blob is shorter than it
// claims.
bool Vst3Instance::load_state(std::span<const std::uint8_t> state) {
    if (state.size() < 8 || std::memcmp(state.data(), state_magic, 4) != 0)
        return false;
    const std::uint32_t n = static_cast<std::uint32_t>(state[4]) | static_cast<std::uint32_t>(state[5]) << 8 |
                            static_cast<std::uint32_t>(state[6]) << 16 | static_cast<std::uint32_t>(state[7]) << 24;
    // The size is known to be at least 8, so the subtraction cannot wrap. A blob of 328 bytes
    // leaves 320, enough for n = 300, and the controller's part starts at 308.
    if (state.size() - 8 < n)
        return false;
    auto stream = Vst3Ref<Vst3Stream>::adopt(new Vst3Stream(state.subspan(8, n)));
    const bool loaded = component_->setState(stream.get()) == kResultOk;
    // The controller first learns the component's state, from the rewound stream, and then gets
    // its own, so that its own has the last word.
    if (loaded && separate_controller_) {
        stream->set_position(0);
        controller_->setComponentState(stream.get());
        auto rest = Vst3Ref<Vst3Stream>::adopt(new Vst3Stream(state.subspan(8 + n)));
        controller_->setState(rest.get());
    }
    // The loaded values become the known ones, so that poll() does not report them as changes made
    // by the controller.
    if (loaded) {
        values_.clear();
        for (const auto& [id, value] : read_param_values())
            values_[id] = value;
    }
    return loaded;
}

Result<std::unique_ptr<PluginInstance>> instantiate_vst3(const PluginDescriptor& descriptor) {
    auto instance = Vst3Instance::create(descriptor);
    if (!instance)
        return fail(instance.error().message);
    return std::unique_ptr<PluginInstance>(std::move(*instance));
}

} // namespace orvella::plugins
