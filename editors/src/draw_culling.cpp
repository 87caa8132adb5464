/*
 * Thins a frame's draw data before it is rendered: triangles lying wholly outside their command's
 * clip rectangle are taken out of the index buffers, and vertices stay untouched. Each list is
 * compacted in place, which is only possible when its commands read the buffer front to back, so
 * that is checked first. Command offsets, counts and the frame's total are rewritten to match.
 */
#include "orvella/editors/draw_culling.hpp"

namespace orvella::editors {

namespace {

// The scissor is the clip rectangle in framebuffer pixels cut to whole
// pixels; two pixels more on every side cover any rounding.
constexpr float k_margin_pixels = 2.0f;

// True when every command starts at or after the end of the one before and the last ends inside
// the buffer. Then the write position can never overtake indices still to be read.
bool ordered(const ImDrawList& list) {
    unsigned end = 0;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.IdxOffset < end)
            return false;
        end = cmd.IdxOffset + cmd.ElemCount;
    }
    return end <= static_cast<unsigned>(list.IdxBuffer.Size);
}

} // namespace

std::size_t cull_hidden_triangles(ImDrawData& data) {
    std::size_t dropped = 0;
    const ImVec2 scale{ data.FramebufferScale.x > 0.0f ? data.FramebufferScale.x : 1.0f,
                        data.FramebufferScale.y > 0.0f ? data.FramebufferScale.y : 1.0f };
    // Clip rectangles and vertices are in display units, so at a framebuffer scale of 2 the two
    // pixels become one unit.
    const float margin_x = k_margin_pixels / scale.x;
    const float margin_y = k_margin_pixels / scale.y;
    int total = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImDrawList& list = *data.CmdLists[n];
        if (!ordered(list)) {
            // An unordered list is left whole but still counts towards the total.
            total += list.IdxBuffer.Size;
            continue;
        }
        ImDrawIdx* indices = list.IdxBuffer.Data;
        const ImDrawVert* vertices = list.VtxBuffer.Data;
        unsigned write = 0;
        for (ImDrawCmd& cmd : list.CmdBuffer) {
            const unsigned read = cmd.IdxOffset;
            const unsigned count = cmd.ElemCount;
            cmd.IdxOffset = write;
            if (cmd.UserCallback != nullptr) {
                // A callback command has no triangles to test; its indices, if there are any, just
                // move along.
                for (unsigned i = 0; i < count; ++i)
                    indices[write++] = indices[read + i];
                continue;
            }
            const float left = cmd.ClipRect.x - margin_x;
            const float top = cmd.ClipRect.y - margin_y;
            const float right = cmd.ClipRect.z + margin_x;
            const float bottom = cmd.ClipRect.w + margin_y;
            const ImDrawVert* base = vertices + cmd.VtxOffset;
            for (unsigned i = 0; i + 2 < count; i += 3) {
                const ImDrawIdx a = indices[read + i];
                const ImDrawIdx b = indices[read + i + 1];
                const ImDrawIdx c = indices[read + i + 2];
                const ImVec2 pa = base[a].pos;
                const ImVec2 pb = base[b].pos;
                const ImVec2 pc = base[c].pos;
                // All three corners must lie beyond the same edge. A triangle outside but spanning
                // a corner of the clip is kept, which costs a little drawing but loses nothing
                // visible.
                const bool hidden = (pa.x < left && pb.x < left && pc.x < left) ||
                                    (pa.x > right && pb.x > right && pc.x > right) ||
                                    (pa.y < top && pb.y < top && pc.y < top) ||
                                    (pa.y > bottom && pb.y > bottom && pc.y > bottom);
                if (hidden) {
                    ++dropped;
                    continue;
                }
                indices[write] = a;
                indices[write + 1] = b;
                indices[write + 2] = c;
                write += 3;
            }
            cmd.ElemCount = write - cmd.IdxOffset;
        }
        list.IdxBuffer.resize(static_cast<int>(write));
        total += static_cast<int>(write);
    }
    // Renderers size their index buffer from this total, so it must equal the sum of the lists.
    data.TotalIdxCount = total;
    return dropped;
}

} // namespace orvella::editors
