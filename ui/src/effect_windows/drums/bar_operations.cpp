/*
 * Edits drum patterns bar by bar: copying, changing variations, changing length, adding fills and
 * making sections. Most functions take a note list and return a new one, leaving the caller's
 * untouched; `set_bar_variation` also writes the chain it is given, and `extend_drum_patterns`
 * changes the project itself. Notes are assigned to bars through `step_at` with the pattern's
 * swing, so grid and swing have to belong to the notes passed in.
 */
#include "orvella/ui/effect_windows/drums/bar_operations.hpp"

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>

namespace orvella::ui::drums {

namespace {

// Indices into `drum_voices`, the same pad numbers `section_rule` switches on.
constexpr std::size_t k_kick = 0;
constexpr std::size_t k_snare = 2;
constexpr std::size_t k_closed = 4;
constexpr std::size_t k_open = 5;
constexpr std::size_t k_cymbal = 9;

struct FillStep {
    std::uint64_t step;
    std::uint64_t hits;
    std::uint8_t velocity;
};
// Steps count from 0 within the bar. Velocity rises throughout, and the last two steps hold 2 and
// 4 hits, so the fill grows denser towards the next bar.
constexpr FillStep k_fill[] = { { 12, 1, 70 }, { 13, 1, 85 }, { 14, 2, 100 }, { 15, 4, 118 } };

enum class Rule : std::uint8_t { Keep, Drop, StepZero, StepEight, StepsZeroEight };

// What a section keeps of one pad. An outro drops every pad, as `make_section` then sets its two
// hits itself.
Rule section_rule(std::size_t pad, SectionKind kind) noexcept {
    if (kind == SectionKind::Outro)
        return Rule::Drop;
    const bool intro = kind == SectionKind::Intro;
    switch (pad) {
    case 0:
    case 12: return intro ? Rule::StepZero : Rule::StepsZeroEight; // kicks
    case 2:
    case 13:
    case 3: return intro ? Rule::Drop : Rule::StepEight; // snares, clap
    case 1: return intro ? Rule::Keep : Rule::StepEight;  // rim
    case 4:
    case 5: return intro ? Rule::Keep : Rule::Drop; // hats
    case 6:
    case 7:
    case 8:
    case 9: return intro ? Rule::Drop : Rule::Keep; // toms, crash
    default: return Rule::Keep;                    // ride and percussion
    }
}

bool keeps(Rule rule, std::uint64_t step_in_bar) noexcept {
    switch (rule) {
    case Rule::Keep: return true;
    case Rule::Drop: return false;
    case Rule::StepZero: return step_in_bar == 0;
    case Rule::StepEight: return step_in_bar == 8;
    case Rule::StepsZeroEight: return step_in_bar == 0 || step_in_bar == 8;
    }
    return false;
}

StepGrid with_steps(StepGrid grid, std::uint64_t steps) noexcept {
    grid.steps = steps;
    return grid;
}

StepCell one_hit(std::uint8_t key, std::uint8_t velocity) noexcept {
    return StepCell{ .hits = 1, .key = key, .velocity = velocity, .chance = 100, .flam = false };
}

} // namespace

std::string_view section_name(SectionKind kind) noexcept {
    switch (kind) {
    case SectionKind::Intro: return "Intro";
    case SectionKind::Bridge: return "Bridge";
    case SectionKind::Outro: break;
    }
    return "Outro";
}

// Replaces what the target bar holds with the source bar's notes; an empty source therefore
// empties the target. Notes that lie on no step belong to no bar and are kept.
NoteList copy_bar(const NoteList& notes, const StepGrid& grid, std::uint64_t source, std::uint64_t target,
                  double swing) {
    if (source == target)
        return notes;
    const auto bar_of = [&](const Note& note) -> std::optional<std::uint64_t> {
        const auto j = step_at(grid, static_cast<double>(note.start), swing);
        if (!j)
            return std::nullopt;
        return *j / k_steps_per_bar;
    };
    // Converted before subtracting, because the bar numbers are unsigned: from bar 2 to bar 0 the
    // shift has to be minus two bars, not a huge number.
    const double shift = (static_cast<double>(target) - static_cast<double>(source)) *
                         static_cast<double>(k_steps_per_bar) * grid.step;
    NoteList kept;
    NoteList copies;
    kept.reserve(notes.size());
    for (const Note& note : notes) {
        const auto bar = bar_of(note);
        if (bar && *bar == source) {
            Note copy = note;
            copy.start = round_to_u64(static_cast<double>(note.start) + shift);
            // A copy that would land off the grid is left out, for instance when the target lies
            // past the last bar.
            if (step_at(grid, static_cast<double>(copy.start), swing))
                copies.push_back(copy);
        }
        if (!bar || *bar != target)
            kept.push_back(note);
    }
    // Copies go at the end, so the result is not ordered by start.
    kept.insert(kept.end(), copies.begin(), copies.end());
    return kept;
}

NoteList set_bar_variation(const NoteList& notes, const StepGrid& grid, std::vector<std::uint8_t>& bars,
                           std::uint64_t bar, std::uint8_t value, double swing) {
    if (bar >= bars.size())
        return notes;
    // Searched before `bars[bar]` is written, or the bar could find itself as the source. With
    // bars 0, 1, 0 and value 1 for bar 2, the source is bar 1.
    const auto first = std::find(bars.begin(), bars.end(), value);
    const bool played = first != bars.end();
    const auto source = static_cast<std::uint64_t>(first - bars.begin());
    bars[bar] = value;
    // A variation no bar played yet starts from the notes the bar already has; only the chain
    // changes.
    if (!played)
        return notes;
    return copy_bar(notes, grid, source, bar, swing);
}

std::optional<std::pair<NoteList, std::vector<std::uint8_t>>>
choose_bar_variation(const NoteList& notes, const StepGrid& grid, const std::vector<std::uint8_t>& bars,
                     std::uint64_t bar, std::uint8_t value, double swing) {
    // No result means nothing to change: the bar does not exist or already plays the value.
    if (bar >= bars.size() || bars[bar] == value)
        return std::nullopt;
    // Only the first fill bar gets the fill written in. Later ones copy that bar, including any
    // edits made to it since.
    const bool first_fill = value == VARIATION_FILL && std::find(bars.begin(), bars.end(), VARIATION_FILL) == bars.end();
    std::vector<std::uint8_t> values = bars;
    NoteList out = set_bar_variation(notes, grid, values, bar, value, swing);
    if (first_fill)
        out = add_fill(out, grid, bar, swing);
    return std::pair{ std::move(out), std::move(values) };
}

std::pair<NoteList, std::vector<std::uint8_t>> set_pattern_length(const NoteList& notes, const StepGrid& grid,
                                                                  const std::vector<std::uint8_t>& bars,
                                                                  double swing, std::uint64_t new_bars) {
    const std::uint64_t b = std::max<std::uint64_t>(new_bars, 1);
    const std::uint64_t steps = k_steps_per_bar * b;
    // Covers both the old and the new length, so notes in bars about to be added or cut off still
    // find their step.
    const StepGrid wide = with_steps(grid, std::max(steps, grid.steps));
    std::vector<std::uint8_t> values = bars;
    const std::uint64_t m = bars.size();
    if (b < m) {
        values.resize(b);
        NoteList kept;
        for (const Note& note : notes) {
            const auto j = step_at(wide, static_cast<double>(note.start), swing);
            // Shortening also drops notes that lie on no step, which `copy_bar` would keep.
            if (j && *j < steps)
                kept.push_back(note);
        }
        return { std::move(kept), std::move(values) };
    }
    NoteList out = notes;
    for (std::uint64_t n = m; n < b; ++n) {
        // Repeats the old bars in turn: from 2 bars to 5, bars 2, 3 and 4 copy 0, 1 and 0. With an
        // empty chain the divisor becomes 1 and the source is bar 0.
        const std::uint64_t source = n % std::max<std::uint64_t>(m, 1);
        values.push_back(m == 0 ? VARIATION_A : bars[source]);
        out = copy_bar(out, wide, source, n, swing);
    }
    return { std::move(out), std::move(values) };
}

NoteList add_fill(const NoteList& notes, const StepGrid& grid, std::uint64_t bar, double swing) {
    NoteList out = notes;
    for (const FillStep& row : k_fill) {
        const std::uint64_t n = k_steps_per_bar * bar + row.step;
        // Steps past the pattern's end are skipped, so a cut-off last bar gets only part of the
        // fill.
        if (n >= grid.steps)
            continue;
        // Both hats are given no cell on the fill's steps, which leaves them to the snare.
        out = set_step(out, grid, k_closed, n, swing, std::nullopt);
        out = set_step(out, grid, k_open, n, swing, std::nullopt);
        StepCell snare = one_hit(drum_voices[k_snare].key, row.velocity);
        snare.hits = row.hits;
        out = set_step(out, grid, k_snare, n, swing, snare);
    }
    return out;
}

NoteList section_filter(const NoteList& notes, const StepGrid& grid, std::uint64_t bar, SectionKind kind,
                        double swing) {
    NoteList out;
    out.reserve(notes.size());
    for (const Note& note : notes) {
        const auto j = step_at(grid, static_cast<double>(note.start), swing);
        // Other bars and notes on no step pass through untouched; the rules apply to this bar
        // alone.
        if (!j || *j / k_steps_per_bar != bar) {
            out.push_back(note);
            continue;
        }
        const auto pad = drum_pad_for_key(note.key);
        // Within the bar, a note whose key belongs to no pad is dropped whatever the section.
        if (pad && keeps(section_rule(*pad, kind), *j % k_steps_per_bar))
            out.push_back(note);
    }
    return out;
}

NoteList make_section(const NoteList& notes, const StepGrid& grid, std::uint64_t bar, SectionKind kind,
                      double swing) {
    NoteList out = section_filter(notes, grid, bar, kind, swing);
    switch (kind) {
    case SectionKind::Intro: return add_fill(out, grid, bar, swing);
    case SectionKind::Bridge: return out;
    case SectionKind::Outro: break;
    }
    // Only an outro comes this far. The filter has emptied its bar, so the kick and the cymbal on
    // the first step are all it holds.
    const std::uint64_t first = k_steps_per_bar * bar;
    out = set_step(out, grid, k_kick, first, swing, one_hit(drum_voices[k_kick].key, 120));
    return set_step(out, grid, k_cymbal, first, swing, one_hit(drum_voices[k_cymbal].key, 120));
}

void extend_drum_patterns(Project& project) {
    // Ids are collected first and the edits made afterwards, so the project does not change while
    // its tracks and clips are being walked.
    std::vector<std::uint64_t> ids;
    for (const auto& track : project.tracks)
        for (const Clip& clip : track->clips)
            if (clip.notes && !clip.variations.empty())
                ids.push_back(clip.id);
    for (const std::uint64_t id : ids) {
        const Clip* clip = project.clip(id);
        if (clip == nullptr)
            continue;
        const StepGrid grid = step_grid(project, *clip);
        const std::uint64_t bars = bar_count(grid);
        // Patterns are only ever lengthened here; a chain that already covers the clip is left as
        // it is.
        if (bars <= clip->variations.size())
            continue;
        const NoteList& notes = **clip->notes;
        // The swing is read from the notes, with 50 when none is detected.
        const double swing = detect_swing(notes, grid, 50.0).value_or(50.0);
        auto [extended, values] = set_pattern_length(notes, grid, clip->variations, swing, bars);
        project.set_clip_notes(id, std::move(extended));
        // The clip is looked up again after its notes were set instead of using the earlier
        // pointer. Its chain then has one value per bar: A, B in a clip of 4 bars becomes A, B, A,
        // B.
        if (Clip* changed = project.clip_mut(id))
            changed->variations = std::move(values);
    }
}

} // namespace orvella::ui::drums
