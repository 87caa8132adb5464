/*
 * Takes a recording from the armed tracks to clips in the project. Document::start_recording
 * checks the tracks, works out where recording begins, starts the engine's recorders and keeps
 * everything in recording. poll_recording then follows it on each poll: once the transport has run
 * and stopped, finish_midi_recording asks the engine to stop, and when all recorders are released
 * their takes are filed in one edit. Positions are project frames, except for the raw recorder's
 * window and the count-in, which are converted to the stream's rate.
 */
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/recorded_takes.hpp"

#include "document/notice_text.hpp"

#include "state/interface_helpers.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/project_file/media_folder.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/engine/engine.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>

namespace orvella::ui {

using detail::notice_text;

namespace {

// x frames at `from` as frames at `to`; none from an unknown rate.
std::uint64_t convert_frames(std::uint64_t x, std::uint32_t from, std::uint32_t to) {
    // The engine's function takes the target rate before the source rate, hence the swapped order.
    // A target rate of 0 leaves x unchanged.
    return to == 0 ? x : engine::convert_frames(x, to, from);
}

// Converts a record window for the raw recorder: a start of 44100 in a 44100 project becomes 48000
// in a 48000 stream. The largest 64-bit value stands for an open end and must pass through
// unscaled, or it would no longer be recognised as one.
std::optional<engine::RecordRange> to_stream(std::optional<engine::RecordRange> window, std::uint32_t project_rate,
                                             std::uint32_t stream_rate) {
    if (!window)
        return std::nullopt;
    window->start = convert_frames(window->start, project_rate, stream_rate);
    if (window->end != std::numeric_limits<std::uint64_t>::max())
        window->end = convert_frames(window->end, project_rate, stream_rate);
    return window;
}

// The length of `bars` bars of the signature in force at `beat`, in beats.
double bars_in_beats(const TempoMap& tempo, double beat, std::uint32_t bars) {
    const TimeSignature sig = tempo.signature_at(beat);
    // A beat is a quarter note here: two bars of 6/8 are 2 * 6 * 4 / 8 = 6 beats.
    return static_cast<double>(bars) * static_cast<double>(sig.numerator) * 4.0 / static_cast<double>(sig.denominator);
}

} // namespace

// Prefers the saved project's media folder, then the folder set for recordings, then a temporary
// one. It only names the folder and does not create it.
std::filesystem::path recordings_folder(const Document& d) {
    if (d.path)
        return project_folder(*d.path) / k_media_folder;
    if (d.folders.recordings)
        return *d.folders.recordings;
    std::error_code ec;
    const auto temp = std::filesystem::temp_directory_path(ec);
    return (ec ? std::filesystem::path("/tmp") : temp) / "orvella-recordings";
}

// Starts recording on all armed tracks. A returned text is the reason why it did not start; no
// value means it started or was already running. The checks on arming and inputs come before any
// engine state is changed.
std::optional<std::string> Document::start_recording(std::uint32_t stream_inputs, std::uint64_t record_offset) {
    if (recording)
        return std::nullopt;
    // The track pointers gathered below come from this copy, so it must live until the end of the
    // method.
    const Project p = project();
    constexpr std::uint64_t open_end = std::numeric_limits<std::uint64_t>::max();

    std::vector<const Track*> audio;
    std::vector<const Track*> instruments;
    for (const auto& t : p.tracks) {
        if (!t->armed)
            continue;
        // A track that begins with an instrument records MIDI, and so needs no audio input.
        const bool instrument = first_insert_is_instrument(*this, *t);
        (instrument ? instruments : audio).push_back(&*t);
    }
    if (audio.empty() && instruments.empty())
        return notice_text("Arm a track with its R button to record on it.");
    if (stream_inputs == 0 && !audio.empty())
        return notice_text("The audio stream has no inputs. Enable some in Preferences › Audio.");

    struct Printed {
        std::uint64_t id;
        std::string name;
        bool stereo;
    };
    std::vector<engine::RecordTrack> raw;
    std::vector<Printed> printed;
    for (const Track* t : audio) {
        std::vector<std::uint32_t> channels{ t->input };
        // Inputs count from 0 here and from 1 in the message. A stereo track on input 1 needs 1
        // and 2; with two stream inputs, channel 2 fails and is reported as input 3.
        if (t->stereo)
            channels.push_back(std::uint32_t{ t->input } + 1);
        for (const std::uint32_t channel : channels)
            if (channel >= stream_inputs)
                return notice_text("Track \"{name}\" records input {input}, but the stream has {inputs} input(s).",
                                   { { "name", t->name },
                                     { "input", std::to_string(channel + 1) },
                                     { "inputs", std::to_string(stream_inputs) } });
        // A source that is neither Raw nor Processed passes both tests, so such a track is
        // recorded both ways.
        if (t->record_source != RecordSource::Raw)
            printed.push_back({ t->id, t->name, t->stereo });
        if (t->record_source != RecordSource::Processed)
            raw.push_back({ t->name, std::move(channels), t->id });
    }

    const std::filesystem::path folder = recordings_folder(*this);
    const std::uint32_t stream_rate = engine->stream_rate();
    const std::uint64_t playhead = playhead_at_project_rate(engine->transport(), p.sample_rate);

    std::uint64_t record_start = playhead;
    std::optional<engine::RecordRange> window;
    if (p.punch_range) {
        // With a punch range from 1000 to 5000, a playhead at 200 records from 1000 and one at
        // 3000 records from 3000.
        record_start = std::max(p.punch_range->first, playhead);
        window = engine::RecordRange{ record_start, p.punch_range->second };
    }

    std::uint64_t count_in_frames = 0;
    const MetronomeSettings& m = p.metronome;
    // Neither count-in nor pre-roll applies when playback is already running.
    if (std::uint64_t{ m.count_in } + m.pre_roll != 0 && !engine->playing_now()) {
        std::uint64_t play_from = playhead;
        // Playback starts the given bars earlier, but not before beat 0. The window keeps that
        // lead-in out of the recording and stays open at the end unless a punch range closes it.
        if (m.pre_roll != 0) {
            const double beat = p.tempo.sample_to_beat(record_start, p.sample_rate);
            const double from = std::max(0.0, beat - bars_in_beats(p.tempo, beat, m.pre_roll));
            play_from = p.tempo.beat_to_sample(p.sample_rate, from);
            engine->seek(play_from);
            window = engine::RecordRange{ record_start, p.punch_range ? p.punch_range->second : open_end };
        }
        // Measured at the point where playback starts, which a pre-roll may have moved to another
        // tempo or signature. One 4/4 bar at 120 bpm and 48000 is 4 * 60 / 120 * 48000 = 96000
        // frames. The floor of 1 bpm keeps the division from a zero tempo.
        if (m.count_in != 0) {
            const double beat = p.tempo.sample_to_beat(play_from, p.sample_rate);
            const double bpm = std::max(p.tempo.bpm_at(beat), 1.0);
            const double frames = static_cast<double>(p.sample_rate) * bars_in_beats(p.tempo, beat, m.count_in) *
                                  60.0 / bpm;
            count_in_frames = convert_frames(round_to_u64(frames), p.sample_rate, stream_rate);
        }
    }

    Recording started;
    if (!raw.empty()) {
        auto recorder = engine->start_recorder(std::move(raw), folder, to_stream(window, p.sample_rate, stream_rate));
        if (!recorder)
            return std::move(recorder.error());
        started.recorder = std::move(*recorder);
    }

    std::vector<std::uint64_t> cells;
    for (const Track* t : audio)
        cells.push_back(t->id);
    // Tracks that hold the printed sound of a track being printed now are marked as recording too.
    for (const auto& t : p.tracks)
        if (t->printed_from && std::any_of(printed.begin(), printed.end(),
                                           [&](const Printed& pr) { return pr.id == *t->printed_from; }))
            cells.push_back(t->id);
    // Without a window, a loop that begins before the record start widens this range back to the
    // loop's start, as playback comes round to there.
    engine::RecordRange cell_window{ record_start, open_end };
    if (window)
        cell_window = *window;
    else if (p.loop_range && !p.loop_off && p.loop_range->first < record_start)
        cell_window.start = p.loop_range->first;
    engine->set_recording_tracks(cells, cell_window);

    for (const Printed& pr : printed) {
        // Unlike a raw recorder's error, a failed print does not call off the recording: it raises
        // a notice and the others go on.
        auto print = engine->start_print(pr.id, notice_text("{name} (printed)", { { "name", pr.name } }), pr.stereo,
                                         folder, engine::RecordRange{ record_start, window ? window->end : open_end });
        if (print)
            started.printing.push_back(std::move(*print));
        else
            push_notice(std::move(print.error()));
    }

    if (!instruments.empty()) {
        // Only what arrives from now on belongs to this recording.
        MidiRecording midi;
        for (const Track* t : instruments)
            midi.track_ids.push_back(t->id);
        // Without a MIDI input the recording still starts, only with no queue to read from.
        if (auto input = engine->midi_input_target(); input && input->queue) {
            midi.ring = std::move(input->queue);
            midi.read_index = midi.ring->written();
        }
        started.midi = std::move(midi);
    }

    // Latency is turned into project frames before the two are added: 480 frames at 48000 are 441
    // at 44100, and a record offset of 100 makes 541.
    started.offset = saturating_add(convert_frames(engine->output_latency(), stream_rate, p.sample_rate), record_offset);
    // Playback starts only now, with recorders, prints and MIDI in place, so that none of them
    // misses the beginning.
    engine->set_metronome_recording(true);
    engine->set_playing(true);
    engine->play_after_count_in(count_in_frames);

    started.start = record_start;
    for (const Track* t : audio)
        started.tracks.push_back(t->id);
    for (const Track* t : instruments)
        started.tracks.push_back(t->id);
    // Set last: a return before this point leaves recording empty, and poll_recording then does
    // nothing.
    recording = std::move(started);
    return std::nullopt;
}

// Begins the end of a recording, audio included. It only asks the engine to stop; the takes are
// collected by poll_recording later. Setting stopping first makes a second call do nothing.
void Document::finish_midi_recording() {
    if (!recording || recording->stopping)
        return;
    recording->stopping = true;
    engine->set_metronome_recording(false);
    if (recording->recorder || !recording->printing.empty())
        engine->stop_recording();
    close_midi_part();
}

void Document::poll_recording(std::uint32_t stream_rate) {
    if (!recording)
        return;
    // Until the transport has been seen playing, a stopped one does not mean the end. Without this
    // flag a poll just after the start could finish the recording at once.
    if (transport.playing)
        recording->has_run = true;

    if (recording->has_run && !transport.playing && !recording->stopping)
        finish_midi_recording();
    else
        poll_midi_recording();

    // Looked at afresh because the calls above can change it: a stop noticed in this pass goes
    // straight on to the test below.
    if (!recording || !recording->stopping)
        return;
    // A missing recorder counts as released, so a recording with MIDI alone has nothing to wait
    // for. Takes are collected only once every recorder is released.
    auto released = [](const std::unique_ptr<RecorderLink>& r) { return !r || r->released(); };
    if (!released(recording->recorder) ||
        !std::all_of(recording->printing.begin(), recording->printing.end(), released))
        return;

    // The recording leaves the document before its takes are filed, while ended keeps the
    // recorders alive for collect.
    Recording ended = std::move(*recording);
    recording.reset();

    std::vector<RecordedClip> clips;
    auto collect = [&](const std::unique_ptr<RecorderLink>& recorder, bool printed) {
        if (!recorder)
            return;
        // Errors and lost frames are reported, but the takes that did come back are still filed.
        RecorderOutcome outcome = recorder->stop();
        for (const auto& error : outcome.errors)
            push_notice(notice_text("Recording error: {error}", { { "error", error } }), NoticeKind::Failure);
        if (outcome.lost_frames != 0)
            push_notice(notice_text("{count} frames were lost while recording: the disk did not keep up.",
                                    { { "count", std::to_string(outcome.lost_frames) } }),
                        NoticeKind::Info);
        for (const auto& take : outcome.takes) {
            auto [source, clip] = take_clip(take, stream_rate, ended.offset);
            clips.push_back({ std::move(source), std::move(clip), take.track, printed, 0 });
        }
    };
    collect(ended.recorder, false);
    for (const auto& printing : ended.printing)
        collect(printing, true);
    if (clips.empty())
        return;

    std::vector<FinishedTake> finished;
    for (const auto& c : clips)
        finished.push_back({ c.track_id, c.printed });
    // Names and count are taken now because the edit below moves clips away.
    const auto printed_names = printed_track_name(finished, project());
    // The count is of the takes written: one that lands wholly before the
    // timeline's start is dropped, yet it was recorded.
    const std::size_t count = clips.size();
    history.edit(notice_text("Record"), std::nullopt,
                 [&](Project& p) { file_recorded_takes(p, std::move(clips), printed_names, ended.dropouts); });
    push_notice(notice_text("Recorded {count} take(s)", { { "count", std::to_string(count) } }), NoticeKind::Info);
}

} // namespace orvella::ui
