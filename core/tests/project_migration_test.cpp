// Older project files: the equalizer names of version 1, the amp rig model
// index of every version, folder groups, folder tracks of version 2 and the
// console amounts of version 3, on trees and through the whole loader.
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_migration.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "support/project_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

namespace orvella {
namespace {

using nlohmann::json;
using testing::clip_json;
using testing::file_text;
using testing::minimal_project_json;
using testing::track_json;

// An empty string in the table stands for no mapping, which value_or("") produces from an empty
// result. The part before the underscore has to match a known band as a whole, so hpx_freq is
// refused although it begins with hp, and hp_ is refused because no parameter follows. b1_freq
// maps to nothing because it is already a current name.
TEST(EqMigration, OldNamesMapToNumberedBands) {
    struct Case {
        const char* old_name;
        const char* current; // "" for none
    };
    const Case cases[] = {
        { "hp_freq", "b1_freq" }, { "p2_gain", "b4_gain" }, { "hs_on", "b7_used" },
        { "lp_q", "b8_q" },       { "ls_type", "" },        { "b1_freq", "" },
        { "hpx_freq", "" },       { "zz_gain", "" },        { "hp_", "" },
        { "output", "" }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old_name);
        EXPECT_EQ(eq_param_name(c.old_name).value_or(""), c.current);
    }
}

TEST(EqMigration, OldMapBecomesEightBandsAndKeepsOtherParameters) {
    // Three kinds of entry are mixed here. Band parameters are converted, output is no band
    // parameter and has to survive, and xx_on looks like a switch of an unknown band and
    // disappears.
    ParamMap map{ { "hp_on", 1.0f }, { "hp_freq", 60.0f }, { "p2_gain", -3.0f },
                  { "ls_on", 1.0f }, { "output", 2.0f },   { "xx_on", 1.0f } };
    ASSERT_TRUE(migrate_eq_params(map));
    ParamMap expected{ { "output", 2.0f } };
    // Element n - 1 belongs to band n. Only bands 1 and 4 end up used: band 1 through hp_on, band
    // 4 through its gain of -3 although the map has no p2_on. The ls_on of 1 comes without a gain
    // and marks no band as used.
    const float used[] = { 1, 0, 0, 1, 0, 0, 0, 0 };
    const float types[] = { 3, 1, 0, 0, 0, 0, 2, 4 };
    const float freqs[] = { 60, 120, 250, 800, 2500, 6000, 8000, 18000 };
    const float qs[] = { 0.707f, 0.707f, 1, 1, 1, 1, 0.707f, 0.707f };
    // Every band gets these four values even if the old map never mentioned it, so the result does
    // not lean on defaults elsewhere. A gain is not filled in: the whole-map comparison below
    // would fail on any band gain other than b4_gain.
    for (int n = 1; n <= 8; ++n) {
        std::string b = "b" + std::to_string(n) + "_";
        expected[b + "used"] = used[n - 1];
        expected[b + "type"] = types[n - 1];
        expected[b + "freq"] = freqs[n - 1];
        expected[b + "q"] = qs[n - 1];
    }
    expected["b4_gain"] = -3.0f;
    EXPECT_EQ(map, expected);

    // A map without old names reports false and stays as it was. In particular it is not filled up
    // to eight bands.
    ParamMap current{ { "b1_freq", 100.0f } };
    EXPECT_FALSE(migrate_eq_params(current));
    EXPECT_EQ(current, (ParamMap{ { "b1_freq", 100.0f } }));
}

// The old index is not copied but translated, and indexes beyond the ends take the end values: 20
// gives the same 13 as 16, and -2 gives 0. Fractions go to the nearest index first, so 2.5 counts
// as 3 and gives 3, while 13.4 counts as 13 and gives 11.
TEST(AmpMigration, ModelIndexBecomesAmpValue) {
    struct Case {
        float model;
        float amp;
    };
    // NaN needs its own answer, here 0, because it compares false with every bound and converting
    // it to an integer is undefined in C++.
    const Case cases[] = { { 9.6f, 8 }, { 20, 13 }, { -2, 0 },    { 2.5f, 3 },
                           { NAN, 0 },  { 16, 13 }, { 13.4f, 11 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ParamMap map{ { "model", c.model }, { "gain", 1.0f } };
        ASSERT_TRUE(migrate_amp_model_param(map));
        EXPECT_EQ(map, (ParamMap{ { "amp", c.amp }, { "gain", 1.0f } }));
    }
    // If both names are present, the existing amp value wins and model is only removed. That still
    // counts as a change, hence the true.
    ParamMap kept{ { "model", 3.0f }, { "amp", 7.0f } };
    EXPECT_TRUE(migrate_amp_model_param(kept));
    EXPECT_EQ(kept, (ParamMap{ { "amp", 7.0f } }));
    // Without a model entry there is nothing to convert, even though amp is present.
    ParamMap none{ { "amp", 1.0f } };
    EXPECT_FALSE(migrate_amp_model_param(none));
}

TEST(AmpMigration, TreeUpgradesInsertsAutomationAndSnapshotsOfAmpRigs) {
    // Insert ids tie the parts of this tree together: lanes name an insert by number, snapshots by
    // a string key. Id 12 is an amp rig in the track. Id 14 occurs only in a lane and a snapshot,
    // so nothing in the tree tells which effect it belongs to.
    json tree = json::parse(R"({"project":{
        "tracks":[{"inserts":[{"id":12,"effect":"amp_rig","params":{"model":9.6,"drive":2}},
                              {"id":13,"effect":"amp_rig","params":{"model":"bad"}}],
                   "automation":[{"target":{"Param":{"insert":12,"param":"model"}}},
                                 {"target":{"Param":{"insert":14,"param":"model"}}}]}],
        "snapshots":[{"inserts":{"12":{"bypass":false,"params":{"model":1}},
                                 "14":{"bypass":false,"params":{"model":1}}}}]}})");
    migrate_amp_rig_models(tree);
    const json& track = tree["project"]["tracks"][0];
    // The index 9.6 counts as 10 and gives 8. The JSON library compares numbers by value, so this
    // does not tell an integer 8 from 8.0.
    EXPECT_EQ(track["inserts"][0]["params"], json::parse(R"({"amp":8.0,"drive":2.0})"));
    // A model that is not a number cannot be translated and stays under its old name, without
    // failing the rest of the tree.
    EXPECT_EQ(track["inserts"][1]["params"], json::parse(R"({"model":"bad"})"));
    // The lane has to follow the renamed parameter, otherwise it would point at a name the insert
    // no longer has.
    EXPECT_EQ(track["automation"][0]["target"]["Param"]["param"], "amp");
    EXPECT_EQ(track["automation"][1]["target"]["Param"]["param"], "model");
    const json& states = tree["project"]["snapshots"][0]["inserts"];
    EXPECT_EQ(states["12"]["params"], json::parse(R"({"amp":1.0})"));
    // A parameter called model may belong to some other effect, so it is renamed only where the id
    // is known to be an amp rig.
    EXPECT_EQ(states["14"]["params"], json::parse(R"({"model":1})"));
}

