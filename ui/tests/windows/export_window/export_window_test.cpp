// The export window: its ready-made settings and texts, the body drawn in a
// headless frame and clicked, the frame's side with scripted save dialogs,
// and a real export of a tone written, read back and measured.

#include "windows/export_window/export_window.hpp"

#include "effect_windows/effect_names.hpp"
#include "support/app_rig.hpp"
#include "support/painted_text.hpp"

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/document/render_jobs.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;
using media::ExportFormat;
using test::painted_text;
using Kind = ExportNormalize::Kind;

// Lays a preset over default settings, so fields that a preset leaves alone keep their defaults.
// The indices used in the tests are 0 Streaming, 1 CD, 2 Mastering and 3 Stems.
ExportSettings preset(std::size_t index) {
    ExportSettings s;
    apply_export_preset(s, k_export_presets[index]);
    return s;
}

TEST(ExportPresets, MatchingFollowsTheFieldsThatCount) {
    struct Case {
        const char* name;
        ExportSettings settings;
        std::optional<std::size_t> match;
    };
    ExportSettings mastering_through = preset(2);
    // Differs from Mastering in three fields that don't count, and must still match index 2.
    mastering_through.without_master_fx = false;
    mastering_through.range = ExportRange::Loop;
    mastering_through.tail = 9.0f;
    ExportSettings quieter = preset(0);
    quieter.normalize.level = -16.0f;
    // Half a unit from Streaming's -14 LUFS: the level isn't rounded to the nearest preset before
    // it is compared.
    ExportSettings half_a_unit_quieter = preset(0);
    half_a_unit_quieter.normalize.level = -14.5f;
    ExportSettings no_tail = preset(1);
    // The tail of 9 above is ignored, but one that is not a number isn't: these settings are CD in
    // all other fields and still match nothing.
    no_tail.tail = std::numeric_limits<float>::quiet_NaN();
    ExportSettings cd_at_48k = preset(1);
    cd_at_48k.sample_rate = 48000;
    const Case cases[] = {
        { "Streaming", preset(0), 0 },
        { "CD", preset(1), 1 },
        { "Mastering", preset(2), 2 },
        { "Stems", preset(3), 3 },
        { "Mastering ignores the master effects, range and tail", mastering_through, 2 },
        { "-16 LUFS is nobody's", quieter, std::nullopt },
        { "-14.5 LUFS is not Streaming", half_a_unit_quieter, std::nullopt },
        { "a tail that is not a number", no_tail, std::nullopt },
        { "CD at another rate", cd_at_48k, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(matching_export_preset(c.settings), c.match) << c.name;

    // The counterpart of the matching: applying a preset leaves range and tail as the user had
    // them, so a Loop range and 7.5 s survive the change to Mastering.
    ExportSettings s;
    s.range = ExportRange::Loop;
    s.tail = 7.5f;
    apply_export_preset(s, k_export_presets[2]);
    EXPECT_TRUE(s.without_master_fx);
    EXPECT_EQ(s.range, ExportRange::Loop);
    EXPECT_EQ(s.tail, 7.5f);
}

// Two audio tracks with a clip of 60 seconds each, and a bus without clips. A rate of 0 is
// allowed: the clips are then 1 * 60 = 60 frames long.
Project song(std::uint32_t rate) {
    Project p = Project::create("Song", rate);
    p.sources[1] = Source{ FilePath("/missing.wav"), 1, 48000, 48000 * 60 };
    // Ids are handed out from 10 on, clear of the source id 1 chosen by hand above.
    p.next_id = 10;
    for (const TrackKind kind : { TrackKind::Audio, TrackKind::Audio, TrackKind::Bus }) {
        Track t;
        t.id = p.alloc_id();
        t.kind = kind;
        t.name = "t";
        if (kind == TrackKind::Audio)
            t.clips.push_back(Clip{ .id = p.alloc_id(), .source = 1, .name = "c", .start = 0, .offset = 0,
                                    .length = std::uint64_t{ rate == 0 ? 1 : rate } * 60 });
        p.tracks.emplace_back(std::move(t));
    }
    return p;
}

TEST(ExportTexts, RatesDurationsAndTheSummary) {
    // The flag decides about a rate like 22050: with true it reads "Custom", with false it is
    // spelled out. 44100 and 48000 keep their own text even with true.
    EXPECT_EQ(export_rate_text(22050u, true), "Custom");
    EXPECT_EQ(export_rate_text(22050u, false), "22.05 kHz");
    EXPECT_EQ(export_rate_text(44100u, true), "44.1 kHz");
    EXPECT_EQ(export_rate_text(48000u, true), "48 kHz");
    EXPECT_EQ(export_rate_text(std::nullopt, true), "Stream rate");

    ExportSettings s;
    s.stems = true;
    const Project p = song(48000);
    // The 60 seconds of the clips and the default tail make 1:02. The three files are the mix and
    // a stem for each of the two audio tracks; the bus adds none.
    EXPECT_EQ(export_summary(p, s), "WAV 24-bit · Stream rate · 1:02 · 3 files");
    s.mix = false;
    s.sample_rate = 22050u;
    EXPECT_EQ(export_summary(p, s), "WAV 24-bit · 22.05 kHz · 1:02 · 2 files");
    s.mix = true;
    s.stems = false;
    EXPECT_EQ(export_summary(p, s), "WAV 24-bit · 22.05 kHz · 1:02 · 1 file");
    s.mix = false;
    EXPECT_EQ(export_summary(p, s), "WAV 24-bit · 22.05 kHz · 1:02 · 0 files") << "English counts none in the plural";
    s.stems = true;

    // A rate of 0 divides by 1: 60 frames are a minute.
    EXPECT_EQ(export_duration_text(song(0), s), "1:02");
    Project looped = song(48000);
    s.range = ExportRange::Loop;
    s.tail = 0.5f;
    // The length must come out as 0 here. A plain unsigned 48000 - 96000 would wrap round to an
    // enormous duration.
    looped.loop_range = SampleRange{ 96000, 48000 }; // end before start
    EXPECT_EQ(export_duration_text(looped, s), "0:00");
    // From second 1 to second 12 is 11 seconds, which reads 0:11 whether or not the half second of
    // tail is counted.
    looped.loop_range = SampleRange{ 48000, 48000 * 12 };
    EXPECT_EQ(export_duration_text(looped, s), "0:11");
    s.range = ExportRange::Project;
    // 60 seconds and a tail of 0.5 make 60.5, shown as 1:00: the part of a second is dropped, not
    // rounded up.
    EXPECT_EQ(export_duration_text(looped, s), "1:00");
}

TEST(ExportTexts, MP3AndOpusNamesStayEnglishInFrench) {
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // The language is set for the whole process, not for one Ui, so this guard is held until the
    // test's scope ends, also when an ASSERT leaves it early.
    editors::testing::EnglishAfter english;
    const SaveDialogRequest mp3 = export_save_request("Song", "Exporter", ExportFormat::Mp3);
    EXPECT_EQ(mp3.filter_label, "MP3 320 kbps");
    EXPECT_EQ(mp3.extension, "mp3");
    EXPECT_EQ(export_format_text(ExportFormat::Opus), "Opus 192 kbps");
    EXPECT_EQ(export_save_request("Song", "x", ExportFormat::Flac24).extension, "flac");
    // Compared with the translation table instead of a fixed French text: this name has to go
    // through tr, while the MP3 and Opus names above stay as they are.
    EXPECT_EQ(export_format_text(ExportFormat::Wav16), std::string(editors::tr("WAV 16-bit")));
}

TEST(ExportQueueCard, ColoursComeFromThePalette) {
    const CardLook dark = export_queue_card_look(editors::dark_palette());
    EXPECT_EQ(dark.fill, Rgba::rgb(15, 17, 20));
    EXPECT_EQ(dark.edge, Rgba::rgb(14, 15, 18));
    EXPECT_EQ(dark.radius, 6.0f);
    const CardLook light = export_queue_card_look(editors::light_palette());
    EXPECT_EQ(light.fill, Rgba::rgb(255, 255, 255));
    EXPECT_EQ(light.edge, Rgba::rgb(183, 186, 190));
    EXPECT_EQ(light.radius, 7.0f);
}

/** A document over a project, and the window drawn in a headless frame. */
struct WindowFixture : ::testing::Test {
    test::Rig rig{};
    orvella::testing::TempDir dir{};
    // Built from rig.env(), so rig has to be declared ahead of it.
    Document doc = Document::create(song(48000), std::nullopt, AppFolders{}, false, rig.env());
    Harness h{ Vec2{ 900, 1000 } };
    ExportSettings settings{};
    std::optional<std::string> error{};
    std::vector<std::pair<std::string, std::size_t>> queue{};
    std::optional<std::pair<float, std::string>> progress{};
    ExportWindowRequests requests{};

    WindowFixture() { h.ui().set_visuals(editors::apply_visuals(editors::dark_palette())); }

    Harness::Body body() {
        return [this](editors::Ui& ui) {
            // The inputs are put together anew in each frame, so an error, a queue or a progress
            // that a test assigns shows at the next draw without further steps.
            const ExportWindowInputs in{ doc, settings, queue, requests, error, progress };
            export_window_ui(ui, in, DialogPart::Content);
            export_window_ui(ui, in, DialogPart::Footer);
        };
    }
    // Two runs of the body: a plain frame first, then the recorded one, so the shapes come from a
    // window that has already been laid out once.
    PaintRecording draw() {
        h.frame(body());
        return h.record(body());
    }
    /** Clicks the painted text and runs the frames it takes. */
    void click(std::string_view text) {
        const PaintRecording rec = draw();
        const Shape* shape = painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;
        // Cleared after the drawing and before the click, so a flag read afterwards comes from
        // this click and not from an earlier one.
        requests = {};
        h.click(shape->rect.center());
        h.frames_until_idle(body());
    }
};

TEST_F(WindowFixture, ReadyMadeSettingsAndTheMasterEffects) {
    // A reference into the document, so the inserts and fx_off set through it reach the window at
    // the next draw.
    Project& p = doc.history.project;
    auto insert = [&](std::string effect, bool bypass, bool monitor) {
        Insert i;
        i.id = p.alloc_id();
        i.effect = std::move(effect);
        i.bypass = bypass;
        i.monitor = monitor;
        return i;
    };
    // Two of the five may be named: the compressor and the last limiter. The "channel" insert, the
    // bypassed eq and the limiter marked as monitor have to be left out.
    p.master.inserts = { insert("compressor", false, false), insert("channel", false, false),
                         insert("eq", true, false), insert("limiter", false, true), insert("limiter", false, false) };
    const std::string names = effect_display_name(doc, "compressor") + ", " + effect_display_name(doc, "limiter");
    EXPECT_EQ(master_effect_names(doc), names);

    click("Mastering");
    EXPECT_TRUE(settings.without_master_fx);
    EXPECT_EQ(matching_export_preset(settings), std::size_t{ 2 });
    PaintRecording rec = draw();
    EXPECT_NE(painted_text(rec, "Left out of the files: " + names), nullptr);

    settings.without_master_fx = false; // the checkbox unticked
    rec = draw();
    const Shape* through = painted_text(rec, "The files go through the master's effects: " + names);
    ASSERT_NE(through, nullptr);
    EXPECT_EQ(through->fill, Rgba::rgb(230, 170, 40)) << "a warning while Mastering is chosen";
    // Unticking the box doesn't leave the preset, as without_master_fx is not compared. That is
    // why the window can warn while Mastering still counts as chosen.
    EXPECT_EQ(matching_export_preset(settings), std::size_t{ 2 });

    // With the master's effects off the row goes.
    p.master.fx_off = true;
    EXPECT_EQ(painted_text(draw(), "The files go through the master's effects: " + names), nullptr);
}

TEST_F(WindowFixture, LevelModesSetTheirOwnTargets) {
    // Starts at -3, a level neither mode brings along, so the -14 and the -1 below must have been
    // set by the clicks.
    settings.normalize = { Kind::Peak, -3.0f };
    click("Loudness");
    EXPECT_EQ(settings.normalize, (ExportNormalize{ Kind::Loudness, -14.0f }));
    click("-16");
    EXPECT_EQ(settings.normalize.level, -16.0f);
    // With -16 the settings match no preset any more, and the window says so.
    EXPECT_NE(painted_text(draw(), "Your own settings"), nullptr);
    click("Peak");
    // Peak brings its own -1 back: neither the -16 of the loudness mode nor the -3 from the start
    // is carried over.
    EXPECT_EQ(settings.normalize, (ExportNormalize{ Kind::Peak, -1.0f }));
    click("Off");
    EXPECT_EQ(settings.normalize.kind, Kind::Off);
}

TEST_F(WindowFixture, NothingChosenAndNoLoopRange) {
    EXPECT_NE(painted_text(draw(), "Set a loop range first to export only a part."), nullptr);
    // The text is painted even while the choice is disabled, so the click lands on it and has to
    // do nothing.
    click("Loop range");
    EXPECT_EQ(settings.range, ExportRange::Project) << "disabled without a loop";
    doc.history.project.loop_range = SampleRange{ 0, 48000 };
    EXPECT_EQ(painted_text(draw(), "Set a loop range first to export only a part."), nullptr);
    click("Loop range");
    EXPECT_EQ(settings.range, ExportRange::Loop);

    click("Export…");
    EXPECT_TRUE(requests.export_requested);
    settings.mix = settings.stems = false;
    const PaintRecording rec = draw();
    const Shape* warning = painted_text(rec, "Choose the mix, the stems or both.");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->fill, Rgba::rgb(230, 170, 40));
    // click() fails if the text isn't painted, so this also proves that the button stays in view
    // and merely stops asking for an export.
    click("Export…");
    EXPECT_FALSE(requests.export_requested);
    click("Add to queue…");
    EXPECT_FALSE(requests.queue_requested);
}

TEST_F(WindowFixture, QueueRowsErrorsAndTheRunningJob) {
    // One entry with a single file and one with three, to check that the count appears as "3
    // files" and that "1 files" is never written.
    queue = { { "Song.wav", 1 }, { "Song stems.wav", 3 } };
    error = "the render queue is empty";
    PaintRecording rec = draw();
    const Shape* red = painted_text(rec, "the render queue is empty");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->fill, Rgba::rgb(220, 70, 60));
    EXPECT_NE(painted_text(rec, "3 files"), nullptr);
    EXPECT_EQ(painted_text(rec, "1 files"), nullptr);
    // The number on the button counts the entries of the queue, 2, and not their 4 files.
    click("Render queue (2)");
    EXPECT_TRUE(requests.run_queue_requested);
    click("Remove");
    EXPECT_EQ(requests.remove_index, std::size_t{ 0 });
    // Each line's own button names its line.
    std::vector<const Shape*> removes;
    // Kept in a named recording because removes holds pointers to its shapes; they would dangle if
    // the loop ran over a temporary.
    const PaintRecording lines = draw();
    for (const Shape& s : lines)
        if (s.kind == Shape::Kind::Text && s.text == "Remove")
            removes.push_back(&s);
    ASSERT_EQ(removes.size(), 2u);
    requests = {};
    h.click(removes[1]->rect.center());
    h.frames_until_idle(body());
    EXPECT_EQ(requests.remove_index, std::size_t{ 1 });
    requests = {};
    h.frames_until_idle(body());
    EXPECT_EQ(requests.remove_index, std::nullopt) << "no click, nothing removed";

    // A fraction above 1 on purpose: the window has to draw the running job all the same, with
    // "Cancel" in place of the settings.
    progress = std::make_pair(1.7f, std::string("Rendering Song.wav"));
    rec = draw();
    EXPECT_NE(painted_text(rec, "Rendering Song.wav"), nullptr);
    EXPECT_EQ(painted_text(rec, "Export…"), nullptr);
    click("Cancel");
    EXPECT_TRUE(requests.cancel_requested);
}

