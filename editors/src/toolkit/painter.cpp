/*
 * Turns shape calls into Dear ImGui draw list commands and, when a recording is attached, into a
 * list of Shape records as well. Each shape method goes through the same stages: record first,
 * leave early if there is no draw list or nothing visible, then convert colours and draw under the
 * painter's clip. Because recording comes first, shapes that draw nothing are recorded too, and
 * recording works without a draw list. Colours arrive premultiplied and are faded by the painter's
 * opacity on both routes, but only the draw list receives them in the toolkit's straight-alpha
 * form.
 */
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace orvella::editors {
namespace {

// Needs a non-zero alpha, since it divides by it; premultiplied_to_toolkit returns early for zero.
// With c = 64 and a = 128 the sum is (16320 + 64) / 128 = 128. A channel larger than its alpha
// would pass 255, so the result is capped before it is narrowed to a byte.
std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) noexcept {
    // Rounded so that a colour blended over black gives back its own bytes.
    return static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2u) / a));
}

} // namespace

ImU32 premultiplied_to_toolkit(Rgba c) noexcept {
    // Also drops any colour left in the channels of a pixel with zero alpha: straight alpha has no
    // way to express it.
    if (c.a == 0) {
        return 0;
    }
    if (c.a == 255) {
        return IM_COL32(c.r, c.g, c.b, 255);
    }
    return IM_COL32(unpremultiply(c.r, c.a), unpremultiply(c.g, c.a), unpremultiply(c.b, c.a), c.a);
}

// Keeps plain pointers and frees none of them, so the list, fonts and recording must outlive the
// painter and its copies. Any of the three may be null, and the methods test for that before use.
Painter::Painter(ImDrawList* list, const FontTable* fonts, Rect clip, PaintRecording* recording)
    : list_(list), fonts_(fonts), clip_(clip), recording_(recording) {}

// The copy shares the draw list and recording but has its own clip and opacity. Intersecting means
// a nested clip can only shrink the area, whatever rectangle is asked for.
Painter Painter::with_clip_rect(Rect clip) const noexcept {
    Painter copy = *this;
    copy.clip_ = clip_.intersect(clip);
    return copy;
}

// Factors accumulate: two calls with 0.5 leave 0.25. The clamp means a call can never undo an
// earlier fade.
void Painter::multiply_opacity(float k) noexcept { opacity_ *= std::clamp(k, 0.0f, 1.0f); }

Rgba Painter::faded(Rgba color) const noexcept {
    return opacity_ >= 1.0f ? color : scale_opacity(color, opacity_);
}

ImU32 Painter::to_toolkit(Rgba color) const noexcept {
    return premultiplied_to_toolkit(faded(color));
}

// Callers must have checked that recording_ is not null. The clip is stamped here, so no shape
// method has to set it.
void Painter::record(Shape shape) {
    shape.clip = clip_;
    recording_->push_back(std::move(shape));
}

void Painter::push_clip() {
    // Most shapes are painted under the clip already in effect: skip the push
    // then, which keeps the draw list's command merging cheap.
    const ImVec4& current = list_->_CmdHeader.ClipRect;
    pushed_ = current.x != clip_.min.x || current.y != clip_.min.y || current.z != clip_.max.x ||
              current.w != clip_.max.y;
    if (pushed_) {
        // The false makes clip_ replace the list's current clip rather than intersect with it.
        list_->PushClipRect(clip_.min, clip_.max, false);
    }
}

// Undoes only what the last push_clip did. There is a single pushed_ flag, so the pairs must not
// nest, and a return between the two would leave the clip on the draw list's stack.
void Painter::pop_clip() {
    if (pushed_) {
        list_->PopClipRect();
    }
}

void Painter::rect(Rect r, float rounding, Rgba fill, Stroke stroke) { rect(r, rounding, Corners::all, fill, stroke); }

