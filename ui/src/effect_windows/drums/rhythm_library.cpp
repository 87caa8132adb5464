/*
 * Turns rhythms written as text, one character per step, into drum notes and a list of bar
 * variations, and writes them over a pattern. write_rhythm works out how many bars the grid needs,
 * and rhythm_notes plans each bar in a four-bar cycle and expands its characters into timed hits.
 * The notes come out counted from zero; write_rhythm then shifts them to the grid's start, drops
 * those that fit no step and commits the rest. Rhythms are identified by their index in RHYTHMS.
 */
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"

#include "orvella/editors/text/translation.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace orvella::ui::drums {

namespace {

/** Which bar of which part a planned bar plays. */
enum class PartKind : std::uint8_t { Groove = 0, Variation = 1, Fill = 2 };
// `bar` counts inside the part, not inside the pattern.
struct Planned {
    PartKind part = PartKind::Groove;
    std::uint64_t bar = 0;
};

// A line with an empty voice ends a part, so an empty first line means the part has no lines at
// all.
bool has_lines(const RhythmPart& part) noexcept { return !part.front().voice.empty(); }

const RhythmPart& part_of(const Rhythm& rhythm, PartKind kind) noexcept {
    switch (kind) {
    case PartKind::Groove: return rhythm.groove;
    case PartKind::Variation: return rhythm.variation;
    case PartKind::Fill: break;
    }
    return rhythm.fill;
}

// Each group of four bars plays groove, groove, variation, fill. A missing variation is replaced
// by the groove's first bar. A missing fill is replaced by the variation's last planned bar, or
// else the groove's. A two-bar groove on its own therefore plays its bars 0, 1, 0, 1.
Planned plan(const Rhythm& rhythm, std::uint64_t bar) noexcept {
    const std::uint64_t g = part_bars(rhythm.groove);
    const std::uint64_t v = part_bars(rhythm.variation);
    const bool variation = has_lines(rhythm.variation);
    switch (bar % 4) {
    case 0: return { PartKind::Groove, 0 };
    case 1: return { PartKind::Groove, g >= 2 ? 1u : 0u };
    case 2: return variation ? Planned{ PartKind::Variation, 0 } : Planned{ PartKind::Groove, 0 };
    default: break;
    }
    if (has_lines(rhythm.fill))
        return { PartKind::Fill, 0 };
    if (variation)
        return { PartKind::Variation, v >= 2 ? 1u : 0u };
    return { PartKind::Groove, g >= 2 ? 1u : 0u };
}

struct Hit {
    double at;       ///< steps after the step's time
    std::uint8_t velocity;
};

/** The notes one character writes, as offsets in steps. */
std::vector<Hit> hits_of(char c) {
    // `f` puts a soft grace hit just ahead of the main one, while `r` and `t` split the step into
    // two and three. A character not listed here is a rest.
    switch (c) {
    case 'X': return { { 0.0, 120 } };
    case 'x': return { { 0.0, 95 } };
    case 'o': return { { 0.0, 55 } };
    case 'f': return { { -0.15, 55 }, { 0.0, 95 } };
    case 'r': return { { 0.0, 85 }, { 0.5, 70 } };
    case 't': return { { 0.0, 85 }, { 1.0 / 3.0, 65 }, { 2.0 / 3.0, 75 } };
    default: return {};
    }
}

} // namespace

// The span points into `part`, which must outlive it. A part that uses all its lines needs no
// empty one at the end.
std::span<const RhythmLine> part_lines(const RhythmPart& part) noexcept {
    const auto end = std::find_if(part.begin(), part.end(), [](const RhythmLine& l) { return l.voice.empty(); });
    return { part.begin(), end };
}

// The longest line decides, rounded up to whole bars: with 16 steps to a bar, 17 characters count
// as 2. A part without lines still counts as 1.
std::uint64_t part_bars(const RhythmPart& part) noexcept {
    std::uint64_t bars = 1;
    for (const RhythmLine& line : part_lines(part))
        bars = std::max<std::uint64_t>(bars, (line.steps.size() + k_steps_per_bar - 1) / k_steps_per_bar);
    return bars;
}

std::optional<std::size_t> find_rhythm(std::string_view name) noexcept {
    for (std::size_t i = 0; i < RHYTHMS.size(); ++i)
        if (RHYTHMS[i].name == name)
            return i;
    return std::nullopt;
}

