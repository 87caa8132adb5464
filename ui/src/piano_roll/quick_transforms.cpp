/*
 * Rewrites note vectors in place for the one-click transforms, from Legato to Double length.
 * `apply_quick_transform` hands `run_quick` to `commit_each_clip`; it copies one clip's notes out,
 * shifts the target indexes to match, calls the chosen transform and puts the notes back. The
 * transforms take plain vectors and indexes, know nothing of the view, and skip indexes past the
 * end. Glue alone removes notes, so it alone reports where the remaining ones went.
 */
#include "orvella/ui/piano_roll/quick_transforms.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/editors/text/translation.hpp"
#include "piano_roll/clip_by_clip.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace orvella::ui {

namespace {

// Indexed by the numeric value of `QuickTransform`, so the rows must keep the order of the enum.
constexpr std::array<NameAndHelp, k_quick_transform_count> k_rows{ {
    { "Legato", "Each note up to the next one" },
    { "Reverse", "Played backwards" },
    { "Mirror", "Upside down" },
    { "Glue", "Joins the touching notes of the same key" },
    { "Mute or unmute", "Muted notes stay but do not play" },
    { "Double length", "Twice as long, from the first note" },
} };

const NameAndHelp& row(QuickTransform which) { return row_of(k_rows, static_cast<std::size_t>(which)); }

// Drops indexes past the end but keeps the order and any repeats, so a caller that cannot take a
// repeat has to filter it.
std::vector<std::size_t> valid_targets(const std::vector<Note>& notes, std::span<const std::size_t> targets) {
    std::vector<std::size_t> valid;
    valid.reserve(targets.size());
    for (std::size_t t : targets)
        if (t < notes.size())
            valid.push_back(t);
    return valid;
}

// Glue's work, telling where each note went: its new position, or
// k_note_gone for a note joined into another. A note named twice among the
// targets counts once, or it would be joined into itself and lost.
std::vector<std::size_t> glue_positions(std::vector<Note>& notes, std::span<const std::size_t> targets) {
    std::vector<bool> seen(notes.size(), false);
    std::vector<std::size_t> order;
    for (std::size_t t : valid_targets(notes, targets))
        if (!seen[t]) {
            seen[t] = true;
            order.push_back(t);
        }
    // Nothing can be joined with fewer than two distinct notes; the notes stay as they are and the
    // position list is empty.
    if (order.size() < 2)
        return {};
    // Sorting by key, then start, puts every note that could be joined right after its
    // predecessor, so one pass is enough.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return notes[a].key != notes[b].key ? notes[a].key < notes[b].key : notes[a].start < notes[b].start;
    });
    std::vector<bool> gone(notes.size(), false);
    std::size_t current = order.front();
    for (std::size_t i = 1; i < order.size(); ++i) {
        Note& a = notes[current];
        const Note& b = notes[order[i]];
        const std::uint64_t a_end = saturating_add(a.start, a.length);
        // Touching counts as joined. On one key, notes 0 to 100, 100 to 150 and 200 to 250 become
        // 0 to 150 and 200 to 250.
        if (b.key == a.key && a_end >= b.start) {
            // The larger end is taken because a long note may wholly contain the next one; 0 to
            // 100 followed by 20 to 30 must stay 100 long.
            a.length = std::max(a_end, saturating_add(b.start, b.length)) - a.start;
            gone[order[i]] = true;
        } else {
            current = order[i];
        }
    }
    // Closes the gaps in place while keeping the original order. Of three notes with the middle
    // one joined away, the first maps to 0 and the last to 1. `kept` never passes `k`, so no
    // unread note is overwritten.
    std::vector<std::size_t> moved(notes.size(), k_note_gone);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < notes.size(); ++k)
        if (!gone[k]) {
            moved[k] = kept;
            notes[kept++] = notes[k];
        }
    notes.resize(kept);
    return moved;
}

// The quick transforms see one clip's notes alone: Legato reads the next
// start among them, Glue joins only them.
void run_quick(ClipWork& w, QuickTransform which, const ScaleSetting& scale) {
    std::vector<Note> notes(w.notes.begin() + static_cast<std::ptrdiff_t>(w.base), w.notes.end());
    std::vector<std::size_t> targets(w.targets);
    // Targets index the whole of `w.notes`, while the copy starts at `base`: with base 40, target
    // 42 becomes 2.
    for (std::size_t& t : targets)
        t -= w.base;
    switch (which) {
    case QuickTransform::Reverse: reverse_notes(notes, targets); break;
    case QuickTransform::Mirror: mirror_notes(notes, targets, scale); break;
    case QuickTransform::Glue: w.moved = glue_positions(notes, targets); break;
    case QuickTransform::MuteOrUnmute: toggle_mute_notes(notes, targets); break;
    case QuickTransform::DoubleLength: double_length_notes(notes, targets); break;
    default: legato_notes(notes, targets); break;
    }
    // Cutting back to `base` before inserting lets the clip come back shorter, as it does after
    // Glue, and leaves the notes ahead of it untouched.
    w.notes.resize(w.base);
    w.notes.insert(w.notes.end(), notes.begin(), notes.end());
}

} // namespace

