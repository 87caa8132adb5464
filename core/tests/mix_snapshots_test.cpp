// Capturing a mix and bringing it back by id.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

// The fixture puts one insert in each place a capture has to decide about: the eq at the top of
// a's chain, the delay inside a branch, the limiter on the master and a second eq on a clip of
// track b.
struct Mix {
    Project p = Project::create("p", 48000);
    std::uint64_t a, b, bus, eq, comp, limiter, inner, clip_fx, clip_id;

    Mix() {
        a = p.add_track("a");
        b = p.add_track("b");
        bus = p.add_track("bus");
        p.track_mut(bus)->kind = TrackKind::Bus;
        p.add_send(a, bus);
        eq = *p.add_insert(ChainOwner::track(a), "eq", { { "gain", 1.0f } });
        comp = *p.add_parallel_chain(ChainOwner::track(a), 1);
        inner = *p.add_insert(ChainOwner::track(a), "delay", { { "mix", 0.5f } });
        // The delay is first added to a's own chain and then moved into the parallel container, so
        // it keeps its id but no longer sits at the top level.
        p.move_insert(ChainOwner::track(a), inner, 0, std::pair{ comp, std::size_t{ 0 } });
        limiter = *p.add_insert(ChainOwner::master(), "limiter", { { "ceiling", -1.0f } });
        p.sources[500] = Source{ .path = "a.wav", .channels = 1, .sample_rate = 48000, .frames = 100 };
        clip_id = *p.add_audio_clip(b, 500, 0);
        clip_fx = *p.add_insert(ChainOwner::clip(clip_id), "eq", { { "gain", 2.0f } });
        p.master.gain_db = -2.0f;
        Track& t = *p.track_mut(a);
        t.gain_db = -3.0f;
        t.pan = 0.25f;
        t.solo = true;
    }
};

TEST(MixSnapshots, CaptureThenRecallChangesNothing) {
    Mix m;
    // A full copy is compared with the project after the capture and again after the recall, so a
    // stray edit by either call would show.
    Project before = m.p;
    MixSnapshot s = m.p.capture_mix_snapshot("Verse");
    EXPECT_EQ(m.p, before);
    EXPECT_EQ(s.name, "Verse");
    EXPECT_EQ(s.master_gain_db, -2.0f);
    EXPECT_EQ(s.tracks.size(), 3u);
    // A send is stored under the id of its bus as gain and mute. Its pre-fader switch is not part
    // of the pair.
    EXPECT_EQ(s.tracks.at(m.a).sends.at(m.bus), (std::pair{ 0.0f, false }));
    EXPECT_TRUE(s.inserts.contains(m.eq));
    EXPECT_TRUE(s.inserts.contains(m.limiter));
    EXPECT_FALSE(s.inserts.contains(m.inner)); // inside a branch
    EXPECT_FALSE(s.inserts.contains(m.clip_fx));
    m.p.recall_mix_snapshot(s);
    EXPECT_EQ(m.p, before);
}

