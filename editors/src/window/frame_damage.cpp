#include "frame_damage.hpp"

#include "orvella/editors/window/draw_culling.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvella::editors {

namespace {

// What a triangle covers, rounded out by a pixel more than any rounding of
// the rasteriser could add.
constexpr int k_rounding_pixels = 1;
/** When two rectangles become one. */
struct JoinRule {
    int near_pixels;          ///< this close, or overlapping
    long long growth_pixels;  ///< or joining them adds no more than this
    std::size_t most;         ///< at most this many, the closest joined
};
// The rectangles drawn again are kept apart unless they touch or joining
// them adds a few pixels: they are drawn in one pass under one stencil
// mark whatever their number, and a busy mixer's moving meters are a dozen
// narrow columns whose bounding box holds ten times their pixels and the
// triangles of every scale line between them. Each costs a scissored clear
// and a look at the triangles that may reach it.
constexpr JoinRule k_drawn_rule{ 0, 256, 32 };
// Shown rectangles are copied one by one, each copy costing the drawing
// thread far more than filling this many pixels more (a row of moving
// meters is one copy, not one each).
constexpr JoinRule k_shown_rule{ 16, 64 * 1024, 6 };
// Changed triangles of one run further apart than this, in framebuffer
// pixels, damage rectangles of their own.
constexpr float k_apart_pixels = 4.0f;
// Beyond this share of the framebuffer a part costs about what the whole does.
constexpr long long k_full_share_percent = 50;
// How far, in triangles, a frame's command is searched for where it meets
// the last frame's again after they parted.
constexpr unsigned k_look_ahead = 48;
// The largest index a 16-bit command may use.
constexpr std::size_t k_most_vertices = std::numeric_limits<ImDrawIdx>::max();

static_assert(sizeof(ImDrawVert) == sizeof(ImVec2) * 2 + sizeof(ImU32), "vertices are compared as bytes");

bool drawn_as_one(const PixelBox& a, const PixelBox& b, const JoinRule& rule) noexcept {
    const int d = rule.near_pixels;
    const bool near = a.x0 <= b.x1 + d && b.x0 <= a.x1 + d && a.y0 <= b.y1 + d && b.y0 <= a.y1 + d;
    return near || join(a, b).area() - a.area() - b.area() <= rule.growth_pixels;
}

/** The few rectangles a frame's changes fall in. */
class DamageBoxes {
public:
    DamageBoxes(std::vector<PixelBox>& boxes, int width, int height, const JoinRule& rule)
        : boxes_(boxes), frame_{ 0, 0, width, height }, rule_(rule) {
        boxes_.clear();
    }

    void add(PixelBox box) {
        box = meet(box, frame_);
        if (box.empty())
            return;
        for (bool joined = true; joined;) {
            joined = false;
            for (std::size_t i = 0; i < boxes_.size(); ++i) {
                if (drawn_as_one(boxes_[i], box, rule_)) {
                    box = join(boxes_[i], box);
                    boxes_[i] = boxes_.back();
                    boxes_.pop_back();
                    joined = true;
                    break;
                }
            }
        }
        boxes_.push_back(box);
        while (boxes_.size() > rule_.most)
            join_closest();
    }

    bool too_large() const noexcept {
        long long area = 0;
        for (const PixelBox& b : boxes_)
            area += b.area();
        return area * 100 > frame_.area() * k_full_share_percent;
    }

private:
    void join_closest() {
        std::size_t best_a = 0;
        std::size_t best_b = 1;
        long long best_growth = std::numeric_limits<long long>::max();
        for (std::size_t a = 0; a < boxes_.size(); ++a)
            for (std::size_t b = a + 1; b < boxes_.size(); ++b) {
                const long long growth = join(boxes_[a], boxes_[b]).area() - boxes_[a].area() - boxes_[b].area();
                if (growth < best_growth) {
                    best_growth = growth;
                    best_a = a;
                    best_b = b;
                }
            }
        boxes_[best_a] = join(boxes_[best_a], boxes_[best_b]);
        boxes_[best_b] = boxes_.back();
        boxes_.pop_back();
    }

