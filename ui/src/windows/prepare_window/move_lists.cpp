/*
 * Draws a row's proposed steps as editable lists and writes each edit straight into the proposal.
 * move_sections turns the mode into one or two cards, each card runs move_section over the same
 * moves vector, and that filters by step kind and hands the matches to move_line. Widths travel
 * down as ImGui's item width rather than as arguments. The `changed` flag goes by reference
 * through all levels and is ORed with the switch result, so the caller has to start it at false.
 */
#include "windows/prepare_window/move_lists.hpp"

#include "windows/prepare_window/step_texts.hpp"
#include "windows/prepare_window/track_rows.hpp"

#include "orvella/ui/effect_windows/row_controls.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {

using editors::Palette;
using editors::Response;
using editors::Rgba;
using editors::Vec2;
using editors::tr;

namespace {

constexpr float k_moves_margin = 12.0f;
constexpr float k_column_gap = 8.0f;
constexpr float k_line_gap = 10.0f;
constexpr float k_slider_width = 64.0f;
constexpr Vec2 k_moves_switch_size{ 28.0f, 16.0f };
constexpr editors::FontId k_moves_title_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_moves_line_font{ editors::proportional_family, 12.0f };

void section_card(editors::Ui& ui, const Palette& palette, float width, bool bring_out, TrackProposal& proposal,
                  bool& changed) {
    (void)framed_card(ui, palette, width, k_moves_margin, card_colours(palette), [&](float inner) {
        // move_section takes its width from CalcItemWidth, so this push is what makes the lines
        // end at the card's inner edge.
        ImGui::PushItemWidth(inner);
        move_section(ui, tr(bring_out ? "Bring out" : "Clean up"), bring_out ? palette.accent : k_clean_up_amber,
                     bring_out, proposal.moves, palette, changed);
        ImGui::PopItemWidth();
        // The group is as wide as the card's inside, however short its lines.
        ImGui::Dummy({ inner, 0.0f });
    });
}

} // namespace

void move_sections(editors::Ui& ui, const Palette& palette, ExpressMixMode mode, TrackProposal& proposal,
                   bool& changed) {
    const float width = ImGui::GetContentRegionAvail().x;
    if (mode != ExpressMixMode::Both) {
        section_card(ui, palette, width, mode == ExpressMixMode::BringOut, proposal, changed);
        return;
    }
    // Half of what the gap leaves: a width of 408 gives two columns of 200. A window narrower than
    // the gap gives 0 instead of a negative width.
    const float column = std::max(0.0f, (width - k_column_gap) / 2.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The group makes the whole card one item, so that GetItemRectMax afterwards yields the card's
    // bottom edge.
    ImGui::BeginGroup();
    section_card(ui, palette, column, false, proposal, changed);
    ImGui::EndGroup();
    const float left_bottom = ImGui::GetItemRectMax().y;
    ImGui::SetCursorScreenPos({ at.x + column + k_column_gap, at.y });
    ImGui::BeginGroup();
    section_card(ui, palette, column, true, proposal, changed);
    ImGui::EndGroup();
    const float bottom = std::max(left_bottom, ImGui::GetItemRectMax().y);
    // The layout cursor now stands below the right card, which may be the shorter one. One dummy
    // over both columns claims the taller height: with the top at 100 and bottoms at 300 and 340
    // it is 240 high.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({ width, bottom - at.y });
}

void move_section(editors::Ui& ui, std::string_view title, Rgba colour, bool bring_out,
                  std::vector<ProposedMove>& moves, const Palette& palette, bool& changed) {
    // Fixed before the title moves the cursor, since every line below measures its own width back
    // from this edge.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::CalcItemWidth();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(k_line_gap, 6.0f));
    const float title_height = ui.fonts().text_size(title, k_moves_title_font).y;
    // The dot's cell is as high as the title text, which puts its centre on the middle of the
    // title line.
    const Response dot = ui.allocate({ 8.0f, title_height }, editors::Sense::Hover);
    ui.painter().circle_filled(dot.rect.center(), 4.0f, colour);
    editors::same_line(8.0f);
    editors::label(ui, title, k_moves_title_font, palette.text);

    bool any = false;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        ProposedMove& move = moves[i];
        // Both lists walk the whole vector, so `i` stays the step's place in it. A step passes in
        // just one of the two lists, and its index can therefore serve as its id.
        if (is_bring_out_kind(move.step.tag()) != bring_out)
            continue;
        any = true;
        // An amount of 0.5 is the step as proposed: 2 * 0.5 scales by 1, 0.25 halves it and 1.0
        // doubles it. The text thus follows the slider while the scaling starts from the stored
        // step each frame.
        const StepTexts texts = step_texts(move.step.scaled(2.0f * move.amount));
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetNextItemWidth(right - ImGui::GetCursorScreenPos().x);
        move_line(ui, palette, texts.line, texts.detail, move.step.tag(), move.on, move.amount, changed);
        ImGui::PopID();
    }
    if (!any)
        editors::label(ui, tr("Nothing to do here: it is fine as it is."), k_moves_line_font, palette.text_weak);
    ImGui::PopStyleVar();
}

