#include "effect_windows/rig/capture_toolbar.hpp"

#include "dialogs/dialog_controls.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

namespace orvella::ui {

void capture_toolbar(editors::Ui&, const CaptureToolbarCall& call) {
    ImGui::SetNextItemWidth(200.0f);
    const std::string hint(editors::tr("Search"));
    text_field("##capture-search", call.search, hint.c_str());
}

} // namespace orvella::ui
