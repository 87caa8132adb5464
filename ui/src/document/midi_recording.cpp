// MIDI recording: the armed instrument tracks' takes, as one take or pass by
// pass of the loop, built from the live MIDI the capture queue received.

#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>

namespace orvella::ui {

using detail::notice_text;

namespace {

// Successive loop passes of one recording are one undo step.
constexpr std::string_view k_loop_merge = "midi-loop-record";

bool loop_active(const Project& p) { return p.loop_range && !p.loop_off; }

std::string track_name(const Project& p, std::uint64_t id) {
    const Track* t = p.track(id);
    return t != nullptr ? t->name : std::string{};
}

// Adds a pass's notes and points to a take clip made by an earlier pass.
void append_pass(Clip& clip, const RecordedMidi& pass) {
    if (!pass.notes.empty()) {
        if (!clip.notes)
            clip.notes.emplace();
        NoteList& notes = notes_make_mut(*clip.notes);
        notes.insert(notes.end(), pass.notes.begin(), pass.notes.end());
        std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
            return a.start != b.start ? a.start < b.start : a.key < b.key;
        });
    }
    if (!pass.controls.empty()) {
        if (!clip.controls)
            clip.controls.emplace();
        ControlList& points = controls_make_mut(*clip.controls);
        points.insert(points.end(), pass.controls.begin(), pass.controls.end());
        std::stable_sort(points.begin(), points.end(),
                         [](const ControlPoint& a, const ControlPoint& b) { return a.time < b.time; });
    }
}

} // namespace

void Document::read_midi_part(MidiRecording& midi) const {
    if (midi.ring)
        read_capture_ring(*midi.ring, midi.read_index, engine->stream_rate(), project().sample_rate, midi.pending);
}

void Document::poll_midi_recording() {
    if (!recording || recording->stopping || !recording->midi)
        return;
    read_midi_part(*recording->midi);
    if (!loop_active(project()))
        return;
    const SampleRange loop = *project().loop_range;
    const std::uint64_t playhead = transport.position;
    if (const auto last = recording->midi->last_position) {
        const std::uint64_t half = saturating_sub(loop.second, loop.first) / 2;
        if (saturating_add(playhead, half) < *last)
            finish_midi_loop_take(loop.second, false);
    }
    if (recording && recording->midi)
        recording->midi->last_position = playhead;
}

void Document::close_midi_part() {
    if (!recording || !recording->midi)
        return;
    const Project& now = project();
    const std::uint64_t playhead = playhead_at_project_rate(engine->transport(), now.sample_rate);
    // A loop recording whose passes already made the take ends with its
    // last pass, never with a second take over the same ground.
    if (loop_active(now) && recording->midi->passes > 0) {
        finish_midi_loop_take(std::min(playhead, now.loop_range->second), true);
        return;
    }

    MidiRecording midi = std::move(*recording->midi);
    recording->midi.reset();
    read_midi_part(midi);
    const std::uint64_t start = recording->start;
    const std::uint64_t end = std::max(saturating_add(start, 1), playhead);
    const RecordedMidi got = recorded_midi_notes(midi.pending, start, end, now.sample_rate / 10);
    if (got.notes.empty() && got.controls.empty()) {
        push_notice(notice_text("No MIDI was received while recording"), NoticeKind::Info);
        return;
    }
    history.edit(notice_text("Record MIDI"), std::nullopt, [&](Project& p) {
        for (const std::uint64_t track : midi.track_ids)
            p.place_clip_over(track, add_recorded_midi_clip(track_name(p, track), start, end - start, got.notes,
                                                            got.controls));
    });
    push_notice(notice_text("Recorded {count} MIDI note(s)", { { "count", std::to_string(got.notes.size()) } }),
                NoticeKind::Info);
}

void Document::finish_midi_loop_take(std::uint64_t end, bool final) {
    if (!loop_active(project()) || !recording || !recording->midi)
        return;
    const SampleRange loop = *project().loop_range;
    const std::uint64_t record_start = recording->start;
    MidiRecording& midi = *recording->midi;
    read_midi_part(midi);

    const auto taken = static_cast<std::ptrdiff_t>(
        loop_pass_size(midi.pending, saturating_sub(loop.second, loop.first), final));
    const std::vector<CapturedMidiEvent> events(midi.pending.begin(), midi.pending.begin() + taken);
    midi.pending.erase(midi.pending.begin(), midi.pending.begin() + taken);

    const std::uint32_t pass = midi.passes++;
    const std::uint64_t pass_start = pass == 0 ? record_start : loop.first;
    RecordedMidi got =
        recorded_midi_notes(events, pass_start, end, pass == 0 ? project().sample_rate / 10 : 0);
    midi.notes_total += got.notes.size();

    // The take spans the whole loop from the earlier of the loop start and
    // the record start, so every pass's positions move onto its time line.
    const std::uint64_t take_start = std::min(record_start, loop.first);
    const std::uint64_t shift = pass_start - take_start;
    for (Note& n : got.notes)
        n.start = saturating_add(n.start, shift);
    for (ControlPoint& c : got.controls)
        c.time = saturating_add(c.time, shift);

    if (!got.notes.empty() || !got.controls.empty()) {
        // The passes of this recording share one step while nothing else
        // changed the project since the last of them, even where another
        // run closed the merging (automation ends its pass when the
        // transport stops); an earlier recording's passes are a step apart.
        history.merge_open = midi.pass_step == history.change_count && !history.undo_stack.empty() &&
                             history.undo_stack.back().merge_id == k_loop_merge;
        const std::uint64_t changes = history.change_count;
        history.edit(notice_text("Record MIDI"), std::string(k_loop_merge), [&](Project& p) {
            for (const std::uint64_t track : midi.track_ids) {
                auto made = std::find_if(midi.take_clips.begin(), midi.take_clips.end(),
                                         [&](const auto& entry) { return entry.first == track; });
                const Track* seen = p.track(track);
                const auto is_take = [&](const Clip& c) { return c.id == made->second; };
                if (made != midi.take_clips.end() && seen != nullptr &&
                    std::any_of(seen->clips.begin(), seen->clips.end(), is_take)) {
                    Track& lane = *p.track_mut(track);
                    append_pass(*std::find_if(lane.clips.begin(), lane.clips.end(), is_take), got);
                    continue;
                }
                const std::uint64_t id = p.place_clip_over(
                    track, add_recorded_midi_clip(track_name(p, track), take_start,
                                                  saturating_sub(loop.second, take_start), got.notes, got.controls));
                if (made != midi.take_clips.end())
                    made->second = id;
                else
                    midi.take_clips.emplace_back(track, id);
            }
        });
        if (history.change_count != changes)
            midi.pass_step = history.change_count;
    }

    if (final) {
        const std::uint64_t total = midi.notes_total;
        recording->midi.reset();
        push_notice(total == 0 ? notice_text("No MIDI was received while recording")
                               : notice_text("Recorded {count} MIDI note(s) in loop",
                                             { { "count", std::to_string(total) } }),
                    NoticeKind::Info);
    }
}

} // namespace orvella::ui