void move_line(editors::Ui& ui, const Palette& palette, std::string_view line, std::string_view detail,
               std::uint8_t kind, bool& on, float& amount, bool& changed) {
    const float left = ImGui::GetCursorScreenPos().x;
    const float right = left + std::max(ImGui::CalcItemWidth(), 0.0f);
    const float top = ImGui::GetCursorScreenPos().y;
    // The height does not depend on the slider being shown, so switching a step on or off does not
    // shift the lines below.
    const float height = std::max(k_moves_switch_size.y, ImGui::GetFrameHeight());
    const float switch_top = top + (height - k_moves_switch_size.y) / 2.0f;
    // The line's space is claimed first and the cursor behind it remembered; the parts are then
    // placed at absolute positions, and the last statement puts the cursor back.
    ImGui::ItemSize(ImVec2(right - left, height));
    const ImVec2 after = ImGui::GetCursorScreenPos();

    constexpr std::uint8_t k_strip_silence = 9;
    if (kind != k_strip_silence) {
        Response flip = ui.interact({ { left, switch_top }, { left + k_moves_switch_size.x, switch_top + k_moves_switch_size.y } },
                                    ui.make_id("on"), editors::Sense::Click);
        changed = toggle_switch(ui, palette, flip, on).changed || changed;
    }
    // Read after the switch has run, so a flip already decides about the slider in this frame.
    const bool slider = on && kind >= 1 && kind <= 8;
    const float text_left = left + k_moves_switch_size.x + k_line_gap;
    // With the right edge at 400 the text ends at 400 - 64 - 10 = 326 beside a slider, and at 400
    // without one.
    const float text_right = slider ? right - k_slider_width - k_line_gap : right;
    const std::string shown = editors::fit_text(ui.fonts(), line, std::max(0.0f, text_right - text_left), k_moves_line_font);
    const float text_height = ui.fonts().text_size(shown, k_moves_line_font).y;
    const editors::Rect text_rect{ { text_left, top + (height - text_height) / 2.0f },
                                   { text_right, top + (height + text_height) / 2.0f } };
    ui.painter().text(text_rect.min, editors::left_top, shown, k_moves_line_font, on ? palette.text : palette.text_weak);
    // The ids "on" and "text" are the same for every line; the caller's PushID is what keeps the
    // lines apart.
    Response hover = ui.interact(text_rect, ui.make_id("text"), editors::Sense::Hover);
    editors::attach_tooltip(hover, detail);

    if (slider) {
        ImGui::SetCursorScreenPos({ right - k_slider_width, top + (height - ImGui::GetFrameHeight()) / 2.0f });
        (void)proposal_amount_slider(ui, amount, changed);
    }
    ImGui::SetCursorScreenPos(after);
}

} // namespace orvella::ui
