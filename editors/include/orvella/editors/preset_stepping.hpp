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

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::editors {

class ParamAccess;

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

/** The multiband compressor editor's memory: the band whose solo it
    switched on (below the band count) and the band tab on show (at most
    the band count minus one). */
struct MultibandView {
    std::optional<std::size_t> soloed_band;
    std::size_t selected_band = 0;
};

/** The limiter's and maximizer's loudness target learning. */
struct LoudnessLearning {
    struct Idle {};
    struct Learning {
        double started = 0.0;  // toolkit clock, seconds
        double last_step = 0.0;  // when the gain was last stepped
    };
    std::variant<Idle, Learning> learning;
    /** (input level after the gain, output level) in dB, oldest first; at
        most 180 pairs. */
    std::deque<std::pair<float, float>> peak_history;
    std::optional<float> target;  // LUFS; unset reads as -14
    double last_sample = 0.0;  // toolkit time of the last pushed pair
};

/** The Listen card of the limiter and maximizer: whether "Before, same
    loudness" holds a live value of "compare". */
struct ListenView {
    bool compare_on = false;
};

/** The memories of editors whose own contents come with them. */
struct EqView {};
struct DelayView {};
struct ReverbView {};
struct TapeView {};
struct DriveView {};
struct ChainView {};
struct AnalyzerView {};

/** Per-window state of an effect editor: what the presets read and fill,
    and one part per editor that remembers something between frames. One
    window shows one processor, so only one editor's parts are in use. */
struct EditorState {
    std::shared_ptr<const std::vector<Preset>> presets;  // fetched once
    std::optional<std::string> current_preset;
    std::map<std::string, float> loaded_values;  // of the preset loaded last

    MultibandView multiband_view;
    LoudnessLearning loudness_learning;
    ListenView listen_view;
    EqView eq_view;
    ChainView chain_view;
    AnalyzerView analyzer_view;
    std::deque<std::array<float, 128>> spectrogram_rows;  // at most 300
    std::deque<float> pitch_history;  // at most 240
    float pitch_view_centre = 0.0f;  // 0: no centre yet
    /** (gain change, input level, output level) per frame; at most 240. */
    std::deque<std::array<float, 3>> dynamics_history;
    float vu_needle = -20.0f;  // dB, at rest
    DelayView delay_view;
    TapeView tape_view;
    ReverbView reverb_view;
    DriveView drive_view;

    /** Ends every live value the editor still holds through `params` (the
        Listen card's comparison) and forgets it, so none outlives the
        state. The window's owner calls it before dropping the state. */
    void end_live_values(ParamAccess& params);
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
