// The lower part of the audio page: the channel meters and the system check.
#include "orvella/ui/windows/preferences/audio_page.hpp"

#include "dialogs/dialog_controls.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::ui {

namespace {

using editors::Rgba;
using editors::tr;

// The row's layout is fixed: the label is centred in its cell, and the bar's width here is also
// the full scale that channel_meter_row multiplies the fill by.
constexpr editors::Vec2 k_label_cell{ 48.0f, 14.0f };
constexpr editors::Vec2 k_bar_size{ 260.0f, 10.0f };
constexpr float k_bar_radius = 2.0f;
constexpr float k_fix_indent = 18.0f;
constexpr float k_fix_margin = 6.0f;
using preferences_layout::k_strong_font;

// Unknown leaves the switch and gets the grey below it, as would a value outside the listed ones.
Rgba status_colour(CheckStatus status) noexcept {
    switch (status) {
    case CheckStatus::Ok: return k_status_green;
    case CheckStatus::Warning: return k_status_amber;
    case CheckStatus::Error: return k_status_red;
    case CheckStatus::Unknown: break;
    }
    return k_status_grey;
}

// Brings one level per channel up to date: a louder peak shows at once, a quieter one lets the
// level fall by `decay`. With a level of -10 dB, a decay of 2 and a peak of 0.1 (-20 dB), the
// result is -12 dB. Null cells empty the list, and channels that are new start at the floor.
void follow_cells(std::vector<float>& levels, const PeakCells* cells, float decay) {
    const std::size_t count = cells ? cells->size() : 0;
    levels.resize(count, k_meter_floor_db);
    for (std::size_t i = 0; i < count; ++i) {
        const float peak = cells->take(i);
        // The logarithm is taken of positive peaks alone; zero, negative and NaN peaks fail the
        // comparison and read as the floor. As `fresh` is never under the floor, the falling level
        // stops there too.
        const float fresh = peak > 0.0f ? std::max(20.0f * std::log10(peak), k_meter_floor_db) : k_meter_floor_db;
        const float fallen = levels[i] - decay;
        // A NaN left in the stored level gives way to the fresh reading instead of being carried
        // from frame to frame.
        levels[i] = std::isnan(fallen) ? fresh : std::max(fresh, fallen);
    }
}

/** The fix in a box of its own, then "Copy". */
void fix_line(editors::Ui& ui, const std::string& fix, std::size_t index) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontId mono = ui.style().font(editors::TextStyle::Monospace);
    ImGui::Dummy({ k_fix_indent, 0.0f });
    editors::same_line(0.0f);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // The text is laid out first, set in by the margin, because the box's size is known only once
    // the group has ended.
    ImGui::SetCursorScreenPos({ top.x + k_fix_margin, top.y + k_fix_margin });
    ImGui::BeginGroup();
    std::size_t start = 0;
    // The `<=` lets an empty fix still give one blank line. For "a\nb" the pieces end at 1 and 3,
    // and `start` becomes 4, past the size of 3, which ends the loop.
    while (start <= fix.size()) {
        const std::size_t end = std::min(fix.find('\n', start), fix.size());
        editors::label(ui, std::string_view(fix).substr(start, end - start), mono, palette.text);
        start = end + 1;
    }
    ImGui::EndGroup();
    const ImVec2 bottom = ImGui::GetItemRectMax();
    const editors::Rect box{ { top.x, top.y }, { bottom.x + k_fix_margin, bottom.y + k_fix_margin } };
    // Painted after the text it surrounds, so the fill has to be transparent or it would cover the
    // lines.
    ui.painter().rect(box, static_cast<float>(palette.corner_radius), editors::transparent,
                      editors::Stroke{ 1.0f, palette.line });
    // An empty item as tall as the box stands at its right edge, so "Copy" lands beside the box
    // and the next check starts below it.
    ImGui::SetCursorScreenPos({ box.max.x, top.y });
    ImGui::Dummy({ 0.0f, box.height() });
    editors::same_line(8.0f);
    // Several fixes can show a "Copy" button at once; the check's index keeps their ids apart.
    ImGui::PushID(static_cast<int>(index));
    if (dialog_button_fill(ui, tr("Copy"), std::nullopt).clicked)
        ImGui::SetClipboardText(fix.c_str());
    ImGui::PopID();
}

} // namespace

