// MIDI clip content: replacing note and controller lists, fitting a clip to
// its notes, MPE channels, quantizing and metronome beat groupings.
#include "orvella/core/midi_edits.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/project.hpp"

#include "lane.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace orvella {
namespace {

// The White_Space characters of Unicode, as a grouping typed with odd
// spaces (no-break, ideographic) still reads.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point starting at text[i] and its length; a malformed byte is one
// character that is no space.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The leading bits of the first byte give the length: 110 for two bytes, 1110 for three, 11110
    // for four. A stray continuation byte gives 0 and is read as one replacement character.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size())
        return { 0xFFFD, 1 };
    // The mask drops the length bits, and each further byte adds six. The bytes C2 A0 give 2, then
    // 2 * 64 + 0x20 = 0xA0, the no-break space.
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        c = (c << 6) | (next & 0x3F);
    }
    return { c, n };
}

std::string_view trim_unicode_space(std::string_view text) {
    while (!text.empty()) {
        auto [c, n] = decode_at(text, 0);
        if (!is_unicode_space(c))
            break;
        text.remove_prefix(n);
    }
    // From the end: step back over continuation bytes to a character's start.
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        auto [c, n] = decode_at(text, start);
        // A character that does not reach exactly to the end means malformed bytes are there;
        // trimming stops, as removing n bytes would then cut in the wrong place.
        if (start + n != text.size() || !is_unicode_space(c))
            break;
        text.remove_suffix(n);
    }
    return text;
}

} // namespace

void Project::set_clip_notes(std::uint64_t clip_id, NoteList notes) {
    const auto earlier = [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    };
    // The note editor hands over lists it has sorted already: one pass
    // spares them the merge.
    if (!std::is_sorted(notes.begin(), notes.end(), earlier))
        std::stable_sort(notes.begin(), notes.end(), earlier);
    // The clip is checked through the const lookup first, so an unknown id or an audio clip is
    // left alone and the result of clip_mut can be used without a null test.
    const Clip* found = clip(clip_id);
    if (found == nullptr || !found->is_midi())
        return;
    clip_mut(clip_id)->notes = Shared<NoteList>(std::move(notes));
}

void Project::set_clip_controls(std::uint64_t clip_id, ControlList points) {
    std::stable_sort(points.begin(), points.end(), [](const ControlPoint& a, const ControlPoint& b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.controller != b.controller)
            return a.controller < b.controller;
        return a.channel < b.channel;
    });
    const Clip* found = clip(clip_id);
    if (found == nullptr || !found->is_midi())
        return;
    Clip& c = *clip_mut(clip_id);
    // An empty list is stored as no list, so readers must expect controls to be unset.
    if (points.empty())
        c.controls.reset();
    else
        c.controls = Shared<ControlList>(std::move(points));
}

// Only lengthens a clip, up to the first bar line at or after the end of its last-sounding note. A
// note ending inside bar 3 takes the clip to the start of bar 4; one ending exactly on the line of
// bar 3 stops there.
void Project::fit_midi_clip_to_notes(std::uint64_t clip_id) {
    const Clip* found = clip(clip_id);
    if (found == nullptr || !found->is_midi() || (*found->notes)->empty())
        return;
    // Note times count from where the clip's material starts, not from its visible start: with
    // start 1000 and offset 200, note time 0 lies at 800.
    const std::uint64_t origin = saturating_sub(found->start, found->offset);
    std::uint64_t last = 0;
    for (const Note& note : **found->notes)
        last = std::max(last, saturating_add(note.start, note.length));
    const std::uint64_t end = saturating_add(origin, last);
    if (end <= found->end())
        return;
    const double end_beat = tempo.sample_to_beat(end, sample_rate);
    MusicalPosition bar_line = tempo.beat_to_position(end_beat);
    bar_line.beat = 1;
    bar_line.tick = 0;
    double bar_beat = tempo.position_to_beat(bar_line);
    if (end_beat > bar_beat) {
        bar_line.bar = saturating_add_u32(bar_line.bar, 1);
        bar_beat = tempo.position_to_beat(bar_line);
    }
    // The new length is measured from the clip's visible start, and the fades are fitted
    // afterwards because they depend on it.
    const std::uint64_t s = tempo.beat_to_sample(sample_rate, bar_beat);
    Clip& c = *clip_mut(clip_id);
    c.length = saturating_sub(s, c.start);
    lane::fit_fades(c);
}

// Each note takes the lowest slot whose last note has ended, so overlapping notes get separate
// channels while there are enough. Notes at 0..100, 50..150 and 100..200 get channels 1, 2 and 1.
// The slot ends are only meaningful when the notes come in order of start.
void spread_notes_over_mpe_channels(std::vector<Note>& notes) {
    std::array<std::uint64_t, 15> ends{};
    for (Note& note : notes) {
        std::size_t slot = ends.size();
        for (std::size_t i = 0; i < ends.size(); ++i)
            if (ends[i] <= note.start) {
                slot = i;
                break;
            }
        // With all fifteen slots sounding, the note shares the one that falls free soonest.
        if (slot == ends.size())
            slot = static_cast<std::size_t>(std::min_element(ends.begin(), ends.end()) - ends.begin());
        ends[slot] = saturating_add(note.start, note.length);
        // Slot 0 becomes channel 1, so channel 0 is not given to notes; the lower zone of MPE
        // keeps it for messages to the whole zone.
        note.channel = static_cast<std::uint8_t>(slot + 1);
    }
}

void quantize_positions(std::vector<Note>& notes, std::uint64_t origin, SnapGrid grid,
                        const TempoMap& tempo, std::uint32_t sample_rate, double strength) {
    // A NaN strength moves nothing.
    strength = strength > 0.0 ? std::min(strength, 1.0) : 0.0;
    for (Note& note : notes) {
        // The grid lies on the timeline, so the origin is added before snapping and taken off
        // afterwards. With strength 0.5 a note at 1000 whose grid point is 1200 lands on 1100. A
        // result before the origin is held at 0, and lengths stay as they are.
        const std::uint64_t p = saturating_add(origin, note.start);
        const std::uint64_t g = tempo.snap(p, grid, sample_rate);
        const double pd = static_cast<double>(p);
        const std::uint64_t q = round_to_u64((static_cast<double>(g) - pd) * strength + pd);
        note.start = saturating_sub(q, origin);
    }
}

// Returns a mask with a bit set for each beat that opens a group. "3+2+2" over 7 beats opens
// groups at 0, 3 and 5, giving 1 + 8 + 32 = 41. A valid grouping has bit 0 set, so 0 can stand for
// text that does not parse or does not add up to the numerator.
std::uint32_t parse_beat_groups(std::string_view text, std::uint32_t numerator) {
    std::uint32_t mask = 0;
    std::uint64_t sum = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t plus = text.find('+', from);
        const std::string_view part =
            trim_unicode_space(text.substr(from, plus == std::string_view::npos ? plus : plus - from));
        std::uint32_t beats = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), beats);
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || beats == 0)
            return 0;
        // Tested before the shift, since shifting a 32-bit value by 32 or more is undefined. A
        // group may open on beat 31 at the latest, though it may run past it.
        if (sum > 31)
            return 0;
        mask |= std::uint32_t{ 1 } << sum;
        sum += beats;
        if (plus == std::string_view::npos)
            break;
        from = plus + 1;
    }
    return sum == numerator ? mask : 0;
}

} // namespace orvella
