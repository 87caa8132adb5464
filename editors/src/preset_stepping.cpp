/*
 * Applies presets to an effect and moves through them in the order group_presets gives.
 * step_preset finds the current preset by name, picks a neighbour or a given position and passes
 * it to apply_preset, which hands the values to the host and records the name that the next step
 * starts from.
 */
#include <orvella/editors/preset_stepping.hpp>

#include <orvella/editors/param_access.hpp>
#include <orvella/editors/translation.hpp>

#include <algorithm>
#include <string_view>

namespace orvella::editors {

void EditorState::end_live_values(ParamAccess& params) {
    if (listen_view.compare_on) {
        params.set_live("compare", std::nullopt);
        listen_view.compare_on = false;
    }
}

std::string apply_preset(EffectWindowHost& host, EditorState& state, const Preset& preset) {
    std::string label = fill_placeholders(tr("Preset {name}"), {{"name", preset.name}});
    host.set_state({preset.params, preset.state}, label);
    state.current_preset = preset.name;
    state.loaded_values = preset.params;
    return label;
}

std::optional<std::string> step_preset(EffectWindowHost& host, EditorState& state, StepDirection direction) {
    if (!state.presets) {
        state.presets = std::make_shared<const std::vector<Preset>>(host.preset_list());
    }
    // This second owner keeps the list alive until the end of the call, even if state.presets is
    // replaced while the chosen preset is being applied.
    const std::shared_ptr<const std::vector<Preset>> presets = state.presets;
    const std::vector<std::size_t> order = group_presets(*presets);
    const std::size_t n = order.size();
    if (n == 0) {
        return std::nullopt;
    }
    // A position in the grouped order, not an index into the list. It stays empty when no preset
    // is current or its name is gone.
    std::optional<std::size_t> at;
    if (state.current_preset) {
        const auto named = std::find_if(presets->begin(), presets->end(),
                                        [&](const Preset& p) { return p.name == *state.current_preset; });
        if (named != presets->end()) {
            const auto index = static_cast<std::size_t>(named - presets->begin());
            const auto pos = std::find(order.begin(), order.end(), index);
            if (pos != order.end()) {
                at = static_cast<std::size_t>(pos - order.begin());
            }
        }
    }
    std::optional<std::size_t> chosen;
    if (std::holds_alternative<StepNext>(direction)) {
        chosen = at ? (*at + 1) % n : 0;
    } else if (std::holds_alternative<StepPrevious>(direction)) {
        // Adding n first keeps the unsigned value from going below zero: from position 0 of 5 it
        // gives (0 + 5 - 1) % 5 = 4, the last one.
        chosen = at ? (*at + n - 1) % n : n - 1;
    } else if (const std::size_t i = std::get<StepPick>(direction).index; i < n) {
        chosen = i;
    }
    if (!chosen) {
        return std::nullopt;
    }
    return apply_preset(host, state, (*presets)[order[*chosen]]);
}

} // namespace orvella::editors
