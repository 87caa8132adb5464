#include "direct_fills.hpp"

#include "framebuffer_functions.hpp"
#include "plain_shapes.hpp"

#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace orvella::editors {

struct DirectFills::Functions : FramebufferFunctions {
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC attachment_parameter = nullptr;
};

namespace {

// Below this a rectangle costs the rasteriser less than the clear or copy
// and the extra draw call a command split around it cost the drawing
// thread (with the rasteriser's own threads, all of that is its work).
constexpr long long k_least_pixels = 8192;
// A polygon's inside is cleared only from this size: its triangles are
// drawn again in up to a dozen parts around what is cleared.
constexpr long long k_least_polygon_pixels = 65536;
// A fractional edge this close to a row or column of pixel centres is left
// to the rasteriser: which side the centres fall is its rounding's business.
constexpr float k_centre_margin = 1.0f / 64.0f;

/** The first pixel whose centre an edge at `p` (in pixels) leaves on its
    right or lower side: the pixel-centre rule of filling. */
std::optional<int> first_covered(float p) noexcept {
    if (!(std::abs(p) < 1.0e6f))
        return std::nullopt;
    const float whole = std::floor(p);
    if (whole == p)
        return static_cast<int>(p);
    if (std::abs(p - whole - 0.5f) < k_centre_margin)
        return std::nullopt;
    return static_cast<int>(std::ceil(p - 0.5f));
}

std::optional<int> whole_pixel(float p) noexcept {
    if (!(std::abs(p) < 1.0e6f) || std::floor(p) != p)
        return std::nullopt;
    return static_cast<int>(p);
}

/** `v` as a whole number when it is one but for float rounding. */
std::optional<int> near_whole(float v) noexcept {
    if (!(std::abs(v) < 1.0e6f))
        return std::nullopt;
    const float r = std::round(v);
    if (std::abs(v - r) > 1.0e-3f)
        return std::nullopt;
    return static_cast<int>(r);
}

/** A rectangle of the toolkit's: four vertices in two triangles over a
    diagonal, its edges along the axes, its texture coordinates following
    them (each corner's as the sides it lies on ask). */
struct Quad {
    ImVec2 min{};
    ImVec2 max{};
    ImVec2 uv_min{}; ///< at the top left corner
    ImVec2 uv_max{}; ///< at the bottom right corner
    ImU32 col = 0;
    bool one_colour = false;
};

std::optional<Quad> rectangle_at(const ImDrawList& list, const ImDrawCmd& cmd,
                                 unsigned e) noexcept {
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset + e;
    const unsigned a = idx[0];
    if (idx[1] != a + 1 || idx[2] != a + 2 || idx[3] != a || idx[4] != a + 2 || idx[5] != a + 3)
        return std::nullopt;
    if (cmd.VtxOffset + a + 3 >= static_cast<unsigned>(list.VtxBuffer.Size))
        return std::nullopt;
    const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset + a;
    // Edges along the axes in turn: a rectangle, whichever corner it starts at.
    const bool first_across = v[0].pos.y == v[1].pos.y;
    for (int k = 0; k < 4; ++k) {
        const ImVec2 p = v[k].pos;
        const ImVec2 q = v[(k + 1) % 4].pos;
        const bool across = (k % 2 == 0) == first_across;
        if (across ? (p.y != q.y || p.x == q.x) : (p.x != q.x || p.y == q.y))
            return std::nullopt;
    }
    Quad quad;
    quad.min = { std::min(v[0].pos.x, v[2].pos.x), std::min(v[0].pos.y, v[2].pos.y) };
    quad.max = { std::max(v[0].pos.x, v[2].pos.x), std::max(v[0].pos.y, v[2].pos.y) };
    bool left = false, right = false, top = false, bottom = false;
    for (int k = 0; k < 4; ++k) {
        const ImDrawVert& c = v[k];
        float& u = c.pos.x == quad.min.x ? quad.uv_min.x : quad.uv_max.x;
        bool& u_seen = c.pos.x == quad.min.x ? left : right;
        float& w = c.pos.y == quad.min.y ? quad.uv_min.y : quad.uv_max.y;
        bool& w_seen = c.pos.y == quad.min.y ? top : bottom;
        if ((u_seen && u != c.uv.x) || (w_seen && w != c.uv.y))
            return std::nullopt;
        u = c.uv.x;
        w = c.uv.y;
        u_seen = w_seen = true;
    }
    quad.col = v[0].col;
    quad.one_colour = v[1].col == quad.col && v[2].col == quad.col && v[3].col == quad.col;
    return quad;
}

bool opaque(ImU32 col) noexcept {
    return (col >> IM_COL32_A_SHIFT & 0xFFu) == 0xFFu;
}

std::array<float, 4> clear_colour(ImU32 c) noexcept {
    const auto channel = [c](unsigned shift) {
        return static_cast<float>(c >> shift & 0xFFu) / 255.0f;
    };
    return { channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT),
             1.0f };
}