    std::vector<PixelBox>& boxes_;
    PixelBox frame_;
    JoinRule rule_;
};

/** One list's buffers, kept or as the toolkit made them. */
struct ListView {
    const ImDrawCmd* commands = nullptr;
    std::size_t command_count = 0;
    const ImDrawVert* vertices = nullptr;
    std::size_t vertex_count = 0;
    const ImDrawIdx* indices = nullptr;
    std::size_t index_count = 0;

    const ImDrawVert& vertex(const ImDrawCmd& cmd, unsigned element) const noexcept {
        return vertices[cmd.VtxOffset + indices[cmd.IdxOffset + element]];
    }
};

ListView view(const ImDrawList& list) noexcept {
    return { list.CmdBuffer.Data,
             static_cast<std::size_t>(list.CmdBuffer.Size),
             list.VtxBuffer.Data,
             static_cast<std::size_t>(list.VtxBuffer.Size),
             list.IdxBuffer.Data,
             static_cast<std::size_t>(list.IdxBuffer.Size) };
}

/** Commands within the list's index buffer and without callbacks, whose
    drawing is their own. */
bool well_formed(const ListView& list) noexcept {
    for (std::size_t i = 0; i < list.command_count; ++i) {
        const ImDrawCmd& cmd = list.commands[i];
        if (cmd.UserCallback != nullptr ||
            static_cast<std::size_t>(cmd.IdxOffset) + cmd.ElemCount > list.index_count)
            return false;
    }
    return true;
}

bool same_kind(const ImDrawCmd& a, const ImDrawCmd& b) noexcept {
    return a.ClipRect.x == b.ClipRect.x && a.ClipRect.y == b.ClipRect.y && a.ClipRect.z == b.ClipRect.z &&
           a.ClipRect.w == b.ClipRect.w && a.TextureId == b.TextureId;
}

bool same_vertex(const ImDrawVert& a, const ImDrawVert& b) noexcept {
    return std::memcmp(&a, &b, sizeof(ImDrawVert)) == 0;
}

bool same_triangle(const ListView& a, const ImDrawCmd& ca, unsigned ea, const ListView& b, const ImDrawCmd& cb,
                   unsigned eb) noexcept {
    return same_vertex(a.vertex(ca, ea), b.vertex(cb, eb)) &&
           same_vertex(a.vertex(ca, ea + 1), b.vertex(cb, eb + 1)) &&
           same_vertex(a.vertex(ca, ea + 2), b.vertex(cb, eb + 2));
}

// Triangles compared at once where two commands run alike: far cheaper
// than one by one, each vertex fetched through its index.
constexpr unsigned k_run_triangles = 16;
constexpr unsigned k_run_elements = 3 * k_run_triangles;

/** Whether `count` elements from `ea` of `ca` and from `eb` of `cb` draw the
    same triangles, told quickly: their indices differ by one constant (the
    vertices that came or went before them) over vertices equal as bytes.
    False may still be the same triangles; the caller then compares them one
    by one. */
bool same_run(const ListView& a, const ImDrawCmd& ca, unsigned ea, const ListView& b, const ImDrawCmd& cb,
              unsigned eb, unsigned count) noexcept {
    const ImDrawIdx* ia = a.indices + ca.IdxOffset + ea;
    const ImDrawIdx* ib = b.indices + cb.IdxOffset + eb;
    const long shift = static_cast<long>(ib[0]) - static_cast<long>(ia[0]);
    unsigned low = ia[0];
    unsigned high = ia[0];
    bool alike = true;
    for (unsigned k = 0; k < count; ++k) {
        alike &= static_cast<long>(ib[k]) - static_cast<long>(ia[k]) == shift;
        low = std::min<unsigned>(low, ia[k]);
        high = std::max<unsigned>(high, ia[k]);
    }
    // Every vertex between two named ones lies in its buffer.
    return alike && std::memcmp(a.vertices + ca.VtxOffset + low,
                                b.vertices + static_cast<long>(cb.VtxOffset + low) + shift,
                                (high - low + 1) * sizeof(ImDrawVert)) == 0;
}

/** The same triangles in the same order: the same indices over the same
    vertices, compared as blocks, the usual case of an unchanged command. */
bool same_blocks(const ListView& a, const ImDrawCmd& ca, const ListView& b, const ImDrawCmd& cb) noexcept {
    if (ca.ElemCount != cb.ElemCount || ca.ElemCount == 0)
        return ca.ElemCount == cb.ElemCount;
    const ImDrawIdx* ia = a.indices + ca.IdxOffset;
    if (std::memcmp(ia, b.indices + cb.IdxOffset, ca.ElemCount * sizeof(ImDrawIdx)) != 0)
        return false;
    const auto [low, high] = std::minmax_element(ia, ia + ca.ElemCount);
    const std::size_t count = static_cast<std::size_t>(*high) - *low + 1;
    return std::memcmp(a.vertices + ca.VtxOffset + *low, b.vertices + cb.VtxOffset + *low,
                       count * sizeof(ImDrawVert)) == 0;
}

bool same_command(const ImDrawCmd& a, const ImDrawCmd& b) noexcept {
    return same_kind(a, b) && a.VtxOffset == b.VtxOffset && a.IdxOffset == b.IdxOffset && a.ElemCount == b.ElemCount;
}

/** The whole list unchanged, compared as blocks: most lists of a frame that
    changed a little. */
bool same_bytes(const ListView& a, const ListView& b) noexcept {
    if (a.command_count != b.command_count || a.vertex_count != b.vertex_count || a.index_count != b.index_count)
        return false;
    for (std::size_t i = 0; i < a.command_count; ++i)
        if (!same_command(a.commands[i], b.commands[i]))
            return false;
    return (a.index_count == 0 || std::memcmp(a.indices, b.indices, a.index_count * sizeof(ImDrawIdx)) == 0) &&
           (a.vertex_count == 0 || std::memcmp(a.vertices, b.vertices, a.vertex_count * sizeof(ImDrawVert)) == 0);
}

/** The display-space bounds of some triangles. */
struct Extent {
    float x0 = std::numeric_limits<float>::max();
    float y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest();
    float y1 = std::numeric_limits<float>::lowest();

