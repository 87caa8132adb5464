/*
 * Reads a drum clip as a pattern of bars, each bar playing a numbered variation, and writes back
 * edits to its bars, notes and swing. sequencer_pattern takes the snapshot that most edits here
 * start from; they work on copies of its notes and bars and hand the result to commit_pattern,
 * while add_section and apply_bar_variation edit the project through the document history
 * themselves. Notes and bars have to change together, because a bar's place in the list decides
 * which steps belong to it. The caller's SequencerState supplies the swing and the shown
 * variation, which the adding functions switch to what they have just added.
 */
#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/editors/text/translation.hpp"

#include <algorithm>

namespace orvella::ui::drums {

namespace {

// Values handed out to new variations, both ends included, which gives 24 of them. A, B and the
// fill have their own constants and are not picked from this range.
constexpr std::uint8_t k_first_letter = 3;
constexpr std::uint8_t k_last_letter = 26;

// Only ever grows the grid: start and step length stay as they are, and a grid that is already
// longer keeps its steps. Copying into a bar past the clip's end needs this wider grid.
StepGrid with_at_least(StepGrid grid, std::uint64_t steps) noexcept {
    grid.steps = std::max(grid.steps, steps);
    return grid;
}

// Gives the index of the earliest bar with this value, so a variation used by several bars is read
// from its first one. An empty list gives nullopt.
std::optional<std::uint64_t> first_playing(const std::vector<std::uint8_t>& bars, std::uint8_t value) {
    const auto it = std::find(bars.begin(), bars.end(), value);
    if (it == bars.end())
        return std::nullopt;
    return static_cast<std::uint64_t>(it - bars.begin());
}

std::string add_label(std::string name) {
    return editors::fill_placeholders(editors::tr("Add {name}"), { { "name", std::move(name) } });
}

// B and the fill share one routine: the bars they need are grown as copies
// of the first A bar, then the target bars become copies of it too.
void add_variation_bars(InsertParamHost& host, const SequencerPattern& pattern, double swing, std::uint8_t value) {
    // Works on a copy, so `pattern.bars` still describes the clip as it was when the grid and the
    // source bar are worked out.
    std::vector<std::uint8_t> bars = pattern.bars;
    const std::uint64_t m = bars.size();
    const bool fill = value == VARIATION_FILL;
    std::uint64_t n = m;
    // Only a one-bar pattern grows: to 4 bars for a fill, so that bar 3 can close the phrase, or
    // to 2 for B. Longer patterns keep their bar count.
    if (m == 1)
        n = fill ? 4 : 2;
    const StepGrid grid = with_at_least(pattern.grid, k_steps_per_bar * n);
    const auto source = first_playing(bars, VARIATION_A);

    NoteList notes = pattern.notes;
    for (std::uint64_t b = m; b < n; ++b) {
        // Grown bars are marked A even when no A bar exists to copy from; they then get no notes
        // here.
        bars.push_back(VARIATION_A);
        if (source)
            notes = copy_bar(notes, grid, *source, b, swing);
    }
    std::vector<std::uint64_t> targets;
    for (std::uint64_t b = 1; b < n; ++b) {
        if (fill) {
            // A fill goes on each fourth bar, or on the last bar of a pattern of 2 or 3. With n =
            // 8 that is bars 3 and 7, with n = 3 bar 2, and with n = 6 only bar 3. Bars marked
            // VARIATION_NONE are passed over.
            const bool closes = b % 4 == 3 || ((n == 2 || n == 3) && b == n - 1);
            if (closes && bars[b] != VARIATION_NONE)
                targets.push_back(b);
        } else if (b % 2 == 1 && bars[b] == VARIATION_A) {
            // B takes the odd bars that still play A, so A A A A becomes A B A B while bars with
            // another variation are left alone.
            targets.push_back(b);
        }
    }
    for (const std::uint64_t t : targets) {
        if (source)
            notes = copy_bar(notes, grid, *source, t, swing);
        bars[t] = value;
        if (fill)
            notes = add_fill(notes, grid, t, swing);
    }
    // Stays empty when the clip's grid already has room for n bars, so a bar count is passed on
    // only when the pattern outgrows it.
    std::optional<std::uint64_t> new_bars;
    if (k_steps_per_bar * n > pattern.grid.steps)
        new_bars = n;
    commit_pattern(host, pattern.clip_id, PatternWrite{ std::move(notes), std::move(bars), new_bars },
                   add_label(variation_letter(value)), false, pattern.grid.step);
}

} // namespace

// Gives nullopt when the clip does not exist, has no notes or lies on no track. The grid is set
// before the bars because bar_variations reads it together with the notes.
std::optional<SequencerPattern> sequencer_pattern(const Project& project, std::uint64_t clip_id, double swing) {
    const Clip* clip = project.clip(clip_id);
    const auto track = project.track_of_clip(clip_id);
    if (clip == nullptr || !clip->notes || !track)
        return std::nullopt;
    SequencerPattern out;
    out.clip_id = clip_id;
    out.clip_start = clip->start;
    out.variation_names = clip->variation_names;
    out.track_id = *track;
    out.notes = **clip->notes;
    out.grid = step_grid(project, *clip);
    out.bars = bar_variations(clip->variations, out.notes, out.grid, swing);
    return out;
}

// Needed after an edit that may have removed the shown variation from the bars. It falls back to A
// without checking that a bar plays A.
void settle_shown_variation(SequencerState& state, const std::vector<std::uint8_t>& bars) {
    if (!first_playing(bars, state.shown_variation))
        state.shown_variation = VARIATION_A;
}

// Gaps are filled first: with 3 and 5 in use the result is 4. nullopt means every value in the
// range is taken, and the callers then leave the pattern unchanged.
std::optional<std::uint8_t> next_free_variation(const std::vector<std::uint8_t>& bars) {
    for (std::uint8_t v = k_first_letter; v <= k_last_letter; ++v)
        if (!first_playing(bars, v))
            return v;
    return std::nullopt;
}

// Adds one bar at index m, the old bar count, and fills it from the first bar that plays `source`.
// If no bar plays it, the notes come back as they were and the new bar gets none. Nothing is
// committed here; the caller decides how to store the result.
AppendedBar append_variation_bar(const NoteList& notes, const StepGrid& grid, const std::vector<std::uint8_t>& bars,
                                 double swing, std::uint8_t value, std::uint8_t source) {
    AppendedBar out;
    out.bars = bars;
    out.bars.push_back(value);
    const std::uint64_t m = bars.size();
    out.bar_count = m + 1;
    const StepGrid wide = with_at_least(grid, k_steps_per_bar * (m + 1));
    if (const auto from = first_playing(out.bars, source))
        out.notes = copy_bar(notes, wide, *from, m, swing);
    else
        out.notes = notes;
    return out;
}

// The variation is switched after the commit, so the sequencer shows the B bars that were just
// made.
void add_second_pattern(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state) {
    add_variation_bars(host, pattern, state.swing, VARIATION_B);
    state.shown_variation = VARIATION_B;
}

void add_fill_variation(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state) {
    add_variation_bars(host, pattern, state.swing, VARIATION_FILL);
    state.shown_variation = VARIATION_FILL;
}

void add_new_variation(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state) {
    const auto value = next_free_variation(pattern.bars);
    if (!value)
        return;
    // The new bar starts as a copy of the shown variation, so shown_variation must still hold the
    // old value here and is changed only after the commit.
    AppendedBar added =
        append_variation_bar(pattern.notes, pattern.grid, pattern.bars, state.swing, *value, state.shown_variation);
    commit_pattern(host, pattern.clip_id, PatternWrite{ std::move(added.notes), std::move(added.bars), added.bar_count },
                   add_label(variation_letter(*value)), false, pattern.grid.step);
    state.shown_variation = *value;
}

// Adds one bar under a free value and reshapes it with make_section. An intro goes in front, which
// moves every existing bar one place later; any other kind goes at the end. The clip's start,
// length and variation name change too, so this writes its own history edit instead of calling
// commit_pattern.
void add_section(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state, SectionKind kind) {
    const auto value = next_free_variation(pattern.bars);
    if (!value)
        return;
    const std::uint8_t v = *value;
    const double swing = state.swing;
    const double step = pattern.grid.step;
    const std::uint64_t m = pattern.bars.size();
    const std::uint64_t bar_samples = round_to_u64(static_cast<double>(k_steps_per_bar) * step);

    NoteList notes;
    std::vector<std::uint8_t> bars;
    if (kind == SectionKind::Intro) {
        notes = pattern.notes;
        // Makes room for the intro. With 16 steps of 6000 samples a bar is 96000 samples, so a
        // note at 12000 moves to 108000.
        for (Note& note : notes)
            note.start = saturating_add(note.start, bar_samples);
        bars.reserve(m + 1);
        bars.push_back(v);
        bars.insert(bars.end(), pattern.bars.begin(), pattern.bars.end());
        StepGrid grid = pattern.grid;
        grid.steps = saturating_add(grid.steps, k_steps_per_bar);
        // Searched in the new list, whose indexes already match the shifted notes. For old bars A
        // B with B shown, the list is v A B and the source is 2. The fallback 1 is the old first
        // bar.
        const std::uint64_t source = first_playing(bars, state.shown_variation).value_or(1);
        notes = copy_bar(notes, grid, source, 0, swing);
        notes = make_section(notes, grid, 0, kind, swing);
    } else {
        AppendedBar added = append_variation_bar(pattern.notes, pattern.grid, pattern.bars, swing, v,
                                                 state.shown_variation);
        StepGrid grid = pattern.grid;
        grid.steps = k_steps_per_bar * (m + 1);
        notes = make_section(added.notes, grid, m, kind, swing);
        bars = std::move(added.bars);
    }
    state.shown_variation = v;

    // A pattern belongs to the track of the drum machine's chain.
    if (host.owner().kind != ChainOwner::Kind::Track)
        return;
    // Rounded once over all bars so that rounding errors do not add up. With 16 steps of 5000.03
    // samples, one bar rounds to 80000, but four bars give 320002 and not 320000.
    const std::uint64_t length = round_to_u64(static_cast<double>((m + 1) * k_steps_per_bar) * step);
    const std::string name(editors::tr(section_name(kind)));
    // The lambda refers to locals and moves `notes` and `bars` out of them, so it has to run
    // before this function returns and can fill the clip only once.
    host.document().history.edit(add_label(name), std::nullopt, [&](Project& project) {
        project.set_clip_notes(pattern.clip_id, std::move(notes));
        if (Clip* clip = project.clip_mut(pattern.clip_id)) {
            clip->variations = std::move(bars);
            clip->length = length;
            // Starting the clip a bar earlier offsets the shift of the notes, so the old bars keep
            // their place in time. A clip that starts less than a bar in cannot move back that far
            // and keeps its start.
            if (kind == SectionKind::Intro && clip->start >= bar_samples)
                clip->start -= bar_samples;
            clip->variation_names[v] = unique_variation_name(*clip, name, v);
        }
        // Comes last because the clip's new start and length must be in place before the track is
        // carved around it.
        project.carve_under(pattern.track_id, { pattern.clip_id });
    });
}

// Removes the notes from every bar that plays the shown variation, while the bars keep their
// values. Notes that step_at cannot place, or that lie beyond the listed bars, are kept.
void clear_shown_variation(InsertParamHost& host, const SequencerPattern& pattern, const SequencerState& state) {
    NoteList kept;
    kept.reserve(pattern.notes.size());
    for (const Note& note : pattern.notes) {
        const auto j = step_at(pattern.grid, static_cast<double>(note.start), state.swing);
        const bool cleared = j && *j / k_steps_per_bar < pattern.bars.size() &&
                             pattern.bars[*j / k_steps_per_bar] == state.shown_variation;
        if (!cleared)
            kept.push_back(note);
    }
    commit_pattern(host, pattern.clip_id, PatternWrite{ std::move(kept), pattern.bars, std::nullopt },
                   std::string(editors::tr("Clear the pattern")), false, pattern.grid.step);
}

// Moves each note from the old swing to the new one while keeping its relative place inside its
// step. Notes without a step keep their start.
void reswing_notes(InsertParamHost& host, const SequencerPattern& pattern, double from, double to) {
    if (from == to)
        return;
    const StepGrid& grid = pattern.grid;
    const double S = grid.step;
    const double O = grid.start;
    const double w0 = swing_offset(grid, from);
    const double w1 = swing_offset(grid, to);
    NoteList notes = pattern.notes;
    for (Note& note : notes) {
        const auto i = step_at(grid, static_cast<double>(note.start), from);
        if (!i)
            continue;
        const double p = O + static_cast<double>(*i) * S;
        const double next = O + static_cast<double>(*i + 1) * S;
        double p0 = p, p1 = p, n0 = next + w0, n1 = next + w1;
        // Swing delays only the odd steps. An even step therefore keeps its start while its end
        // moves, and an odd step does the reverse.
        if (*i % 2 == 1) {
            p0 = p + w0;
            p1 = p + w1;
            n0 = n1 = next;
        }
        const double start = static_cast<double>(note.start);
        double moved = 0.0;
        if (start < p0 - 0.05 * S)
            moved = p1 + (start - p0); // a grace note keeps its lead
        else
            moved = p1 + (start - p0) * (n1 - p1 - 0.16 * S) / (n0 - p0 - 0.16 * S);
        note.start = round_to_u64(moved);
    }
    commit_pattern(host, pattern.clip_id, PatternWrite{ std::move(notes), pattern.bars, std::nullopt },
                   std::string(editors::tr("Swing")), true, S);
}

// Works from a clip id because it takes no snapshot. Every lookup happens inside the edit, and a
// missing clip, a missing grid or a refused choice returns before the project is touched.
void apply_bar_variation(Document& document, std::uint64_t clip_id, std::uint64_t bar, std::uint8_t value) {
    document.history.edit(std::string(editors::tr("Chain")), std::nullopt, [&](Project& p) {
        const Clip* found = p.clip(clip_id);
        if (found == nullptr)
            return;
        // A copy, so the notes read below do not hang on the project's own clip while it is
        // rewritten.
        const Clip clip = *found;
        const std::optional<DrumClipGrid> grid = drum_clip_grid(p, clip);
        if (!grid)
            return;
        const NoteList& notes = clip.notes->get();
        // The clip's swing is read from its notes, with 50, which means straight, when none can be
        // detected.
        const double swing = detect_swing(notes, grid->grid, 50.0).value_or(50.0);
        auto changed = choose_bar_variation(notes, grid->grid, grid->bars, bar, value, swing);
        if (!changed)
            return;
        p.set_clip_notes(clip_id, std::move(changed->first));
        if (Clip* written = p.clip_mut(clip_id))
            written->variations = std::move(changed->second);
    });
}

} // namespace orvella::ui::drums
