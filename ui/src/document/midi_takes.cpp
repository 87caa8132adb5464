/*
 * Turns captured MIDI messages into the notes and controller points of a take and wraps them in a
 * clip. read_capture_ring unpacks ring words onto the end of a pending list, loop_pass_size tells
 * how many leading events form one loop pass, and recorded_midi_notes pairs strikes with releases
 * for add_recorded_midi_clip to store. Nothing is kept here between calls: the caller owns the
 * read index and the pending list. Positions are absolute until recorded_midi_notes makes them
 * relative to the take's start.
 */
#include "orvella/ui/document/midi_takes.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/engine/engine.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

// A strike still waiting for its release; `start` already counts from the take's start.
struct OpenNote {
    std::uint64_t start = 0;
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
};

// A note's length from its start to `at`; a note that ends where it began
// still sounds for one sample.
std::uint64_t held_for(std::uint64_t start, std::uint64_t at) {
    const std::uint64_t length = saturating_sub(at, start);
    return length == 0 ? 1 : length;
}

} // namespace

void read_capture_ring(const midi::MidiQueue& ring, std::uint64_t& read_index, std::uint32_t stream_rate,
                       std::uint32_t project_rate, std::vector<CapturedMidiEvent>& out) {
    // Each word packs status, data1 and data2 in its low three bytes and the frame position in the
    // 40 bits above, which is converted to the project rate here so later steps see one time base.
    ring.read_from(read_index, [&](std::uint64_t word) {
        out.push_back({ static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8 & 0xFF),
                        static_cast<std::uint8_t>(word >> 16 & 0xFF),
                        engine::convert_frames(word >> 24, project_rate, stream_rate) });
    });
}

RecordedMidi recorded_midi_notes(std::span<const CapturedMidiEvent> events, std::uint64_t start,
                                 std::uint64_t end, std::uint64_t tolerance) {
    // At least one sample long, so an `end` at or before `start` still gives a valid range to
    // clamp to.
    const std::uint64_t take_end = std::max(end, saturating_add(start, 1));
    RecordedMidi out;
    out.notes.reserve(events.size() / 2);
    out.controls.reserve(events.size());
    std::vector<OpenNote> open;
    for (const CapturedMidiEvent& e : events) {
        const std::uint8_t type = e.status & 0xF0;
        const std::uint8_t channel = e.status & 0x0F;
        // With start 48000 and tolerance 4800, an event at 43200 is kept and moved to 0, while one
        // at 43199 is dropped.
        const bool early = saturating_add(e.position, tolerance) < start;
        const std::uint64_t at = e.position < start ? 0 : std::min(e.position, take_end) - start;

        std::optional<std::pair<std::uint16_t, float>> control;
        // Controllers keep their numbers 0 to 127; pitch bend is stored as 128 and channel
        // pressure as 129, all scaled to 0..1. A centred bend (data2 64, data1 0) gives 8192 /
        // 16383, about 0.5.
        if (type == 0xB0)
            control = { static_cast<std::uint16_t>(e.data1 & 0x7F), static_cast<float>(e.data2 & 0x7F) / 127.0f };
        else if (type == 0xE0)
            control = { std::uint16_t{ 128 },
                        static_cast<float>((e.data2 & 0x7F) * 128 + (e.data1 & 0x7F)) / 16383.0f };
        else if (type == 0xD0)
            control = { std::uint16_t{ 129 }, static_cast<float>(e.data1 & 0x7F) / 127.0f };
        if (control) {
            if (!early)
                out.controls.push_back({ .time = at, .controller = control->first, .value = control->second,
                                         .channel = channel });
            continue;
        }

        // A note-on with velocity 0 is a release in MIDI, so it falls through to the pairing
        // below.
        if (type == 0x90 && e.data2 != 0) {
            if (!early)
                open.push_back({ at, channel, e.data1, e.data2 });
            continue;
        }
        if (type == 0x80 || type == 0x90) {
            // Oldest first, so a key struck twice before its releases pairs
            // each release with the strike it followed.
            const auto it = std::find_if(open.begin(), open.end(), [&](const OpenNote& n) {
                return n.channel == channel && n.key == e.data1;
            });
            // A release whose strike came too early, or was never captured, makes no note.
            if (it == open.end())
                continue;
            out.notes.push_back({ .start = it->start, .length = held_for(it->start, at), .key = it->key,
                                  .velocity = it->velocity, .channel = it->channel });
            open.erase(it);
        }
    }
    // Keys still held when the take ends get a note that lasts up to that end.
    for (const OpenNote& n : open)
        out.notes.push_back({ .start = n.start, .length = held_for(n.start, take_end - start), .key = n.key,
                              .velocity = n.velocity, .channel = n.channel });
    const auto earlier = [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    };
    // Notes played one after another come out in order already.
    if (!std::is_sorted(out.notes.begin(), out.notes.end(), earlier))
        std::stable_sort(out.notes.begin(), out.notes.end(), earlier);
    return out;
}

// A pass ends where the position falls back by more than half the loop. With a loop of 96000,
// 95000 followed by 200 splits there (200 + 48000 < 95000), while 95000 followed by 94900 is only
// slight disorder and stays in the pass.
std::size_t loop_pass_size(std::span<const CapturedMidiEvent> pending, std::uint64_t loop_length, bool final) {
    if (final || pending.size() < 2)
        return pending.size();
    const std::uint64_t half = loop_length / 2;
    for (std::size_t i = 1; i < pending.size(); ++i)
        if (saturating_add(pending[i].position, half) < pending[i - 1].position)
            return i;
    return pending.size();
}

Clip add_recorded_midi_clip(std::string name, std::uint64_t start, std::uint64_t length, NoteList notes,
                            ControlList controls) {
    Clip clip;
    clip.name = std::move(name);
    clip.start = start;
    clip.length = length;
    clip.notes = Shared<NoteList>(std::move(notes));
    // `controls` stays unset when there are no points, whereas `notes` is set even when empty.
    if (!controls.empty())
        clip.controls = Shared<ControlList>(std::move(controls));
    return clip;
}

} // namespace orvella::ui
