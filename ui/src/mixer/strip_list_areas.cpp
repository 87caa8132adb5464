/*
 * Draws at the layout cursor and reads clicks in the same pass. The VCA list hands a removal back
 * through `removed`, leaving the member vector alone while it is walked, but writes a selection
 * straight into the document, so rows already drawn show it only on the next frame. The inserts
 * area sets up a scrolling child and its spacing, then leaves rows and edits to
 * `strip_inserts_section`.
 */
#include "mixer/strip_list_areas.hpp"

#include "mixer/strip_inserts.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_square = 14.0f;

bool is_selected(const Document& document, std::uint64_t track) {
    const auto& selected = document.selected_tracks;
    return std::find(selected.begin(), selected.end(), track) != selected.end();
}

} // namespace

void vca_member_list(editors::Ui& ui, const std::vector<const Track*>& members, float width, Document& document,
                     std::optional<std::uint64_t>& removed, std::uint64_t vca) {
    const editors::Palette pal = editors::ui_palette(ui);
    const float row_width = std::max(width - 12.0f, 0.0f);
    const FontId name_font{ editors::proportional_family, 11.0f };
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, k_vca_member_row_spacing });
    for (const Track* member : members) {
        const Vec2 at = ImGui::GetCursorScreenPos();
        const Rect row{ at, { at.x + row_width, at.y + k_vca_member_row_height } };
        // Only advances the layout; the clicks come from the explicit ids below. Three rows take 3
        // × 18 + 2 × 2 = 58 points.
        ImGui::ItemSize(ImVec2(row_width, k_vca_member_row_height));
        // Both ids are hashed so that a track listed under two VCAs gets separate rows; the
        // differing seeds keep a row apart from its "×".
        const std::uint64_t ids[2] = { vca, member->id };
        const ImGuiID row_id = ImHashData(ids, sizeof ids, ui.make_id("vca-member"));
        editors::Response r = ui.interact_under(row, row_id, editors::Sense::Click);
        // For a `width` of 200 the row is 188 wide, and the "×" square spans 173 to 187 from its
        // left edge.
        const Vec2 centre{ row.max.x - 8.0f, row.center().y };
        const Rect square{ { centre.x - k_square / 2, centre.y - k_square / 2 },
                           { centre.x + k_square / 2, centre.y + k_square / 2 } };
        editors::Response take_out =
            ui.interact(square, ImHashData(ids, sizeof ids, ui.make_id("vca-take-out")), editors::Sense::Click);

        editors::Painter p = ui.painter();
        // Counting the "×" as part of the row keeps it drawn while the pointer is on it, even if
        // the row itself then reports no hover.
        const bool hovered = r.hovered || take_out.hovered;
        if (is_selected(document, member->id))
            p.rect_filled(row, 3.0f, pal.widget_active_fill);
        else if (hovered)
            p.rect_filled(row, 3.0f, pal.widget_hover_fill);
        const Color c = member->color;
        p.rect_filled({ { row.min.x + 2.0f, row.min.y + 3.0f }, { row.min.x + 5.0f, row.max.y - 3.0f } }, 1.0f,
                      editors::adapt_color_for_light(Rgba::rgb(c.r, c.g, c.b)));
        // The name starts at 9, so a 188 wide row gives it 160 and it ends at 169, 4 short of the
        // "×" square. The floor of 10 keeps the room positive in very narrow strips.
        const float room = std::max(row_width - 28.0f, 10.0f);
        p.text({ row.min.x + 9.0f, row.center().y }, { editors::Align::Min, editors::Align::Center },
               editors::fit_text(ui.fonts(), member->name, room, name_font), name_font, pal.text);
        if (hovered)
            p.text(centre, editors::center_center, "\xC3\x97", FontId{ editors::proportional_family, 13.0f },
                   take_out.hovered ? k_take_out_red : pal.text);

        editors::attach_tooltip(take_out, editors::tr("Take this track out of the VCA"));
        if (!take_out.hovered)
            editors::attach_tooltip(r, member->name);
        // The "×" is tested first, so one click never both removes and selects. Without such a
        // click `removed` keeps the caller's value.
        if (take_out.clicked) {
            removed = member->id;
        } else if (r.clicked) {
            document.selected_tracks = { member->id };
            document.master_selected = false;
        }
    }
    ImGui::PopStyleVar();
}

void strip_inserts_area(PaneState& view, editors::Ui& ui, Document& document, const Track& track, float width,
                        float height) {
    if (ImGui::BeginChild("inserts", { width, height }, false, ImGuiWindowFlags_NoScrollbar)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 2.0f });
        const ChainOwner owner = ChainOwner::track(track.id);
        strip_inserts_section(view, ui, document, owner, track.inserts, height, track.name, false, true);
        ImGui::PopStyleVar();
    }
    // ImGui needs this call even when BeginChild returns false, whereas the style pop belongs to
    // the push inside the branch.
    ImGui::EndChild();
}

editors::Response strip_section_label(editors::Ui& ui, std::string_view title, Rgba colour) {
    const FontId font{ editors::proportional_family, 8.0f };
    const float width = ui.fonts().text_size(title, font).x;
    // Takes only the text's own width, and senses hover so the caller can use the returned
    // response.
    editors::Response r = ui.allocate({ width, 13.0f }, editors::Sense::Hover);
    ui.painter().text({ r.rect.min.x, r.rect.center().y }, { editors::Align::Min, editors::Align::Center }, title,
                      font, colour);
    return r;
}

} // namespace orvella::ui
