// The listening tools: offline renders of a target, their report rounded
// with notes in a fixed order, and two reports set side by side. The
// project never changes.
#include "support/document_fixture.hpp"

#include "control/listening.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/media/decode_file.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::Rig;

/** A loud, healthy stereo master that gets no note at all. */
dsp::AudioReport quiet_report() {
    // The figures do two jobs. Many carry more decimals than the answer shows, so rounding is
    // visible: -16.04 becomes -16.0 and 5.55 becomes 5.6. They also stay clear of every note's
    // limit, so a test that changes one field sees only the note for that field.
    dsp::AudioReport r;
    r.seconds = 12.345;
    r.integrated_lufs = -16.04f;
    r.short_term_max_lufs = -13.96f;
    r.range_lu = 5.55f;
    r.true_peak_dbtp = -1.5f;
    r.sample_peak_dbfs = -1.62f;
    r.rms_dbfs = -18.25f;
    r.crest_db = 12.0f;
    r.correlation = 0.456f;
    r.side_to_mid_db = -12.34f;
    r.left_minus_right_db = 0.25f;
    // The bands run from low to high: sub, bass, low mids, mids, high mids, presence, air. Index 0
    // is therefore the sub band, which the note tests change on its own.
    r.bands_db_of_total = { -15.0f, -4.04f, -6.0f, -5.0f, -11.0f, -14.0f, -18.0f };
    r.tilt_db_per_octave = -3.06f;
    r.onsets_per_second = 2.345f;
    r.tempo_bpm = 119.96;
    r.loudness_curve = { { 0.0, -20.04f }, { 3.0, -15.96f } };
    return r;
}

// The answer is compared as one string, so a change in key order, in grouping or in the number of
// decimals fails here even when the values are right. Decibels keep one decimal, while correlation
// and onsets keep two: 2.345 becomes 2.35.
TEST(ListeningReport, FiguresAreRoundedAndGroupedWithSortedKeys) {
    dsp::AudioReport r = quiet_report();
    r.resonances = { { 440.5f, 7.25f } }; // a tie in Hz: 441
    // The last argument is where the render began in the song. It is added to the times of the
    // loudness curve, so the points at 0 and 3 seconds read 30.0s and 33.0s.
    const json answer = analyze_audio_tool(r, "Bass", false, 30.0);
    const std::string expected =
        R"({"dynamics":{"short_term_lufs":"30.0s -20.0, 33.0s -16.0"},"from":30.0,)"
        R"("loudness":{"clipped_samples":0,"crest_db":12.0,"integrated_lufs":-16.0,"range_lu":5.6,)"
        R"("rms_dbfs":-18.3,"sample_peak_dbfs":-1.6,"short_term_max_lufs":-14.0,"true_peak_dbtp":-1.5},)"
        R"("notes":["resonance near 441 Hz, 7 dB above its octave"],)"
        R"("rhythm":{"bpm":120.0,"onsets_per_second":2.35},"seconds":12.35,)"
        R"("spectrum":{"bands_db_of_total":{"air 6000-20000 Hz":-18.0,"bass 60-250 Hz":-4.0,)"
        R"("high mids 2000-4000 Hz":-11.0,"low mids 250-500 Hz":-6.0,"mids 500-2000 Hz":-5.0,)"
        R"("presence 4000-6000 Hz":-14.0,"sub 20-60 Hz":-15.0},)"
        R"("resonances":[{"db_above_octave":7.3,"hz":441}],"tilt_db_per_octave":-3.1},)"
        R"("stereo":{"correlation":0.46,"left_minus_right_db":0.3,"side_to_mid_db":-12.3},"target":"Bass"})";
    EXPECT_EQ(answer.dump(), expected);
}

