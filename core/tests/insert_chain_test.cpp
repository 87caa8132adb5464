// Insert chains: sections, branches, copying and moving between owners, and
// the lanes and MIDI mappings that follow an insert or go with it.
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

Insert fx(std::uint64_t id, const char* effect, bool monitor = false) {
    Insert i;
    i.id = id;
    i.effect = effect;
    i.monitor = monitor;
    return i;
}

Insert container(std::uint64_t id, std::vector<std::vector<Insert>> branches) {
    Insert i = fx(id, "parallel");
    char name = 'A';
    for (auto& chain : branches)
        i.branches.push_back(Branch{ .name = std::string(1, name++), .inserts = std::move(chain) });
    return i;
}

std::vector<std::uint64_t> ids_of(const std::vector<Insert>& chain) {
    std::vector<std::uint64_t> out;
    for_each_insert(chain, [&](const Insert& i) { out.push_back(i.id); });
    return out;
}

AutomationLane param_lane(std::uint64_t insert) {
    return { AutomationTarget::param_of(insert, "mix"), { { 0, 0.5f } } };
}

MidiMapping mapping(std::uint64_t insert, std::optional<std::uint64_t> track) {
    return { 0, 7, track, AutomationTarget::param_of(insert, "mix"), 0.0f, 1.0f };
}

std::vector<std::uint64_t> lane_targets(const std::vector<AutomationLane>& lanes) {
    std::vector<std::uint64_t> out;
    for (const auto& l : lanes)
        out.push_back(l.target.id);
    return out;
}

struct Chains {
    Project p = Project::create("fx", 48000);
    std::uint64_t a = 0, b = 0, vca = 0, audio_clip = 0, midi_clip = 0;

    Chains() {
        a = p.add_track("a");
        b = p.add_track("b");
        vca = p.add_track("v");
        p.track_mut(vca)->kind = TrackKind::Vca;
        p.sources[90] = Source{ .path = "x.wav", .channels = 1, .sample_rate = 48000, .frames = 1000 };
        audio_clip = *p.add_audio_clip(a, 90, 0);
        midi_clip = *p.add_midi_clip(b, 0, 1000, {});
        p.next_id = 100;
    }
};

TEST(InsertChain, AddingRefusedWithoutUsingAnId) {
    Chains c;
    const Project before = c.p;
    EXPECT_FALSE(c.p.add_insert(ChainOwner::track(c.vca), "eq", { { "gain", 1.0f } }));
    EXPECT_FALSE(c.p.add_insert(ChainOwner::clip(c.midi_clip), "eq", {}));
    EXPECT_FALSE(c.p.add_insert(ChainOwner::track(999), "eq", {}));
    EXPECT_FALSE(c.p.paste_insert(ChainOwner::track(c.vca), fx(5, "eq")));
    EXPECT_EQ(c.p, before);

    EXPECT_EQ(c.p.add_insert(ChainOwner::master(), "eq", {}), 100u);
    EXPECT_EQ(c.p.add_insert(ChainOwner::clip(c.audio_clip), "comp", { { "ratio", 4.0f } }), 101u);
    EXPECT_EQ(c.p.clip(c.audio_clip)->inserts.back().params.at("ratio"), 4.0f);
}

TEST(InsertChain, CopyToASectionOfTheMaster) {
    struct Case {
        bool monitor;
        std::size_t position;
        std::vector<std::uint64_t> order;
    };
    // Master: M1 (11), M2 (12), N (13, monitoring); the copy gets id 100.
    const Case cases[] = {
        { true, 0, { 11, 12, 100, 13 } },
        { true, 5, { 11, 12, 13, 100 } },
        { false, 0, { 100, 11, 12, 13 } },
        { false, 1, { 11, 100, 12, 13 } },
        { false, 9, { 11, 12, 100, 13 } },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.monitor << " at " << k.position);
        Chains c;
        c.p.master.inserts = { fx(11, "eq"), fx(12, "comp"), fx(13, "meter", true) };
        c.p.track_mut(c.a)->inserts = { fx(20, "delay") };
        auto placed = c.p.copy_or_move_insert(ChainOwner::track(c.a), 20, ChainOwner::master(),
                                              k.monitor, k.position, true);
        EXPECT_EQ(placed, 100u);
        EXPECT_EQ(ids_of(c.p.master.inserts), k.order);
        EXPECT_EQ(c.p.insert(ChainOwner::master(), 100)->monitor, k.monitor);
        EXPECT_EQ(c.p.track(c.a)->inserts.size(), 1u);
    }

    // An empty monitoring section takes a copy at the end of the list.
    Chains c;
    c.p.master.inserts = { fx(11, "eq"), fx(12, "comp") };
    c.p.track_mut(c.a)->inserts = { fx(20, "delay") };
    c.p.copy_or_move_insert(ChainOwner::track(c.a), 20, ChainOwner::master(), true, 0, true);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 11, 12, 100 }));
}

