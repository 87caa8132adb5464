// The project tools of the assistant dispatcher: what each call answers, what
// it does to the project, and that a call which changes the project is one
// undo step and one that changes nothing leaves none.
#include "support/document_fixture.hpp"
#include "support/plugin_database.hpp"

#include "orvella/core/project_paths.hpp"
#include "orvella/dsp/audio_report.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors_testing/english_after.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/midi/midi_file.hpp"
#include "orvella/testing/float_wav.hpp"
#include "orvella/testing/planted_names.hpp"
#include "orvella/testing/sparse_file.hpp"
#include "orvella/ui/control/project_inspection.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "control/project_tools.hpp"
#include "orvella/ui/control/project_bridge.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/control/window_bridge.hpp"
#include "support/control_host.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>

#include <sys/mount.h>
#include <unistd.h>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// The rate of the start project and of its tone alike, so one second is 48000 samples in both and
// no length is converted: a call at 1.5 s lands on sample 72000.
constexpr std::uint32_t k_rate = 48000;

/** Ids of the project every case starts from. */
struct Ids {
    std::uint64_t gtr = 0;   ///< audio, one clip [48000, 96000)
    std::uint64_t bass = 0;  ///< audio, one clip [0, 96000)
    std::uint64_t empty = 0; ///< audio, no clips
    std::uint64_t gtr_clip = 0;
    std::uint64_t bass_clip = 0;
    std::uint64_t gtr_eq = 0; ///< an insert on gtr
    std::uint64_t plugin = 0; ///< a hosted plug-in's insert on bass, when a case adds one
};

// Exactly one of the two is set, as call() fills it; outcome_text() counts on that when it reads
// the answer of an outcome without an error.
struct Outcome {
    std::optional<json> answer{};
    std::optional<std::string> error{};
};

// The ground the tool tests share. start() builds a project in memory, open() puts it in a
// document without a file or folders, and call() sends one tool through the dispatcher. The wait
// that goes with each call drives the rig, so a tool that waits for its media makes headway each
// time it looks.
struct ToolsFixture : ::testing::Test {
    Rig rig{};
    testing::TempDir dir{};
    // Two seconds, mono. The initialiser writes into `dir`, so this member has to stay declared
    // after it.
    fs::path tone = test::write_tone(dir / "media" / "tone.wav", 1, k_rate, 2 * k_rate);

    /** Source 1; tracks Gtr 2 (clip 3), Bass 4 (clip 5) and Empty 6; an EQ 7 on Gtr. */
    Project start(Ids& ids) const {
        // Ids are handed out in the order of the calls below, ending with 7 for the EQ. The big
        // table relies on it: the next thing made is 8, and a clip on a track that a case adds
        // first is 9. Another call in between would shift them.
        Project p = Project::create("Song", k_rate);
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(tone.string()), 1, k_rate, 2 * k_rate };
        // Both clips read the source from its first sample: Gtr plays the first second of the
        // tone, placed one second into the song, and Bass plays the whole of it.
        const auto audio_clip = [&](std::uint64_t track, std::uint64_t start, std::uint64_t length) {
            Clip clip{ .id = p.alloc_id(), .source = source, .name = "take", .start = start, .offset = 0,
                       .length = length };
            p.track_mut(track)->clips.push_back(clip);
            return clip.id;
        };
        ids.gtr = p.add_track("Gtr");
        ids.gtr_clip = audio_clip(ids.gtr, k_rate, k_rate);
        ids.bass = p.add_track("Bass");
        ids.bass_clip = audio_clip(ids.bass, 0, 2 * k_rate);
        ids.empty = p.add_track("Empty");
        ids.gtr_eq = *p.add_insert(ChainOwner::track(ids.gtr), "eq", {});
        return p;
    }

    // No path is given, so a save that names none has nowhere to go, which a row of the big table
    // checks.
    Document open(Project p) { return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()); }

    /** Whether each poll empties the document's notices after it, as the
        window's notice board takes them every frame. */
    bool board_takes_notices = false;

    // Loads are finished before the document is polled, so one look both brings the media in and
    // lets the document see them. The notices are emptied last, after the poll that may have
    // raised them. The lambda holds `this`, so the result must not outlive the fixture.
    ToolWaitEnv wait() {
        ToolWaitEnv env = ToolWaitEnv::system();
        env.poll = [this](Document& d) {
            rig.load_all();
            d.poll();
            if (board_takes_notices)
                d.notices.clear();
        };
        return env;
    }

    // The context is made for this one call, with a fresh wait. `in_window` tells the tool which
    // setting it runs in; left out, the call is a headless one.
    Outcome call(Document& document, std::string_view name, const json& args, bool in_window = false) {
        ToolContext context{ document, in_window, wait() };
        auto result = dispatch_tool(context, name, args);
        if (result)
            return { *result, std::nullopt };
        return { std::nullopt, result.error() };
    }
};

struct Case {
    const char* what;
    const char* tool;
    // A function and not a value: the ids are known once start() has run, which is after the table
    // is made.
    std::function<json(const Ids&)> args;
    /** The answer's JSON text, or the error text after "error: ". */
    std::string expect;
    // The length of the undo stack after the call. With 0, the project must also equal the one
    // from before the call.
    std::size_t steps;
    // Looks at the project the call left. Empty where the answer and the number of steps say
    // enough; the loop then skips it.
    std::function<void(const Project&, const Ids&)> check{};
    /** Changes the start project before the call (no undo step). */
    std::function<void(Project&, Ids&)> prepare{};
};

// A JSON string keeps its quotes in dump(), so the plain answer ok is compared as a quoted word
// and cannot be mixed up with an error, which gets its own prefix here.
std::string outcome_text(const Outcome& outcome) {
    if (outcome.error)
        return "error: " + *outcome.error;
    return outcome.answer->dump();
}

