// Hardware MIDI controllers: the controllers and program changes that reached
// the engine's capture queue, read once a frame, turned into changes of the
// controls they are bound to (learned for an effect's parameter in every
// project, mapped in the project, or the synthesizer's own defaults), into
// preset steps, and into the bindings that learning makes.

#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"
#include "orvella/ui/state/midi_learn.hpp"

#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/controls/knob.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {

using detail::notice_text;

namespace {

// How long a controller must have been quiet before another high value counts as a new press. It
// serves buttons that send 127 each time without a 0 in between.
constexpr auto k_press_repeat = std::chrono::milliseconds(250);

// Null means either that the effect has no built-in descriptor, as with a plug-in, or that the
// descriptor lacks this parameter; known_param tells the two apart.
const dsp::ParamSpec* param_spec(std::string_view effect, std::string_view param) {
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(effect);
    if (descriptor == nullptr)
        return nullptr;
    for (const dsp::ParamSpec& spec : descriptor->params)
        if (spec.id == param)
            return &spec;
    return nullptr;
}

float param_or_default(const Insert& insert, std::string_view param) {
    if (const auto it = insert.params.find(std::string(param)); it != insert.params.end())
        return it->second;
    const dsp::ParamSpec* spec = param_spec(insert.effect, param);
    return spec != nullptr ? spec->default_value : 0.0f;
}

// Two reserved parameter names stand for stepping through presets. A target with one of them has
// no value to move, so apply_binding tests for it before anything else.
std::optional<PresetRequest::Kind> preset_step(const AutomationTarget& target) {
    if (target.kind != AutomationTarget::Kind::Param)
        return std::nullopt;
    if (target.param == k_preset_next)
        return PresetRequest::Kind::Next;
    if (target.param == k_preset_previous)
        return PresetRequest::Kind::Previous;
    return std::nullopt;
}

// The insert a Param target names in its owner's chain.
const Insert* target_insert(const Project& project, ChainOwner owner, const AutomationTarget& target) {
    return target.kind == AutomationTarget::Kind::Param ? project.insert(owner, target.id) : nullptr;
}

// What one message does to one control.
struct ControlBinding {
    ChainOwner owner{};
    AutomationTarget target{};
    // The control's values at the two ends of the controller's travel. The arithmetic also holds
    // with min above max, which turns the direction round.
    float min = 0.0f;
    float max = 0.0f;
    // Null for anything but a known built-in parameter, in which case the scale is linear. It
    // points into the effect's descriptor and not into the project, so it survives the edits made
    // while bindings are applied.
    const dsp::ParamSpec* spec = nullptr;
    /** A mapped mute follows the controller's position, not its movement. */
    bool absolute = false;
};

// One control change as read, with what the controller's state makes of it.
struct ControlMessage {
    std::uint8_t channel = 0;
    std::uint8_t controller = 0;
    std::uint8_t value = 0;
    // Whether the controller had sent a value before this one; without an earlier value there is
    // no movement to measure.
    bool seen = false;
    // The change since the controller's last value as a share of its full travel, from -1 to 1.
    float movement = 0.0f;
    bool press = false;
};

// The value a controller gives the control: it moves the control by its own
// movement from where the control is, so that a knob never jumps; only a
// control whose value is unknown takes the controller's position.
std::optional<float> controller_value(const Document& document, const ControlBinding& b, const ControlMessage& m) {
    const float position = static_cast<float>(m.value) / 127.0f;
    if (b.absolute)
        return b.min + position * (b.max - b.min);
    // The parameter's own curve fits just its full range. A binding narrowed to part of that range
    // is scaled linearly between its two ends instead.
    const bool own_scale = b.spec != nullptr && b.spec->min == b.min && b.spec->max == b.max;
    const auto normalized = [&](float x) {
        if (own_scale)
            return editors::param_to_normalized(*b.spec, x);
        // A range of no width would divide by zero, so every value in it counts as its bottom.
        return b.max == b.min ? 0.0f : (x - b.min) / (b.max - b.min);
    };
    const auto denormalized = [&](float n) {
        return own_scale ? editors::param_from_normalized(*b.spec, n) : b.min + n * (b.max - b.min);
    };
    const std::optional<float> current = current_control_value(document, b.owner, b.target);
    if (!current)
        return denormalized(position);
    // The first message from a controller only tells where it stands. It moves nothing, and later
    // messages are measured from it.
    if (!m.seen)
        return std::nullopt;
    float from = normalized(*current);
    // NaN would pass through std::clamp unchanged and end up in the project, so such a value
    // starts from the bottom.
    if (!std::isfinite(from))
        from = 0.0f;
    // With the control at 0.5 of its range, a controller going from 64 to 74 adds 10/127, about
    // 0.079, and gives 0.579. The inner clamp first brings a value outside the binding's range to
    // its nearer end.
    return denormalized(std::clamp(std::clamp(from, 0.0f, 1.0f) + m.movement, 0.0f, 1.0f));
}

void apply_binding(Document& document, const ControlBinding& b, const ControlMessage& m) {
    if (const auto step = preset_step(b.target)) {
        // A step is taken on a press alone; releases and repeated values end here too, without
        // falling through to the value code below.
        if (m.press)
            document.preset_requests.push_back({ b.owner, b.target.id, *step, 0 });
        return;
    }
    const std::optional<float> value = controller_value(document, b, m);
    if (!value)
        return;
    // Automation is offered the change first. Only when it declines is the stored value edited, so
    // a control that is being written or held does not also gain an ordinary undo step.
    if (!document.write_automation(b.owner, b.target, ControlPhase::Changed, *value))
        document.change_control(b.owner, b.target, *value);
}

// A built-in effect's parameter must exist to be moved; a plug-in's cannot be
// checked here.
bool known_param(const Insert& insert, std::string_view param) {
    return dsp::find_descriptor(insert.effect) == nullptr || param_spec(insert.effect, param) != nullptr ||
           insert.params.contains(std::string(param)) || param == k_preset_next || param == k_preset_previous;
}

// A learned entry moves its parameter on every top-level insert of its
// effect on the armed tracks, the selected tracks and the selected master;
// an insert reached twice (armed and selected) moves once.
std::vector<ControlBinding> learned_bindings(const Document& document, const Learned& entry) {
    const Project& project = document.project();
    std::vector<ControlBinding> out;
    const auto reach = [&](ChainOwner owner, const std::vector<Insert>& chain) {
        for (const Insert& insert : chain) {
            if (insert.effect != entry.effect || !known_param(insert, entry.param))
                continue;
            const AutomationTarget target = AutomationTarget::param_of(insert.id, entry.param);
            // Owner and target together tell a repeat. Two inserts of the same effect in one chain
            // have different ids, so both are moved.
            const bool reached = std::any_of(out.begin(), out.end(), [&](const ControlBinding& b) {
                return ControlKey{ b.owner, b.target } == ControlKey{ owner, target };
            });
            if (!reached)
                out.push_back({ owner, target, entry.min, entry.max, param_spec(entry.effect, entry.param), false });
        }
    };
    for (const auto& track : project.tracks)
        if (track->armed)
            reach(ChainOwner::track(track->id), track->inserts);
    // A selected id may belong to a track that no longer exists; it is skipped.
    for (const std::uint64_t id : document.selected_tracks)
        if (const Track* track = project.track(id))
            reach(ChainOwner::track(id), track->inserts);
    if (document.master_selected)
        reach(ChainOwner::master(), project.master.inserts);
    return out;
}

// Gives nothing when the mapped insert is gone or does not know the parameter. The mapping still
// counts as one for its controller, so the synthesizer's defaults do not step in for it.
std::optional<ControlBinding> mapped_binding(const Project& project, const MidiMapping& mapping) {
    const ChainOwner owner = mapping.track ? ChainOwner::track(*mapping.track) : ChainOwner::master();
    // A mute is switched by position: with a range of 0 to 1, value 64 gives 0.504 and mutes,
    // while 63 gives 0.496 and does not, as change_track_control sets the limit at 0.5.
    ControlBinding b{ owner, mapping.target, mapping.min, mapping.max, nullptr,
               mapping.target.kind == AutomationTarget::Kind::Mute };
    if (mapping.target.kind == AutomationTarget::Kind::Param) {
        const Insert* insert = project.insert(owner, mapping.target.id);
        if (insert == nullptr || !known_param(*insert, mapping.target.param))
            return std::nullopt;
        b.spec = param_spec(insert->effect, mapping.target.param);
    }
    return b;
}

// The synthesizer's parameters that controllers move when nothing else is
// bound to them.
std::optional<std::string_view> default_synth_param(std::uint8_t controller) {
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 6> table{ {
        { 74, "cutoff" },
        { 71, "resonance" },
        { 73, "attack" },
        { 75, "decay" },
        { 72, "release" },
        { 7, "volume" },
    } };
    for (const auto& [number, param] : table)
        if (number == controller)
            return param;
    return std::nullopt;
}

std::vector<ControlBinding> default_bindings(const Project& project, std::uint8_t controller) {
    std::vector<ControlBinding> out;
    const auto param = default_synth_param(controller);
    if (!param)
        return out;
    const dsp::ParamSpec* spec = param_spec("synth", *param);
    if (spec == nullptr)
        return out;
    for (const auto& track : project.tracks) {
        if (!track->armed || track->inserts.empty())
            continue;
        // Only the first insert is looked at, so a synthesizer further down the chain, or a
        // bypassed one, gets no default controllers.
        const Insert& synth = track->inserts.front();
        if (synth.effect != "synth" || synth.bypass)
            continue;
        // In MPE the slide of each note drives the timbre instead.
        if (controller == 74 && param_or_default(synth, "mpe") >= 0.5f)
            continue;
        // The range is the parameter's own, which makes controller_value use the parameter's curve
        // instead of a linear scale.
        out.push_back({ ChainOwner::track(track->id), AutomationTarget::param_of(synth.id, std::string(*param)),
                        spec->min, spec->max, spec, false });
    }
    return out;
}

// Binds a controller to the armed control. A parameter of an insert goes into the learned store,
// which holds for every project, and any other control goes into this project's map. Either way
// the older bindings that would compete with it are removed.
void learn_binding(Document& document, const MidiLearnTarget& armed, std::uint8_t channel,
                   std::uint8_t controller) {
    const Project& project = document.project();
    const std::optional<std::uint64_t> track = project.track_of_owner(armed.owner);
    const Insert* insert = target_insert(project, armed.owner, armed.target);
    const auto same_control = [&](const MidiMapping& m) {
        // Matches mappings of the same controller as well as mappings of the same control, so that
        // one controller keeps one control in the map and the reverse.
        return (m.channel == channel && m.controller == controller) || (m.track == track && m.target == armed.target);
    };
    if (insert != nullptr) {
        document.learned().learn({ channel, controller, insert->effect, armed.target.param, armed.min, armed.max });
        // A project mapping left in place would act beside the learned entry, since
        // apply_midi_input applies both kinds.
        document.history.edit(std::string(editors::tr("MIDI learn")), std::nullopt,
                              [&](Project& p) { std::erase_if(p.midi_map, same_control); });
    } else {
        // The reverse case: a learned entry for this controller would go on moving its parameter
        // beside the new mapping. The learned store is changed outside the history edit.
        document.learned().forget_controller(channel, controller);
        document.history.edit(std::string(editors::tr("MIDI learn")), std::nullopt, [&](Project& p) {
            std::erase_if(p.midi_map, same_control);
            p.midi_map.push_back({ channel, controller, track, armed.target, armed.min, armed.max });
        });
    }
    document.history.merge_open = false;
    // Channels count from 0 in the messages and from 1 in the notice, so channel 0 is shown as 1.
    document.push_notice(notice_text("Mapped controller {controller} (channel {channel})",
                                     { { "controller", std::to_string(controller) },
                                       { "channel", std::to_string(channel + 1) } }),
                         NoticeKind::Info);
}

// Part of the merge id in change_control. Sends and parameters carry their ids, so moving two
// different sends gives two undo steps instead of one.
std::string target_merge_text(const AutomationTarget& target) {
    switch (target.kind) {
    case AutomationTarget::Kind::Gain: return "Gain";
    case AutomationTarget::Kind::Pan: return "Pan";
    case AutomationTarget::Kind::Mute: return "Mute";
    case AutomationTarget::Kind::Send: return "Send:" + std::to_string(target.id);
    case AutomationTarget::Kind::Param: return "Param:" + std::to_string(target.id) + ":" + target.param;
    }
    return "?";
}

// Stores a plain value on a track. Pan is kept within -1 to 1 and mute becomes a yes or no at 0.5,
// while gains are stored as given. A send or insert that is not there leaves the track as it was.
void change_track_control(Track& track, const AutomationTarget& target, float value) {
    switch (target.kind) {
    case AutomationTarget::Kind::Gain: track.gain_db = value; return;
    case AutomationTarget::Kind::Pan: track.pan = std::clamp(value, -1.0f, 1.0f); return;
    case AutomationTarget::Kind::Mute: track.mute = value >= 0.5f; return;
    case AutomationTarget::Kind::Send:
        for (TrackSend& send : track.sends)
            if (send.target == target.id)
                send.gain_db = value;
        return;
    case AutomationTarget::Kind::Param:
        if (Insert* insert = find_insert_mut(track.inserts, target.id))
            insert->params[target.param] = value;
        return;
    }
}

} // namespace