TEST(FolderGroups, GroupsWithAFolderAreDropped) {
    // A null folder counts as no folder: b is dropped, while a and c stay in their order and c
    // keeps its null entry.
    json tree = json::parse(
        R"({"project":{"groups":[{"name":"a"},{"name":"b","folder":3},{"name":"c","folder":null}]}})");
    drop_folder_groups(tree);
    EXPECT_EQ(tree["project"]["groups"],
              json::parse(R"([{"name":"a"},{"name":"c","folder":null}])"));
    // If groups is an object instead of an array, it is left alone, even though it has a folder
    // key of its own.
    json odd = json::parse(R"({"project":{"groups":{"folder":1}}})");
    drop_folder_groups(odd);
    EXPECT_EQ(odd["project"]["groups"], json::parse(R"({"folder":1})"));
}

TEST(VersionOneTree, EqualizerInsertsSnapshotsAndAutomationAreRenamed) {
    // The four snapshot keys test how a string becomes an insert id. "+7" and "07" both read as 7
    // and find the equalizer; "-7" is negative and "7a" has trailing text, so neither matches an
    // insert.
    json tree = json::parse(R"({"format":"orvella-project","version":1,"project":{
        "tracks":[{"inserts":[{"id":7,"effect":"eq","params":{"p3_gain":0,"hp_on":0}}],
                   "clips":[{"inserts":[{"id":8,"effect":"eq","params":{"hp_freq":50}}]}],
                   "automation":[{"target":{"Param":{"insert":7,"param":"p3_q"}}},
                                 {"target":{"Param":{"insert":8,"param":"p3_q"}}}]}],
        "master":{"inserts":[{"effect":"eq","params":{"lp_on":1}}]},
        "snapshots":[{"inserts":{"+7":{"params":{"hp_freq":40}},"07":{"params":{"hp_freq":41}},
                                 "-7":{"params":{"hp_freq":42}},"7a":{"params":{"hp_freq":43}}}}]}})");
    auto migrated = migrate_project_tree(tree, 1);
    ASSERT_TRUE(migrated.ok());
    const json& p = (*migrated)["project"];
    const json& eq = p["tracks"][0]["inserts"][0]["params"];
    EXPECT_EQ(eq["b5_used"], 1.0); // set by the automation of p3_q, though p3_gain was 0
    EXPECT_EQ(eq["b1_used"], 0.0);
    // Lane and insert must agree on the new name: p3 becomes band 5 in both, so the lane still
    // drives the same band.
    EXPECT_EQ(p["tracks"][0]["automation"][0]["target"]["Param"]["param"], "b5_q");
    EXPECT_EQ(p["tracks"][0]["automation"][1]["target"]["Param"]["param"],
              "p3_q"); // clip effects are not collected
    // Parameters of effects inside clips keep their old names, in line with the lane on insert 8
    // above.
    EXPECT_EQ(p["tracks"][0]["clips"][0]["inserts"][0]["params"], json::parse(R"({"hp_freq":50})"));
    EXPECT_EQ(p["master"]["inserts"][0]["params"]["b8_used"], 1.0); // no id, still upgraded
    const json& states = p["snapshots"][0]["inserts"];
    EXPECT_EQ(states["+7"]["params"]["b1_freq"], 40.0);
    EXPECT_EQ(states["07"]["params"]["b1_freq"], 41.0);
    EXPECT_EQ(states["-7"]["params"], json::parse(R"({"hp_freq":42})"));
    EXPECT_EQ(states["7a"]["params"], json::parse(R"({"hp_freq":43})"));

    // The version number selects the steps. For versions 2 to 4 the tree comes back equal to what
    // went in.
    for (std::uint32_t version : { 2u, 3u, 4u }) {
        auto same = migrate_project_tree(tree, version);
        ASSERT_TRUE(same.ok());
        EXPECT_EQ(*same, tree);
    }
    // Version 0 is an error and is not treated as an even older version 1.
    auto zero = migrate_project_tree(tree, 0);
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error().message, "invalid version 0");
}