TEST_F(WindowFixture, TheExportsRefusalsShowInTheInterfaceLanguage) {
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    editors::testing::EnglishAfter english;
    // The job's own words, which the assistants read in English.
    const std::pair<const char*, const char*> refusals[] = {
        { "an export is already running", "un export est d\u00E9j\u00E0 en cours" },
        { "there is nothing to export", "il n'y a rien \u00E0 exporter" },
        { "choose the mix, the stems or both", "choisissez le mix, les stems ou les deux" },
        { "the render queue is empty", "la file de rendu est vide" },
        { "disk full", "disk full" }, // no entry: shown as it came
    };
    for (const auto& [refusal, shown] : refusals) {
        SCOPED_TRACE(refusal);
        error = refusal;
        const PaintRecording rec = draw();
        const Shape* red = painted_text(rec, shown);
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(red->fill, Rgba::rgb(220, 70, 60));
    }
}

/** The frame's side over a real document, with scripted save dialogs. */
struct FrameFixture : WindowFixture {
    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    bool open = true;
    std::optional<std::string> message{};
    int saves = 0;
    // Tied to the members above it, so it has to be declared after them. It gets the bare pointer
    // of dialogs, which the shared_ptr keeps alive for as long as the fixture.
    ExportWindowOwner owner{ open, message, settings, dialogs.get(), [this] { ++saves; } };

