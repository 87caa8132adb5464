/*
 * Draws a strip's Express Mix badge and bypass switch and turns clicks into actions. The two
 * halves act differently: a badge click only leaves a request in the view, while the switch edits
 * the project through the document's history at once. Colours, label and tooltips are worked out
 * anew each frame from the row passed in, so a change shows as soon as the caller fills the row
 * from the new project state.
 */
#include "mixer/express_mix_row.hpp"

#include "windows/prepare_window/express_mix_commands.hpp"
#include "windows/prepare_window/express_mix_menu.hpp"
#include "windows/prepare_window/stem_kind_picker.hpp"

#include "orvella/dsp/track_role.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using editors::tr;

constexpr Rgba k_badge_orange = Rgba::rgb(240, 138, 52);
constexpr Rgba k_bypassed_orange = Rgba::rgb(232, 140, 50);
constexpr Rgba k_dark_text = Rgba::rgb(20, 20, 20);
constexpr FontId k_badge_font{ editors::proportional_family, 9.0f };

// Linear step with rounding: from 40 to 240 with k = 0.80 gives 200. `k` has to stay within 0 to
// 1, or the result can leave the range of a byte.
std::uint8_t toward(std::uint8_t from, std::uint8_t to, float k) {
    return static_cast<std::uint8_t>(std::lround(from + (static_cast<float>(to) - from) * k));
}

Rgba moved_toward(Rgba from, Rgba to, float k) {
    return { toward(from.r, to.r, k), toward(from.g, to.g, k), toward(from.b, to.b, k), toward(from.a, to.a, k) };
}

// The path is pulled in by half the stroke's width on each side, so a 15 by 15 box is traced as 14
// by 14 and the line does not spill over its edge.
void outline(editors::Painter& p, Rect r, bool dark) {
    p.rect_stroke({ { r.min.x + 0.5f, r.min.y + 0.5f }, { r.max.x - 0.5f, r.max.y - 0.5f } }, 3.0f,
                  { 1.0f, Rgba::black_alpha(dark ? 90 : 40) });
}

void badge(editors::Ui& ui, PaneState& view, Document& document, const ExpressMixStripRow& row) {
    const StripPanelColours& c = row.colours;
    // The 17 taken off are the switch's 15 and the gap of 2: a row of 120 gives a badge of 103,
    // and 103 + 2 + 15 fills the row again. Changing the switch or the gap means changing this
    // too.
    editors::Response r = ui.allocate({ row.width - 17.0f, 15.0f }, editors::Sense::Click);
    const bool active = row.record && !row.bypassed;
    editors::Painter p = ui.painter();
    const Rgba fill = active      ? moved_toward(c.second, k_badge_orange, r.hovered ? 0.95f : 0.80f)
                      : r.hovered ? c.third
                                  : c.second;
    p.rect_filled(r.rect, 3.0f, fill);
    if (!active)
        outline(p, r.rect, c.dark);
    // On the orange fill the text colour is derived from the blended fill itself, so it follows
    // both the panel colours and the hover state.
    const Rgba content = active      ? editors::text_color_on(fill)
                         : r.hovered ? c.text
                                     : editors::mix(c.text_weak, c.text, 0.35f);
    const std::string_view label = row.bypassed ? tr("Bypassed") : tr("Express Mix");
    const float label_width = ui.fonts().text_size(label, k_badge_font).x;
    // The mark and label are centred as one group: 9 for the mark, 4 for the gap, then the text. A
    // label 47 wide makes a group of 60, which starts 30 left of the centre.
    const float left = r.rect.center().x - (13.0f + label_width) / 2.0f;
    const float cy = r.rect.center().y;
    paint_mix_badge(p, { { left, cy - 4.5f }, { left + 9.0f, cy + 4.5f } }, content);
    p.text({ left + 13.0f, cy }, editors::Anchor{ editors::Align::Min, editors::Align::Center }, label, k_badge_font,
           content);
    editors::attach_tooltip(r, express_mix_badge_hover(row.record));
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    if (r.clicked)
        request_express_mix(view.express_mix_request, row.targets, ExpressMixMode::Both);
    if (r.secondary_clicked)
        ImGui::OpenPopup("express mix");
    // Runs every frame, not just on the click, since an ImGui popup stays open only while it is
    // submitted. It must share the ID scope of the `OpenPopup` above, because the popup's id is
    // hashed from that scope; `EndPopup` belongs only to a `BeginPopup` that returned true.
    if (ImGui::BeginPopup("express mix")) {
        mixer_express_mix_submenu(ui, document.history, row.track, row.targets, view.express_mix_request);
        ImGui::EndPopup();
    }
}

