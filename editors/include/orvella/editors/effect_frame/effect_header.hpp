#pragma once
// The header every effect window draws above the effect's editor: a band
// 57 points tall with the title, the preset row (previous, name, next,
// favourite star, save and its dialog), the A/B comparison, the plug-in's
// "Interface" button and "Bypass". It reaches the insert only through the
// window's `EffectWindowHost`, keeps its memory between frames in the
// insert's `EffectFrameState` and hands the bypass change and the plug-in
// window toggle back to the window, which applies them.
//
// `apply_preset` is the one way the frame loads a preset; `step_preset`
// steps an insert's presets from outside its window (the effect browser)
// on the same frame state.
//
// Threads: [ui].

#include <orvella/editors/effect_frame/effect_window_host.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/presets/preset.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/keys.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvella::editors {

/** The header's height in points. */
inline constexpr float effect_header_height = 57.0f;

enum class PluginWindowKind : std::uint8_t {
    NotPlugin,   ///< a built-in processor: no "Interface" button
    NoWindow,    ///< a plug-in without a window that can be opened
    HasWindow,
};

/** What the window passes each frame. */
struct EffectHeaderInfo {
    std::string title{};    ///< the effect's display name
    std::string subtitle{};
    Rgba color{};           ///< the band's top strip and the subtitle dot
    PluginWindowKind plugin_window = PluginWindowKind::NotPlugin;
    bool plugin_window_open = false;
    bool show_dot = false;
    /** The A/B comparison and the preset row; without them only the title,
        the plug-in button and Bypass. */
    bool show_presets = true;
};

/** One slot of the A/B comparison. */
struct CompareSlot {
    std::optional<std::map<std::string, float>> preset_params{};
    EffectSettings settings{};
    std::optional<std::string> preset_name{};

    friend bool operator==(const CompareSlot&, const CompareSlot&) = default;
};

/** Which presets the preset browser lists. */
struct PresetFilter {
    enum class Kind : std::uint8_t { All, OnlyFavorites, Category };
    Kind kind = Kind::All;
    PresetSource source = PresetSource::Factory;    ///< Category only
    std::optional<std::string> category{};          ///< Category only; none: the presets without one

    friend bool operator==(const PresetFilter&, const PresetFilter&) = default;
};

/** A rename under way in the preset browser's list. */
struct PresetRename {
    std::string old_name{};
    std::string text{}; ///< the new name as typed, not yet trimmed

    friend bool operator==(const PresetRename&, const PresetRename&) = default;
};

/** The preset browser popup's memory, present while it is open. The header
    opens it from the name box and closes it as a cancel; the browser draws
    itself and has its own ways out. */
struct PresetBrowserState {
    std::string query{};
    std::optional<std::string> highlighted{};
    /** The preset on trial, heard without an undo step. */
    std::optional<std::string> applied{};
    std::optional<std::string> ear_choice{};
    /** The settings from before the trial, put back on a cancel. */
    EffectSettings before{};
    std::optional<PresetRename> rename{};
    PresetFilter selected_filter{};
    std::uint64_t opened_frame = 0;
    bool focus_search = false;
};

/** The header's memory, one per insert, the same for every user of it. */
struct EffectFrameState {
    /** The values of the preset last loaded or saved (shows a change since). */
    std::optional<std::map<std::string, float>> loaded_params{};
    std::array<std::optional<CompareSlot>, 2> slots{};
    /** The current preset; changes together with `loaded_params`. */
    std::optional<std::string> loaded_name{};
    /** The save dialog's text, present exactly while it is open. */
    std::optional<std::string> save_text{};
    std::optional<PresetBrowserState> browser{};
    std::size_t current_slot = 0; ///< 0 A, 1 B
    /** The presets as last fetched; none: fetch again. */
    std::shared_ptr<const std::vector<Preset>> preset_cache{};
    /** The save dialog's field takes the keyboard focus once. */
    bool save_focus = false;
};