    bool empty() const noexcept { return x1 < x0; }
    void add(const ImVec2& p) noexcept {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    void add_triangle(const ListView& list, const ImDrawCmd& cmd, unsigned element) noexcept {
        add(list.vertex(cmd, element).pos);
        add(list.vertex(cmd, element + 1).pos);
        add(list.vertex(cmd, element + 2).pos);
    }
};

int to_pixel(float v) noexcept {
    // Far-off vertices (a long waveform, a row scrolled away) stay in range.
    constexpr float limit = 1.0e7f;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

/** The framebuffer pixels some triangles may fill, rounded out. */
PixelBox covered_pixels(const Extent& extent, const FrameGeometry& g) noexcept {
    return {
        to_pixel(std::floor((extent.x0 - g.offset.x) * g.scale.x)) - k_rounding_pixels,
        to_pixel(std::floor((extent.y0 - g.offset.y) * g.scale.y)) - k_rounding_pixels,
        to_pixel(std::ceil((extent.x1 - g.offset.x) * g.scale.x)) + k_rounding_pixels,
        to_pixel(std::ceil((extent.y1 - g.offset.y) * g.scale.y)) + k_rounding_pixels,
    };
}

/** Compares two frames' lists and gathers where they differ. */
class Differ {
public:
    Differ(const FrameGeometry& geometry, DamageBoxes& boxes) : geometry_(geometry), boxes_(boxes) {}

    void add(const ImDrawCmd& cmd, const Extent& extent) {
        // Once too large the frame is drawn in full: the many rectangles of
        // scattered changes need not be joined on.
        if (extent.empty() || boxes_.too_large())
            return;
        boxes_.add(meet(covered_pixels(extent, geometry_), scissor_box(cmd.ClipRect, geometry_)));
    }

    void add_whole(const ListView& list, const ImDrawCmd& cmd) {
        Extent extent;
        for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3)
            extent.add_triangle(list, cmd, e);
        add(cmd, extent);
    }

    /** Two commands of the same clip and texture: the triangles that differ. */
    void compare(const ListView& a, const ImDrawCmd& ca, const ListView& b, const ImDrawCmd& cb) {
        if (same_blocks(a, ca, b, cb))
            return;
        const unsigned na = ca.ElemCount / 3 * 3;
        const unsigned nb = cb.ElemCount / 3 * 3;
        if (na == nb) {
            // Triangle for triangle: a moving line among still shapes marks
            // its old and new place only.
            Extent old_run;
            Extent new_run;
            for (unsigned e = 0; e < na;) {
                if (e + k_run_elements <= na && same_run(a, ca, e, b, cb, e, k_run_elements)) {
                    flush(ca, old_run, cb, new_run);
                    e += k_run_elements;
                    continue;
                }
                for (const unsigned end = std::min(na, e + k_run_elements); e < end; e += 3) {
                    if (same_triangle(a, ca, e, b, cb, e)) {
                        flush(ca, old_run, cb, new_run);
                        continue;
                    }
                    grow(ca, old_run, cb, new_run, old_run, a, ca, e);
                    grow(ca, old_run, cb, new_run, new_run, b, cb, e);
                }
            }
            flush(ca, old_run, cb, new_run);
            return;
        }
        // Triangles came or went (a meter's bar of more segments, a longer
        // text): walk both, and where they part, look a little ahead in
        // each for where they meet again, so that what follows a change
        // stays undamaged though it moved along the buffers.
        unsigned i = 0;
        unsigned j = 0;
        std::size_t work = 8 * static_cast<std::size_t>(na + nb) / 3 + 4096;
        Extent old_run;
        Extent new_run;
        while (i < na && j < nb && work > 0) {
            // A run alike costs the work its triangles one by one would.
            if (work >= k_run_triangles && i + k_run_elements <= na && j + k_run_elements <= nb &&
                same_run(a, ca, i, b, cb, j, k_run_elements)) {
                work -= k_run_triangles;
                flush(ca, old_run, cb, new_run);
                i += k_run_elements;
                j += k_run_elements;
                continue;
            }
            --work;
            if (same_triangle(a, ca, i, b, cb, j)) {
                flush(ca, old_run, cb, new_run);
                i += 3;
                j += 3;
                continue;
            }
            unsigned skip_old = 0;
            unsigned skip_new = 0;
            for (unsigned d = 3; d <= 3 * k_look_ahead && work > 0; d += 3) {
                work -= std::min<std::size_t>(work, 2);
                if (j + d < nb && same_triangle(a, ca, i, b, cb, j + d)) {
                    skip_new = d;
                    break;
                }
                if (i + d < na && same_triangle(a, ca, i + d, b, cb, j)) {
                    skip_old = d;
                    break;
                }
            }
            if (skip_old == 0 && skip_new == 0)
                skip_old = skip_new = 3; // one triangle became another
            for (; skip_old > 0; skip_old -= 3, i += 3)
                grow(ca, old_run, cb, new_run, old_run, a, ca, i);
            for (; skip_new > 0; skip_new -= 3, j += 3)
                grow(ca, old_run, cb, new_run, new_run, b, cb, j);
        }
        for (; i < na; i += 3)
            grow(ca, old_run, cb, new_run, old_run, a, ca, i);
        for (; j < nb; j += 3)
            grow(ca, old_run, cb, new_run, new_run, b, cb, j);
        flush(ca, old_run, cb, new_run);
    }

    /** Two lists drawn at the same place in the frame, not the same bytes. */
    void compare(const ListView& a, const ListView& b) {
        const std::size_t shorter = std::min(a.command_count, b.command_count);
        std::size_t head = 0;
        while (head < shorter && same_kind(a.commands[head], b.commands[head])) {
            compare(a, a.commands[head], b, b.commands[head]);
            ++head;
        }
        std::size_t tail = 0;
        while (head + tail < shorter &&
               same_kind(a.commands[a.command_count - 1 - tail], b.commands[b.command_count - 1 - tail])) {
            compare(a, a.commands[a.command_count - 1 - tail], b, b.commands[b.command_count - 1 - tail]);
            ++tail;
        }
        for (std::size_t i = head; i + tail < a.command_count; ++i)
            add_whole(a, a.commands[i]);
        for (std::size_t i = head; i + tail < b.command_count; ++i)
            add_whole(b, b.commands[i]);
    }

private:
    /** Adds a changed triangle to `run` (the old or the new one), the runs
        first ended where it lies apart from that: shapes side by side that
        change together (a row of meters in one command) stay rectangles of
        their own instead of one over them all and what lies between. */
    void grow(const ImDrawCmd& ca, Extent& old_run, const ImDrawCmd& cb, Extent& new_run, Extent& run,
              const ListView& list, const ImDrawCmd& cmd, unsigned element) {
        Extent triangle;
        triangle.add_triangle(list, cmd, element);
        if (!run.empty() && apart(run, triangle))
            flush(ca, old_run, cb, new_run);
        run.add({ triangle.x0, triangle.y0 });
        run.add({ triangle.x1, triangle.y1 });
    }

    bool apart(const Extent& a, const Extent& b) const noexcept {
        const float dx = k_apart_pixels / geometry_.scale.x;
        const float dy = k_apart_pixels / geometry_.scale.y;
        return b.x0 > a.x1 + dx || a.x0 > b.x1 + dx || b.y0 > a.y1 + dy || a.y0 > b.y1 + dy;
    }

    void flush(const ImDrawCmd& ca, Extent& old_run, const ImDrawCmd& cb, Extent& new_run) {
        add(ca, old_run);
        add(cb, new_run);
        old_run = {};
        new_run = {};
    }

    const FrameGeometry& geometry_;
    DamageBoxes& boxes_;
};

bool same_place(const ImVec2& a, const ImVec2& b) noexcept { return a.x == b.x && a.y == b.y; }

} // namespace

FrameGeometry frame_geometry(const ImDrawData& data) noexcept {
    return { data.DisplayPos, data.FramebufferScale,
             static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x),
             static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y) };
}