// Gives what the control stands at now: automation first, then the stored value, then a built-in
// parameter's default. An empty result means unknown, and controller_value then takes the
// controller's position.
std::optional<float> current_control_value(const Document& document, ChainOwner owner,
                                           const AutomationTarget& target) {
    const ControlKey key{ owner, target };
    if (document.written_controls.contains(key) || document.held_controls.contains(key) ||
        document.lane_is_read(owner, target))
        if (const auto now = automation_value_now(document, owner, target))
            return now;
    const Project& project = document.project();
    if (target.kind == AutomationTarget::Kind::Param) {
        const Insert* insert = project.insert(owner, target.id);
        if (insert == nullptr)
            return std::nullopt;
        if (const auto it = insert->params.find(target.param); it != insert->params.end())
            return it->second;
        if (const dsp::ParamSpec* spec = param_spec(insert->effect, target.param))
            return spec->default_value;
        // The parameter has neither a stored value nor a known default, as with a plug-in's
        // parameter that was not set yet.
        return std::nullopt;
    }
    if (owner.kind == ChainOwner::Kind::Master)
        return target.kind == AutomationTarget::Kind::Gain ? std::optional(project.master.gain_db) : std::nullopt;
    // A clip owner ends up with a null track, so apart from automation and insert parameters its
    // controls are unknown.
    const Track* track = owner.kind == ChainOwner::Kind::Track ? project.track(owner.id) : nullptr;
    if (track == nullptr)
        return std::nullopt;
    switch (target.kind) {
    case AutomationTarget::Kind::Gain: return track->gain_db;
    case AutomationTarget::Kind::Pan: return track->pan;
    case AutomationTarget::Kind::Send:
        for (const TrackSend& send : track->sends)
            if (send.target == target.id)
                return send.gain_db;
        return std::nullopt;
    // A stored mute is not reported, and Param targets have already returned above.
    case AutomationTarget::Kind::Mute:
    case AutomationTarget::Kind::Param: break;
    }
    return std::nullopt;
}

