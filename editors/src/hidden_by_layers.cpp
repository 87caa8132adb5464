/*
 * Spares the back-end the pixels that opaque pictures will cover later in the same frame. A first
 * pass finds the images that use the `layers` texture, adds up their visible pixels and notes
 * where the first of them stands. If they fill one rectangle, a second pass narrows the commands
 * ahead of that point to the parts outside it, splitting a command in place where several parts
 * remain. The first pass changes nothing, so giving up there leaves the frame whole.
 */
#include "hidden_by_layers.hpp"

#include "frame_damage.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace orvella::editors {

namespace {

// A command split beside the pictures draws its triangles once per part:
// only small ones (backgrounds, frames) are worth that.
constexpr unsigned k_most_split_elements = 3 * 256;

// Boxes that do not touch give a reversed box, not a zeroed one, so callers test empty() before
// using the result.
PixelBox meet(const PixelBox& a, const PixelBox& b) noexcept {
    return { std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1) };
}

/** The pixels the pictures of one command cover, each image a quad. */
bool add_images(const ImDrawList& list, const ImDrawCmd& cmd, const FrameGeometry& g, PixelBox& united,
                long long& area) {
    const PixelBox scissor = scissor_box(cmd.ClipRect, g);
    // An image is two triangles, six indices; any other count means the command holds something
    // else, and false makes the caller drop the whole cut.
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
        // With offset 0 and scale 1.5, x = 10 lands on pixel 15 and passes the test below, while x
        // = 11 lands on 16.5 and is refused.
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
        area += shown.area();
        united = united.empty() ? shown
                                : PixelBox{ std::min(united.x0, shown.x0), std::min(united.y0, shown.y0),
                                            std::max(united.x1, shown.x1), std::max(united.y1, shown.y1) };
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
    // The bands above and below take the full width and the side pieces just the hole's height, so
    // no pixel falls in two parts and translucent triangles are not blended twice. A box 0,0 to
    // 100,100 with a hole 20,30 to 60,70 gives 0,0-100,30, then 0,70-100,100, then 0,30-20,70 and
    // 60,30-100,70.
    add({ box.x0, box.y0, box.x1, h.y0 });
    add({ box.x0, h.y1, box.x1, box.y1 });
    add({ box.x0, h.y0, h.x0, h.y1 });
    add({ h.x1, h.y0, box.x1, h.y1 });
    return n;
}

/** The clip the back-end turns into exactly `part`, if there is one. */
bool clip_of(const PixelBox& part, const FrameGeometry& g, ImVec4& clip) {
    clip = { g.offset.x + static_cast<float>(part.x0) / g.scale.x, g.offset.y + static_cast<float>(part.y0) / g.scale.y,
             g.offset.x + static_cast<float>(part.x1) / g.scale.x, g.offset.y + static_cast<float>(part.y1) / g.scale.y };
    return scissor_box(clip, g) == part;
}

} // namespace

void cut_hidden_by_layers(ImDrawData& data, ImTextureID layers) {
    if (layers == ImTextureID{})
        return;
    const FrameGeometry g = frame_geometry(data);
    // The first command showing a picture, and what all of them cover.
    int first_list = -1;
    int first_command = -1;
    PixelBox united{};
    // Compared below with the area of the united rectangle: two 100 by 50 pictures side by side
    // give 10000 for both, but a 10 pixel gap between them makes the rectangle 10500 and nothing
    // is cut.
    long long area = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            if (cmd.UserCallback != nullptr || cmd.TextureId != layers)
                continue;
            if (!add_images(list, cmd, g, united, area))
                return;
            if (first_list < 0) {
                first_list = n;
                first_command = c;
            }
        }
    }
    // Pictures that leave gaps in their rectangle hide only part of it.
    if (first_list < 0 || united.empty() || area != united.area())
        return;
    // Commands after the first picture may be drawn on top of it, so they stay as they are.
    for (int n = 0; n <= first_list; ++n) {
        ImDrawList& list = *data.CmdLists[n];
        int end = n == first_list ? first_command : list.CmdBuffer.Size;
        for (int c = 0; c < end; ++c) {
            ImDrawCmd& cmd = list.CmdBuffer[c];
            if (cmd.UserCallback != nullptr || cmd.ElemCount == 0)
                continue;
            const PixelBox scissor = scissor_box(cmd.ClipRect, g);
            if (meet(scissor, united).empty())
                continue;
            std::array<PixelBox, 4> parts{};
            const int count = outside(scissor, united, parts);
            if (count == 0) {
                cmd.ElemCount = 0;
                continue;
            }
            if (count > 1 && cmd.ElemCount > k_most_split_elements)
                continue;
            std::array<ImVec4, 4> clips{};
            bool exact = true;
            for (int k = 0; k < count; ++k)
                exact = exact && clip_of(parts[static_cast<std::size_t>(k)], g, clips[static_cast<std::size_t>(k)]);
            if (!exact)
                continue;
            cmd.ClipRect = clips[0];
            // Copied by value because insert() may move the buffer, after which `cmd` no longer
            // refers to a live command.
            const ImDrawCmd copy = cmd;
            for (int k = 1; k < count; ++k) {
                ImDrawCmd part = copy;
                part.ClipRect = clips[static_cast<std::size_t>(k)];
                list.CmdBuffer.insert(list.CmdBuffer.Data + c + k, part);
            }
            // Steps over the parts just inserted, which are cut already: three parts at 5 occupy 5
            // to 7, and the loop goes on at 8.
            c += count - 1;
            end += count - 1;
        }
    }
}

} // namespace orvella::editors
