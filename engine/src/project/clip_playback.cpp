// Clip playback: the track player's list, the strips and players of clips
// with effects, and the MIDI schedules of instruments and MIDI outputs. A
// list is cached only once its ring took it, so a change dropped by a full
// ring is sent again by the next update.

#include "graph_update.hpp"

#include "orvella/engine/media/read_ahead.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::engine::detail {

namespace {

// Turns a track's clips into what the audio side plays. A clip that has inserts and no notes gets
// its own strip and player, the other clips share the track's player, and notes go to the
// instrument and the MIDI output as a schedule. Positions are converted from project frames to
// stream frames by clip_player_entry, while the MIDI schedule keeps project frames and carries a
// scale. What was sent is remembered with the pool revision and stream rate, so newly available
// audio or a new rate sends the list again. Nodes no longer needed are gathered in the update and
// removed later by update_project.
bool has_effects(const Clip& clip) { return !clip.inserts.empty() && !clip.notes; }

// Appends the channel's nodes without clearing the output. Inserts already taken out by
// retire_channel no longer appear here, so calling it after that function does not list their
// nodes twice.
void channel_nodes(const EngineChannel& channel, std::vector<NodeId>& out) {
    out.push_back(channel.input_node);
    out.push_back(channel.fader_node);
    for (const EngineInsert& insert : channel.inserts)
        out.push_back(insert.node);
    for (const EngineParallel& parallel : channel.parallels) {
        for (const auto& branch : parallel.branches)
            out.push_back(branch.first);
        out.push_back(parallel.node);
    }
}

} // namespace

/** The frozen render as the one clip a frozen track plays; none when its
    source is missing. */
std::optional<Clip> frozen_clip(const Project& project, const Frozen& frozen) {
    const auto source = project.sources.find(frozen.source);
    if (source == project.sources.end())
        return std::nullopt;
    Clip clip;
    // The largest id marks a clip that is made on the fly and is not in the track's own clip list.
    clip.id = UINT64_MAX;
    clip.source = frozen.source;
    clip.start = frozen.start;
    // The length is needed in project frames, like that of any clip. A source of 44100 frames at
    // 44100 Hz in a 48000 Hz project gives 48000 frames. A source without a rate keeps its frame
    // count.
    clip.length = source->second.sample_rate == 0
        ? source->second.frames
        : convert_frames(source->second.frames, project.sample_rate, source->second.sample_rate);
    clip.fade_shape = FadeShape {};
    return clip;
}

// Muting is not tested here, so callers must leave muted clips out themselves. Audio missing from
// the pool gives no entry, and a later change of the pool's revision makes the callers try again.
std::optional<ClipEntry> clip_player_entry(const Engine& engine, const Project& project, const MediaPool& pool,
                                           const Clip& clip) {
    SharedAudio audio = clip_playback_audio(pool, project, engine.project_file, clip);
    if (!audio)
        return std::nullopt;
    // The target rate comes first. With a project at 48000 Hz and a stream at 96000 Hz, a clip
    // starting at frame 24000 starts at stream frame 48000.
    auto frames = [&](std::uint64_t x) { return convert_frames(x, engine.stream_rate, engine.project_rate); };
    ClipEntry entry;
    entry.start = frames(clip.start);
    entry.offset = frames(clip.offset);
    entry.length = frames(clip.length);
    entry.fade_in = frames(clip.fade_in);
    entry.fade_out = frames(clip.fade_out);
    entry.media = std::move(audio);
    // Decibels become a linear factor: 0 dB gives 1, and -20 dB gives 0.1.
    entry.gain = std::pow(10.0f, clip.gain_db / 20.0f);
    entry.fade_in_shape = clip.fade_shape;
    // Without a fade-out shape of its own, the clip uses its fade-in shape at both ends.
    entry.fade_out_shape = clip.fade_out_shape.value_or(clip.fade_shape);
    return entry;
}

// Nothing is compared with an earlier schedule, so a track with an instrument or a MIDI output
// gets its list set at each update.
void update_midi_schedules(GraphUpdate& u, const Track& track, TrackState& s) {
    if (!s.strip.midi_handle && !s.midi_out)
        return;
    const Engine& e = u.engine;
    MidiClipList list;
    // Stream frames per project frame, such as 2 for a 96000 Hz stream and a 48000 Hz project. A
    // project rate of 0 is replaced by 1 to avoid dividing by zero.
    list.scale = static_cast<double>(e.stream_rate) / static_cast<double>(e.project_rate == 0 ? 1 : e.project_rate);
    for (const Clip& clip : track.clips) {
        if (clip.muted || !clip.notes)
            continue;
        list.clips.push_back({ *clip.notes, clip.controls ? *clip.controls : Shared<ControlList> {}, clip.start,
                               clip.offset, clip.length });
    }
    if (s.strip.midi_handle) {
        store(s.strip.midi_handle->input_enabled, track.armed);
        // The list is passed without being moved from, because the MIDI output below takes the
        // same one.
        s.strip.midi_handle->set_clips(list);
    }
    if (s.midi_out) {
        store(s.midi_out->source->input_enabled, track.armed);
        s.midi_out->source->set_clips(list);
    }
}

