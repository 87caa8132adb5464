#pragma once
// Room effect_windows/: what binds an effect window to the open project: the
// insert parameter host, this frame host, editor sizes, pictures of a
// window, file slots, effect names, the sidechain menu, the channel strip and
// instrument editors, the synthesizer editor's binding and the drum pattern
// edits (drums/). The editors themselves are drawn in editors/ over
// ParamAccess. The insert windows stay in mixer/: they live in the mixer
// pane's state and use its slot menu, rack faces and song strip.

/** The effect window frame's host over one insert of the open project: the
    insert windows build one per frame for the header and the bottom panel,
    the effect browser one for the insert whose presets it steps. It owns
    nothing and is dropped after the frame.

    Settings and gains are found depth-first, parallel branches included, so
    a preset or an A/B switch reaches an insert inside a branch as its Output
    gain does. Presets live in <configuration folder>/orvella/presets; the
    preset favourites are the interface thread's favourites cell, shared with
    the effect browser.

    Interface thread only; the audio side is reached through the engine's
    shared cells of the insert.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/editors/effect_frame/effect_header.hpp"
#include "orvella/editors/effect_frame/effect_window_host.hpp"
#include "orvella/ui/state/favorites.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvella::ui {

class Document;

/** Where a host keeps presets and finds the preset favourites. */
struct EffectHostPlaces {
    /** None without a configuration folder. */
    std::optional<std::filesystem::path> presets{};
    FavoritesCell* favorites = nullptr;

    /** The presets folder of the process's configuration folder and the
        interface thread's favourites.  [ui] */
    static EffectHostPlaces of_process();
};

/** The favourites of the interface thread, read from "favorites.json" on
    first use and kept for the thread's life.  [ui] */
FavoritesCell& interface_favorites();

/** The effect window frame states of `document`'s inserts, by insert id,
    made empty on first use.  [ui] */
editors::EffectFrameStates& effect_frame_states(Document& document);

class InsertWindowHost final : public editors::EffectWindowHost {
public:
    /** The host of `insert` as it stands in `owner`'s chain now.  [ui] */
    InsertWindowHost(Document& document, ChainOwner owner, const Insert& insert,
                     EffectHostPlaces places = EffectHostPlaces::of_process());

    std::string effect_key() const override { return insert_.effect; }
    std::uint64_t insert_id() const override { return insert_.id; }
    bool is_bypassed() const override { return now().bypass; }
    std::map<std::string, float> current_params() const override { return now().params; }
    editors::EffectSettings current_settings() override;
    void apply_settings(const editors::EffectSettings& settings, std::optional<std::string> label) override;
    std::vector<editors::Preset> preset_list() override;
    Status<> store_preset(const editors::Preset& preset) override;
    Status<> remove_preset(std::string_view name) override;
    std::set<std::string> favorite_presets() override;
    void toggle_favorite_preset(std::string_view name) override;
    void post_message(std::string message) override;
    void preset_step_midi_learn(const editors::Response& response, bool next) override;
    editors::InsertLevels meter_levels(bool match) override;
    float output_gain() const override { return now().gain_db; }
    void set_output_gain(float db) override;
    void edit_done() override;
    void keep_matched_gain(float db) override;
    void logo_action(const editors::Response& response) override { (void)response; }
    bool has_logo_action() const override { return false; }
    /** The key-input button: the chosen source track (else "Off"), opening
        the sidechain menu; returns its bottom-right corner.  */
    editors::Vec2 sidechain_button(editors::Ui& ui, float left_x, float centre_y) override;

private:
    /** The insert as the project holds it now, else as it was when built. */
    const Insert& now() const;

    Document* document_ = nullptr;
    ChainOwner owner_{};
    Insert insert_{};
    EffectHostPlaces places_{};
};

} // namespace orvella::ui