TEST(InsertChain, MovingWithinOneOwner) {
    Chains c;
    c.p.master.inserts = { fx(1, "a"), fx(2, "b"), fx(3, "c"), fx(4, "mon", true) };
    EXPECT_EQ(c.p.move_insert(ChainOwner::master(), 1, 2), 1u);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 2, 1, 3, 4 }));
    EXPECT_EQ(c.p.copy_or_move_insert(ChainOwner::master(), 2, ChainOwner::master(), false, 2, false), 2u);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 1, 2, 3, 4 }));

    // The only main insert among monitoring ones moves to the start.
    c.p.master.inserts = { fx(4, "mon", true), fx(1, "a"), fx(5, "mon", true) };
    EXPECT_EQ(c.p.move_insert(ChainOwner::master(), 1, 3), 1u);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 1, 4, 5 }));

    c.p.reorder_insert(ChainOwner::master(), 1, true);
    c.p.reorder_insert(ChainOwner::master(), 5, false);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 1, 4, 5 }));
    c.p.reorder_insert(ChainOwner::master(), 4, false);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 1, 5, 4 }));
}

TEST(InsertChain, BranchesAndTheirRefusals) {
    Chains c;
    const auto master = ChainOwner::master();
    c.p.master.inserts = { container(1, { { fx(2, "x"), fx(3, "y") }, { container(4, { { fx(5, "z") } }) } }),
                           fx(6, "eq") };
    // Into a branch: positions count that branch; containers never go in.
    EXPECT_EQ(c.p.move_insert(master, 6, 0, std::pair{ 1, 0 }), 6u);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 1, 6, 2, 3, 4, 5 }));
    EXPECT_EQ(c.p.move_insert(master, 6, 3, std::pair{ 1, 0 }), 6u);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 1, 2, 3, 6, 4, 5 }));

    const Project before = c.p;
    EXPECT_FALSE(c.p.move_insert(master, 4, 0, std::pair{ 1, 0 })); // a container
    EXPECT_FALSE(c.p.move_insert(master, 2, 0, std::pair{ 1, 7 }));  // no such branch
    EXPECT_FALSE(c.p.move_insert(master, 2, 0, std::pair{ 99, 0 })); // no such host
    c.p.master.inserts.push_back(container(7, { { fx(8, "w") } }));
    // An insert that is no container but holds branches (as a file may have it).
    Insert split = fx(15, "split");
    Insert inner = fx(16, "x");
    inner.branches.push_back(Branch{ .name = "A", .inserts = {} });
    split.branches.push_back(Branch{ .name = "A", .inserts = { inner } });
    c.p.master.inserts.push_back(split);
    const Project with_7 = c.p;
    EXPECT_FALSE(c.p.move_insert(master, 15, 0, std::pair{ 15, 0 })); // into itself
    EXPECT_FALSE(c.p.move_insert(master, 15, 0, std::pair{ 16, 0 })); // into its own inner insert
    EXPECT_FALSE(c.p.replace_insert(master, 5, 7));   // a container into a branch
    EXPECT_FALSE(c.p.replace_insert(master, 2, 1));   // the replacement holds it
    EXPECT_FALSE(c.p.replace_insert(master, 2, 2));
    EXPECT_FALSE(c.p.replace_insert(master, 2, 99));
    EXPECT_EQ(c.p, with_7);
    c.p = before;

    // The 27th branch is "A" again.
    Chains d;
    auto host = *d.p.add_insert(ChainOwner::track(d.a), "parallel", {});
    std::string names;
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(d.p.add_branch(ChainOwner::track(d.a), host), std::size_t(i));
    for (const auto& b : d.p.insert(ChainOwner::track(d.a), host)->branches)
        names += b.name;
    EXPECT_EQ(names, "ABCDEFGHIJKLMNOPQRSTUVWXYZA");
    EXPECT_FALSE(d.p.add_branch(ChainOwner::track(d.a), 999));
}