void bypass_switch(editors::Ui& ui, Document& document, const ExpressMixStripRow& row) {
    const StripPanelColours& c = row.colours;
    const bool record = row.record.has_value();
    // Without a record the switch senses hovering only and shows a faded icon, so there is nothing
    // to click.
    editors::Response r = ui.allocate({ 15.0f, 15.0f }, record ? editors::Sense::Click : editors::Sense::Hover);
    editors::Painter p = ui.painter();
    const Rgba fill = row.bypassed                ? k_bypassed_orange
                      : record && r.hovered       ? c.third
                                                  : c.second;
    p.rect_filled(r.rect, 3.0f, fill);
    if (!row.bypassed)
        outline(p, r.rect, c.dark);
    const Rgba icon = row.bypassed ? k_dark_text : record ? c.text : editors::scale_opacity(c.text_weak, 0.5f);
    // A power sign: a ring open at the top and a stem through the gap.
    const Vec2 centre = r.rect.center();
    // From the gap's right end round through the bottom to its left end.
    const double start = std::atan2(3.30, 2.26);
    // The start angle is about 55.6°, which leaves a gap of 68.8° centred on the top and a sweep
    // of 291.2°. The ring therefore ends at −235.6°, the same direction as 124.4°, mirroring the
    // start.
    const double sweep = 2.0 * std::numbers::pi - (std::numbers::pi - 2.0 * start);
    std::array<Vec2, 21> ring{};
    // Twenty-one points make twenty segments, so `i / 20` runs from 0 to exactly 1 and both ends
    // of the gap are hit. The sine is subtracted because y grows downwards on the screen.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const double a = start - static_cast<double>(i) / 20.0 * sweep;
        ring[i] = { centre.x + static_cast<float>(4.0 * std::cos(a)), centre.y - static_cast<float>(4.0 * std::sin(a)) };
    }
    p.path(ring, false, editors::transparent, { 1.3f, icon });
    p.line_segment({ centre.x, centre.y - 5.0f }, { centre.x, centre.y - 1.0f }, { 1.3f, icon });
    if (!record)
        return;
    editors::attach_tooltip(r, row.bypassed ? tr("The Express Mix is bypassed: click to hear it again")
                                            : tr("Bypass the Express Mix, to compare with the track as it was"));
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    if (!r.clicked)
        return;
    // Targets come from the selection and may include tracks that are gone or were never prepared;
    // those are left out.
    std::vector<std::uint64_t> prepared;
    const Project& project = document.project();
    for (const std::uint64_t id : row.targets)
        if (const Track* t = project.track(id); t != nullptr && t->prepared)
            prepared.push_back(id);
    // Every collected track gets the same new state, the opposite of what this row shows, rather
    // than being flipped one by one. If the row is not bypassed and one target already is, that
    // target stays bypassed and the others join it.
    set_express_mix_bypass(document.history, prepared, !row.bypassed);
}

} // namespace

// An unknown identifier takes the index of a default-constructed role, so there is always a name
// to show.
std::string_view track_role_text(std::string_view role) {
    const std::optional<dsp::TrackRole> known = dsp::TrackRole::from_id(role);
    return stem_kind_name(false, known ? known->index() : dsp::TrackRole{}.index());
}

std::string express_mix_badge_hover(const std::optional<Prepared>& record) {
    if (!record)
        return std::string(tr("Express Mix: clean the track up, bring it out (right-click for more)"));
    // Only `cleaned` is tested for the first text, which relies on the row carrying a record only
    // when at least one of the two steps was done. A record with neither would read "brought out".
    const std::string_view what = !record->cleaned       ? tr("brought out")
                                  : record->brought_out ? tr("cleaned up and brought out")
                                                        : tr("cleaned up");
    return editors::fill_placeholders(
        tr("Express Mix as: {instrument}, {what}. Click to redo it, right-click to remove it"),
        { { "instrument", std::string(track_role_text(record->instrument)) }, { "what", std::string(what) } });
}

void express_mix_strip_button(editors::Ui& ui, PaneState& view, Document& document, const ExpressMixStripRow& row) {
    ImGui::PushID("express mix row");
    // `SameLine` takes its gap from this spacing, so the push has to come before it and last until
    // the switch is placed. The vertical spacing is passed through unchanged, and the badge's menu
    // is drawn under the same setting.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 2.0f, ImGui::GetStyle().ItemSpacing.y });
    badge(ui, view, document, row);
    ImGui::SameLine();
    bypass_switch(ui, document, row);
    ImGui::PopStyleVar();
    ImGui::PopID();
}

} // namespace orvella::ui
