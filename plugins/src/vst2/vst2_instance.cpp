/*
 * Drives one VST2 plug-in from loading to closing through its AEffect: create opens it, activate
 * starts it and hands a processor to the audio side, and poll turns what the plug-in reported
 * meanwhile into requests for the caller. The host callback and the processor write into a shared
 * Vst2HostState, which poll and latency read back. A second shared flag, processor_alive_, decides
 * whether the plug-in may be stopped or closed. The editor window, the parameter list and the
 * saved state are served from here as well, by direct dispatcher calls.
 */
#include "orvella/plugins/vst2_host.hpp"

#include "vst2/vst2_library.hpp"
#include "vst2/vst2_processor.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace orvella::plugins {

namespace {

// These four bytes open a saved state and tell load_state which of the two layouts follows: the
// plug-in's own chunk, or a program number with parameter values.
constexpr std::uint8_t k_chunk_magic[4] = { 'O', 'V', '2', 'C' };
constexpr std::uint8_t k_params_magic[4] = { 'O', 'V', '2', 'P' };

// Writes the lowest byte first whatever the machine's byte order, so a saved state reads back
// alike everywhere: 0x01020304 becomes 04 03 02 01.
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The inverse of append_u32. The caller must have checked that four bytes are there. Each byte is
// widened before its shift, so the top one cannot run into a sign bit.
std::uint32_t read_u32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A valid editor rectangle's width and height.
std::optional<std::pair<std::uint32_t, std::uint32_t>> rect_size(const ERect* rect) {
    // Empty and inverted rectangles are refused too, so the differences below are positive and
    // cannot wrap when made unsigned.
    if (rect == nullptr || rect->left >= rect->right || rect->top >= rect->bottom)
        return std::nullopt;
    return std::pair { static_cast<std::uint32_t>(rect->right - rect->left),
                       static_cast<std::uint32_t>(rect->bottom - rect->top) };
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> editor_rect(AEffect* effect) {
    ERect* rect = nullptr;
    // The plug-in stores a pointer to its own rectangle here. The answer of the call is not used:
    // a plug-in that ignores the opcode leaves the pointer null, which rect_size turns into no
    // size.
    vst2_dispatch(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    return rect_size(rect);
}

// Plug-ins of instances dropped while their processor lived: such a
// plug-in stays open for the rest of the process and may still call back, so
// its host record must outlive everything. Kept reachable, never freed.
void keep_open_for_good(AEffect* effect, std::shared_ptr<Vst2HostState> state) {
    static std::mutex kept_mutex;
    // Allocated and never deleted, so no destructor runs at process exit while a kept plug-in
    // could still use its record.
    static auto* kept = new std::vector<std::pair<AEffect*, std::shared_ptr<Vst2HostState>>>;
    std::lock_guard lock(kept_mutex);
    kept->emplace_back(effect, std::move(state));
}

} // namespace

// Reads a hexadecimal id with an optional leading plus sign, in either letter case: "+4A" gives
// 74. A lone "+" is empty once the sign is gone and is refused like the empty text.
std::optional<std::uint32_t> parse_vst2_id(std::string_view id) noexcept {
    if (!id.empty() && id.front() == '+')
        id.remove_prefix(1);
    // Eight hexadecimal digits fill 32 bits exactly, so the shifting below never loses a digit.
    if (id.empty() || id.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : id) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

// Loads the plug-in, ties it to a fresh host record and notes its starting latency and parameter
// values. Failures of the id or of the loading come back as errors before an instance exists.
Result<std::unique_ptr<Vst2Instance>> Vst2Instance::create(const PluginDescriptor& descriptor) {
    const std::optional<std::uint32_t> unique_id = parse_vst2_id(descriptor.id);
    if (!unique_id)
        return fail("invalid VST2 id");
    auto effect = load_vst2_effect(descriptor.path, static_cast<std::int32_t>(*unique_id));
    if (!effect)
        return fail(effect.error().message);

    // The plug-in holds only a raw pointer to this record, so the shared pointers in the instance
    // are what keeps it alive.
    auto state = std::make_shared<Vst2HostState>();
    state->unique_id = static_cast<std::int32_t>(*unique_id);
    // record_own_change may run on the audio thread: room for every
    // parameter now means it never allocates there.
    state->pending.reserve(static_cast<std::size_t>(std::max((*effect)->numParams, 0)));
    (*effect)->user = state.get();
    // Built before effOpen, so the destructor already takes care of closing if a later step
    // throws. The user field is set earlier still, since a plug-in may call the host from within
    // effOpen and the callback finds its record there.
    std::unique_ptr<Vst2Instance> instance(new Vst2Instance(descriptor, *effect, state));
    vst2_dispatch(*effect, effOpen);
    // The baseline for poll, which reports a latency only when it differs from the last one noted.
    instance->polled_latency_ = instance->latency();
    const std::int32_t count = instance->param_count();
    // VST2 has no call that asks for a default value, so the values found right after opening are
    // kept and params reports them as defaults.
    instance->initial_values_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index)
        instance->initial_values_.push_back(static_cast<float>(instance->current_value(index)));
    return instance;
}

// The record is held twice: state_ for the instance's own use, and plugin_reference_ on behalf of
// the plug-in, which the destructor can hand over separately. The processor flag starts false and
// is shared because the processor may outlive the instance.
Vst2Instance::Vst2Instance(PluginDescriptor descriptor, AEffect* effect, std::shared_ptr<Vst2HostState> state)
    : descriptor_(std::move(descriptor)), state_(state), plugin_reference_(std::move(state)),
      processor_alive_(std::make_shared<std::atomic<bool>>(false)), effect_(effect) {}

Vst2Instance::~Vst2Instance() {
    // The editor goes first, while the plug-in is still open to receive effEditClose.
    close_gui();
    // A living processor still holds the effect pointer, so closing now would pull the plug-in
    // from under the audio side. It is parked with its record instead.
    if (processor_alive_->load()) {
        keep_open_for_good(effect_, std::move(plugin_reference_));
        return;
    }
    if (active_)
        stop_plugin();
    vst2_dispatch(effect_, effClose);
    // Released only after effClose, during which the plug-in may still call back and need the
    // record.
    plugin_reference_.reset();
}

std::string Vst2Instance::debug_description() const {
    return "Vst2Instance { name: " + descriptor_.name + ", .. }";
}

// A negative count from the plug-in is treated as none, which lets callers cast the result to
// unsigned types.
std::int32_t Vst2Instance::param_count() const noexcept { return std::max(effect_->numParams, 0); }

double Vst2Instance::current_value(std::int32_t index) const {
    return effect_->getParameter != nullptr ? static_cast<double>(effect_->getParameter(effect_, index)) : 0.0;
}

// Undoes the last two steps of activate in reverse order. Clearing active_ makes latency read the
// plug-in's own field again.
void Vst2Instance::stop_plugin() {
    vst2_dispatch(effect_, effStopProcess);
    vst2_dispatch(effect_, effMainsChanged, 0, 0);
    active_ = false;
}

// Prepares the plug-in for a rate and block size, then returns the processor that will run it. A
// block of 0 frames is raised to 1, and both numbers are capped at the largest signed 32-bit
// value, as the record stores them signed.
Result<std::unique_ptr<PluginProcessor>> Vst2Instance::activate(std::uint32_t sample_rate, std::size_t max_frames) {
    const std::size_t block = std::max<std::size_t>(max_frames, 1);
    const auto block_size = static_cast<std::int32_t>(std::min<std::size_t>(block, 0x7FFFFFFF));
    // Rate, block size and time info are stored before any dispatcher call, because the plug-in
    // may ask for them through the callback while handling one.
    state_->sample_rate = static_cast<std::int32_t>(std::min<std::uint32_t>(sample_rate, 0x7FFFFFFF));
    state_->block_size = block_size;
    VstTimeInfo& time = state_->time_info;
    time.sampleRate = static_cast<double>(sample_rate);
    // A fixed 120 beats per minute in 4/4 is what the plug-in sees at the start; the flags mark
    // just tempo and time signature as filled in.
    time.tempo = 120.0;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = kVstTempoValid | kVstTimeSigValid;

    if (effect_->dispatcher != nullptr) {
        // Rate, block size and precision have to be known before effMainsChanged switches the
        // plug-in on, since plug-ins commonly allocate their buffers at that point.
        // effStartProcess comes last.
        vst2_dispatch(effect_, effSetSampleRate, 0, 0, nullptr, static_cast<float>(sample_rate));
        vst2_dispatch(effect_, effSetBlockSize, 0, block_size);
        vst2_dispatch(effect_, effSetProcessPrecision, 0, kVstProcessPrecision32);
        vst2_dispatch(effect_, effMainsChanged, 0, 1);
        vst2_dispatch(effect_, effStartProcess);
    }

    AEffectProcessProc function = effect_->processReplacing;
    bool accumulating = false;
    // processReplacing overwrites the outputs while the older process adds to them, which the
    // processor must know. The older one is taken if the new one is missing, or if it exists and
    // the plug-in does not set effFlagsCanReplacing. With processReplacing alone and no flag,
    // processReplacing is still used.
    if (function == nullptr ||
        (effect_->process != nullptr && (effect_->flags & effFlagsCanReplacing) == 0)) {
        function = effect_->process;
        accumulating = true;
    }
    if (function == nullptr)
        return fail("the plugin cannot process audio");

    // Filled before active_ turns true, because from then on latency reads this copy rather than
    // the plug-in's field.
    state_->delay.store(effect_->initialDelay, std::memory_order_relaxed);
    active_ = true;
    polled_latency_ = latency();
    processor_alive_->store(true);
    return std::unique_ptr<PluginProcessor>(std::make_unique<Vst2Processor>(
        effect_, function, accumulating, state_, processor_alive_, effect_->numInputs, effect_->numOutputs,
        block));
}

// Refuses with false, leaving the plug-in running, as long as a processor exists. Calling it on an
// inactive instance is harmless and gives true.
bool Vst2Instance::deactivate() {
    if (processor_alive_->load())
        return false;
    if (active_)
        stop_plugin();
    return true;
}

std::vector<ParamDesc> Vst2Instance::params() {
    std::vector<ParamDesc> list;
    const std::int32_t count = param_count();
    list.reserve(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index) {
        ParamDesc desc;
        // The id is simply the plug-in's index, which param_value and value_text rely on when they
        // turn it back.
        desc.id = static_cast<std::uint32_t>(index);
        desc.name = vst2_string(effect_, effGetParamName, index);
        // VST2 parameters are normalised, so each one runs from 0 to 1.
        desc.min = 0.0;
        desc.max = 1.0;
        // The plug-in may report more parameters now than at creation; those have no noted value
        // and get 0.
        desc.default_value = static_cast<std::size_t>(index) < initial_values_.size()
                                 ? static_cast<double>(initial_values_[static_cast<std::size_t>(index)])
                                 : 0.0;
        list.push_back(std::move(desc));
    }
    return list;
}

std::optional<double> Vst2Instance::param_value(std::uint32_t id) {
    if (id >= static_cast<std::uint32_t>(param_count()))
        return std::nullopt;
    return current_value(static_cast<std::int32_t>(id));
}

std::optional<std::string> Vst2Instance::value_text(std::uint32_t id, double value) {
    if (id >= static_cast<std::uint32_t>(param_count()))
        return std::nullopt;
    const auto index = static_cast<std::int32_t>(id);
    // effGetParamDisplay formats just the value the plug-in currently holds, so text for a
    // different value cannot be had. The tolerance absorbs float rounding: 0.1 comes back as about
    // 0.1000000015 and still matches.
    if (std::abs(current_value(index) - value) > 1e-5)
        return std::nullopt;
    std::string display = vst2_string(effect_, effGetParamDisplay, index);
    const std::string label = vst2_string(effect_, effGetParamLabel, index);
    // The unit is a separate text in VST2: "-6.0" and "dB" join to "-6.0 dB".
    if (!label.empty())
        display += " " + label;
    return display;
}

void Vst2Instance::set_param(std::uint32_t, double) {}

std::uint32_t Vst2Instance::latency() {
    // While active the audio thread runs the plug-in, which may set its
    // field there; the value read after its last block stands for it.
    const std::int32_t delay = active_ ? state_->delay.load(std::memory_order_relaxed) : effect_->initialDelay;
    // A negative delay counts as none; without the clamp the cast would make it a huge number.
    return static_cast<std::uint32_t>(std::max(delay, 0));
}

// Prefers the plug-in's own chunk. Without chunk support, or if the chunk comes back empty, it
// writes a program number and the bits of each value: three parameters take 4 + 4 + 12 = 20 bytes.
std::optional<std::vector<std::uint8_t>> Vst2Instance::save_state() {
    std::vector<std::uint8_t> bytes;
    if ((effect_->flags & effFlagsProgramChunks) != 0) {
        void* chunk = nullptr;
        const VstIntPtr length = vst2_dispatch(effect_, effGetChunk, 0, 0, &chunk, 0.0f);
        if (chunk != nullptr && length > 0) {
            bytes.reserve(4 + static_cast<std::size_t>(length));
            bytes.assign(std::begin(k_chunk_magic), std::end(k_chunk_magic));
            const auto* first = static_cast<const std::uint8_t*>(chunk);
            // The chunk's memory belongs to the plug-in, so its bytes are copied out at once.
            bytes.insert(bytes.end(), first, first + length);
            return bytes;
        }
    }
    const std::int32_t count = param_count();
    bytes.reserve(8 + 4 * static_cast<std::size_t>(count));
    bytes.assign(std::begin(k_params_magic), std::end(k_params_magic));
    append_u32(bytes, static_cast<std::uint32_t>(static_cast<std::int32_t>(vst2_dispatch(effect_, effGetProgram))));
    for (std::int32_t index = 0; index < count; ++index) {
        const auto value = static_cast<float>(current_value(index));
        std::uint32_t bits = 0;
        // Copying the bits keeps the float exact, with no detour through text or rounding.
        std::memcpy(&bits, &value, sizeof bits);
        append_u32(bytes, bits);
    }
    return bytes;
}

// Accepts both layouts of save_state and returns false for anything else. True means that the
// header was recognised.
bool Vst2Instance::load_state(std::span<const std::uint8_t> state) {
    if (state.size() < 4)
        return false;
    if (std::memcmp(state.data(), k_chunk_magic, 4) == 0) {
        // effSetChunk takes a writable pointer, so the plug-in gets a private copy without the
        // header.
        std::vector<std::uint8_t> copy(state.begin() + 4, state.end());
        vst2_dispatch(effect_, effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data(), 0.0f);
        return true;
    }
    if (std::memcmp(state.data(), k_params_magic, 4) == 0 && state.size() >= 8) {
        const auto program = static_cast<std::int32_t>(read_u32(state.data() + 4));
        // The program comes before the values, because switching programs replaces the parameters
        // and would undo them.
        vst2_dispatch(effect_, effSetProgram, 0, program);
        const std::int32_t count = param_count();
        std::size_t position = 0;
        // Stops before an incomplete last value. Values beyond the plug-in's present count are
        // skipped, so a state saved with more parameters still loads.
        for (std::size_t at = 8; at + 4 <= state.size(); at += 4, ++position) {
            if (position >= static_cast<std::size_t>(count) || effect_->setParameter == nullptr)
                continue;
            const std::uint32_t bits = read_u32(state.data() + at);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            effect_->setParameter(effect_, static_cast<VstInt32>(position), value);
        }
        return true;
    }
    return false;
}

// Meant to be called regularly: it collects the notices, keeps the editor going and returns what
// the caller has to act on.
std::vector<PluginRequest> Vst2Instance::poll() {
    std::vector<PluginRequest> requests;
    // Reading and clearing in one step means that repeated notices between two polls give one
    // request, and one arriving right after is kept for the next poll.
    if (state_->io_changed.exchange(false))
        requests.emplace_back(request::Restart {});
    if (state_->update_display.exchange(false))
        requests.emplace_back(request::RescanParams {});
    // Plug-ins of a common framework set their delay once they have
    // processed a block and send no audioMasterIOChanged: without this
    // notice their sound would come out late by it.
    if (const std::uint32_t now = latency(); now != polled_latency_) {
        polled_latency_ = now;
        requests.emplace_back(request::LatencyChanged {});
    }
    // The list is drained here only while no processor exists. The lock is needed even so, as the
    // plug-in may record a change from another thread.
    if (!processor_alive_->load()) {
        std::lock_guard lock(state_->pending_mutex);
        for (const auto& [index, value] : state_->pending)
            requests.emplace_back(request::ParamChanged { index, value });
        state_->pending.clear();
    }
    if (editor_) {
        // Idle runs before the size is looked at, so a resize asked for during it is applied in
        // this same poll.
        vst2_dispatch(effect_, effEditIdle);
        // Width sits in the upper half and height in the lower, so 800 by 600 arrives as one
        // number and the two can never come from different requests.
        if (const std::uint64_t size = state_->requested_size.exchange(0); size != 0)
            editor_->resize(static_cast<std::uint32_t>(size >> 32), static_cast<std::uint32_t>(size & 0xFFFFFFFFu));
        const bool closed = editor_->poll_events();
        // Keys are taken before a close is handled, since close_gui empties editor_ and the last
        // keystrokes would go with it.
        for (const PendingKey& key : editor_->take_keys())
            requests.emplace_back(request::Key { key.keysym, key.modifiers });
        if (closed) {
            close_gui();
            requests.emplace_back(request::GuiClosed {});
        }
    }
    return requests;
}

bool Vst2Instance::has_gui() { return (effect_->flags & effFlagsHasEditor) != 0; }

// Opens the window first and then lets the plug-in place its editor inside. An editor that is
// already open counts as success and is left as it is.
Status<> Vst2Instance::open_gui(const std::string& title) {
    if (editor_)
        return k_ok;
    if (!has_gui())
        return fail("this plugin has no editor");
    // Some plug-ins know their size only once open, so 640 by 480 serves until then and the
    // rectangle is asked for again after effEditOpen.
    const auto size = editor_rect(effect_).value_or(std::pair<std::uint32_t, std::uint32_t> { 640, 480 });
    auto window = PluginWindow::open(title, size.first, size.second);
    if (!window)
        return fail(window.error().message);
    // VST2 passes the parent window in the pointer argument, here the window's number cast to a
    // pointer.
    vst2_dispatch(effect_, effEditOpen, 0, 0,
                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(window->window())), 0.0f);
    if (const auto opened = editor_rect(effect_); opened && *opened != size)
        window->resize(opened->first, opened->second);
    editor_.emplace(std::move(*window));
    return k_ok;
}

void Vst2Instance::close_gui() {
    if (!editor_)
        return;
    // Moving from an optional leaves it engaged, hence the explicit reset. editor_ is thus empty
    // before the plug-in is called, and the window itself lives until effEditClose returns,
    // because the plug-in's editor sits inside it.
    std::optional<PluginWindow> window = std::move(editor_);
    editor_.reset();
    vst2_dispatch(effect_, effEditClose);
    window.reset();
}

void Vst2Instance::raise_gui() {
    if (editor_)
        editor_->raise();
}

} // namespace orvella::plugins