// Builds a project in which the Drums track is a folder and holds material of its own at the same
// time. Nothing on the track itself marks it as a folder; it becomes one because Kick and Snare
// name it as parent.
json version_two_drums() {
    json p = minimal_project_json();
    json drums = track_json(1, "Drums");
    json midi = clip_json(10, 0, 1000);
    // The presence of a notes array makes the clip MIDI, even when it is empty. Without it the
    // clip would be audio, and the inserts would stay on the folder.
    midi["notes"] = json::array();
    drums["clips"] = json::array({ midi });
    drums["gain_db"] = -5.0;
    drums["sends"] = json::array(
        { { { "target", 2 }, { "gain_db", 0.0 }, { "pre_fader", false }, { "mute", false } } });
    drums["inserts"] = json::array({ { { "id", 20 },
                                       { "effect", "synth" },
                                       { "bypass", false },
                                       { "params", json::object() } } });
    // One lane belongs to the channel and one to insert 20, so the conversion has to split them
    // between the two resulting tracks.
    drums["automation"] =
        json::array({ { { "target", "Gain" }, { "points", json::array() } },
                      { { "target", { { "Param", { { "insert", 20 }, { "param", "cutoff" } } } } },
                        { "points", json::array() } } });
    json kick = track_json(2, "Kick");
    kick["parent"] = 1;
    json snare = track_json(3, "Snare");
    snare["parent"] = 1;
    p["tracks"] = json::array({ drums, kick, snare });
    p["next_id"] = 30;
    return p;
}

