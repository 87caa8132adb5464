// The project tools of the assistant dispatcher: what each call answers, what
// it does to the project, and that a call which changes the project is one
// undo step and one that changes nothing leaves none.
#include "document_fixture.hpp"

#include "orvella/ui/control/project_tools.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

#include <filesystem>
#include <fstream>
#include <functional>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// Sample rate of the project and its audio. A time in seconds in the calls below becomes a
// position by this factor, so 1.5 is sample 72000.
constexpr std::uint32_t k_rate = 48000;

/** Ids of the project every case starts from. */
struct Ids {
    std::uint64_t gtr = 0;   ///< audio, one clip [48000, 96000)
    std::uint64_t bass = 0;  ///< audio, one clip [0, 96000)
    std::uint64_t empty = 0; ///< audio, no clips
    std::uint64_t gtr_clip = 0;
    std::uint64_t bass_clip = 0;
    std::uint64_t gtr_eq = 0; ///< an insert on gtr
};

// Holds either the answer of a call or its error; call() fills exactly one of the two.
struct Outcome {
    std::optional<json> answer{};
    std::optional<std::string> error{};
};

// A case runs through three steps: start() builds the project and notes its ids, open() wraps it
// in a document, and call() sends one tool call to the dispatcher and splits the result.
struct ToolsFixture : ::testing::Test {
    Rig rig{};
    testing::TempDir dir{};
    // Initialised after dir, which it uses; members are set up in the order of their declaration.
    // Its channel, rate and length arguments repeat those given to the source in start().
    fs::path tone = test::write_tone(dir / "media" / "tone.wav", 1, k_rate, 2 * k_rate);

    /** Source 1; tracks Gtr 2 (clip 3), Bass 4 (clip 5) and Empty 6; an EQ 7 on Gtr. */
    Project start(Ids& ids) const {
        Project p = Project::create("Song", k_rate);
        // Ids come from one counter, so the order of the calls in this function fixes them. The
        // seven objects take 1 to 7 and the next new one gets 8, which is the number the expected
        // answers contain; reordering or adding a step here changes them.
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(tone.string()), 1, k_rate, 2 * k_rate };
        // Takes the clip's id before the clip is added, so each clip is numbered right after its
        // track.
        const auto audio_clip = [&](std::uint64_t track, std::uint64_t start, std::uint64_t length) {
            Clip clip{ .id = p.alloc_id(), .source = source, .name = "take", .start = start, .offset = 0,
                       .length = length };
            p.track_mut(track)->clips.push_back(clip);
            return clip.id;
        };
        ids.gtr = p.add_track("Gtr");
        // Gtr sounds from second 1 to 2 and Bass from 0 to 2, so a cut at 1.5 seconds meets both
        // clips, and a range from 0.5 to 1.5 hits them differently.
        ids.gtr_clip = audio_clip(ids.gtr, k_rate, k_rate);
        ids.bass = p.add_track("Bass");
        ids.bass_clip = audio_clip(ids.bass, 0, 2 * k_rate);
        ids.empty = p.add_track("Empty");
        ids.gtr_eq = *p.add_insert(ChainOwner::track(ids.gtr), "eq", {});
        return p;
    }

    // The project is moved into the document; a caller that needs the starting state has to copy
    // it from there.
    Document open(Project p) { return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()); }

    // Replaces the poll step of the system environment, so that a tool that waits has its loading
    // done by the rig, in the test itself. The lambda holds a pointer to the fixture and must not
    // outlive it.
    ToolWaitEnv wait() {
        ToolWaitEnv env = ToolWaitEnv::system();
        env.poll = [this](Document& d) {
            // Loading comes first, then the document's poll, in each round of waiting.
            rig.load_all();
            d.poll();
        };
        return env;
    }

    // Builds a new context for each call, so nothing in the context carries over from one call to
    // the next.
    Outcome call(Document& document, std::string_view name, const json& args, bool in_window = false) {
        ToolContext context{ document, in_window, wait() };
        auto result = dispatch_tool(context, name, args);
        if (result)
            return { *result, std::nullopt };
        return { std::nullopt, result.error() };
    }
};