/** The pixels whose centres lie inside [`a`, `b`] by more than the
    rasteriser's rounding: certainly covered by a shape spanning it. */
std::pair<int, int> surely_inside(float a, float b) noexcept {
    return { static_cast<int>(std::ceil(a + k_centre_margin - 0.5f)),
             static_cast<int>(std::floor(b - k_centre_margin - 0.5f)) + 1 };
}

// The most corners of a polygon looked at, and of the parts its triangles
// are drawn in around what is cleared.
constexpr unsigned k_most_fan_triangles = 512;
constexpr std::size_t k_most_fan_parts = 12;

/** An opaque convex polygon of one colour as the toolkit fills one (a fan
    of triangles from its first corner, the soft edge drawn after it), and
    the rectangles its inside surely covers: between its two upright edges
    and between its two level ones, where it has them (a panel with
    rounded corners). */
struct Fan {
    unsigned elements = 0;
    ImU32 col = 0;
    std::array<PixelBox, 2> inside{};
    int insides = 0;
};

std::optional<Fan> opaque_fan_at(const ImDrawList& list, const ImDrawCmd& cmd, unsigned e,
                                 ImVec2 white, const FrameGeometry& g) {
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
    const auto vertices =
        static_cast<unsigned>(list.VtxBuffer.Size) -
        std::min<unsigned>(cmd.VtxOffset, static_cast<unsigned>(list.VtxBuffer.Size));
    const unsigned hub = idx[e];
    const auto usable = [&](unsigned i, ImU32 col) {
        return i < vertices && vtx[i].col == col && vtx[i].uv.x == white.x &&
               vtx[i].uv.y == white.y;
    };
    if (hub >= vertices || !opaque(vtx[hub].col))
        return std::nullopt;
    const ImU32 col = vtx[hub].col;
    thread_local std::vector<ImVec2> corners;
    corners.clear();
    unsigned k = e;
    while (k + 3 <= cmd.ElemCount && k - e < 3 * k_most_fan_triangles && idx[k] == hub &&
           (k == e || idx[k + 1] == idx[k - 1]) && usable(idx[k + 1], col) &&
           usable(idx[k + 2], col)) {
        if (k == e) {
            corners.push_back(vtx[hub].pos);
            corners.push_back(vtx[idx[k + 1]].pos);
        }
        corners.push_back(vtx[idx[k + 2]].pos);
        k += 3;
    }
    if (corners.size() < 4)
        return std::nullopt;
    for (ImVec2& c : corners)
        c = { (c.x - g.offset.x) * g.scale.x, (c.y - g.offset.y) * g.scale.y };
    // Convex and simple: every turn and every triangle of the fan the same
    // way round, the fan spanning less than a half turn from its hub.
    const auto cross = [](ImVec2 o, ImVec2 a, ImVec2 b) {
        return static_cast<double>(a.x - o.x) * (b.y - o.y) -
               static_cast<double>(a.y - o.y) * (b.x - o.x);
    };
    const std::size_t n = corners.size();
    int sign = 0;
    const auto same_way = [&](double c) {
        if (c == 0.0)
            return true;
        const int s = c > 0.0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        return s == sign;
    };
    for (std::size_t i = 0; i < n; ++i)
        if (!same_way(cross(corners[i], corners[(i + 1) % n], corners[(i + 2) % n])))
            return std::nullopt;
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (!same_way(cross(corners[0], corners[i], corners[i + 1])))
            return std::nullopt;
    if (sign == 0 || !same_way(cross(corners[0], corners[1], corners[n - 1])))
        return std::nullopt;
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const ImVec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    // The spans of its edges along each side of its bounds, each taken
    // where it lies furthest in (the toolkit's arcs end a hair apart).
    constexpr float hair = 1.0e-3f;
    const auto near = [](float a, float b) { return std::abs(a - b) <= hair; };
    float left = x0, right = x1, top = y0, bottom = y1;
    float left0 = 1e9f, left1 = -1e9f, right0 = 1e9f, right1 = -1e9f;
    float top0 = 1e9f, top1 = -1e9f, bottom0 = 1e9f, bottom1 = -1e9f;
    for (std::size_t i = 0; i < n; ++i) {
        const ImVec2 p = corners[i];
        const ImVec2 q = corners[(i + 1) % n];
        if (near(p.x, x0) && near(q.x, x0)) {
            left = std::max({ left, p.x, q.x });
            left0 = std::min({ left0, p.y, q.y });
            left1 = std::max({ left1, p.y, q.y });
        }
        if (near(p.x, x1) && near(q.x, x1)) {
            right = std::min({ right, p.x, q.x });
            right0 = std::min({ right0, p.y, q.y });
            right1 = std::max({ right1, p.y, q.y });
        }
        if (near(p.y, y0) && near(q.y, y0)) {
            top = std::max({ top, p.y, q.y });
            top0 = std::min({ top0, p.x, q.x });
            top1 = std::max({ top1, p.x, q.x });
        }
        if (near(p.y, y1) && near(q.y, y1)) {
            bottom = std::min({ bottom, p.y, q.y });
            bottom0 = std::min({ bottom0, p.x, q.x });
            bottom1 = std::max({ bottom1, p.x, q.x });
        }
    }
    Fan fan;
    fan.elements = k - e;
    fan.col = col;
    // Each rectangle has its corners on two edges of the polygon, so lies
    // inside it.
    const auto add = [&](float a0, float b0, float a1, float b1) {
        if (!(a0 < a1) || !(b0 < b1))
            return;
        const auto [px0, px1] = surely_inside(a0, a1);
        const auto [py0, py1] = surely_inside(b0, b1);
        const PixelBox box{ px0, py0, px1, py1 };
        if (!box.empty())
            fan.inside[static_cast<std::size_t>(fan.insides++)] = box;
    };
    add(left, std::max(left0, right0), right, std::min(left1, right1));
    add(std::max(top0, bottom0), top, std::min(top1, bottom1), bottom);
    if (fan.insides == 0)
        return std::nullopt;
    return fan;
}