void Painter::rect(Rect r, float rounding, Corners corners, Rgba fill, Stroke stroke) {
    if (recording_ != nullptr) {
        Shape shape;
        shape.kind = Shape::Kind::Rect;
        shape.rect = r;
        shape.rounding = rounding;
        shape.corners = corners;
        shape.fill = faded(fill);
        shape.stroke = {stroke.width, faded(stroke.color)};
        record(std::move(shape));
    }
    const bool filled = fill.a != 0;
    const bool outlined = stroke.width > 0.0f && stroke.color.a != 0;
    if (list_ == nullptr || (!filled && !outlined)) {
        return;
    }
    // The toolkit reads no corner flag as every corner rounded.
    const auto bits = static_cast<ImDrawFlags>(corners);
    // Corners keeps its bits from bit 0 and the toolkit from bit 4, so a set of some corners only
    // needs shifting: 1 becomes 1 << 4, the top left. The two end cases need flags of their own,
    // because a shifted zero would round everything.
    const ImDrawFlags flags = corners == Corners::all  ? ImDrawFlags_None
                              : corners == Corners::none ? ImDrawFlags_RoundCornersNone
                                                         : bits << 4;
    static_assert(ImDrawFlags_RoundCornersTopLeft == 1 << 4 && ImDrawFlags_RoundCornersBottomRight == 1 << 7);
    push_clip();
    if (filled) {
        list_->AddRectFilled(r.min, r.max, to_toolkit(fill), rounding, flags);
    }
    if (outlined) {
        // The toolkit centres outlines on the edge; ours lie inside. It moves
        // the edges half a pixel in itself (onto pixel centres), so they are
        // handed over half a pixel out: else a 1 px outline on whole pixels
        // would fall across two rows at half strength.
        const float half = stroke.width / 2;
        // For a rect from 10 to 20 with a 1 px stroke, 10 and 20 are passed; the toolkit moves
        // them to 10.5 and 19.5, and the line covers 10 to 11 and 19 to 20. The radius shrinks by
        // half the stroke because it applies to the line's middle, which leaves the outer edge
        // with the rounding asked for.
        list_->AddRect({r.min.x + half - 0.5f, r.min.y + half - 0.5f}, {r.max.x - half + 0.5f, r.max.y - half + 0.5f},
                       to_toolkit(stroke.color), std::max(0.0f, rounding - half), flags, stroke.width);
    }
    pop_clip();
}

void Painter::circle_filled(Vec2 center, float radius, Rgba fill) {
    if (recording_ != nullptr) {
        Shape shape;
        shape.kind = Shape::Kind::Circle;
        // A recorded circle is its bounding square, with the radius kept in rounding.
        shape.rect = {{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}};
        shape.rounding = radius;
        shape.fill = faded(fill);
        record(std::move(shape));
    }
    if (list_ == nullptr || fill.a == 0) {
        return;
    }
    push_clip();
    list_->AddCircleFilled(center, radius, to_toolkit(fill));
    pop_clip();
}

// Unlike a rect's outline, the stroke is not moved inside the radius, so a wide one reaches beyond
// the recorded square.
void Painter::circle_stroke(Vec2 center, float radius, Stroke stroke) {
    if (recording_ != nullptr) {
        Shape shape;
        shape.kind = Shape::Kind::Circle;
        shape.rect = {{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}};
        shape.rounding = radius;
        shape.stroke = {stroke.width, faded(stroke.color)};
        record(std::move(shape));
    }
    if (list_ == nullptr || stroke.width <= 0.0f || stroke.color.a == 0) {
        return;
    }
    push_clip();
    // Zero segments lets the toolkit choose the number from the radius.
    list_->AddCircle(center, radius, to_toolkit(stroke.color), 0, stroke.width);
    pop_clip();
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) {
    if (recording_ != nullptr) {
        Shape shape;
        shape.kind = Shape::Kind::Line;
        shape.stroke = {stroke.width, faded(stroke.color)};
        shape.points = {a, b};
        record(std::move(shape));
    }
    if (list_ == nullptr || stroke.width <= 0.0f || stroke.color.a == 0) {
        return;
    }
    push_clip();
    list_->AddLine(a, b, to_toolkit(stroke.color), stroke.width);
    pop_clip();
}