TEST(InsertChain, CopiedContainerGetsFreshIdsAndOnlyItsOwnLanes) {
    Chains c;
    Track& a = *c.p.track_mut(c.a);
    a.inserts = { container(10, { { fx(11, "x") }, { container(12, { { fx(13, "y") } }) } }) };
    a.automation = { param_lane(10), param_lane(11), param_lane(13) };
    auto copy = c.p.copy_or_move_insert(ChainOwner::track(c.a), 10, ChainOwner::track(c.b), false, 0, true);
    ASSERT_EQ(copy, 100u);
    EXPECT_EQ(ids_of(c.p.track(c.b)->inserts), (std::vector<std::uint64_t>{ 100, 101, 102, 103 }));
    EXPECT_EQ(lane_targets(c.p.track(c.b)->automation), (std::vector<std::uint64_t>{ 100 }));
    EXPECT_EQ(lane_targets(c.p.track(c.a)->automation), (std::vector<std::uint64_t>{ 10, 11, 13 }));
    EXPECT_EQ(c.p.next_id, 104u);

    // Pasting renumbers the same way, drops the sidechain and, off the master, monitoring.
    Insert clip = fx(50, "gate", true);
    clip.sidechain = c.b;
    clip.branches.push_back(Branch{ .name = "A", .inserts = { fx(51, "x") } });
    auto pasted = c.p.paste_insert(ChainOwner::track(c.a), clip);
    const Insert& on_track = *c.p.insert(ChainOwner::track(c.a), *pasted);
    EXPECT_EQ(ids_of({ on_track }), (std::vector<std::uint64_t>{ 104, 105 }));
    EXPECT_FALSE(on_track.monitor);
    EXPECT_FALSE(on_track.sidechain);
    EXPECT_TRUE(c.p.insert(ChainOwner::master(), *c.p.paste_insert(ChainOwner::master(), clip))->monitor);
}

// An insert keyed by a track carries its key along; on a chain whose own
// audio reaches that track the key would close a loop, so the insert stays.
TEST(InsertChain, AKeyedInsertGoesNowhereItsKeyWouldCloseALoop) {
    for (bool copy : { false, true }) {
        SCOPED_TRACE(copy ? "copied" : "moved");
        Chains c;
        const std::uint64_t key = c.p.add_track("key");
        const std::uint64_t free = c.p.add_track("free");
        ASSERT_EQ(c.p.add_send(c.b, key), RoutingError::Ok);
        Insert keyed = fx(10, "comp");
        keyed.sidechain = key;
        Insert inner = fx(21, "gate");
        inner.sidechain = key;
        c.p.track_mut(c.a)->inserts = { keyed, container(20, { { inner } }) };
        const Project before = c.p;
        for (const std::uint64_t id : { std::uint64_t{ 10 }, std::uint64_t{ 20 } }) {
            SCOPED_TRACE(id);
            EXPECT_EQ(c.p.copy_or_move_insert(ChainOwner::track(c.a), id, ChainOwner::track(c.b), false, 0, copy),
                      std::nullopt);
            EXPECT_EQ(c.p, before);
        }
        EXPECT_TRUE(c.p.copy_or_move_insert(ChainOwner::track(c.a), 10, ChainOwner::track(free), false, 0, copy));
        EXPECT_TRUE(c.p.copy_or_move_insert(ChainOwner::track(c.a), 20, ChainOwner::master(), false, 0, copy));
    }
}