// One row per tool call, run on a newly built project. The arguments come from a function because
// the ids are known only after start() has run.
struct Case {
    const char* what;
    const char* tool;
    std::function<json(const Ids&)> args;
    /** The answer's JSON text, or the error text after "error: ". */
    std::string expect;
    // Size of the undo stack after the call. With 0 the test also requires the project to be
    // unchanged.
    std::size_t steps;
    std::function<void(const Project&, const Ids&)> check{};
    /** Changes the start project before the call (no undo step). */
    std::function<void(Project&, Ids&)> prepare{};
};

// Puts answer and error into one string so that a row needs a single expectation. The two cannot
// be confused: a text answer is dumped as JSON and keeps its quotes, as in "ok", while an error
// starts with the bare word.
std::string outcome_text(const Outcome& outcome) {
    if (outcome.error)
        return "error: " + *outcome.error;
    return outcome.answer->dump();
}

TEST_F(ToolsFixture, EachCallIsOneUndoStepOrNone) {
    const Case cases[] = {
        { "a MIDI kind makes an audio track", "add_track", [](const Ids&) { return json{ { "kind", "midi" } }; },
          R"({"id":8})", 1,
          [](const Project& p, const Ids&) {
              // The project has three tracks already, so the new one is numbered 4. No separate
              // track kind exists for the request: `midi` gives an ordinary audio track.
              EXPECT_EQ(p.tracks.back()->name, "Audio 4");
              EXPECT_EQ(p.tracks.back()->kind, TrackKind::Audio);
          } },
        { "a bus after three tracks is Bus 4", "add_track", [](const Ids&) { return json{ { "kind", "bus" } }; },
          R"({"id":8})", 1,
          [](const Project& p, const Ids&) {
              // The number counts tracks of every kind, not buses, which is why the first bus is
              // not Bus 1.
              EXPECT_EQ(p.tracks.back()->name, "Bus 4");
              EXPECT_EQ(p.tracks.back()->kind, TrackKind::Bus);
          } },
        { "a VCA sends nothing to the master and is grey", "add_track",
          [](const Ids&) { return json{ { "kind", "vca" } }; }, R"({"id":8})", 1,
          [](const Project& p, const Ids&) {
              const Track& t = *p.tracks.back();
              EXPECT_EQ(t.name, "VCA");
              EXPECT_EQ(t.kind, TrackKind::Vca);
              // The one track kind in these cases that is expected to come without a send to the
              // master.
              EXPECT_FALSE(t.master_send);
              EXPECT_EQ(t.color, (Color{ 150, 150, 150 }));
          } },
        { "an instrument carries the synth", "add_track",
          [](const Ids&) { return json{ { "kind", "instrument" }, { "name", "Keys" } }; }, R"({"id":8})", 1,
          [](const Project& p, const Ids&) {
              const Track& t = *p.tracks.back();
              EXPECT_EQ(t.name, "Keys");
              // Stops on a wrong count, as the first insert is read on the next line.
              ASSERT_EQ(t.inserts.size(), 1u);
              EXPECT_EQ(t.inserts[0].effect, "synth");
          } },
        { "muting the master changes nothing", "set_track",
          [](const Ids&) { return json{ { "track", "master" }, { "mute", true } }; }, R"("ok")", 0 },
        { "gain and pan are limited", "set_track",
          [](const Ids& i) { return json{ { "track", i.bass }, { "gain_db", 40 }, { "pan", -3 } }; }, R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              // Out-of-range values are limited, not refused: 40 dB becomes 12 and a pan of -3
              // becomes -1. The next case shows the lower end for the master, where -200 dB
              // becomes -144 and the name is ignored.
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
          [](const Ids&) { return json{ { "track", "gtr" }, { "mute", true }, { "solo", 1 }, { "name", "Lead" } }; },
          R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              EXPECT_TRUE(p.track(i.gtr)->mute);
              // The call passes solo as the number 1. That is not a boolean, so it is skipped
              // while the mute and the name of the same call take effect. The track is found as
              // "gtr" although it is called "Gtr".
              EXPECT_FALSE(p.track(i.gtr)->solo);
              EXPECT_EQ(p.track(i.gtr)->name, "Lead");
          } },
        { "the master cannot be deleted", "delete_track", [](const Ids&) { return json{ { "track", "master" } }; },
          "error: the master has no clips", 0 },
        { "a track is deleted", "delete_track", [](const Ids&) { return json{ { "track", "Bass" } }; }, R"("ok")",
          1, [](const Project& p, const Ids& i) { EXPECT_EQ(p.track(i.bass), nullptr); } },
        { "numerator 0 over 16 is 1/16", "set_tempo",
          [](const Ids&) { return json{ { "bpm", 90 }, { "numerator", 0 }, { "denominator", 16 } }; }, R"("ok")", 1,
          [](const Project& p, const Ids&) {
              const TimeSignature s = p.tempo.signature_at(0.0);
              // A numerator of 0 is raised to 1, whereas a tempo or denominator outside its
              // allowed values is an error, as the cases further down show.
              EXPECT_EQ(s.numerator, 1u);
              EXPECT_EQ(s.denominator, 16u);
              EXPECT_EQ(p.tempo.bpm_at(0.0), 90.0);
          } },
        { "a numerator above 32 is 32", "set_tempo",
          [](const Ids&) { return json{ { "bpm", 999 }, { "numerator", 40 } }; }, R"("ok")", 1,
          [](const Project& p, const Ids&) {
              // 40 is limited to 32, and the denominator missing from the call is read as 4. The
              // tempo of 999 is the upper bound and still accepted.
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
              ASSERT_EQ(p.track(i.gtr)->sends.size(), 1u);
              // The send stores the id of its target, though the call gave the name. The case
              // before names Gtr once by id and once by name, and is still recognised as a loop.
              EXPECT_EQ(p.track(i.gtr)->sends[0].target, i.empty);
          } },
        { "a send from the master", "add_send", [](const Ids&) { return json{ { "from", "master" }, { "to", "Gtr" } }; },
          "error: the master has no clips", 0 },
        { "an effect on a clip", "add_insert",
          [](const Ids& i) { return json{ { "track", { { "clip", i.gtr_clip } } }, { "effect", "eq" } }; },
          R"({"insert":8})", 1,
          [](const Project& p, const Ids& i) {
              // The effect lands in the clip's own chain, because the `track` argument held a
              // clip.
              ASSERT_EQ(p.clip(i.gtr_clip)->inserts.size(), 1u);
              EXPECT_EQ(p.clip(i.gtr_clip)->inserts[0].effect, "eq");
          } },
        { "an effect with parameters on the master", "add_insert",
          [](const Ids&) {
              return json{ { "track", "master" }, { "effect", "eq" }, { "params", { { "b1_gain", 3 }, { "x", "y" } } } };
          },
          R"({"insert":8})", 1,
          [](const Project& p, const Ids&) {
              ASSERT_EQ(p.master.inserts.size(), 1u);
              // Parameters that are not numbers are left out: "x" with the text "y" is gone, and
              // b1_gain arrives as the float 3.
              EXPECT_EQ(p.master.inserts[0].params, (std::map<std::string, float>{ { "b1_gain", 3.0f } }));
          } },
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
              return json{ { "track", "Gtr" }, { "insert", i.gtr_eq }, { "bypass", true }, { "params", { { "b2_gain", -2.5 } } } };
          },
          R"("ok")", 1,
          [](const Project& p, const Ids& i) {
              // Bypass and parameter come from one call and together make one undo step.
              const Insert* eq = p.insert(ChainOwner::track(i.gtr), i.gtr_eq);
              EXPECT_TRUE(eq->bypass);
              EXPECT_EQ(eq->params.at("b2_gain"), -2.5f);
          } },
        { "a named marker", "add_marker", [](const Ids&) { return json{ { "at", 1.5 }, { "name", "Chorus" } }; },
          R"("ok")", 1,
          [](const Project& p, const Ids&) {
              ASSERT_EQ(p.markers.size(), 1u);
              // 1.5 seconds at 48000 samples per second is 72000.
              EXPECT_EQ(p.markers[0].position, 72000u);
              EXPECT_EQ(p.markers[0].name, "Chorus");
          } },
        { "a marker in samples, named by the project", "add_marker",
          [](const Ids&) { return json{ { "at", { { "samples", 7 } } } }; }, R"("ok")", 1,
          [](const Project& p, const Ids&) {
              ASSERT_EQ(p.markers.size(), 1u);
              // A position given as samples is used as it is, without the factor of the sample
              // rate.
              EXPECT_EQ(p.markers[0].position, 7u);
              EXPECT_EQ(p.markers[0].name, "Marker 1");
          } },
        { "a marker without a place", "add_marker", [](const Ids&) { return json{ { "at", -1 } }; },
          "error: `at` is needed", 0 },
        { "a split 10 samples after a start", "split",
          [](const Ids&) { return json{ { "at", { { "samples", 48010 } } }, { "track", "Gtr" } }; },
          R"({"new_clips":0})", 0 },
        { "a split of a track without clips", "split", [](const Ids&) { return json{ { "at", 1.5 }, { "track", "Empty" } }; },
          R"({"new_clips":0})", 0 },
        { "a split of every track", "split", [](const Ids&) { return json{ { "at", 1.5 } }; }, R"({"new_clips":2})", 1,
          [](const Project& p, const Ids& i) {
              // Sample 72000 lies inside the Gtr clip [48000, 96000) and the Bass clip [0, 96000),
              // so each is cut in two and two clips are new. A cut at 48010, only 10 samples into
              // the Gtr clip, makes no clip and no undo step.
              EXPECT_EQ(p.track(i.gtr)->clips.size(), 2u);
              EXPECT_EQ(p.track(i.bass)->clips.size(), 2u);
          } },
        { "a split of one track", "split", [](const Ids&) { return json{ { "at", 1.5 }, { "track", "Bass" } }; },
          R"({"new_clips":1})", 1,
          [](const Project& p, const Ids& i) {
              // Gtr has a clip at the same place, which must stay whole because the call named
              // Bass.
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
              // The range is [24000, 72000), 48000 samples long. Bass keeps [0, 24000), and its
              // remainder from 72000 moves left by 48000 to start at 24000.
              const auto& bass = p.track(i.bass)->clips;
              ASSERT_EQ(bass.size(), 2u);
              EXPECT_EQ(bass[0].length, 24000u);
              EXPECT_EQ(bass[1].start, 24000u);
              // Gtr loses the first half of its clip. What is left starts at 72000, is 24000 long
              // and moves by the same 48000, so it stays in line with Bass.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ids ids;
        // A new project for every row, so the order of the cases does not matter and each may
        // count on 8 as the next id.
        Project project = start(ids);
        // Runs before the document exists, so its changes cannot show up on the undo stack that is
        // counted below.
        if (c.prepare)
            c.prepare(project, ids);
        Document document = open(std::move(project));
        // A copy by value, taken before the call, to compare with afterwards.
        const Project before = document.project();
        // As read from an assistant's text: whole numbers not below 0 are unsigned.
        const auto outcome = call(document, c.tool, json::parse(c.args(ids).dump()));
        EXPECT_EQ(outcome_text(outcome), c.expect);
        EXPECT_EQ(document.history.undo_stack.size(), c.steps);
        // Failed calls are held to this too. Deleting a range from Gtr and the missing track 99
        // must leave Gtr as it was, not half carry out the request.
        if (c.steps == 0) {
            EXPECT_TRUE(document.project() == before) << "a call that leaves no step changes nothing";
        }
        // Rows without a check leave the function empty, and calling an empty std::function
        // throws.
        if (c.check)
            c.check(document.project(), ids);
    }
}

} // namespace
} // namespace orvella::ui