// Only a closed path is filled, though the recording keeps the fill of an open one too. The fill
// assumes a convex outline; a concave one would be covered wrongly. The stroke is painted after
// the fill so that it stays on top.
void Painter::path(std::span<const Vec2> points, bool closed, Rgba fill, Stroke stroke) {
    if (recording_ != nullptr) {
        Shape shape;
        shape.kind = Shape::Kind::Path;
        shape.fill = faded(fill);
        shape.stroke = {stroke.width, faded(stroke.color)};
        shape.points = {points.begin(), points.end()};
        shape.closed = closed;
        record(std::move(shape));
    }
    if (list_ == nullptr || points.size() < 2) {
        return;
    }
    push_clip();
    const int count = static_cast<int>(points.size());
    // Same layout as the toolkit's vector: two packed floats.
    static_assert(sizeof(Vec2) == sizeof(ImVec2) && alignof(Vec2) == alignof(ImVec2));
    const auto* data = reinterpret_cast<const ImVec2*>(points.data());
    if (closed && fill.a != 0) {
        list_->AddConvexPolyFilled(data, count, to_toolkit(fill));
    }
    if (stroke.width > 0.0f && stroke.color.a != 0) {
        list_->AddPolyline(data, count, to_toolkit(stroke.color),
                           closed ? ImDrawFlags_Closed : ImDrawFlags_None, stroke.width);
    }
    pop_clip();
}

void Painter::mesh(const Mesh& mesh) {
    if (recording_ != nullptr) {
        // The fade goes into a copy, as the caller's mesh is const and is still drawn below with
        // its own colours.
        Mesh copy = mesh;
        for (auto& v : copy.vertices) {
            v.color = faded(v.color);
        }
        Shape shape;
        shape.kind = Shape::Kind::Mesh;
        shape.mesh = std::move(copy);
        record(std::move(shape));
    }
    if (list_ == nullptr || mesh.indices.empty() || mesh.vertices.empty()) {
        return;
    }
    push_clip();
    // Texture coordinates must match the vertices one to one; otherwise the mesh is painted in its
    // plain vertex colours, through the atlas's white pixel.
    const bool textured = mesh.texture != nullptr && mesh.uvs.size() == mesh.vertices.size();
    if (textured) {
        list_->PushTextureID(mesh.texture);
    }
    const ImVec2 white_uv = list_->_Data->TexUvWhitePixel;
    constexpr std::size_t max_vertices = 65535;  // 16-bit indices
    if (mesh.vertices.size() <= max_vertices) {
        list_->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
        // Read only after PrimReserve, which may start a new vertex offset and set the current
        // index back to zero. Mesh indices count from the mesh's first vertex, so with a base of
        // 100 index 3 is written as 103.
        const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
        // Neighbouring vertices mostly share a colour, or alternate between
        // two (the top and bottom edges of a band): keep the last two
        // conversions.
        Rgba last = mesh.vertices.front().color;
        ImU32 converted = to_toolkit(last);
        Rgba before = last;
        ImU32 converted_before = converted;
        // Written through local pointers: the draw list's own pointers could
        // alias the mesh for all the compiler knows, which would reload them
        // and the mesh's sizes at every vertex.
        const std::size_t vertex_count = mesh.vertices.size();
        const Mesh::Vertex* vertices = mesh.vertices.data();
        const Vec2* uvs = textured ? mesh.uvs.data() : nullptr;
        ImDrawVert* out = list_->_VtxWritePtr;
        for (std::size_t i = 0; i < vertex_count; ++i) {
            const Mesh::Vertex& v = vertices[i];
            if (v.color != last) {
                // After the swap the older colour is in last. If that one does not match either,
                // it is overwritten and the more recent one stays in before: for A, B, A, C the
                // pair ends as C and A, and only three conversions were made.
                std::swap(last, before);
                std::swap(converted, converted_before);
                if (v.color != last) {
                    last = v.color;
                    converted = to_toolkit(last);
                }
            }
            out[i].pos = v.pos;
            out[i].uv = uvs != nullptr ? ImVec2(uvs[i]) : white_uv;
            out[i].col = converted;
        }
        // PrimReserve made the room but did not move on. The write pointers and the current index
        // must advance by exactly the reserved counts, or the next shape would overwrite this one
        // or point at the wrong vertices.
        list_->_VtxWritePtr = out + vertex_count;
        list_->_VtxCurrentIdx += static_cast<unsigned int>(vertex_count);
        const std::size_t index_count = mesh.indices.size();
        const std::uint32_t* indices = mesh.indices.data();
        ImDrawIdx* index_out = list_->_IdxWritePtr;
        for (std::size_t i = 0; i < index_count; ++i) {
            index_out[i] = static_cast<ImDrawIdx>(base + indices[i]);
        }
        list_->_IdxWritePtr = index_out + index_count;
    } else {
        // Too many vertices for one 16-bit range: paint the triangles in
        // pieces, each with vertices of its own; the draw list starts a new
        // vertex offset between pieces.
        const std::size_t triangles = mesh.indices.size() / 3;
        // 21845 triangles use 65535 vertices, the most one piece can hold. A mesh of 50000
        // triangles is painted as 21845, 21845 and 6310.
        constexpr std::size_t per_piece = max_vertices / 3;
        for (std::size_t first = 0; first < triangles; first += per_piece) {
            const std::size_t count = std::min(per_piece, triangles - first);
            list_->PrimReserve(static_cast<int>(count * 3), static_cast<int>(count * 3));
            // Taken once, before the loop, because PrimWriteVtx raises the current index with each
            // vertex.
            const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
            for (std::size_t i = 0; i < count * 3; ++i) {
                const std::uint32_t index = mesh.indices[first * 3 + i];
                const auto& v = mesh.vertices[index];
                list_->PrimWriteVtx(v.pos, textured ? ImVec2(mesh.uvs[index]) : white_uv, to_toolkit(v.color));
                list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
            }
        }
    }
    if (textured) {
        list_->PopTextureID();
    }
    pop_clip();
}

