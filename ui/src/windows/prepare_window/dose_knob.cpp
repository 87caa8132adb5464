/*
 * Draws the dose knobs and the intensity slider and turns mouse input into new values. dose_knob
 * is the shared core: it returns the value and the response without writing to the definition's
 * target. dose_cell and dose_column store that value and compare it with the one they read first
 * to report a DoseOutcome, so both need a target that is not null. intensity_slider works apart
 * from them, writing straight to `percent` and marking its response. Angles are in degrees and run
 * clockwise on screen, because y grows downwards.
 */
#include "windows/prepare_window/dose_knob.hpp"

#include "windows/prepare_window/track_rows.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>

#include <fmt/format.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace orvella::ui {

using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;
using editors::tr;

namespace {

// With y growing downwards, 135 degrees is the lower left. The sweep of 270 ends at 405, the same
// as 45, the lower right, which leaves the gap at the bottom.
constexpr float k_start_deg = 135.0f;
constexpr float k_sweep_deg = 270.0f;
constexpr editors::FontId k_cell_label{ editors::semibold_family, 14.0f };
constexpr editors::FontId k_cell_word{ editors::semibold_family, 16.0f };
constexpr editors::FontId k_small{ editors::proportional_family, 11.0f };
constexpr editors::FontId k_column_font{ editors::semibold_family, 12.0f };
constexpr editors::FontId k_slider_label{ editors::semibold_family, 12.0f };
constexpr editors::FontId k_slider_value{ editors::monospace_family, 12.0f };

float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

Vec2 on_circle(Vec2 c, float radius, float degrees) {
    return { c.x + radius * std::cos(radians(degrees)), c.y + radius * std::sin(radians(degrees)) };
}

// NaN differs from everything, itself included, so a NaN dose that dose_knob replaces with the
// usual one is reported as a change.
bool differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

// A wheel step or a double-click settles in the frame it happens, while a drag settles only in the
// frame it is let go. That last frame often brings no movement, so the unchanged case reports
// drag_stopped as well.
DoseOutcome outcome(float before, float after, const Response& r) {
    if (differs(before, after))
        return { true, !r.dragged || r.drag_stopped };
    return { false, r.drag_stopped };
}

/** Centred text on its own line of the layout, `width` wide from `left`. */
void centred(editors::Ui& ui, float left, float width, std::string_view text, editors::FontId font, Rgba colour) {
    const ImVec2 size = ui.fonts().text_size(text, font);
    // Text wider than `width` starts at `left` and runs over on the right only.
    ImGui::SetCursorScreenPos({ left + std::max(0.0f, (width - size.x) / 2.0f), ImGui::GetCursorScreenPos().y });
    editors::label(ui, text, font, colour);
}

void gap(float points) { ImGui::Dummy({ 0.0f, points }); }

} // namespace

// For example 0.25 gives 2.5 and so tick 3. dose_knob draws ticks 0 to 10, so a result outside
// that range marks none of them.
int usual_dose_tick(float usual) noexcept { return static_cast<int>(std::lround(usual * 10.0f)); }

std::vector<Vec2> dose_arc_points(Vec2 centre, float radius, float value) {
    std::vector<Vec2> points;
    // Written as a negation so that NaN, for which every comparison is false, also gives no arc.
    if (!(value > 0.005f))
        return points;
    const float span = k_sweep_deg * std::min(value, 1.0f);
    // Each segment spans at most 0.05 radians. A value of 0.5 spans 135 degrees, about 2.356
    // radians, which makes 48 segments and 49 points. The lower limit of 1 protects the division
    // by n in the loop.
    const int n = std::max(1, static_cast<int>(std::ceil(radians(span) / 0.05f)));
    points.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        points.push_back(on_circle(centre, radius, k_start_deg + span * static_cast<float>(i) / static_cast<float>(n)));
    return points;
}