PixelBox scissor_box(const ImVec4& clip, const FrameGeometry& g) noexcept {
    // As the back-end: projected, skipped when empty, then each of corner
    // and size cut to whole pixels on its own (y counted from the bottom).
    const ImVec2 min{ (clip.x - g.offset.x) * g.scale.x, (clip.y - g.offset.y) * g.scale.y };
    const ImVec2 max{ (clip.z - g.offset.x) * g.scale.x, (clip.w - g.offset.y) * g.scale.y };
    if (max.x <= min.x || max.y <= min.y)
        return {};
    const int x = static_cast<int>(min.x);
    const int y = static_cast<int>(static_cast<float>(g.height) - max.y);
    const int w = static_cast<int>(max.x - min.x);
    const int h = static_cast<int>(max.y - min.y);
    return { x, g.height - (y + h), x + w, g.height - y };
}

bool exact_clip(const PixelBox& part, const FrameGeometry& g, ImVec4& clip) noexcept {
    clip = { g.offset.x + static_cast<float>(part.x0) / g.scale.x, g.offset.y + static_cast<float>(part.y0) / g.scale.y,
             g.offset.x + static_cast<float>(part.x1) / g.scale.x, g.offset.y + static_cast<float>(part.y1) / g.scale.y };
    return scissor_box(clip, g) == part;
}