TEST_F(ToolsFixture, EachCallIsOneUndoStepOrNone) {
    const Case cases[] = {
        // Any kind but the three others makes an audio track.
        { "a MIDI kind makes an audio track", "add_track", [](const Ids&) { return json{ { "kind", "midi" } }; },
          R"({"id":8})", 1,
          [](const Project& p, const Ids&) {
              // The number counts tracks of every kind, the new one included: three are there, so
              // this is the fourth.
              EXPECT_EQ(p.tracks.back()->name, "Audio 4");
              EXPECT_EQ(p.tracks.back()->kind, TrackKind::Audio);
          } },
        { "a bus after three tracks is Bus 4", "add_track", [](const Ids&) { return json{ { "kind", "bus" } }; },
          R"({"id":8})", 1,
          [](const Project& p, const Ids&) {
              EXPECT_EQ(p.tracks.back()->name, "Bus 4");
              EXPECT_EQ(p.tracks.back()->kind, TrackKind::Bus);
          } },
        { "a VCA sends nothing to the master and is grey", "add_track",
          [](const Ids&) { return json{ { "kind", "vca" } }; }, R"({"id":8})", 1,
          [](const Project& p, const Ids&) {
              // The name carries no number here, unlike those of a new audio track or bus.
              const Track& t = *p.tracks.back();
              EXPECT_EQ(t.name, "VCA");
              EXPECT_EQ(t.kind, TrackKind::Vca);
              EXPECT_FALSE(t.master_send);
              EXPECT_EQ(t.color, (Color{ 150, 150, 150 }));
          } },
        { "an instrument carries the synth", "add_track",
          [](const Ids&) { return json{ { "kind", "instrument" }, { "name", "Keys" } }; }, R"({"id":8})", 1,
          [](const Project& p, const Ids&) {
              const Track& t = *p.tracks.back();
              EXPECT_EQ(t.name, "Keys");
              // A failed ASSERT in this lambda leaves the lambda and not the test: it keeps the
              // index below in bounds, and the later rows still run.
              ASSERT_EQ(t.inserts.size(), 1u);
              EXPECT_EQ(t.inserts[0].effect, "synth");
          } },
        { "muting the master changes nothing", "set_track",
          [](const Ids&) { return json{ { "track", "master" }, { "mute", true } }; }, R"("ok")", 0 },
        { "gain and pan are limited", "set_track",
          [](const Ids& i) { return json{ { "track", i.bass }, { "gain_db", 40 }, { "pan", -3 } }; }, R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              // Values out of range are pulled to the nearest limit, not refused: 40 dB becomes 12
              // and a pan of -3 becomes -1. Both arrive in one step.
              EXPECT_EQ(p.track(i.bass)->gain_db, 12.0f);
              EXPECT_EQ(p.track(i.bass)->pan, -1.0f);
          } },
        { "the master takes only a gain", "set_track",
          [](const Ids&) { return json{ { "track", "MASTER" }, { "gain_db", -200 }, { "name", "x" } }; },
          R"("ok")", 1, [](const Project& p, const Ids&) { EXPECT_EQ(p.master.gain_db, -144.0f); } },
        { "a clip as track changes nothing", "set_track",
          [](const Ids& i) { return json{ { "track", { { "clip", i.gtr_clip } } }, { "gain_db", -6 } }; },
          R"("ok")", 0 },
        { "mute, solo and name by track name", "set_track",
          [](const Ids&) { return json{ { "track", "gtr" }, { "mute", true }, { "solo", true }, { "name", "Lead" } }; },
          R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              // The track was found as `gtr` though it is called Gtr, so the case of a name does
              // not matter. The checks go by id, since the call has renamed the track.
              EXPECT_TRUE(p.track(i.gtr)->mute);
              EXPECT_TRUE(p.track(i.gtr)->solo);
              EXPECT_EQ(p.track(i.gtr)->name, "Lead");
          } },
        // A switch that is no boolean is not given; the rest still applies.
        { "a value of the wrong kind", "set_track",
          [](const Ids&) { return json{ { "track", "gtr" }, { "mute", true }, { "solo", 1 } }; }, R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              EXPECT_TRUE(p.track(i.gtr)->mute);
              EXPECT_FALSE(p.track(i.gtr)->solo);
          } },
        { "the master cannot be deleted", "delete_track", [](const Ids&) { return json{ { "track", "master" } }; },
          "error: the master has no clips", 0 },
        { "a track is deleted", "delete_track", [](const Ids&) { return json{ { "track", "Bass" } }; }, R"("ok")",
          1, [](const Project& p, const Ids& i) { EXPECT_EQ(p.track(i.bass), nullptr); } },
        { "numerator 0 over 16 is 1/16", "set_tempo",
          [](const Ids&) { return json{ { "bpm", 90 }, { "numerator", 0 }, { "denominator", 16 } }; }, R"("ok")", 1,
          [](const Project& p, const Ids&) {
              // A numerator of 0 is raised to 1, while a denominator such as 3 is refused in a
              // later row. Tempo and signature are set by one step.
              const TimeSignature s = p.tempo.signature_at(0.0);
              EXPECT_EQ(s.numerator, 1u);
              EXPECT_EQ(s.denominator, 16u);
              EXPECT_EQ(p.tempo.bpm_at(0.0), 90.0);
          } },
        { "a numerator above 32 is 32", "set_tempo",
          [](const Ids&) { return json{ { "bpm", 999 }, { "numerator", 40 } }; }, R"("ok")", 1,
          [](const Project& p, const Ids&) {
              // 999 is the highest tempo accepted, so the range check lets it through and the
              // numerator is limited from 40 to 32. The denominator was not given and is 4.
              EXPECT_EQ(p.tempo.signature_at(0.0).numerator, 32u);
              EXPECT_EQ(p.tempo.signature_at(0.0).denominator, 4u);
          } },
        { "denominator 3", "set_tempo", [](const Ids&) { return json{ { "bpm", 100 }, { "denominator", 3 } }; },
          "error: `denominator` is 1, 2, 4, 8 or 16", 0 },
        { "bpm 9.99", "set_tempo", [](const Ids&) { return json{ { "bpm", 9.99 } }; },
          "error: `bpm` between 10 and 999", 0 },
        { "bpm absent", "set_tempo", [](const Ids&) { return json::object(); }, "error: `bpm` between 10 and 999",
          0 },
        { "the same tempo again changes nothing", "set_tempo", [](const Ids&) { return json{ { "bpm", 120 } }; },
          R"("ok")", 0 },
        { "a self-send", "add_send", [](const Ids& i) { return json{ { "from", i.gtr }, { "to", "Gtr" } }; },
          "error: this routing would create a feedback loop", 0 },
        { "a send to another track", "add_send", [](const Ids&) { return json{ { "from", "Gtr" }, { "to", "Empty" } }; },
          R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              // The name given as `to` is turned into the track's id, and the send stores that id.
              ASSERT_EQ(p.track(i.gtr)->sends.size(), 1u);
              EXPECT_EQ(p.track(i.gtr)->sends[0].target, i.empty);
          } },
        { "a send from the master", "add_send", [](const Ids&) { return json{ { "from", "master" }, { "to", "Gtr" } }; },
          "error: the master has no clips", 0 },
        { "an effect on a clip", "add_insert",
          [](const Ids& i) { return json{ { "track", { { "clip", i.gtr_clip } } }, { "effect", "eq" } }; },
          R"({"insert":8})", 1,
          [](const Project& p, const Ids& i) {
              // A target that names a clip puts the effect into the clip's own chain. The new
              // insert's 8 follows the EQ's 7: inserts take their ids from the same counter as
              // tracks and clips.
              ASSERT_EQ(p.clip(i.gtr_clip)->inserts.size(), 1u);
              EXPECT_EQ(p.clip(i.gtr_clip)->inserts[0].effect, "eq");
          } },
        { "an effect with parameters on the master", "add_insert",
          [](const Ids&) {
              return json{ { "track", "master" }, { "effect", "eq" }, { "params", { { "b1_gain", 3 } } } };
          },
          R"({"insert":8})", 1,
          [](const Project& p, const Ids&) {
              ASSERT_EQ(p.master.inserts.size(), 1u);
              // The whole map is compared: the insert stores the value given and not the defaults
              // of the effect's other parameters.
              EXPECT_EQ(p.master.inserts[0].params, (std::map<std::string, float>{ { "b1_gain", 3.0f } }));
          } },
        { "an effect with a parameter it does not have", "add_insert",
          [](const Ids&) {
              // b1_gain alone is accepted in the row above. One unknown name refuses the call as a
              // whole, so no insert with a part of its values is left behind.
              return json{ { "track", "master" }, { "effect", "eq" }, { "params", { { "b1_gain", 3 }, { "x", 1 } } } };
          },
          "error: eq has no parameter 'x'", 0 },
        { "an effect on a VCA track", "add_insert", [](const Ids&) { return json{ { "track", "V" }, { "effect", "eq" } }; },
          "error: cannot add it there", 0, {},
          [](Project& p, Ids&) { p.track_mut(p.add_track("V"))->kind = TrackKind::Vca; } },
        { "an effect on a MIDI clip", "add_insert",
          [](const Ids&) { return json{ { "track", { { "clip", 9 } } }, { "effect", "eq" } }; },
          "error: cannot add it there", 0, {},
          [](Project& p, Ids&) { EXPECT_EQ(p.add_midi_clip(p.add_track("Keys"), 0, 100, {}), 9u); } },
        { "an unknown effect", "add_insert", [](const Ids&) { return json{ { "track", "Gtr" }, { "effect", "nope" } }; },
          "error: no built-in effect or installed plugin nope (see list_effects, list_plugins)", 0 },
        { "a plug-in that is not installed", "add_insert",
          [](const Ids&) { return json{ { "track", "Gtr" }, { "effect", "lv2:urn:x" } }; },
          "error: no built-in effect or installed plugin lv2:urn:x (see list_effects, list_plugins)", 0 },
        { "no effect", "add_insert", [](const Ids&) { return json{ { "track", "Gtr" } }; },
          "error: `effect` is needed", 0 },
        { "an insert of another track", "remove_insert",
          [](const Ids& i) { return json{ { "track", "Bass" }, { "insert", i.gtr_eq } }; }, "error: no insert 7 there",
          0 },
        { "an insert id that is no id number", "set_insert",
          [](const Ids&) { return json{ { "track", "Gtr" }, { "insert", "7" } }; }, "error: `insert` id is needed",
          0 },
        { "an insert removed", "remove_insert",
          [](const Ids& i) { return json{ { "track", "Gtr" }, { "insert", i.gtr_eq } }; }, R"("ok")", 1,
          [](const Project& p, const Ids& i) { EXPECT_TRUE(p.track(i.gtr)->inserts.empty()); } },
        { "an insert bypassed with a parameter", "set_insert",
          [](const Ids& i) {
              // Bypass and parameters may come in one call and then make one step together, so one
              // undo takes both back.
              return json{ { "track", "Gtr" }, { "insert", i.gtr_eq }, { "bypass", true }, { "params", { { "b2_gain", -2.5 } } } };
          },
          R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              const Insert* eq = p.insert(ChainOwner::track(i.gtr), i.gtr_eq);
              EXPECT_TRUE(eq->bypass);
              // -2.5 has an exact float, so the value can be compared without a tolerance.
              EXPECT_EQ(eq->params.at("b2_gain"), -2.5f);
          } },
        // A plug-in's values are taken as given, but one no 32-bit float holds
        // would reach it, and the project, as infinity.
        { "a plug-in's value beyond a float", "set_insert",
          [](const Ids& i) {
              return json{ { "track", "Bass" }, { "insert", i.plugin }, { "params", { { "3", 1e300 } } } };
          },
          "error: lv2:urn:x's parameter '3' takes a number a 32-bit float holds (not 1e+300)", 0, {},
          [](Project& p, Ids& i) { i.plugin = *p.add_insert(ChainOwner::track(i.bass), "lv2:urn:x", {}); } },
        { "a built-in's value beyond a float", "set_insert",
          [](const Ids& i) {
              // A built-in's parameter has a range of its own, so the message gives that range and
              // its unit in place of the 32-bit limit that a plug-in's value is held to.
              return json{ { "track", "Gtr" }, { "insert", i.gtr_eq }, { "params", { { "b2_gain", -1e300 } } } };
          },
          "error: eq's parameter 'b2_gain' is from -30 to 30 dB (not -1e+300)", 0 },
        { "a plug-in's value as given", "set_insert",
          [](const Ids& i) {
              // 1e30 lies far below the largest 32-bit float, about 3.4e38, so the value fits and
              // is kept without being limited.
              return json{ { "track", "Bass" }, { "insert", i.plugin }, { "params", { { "3", -1e30 } } } };
          },
          R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              EXPECT_EQ(p.insert(ChainOwner::track(i.bass), i.plugin)->params.at("3"), -1e30f);
          },
          [](Project& p, Ids& i) { i.plugin = *p.add_insert(ChainOwner::track(i.bass), "lv2:urn:x", {}); } },
        { "a named marker", "add_marker", [](const Ids&) { return json{ { "at", 1.5 }, { "name", "Chorus" } }; },
          R"("ok")", 1,
          [](const Project& p, const Ids&) {
              ASSERT_EQ(p.markers.size(), 1u);
              // A plain number is a time in seconds, 1.5 * 48000 = 72000; the next row gives the
              // position in samples, which is stored as it is.
              EXPECT_EQ(p.markers[0].position, 72000u);
              EXPECT_EQ(p.markers[0].name, "Chorus");
          } },
        { "a marker in samples, named by the project", "add_marker",
          [](const Ids&) { return json{ { "at", { { "samples", 7 } } } }; }, R"("ok")", 1,
          [](const Project& p, const Ids&) {
              ASSERT_EQ(p.markers.size(), 1u);
              EXPECT_EQ(p.markers[0].position, 7u);
              EXPECT_EQ(p.markers[0].name, "Marker 1");
          } },
        // A position before the start counts as not given.
        { "a marker before the start", "add_marker", [](const Ids&) { return json{ { "at", -1 } }; },
          "error: `at` is needed", 0 },
        { "a marker without a place", "add_marker", [](const Ids&) { return json::object(); },
          "error: `at` is needed", 0 },
        { "a split 10 samples after a start", "split",
          [](const Ids&) { return json{ { "at", { { "samples", 48010 } } }, { "track", "Gtr" } }; },
          R"({"new_clips":0})", 0 },
        { "a split of a track without clips", "split", [](const Ids&) { return json{ { "at", 1.5 }, { "track", "Empty" } }; },
          R"({"new_clips":0})", 0 },
        { "a split of every track", "split", [](const Ids&) { return json{ { "at", 1.5 } }; }, R"({"new_clips":2})", 1,
          [](const Project& p, const Ids& i) {
              // At 1.5 s the cut falls on sample 72000, inside Gtr's [48000, 96000) and Bass's [0,
              // 96000), which makes the two new clips. Empty has nothing to cut.
              EXPECT_EQ(p.track(i.gtr)->clips.size(), 2u);
              EXPECT_EQ(p.track(i.bass)->clips.size(), 2u);
          } },
        { "a split of one track", "split", [](const Ids&) { return json{ { "at", 1.5 }, { "track", "Bass" } }; },
          R"({"new_clips":1})", 1,
          [](const Project& p, const Ids& i) {
              // Gtr has a clip under the cut as well and keeps it whole, since `track` limits the
              // split to Bass.
              EXPECT_EQ(p.track(i.gtr)->clips.size(), 1u);
              EXPECT_EQ(p.track(i.bass)->clips.size(), 2u);
          } },
        { "a split where no clip lies", "split", [](const Ids&) { return json{ { "at", 30 } }; }, R"({"new_clips":0})",
          0 },
        { "a range of a good track and a missing one", "delete_range",
          [](const Ids&) { return json{ { "start", 0.5 }, { "end", 1.5 }, { "tracks", { "Gtr", 99 } } }; },
          "error: no track 99", 0 },
        { "a range of every track, rippled", "delete_range",
          [](const Ids&) { return json{ { "start", 0.5 }, { "end", 1.5 }, { "ripple", true } }; }, R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              // Samples [24000, 72000) are taken out. Bass keeps [0, 24000) and [72000, 96000),
              // and the ripple moves the second part 48000 to the left, to 24000. Gtr loses the
              // first half of its clip [48000, 96000); the half that began at 72000 moves to 24000
              // as well.
              const auto& bass = p.track(i.bass)->clips;
              ASSERT_EQ(bass.size(), 2u);
              EXPECT_EQ(bass[0].length, 24000u);
              EXPECT_EQ(bass[1].start, 24000u);
              const auto& gtr = p.track(i.gtr)->clips;
              ASSERT_EQ(gtr.size(), 1u);
              EXPECT_EQ(gtr[0].start, 24000u);
              EXPECT_EQ(gtr[0].length, 24000u);
          } },
        { "a range without an end", "delete_range", [](const Ids&) { return json{ { "start", 0.5 } }; },
          "error: `end` is needed", 0 },
        { "consolidating without a start", "consolidate", [](const Ids&) { return json{ { "track", "Gtr" } }; },
          "error: `start` is needed", 0 },
        { "an unknown process", "process_clips",
          [](const Ids&) { return json{ { "track", "Gtr" }, { "process", "zzz" } }; }, "error: unknown process zzz",
          0 },
        { "no process", "process_clips", [](const Ids&) { return json{ { "track", "Gtr" } }; },
          "error: `process` is needed", 0 },
        { "an export without a path", "export_mix", [](const Ids&) { return json{ { "format", "flac" } }; },
          "error: `path` is needed", 0 },
        { "an export in an unknown format", "export_mix",
          [](const Ids&) { return json{ { "path", "x" }, { "format", "aiff" } }; }, "error: unknown format aiff", 0 },
        { "an undo of nothing", "undo", [](const Ids&) { return json::object(); }, R"({"undone":null})", 0 },
        { "a redo of nothing", "redo", [](const Ids&) { return json::object(); }, R"({"redone":null})", 0 },
        { "a save without a file", "save_project", [](const Ids&) { return json::object(); },
          "error: the project has no file yet: give a `path`", 0 },
        { "audio paths as one string", "import_audio", [](const Ids&) { return json{ { "paths", "a.wav" } }; },
          "error: `paths` is a list of files", 0 },
        { "a MIDI export without a path", "export_midi_file", [](const Ids&) { return json::object(); },
          "error: `path` is needed", 0 },
        { "a MIDI export of a project without notes", "export_midi_file",
          [](const Ids&) { return json{ { "path", "/nonexistent/x.mid" }, { "track", "master" } }; },
          "error: there are no MIDI notes to export", 0 },
        { "a MIDI export of a missing track", "export_midi_file",
          [](const Ids&) { return json{ { "path", "x.mid" }, { "track", 99 } }; }, "error: no track 99", 0 },
        { "a MIDI import of a missing file", "import_midi_file",
          [](const Ids&) { return json{ { "path", "/nonexistent/x.mid" } }; },
          "error: No such file or directory (os error 2)", 0 },
    };
    // Each row gets a project and a document of its own, so no row sees what another one changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ids ids;
        Project project = start(ids);
        // Run before the document exists, so what it changes belongs to the start state: it leaves
        // no undo step and is part of `before`.
        if (c.prepare)
            c.prepare(project, ids);
        Document document = open(std::move(project));
        // A copy, since the document's own project moves on with the call and the comparison below
        // needs the old state.
        const Project before = document.project();
        // As read from an assistant's text: whole numbers not below 0 are unsigned.
        const auto outcome = call(document, c.tool, json::parse(c.args(ids).dump()));
        EXPECT_EQ(outcome_text(outcome), c.expect);
        // The stack is empty when the document is made, so its size now is the number of steps
        // this one call left.
        EXPECT_EQ(document.history.undo_stack.size(), c.steps);
        if (c.steps == 0) {
            EXPECT_TRUE(document.project() == before) << "a call that leaves no step changes nothing";
        }
        if (c.check)
            c.check(document.project(), ids);
    }
}