    Harness::Body frame_body() {
        // Draws through export_window_frame, which carries out what was clicked. The body of
        // WindowFixture just notes it in requests.
        return [this](editors::Ui& ui) { export_window_frame(ui, doc, owner); };
    }
    PaintRecording frame() {
        h.frame(frame_body());
        return h.record(frame_body());
    }
    void click_in_frame(std::string_view text) {
        const PaintRecording rec = frame();
        const Shape* shape = painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;
        h.click(shape->rect.center());
        h.frames_until_idle(frame_body());
    }
    /** The header's close control of the card. */
    void close_window() {
        const PaintRecording rec = frame();
        const CardLook look = card_look(editors::ui_palette(h.ui()));
        const Shape* card = nullptr;
        // Finds the card by its fill and corner radius. Other shapes may share that look, so the
        // tallest one is taken.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.fill == look.fill && s.rounding == look.radius &&
                (card == nullptr || s.rect.height() > card->rect.height()))
                card = &s;
        ASSERT_NE(card, nullptr);
        // The close control is hit by its place in the header, 24 in from the card's right edge
        // and 27 below its top.
        h.click({ card->rect.max.x - 24, card->rect.min.y + 27 });
        h.frames_until_idle(frame_body());
    }
};

TEST_F(FrameFixture, SavesOnlyWhenASettingChanged) {
    frame();
    frame();
    EXPECT_EQ(saves, 0);
    click_in_frame("CD");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(settings.format, ExportFormat::Wav16);
    frame();
    EXPECT_EQ(saves, 1);
    // NaN is unequal even to itself, so a plain comparison of old and new settings would see a
    // change, and save, in each frame.
    settings.tail = std::numeric_limits<float>::quiet_NaN();
    frame();
    EXPECT_EQ(saves, 1) << "a tail that is not a number stays unchanged";
}