std::string meter_value_text(float level_db) {
    if (level_db <= k_meter_floor_db)
        return "  -\xE2\x88\x9E dB";
    char text[32];
    // Padding to five characters keeps the monospaced figures in place: -6 gives " -6.0 dB" before
    // shown_decimals has its turn.
    std::snprintf(text, sizeof text, "%5.1f dB", static_cast<double>(level_db));
    return editors::shown_decimals(text);
}

// The limits belong to the quieter colour: exactly -3 dB is amber and exactly -12 dB is green.
Rgba meter_colour(float level_db) noexcept {
    if (level_db > -3.0f)
        return k_status_red;
    if (level_db > -12.0f)
        return k_status_amber;
    return k_status_green;
}

// Linear in decibels: the floor gives 0, halfway up to 0 dB gives 0.5, and levels above 0 dB stay
// at a full bar.
float meter_fill(float level_db) noexcept { return std::clamp((level_db - k_meter_floor_db) / -k_meter_floor_db, 0.0f, 1.0f); }

void update_channel_meters(AudioPanelState& state, const AudioHost& host, std::chrono::steady_clock::time_point now) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - state.last_frame).count();
    // The fall follows the time passed and not the number of frames, so the meters drop at the
    // same speed at any frame rate. A clock that has not moved forward gives no fall.
    const float decay =
        elapsed > 0 ? k_meter_fall_db_per_second * static_cast<float>(static_cast<double>(elapsed) * 1e-9) : 0.0f;
    state.last_frame = now;
    // No stream: the last stream's cells are no longer written.
    const bool running = host.stream().has_value();
    // These shared pointers hold the cells until both follow_cells calls are done; without a
    // stream they are null, which clears both lists of levels.
    const std::shared_ptr<const PeakCells> inputs = running ? host.input_meters() : nullptr;
    const std::shared_ptr<const PeakCells> outputs = running ? host.output_meters() : nullptr;
    follow_cells(state.input_levels, inputs.get(), decay);
    follow_cells(state.output_levels, outputs.get(), decay);
}

void channel_meter_row(editors::Ui& ui, std::string_view label, float level_db) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::Response cell = ui.allocate(k_label_cell, editors::Sense::Hover);
    editors::Painter painter = ui.painter();
    painter.text(cell.rect.center(), editors::Anchor{ editors::Align::Center, editors::Align::Center }, label,
                 ui.style().font(editors::TextStyle::Small), palette.text);
    editors::same_line(8.0f);
    const editors::Response bar = ui.allocate(k_bar_size, editors::Sense::Hover);
    painter.rect_filled(bar.rect, k_bar_radius, palette.well);
    if (const float fill = meter_fill(level_db); fill > 0.0f) {
        const editors::Rect lit{ bar.rect.min, { bar.rect.min.x + fill * k_bar_size.x, bar.rect.max.y } };
        painter.rect_filled(lit, k_bar_radius, meter_colour(level_db));
    }
    editors::same_line(8.0f);
    editors::label(ui, meter_value_text(level_db), ui.style().font(editors::TextStyle::Monospace), palette.text);
}

// The results are kept in the state, so the host is asked when there are none yet or on a click,
// not on each frame. The frame that makes the first run does not draw the button.
void system_checks_body(editors::Ui& ui, AudioPanelState& state, AudioHost& host) {
    if (!state.checks)
        state.checks = host.system_checks();
    else if (dialog_button_fill(ui, tr("Run again"), std::nullopt).clicked)
        state.checks = host.system_checks();
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontId body = ui.style().font(editors::TextStyle::Body);
    if (state.checks->empty()) {
        editors::label(ui, tr("No checks for this platform yet."), body, palette.text_weak);
        return;
    }
    ImGui::PushID("checks");
    for (std::size_t i = 0; i < state.checks->size(); ++i) {
        const SystemCheck& check = (*state.checks)[i];
        editors::label(ui, "\xE2\x97\x8F", body, status_colour(check.status));
        editors::same_line(6.0f);
        editors::label(ui, check.name, k_strong_font, palette.text);
        editors::same_line(8.0f);
        editors::label(ui, check.detail, body, palette.text);
        // A fix is shown for Unknown as well as for warnings and errors; with status Ok it stays
        // hidden even if the check carries one.
        if (check.fix && check.status != CheckStatus::Ok)
            fix_line(ui, *check.fix, i);
    }
    ImGui::PopID();
}

} // namespace orvella::ui
