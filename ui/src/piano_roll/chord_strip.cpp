// Chord names over time. The sweep walks note starts and ends in time
// order, so a chord held across changes that keep its name stays one box.
#include "piano_roll/chord_strip.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "orvella/ui/piano_roll/music.hpp"

#include <algorithm>
#include <array>

namespace orvella::ui {

namespace {

/** A kind's intervals as sorted pitch classes without repeats. */
std::vector<std::uint8_t> pitch_classes(const std::vector<std::uint8_t>& semitones) {
    std::vector<std::uint8_t> out;
    for (const std::uint8_t s : semitones)
        out.push_back(static_cast<std::uint8_t>(s % 12));
    // std::unique drops only neighbours, so the sort has to come first. Intervals 0, 4, 7, 14
    // become 0, 2, 4, 7.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

const std::array<std::vector<std::uint8_t>, k_chord_kind_count>& kind_classes() {
    // Built once, on the first call, and in the order of chord_kinds(), so an index into this
    // table is also an index into that one.
    static const auto table = [] {
        std::array<std::vector<std::uint8_t>, k_chord_kind_count> t;
        for (std::size_t i = 0; i < k_chord_kind_count; ++i)
            t[i] = pitch_classes(chord_kinds()[i].semitones);
        return t;
    }();
    return table;
}

struct Event {
    std::uint64_t time = 0;
    int delta = 0;
    std::uint8_t key = 0;
};

} // namespace

std::optional<std::string> chord_label(std::span<const std::uint8_t> held) {
    if (held.size() < 3)
        return std::nullopt;
    std::vector<std::uint8_t> classes;
    for (const std::uint8_t k : held)
        classes.push_back(static_cast<std::uint8_t>(k % 12));
    // Taken from the held keys, because the pitch classes no longer tell which key was lowest.
    const std::uint8_t bass = static_cast<std::uint8_t>(*std::min_element(held.begin(), held.end()) % 12);
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    if (classes.size() < 2)
        return std::nullopt;
    std::vector<std::uint8_t> roots{ bass };
    for (const std::uint8_t c : classes)
        if (c != bass)
            roots.push_back(c);
    std::vector<std::uint8_t> intervals(classes.size());
    for (const std::uint8_t root : roots) {
        // Adding 12 keeps the difference from going negative. Keys 64, 67 and 72 have the classes
        // 0, 4, 7 and bass 4: from root 4 the sorted intervals are 0, 3, 8, from root 0 they are
        // 0, 4, 7.
        for (std::size_t i = 0; i < classes.size(); ++i)
            intervals[i] = static_cast<std::uint8_t>((classes[i] + 12 - root) % 12);
        std::sort(intervals.begin(), intervals.end());
        const auto& table = kind_classes();
        // The first kind that matches wins, so the table's order settles kinds with equal classes.
        // Kind 0 is written as the bare root name.
        for (std::size_t kind = 0; kind < table.size(); ++kind) {
            if (table[kind] != intervals)
                continue;
            std::string label(pitch_class_name(root));
            if (kind != 0)
                label += chord_kinds()[kind].label;
            if (root != bass) {
                label += '/';
                label += pitch_class_name(bass);
            }
            return label;
        }
    }
    return std::nullopt;
}

// Between two neighbouring event times the held keys do not change, so one label per gap is
// enough. Times are not cut to [from, to), so a segment may reach beyond it.
std::vector<ChordSegment> chord_segments(std::span<const Note> notes, std::uint64_t from, std::uint64_t to,
                                         std::uint64_t shortest) {
    std::vector<Event> events;
    for (const Note& n : notes) {
        const std::uint64_t end = n.start + n.length;
        // Keys past 127 would index outside count.
        if (n.muted || n.start >= to || end <= from || n.key > 127)
            continue;
        events.push_back({ n.start, +1, n.key });
        events.push_back({ end, -1, n.key });
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.time != b.time ? a.time < b.time : a.delta < b.delta;
    });
    // A counter rather than a flag per key: two notes on one key can overlap, and the first end
    // must not release the other.
    std::array<int, 128> count{};
    std::vector<ChordSegment> segments;
    std::vector<std::uint8_t> held;
    for (std::size_t i = 0; i < events.size();) {
        const std::uint64_t time = events[i].time;
        // All events of one time are applied before the keys are read, so a note that ends where
        // the next begins is not held together with it.
        for (; i < events.size() && events[i].time == time; ++i)
            count[events[i].key] += events[i].delta;
        // After the last event each start has met its end and nothing is held.
        if (i == events.size())
            break;
        const std::uint64_t next = events[i].time;
        held.clear();
        for (std::size_t k = 0; k < count.size(); ++k)
            if (count[k] > 0)
                held.push_back(static_cast<std::uint8_t>(k));
        std::optional<std::string> label = chord_label(held);
        if (!label)
            continue;
        // Only a run without a gap is extended. Keys 60, 64 and 67 from 0 to 960, joined by 72
        // from 480 on, keep bass and pitch classes, so a name found for them gives one segment
        // from 0 to 960.
        if (!segments.empty() && segments.back().label == *label && segments.back().end == time)
            segments.back().end = next;
        else
            segments.push_back({ time, next, std::move(*label) });
    }
    // Done after the joining, so that short steps of one long run count together.
    std::erase_if(segments, [&](const ChordSegment& s) { return s.end - s.start < shortest; });
    return segments;
}

void paint_chord_strip(editors::Painter& painter, const editors::Palette& palette, editors::Rect strip,
                       const CanvasMapping& map, std::span<const ChordSegment> segments, editors::Rgba color) {
    painter.rect_filled(strip, 0.0f, editors::mix(palette.well, palette.surface, 0.5f));
    const editors::FontId font{ editors::proportional_family, 10.5f };
    for (const ChordSegment& s : segments) {
        const float xa = map.x_of(static_cast<double>(s.start));
        const float xb = map.x_of(static_cast<double>(s.end));
        if (xb < strip.min.x || xa > strip.max.x || xb - xa < 6.0f)
            continue;
        const editors::Rect box{ { xa, strip.min.y + 2.0f }, { xb, strip.max.y - 2.0f } };
        painter.rect(box, 4.0f, editors::scale_opacity(color, 0.22f), { 1.0f, editors::scale_opacity(color, 0.5f) });
        editors::Painter inside = painter.with_clip_rect(
            { { std::max(xa, strip.min.x), box.min.y }, { std::min(xb, strip.max.x), box.max.y } });
        // The text starts at the visible edge, so the name stays in sight while the box is
        // scrolled partly out on the left.
        inside.text({ std::max(xa, strip.min.x) + 5.0f, box.center().y }, { editors::Align::Min, editors::Align::Center },
                    s.label, font, palette.text);
    }
}

} // namespace orvella::ui
