/*
 * Ends the temporary values held through `set_live`, each only when its view flag says it is held,
 * and clears that flag along with it, so a second call straight after does nothing.
 */
#include <orvella/editors/effects/editor_state.hpp>

#include <orvella/editors/controls/param_access.hpp>

namespace orvella::editors {

ChainEditorState::ChainEditorState() = default;
ChainEditorState::~ChainEditorState() = default;
ChainEditorState::ChainEditorState(ChainEditorState&&) noexcept = default;
ChainEditorState& ChainEditorState::operator=(ChainEditorState&&) noexcept = default;

void EditorState::end_live_values(ParamAccess& params) {
    if (listen_view.compare_on) {
        params.set_live("compare", std::nullopt);
        listen_view.compare_on = false;
    }
    if (chain_view.compare_on) {
        params.set_live("compare", std::nullopt);
        chain_view.compare_on = false;
    }
    if (multiband_view.soloed_band) {
        params.set_live("solo", std::nullopt);
        multiband_view.soloed_band.reset();
    }
    if (eq_view.solo) {
        params.set_live("solo", std::nullopt);
        eq_view.solo.reset();
    }
    // A chain's stages reach the chain insert under their dotted names.
    for (auto& [stage, state] : chain_view.stage_states) {
        // A slot may hold no state, hence the first test. For a stage named "limiter" the name
        // ended here is "limiter.compare".
        if (state && state->listen_view.compare_on) {
            params.set_live(stage + ".compare", std::nullopt);
            state->listen_view.compare_on = false;
        }
    }
}

} // namespace orvella::editors
