#pragma once
// A frame body that opens a popup in its first frame and keeps it open, for
// the benchmarks that time a menu's frame.

#include <orvella/editors_testing/harness.hpp>

#include <imgui.h>

namespace orvella::bench {

/** `body` in a popup at (100, 100), opened in the first frame.  [ui] */
template <class Body>
editors::testing::Harness::Body in_popup(bool& opened, Body body) {
    return [&opened, body](editors::Ui& ui) {
        if (!opened) {
            ImGui::OpenPopup("menu");
            opened = true;
        }
        ImGui::SetNextWindowPos({ 100, 100 });
        if (ImGui::BeginPopup("menu")) {
            body(ui);
            ImGui::EndPopup();
        }
    };
}

} // namespace orvella::bench
