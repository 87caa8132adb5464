/*
 * Turns a playhead position in frames into text and draws it in a well, with a popup that chooses
 * the formats. The position is divided by the sample rate to get seconds for the bar and clock
 * texts, while timecode and samples are worked out from the integer position. Drawing keeps no
 * state here: the caller's Counter holds the main format and the optional second one, and the
 * popup writes to both in place. The two are kept different from both sides, by dropping an equal
 * second line and by leaving the main format out of the second list.
 */
#include "transport/position_counter.hpp"

#include "transport/transport_buttons.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {
namespace {

// Finds the last tempo that starts at or before the given second, counts beats on from that
// tempo's own beat, and lets the map split the result. With a tempo of 120 bpm at second 0 and
// beat 0, second 1.5 gives beat 3. The starts and the tempos must match one to one, as one index
// reads both.
std::string bars_text(const TempoMap& map, double seconds) {
    const auto& starts = map.tempo_seconds();
    const auto& points = map.tempos();
    std::size_t index = 0;
    if (!points.empty()) {
        // The search gives the first start later than the position, so the tempo in force is one
        // before it: with starts 0 and 4, second 4 gives index 1. A position before the first
        // start stays at index 0 instead of wrapping below zero.
        const auto after = std::upper_bound(starts.begin(), starts.end(), seconds);
        index = after == starts.begin() ? 0 : static_cast<std::size_t>(after - starts.begin()) - 1;
    }
    double beat = 0.0;
    if (!points.empty()) {
        const TempoPoint& point = points[index];
        beat = (seconds - starts[index]) * point.bpm / 60.0 + point.beat;
    }
    const MusicalPosition at = map.beat_to_position(beat);
    return fmt::format("{:>3}.{}.{:03}", at.bar, at.beat, at.tick);
}

// Minutes run on without hours: 3725 seconds are 62 whole minutes and a rest of 5, formatted as
// "62:05.000".
std::string time_text(double seconds) {
    const double minutes = std::floor(seconds / 60.0);
    std::uint64_t whole = 0;
    // Converting a double that does not fit the integer is undefined, so such values stop at the
    // maximum. As a double that maximum rounds up to the first value that no longer fits, hence
    // "greater or equal".
    if (minutes >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
        whole = std::numeric_limits<std::uint64_t>::max();
    } else if (minutes > 0.0) {
        whole = static_cast<std::uint64_t>(minutes);
    }
    double rest = std::fmod(seconds, 60.0);
    // fmod keeps the sign of its first argument, so a negative time would print a minus; it shows
    // as zero instead.
    if (rest < 0.0) {
        rest = 0.0;
    }
    return editors::shown_decimals(fmt::format("{:02}:{:06.3f}", whole, rest));
}

} // namespace

std::string counter_text(const TimeFormat& format, const Project& project, std::uint64_t position) {
    // A rate of 0 counts as 1, which keeps both the division here and the integer one in the
    // timecode case defined.
    const std::uint32_t rate = project.sample_rate == 0 ? 1 : project.sample_rate;
    const double seconds = static_cast<double>(position) / rate;
    switch (format.kind) {
    case TimeFormat::Kind::Bars:
        return bars_text(project.tempo, seconds);
    case TimeFormat::Kind::Timecode:
        if (format.fps != 0) {
            // Integer division rounds down, so a frame number appears only once that frame has
            // begun. Position 3132000 at 48000 Hz and 24 fps gives n = 1566, which is 65 seconds
            // and frame 6: "00:01:05:06".
            const std::uint64_t n = position * format.fps / rate;
            const std::uint64_t whole_seconds = n / format.fps;
            return fmt::format("{:02}:{:02}:{:02}:{:02}", whole_seconds / 3600, whole_seconds / 60 % 60,
                               whole_seconds % 60, n % format.fps);
        }
        // An edited preferences file can hold a rate of 0: shown as time.
        return time_text(seconds);
    case TimeFormat::Kind::Samples:
        return std::to_string(position);
    case TimeFormat::Kind::Time:
        break;
    }
    return time_text(seconds);
}