TEST_F(ToolsFixture, ProjectToolLabelsAreTranslatedAndClipToolLabelsAreNot) {
    // Made before the language is switched, so that English comes back even when a failed ASSERT
    // leaves the test early; the tests after this one compare English labels.
    editors::testing::EnglishAfter restore;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    Ids ids;
    Document document = open(start(ids));
    ASSERT_FALSE(call(document, "add_track", json::object()).error);
    // Clip 3 is the one on Gtr.
    ASSERT_FALSE(call(document, "delete_clips", json::parse(R"({"clips": [3]})")).error);
    ASSERT_EQ(document.history.undo_stack.size(), 2u);
    // A step keeps the label it was given when it was made. With the interface in French the
    // project tool's label is French, while the clip tool's stays English.
    EXPECT_EQ(document.history.undo_stack[0].label, "Ajouter une piste");
    // The default name is translated too, and the translated text is what the project stores.
    EXPECT_EQ(document.project().tracks.back()->name, "Piste audio 4");
    EXPECT_EQ(document.history.undo_stack[1].label, "Delete clips");
    // Undo answers the label kept in the step, the newest step first, so both come back in the
    // language they were written in.
    EXPECT_EQ(*call(document, "undo", json::object()).answer, (json{ { "undone", "Delete clips" } }));
    EXPECT_EQ(*call(document, "undo", json::object()).answer, (json{ { "undone", "Ajouter une piste" } }));
}

// ---- sessions with real files, renders and exports -------------------------------

float peak_of(const media::AudioData& audio) {
    // The largest absolute sample over the channels, or 0 when there are none. A NaN is passed
    // over: std::max keeps its first argument when the comparison is false, so this function
    // cannot be used to find one.
    float peak = 0.0f;
    for (const auto& channel : audio.channels)
        for (const float x : channel)
            peak = std::max(peak, std::fabs(x));
    return peak;
}

// Keeps one document through a whole test, so calls build on each other as they do in a session.
// new_project and open_project put another project into this same member, so a reference into
// document.project() must not be held across them.
struct SessionFixture : ToolsFixture {
    Document document = Document::new_untitled(rig.env());

    // The arguments go through text and back, so numbers arrive in the kinds the parser gives
    // them. A failure is recorded and null JSON returned, so the test goes on after it.
    json ok(std::string_view name, const json& args, bool in_window = false) {
        const auto outcome = call(document, name, json::parse(args.dump()), in_window);
        EXPECT_FALSE(outcome.error) << name << ": " << outcome.error.value_or("");
        return outcome.answer.value_or(json());
    }
    // The mirror of ok(): an answer where an error was due is recorded as a failure, and the text
    // returned is then empty.
    std::string error(std::string_view name, const json& args, bool in_window = false) {
        const auto outcome = call(document, name, json::parse(args.dump()), in_window);
        EXPECT_TRUE(outcome.error) << name << " answered " << outcome.answer.value_or(json()).dump();
        return outcome.error.value_or("");
    }
    // Changes the document each time it is called: it undoes one step and returns that step's
    // label, or (none) when there was nothing to undo.
    std::string undo_label() {
        const json answer = ok("undo", json::object());
        return answer["undone"].is_null() ? std::string("(none)") : answer["undone"].get<std::string>();
    }
};

TEST_F(SessionFixture, AHeadlessSessionBuildsExportsSavesAndReopens) {
    ASSERT_EQ(ok("new_project", { { "name", "Demo" }, { "sample_rate", 44100 } }), "ok");
    EXPECT_EQ(document.project().name, "Demo");
    EXPECT_EQ(document.project().sample_rate, 44100u);
    // A new project begins without history: making it is not a step that could be undone.
    EXPECT_TRUE(document.history.undo_stack.empty());

    // The files differ in rate and channels: a.wav has to be fitted to the project's 44.1 kHz,
    // while b.wav has that rate already.
    const fs::path a = test::write_tone(dir / "in" / "a.wav", 2, 48000, 96000);
    const fs::path b = test::write_tone(dir / "in" / "b.wav", 1, 44100, 44100);
    // A member of the list that is no text is skipped.
    const json tracks = ok("import_audio", { { "paths", { a.string(), 3, b.string() } } });
    ASSERT_EQ(tracks.size(), 2u) << tracks.dump();
    const std::uint64_t ta = tracks[0]["id"], tb = tracks[1]["id"];
    ASSERT_EQ(document.project().track(ta)->clips.size(), 1u);
    // Two seconds at 48 kHz last 88200 samples of the project's 44.1 kHz.
    EXPECT_EQ(document.project().track(ta)->clips[0].length, 88200u);
    EXPECT_EQ(document.project().track(tb)->clips[0].length, 44100u);
    // How many steps the import took is left open; the number is kept, and the walk back below
    // undoes just as many.
    const std::size_t import_steps = document.history.undo_stack.size();
    EXPECT_GE(import_steps, 1u);

    const json bus = ok("add_track", { { "kind", "bus" } });
    // Two tracks came in, so the bus is number 3. The send below finds it by this name.
    EXPECT_EQ(document.project().tracks.back()->name, "Bus 3");
    EXPECT_EQ(ok("add_send", { { "from", ta }, { "to", "Bus 3" } }), "ok");
    const json eq = ok("add_insert", { { "track", ta }, { "effect", "eq" }, { "params", { { "b1_gain", 2 } } } });
    EXPECT_EQ(ok("set_insert", { { "track", ta }, { "insert", eq["insert"] }, { "bypass", true } }), "ok");
    EXPECT_EQ(ok("set_tempo", { { "bpm", 90 }, { "numerator", 6 }, { "denominator", 8 } }), "ok");
    EXPECT_EQ(ok("add_marker", { { "at", 0.5 }, { "name", "Verse" } }), "ok");
    // At 1.0 s, sample 44100, b's clip has just ended, so the cut goes through a's two-second clip
    // alone.
    EXPECT_EQ(ok("split", { { "at", 1.0 } }), (json{ { "new_clips", 1 } }));
    EXPECT_EQ(ok("delete_range", { { "start", 0.25 }, { "end", 0.5 }, { "ripple", true } }), "ok");
    // A quarter of a second, 11025 samples, was taken out and the rest moved up: 88200 - 11025 =
    // 77175 samples, or 1.75 s.
    EXPECT_EQ(document.project().end(), 88200u - 11025u);
    const std::size_t steps = document.history.undo_stack.size();
    // One step for each call since the import: bus, send, insert, its bypass, tempo, marker, split
    // and range. The labels are checked on the walk back.
    EXPECT_EQ(steps, import_steps + 8);
    EXPECT_EQ(bus["id"], document.project().tracks.back()->id);

    struct Export {
        const char* format;
        const char* file;
        std::uint32_t rate;
    };
    // Opus decodes at 48 kHz whatever rate went in; the other three keep the project's 44.1 kHz.
    const Export exports[] = {
        { "wav24", "mix.wav", 44100 }, { "flac24", "mix.flac", 44100 }, { "mp3", "mix.mp3", 44100 }, { "opus", "mix.opus", 48000 },
    };
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "stems");
    for (const auto& e : exports) {
        SCOPED_TRACE(e.format);
        // The ending of the given path gives way to the format's own: mix.x becomes mix.wav,
        // mix.flac, mix.mp3 and mix.opus, so the four exports do not overwrite each other.
        const json answer = ok("export_mix", { { "path", (dir / "out" / "mix.x").string() }, { "format", e.format } });
        EXPECT_EQ(answer, (json{ { "file", (dir / "out" / e.file).string() } }));
        EXPECT_FALSE(document.export_job) << "headless, the tool answers once the file is written";
        auto decoded = media::decode_file(dir / "out" / e.file);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(decoded->sample_rate, e.rate);
        EXPECT_EQ(decoded->channels.size(), 2u);
        // The song (1.75 s) and two seconds of tail.
        const double seconds = static_cast<double>(decoded->frames) / decoded->sample_rate;
        // The tolerance leaves room for the padding that lossy encoders add at the ends.
        EXPECT_NEAR(seconds, 3.75, 0.06);
        EXPECT_GT(peak_of(*decoded), 0.1f);
    }
    // The given name is that of the full mix, which is also the one file the answer tells; the
    // stems are found by looking into the folder.
    EXPECT_EQ(ok("export_mix", { { "path", (dir / "stems" / "song").string() }, { "format", "wav16" }, { "stems", true } }),
              (json{ { "file", (dir / "stems" / "song.wav").string() } }));
    std::set<std::string> stems;
    for (const auto& entry : fs::directory_iterator(dir / "stems"))
        stems.insert(entry.path().filename().string());
    // The mix and one file for each audio track; the bus has no stem although a track sends to it.
    // Comparing the whole set would show a leftover file too.
    EXPECT_EQ(stems, (std::set<std::string>{ "song.wav", "song - a.wav", "song - b.wav" }));
    EXPECT_EQ(document.history.undo_stack.size(), steps) << "exports leave no step";

    // A path without the project's ending gets it. The document remembers the file, so the next
    // save needs no path.
    EXPECT_EQ(ok("save_project", { { "path", (dir / "x").string() } }),
              (json{ { "file", (dir / "x.kesto").string() } }));
    EXPECT_TRUE(fs::exists(dir / "x.kesto"));
    EXPECT_EQ(ok("save_project", json::object()), (json{ { "file", (dir / "x.kesto").string() } }));

    // The labels from the newest step to the oldest, the reverse of the order in which the calls
    // were made.
    const char* walk[] = { "Delete range", "Split", "Add marker", "Tempo", "Change insert", "Add insert",
                           "Add send", "Add track" };
    for (const char* label : walk)
        EXPECT_EQ(undo_label(), label);
    // The import's labels are not compared; it is enough that a step is there for each one
    // counted.
    for (std::size_t i = 0; i < import_steps; ++i)
        EXPECT_NE(undo_label(), "(none)");
    EXPECT_EQ(undo_label(), "(none)");
    EXPECT_TRUE(document.project().tracks.empty());
    // A redone step goes back onto the undo stack, so the label answered is that of the step now
    // on top.
    const json redone = ok("redo", json::object());
    ASSERT_EQ(document.history.undo_stack.size(), 1u);
    EXPECT_EQ(redone, (json{ { "redone", document.history.undo_stack.back().label } }));

    // The file was saved before the walk back, so opening it brings the finished song and not the
    // emptied project in memory.
    const json summary = ok("open_project", { { "path", (dir / "x.kesto").string() } });
    EXPECT_EQ(summary, inspect_project_json(document, false));
    // The name follows the file, x, and not the Demo the project was made as.
    EXPECT_EQ(summary["name"], "x");
    EXPECT_EQ(summary["tempo"], 90.0);
    EXPECT_EQ(summary["signature"], "6/8");
    EXPECT_EQ(summary["tracks"].size(), 3u);
    EXPECT_EQ(summary["markers"].size(), 1u);
    // The history is not part of the file: the opened project has nothing to undo, though the
    // saved one had many steps.
    EXPECT_EQ(summary["can_undo"], nullptr);
    EXPECT_EQ(document.path, dir / "x.kesto");
}

TEST_F(SessionFixture, NewAndOpenedProjectsKeepTheFoldersAndTheInstalledPlugins) {
    // The rig's environment with make_engine_link put in, since the list of plug-ins is handed
    // over through the engine's handle, which the check below needs to be there.
    DocumentEnv env = rig.env();
    env.make_engine = make_engine_link;
    const AppFolders folders{ dir / "recovery", dir / "peaks", dir / "recordings" };
    document = Document::create(Project::create("Old", 48000), std::nullopt, folders, false, env);
    ASSERT_NE(document.engine->handle(), nullptr);
    // Given to this one engine. The documents that follow have to know the plug-in as well, or the
    // add_insert calls below would be refused as for one that is not installed.
    document.engine->handle()->set_plugin_database(test::one_lv2_plugin(dir / "test.lv2", "urn:orvella:test", "Test"));
    const json insert_plugin{ { "track", "master" }, { "effect", "lv2:urn:orvella:test" } };
    // The first id of a project without tracks. The same 1 comes back after new_project, where the
    // ids begin again.
    EXPECT_EQ(ok("add_insert", insert_plugin), (json{ { "insert", 1 } }));

    ASSERT_EQ(ok("new_project", { { "name", "Fresh" } }), "ok");
    EXPECT_EQ(document.project().name, "Fresh");
    // The call names no folders; they are carried over from the document it replaced.
    EXPECT_EQ(document.folders.recovery, dir / "recovery");
    EXPECT_EQ(document.folders.recordings, dir / "recordings");
    EXPECT_EQ(ok("add_insert", insert_plugin), (json{ { "insert", 1 } })) << "the new engine knows the plug-in";
    EXPECT_EQ(ok("save_project", { { "path", (dir / "fresh.kesto").string() } }),
              (json{ { "file", (dir / "fresh.kesto").string() } }));

    // Without arguments the name and rate are the defaults, and the file that Fresh was saved to
    // is forgotten, so a later save cannot land on it.
    ASSERT_EQ(ok("new_project", json::object()), "ok");
    EXPECT_EQ(document.project().name, "Untitled");
    EXPECT_EQ(document.project().sample_rate, 48000u);
    EXPECT_EQ(document.path, std::nullopt);
    EXPECT_EQ(ok("open_project", { { "path", (dir / "fresh.kesto").string() } })["name"], "fresh");
    EXPECT_EQ(document.folders.peaks, dir / "peaks");
    EXPECT_EQ(document.project().master.inserts.size(), 1u);
    // The file already holds insert 1 and the ids go on from there, so the second insert is 2 and
    // does not clash with it.
    EXPECT_EQ(ok("add_insert", insert_plugin), (json{ { "insert", 2 } }));
}