/** `box` less `hole`, appended to `parts`. */
void add_outside(const PixelBox& box, const PixelBox& hole, std::vector<PixelBox>& parts) {
    const PixelBox h = meet(box, hole);
    if (h.empty()) {
        parts.push_back(box);
        return;
    }
    const auto add = [&](PixelBox b) {
        if (!b.empty())
            parts.push_back(b);
    };
    add({ box.x0, box.y0, box.x1, h.y0 });
    add({ box.x0, h.y1, box.x1, box.y1 });
    add({ box.x0, h.y0, h.x0, h.y1 });
    add({ h.x1, h.y0, box.x1, h.y1 });
}

bool tiles(const PixelBox& a, const PixelBox& b) noexcept {
    return (a.x0 == b.x0 && a.x1 == b.x1 && a.y1 == b.y0) ||
           (a.y0 == b.y0 && a.y1 == b.y1 && a.x1 == b.x0);
}

// The fills of the lists this thread's back-end is drawing: a command
// calling back names its fill by its place among them, which stays good
// however many are added after it.
thread_local const DirectFills* t_drawing = nullptr;

void* as_callback_data(std::size_t index) noexcept {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}

std::size_t fill_index(const ImDrawCmd& cmd) noexcept {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
}

} // namespace

void draw_through(ImDrawData& data, const FillSources& sources) {
    if (sources.plain != nullptr)
        sources.plain->render(data, sources.atlas, sources.white_uv);
    else
        ImGui_ImplOpenGL3_RenderDrawData(&data);
}

DirectFills::DirectFills(std::unique_ptr<Functions> gl) noexcept : gl_(std::move(gl)) {}

DirectFills::~DirectFills() = default;

