/*
 * Loads lists of inserts into one channel of a real engine and checks which graph nodes are kept,
 * replaced or removed, what the parameter cells then hold and how the chain is wired. The tests
 * that load chains go through ChainRig, whose channel carries over from one load to the next, so a
 * second load is judged against the nodes the first one left. Tests of shape and equality work on
 * plain insert lists without an engine. Those for file slots put real files in a temporary
 * directory and compare the content read or the exact error text.
 */
#include "orvella/engine/engine.hpp"

#include "file_slots.hpp"

#include "orvella/dsp/processor_factory.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <fstream>

#include <sys/stat.h>

namespace orvella::engine {
namespace {

Insert insert(std::uint64_t id, std::string effect, std::map<std::string, float> params = {}) {
    Insert i;
    i.id = id;
    i.effect = std::move(effect);
    i.params = std::move(params);
    return i;
}

// The position in the descriptor's list is also the index of the cell in a handle's `params`. The
// effect has to be registered, since its descriptor is read straight away. An unknown parameter
// records a test failure and yields 0, so the caller carries on with the first cell.
std::size_t param_index(const std::string& effect, const std::string& param) {
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor(effect);
    for (std::size_t i = 0; i < d->params.size(); ++i)
        if (d->params[i].id == param)
            return i;
    ADD_FAILURE() << effect << " has no " << param;
    return 0;
}

struct ChainRig {
    ChainRig() : engine(Engine::create(std::size_t { 0 })) {
        channel = engine.add_strip(engine.solo_count, engine.console_off, "Track", false);
    }
    bool load(const std::vector<Insert>& chain, LoadMode mode = LoadMode::Normal, const IsDriven& driven = nullptr,
              const SharedMidiQueue* midi = nullptr) {
        // Emptied first so that it names only what this load removed. Without it, the size of 1
        // expected after the empty chain in the first test would be 2, because the node replaced
        // by the load before would still be listed.
        removed.clear();
        // The result is true when nodes were built or removed and false when at most cell values
        // changed; the tests below rely on that difference.
        return engine.load_chain(channel, chain, removed, driven, midi, mode, 0);
    }
    // Searches the channel's flat insert list, which also holds the inserts inside parallel
    // branches. The reference points into that list, so fetch it again after a load. An absent id
    // throws, which ends the test as failed.
    const EngineInsert& entry(std::uint64_t id) const {
        for (const EngineInsert& e : channel.inserts)
            if (e.insert_id == id)
                return e;
        throw std::runtime_error("no entry");
    }
    Engine engine;
    EngineChannel channel;
    std::vector<NodeId> removed;
};

TEST(LoadChain, AParameterEditKeepsTheNodeUnlessItsLatencyChanges) {
    ChainRig r;
    std::vector<Insert> chain = { insert(7, "vocals") };
    EXPECT_TRUE(r.load(chain));
    const NodeId first = r.entry(7).node;
    // Pitch correction and the drive's oversampling (24 samples).
    EXPECT_EQ(r.engine.graph.find(first)->latency, 1743u);

    // This parameter has no effect on latency, so the node keeps its id and the new value only has
    // to show up in the cell.
    chain[0].params["comp"] = 80.0f;
    EXPECT_FALSE(r.load(chain)) << "a value change reaches the cell only";
    EXPECT_EQ(r.entry(7).node, first);
    EXPECT_EQ(load(r.entry(7).handle.params[param_index("vocals", "comp")]), 80.0f);

    // This one takes the pitch correction's share away: 1743 - 24 = 1719 samples. The node's
    // latency in the graph changes with it, so a new node takes its place and the old id is
    // reported as removed.
    chain[0].params["take"] = 1.0f;
    EXPECT_TRUE(r.load(chain));
    EXPECT_NE(r.entry(7).node, first);
    EXPECT_EQ(r.removed, std::vector<NodeId> { first });
    EXPECT_EQ(r.engine.graph.find(r.entry(7).node)->latency, 24u) << "the drive's alone";

    EXPECT_TRUE(r.load({}));
    EXPECT_EQ(r.removed.size(), 1u) << "an empty chain removes every node";
    // Nothing is left to remove the second time, so the load reports no change.
    EXPECT_FALSE(r.load({}));
}

TEST(LoadChain, DrivenParametersKeepTheirAutomatedValue) {
    ChainRig r;
    std::vector<Insert> chain = { insert(3, "compressor", { { "threshold", -10.0f }, { "ratio", 2.0f } }) };
    r.load(chain);
    const std::size_t threshold = param_index("compressor", "threshold"), ratio = param_index("compressor", "ratio");
    store(r.entry(3).handle.params[threshold], -30.0f);  // automation wrote it
    chain[0].params["ratio"] = 8.0f;
    chain[0].gain_db = -3.0f;
    chain[0].bypass = true;
    // The predicate names the threshold of insert 3 as driven, so the stored -10 must not
    // overwrite the -30 in its cell. The ratio is not driven and goes from 2 to 8, and the gain
    // and bypass cells follow the stored insert too.
    r.load(chain, LoadMode::Normal, [](std::uint64_t id, std::string_view param) {
        return id == 3 && param == "threshold";
    });
    const InsertHandle& h = r.entry(3).handle;
    EXPECT_EQ(load(h.params[threshold]), -30.0f);
    EXPECT_EQ(load(h.params[ratio]), 8.0f);
    EXPECT_EQ(load(h.gain_db), -3.0f);
    EXPECT_TRUE(load(h.bypassed));
    EXPECT_EQ(r.engine.graph.find(r.entry(3).node)->inputs, 4u) << "the compressor takes a sidechain pair";
}

Insert parallel(std::uint64_t id, std::vector<Branch> branches) {
    Insert p = insert(id, "parallel");
    p.branches = std::move(branches);
    return p;
}

TEST(LoadChain, ParallelBranchGainsFollowSoloAndMute) {
    ChainRig r;
    // With branch a soloed, b is silent through its mute and c is silent only because it is not
    // soloed. The cells hold linear gain, so -6 dB becomes 10^(-6/20), about 0.501.
    std::vector<Insert> chain = { parallel(1, { Branch { .name = "a", .inserts = {}, .gain_db = -6.0f, .solo = true },
                                                Branch { .name = "b", .inserts = {}, .mute = true },
                                                Branch { .name = "c", .inserts = { insert(2, "utility") } } }) };
    EXPECT_TRUE(r.load(chain));
    ASSERT_EQ(r.channel.parallels.size(), 1u);
    const EngineParallel& p = r.channel.parallels[0];
    ASSERT_EQ(p.branches.size(), 3u);
    EXPECT_EQ(load(p.branches[0].second), std::pow(10.0f, -6.0f / 20.0f));
    EXPECT_EQ(load(p.branches[1].second), 0.0f);
    EXPECT_EQ(load(p.branches[2].second), 0.0f);

    // The ids are copied before the next load because `p` refers into `channel.parallels`, which
    // that load changes. The order counts in the comparison: the branch nodes first, then the
    // parallel's own node.
    const NodeId old_parallel = p.node;
    std::vector<NodeId> old_nodes;
    for (const auto& b : p.branches)
        old_nodes.push_back(b.first);
    old_nodes.push_back(old_parallel);
    chain[0].branches.push_back(Branch { .name = "d", .inserts = {} });
    EXPECT_TRUE(r.load(chain));
    EXPECT_NE(r.channel.parallels[0].node, old_parallel);
    // The fourth branch replaces the parallel and its three branch nodes. Insert 2 inside branch c
    // is not in the list, so its node outlives the change.
    EXPECT_EQ(r.removed, old_nodes);
    EXPECT_EQ(r.engine.graph.find(r.channel.parallels[0].node)->name, "Parallel");
}

TEST(LoadChain, LowLatencyMonitoringBypassesOrShortensLookahead) {
    ChainRig r;
    r.engine.plugins.low_latency = true;
    r.engine.plugins.latency_limit = 256;
    // The 1743 samples seen in the first test are far over the limit of 256, so the insert is
    // bypassed, its node reports no latency and its id is listed.
    r.load({ insert(5, "vocals") }, LoadMode::Monitoring);
    EXPECT_TRUE(load(r.entry(5).handle.bypassed));
    EXPECT_EQ(r.engine.graph.find(r.entry(5).node)->latency, 0u);
    EXPECT_EQ(r.engine.plugins.latency_bypassed, std::vector<std::uint64_t> { 5 });

    ChainRig live;
    live.engine.plugins.low_latency = true;
    // For live input the limiter stays active, and its look-ahead is cut from the stored 5.0 to
    // 0.1 in the cell.
    live.load({ insert(6, "limiter", { { "lookahead", 5.0f } }) }, LoadMode::LiveInput);
    EXPECT_EQ(load(live.entry(6).handle.params[param_index("limiter", "lookahead")]), 0.1f);
    EXPECT_FALSE(load(live.entry(6).handle.bypassed));
}

TEST(ConnectChain, WiresLoadedInsertsAndBranchesAroundWhatDidNotLoad) {
    ChainRig r;
    // Insert 2 names a plug-in that cannot be loaded, so it has no node and the wiring must lead
    // from insert 1 straight to insert 3.
    const std::vector<Insert> chain = {
        insert(1, "utility"), insert(2, "clap:not-installed"), insert(3, "eq"),
        parallel(4, { Branch { .name = "a", .inserts = { insert(5, "utility") } }, Branch { .name = "b", .inserts = {} } }),
    };
    r.load(chain);
    const NodeId in = r.channel.input_node, first = r.entry(1).node, third = r.entry(3).node,
                 branch_insert = r.entry(5).node;
    const EngineParallel& p = r.channel.parallels.at(0);
    const NodeId b1 = p.branches[0].first, b2 = p.branches[1].first;
    std::set<Edge> edges;
    // Edges are added to the set passed in, and the returned node is the one whose output ends the
    // chain, here the parallel.
    const NodeId end = connect_chain(r.channel.inserts, r.channel.parallels, r.channel.plan, in, edges);
    EXPECT_EQ(end, p.node);
    std::set<Edge> expected;
    // An edge is source, output, target, input. One hop is a left and a right edge, so the seven
    // hops below make 14 edges.
    auto hop = [&](NodeId a, NodeId b) {
        expected.insert({ a, 0, b, 0 });
        expected.insert({ a, 1, b, 1 });
    };
    hop(in, first);
    hop(first, third);
    hop(third, branch_insert);
    hop(branch_insert, b1);
    hop(b1, p.node);
    // Branch b holds no inserts, so the signal goes directly from insert 3 to the branch's own
    // node.
    hop(third, b2);
    hop(b2, p.node);
    EXPECT_EQ(edges, expected);

    std::set<Edge> empty;
    // With no inserts the chain ends where it began: the input node comes back and no edge is
    // added.
    EXPECT_EQ(connect_chain({}, {}, {}, in, empty), in);
    EXPECT_TRUE(empty.empty());
}

TEST(ChainShape, BypassedContainersLeaveTheShapeOtherInsertsStay) {
    Insert bypassed_eq = insert(2, "eq");
    bypassed_eq.bypass = true;
    Insert bypassed_parallel = parallel(3, { Branch { .name = "a", .inserts = { insert(4, "eq") } } });
    bypassed_parallel.bypass = true;
    const std::vector<Insert> chain = { insert(1, "eq"), bypassed_eq, bypassed_parallel,
                                        parallel(5, { Branch { .name = "x", .inserts = { insert(6, "eq") } } }) };
    // The bypassed insert 2 keeps its place, while the bypassed parallel 3 disappears together
    // with insert 4 inside it. The parallel that is not bypassed appears as a container with its
    // branch contents nested.
    const std::vector<PlanItem> expected = { { 1, false, {} }, { 2, false, {} },
                                             { 5, true, { { { 6, false, {} } } } } };
    EXPECT_EQ(chain_shape(chain), expected);
    EXPECT_NE(chain_shape({ insert(2, "eq"), insert(1, "eq") }), chain_shape({ insert(1, "eq"), insert(2, "eq") }));
    EXPECT_TRUE(chain_shape({}).empty());
}

TEST(ChangeDetection, ClipsAndFilePathsCompareAsTheGraphUpdateNeeds) {
    Clip clip;
    clip.gain_db = std::nanf("");
    const Clip copy = clip;
    EXPECT_FALSE(clip == copy) << "a NaN gain never equals its copy, so its player is rebuilt";
    Insert a = insert(1, "drums"), b = insert(1, "drums");
    // A doubled separator does not make a different path, but `..` is not resolved: `a/../b` and
    // `b` stay different, as they can be on disk when `a` is a symbolic link.
    a.files["kick"] = FilePath("a//b");
    b.files["kick"] = FilePath("a/b");
    EXPECT_EQ(a, b);
    b.files["kick"] = FilePath("a/../b");
    Insert c = a;
    c.files["kick"] = FilePath("b");
    EXPECT_NE(b, c);
}

TEST(FileSlots, StatusOfEverySlotAndCapturesInPathOrder) {
    testing::TempDir dir;
    ASSERT_TRUE(media::write_wav_f32(dir / "snare.wav",
                                     AudioData::create({ std::vector<float>(64, 0.5f) }, 44100)).ok());
    ChainRig r;
    // The relative paths below are looked up beside the project file, which is how `snare.wav` is
    // found.
    r.engine.plugins.project_path = dir / "song.orv";
    Insert drums = insert(9, "drums");
    drums.files["kick"] = FilePath("missing.wav");
    drums.files["snare"] = FilePath("snare.wav");
    // The effect has no such slot, yet the name still gets a status entry instead of being
    // dropped.
    drums.files["bogus"] = FilePath("x.wav");
    r.load({ drums });
    const auto& status = r.engine.plugins.file_status;
    ASSERT_EQ(status.size(), 3u);
    EXPECT_FALSE(status.at({ 9, "kick" }).ok());
    EXPECT_FALSE(status.at({ 9, "kick" }).error().message.empty());
    EXPECT_TRUE(status.at({ 9, "snare" }).ok()) << status.at({ 9, "snare" }).error().message;
    ASSERT_FALSE(status.at({ 9, "bogus" }).ok());
    EXPECT_EQ(status.at({ 9, "bogus" }).error().message, "unknown file slot bogus");

    const dsp::FileSlot amp { "amp", "Amp", { "nam" }, dsp::FileKind::amp_capture };
    std::filesystem::create_directory(dir / "caps");
    // The streams are temporaries, so the files are flushed and closed before the folder is read.
    // `b.nam` is written first to show that the result follows path order; `A.NAM` shows that the
    // extension matches in either case, and the text file is passed over.
    std::ofstream(dir / "caps" / "b.nam") << "B";
    std::ofstream(dir / "caps" / "A.NAM") << "A";
    std::ofstream(dir / "caps" / "notes.txt") << "x";
    auto loaded = load_file_slot(amp, dir / "caps");
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const auto& files = std::get<dsp::LoadedFile::ManyBytes>(loaded.value().content).files;
    EXPECT_EQ(files, (std::vector<std::vector<std::uint8_t>> { { 'A' }, { 'B' } }));

    std::filesystem::create_directory(dir / "empty");
    auto none = load_file_slot(amp, dir / "empty");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "no nam file in " + (dir / "empty").string());
}

TEST(LoadChain, StoredValuesAreClampedToTheirParameterRange) {
    // Presets and projects may hold any finite number; at 1e6 or 1e30 many
    // processors put out NaN or infinity.
    for (const dsp::ProcessorDescriptor& d : dsp::builtin_descriptors()) {
        if (d.params.empty() || !dsp::create_processor(d.id))
            continue;
        SCOPED_TRACE(d.id);
        for (const float extreme : { 1e30f, -1e30f, 1e6f, -1e6f, std::numeric_limits<float>::quiet_NaN() }) {
            SCOPED_TRACE(extreme);
            Insert stored = insert(1, d.id);
            for (const dsp::ParamSpec& spec : d.params)
                stored.params[spec.id] = extreme;
            // A fresh rig for each value makes this a first load, so no cell value from the
            // previous round can hide a wrong result.
            ChainRig r;
            r.load({ stored });
            const auto& cells = r.entry(1).handle.params;
            ASSERT_EQ(cells.size(), d.params.size());
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const dsp::ParamSpec& spec = d.params[i];
                // NaN lies on neither side of a range, so it becomes the default, while the other
                // values go to the nearer end. This expects parameter ranges to stay within plus
                // and minus 1e6.
                const float expect = std::isnan(extreme) ? spec.default_value
                                     : extreme > 0.0f     ? spec.max
                                                          : spec.min;
                // The channel's character follows the console, not the insert.
                if (d.id == "channel" && spec.id == "character")
                    continue;
                ASSERT_EQ(load(cells[i]), expect) << spec.id;
            }
        }
    }
}

