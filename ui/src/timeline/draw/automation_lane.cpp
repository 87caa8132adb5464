#include "orvella/ui/timeline/draw/automation_lane.hpp"

#include "orvella/core/hash_mix.hpp"
#include "orvella/editors/paint/kept_mesh.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/timeline/automation_values.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/draw/text_size.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvella::ui::timeline {

using editors::FontId;
using editors::Mesh;
using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr float k_sample_step_px = 2.0f;
constexpr float k_label_spacing_px = 12.0f;
constexpr FontId k_scale_font{editors::proportional_family, 9.0f};
constexpr FontId k_bubble_font{editors::proportional_family, 11.5f};

Rgba text_colour(const editors::Visuals& style) { return style.noninteractive.fg_stroke.color; }

/** The reference values of a scale, top to bottom as drawn. */
std::vector<float> reference_values(const AutomationTargetInfo& scale) {
    switch (scale.kind) {
    case TargetKind::Level: return {12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -24.0f, -60.0f};
    case TargetKind::Pan: return {-1.0f, 0.0f, 1.0f};
    case TargetKind::Toggle: return {0.0f, 1.0f};
    case TargetKind::BuiltinParam:
    case TargetKind::Other: break;
    }
    std::vector<float> values;
    for (const float k : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        values.push_back(scale.log_scale ? scale.min * std::pow(scale.max / scale.min, k)
                                         : scale.min + k * (scale.max - scale.min));
    }
    return values;
}

} // namespace

std::uint64_t LaneTimeMapping::time_at(float x) const noexcept {
    const double t = reference_sample + static_cast<double>(x - reference_x) * samples_per_pixel;
    if (!(t > 0.0)) {
        return 0;
    }
    // 2^64 as a double; anything at or past it saturates.
    constexpr double k_limit = 18446744073709551616.0;
    return t >= k_limit ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(t);
}

float LaneTimeMapping::x_of(std::uint64_t t) const noexcept {
    return reference_x + static_cast<float>((static_cast<double>(t) - reference_sample) / samples_per_pixel);
}