// Arms learning and returns at once; the next controller message that apply_midi_input handles is
// bound to this target. Arming again before then replaces the target.
void start_midi_learn(Document& document, ChainOwner owner, const AutomationTarget& target, float min,
                      float max) {
    document.learn_target = MidiLearnTarget{ owner, target, min, max };
    document.push_notice(notice_text("MIDI learn: move a controller"), NoticeKind::Info);
}

// Returns channel and controller number, with the channel counted from 0. For an insert's
// parameter a learned entry is found before a mapping in the project.
std::optional<std::pair<std::uint8_t, std::uint8_t>> find_midi_mapping(Document& document, ChainOwner owner,
                                                                        const AutomationTarget& target) {
    const Project& project = document.project();
    if (const Insert* insert = target_insert(project, owner, target))
        if (auto learned = document.learned().find(insert->effect, target.param))
            return learned;
    const std::optional<std::uint64_t> track = project.track_of_owner(owner);
    for (const MidiMapping& m : project.midi_map)
        if (m.track == track && m.target == target)
            return std::pair(m.channel, m.controller);
    return std::nullopt;
}

// Clears both places a binding can live in. Only the project's part goes through the history, so
// undo does not bring back a learned entry.
void forget_midi_mapping(Document& document, ChainOwner owner, const AutomationTarget& target) {
    const Project& project = document.project();
    if (const Insert* insert = target_insert(project, owner, target))
        document.learned().forget(insert->effect, target.param);
    const std::optional<std::uint64_t> track = project.track_of_owner(owner);
    document.history.edit(std::string(editors::tr("Forget MIDI mapping")), std::nullopt, [&](Project& p) {
        std::erase_if(p.midi_map, [&](const MidiMapping& m) { return m.track == track && m.target == target; });
    });
    document.history.merge_open = false;
}