TEST_F(FrameFixture, DialogsStartAndQueueAndAGoodStartClearsTheError) {
    message = "an old error";
    settings.format = ExportFormat::Mp3;
    click_in_frame("Add to queue…");
    ASSERT_EQ(dialogs->launches.size(), 1u);
    EXPECT_EQ(dialogs->launches[0].key, "export-queue");
    EXPECT_EQ(dialogs->launches[0].filter_label, "MP3 320 kbps");
    EXPECT_EQ(dialogs->launches[0].extensions, std::vector<std::string>{ "mp3" });
    EXPECT_EQ(dialogs->launches[0].name, "Song");
    // The answer waits in the scripted dialogs until the window asks for it, so a frame has to run
    // before its effect can be checked.
    dialogs->answer("export-queue", dir.path() / "first.mp3");
    frame();
    EXPECT_FALSE(message) << "a good queueing clears the error";
    EXPECT_EQ(render_queue_labels(doc).size(), 1u);

    settings.format = ExportFormat::Wav24;
    click_in_frame("Export…");
    ASSERT_EQ(dialogs->launches.size(), 2u);
    EXPECT_EQ(dialogs->launches[1].key, "export");
    // The second launch has a key of its own, "export": this answer starts a job at once, where
    // the one for "export-queue" just added an entry.
    dialogs->answer("export", dir.path() / "now.wav");
    frame();
    EXPECT_FALSE(message);
    EXPECT_TRUE(doc.export_job);
    // While it runs the window shows its progress in place of the settings.
    EXPECT_EQ(painted_text(frame(), "Export…"), nullptr);
    EXPECT_NE(painted_text(frame(), "Cancel"), nullptr);
}

