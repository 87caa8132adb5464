// Exports of a windowless document: the files a job writes, the job slot and
// the render queue, and the render thread, all with real renders of small
// projects (clips whose media are missing render as silence); every file of
// every job lined up with the timeline whatever latency its processors
// report.

#include "orvella/ui/document/export_job.hpp"

#include "support/document_fixture.hpp"
#include "support/real_engine_fixture.hpp"
#include "support/notice_texts.hpp"

#include "orvella/core/sync_calls.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/resample.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/ui/document/render_jobs.hpp"

#include <orvella/engine_testing/lv2_database.hpp>
#include <orvella/engine_testing/loudest.hpp>

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using media::ExportFormat;
using engine::testing::loudest;
using test::RealEngineFixture;
using test::Rig;
using test::settings;

Clip clip_at(Project& p, std::uint64_t start, std::uint64_t length) {
    return Clip{ .id = p.alloc_id(), .source = 1, .name = "c", .start = start, .offset = 0, .length = length };
}

Track audio_track(Project& p, std::string name, bool with_clip) {
    Track t;
    t.id = p.alloc_id();
    t.name = std::move(name);
    if (with_clip)
        t.clips.push_back(clip_at(p, 0, 4800));
    return t;
}

/** Tracks Guitar, Lead/Vox 2, a second Guitar, a bus with a clip, a VCA and
    an empty audio track; 4800 frames of song at 48 kHz. */
Project band() {
    Project p = Project::create("band", 48000);
    p.sources[1] = Source{ FilePath("/missing/take.wav"), 1, 48000, 48000 };
    p.next_id = 10;
    p.tracks.emplace_back(audio_track(p, "Guitar", true));
    p.tracks.emplace_back(audio_track(p, "Lead/Vox 2", true));
    p.tracks.emplace_back(audio_track(p, "Guitar", true));
    Track bus = audio_track(p, "Bus", true);
    bus.kind = TrackKind::Bus;
    p.tracks.emplace_back(std::move(bus));
    Track vca = audio_track(p, "VCA", false);
    vca.kind = TrackKind::Vca;
    p.tracks.emplace_back(std::move(vca));
    p.tracks.emplace_back(audio_track(p, "Empty", false));
    return p;
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Names = std::set<std::string>;

struct ExportFixture : ::testing::Test {
    Rig rig{};
    testing::TempDir dir{};
    Document doc = Document::create(band(), std::nullopt, AppFolders{}, false, rig.env());

    bool run_job() { return rig.run_job(doc); }
};

TEST(ExportGain, NormalizeTargets) {
    using K = ExportNormalize::Kind;
    struct Case {
        ExportNormalize normalize;
        float peak;
        std::optional<double> loudness;
        float gain;
    } cases[] = {
        { { K::Off, -3.0f }, 0.5f, -20.0, 1.0f },
        { { K::Peak, 0.0f }, 0.0f, std::nullopt, 1.0f }, // silence stays silence
        { { K::Peak, 0.0f }, 0.5f, std::nullopt, 2.0f },
        { { K::Peak, -6.0f }, 1.0f, std::nullopt, 0.501187f },
        { { K::Loudness, -14.0f }, 0.5f, std::nullopt, 1.0f }, // nothing measured
        { { K::Loudness, -14.0f }, 0.5f, -20.0, 1.995262f },
        { { K::Loudness, -23.0f }, 0.5f, -13.0, 0.316228f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(normalize_gain(c.normalize, c.peak, c.loudness), c.gain, 1e-5f)
            << static_cast<int>(c.normalize.kind) << " " << c.normalize.level;
}

TEST(ExportNames, DitherAndSafeNames) {
    EXPECT_TRUE(format_takes_dither(ExportFormat::Wav16));
    EXPECT_TRUE(format_takes_dither(ExportFormat::Flac24));
    EXPECT_TRUE(format_takes_dither(ExportFormat::Mp3));
    EXPECT_FALSE(format_takes_dither(ExportFormat::Wav32Float));
    EXPECT_FALSE(format_takes_dither(ExportFormat::Opus));
    const std::pair<std::string, std::string> names[] = {
        { "Lead/Vox 2", "Lead_Vox 2" }, { "a\\b:c*d?", "a_b_c_d_" }, { "", "Track" }, { "  ", "Track" },
        { "..", "__" }, { "Bass DI", "Bass DI" }, { "Bass (consolidated)", "Bass _consolidated_" },
        { "  Chœur été 2 ", "Chœur été 2" }, { "Take 3 (Reverse)", "Take 3 _Reverse_" },
    };
    for (const auto& [name, safe] : names)
        EXPECT_EQ(safe_file_name(name), safe) << name;
}

TEST_F(ExportFixture, StemsAreNamedAfterTheirTracksAndRepeatsNumbered) {
    auto files = export_job_list(doc, settings(ExportFormat::Flac24, true, true), dir / "song.wav");
    ASSERT_TRUE(files) << files.error();
    std::vector<fs::path> paths;
    for (const auto& f : *files)
        paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<fs::path>{ dir / "song.flac", dir / "song - Guitar.flac",
                                             dir / "song - Lead_Vox 2.flac", dir / "song - Guitar 2.flac" }));
    // Each stem solos only its own track; the mix keeps the project's solos.
    EXPECT_TRUE(std::none_of((*files)[0].project.tracks.begin(), (*files)[0].project.tracks.end(),
                             [](const auto& t) { return t->solo; }));
    for (std::size_t i = 1; i < files->size(); ++i) {
        std::vector<bool> solos;
        for (const auto& t : (*files)[i].project.tracks)
            solos.push_back(t->solo);
        EXPECT_EQ(std::count(solos.begin(), solos.end(), true), 1);
    }
    EXPECT_EQ((*files)[0].end, 4800u);

    auto unnamed = export_job_list(doc, settings(ExportFormat::Wav16, false, true), fs::path());
    ASSERT_TRUE(unnamed);
    EXPECT_EQ((*unnamed)[0].path, fs::path("Mix - Guitar.wav"));
}

TEST_F(ExportFixture, RefusedExportsSayWhy) {
    EXPECT_EQ(export_job_list(doc, settings(ExportFormat::Wav24, false, false), dir / "a.wav").error(),
              "choose the mix, the stems or both");

    ExportSettings loop = settings(ExportFormat::Wav24, true, false);
    loop.range = ExportRange::Loop;
    // Loop without a loop range: the whole project.
    EXPECT_TRUE(export_job_list(doc, loop, dir / "a.wav"));
    doc.history.project.loop_range = std::pair<std::uint64_t, std::uint64_t>{ 100, 100 };
    EXPECT_EQ(export_job_list(doc, loop, dir / "a.wav").error(), "there is nothing to export");

    Document empty = Document::create(Project::create("e", 48000), std::nullopt, AppFolders{}, false, rig.env());
    EXPECT_EQ(export_job_list(empty, settings(ExportFormat::Wav24, true, true), dir / "a.wav").error(),
              "there is nothing to export");

    // Stems only, and no track that makes one.
    Project buses = band();
    buses.tracks.erase(buses.tracks.begin(), buses.tracks.begin() + 3);
    Document only_buses = Document::create(std::move(buses), std::nullopt, AppFolders{}, false, rig.env());
    EXPECT_EQ(export_job_list(only_buses, settings(ExportFormat::Wav24, false, true), dir / "a.wav").error(),
              "choose the mix, the stems or both");
}

// A stem of a 250-character track name failed "File name too long" after
// the mix and the other stems were written: every name is checked first,
// and the refusal names the file.
TEST_F(ExportFixture, AStemNameTooLongIsRefusedBeforeAnyFileIsWritten) {
    const std::string long_name(250, 'v');
    doc.history.edit("Rename", std::nullopt, [&](Project& p) { p.tracks[1].make_mut().name = long_name; });
    const auto started = start_export(doc, settings(ExportFormat::Wav16, true, true), dir / "song");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), (dir / ("song - " + long_name + ".wav")).string() + ": File name too long (os error 36)");
    EXPECT_FALSE(doc.export_job);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    const auto track = export_track(doc, doc.project().tracks[1]->id, settings(ExportFormat::Wav16, true, false),
                                    dir / long_name);
    ASSERT_FALSE(track);
    EXPECT_EQ(track.error(), (dir / (long_name + ".wav")).string() + ": File name too long (os error 36)");
}