TEST_F(SessionFixture, NewProjectRates) {
    struct Case {
        const char* args;
        std::uint32_t rate;
    };
    // 8000 and 768000 are the two ends of the accepted range, and both are taken.
    const Case cases[] = {
        { R"({"sample_rate": 44100})", 44100 }, { R"({"sample_rate": 8000})", 8000 },
        { R"({"sample_rate": 768000})", 768000 }, { R"({})", 48000 },
        // A rate that is no id number is not given, and the name with it.
        { R"({"sample_rate": 44100.0})", 48000 }, { R"({"sample_rate": "96000"})", 48000 },
        { R"({"sample_rate": -44100, "name": 5})", 48000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Gives the call something to replace: the track has to be gone afterwards, and the undo
        // at the end of the round shows that it cannot be brought back.
        ok("add_track", json::object());
        ASSERT_EQ(ok("new_project", json::parse(c.args)), "ok");
        EXPECT_EQ(document.project().sample_rate, c.rate);
        EXPECT_EQ(document.project().name, "Untitled");
        EXPECT_TRUE(document.project().tracks.empty());
        EXPECT_FALSE(document.unsaved());
        EXPECT_EQ(ok("undo", json::object()), (json{ { "undone", nullptr } }));
    }
    // A rate the project cannot have is refused and the document stays.
    const std::string range = "`sample_rate` must be from 8000 to 768000 Hz";
    // 7999 lies one below the range. 4294967296 is 2 to the power of 32, which would turn into 0
    // if it were cut to 32 bits, so the message shows that the value is judged at its full size.
    const std::pair<const char*, std::string> refused[] = {
        { R"({"sample_rate": 0})", range },
        { R"({"sample_rate": 7999})", range },
        { R"({"sample_rate": 4294967296})", range },
    };
    // Added once, before the loop: after each refusal this one track must still be there.
    ok("add_track", json::object());
    for (const auto& [args, error] : refused) {
        SCOPED_TRACE(args);
        // `this->` is needed, since the loop's own `error` hides the helper of that name.
        EXPECT_EQ(this->error("new_project", json::parse(args)), error);
        EXPECT_EQ(document.project().tracks.size(), 1u);
    }
}

TEST_F(SessionFixture, FailedOpensKeepTheDocument) {
    ASSERT_EQ(ok("new_project", { { "name", "Kept" } }), "ok");
    EXPECT_EQ(document.project().sample_rate, 48000u);
    // One track and one step, by which the loop below sees that a failed open left the history
    // alone.
    ok("add_track", json::object());
    struct Case {
        const char* file;
        std::string text;
        std::string expect;
        std::uintmax_t sparse = 0; ///< the file's size when it is made sparse
    };
    // A sparse 64 GiB project ended `orvella mcp` with bad_alloc.
    const Case cases[] = {
        { "new.kesto", R"({"format":"orvella-project","version":5})",
          "project saved by a newer Orvella (format 5, this version reads up to 4)" },
        { "damaged.kesto", "{}", "not an Orvella project: missing format marker" },
        { "missing.kesto", "", "No such file or directory (os error 2)" },
        { "huge.kesto", "", (dir / "huge.kesto").string() + " is larger than 256 MB",
          orvella::testing::k_sparse_huge_bytes },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A case with neither text nor size writes nothing, which is how missing.kesto stays
        // missing.
        if (!c.text.empty())
            std::ofstream(dir / c.file) << c.text;
        if (c.sparse != 0) {
            ASSERT_TRUE(orvella::testing::make_sparse(dir / c.file, c.sparse));
        }
        // The document is replaced only by an open that worked, so the name and the history after
        // each failure are those of the project in use.
        EXPECT_EQ(error("open_project", { { "path", (dir / c.file).string() } }), c.expect);
        EXPECT_EQ(document.project().name, "Kept");
        EXPECT_EQ(document.history.undo_stack.size(), 1u);
    }
    EXPECT_EQ(error("open_project", json::object()), "`path` is needed");
    // In the window the dispatcher does not know open_project at all, so the answer is about the
    // tool and not about the path.
    EXPECT_EQ(error("open_project", { { "path", "x" } }, true), "unknown tool open_project");
}

// A "Versions" that was a file made every save fail with "Not a directory
// (os error 20)", naming no folder. The project is saved; the answer says
// which folder could not keep the version.
TEST_F(SessionFixture, ASaveThatCannotKeepAVersionSaysWhereAndStillSaves) {
    const fs::path file = dir / "song.kesto";
    // Nothing lies at this path yet, so the first save has no earlier version to keep and answers
    // without a notice. The file that blocks the folder is made after it.
    ASSERT_EQ(ok("save_project", { { "path", file.string() } }), (json{ { "file", file.string() } }));
    std::ofstream(dir / "Versions") << "a file in the way";
    // A change for the second save to write, which the reopening at the end looks for.
    ok("add_track", json::object());
    EXPECT_EQ(ok("save_project", json::object()),
              (json{ { "file", file.string() },
                     { "notice", "Saved, but the previous version could not be kept in " + (dir / "Versions").string() +
                                     ": Not a directory (os error 20)" } }));
    EXPECT_FALSE(document.unsaved());
    // Read back from disk: the new track is in the file although the version before it could not
    // be kept.
    EXPECT_EQ(ok("open_project", { { "path", file.string() } })["tracks"].size(), 1u);
}

// A project whose audio failed to load (here a file cut to nothing) was
// opened, heard and exported as if all were well: -120 LUFS, the reason only
// in the log. Every answer built on it names the source and why.
TEST_F(SessionFixture, ASourceThatFailsToLoadIsNamedInTheAnswers) {
    Ids ids;
    document = open(start(ids));
    const fs::path file = dir / "song.kesto";
    ASSERT_EQ(ok("save_project", { { "path", file.string() } }), (json{ { "file", file.string() } }));
    // Read after the save and resolved against the project file, so that the file emptied below is
    // the one the saved project will load.
    const Project saved = document.project();
    ASSERT_EQ(saved.sources.size(), 1u);
    const fs::path media = resolve_media_path(file, saved.sources.begin()->second.path.fs());
    fs::resize_file(media, 0);

    // The open itself succeeds: a source that cannot be loaded is told in a note beside the
    // summary and does not keep the project closed.
    const json summary = ok("open_project", { { "path", file.string() } });
    const std::vector<MissingMedia> failed = document.media_files();
    ASSERT_EQ(failed.size(), 1u);
    ASSERT_FALSE(failed[0].error.empty());
    // The reason is taken from the document's own list, so the test does not depend on how the
    // decoder words it.
    const std::string note = "cannot load " + media.string() + ": " + failed[0].error;
    EXPECT_EQ(summary.value("note", ""), note) << summary.dump();

    const json analysis = ok("analyze_audio", json::object());
    ASSERT_TRUE(analysis.contains("notes")) << analysis.dump();
    // An analysis answers a list of notes, which may hold others as well, so this one is searched
    // for; the other answers carry one text.
    EXPECT_NE(std::find(analysis["notes"].begin(), analysis["notes"].end(), json(note)), analysis["notes"].end())
        << analysis.dump();
    const json compared = ok("compare_audio", { { "a", "Gtr" }, { "b", "Bass" } });
    EXPECT_EQ(compared.value("note", ""), note) << compared.dump();
    // A picture's answer has no field for a note: the text is put at the end of the caption, after
    // a semicolon.
    const json waveform = ok("render_waveform", json::object());
    EXPECT_TRUE(waveform.value("text", "").ends_with("; " + note)) << waveform.value("text", "");
    // The export still writes its file, and the note beside it tells what could not be loaded for
    // it.
    const json exported = ok("export_mix", { { "path", (dir / "mix.wav").string() }, { "format", "wav16" } });
    EXPECT_EQ(exported, (json{ { "file", (dir / "mix.wav").string() }, { "note", note } }));

    // An import says it on the tracks that hold the source, not on others.
    const fs::path fresh = test::write_tone(dir / "in" / "fresh.wav", 1, k_rate, 4800);
    // The answer lists the whole project's tracks, not just the one imported onto. Gtr and Bass
    // both play the emptied source and carry the note; Empty holds the fresh file alone and has
    // none.
    const json tracks = ok("import_audio", { { "paths", { fresh.string() } }, { "track", "Empty" } });
    ASSERT_EQ(tracks.size(), 3u) << tracks.dump();
    for (const json& track : tracks) {
        SCOPED_TRACE(track.dump());
        EXPECT_EQ(track.value("note", ""), track["name"] == "Empty" ? "" : note);
    }
}

// Folder modes do not stop root, so a Versions folder that cannot be written
// is made for real: a read-only tmpfs mounted over it, in a mount namespace
// of this test's own. The test runs itself again under `unshare -m` and
// mounts there; the outer run only says whether it could.
constexpr const char* k_inside_namespace = "ORVELLA_TEST_READ_ONLY_VERSIONS";

TEST_F(SessionFixture, ASaveWhoseVersionsLieOnAReadOnlyFileSystemStillSaves) {
    // The variable tells the two runs apart. Without it this is the outer run, which checks that
    // the test is possible, starts the inner one and judges it by its exit status.
    if (std::getenv(k_inside_namespace) == nullptr) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: only root may mount, and a read-only mount is what refuses root's writes";
        // Tried with a command that does nothing, so a system that forbids namespaces skips the
        // test and does not fail it.
        if (std::system("unshare -m --propagation private true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "a private mount namespace (unshare -m) is not allowed here";
        // Resolved here and not in the command: in the shell that std::system starts, /proc/self
        // stands for another process.
        const fs::path self = fs::read_symlink("/proc/self/exe");
        // The variable is set for the inner run alone, and the filter holds that run to this one
        // test. The single quotes keep a path with spaces in one piece.
        const std::string command = std::string(k_inside_namespace) + "=1 unshare -m --propagation private '" +
                                    self.string() +
                                    "' --gtest_filter=SessionFixture.ASaveWhoseVersionsLieOnAReadOnlyFileSystemStillSaves";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return;
    }
    const fs::path file = dir / "song.kesto";
    const fs::path versions = dir / "Versions";
    // The project is saved before the mount, so that the second save finds an earlier version to
    // keep and has to write to the folder.
    ASSERT_EQ(ok("save_project", { { "path", file.string() } }), (json{ { "file", file.string() } }));
    fs::create_directories(versions);
    // Mounted inside the private namespace, so the rest of the system does not see it. If it
    // fails, the test ends here, before the guard exists that would unmount it.
    ASSERT_EQ(::mount("tmpfs", versions.c_str(), "tmpfs", MS_RDONLY, nullptr), 0) << std::strerror(errno);
    // Takes the mount off when the test body ends, on an early return too. As a local it goes
    // before the fixture does, whose folder holds the mount point.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{ versions };

    ok("add_track", json::object());
    EXPECT_EQ(ok("save_project", json::object()),
              (json{ { "file", file.string() },
                     { "notice", "Saved, but the previous version could not be kept in " + versions.string() +
                                     ": Read-only file system (os error 30)" } }));
    EXPECT_FALSE(document.unsaved());
    // The failed attempt left nothing in the folder. The project file lies beside it, outside the
    // mount, and could be written.
    EXPECT_TRUE(fs::is_empty(versions));
    EXPECT_EQ(ok("open_project", { { "path", file.string() } })["tracks"].size(), 1u);
}

TEST_F(SessionFixture, AHeadlessImportThatCannotCopyAnswersTheError) {
    // Saved first, so that the project has a folder of its own to copy audio into; the copy is the
    // step that fails here.
    ASSERT_EQ(ok("save_project", { { "path", (dir / "song.kesto").string() } }),
              (json{ { "file", (dir / "song.kesto").string() } }));
    fs::create_directories(dir / "a folder");
    const std::string folder = (dir / "a folder").string();
    // A folder does exist, so it gets past the check that answers `no file` below and fails at the
    // copy.
    const std::string answer = error("import_audio", { { "paths", { folder } } });
    EXPECT_TRUE(answer.starts_with("Cannot copy " + folder + ": ")) << answer;
    // The failure went into the answer and was taken off the document's notices, so a later call
    // does not meet it again.
    EXPECT_TRUE(document.notices.empty());
    EXPECT_EQ(error("import_audio", { { "paths", { (dir / "none.wav").string() } } }),
              "no file " + (dir / "none.wav").string());
}

// A headless import fails only on a notice that reports a failure, not on
// one whose file name holds a word that failures use.
TEST_F(SessionFixture, AHeadlessImportFailsOnItsFailuresNotOnItsFileNames) {
    fs::create_directories(dir / "in");
    // Named like audio but holding plain text, so it can be copied and fails when it is decoded.
    std::ofstream(dir / "in" / "error notes.wav") << "not audio";
    struct Case {
        const char* file;
        std::size_t channels; ///< 0: the file above, which is no audio
        const char* error;    ///< the start of the error, or none
    };
    // The first three names hold words that failures use, and their files are good. Those with 3
    // and 4 channels raise a notice about the channels that do not play, which names the file, so
    // the call has to go by the kind of the notice and not by its text.
    const Case cases[] = {
        { "failed take.wav", 1, nullptr },
        { "Error.wav", 4, nullptr },
        { "cannot stop.wav", 3, nullptr },
        { "error notes.wav", 0, "Cannot import " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file =
            c.channels == 0 ? dir / "in" / c.file : test::write_tone(dir / "in" / c.file, c.channels, k_rate, 4800);
        const std::size_t before = document.project().tracks.size();
        // Called without ok() or error(), since which outcome is right depends on the case.
        const auto outcome = call(document, "import_audio", json{ { "paths", { file.string() } } });
        if (c.error == nullptr) {
            EXPECT_EQ(outcome.error, std::nullopt);
            // The answer lists the tracks of the whole project, and the document is kept from case
            // to case, so the size is compared with the count from before.
            EXPECT_EQ(outcome.answer.value_or(json()).size(), before + 1);
        } else {
            EXPECT_TRUE(outcome.error.value_or("").starts_with(c.error + file.string() + ": "))
                << outcome_text(outcome);
            EXPECT_EQ(document.project().tracks.size(), before);
        }
        EXPECT_TRUE(document.notices.empty()) << "taken, as the window would";
    }
}

// The window says so in a notice, which an assistant does not see: the
// answer says it on the track, for the files of this import only.
TEST_F(SessionFixture, AnImportOfMoreThanTwoChannelsSaysOnlyTheFirstTwoPlay) {
    const fs::path wide = test::write_tone(dir / "in" / "wide.wav", 6, 48000, 4800);
    const fs::path pair = test::write_tone(dir / "in" / "pair.wav", 2, 48000, 4800);
    const json tracks = ok("import_audio", { { "paths", { wide.string(), pair.string() } } });
    ASSERT_EQ(tracks.size(), 2u) << tracks.dump();
    EXPECT_EQ(tracks[0].value("note", ""), "only the first two of the 6 channels of wide.wav play") << tracks.dump();
    EXPECT_FALSE(tracks[1].contains("note")) << tracks.dump();
    const json again = ok("import_audio", { { "paths", { pair.string() } } });
    // The answer covers the tracks of the first import too. pair.wav makes a third one, since an
    // import of its own does not look for files brought in earlier.
    ASSERT_EQ(again.size(), 3u) << again.dump();
    for (const json& track : again)
        EXPECT_FALSE(track.contains("note")) << "said once, at its import: " << again.dump();
}

// A list of 10,000 times one path once read and copied the file 10,000
// times (44 s, 396 MB): each file of the list is imported once, in the order
// it is first named.
TEST_F(SessionFixture, AFileNamedManyTimesInOneImportIsImportedOnce) {
    const fs::path a = test::write_tone(dir / "in" / "a.wav", 1, 48000, 4800);
    const fs::path b = test::write_tone(dir / "in" / "b.wav", 1, 48000, 4800);
    // 10,000 times a.wav, then b.wav, then a.wav once more: the repeat after b must neither make a
    // third track nor move a behind b.
    json paths = json::array();
    for (int i = 0; i < 10'000; ++i)
        paths.push_back(a.string());
    paths.push_back(b.string());
    paths.push_back(a.string());
    const json tracks = ok("import_audio", { { "paths", paths } });
    ASSERT_EQ(tracks.size(), 2u) << tracks.dump();
    EXPECT_EQ(tracks[0]["name"], "a");
    EXPECT_EQ(tracks[1]["name"], "b");
    // The sources are counted as well, since two tracks alone would not show that unused copies
    // were left in the project.
    EXPECT_EQ(document.project().sources.size(), 2u);
}

// An export to a pipe, or a link to one, waited for a reader, and the server
// answered nothing else meanwhile: the pipe, and the link the user named,
// which leads to it, are refused at once by name in both settings, never
// replaced by a file, and the next call answers.
TEST_F(SessionFixture, AnExportToAPipeIsRefusedAtOnceAndTheNextCallAnswers) {
    const fs::path a = test::write_tone(dir / "in" / "a.wav", 1, 48000, 4800);
    ASSERT_EQ(ok("import_audio", { { "paths", { a.string() } } }).size(), 1u);
    // Four rounds: each setting with the pipe itself and with a link to it. Each round has a
    // folder of its own, so what one leaves cannot help or hinder the next.
    for (const bool in_window : { false, true }) {
        for (const auto kind : { testing::Planted::Fifo, testing::Planted::LinkToFifo }) {
            SCOPED_TRACE(std::string(testing::planted_name(kind)) + (in_window ? ", in the window" : ""));
            const fs::path folder = dir / (std::string(in_window ? "window " : "headless ") +
                                           std::string(testing::planted_name(kind)));
            // Planted at the very name the export writes to: the path given below is `mix`, and
            // the format adds .flac.
            const testing::PlantedName planted(kind, folder / "mix.flac", folder / "outside");
            Outcome outcome;
            // The limit makes a failed test of an export that waits for a reader, where the run
            // would otherwise hang.
            ASSERT_TRUE(planted.ends_within(60.0, [&] {
                outcome = call(document, "export_mix",
                               json{ { "path", (folder / "mix").string() }, { "format", "flac" } }, in_window);
            })) << "the export waited on the pipe's reader";
            // For the link, too, the error gives the planted name, the one the caller knows, and
            // not the place it leads to.
            EXPECT_EQ(outcome.error.value_or(""),
                      planted.name().string() + ": not a regular file (a folder, device, pipe or socket)");
            EXPECT_TRUE(planted.left_as_planted());
            EXPECT_TRUE(planted.outside_unchanged());
            // A further call goes through on the same document, which still has its one track.
            EXPECT_EQ(ok("inspect_project", json::object(), in_window)["tracks"].size(), 1u);
        }
    }
}

TEST_F(SessionFixture, AnImportAnswersTheTracksItMadeInBothSettings) {
    const fs::path a = test::write_tone(dir / "in" / "a.wav", 1, 48000, 4800);
    // The same file is used in both rounds: a path repeated within one call is dropped, but a
    // later import of it makes a new track.
    for (const bool in_window : { false, true }) {
        SCOPED_TRACE(in_window);
        const std::size_t before = document.project().tracks.size();
        const json tracks = ok("import_audio", { { "paths", { a.string() } } }, in_window);
        ASSERT_EQ(tracks.size(), before + 1) << tracks.dump();
        EXPECT_EQ(tracks.back()["id"], document.project().tracks.back()->id);
        // The clip is there when the answer comes, so in the window as well the import was waited
        // for and not merely begun.
        EXPECT_EQ(tracks.back()["clips"], 1) << tracks.dump();
    }
}

TEST_F(SessionFixture, RendersAnswerWhenDoneInTheWindowToo) {
    // Saving first gives the project a folder, in which the rendered files are looked for below.
    ok("save_project", { { "path", (dir / "song.kesto").string() } });
    const fs::path quiet = test::write_tone(dir / "in" / "quiet.wav", 1, 48000, 24000, 0.1f);
    const json tracks = ok("import_audio", { { "paths", { quiet.string() } } });
    const std::uint64_t track = tracks[0]["id"];
    const std::size_t before = document.history.undo_stack.size();

    EXPECT_EQ(ok("process_clips", { { "track", track }, { "process", "normalize" } }), "ok");
    EXPECT_EQ(document.history.undo_stack.size(), before + 1);
    // Normalising does not change the imported file: the clip now points to a source that holds
    // the rendered audio. Its path is relative to the project's folder, hence the join with `dir`.
    const Clip& normalized = document.project().track(track)->clips.at(0);
    auto decoded = media::decode_file(dir / std::string(document.project().sources.at(normalized.source).path.str()));
    ASSERT_TRUE(decoded) << decoded.error().message;
    // No `peak_db` was given, and the peak lands at -1 dB: 10 to the power of -1/20 is about
    // 0.891, up from the tone's 0.1.
    EXPECT_NEAR(peak_of(*decoded), std::pow(10.0f, -1.0f / 20.0f), 1e-4f);

    // A consolidate answers once its clip is in place, in the window too,
    // with what it made.
    const json made = ok("consolidate", { { "track", track }, { "start", 0.0 }, { "end", 0.25 } }, true);
    EXPECT_EQ(made["name"], "quiet (consolidated)") << made.dump();
    EXPECT_EQ(made["seconds"], 0.25) << made.dump();
    EXPECT_EQ(made["rendered_through"], json::array()) << "audio takes no insert along";
    EXPECT_FALSE(document.export_job);
    EXPECT_EQ(document.history.undo_stack.size(), before + 2);
    const auto& clips = document.project().track(track)->clips;
    // The span of 0.25 s is 12000 samples, half of the clip, so the other half stays on the track.
    // The new clip is picked out by its start at 0.
    const auto consolidated = std::find_if(clips.begin(), clips.end(), [](const Clip& c) { return c.start == 0; });
    ASSERT_NE(consolidated, clips.end());
    EXPECT_EQ(consolidated->length, 12000u);
    // The parentheses of the clip's name become underscores in the file's, and a number follows.
    EXPECT_EQ(document.project().sources.at(consolidated->source).path.file_name(), "quiet _consolidated_ 1.wav");

    // A render the window started itself still runs: the tool is refused.
    ASSERT_TRUE(consolidate_clips(document, { ConsolidateItem{ track, 0, 6000 } }));
    // consolidate_clips() was called past the dispatcher, so its job is in the slot with no tool
    // waiting for it. The tool does not queue behind it but answers at once.
    EXPECT_EQ(error("process_clips", { { "track", track }, { "process", "reverse" } }, true),
              "wait for the current render to finish");
    // Lets that render end and leave the slot, so that the export below does not meet it there.
    EXPECT_EQ(wait_for_media_or_render(document, wait()), std::nullopt);

    // An export answers once its file is written, in the window too.
    const json answer = ok("export_mix", { { "path", (dir / "loud.wav").string() }, { "format", "flac" },
                                           { "lufs", -14 }, { "peak_db", -1 } },
                           true);
    // The path given ends in .wav, but the format decides: the file is loud.flac, and the answer
    // names the one really written.
    EXPECT_EQ(answer, (json{ { "file", (dir / "loud.flac").string() } }));
    EXPECT_FALSE(document.export_job);
    auto loud = media::decode_file(dir / "loud.flac");
    ASSERT_TRUE(loud) << loud.error().message;
    // The loudness is measured on the decoded file, so it covers the whole way from the render to
    // the disk.
    const auto report =
        dsp::analyze_audio_report(loud->channels[0].floats(), loud->channels[1].floats(), loud->sample_rate);
    ASSERT_TRUE(report.integrated_lufs);
    EXPECT_NEAR(*report.integrated_lufs, -14.0f, 0.5f);
}

// An export whose job leaves the slot before it ends, neither finished nor
// cancelled (dropped, another job put in its place, another project opened
// or made), writes nothing: the answer says it was stopped, never the file
// it was asked for, in both settings. Its render went on and wrote the
// whole file once the answer had said it stopped.
TEST_F(SessionFixture, AnExportWhoseJobIsLetGoBeforeItEndsAnswersThatItWasStopped) {
    const fs::path a = test::write_tone(dir / "in" / "a.wav", 1, 48000, 4800);
    ASSERT_EQ(ok("import_audio", { { "paths", { a.string() } } }).size(), 1u);
    struct Case {
        const char* what;
        std::function<void(Document&)> let_go;
    };
    // Three ways out of the slot: emptied, taken by another job, and gone with the whole document.
    // In the second there is still a job to be seen, so the tool has to tell its own from another.
    const Case cases[] = {
        { "dropped", [](Document& d) { d.export_job.reset(); } },
        { "replaced", [](Document& d) { start_render_job(d, {}); } },
        // As open_project does: the same song, opened anew.
        { "another project",
          [this](Document& d) { d = Document::create(Project(d.project()), std::nullopt, AppFolders{}, false, rig.env()); } },
    };
    for (const Case& c : cases) {
        for (const bool in_window : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (in_window ? ", in the window" : ", headless"));
            const fs::path file = dir / "out" / (std::string(c.what) + (in_window ? " window.wav" : ".wav"));
            // Let go at the first look after the export's job was put in the slot.
            ToolWaitEnv env = wait();
            bool let_go = false;
            // `inner` copies the fixture's poll before env.poll is overwritten, so the wrapper
            // does not call itself. It acts once, at the first look that finds a job, and before
            // the inner poll, so that the job is let go before the document can take in its end.
            env.poll = [&c, &let_go, inner = env.poll](Document& d) {
                if (!let_go && d.export_job) {
                    let_go = true;
                    c.let_go(d);
                }
                inner(d);
            };
            // Made by hand and not through call(), which would bring the fixture's plain wait and
            // leave the job alone.
            ToolContext context{ document, in_window, env };
            const auto answer =
                dispatch_tool(context, "export_mix", { { "path", file.string() }, { "format", "wav16" } });
            // Shows that the job was really taken away; without it the error below could come from
            // an export that had not begun.
            ASSERT_TRUE(let_go) << "the export started no job";
            ASSERT_FALSE(answer) << answer->dump();
            EXPECT_EQ(answer.error(), "the render was stopped before it ended");
            EXPECT_FALSE(document.export_job);
            // A render thread may outlast the answer. The folder is looked at once they have
            // ended, since a file written late would be missed before.
            wait_for_render_threads(std::chrono::seconds(60));
            // The whole folder is compared, so a temporary or half-written file counts as well as
            // the one asked for.
            EXPECT_EQ(testing::names_in(dir / "out"), std::set<std::string>{});
        }
    }
}

// A cancellation that came while export_mix still waited for its media
// stopped nothing of its own, and the export started once they were in.
TEST_F(SessionFixture, AnExportCancelledWhileItWaitsForItsMediaNeverStarts) {
    const fs::path a = test::write_tone(dir / "in" / "a.wav", 1, 48000, 4800);
    // Put together by hand and not imported: an import waits until its media are in, and here they
    // must still be loading when the export begins.
    Project project = Project::create("held", 48000);
    project.sources[1] = Source{ FilePath(a.string()), 1, 48000, 4800 };
    // Moves the counter past source 1, which was placed without it, so the track and the clip get
    // 10 and 11.
    project.next_id = 10;
    Track track;
    track.id = project.alloc_id();
    track.name = "a";
    track.clips.push_back(Clip{ .id = project.alloc_id(), .source = 1, .name = "a", .start = 0, .offset = 0, .length = 4800 });
    project.tracks.emplace_back(std::move(track));
    // Its media load only when the rig lets them, which the call's looks
    // do not until it has been cancelled.
    ToolWaitEnv env = wait();
    bool held = true;
    // While held, a look does nothing: neither the rig nor the document moves, and the call finds
    // its media still loading each time.
    env.poll = [&held, inner = env.poll](Document& d) {
        if (!held)
            inner(d);
    };
    // The bridge takes the document over, and `served` is the one it holds; the fixture's own
    // `document` has no part in this test.
    ProjectBridge bridge(Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()), env);
    Document& served = bridge.document();
    // Brings the source into the pool now, so that it counts as loading before the export begins.
    // The check after it makes sure the test starts from that state.
    served.sync_media_pool();
    ASSERT_TRUE(served.media_pool->any_loading());
    const fs::path file = dir / "out" / "mix.wav";
    // start() hands back a call that can be polled and cancelled, while dispatch_tool() returns
    // when the tool has ended.
    McpCallStart started = bridge.start("export_mix", { { "path", file.string() } }, false);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<McpPendingCall>>(started));
    auto exporting = std::move(std::get<std::unique_ptr<McpPendingCall>>(started));
    EXPECT_FALSE(exporting->poll()) << "it waits for the media";
    // No export job exists yet, so there is nothing in the slot to stop: the call itself has to
    // keep in mind that it was cancelled.
    exporting->cancel();
    held = false;
    // Lets the media in after the cancellation, which is the moment an export still waiting would
    // start. The count ends the loop should they not arrive.
    for (int i = 0; i < 100 && served.media_pool->any_loading(); ++i) {
        rig.load_all();
        served.poll();
    }
    // The outer value says that the call has ended, the inner one that it ended with an error.
    const auto answer = exporting->poll();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(served.export_job) << "no export started";
    // Gives a render that had started after all the time to write its file, before the absence of
    // the file is taken as proof.
    wait_for_render_threads(std::chrono::seconds(60));
    EXPECT_FALSE(fs::exists(file));
}

// Consolidating the demo's Keys (the built-in synth on a MIDI clip) took
// every insert out before rendering, the instrument with them: a clip of
// zeros, and "ok". The notes are rendered through the instrument and the
// instruments layered on it, which then leave the track; the effects after
// them stay on the track and are left out of the clip, which then holds
// what the track plays alone without them.
TEST_F(SessionFixture, ConsolidatingNotesRendersThemThroughTheTrackInstrumentAlone) {
    ok("save_project", { { "path", (dir / "song.kesto").string() } });
    const std::uint64_t keys = ok("add_track", { { "kind", "instrument" }, { "name", "Keys" } })["id"];
    ASSERT_EQ(document.project().track(keys)->inserts.size(), 1u);
    const json notes = json::parse(R"([[0, 1, 60, 100], [1, 0.5, 64, 90], [1.5, 0.25, 67, 80]])");
    ok("add_midi_clip", { { "track", keys }, { "at", 0 }, { "bars", 1 }, { "notes", notes } });
    // The whole clip, one bar at 120 bpm: notes left outside would lose
    // their instrument.
    const double end = 2.0;
    const auto frames = static_cast<std::uint64_t>(end * document.project().sample_rate);
    // The reference: the track alone, rendered while the synth is still its one insert, before an
    // effect is added.
    auto alone = render_range_now(document, keys, 0, frames);
    ASSERT_TRUE(alone) << alone.error();
    float loudest = 0.0f;
    for (const float x : alone->left)
        loudest = std::max(loudest, std::fabs(x));
    // Guards the comparison at the end of the test, which two silent renders would pass as well.
    ASSERT_GT(loudest, 0.01f) << "the synth plays the notes";

    // An effect after the instrument stays on the track, out of the clip.
    ok("add_insert", { { "track", keys }, { "effect", "utility" }, { "params", { { "gain", 12.0 } } } });
    const std::size_t steps = document.history.undo_stack.size();
    const json made = ok("consolidate", { { "track", keys }, { "start", 0.0 }, { "end", end } });
    EXPECT_EQ(made["name"], "Keys (consolidated)") << made.dump();
    EXPECT_EQ(made["track"], "Keys");
    EXPECT_EQ(made["seconds"], end);
    // Names what went into the audio: the synth, and not the utility behind it.
    EXPECT_EQ(made["rendered_through"], json::array({ "synth" })) << made.dump();
    EXPECT_EQ(document.history.undo_stack.size(), steps + 1);
    // One insert as at the start, but another one: the synth is now part of the audio and has left
    // the chain, and the utility has moved to the front.
    ASSERT_EQ(document.project().track(keys)->inserts.size(), 1u) << "the instrument left with the notes";
    EXPECT_EQ(document.project().track(keys)->inserts[0].effect, "utility") << "the effect after it stays";

    ASSERT_TRUE(made.contains("file")) << made.dump();
    auto decoded = media::decode_file(dir / made["file"].get<std::string>());
    ASSERT_TRUE(decoded) << decoded.error().message;
    ASSERT_EQ(decoded->channels.size(), 2u);
    ASSERT_EQ(decoded->frames, frames);
    // The largest difference from the reference over both channels. It stays below a millionth if
    // the clip went through the synth alone; with the utility's gain of 12 in it, the samples
    // would be far apart.
    float off = 0.0f;
    for (std::size_t i = 0; i < frames; ++i)
        off = std::max({ off, std::fabs(decoded->channels[0][i] - alone->left[i]),
                         std::fabs(decoded->channels[1][i] - alone->right[i]) });
    EXPECT_LT(off, 1e-6f) << "the clip is the instrument's solo render of the span";
}

// Notes with nothing that plays them would render to silence: refused, and
// the refusal names the track.
TEST_F(SessionFixture, ConsolidatingNotesWithoutAnInstrumentIsRefusedNamingTheTrack) {
    const std::uint64_t keys = ok("add_track", { { "kind", "instrument" }, { "name", "Keys" } })["id"];
    ok("add_midi_clip", { { "track", keys }, { "at", 0 }, { "bars", 1 }, { "notes", json::parse("[[0, 1, 60]]") } });
    // Both ids are noted while the chain is known, the synth in front and the utility at the back,
    // for the two removals below.
    const std::uint64_t synth = document.project().track(keys)->inserts.front().id;
    ok("add_insert", { { "track", keys }, { "effect", "utility" } });
    const std::uint64_t utility = document.project().track(keys)->inserts.back().id;

    // Without the synth the utility comes first. The refusal names it, so the caller learns why a
    // track with an insert still cannot play.
    ok("remove_insert", { { "track", keys }, { "insert", synth } });
    EXPECT_EQ(error("consolidate", { { "track", keys }, { "start", 0.0 }, { "end", 1.0 } }),
              "track \"Keys\" has notes but its first insert, utility, is no instrument to play them");
    // With the chain empty there is no insert to name, and the refusal is worded for that.
    ok("remove_insert", { { "track", keys }, { "insert", utility } });
    EXPECT_EQ(error("consolidate", { { "track", keys }, { "start", 0.0 }, { "end", 1.0 } }),
              "track \"Keys\" has notes but no instrument to play them");
    EXPECT_FALSE(document.export_job) << "nothing was started";
}

// Normalising towards 1000 LUFS once wrote NaN and infinities and answered
// success; in the window an export answered {"file": ...} before its job ran,
// so a failed one was told as written, as were a failed consolidate and an
// import of a file that could not be read.
TEST_F(SessionFixture, ThroughTheControlPortRendersAnswerTheirJobsOutcome) {
    ok("save_project", { { "path", (dir / "song.kesto").string() } });
    const fs::path tone = test::write_tone(dir / "in" / "tone.wav", 1, 48000, 24000, 0.5f);
    // A take holding one NaN, as another program wrote it; the decoder reads it as it is.
    std::vector<float> samples(24000, 0.25f);
    // One sample early in the half second, so that it lies within the span consolidated later. The
    // file has to be a float WAV: formats of whole numbers cannot hold a NaN.
    samples[1000] = std::numeric_limits<float>::quiet_NaN();
    const fs::path broken = dir / "in" / "broken.wav";
    ASSERT_TRUE(orvella::testing::write_float_wav(broken, samples, 48000, orvella::testing::FloatWavLayout::Sox));
    const json tracks = ok("import_audio", { { "paths", { tone.string() } } });
    const std::uint64_t track = tracks[0]["id"];

    // Plays the window: a call that comes in over the port goes through the dispatcher with
    // `in_window` set, on the test's own document, whose jobs and notices can then be looked at.
    test::ControlHost host([&](ToolCall& call) {
        ToolContext context{ document, true, wait() };
        call.answer(dispatch_tool(context, call.tool(), call.arguments()));
    });
    WindowBridge bridge(host.port(), host.token_path());
    // The first word tells success from failure, so one comparison of text covers both. The calls
    // go through the bridge and the port, not straight to the dispatcher.
    const auto outcome = [&](std::string_view tool, const json& args) {
        const auto answer = bridge.call(tool, json::parse(args.dump()));
        return answer ? "ok " + answer->dump() : "error " + answer.error();
    };
    // A file that is already there. The refusals and the failing export are pointed at it, and its
    // text has to be the same at the end.
    const fs::path old_file = dir / "out" / "mix.wav";
    fs::create_directories(old_file.parent_path());
    std::ofstream(old_file) << "an older mix";

    struct Case {
        const char* what;
        json args;
        std::string expect;
    };
    // Each refusal names the value given and what is wrong with it: -1e308
    // was told it must be "at most 24 dB", which it is; below every 32-bit
    // number the whole range is told.
    const Case refusals[] = {
        { "a loudness above 0 LUFS",
          { { "path", old_file.string() }, { "lufs", 1000 } },
          "error `lufs` is 1000, above 0 LUFS, the highest a render can reach" },
        { "a loudness beyond 32 bits",
          { { "path", old_file.string() }, { "lufs", -1e300 } },
          "error `lufs` is -1e+300, beyond what a level of 32 bits can hold: give a number from "
          "-3.40282e+38 to 0 LUFS" },
        { "a peak above +24 dB",
          { { "path", old_file.string() }, { "peak_db", 24.5 } },
          "error `peak_db` is 24.5, above 24 dB, the highest a render can reach" },
        { "a peak beyond 32 bits above",
          { { "path", old_file.string() }, { "peak_db", 1e308 } },
          "error `peak_db` is 1e+308, above 24 dB, the highest a render can reach" },
        { "a peak beyond 32 bits below",
          { { "path", old_file.string() }, { "peak_db", -1e308 } },
          "error `peak_db` is -1e+308, beyond what a level of 32 bits can hold: give a number from "
          "-3.40282e+38 to 24 dB" },
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome("export_mix", c.args), c.expect);
        EXPECT_FALSE(document.export_job) << "refused before anything renders";
    }
    const std::size_t steps_refused = document.history.undo_stack.size();
    // process_clips has the same limits for a peak as the export and words them the same way. It,
    // too, refuses before a job starts, so no step is left.
    EXPECT_EQ(outcome("process_clips",
                      { { "track", track }, { "process", "normalize" }, { "peak_db", 1000 } }),
              "error `peak_db` is 1000, above 24 dB, the highest a render can reach");
    EXPECT_EQ(outcome("process_clips",
                      { { "track", track }, { "process", "normalize" }, { "peak_db", -1e308 } }),
              "error `peak_db` is -1e+308, beyond what a level of 32 bits can hold: give a number "
              "from -3.40282e+38 to 24 dB");
    EXPECT_FALSE(document.export_job);
    EXPECT_EQ(document.history.undo_stack.size(), steps_refused);

    // The highest targets still render.
    const json top{ { "file", (dir / "out" / "top.wav").string() } };
    // 0 LUFS is the limit itself and is still accepted. No format is given, and the file becomes a
    // .wav.
    EXPECT_EQ(outcome("export_mix", { { "path", (dir / "out" / "top").string() }, { "lufs", 0 } }), "ok " + top.dump());
    EXPECT_TRUE(fs::exists(dir / "out" / "top.wav")) << "written before the answer";

    const std::size_t steps = document.history.undo_stack.size();
    // 24 dB, the highest peak, is accepted as well. The answer waits for the step, so the clips
    // can be relied on when it arrives.
    EXPECT_EQ(outcome("process_clips", { { "track", track }, { "process", "normalize" }, { "peak_db", 24 } }), "ok \"ok\"");
    EXPECT_FALSE(document.export_job);
    EXPECT_EQ(document.history.undo_stack.size(), steps + 1) << "the clips are replaced before the answer";

    // Imported headless into the same document; from here on the mix holds the NaN.
    ok("import_audio", { { "paths", { broken.string() } } });
    const std::uint64_t broken_track = document.project().tracks.back()->id;
    const std::size_t shown = document.notices.size();
    // One bad sample on one track fails the whole export, where a float file could have carried it
    // along unnoticed.
    EXPECT_EQ(outcome("export_mix", { { "path", old_file.string() }, { "format", "wav32" } }),
              "error Export failed: the mix held samples that are not finite");
    EXPECT_FALSE(document.export_job);
    // Read back from disk: the failed render must not have emptied or replaced the file that was
    // there.
    std::ifstream kept(old_file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an older mix");
    ASSERT_EQ(document.notices.size(), shown + 1) << "the window shows the failure too";
    EXPECT_TRUE(document.notices.back().failure());

    // A consolidate whose render fails answers the failure, not "ok".
    const std::size_t steps_before = document.history.undo_stack.size();
    // 0.5 s is 24000 samples at 48 kHz, so the span holds the NaN at sample 1000.
    const std::string consolidated =
        outcome("consolidate", { { "track", broken_track }, { "start", 0.0 }, { "end", 0.5 } });
    EXPECT_TRUE(consolidated.starts_with("error ")) << consolidated;
    EXPECT_NE(consolidated.find("not finite"), std::string::npos) << consolidated;
    EXPECT_FALSE(document.export_job);
    EXPECT_EQ(document.history.undo_stack.size(), steps_before) << "no clip replaced";
    EXPECT_TRUE(document.notices.back().failure()) << "the window shows the failure too";
    // One good file and one that is no audio: the answer names the second,
    // which the window shows as well, and the track the good one made.
    const fs::path good = test::write_tone(dir / "in" / "good.wav", 1, 48000, 4800);
    const fs::path unreadable = dir / "in" / "unreadable.wav";
    std::ofstream(unreadable) << "not audio";
    // Counted before the call, since the failures from above are still among the document's
    // notices; the count at the end begins from here.
    const std::size_t tracks_before = document.project().tracks.size();
    const std::size_t notices_before = document.notices.size();
    const std::string imported = outcome("import_audio", { { "paths", { good.string(), unreadable.string() } } });
    EXPECT_TRUE(imported.starts_with("error Cannot import " + unreadable.string() + ": ")) << imported;
    // The good file stays in although the call answers an error: a partly failed import is not
    // taken back.
    ASSERT_EQ(document.project().tracks.size(), tracks_before + 1);
    const Track& made = *document.project().tracks.back();
    EXPECT_TRUE(
        imported.ends_with("; imported all the same: track " + std::to_string(made.id) + " (good)"))
        << imported;
    const auto failures = std::count_if(document.notices.begin() + static_cast<std::ptrdiff_t>(notices_before),
                                        document.notices.end(), [](const Notice& n) { return n.failure(); });
    EXPECT_EQ(failures, 1) << "the window shows the failure too";
}

// An import of a good and an unreadable file answered only the failure,
// though the good file was added: a caller who tried it again got it twice.
// The answer tells both, in the window and headless alike, and the project
// holds just what it says. A MIDI track it did not touch (as the demo's
// Keys) was named among what went in.
TEST_F(SessionFixture, AnImportThatPartlyFailsTellsWhatWentInAndWhatDidNot) {
    ok("save_project", { { "path", (dir / "song.kesto").string() } });
    const std::uint64_t keys = ok("add_track", { { "kind", "instrument" }, { "name", "Keys" } })["id"];
    ok("add_midi_clip", { { "track", keys }, { "at", 0.0 }, { "bars", 1 } });
    const fs::path good = test::write_tone(dir / "in" / "good.wav", 1, 48000, 4800);
    const fs::path other = test::write_tone(dir / "in" / "other.wav", 2, 48000, 4800);
    const fs::path unreadable = dir / "in" / "unreadable.wav";
    std::ofstream(unreadable) << "not audio";
    const std::uint64_t gtr = ok("add_track", { { "name", "Gtr" } })["id"];
    struct Case {
        const char* what;
        json args;
        /** The tracks named as imported, by name; none: all failed. */
        std::vector<std::string> imported;
    };
    // In the first row the bad file sits between two good ones, so the import has to go on past
    // it. In the second the track exists already, so the import shows in its clips and not in a
    // new track.
    const Case cases[] = {
        { "two good files around a bad one",
          { { "paths", { good.string(), unreadable.string(), other.string() } } },
          { "good", "other" } },
        { "onto a track",
          { { "paths", { good.string(), unreadable.string() } }, { "track", gtr }, { "at", 1.0 } },
          { "Gtr" } },
        { "only the bad one", { { "paths", { unreadable.string() } } }, {} },
    };
    // In the window the notice board may take the failure off the
    // document's notices in the frame it arrives, before the call answers.
    enum class Where { Headless, Window, WindowBoardTakesNotices };
    // The rows run three times on one document, so tracks pile up. What an import brought is found
    // by comparing the project before and after, not by fixed counts.
    for (const Where where : { Where::Headless, Where::Window, Where::WindowBoardTakesNotices }) {
        const bool in_window = where != Where::Headless;
        // Read by the poll that wait() makes, so it has to be set before the call.
        board_takes_notices = where == Where::WindowBoardTakesNotices;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (!in_window ? " headless"
                                                : board_takes_notices ? " in the window, its notices taken each frame"
                                                                      : " in the window"));
            const json before = inspect_project_json(document, true);
            const std::string answer = error("import_audio", c.args, in_window);
            EXPECT_TRUE(answer.starts_with("Cannot import " + unreadable.string() + ": "))
                << answer;
            const json after = inspect_project_json(document, true);
            std::vector<std::string> named;
            // Works out from the project what went in: a track counts when its id is new or its
            // clips differ. The text built has the form of the answer, the id followed by the name
            // in parentheses.
            for (const json& track : after["tracks"]) {
                const auto was =
                    std::find_if(before["tracks"].begin(), before["tracks"].end(),
                                 [&](const json& t) { return t["id"] == track["id"]; });
                if (was == before["tracks"].end() || (*was)["clips"] != track["clips"])
                    named.push_back("track " + track["id"].dump() + " (" +
                                    track["name"].get<std::string>() + ")");
            }
            ASSERT_EQ(named.size(), c.imported.size()) << after.dump();
            if (c.imported.empty()) {
                // With nothing brought in, the second part of the answer is missing. The search
                // does not stumble over the error's own `Cannot import`, which lacks the last two
                // letters.
                EXPECT_EQ(answer.find("imported"), std::string::npos) << answer;
                EXPECT_EQ(after, before);
                continue;
            }
            std::string list;
            for (std::size_t i = 0; i < named.size(); ++i) {
                EXPECT_TRUE(named[i].ends_with("(" + c.imported[i] + ")")) << named[i];
                list += (i == 0 ? "" : ", ") + named[i];
            }
            // The tracks are named in the order they have in the project, with commas between
            // them, and the answer ends there.
            EXPECT_TRUE(answer.ends_with("; imported all the same: " + list)) << answer;
        }
    }
}