TEST(MixSnapshots, RecallRestoresWhatItNamesOnly) {
    Mix m;
    MixSnapshot s = m.p.capture_mix_snapshot("A");

    m.p.master.gain_db = 3.0f;
    m.p.set_insert_param(ChainOwner::master(), m.limiter, "ceiling", -3.0f);
    m.p.set_insert_param(ChainOwner::track(m.a), m.eq, "freq", 400.0f); // set after the capture
    m.p.set_insert_param(ChainOwner::track(m.a), m.inner, "mix", 0.9f);
    m.p.set_insert_param(ChainOwner::clip(m.clip_id), m.clip_fx, "gain", 5.0f);
    m.p.insert_mut(ChainOwner::track(m.a), m.eq)->bypass = true;
    Track& a = *m.p.track_mut(m.a);
    a.gain_db = 6.0f;
    a.pan = -1.0f;
    a.solo = false;
    a.mute = true;
    // Trim and the pre-fader switch lie outside the snapshot, so the values set here must survive
    // the recall.
    a.trim_db = 4.0f;
    a.sends[0].gain_db = -20.0f;
    a.sends[0].mute = true;
    a.sends[0].pre_fader = true;
    // This track and the gate below get ids the snapshot has never seen, so the recall must pass
    // them by.
    std::uint64_t later_track = m.p.add_track("later");
    m.p.track_mut(later_track)->gain_db = -7.0f;
    std::uint64_t later_insert = *m.p.add_insert(ChainOwner::track(m.a), "gate", { { "t", 1.0f } });

    m.p.recall_mix_snapshot(s);
    EXPECT_EQ(m.p.master.gain_db, -2.0f);
    EXPECT_EQ(m.p.master.inserts[0].params, (std::map<std::string, float>{ { "ceiling", -1.0f } }));
    const Insert& eq = *m.p.insert(ChainOwner::track(m.a), m.eq);
    // The whole map is compared because a recall replaces the settings instead of merging them:
    // the later "freq" has to be gone, not just "gain" back at 1.
    EXPECT_EQ(eq.params, (std::map<std::string, float>{ { "gain", 1.0f } }));
    EXPECT_FALSE(eq.bypass);
    const Track& t = *m.p.track(m.a);
    EXPECT_EQ(t.gain_db, -3.0f);
    EXPECT_EQ(t.pan, 0.25f);
    EXPECT_TRUE(t.solo);
    EXPECT_FALSE(t.mute);
    EXPECT_EQ(t.trim_db, 4.0f);
    EXPECT_EQ(t.sends[0].gain_db, 0.0f);
    EXPECT_FALSE(t.sends[0].mute);
    EXPECT_TRUE(t.sends[0].pre_fader);
    EXPECT_EQ(m.p.insert(ChainOwner::track(m.a), m.inner)->params.at("mix"), 0.9f);
    EXPECT_EQ(m.p.insert(ChainOwner::clip(m.clip_id), m.clip_fx)->params.at("gain"), 5.0f);
    EXPECT_EQ(m.p.track(later_track)->gain_db, -7.0f);
    EXPECT_EQ(m.p.insert(ChainOwner::track(m.a), later_insert)->params.at("t"), 1.0f);
}

TEST(MixSnapshots, MatchedByIdAcrossMovesAndRemovals) {
    Mix m;
    MixSnapshot s = m.p.capture_mix_snapshot("A");
    // The eq moves to track b, the send goes and comes back, b is removed.
    m.p.copy_or_move_insert(ChainOwner::track(m.a), m.eq, ChainOwner::track(m.b), false, 0, false);
    // The eq now sits on track b under its old id. The recall finds it there and takes its gain
    // from 9 back to 1.
    m.p.set_insert_param(ChainOwner::track(m.b), m.eq, "gain", 9.0f);
    m.p.remove_send(m.a, m.bus);
    // The new send has default values, but it points at the same bus, and that is what the
    // snapshot matches on.
    m.p.add_send(m.a, m.bus);
    Track& a = *m.p.track_mut(m.a);
    a.sends[0].gain_db = -9.0f;
    a.sends[0].mute = true;
    m.p.recall_mix_snapshot(s);
    EXPECT_EQ(m.p.insert(ChainOwner::track(m.b), m.eq)->params.at("gain"), 1.0f);
    EXPECT_EQ(m.p.track(m.a)->sends[0].gain_db, 0.0f);
    EXPECT_FALSE(m.p.track(m.a)->sends[0].mute);

    // Removing b takes the moved eq along. The snapshot still names both, and the recall must skip
    // them without creating anything.
    m.p.remove_track(m.b);
    Project before = m.p;
    m.p.recall_mix_snapshot(s);
    EXPECT_EQ(m.p, before);
}

TEST(MixSnapshots, LaterDuplicateIdWins) {
    Mix m;
    // The insert is pushed in by hand to repeat the id of a's eq. The snapshot has one entry per
    // id, so b's gain of 7 replaces a's 1.
    m.p.track_mut(m.b)->inserts.push_back(Insert{ .id = m.eq, .effect = "eq", .params = { { "gain", 7.0f } } });
    MixSnapshot s = m.p.capture_mix_snapshot("A");
    EXPECT_EQ(s.inserts.at(m.eq).params.at("gain"), 7.0f);
}

} // namespace
} // namespace orvella
