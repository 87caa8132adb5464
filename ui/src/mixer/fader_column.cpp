#include "mixer/fader_column.hpp"

#include "mixer/channel_strip_button.hpp"
#include "mixer/strip_controls.hpp"
#include "mixer/strip_counts.hpp"
#include "mixer/switch_blocks.hpp"
#include "mixer/strip_layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

constexpr float k_counter_width = 42.0f;
constexpr float k_row_gap = 3.0f;
// The compact button and the two counters, and their gap to the switch block.
constexpr float k_upper_height = 18.0f * 3.0f + k_row_gap * 2.0f;
constexpr float k_upper_gap = 6.0f;

ImGuiID switches_key(std::uint64_t track) { return ImHashData(&track, sizeof track, ImHashStr("switches-height")); }

using strip_layout::on_32nd;

// The column beside the meter: the compact button and the counters above,
// the switch block at the bottom, whose measured height is remembered.
void switches_column(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                     const Track& track, float height, std::span<const editors::Rgba> grounds) {
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // A group of its own: placed beside the meter, the column's line is as
    // tall as the fader, and a part placed lower on that line would claim
    // that whole height again below its own top, pushing the read-out down
    // by as much, and the layout, which sizes the fader from the strips'
    // height, would never settle.
    ImGui::BeginGroup();
    const float block = switches_height(ui, track);
    // The fader is never shorter than the column (switches_column_height):
    // its upper part ends 6 points above the switch block.
    const float block_top = top.y + std::max(0.0f, height - block);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, k_row_gap });

    const float upper_top = std::max(top.y, block_top - k_upper_gap - k_upper_height);
    ImGui::SetCursorScreenPos({ top.x, upper_top });
    ImGui::BeginGroup();
    const ChainOwner owner = ChainOwner::track(track.id);
    channel_strip_compact_button(view, ui, document, owner, k_counter_width, 18.0f);
    strip_counts_row(view, ui, document, project, owner, StripListKind::Effects,
                     strip_effect_count(project, owner, false), k_counter_width);
    strip_counts_row(view, ui, document, project, owner, StripListKind::Sends, track.sends.size(), k_counter_width);
    ImGui::EndGroup();

    ImGui::SetCursorScreenPos({ top.x, block_top });
    ImGui::BeginGroup();
    fader_column_switches(ui, document, track, grounds);
    ImGui::EndGroup();
    const float measured = ImGui::GetItemRectSize().y;
    ImGui::PopStyleVar();
    if (std::abs(measured - block) > 0.5f) {
        ui.store_memory(switches_key(track.id), measured);
        ui.request_repaint();
    }
    // The column takes its whole width and the fader's height.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy({ k_switches_column_width, height });
    ImGui::EndGroup();
}

} // namespace

float initial_switches_height(const Track& track) noexcept { return track.kind == TrackKind::Bus ? 42.0f : 63.0f; }

float switches_height(const editors::Ui& ui, const Track& track) {
    const float* kept = ui.find_memory<float>(switches_key(track.id));
    return kept != nullptr ? *kept : initial_switches_height(track);
}

float switches_column_height(const editors::Ui& ui, const Project& project) {
    float tallest = 0.0f;
    for (const auto& track : project.tracks)
        if (track->kind != TrackKind::Vca)
            tallest = std::max(tallest, k_upper_height + k_upper_gap + switches_height(ui, *track));
    return tallest;
}

void strip_fader_column(PaneState& view, editors::Ui& ui, Document& document,
                        const Project& project, const Track& track, float effective_db,
                        float fader_height, bool vca, editors::StereoMeter& meter,
                        float available_height, std::span<const editors::Rgba> scale_grounds) {
    ImGui::PushID("fader column");
    ImGui::BeginGroup();
    strip_gain_fader(ui, document, track, true, effective_db, fader_height, scale_grounds);
    ImGui::SameLine();
    if (!vca) {
        editors::peak_meter(ui, meter, fader_height);
        if (!view.tall) {
            ImGui::SameLine();
            switches_column(view, ui, document, project, track, fader_height, scale_grounds);
        }
    } else {
        // No audio, no meter: the switches centred in the height beside the fader.
        ImGui::BeginGroup();
        const float left = std::min(fader_height, available_height);
        ImGui::Dummy({ 0.0f, on_32nd(std::max(0.0f, (left - 24.0f) / 2.0f)) });
        fader_column_switches_wrapped(ui, document, track, editors::Align::Center);
        ImGui::EndGroup();
    }
    ImGui::EndGroup();
    ImGui::PopID();
}

} // namespace orvella::ui