TEST(ListeningReport, NotesComeInOrder) {
    using Change = void (*)(dsp::AudioReport&);
    // Whether the target is the master is part of each case because the streaming note depends on
    // it: a track at -8.0 LUFS gets none, while a master at -11.9 does.
    struct Case {
        const char* what;
        bool master;
        Change change;
        std::vector<std::string> notes;
    };
    // Some notes are computed. A master at -11.9 LUFS is 2.1 dB over -14, written as "about 2 dB".
    // A sub band at -3 dB holds 10^(-0.3) of the energy, about 50%. Of the three resonances, 9.6
    // and 6.2 dB are named, rounded to 10 and 6, and the one at 5.0 dB is left out. At -35.01 dB
    // of side the signal is practically mono, at -35.0 it is not.
    const Case cases[] = {
        { "healthy", true, [](dsp::AudioReport&) {}, {} },
        { "clipped master", true,
          [](dsp::AudioReport& r) {
              // Two limits are passed at once, which fixes the order: the clipping note comes
              // before the true peak note.
              r.clipped_samples = 12;
              r.true_peak_dbtp = 0.84f;
          },
          { "12 samples at full scale: the signal clips",
            "true peak 0.8 dBTP, above -1 dBTP: may distort once encoded (MP3, AAC)" } },
        { "loud master", true, [](dsp::AudioReport& r) { r.integrated_lufs = -11.9f; },
          { "-11.9 LUFS integrated: streaming services normalising around -14 LUFS will turn it down by about 2 "
            "dB" } },
        { "loud track", false, [](dsp::AudioReport& r) { r.integrated_lufs = -8.0f; }, {} },
        { "master at the limit", true, [](dsp::AudioReport& r) { r.integrated_lufs = -12.0f; }, {} },
        { "limits are strict", true,
          [](dsp::AudioReport& r) {
              // Each of these five figures sits exactly on its limit and must give no note; a
              // comparison that included the limit would fail here. The values can be held exactly
              // as floats, so no rounding blurs the test.
              r.true_peak_dbtp = -1.0f;
              r.crest_db = 8.0f;
              r.left_minus_right_db = -1.5f;
              r.side_to_mid_db = -3.0f;
              r.bands_db_of_total[0] = -8.0f;
          },
          {} },
        { "squashed", true, [](dsp::AudioReport& r) { r.crest_db = 5.96f; },
          { "crest factor 6.0 dB: heavily compressed or limited" } },
        { "inverted", true,
          [](dsp::AudioReport& r) {
              r.correlation = -0.987f;
              // This is a second fault beside the negative correlation. Both are reported,
              // correlation first, because neither note stands in for the other.
              r.side_to_mid_db = 20.0f;
          },
          { "correlation -0.99: out-of-phase content, it will thin out in mono",
            "side 20.0 dB against mid: very wide, check mono compatibility" } },
        { "mono", true, [](dsp::AudioReport& r) { r.side_to_mid_db = -35.01f; }, { "practically mono" } },
        { "mono edge", true, [](dsp::AudioReport& r) { r.side_to_mid_db = -35.0f; }, {} },
        { "left louder", true, [](dsp::AudioReport& r) { r.left_minus_right_db = 3.0f; },
          { "3.0 dB louder on the left" } },
        { "right louder", false, [](dsp::AudioReport& r) { r.left_minus_right_db = -1.56f; },
          { "1.6 dB louder on the right" } },
        { "sub heavy", true, [](dsp::AudioReport& r) { r.bands_db_of_total[0] = -3.0f; },
          { "50% of the energy below 60 Hz" } },
        { "three resonances", true,
          [](dsp::AudioReport& r) { r.resonances = { { 250.0f, 9.6f }, { 3150.4f, 6.2f }, { 80.0f, 5.0f } }; },
          { "resonance near 250 Hz, 10 dB above its octave", "resonance near 3150 Hz, 6 dB above its octave" } },
        { "silent", true,
          [](dsp::AudioReport& r) {
              r = dsp::AudioReport{};
              // Clipped samples are set on a report that is otherwise silent, to show that the
              // silence note stands alone and keeps the clipping note out.
              r.clipped_samples = 3;
          },
          { "silent: nothing plays in this range" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new copy, so a change made for one row cannot reach the next.
        dsp::AudioReport r = quiet_report();
        c.change(r);
        const json answer = analyze_audio_tool(r, c.master ? "master" : "Vox", c.master, 0.0);
        // The whole list is compared, so an extra note fails as surely as a missing one. An empty
        // vector becomes an empty array, not null, which means the healthy case also requires the
        // key to be there.
        EXPECT_EQ(answer["notes"], json(c.notes));
    }
}

TEST(ListeningReport, SilenceReadsAsNullsAndFloors) {
    // A default report is what silence looks like. Figures that have no meaning without sound turn
    // into null, while levels keep a number, the floor of -200.
    const json answer = analyze_audio_tool(dsp::AudioReport{}, "master", true, 0.0);
    for (const char* group_key : { "loudness/integrated_lufs", "loudness/short_term_max_lufs", "loudness/range_lu",
                                   "stereo/correlation", "stereo/side_to_mid_db", "spectrum/tilt_db_per_octave",
                                   "rhythm/bpm" })
        EXPECT_TRUE(answer[json::json_pointer(std::string("/") + group_key)].is_null()) << group_key;
    EXPECT_EQ(answer["loudness"]["true_peak_dbtp"], -200.0);
    EXPECT_EQ(answer["loudness"]["crest_db"], 0.0);
    EXPECT_EQ(answer["from"], 0.0);
    EXPECT_EQ(answer["dynamics"]["short_term_lufs"], "");
}

TEST(ListeningReport, RoundingGoesHalfAwayFromZero) {
    struct Case {
        double value;
        double scale;
        json expected;
    };
    // The finite values are exact ties in binary, so the direction of rounding decides the result:
    // 0.25 times 10 is 2.5, which goes to 3 and back to 0.3, and -2.5 goes to -3. JSON has no way
    // to write NaN or infinity, so both become null.
    const Case cases[] = {
        { 0.25, 10.0, 0.3 },   { -0.25, 10.0, -0.3 }, { 0.125, 100.0, 0.13 }, { -2.5, 1.0, -3.0 },
        { NAN, 10.0, nullptr }, { INFINITY, 10.0, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rounded_json(c.value, c.scale), c.expected) << c.value;
}

dsp::AudioReport spectrum_report(std::vector<std::pair<float, float>> bands, float rms) {
    dsp::AudioReport r = quiet_report();
    r.third_octaves = std::move(bands);
    r.rms_dbfs = rms;
    return r;
}

TEST(Comparison, DifferencesAndCompetingRanges) {
    const dsp::AudioReport a = quiet_report();
    // A report set against itself must give 0.0 for every figure, and the text form also pins
    // which figures are compared.
    const json same = compare_reports(a, a, "Vox", "Vox");
    EXPECT_EQ(same["b_minus_a"].dump(),
              R"({"bands_db_of_total":{"air 6000-20000 Hz":0.0,"bass 60-250 Hz":0.0,"high mids 2000-4000 Hz":0.0,)"
              R"("low mids 250-500 Hz":0.0,"mids 500-2000 Hz":0.0,"presence 4000-6000 Hz":0.0,"sub 20-60 Hz":0.0},)"
              R"("crest_db":0.0,"integrated_lu":0.0,"range_lu":0.0,"true_peak_db":0.0})");

    // The silent report is b. Loudness and range have no value there, so their differences are
    // null, but the true peak has its floor: -200 minus -1.5 gives -198.5.
    const json silent = compare_reports(a, dsp::AudioReport{}, "Vox", "master");
    EXPECT_TRUE(silent["b_minus_a"]["integrated_lu"].is_null());
    EXPECT_TRUE(silent["b_minus_a"]["range_lu"].is_null());
    EXPECT_EQ(silent["b_minus_a"]["true_peak_db"], -198.5);
    EXPECT_EQ(silent["a"], "Vox");
    EXPECT_EQ(silent["b"], "master");

    // 250 and 315 Hz compete and merge; 400 Hz is too far apart; 500 Hz
    // starts a new range; 1000 Hz is under the threshold in a; the longer
    // list's extra band is ignored.
    const auto ra = spectrum_report(
        { { 200.0f, -30.0f }, { 250.0f, -5.0f }, { 315.0f, -6.0f }, { 400.0f, -5.0f }, { 500.0f, -8.0f },
          { 1000.0f, -17.1f } },
        -10.0f);
    // At 200 Hz only b is strong, -8 against -30 in a, so that band does not count as competing. A
    // range needs both sides to be loud there.
    const auto rb = spectrum_report(
        { { 200.0f, -8.0f }, { 250.0f, -7.0f }, { 315.0f, -1.0f }, { 400.0f, -11.5f }, { 500.0f, -6.0f },
          { 1000.0f, -8.0f }, { 1250.0f, -5.0f } },
        -12.0f);
    // Ranges are written as first and last band. 250 and 315 Hz are neighbours and join up; 500 Hz
    // stands alone and so appears as both ends of its range.
    EXPECT_EQ(compare_reports(ra, rb, "a", "b")["competing_hz"], json::parse("[[250, 315], [500, 500]]"));
    // A report without any bands gives an empty array, so a caller can go through the result
    // without checking for null.
    EXPECT_EQ(compare_reports(ra, dsp::AudioReport{}, "a", "b")["competing_hz"], json::array());
}

// Documents here play from real files in a temporary folder, because a render needs media that can
// be decoded.
struct ListeningFixture : ::testing::Test {
    Rig rig{};
    testing::TempDir dir{};
    // One second at the project's 48000 Hz, so 24000 samples in the tests below are half a second.
    static constexpr std::uint64_t k_len = 48000;

    Document open(Project p) {
        Document d = Document::create(std::move(p), dir / "song.kesto", AppFolders{}, false, rig.env());
        // Polling and loading take turns, since the document has to be polled before it can use
        // what was loaded. The poll after the loop takes up the results of the last round, so a
        // render that follows finds its media.
        for (int i = 0; i < 3; ++i) {
            d.poll();
            rig.load_all();
        }
        d.poll();
        return d;
    }

    /** "Tone" holds one clip of a sine; "Quiet" holds none. */
    Project tone_project(std::uint64_t& tone_track, std::uint64_t& tone_clip) {
        const fs::path file = test::write_tone(dir / "media" / "tone.wav", 2, 48000, k_len, 0.5f);
        Project p = Project::create("song", 48000);
        // The channel count, rate and length repeat those the file was written with. A test that
        // adds another source has to keep them in step in the same way.
        p.sources[1] = Source{ FilePath(file.string()), 2, 48000, k_len };
        // Source 1 is entered by hand, so the counter is moved past it. Without that, add_track or
        // alloc_id could hand out ids that collide with the hand-written ones.
        p.next_id = 10;
        tone_track = p.add_track("Tone");
        tone_clip = p.alloc_id();
        p.track_mut(tone_track)->clips.push_back(
            Clip{ .id = tone_clip, .source = 1, .name = "take", .start = 0, .offset = 0, .length = k_len });
        (void)p.add_track("Quiet");
        return p;
    }

    ToolResult<json> call(Document& d, std::string_view name, const json& args) {
        ToolContext context{ d, false };
        return dispatch_tool(context, name, args);
    }
};

TEST_F(ListeningFixture, RendersTargetsWithoutChangingTheProject) {
    std::uint64_t tone = 0, clip = 0;
    Document d = open(tone_project(tone, clip));
    const Project before = d.project();
    const auto steps = d.history.undo_stack.size();

    // Without a start or an end the render covers the song from 0 to the end of its last clip,
    // here k_len frames.
    const auto whole = render_for_listening(d, ChainOwner::master(), std::nullopt, std::nullopt);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->label, "master");
    EXPECT_EQ(whole->left.size(), k_len);
    EXPECT_EQ(whole->right.size(), k_len);
    EXPECT_EQ(whole->sample_rate, 48000u);
    EXPECT_EQ(whole->from_seconds, 0.0);

    // A clip as target is heard through its track, which is why the label is the track's name and
    // not "take". Starting at 24000 leaves the second half, and the render reports its start as
    // 0.5 seconds.
    const auto by_clip = render_for_listening(d, ChainOwner::clip(clip), 24000, std::nullopt);
    ASSERT_TRUE(by_clip) << by_clip.error();
    EXPECT_EQ(by_clip->label, "Tone");
    EXPECT_EQ(by_clip->left.size(), k_len - 24000);
    EXPECT_EQ(by_clip->from_seconds, 0.5);

    // The end lies before the start. The length is held to one frame; taken as unsigned numbers,
    // 100 minus 500 would wrap round to an enormous count.
    const auto backwards = render_for_listening(d, ChainOwner::track(tone), 500, 100);
    ASSERT_TRUE(backwards);
    EXPECT_EQ(backwards->left.size(), 1u);

    EXPECT_EQ(render_for_listening(d, ChainOwner::track(999), 0, 10).error(), "no such track");
    EXPECT_EQ(render_for_listening(d, ChainOwner::clip(999), 0, 10).error(), "no such clip");
    // A range far beyond memory fails as a value, and the document lives on.
    const auto huge = render_for_listening(d, ChainOwner::master(), std::nullopt, std::uint64_t{ 1 } << 63);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), "not enough memory to render 9223372036854775808 frames");

    const auto measured = call(d, "analyze_audio", { { "track", "Tone" } });
    ASSERT_TRUE(measured) << measured.error();
    EXPECT_EQ((*measured)["target"], "Tone");
    EXPECT_EQ((*measured)["from"], 0.0);
    EXPECT_EQ((*measured)["seconds"], 1.0);

    // This comes after the failed calls as well as the good ones, so neither a refusal nor the
    // render that was too large may leave a trace.
    EXPECT_EQ(d.project(), before);
    EXPECT_EQ(d.history.undo_stack.size(), steps);
}