std::string time_format_name(const TimeFormat& format) {
    switch (format.kind) {
    case TimeFormat::Kind::Bars:
        return std::string(editors::tr("Bars and beats"));
    case TimeFormat::Kind::Time:
        return std::string(editors::tr("Minutes and seconds"));
    case TimeFormat::Kind::Timecode:
        return editors::fill_placeholders(editors::tr("Timecode, {fps} fps"), { { "fps", std::to_string(format.fps) } });
    case TimeFormat::Kind::Samples:
        break;
    }
    return std::string(editors::tr("Samples"));
}

void choose_main_format(TimeFormat& main, std::optional<TimeFormat>& second, const TimeFormat& format) {
    main = format;
    // An empty second line compares unequal to any format, so only a line that shows the new main
    // format is removed.
    if (second == main) {
        second.reset();
    }
}

void counter_format_menu(editors::Ui& ui, TimeFormat& main, std::optional<TimeFormat>& second) {
    (void)ui;
    ImGui::TextDisabled("%s", std::string(editors::tr("Main display")).c_str());
    for (const TimeFormat& format : k_counter_formats) {
        // The three timecode rows share a kind, so the frame rate is part of the id. The second
        // list adds 1000 because it repeats the same labels in the same popup.
        ImGui::PushID(static_cast<int>(format.kind) * 100 + static_cast<int>(format.fps));
        if (ImGui::Selectable(time_format_name(format).c_str(), format == main)) {
            choose_main_format(main, second, format);
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
    ImGui::Separator();
    ImGui::TextDisabled("%s", std::string(editors::tr("Second line")).c_str());
    // The toolkit hides what follows "##" but hashes it into the id.
    if (ImGui::Selectable(std::string(editors::tr("None")).append("##second-none").c_str(), !second.has_value())) {
        second.reset();
        ImGui::CloseCurrentPopup();
    }
    for (const TimeFormat& format : k_counter_formats) {
        if (format == main) {
            continue;
        }
        ImGui::PushID(1000 + static_cast<int>(format.kind) * 100 + static_cast<int>(format.fps));
        if (ImGui::Selectable(time_format_name(format).c_str(), second == format)) {
            second = format;
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
}

void position_counter(editors::Ui& ui, float scale, bool playing, bool recording, const Project& project,
                      std::uint64_t playhead, Counter& counter) {
    editors::Response well = ui.allocate({ k_position_counter_width * scale, 40.0f * scale }, editors::Sense::Click);
    editors::Painter painter = ui.painter();
    editors::paint_well(painter, well.rect, ui.dark_mode());
    const float right = well.rect.max.x - 10.0f * scale;
    const float main_y = counter.second ? well.rect.min.y + 15.0f * scale : well.rect.center().y;
    // Recording is tested first, so red wins when both flags are set.
    const editors::Rgba main_colour = recording ? k_transport_red
                                      : playing ? k_transport_green
                                                : transport_text_colour(ui, false);
    const editors::Anchor right_centre{ editors::Align::Max, editors::Align::Center };
    painter.text({ right, main_y }, right_centre, counter_text(counter.main, project, playhead),
                 editors::FontId{ editors::monospace_family, 19.0f * scale }, main_colour);
    if (counter.second) {
        // Light's secondary text read 4.1:1 on its well at this size.
        const editors::FontId font{ editors::monospace_family, 10.5f * scale };
        painter.text({ right, well.rect.max.y - 9.0f * scale }, right_centre,
                     counter_text(*counter.second, project, playhead), font,
                     editors::readable_text_on(transport_text_colour(ui, true),
                                               editors::theme_palette(ui.dark_mode()).well,
                                               font.size));
    }
    editors::attach_tooltip(well, editors::tr("Right-click to choose how the position is shown"));
    const char* const menu_id = "position-counter-menu";
    // The popup is opened once, on the click, but begun in every frame. Both calls need the same
    // id stack level, and EndPopup may run only when BeginPopup returned true.
    if (well.secondary_clicked) {
        ImGui::OpenPopup(menu_id);
    }
    if (ImGui::BeginPopup(menu_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                         ImGuiWindowFlags_NoSavedSettings)) {
        counter_format_menu(ui, counter.main, counter.second);
        ImGui::EndPopup();
    }
}

} // namespace orvella::ui