namespace {

void paint_curve_now(Painter& painter, Rect lane, std::span<const AutomationPoint> points,
                     const LaneTimeMapping& mapping, const AutomationTargetInfo& scale, Rgba color) {
    const Rect clip = painter.clip_rect();
    const float x_lo = std::max(lane.min.x, clip.min.x);
    const float x_hi = std::min(lane.max.x, clip.max.x);
    const float bottom = lane.max.y;
    const float height = std::max(lane.height(), 1.0f);
    const Rgba base_fill = scaled(color, 0.02f);

    // Kept between calls on this thread: a frame paints many lanes, and fresh
    // buffers for each would cost more than filling them.
    thread_local std::vector<Vec2> line;
    thread_local Mesh fill;
    const std::size_t count =
        x_hi + k_sample_step_px >= x_lo
            ? static_cast<std::size_t>((x_hi + k_sample_step_px - x_lo) / k_sample_step_px) + 2
            : 0;
    line.resize(count);
    fill.vertices.resize(2 * count);
    fill.indices.resize(count > 0 ? 6 * (count - 1) : 0);
    // Sample times only grow, so the segment under each sample is found by
    // walking on from the last one: [first, after) holds the points from the
    // last one before the time to the first one after it, and the value on
    // that stretch is the value on the whole curve.
    // The walk starts at the view's left edge, so points far before it cost
    // one search and not a step each.
    const std::uint64_t start_time = mapping.time_at(x_lo);
    const auto start = std::lower_bound(points.begin(), points.end(), start_time,
                                        [](const AutomationPoint& p, std::uint64_t t) { return p.time < t; });
    std::size_t first = start == points.begin() ? 0 : static_cast<std::size_t>(start - points.begin()) - 1;
    std::size_t after = first;
    std::size_t made = 0;
    for (; made < count; ++made) {
        // Each x from x_lo by whole steps, so long lanes do not drift.
        const float x = x_lo + static_cast<float>(made) * k_sample_step_px;
        if (!(x <= x_hi + k_sample_step_px)) {
            break;
        }
        const std::uint64_t t = mapping.time_at(x);
        while (first + 1 < points.size() && points[first + 1].time < t) {
            ++first;
        }
        after = std::max(after, first);
        while (after < points.size() && points[after].time <= t) {
            ++after;
        }
        const std::size_t end = std::min(after + 1, points.size());
        const float value = automation_value_at(points.subspan(first, end - first), t).value_or(0.0f);
        const float y = lane_value_to_y(scale, lane, value);
        line[made] = {x, y};
        const float height_share = std::clamp((bottom - y) / height, 0.0f, 1.0f);
        fill.vertices[2 * made] = {{x, y}, scaled(color, 0.1f + 0.22f * height_share)};
        fill.vertices[2 * made + 1] = {{x, bottom}, base_fill};
        if (made > 0) {
            const auto n = static_cast<std::uint32_t>(2 * made);
            std::uint32_t* tri = &fill.indices[6 * (made - 1)];
            tri[0] = n - 2;
            tri[1] = n - 1;
            tri[2] = n;
            tri[3] = n - 1;
            tri[4] = n + 1;
            tri[5] = n;
        }
    }
    // The count has one sample to spare against rounding; drop what was not made.
    line.resize(made);
    fill.vertices.resize(2 * made);
    fill.indices.resize(made > 0 ? 6 * (made - 1) : 0);
    painter.mesh(fill);
    painter.path(line, false, editors::transparent, {4.5f, scaled(color, 0.18f)});
    painter.path(line, false, editors::transparent, {1.8f, color});

    // Points are sorted by time: walk only those whose x can be in view.
    const std::uint64_t first_time = mapping.time_at(x_lo - 6.0f);
    auto it = std::lower_bound(points.begin(), points.end(), first_time,
                               [](const AutomationPoint& p, std::uint64_t t) { return p.time < t; });
    thread_local std::vector<Vec2> dots;
    dots.clear();
    // The x of the point before the current one, and whether it is known.
    float previous_x = it != points.begin() ? mapping.x_of(std::prev(it)->time) : 0.0f;
    bool has_previous = it != points.begin();
    for (; it != points.end(); ++it) {
        const float x = mapping.x_of(it->time);
        if (x > x_hi + 5.0f) {
            break;
        }
        const bool room_before = !has_previous || x - previous_x >= k_point_dot_room_px;
        previous_x = x;
        has_previous = true;
        if (x < x_lo - 5.0f || !room_before) {
            continue;
        }
        const auto next = std::next(it);
        if (next != points.end() && mapping.x_of(next->time) - x < k_point_dot_room_px) {
            continue;
        }
        dots.push_back({x, lane_value_to_y(scale, lane, it->value)});
    }
    const std::array<DotDisc, 3> discs{
        {{4.5f, Rgba::black_alpha(140)}, {3.6f, color}, {1.5f, editors::white}}};
    paint_dots(painter, dots, discs);
}

/** What a lane's curve shows besides its points: a kept drawing is reused
    only when all of it and the points near the view are the same. */
struct CurveKey {
    Rect lane;
    Rect clip;
    double reference_sample = 0.0;
    double samples_per_pixel = 0.0;
    float reference_x = 0.0f;
    TargetKind kind = TargetKind::Other;
    float min = 0.0f;
    float max = 0.0f;
    bool log_scale = false;
    Rgba color;
    const editors::FontTable* fonts = nullptr;
    ImVec4 dot_uv{};
    ImTextureID texture{};

    bool operator==(const CurveKey& o) const noexcept {
        return lane == o.lane && clip == o.clip && reference_sample == o.reference_sample &&
               samples_per_pixel == o.samples_per_pixel && reference_x == o.reference_x && kind == o.kind &&
               min == o.min && max == o.max && log_scale == o.log_scale && color == o.color && fonts == o.fonts &&
               dot_uv.x == o.dot_uv.x && dot_uv.y == o.dot_uv.y && dot_uv.z == o.dot_uv.z &&
               dot_uv.w == o.dot_uv.w && texture == o.texture;
    }
};

struct CurveKeyHash {
    std::size_t operator()(const CurveKey& k) const noexcept {
        std::size_t h = std::hash<float>{}(k.lane.min.y);
        const auto mix = [&h](auto v) { hash_mix_value(h, v); };
        mix(k.lane.min.x);
        mix(k.lane.max.x);
        mix(k.lane.max.y);
        mix(k.reference_sample);
        mix(k.samples_per_pixel);
        mix(k.min);
        mix(k.max);
        return h;
    }
};

struct KeptCurve {
    /** The points the curve and its dots were made from. */
    std::vector<AutomationPoint> near;
    editors::KeptDrawing drawing;
};

std::size_t kept_bytes(const KeptCurve& curve) noexcept {
    return curve.near.capacity() * sizeof(AutomationPoint) +
           curve.drawing.vertices.capacity() * sizeof(ImDrawVert) +
           curve.drawing.indices.capacity() * sizeof(ImDrawIdx) +
           curve.drawing.segments.capacity() * sizeof(editors::KeptDrawing::Segment);
}

/** The curves of the lanes in view, kept between frames in two generations:
    past a size the older one is dropped, so lanes scrolled away go. */
class CurveCache {
public:
    KeptCurve& entry(const CurveKey& key) {
        if (const auto it = current_.find(key); it != current_.end())
            return it->second;
        auto node = previous_.extract(key);
        if (current_bytes_ >= k_generation_bytes) {
            previous_ = std::move(current_);
            current_ = {};
            current_bytes_ = 0;
        }
        if (!node.empty()) {
            current_bytes_ += kept_bytes(node.mapped());
            return current_.insert(std::move(node)).position->second;
        }
        return current_[key];
    }
    /** Counts what an entry of this generation grew or shrank by. */
    void resized(std::size_t before, std::size_t after) noexcept {
        current_bytes_ = current_bytes_ + after >= before ? current_bytes_ + after - before : 0;
    }

private:
    // A lane 1920 px wide keeps some 300 kB: a hundred such lanes, more than
    // any screen shows at once.
    static constexpr std::size_t k_generation_bytes = std::size_t{32} << 20;
    std::unordered_map<CurveKey, KeptCurve, CurveKeyHash> current_;
    std::unordered_map<CurveKey, KeptCurve, CurveKeyHash> previous_;
    std::size_t current_bytes_ = 0;
};

} // namespace