// The listening tools rendered, measured and drew on the interface thread:
// analyze_audio of a long master held the window for seconds. In the window
// each call now leaves its work running beside it and answers once the
// work is done, with the answer a call without a window gives.
TEST_F(ListeningFixture, InTheWindowTheListeningToolsAnswerFromBesideTheInterfaceThread) {
    std::uint64_t tone = 0, clip = 0;
    Project p = tone_project(tone, clip);
    // The markers are here for analyze_sections, which refuses a project that has none.
    p.markers = { { 90, 0, "Verse" }, { 91, 24000, "Chorus" } };
    Document d = open(std::move(p));
    // The reference has a rate of its own, 44100 against the project's 48000, so the two must not
    // be treated as one rate.
    const fs::path reference = test::write_tone(dir / "ref.wav", 2, 44100, 44100);
    struct Case {
        const char* tool;
        json args;
    };
    // All the rows but the last succeed. The last names a track that does not exist, to cover the
    // path where a call is refused while a window is open.
    const Case cases[] = {
        { "analyze_audio", json::object() },
        { "compare_audio", { { "a", "Tone" }, { "b", "master" } } },
        { "render_spectrum", { { "tracks", { "Tone", "master" } } } },
        { "render_spectrogram", { { "track", "Tone" } } },
        { "render_waveform", json::object() },
        { "analyze_sections", json::object() },
        { "detect_key", { { "track", "Tone" } } },
        { "compare_to_reference", { { "path", reference.string() } } },
        { "analyze_audio", { { "track", "nobody" } } },
    };
    const Project before = d.project();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args.dump());
        // The call without a window runs first and supplies the expected answer, so no figures
        // have to be written out for each tool.
        const auto headless = call(d, c.tool, c.args);
        ToolContext window{ d, true };
        ToolStart started = start_tool_call(window, c.tool, c.args);
        const bool refused = !headless;
        if (refused) {
            // Refused before anything renders: at once.
            ASSERT_TRUE(std::holds_alternative<ToolResult<json>>(started));
            EXPECT_EQ(std::get<ToolResult<json>>(started).error(), headless.error());
            // A refused call has nothing pending, so there is no work to wait for.
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<PendingTool>(started))
            << "the render runs beside the window";
        // The result has layers: the optional is empty if the work never finished, and the tool
        // result inside it may hold an error. Both are checked before the JSON is compared, which
        // is why it takes two stars to reach it.
        const auto answer = test::answer_when_done(std::get<PendingTool>(started), d);
        ASSERT_TRUE(answer.has_value()) << "answered once the work ended";
        ASSERT_TRUE(*answer) << answer->error();
        EXPECT_EQ(**answer, *headless);
    }
    EXPECT_EQ(d.project(), before);
}

