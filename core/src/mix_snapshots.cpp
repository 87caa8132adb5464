// Capturing the console settings under a name and bringing them back by id.
#include "orvella/core/project.hpp"

namespace orvella {
namespace {

// States are keyed by insert id, so the chains of the tracks and the master share one map; should
// an id occur twice, the later state stays.
void capture_inserts(const std::vector<Insert>& chain, std::map<std::uint64_t, InsertState>& out) {
    for (const Insert& insert : chain)
        out[insert.id] = InsertState{ .bypass = insert.bypass, .params = insert.params };
}

// Matched by id and not by place, so an insert moved within its chain still gets its settings
// back. One without a stored state keeps what it has.
void recall_inserts(std::vector<Insert>& chain, const MixSnapshot& snapshot) {
    for (Insert& insert : chain) {
        auto found = snapshot.inserts.find(insert.id);
        if (found == snapshot.inserts.end())
            continue;
        insert.bypass = found->second.bypass;
        insert.params = found->second.params;
    }
}

} // namespace

MixSnapshot Project::capture_mix_snapshot(std::string name) const {
    MixSnapshot snapshot;
    for (const auto& track : tracks)
        capture_inserts(track->inserts, snapshot.inserts);
    capture_inserts(master.inserts, snapshot.inserts);
    snapshot.name = std::move(name);
    snapshot.master_gain_db = master.gain_db;
    for (const auto& track : tracks) {
        StripState strip{ .gain_db = track->gain_db,
                          .pan = track->pan,
                          .mute = track->mute,
                          .solo = track->solo,
                          .sends = {} };
        // Sends are keyed by target: two sends of a track to one target share an entry, and the
        // last one fills it.
        for (const TrackSend& send : track->sends)
            strip.sends[send.target] = { send.gain_db, send.mute };
        snapshot.tracks[track->id] = std::move(strip);
    }
    return snapshot;
}

// Recall sets values on what exists now; it adds, removes and reorders nothing. Tracks and sends
// without a stored state stay as they are, and stored states whose track is gone are passed over.
void Project::recall_mix_snapshot(const MixSnapshot& snapshot) {
    master.gain_db = snapshot.master_gain_db;
    recall_inserts(master.inserts, snapshot);
    for (auto& entry : tracks) {
        auto found = snapshot.tracks.find(entry->id);
        if (found == snapshot.tracks.end())
            continue;
        const StripState& strip = found->second;
        // Asked for only once the track is found in the snapshot, so the others never go through
        // track_make_mut.
        Track& track = track_make_mut(entry);
        track.gain_db = strip.gain_db;
        track.pan = strip.pan;
        track.mute = strip.mute;
        track.solo = strip.solo;
        for (TrackSend& send : track.sends) {
            auto stored = strip.sends.find(send.target);
            if (stored == strip.sends.end())
                continue;
            send.gain_db = stored->second.first;
            send.mute = stored->second.second;
        }
        recall_inserts(track.inserts, snapshot);
    }
}

} // namespace orvella
