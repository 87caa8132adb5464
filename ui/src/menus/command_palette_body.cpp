// The command palette's body: the search field, the rows under their
// headings with the matched letters lit and the shortcut's key badges, and
// the footer's key hints with the count of rows.
#include "orvella/ui/menus/command_palette.hpp"

#include "dialogs/dialog_controls.hpp"

#include <orvella/editors/controls/keycap.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvella::ui {

namespace {

using editors::Align;
using editors::Anchor;
using editors::FontId;
using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Vec2;

constexpr FontId k_field_font{ editors::proportional_family, 16.0f };
constexpr FontId k_label_font{ editors::proportional_family, 14.0f };
constexpr FontId k_small_font{ editors::proportional_family, 11.5f };
constexpr Anchor k_left_middle{ Align::Min, Align::Center };
constexpr Anchor k_right_middle{ Align::Max, Align::Center };

constexpr Vec2 k_field_padding{ 10.0f, 8.0f };
constexpr float k_field_gap = 4.0f;
constexpr float k_row_gap = 2.0f;
constexpr float k_header_gap = 6.0f;
constexpr float k_row_radius = 5.0f;
constexpr float k_bar_width = 3.0f;
constexpr float k_bar_radius = 2.0f;
constexpr float k_label_inset = 12.0f;
constexpr float k_menu_gap = 10.0f;
constexpr float k_keycap_gap = 4.0f;
constexpr float k_keycap_inset = 8.0f;
constexpr float k_empty_gap = 30.0f;
// The footer: after a badge, before its label, after a label.
constexpr float k_hint_label_gap = 2.0f;
constexpr float k_hint_gap = 16.0f;

// Space before the next item, on top of the item spacing.
void add_space(float height) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height);
}

void search_field(editors::Ui& ui, PaletteFrame& f) {
    ImFont* font = ui.fonts().find(k_field_font);
    if (font != nullptr)
        ImGui::PushFont(font);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(k_field_padding.x, k_field_padding.y));
    // Its width is the item width the dialog's frame set: the body's.
    // Each frame the keys come back to the field, once a press on a row or
    // the scroll bar is over: taken during it, the press would end nowhere.
    if (!ImGui::IsAnyItemActive())
        ImGui::SetKeyboardFocusHere();
    const std::string hint(editors::tr("Type a command…"));
    if (text_field("##palette-query", f.state.query, hint.c_str()))
        f.state.selected = 0;
    ImGui::PopStyleVar();
    if (font != nullptr)
        ImGui::PopFont();
}

// The label from `left`, centred on `cy`: the marked runs in the accent
// colour over a 1-point line under the baseline, the rest in the text colour.
// Each run starts where the whole label's prefix ends, so the letters sit
// where the label painted in one piece would put them. Returns its right end.
float paint_label(Painter& painter, const Palette& p, std::string_view label,
                  const std::vector<TextRun>& marks, float left, float cy) {
    const editors::FontTable* fonts = painter.fonts();
    const auto x_at = [&](std::size_t byte) {
        return fonts != nullptr ? left + fonts->text_size(label.substr(0, byte), k_label_font).x
                                : left;
    };
    float baseline = cy;
    if (ImFont* font = fonts != nullptr ? fonts->find(k_label_font) : nullptr)
        baseline = cy - k_label_font.size / 2 + font->Ascent * k_label_font.size / font->FontSize;
    const auto run = [&](std::size_t begin, std::size_t end, bool lit) {
        if (begin >= end)
            return;
        const Rect box =
            painter.text({ x_at(begin), cy }, k_left_middle, label.substr(begin, end - begin),
                         k_label_font, lit ? p.accent : p.text);
        if (lit)
            painter.rect_filled({ { box.min.x, baseline + 1.0f }, { box.max.x, baseline + 2.0f } },
                                0.0f, p.accent);
    };
    std::size_t at = 0;
    for (const TextRun& mark : marks) {
        run(at, mark.begin, false);
        run(mark.begin, mark.end, true);
        at = mark.end;
    }
    run(at, label.size(), false);
    return x_at(label.size());
}

// The badges of a shortcut text, right-aligned to `right`.
void paint_keycaps(Painter& painter, const Palette& p, std::string_view text, float right,
                   float cy) {
    const std::vector<std::string_view> keys = shortcut_keycaps(text);
    if (keys.empty())
        return;
    float width = k_keycap_gap * static_cast<float>(keys.size() - 1);
    for (const std::string_view key : keys)
        width += editors::keycap_width(painter.fonts(), key);
    float x = right - width;
    for (const std::string_view key : keys)
        x += editors::paint_keycap(painter, p, key, { x, cy }) + k_keycap_gap;
}

// A row laid out and sensed this frame, painted once every row has had the
// pointer: a row below the one that held the highlight may take it.
struct ShownRow {
    std::size_t index = 0;
    Rect rect;
    bool hovered = false;
};