TEST_F(ListeningFixture, EmptyProjectRendersOneSilentSample) {
    Document d = open(Project::create("empty", 48000));
    const auto render = render_for_listening(d, ChainOwner::master(), std::nullopt, std::nullopt);
    ASSERT_TRUE(render) << render.error();
    // A length of zero is raised to one frame, so the measuring code gets a buffer that is not
    // empty and can report silence instead of failing.
    EXPECT_EQ(render->left.size(), 1u);
    const auto answer = call(d, "analyze_audio", json::object());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["notes"], json({ "silent: nothing plays in this range" }));
}

TEST_F(ListeningFixture, ToolsNameTheirTargetsAndSoloedTracks) {
    std::uint64_t tone = 0, clip = 0;
    Project p = tone_project(tone, clip);
    // Solo changes what the master lets through, so the listener has to be told that the figures
    // cover only part of the song.
    p.track_mut(tone)->solo = true;
    Document d = open(std::move(p));
    const auto steps = d.history.undo_stack.size();

    const auto master = call(d, "analyze_audio", { { "start", 0.5 } });
    ASSERT_TRUE(master) << master.error();
    EXPECT_EQ((*master)["from"], 0.5);
    // The solo note is looked for at the back, because it follows the notes about the sound
    // itself.
    EXPECT_EQ((*master)["notes"].back(), "only the soloed tracks are heard: Tone");

    const auto by_clip = call(d, "analyze_audio", json{ { "track", json{ { "clip", clip } } } });
    ASSERT_TRUE(by_clip) << by_clip.error();
    EXPECT_EQ((*by_clip)["target"], "Tone");
    // The target is now the track and not the master, so the solo note must be absent, although
    // the same track is still soloed.
    for (const auto& note : (*by_clip)["notes"])
        EXPECT_FALSE(note.get<std::string>().starts_with("only the soloed")) << note;

    const auto same = call(d, "compare_audio", { { "a", "Tone" }, { "b", "Tone" } });
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ((*same)["b_minus_a"]["crest_db"], 0.0);
    EXPECT_EQ((*same)["b_minus_a"]["integrated_lu"], 0.0);

    // "Quiet" has no clips, so its loudness is null. The difference is null too, and no band can
    // compete with silence.
    const auto silent = call(d, "compare_audio", { { "a", "Tone" }, { "b", "Quiet" } });
    ASSERT_TRUE(silent) << silent.error();
    EXPECT_TRUE((*silent)["b_minus_a"]["integrated_lu"].is_null());
    EXPECT_EQ((*silent)["competing_hz"], json::array());

    // Each side is left out in turn, because giving one track does not make the other optional.
    EXPECT_EQ(call(d, "compare_audio", { { "a", "Tone" } }).error(), "a track is needed");
    EXPECT_EQ(call(d, "compare_audio", { { "b", "Tone" } }).error(), "a track is needed");
    EXPECT_EQ(d.history.undo_stack.size(), steps);
}