// Applies this frame's input to the caller's value before painting, so arc and pointer already
// show the new value. The caller has to store the returned value, or the next frame starts from
// the old one.
KnobTurn dose_knob(editors::Ui& ui, const Palette& palette, const DoseDefinition& dose, float value, float size) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect square = Rect::from_min_size({ at.x, at.y }, { size, size });
    // Advances the layout by the square; the interaction itself is registered separately on the
    // same rectangle.
    ImGui::ItemSize(ImVec2(size, size));
    ImGui::PushID("knob");
    const ImGuiID id = ui.make_id(dose.key);
    ImGui::PopID();
    Response r = ui.interact(square, id, editors::Sense::ClickAndDrag);
    const bool shift = ui.input().modifiers.shift;

    // Upward movement has a negative y, so subtracting it makes up, like right, increase the
    // value. The full range takes 240 points: 24 points up add 0.1, or 0.02 with Shift.
    if (r.dragged)
        value += (r.drag_delta.x - r.drag_delta.y) / 240.0f * (shift ? 0.2f : 1.0f);
    // Only the sign of the wheel movement counts, so a fast spin moves the value no further in one
    // frame than a slow one: 0.02, or 0.005 with Shift. The scroll is then consumed so that the
    // same movement is not used again elsewhere.
    if (r.hovered && ui.input().scroll_delta.y != 0.0f) {
        value += (ui.input().scroll_delta.y > 0.0f ? 1.0f : -1.0f) * (shift ? 0.005f : 0.02f);
        ui.consume_scroll();
    }
    // Comes after drag and wheel so that the reset wins over movement in the same frame.
    if (r.double_clicked)
        value = dose.usual;
    // NaN has to be replaced before the clamp, because std::clamp would let it through. From here
    // on the painting can rely on 0..1.
    value = std::clamp(std::isnan(value) ? dose.usual : value, 0.0f, 1.0f);

    const Vec2 c = square.center();
    const float radius = size / 2.0f;
    // Scales tick lengths, ring widths and insets with the knob: 1 from a size of 80 up, 0.75 at
    // 60, and 0.6 from 48 down.
    const float k = std::clamp(size / 80.0f, 0.6f, 1.0f);
    Painter painter = ui.painter();
    const int usual_tick = usual_dose_tick(dose.usual);
    for (int i = 0; i <= 10; ++i) {
        const bool usual = i == usual_tick;
        const float length = (usual ? 9.0f : 5.0f) * k;
        // 27 degrees is a tenth of the sweep, so tick 10 lands exactly on its end.
        const float angle = k_start_deg + static_cast<float>(i) * 27.0f;
        painter.line_segment(on_circle(c, radius - length, angle), on_circle(c, radius - 1.0f, angle),
                             Stroke{ usual ? 2.0f : 1.0f, editors::scale_opacity(dose.colour, usual ? 0.9f : 0.5f) });
    }
    const float arc_radius = radius - 15.0f * k;
    std::vector<Vec2> track;
    track.reserve(96);
    // 96 points make 95 segments; dividing by 95 puts the last point at the end of the sweep.
    for (int i = 0; i < 96; ++i)
        track.push_back(on_circle(c, arc_radius, k_start_deg + static_cast<float>(i) * k_sweep_deg / 95.0f));
    painter.path(track, false, editors::transparent, Stroke{ 6.0f * k, palette.well });
    const std::vector<Vec2> arc = dose_arc_points(c, arc_radius, value);
    if (!arc.empty()) {
        // The wide, faint stroke goes first as a halo, and the solid one covers its middle.
        painter.path(arc, false, editors::transparent, Stroke{ 14.0f * k, editors::scale_opacity(dose.colour, 0.16f) });
        painter.path(arc, false, editors::transparent, Stroke{ 6.0f * k, dose.colour });
    }
    const float cap = radius - 26.0f * k;
    painter.circle_filled({ c.x, c.y + 2.5f }, cap + 1.0f, Rgba::black_alpha(90));
    painter.circle_filled(c, cap, r.hovered || r.dragged ? palette.line : palette.widget_hover_fill);
    editors::paint_radial_glow(painter, Rgba::white_alpha(palette.dark ? 26 : 60), editors::transparent, c.x,
                               c.y - 0.35f * cap, 0.9f * cap);
    painter.circle_stroke(c, cap, Stroke{ 1.0f, Rgba::black_alpha(110) });
    // Uses the same mapping as the value arc, so the pointer aims at the arc's end. A value of 0.5
    // gives 270 degrees, straight up.
    const float angle = k_start_deg + k_sweep_deg * value;
    painter.line_segment(on_circle(c, 0.3f * cap, angle), on_circle(c, 0.85f * cap, angle),
                         Stroke{ 3.0f, palette.text });

    editors::attach_tooltip(r, tr("Drag up or down (Shift: finely), double-click for the usual dose"));
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::ResizeVertical);
    return { value, r };
}

