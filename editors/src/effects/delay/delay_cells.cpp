#include "effects/delay/delay_parts.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include "effects/kit/note_knob.hpp"
#include "effects/kit/section_kit.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace orvella::editors {
namespace {

constexpr FontId button_font{proportional_family, 11.5f};

// Two toggle buttons side by side, centred in the column as a pair.
float button_pair_width(Ui& ui, std::string_view a, std::string_view b) {
    const auto w = [&](std::string_view t) { return std::max(ui.fonts().text_size(t, button_font).x + 18.0f, 32.0f); };
    return w(a) + w(b) + 4.0f;
}

void centre_next(float x0, float column, float width) {
    ImGui::SetCursorScreenPos({x0 + std::max(0.0f, (column - width) / 2.0f), ImGui::GetCursorScreenPos().y});
}

// A knob whose width depends on its texts: centred by the width it took
// the frame before.
template <class Body>
void centred_knob(Ui& ui, float x0, float column, Body&& body) {
    const ImGuiID key = ui.make_id("delay-knob-width");
    const float* last = ui.find_memory<float>(key);
    centre_next(x0, column, last != nullptr ? *last : column);
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    ui.store_memory(key, ImGui::GetItemRectSize().x);
}

} // namespace

void tap_tempo_button(Ui& ui, bool enabled, ParamAccess& params, std::vector<double>& tap_times) {
    const double now = ImGui::GetTime();
    std::erase_if(tap_times, [now](double t) { return now - t >= 2.0; });
    Response r;
    {
        DisabledScope disabled(ui, !enabled);
        r = toggle_button(ui, tr("Tap"), false);
    }
    attach_tooltip(r, tr("Click in time: the delay takes the interval between the clicks"));
    if (!enabled || !r.clicked) {
        return;
    }
    const std::size_t m = tap_times.size();
    tap_times.push_back(now);
    if (m >= 1) {
        const double ms = (tap_times.back() - tap_times.front()) / static_cast<double>(m) * 1000.0;
        params.edit_widget("time", static_cast<float>(ms), r, no_extra_menu());
        params.edit_done();
    }
}

void delay_sync_tap_row(Ui& ui, ParamAccess& params, bool sync, std::vector<double>& tap_times) {
    ImGui::BeginGroup();
    toggle_param(ui, params, "sync", tr("Sync"), tr("A note value at the project's tempo"));
    same_line(4.0f);
    tap_tempo_button(ui, !sync, params, tap_times);
    ImGui::EndGroup();
}

void delay_pingpong_freeze_row(Ui& ui, ParamAccess& params) {
    ImGui::BeginGroup();
    toggle_param(ui, params, "pingpong", tr("Ping-pong"), tr("The echoes bounce from one side to the other"));
    same_line(4.0f);
    toggle_param(ui, params, "freeze", tr("Freeze"),
                 tr("Holds what is in the delay, repeating for ever; the input is not added"));
    ImGui::EndGroup();
}

void delay_main_column(Ui& ui, std::size_t index, ParamAccess& params, bool sync, Rgba accent,
                       std::vector<double>& tap_times) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4.0f));
    const float x0 = ImGui::GetCursorScreenPos().x;
    const float column = ui.available_width();
    switch (index) {
    case 0:
        centred_knob(ui, x0, column, [&] {
            if (sync) {
                note_knob(ui, params, "note", tr("Time"), accent, std::nullopt, 72.0f);
            } else {
                param_knob(ui, params, "time", tr("Time"), 72.0f, accent);
            }
        });
        add_space(4.0f);
        centre_next(x0, column, button_pair_width(ui, tr("Sync"), tr("Tap")));
        delay_sync_tap_row(ui, params, sync, tap_times);
        break;
    case 1:
        centred_knob(ui, x0, column, [&] { param_knob(ui, params, "feedback", tr("Feedback"), 72.0f, delay_left_colour); });
        add_space(4.0f);
        centre_next(x0, column, button_pair_width(ui, tr("Ping-pong"), tr("Freeze")));
        delay_pingpong_freeze_row(ui, params);
        break;
    default:
        centred_knob(ui, x0, column, [&] { param_knob(ui, params, "mix", tr("Mix"), 72.0f, signal_amber); });
        add_space(28.0f);
        break;
    }
    ImGui::PopStyleVar();
}

void delay_knob_cell(Ui& ui, std::string_view id, std::string_view caption, Rgba color, ParamAccess& params,
                     std::size_t model) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4.0f));
    const bool inert = model == 0 && (id == "drive" || id == "wow");
    {
        DisabledScope disabled(ui, inert);
        centred_knob(ui, ImGui::GetCursorScreenPos().x, ui.available_width(),
                     [&] { param_knob(ui, params, id, tr(caption), 46.0f, color); });
    }
    ImGui::PopStyleVar();
}

} // namespace orvella::editors