bool shown_boxes(std::span<const PixelBox> drawn, std::vector<PixelBox>& shown, int width, int height) {
    DamageBoxes boxes(shown, width, height, k_shown_rule);
    for (const PixelBox& box : drawn)
        boxes.add(box);
    return !boxes.too_large();
}

bool DrawnFrame::damage(const ImDrawData* data, const FrameSurface& surface, std::vector<PixelBox>& boxes,
                        std::span<const PixelBox> changed) const {
    boxes.clear();
    for (std::size_t n = 0; n < used_; ++n)
        lists_[n].same_as = nullptr;
    if (!kept_ || data == nullptr || !(surface == surface_) || used_ == 0 ||
        !same_place(data->DisplayPos, display_pos_) || !same_place(data->DisplaySize, display_size_) ||
        !same_place(data->FramebufferScale, scale_))
        return false;
    const FrameGeometry geometry = frame_geometry(*data);
    if (geometry.width != surface.width || geometry.height != surface.height)
        return false;
    DamageBoxes damage(boxes, geometry.width, geometry.height, k_drawn_rule);
    for (const PixelBox& box : changed)
        damage.add(box);
    if (damage.too_large())
        return false;
    Differ differ(geometry, damage);
    const std::size_t now_count = static_cast<std::size_t>(std::max(data->CmdListsCount, 0));
    for (std::size_t n = 0; n < std::max(now_count, used_); ++n) {
        ListView kept;
        if (n < used_) {
            const List& list = lists_[n];
            kept = { list.commands.data(), list.commands.size(), list.vertices.data(),
                     list.vertices.size(),  list.indices.data(),  list.indices.size() };
        }
        const ListView now = n < now_count ? view(*data->CmdLists[n]) : ListView{};
        if (!well_formed(kept) || !well_formed(now))
            return false;
        if (same_bytes(kept, now)) {
            if (n < used_ && n < now_count)
                lists_[n].same_as = data->CmdLists[n];
            continue;
        }
        differ.compare(kept, now);
        if (damage.too_large())
            return false;
    }
    return true;
}

