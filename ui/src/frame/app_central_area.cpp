// The App's central area: the room the panes get, and the track strip fitted to its content.
#include "orvella/ui/frame/app.hpp"
#include "orvella/ui/frame/drawing_step.hpp"
#include "orvella/ui/panes/tile_layout.hpp"

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

TileRect App::central_area() const {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float top_transport = prefs_.transport_bottom ? 0.0f : transport_height_;
    const float top = menu_height_ + top_transport + strip_height_;
    return { 0.0f, top, display.x, std::max(0.0f, display.y - top - (transport_height_ - top_transport)) };
}

void App::fit_strip_to_content(TileRect central) {
    // The panes were just placed in this area, so the rows' widths are those
    // of this frame's drawing.
    const auto placed = place_tiles(layout_, central);
    const auto row_width = [&](TileId id) -> std::optional<float> {
        if (const TileRect* rect = placed_rect(placed, id))
            return rect->width;
        return std::nullopt;
    };
    if (fit_track_strip(layout_, view_.strip_content_width, row_width))
        strip_fit_request_ = false;
}

} // namespace orvella::ui
