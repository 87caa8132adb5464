/*
 * Draws the effect window header headlessly and lets a test drive it with pointer, text and key
 * input. Each gesture goes through the rig's run, which redraws until the harness is idle and
 * gathers what the header returned into one result. The header reads and changes the insert
 * through the scripted host, whose plain fields are both the script for its answers and the log of
 * its requests. Click positions are recomputed from the current layout, so they follow the window
 * width, the fonts and the header info.
 */
#pragma once
// The effect window header drawn in the headless harness over a scripted
// host that keeps the insert's parameters itself and writes down what the
// header and its preset browser ask of it.

#include <orvella/editors/effect_frame/effect_header.hpp>

#include "support/themed_harness.hpp"

#include <orvella/editors/presets/preset_store.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/editors_testing/quiet_window_host.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orvella::editors::testing {

// A host that keeps the insert's parameters itself and writes down what
// the header asks of it.
class ScriptedHost : public testing::QuietWindowHost {
public:
    std::map<std::string, float> params{{"gain", 0.0f}};
    std::optional<std::vector<std::uint8_t>> state{};
    bool bypassed = false;
    std::vector<Preset> presets{};
    std::set<std::string> favourites{};
    std::optional<std::string> store_error{};
    std::optional<std::string> remove_error{};
    /** When set, user presets are real files there, after `presets`. */
    std::optional<std::filesystem::path> folder{};

    // Goes up on each preset_list call, so a test can tell how often the list was read again.
    int list_calls = 0;
    std::vector<std::pair<EffectSettings, std::optional<std::string>>> applied{};
    std::vector<Preset> stored{};
    std::vector<std::string> messages{};
    std::vector<std::string> toggled{};
    std::vector<std::string> removed{};

    std::uint64_t insert_id() const override { return 7; }
    bool is_bypassed() const override { return bypassed; }
    std::map<std::string, float> current_params() const override { return params; }
    EffectSettings current_settings() override { return {state, params}; }
    void apply_settings(const EffectSettings& settings, std::optional<std::string> label) override {
        applied.emplace_back(settings, label);
        params = settings.params;
        // The parameters are replaced as a whole, but settings without a state leave the earlier
        // state in place.
        if (settings.state) {
            state = settings.state;
        }
    }
    std::vector<Preset> preset_list() override {
        ++list_calls;
        return folder ? list_presets(folder, "compressor", presets) : presets;
    }
    Status<> store_preset(const Preset& preset) override {
        // A scripted error returns before the log, so stored holds only accepted requests. With no
        // folder the preset is logged but not added to presets, so preset_list will not show it.
        if (store_error) {
            return fail(*store_error);
        }
        stored.push_back(preset);
        return folder ? save_preset(*folder, "compressor", preset) : k_ok;
    }
    Status<> remove_preset(std::string_view name) override {
        if (remove_error) {
            return fail(*remove_error);
        }
        removed.emplace_back(name);
        return folder ? delete_preset(*folder, "compressor", name) : k_ok;
    }
    std::set<std::string> favorite_presets() override { return favourites; }
    void toggle_favorite_preset(std::string_view name) override {
        toggled.emplace_back(name);
        // erase returns 0 when the name was absent, and only then is it inserted; toggling twice
        // restores the set.
        if (favourites.erase(std::string(name)) == 0) {
            favourites.insert(std::string(name));
        }
    }
    void post_message(std::string message) override { messages.push_back(std::move(message)); }
};

inline Preset preset(std::string name, float gain, PresetSource source = PresetSource::Factory) {
    Preset p;
    p.name = std::move(name);
    p.params = {{"gain", gain}};
    p.source = source;
    return p;
}

inline constexpr float width = 1000.0f;
inline constexpr float cy = 29.0f; // the band's content runs from 2 to 56

struct HeaderRig {
    explicit HeaderRig(float height = 300.0f, float wide = width)
        : wide(wide), harness(themed_harness(true, { wide, height })) {}