/** The frame states of the interface, by insert id.  [ui] */
class EffectFrameStates {
public:
    /** The insert's state, made empty on first use. */
    EffectFrameState& of(std::uint64_t insert_id) { return states_[insert_id]; }
    const EffectFrameState* find(std::uint64_t insert_id) const;
    void drop(std::uint64_t insert_id) { states_.erase(insert_id); }

private:
    std::map<std::uint64_t, EffectFrameState> states_;
};

/** What the header hands back to the window. */
struct EffectHeaderResult {
    /** The "Interface" button was clicked: open the plug-in's window if it
        is closed, else close it. */
    bool toggle_plugin_window = false;
    /** Bypass was clicked: the new state, for the window to store as one
        undo step "Bypass insert". */
    std::optional<bool> bypass{};

    friend bool operator==(const EffectHeaderResult&, const EffectHeaderResult&) = default;
};

/** A top panel of the header's height (less when the window has less room)
    whose id carries the insert id, with `effect_header` inside. `keys` are
    the frame's plain key presses the window took for itself. */
EffectHeaderResult effect_top_panel(Ui& ui, std::span<const Key> keys, EffectWindowHost& host,
                                    EffectFrameState& state, const EffectHeaderInfo& info);

/** The header in the available rectangle of the current window. */
EffectHeaderResult effect_header(Ui& ui, std::span<const Key> keys, EffectWindowHost& host, EffectFrameState& state,
                                 const EffectHeaderInfo& info);

/** A preset as settings: its values, and its state decoded from base64
    (none when it has none or the text does not decode).  [any] */
EffectSettings preset_settings(const Preset& preset);

/** Loads a preset as one undo step "Preset {name}" and makes it the current
    one. */
void apply_preset(EffectWindowHost& host, EffectFrameState& state, const Preset& preset);

/** The frame state's presets: the cache, fetched through the host when it
    is absent. */
std::shared_ptr<const std::vector<Preset>> cached_presets(EffectWindowHost& host, EffectFrameState& state);

/** The list index the step buttons go to from the current preset (the
    first one of that name) in the grouped order; without one Next goes to
    the first and Previous to the last, and both ends wrap. None for an
    empty list.  [any] */
std::optional<std::size_t> preset_step_target(const std::vector<Preset>& presets,
                                              const std::optional<std::string>& current, bool next);

struct StepNext {};
struct StepPrevious {};
struct StepPick {
    std::size_t index = 0; ///< a position in the grouped order
};
using StepDirection = std::variant<StepNext, StepPrevious, StepPick>;

/** Applies the next, previous or picked preset of the insert from outside
    its header, as its step buttons do. Returns the applied preset's name,
    or none when no preset is chosen. */
std::optional<std::string> step_preset(EffectWindowHost& host, EffectFrameState& state, StepDirection direction);

/** The title's widest extent for the free space left of the comparison:
    190 from 574 points on, else the space clamped to 0…120.  [any] */
float header_title_width(float free_space);

/** The narrowest preset name box the title leaves room for: "Presets"
    whole, a longer name shortened with "…". */
inline constexpr float k_readable_preset_name_width = 100.0f;

/** The title's widest extent beside the preset row: `header_title_width`,
    less what the row would then lack for a name box of
    `k_readable_preset_name_width` (down to 0). In a narrow window the
    title gives way before the name shrinks past reading, and the row no
    longer runs into the comparison.  [any] */
float header_title_width_beside_presets(float free_space);

/** Where the preset row goes in a space from `start` to `end`. */
struct PresetRowPlace {
    float left = 0.0f;
    float name_width = 0.0f;
    float width = 0.0f;

    friend bool operator==(const PresetRowPlace&, const PresetRowPlace&) = default;
};
/** The name box 60…300 wide, the row 132 wider, centred when it fits,
    else starting at `start` and running past `end`.  [any] */
PresetRowPlace preset_row_place(float start, float end);

/** Rounding of each corner, whole points 0…255. */
struct CornerRadii {
    float top_left = 0.0f;
    float top_right = 0.0f;
    float bottom_left = 0.0f;
    float bottom_right = 0.0f;
};

/** One segment of a segmented control: the button frame's looks and
    colours with a radius of its own per corner. */
void paint_segment_frame(Ui& ui, Rect rect, CornerRadii radii, const Response& response, ButtonLook look);

} // namespace orvella::editors