DoseOutcome dose_cell(editors::Ui& ui, const Palette& palette, const DoseDefinition& dose, float width) {
    const float before = *dose.target;
    // Filled by reference from inside the card's body, because the turn is known only there.
    DoseOutcome out;
    (void)framed_card(ui, palette, width, 10.0f, card_colours(palette), [&](float inner) {
        const float left = ImGui::GetCursorScreenPos().x;
        const float top = ImGui::GetCursorScreenPos().y;
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 3.0f));
        centred(ui, left, inner, dose.label, k_cell_label, palette.text);
        gap(2.0f);
        // A cell 140 wide gets a knob of 70; from 150 up it stays at 80, and from 134 down at 64.
        const float size = std::clamp(width - 70.0f, 64.0f, 80.0f);
        ImGui::SetCursorScreenPos({ left + (inner - size) / 2.0f, ImGui::GetCursorScreenPos().y });
        const KnobTurn turn = dose_knob(ui, palette, dose, *dose.target, size);
        *dose.target = turn.value;
        gap(2.0f);
        const std::string word = dose.words != nullptr ? dose.words(turn.value) : std::string{};
        centred(ui, left, inner, word, k_cell_word, turn.value < 0.01f ? palette.text_weak : palette.text);
        centred(ui, left, inner, fmt::format("{:.0f} %", turn.value * 100.0f), k_small, palette.text_weak);
        gap(2.0f);
        const ImVec2 text_at = ImGui::GetCursorScreenPos();
        Painter painter = ui.painter();
        // Painting does not move the layout cursor, so the height returned here is reserved
        // afterwards with an item of the same size.
        const float used = paint_wrapped(painter, ui.fonts(), { left, text_at.y }, dose.description, inner, k_small,
                                         palette.text_weak);
        ImGui::SetCursorScreenPos({ left, text_at.y });
        ImGui::Dummy({ inner, used });
        ImGui::PopStyleVar();
        const float bottom = ImGui::GetCursorScreenPos().y;
        // Pads short content so that cells with descriptions of different length come out alike:
        // content ending 150 below the top gets 46 more. Longer content is left as it is and makes
        // the cell taller.
        if (bottom < top + 196.0f)
            ImGui::Dummy({ inner, top + 196.0f - bottom });
        ImGui::Dummy({ inner, 0.0f });
        out = outcome(before, turn.value, turn.response);
    });
    return out;
}

DoseOutcome dose_column(editors::Ui& ui, const Palette& palette, const DoseDefinition& dose, float width) {
    const float before = *dose.target;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Grouping turns the column into a single layout item, so a caller can set columns side by
    // side.
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 2.0f));
    centred(ui, at.x, width, dose.label, k_column_font, palette.text);
    ImGui::SetCursorScreenPos({ at.x + (width - 60.0f) / 2.0f, ImGui::GetCursorScreenPos().y });
    const KnobTurn turn = dose_knob(ui, palette, dose, *dose.target, 60.0f);
    *dose.target = turn.value;
    const std::string word = dose.words != nullptr ? dose.words(turn.value) : std::string{};
    centred(ui, at.x, width, word, k_column_font, turn.value < 0.01f ? palette.text_weak : palette.text);
    ImGui::PopStyleVar();
    // Goes back to the top and lays one item over the whole column, so the group takes at least
    // the full width and 104 points whatever the texts measure.
    ImGui::SetCursorScreenPos({ at.x, at.y });
    ImGui::Dummy({ width, 104.0f });
    ImGui::EndGroup();
    return outcome(before, turn.value, turn.response);
}

// Fills each line greedily, measuring it with the next word joined on before accepting that word.
// If four letters fit, "a bb ccc" gives "a bb" and "ccc". Spaces at the start of the text are
// dropped, repeated ones within a line are kept, and empty text gives no lines.
std::vector<std::string> wrapped_lines(const editors::FontTable& fonts, std::string_view text, float width,
                                       editors::FontId font) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further space, find returns npos, which is cut to the text's size. `start`
        // then becomes size + 1 and ends the loop.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
        // The check for an empty line lets a word that is too wide through on its own, without
        // pushing an empty line ahead of it.
        if (!line.empty() && fonts.text_size(joined, font).x > width) {
            lines.push_back(std::move(line));
            line = std::string(word);
        } else {
            line = joined;
        }
        start = end + 1;
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

float paint_wrapped(Painter& painter, const editors::FontTable& fonts, Vec2 at, std::string_view text, float width,
                    editors::FontId font, Rgba colour) {
    // Measured on a fixed sample with a tall letter and a descender, so the line pitch does not
    // depend on the text. Three lines at 13 points return 39.
    const float step = fonts.text_size("Ag", font).y;
    float y = at.y;
    for (const std::string& line : wrapped_lines(fonts, text, width, font)) {
        painter.text({ at.x, y }, editors::left_top, line, font, colour);
        y += step;
    }
    return y - at.y;
}