void paint_automation_curve(Painter& painter, Rect lane, std::span<const AutomationPoint> points,
                            const LaneTimeMapping& mapping, const AutomationTargetInfo& scale, Rgba color) {
    if (points.empty()) {
        return;
    }
    ImDrawList* list = painter.draw_list();
    if (list == nullptr || painter.recording() != nullptr) {
        paint_curve_now(painter, lane, points, mapping, scale, color);
        return;
    }
    // The curve and its dots read only the points from a little before the
    // view's left edge to a little after its right one: two on either side
    // cover the sample walk's neighbours and the dots' room checks.
    const Rect clip = painter.clip_rect();
    const float x_lo = std::max(lane.min.x, clip.min.x);
    const float x_hi = std::min(lane.max.x, clip.max.x);
    const auto before = [](const AutomationPoint& p, std::uint64_t t) { return p.time < t; };
    const auto lo = std::lower_bound(points.begin(), points.end(),
                                     std::min(mapping.time_at(x_lo - 6.0f), mapping.time_at(x_lo)), before);
    const auto hi = std::upper_bound(points.begin(), points.end(), mapping.time_at(x_hi + 8.0f),
                                     [](std::uint64_t t, const AutomationPoint& p) { return t < p.time; });
    const std::size_t first = static_cast<std::size_t>(std::max<std::ptrdiff_t>(lo - points.begin() - 2, 0));
    const std::size_t end = std::min(static_cast<std::size_t>(hi - points.begin()) + 2, points.size());
    const std::span<const AutomationPoint> near = points.subspan(first, end - first);

    const editors::FontTable* fonts = painter.fonts();
    const CurveKey key{ lane, clip, mapping.reference_sample, mapping.samples_per_pixel, mapping.reference_x,
                        scale.kind, scale.min, scale.max, scale.log_scale, color, fonts,
                        fonts != nullptr ? fonts->dot_image_uv() : ImVec4{},
                        ImGui::GetCurrentContext() != nullptr ? ImGui::GetIO().Fonts->TexID : ImTextureID{} };
    thread_local CurveCache cache;
    KeptCurve& kept = cache.entry(key);
    const std::size_t bytes_before = kept_bytes(kept);
    if (!std::equal(near.begin(), near.end(), kept.near.begin(), kept.near.end())) {
        kept.near.assign(near.begin(), near.end());
        kept.drawing = {};
    }
    editors::paint_kept(painter, kept.drawing, [&](Painter& p) {
        paint_curve_now(p, lane, points, mapping, scale, color);
    });
    cache.resized(bytes_before, kept_bytes(kept));
}