std::unique_ptr<DirectFills> DirectFills::create() {
    auto gl = std::make_unique<Functions>();
    if (!gl->load())
        return nullptr;
    gl->attachment_parameter = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(
        glfwGetProcAddress("glGetFramebufferAttachmentParameteriv"));
    if (gl->attachment_parameter == nullptr)
        return nullptr;
    return std::unique_ptr<DirectFills>(new DirectFills(std::move(gl)));
}

bool DirectFills::target_takes_fills() const {
    // A clear and a copy write the channels as they are; drawing writes
    // them blended and converted. They agree where every channel is stored
    // as the 8 bits the colours and pictures hold, one sample a pixel,
    // nothing converted on the way.
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    GLenum attachment = 0;
    if (framebuffer != 0 && buffer == GL_COLOR_ATTACHMENT0)
        attachment = GL_COLOR_ATTACHMENT0;
    else if (framebuffer == 0 && (buffer == GL_BACK || buffer == GL_BACK_LEFT))
        attachment = GL_BACK_LEFT;
    else if (framebuffer == 0 && (buffer == GL_FRONT || buffer == GL_FRONT_LEFT))
        attachment = GL_FRONT_LEFT;
    else
        return false;
    const auto parameter = [&](GLenum name) {
        GLint value = -1;
        gl_->attachment_parameter(GL_DRAW_FRAMEBUFFER, attachment, name, &value);
        return value;
    };
    if (parameter(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) != 8 ||
        parameter(GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) != 8 ||
        parameter(GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) != 8)
        return false;
    const GLint alpha = parameter(GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    if ((alpha != 0 && alpha != 8) ||
        parameter(GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) != GL_UNSIGNED_NORMALIZED)
        return false;
    GLint samples = -1;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    return samples == 0 && glIsEnabled(GL_FRAMEBUFFER_SRGB) == GL_FALSE && mask[0] && mask[1] &&
           mask[2] && mask[3];
}

void DirectFills::render(ImDrawData& data, const FillSources& sources) {
    if (!enabled_ || data.CmdListsCount <= 0) {
        draw_through(data, sources);
        return;
    }
    // Asked once a frame: the parts of a frame drawn in part share it.
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (!target_known_ || framebuffer != target_framebuffer_) {
        target_takes_ = target_takes_fills();
        target_framebuffer_ = framebuffer;
        target_known_ = true;
    }
    if (!target_takes_) {
        draw_through(data, sources);
        return;
    }
    geometry_ = frame_geometry(data);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer_);
    pictures_framebuffer_ = sources.pictures_framebuffer;
    fills_.clear();
    const auto lists = static_cast<std::size_t>(data.CmdListsCount);
    if (commands_.size() < lists)
        commands_.resize(lists);
    for (std::size_t n = 0; n < lists; ++n)
        rewrite(*data.CmdLists[n], commands_[n], sources);
    for (std::size_t n = 0; n < lists; ++n)
        data.CmdLists[n]->CmdBuffer.swap(commands_[n]);
    t_drawing = this;
    draw_through(data, sources);
    t_drawing = nullptr;
    for (std::size_t n = 0; n < lists; ++n)
        data.CmdLists[n]->CmdBuffer.swap(commands_[n]);
}

