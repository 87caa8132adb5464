/*
 * Lets a painter draw part of its content into a kept picture and show that picture as one image.
 * find_layer() asks the interface's layer keeper for the picture, layer_painter() gives a painter
 * that fills the picture's list, and show_layer() puts the image into the frame. clip_pixels()
 * widens or narrows a clip to the pixels the back-end really lets through.
 */
#include "orvella/editors/kept_layer.hpp"

#include "frame_damage.hpp"

namespace orvella::editors {

bool keeps_layers(const Painter& painter) noexcept {
    // A recording wants the shapes, and a faded painter would fade the
    // picture's opaque ground too.
    return painter.recording() == nullptr && painter.draw_list() != nullptr && painter.ui() != nullptr &&
           painter.opacity() == 1.0f && painter.ui()->layer_keeper() != nullptr;
}

std::optional<LayerPicture> find_layer(const Painter& painter, std::uint64_t key, Rect rect) {
    if (!keeps_layers(painter))
        return std::nullopt;
    return painter.ui()->layer_keeper()->layer(key, rect);
}

Painter layer_painter(const Painter& painter, const LayerPicture& picture) {
    ImDrawList* list = picture.paint;
    // Shapes are made as the frame's own list would make them.
    list->Flags = painter.draw_list()->Flags;
    Painter into(list, painter.fonts(), painter.clip_rect());
    into.set_ui(painter.ui());
    return into;
}

void show_layer(Painter& painter, const LayerPicture& picture, Rect rect) {
    ImDrawList* list = painter.draw_list();
    const Rect clip = painter.clip_rect();
    // The painter's clip replaces the list's current one instead of meeting it, and the pop brings
    // the old one back.
    list->PushClipRect(clip.min, clip.max, false);
    list->AddImage(picture.texture, rect.min, rect.max, picture.uv0, picture.uv1, IM_COL32_WHITE);
    list->PopClipRect();
}

Rect clip_pixels(Rect clip) noexcept {
    const ImGuiIO& io = ImGui::GetIO();
    const FrameGeometry g{ {}, io.DisplayFramebufferScale,
                           static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                           static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y) };
    const PixelBox box = scissor_box({ clip.min.x, clip.min.y, clip.max.x, clip.max.y }, g);
    const ImVec2 s = io.DisplayFramebufferScale;
    // Back in display coordinates: at scale 2 a box edge on pixel 21 becomes 10.5.
    return { { static_cast<float>(box.x0) / s.x, static_cast<float>(box.y0) / s.y },
             { static_cast<float>(box.x1) / s.x, static_cast<float>(box.y1) / s.y } };
}

} // namespace orvella::editors