void paint_dots(Painter& painter, std::span<const Vec2> at, std::span<const DotDisc> discs) {
    if (at.empty() || discs.empty()) {
        return;
    }
    if (editors::PaintRecording* recording = painter.recording(); recording != nullptr) {
        // Recorded as the painter records circles, without drawing them.
        Painter recorder(nullptr, nullptr, painter.clip_rect(), recording);
        recorder.multiply_opacity(painter.opacity());
        for (const Vec2 p : at) {
            for (const DotDisc& disc : discs) {
                recorder.circle_filled(p, disc.radius, disc.color);
            }
        }
    }
    ImDrawList* list = painter.draw_list();
    if (list == nullptr) {
        return;
    }
    const editors::FontTable* fonts = painter.fonts();
    const ImVec4 uv = fonts != nullptr ? fonts->dot_image_uv() : ImVec4{};
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (uv.x == uv.z || context == nullptr) {
        Painter drawer(list, nullptr, painter.clip_rect());
        drawer.multiply_opacity(painter.opacity());
        for (const Vec2 p : at) {
            for (const DotDisc& disc : discs) {
                drawer.circle_filled(p, disc.radius, disc.color);
            }
        }
        return;
    }
    const Rect clip = painter.clip_rect();
    list->PushClipRect(clip.min, clip.max, false);
    list->PushTextureID(ImGui::GetIO().Fonts->TexID);
    // The square around a disc of radius r reaches r / share from its centre.
    constexpr float k_half_per_radius = 1.0f / editors::FontTable::dot_image_share;
    std::array<ImU32, 8> colours{};
    const std::size_t layers = std::min(discs.size(), colours.size());
    for (std::size_t k = 0; k < layers; ++k) {
        colours[k] = painter.to_toolkit(discs[k].color);
    }
    const ImVec2 uv0{uv.x, uv.y};
    const ImVec2 uv1{uv.z, uv.w};
    // A run of squares at a time, few enough that its indices stay within
    // the 16 bits the list reaches from one vertex offset.
    const std::size_t run = 0x3fff / (4 * layers);
    for (std::size_t first = 0; first < at.size(); first += run) {
        const std::size_t dots = std::min(run, at.size() - first);
        list->PrimReserve(static_cast<int>(6 * layers * dots), static_cast<int>(4 * layers * dots));
        for (std::size_t d = first; d < first + dots; ++d) {
            for (std::size_t k = 0; k < layers; ++k) {
                const float half = discs[k].radius * k_half_per_radius;
                list->PrimRectUV({at[d].x - half, at[d].y - half}, {at[d].x + half, at[d].y + half}, uv0, uv1,
                                 colours[k]);
            }
        }
    }
    list->PopTextureID();
    list->PopClipRect();
}

void automation_lane_scale(Painter& painter, Rect lane, const AutomationTargetInfo& scale,
                           const editors::Visuals& style) {
    const Rect clip = painter.clip_rect();
    const float x_lo = std::max(lane.min.x, clip.min.x);
    const float x_hi = std::min(lane.max.x, clip.max.x);
    const Rgba c = text_colour(style);
    const editors::Stroke rule{1.0f, scaled(c, 0.13f)};
    const Rgba label = scaled(c, 0.75f);
    float last_label_y = -std::numeric_limits<float>::infinity();
    for (const float value : reference_values(scale)) {
        const float y = lane_value_to_y(scale, lane, value);
        painter.line_segment({x_lo, y}, {x_hi, y}, rule);
        if (std::abs(y - last_label_y) >= k_label_spacing_px) {
            const std::string text = automation_value_text(scale, value);
            const Vec2 size = text_size(painter, text, k_scale_font);
            painter.text({x_lo + 4.0f, y - size.y / 2.0f}, editors::left_top, text, k_scale_font, label);
            last_label_y = y;
        }
    }
    if (!scale.value) {
        return;
    }
    const float y = lane_value_to_y(scale, lane, *scale.value);
    const editors::Stroke dash{1.0f, scaled(c, 0.8f)};
    for (float x = x_lo + 52.0f; x < x_hi; x += 9.0f) {
        painter.line_segment({x, y}, {std::min(x + 5.0f, x_hi), y}, dash);
    }
    const std::string value_text = scale.value_text ? *scale.value_text : automation_value_text(scale, *scale.value);
    const std::string text = editors::fill_placeholders(editors::tr("Set: {value}"), {{"value", value_text}});
    const Vec2 size = text_size(painter, text, k_scale_font);
    const float tx = x_hi - size.x - 10.0f;
    const float ty = std::max(y - size.y - 2.0f, lane.min.y + 1.0f);
    painter.rect_filled({{tx - 4.0f, ty - 1.0f}, {tx + size.x + 4.0f, ty + size.y + 1.0f}}, 3.0f, style.panel_fill);
    painter.text({tx, ty}, editors::left_top, text, k_scale_font, c);
}

void paint_value_bubble(Painter& painter, const editors::Visuals& style, std::string_view text, float x, float y,
                        Rgba outline) {
    const Vec2 size = text_size(painter, text, k_bubble_font);
    const Rect box{{x + 14.0f, y - 26.0f}, {x + 14.0f + size.x + 12.0f, y - 26.0f + size.y + 6.0f}};
    painter.rect(box, 4.0f, style.panel_fill, {1.0f, outline});
    painter.text({box.min.x + 6.0f, box.min.y + 3.0f}, editors::left_top, text, k_bubble_font,
                 text_colour(style));
}

void automation_value_bubble(editors::Ui& ui, std::string_view text, float x, float y, Rgba outline) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Recorded with the frame's other shapes when the frame is recorded.
    Painter painter(ImGui::GetForegroundDrawList(), &ui.fonts(), {{0.0f, 0.0f}, {display.x, display.y}},
                    ui.painter().recording());
    painter.set_ui(&ui);
    paint_value_bubble(painter, ui.style().visuals, text, x, y, outline);
}

} // namespace orvella::ui::timeline
