#pragma once
/** Live control of a document's mix: the records of automation writing (a
    control moved while the transport plays is written into its lane in the
    mode of its track, or held over a lane that plays) and of hardware MIDI
    controllers (learned bindings, the state of each controller, the preset
    steps they ask for), with the document operations that the control
    menus, the strips and the editors call.

    The Document's own steps (`write_automation`, `record_touched_automation`,
    `lane_is_read`, `apply_midi_input`, `change_control`) are declared with
    the Document; everything here runs on the interface thread.  [ui] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/insert.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;

/** One automatable control of a document: the chain owner (a track by id,
    the master, or a clip by id) and what it moves. Keys are equal when the
    owner kinds, the ids (not for the master) and the targets are equal. */
struct ControlKey {
    ChainOwner owner{};
    AutomationTarget target{};

    friend bool operator==(const ControlKey& a, const ControlKey& b) noexcept;
    /** An order consistent with equality, for the maps of controls. */
    friend bool operator<(const ControlKey& a, const ControlKey& b) noexcept;
};

/** Whether a control was changed to a value or let go. */
enum class ControlPhase : std::uint8_t { Released = 0, Changed = 1 };

/** One control being written while the transport plays. */
struct WrittenControl {
    /** The lane's points as they were when the pass began. */
    std::vector<AutomationPoint> points{};
    /** The last position written and where the pass began, project frames. */
    std::uint64_t last = 0;
    std::uint64_t start = 0;
    /** The control's value now and at the first touch. */
    float value = 0.0f;
    float start_value = 0.0f;
    /** The control is held now. */
    bool touched = false;
    /** The mode the pass began in. */
    AutomationMode mode = AutomationMode::Off;
};

/** The range of a target kind, which trimmed values are clamped to. */
using TargetRange = AutomationValueRange;

/** Gain and Send -120..+24 dB, Pan -1..+1, Mute 0..1, Param any finite
    value.  [any] */
TargetRange target_range(AutomationTarget::Kind kind) noexcept;

/** How far a written point may lie off the straight line through its
    neighbours and still be thinned away: 0.002 of the range when it spans
    less than a million, else 0.001.  [any] */
float thinning_tolerance(AutomationTarget::Kind kind) noexcept;

/** A control the user armed for learning: the next controller moved is
    bound to it, sweeping `min`..`max`. */
struct MidiLearnTarget {
    ChainOwner owner{};
    AutomationTarget target{};
    float min = 0.0f;
    float max = 0.0f;
};

/** The last value and message time of one (channel, controller). */
struct ControllerState {
    std::uint8_t value = 0;
    std::chrono::steady_clock::time_point time{};
};

/** A controller asks an insert to step through its presets, or a program
    change asks an instrument for a preset by number. Carried out by the
    preset side of the effect windows. */
struct PresetRequest {
    enum class Kind : std::uint8_t { Next, Previous, Program };
    ChainOwner owner{};
    std::uint64_t insert = 0;
    Kind kind = Kind::Next;
    /** Program: the program number, 0 to 127. */
    std::uint8_t program = 0;
    friend bool operator==(const PresetRequest&, const PresetRequest&) = default;
};

/** The parameter names of the two preset step buttons of an insert. */
inline constexpr std::string_view k_preset_previous = "@preset-previous";
inline constexpr std::string_view k_preset_next = "@preset-next";

/** The value a control shows under automation: a written control's value,
    else a held control's, else the lane's value at the playhead when the
    lane is read (a clip envelope at the playhead's place inside the clip);
    none otherwise.  [ui] */
std::optional<float> automation_value_now(const Document& document, ChainOwner owner,
                                          const AutomationTarget& target);

/** The control's value: under automation as `automation_value_now`, else
    the stored setting (a track's level, pan or send level, the master's
    level, an insert parameter or its built-in default); none for Mute, the
    master's pan and sends, and what cannot be found.  [ui] */
std::optional<float> current_control_value(const Document& document, ChainOwner owner,
                                           const AutomationTarget& target);

/** Arms learning for the control (replacing any armed one) and tells the
    user "MIDI learn: move a controller".  [ui] */
void start_midi_learn(Document& document, ChainOwner owner, const AutomationTarget& target, float min,
                      float max);

/** The control's binding as (channel as stored, controller): for an insert
    parameter the learned entry of its effect and parameter, else (or
    without one) the project's mapping of the owner's track and the
    target.  [ui] */
std::optional<std::pair<std::uint8_t, std::uint8_t>> find_midi_mapping(Document& document, ChainOwner owner,
                                                                        const AutomationTarget& target);

/** Drops the control's bindings: the learned entries of an insert
    parameter (the file is written again), then, as one undo step "Forget
    MIDI mapping", the project's mappings of the owner's track and the
    target.  [ui] */
void forget_midi_mapping(Document& document, ChainOwner owner, const AutomationTarget& target);

} // namespace orvella::ui
