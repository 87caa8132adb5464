/*
 * Drops the triangles that a command's clip rectangle hides and closes the gaps in each list's
 * index buffer, in place. Vertices stay where they are, so the vertex offsets and surviving
 * indices remain valid. A list whose commands are not in buffer order is left whole but still
 * counted in the new total.
 */
#include "orvella/editors/window/draw_culling.hpp"

namespace orvella::editors {

namespace {

// Compacting in place needs this: with ranges that ascend, never overlap and end inside the
// buffer, the write position cannot pass indices still to be read. Gaps are allowed; a range of 0
// to 6 followed by one starting at 3 is refused.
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
    int total = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImDrawList& list = *data.CmdLists[n];
        if (!ordered(list)) {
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
                for (unsigned i = 0; i < count; ++i)
                    indices[write++] = indices[read + i];
                continue;
            }
            const CullRect reach(cmd.ClipRect, scale);
            const ImDrawVert* base = vertices + cmd.VtxOffset;
            for (unsigned i = 0; i + 2 < count; i += 3) {
                const ImDrawIdx a = indices[read + i];
                const ImDrawIdx b = indices[read + i + 1];
                const ImDrawIdx c = indices[read + i + 2];
                if (reach.hides(base[a].pos, base[b].pos, base[c].pos)) {
                    ++dropped;
                    continue;
                }
                indices[write] = a;
                indices[write + 1] = b;
                indices[write + 2] = c;
                write += 3;
            }
            // If 12 indices at offset 0 lose one triangle, 9 remain and the next command starts at
            // 9.
            cmd.ElemCount = write - cmd.IdxOffset;
        }
        list.IdxBuffer.resize(static_cast<int>(write));
        total += static_cast<int>(write);
    }
    data.TotalIdxCount = total;
    return dropped;
}

} // namespace orvella::editors