void BoxedFrame::next_copy() {
    if (++stamp_ == 0) {
        std::fill(copy_stamp_.begin(), copy_stamp_.end(), 0);
        stamp_ = 1;
    }
}

bool BoxedFrame::batch(ImDrawList& list, std::size_t first, const FrameGeometry& g) {
    const auto count = static_cast<std::size_t>(list.CmdBuffer.Size);
    if (count <= first + 1)
        return true;
    // Each command joins the earliest batch of its texture that no batch
    // after it changes any of the command's pixels in, if both may be drawn
    // under any clip holding their pixels; else it begins one. Pixels are
    // compared by their rectangles' bounds, which may only part more than
    // needed.
    batches_used_ = 0;
    const auto vertices_of = [&](std::size_t k) {
        const unsigned end = k + 1 < count ? list.CmdBuffer[static_cast<int>(k + 1)].VtxOffset
                                           : static_cast<unsigned>(list.VtxBuffer.Size);
        return static_cast<std::size_t>(end - list.CmdBuffer[static_cast<int>(k)].VtxOffset);
    };
    for (std::size_t k = first; k < count; ++k) {
        const ImDrawCmd& cmd = list.CmdBuffer[static_cast<int>(k)];
        const Reach& r = reaches_[k];
        const std::size_t vertices = vertices_of(k);
        Batch* into = nullptr;
        if (r.free)
            for (std::size_t b = batches_used_; b-- > 0;) {
                Batch& batch = batches_[b];
                if (batch.free && batch.texture == cmd.TextureId && batch.vertices + vertices <= k_most_vertices)
                    into = &batch;
                if (!meet(batch.pixels, r.pixels).empty())
                    break;
            }
        if (into == nullptr) {
            if (batches_used_ == batches_.size())
                batches_.emplace_back();
            into = &batches_[batches_used_++];
            into->texture = cmd.TextureId;
            into->pixels = r.pixels;
            into->free = r.free;
            into->vertices = 0;
            into->commands.clear();
        }
        into->pixels = join(into->pixels, r.pixels);
        into->vertices += vertices;
        into->commands.push_back(k);
    }
    if (batches_used_ == count - first)
        return true;
    ImDrawList& out = batched_;
    out.CmdBuffer.resize(0);
    out.VtxBuffer.resize(0);
    out.IdxBuffer.resize(0);
    for (std::size_t k = 0; k < first; ++k)
        out.CmdBuffer.push_back(list.CmdBuffer[static_cast<int>(k)]);
    for (std::size_t b = 0; b < batches_used_; ++b) {
        const Batch& batch = batches_[b];
        ImDrawCmd drawn = list.CmdBuffer[static_cast<int>(batch.commands.front())];
        if (batch.commands.size() > 1 && !exact_clip(batch.pixels, g, drawn.ClipRect))
            return false;
        drawn.VtxOffset = static_cast<unsigned>(out.VtxBuffer.Size);
        drawn.IdxOffset = static_cast<unsigned>(out.IdxBuffer.Size);
        drawn.ElemCount = 0;
        for (const std::size_t k : batch.commands) {
            const ImDrawCmd& cmd = list.CmdBuffer[static_cast<int>(k)];
            const auto base = static_cast<unsigned>(out.VtxBuffer.Size) - drawn.VtxOffset;
            const std::size_t vertices = vertices_of(k);
            for (std::size_t v = 0; v < vertices; ++v)
                out.VtxBuffer.push_back(list.VtxBuffer[static_cast<int>(cmd.VtxOffset + v)]);
            for (unsigned e = 0; e < cmd.ElemCount; ++e)
                out.IdxBuffer.push_back(
                    static_cast<ImDrawIdx>(base + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + e)]));
            drawn.ElemCount += cmd.ElemCount;
        }
        out.CmdBuffer.push_back(drawn);
    }
    list.CmdBuffer.swap(out.CmdBuffer);
    list.VtxBuffer.swap(out.VtxBuffer);
    list.IdxBuffer.swap(out.IdxBuffer);
    return true;
}