void DirectFills::rewrite(const ImDrawList& list, ImVector<ImDrawCmd>& into,
                          const FillSources& sources) {
    into.resize(0);
    const FrameGeometry& g = geometry_;
    const PixelBox frame{ 0, 0, g.width, g.height };
    const bool any_pictures = sources.pictures != ImTextureID{} &&
                              sources.pictures_framebuffer != 0 && sources.pictures_width > 0 &&
                              sources.pictures_height > 0;
    const auto pixels = [&](ImVec2 p) {
        return ImVec2{ (p.x - g.offset.x) * g.scale.x, (p.y - g.offset.y) * g.scale.y };
    };
    thread_local std::vector<PixelBox> parts;
    thread_local std::vector<PixelBox> next;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        const bool solid = cmd.TextureId == sources.atlas && sources.atlas != ImTextureID{};
        const bool pictures = any_pictures && cmd.TextureId == sources.pictures;
        if (cmd.UserCallback != nullptr || cmd.ElemCount < 6 || (!solid && !pictures) ||
            cmd.IdxOffset + cmd.ElemCount > static_cast<unsigned>(list.IdxBuffer.Size)) {
            into.push_back(cmd);
            continue;
        }
        const PixelBox scissor = meet(scissor_box(cmd.ClipRect, g), frame);
        if (scissor.empty()) {
            into.push_back(cmd);
            continue;
        }
        unsigned start = 0;
        unsigned e = 0;
        const auto draw_until = [&](unsigned end) {
            if (end > start) {
                ImDrawCmd part = cmd;
                part.IdxOffset += start;
                part.ElemCount = end - start;
                into.push_back(part);
            }
        };
        while (e + 6 <= cmd.ElemCount) {
            const std::optional<Quad> quad = rectangle_at(list, cmd, e);
            std::optional<Fill> fill;
            if (quad && solid && quad->one_colour && opaque(quad->col) &&
                quad->uv_min.x == sources.white_uv.x && quad->uv_min.y == sources.white_uv.y &&
                quad->uv_max.x == sources.white_uv.x && quad->uv_max.y == sources.white_uv.y) {
                const ImVec2 min = pixels(quad->min);
                const ImVec2 max = pixels(quad->max);
                const auto x0 = first_covered(min.x);
                const auto y0 = first_covered(min.y);
                const auto x1 = first_covered(max.x);
                const auto y1 = first_covered(max.y);
                if (x0 && y0 && x1 && y1) {
                    Fill f;
                    f.box = meet({ *x0, *y0, *x1, *y1 }, scissor);
                    f.rgba = clear_colour(quad->col);
                    fill = f;
                }
            } else if (quad && pictures && quad->one_colour && quad->col == IM_COL32_WHITE) {
                // Shown pixel for pixel: a whole-pixel rectangle over as many
                // texels, rows running up in the texture as the frame's run
                // down (the pictures are drawn with the frame's projection).
                const ImVec2 min = pixels(quad->min);
                const ImVec2 max = pixels(quad->max);
                const auto x0 = whole_pixel(min.x);
                const auto y0 = whole_pixel(min.y);
                const auto x1 = whole_pixel(max.x);
                const auto y1 = whole_pixel(max.y);
                const auto w = static_cast<float>(sources.pictures_width);
                const auto h = static_cast<float>(sources.pictures_height);
                const auto s0 = near_whole(quad->uv_min.x * w);
                const auto s1 = near_whole(quad->uv_max.x * w);
                const auto t_top = near_whole(quad->uv_min.y * h);
                const auto t_bottom = near_whole(quad->uv_max.y * h);
                if (x0 && y0 && x1 && y1 && s0 && s1 && t_top && t_bottom &&
                    *s1 - *s0 == *x1 - *x0 && *t_top - *t_bottom == *y1 - *y0) {
                    // The texels shown, counted from the top as the pictures' boxes.
                    const PixelBox texels{ *s0, sources.pictures_height - *t_top, *s1,
                                           sources.pictures_height - *t_bottom };
                    const bool drawn =
                        std::any_of(sources.opaque.begin(), sources.opaque.end(),
                                    [&](const PixelBox& b) { return inside(texels, b); });
                    if (drawn) {
                        Fill f;
                        f.copy = true;
                        f.box = meet({ *x0, *y0, *x1, *y1 }, scissor);
                        f.from_x = *s0 + (f.box.x0 - *x0);
                        f.from_y = *t_bottom + (*y1 - f.box.y1);
                        fill = f;
                    }
                }
            }
            if (fill && (fill->box.empty() || fill->box.area() >= k_least_pixels)) {
                draw_until(e);
                // A rectangle wholly outside its clip draws nothing either way.
                if (!fill->box.empty())
                    add_fill(*fill, cmd, into);
                e += 6;
                start = e;
                continue;
            }
            if (quad) {
                e += 6;
                continue;
            }
            const std::optional<Fan> fan =
                solid ? opaque_fan_at(list, cmd, e, sources.white_uv, g) : std::nullopt;
            if (!fan) {
                e += 3;
                continue;
            }
            // Its inside cleared, the fan drawn only around it: beside it
            // the polygon's edge, under it nothing (it is opaque).
            // The second rectangle less the first, which mostly holds it
            // (a panel's cross of two): each pixel cleared once.
            thread_local std::vector<PixelBox> cleared;
            cleared.clear();
            const PixelBox first = meet(fan->inside[0], scissor);
            const bool large = first.area() >= k_least_polygon_pixels;
            if (large)
                cleared.push_back(first);
            if (fan->insides > 1) {
                add_outside(meet(fan->inside[1], scissor), large ? first : PixelBox{}, cleared);
                const long long least = large ? k_least_pixels : k_least_polygon_pixels;
                cleared.erase(
                    std::remove_if(cleared.begin() + (large ? 1 : 0), cleared.end(),
                                   [least](const PixelBox& b) { return b.area() < least; }),
                    cleared.end());
            }
            const auto count = static_cast<int>(cleared.size());
            parts.assign(1, scissor);
            for (int i = 0; i < count; ++i) {
                next.clear();
                for (const PixelBox& part : parts)
                    add_outside(part, cleared[static_cast<std::size_t>(i)], next);
                parts.swap(next);
            }
            thread_local std::vector<ImVec4> clips;
            clips.resize(parts.size());
            bool exact = count > 0 && parts.size() <= k_most_fan_parts;
            for (std::size_t i = 0; exact && i < parts.size(); ++i)
                exact = exact_clip(parts[i], g, clips[i]);
            if (!exact) {
                e += fan->elements;
                continue;
            }
            draw_until(e);
            Fill f;
            f.rgba = clear_colour(fan->col);
            for (int i = 0; i < count; ++i) {
                f.box = cleared[static_cast<std::size_t>(i)];
                add_fill(f, cmd, into);
            }
            for (const ImVec4& clip : clips) {
                ImDrawCmd part = cmd;
                part.ClipRect = clip;
                part.IdxOffset += e;
                part.ElemCount = fan->elements;
                into.push_back(part);
            }
            e += fan->elements;
            start = e;
        }
        draw_until(cmd.ElemCount);
    }
}

