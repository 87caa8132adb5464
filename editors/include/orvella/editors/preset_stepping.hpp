#pragma once
// Stepping an effect window through the presets of its processor in the
// grouped order in which they are listed, and the pieces of the effect
// window it needs: the window's editor state, the host operations that list
// presets and apply one as an undoable edit, and applying a preset. The
// preset record and the grouped order come from the preset store.
//
// Threads: [ui].

#include <orvella/editors/presets/preset.hpp>
#include <orvella/editors/presets/preset_store.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvella::editors {

/** What the host applies: values by parameter identifier and the extra
    state. */
struct PresetState {
    std::map<std::string, float> params;
    std::optional<std::string> state;
};

/** The parts of an effect window's host that presets use. */
class EffectWindowHost {
public:
    virtual ~EffectWindowHost() = default;
    /** Factory and user presets of the insert's processor, in store order. */
    virtual std::vector<Preset> preset_list() = 0;
    /** Applies the values as one undo step labelled `label` (none when
        nothing changes) and hands the extra state to the live processor. */
    virtual void set_state(const PresetState& state, const std::string& label) = 0;
};

/** Per-window state of an effect editor that presets read and fill. */
struct EditorState {
    std::shared_ptr<const std::vector<Preset>> presets;  // fetched once
    std::optional<std::string> current_preset;
    std::map<std::string, float> loaded_values;  // of the preset loaded last
};

/** Applies a preset through the host under "Preset {name}" and records it as
    the current one. Returns the undo label. */
std::string apply_preset(EffectWindowHost& host, EditorState& state, const Preset& preset);

struct StepNext {};
struct StepPrevious {};
struct StepPick {
    std::uint8_t index = 0;  // a position in the grouped order
};
using StepDirection = std::variant<StepNext, StepPrevious, StepPick>;

/** Applies the next, previous or picked preset in the grouped order, from
    the current one (the first of its name); without one, Next starts at
    the first and Previous at the last. Returns what `apply_preset` returns,
    or nothing when no preset is chosen. */
std::optional<std::string> step_preset(EffectWindowHost& host, EditorState& state, StepDirection direction);

} // namespace orvella::editors