TEST(VersionTwoFile, FolderTrackWithMidiBecomesBusFollowedByItsContent) {
    // The folder keeps id 1, so the parent entries of Kick and Snare stay valid. Its content moves
    // to a new track placed directly behind it, which takes the free id 30 and makes the next one
    // 31.
    auto loaded = project_from_json(file_text(2, version_two_drums()));
    ASSERT_TRUE(loaded.ok()) << loaded.error().display();
    const Project& p = *loaded;
    ASSERT_EQ(p.tracks.size(), 4u);
    const Track& bus = *p.tracks[0];
    const Track& content = *p.tracks[1];
    EXPECT_EQ(bus.id, 1u);
    EXPECT_EQ(bus.kind, TrackKind::Bus);
    EXPECT_TRUE(bus.clips.empty());
    EXPECT_TRUE(bus.inserts.empty());
    // The gain lane stays where the gain is. The cutoff lane has to go along with the synth it
    // controls.
    ASSERT_EQ(bus.automation.size(), 1u);
    EXPECT_EQ(bus.automation[0].target, AutomationTarget::gain());
    EXPECT_EQ(bus.gain_db, -5.0f);

    EXPECT_EQ(content.name, "Drums");
    EXPECT_EQ(content.id, 30u);
    EXPECT_EQ(content.kind, TrackKind::Audio);
    EXPECT_EQ(content.parent, std::optional<std::uint64_t>(1));
    EXPECT_EQ(content.clips.size(), 1u);
    ASSERT_EQ(content.inserts.size(), 1u);
    EXPECT_EQ(content.inserts[0].effect, "synth");
    ASSERT_EQ(content.automation.size(), 1u);
    EXPECT_EQ(content.automation[0].target, AutomationTarget::param_of(20, "cutoff"));
    // The content track starts at 0 dB because the bus above it already applies the -5 dB; a
    // copied gain would lower the signal twice.
    EXPECT_EQ(content.gain_db, 0.0f);
    EXPECT_TRUE(content.sends.empty());
    EXPECT_TRUE(content.master_send);
    // The new track pushes the children back by one place, so Kick moves from index 1 to 2.
    EXPECT_EQ(p.tracks[2]->name, "Kick");
    EXPECT_EQ(p.next_id, 31u);

    // The same file as version 4 keeps its tracks as they are.
    auto current = project_from_json(file_text(4, version_two_drums()));
    ASSERT_TRUE(current.ok());
    EXPECT_EQ(current->tracks.size(), 3u);
    EXPECT_EQ(current->tracks[0]->kind, TrackKind::Audio);
}

TEST(VersionTwoFile, ContentMovedOutOfAFolderTakesAnIdNoOtherObjectHolds) {
    // The drums file uses ids 1, 2, 3, 10 (its clip) and 20 (its insert).
    struct Case {
        std::uint64_t next_id;
        std::uint64_t content_id;
    };
    // The highest id in use is 20, so the content track gets the larger of next_id and 21. A
    // stored 30 or 21 is taken as it is. With 20 the new track would share its id with the synth
    // insert, with 2 it would share it with Kick, so both give 21.
    constexpr Case cases[] = { { 30, 30 }, { 21, 21 }, { 20, 21 }, { 2, 21 }, { 0, 21 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next_id);
        json p = version_two_drums();
        p["next_id"] = c.next_id;
        auto loaded = project_from_json(file_text(2, p));
        ASSERT_TRUE(loaded.ok()) << loaded.error().display();
        ASSERT_EQ(loaded->tracks.size(), 4u);
        EXPECT_EQ(loaded->tracks[1]->id, c.content_id);
        // insert().second is false if the id is already in the set, which catches any two tracks
        // sharing one.
        std::set<std::uint64_t> track_ids;
        for (const auto& t : loaded->tracks)
            EXPECT_TRUE(track_ids.insert(t->id).second) << "two tracks share id " << t->id;
        // The counter has to end above every id in use, or the next object added would collide
        // with an existing one.
        EXPECT_GT(loaded->next_id, loaded->max_id());

        // What the program saves opens again as the same project.
        auto text = project_to_json(*loaded);
        ASSERT_TRUE(text.ok());
        auto reopened = project_from_json(*text);
        ASSERT_TRUE(reopened.ok()) << reopened.error().display();
        // The file was saved in the current format, so loading it again must neither split the bus
        // once more nor hand out new ids.
        EXPECT_EQ(*reopened, *loaded);
    }
}

