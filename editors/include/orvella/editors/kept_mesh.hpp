#pragma once
/** Meshes painted again frame after frame (a clip's waveform bands): beside
    the mesh its vertices are kept in the draw list's own form, so that a
    later paint copies them in one block instead of converting each colour
    again.  [ui] */

#include <orvella/editors/painter.hpp>

#include <imgui.h>

#include <cstddef>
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

} // namespace orvella::editors