TEST_F(FrameFixture, RemovesBeforeItRunsTheQueue) {
    ASSERT_TRUE(add_to_render_queue(doc, settings, dir.path() / "one.wav"));
    ExportSettings stems = settings;
    stems.mix = false;
    stems.stems = true;
    ASSERT_TRUE(add_to_render_queue(doc, stems, dir.path() / "two.wav"));
    // Both requests in one go. The index refers to the queue as it was shown, so the removal must
    // come first: entry 0, the mix, goes and the stems entry is what runs.
    ExportWindowRequests both;
    both.remove_index = 0;
    both.run_queue_requested = true;
    message = "old";
    carry_out_queue_requests(doc, owner, both);
    EXPECT_FALSE(message);
    ASSERT_TRUE(doc.export_job);
    EXPECT_EQ(doc.export_job->total, 2u) << "the stems entry: two audio tracks";
    EXPECT_TRUE(render_queue_labels(doc).empty());
    ExportWindowRequests again;
    // The queue is empty by now and a job is running, so this request must be refused, and the
    // refusal has to end up in message.
    again.run_queue_requested = true;
    carry_out_queue_requests(doc, owner, again);
    EXPECT_TRUE(message);
}

TEST_F(FrameFixture, ATrackExportShowsTheWindowAndClosingCancelsIt) {
    open = false;
    // The window shows for either of two reasons: it was opened, or a job is running. With open
    // false and no job, nothing is painted.
    EXPECT_FALSE(export_window_shown(open, doc));
    EXPECT_EQ(painted_text(frame(), "Rendering"), nullptr);
    ASSERT_TRUE(export_track(doc, doc.project().tracks[0]->id, settings, dir.path() / "track.wav"));
    EXPECT_TRUE(export_window_shown(open, doc));
    EXPECT_NE(painted_text(frame(), "Rendering"), nullptr);
    // open is false all along, so the job alone keeps the window up. Closing therefore has to
    // cancel the job, or the window would be back in the next frame.
    close_window();
    EXPECT_FALSE(doc.export_job);
    EXPECT_FALSE(open);
    ASSERT_FALSE(doc.notices.empty());
    EXPECT_EQ(doc.notices.back().text, "Export cancelled");
    EXPECT_FALSE(export_window_shown(open, doc));
}

