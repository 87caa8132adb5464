/*
 * Draws the project's console panel and turns clicks and drags in it into edits of the document's
 * history. console_panel copies the project's console once, then lays out the title with its
 * switch, the cards, the settings and the gain staging from top to bottom. The cards get their bar
 * heights through console_harmonics, which measures a model once per 5 % step and then reads the
 * kept levels. The amount slider only reports what happened; console_amount_row makes the edit and
 * closes the merged undo step.
 */
#include "mixer/console_panel.hpp"

#include "mixer/console_models.hpp"
#include "mixer/gain_staging.hpp"
#include "menus/panel_text.hpp"

#include "dialogs/dialog_controls.hpp"
#include "document/notice_text.hpp"

#include <orvella/dsp/console_color.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::ui {
namespace {

using detail::notice_text;
using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr FontId k_note_font{ editors::proportional_family, 10.5f };
constexpr FontId k_name_font{ editors::proportional_family, 14.0f };
constexpr FontId k_description_font{ editors::proportional_family, 9.5f };
constexpr FontId k_inspiration_font{ editors::proportional_family, 8.5f };
constexpr FontId k_harmonic_font{ editors::proportional_family, 8.0f };
// Five cards and four gaps of 6 take 5 × 106 + 4 × 6 = 554 points, just inside the panel's 560.
constexpr Vec2 k_card{ 106.0f, 176.0f };
constexpr float k_card_radius = 8.0f;
constexpr float k_tone_db = -12.0f;
constexpr Rgba k_switch_green = Rgba::rgb(86, 196, 110);

// Gives the processor's measurement the shape of a HarmonicsMeasure; console_harmonics takes the
// measurement as an argument and so does not depend on this one.
std::array<float, 5> measure_with_processor(std::uint64_t model, float amount, float level_db) {
    return dsp::measure_console_harmonics(model, amount, level_db);
}

// The name on two lines: its first space becomes the break.
void paint_card_texts(editors::Ui& ui, editors::Painter& p, Rect card, ConsoleModel model, Rgba text,
                      const editors::Palette& pal) {
    const ConsoleModelInfo& info = console_model_info(model);
    const float room = card.width() - 18.0f;
    const std::string name = console_model_name(model);
    // "British Warm" breaks at index 7 into "British" and "Warm". A name without a space gives
    // npos: the first piece is then the whole name and the second is empty and skipped. The pieces
    // are views into the local name, which must outlive the loop.
    const std::size_t space = name.find(' ');
    Vec2 at{ card.min.x + 10.0f, card.min.y + 12.0f };
    float bottom = at.y;
    for (const std::string_view line : { std::string_view(name).substr(0, space),
                                         space == std::string::npos ? std::string_view{}
                                                                    : std::string_view(name).substr(space + 1) }) {
        if (line.empty())
            continue;
        // Each line starts where the wrapped text above it ended, so a name that wraps pushes the
        // description down instead of running into it.
        bottom = paint_wrapped_text(ui, p, at, room, line, k_name_font, text).max.y;
        at.y = bottom;
    }
    paint_wrapped_text(ui, p, { at.x, bottom + 4.0f }, room, editors::tr(info.description), k_description_font,
                       pal.text_weak);
    if (!info.inspiration.empty())
        paint_wrapped_text(ui, p, { at.x, card.max.y - 25.0f }, room, editors::tr(info.inspiration),
                           k_inspiration_font, editors::scale_opacity(pal.text_weak, 0.8f));
}

void paint_harmonic_bars(editors::Ui& ui, editors::Painter& p, Rect card, ConsoleModel model, float amount,
                         const editors::Palette& pal) {
    const Rgba colour = console_model_colour(model);
    std::array<float, 5> levels{};
    if (model != ConsoleModel::Clean)
        levels = console_harmonics(ui, model, amount, measure_with_processor);
    const float base = card.max.y - 40.0f;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Bars 10 wide at a pitch of 18: the fifth starts at 12 + 72 = 84 and ends at 94, inside
        // the card's 106.
        const float x = card.min.x + 12.0f + 18.0f * static_cast<float>(i);
        p.rect_filled({ { x, card.max.y - 74.0f }, { x + 10.0f, base } }, 2.0f, pal.well);
        // Maps -120 dB to nothing and -50 dB to the full 34 points, the height of the well behind
        // it (74 - 40). At -85 dB, 35 / 70 = 0.5 gives 17 points. At least 1 point is drawn, so a
        // very weak harmonic still shows its place.
        const float height = model == ConsoleModel::Clean
                                 ? 1.0f
                                 : std::max(1.0f, std::clamp((levels[i] + 120.0f) / 70.0f, 0.0f, 1.0f) * 34.0f);
        // The even harmonics (2nd, 4th, 6th) brighter than the odd ones.
        const Rgba fill = i % 2 == 0 ? colour : editors::scale_opacity(colour, 0.7f);
        p.rect_filled({ { x, base - height }, { x + 10.0f, base } }, 2.0f, fill);
        p.text({ x + 5.0f, card.max.y - 38.0f }, { editors::Align::Center, editors::Align::Min },
               std::to_string(i + 2), k_harmonic_font, pal.text_weak);
    }
}