void DirectFills::add_fill(const Fill& fill, const ImDrawCmd& at, ImVector<ImDrawCmd>& into) {
    ++(fill.copy ? counts_.copied : counts_.cleared);
    // Rectangles that follow each other and tile a larger one are filled
    // as one: each copy or clear costs the rasteriser a pass of its own.
    if (!into.empty() && into.back().UserCallback == &DirectFills::run_fill) {
        Fill& last = fills_[fill_index(into.back())];
        const bool alike = last.copy == fill.copy &&
                           (fill.copy ? last.from_x - last.box.x0 == fill.from_x - fill.box.x0 &&
                                            last.from_y + last.box.y1 == fill.from_y + fill.box.y1
                                      : last.rgba == fill.rgba);
        if (alike && (tiles(last.box, fill.box) || tiles(fill.box, last.box))) {
            const PixelBox joined = join(last.box, fill.box);
            if (last.copy) {
                last.from_x += joined.x0 - last.box.x0;
                last.from_y -= joined.y1 - last.box.y1;
            }
            last.box = joined;
            return;
        }
    }
    fills_.push_back(fill);
    ImDrawCmd call = at;
    call.ElemCount = 0;
    call.UserCallback = &DirectFills::run_fill;
    call.UserCallbackData = as_callback_data(fills_.size() - 1);
    into.push_back(call);
}

void DirectFills::run_fill(const ImDrawList*, const ImDrawCmd* cmd) {
    t_drawing->run(t_drawing->fills_[fill_index(*cmd)]);
}

void DirectFills::run(const Fill& fill) const {
    const PixelBox& b = fill.box;
    const int width = b.x1 - b.x0;
    const int height = b.y1 - b.y0;
    const int bottom = geometry_.height - b.y1;
    if (!fill.copy) {
        // The back-end's scissor is on and set again by its next command.
        glScissor(b.x0, bottom, width, height);
        glClearColor(fill.rgba[0], fill.rgba[1], fill.rgba[2], fill.rgba[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // Cut to its clip already: a copy the scissor cuts is one the driver
    // draws instead of copying.
    glDisable(GL_SCISSOR_TEST);
    gl_->bind_framebuffer(GL_READ_FRAMEBUFFER, pictures_framebuffer_);
    gl_->blit_framebuffer(fill.from_x, fill.from_y, fill.from_x + width, fill.from_y + height, b.x0,
                          bottom, b.x1, bottom + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_->bind_framebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer_));
    glEnable(GL_SCISSOR_TEST);
}

} // namespace orvella::editors