TEST(InsertChain, MovingBetweenOwnersCarriesLanesAndRetargetsMappings) {
    for (bool to_master : { false, true }) {
        SCOPED_TRACE(to_master ? "to the master" : "to another track");
        Chains c;
        Track& a = *c.p.track_mut(c.a);
        a.inserts = { fx(10, "eq"), fx(11, "comp") };
        a.automation = { param_lane(10), param_lane(11), { AutomationTarget::gain(), {} } };
        c.p.midi_map = { mapping(10, c.a), mapping(11, c.a) };
        const auto to = to_master ? ChainOwner::master() : ChainOwner::track(c.b);
        EXPECT_EQ(c.p.copy_or_move_insert(ChainOwner::track(c.a), 10, to, false, 0, false), 10u);
        EXPECT_EQ(ids_of(c.p.track(c.a)->inserts), (std::vector<std::uint64_t>{ 11 }));
        EXPECT_EQ(lane_targets(c.p.track(c.a)->automation), (std::vector<std::uint64_t>{ 11, 0 }));
        const auto& lanes = to_master ? c.p.master.automation : c.p.track(c.b)->automation;
        EXPECT_EQ(lane_targets(lanes), (std::vector<std::uint64_t>{ 10 }));
        EXPECT_EQ(c.p.midi_map[0].track, to_master ? std::nullopt : std::optional(c.b));
        EXPECT_EQ(c.p.midi_map[1].track, c.a);
    }

    // Into a clip: the mapping names the track holding the clip.
    Chains c;
    c.p.track_mut(c.b)->inserts = { fx(10, "eq") };
    c.p.midi_map = { mapping(10, c.b) };
    EXPECT_EQ(c.p.copy_or_move_insert(ChainOwner::track(c.b), 10, ChainOwner::clip(c.audio_clip),
                                      true, 0, false),
              10u);
    EXPECT_FALSE(c.p.clip(c.audio_clip)->inserts[0].monitor); // only the master has monitoring
    EXPECT_EQ(c.p.midi_map[0].track, c.a);

    // Only top-level inserts move this way.
    c.p.master.inserts = { container(20, { { fx(21, "x") } }) };
    EXPECT_FALSE(c.p.copy_or_move_insert(ChainOwner::master(), 21, ChainOwner::track(c.a), false, 0, false));
}

TEST(InsertChain, RemovingTakesLanesAndMappingsOfEverythingInside) {
    Chains c;
    c.p.master.inserts = { container(10, { { fx(11, "x") }, { container(12, { { fx(13, "y") } }) } }),
                           fx(14, "eq") };
    c.p.master.automation = { param_lane(11), param_lane(14), param_lane(13), param_lane(10) };
    c.p.midi_map = { mapping(13, std::nullopt), mapping(14, std::nullopt), mapping(99, std::nullopt) };
    c.p.track_mut(c.a)->automation = { param_lane(11) }; // another owner's lane of the same id stays

    auto removed = c.p.remove_insert(ChainOwner::master(), 10);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->id, 10u);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 14 }));
    EXPECT_EQ(lane_targets(c.p.master.automation), (std::vector<std::uint64_t>{ 14 }));
    ASSERT_EQ(c.p.midi_map.size(), 2u);
    EXPECT_EQ(c.p.track(c.a)->automation.size(), 1u);

    // A stale id still loses its mappings and lanes.
    EXPECT_FALSE(c.p.remove_insert(ChainOwner::master(), 99));
    EXPECT_EQ(c.p.midi_map.size(), 1u);

    // From a clip: that clip's lanes go, not the track's.
    auto clip_fx = *c.p.add_insert(ChainOwner::clip(c.audio_clip), "eq", {});
    c.p.clip_mut(c.audio_clip)->automation = { param_lane(clip_fx) };
    c.p.track_mut(c.a)->automation = { param_lane(clip_fx) };
    c.p.remove_insert(ChainOwner::clip(c.audio_clip), clip_fx);
    EXPECT_TRUE(c.p.clip(c.audio_clip)->automation.empty());
    EXPECT_EQ(c.p.track(c.a)->automation.size(), 1u);

    // Removing a branch removes what pointed into it.
    c.p.master.inserts = { container(30, { { fx(31, "x") }, { fx(32, "y") } }) };
    c.p.master.automation = { param_lane(31), param_lane(32) };
    c.p.remove_branch(ChainOwner::master(), 30, 0);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 30, 32 }));
    EXPECT_EQ(lane_targets(c.p.master.automation), (std::vector<std::uint64_t>{ 32 }));
}