// Stores a change as an ordinary edit, for the cases that write_automation declined. Turning one
// control steadily gives the same merge id each time, so the movement is gathered into one step.
void Document::change_control(ChainOwner owner, const AutomationTarget& target, float value) {
    // The owner's id stays out of the merge id: controllers moving the same
    // control of several tracks in a row make one step.
    const std::string merge =
        "control:" + std::to_string(static_cast<int>(owner.kind)) + ":" + target_merge_text(target);
    history.edit(std::string(editors::tr("Change control")), merge, [&](Project& p) {
        switch (owner.kind) {
        case ChainOwner::Kind::Track:
            // The id is compared before track_make_mut, so tracks that do not match are not made
            // writable.
            for (auto& entry : p.tracks)
                if (entry->id == owner.id)
                    change_track_control(track_make_mut(entry), target, value);
            return;
        case ChainOwner::Kind::Master:
            // The master takes its gain and the parameters of its inserts; pan, mute and send
            // targets leave it unchanged.
            if (target.kind == AutomationTarget::Kind::Gain)
                p.master.gain_db = value;
            else if (target.kind == AutomationTarget::Kind::Param)
                p.set_insert_param(owner, target.id, target.param, value);
            return;
        case ChainOwner::Kind::Clip:
            if (target.kind == AutomationTarget::Kind::Param)
                p.set_insert_param(owner, target.id, target.param, value);
            return;
        }
    });
}