TEST_F(ExportFixture, ExportedFilesDecodeWithRangeAndTailAtTheirRate) {
    struct Case {
        ExportFormat format;
        std::optional<std::uint32_t> rate;
        const char* name;
        std::uint32_t decoded_rate;
        std::uint64_t slack = 0; // frames an encoder may add (its delay, its last frame's padding)
    } cases[] = {
        { ExportFormat::Wav16, std::nullopt, "a.wav", 48000 },
        { ExportFormat::Wav24, 44100, "b.wav", 44100 },
        { ExportFormat::Wav32Float, 96000, "c.wav", 96000 },
        { ExportFormat::Flac24, 44100, "d.flac", 44100 },
        { ExportFormat::Opus, std::nullopt, "e.opus", 48000 },
        { ExportFormat::Mp3, 44100, "f.mp3", 44100, 3 * 1152 },
    };
    for (const auto& c : cases) {
        ExportSettings s = settings(c.format, true, false);
        s.sample_rate = c.rate;
        s.tail = 0.1f; // 4800 frames more at 48 kHz
        ASSERT_TRUE(start_export(doc, s, dir / c.name));
        ASSERT_TRUE(run_job());
        ASSERT_EQ(doc.notices.back().text, "Exported 1 file(s)") << c.name;
        auto decoded = media::decode_file(dir / c.name);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().text();
        EXPECT_EQ(decoded->sample_rate, c.decoded_rate) << c.name;
        const std::uint64_t expected = media::resampled_length(9600, 48000, c.rate.value_or(48000));
        EXPECT_GE(decoded->frames, expected) << c.name;
        EXPECT_LE(decoded->frames, expected + c.slack) << c.name;
    }
}

TEST_F(ExportFixture, SlotRefusesASecondJobWhileTheQueueStillTakesOne) {
    start_render_job(doc, {}); // a freeze, say, holds the slot
    EXPECT_EQ(start_export(doc, settings(ExportFormat::Wav16, true, false), dir / "x.wav").error(),
              "an export is already running");
    EXPECT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Wav16, true, false), dir / "x.wav"));
    EXPECT_EQ(start_render_queue(doc).error(), "an export is already running");
    ASSERT_TRUE(run_job());
    EXPECT_TRUE(doc.notices.empty()); // a quiet job with nothing done says nothing
}

TEST_F(ExportFixture, QueueRunsAsOneJobAndCopiesTheProjectWhenAdded) {
    EXPECT_EQ(start_render_queue(doc).error(), "the render queue is empty");
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Flac16, true, true), dir / "one.wav"));
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Opus, true, false), dir / "two.wav"));
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Wav16, false, true), dir / "three"));
    remove_from_render_queue(doc, 1);
    remove_from_render_queue(doc, 9);
    using Labels = std::vector<std::pair<std::string, std::size_t>>;
    EXPECT_EQ(render_queue_labels(doc),
              (Labels{ { "one.flac (FLAC 16-bit, stems)", 4 }, { "three.wav (WAV 16-bit, stems)", 3 } }));
    // Later edits do not reach the queued copies.
    doc.history.project.tracks.clear();
    ASSERT_TRUE(start_render_queue(doc));
    EXPECT_TRUE(doc.render_queue.entries.empty());
    ASSERT_TRUE(run_job());
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "Exported 7 file(s)" });
    EXPECT_TRUE(fs::exists(dir / "three - Guitar 2.wav"));
}

TEST_F(ExportFixture, AFailedFileIsReportedAndTheOthersStillWritten) {
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Wav24, true, false), dir / "a.wav"));
    const fs::path bad = dir / "no such folder" / "b.wav";
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Wav24, true, false), bad));
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Wav24, true, false), dir / "c.wav"));
    ASSERT_TRUE(start_render_queue(doc));
    ASSERT_TRUE(run_job());
    ASSERT_EQ(doc.notices.size(), 2u);
    EXPECT_TRUE(doc.notices[0].text.starts_with("Export failed: " + bad.string() + ": ")) << doc.notices[0].text;
    EXPECT_EQ(doc.notices[1].text, "Exported 2 file(s)");
    EXPECT_TRUE(fs::exists(dir / "c.wav"));
}

