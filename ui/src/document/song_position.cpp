/*
 * Works out song positions from the project and hands them to the engine, in project frames
 * throughout. The length, text and ruler arithmetic uses its arguments alone. The functions that
 * take a document cope with a missing engine: the playhead then reads 0 and a locate does nothing.
 */
#include "document/song_position.hpp"

#include "orvella/ui/document/document.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvella::ui {

std::uint64_t song_length(const Project& project) noexcept {
    std::uint64_t length = 1;
    for (const auto& t : project.tracks)
        for (const Clip& c : t->clips)
            length = std::max(length, c.end());
    return length;
}

std::string song_time_text(std::uint64_t frames, std::uint32_t rate) {
    // A rate of 0 counts as 1, as everywhere a rate divides.
    const std::uint64_t seconds = frames / std::max<std::uint32_t>(rate, 1);
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::uint64_t ruler_position(float x, float left, float width, std::uint64_t length) noexcept {
    // A ruler without width would divide by zero, so it points at the start.
    if (width <= 0.0f)
        return 0;
    const double t = std::clamp(static_cast<double>(x - left) / static_cast<double>(width), 0.0, 1.0);
    return static_cast<std::uint64_t>(t * static_cast<double>(length));
}

bool drag_is_click(std::uint64_t anchor, std::uint64_t release, std::uint32_t rate) noexcept {
    const std::uint64_t span = anchor > release ? anchor - release : release - anchor;
    // Multiplying avoids a rounded quarter: at 48000 a span of 12000 frames is a click, 12001 is
    // not.
    return span * 4 <= std::max<std::uint32_t>(rate, 1);
}

std::uint64_t song_playhead(const Document& document) {
    if (!document.engine)
        return 0;
    return playhead_at_project_rate(document.engine->transport(), document.project().sample_rate);
}

void locate_song(Document& document, std::uint64_t position, std::uint64_t length) {
    // The engine converts project frames to its stream's itself.
    if (document.engine)
        document.engine->seek(std::min(position, length));
}

void loop_song_passage(Document& document, std::uint64_t lo, std::uint64_t hi, std::uint64_t length) {
    // The loop is stored even without an engine; only the locate needs one.
    document.history.change_without_step([&](Project& p) {
        p.loop_range = SampleRange{ lo, hi };
        p.loop_off = false;
    });
    locate_song(document, lo, length);
}

} // namespace orvella::ui