// A consolidate an assistant started showed in a window titled "Export":
// shown for a job alone, the window is titled as that job. Opened, it is
// the Export window whatever runs.
TEST_F(FrameFixture, AJobShownAloneIsTitledAsItself) {
    open = false;
    const std::uint64_t track = doc.project().tracks[0]->id;
    // One second at the start of the first track, enough to have a job that isn't an export.
    ASSERT_TRUE(consolidate_clips(doc, { ConsolidateItem{ track, 0, 48000 } }));
    const PaintRecording alone = frame();
    EXPECT_NE(painted_text(alone, "Consolidate"), nullptr);
    EXPECT_EQ(painted_text(alone, "Export"), nullptr);
    open = true;
    const PaintRecording opened = frame();
    EXPECT_NE(painted_text(opened, "Export"), nullptr);
    EXPECT_EQ(painted_text(opened, "Consolidate"), nullptr);
}

/** The bits per sample of a WAV file's format chunk. */
int wav_bits(const fs::path& file) {
    // Expects the plain layout: 12 bytes of RIFF header, then the "fmt " chunk, with the bits per
    // sample at bytes 34 and 35, low byte first. 24 bits are stored as 24, 0, giving 24 | 0 << 8 =
    // 24. A missing file, or another chunk in that place, gives 0.
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 36> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (std::string(reinterpret_cast<const char*>(head.data()) + 12, 4) != "fmt ")
        return 0;
    return head[34] | (head[35] << 8);
}

