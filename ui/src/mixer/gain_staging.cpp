/*
 * Works out an input trim from each track's measured level and draws the row that applies the
 * trims. A click on the button runs apply_gain_staging, which measures through gain_staging_trims,
 * writes the results in one history edit and returns their number. That number is stored under the
 * caller's result_id, where the next call with the same id finds it and shows it to the left of
 * the button.
 */
#include "mixer/gain_staging.hpp"

#include "orvella/ui/mixer/track_level.hpp"

#include "document/notice_text.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::ui {
namespace {

using detail::notice_text;

constexpr editors::FontId k_count_font{ editors::proportional_family, 10.5f };

bool selected(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

float staging_trim_db(float level_db) noexcept {
    // Rounded in tenths first, then clamped: a level of -23.46 is 5.46 dB short, 54.6 tenths, so
    // 55 and a trim of 5.5. A level of -50 would need 32 and gets 24.
    const double tenths = std::round((k_staging_target_db - static_cast<double>(level_db)) * 10.0);
    return static_cast<float>(std::clamp(tenths / 10.0, -k_staging_trim_limit_db, k_staging_trim_limit_db));
}

std::vector<std::pair<std::uint64_t, float>> gain_staging_trims(const Document& document, const Project& project) {
    const std::vector<std::uint64_t>& chosen = document.selected_tracks;
    std::vector<std::pair<std::uint64_t, float>> trims;
    for (const auto& track : project.tracks) {
        if (!chosen.empty() && !selected(chosen, track->id))
            continue;
        // A track without a level adds no pair, so it keeps the trim it has and is not counted.
        if (const auto level = track_level_db(document, project, track->id))
            trims.emplace_back(track->id, staging_trim_db(*level));
    }
    return trims;
}

std::size_t apply_gain_staging(Document& document) {
    // Measured on a copy: the trims do not change what the clips play.
    const Project project = document.project();
    const auto trims = gain_staging_trims(document, project);
    if (!trims.empty())
        document.history.edit(notice_text("Gain staging"), std::nullopt, [&](Project& p) {
            // The pairs hold ids, not pointers into the measured copy, so each track is looked up
            // again in the project being edited.
            for (const auto& [id, trim] : trims)
                if (Track* track = p.track_mut(id))
                    track->trim_db = trim;
        });
    return trims.size();
}

void gain_staging_section(editors::Ui& ui, Document& document, ImGuiID result_id, editors::Rgba text_colour,
                          float right) {
    ImGui::AlignTextToFramePadding();
    editors::label(ui, editors::tr("Gain staging"), { editors::semibold_family, ImGui::GetFontSize() },
                   editors::ui_palette(ui).text);
    ImGui::SameLine();
    gain_staging_apply(ui, document, result_id, text_colour, right);
}

void gain_staging_apply(editors::Ui& ui, Document& document, ImGuiID result_id, editors::Rgba text_colour,
                        float right) {
    const std::string apply = std::string(editors::tr("Apply"));
    const float button = editors::text_button_width(ui, apply);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float line_top = ImGui::GetCursorScreenPos().y;
    const float line_height = ImGui::GetFrameHeight();
    // Laid out from the right: the button at the row's end, the count to its left.
    if (const std::size_t* count = ui.find_memory<std::size_t>(result_id)) {
        const std::string text = notice_text("{count} track(s) set", { { "count", std::to_string(*count) } });
        const ImVec2 size = ui.fonts().text_size(text, k_count_font);
        // With right at 400, a button of 60, a spacing of 8 and a text of 90, the text starts at
        // 242. In a narrower row the max below keeps it from starting left of the cursor.
        const float left = right - button - spacing - size.x;
        ImGui::SetCursorScreenPos({ std::max(left, ImGui::GetCursorScreenPos().x), line_top + (line_height - size.y) / 2 });
        editors::label(ui, text, k_count_font, text_colour);
        ImGui::SameLine();
    }
    ImGui::SetCursorScreenPos({ std::max(right - button, ImGui::GetCursorScreenPos().x), line_top });
    // The count was drawn before this click is known, so a new count shows from the next call on.
    if (editors::accent_button(ui, true, apply).clicked)
        ui.store_memory(result_id, apply_gain_staging(document));
}

} // namespace orvella::ui