TEST(LoadChain, ValuesInsideTheRangeLoadBitForBit) {
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor("compressor");
    ASSERT_NE(d, nullptr);
    Insert stored = insert(1, "compressor");
    for (const dsp::ParamSpec& spec : d->params)
        stored.params[spec.id] = std::nextafter(spec.max, spec.min);
    ChainRig r;
    r.load({ stored });
    for (std::size_t i = 0; i < d->params.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(load(r.entry(1).handle.params[i])),
                  std::bit_cast<std::uint32_t>(stored.params.at(d->params[i].id)))
            << d->params[i].id;
}

TEST(FileSlots, OnlyRegularFilesOfABoundedSizeAreRead) {
    testing::TempDir dir;
    // A FIFO without a writer blocked the open for good; /dev/zero grew the
    // read past 2 GB.
    ASSERT_EQ(::mkfifo((dir / "pipe.nam").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.nam");
    // One byte over the limit: 64 << 20 is 67108864, so the file is 67108865 bytes long. Being
    // sparse, it has that size without the data being written.
    ASSERT_TRUE(testing::make_sparse(dir / "big.nam", (std::uintmax_t { 64 } << 20) + 1));
    std::filesystem::create_directory(dir / "caps");
    std::ofstream(dir / "caps" / "a.nam") << "A";
    ASSERT_EQ(::mkfifo((dir / "caps" / "b.nam").c_str(), 0600), 0);

    const std::string not_regular = "not a regular file (a folder, device, pipe or socket)";
    const dsp::FileSlot amp { "amp", "Amp", { "nam" }, dsp::FileKind::amp_capture };
    const dsp::FileSlot other { "x", "X", { "nam" }, static_cast<dsp::FileKind>(7) };
    struct Case {
        const dsp::FileSlot& slot;
        std::filesystem::path path;
        std::string message;
    };
    const Case cases[] = {
        { amp, dir / "pipe.nam", not_regular },
        { amp, "/dev/zero", not_regular },
        { other, dir / "folder.nam", not_regular },
        { amp, dir / "big.nam", "larger than 64 MB" },
        { amp, dir / "caps", "b.nam: " + not_regular },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto loaded = load_file_slot(c.slot, c.path);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, c.message);
    }
    // A file of exactly the limit still reads.
    std::filesystem::resize_file(dir / "big.nam", std::uintmax_t { 64 } << 20);
    const auto at_limit = load_file_slot(amp, dir / "big.nam");
    ASSERT_TRUE(at_limit.ok()) << at_limit.error().message;
    EXPECT_EQ(std::get<dsp::LoadedFile::Bytes>(at_limit.value().content).data.size(), std::size_t { 64 } << 20);
}

TEST(LoadChain, TheInstrumentSlotPlaysTheTracksMidiAndLayersReadItsShare) {
    ChainRig r;
    const SharedMidiQueue input = MidiQueue::create();
    // The first instrument takes the slot that plays the track's notes, the second is layered and
    // reads them through the share, and the equaliser gets neither role. Loading the same chain
    // with the same queue again changes nothing.
    EXPECT_TRUE(r.load({ insert(1, "synth"), insert(2, "drums"), insert(3, "eq") }, LoadMode::Normal, nullptr, &input));
    EXPECT_TRUE(r.entry(1).instrument_slot);
    EXPECT_TRUE(r.entry(2).layered);
    EXPECT_FALSE(r.entry(3).layered);
    ASSERT_TRUE(r.channel.midi_handle);
    ASSERT_TRUE(r.channel.midi_share);
    EXPECT_FALSE(r.load({ insert(1, "synth"), insert(2, "drums"), insert(3, "eq") }, LoadMode::Normal, nullptr,
                        &input));
}

} // namespace
} // namespace orvella::engine
