/*
 * Paints a mesh by copying vertices converted on an earlier call straight into the draw list. The
 * caller owns the `DrawnVertices` cache and passes it back with the same mesh; it is filled again
 * when its sizes or the white texel no longer match. Meshes the short path cannot take go through
 * the painter's own mesh().
 */
#include "orvella/editors/kept_mesh.hpp"

#include <imgui_internal.h>

#include <cstring>

namespace orvella::editors {

namespace {

constexpr std::size_t k_max_vertices = 65535; // 16-bit indices

void make_drawn(const Painter& painter, const Mesh& mesh, ImVec2 white_uv, DrawnVertices& drawn) {
    drawn.vertices.resize(mesh.vertices.size());
    drawn.white_uv = white_uv;
    Rgba last = mesh.vertices.front().color;
    ImU32 converted = painter.to_toolkit(last);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Mesh::Vertex& v = mesh.vertices[i];
        // A run of equal colours is converted once.
        if (!(v.color == last)) {
            last = v.color;
            converted = painter.to_toolkit(last);
        }
        drawn.vertices[i] = ImDrawVert{ v.pos, white_uv, converted };
    }
    // Every index names one of at most 65535 vertices: it fits the width.
    drawn.indices.resize(mesh.indices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); ++i)
        drawn.indices[i] = static_cast<ImDrawIdx>(mesh.indices[i]);
}

} // namespace

void paint_kept_mesh(Painter& painter, const Mesh& mesh, DrawnVertices& drawn) {
    ImDrawList* list = painter.draw_list();
    if (painter.recording() != nullptr || list == nullptr || painter.opacity() < 1.0f || mesh.texture != nullptr ||
        mesh.vertices.size() > k_max_vertices || mesh.indices.empty() || mesh.vertices.empty()) {
        painter.mesh(mesh);
        return;
    }
    const ImVec2 white_uv = list->_Data->TexUvWhitePixel;
    // Positions and colours are not compared: a caller that changes them while the counts stay
    // equal must empty `drawn` first.
    if (drawn.vertices.size() != mesh.vertices.size() || drawn.indices.size() != mesh.indices.size() ||
        drawn.white_uv.x != white_uv.x || drawn.white_uv.y != white_uv.y)
        make_drawn(painter, mesh, white_uv, drawn);
    // The same clip handling as the painter's own shapes: a push only when
    // the painter's clip differs from the one in effect.
    const Rect clip = painter.clip_rect();
    const ImVec4& current = list->_CmdHeader.ClipRect;
    const bool pushed =
        current.x != clip.min.x || current.y != clip.min.y || current.z != clip.max.x || current.w != clip.max.y;
    if (pushed)
        list->PushClipRect(clip.min, clip.max, false);
    const std::size_t vertex_count = drawn.vertices.size();
    const std::size_t index_count = mesh.indices.size();
    list->PrimReserve(static_cast<int>(index_count), static_cast<int>(vertex_count));
    // Read after PrimReserve(), which may start a new vertex offset and set the current index back
    // to 0 when 16-bit indices would overflow. With a base of 100, mesh index 2 is written as 102.
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    std::memcpy(list->_VtxWritePtr, drawn.vertices.data(), vertex_count * sizeof(ImDrawVert));
    list->_VtxWritePtr += vertex_count;
    list->_VtxCurrentIdx += static_cast<unsigned int>(vertex_count);
    const ImDrawIdx* indices = drawn.indices.data();
    ImDrawIdx* index_out = list->_IdxWritePtr;
    for (std::size_t i = 0; i < index_count; ++i)
        index_out[i] = static_cast<ImDrawIdx>(base + indices[i]);
    // Both write pointers must end exactly past the reserved space, since the next shape writes
    // from there.
    list->_IdxWritePtr = index_out + index_count;
    if (pushed)
        list->PopClipRect();
}

} // namespace orvella::editors