TEST(InsertChain, ReplaceKeepsTheNewcomersLanes) {
    Chains c;
    c.p.master.inserts = { fx(1, "eq"), fx(2, "comp"), fx(3, "meter", true) };
    c.p.master.automation = { param_lane(1), param_lane(3) };
    EXPECT_EQ(c.p.replace_insert(ChainOwner::master(), 1, 3), 3u);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ 3, 2 }));
    EXPECT_FALSE(c.p.master.inserts[0].monitor); // takes the replaced insert's section
    EXPECT_EQ(lane_targets(c.p.master.automation), (std::vector<std::uint64_t>{ 3 }));
}

// An insert whose single branch holds an insert whose branch ... `levels`
// deep; ids run from `first`, the innermost (no branches) last.
Insert nested(std::size_t levels, std::uint64_t first) {
    Insert inner = fx(first + levels, "x");
    for (std::size_t l = levels; l-- > 0;) {
        Insert outer = fx(first + l, "split");
        outer.branches.push_back(Branch{ .name = "A", .inserts = { std::move(inner) } });
        inner = std::move(outer);
    }
    return inner;
}

TEST(InsertChain, NoEditNestsDeeperThanAFileHolds) {
    const std::size_t limit = k_max_branch_depth;
    Chains c;
    const auto master = ChainOwner::master();
    c.p.master.inserts = { nested(limit, 1), fx(500, "eq") };
    c.p.master.inserts[1].branches.push_back(Branch{ .name = "A", .inserts = {} });
    ASSERT_EQ(branch_depth(c.p.master.inserts), limit);
    const std::uint64_t innermost = 1 + limit, above = limit;
    const Project before = c.p;

    EXPECT_FALSE(c.p.add_branch(master, innermost));
    EXPECT_FALSE(c.p.paste_insert(master, nested(limit + 1, 600)));
    EXPECT_FALSE(c.p.move_insert(master, 500, 0, std::pair{ above, 0 })); // 500 has a branch
    Insert deep = nested(1, 700);
    c.p.master.inserts.push_back(deep);
    const Project with_deep = c.p;
    EXPECT_FALSE(c.p.replace_insert(master, innermost, 700));
    EXPECT_EQ(c.p, with_deep);
    c.p = before;

    // Up to the limit is fine.
    EXPECT_TRUE(c.p.add_branch(master, above));
    EXPECT_TRUE(c.p.paste_insert(master, nested(limit, 800)));
    EXPECT_TRUE(c.p.move_insert(master, 500, 0, std::pair{ above - 1, 0 }));
    EXPECT_EQ(branch_depth(c.p.master.inserts), limit);
}

TEST(InsertChain, ParallelChainChannelStripParamsAndFiles) {
    Chains c;
    const auto track = ChainOwner::track(c.a);
    c.p.track_mut(c.a)->inserts = { fx(1, "synth"), fx(2, "mon", true) };
    auto parallel = c.p.add_parallel_chain(track, 1);
    ASSERT_EQ(parallel, 100u);
    const Insert& made = *c.p.insert(track, 100);
    ASSERT_EQ(made.branches.size(), 2u);
    EXPECT_EQ(made.branches[0].name, "A");
    EXPECT_EQ(made.branches[1].name, "B");
    EXPECT_EQ(ids_of(c.p.track(c.a)->inserts), (std::vector<std::uint64_t>{ 1, 100, 2 }));
    EXPECT_FALSE(c.p.add_parallel_chain(ChainOwner::track(c.vca), 0));

    auto strip = c.p.channel_strip_insert(track, true);
    EXPECT_EQ(c.p.channel_strip_insert(track, false), strip);
    EXPECT_EQ(ids_of(c.p.track(c.a)->inserts), (std::vector<std::uint64_t>{ 1, *strip, 100, 2 }));
    auto first = c.p.channel_strip_insert(ChainOwner::master(), false);
    EXPECT_EQ(ids_of(c.p.master.inserts), (std::vector<std::uint64_t>{ *first }));

    c.p.set_insert_param(track, 1, "cutoff", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(c.p.insert(track, 1)->params.at("cutoff")));
    c.p.set_insert_file(track, 1, "ir", FilePath("room.wav"));
    EXPECT_EQ(c.p.insert(track, 1)->files.at("ir"), FilePath("room.wav"));
    c.p.set_insert_file(track, 1, "ir", std::nullopt);
    EXPECT_TRUE(c.p.insert(track, 1)->files.empty());
}

} // namespace
} // namespace orvella