void update_track_clips(GraphUpdate& u, const Track& track, TrackState& s) {
    const Engine& e = u.engine;
    // This copy still holds muted clips, so that the comparison below sees a change of mute and
    // sends the list again.
    std::vector<Clip> clips;
    if (track.frozen) {
        if (auto clip = frozen_clip(u.project, *track.frozen))
            clips.push_back(std::move(*clip));
    } else {
        for (const Clip& clip : track.clips)
            if (!has_effects(clip))
                clips.push_back(clip);
    }
    // The clips alone do not decide this: the same clips need new entries when the pool has other
    // audio or the stream runs at another rate.
    if (s.clips && *s.clips == clips && s.clips_revision == u.pool.revision() && s.clips_rate == e.stream_rate)
        return;
    std::vector<ClipEntry> entries;
    entries.reserve(clips.size());
    for (const Clip& clip : clips)
        if (!clip.muted)
            if (auto entry = clip_player_entry(e, u.project, u.pool, clip))
                entries.push_back(std::move(*entry));
    if (!s.player.update(std::move(entries)))
        return;
    s.clips = std::move(clips);
    s.clips_revision = u.pool.revision();
    s.clips_rate = e.stream_rate;
}

void update_clip_strips(GraphUpdate& u, const Track& track, TrackState& s) {
    Engine& e = u.engine;
    std::vector<const Clip*> with_effects;
    // A frozen track leaves this list empty, so the loop below takes down its clip strips; the
    // frozen render is played by the track's player instead.
    if (!track.frozen)
        for (const Clip& clip : track.clips)
            if (has_effects(clip))
                with_effects.push_back(&clip);

    for (auto it = s.clip_strips.begin(); it != s.clip_strips.end();) {
        const bool kept = std::any_of(with_effects.begin(), with_effects.end(),
                                      [&](const Clip* c) { return c->id == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        // Retiring comes first, while the strip still exists: it adds the insert nodes to the
        // removal list and empties the inserts. The next two lines add the remaining nodes, and
        // then the entry can be erased.
        u.engine.retire_channel(it->second.strip, true, u.removed);
        channel_nodes(it->second.strip, u.removed);
        u.removed.push_back(it->second.player_node);
        it = s.clip_strips.erase(it);
        u.changed = true;
    }

    const LoadMode mode = live_mode(u, track);
    for (const Clip* clip : with_effects) {
        auto it = s.clip_strips.find(clip->id);
        if (it == s.clip_strips.end()) {
            ClipStrip strip;
            const std::string name = track.name + " clip";
            strip.strip = e.add_strip(e.solo_count, e.console_off, name, true);
            // The player starts with an empty list. The new strip has no remembered clip, so the
            // comparison further down fails and the real entry is sent in this same update.
            auto [player, handle] = ClipPlayerNode::create({});
            player->record_cell = s.record_cell;
            strip.player = std::move(handle);
            strip.player_node = e.graph.add_node(name, NodeKind::Processing, 0, 2, std::move(player));
            it = s.clip_strips.emplace(clip->id, std::move(strip)).first;
            u.changed = true;
        }
        ClipStrip& strip = it->second;
        std::vector<Insert> storage;
        const std::vector<Insert>& chain = apply_fx_off(u.engine, clip->inserts, track.fx_off || u.project.all_fx_off, storage);
        // The chain is loaded before the test for an unchanged clip, because a switched-off track
        // or a change of live mode can alter it while the clip stays the same.
        if (e.load_chain(strip.strip, chain, u.removed, u.params_of(ChainOwner::clip(clip->id)), nullptr, mode, 0))
            u.changed = true;

        if (strip.clip && *strip.clip == *clip && strip.clip_revision == u.pool.revision()
            && strip.clip_rate == e.stream_rate)
            continue;
        std::vector<ClipEntry> entries;
        // A muted clip keeps its strip and its plug-ins and gets an empty list, so unmuting it
        // needs a new list but no new nodes.
        if (!clip->muted)
            if (auto entry = clip_player_entry(e, u.project, u.pool, *clip))
                entries.push_back(std::move(*entry));
        if (!strip.player.update(std::move(entries)))
            continue;
        strip.clip = *clip;
        strip.clip_revision = u.pool.revision();
        strip.clip_rate = e.stream_rate;
    }
}

} // namespace orvella::engine::detail

namespace orvella::engine {

// Lists the audio that playback can touch, with positions in stream frames. Clips with effects are
// included, muted clips and clips with notes are not, and a frozen track counts with its render
// instead of its clips.
std::vector<MediaReach> media_reaches(const Engine& engine, const Project& project, const MediaPool& pool) {
    std::vector<MediaReach> reaches;
    auto add = [&](const Clip& clip) {
        if (clip.muted || clip.notes)
            return;
        if (auto entry = detail::clip_player_entry(engine, project, pool, clip))
            reaches.push_back({ std::move(entry->media), entry->start, entry->offset, entry->length });
    };
    for (const auto& track : project.tracks) {
        if (track->frozen) {
            if (auto clip = detail::frozen_clip(project, *track->frozen))
                add(*clip);
            continue;
        }
        for (const Clip& clip : track->clips)
            add(clip);
    }
    return reaches;
}

// The monitor node is not in the result; update_project removes that one separately. After
// retire_channel the insert nodes are missing too, since that call has already handed them over.
std::vector<NodeId> TrackState::node_ids() const {
    std::vector<NodeId> ids;
    detail::channel_nodes(strip, ids);
    ids.push_back(player_node);
    for (const SendState& send : sends)
        ids.push_back(send.node);
    if (midi_out)
        ids.push_back(midi_out->node);
    for (const auto& [id, clip] : clip_strips) {
        detail::channel_nodes(clip.strip, ids);
        ids.push_back(clip.player_node);
    }
    return ids;
}

} // namespace orvella::engine
