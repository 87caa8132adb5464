#pragma once
// An effect window host over no insert, for the header's tests and frame
// benchmarks: every operation answers a plain default and changes nothing,
// so that a test overrides only what it looks at.

#include <orvella/editors/effect_frame/effect_window_host.hpp>

namespace orvella::editors::testing {

class QuietWindowHost : public EffectWindowHost {
public:
    std::string effect_key() const override { return "eq"; }
    std::uint64_t insert_id() const override { return 1; }
    bool is_bypassed() const override { return false; }
    std::map<std::string, float> current_params() const override { return {}; }
    EffectSettings current_settings() override { return {std::nullopt, current_params()}; }
    void apply_settings(const EffectSettings&, std::optional<std::string>) override {}
    std::vector<Preset> preset_list() override { return {}; }
    Status<> store_preset(const Preset&) override { return k_ok; }
    Status<> remove_preset(std::string_view) override { return k_ok; }
    std::set<std::string> favorite_presets() override { return {}; }
    void toggle_favorite_preset(std::string_view) override {}
    void post_message(std::string) override {}
    void preset_step_midi_learn(const Response&, bool) override {}
    InsertLevels meter_levels(bool) override { return {}; }
    float output_gain() const override { return 0.0f; }
    void set_output_gain(float) override {}
    void edit_done() override {}
    void keep_matched_gain(float) override {}
    void logo_action(const Response&) override {}
    bool has_logo_action() const override { return false; }
    Vec2 sidechain_button(Ui&, float left_x, float centre_y) override { return {left_x, centre_y}; }
};

} // namespace orvella::editors::testing
