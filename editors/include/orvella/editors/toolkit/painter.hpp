#pragma once
// Painter: what the interface paints with. Wraps the toolkit's draw list of
// the current layer with a clip rectangle and an opacity factor, takes
// premultiplied colours (converted to the toolkit's straight alpha here and
// nowhere else) and draws outlines of rectangles inside them. A painter may
// also write every shape into a recording, which is how tests see painting.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/geometry.hpp>

#include <imgui.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>


namespace orvella::editors {

class Ui;

/** Which corners of a rectangle its rounding applies to; the others are
    square. */
enum class Corners : std::uint8_t {
    none = 0,
    top_left = 1,
    top_right = 2,
    bottom_left = 4,
    bottom_right = 8,
    top = 3,
    bottom = 12,
    left = 5,
    all = 15,
};

struct Stroke {
    float width = 0.0f;
    Rgba color = transparent;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

/** Indexed triangles with per-vertex colours; untextured (the toolkit's
    white texel) unless `texture` is set, then sampled at `uvs` (one per
    vertex) and multiplied by the vertex colours. */
struct Mesh {
    struct Vertex {
        Vec2 pos;
        Rgba color;
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    ImTextureID texture = nullptr;
    std::vector<Vec2> uvs;
};

/** One painted shape, as a recording holds it: positions in points, colours
    premultiplied and already faded by the painter's opacity. */
struct Shape {
    enum class Kind { Rect, Circle, Line, Path, Mesh, Text };
    Kind kind = Kind::Rect;
    Rect rect;              // rectangles; a circle's bounds; a text's laid-out box
    float rounding = 0.0f;  // rectangles; a circle's radius
    Corners corners = Corners::all;  // rectangles: the rounded ones
    Rgba fill = transparent;
    Stroke stroke;
    std::vector<Vec2> points;  // line ends, path points
    bool closed = false;
    Mesh mesh;
    std::string text;
    FontId font;
    Rect clip;
};

using PaintRecording = std::vector<Shape>;

class Painter {
public:
    /** A painter on `list`, clipped to `clip`. `fonts` lays texts out;
        `recording`, when given, receives every shape too. */
    Painter(ImDrawList* list, const FontTable* fonts, Rect clip, PaintRecording* recording = nullptr);

    Rect clip_rect() const noexcept { return clip_; }
    /** The context the painter paints in (its textures), when it came from
        `Ui::painter`; null for a bare painter. */
    Ui* ui() const noexcept { return ui_; }
    void set_ui(Ui* ui) noexcept { ui_ = ui; }
    float opacity() const noexcept { return opacity_; }
    const FontTable* fonts() const noexcept { return fonts_; }
    ImDrawList* draw_list() const noexcept { return list_; }
    PaintRecording* recording() const noexcept { return recording_; }

    /** A copy clipped to the intersection of its clip and `clip`. */
    Painter with_clip_rect(Rect clip) const noexcept;
    /** Fades everything painted from now on by k (0..1), on top of the
        current factor. */
    void multiply_opacity(float k) noexcept;

    /** A rounded rectangle, filled and outlined; the outline lies inside. */
    void rect(Rect rect, float rounding, Rgba fill, Stroke stroke);
    /** The same with only `corners` rounded. */
    void rect(Rect rect, float rounding, Corners corners, Rgba fill, Stroke stroke);
    void rect_filled(Rect r, float rounding, Rgba fill) { rect(r, rounding, fill, {}); }
    void rect_stroke(Rect r, float rounding, Stroke stroke) { rect(r, rounding, transparent, stroke); }
    void circle_filled(Vec2 center, float radius, Rgba fill);
    /** Stroke centred on the circle. */
    void circle_stroke(Vec2 center, float radius, Stroke stroke);
    void line_segment(Vec2 a, Vec2 b, Stroke stroke);
    /** A polyline, closed or open, stroked centred on the path, with an
        optional fill (transparent for none; the fill must be convex). */
    void path(std::span<const Vec2> points, bool closed, Rgba fill, Stroke stroke);
    void mesh(const Mesh& mesh);
    /** Lays a text out on one line, anchored at `pos`, and paints it. Returns
        the laid-out box. */
    Rect text(Vec2 pos, Anchor anchor, std::string_view text, FontId font, Rgba color);

    /** The premultiplied colour faded by the opacity, in the toolkit's
        straight-alpha form. */
    ImU32 to_toolkit(Rgba color) const noexcept;

private:
    Rgba faded(Rgba color) const noexcept;
    void record(Shape shape);
    void push_clip();
    void pop_clip();

    ImDrawList* list_;
    const FontTable* fonts_;
    Rect clip_;
    float opacity_ = 1.0f;
    PaintRecording* recording_;
    Ui* ui_ = nullptr;
    bool pushed_ = false;
};

/** Straight-alpha toolkit colour of a premultiplied colour. */
ImU32 premultiplied_to_toolkit(Rgba color) noexcept;

} // namespace orvella::editors