// Strip silence went through a long file on the interface thread: in the
// window the analysis runs beside it and the clips are cut once it is back,
// as a call without a window cuts them.
TEST_F(SessionFixture, InTheWindowStripSilenceCutsOnceItsAnalysisIsBack) {
    // One and a half seconds at 48 kHz: half a second of a sine, then zeros over [24000, 48000),
    // then the sine again. Cutting the gap leaves the two clips expected below.
    std::vector<float> gapped(3 * 24000, 0.0f);
    for (std::size_t i = 0; i < gapped.size(); ++i)
        if (i < 24000 || i >= 48000)
            gapped[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    const fs::path file = dir / "in" / "gapped.wav";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create({ gapped }, k_rate)));
    const std::uint64_t track = ok("import_audio", { { "paths", { file.string() } } })[0]["id"];
    const json args{ { "track", track } };

    // The headless run gives the model, both the answer and the cut project. It is then undone, so
    // that the window's run starts from the same uncut clip.
    const json headless = ok("strip_silence", args);
    const json cut = inspect_project_json(document, true);
    ASSERT_EQ(undo_label(), "Strip silence");
    ToolContext window{ document, true, wait() };
    // start_tool_call() does not wait for the end, so it shows which way the tool went: a
    // PendingTool means that its answer is still to come.
    ToolStart started = start_tool_call(window, "strip_silence", args);
    ASSERT_TRUE(std::holds_alternative<PendingTool>(started))
        << "the analysis runs beside the window";
    const auto answer = test::answer_when_done(std::get<PendingTool>(started), document);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(*answer) << answer->error();
    EXPECT_EQ(**answer, headless);
    EXPECT_EQ(headless, (json{ { "clips", 2 } }));
    // The inspection lists the clips with their ids and places, so the two runs must agree in
    // these and not just in the number of clips.
    EXPECT_EQ(inspect_project_json(document, true), cut);
}

