/*
 * Carries notes and controller data between a project's tracks and MIDI files. Export turns the
 * clips of each track into one file track with times in beats, has the bytes built in memory, and
 * only then writes them. Import reads and parses the whole file before touching the document, then
 * adds a track with a synth and one clip for each file track, inside a single history edit. Times
 * read from a file are taken as seconds and become samples at the project's rate.
 */
#include "document/midi_files.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/midi/midi_file.hpp"
#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

namespace {

// Controller numbers in a MIDI file have seven bits, 0 to 127, so 128 here and 129 below can stand
// for pitch bend and channel pressure in the same field without clashing with one.
constexpr std::uint16_t k_pitch_bend = 128;
// Far past the largest song files; a file claiming more is no MIDI to import.
constexpr std::uint64_t k_max_midi_file_bytes = std::uint64_t{ 64 } << 20;
constexpr std::uint16_t k_channel_pressure = 129;

// The clamp keeps the result within a data byte: with a scale of 127, a value of 1.5 gives 127.
std::uint8_t seven_bits(float value, double scale) {
    const double v = std::clamp(static_cast<double>(value), 0.0, 1.0);
    return static_cast<std::uint8_t>(round_to_u64(v * scale));
}

// Builds one MIDI message from a point whose value runs from 0 to 1; controls_of is the way back.
// The channel is cut to four bits because it shares the status byte with the message kind.
midi::MidiFileControl control_event(const ControlPoint& point, double beat) {
    midi::MidiFileControl event;
    event.time = beat;
    const std::uint8_t channel = point.channel & 0x0F;
    if (point.controller == k_pitch_bend) {
        const double v = std::clamp(static_cast<double>(point.value), 0.0, 1.0);
        // Pitch bend has 14 bits, sent low half first: 0.25 becomes 4096, so data1 is 0 and data2
        // is 32.
        const auto bend = static_cast<std::uint16_t>(round_to_u64(v * 16383.0));
        event.status = static_cast<std::uint8_t>(0xE0 | channel);
        event.data1 = static_cast<std::uint8_t>(bend & 0x7F);
        event.data2 = static_cast<std::uint8_t>((bend >> 7) & 0x7F);
    } else if (point.controller == k_channel_pressure) {
        // Channel pressure carries its value in the first data byte, unlike a controller, which
        // needs that byte for its number.
        event.status = static_cast<std::uint8_t>(0xD0 | channel);
        event.data1 = seven_bits(point.value, 127.0);
    } else {
        event.status = static_cast<std::uint8_t>(0xB0 | channel);
        event.data1 = static_cast<std::uint8_t>(point.controller & 0x7F);
        event.data2 = seven_bits(point.value, 127.0);
    }
    return event;
}

// Flattens a track's MIDI clips into one list of notes and one of controls, keeping only what
// begins inside each clip's visible stretch.
midi::MidiFileTrack file_track_of(const Project& project, const Track& track) {
    midi::MidiFileTrack out;
    out.name = track.name;
    const auto beat_of = [&](std::uint64_t sample) { return project.tempo.sample_to_beat(sample, project.sample_rate); };
    for (const auto& clip : track.clips) {
        if (!clip.is_midi())
            continue;
        // Where the clip's own time 0 falls on the timeline. A clip at 48000 with an offset of
        // 12000 has its base at 36000: a note at 6000 lands on 42000, before the clip, and is left
        // out, while one at 20000 lands on 56000 and is kept.
        const std::uint64_t base = clip.start >= clip.offset ? clip.start - clip.offset : 0;
        const std::uint64_t clip_end = saturating_add(clip.start, clip.length);
        if (clip.controls) {
            for (const auto& point : clip.controls->get()) {
                const std::uint64_t at = saturating_add(base, point.time);
                if (at < clip.start || at >= clip_end)
                    continue;
                out.controls.push_back(control_event(point, beat_of(at)));
            }
        }
        for (const auto& note : clip.notes->get()) {
            const std::uint64_t start = saturating_add(base, note.start);
            if (start < clip.start || start >= clip_end)
                continue;
            // A note that runs past the clip's end is cut there.
            const std::uint64_t end = std::min(saturating_add(start, note.length), clip_end);
            const double first = beat_of(start);
            // The length is the difference between two converted positions, so a tempo change
            // under the note is counted.
            out.notes.push_back(midi::MidiFileNote{ first, beat_of(end) - first, note.key, note.velocity,
                                                    note.channel });
        }
    }
    return out;
}

std::uint64_t samples_of(double seconds, std::uint32_t rate) {
    return saturate_u64(seconds * static_cast<double>(rate));
}

// Turns a file track's messages into control points, undoing the scaling of control_event. Data
// bytes 0 and 64 of a pitch bend give 8192 / 16383, just over 0.5.
ControlList controls_of(const midi::MidiFileTrack& track, std::uint32_t rate) {
    ControlList points;
    for (const auto& event : track.controls) {
        ControlPoint point;
        point.time = samples_of(event.time, rate);
        point.channel = event.status & 0x0F;
        switch (event.status & 0xF0) {
        case 0xB0:
            point.controller = event.data1 & 0x7F;
            point.value = static_cast<float>(event.data2 & 0x7F) / 127.0f;
            break;
        case 0xD0:
            point.controller = k_channel_pressure;
            point.value = static_cast<float>(event.data1 & 0x7F) / 127.0f;
            break;
        case 0xE0:
            point.controller = k_pitch_bend;
            point.value = static_cast<float>((event.data2 & 0x7F) * 128 + (event.data1 & 0x7F)) / 16383.0f;
            break;
        default:
            // Goes on to the next event of the loop, so a message of another kind adds no point.
            continue;
        }
        points.push_back(point);
    }
    return points;
}

} // namespace

