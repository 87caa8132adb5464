#include "orvella/editors/paint/kept_mesh.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

namespace orvella::editors {

namespace {

constexpr std::size_t k_max_vertices = 65535; // 16-bit indices

// The texture the list's text and plain shapes sample this frame. A window's
// first frame is built before its renderer uploads the atlas (none then),
// and another window's renderer may have uploaded it last.
ImTextureID atlas_texture(const ImDrawList& list) {
    const ImFont* font = list._Data != nullptr ? list._Data->Font : nullptr;
    return font != nullptr && font->ContainerAtlas != nullptr ? font->ContainerAtlas->TexID : ImTextureID{};
}

void make_drawn(const Painter& painter, const Mesh& mesh, ImVec2 white_uv, DrawnVertices& drawn) {
    drawn.vertices.resize(mesh.vertices.size());
    drawn.white_uv = white_uv;
    Rgba last = mesh.vertices.front().color;
    ImU32 converted = painter.to_toolkit(last);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Mesh::Vertex& v = mesh.vertices[i];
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

/** out[i] = base + in[i] for n indices. Every sum stays below 65536 (the
    draw list starts a new vertex range before an index could pass it), so
    four 16-bit indices are added at a time in one 64-bit word, no carry
    crossing from one into the next. */
void rebase_indices(ImDrawIdx* out, const ImDrawIdx* in, std::size_t n, ImDrawIdx base) noexcept {
    std::size_t i = 0;
    if constexpr (sizeof(ImDrawIdx) == 2) {
        const std::uint64_t bases = 0x0001000100010001ULL * base;
        for (; i + 4 <= n; i += 4) {
            std::uint64_t word = 0;
            std::memcpy(&word, in + i, sizeof word);
            word += bases;
            std::memcpy(out + i, &word, sizeof word);
        }
    }
    for (; i < n; ++i)
        out[i] = static_cast<ImDrawIdx>(base + in[i]);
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
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    std::memcpy(list->_VtxWritePtr, drawn.vertices.data(), vertex_count * sizeof(ImDrawVert));
    list->_VtxWritePtr += vertex_count;
    list->_VtxCurrentIdx += static_cast<unsigned int>(vertex_count);
    rebase_indices(list->_IdxWritePtr, drawn.indices.data(), index_count, base);
    list->_IdxWritePtr += index_count;
    if (pushed)
        list->PopClipRect();
}

bool drawing_reusable(const Painter& painter, const KeptDrawing& kept) {
    const ImDrawList* list = painter.draw_list();
    if (!kept.kept || list == nullptr || painter.recording() != nullptr)
        return false;
    const ImVec2 white_uv = list->_Data->TexUvWhitePixel;
    return kept.white_uv.x == white_uv.x && kept.white_uv.y == white_uv.y && kept.flags == list->Flags &&
           kept.fringe == list->_FringeScale && kept.opacity == painter.opacity() && kept.fonts == painter.fonts() &&
           kept.fonts_build == (painter.fonts() != nullptr ? painter.fonts()->build_number() : 0);
}

void replay_drawing(Painter& painter, const KeptDrawing& kept) {
    ImDrawList* list = painter.draw_list();
    for (const KeptDrawing::Segment& segment : kept.segments) {
        // Pushed only where the segment's clip or texture differs from the one
        // in effect, as the painter's own shapes do.
        const ImVec4& clip = list->_CmdHeader.ClipRect;
        const bool clip_pushed = std::memcmp(&clip, &segment.clip, sizeof(ImVec4)) != 0;
        if (clip_pushed)
            list->PushClipRect({ segment.clip.x, segment.clip.y }, { segment.clip.z, segment.clip.w }, false);
        const ImTextureID texture = segment.atlas ? atlas_texture(*list) : segment.texture;
        const bool texture_pushed = list->_CmdHeader.TextureId != texture;
        if (texture_pushed)
            list->PushTextureID(texture);
        list->PrimReserve(static_cast<int>(segment.index_count), static_cast<int>(segment.vertex_count));
        const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
        std::memcpy(list->_VtxWritePtr, kept.vertices.data() + segment.first_vertex,
                    segment.vertex_count * sizeof(ImDrawVert));
        list->_VtxWritePtr += segment.vertex_count;
        list->_VtxCurrentIdx += segment.vertex_count;
        rebase_indices(list->_IdxWritePtr, kept.indices.data() + segment.first_index, segment.index_count, base);
        list->_IdxWritePtr += segment.index_count;
        if (texture_pushed)
            list->PopTextureID();
        if (clip_pushed)
            list->PopClipRect();
    }
}

DrawingStart drawing_start(const Painter& painter) {
    const ImDrawList* list = painter.draw_list();
    return { list->VtxBuffer.Size, list->IdxBuffer.Size };
}

void keep_drawing(const Painter& painter, const DrawingStart& start, KeptDrawing& kept) {
    const ImDrawList* list = painter.draw_list();
    kept = KeptDrawing{};
    // The commands holding the new indices: the painting may have gone on in
    // the command current at its start, or in one before it that an empty
    // current command was merged back into.
    int first_command = list->CmdBuffer.Size - 1;
    while (first_command > 0 && list->CmdBuffer[first_command].IdxOffset > static_cast<unsigned int>(start.indices))
        --first_command;
    if (first_command < 0)
        return;
    auto next_index = static_cast<unsigned int>(start.indices);
    auto vertices_end = static_cast<unsigned int>(start.vertices);
    const ImTextureID atlas = atlas_texture(*list);
    KeptDrawing made;
    for (int c = first_command; c < list->CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = list->CmdBuffer[c];
        if (cmd.UserCallback != nullptr)
            return;
        const unsigned int first = std::max(cmd.IdxOffset, static_cast<unsigned int>(start.indices));
        const unsigned int end = cmd.IdxOffset + cmd.ElemCount;
        if (end < first || (end > first && first != next_index))
            return;
        if (end == first)
            continue;
        next_index = end;
        // The vertices this command's new indices name; they come after those
        // of the command before and after the painting's start.
        unsigned int lowest = ~0u;
        unsigned int highest = 0;
        for (unsigned int i = first; i < end; ++i) {
            const unsigned int v = cmd.VtxOffset + list->IdxBuffer[static_cast<int>(i)];
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        if (lowest < vertices_end || highest >= static_cast<unsigned int>(list->VtxBuffer.Size))
            return;
        KeptDrawing::Segment segment;
        segment.clip = cmd.ClipRect;
        segment.texture = cmd.TextureId;
        segment.atlas = cmd.TextureId == atlas;
        segment.first_vertex = static_cast<std::uint32_t>(made.vertices.size());
        segment.vertex_count = highest + 1 - lowest;
        segment.first_index = static_cast<std::uint32_t>(made.indices.size());
        segment.index_count = end - first;
        made.vertices.insert(made.vertices.end(), list->VtxBuffer.Data + lowest, list->VtxBuffer.Data + highest + 1);
        for (unsigned int i = first; i < end; ++i)
            made.indices.push_back(
                static_cast<ImDrawIdx>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(i)] - lowest));
        made.segments.push_back(segment);
        vertices_end = highest + 1;
    }
    if (next_index != static_cast<unsigned int>(list->IdxBuffer.Size))
        return;
    made.kept = true;
    made.white_uv = list->_Data->TexUvWhitePixel;
    made.flags = list->Flags;
    made.fringe = list->_FringeScale;
    made.opacity = painter.opacity();
    made.fonts = painter.fonts();
    made.fonts_build = painter.fonts() != nullptr ? painter.fonts()->build_number() : 0;
    kept = std::move(made);
}

} // namespace orvella::editors