TEST(Sections, RunFromMarkerToMarkerAndTheLastToTheEnd) {
    Project p = Project::create("song", 48000);
    const auto track = p.add_track("Keys");
    p.track_mut(track)->clips.push_back(Clip{ .id = p.alloc_id(), .name = "c", .start = 0, .length = 60 * 48000 });
    // The markers are stored out of order and two share the same place. Sections come back sorted
    // by position, and the pair at 30 seconds comes back as 6 and then 8.
    p.markers = { { 7, 90 * 48000, "Outro" }, { 5, 0, "Intro" }, { 6, 30 * 48000, "Verse" }, { 8, 30 * 48000, "Hook" } };
    const auto sections = sections_from_markers(p);
    ASSERT_EQ(sections.size(), 4u);
    struct Row {
        std::uint64_t marker;
        const char* name;
        std::uint64_t start, end;
    };
    // Each section ends where the next one starts, so "Verse" has no length because "Hook" begins
    // at the same sample. The song ends at 60 seconds, before "Outro" at 90, and the end is held
    // to the start so that no section runs backwards.
    const Row expected[] = { { 5, "Intro", 0, 30 * 48000 },
                             { 6, "Verse", 30 * 48000, 30 * 48000 },
                             { 8, "Hook", 30 * 48000, 90 * 48000 },
                             { 7, "Outro", 90 * 48000, 90 * 48000 } };
    for (std::size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sections[i].marker, expected[i].marker);
        EXPECT_EQ(sections[i].name, expected[i].name);
        EXPECT_EQ(sections[i].start, expected[i].start);
        EXPECT_EQ(sections[i].end, expected[i].end);
    }
    EXPECT_TRUE(sections_from_markers(Project::create("empty", 48000)).empty());
}