std::string_view quick_transform_name(QuickTransform which) { return editors::tr(row(which).name); }

std::string_view quick_transform_help(QuickTransform which) { return editors::tr(row(which).help); }

// The starts of all notes are gathered, not just the targets', so a target also stops at an
// unselected note. The search looks for a strictly later start, which stretches chord notes
// together: starts 0, 0 and 480 give the first two a length of 480. A note with nothing after it
// keeps its length.
void legato_notes(std::vector<Note>& notes, std::span<const std::size_t> targets) {
    std::vector<std::uint64_t> starts(notes.size());
    std::transform(notes.begin(), notes.end(), starts.begin(), [](const Note& n) { return n.start; });
    std::sort(starts.begin(), starts.end());
    for (std::size_t t : valid_targets(notes, targets)) {
        Note& n = notes[t];
        const auto next = std::upper_bound(starts.begin(), starts.end(), n.start);
        if (next != starts.end())
            n.length = std::max(*next - n.start, k_shortest_note);
    }
}

// Each note's new start is its old end's distance from the latest end, added to the earliest
// start. Notes 0 to 100 and 150 to 200 become 100 to 200 and 0 to 50; lengths do not change.
void reverse_notes(std::vector<Note>& notes, std::span<const std::size_t> targets) {
    const std::vector<std::size_t> valid = valid_targets(notes, targets);
    if (valid.empty())
        return;
    std::uint64_t lo = UINT64_MAX;
    std::uint64_t hi = 0;
    for (std::size_t t : valid) {
        lo = std::min(lo, notes[t].start);
        hi = std::max(hi, saturating_add(notes[t].start, notes[t].length));
    }
    // Ends are taken before any start is written, so a note named twice gets the same new start
    // both times.
    std::vector<std::uint64_t> ends(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i)
        ends[i] = saturating_add(notes[valid[i]].start, notes[valid[i]].length);
    for (std::size_t i = 0; i < valid.size(); ++i)
        notes[valid[i]].start = saturating_add(lo, hi - ends[i]);
}

// Keys flip around the middle of the targets' own range: 60, 64 and 67 become 67, 63 and 60. With
// an active scale each flipped key is then snapped into it, so the intervals may not mirror
// exactly.
void mirror_notes(std::vector<Note>& notes, std::span<const std::size_t> targets, const ScaleSetting& scale) {
    const std::vector<std::size_t> valid = valid_targets(notes, targets);
    if (valid.empty())
        return;
    int low = 127;
    int high = 0;
    for (std::size_t t : valid) {
        low = std::min<int>(low, notes[t].key);
        high = std::max<int>(high, notes[t].key);
    }
    for (std::size_t t : valid) {
        const auto mirrored = static_cast<std::uint8_t>(std::clamp(low + high - notes[t].key, 0, 127));
        notes[t].key = scale.active ? snap_into_scale(scale.scale, scale.root, mirrored) : mirrored;
    }
}

void glue_notes(std::vector<Note>& notes, std::span<const std::size_t> targets) { glue_positions(notes, targets); }

void toggle_mute_notes(std::vector<Note>& notes, std::span<const std::size_t> targets) {
    const std::vector<std::size_t> valid = valid_targets(notes, targets);
    // A mixed selection is muted as a whole; notes are unmuted only when every target is already
    // muted.
    const bool mute = std::any_of(valid.begin(), valid.end(), [&](std::size_t t) { return !notes[t].muted; });
    for (std::size_t t : valid)
        notes[t].muted = mute;
}

// Distances from the earliest target double along with the lengths, so the rhythm keeps its
// proportions. Starts 100 and 150 with length 50 become 100 and 200 with length 100. A zero length
// is raised to `k_shortest_note`.
void double_length_notes(std::vector<Note>& notes, std::span<const std::size_t> targets) {
    const std::vector<std::size_t> valid = valid_targets(notes, targets);
    if (valid.empty())
        return;
    std::uint64_t first = UINT64_MAX;
    for (std::size_t t : valid)
        first = std::min(first, notes[t].start);
    for (std::size_t t : valid) {
        Note& n = notes[t];
        n.start = saturating_add(first, saturate_u64(2.0 * static_cast<double>(n.start - first)));
        n.length = std::max(saturate_u64(2.0 * static_cast<double>(n.length)), k_shortest_note);
    }
}

void apply_quick_transform(PianoRollView& view, QuickTransform which) {
    const ScaleSetting scale = view.scale;
    // The callback captures locals by reference, so it must run before this function returns.
    commit_each_clip(view, std::string(quick_transform_name(which)),
                     [&](ClipWork& w, const NoteEditContext&) { run_quick(w, which, scale); });
}

} // namespace orvella::ui