TEST(VersionTwoFile, AudioFolderWithoutMidiGivesItsInsertsAwayAndEmptyFolderOnlyTurns) {
    // Works on the Project directly, without a file. Both parents are folders only through their
    // children, Gtr with an audio clip of its own and Empty with an insert but no clip.
    Project p = Project::create("x", 48000);
    std::uint64_t folder = p.add_track("Gtr");
    std::uint64_t empty_folder = p.add_track("Empty");
    std::uint64_t child = p.add_track("Child");
    std::uint64_t child2 = p.add_track("Child2");
    p.track_mut(child)->parent = folder;
    p.track_mut(child2)->parent = empty_folder;
    Track& f = *p.track_mut(folder);
    // The clip has no notes and therefore counts as audio, which is the difference from the drums
    // case.
    f.clips.push_back(Clip{ .id = p.alloc_id(), .name = "a", .length = 10 });
    f.inserts.push_back(Insert{ .id = p.alloc_id(), .effect = "comp" });
    f.automation.push_back(AutomationLane{ .target = AutomationTarget::pan() });
    p.track_mut(empty_folder)->inserts.push_back(Insert{ .id = p.alloc_id(), .effect = "eq" });

    convert_folder_tracks_to_buses(p);
    // Only Gtr has clips to move, so four tracks become five, with the new one at index 1.
    ASSERT_EQ(p.tracks.size(), 5u);
    EXPECT_EQ(p.tracks[0]->kind, TrackKind::Bus);
    EXPECT_EQ(p.tracks[0]->inserts.size(), 1u); // audio content: the bus keeps its chain
    EXPECT_EQ(p.tracks[0]->automation.size(), 1u);
    EXPECT_EQ(p.tracks[1]->clips.size(), 1u);
    EXPECT_TRUE(p.tracks[1]->inserts.empty());
    EXPECT_TRUE(p.tracks[1]->automation.empty());
    // Directly after the Gtr content comes the second folder itself. It changes its kind and keeps
    // its insert, but gets no content track because it has no clips.
    EXPECT_EQ(p.tracks[2]->id, empty_folder);
    EXPECT_EQ(p.tracks[2]->kind, TrackKind::Bus);
    EXPECT_EQ(p.tracks[2]->inserts.size(), 1u);
}

TEST(VersionThreeFile, ConsoleAmountsAreHalvedDefaultsIncluded) {
    json p = minimal_project_json();
    json t = track_json(1, "t");
    // Only the track amount is set here. The project-wide one is left alone and reads as 50 in
    // version 4, so version 3 has to give 25: an amount is halved even if nobody changed it.
    t["console"] = { { "model", "Iron" }, { "amount", 80.0 } };
    p["tracks"] = json::array({ t });
    auto v3 = project_from_json(file_text(3, p));
    ASSERT_TRUE(v3.ok()) << v3.error().display();
    EXPECT_EQ(v3->console.amount, 25.0f);
    EXPECT_EQ(v3->tracks[0]->console->amount, 40.0f);
    auto v4 = project_from_json(file_text(4, p));
    ASSERT_TRUE(v4.ok());
    EXPECT_EQ(v4->console.amount, 50.0f);
    EXPECT_EQ(v4->tracks[0]->console->amount, 80.0f);
}

TEST(VersionOneFile, LoadsWithNumberedBandsAndAmpValues) {
    json p = minimal_project_json();
    json t = track_json(1, "t");
    // The equalizer has a gain but no p1_on, and band 3 still has to come out as used. The model
    // index 11 becomes amp 9.
    t["inserts"] = json::array({ { { "id", 2 },
                                   { "effect", "eq" },
                                   { "bypass", false },
                                   { "params", { { "p1_gain", 3 }, { "p1_freq", 300 } } } },
                                 { { "id", 3 },
                                   { "effect", "amp_rig" },
                                   { "bypass", false },
                                   { "params", { { "model", 11 } } } } });
    p["tracks"] = json::array({ t });
    p["next_id"] = 4;
    // The only group refers to folder 1, so the group list has to be empty after loading.
    p["groups"] = json::array({ { { "name", "f" },
                                  { "color", { 0, 0, 0 } },
                                  { "tracks", json::array() },
                                  { "active", true },
                                  { "gain", false },
                                  { "mute", false },
                                  { "solo", false },
                                  { "arm", false },
                                  { "folder", 1 } } });
    auto loaded = project_from_json(file_text(1, p));
    ASSERT_TRUE(loaded.ok()) << loaded.error().display();
    const auto& eq = loaded->tracks[0]->inserts[0].params;
    EXPECT_EQ(eq.at("b3_used"), 1.0f);
    EXPECT_EQ(eq.at("b3_freq"), 300.0f);
    EXPECT_EQ(eq.at("b3_gain"), 3.0f);
    EXPECT_EQ(eq.count("p1_gain"), 0u);
    EXPECT_EQ(loaded->tracks[0]->inserts[1].params, (ParamMap{ { "amp", 9.0f } }));
    EXPECT_TRUE(loaded->groups.empty());
}

} // namespace
} // namespace orvella

