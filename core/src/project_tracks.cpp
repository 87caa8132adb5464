// Adding clips, removing tracks with the repair of every reference to them,
// and dropping unused sources.
#include "orvella/core/project.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/text.hpp"

#include "lane.hpp"

#include <algorithm>
#include <unordered_set>

namespace orvella {
namespace {

// The result stays true after the first match, so inserts visited later cannot undo it. An insert
// without a sidechain has an empty optional, which equals no id.
bool chain_has_sidechain(const std::vector<Insert>& chain, std::uint64_t track_id) {
    bool found = false;
    for_each_insert(chain,
                    [&](const Insert& insert) { found = found || insert.sidechain == track_id; });
    return found;
}

void clear_sidechains(std::vector<Insert>& chain, std::uint64_t track_id) {
    for_each_insert(chain, [&](Insert& insert) {
        if (insert.sidechain == track_id)
            insert.sidechain.reset();
    });
}

// Tells whether a track points at the id by parent, VCA, send or send automation. Insert
// sidechains are left out, since remove_track tests those with chain_has_sidechain. A kind of
// reference added here also needs its repair in the loop of remove_track.
bool refers_to(const Track& track, std::uint64_t id) {
    if (track.parent == id || track.vca == id)
        return true;
    for (const auto& send : track.sends)
        if (send.target == id)
            return true;
    for (const auto& lane : track.automation)
        if (lane.target.is_send_to(id))
            return true;
    return false;
}

} // namespace

std::optional<std::uint64_t> Project::add_audio_clip(std::uint64_t track_id,
                                                     std::uint64_t source_id, std::uint64_t start) {
    auto found = sources.find(source_id);
    if (found == sources.end())
        return std::nullopt;
    const Source& source = found->second;
    // Clip length counts frames at the project rate, so a source at another rate is scaled: 44100
    // frames at 44100 Hz become 48000 in a 48000 Hz project. A source rate of 0 skips the division
    // and keeps the raw frame count.
    std::uint64_t length = source.frames;
    if (source.sample_rate != sample_rate && source.sample_rate != 0)
        length =
            round_to_u64(static_cast<double>(source.frames) * sample_rate / source.sample_rate);
    std::string clip_name = utf8_lossy(file_stem(source.path.file_name()));

    std::uint64_t id = alloc_id();
    Track* track = track_mut(track_id);
    if (track == nullptr)
        return std::nullopt;
    Clip clip;
    clip.id = id;
    clip.source = source_id;
    clip.name = std::move(clip_name);
    clip.start = start;
    clip.length = length;
    track->clips.push_back(std::move(clip));
    return id;
}

std::optional<std::uint64_t> Project::add_midi_clip(std::uint64_t track_id, std::uint64_t start,
                                                    std::uint64_t length, NoteList notes) {
    std::uint64_t id = alloc_id();
    Track* track = track_mut(track_id);
    if (track == nullptr)
        return std::nullopt;
    Clip clip;
    clip.id = id;
    clip.name = track->name;
    clip.start = start;
    // A length of 0 is raised to 1, so the clip is never empty.
    clip.length = length == 0 ? 1 : length;
    clip.notes = Shared<NoteList>(std::move(notes));
    track->clips.push_back(std::move(clip));
    lane::sort(track->clips);
    return id;
}

bool Project::remove_track(std::uint64_t id) {
    auto index = track_index(id);
    if (!index)
        return false;
    // Read before the erase below, which destroys the entry and makes the index stale. Children of
    // the removed track move up to this parent, or to the top level if it had none.
    std::optional<std::uint64_t> kept_parent = tracks[*index]->parent;

    std::erase_if(tracks, [&](const Shared<Track>& t) { return t->id == id; });
    std::erase_if(midi_map,
                  [&](const MidiMapping& m) { return m.track == id || m.target.is_send_to(id); });
    for (auto& group : groups)
        std::erase(group.tracks, id);

    clear_sidechains(master.inserts, id);
    for (auto& entry : tracks) {
        // Both tests read through the shared entry first, so track_make_mut is called only for
        // tracks that really change.
        if (chain_has_sidechain(entry->inserts, id))
            clear_sidechains(track_make_mut(entry).inserts, id);
        if (!refers_to(*entry, id))
            continue;
        Track& track = track_make_mut(entry);
        if (track.parent == id)
            track.parent = kept_parent;
        if (track.vca == id)
            track.vca.reset();
        std::erase_if(track.sends, [&](const TrackSend& s) { return s.target == id; });
        std::erase_if(track.automation,
                      [&](const AutomationLane& l) { return l.target.is_send_to(id); });
    }
    return true;
}

void Project::prune_sources() {
    std::unordered_set<std::uint64_t> used;
    for (const auto& track : tracks) {
        // A frozen track needs its rendered source even when no clip uses it. MIDI clips are
        // skipped below, so their source field keeps nothing alive.
        if (track->frozen)
            used.insert(track->frozen->source);
        track->for_each_clip([&](const Clip& clip) {
            if (!clip.is_midi())
                used.insert(clip.source);
        });
    }
    std::erase_if(sources, [&](const auto& entry) { return !used.contains(entry.first); });
}

} // namespace orvella