// A span where the track has no clip answered "ok" and put a silent clip
// there, on a bus too; the clip made was named like its file ("Drums
// _consolidated_ 1"), not after its track.
TEST_F(SessionFixture, ConsolidateNamesItsClipAfterItsTrackAndRefusesASpanWithoutClips) {
    ok("save_project", { { "path", (dir / "song.kesto").string() } });
    const fs::path take = test::write_tone(dir / "in" / "take.wav", 1, 48000, 24000, 0.25f);
    const std::uint64_t drums = ok("import_audio", { { "paths", { take.string() } } })[0]["id"];
    ASSERT_EQ(ok("set_track", { { "track", drums }, { "name", "Drums" } }), "ok");
    const std::uint64_t bus = ok("add_track", { { "kind", "bus" } })["id"];
    // Finds the clips of Drums in an inspection by the track's id, since its name and place may
    // change. Null when the track is missing, and the search below then finds no clip.
    const auto drums_of = [&](const json& inspection) {
        for (const json& track : inspection["tracks"])
            if (track["id"] == drums)
                return track["clips"];
        return json();
    };
    for (const bool in_window : { false, true }) {
        SCOPED_TRACE(in_window ? "in the window" : "headless");
        struct Span {
            std::uint64_t track;
            double start;
            double end;
        };
        // The take lasts half a second, so Drums is bare from 1.0 to 2.0 s although it has a clip
        // elsewhere; the bus has none at all.
        for (const Span& span : { Span{ drums, 1.0, 2.0 }, Span{ bus, 0.0, 0.5 } }) {
            const json before = inspect_project_json(document, true);
            EXPECT_EQ(
                error("consolidate",
                      { { "track", span.track }, { "start", span.start }, { "end", span.end } },
                      in_window),
                "nothing to consolidate");
            EXPECT_FALSE(document.export_job) << "nothing renders";
            EXPECT_EQ(inspect_project_json(document, true), before);
        }
        const std::size_t steps = document.history.undo_stack.size();
        // In the second round the span holds the clip made in the first. The name is made from the
        // track again, so `(consolidated)` is not added twice.
        const json answer = ok("consolidate", { { "track", drums }, { "start", 0.0 }, { "end", 0.25 } }, in_window);
        EXPECT_EQ(answer["name"], "Drums (consolidated)") << answer.dump();
        EXPECT_EQ(document.history.undo_stack.size(), steps + 1);
        const json clips = drums_of(inspect_project_json(document, true));
        const auto made = std::find_if(clips.begin(), clips.end(),
                                       [](const json& c) { return c["start"] == 0.0; });
        ASSERT_NE(made, clips.end()) << clips.dump();
        EXPECT_EQ((*made)["name"], "Drums (consolidated)");
        EXPECT_EQ((*made)["length"], 0.25);
        const auto& kept = document.project().track(drums)->clips;
        // A copy of the clip whose id the inspection gave; its source leads to the file. A number
        // follows the file's name, so just the start of it is compared.
        const auto clip = *std::find_if(kept.begin(), kept.end(),
                                        [&](const Clip& c) { return c.id == (*made)["id"]; });
        // The file keeps the name made safe for file systems.
        EXPECT_TRUE(document.project()
                        .sources.at(clip.source)
                        .path.file_name()
                        .starts_with("Drums _consolidated_ "))
            << document.project().sources.at(clip.source).path.file_name();
    }
}