namespace orvella {
namespace {

// Loads a stored project from the test data folder. It uses EXPECT because ASSERT needs a function
// returning void; on failure the caller goes on with an empty Project. A file that cannot be
// opened yields empty text, which is not valid JSON.
Project load_fixture(const char* name) {
    std::string path = std::string(ORVELLA_TEST_DATA_DIR) + "/project_files/" + name;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto loaded = project_from_json(text);
    // error() is only asked for when loading has failed.
    EXPECT_TRUE(loaded.ok()) << name << ": " << (loaded.ok() ? "" : loaded.error().display());
    return loaded.ok() ? *loaded : Project{};
}

TEST(OlderFiles, LoadMigratedAndStayPutOnceSavedAsTheCurrentVersion) {
    Project v1 = load_fixture("version1.kesto");
    // at() throws on a missing element, so a failed load ends as a reported test failure and not
    // as an access out of bounds.
    const Track& vocal = *v1.tracks.at(0);
    EXPECT_EQ(vocal.inserts.at(0).params.at("b1_used"), 1.0f);
    EXPECT_EQ(vocal.inserts.at(0).params.at("b1_freq"), 60.0f);
    EXPECT_EQ(vocal.inserts.at(0).params.at("b4_gain"), -3.0f);
    EXPECT_EQ(vocal.inserts.at(0).params.at("b5_used"), 1.0f); // its q is automated
    EXPECT_EQ(vocal.inserts.at(0).params.at("output"), 2.0f);
    EXPECT_EQ(vocal.inserts.at(1).params, (ParamMap{ { "amp", 8.0f } }));
    EXPECT_EQ(vocal.automation.at(0).target, AutomationTarget::param_of(7, "b5_q"));
    EXPECT_EQ(vocal.automation.at(1).target, AutomationTarget::param_of(8, "amp"));
    ASSERT_EQ(v1.groups.size(), 1u);
    EXPECT_EQ(v1.groups[0].name, "Plain");

    Project v2 = load_fixture("version2.kesto");
    ASSERT_EQ(v2.tracks.size(), 4u);
    EXPECT_EQ(v2.tracks[0]->kind, TrackKind::Bus);
    EXPECT_EQ(v2.tracks[1]->name, "Drums");
    EXPECT_EQ(v2.tracks[1]->parent, std::optional<std::uint64_t>(1));
    EXPECT_TRUE(v2.tracks[1]->clips.at(0).is_midi());
    EXPECT_EQ(v2.tracks[1]->console->amount, 30.0f); // halved too: version 2 is older than 3
    EXPECT_EQ(v2.console.amount, 25.0f);

    Project v3 = load_fixture("version3.kesto");
    const Track& bass = *v3.tracks.at(0);
    // Halving has to reach a console at three depths: on the track, in its prepared state, and in
    // the bypassed state inside that.
    EXPECT_EQ(bass.console->amount, 40.0f);
    EXPECT_EQ(bass.prepared->console->amount, 20.0f);
    EXPECT_EQ(bass.prepared->bypassed->console->amount, 10.0f);

    // Saving writes the current version, so the second load must not migrate anything. If a step
    // ran again, the console amounts, for example, would be halved twice and the projects would
    // differ.
    for (const Project* p : { &v1, &v2, &v3 }) {
        SCOPED_TRACE(p->name);
        auto text = project_to_json(*p);
        ASSERT_TRUE(text.ok());
        auto again = project_from_json(*text);
        ASSERT_TRUE(again.ok()) << again.error().display();
        EXPECT_TRUE(*again == *p);
    }
}

} // namespace
} // namespace orvella