ListeningRender loud_then_silent(std::size_t half, std::uint32_t rate) {
    ListeningRender render;
    render.sample_rate = rate;
    // The buffer is filled with zeros for its full length first; the loop then writes the sine
    // over the first half and leaves the second half silent.
    render.left.assign(2 * half, 0.0f);
    for (std::size_t i = 0; i < half; ++i)
        render.left[i] = 0.5f * static_cast<float>(std::sin(0.07 * static_cast<double>(i)));
    // The right side is copied once the left is complete, which makes the signal the same on both
    // sides.
    render.right = render.left;
    return render;
}

TEST(Sections, RowsSliceTheOneRender) {
    // Sections that tile the render: the tone lies wholly in the first, not
    // one of its frames reaches the second.
    const auto render = loud_then_silent(48000, 48000);
    // The render begins at project sample 48000, so that is taken off each position: "A" covers
    // frames 0 to 48000, all tone, and "B" covers 48000 to 96000, all silence.
    const std::vector<Section> tiled = { { 1, "A", 48000, 96000 }, { 2, "B", 96000, 144000 } };
    const json rows = section_rows(tiled, render, 48000, 48000);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]["integrated_lufs"].is_null());
    EXPECT_EQ(rows[0]["start"], 1.0);
    EXPECT_EQ(rows[0]["section"], "A");
    // The peak must be exactly the floor. A slice that began even one frame early would bring some
    // of the tone in and could lift it.
    EXPECT_EQ(rows[1]["true_peak_dbtp"], -200.0);
    EXPECT_TRUE(rows[1]["integrated_lufs"].is_null());
    EXPECT_EQ(rows[1]["bands_db_of_total"]["low mids"], -200.0);

    // At twice the project's rate each project sample is two frames; a
    // section before the render, one past its end and one of no length get
    // empty slices.
    const auto fast = loud_then_silent(96000, 96000);
    // "A" is now frames 0 to 96000, its project length doubled. "early" starts before the render
    // does and gets an empty slice, even though its end at 60000 lies inside. "late" is past the
    // last project sample, 144000.
    const std::vector<Section> odd = {
        { 1, "A", 48000, 96000 }, { 2, "early", 0, 60000 }, { 3, "late", 200000, 200000 }, { 4, "none", 50000, 50000 }
    };
    const json odd_rows = section_rows(odd, fast, 48000, 48000);
    EXPECT_FALSE(odd_rows[0]["integrated_lufs"].is_null());
    // The sine advances by frame and not by time, so both renders hold the same waveform and the
    // peaks agree, though the second one plays at twice the rate.
    EXPECT_EQ(odd_rows[0]["true_peak_dbtp"], rows[0]["true_peak_dbtp"]);
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(odd_rows[i]["integrated_lufs"].is_null());
        EXPECT_TRUE(odd_rows[i]["short_term_max_lufs"].is_null());
        EXPECT_TRUE(odd_rows[i]["side_to_mid_db"].is_null());
        EXPECT_EQ(odd_rows[i]["crest_db"], 0.0);
    }
    // Section starts keep three decimals: 50000 / 48000 is 1.04166, which becomes 1.042. The row
    // is present even though its section has no length.
    EXPECT_EQ(odd_rows[3]["start"], 1.042);
}