// Empties the capture queue into two local lists and then works through them, program changes
// first and controllers after. All messages of one call share one time stamp.
void Document::apply_midi_input() {
    if (!capture_queue)
        return;
    std::vector<std::uint8_t> programs;
    std::vector<ControlMessage> controls;
    // Each word holds the status in its lowest byte and the two data bytes above it. Controller 74
    // at value 100 on channel 0 is status 0xB0, then 0x4A and 0x64, packed as 0x644AB0.
    capture_queue->read_from(capture_read, [&](std::uint64_t word) {
        const auto status = static_cast<std::uint8_t>(word & 0xFF);
        const auto data1 = static_cast<std::uint8_t>((word >> 8) & 0xFF);
        const auto data2 = static_cast<std::uint8_t>((word >> 16) & 0xFF);
        // The upper half of the status byte gives the kind, 0xC0 for a program change and 0xB0 for
        // a controller; other messages are dropped. The lower half is the channel, which is kept
        // for controllers and ignored for programs.
        if ((status & 0xF0) == 0xC0)
            programs.push_back(data1 & 0x7F);
        else if ((status & 0xF0) == 0xB0)
            controls.push_back({ static_cast<std::uint8_t>(status & 0x0F), data1, data2 });
    });

    for (const std::uint8_t program : programs) {
        for (const auto& track : project().tracks) {
            if (!track->armed || track->inserts.empty())
                continue;
            const Insert& first = track->inserts.front();
            const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(first.effect);
            // A program reaches every armed track whose first insert is a built-in instrument. It
            // is queued as a request and not applied here, so the loop over the tracks stays
            // valid.
            if (descriptor != nullptr && descriptor->instrument)
                preset_requests.push_back(
                    { ChainOwner::track(track->id), first.id, PresetRequest::Kind::Program, program });
        }
    }

    const auto now = env.now();
    for (ControlMessage& m : controls) {
        // try_emplace leaves an existing state alone, so the previous value can still be read
        // before it is overwritten below.
        auto [state, unseen] = controller_states.try_emplace({ m.channel, m.controller });
        m.seen = !unseen;
        const std::uint8_t previous = state->second.value;
        if (m.seen)
            m.movement = (static_cast<float>(m.value) - static_cast<float>(previous)) / 127.0f;
        // A press is a value of 64 or more that comes first, follows a value below 64, or follows
        // a pause longer than k_press_repeat. Going from 127 to 127 after 100 ms is no press,
        // after 300 ms it is. Two high values within one call count once, because their times are
        // equal.
        m.press = m.value >= 64 && (!m.seen || previous < 64 || now - state->second.time > k_press_repeat);
        // Must come after movement and press, which both compare with the old state. It is also
        // done for a message that learning takes, so the next one already has a value to move
        // from.
        state->second = { m.value, now };

        if (learn_target) {
            // The target is taken out and cleared before binding, so one message completes the
            // learning and the next in the same call is handled as an ordinary change.
            const MidiLearnTarget armed = std::move(*learn_target);
            learn_target.reset();
            learn_binding(*this, armed, m.channel, m.controller);
            continue;
        }

        std::vector<Learned> entries;
        for (const Learned& entry : learned().load())
            if (entry.channel == m.channel && entry.controller == m.controller)
                entries.push_back(entry);
        // Copies, not references, because applying a binding edits the project that the mappings
        // belong to.
        std::vector<MidiMapping> mappings;
        for (const MidiMapping& mapping : project().midi_map)
            if (mapping.channel == m.channel && mapping.controller == m.controller)
                mappings.push_back(mapping);

        // The bindings are gathered before any is applied: each change is an
        // edit that may copy the tracks they were found on.
        std::vector<ControlBinding> bindings;
        for (const Learned& entry : entries)
            for (ControlBinding& b : learned_bindings(*this, entry))
                bindings.push_back(std::move(b));
        for (const MidiMapping& mapping : mappings)
            if (auto b = mapped_binding(project(), mapping))
                bindings.push_back(std::move(*b));
        // Defaults apply only to a controller with no learned entry and no mapping. One that is
        // bound to something out of reach, such as a learned effect on no armed or selected track,
        // moves nothing.
        if (entries.empty() && mappings.empty())
            bindings = default_bindings(project(), m.controller);
        for (const ControlBinding& b : bindings)
            apply_binding(*this, b, m);
    }
}

} // namespace orvella::ui