    float wide;
    Harness harness;
    ScriptedHost host;
    EffectFrameState state;
    EffectHeaderInfo info{"Kesto-EQ", "Track 1", Rgba::rgb(82, 160, 255), PluginWindowKind::NotPlugin, false, true,
                          true};
    std::vector<Key> keys{};
    EffectHeaderResult result{};

    void body(Ui& ui) {
        const EffectHeaderResult r = effect_top_panel(ui, keys, host, state, info);
        // One run draws several frames and each returns a fresh result, so a report from an early
        // frame is merged here or the later ones would overwrite it.
        result.toggle_plugin_window = result.toggle_plugin_window || r.toggle_plugin_window;
        if (r.bypass) {
            result.bypass = r.bypass;
        }
        keys.clear(); // plain presses belong to one frame
    }
    void run() {
        // Starting afresh means that after a click the result covers the frames since the press,
        // not those of the pointer settling.
        result = {};
        const auto b = [&](Ui& ui) { body(ui); };
        harness.frames_until_idle(b);
        harness.frame(b);
    }
    /** The pointer comes to rest first, as a user's does. */
    void click(Vec2 at) {
        harness.move_to(at);
        run();
        harness.click(at);
        run();
    }
    /** Types into the field that holds the keyboard. */
    void type(std::string text) {
        InputEvent typed;
        typed.kind = InputEvent::Kind::Text;
        typed.text = std::move(text);
        harness.ui().push_event(typed);
        run();
    }
    void press(Key key) {
        // Keys are handed to the header as an argument, unlike typed text, which goes through the
        // Ui's event queue.
        keys = {key};
        run();
    }

    float text_width(std::string_view text, FontId font) { return harness.ui().fonts().text_size(text, font).x; }
    Rect bypass() {
        const float w = text_width("Bypass", semibold_font(12.0f)) + 24.0f;
        return { { wide - 14.0f - w, cy - 15.0f }, { wide - 14.0f, cy + 15.0f } };
    }
    Rect interface() {
        const float w = text_width("Interface", semibold_font(12.0f)) + 38.0f;
        const float r = bypass().min.x - 6.0f;
        return {{r - w, cy - 14.0f}, {r, cy + 14.0f}};
    }
    float buttons_left() {
        // The interface button takes up room only when the plugin window kind is not NotPlugin.
        return (info.plugin_window == PluginWindowKind::NotPlugin ? bypass().min.x : interface().min.x) - 6.0f;
    }
    Vec2 copy() { return {buttons_left() - 28.0f, cy}; }
    // Slots are 34 wide, and any index but 0 means the right one. With buttons_left at 800, copy
    // is centred on 772, slot 1 on 736 and slot 0 on 702.
    Vec2 slot(std::size_t i) { return {buttons_left() - 13.0f - 30.0f - 4.0f - 17.0f - (i == 0 ? 34.0f : 0.0f), cy}; }
    PresetRowPlace row() {
        // The row ends 12 before the slots: 800 gives 673.
        const float x = buttons_left() - 13.0f - 30.0f - 4.0f - 68.0f - 12.0f;
        return preset_row_place(56.0f + header_title_width_beside_presets(x - 56.0f) + 12.0f, x);
    }
    Vec2 prev() { return {row().left + 15.0f, cy}; }
    Rect name_box() { return {{row().left + 30.0f, cy - 15.0f}, {row().left + 30.0f + row().name_width, cy + 15.0f}}; }
    // The buttons are 30 wide: next follows the name box directly, then star and save are centred
    // 36 apart, at 45, 81 and 117 past the name's width.
    Vec2 next() { return {row().left + 45.0f + row().name_width, cy}; }
    Vec2 star() { return {row().left + 81.0f + row().name_width, cy}; }
    Vec2 save() { return {row().left + 117.0f + row().name_width, cy}; }

    // Matches a whole text shape, not a part of one. It runs body without resetting result, so
    // pending keys are used up.
    bool painted(std::string_view text) {
        const PaintRecording shapes = harness.record([&](Ui& ui) { body(ui); });
        return std::any_of(shapes.begin(), shapes.end(),
                           [&](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == text; });
    }
};

} // namespace orvella::editors::testing
