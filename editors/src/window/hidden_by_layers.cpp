#include "hidden_by_layers.hpp"

#include "frame_damage.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace orvella::editors {

namespace {

// A command split beside the pictures draws its triangles once per part:
// only small ones (backgrounds, frames) are worth that.
constexpr unsigned k_most_split_elements = 3 * 256;
// And no command is split into more parts than this.
constexpr std::size_t k_most_parts = 48;

/** A rectangle the pictures tile, and where in the frame the first of
    them is drawn: what the frame draws before that lies under it. */
struct Hole {
    PixelBox box;
    int list = 0;
    int command = 0;
};

/** Adds the pictures of one command, each image a quad, to `holes`: a
    picture continuing the last hole's rectangle below it or beside it, the
    same width or height, widens it; any other starts a hole of its own. */
bool add_images(const ImDrawList& list, int list_index, int command, const FrameGeometry& g,
                std::vector<Hole>& holes) {
    const ImDrawCmd& cmd = list.CmdBuffer[command];
    const PixelBox scissor = scissor_box(cmd.ClipRect, g);
    if (cmd.ElemCount % 6 != 0)
        return false;
    for (unsigned q = 0; q < cmd.ElemCount; q += 6) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (unsigned e = 0; e < 6; ++e) {
            const ImVec2 p = list.VtxBuffer[cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + q + e]].pos;
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        const auto px = [&](float v, float offset, float scale) { return (v - offset) * scale; };
        const float fx0 = px(x0, g.offset.x, g.scale.x);
        const float fy0 = px(y0, g.offset.y, g.scale.y);
        const float fx1 = px(x1, g.offset.x, g.scale.x);
        const float fy1 = px(y1, g.offset.y, g.scale.y);
        // Pictures lie on whole pixels; anything else is not ours to judge.
        if (std::floor(fx0) != fx0 || std::floor(fy0) != fy0 || std::floor(fx1) != fx1 || std::floor(fy1) != fy1)
            return false;
        const PixelBox shown = meet({ static_cast<int>(fx0), static_cast<int>(fy0), static_cast<int>(fx1),
                                      static_cast<int>(fy1) },
                                    scissor);
        if (shown.empty())
            continue;
        if (!holes.empty()) {
            PixelBox& last = holes.back().box;
            if (shown.x0 == last.x0 && shown.x1 == last.x1 && shown.y0 == last.y1) {
                last.y1 = shown.y1;
                continue;
            }
            if (shown.y0 == last.y0 && shown.y1 == last.y1 && shown.x0 == last.x1) {
                last.x1 = shown.x1;
                continue;
            }
        }
        holes.push_back({ shown, list_index, command });
    }
    return true;
}

/** `box` less `hole`: up to four boxes. */
int outside(const PixelBox& box, const PixelBox& hole, std::array<PixelBox, 4>& parts) {
    const PixelBox h = meet(box, hole);
    if (h.empty()) {
        parts[0] = box;
        return 1;
    }
    int n = 0;
    const auto add = [&](PixelBox b) {
        if (!b.empty())
            parts[static_cast<std::size_t>(n++)] = b;
    };
    add({ box.x0, box.y0, box.x1, h.y0 });
    add({ box.x0, h.y1, box.x1, box.y1 });
    add({ box.x0, h.y0, h.x0, h.y1 });
    add({ h.x1, h.y0, box.x1, h.y1 });
    return n;
}

} // namespace

void cut_hidden_by_layers(ImDrawData& data, ImTextureID layers) {
    if (layers == ImTextureID{})
        return;
    const FrameGeometry g = frame_geometry(data);
    thread_local std::vector<Hole> holes;
    holes.clear();
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            if (cmd.UserCallback != nullptr || cmd.TextureId != layers)
                continue;
            if (!add_images(list, n, c, g, holes))
                return;
        }
    }
    // Pictures never overlap within a frame; holes that do were tiled by
    // no pictures of ours.
    for (std::size_t i = 0; i < holes.size(); ++i)
        for (std::size_t j = i + 1; j < holes.size(); ++j)
            if (!meet(holes[i].box, holes[j].box).empty())
                return;
    if (holes.empty())
        return;
    // Commands before the last hole's first picture at most: later ones
    // are drawn over every picture.
    const int last_list = std::max_element(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) {
                              return a.list < b.list || (a.list == b.list && a.command < b.command);
                          })->list;
    thread_local std::vector<PixelBox> parts;
    thread_local std::vector<PixelBox> next;
    for (int n = 0; n <= last_list; ++n) {
        ImDrawList& list = *data.CmdLists[n];
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            ImDrawCmd& cmd = list.CmdBuffer[c];
            if (cmd.UserCallback != nullptr || cmd.ElemCount == 0 || cmd.TextureId == layers)
                continue;
            const PixelBox scissor = scissor_box(cmd.ClipRect, g);
            parts.assign(1, scissor);
            bool cut = false;
            for (const Hole& hole : holes) {
                // Only what is drawn before a hole's pictures lies under them.
                if (n > hole.list || (n == hole.list && c >= hole.command) || meet(scissor, hole.box).empty())
                    continue;
                next.clear();
                for (const PixelBox& part : parts) {
                    std::array<PixelBox, 4> around{};
                    const int count = outside(part, hole.box, around);
                    next.insert(next.end(), around.begin(), around.begin() + count);
                }
                // Each part draws the command's triangles again: only small
                // commands (backgrounds, frames) are worth more than one.
                if (next.size() > 1 && (cmd.ElemCount > k_most_split_elements || next.size() > k_most_parts))
                    continue;
                parts.swap(next);
                cut = true;
            }
            if (!cut)
                continue;
            if (parts.empty()) {
                cmd.ElemCount = 0;
                continue;
            }
            std::array<ImVec4, k_most_parts> clips{};
            bool exact = true;
            for (std::size_t k = 0; k < parts.size(); ++k)
                exact = exact && exact_clip(parts[k], g, clips[k]);
            if (!exact)
                continue;
            cmd.ClipRect = clips[0];
            const ImDrawCmd copy = cmd;
            const int count = static_cast<int>(parts.size());
            for (int k = 1; k < count; ++k) {
                ImDrawCmd part = copy;
                part.ClipRect = clips[static_cast<std::size_t>(k)];
                list.CmdBuffer.insert(list.CmdBuffer.Data + c + k, part);
            }
            // The holes' places in this list move with the commands put in.
            for (Hole& hole : holes)
                if (hole.list == n && hole.command > c)
                    hole.command += count - 1;
            c += count - 1;
        }
    }
}

} // namespace orvella::editors