// Lays out `bars` bars from time zero and returns the notes with one variation value per bar.
// Times and lengths are in the unit of `step_length`.
RhythmNotes rhythm_notes(const Rhythm& rhythm, std::uint64_t bars, double step_length) {
    RhythmNotes out;
    const double L = step_length;
    // Delay of the odd steps. A swing of 50 gives 0 and 66 gives 0.32 of a step; from 75 upward it
    // stays at half a step.
    const double w = std::clamp(static_cast<double>(rhythm.swing) / 100.0 * 2.0 - 1.0, 0.0, 0.5) * L;
    const auto length = static_cast<std::uint64_t>(std::max(0.0, std::floor(L / 2.0)));
    // Bars of the same part and bar share one value, given in the order met.
    std::map<std::pair<PartKind, std::uint64_t>, std::uint8_t> values;
    std::uint8_t next = VARIATION_A;
    for (std::uint64_t b = 0; b < bars; ++b) {
        const Planned p = plan(rhythm, b);
        if (p.part == PartKind::Fill) {
            out.variations.push_back(VARIATION_FILL);
        } else {
            // The value is taken only when this part and bar appear for the first time. A one-bar
            // groove with a variation and a fill gives A, A, B, fill; a two-bar groove and a
            // two-bar variation without a fill give A, B, 3, 4.
            auto [it, fresh] = values.try_emplace({ p.part, p.bar }, next);
            if (fresh)
                next = next == VARIATION_A ? VARIATION_B : next == VARIATION_B ? 3 : next >= 26 ? VARIATION_A : next + 1;
            out.variations.push_back(it->second);
        }
        for (const RhythmLine& line : part_lines(part_of(rhythm, p.part))) {
            const std::optional<std::size_t> pad = drum_voice_by_id(line.voice);
            // Skips voices that have no pad. The check for empty steps also keeps the modulo below
            // from dividing by zero.
            if (!pad || line.steps.empty())
                continue;
            const std::uint8_t key = drum_voices[*pad].key;
            for (std::uint64_t i = 0; i < k_steps_per_bar; ++i) {
                // Short lines repeat: 8 characters play twice in a 16-step bar, and a one-bar line
                // plays again in the part's second bar.
                const char c = line.steps[(p.bar * k_steps_per_bar + i) % line.steps.size()];
                const double t = static_cast<double>(b * k_steps_per_bar + i) * L + (i % 2 == 1 ? w : 0.0);
                for (const Hit& h : hits_of(c)) {
                    const double at = t + h.at * L;
                    // Happens when the very first step has a grace hit, which would fall before
                    // time zero. Its main hit is still written.
                    if (at < 0.0)
                        continue;
                    out.notes.push_back(Note{ .start = static_cast<std::uint64_t>(at),
                                              .length = length,
                                              .key = key,
                                              .velocity = h.velocity,
                                              .channel = k_drum_channel });
                }
            }
        }
    }
    // Notes were added bar by bar and line by line, so their times are mixed until here. Equal
    // starts are ordered by key.
    std::stable_sort(out.notes.begin(), out.notes.end(), [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    });
    return out;
}

// Replaces all notes and variations of the pattern. An index outside the library changes neither
// the pattern nor the state.
void write_rhythm(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state, std::size_t index) {
    if (index >= RHYTHMS.size())
        return;
    const Rhythm& rhythm = RHYTHMS[index];
    const StepGrid& grid = pattern.grid;
    // Rounded up, so a part bar at the end is planned as a whole one: 24 steps at 16 to a bar give
    // 2 bars.
    const std::uint64_t bars = (grid.steps + k_steps_per_bar - 1) / k_steps_per_bar;
    state.swing = rhythm.swing;
    state.shown_variation = VARIATION_A;
    RhythmNotes written = rhythm_notes(rhythm, bars, grid.step);
    const auto shift = static_cast<std::uint64_t>(std::max(0.0, grid.start));
    NoteList kept;
    kept.reserve(written.notes.size());
    for (Note note : written.notes) {
        note.start += shift;
        // Drops notes that step_at finds no step for, such as those of a last bar the grid only
        // partly covers. The test uses the rhythm's own swing because the notes were laid out with
        // it.
        if (step_at(grid, static_cast<double>(note.start), rhythm.swing))
            kept.push_back(note);
    }
    const std::string label = editors::fill_placeholders(editors::tr("Rhythm {name}"),
                                                         { { "name", std::string(editors::tr(rhythm.name)) } });
    commit_pattern(host, pattern.clip_id, PatternWrite{ std::move(kept), std::move(written.variations), std::nullopt },
                   label, false, grid.step);
}

} // namespace orvella::ui::drums
