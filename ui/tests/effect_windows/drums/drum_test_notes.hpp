#pragma once
// Notes and grids for the drum pattern tests: a step of 6000 samples (a
// sixteenth at 120 bpm and 48 kHz), notes placed by step and fraction.

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::ui::drums::test {

inline constexpr double k_step = 6000.0;
inline constexpr std::uint64_t k_bar = 16 * 6000;

inline StepGrid grid_of(std::uint64_t steps, double start = 0.0) {
    return StepGrid{ .start = start, .step = k_step, .steps = steps };
}

/** A hit of `key` at step `step` plus `fraction` of a step. */
inline Note hit(std::uint8_t key, double step, std::uint8_t velocity = 100, double start = 0.0) {
    return Note{ .start = static_cast<std::uint64_t>(std::llround(start + step * k_step)),
                 .length = 1000,
                 .key = key,
                 .velocity = velocity,
                 .channel = k_drum_channel };
}

inline constexpr std::uint8_t k_kick = 36, k_snare = 38, k_closed = 42, k_open = 46, k_crash = 49, k_ride = 51;

/** A bar of kick, snare and closed hats, as a groove has them. */
inline NoteList groove_bar(std::uint64_t bar = 0) {
    NoteList notes;
    const double at = static_cast<double>(16 * bar);
    for (int s = 0; s < 16; s += 2)
        notes.push_back(hit(k_closed, at + s, 80));
    notes.push_back(hit(k_kick, at + 0));
    notes.push_back(hit(k_kick, at + 8));
    notes.push_back(hit(k_snare, at + 4));
    notes.push_back(hit(k_snare, at + 12));
    return notes;
}

inline std::vector<std::uint64_t> starts_of(const NoteList& notes, std::uint8_t key) {
    std::vector<std::uint64_t> out;
    for (const Note& n : notes)
        if (n.key == key)
            out.push_back(n.start);
    return out;
}

/** The notes of one bar, moved to bar 0 and sorted, so bars compare. */
inline NoteList bar_notes(const NoteList& notes, std::uint64_t bar) {
    NoteList out;
    for (const Note& n : notes)
        if (n.start >= bar * k_bar && n.start < (bar + 1) * k_bar) {
            Note moved = n;
            moved.start -= bar * k_bar;
            out.push_back(moved);
        }
    std::sort(out.begin(), out.end(), [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    });
    return out;
}

} // namespace orvella::ui::drums::test