TEST_F(SessionFixture, MidiFilesGoInAndComeBackOut) {
    // A note is its start and length in beats, key, velocity and channel. 0xB0 | 1 is a control
    // change on the second channel, the one the Pad's note is on. At 120 bpm a beat lasts half a
    // second, which gives the samples and seconds compared below.
    const std::vector<midi::MidiFileTrack> written = {
        { "Lead", { { 0.0, 1.0, 60, 100, 0 }, { 1.0, 0.5, 64, 90, 0 } }, {} },
        { "Pad", { { 2.0, 2.0, 48, 70, 1 } }, { { 2.0, 0xB0 | 1, 7, 64 } } },
    };
    auto bytes = midi::export_midi_file(written, 120.0);
    ASSERT_TRUE(bytes);
    std::ofstream(dir / "in.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));

    EXPECT_EQ(ok("import_midi_file", { { "path", (dir / "in.mid").string() } }), (json{ { "tracks_added", 2 } }));
    // Two tracks came in as one step, so one undo takes the whole file out again.
    ASSERT_EQ(document.history.undo_stack.size(), 1u);
    EXPECT_EQ(document.history.undo_stack.back().label, "Import MIDI");
    const Project& p = document.project();
    ASSERT_EQ(p.tracks.size(), 2u);
    EXPECT_EQ(p.tracks[0]->name, "Lead");
    // The imported track brings the built-in synth as its first insert, so its notes have an
    // instrument to play them.
    EXPECT_EQ(p.tracks[0]->inserts.at(0).effect, "synth");
    const Clip& lead = p.tracks[0]->clips.at(0);
    ASSERT_TRUE(lead.is_midi());
    ASSERT_EQ(lead.notes->get().size(), 2u);
    EXPECT_EQ(lead.notes->get()[1].start, 24000u) << "beat 1 at 120 bpm is half a second";
    EXPECT_EQ(lead.notes->get()[1].length, 12000u);
    // The clip ends with its last note: beat 1.5 is 0.75 s, or 36000 samples, and not the end of a
    // bar.
    EXPECT_EQ(lead.length, 36000u);

    struct Case {
        json track;
        std::vector<std::string> names;
    };
    // `master` and no track at all both stand for the whole project; a name picks a single track.
    const Case cases[] = {
        { "master", { "Lead", "Pad" } },
        { nullptr, { "Lead", "Pad" } },
        { "Pad", { "Pad" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track.dump());
        json args{ { "path", (dir / "out.mid").string() } };
        // Null in the table means that the argument is left out, not that it is sent as null.
        if (!c.track.is_null())
            args["track"] = c.track;
        EXPECT_EQ(ok("export_midi_file", args), (json{ { "file", (dir / "out.mid").string() } }));
        std::ifstream in(dir / "out.mid", std::ios::binary);
        const std::vector<std::uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto back = midi::import_midi_file(read);
        ASSERT_TRUE(back) << back.error().message;
        ASSERT_EQ(back->size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ((*back)[i].name, c.names[i]);
            // A single name means that Pad was exported alone, which is the second of the tracks
            // written; otherwise the order is the same.
            const auto& original = written[c.names.size() == 1 ? 1 : i];
            ASSERT_EQ((*back)[i].notes.size(), original.notes.size());
            for (std::size_t n = 0; n < original.notes.size(); ++n) {
                // Beats at 120 bpm come back as seconds.
                EXPECT_EQ((*back)[i].notes[n].start, original.notes[n].start / 2.0);
                EXPECT_EQ((*back)[i].notes[n].length, original.notes[n].length / 2.0);
                EXPECT_EQ((*back)[i].notes[n].key, original.notes[n].key);
                EXPECT_EQ((*back)[i].notes[n].channel, original.notes[n].channel);
            }
            // The control change at beat 2 comes back at 1.0 s with its channel still in the
            // status byte. For Lead the list stays empty, so nothing of Pad may have slipped into
            // it.
            std::vector<midi::MidiFileControl> controls;
            if (c.names[i] == "Pad")
                controls.push_back({ 1.0, 0xB1, 7, 64 });
            EXPECT_EQ((*back)[i].controls, controls);
        }
    }
}

TEST_F(ToolsFixture, StripSilenceByModeAndHealWhatWasCut) {
    // Bursts of sound over [6000, 18000) and [30000, 42000) of one second.
    std::vector<float> samples(k_rate, 0.0f);
    // A square wave that turns over after every 50 samples. Its absolute value is 0.5 from the
    // first sample of a burst to the last, so the edges found can be compared exactly, with no
    // fade that would blur them.
    for (const auto& [from, to] : { std::pair{ 6000, 18000 }, std::pair{ 30000, 42000 } })
        for (int i = from; i < to; ++i)
            samples[static_cast<std::size_t>(i)] = (i / 50) % 2 == 0 ? 0.5f : -0.5f;
    const fs::path bursts = dir / "media" / "bursts.wav";
    ASSERT_TRUE(media::write_wav_f32(bursts, media::AudioData::create({ std::move(samples) }, k_rate)));
    // Builds the project anew with the same ids, source 1, Vox 2 and its clip 3, since a case cuts
    // the clip and the next one needs it whole.
    const auto project = [&] {
        Project p = Project::create("Song", k_rate);
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(bursts.string()), 1, k_rate, k_rate };
        const std::uint64_t track = p.add_track("Vox");
        p.track_mut(track)->clips.push_back(
            Clip{ .id = p.alloc_id(), .source = source, .name = "take", .start = 0, .offset = 0, .length = k_rate });
        (void)p.add_track("Empty");
        return p;
    };
    struct Case {
        const char* args;
        const char* expect;
        const char* label;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> clips; ///< start, length
    };
    // At 48 kHz the default pads are 240 samples before a burst and 1440 after it: [6000, 18000)
    // becomes [5760, 19440), which is 13680 long. A threshold of 0 dB lies above the bursts' 0.5,
    // so the whole clip counts as silence and goes, in one step.
    const Case cases[] = {
        { R"({"track": "Vox", "pad_before_ms": 0, "pad_after_ms": 0})", R"({"clips":2})", "Strip silence",
          { { 6000, 12000 }, { 30000, 12000 } } },
        // 5 ms before and 30 ms after each burst stay.
        { R"({"track": "Vox"})", R"({"clips":2})", "Strip silence", { { 5760, 13680 }, { 29760, 13680 } } },
        // Settings that are no numbers keep their defaults.
        { R"({"track": "Vox", "pad_before_ms": "0", "pad_after_ms": "0"})", R"({"clips":2})", "Strip silence",
          { { 5760, 13680 }, { 29760, 13680 } } },
        // Any mode but the two others, "Extract" in capitals included, strips.
        { R"({"track": "Vox", "pad_before_ms": 0, "pad_after_ms": 0, "mode": "Extract"})", R"({"clips":2})",
          "Strip silence", { { 6000, 12000 }, { 30000, 12000 } } },
        { R"({"track": "Vox", "pad_before_ms": 0, "pad_after_ms": 0, "mode": "extract"})", R"({"clips":3})",
          "Extract silence", { { 0, 6000 }, { 18000, 12000 }, { 42000, 6000 } } },
        { R"({"track": "Vox", "pad_before_ms": 0, "pad_after_ms": 0, "mode": "separate"})", R"({"clips":5})",
          "Separate at silences", { { 0, 6000 }, { 6000, 12000 }, { 18000, 12000 }, { 30000, 12000 }, { 42000, 6000 } } },
        { R"({"track": "Vox", "threshold_db": 0})", R"({"clips":0})", "Strip silence", {} },
        { R"({"track": "Empty"})", R"({"clips":0})", nullptr, {} },
        { R"({"track": "master"})", "error: the master has no clips", nullptr, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Document document = open(project());
        EXPECT_EQ(outcome_text(call(document, "strip_silence", json::parse(c.args))), c.expect);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> clips;
        // Sorted by start afterwards, so the test does not depend on the order in which the track
        // keeps its clips.
        for (const auto& clip : document.project().tracks[0]->clips)
            clips.emplace_back(clip.start, clip.length);
        std::sort(clips.begin(), clips.end());
        // No label stands for no step: the call had nothing to cut or was refused, and the clips
        // are not compared.
        if (c.label == nullptr) {
            EXPECT_TRUE(document.history.undo_stack.empty());
            continue;
        }
        EXPECT_EQ(clips, c.clips);
        ASSERT_EQ(document.history.undo_stack.size(), 1u);
        EXPECT_EQ(document.history.undo_stack.back().label, c.label);
    }

    Document document = open(project());
    ASSERT_FALSE(call(document, "strip_silence", json::parse(R"({"track": "Vox", "mode": "separate"})")).error);
    // With the default pads the cuts are at 5760, 19440, 29760 and 43440, which makes five clips
    // of the one.
    ASSERT_EQ(document.project().tracks[0]->clips.size(), 5u);
    // The span ends at 20000, so the cuts at 5760 and 19440 are joined and the two later ones
    // stay, which leaves three clips.
    EXPECT_EQ(outcome_text(call(document, "heal", json::parse(R"({"track": "Vox", "end": {"samples": 20000}})"))),
              R"({"joined":2})");
    EXPECT_EQ(document.project().tracks[0]->clips.size(), 3u);
    // Without a span the whole track is healed, and the two cuts that were left are joined.
    EXPECT_EQ(outcome_text(call(document, "heal", json::parse(R"({"track": "Vox"})"))), R"({"joined":2})");
    ASSERT_EQ(document.project().tracks[0]->clips.size(), 1u);
    // The one clip is as long as the take was before it was separated, so nothing was lost at the
    // cuts.
    EXPECT_EQ(document.project().tracks[0]->clips[0].length, k_rate);
    // The separation and the two heals. The third heal finds nothing to join, answers 0 and leaves
    // no step of its own.
    EXPECT_EQ(document.history.undo_stack.size(), 3u);
    EXPECT_EQ(document.history.undo_stack.back().label, "Heal");
    EXPECT_EQ(outcome_text(call(document, "heal", json::parse(R"({"track": "Vox"})"))), R"({"joined":0})");
    EXPECT_EQ(document.history.undo_stack.size(), 3u);
    // A clip as target is refused by name here, while set_track answers ok to one and changes
    // nothing.
    EXPECT_EQ(outcome_text(call(document, "heal", json::parse(R"({"track": {"clip": 3}})"))),
              "error: a track is needed here, not a clip");
}

} // namespace
} // namespace orvella::ui