void gradient_capsule(Painter& painter, Rect rect, Rgba left, Rgba right) {
    const float radius = rect.height() / 2.0f;
    const Rect middle{ { rect.min.x + radius, rect.min.y }, { rect.max.x - radius, rect.max.y } };
    // A rectangle no wider than it is high has no straight part, so only the two half discs are
    // painted.
    if (middle.width() > 0.0f) {
        editors::Mesh mesh;
        mesh.vertices = { { middle.min, left },
                          { { middle.max.x, middle.min.y }, right },
                          { middle.max, right },
                          { { middle.min.x, middle.max.y }, left } };
        mesh.indices = { 0, 1, 2, 0, 2, 3 };
        painter.mesh(mesh);
    }
    const float cy = rect.center().y;
    std::vector<Vec2> cap_left, cap_right;
    for (int i = 0; i <= 12; ++i) {
        // From 90 to 270 degrees the points pass through 180, the left side; adding 180 mirrors
        // them to the right.
        const float a = 90.0f + 180.0f * static_cast<float>(i) / 12.0f;
        cap_left.push_back(on_circle({ middle.min.x, cy }, radius, a));
        cap_right.push_back(on_circle({ middle.max.x, cy }, radius, a + 180.0f));
    }
    painter.path(cap_left, true, left, Stroke{});
    painter.path(cap_right, true, right, Stroke{});
}

Response intensity_slider(editors::Ui& ui, const Palette& palette, std::string_view label, std::string_view key,
                          float& percent, Rgba style) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    const Rect row = Rect::from_min_size({ at.x, at.y }, { width, 26.0f });
    ImGui::ItemSize(ImVec2(width, 26.0f));
    const float cy = row.center().y;
    // Keeps 96 points for the label on the left and 56 for the percentage on the right.
    const Rect track{ { row.min.x + 96.0f, cy - 4.0f }, { row.max.x - 56.0f, cy + 4.0f } };
    // The area that takes the pointer is 26 high, the full row, and reaches 8 points past each
    // end, so the thumb, 7 points to either side, can still be caught at 0 and 100.
    const Rect area{ { track.min.x - 8.0f, track.min.y - 9.0f }, { track.max.x + 8.0f, track.max.y + 9.0f } };
    Response r = ui.interact(area, ui.make_id(key), editors::Sense::ClickAndDrag);

    // The value follows the pointer's position, not its movement, so a click jumps there. On a
    // 200-wide track, 50 points from the start give 25 %. The width check avoids a division by
    // zero in a narrow window.
    if ((r.dragged || r.clicked) && track.width() > 0.0f) {
        const float pointer = ImGui::GetIO().MousePos.x;
        const float v = std::clamp((pointer - track.min.x) / track.width() * 100.0f, 0.0f, 100.0f);
        // Holding the pointer still during a drag does not count as a change.
        if (std::abs(v - percent) > FLT_EPSILON) {
            percent = v;
            r.changed = true;
        }
    }
    // Runs after the click handling, so the reset to the middle replaces the value taken from the
    // pointer.
    if (r.double_clicked) {
        percent = 50.0f;
        r.changed = true;
    }

    Painter painter = ui.painter();
    painter.text({ row.min.x, cy }, { editors::Align::Min, editors::Align::Center }, label, k_slider_label,
                 palette.text);
    painter.text({ row.max.x, cy }, { editors::Align::Max, editors::Align::Center },
                 fmt::format("{:.0f} %", percent), k_slider_value, palette.text);
    const Rgba base = palette.dark ? editors::mixed_toward_black(palette.well, 0.25f) : editors::white;
    gradient_capsule(painter, track, base, editors::mix(base, style, 0.35f));
    // Clamped for painting only; `percent` keeps what the caller passed, and the text shows it as
    // such.
    const float t = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    if (percent > 0.5f) {
        const Rgba dim = editors::mixed_toward_black(style, 0.65f);
        // The fill's right end moves from a darkened tint to the full one as the value rises; at
        // 50 % it is halfway between them.
        gradient_capsule(painter, { track.min, { track.min.x + track.width() * t, track.max.y } },
                         editors::scale_opacity(style, 0.25f), editors::mix(dim, style, t));
    }
    for (int i = 0; i <= 4; ++i) {
        const float x = track.min.x + track.width() * static_cast<float>(i) / 4.0f;
        painter.line_segment({ x, track.max.y + 5.0f }, { x, track.max.y + 8.0f },
                             Stroke{ 1.0f, editors::scale_opacity(palette.text_weak, 0.6f) });
    }
    const float x = track.min.x + track.width() * t;
    const Rect thumb{ { x - 7.0f, cy - 11.0f }, { x + 7.0f, cy + 11.0f } };
    painter.rect_filled({ { thumb.min.x, thumb.min.y + 1.5f }, { thumb.max.x, thumb.max.y + 1.5f } }, 3.0f,
                        Rgba::black_alpha(80));
    painter.rect(thumb, 3.0f, r.hovered || r.dragged ? palette.line : palette.widget_hover_fill,
                 Stroke{ 1.0f, soft_border(palette) });
    painter.line_segment({ x, cy - 5.0f }, { x, cy + 5.0f }, Stroke{ 2.0f, style });
    if (r.hovered || r.dragged)
        ui.set_cursor(editors::CursorIcon::ResizeHorizontal);
    return r;
}

} // namespace orvella::ui