void paint_row(editors::Ui& ui, const PaletteFrame& f, const Palette& p, const ShownRow& row) {
    const Action action = f.rows.rows[row.index];
    Painter painter = ui.painter();
    const Rect r = row.rect;
    if (row.index == f.state.selected) {
        painter.rect_filled(r, k_row_radius, editors::mix(p.widget_fill, p.accent, 0.35f));
        painter.rect_filled({ r.min, { r.min.x + k_bar_width, r.max.y } }, k_bar_radius, p.accent);
    } else if (row.hovered) {
        painter.rect_filled(r, k_row_radius, p.widget_hover_fill);
    }
    const float cy = r.center().y;
    const std::string_view label = editors::tr(action_label(action));
    const std::vector<TextRun> marks =
        f.rows.searching ? palette_label_marks(f.state.query, label) : std::vector<TextRun>{};
    const float label_end = paint_label(painter, p, label, marks, r.min.x + k_label_inset, cy);
    if (f.rows.searching)
        painter.text({ label_end + k_menu_gap, cy }, k_left_middle,
                     editors::tr(action_menu_name(action)), k_small_font, p.text_weak);
    if (f.shortcut)
        paint_keycaps(painter, p, f.shortcut(action), r.max.x - k_keycap_inset, cy);
}

void palette_rows_area(editors::Ui& ui, PaletteFrame& f, const Palette& p) {
    ImGui::BeginChild("##palette-rows", ImVec2(ImGui::CalcItemWidth(), k_palette_list_height),
                      false);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        ImVec2(ImGui::GetStyle().ItemSpacing.x, k_row_gap));
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const PaletteRows& rows = f.rows;
    if (rows.rows.empty()) {
        add_space(k_empty_gap);
        const std::string_view none = editors::tr("No matching command");
        const float width = ui.fonts().text_size(none, k_dialog_note_font).x;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                             std::max(0.0f, (ImGui::GetContentRegionAvail().x - width) / 2));
        dialog_note(ui, none);
    }
    // A pointer that came into the window moved too, though it has no delta.
    const auto& events = ui.input().events;
    const bool pointer_moved =
        std::any_of(events.begin(), events.end(), [](const editors::InputEvent& e) {
            return e.kind == editors::InputEvent::Kind::PointerMoved;
        });
    std::vector<ShownRow> shown;
    std::string_view heading;
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const Action action = rows.rows[i];
        if (!rows.searching) {
            const std::string_view group = i < rows.recent_rows
                                               ? editors::tr("Recent")
                                               : editors::tr(action_menu_name(action));
            if (group != heading) {
                if (i > 0)
                    add_space(k_header_gap);
                dialog_note(ui, group);
                heading = group;
            }
        }
        const Rect rect = Rect::from_min_size(
            window->DC.CursorPos, { ImGui::GetContentRegionAvail().x, k_palette_row_height });
        ImGui::ItemSize(ImVec2(rect.width(), rect.height()));
        ImGui::PushID(static_cast<int>(action));
        const ImGuiID id = ui.make_id("palette-row");
        ImGui::PopID();
        const editors::Response response = ui.interact(rect, id, editors::Sense::Click);
        if (response.hovered) {
            ui.set_cursor(editors::CursorIcon::PointingHand);
            if (pointer_moved)
                f.state.selected = i;
        }
        if (response.clicked)
            f.chosen = action;
        if (i == f.state.selected && (f.keys.up || f.keys.down))
            ImGui::ScrollToRect(window, ImRect(rect.min, rect.max),
                                ImGuiScrollFlags_KeepVisibleEdgeY |
                                    ImGuiScrollFlags_NoScrollParent);
        if (ImGui::IsRectVisible(rect.min, rect.max))
            shown.push_back({ i, rect, response.hovered });
    }
    for (const ShownRow& row : shown)
        paint_row(ui, f, p, row);
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

void palette_main(editors::Ui& ui, PaletteFrame& f) {
    const Palette p = editors::ui_palette(ui);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    search_field(ui, f);
    add_space(k_field_gap);
    palette_rows_area(ui, f, p);
    ImGui::PopStyleVar();
}

void palette_footer(editors::Ui& ui, const PaletteFrame& f) {
    const Palette p = editors::ui_palette(ui);
    Painter painter = ui.painter();
    const Vec2 origin = ImGui::GetCursorScreenPos();
    const float cy = origin.y + k_dialog_button_height / 2;
    float x = origin.x;
    const auto hint = [&](std::initializer_list<std::string_view> keys, std::string_view label) {
        for (const std::string_view key : keys)
            x += editors::paint_keycap(painter, p, key, { x, cy }) + k_keycap_gap;
        x += k_hint_label_gap;
        x = painter.text({ x, cy }, k_left_middle, editors::tr(label), k_small_font, p.text_weak)
                .max.x +
            k_hint_gap;
    };
    hint({ "\xE2\x86\x91", "\xE2\x86\x93" }, "Choose");
    hint({ "Enter" }, "Run");
    hint({ "Esc" }, "Close");
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - k_dialog_footer_margin;
    const std::string count = editors::fill_placeholders(
        editors::tr("{count} commands"), { { "count", std::to_string(f.rows.rows.size()) } });
    painter.text({ right, cy }, k_right_middle, count, k_small_font, p.text_weak);
    ImGui::Dummy(ImVec2(std::max(right - origin.x, 0.0f), k_dialog_button_height));
}

} // namespace

void command_palette(editors::Ui& ui, PaletteFrame& frame, DialogPart part) {
    if (part == DialogPart::Footer)
        palette_footer(ui, frame);
    else
        palette_main(ui, frame);
}

} // namespace orvella::ui
