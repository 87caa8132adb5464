#pragma once
/** Leaves out of a frame's draw lists the triangles that its clip
    rectangles hide entirely, before they reach OpenGL. Painting that runs
    past the edge of its pane (rows below the last visible one, a long
    waveform) then costs the rasteriser nothing.  [ui] */

#include <imgui.h>

#include <cstddef>

namespace orvella::editors {

/** Drops from `data` each triangle that lies wholly beyond one edge of its
    command's clip rectangle widened by two framebuffer pixels, so that what
    is drawn stays the same pixel for pixel whatever way the scissor is
    rounded. Commands with a callback keep their indices; a list whose
    commands do not follow each other through its index buffer is left as
    it is. Gives the number of triangles dropped.  [ui] */
std::size_t cull_hidden_triangles(ImDrawData& data);

} // namespace orvella::editors