// Writes all tracks, or just the one with track_id. Tracks without notes or controls in view are
// left out, and if none remains, as with an unknown id, the call fails before the target is
// touched.
Status<std::string> export_document_midi_file(const Document& document, const std::filesystem::path& path,
                                              std::optional<std::uint64_t> track_id) {
    const Project& project = document.project();
    std::vector<midi::MidiFileTrack> tracks;
    for (const auto& track : project.tracks) {
        if (track_id && track->id != *track_id)
            continue;
        auto out = file_track_of(project, *track);
        if (!out.notes.empty() || !out.controls.empty())
            tracks.push_back(std::move(out));
    }
    if (tracks.empty())
        return fail(std::string("there are no MIDI notes to export"));
    auto bytes = midi::export_midi_file(tracks, project.tempo.bpm_at(0.0));
    if (!bytes)
        return fail(bytes.error().message);
    // A view into bytes, which must outlive the write below.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // The user's own name, written where it leads as every export's is: a
    // link to a file keeps its place and the file takes the notes.
    auto target = chosen_file_target(path);
    if (!target)
        return fail(target.error().about(path).display());
    if (auto written = write_file_atomically(*target, text); !written)
        return fail(written.error().about(*target).display());
    return k_ok;
}

// Returns the number of tracks added, or a message to show. Each failure returns before the edit,
// leaving the document as it was.
Result<std::size_t, std::string> import_document_midi_file(Document& document, const std::filesystem::path& path) {
    auto text = read_whole_file(path, k_max_midi_file_bytes);
    if (!text)
        return fail(text.error().display());
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
    auto tracks = midi::import_midi_file(bytes);
    if (!tracks)
        return fail(tracks.error().message);
    if (tracks->empty())
        return fail(std::string("the file has no notes"));

    const std::uint32_t rate = document.project().sample_rate;
    const std::uint64_t position = playhead_at_project_rate(document.transport, rate);
    // A track the file names keeps its name; the others take the file's,
    // numbered when there are several, not their place in the file.
    const std::string file_name = path.stem().string();
    const auto named = [](const midi::MidiFileTrack& t) { return t.named && !t.name.empty(); };
    // Counted ahead of the edit, because the first unnamed track must already know whether it
    // needs a number. From "Song.mid", two unnamed tracks around one named "Bass" become "Song 1",
    // "Bass" and "Song 2"; a single unnamed one is just "Song".
    const auto unnamed = static_cast<std::size_t>(std::count_if(tracks->begin(), tracks->end(),
                                                                [&](const auto& t) { return !named(t); }));
    std::size_t numbered = 0;
    std::optional<std::uint64_t> first;
    // The function fills in first, which is read right after this call.
    document.history.edit(detail::notice_text("Import MIDI"), std::nullopt, [&](Project& p) {
        for (const auto& file_track : *tracks) {
            NoteList notes;
            // Starts at 1 so that the clip is never empty, then grows to the latest note end or
            // control point.
            std::uint64_t length = 1;
            for (const auto& n : file_track.notes) {
                Note note;
                note.start = samples_of(n.start, rate);
                // A note too short for one sample still gets one.
                note.length = std::max<std::uint64_t>(samples_of(n.length, rate), 1);
                note.key = n.key;
                note.velocity = n.velocity;
                note.channel = n.channel;
                length = std::max(length, saturating_add(note.start, note.length));
                notes.push_back(note);
            }
            ControlList controls = controls_of(file_track, rate);
            for (const auto& point : controls)
                length = std::max(length, saturating_add(point.time, 1));
            std::string name = file_track.name;
            if (!named(file_track))
                name = unnamed > 1 ? file_name + " " + std::to_string(++numbered) : file_name;
            const std::uint64_t id = p.add_track(name);
            if (!first)
                first = id;
            (void)p.add_insert(ChainOwner::track(id), "synth", {});
            // Every clip starts at the same playhead position, which keeps the file's tracks
            // aligned with each other. The notes are moved away here, so the length has to be
            // worked out before.
            const auto clip = p.add_midi_clip(id, position, length, std::move(notes));
            if (clip && !controls.empty())
                p.set_clip_controls(*clip, std::move(controls));
        }
    });
    // The new tracks come last, maybe below the rows in view.
    document.reveal_track = first;
    return tracks->size();
}

} // namespace orvella::ui
