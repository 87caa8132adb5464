#pragma once
/** Meshes painted again frame after frame (a clip's waveform bands): beside
    the mesh its vertices are kept in the draw list's own form, so that a
    later paint copies them in one block instead of converting each colour
    again. Whole stretches of painting (a clip's body, an automation curve)
    are kept the same way, as what they appended to the draw list. What it
    saves is the interface thread's building of a frame: bench/
    window_frame_bench, BM_WindowFrameBuilt (bodies and bands copied)
    against BM_WindowFrameBuiltZoomed (all of them made again).  [ui] */

#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvella::editors {

/** A mesh's vertices and indices as the draw list holds them, made at full
    opacity with the white texel they were made for. Empty until first painted; kept
    beside the mesh it was made from and dropped with it. */
struct DrawnVertices {
    std::vector<ImDrawVert> vertices;
    /** The mesh's indices in the draw list's width, from its first vertex. */
    std::vector<ImDrawIdx> indices;
    ImVec2 white_uv{ -1.0f, -1.0f };
};

/** Paints `mesh` exactly as `Painter::mesh` does (the same vertices,
    indices and commands). An untextured mesh of one 16-bit range painted at
    full opacity without a recording copies `drawn` whole, making it first
    when it is empty or was made for another white texel; any other paint
    goes through `Painter::mesh`.  [ui] */
void paint_kept_mesh(Painter& painter, const Mesh& mesh, DrawnVertices& drawn);

/** What a stretch of painting appended to a draw list: its vertices and
    indices in the list's form, cut where its clip rectangle or texture
    changed. The caller keys it by what the painting shows; the list state
    the vertices were made under (white texel, anti-aliasing, fringe,
    opacity, fonts) is checked here. Empty until kept. */
struct KeptDrawing {
    struct Segment {
        ImVec4 clip{};
        ImTextureID texture{};
        /** The texture was the font atlas's: replayed with the atlas's
            texture of the frame it is copied into. */
        bool atlas = false;
        std::uint32_t first_vertex = 0;
        std::uint32_t vertex_count = 0;
        std::uint32_t first_index = 0;
        std::uint32_t index_count = 0;
    };
    std::vector<Segment> segments;
    std::vector<ImDrawVert> vertices;
    /** Per segment, from the segment's first vertex. */
    std::vector<ImDrawIdx> indices;
    bool kept = false;
    ImVec2 white_uv{};
    int flags = 0;
    float fringe = 0.0f;
    float opacity = 1.0f;
    /** The painter's fonts and their build, which placed the glyphs. */
    const FontTable* fonts = nullptr;
    std::uint64_t fonts_build = 0;
};

/** Where a stretch of painting began in the painter's draw list. */
struct DrawingStart {
    int vertices = 0;
    int indices = 0;
};

/** True when `kept` was made under the draw list state `painter` paints
    with now, so that `replay_drawing` draws what painting again would.
    Never true while the painter records shapes or has no draw list.  [ui] */
bool drawing_reusable(const Painter& painter, const KeptDrawing& kept);
/** Appends what `kept` holds to the painter's draw list, each segment under
    its own clip rectangle and texture, the atlas's segments under the
    atlas texture the list samples now.  [ui] */
void replay_drawing(Painter& painter, const KeptDrawing& kept);
/** Marks where the next painting begins; pair with `keep_drawing`.  [ui] */
DrawingStart drawing_start(const Painter& painter);
/** Keeps in `kept` what was appended since `start`; leaves it empty when
    the appended commands cannot be read back whole (a callback).  [ui] */
void keep_drawing(const Painter& painter, const DrawingStart& start, KeptDrawing& kept);

/** Paints with `paint(painter)`, or copies what it painted last time when
    `kept` holds it under the same list state: the caller has already
    compared what `kept` shows. Paints without keeping while the painter
    records shapes.  [ui] */
template <typename Paint>
void paint_kept(Painter& painter, KeptDrawing& kept, Paint&& paint) {
    if (painter.recording() != nullptr || painter.draw_list() == nullptr) {
        paint(painter);
        return;
    }
    if (drawing_reusable(painter, kept)) {
        replay_drawing(painter, kept);
        return;
    }
    const DrawingStart start = drawing_start(painter);
    paint(painter);
    keep_drawing(painter, start, kept);
}

} // namespace orvella::editors