void set_project_model(Document& document, ConsoleModel model) {
    document.history.edit(notice_text("Console color"), std::nullopt,
                          [&](Project& p) { p.console.model = model; });
}

} // namespace

editors::Response console_colors_switch(editors::Ui& ui, Document& document) {
    const Project& project = document.project();
    // Read before the click is handled, so the symbol, the tooltip and the name of the undo step
    // all go by the state that was on screen.
    const bool off = project.console_off;
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Response r = ui.allocate({ 22.0f, 22.0f }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    p.rect_filled(r.rect, 4.0f, r.hovered ? pal.widget_hover_fill : pal.widget_fill);
    const Rgba symbol = off ? editors::scale_opacity(pal.text_weak, 0.7f)
                        : project.console.model == ConsoleModel::Clean ? k_switch_green
                                                                       : console_model_colour(project.console.model);
    editors::paint_power_symbol(p, r.rect.shrink(3.0f), symbol);
    editors::attach_tooltip(r, editors::tr(off ? "Console colors off: click to hear them again"
                                               : "Console colors on: click to switch them all off, at the same level"));
    if (r.clicked)
        document.history.edit(notice_text(off ? "Console colors on" : "Console colors off"), std::nullopt,
                              [](Project& p) { p.console_off = !p.console_off; });
    return r;
}

void console_title_row(editors::Ui& ui, Document& document) {
    const editors::Response sw = console_colors_switch(ui, document);
    ImGui::SameLine();
    const ImVec2 size = ui.fonts().text_size(editors::tr("Console color"), { editors::semibold_family, 15.0f });
    // Centres the title on the switch: text 18 high beside the switch's 22 starts 2 below its top.
    // SameLine has already set the x, which is kept.
    ImGui::SetCursorScreenPos({ ImGui::GetCursorScreenPos().x, sw.rect.center().y - size.y / 2 });
    editors::label(ui, editors::tr("Console color"), { editors::semibold_family, 15.0f }, editors::ui_palette(ui).text);
}

ImGuiID console_harmonics_key(ConsoleModel model, float amount) noexcept {
    // 47 / 5 = 9.4 goes to step 9, 47.5 and 50 to step 10, 52.5 to step 11. Both elements are
    // long, so the array has no padding and the hash sees only their values.
    const std::array<long, 2> pair{ static_cast<long>(model), std::lround(amount / 5.0f) };
    return ImHashData(pair.data(), sizeof pair, ImHashStr("console-harmonics"));
}

std::array<float, 5> console_harmonics(editors::Ui& ui, ConsoleModel model, float amount,
                                       const HarmonicsMeasure& measure) {
    const ImGuiID key = console_harmonics_key(model, amount);
    if (const auto* kept = ui.find_memory<std::array<float, 5>>(key))
        return *kept;
    // Measures at the exact amount, not at the middle of the step: if 48 comes first, 50 and 52
    // then show the levels of 48. From 0 to 100 there are 21 steps, which bounds the measurements
    // a drag can cause.
    const std::array<float, 5> levels = measure(static_cast<std::uint64_t>(model), amount, k_tone_db);
    ui.store_memory(key, levels);
    return levels;
}

void console_model_cards(editors::Ui& ui, ConsoleModel model, float amount, Document& document) {
    const editors::Palette pal = editors::ui_palette(ui);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, ImGui::GetStyle().ItemSpacing.y));
    bool first = true;
    for (const ConsoleModel card_model : k_console_display_order) {
        if (!first)
            ImGui::SameLine();
        first = false;
        ImGui::PushID(static_cast<int>(card_model));
        editors::Response r = ui.allocate(k_card, editors::Sense::Click);
        const Rect card = r.rect;
        const bool chosen = card_model == model;
        const Rgba colour = console_model_colour(card_model);
        editors::Painter p = ui.painter();
        // The paint order matters from here: fill, colour stripe, outline, then texts and bars on
        // top. For a chosen British Warm the fill is (41, 28, 11) with alpha 46, which is 0.18 of
        // 255 as well.
        p.rect_filled(card, k_card_radius,
                      chosen ? scale_rgb(colour, 0.18f, 46) : r.hovered ? pal.widget_hover_fill : pal.widget_fill);
        p.rect({ card.min, { card.max.x, card.min.y + 4.0f } }, k_card_radius, editors::Corners::top, colour, {});
        if (chosen)
            p.rect_stroke(card, k_card_radius, { 2.0f, colour });
        const Rgba text = chosen ? pal.text : editors::scale_opacity(pal.text, 0.85f);
        paint_card_texts(ui, p, card, card_model, text, pal);
        paint_harmonic_bars(ui, p, card, card_model, amount, pal);
        const ConsoleModelInfo& info = console_model_info(card_model);
        if (!info.inspiration.empty())
            editors::attach_tooltip(
                r, notice_text("{inspiration}. Bars: its harmonics, 2nd to 6th (even ones brighter), on a tone at "
                               "-12 dBFS",
                               { { "inspiration", std::string(editors::tr(info.inspiration)) } }));
        // A click on the chosen card would add an undo step that changes nothing.
        if (r.clicked && !chosen)
            set_project_model(document, card_model);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

AmountSliderChange console_amount_slider(editors::Ui& ui, const char* id, float amount) {
    ImGui::AlignTextToFramePadding();
    editors::label(ui, editors::tr("Amount"), ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text);
    ImGui::SameLine();
    AmountSliderChange out;
    out.value = amount;
    out.changed = value_slider(id, out.value, 0.0f, 100.0f, "%.0f %%", ImGui::CalcItemWidth());
    out.value = std::clamp(out.value, 0.0f, 100.0f);
    // A drag folds into one step; its release, or a change that came
    // without one (typed, from the keys), ends it.
    out.ended = ImGui::IsItemDeactivated() || (out.changed && !ImGui::IsItemActive());
    return out;
}

void console_amount_row(editors::Ui& ui, float amount, Document& document) {
    const AmountSliderChange change = console_amount_slider(ui, "##console-amount", amount);
    panel::last_item_tooltip(editors::tr("50 %: the console run hot, as on records. Lower: gentler, down to nothing. "
                                         "Higher: its character exaggerated. Always at the same loudness"));
    // The edit comes before the closing below, so a change that arrives in the same frame as the
    // end of the drag still joins its step. Dragging from 50 to 60 over twenty frames is thus one
    // undo step.
    if (change.changed)
        document.history.edit(notice_text("Console amount"), "console-amount",
                              [&](Project& p) { p.console.amount = change.value; });
    if (change.ended)
        document.history.merge_open = false;
}

void console_settings_section(editors::Ui& ui, bool enabled, Document& document, float amount) {
    // Lasts until the function returns, so it covers both the amount row and the check box.
    const editors::DisabledScope disabled(ui, !enabled);
    console_amount_row(ui, amount, document);
    // The check box flips this local copy; the project changes only through the edit.
    bool noise = document.project().console_noise;
    if (editors::check_box(panel::t("Hiss and crosstalk").c_str(), &noise))
        document.history.edit(notice_text("Console hiss"), std::nullopt,
                              [&](Project& p) { p.console_noise = noise; });
    panel::last_item_tooltip(editors::tr("Each channel's hiss, and the sides of the buses leaking a little into each other"));
}

void console_panel(editors::Ui& ui, Document& document) {
    // A copy, because the switch and the cards may edit the project halfway through the panel: the
    // rest of this frame still draws the old model and amount, the next frame the new ones.
    const Console console = document.project().console;
    const editors::Palette pal = editors::ui_palette(ui);
    const float left = ImGui::GetCursorScreenPos().x;
    const float right = left + k_console_panel_width;
    ImGui::BeginGroup();
    // Wrap positions count from the window's left edge while the right edge here is a screen
    // position, so the window's x is taken off.
    ImGui::PushTextWrapPos(right - ImGui::GetWindowPos().x);
    // Holds the group open to the full 560, since the row of cards alone is narrower.
    ImGui::Dummy({ k_console_panel_width, 0.0f });
    console_title_row(ui, document);
    ImGui::Dummy({ 0.0f, 2.0f });
    dialog_wrapped_text(ui,
                        editors::tr("The character of an analog console on every track (its preamp), the buses and "
                                    "the master (their summing). A track can have its own."),
                        k_note_font, pal.text_weak);
    ImGui::Dummy({ 0.0f, 6.0f });
    console_model_cards(ui, console.model, console.amount, document);
    ImGui::Dummy({ 0.0f, 8.0f });
    console_settings_section(ui, console.model != ConsoleModel::Clean, document, console.amount);
    ImGui::Separator();
    gain_staging_section(ui, document, ImHashStr("console-gain-staging"), pal.text_weak, right);
    dialog_wrapped_text(ui,
                        editors::tr("A console's character depends on the level it gets. Sets each audio track's "
                                    "input gain so it plays around -18 dBFS (the selected tracks, or all of them)."),
                        k_note_font, pal.text_weak);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
}

void console_panel_popup(editors::Ui& ui, Document& document) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({ start.x + k_console_popup_margin, start.y + k_console_popup_margin });
    ImGui::BeginGroup();
    console_panel(ui, document);
    ImGui::EndGroup();
    // The bottom right corner of the group just ended. With the start at x = 100 the panel ends at
    // 670, and the width claimed below is 570 + 10 = 580: the panel and both margins.
    const ImVec2 end = ImGui::GetItemRectMax();
    // Back to the start, so that the empty item spans the whole frame and the popup makes room for
    // the margins too.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({ end.x - start.x + k_console_popup_margin, end.y - start.y + k_console_popup_margin });
}

} // namespace orvella::ui
