/*
 * Lengthens the patterns of drum clips that run longer than their variation list, by copying whole
 * bars of hits. extend_drum_patterns drives it: it collects the ids of the clips that qualify,
 * asks drum_clip_grid for each clip's step size, and compares the bars the clip covers with the
 * bars its pattern has. Where bars are missing, extend_drum_pattern builds new notes and
 * variations from the const clip, and the driver then writes both back.
 */
#include "timeline/gestures/drum_patterns.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>

namespace orvella::ui::drum_stand_in {

namespace {
constexpr std::uint64_t k_steps_per_bar = 16;
}

// The tempo is read once, at the clip's start, so a tempo change inside the clip does not alter
// the step.
std::optional<DrumGrid> drum_clip_grid(const Project& project, const Clip& clip) {
    if (!clip.notes || clip.variations.empty())
        return std::nullopt;
    const double rate = project.sample_rate == 0 ? 1.0 : static_cast<double>(project.sample_rate);
    const double beat = project.tempo.sample_to_beat(clip.start, project.sample_rate == 0 ? 1 : project.sample_rate);
    const double bpm = project.tempo.bpm_at(beat);
    const double beat_samples = bpm > 0.0 ? 60.0 / bpm * rate : rate;
    DrumGrid grid;
    grid.offset = clip.offset;
    // At 120 BPM and 48000 Hz a beat is 24000 samples and a step 6000. The floor of 1 keeps the
    // divisions by the step below from dividing by zero.
    grid.step_samples = std::max<std::uint64_t>(round_to_u64(beat_samples / 4.0), 1);
    grid.steps = clip.length / grid.step_samples + (clip.length % grid.step_samples != 0 ? 1 : 0);
    grid.pattern_bars = clip.variations.size();
    return grid;
}

std::pair<NoteList, std::vector<std::uint8_t>> extend_drum_pattern(const Clip& clip, const DrumGrid& grid,
                                                                   std::uint64_t bars) {
    const std::uint64_t bar_samples = grid.step_samples * k_steps_per_bar;
    const std::uint64_t pattern_end = saturating_add(grid.offset, bar_samples * grid.pattern_bars);
    NoteList notes;
    NoteList pattern;
    for (const Note& n : **clip.notes) {
        if (n.start < pattern_end)
            notes.push_back(n);
        // Hits before the offset are kept once but never repeated.
        if (n.start >= grid.offset && n.start < pattern_end)
            pattern.push_back(n);
    }
    std::vector<std::uint8_t> variations = clip.variations;
    for (std::uint64_t b = grid.pattern_bars; b < bars; ++b) {
        // With a pattern of 2 bars, bar 5 copies bar 1 and shifts it by 4 bars. The modulo needs
        // pattern_bars above 0, which drum_clip_grid ensures by refusing an empty variation list.
        const std::uint64_t source_bar = b % grid.pattern_bars;
        const std::uint64_t shift = (b - source_bar) * bar_samples;
        const std::uint64_t from = grid.offset + source_bar * bar_samples;
        for (const Note& n : pattern) {
            if (n.start < from || n.start >= from + bar_samples)
                continue;
            Note copy = n;
            copy.start = saturating_add(n.start, shift);
            notes.push_back(copy);
        }
        variations.push_back(clip.variations[source_bar]);
    }
    return { std::move(notes), std::move(variations) };
}

void extend_drum_patterns(Project& project) {
    std::vector<std::uint64_t> ids;
    for (const auto& track : project.tracks)
        for (const Clip& c : track->clips)
            if (c.notes && !c.variations.empty())
                ids.push_back(c.id);
    // Working from ids means that no loop walks the clip lists while clips are being changed.
    for (const std::uint64_t id : ids) {
        const Clip* clip = project.clip(id);
        const auto grid = drum_clip_grid(project, *clip);
        if (!grid)
            continue;
        const std::uint64_t bars = grid->steps / k_steps_per_bar + (grid->steps % k_steps_per_bar != 0 ? 1 : 0);
        if (bars <= grid->pattern_bars)
            continue;
        // Both lists are complete before the first write, since `clip` points into the project
        // being changed.
        auto [notes, variations] = extend_drum_pattern(*clip, *grid, bars);
        project.set_clip_notes(id, std::move(notes));
        project.clip_mut(id)->variations = std::move(variations);
    }
}

} // namespace orvella::ui::drum_stand_in