TEST_F(ExportFixture, CancelBetweenFilesDropsTheRest) {
    ASSERT_TRUE(start_export(doc, settings(ExportFormat::Wav16, true, true), dir / "s.wav"));
    const auto progress = export_progress_text(doc);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->first, 0.0f);
    EXPECT_EQ(progress->second, "Writing files");
    cancel_export(doc);
    EXPECT_FALSE(doc.export_job);
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "Export cancelled" });
    EXPECT_FALSE(fs::exists(dir / "s.wav"));
    cancel_export(doc); // nothing left to cancel
    EXPECT_EQ(doc.notices.size(), 1u);
}

TEST_F(ExportFixture, InFrenchTheNoticesProgressAndQueueLabelsAreTranslatedWhole) {
    editors::set_language(editors::InterfaceLanguage::French);
    editors::testing::EnglishAfter english;
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Flac16, true, true), dir / "one.wav"));
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Wav24, true, false), dir / "no such folder" / "b"));
    ASSERT_TRUE(add_to_render_queue(doc, settings(ExportFormat::Mp3, true, false), dir / "three"));
    using Labels = std::vector<std::pair<std::string, std::size_t>>;
    EXPECT_EQ(render_queue_labels(doc), (Labels{ { "one.flac (FLAC 16 bits, stems)", 4 },
                                                 { "b.wav (WAV 24 bits)", 1 },
                                                 { "three.mp3 (MP3 320 kbps)", 1 } }));
    // The queue's refusals stay English: the export window translates them
    // as it shows them, the assistants read them as they are.
    start_render_job(doc, {});
    EXPECT_EQ(start_render_queue(doc).error(), "an export is already running");
    ASSERT_TRUE(run_job());

    ASSERT_TRUE(start_render_queue(doc));
    EXPECT_EQ(export_progress_text(doc)->second, "\u00C9criture des fichiers");
    for (int i = 0; i < 100 && doc.export_job && !doc.export_job->running; ++i) {
        rig.load_all();
        doc.poll();
    }
    ASSERT_TRUE(doc.export_job && doc.export_job->running);
    EXPECT_EQ(export_progress_text(doc)->second, "Calcul de one.flac");
    ASSERT_TRUE(run_job());
    ASSERT_EQ(doc.notices.size(), 2u);
    const std::string failed = "\u00C9chec de l'export : " + (dir / "no such folder" / "b.wav").string() + ": ";
    EXPECT_TRUE(doc.notices[0].text.starts_with(failed)) << doc.notices[0].text;
    EXPECT_TRUE(doc.notices[0].failure());
    EXPECT_EQ(doc.notices[1].text, "5 fichier(s) export\u00E9(s)");
    EXPECT_FALSE(doc.notices[1].failure());

    doc.notices.clear();
    ASSERT_TRUE(start_export(doc, settings(ExportFormat::Wav16, true, false), dir / "c.wav"));
    cancel_export(doc);
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "Export annul\u00E9" });
}

TEST_F(ExportFixture, NothingStartsWhileMediaLoad) {
    const fs::path tone = test::write_tone(dir / "tone.wav", 1, 48000, 4800);
    doc.history.project.sources[1].path = FilePath(tone.string());
    doc.sync_media_pool();
    ASSERT_TRUE(doc.media_pool->any_loading());
    ASSERT_TRUE(start_export(doc, settings(ExportFormat::Wav16, true, false), dir / "m.wav"));
    for (int i = 0; i < 3; ++i)
        poll_export(doc);
    ASSERT_TRUE(doc.export_job);
    EXPECT_FALSE(doc.export_job->running);
    EXPECT_EQ(export_progress_text(doc)->second, "Writing files");
    rig.load_all();
    ASSERT_TRUE(run_job());
    EXPECT_EQ(doc.notices.back().text, "Exported 1 file(s)");
    // The loaded tone is what plays: the file is not silent.
    auto decoded = media::decode_file(dir / "m.wav");
    ASSERT_TRUE(decoded);
    EXPECT_GT(*std::max_element(decoded->channels[0].begin(), decoded->channels[0].end()), 0.05f);
}

TEST_F(ExportFixture, CancelWhileRenderingAndOneTrackExports) {
    ASSERT_TRUE(start_export(doc, settings(ExportFormat::Wav16, true, true), dir / "r.wav"));
    rig.load_all();
    doc.poll();
    ASSERT_TRUE(doc.export_job && doc.export_job->running);
    EXPECT_EQ(export_progress_text(doc)->second, "Rendering r.wav");
    EXPECT_LE(export_progress_text(doc)->first, 1.0f);
    const auto cell = doc.export_job->running->result;
    cancel_export(doc); // the thread is left to end by itself
    EXPECT_FALSE(doc.export_job);
    // It does end (and before the temporary folder goes).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cell->done.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(cell->done.load());
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "Export cancelled" });
    EXPECT_FALSE(fs::exists(dir / "r - Guitar.wav"));

    const std::uint64_t lead = doc.project().tracks[1]->id;
    ExportSettings s = settings(ExportFormat::Flac16, false, false);
    s.without_master_fx = true;
    ASSERT_TRUE(export_track(doc, lead, s, dir / "lead.wav"));
    EXPECT_EQ(export_track(doc, lead, s, dir / "lead.wav").error(), "an export is already running");
    const ExportFile& file = doc.export_job->pending.front();
    EXPECT_EQ(file.path, dir / "lead.flac");
    EXPECT_TRUE(file.project.master.fx_off);
    EXPECT_TRUE(file.project.tracks[1]->solo);
    EXPECT_FALSE(file.project.tracks[0]->solo);
    ASSERT_TRUE(run_job());
    EXPECT_EQ(doc.notices.back().text, "Exported 1 file(s)");
    EXPECT_TRUE(fs::exists(dir / "lead.flac"));
}