// Returns the box the text takes up even when nothing is drawn, so callers can lay out with it.
// Without fonts the box has no width and is font.size high.
Rect Painter::text(Vec2 pos, Anchor anchor, std::string_view text, FontId font, Rgba color) {
    const ImVec2 size = fonts_ != nullptr ? fonts_->text_size(text, font) : ImVec2{0, font.size};
    // With p = 100 and an extent of 40, the text starts at 100, 80 or 60 for Min, Center and Max.
    auto place = [](Align a, float p, float extent) {
        switch (a) {
        case Align::Min: return p;
        case Align::Center: return p - extent / 2;
        case Align::Max: return p - extent;
        }
        return p;
    };
    const Vec2 min{place(anchor.x, pos.x, size.x), place(anchor.y, pos.y, size.y)};
    const Rect box = Rect::from_min_size(min, size);
    if (recording_ != nullptr) {
        Shape shape;
        shape.kind = Shape::Kind::Text;
        shape.rect = box;
        shape.fill = faded(color);
        shape.text = std::string(text);
        shape.font = font;
        record(std::move(shape));
    }
    if (list_ == nullptr || fonts_ == nullptr || text.empty() || color.a == 0) {
        return box;
    }
    ImFont* im_font = fonts_->find(font);
    if (im_font == nullptr) {
        return box;
    }
    const ImVec4 clip{clip_.min.x, clip_.min.y, clip_.max.x, clip_.max.y};
    // The clip is passed along instead of pushed, so text adds no clip change to the draw list;
    // the toolkit narrows it further by the clip in effect. The end pointer is needed because a
    // string_view may have no terminating zero.
    list_->AddText(im_font, font.size, min, to_toolkit(color), text.data(), text.data() + text.size(),
                   0.0f, &clip);
    return box;
}

} // namespace orvella::editors
