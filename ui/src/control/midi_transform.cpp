// The note transform of the song tools: quantize with strength and swing,
// transpose, velocity, humanize and length, over the notes of MIDI clips in
// one undo step. The random source restarts from its seed on every call, so
// the same call on the same project always gives the same notes.
#include "orvella/core/midi_edits.hpp"
#include "orvella/core/numeric.hpp"
#include "control/clip_tools.hpp"
#include "orvella/ui/control/song_tools.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

/** The shortest length the transform gives a note: a sixty-fourth of a
    quarter note. */
constexpr double k_shortest_beats = 0.015625;

std::optional<double> number_member(const json& object, std::string_view key) {
    const json* value = member_arg(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

/** Semitones written as an integer: 12.0 or 1e1 count as 0, as does an
    unsigned value beyond the signed range. */
std::int64_t transpose_of(const json* value) {
    if (!value)
        return 0;
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(n)
                   : 0;
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return 0;
}

struct TransformOptions {
    std::optional<double> grid{}; ///< quantize, only when above 0
    double strength = 1.0;
    double swing = 0.0;
    std::int64_t transpose = 0;
    std::optional<double> velocity_scale{};
    std::optional<double> velocity_add{};
    std::optional<double> velocity_set{};
    std::optional<double> humanize_velocity{};
    std::optional<double> humanize_timing_ms{};
    std::optional<double> length_set{};
    std::optional<double> length_scale{};

    static TransformOptions read(const json& args) {
        TransformOptions o;
        if (const auto grid = number_member(args, "quantize"); grid && *grid > 0.0)
            o.grid = grid;
        o.strength = std::clamp(number_member(args, "strength").value_or(1.0), 0.0, 1.0);
        o.swing = std::clamp(number_member(args, "swing").value_or(0.0), 0.0, 1.0);
        o.transpose = transpose_of(member_arg(args, "transpose"));
        static const json none = json::object();
        const json* velocity = member_arg(args, "velocity");
        const json* humanize = member_arg(args, "humanize");
        const json* length = member_arg(args, "length");
        o.velocity_scale = number_member(velocity ? *velocity : none, "scale");
        o.velocity_add = number_member(velocity ? *velocity : none, "add");
        o.velocity_set = number_member(velocity ? *velocity : none, "set");
        o.humanize_velocity = number_member(humanize ? *humanize : none, "velocity");
        o.humanize_timing_ms = number_member(humanize ? *humanize : none, "timing_ms");
        o.length_set = number_member(length ? *length : none, "set");
        o.length_scale = number_member(length ? *length : none, "scale");
        return o;
    }
};

/** What the conversions between beats and places use: one copy of the map
    for the whole call. */
struct Clock {
    const TempoMap& tempo;
    std::uint32_t rate;

    double beat_of(std::uint64_t place) const { return tempo.sample_to_beat(place, rate); }
    std::uint64_t place_of(double beat) const { return tempo.beat_to_sample(rate, beat); }
};

std::uint8_t velocity_of(double v) {
    const double r = round_half_away(v);
    if (!(r >= 1.0))
        return 1;
    return r >= 127.0 ? std::uint8_t{ 127 } : static_cast<std::uint8_t>(r);
}

std::uint8_t transposed(std::uint8_t key, std::int64_t semitones) {
    // Past two octaves of the key range every shift ends at the same edge.
    const std::int64_t shift = std::clamp<std::int64_t>(semitones, -256, 256);
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(key + shift, 0, 127));
}

/** The off-beats of the grid move later; parity counts from the clip's own
    start beat, so a clip that begins off the grid swings its own eighths. */
void swing_notes(NoteList& notes, std::uint64_t origin, double clip_beat, const TransformOptions& o,
                 const Clock& clock) {
    const double grid = *o.grid;
    for (Note& note : notes) {
        const double beat = clock.beat_of(saturating_add(origin, note.start));
        const std::int64_t k = saturate_i64(round_half_away((beat - clip_beat) / grid));
        if (k <= 0 || k % 2 == 0)
            continue;
        note.start = saturating_sub(clock.place_of(beat + grid * o.swing * 0.5), origin);
    }
}

void relength(Note& note, std::uint64_t origin, const TransformOptions& o, const Clock& clock) {
    const std::uint64_t place = saturating_add(origin, note.start);
    const double s = clock.beat_of(place);
    const double e = clock.beat_of(saturating_add(place, note.length));
    const double beats = o.length_set ? *o.length_set : (e - s) * *o.length_scale;
    const std::uint64_t end =
        clock.place_of(s + (beats >= k_shortest_beats ? beats : k_shortest_beats));
    note.length = end > place ? end - place : 1;
}

void transform_clip(Clip& clip, const TransformOptions& o, const Clock& clock, NoteRandom& random,
                    std::uint64_t& counted) {
    NoteList& notes = notes_make_mut(*clip.notes);
    const std::uint64_t origin = saturating_sub(clip.start, clip.offset);
    if (o.grid) {
        quantize_positions(notes, origin, SnapGrid::every(*o.grid), clock.tempo, clock.rate,
                           o.strength);
        if (o.swing > 0.0)
            swing_notes(notes, origin, clock.beat_of(clip.start), o, clock);
    }
    const double rate = static_cast<double>(clock.rate);
    for (Note& note : notes) {
        note.key = transposed(note.key, o.transpose);
        double v = static_cast<double>(note.velocity);
        if (o.velocity_scale)
            v = v * *o.velocity_scale;
        if (o.velocity_add)
            v = v + *o.velocity_add;
        if (o.velocity_set)
            v = *o.velocity_set;
        if (o.humanize_velocity)
            v = v + (2.0 * random.next() - 1.0) * *o.humanize_velocity;
        note.velocity = velocity_of(v);
        if (o.humanize_timing_ms) {
            const double spread = 2.0 * random.next() - 1.0;
            note.start = saturating_offset(
                note.start, saturate_i64(spread * rate * *o.humanize_timing_ms / 1000.0));
        }
        if (o.length_set || o.length_scale)
            relength(note, origin, o, clock);
        ++counted;
    }
    if (notes.size() >= 2)
        std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
            return a.start != b.start ? a.start < b.start : a.key < b.key;
        });
}

} // namespace

double NoteRandom::next() noexcept {
    std::uint32_t x = state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state_ = x;
    return static_cast<double>(x) / 4294967295.0;
}

ToolResult<json> transform_midi_tool(Document& document, const json& args) {
    auto ids = clips_arg(args);
    if (!ids)
        return fail(std::move(ids.error()));
    const Project& project = document.project();
    for (const std::uint64_t id : *ids) {
        const Clip* clip = project.clip(id);
        if (clip == nullptr)
            return fail("no clip " + std::to_string(id));
        if (!clip->is_midi())
            return fail("clip " + std::to_string(id) + " is audio, not MIDI");
    }
    const TransformOptions options = TransformOptions::read(args);
    const TempoMap tempo = project.tempo;
    const Clock clock{ tempo, project.sample_rate };
    std::uint64_t counted = 0;
    document.history.edit("Transform notes", std::nullopt, [&](Project& p) {
        NoteRandom random;
        for (const std::uint64_t id : *ids)
            transform_clip(*p.clip_mut(id), options, clock, random, counted);
    });
    json answer = json::object();
    answer["notes_changed"] = counted;
    return answer;
}

} // namespace orvella::ui