TEST_F(FrameFixture, StreamingWritesATwentyFourBitFileAtMinusFourteen) {
    const fs::path tone = test::write_tone(dir.path() / "tone.wav", 1, 48000, 48000 * 4, 0.25f);
    Project p = Project::create("Tone", 48000);
    p.sources[1] = Source{ FilePath(tone.string()), 1, 48000, 48000 * 4 };
    p.next_id = 10;
    Track t;
    t.id = p.alloc_id();
    t.name = "Tone";
    t.clips.push_back(Clip{ .id = p.alloc_id(), .source = 1, .name = "c", .start = 0, .offset = 0, .length = 48000 * 4 });
    p.tracks.emplace_back(std::move(t));
    // Assigned to the fixture's member rather than held in a local, because frame_body() draws
    // doc.
    doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    // Polling and loading take turns before the export, so the tone's source can be taken up by
    // the document first.
    for (int i = 0; i < 3; ++i) {
        doc.poll();
        rig.load_all();
    }
    // Without a tail the file ends with the tone. The preset still matches after this, since a
    // finite tail isn't compared.
    settings.tail = 0.0f;
    const Harness::Body body = frame_body();
    const auto click = [this](std::string_view text) { click_in_frame(text); };
    click("Streaming");
    ASSERT_EQ(matching_export_preset(settings), std::size_t{ 0 });
    click("Export…");
    const fs::path out = dir.path() / "mix.wav";
    dialogs->answer("export", out);
    // This frame takes the dialog's answer and starts the job; if it was refused, the check below
    // prints the window's message.
    h.frame(body);
    ASSERT_TRUE(doc.export_job) << message.value_or("");

    std::vector<float> fractions;
    // An upper bound, so a job that never ends fails the test after two minutes instead of hanging
    // the run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (doc.export_job && std::chrono::steady_clock::now() < limit) {
        // The job moves on and finishes through poll(), so the loop has to keep calling it. The
        // poll that ends the job may leave no progress to note, hence the test of the optional.
        doc.poll();
        if (const auto progress = export_progress_text(doc))
            fractions.push_back(progress->first);
        h.frame(body);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(doc.export_job) << "the job ends";
    // Without this check the loop over the fractions would pass on an empty list and prove
    // nothing.
    ASSERT_FALSE(fractions.empty());
    for (const float f : fractions) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_EQ(wav_bits(out), 24);
    auto decoded = media::decode_file(out);
    ASSERT_TRUE(decoded);
    dsp::LoudnessMeter meter(decoded->sample_rate);
    const auto& channels = decoded->channels;
    // The meter takes a left and a right sample; a mono file feeds its one channel to both.
    const auto right = channels.size() > 1 ? channels[1] : channels[0];
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        meter.push(channels[0][i], right[i]);
    // Measured on the decoded file, so it covers normalizing, writing and reading back together,
    // within half a unit of the target.
    EXPECT_NEAR(meter.integrated(), -14.0f, 0.5f);

    // A second export is cancelled from the window's footer.
    settings.tail = 20.0f;
    click("Export…");
    dialogs->answer("export", dir.path() / "long.wav");
    h.frame(body);
    ASSERT_TRUE(doc.export_job);
    doc.poll();
    click("Cancel");
    EXPECT_FALSE(doc.export_job);
    EXPECT_EQ(doc.notices.back().text, "Export cancelled");
}

} // namespace
} // namespace orvella::ui
