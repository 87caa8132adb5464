/*
 * Ends the live "compare" value if it is on; a second call then does nothing.
 */
#include <orvella/editors/editor_state.hpp>

#include <orvella/editors/param_access.hpp>

namespace orvella::editors {

void EditorState::end_live_values(ParamAccess& params) {
    if (listen_view.compare_on) {
        params.set_live("compare", std::nullopt);
        listen_view.compare_on = false;
    }
}

} // namespace orvella::editors
