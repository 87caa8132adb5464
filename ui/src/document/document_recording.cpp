#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"
#include "document/recorded_clips.hpp"

#include "orvella/ui/state/interface_helpers.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <map>

namespace orvella::ui {

using detail::notice_text;

// MIDI recording arrives with the recorder; until then ending it only marks
// the recording stopping, and a loop pass only counts.
void Document::finish_midi_recording() {
    if (recording)
        recording->stopping = true;
}

void Document::finish_midi_loop_take(std::uint64_t, std::uint64_t) {
    if (recording)
        ++recording->loop_passes;
}

void Document::poll_recording(std::uint32_t stream_rate) {
    if (!recording)
        return;
    if (transport.playing)
        recording->has_run = true;

    const auto& loop = project().loop_range;
    if (recording->has_run && !transport.playing && !recording->stopping) {
        finish_midi_recording();
    } else if (!recording->stopping && loop && !project().loop_off) {
        const std::uint64_t p = transport.position;
        if (recording->loop_playhead) {
            const std::uint64_t half = saturating_sub(loop->second, loop->first) / 2;
            if (saturating_add(p, half) < *recording->loop_playhead)
                finish_midi_loop_take(loop->second, 0);
        }
        // finish_midi_loop_take may not end the recording, so look again.
        if (recording)
            recording->loop_playhead = p;
    }

    if (!recording || !recording->stopping)
        return;
    auto released = [](const std::unique_ptr<RecorderLink>& r) { return !r || r->released(); };
    if (!released(recording->recorder) ||
        !std::all_of(recording->printing.begin(), recording->printing.end(), released))
        return;

    Recording ended = std::move(*recording);
    recording.reset();

    struct Placed {
        std::uint64_t track;
        bool printed;
        Source source;
        Clip clip;
    };
    std::vector<Placed> clips;
    auto collect = [&](const std::unique_ptr<RecorderLink>& recorder, bool printed) {
        if (!recorder)
            return;
        RecorderOutcome outcome = recorder->stop();
        for (const auto& error : outcome.errors)
            push_notice(notice_text("Recording error: {error}", { { "error", error } }));
        if (outcome.lost_frames != 0)
            push_notice(notice_text("{count} frames were lost while recording: the disk did not keep up.",
                                    { { "count", std::to_string(outcome.lost_frames) } }));
        for (const auto& take : outcome.takes) {
            auto [source, clip] = take_clip(take, stream_rate, ended.offset);
            clips.push_back({ take.track, printed, std::move(source), std::move(clip) });
        }
    };
    collect(ended.recorder, false);
    for (const auto& printing : ended.printing)
        collect(printing, true);
    if (clips.empty())
        return;

    std::vector<FinishedTake> finished;
    for (const auto& c : clips)
        finished.push_back({ c.track, c.printed });
    const auto printed_names = printed_track_name(finished, project());

    // The clips of one recording form one undo step; a printed take gets a
    // track of its own named after the track it was printed from.
    history.edit(notice_text("Record"), std::nullopt, [&](Project& p) {
        std::map<std::uint64_t, std::uint64_t> printed_tracks;
        for (auto& c : clips) {
            std::uint64_t target = c.track;
            if (c.printed) {
                auto name = printed_names.find(c.track);
                if (name == printed_names.end())
                    continue;
                auto [slot, fresh] = printed_tracks.try_emplace(c.track, 0);
                if (fresh) {
                    slot->second = p.add_track(name->second);
                    Track* track = p.track_mut(slot->second);
                    track->printed_from = c.track;
                    track->stereo = c.source.channels >= 2;
                }
                target = slot->second;
            }
            const std::uint64_t id = p.alloc_id();
            p.sources[id] = c.source;
            c.clip.source = id;
            detail::add_recorded_clip(p, target, std::move(c.clip));
        }
    });
    push_notice(notice_text("Recorded {count} take(s)", { { "count", std::to_string(clips.size()) } }));
}

} // namespace orvella::ui