bool BoxedFrame::cut(const ImDrawData& frame, std::span<const PixelBox> boxes, ImDrawCallback head,
                     void* head_data) {
    const FrameGeometry g = frame_geometry(frame);
    used_.clear();
    next_copy();
    PixelBox bounds{};
    for (const PixelBox& b : boxes)
        if (!b.empty())
            bounds = bounds.empty() ? b : join(bounds, b);
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        const ImDrawList& from = *frame.CmdLists[n];
        if (used_.size() == lists_.size())
            lists_.push_back(std::make_unique<ImDrawList>(nullptr));
        ImDrawList& into = *lists_[used_.size()];
        into.CmdBuffer.resize(0);
        into.VtxBuffer.resize(0);
        into.IdxBuffer.resize(0);
        reaches_.clear();
        if (head != nullptr) {
            ImDrawCmd call;
            call.UserCallback = head;
            call.UserCallbackData = head_data;
            into.CmdBuffer.push_back(call);
            reaches_.push_back({});
        }
        for (const ImDrawCmd& cmd : from.CmdBuffer) {
            if (cmd.UserCallback != nullptr)
                return false;
            const PixelBox part = meet(scissor_box(cmd.ClipRect, g), bounds);
            if (part.empty())
                continue;
            ImVec4 clip;
            if (!exact_clip(part, g, clip))
                return false;
            // The boxes this command can reach, looked at for each of its
            // triangles: where boxes lie apart, most triangles between them
            // (a mixer's scale lines) reach none and are not handed to the
            // driver at all, whose setup of a triangle runs on this thread.
            reached_.clear();
            for (const PixelBox& b : boxes)
                if (!meet(b, part).empty())
                    reached_.push_back(b);
            if (reached_.empty())
                continue;
            // As the culling before a full draw.
            const CullRect reach(clip, g.scale);
            const ImDrawVert* base = from.VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx* indices = from.IdxBuffer.Data + cmd.IdxOffset;
            ImDrawCmd* open = nullptr;
            const auto first_part = static_cast<std::size_t>(into.CmdBuffer.Size);
            PixelBox touched{};
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                const ImDrawIdx corners[3] = { indices[i], indices[i + 1], indices[i + 2] };
                const ImVec2 a = base[corners[0]].pos;
                const ImVec2 b = base[corners[1]].pos;
                const ImVec2 c = base[corners[2]].pos;
                if (reach.hides(a, b, c))
                    continue;
                Extent extent;
                extent.add(a);
                extent.add(b);
                extent.add(c);
                const PixelBox covered = covered_pixels(extent, g);
                bool reaches = false;
                for (const PixelBox& r : reached_)
                    if (!meet(r, covered).empty()) {
                        reaches = true;
                        touched = touched.empty() ? r : join(touched, r);
                    }
                if (!reaches)
                    continue;
                const auto first = static_cast<unsigned>(into.VtxBuffer.Size);
                if (open == nullptr || first - open->VtxOffset + 3 > k_most_vertices) {
                    ImDrawCmd part_cmd;
                    part_cmd.ClipRect = clip;
                    part_cmd.TextureId = cmd.TextureId;
                    part_cmd.VtxOffset = first;
                    part_cmd.IdxOffset = static_cast<unsigned>(into.IdxBuffer.Size);
                    part_cmd.ElemCount = 0;
                    into.CmdBuffer.push_back(part_cmd);
                    open = &into.CmdBuffer.back();
                    // Indices copied so far count from the last part's start.
                    next_copy();
                }
                // A vertex shared by triangles stays shared: llvmpipe shades
                // each vertex it is handed, and a quad is four, not six.
                for (const ImDrawIdx v : corners) {
                    if (v >= copy_stamp_.size()) {
                        copy_stamp_.resize(static_cast<std::size_t>(v) + 1, 0);
                        copied_as_.resize(static_cast<std::size_t>(v) + 1, 0);
                    }
                    if (copy_stamp_[v] != stamp_) {
                        copy_stamp_[v] = stamp_;
                        copied_as_[v] = static_cast<ImDrawIdx>(static_cast<unsigned>(into.VtxBuffer.Size) -
                                                               open->VtxOffset);
                        into.VtxBuffer.push_back(base[v]);
                    }
                    into.IdxBuffer.push_back(copied_as_[v]);
                }
                open->ElemCount += 3;
            }
            // Its scissor narrowed to the boxes its triangles reach: the
            // rasteriser then fills no pixel of the others for it, pixels
            // the stencil would throw away.
            ImVec4 narrow;
            if (static_cast<std::size_t>(into.CmdBuffer.Size) > first_part &&
                exact_clip(meet(part, touched), g, narrow))
                for (std::size_t k = first_part; k < static_cast<std::size_t>(into.CmdBuffer.Size); ++k)
                    into.CmdBuffer[static_cast<int>(k)].ClipRect = narrow;
            reaches_.resize(static_cast<std::size_t>(into.CmdBuffer.Size), Reach{ touched, inside(touched, part) });
            next_copy();
        }
        // Restricted to the marked rectangles by the stencil, commands that
        // change none of the same pixels need not keep their order: those of
        // one texture are drawn as one (a row of meters, each a kept strip's
        // picture under its bars and scale, is a few draws, not some for
        // each), as a draw costs llvmpipe its own setup on this thread.
        if (head != nullptr && !batch(into, 1, g))
            return false;
        if (into.CmdBuffer.Size > (head != nullptr ? 1 : 0))
            used_.push_back(&into);
    }
    data_ = ImDrawData{};
    data_.Valid = true;
    data_.CmdLists = used_.data();
    data_.CmdListsCount = static_cast<int>(used_.size());
    for (const ImDrawList* list : used_) {
        data_.TotalVtxCount += list->VtxBuffer.Size;
        data_.TotalIdxCount += list->IdxBuffer.Size;
    }
    data_.DisplayPos = frame.DisplayPos;
    data_.DisplaySize = frame.DisplaySize;
    data_.FramebufferScale = frame.FramebufferScale;
    return true;
}

} // namespace orvella::editors
