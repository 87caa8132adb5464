#pragma once
// Room effect_frame/: the frame every effect window draws around its editor
// (header, preset row and browser, bottom panel) over a host it is lent. The
// editors inside the frame live in effects/; what binds a window to the open
// project (the hosts, the insert windows) lives in the window's ui/ library.
//
// What the frame of an effect window (header, preset row, preset browser,
// bottom panel) reaches of the insert it frames. The frame never touches the
// project or the engine itself: the insert windows and the effect browser
// lend it a host built for one frame over one insert, and the frame calls the
// host's operations, which keep a fixed order.
//
// Threads: [ui]. Every operation runs on the interface thread while a frame
// is drawn.

#include <orvella/core/result.hpp>
#include <orvella/editors/presets/preset.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** Everything that makes up the sound of an insert. */
struct EffectSettings {
    /** The running plug-in's saved state; absent for built-in processors
        and when no plug-in is loaded. */
    std::optional<std::vector<std::uint8_t>> state{};
    std::map<std::string, float> params{};

    friend bool operator==(const EffectSettings&, const EffectSettings&) = default;
};

/** The level readings of one insert. The input is the signal entering the
    effect, the output the signal after the effect and its Output gain,
    before the match correction. */
struct InsertLevels {
    float input_peak_left = -120.0f;   ///< dB, true peak
    float input_peak_right = -120.0f;  ///< dB
    float output_peak_left = -120.0f;  ///< dB
    float output_peak_right = -120.0f; ///< dB
    float input_loudness = -120.0f;    ///< LUFS, short-term
    float output_loudness = -120.0f;   ///< LUFS, short-term
    float match_db = 0.0f;             ///< the current match correction

    friend bool operator==(const InsertLevels&, const InsertLevels&) = default;
};

class EffectWindowHost {
public:
    virtual ~EffectWindowHost() = default;

    /** The processor identifier or plug-in key. */
    virtual std::string effect_key() const = 0;
    virtual std::uint64_t insert_id() const = 0;
    virtual bool is_bypassed() const = 0;
    /** A copy of the insert's parameter map. */
    virtual std::map<std::string, float> current_params() const = 0;
    /** The parameters and, for a loaded plug-in, its saved state. */
    virtual EffectSettings current_settings() = 0;
    /** Puts the settings into the insert: with a label as one undo step
        (none when nothing changes), without one as a change that is heard
        and saved but not undone. A loaded plug-in takes the state at once. */
    virtual void apply_settings(const EffectSettings& settings, std::optional<std::string> label) = 0;
    /** Factory and user presets of the effect, in list order. Reads the
        disk: callers keep the list. */
    virtual std::vector<Preset> preset_list() = 0;
    virtual Status<> store_preset(const Preset& preset) = 0;
    virtual Status<> remove_preset(std::string_view name) = 0;
    virtual std::set<std::string> favorite_presets() = 0;
    virtual void toggle_favorite_preset(std::string_view name) = 0;
    /** Shows an already translated message to the user. */
    virtual void post_message(std::string message) = 0;
    /** Offers MIDI learn on a preset step button (`next`: the next button). */
    virtual void preset_step_midi_learn(const Response& response, bool next) = 0;
    /** Switches the insert's metering on and its loudness match on or off,
        then reads its levels (the defaults when the engine has none). */
    virtual InsertLevels meter_levels(bool match) = 0;
    /** dB. */
    virtual float output_gain() const = 0;
    /** A mergeable undo step, clamped to ±24 dB. */
    virtual void set_output_gain(float db) = 0;
    /** Ends the run of merged edits. */
    virtual void edit_done() = 0;
    /** The matched gain kept as an undo step of its own, clamped to ±24 dB. */
    virtual void keep_matched_gain(float db) = 0;
    /** Handed the response of the header's logo zone every frame. */
    virtual void logo_action(const Response& response) = 0;
    virtual bool has_logo_action() const = 0;
    /** Draws the key-input button left-aligned at `left_x`, centred on
        `centre_y`, and returns its bottom-right corner. */
    virtual Vec2 sidechain_button(Ui& ui, float left_x, float centre_y) = 0;
};

} // namespace orvella::editors