TEST(KeyWords, ThresholdsAreStrict) {
    // A value on a limit falls to the weaker word: 0.08 is only "likely", and 0.03 is already
    // "uncertain".
    const std::pair<float, std::string_view> cases[] = {
        { 0.5f, "clear" },   { 0.081f, "clear" }, { 0.08f, "likely" },
        { 0.031f, "likely" }, { 0.03f, "uncertain (relative major and minor, or a modal song)" },
        { 0.0f, "uncertain (relative major and minor, or a modal song)" },
    };
    for (const auto& [confidence, word] : cases)
        EXPECT_EQ(key_confidence_word(confidence), word) << confidence;
}

TEST_F(ListeningFixture, SongToolsListenWithoutChangingTheProject) {
    // A C major triad on its own track.
    std::vector<float> triad(2 * k_len);
    for (std::size_t i = 0; i < triad.size(); ++i) {
        double sum = 0.0;
        // the root doubled an octave down, as a player would
        for (const double hz : { 130.81, 261.63, 329.63, 392.0 })
            sum += (hz < 200.0 ? 0.3 : 0.15) * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 48000.0);
        triad[i] = static_cast<float>(sum);
    }
    const fs::path file = dir / "triad.wav";
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create({ triad }, 48000)));
    std::uint64_t tone = 0, clip = 0;
    Project p = tone_project(tone, clip);
    // Source id 2 is free to use by hand because tone_project moved the id counter to 10.
    p.sources[2] = Source{ FilePath(file.string()), 1, 48000, 2 * k_len };
    const auto chords = p.add_track("Chords");
    p.track_mut(chords)->clips.push_back(
        Clip{ .id = p.alloc_id(), .source = 2, .name = "triad", .start = 0, .offset = 0, .length = 2 * k_len });
    Document d = open(std::move(p));
    const auto steps = d.history.undo_stack.size();

    // This has to run before the edit further down, which adds the markers.
    EXPECT_EQ(call(d, "analyze_sections", json::object()).error(),
              "no markers: add markers where the sections start, then try again");

    const auto key = call(d, "detect_key", { { "track", "Chords" } });
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ((*key)["key"], "C major");
    EXPECT_EQ((*key)["target"], "Chords");
    // The end is given as an object to count in samples, where a plain number would mean seconds.
    // The chord does sound in these 8191 samples, about 0.17 seconds, but that is too little for a
    // key.
    const auto short_key = call(d, "detect_key", json::parse(R"({"track": "Chords", "end": {"samples": 8191}})"));
    ASSERT_FALSE(short_key) << short_key->dump();
    EXPECT_EQ(short_key.error(), "nothing tonal in that range");
    // A silent track gives the same error as a range that is too short, so the tool never names a
    // key without something to base it on.
    const auto quiet_key = call(d, "detect_key", { { "track", "Quiet" } });
    ASSERT_FALSE(quiet_key) << quiet_key->dump();
    EXPECT_EQ(quiet_key.error(), "nothing tonal in that range");

    const fs::path reference = test::write_tone(dir / "ref.wav", 1, 44100, 44100);
    const auto compared = call(d, "compare_to_reference", { { "path", reference.string() } });
    ASSERT_TRUE(compared) << compared.error();
    // The reference is a and the project is b, and the difference is b minus a. Swapping them
    // would turn every sign round and make the note below false.
    EXPECT_EQ((*compared)["a"], "reference");
    EXPECT_EQ((*compared)["b"], "master");
    EXPECT_EQ((*compared)["note"], "b_minus_a: positive means the project has more of it than the reference");
    // A mono reference plays the same on both sides.
    EXPECT_EQ((*compared)["reference"]["clipped_samples"], 0);
    const auto decoded = media::decode_file(reference);
    ASSERT_TRUE(decoded);
    // The expected figures are built from the file itself: its single channel is used for both
    // left and right, at its own rate. The target name can be empty because only the loudness
    // group is compared.
    const auto mono = dsp::analyze_audio_report(decoded->channels[0].floats(), decoded->channels[0].floats(), 44100);
    EXPECT_EQ((*compared)["reference"], analyze_audio_tool(mono, "", true, 0.0)["loudness"]);

    const std::string missing = (dir / "gone.wav").string();
    // Both the file and the track are wrong here, and the error is about the file, so the
    // reference is read before the track is looked up.
    const auto unread = call(d, "compare_to_reference", { { "path", missing }, { "track", "nobody" } });
    ASSERT_FALSE(unread);
    EXPECT_TRUE(unread.error().starts_with("cannot read " + missing + ": ")) << unread.error();
    // A path that is no text is not given.
    EXPECT_EQ(call(d, "compare_to_reference", { { "path", 7 } }).error(), "`path` is needed");
    EXPECT_EQ(call(d, "compare_to_reference", json::object()).error(), "`path` is needed");

    // The markers go in through the history, which adds one undo step. "Tail" starts at 200000,
    // well past the end of the last clip at 96000.
    d.history.edit("Markers", std::nullopt, [](Project& q) {
        q.markers = { { 90, 0, "Verse" }, { 91, 24000, "Chorus" }, { 92, 200000, "Tail" } };
    });
    const auto after_markers = d.history.undo_stack.size();
    const auto sections = call(d, "analyze_sections", { { "track", "Tone" } });
    ASSERT_TRUE(sections) << sections.error();
    EXPECT_EQ((*sections)["target"], "Tone");
    ASSERT_EQ((*sections)["sections"].size(), 3u);
    EXPECT_EQ((*sections)["sections"][1]["start"], 0.5);
    // "Chorus" runs from 24000 to 200000, but the tone stops at 48000. Half a second of sound is
    // enough to give it a loudness, while "Tail" holds none and reads null.
    EXPECT_FALSE((*sections)["sections"][1]["integrated_lufs"].is_null());
    EXPECT_TRUE((*sections)["sections"][2]["integrated_lufs"].is_null());
    EXPECT_EQ(d.history.undo_stack.size(), after_markers);
    // The one step is the marker edit made by the test, so none of the listening calls before or
    // after it added any.
    EXPECT_EQ(after_markers, steps + 1);
}

} // namespace
} // namespace orvella::ui