// A cancel that came once the export's file had taken its name said
// "Export cancelled" of a file that was there. Now the job is kept and
// ends as done; a cancel before then leaves an old file under the name as
// it was.
TEST_F(ExportFixture, ACancelAfterTheFileTookItsNameIsAnsweredAsDone) {
    const fs::path mix = dir / "mix.wav";
    for (const bool landed : { false, true }) {
        SCOPED_TRACE(landed);
        doc.notices.clear();
        std::ofstream(mix, std::ios::binary) << "the mix of yesterday";
        ASSERT_TRUE(start_export(doc, settings(ExportFormat::Wav16, true, false), mix));
        if (landed) {
            for (int i = 0; i < 1000 && doc.export_job && !doc.export_job->running; ++i) {
                rig.load_all();
                doc.poll();
            }
            ASSERT_TRUE(doc.export_job && doc.export_job->running);
            const auto cell = doc.export_job->running->result;
            // Not polled meanwhile: the ended render waits in the slot.
            while (!cell->done.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(cancel_export(doc), !landed);
        EXPECT_EQ(doc.export_job.has_value(), landed);
        if (landed) {
            ASSERT_TRUE(run_job());
        }
        wait_for_render_threads(std::chrono::seconds(60));
        EXPECT_EQ(notice_texts(doc.notices),
                  std::vector<std::string>{ landed ? "Exported 1 file(s)" : "Export cancelled" });
        EXPECT_EQ(file_text(mix) == "the mix of yesterday", !landed);
        EXPECT_EQ(testing::names_in(dir.path()), Names{ "mix.wav" });
    }
}

// A job of several files stopped partway kept the files that had already
// taken their names, one of them in place of a file that was there before.
// They now take their names together once the last is written: a stop at
// any file leaves the folder as it was.
TEST_F(ExportFixture, AJobOfSeveralFilesStoppedPartwayLeavesTheFolderAsItWas) {
    struct Case {
        const char* name;
        bool stopped;
        /** Renders taken in by a poll before the stop; past the count: all but the last. */
        std::size_t polled;
        /** Whether the render running at the stop has ended. */
        bool ended;
    };
    const std::size_t all_but_last = 99;
    const Case cases[] = {
        { "the first file written", true, 0, true },
        { "between files", true, 1, false },
        { "the last file written", true, all_but_last, true },
        { "not stopped", false, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.notices.clear();
        const fs::path folder = dir / c.name;
        fs::create_directories(folder);
        ASSERT_TRUE(start_export(doc, settings(ExportFormat::Wav16, true, true), folder / "s.wav"));
        ASSERT_GT(doc.export_job->pending.size(), 2u);
        Names names;
        for (const ExportFile& file : doc.export_job->pending)
            names.insert(file.path.filename().string());
        const fs::path before = doc.export_job->pending.front().path;
        std::ofstream(before, std::ios::binary) << "the file of yesterday";
        if (!c.stopped) {
            ASSERT_TRUE(run_job());
            EXPECT_EQ(notice_texts(doc.notices),
                      std::vector<std::string>{ "Exported " + std::to_string(names.size()) + " file(s)" });
            EXPECT_EQ(testing::names_in(folder), names);
            EXPECT_NE(file_text(before), "the file of yesterday") << "replaced once the job was written";
            continue;
        }
        for (int i = 0; i < 1000 && doc.export_job && !doc.export_job->running; ++i) {
            rig.load_all();
            doc.poll();
        }
        ASSERT_TRUE(doc.export_job && doc.export_job->running);
        const auto wait_for_render = [&] {
            const auto cell = doc.export_job->running->result;
            while (!cell->done.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const std::size_t polled = c.polled == all_but_last ? names.size() - 1 : c.polled;
        for (std::size_t i = 0; i < polled; ++i) {
            wait_for_render();
            doc.poll();
            ASSERT_TRUE(doc.export_job && doc.export_job->running);
        }
        if (c.ended)
            wait_for_render();
        EXPECT_TRUE(cancel_export(doc));
        wait_for_render_threads(std::chrono::seconds(60));
        EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "Export cancelled" });
        EXPECT_EQ(testing::names_in(folder), Names{ before.filename().string() }) << "nothing left beside it";
        EXPECT_TRUE(file_text(before) == "the file of yesterday") << "the file there before stays as it was";
    }
}

TEST_F(ExportFixture, ACrashedRenderIsReportedAndTheJobGoesOn) {
    auto after = export_job_list(doc, settings(ExportFormat::Wav16, true, false), dir / "after.wav");
    ASSERT_TRUE(after);
    ExportJob job;
    job.total = 2;
    RunningRender crashing;
    crashing.path = dir / "crash.wav";
    crashing.progress = std::make_shared<std::atomic<float>>(0.0f);
    crashing.cancel = std::make_shared<std::atomic<bool>>(false);
    crashing.result = std::make_shared<ExportResultCell>();
    crashing.thread = std::thread([cell = crashing.result] {
        run_export_body(*cell, []() -> ExportOutcome { throw std::runtime_error("out of luck"); });
    });
    job.running = std::move(crashing);
    job.pending.push_back(std::move(after->front()));
    doc.export_job = std::move(job);
    ASSERT_TRUE(run_job());
    EXPECT_EQ(notice_texts(doc.notices),
              (std::vector<std::string>{ "Export failed: the export thread crashed", "Exported 1 file(s)" }));
    EXPECT_TRUE(fs::exists(dir / "after.wav"));
}

TEST_F(ExportFixture, ARenderThatCannotBeMadeIsAFailedFile) {
    Project huge = band();
    // More frames than a buffer can hold at all: refused before any allocation.
    huge.loop_range = std::pair<std::uint64_t, std::uint64_t>{ 0, std::uint64_t{ 1 } << 62 };
    Document big = Document::create(std::move(huge), std::nullopt, AppFolders{}, false, rig.env());
    ExportSettings s = settings(ExportFormat::Wav16, true, false);
    s.range = ExportRange::Loop;
    ASSERT_TRUE(start_export(big, s, dir / "huge.wav"));
    for (int i = 0; i < 100 && big.export_job; ++i)
        big.poll();
    ASSERT_FALSE(big.export_job);
    ASSERT_EQ(big.notices.size(), 1u);
    EXPECT_TRUE(big.notices[0].text.starts_with("Export failed: not enough memory to render ")) << big.notices[0].text;
    EXPECT_FALSE(fs::exists(dir / "huge.wav"));
}

TEST(ExportThread, RunsInTheIdleClass) {
    int policy = -1;
    std::thread([&] {
        enter_idle_scheduling();
        policy = sched_getscheduler(0);
    }).join();
    EXPECT_EQ(policy, SCHED_IDLE);
}

struct ThreadFixture : ExportFixture {
    ExportThreadInput input(std::uint64_t frames, ExportSettings s, const fs::path& path) {
        auto render = engine::Render::create(doc.project(), *doc.media_pool, std::nullopt,
                                             engine::RenderRange{ 0, frames, 0.0 }, 0);
        EXPECT_TRUE(render);
        return ExportThreadInput{ std::move(*render), path, RenderPurpose{ RenderKind::Bounce, { 1, 0 }, { 7, 8, 9 } },
                                  std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<float>>(0.0f),
                                  s };
    }
};

// A cancel was read between blocks only: one that came after the last
// block, or while the file was encoded and written, let the whole file be
// written under its name. Read after the last block, it was then read only
// once the mix was finished, normalised and resampled: a cancelled job
// held the slot for all of that. Its finish step here would fail (a rate
// of 0 Hz to resample to) and say so.
TEST_F(ThreadFixture, ACancelIsSeenAfterEveryBlockTheLastIncluded) {
    for (const std::uint64_t frames : { std::uint64_t{ 3 * 4096 }, std::uint64_t{ 4096 } }) {
        SCOPED_TRACE(frames);
        ExportSettings unfinishable = settings(ExportFormat::Wav16, true, false);
        unfinishable.sample_rate = 0;
        auto render = input(frames, unfinishable, dir / "cut.wav");
        render.cancel->store(true);
        const auto cancelled = export_thread_main(std::move(render));
        ASSERT_TRUE(std::holds_alternative<std::string>(cancelled));
        EXPECT_EQ(std::get<std::string>(cancelled), "Export cancelled");
        EXPECT_EQ(testing::names_in(dir.path()), Names{});
    }
    const auto done = export_thread_main(input(4096, settings(ExportFormat::Wav16, true, false), dir / "short.wav"));
    ASSERT_TRUE(std::holds_alternative<FileRendered>(done));
    const auto& rendered = std::get<FileRendered>(done);
    EXPECT_EQ(rendered.frames, 4096u);
    EXPECT_EQ(rendered.sample_rate, 48000u);
    EXPECT_EQ(rendered.purpose, (RenderPurpose{ RenderKind::Bounce, { 1, 0 }, { 7, 8, 9 } }));
    EXPECT_TRUE(fs::exists(dir / "short.wav"));
}

// A stop that comes once the file is encoded, before it takes its name,
// leaves the name as it was, an old file under it included, and nothing
// beside it; in every format, the ones encoded whole in memory too.
TEST_F(ThreadFixture, AStopWhileItEncodesLeavesTheNameAsItWas) {
    for (const ExportFormat format :
         { ExportFormat::Wav16, ExportFormat::Wav32Float, ExportFormat::Flac16, ExportFormat::Opus }) {
        SCOPED_TRACE(media::export_format_name(format));
        const fs::path old = dir / ("old." + std::string(export_format_extension(format)));
        std::ofstream(old, std::ios::binary) << "what was there before";
        auto render = input(2 * 4096, settings(format, true, false), old);
        render.claim = std::make_shared<std::atomic<RenderClaim>>(RenderClaim::Stopped);
        const auto outcome = export_thread_main(std::move(render));
        ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
        EXPECT_EQ(std::get<std::string>(outcome), "Export cancelled");
        EXPECT_EQ(file_text(old), "what was there before");
        EXPECT_EQ(testing::names_in(dir.path()), Names{ old.filename().string() });
        fs::remove(old);
    }
}

// Who stops a render learns from its claim what the render did: before its
// file was written nothing is there to remove (a file under the name is
// not its own); an export's written file has taken the user's name and is
// the job's outcome; any other render's file waits in the project's folder
// to be placed, and goes (by the thread itself when it is still taking its
// name).
TEST_F(ThreadFixture, AStoppedRenderLeavesOnlyAnExportThatLanded) {
    struct Case {
        RenderClaim claim;
        RenderKind kind;
        bool stopped;
        bool file_stays;
    };
    constexpr Case cases[] = {
        { RenderClaim::Open, RenderKind::Export, true, true },
        { RenderClaim::Open, RenderKind::Consolidate, true, true },
        { RenderClaim::Written, RenderKind::Export, false, true },
        { RenderClaim::Written, RenderKind::Consolidate, true, true },
        { RenderClaim::Landed, RenderKind::Export, false, true },
        { RenderClaim::Landed, RenderKind::ProcessClip, true, false },
        { RenderClaim::Landed, RenderKind::Consolidate, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.claim) * 10 + static_cast<int>(c.kind));
        RunningRender running;
        running.path = dir / "render.wav";
        std::ofstream(running.path) << "a file";
        running.kind = c.kind;
        running.cancel = std::make_shared<std::atomic<bool>>(false);
        running.claim = std::make_shared<std::atomic<RenderClaim>>(c.claim);
        EXPECT_EQ(stop_render(running), c.stopped);
        EXPECT_TRUE(running.cancel->load()) << "the render loop sees it too";
        EXPECT_EQ(fs::exists(running.path), c.file_stays);
        fs::remove(running.path);
    }
}

/** The render stopped by the rename that gives `path` its name, before
    the rename itself: a stop that comes once the render has taken its
    claim (Written) and before it has landed. */
RunningRender* g_stopped_at_rename = nullptr;
/** What that stop was told: whether nothing of the render stays. */
std::optional<bool> g_stop_took;
int (*g_rename)(const char*, const char*) = nullptr;

int stop_then_rename(const char* from, const char* to) {
    if (g_stopped_at_rename != nullptr && g_stopped_at_rename->path == to)
        g_stop_took = stop_render(*g_stopped_at_rename);
    return g_rename(from, to);
}

// Who stops a render while its file takes its name finds the claim taken
// and leaves the file to the render thread, which must see the stop when
// it lands: a render for the project, or an export of several written under
// a name of its own, is then removed and answered as cancelled; an export
// under the user's own name has landed and stays.
TEST_F(ThreadFixture, AStopWhileTheFileTakesItsNameIsSeenByTheRenderThread) {
    struct Case {
        const char* what;
        RenderKind kind;
        bool staged;
        bool lands;
    };
    const Case cases[] = {
        { "a consolidation", RenderKind::Consolidate, false, false },
        { "a processed clip", RenderKind::ProcessClip, false, false },
        { "an export of several", RenderKind::Export, true, false },
        { "an export under its name", RenderKind::Export, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / "render.wav";
        auto render = input(4096, settings(ExportFormat::Wav16, true, false), path);
        render.purpose.kind = c.kind;
        if (c.staged)
            render.name = dir / "mix.wav";
        render.claim = std::make_shared<std::atomic<RenderClaim>>(RenderClaim::Open);
        RunningRender running;
        running.path = path;
        running.kind = c.kind;
        running.staged = c.staged;
        running.cancel = render.cancel;
        running.claim = render.claim;
        g_stopped_at_rename = &running;
        g_stop_took.reset();
        g_rename = project_file::exchange_sync_calls({ ::fsync, stop_then_rename }).rename;
        const auto outcome = export_thread_main(std::move(render));
        project_file::exchange_sync_calls({ ::fsync, g_rename });
        g_stopped_at_rename = nullptr;
        running.claim.reset(); // not stopped again as it goes
        ASSERT_TRUE(g_stop_took.has_value()) << "it was stopped at the rename";
        EXPECT_EQ(*g_stop_took, !c.lands) << "the stop is told whether it came in time";
        EXPECT_EQ(std::holds_alternative<FileRendered>(outcome), c.lands);
        if (!c.lands) {
            ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
            EXPECT_EQ(std::get<std::string>(outcome), "Export cancelled");
        }
        EXPECT_EQ(testing::names_in(dir.path()), c.lands ? Names{ "render.wav" } : Names{});
        fs::remove(path);
    }
}

TEST_F(ThreadFixture, ResampledResultGivesTheNewFramesAndRate) {
    ExportSettings s = settings(ExportFormat::Wav32Float, true, false);
    s.sample_rate = 44100;
    s.normalize = { ExportNormalize::Kind::Peak, -1.0f }; // on silence: no change
    const auto out = export_thread_main(input(48000, s, dir / "r.wav"));
    ASSERT_TRUE(std::holds_alternative<FileRendered>(out));
    EXPECT_EQ(std::get<FileRendered>(out).frames, media::resampled_length(48000, 48000, 44100));
    EXPECT_EQ(std::get<FileRendered>(out).sample_rate, 44100u);
    auto decoded = media::decode_file(dir / "r.wav");
    ASSERT_TRUE(decoded);
    for (const float x : decoded->channels[0])
        ASSERT_EQ(x, 0.0f);
}

/** One tone file on two tracks: Left panned hard left at 0 dB, Right panned
    hard right at `right_gain_db`. */
struct ToneFixture : ::testing::Test {
    Rig rig{};
    testing::TempDir dir{};
    fs::path tone = test::write_tone(dir / "tone.wav", 1, 48000, 48000, 0.5f);

    Project tones(float right_gain_db) const {
        Project p = Project::create("tones", 48000);
        p.sources[1] = Source{ FilePath(tone.string()), 1, 48000, 48000 };
        p.next_id = 10;
        Track left = audio_track(p, "Left", true);
        left.pan = -1.0f;
        left.clips[0].length = 48000;
        Track right = audio_track(p, "Right", true);
        right.clips[0].length = 48000;
        right.pan = 1.0f;
        right.gain_db = right_gain_db;
        p.tracks.emplace_back(std::move(left));
        p.tracks.emplace_back(std::move(right));
        return p;
    }
    Document loaded(Project p) {
        Document d = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
        for (int i = 0; i < 3; ++i) {
            d.poll();
            rig.load_all();
        }
        d.poll();
        return d;
    }
    static BackgroundRender::Answer wait(BackgroundRender& render) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const auto answer = render.poll();
            if (answer.state != BackgroundRender::State::Running || std::chrono::steady_clock::now() > limit)
                return answer;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

float peak_of(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (const float x : samples)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

TEST_F(ToneFixture, StereoRenderKeepsItsChannelsApart) {
    Document doc = loaded(tones(-120.0f));
    auto render = engine::Render::create(doc.project(), *doc.media_pool, std::nullopt,
                                         engine::RenderRange{ 0, 9600, 0.0 }, 0);
    ASSERT_TRUE(render);
    auto progress = std::make_shared<std::atomic<float>>(0.0f);
    const auto rendered = stereo_render_thread_main(std::move(*render), progress);
    ASSERT_TRUE(rendered) << rendered.error();
    const StereoAudio& out = *rendered;
    EXPECT_EQ(out.sample_rate, 48000u);
    ASSERT_EQ(out.left.size(), 9600u);
    ASSERT_EQ(out.right.size(), 9600u);
    EXPECT_GT(peak_of(out.left), 0.1f);
    EXPECT_LT(peak_of(out.right), 1e-5f);
    EXPECT_EQ(progress->load(), 1.0f);
}

TEST_F(ToneFixture, BackgroundLoudnessFollowsTheMixAndAnswersOnce) {
    // The right track 0 dB or 6.02 dB down: the hard-panned halves are alike
    // but for the level, so the loudness moves by 10·log10((1 + 1/4) / 2).
    Document doc = loaded(tones(0.0f));
    BackgroundRender full = start_background_render(doc, tones(0.0f));
    BackgroundRender quieter = start_background_render(doc, tones(-6.0206f));
    const auto a = wait(full);
    const auto b = wait(quieter);
    ASSERT_EQ(a.state, BackgroundRender::State::Finished);
    ASSERT_EQ(b.state, BackgroundRender::State::Finished);
    EXPECT_NEAR(b.loudness - a.loudness, 10.0 * std::log10(1.25 / 2.0), 0.01);
    EXPECT_EQ(full.poll().state, BackgroundRender::State::Running); // already taken

    Project silent = tones(0.0f);
    silent.sources[1].path = FilePath((dir / "missing.wav").string());
    BackgroundRender nothing = start_background_render(doc, silent);
    EXPECT_EQ(wait(nothing).state, BackgroundRender::State::Failed);
}

TEST_F(ToneFixture, AGainWithinAMillionthOfOneLeavesTheRenderAsItIs) {
    Document doc = loaded(tones(-6.0f));
    const auto render_with = [&](ExportNormalize normalize, const char* name) {
        auto render = engine::Render::create(doc.project(), *doc.media_pool, std::nullopt,
                                             engine::RenderRange{ 0, 48000, 0.0 }, 0);
        EXPECT_TRUE(render);
        ExportSettings s;
        s.format = ExportFormat::Wav32Float;
        s.normalize = normalize;
        const auto out = export_thread_main(ExportThreadInput{ std::move(*render), dir / name, {},
                                                               std::make_shared<std::atomic<bool>>(false),
                                                               std::make_shared<std::atomic<float>>(0.0f), s });
        EXPECT_TRUE(std::holds_alternative<FileRendered>(out)) << name;
        auto decoded = media::decode_file(dir / name);
        EXPECT_TRUE(decoded) << name;
        return decoded ? decoded->channels : std::vector<std::vector<float>>{};
    };
    const auto plain = render_with({}, "plain.wav");
    ASSERT_EQ(plain.size(), 2u);
    const float peak = std::max(peak_of(plain[0]), peak_of(plain[1]));
    ASSERT_GT(peak, 0.1f);
    const float level = 20.0f * std::log10(peak);
    ASSERT_LE(std::fabs(normalize_gain({ ExportNormalize::Kind::Peak, level }, peak, std::nullopt) - 1.0f), 1e-6f);
    EXPECT_EQ(render_with({ ExportNormalize::Kind::Peak, level }, "same.wav"), plain);
    const auto louder = render_with({ ExportNormalize::Kind::Peak, level + 0.1f }, "louder.wav");
    ASSERT_EQ(louder.size(), 2u);
    EXPECT_NEAR(std::max(peak_of(louder[0]), peak_of(louder[1])) / peak, std::pow(10.0f, 0.005f), 1e-5f);
}

// "Same loudness": the poll measures the mix with and without its effects
// once the project has rested, and the engine hears the difference only
// while the global bypass is on.
TEST_F(ToneFixture, SameLoudnessMeasuresOnceTheProjectRestsAndIsHeardUnderTheBypass) {
    Project p = tones(0.0f);
    p.master.inserts.push_back(Insert{ .id = 90, .effect = "utility", .params = { { "gain", 6.0f } } });
    p.all_fx_off = true;
    Document doc = loaded(std::move(p));
    doc.poll();
    EXPECT_EQ(rig.engine->fx_match, 0.0f) << "off: nothing measured, nothing raised";

    doc.history.change_without_step([](Project& q) { q.all_fx_matched = true; });
    doc.poll();
    rig.advance(k_fx_match_rest - std::chrono::milliseconds(1));
    doc.poll();
    EXPECT_FALSE(doc.fx_match.renders) << "edits have not rested yet";
    EXPECT_EQ(rig.engine->fx_match, 0.0f);
    rig.advance(std::chrono::milliseconds(1));
    doc.poll();
    ASSERT_TRUE(doc.fx_match.renders);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!doc.fx_match.gain && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        doc.poll();
    }
    ASSERT_TRUE(doc.fx_match.gain);
    EXPECT_NEAR(doc.fx_match.gain->first, 6.0f, 0.05f);
    EXPECT_EQ(doc.fx_match.gain->second, doc.history.change_count);
    EXPECT_EQ(rig.engine->fx_match, doc.fx_match.gain->first);
    doc.poll();
    EXPECT_FALSE(doc.fx_match.renders) << "measured for this state: not again";

    // Effects back on: nothing raised, the measure kept for the next bypass.
    doc.history.change_without_step([](Project& q) { q.all_fx_off = false; });
    doc.poll();
    EXPECT_EQ(rig.engine->fx_match, 0.0f);
    EXPECT_TRUE(doc.fx_match.gain);

    doc.history.change_without_step([](Project& q) { q.all_fx_matched = false; });
    doc.poll();
    EXPECT_FALSE(doc.fx_match.gain);
    EXPECT_EQ(rig.engine->fx_match, 0.0f);
}

// Plug-ins and processors that report a latency used to shift the whole
// file by it: the click came at 1095 under the built-in limiter and at 1300
// behind nodelay, and the stem of a track without any plug-in came 300 late
// against its own source.
// A normalising gain towards an absurd target (a preferences file's, a
// caller's) once turned a finite render into NaN and infinities after its
// check, and the files were written as if nothing had happened.
TEST_F(RealEngineFixture, AGainThatLeavesTheFiniteRangeFailsEveryFileItWouldWrite) {
    Project p = base();
    const std::uint64_t track = p.add_track("First");
    ASSERT_TRUE(p.add_audio_clip(track, 1, 0));
    Document doc = open(std::move(p));
    const Project before = doc.project();
    const std::string refusal = "samples that are not finite cannot be written (the first at frame 0 of channel 1)";

    struct Case {
        const char* what;
        ExportNormalize normalize;
        ExportFormat format;
    };
    const Case cases[] = {
        { "a loudness of 1000 LUFS in float", { ExportNormalize::Kind::Loudness, 1000.0f }, ExportFormat::Wav32Float },
        { "a loudness of 1e30 LUFS in FLAC", { ExportNormalize::Kind::Loudness, 1e30f }, ExportFormat::Flac16 },
        { "a peak of 1000 dB in MP3", { ExportNormalize::Kind::Peak, 1000.0f }, ExportFormat::Mp3 },
        { "a peak of 1000 dB in Opus", { ExportNormalize::Kind::Peak, 1000.0f }, ExportFormat::Opus },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSettings s = settings(c.format, true, true);
        s.normalize = c.normalize;
        const fs::path mix = dir / "out" / ("mix." + std::string(export_format_extension(c.format)));
        const fs::path stem = dir / "out" / ("mix - First." + std::string(export_format_extension(c.format)));
        fs::create_directories(mix.parent_path());
        std::ofstream(mix) << "an older mix";
        const auto left = files();
        ASSERT_TRUE(start_export(doc, s, mix));
        ASSERT_TRUE(run_job(doc));
        EXPECT_EQ(notice_texts(std::exchange(doc.notices, {})),
                  (std::vector<std::string>{ "Export failed: " + mix.string() + ": " + refusal,
                                             "Export failed: " + stem.string() + ": " + refusal }));
        EXPECT_EQ(files(), left) << "nothing new is left behind";
        std::ifstream kept(mix);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an older mix");
    }

    const auto left = files();
    ASSERT_TRUE(process_clips(doc, { doc.project().tracks[0]->clips[0].id }, ProcessSpec::normalize(1000.0f)));
    ASSERT_TRUE(run_job(doc));
    ASSERT_EQ(doc.notices.size(), 1u);
    EXPECT_TRUE(doc.notices[0].failure());
    EXPECT_TRUE(doc.notices[0].text.ends_with(refusal)) << doc.notices[0].text;
    EXPECT_EQ(files(), left);
    EXPECT_EQ(doc.project(), before) << "the clip keeps its audio";
}

TEST_F(RealEngineFixture, EveryFileOfEveryRenderHasTheClickAtItsTimelineFrame) {
    const std::optional<plugins::Database> database = engine::testing::lv2_database({ "nodelay.lv2" });
    if (!database)
        GTEST_SKIP() << "packaged LV2 bundle missing (x42-plugins)";
    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(std::nullopt);
    // The renders make engines of their own, which take the default loader.
    if (!engine::default_plugin_loader())
        engine::set_default_plugin_loader(std::make_shared<engine::HostLoader>());

    enum class Job { Mix, Stems, Freeze };
    struct Case {
        const char* what;
        bool limiter;        // Kesto-Limit at its defaults on the master
        bool delayed;        // nodelay on the first track, delaying and reporting 300 frames
        bool second;         // a second track, dry, beside it
        Job job;
        std::uint64_t start; // of the clips and of the range (a loop range when not 0)
    };
    constexpr std::uint64_t k_bar_3 = 2 * 4 * 24000; // 120 bpm in 4/4
    const Case cases[] = {
        { "nothing that reports a latency", false, false, false, Job::Mix, 0 },
        { "the built-in limiter on the master", true, false, false, Job::Mix, 0 },
        { "an LV2 plug-in reporting 300 on a track", false, true, false, Job::Mix, 0 },
        { "two tracks, one with that plug-in, with their stems", false, true, true, Job::Stems, 0 },
        { "a freeze of the delayed track", false, true, true, Job::Freeze, 0 },
        { "a range from bar 3 through both", true, true, false, Job::Mix, k_bar_3 },
    };
    constexpr float k_tail_seconds = 0.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = base();
        const std::uint64_t first = p.add_track("First");
        ASSERT_TRUE(p.add_audio_clip(first, 1, c.start));
        if (c.delayed)
            p.track_mut(first)->inserts.push_back(
                Insert{ .id = p.alloc_id(), .effect = "lv2:http://gareus.org/oss/lv2/nodelay",
                        .params = { { "0", 300.0f } } });
        if (c.second) {
            const std::uint64_t second = p.add_track("Second");
            ASSERT_TRUE(p.add_audio_clip(second, 1, c.start));
        }
        if (c.limiter)
            p.master.inserts.push_back(Insert{ .id = p.alloc_id(), .effect = "limiter" });
        if (c.start != 0)
            p.loop_range = std::pair{ c.start, c.start + k_click_frames };
        Document doc = open(std::move(p));
        doc.engine->set_plugin_database(*database);
        const fs::path out = dir / "out" / "song.wav";
        fs::create_directories(out.parent_path());

        std::vector<fs::path> written;
        std::uint64_t frames = k_click_frames + static_cast<std::uint64_t>(k_tail_seconds * 48000.0f);
        if (c.job == Job::Freeze) {
            ASSERT_TRUE(freeze_track(doc, first, RenderPurpose{ RenderKind::Freeze, {}, { first, 0, 0 } }, "frozen"));
            written = { dir / "Audio Files" / "First (frozen 1).wav" };
            frames = k_click_frames + 2 * 48000; // a freeze's own two seconds of tail
        } else {
            ExportSettings s = settings(ExportFormat::Wav32Float, true, c.job == Job::Stems);
            s.tail = k_tail_seconds;
            s.range = c.start != 0 ? ExportRange::Loop : ExportRange::Project;
            ASSERT_TRUE(start_export(doc, s, out));
            written = { out };
            if (c.job == Job::Stems)
                written.insert(written.end(), { dir / "out" / "song - First.wav", dir / "out" / "song - Second.wav" });
        }
        ASSERT_TRUE(run_job(doc));
        for (const auto& notice : doc.notices)
            EXPECT_FALSE(notice.failure()) << notice.text;
        EXPECT_TRUE(doc.engine->handle()->plugins.failed.empty());
        for (const fs::path& file : written) {
            SCOPED_TRACE(file.filename().string());
            auto decoded = media::decode_file(file);
            ASSERT_TRUE(decoded) << decoded.error().text();
            EXPECT_EQ(decoded->frames, frames) << "the range and the tail";
            for (const auto& channel : decoded->channels) {
                ASSERT_EQ(channel.size(), frames);
                EXPECT_EQ(loudest(channel), k_click);
                EXPECT_GT(std::fabs(channel[k_click]), 0.1f);
            }
        }
    }
}

} // namespace
} // namespace orvella::ui
