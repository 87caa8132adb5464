// Renders of a document's own project put back into it, with real renders
// of small projects whose media are real files: file names, the project
// changes each result makes, and clip normalising.

#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/document/export_job.hpp"


#include "support/document_fixture.hpp"
#include "support/real_engine_fixture.hpp"

#include "orvella/engine/media/media_loader.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/testing/float_wav.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/planted_names.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::Rig;

constexpr std::uint64_t k_len = 4800;

fs::path write_samples(const fs::path& file, std::vector<std::vector<float>> channels) {
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(channels), 48000)));
    return file;
}

std::vector<float> ramp_tone(std::size_t frames, float amplitude) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(0.05 * static_cast<double>(i))) *
                 (0.5f + 0.5f * static_cast<float>(i) / static_cast<float>(frames));
    return out;
}

float peak_of(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (const float x : samples)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

Track track_named(Project& p, std::string name) {
    Track t;
    t.id = p.alloc_id();
    t.name = std::move(name);
    return t;
}

Clip clip_of(Project& p, std::uint64_t source, std::string name, std::uint64_t start, std::uint64_t length) {
    return Clip{ .id = p.alloc_id(), .source = source, .name = std::move(name), .start = start, .offset = 0,
                 .length = length };
}

struct RenderFixture : ::testing::Test {
    Rig rig{};
    testing::TempDir dir{};
    fs::path tone = write_samples(dir / "media" / "tone.wav", { ramp_tone(k_len * 2, 0.5f) });
    fs::path silence = write_samples(dir / "media" / "silence.wav", { std::vector<float>(k_len * 2, 0.0f) });

    /** A project with the tone as source 1 and silence as source 2. */
    Project base() const {
        Project p = Project::create("song", 48000);
        p.sources[1] = Source{ FilePath(tone.string()), 1, 48000, k_len * 2 };
        p.sources[2] = Source{ FilePath(silence.string()), 1, 48000, k_len * 2 };
        p.next_id = 10;
        return p;
    }
    Document open(Project p, std::optional<fs::path> file = std::nullopt, AppFolders folders = {}) {
        if (!file)
            file = dir / "song.kesto";
        Document d = Document::create(std::move(p), file->empty() ? std::nullopt : file, std::move(folders), false,
                                      rig.env());
        settle(d);
        return d;
    }
    void settle(Document& d) {
        for (int i = 0; i < 3; ++i) {
            d.poll();
            rig.load_all();
        }
        d.poll();
    }
    bool run_job(Document& d) {
        if (!rig.run_job(d))
            return false;
        settle(d);
        return true;
    }
    fs::path media() const { return dir / "Audio Files"; }
    static const std::string& last_label(const Document& d) { return d.history.undo_stack.back().label; }
};

TEST(RenderNames, StereoPairsAndLabels) {
    const std::vector<std::pair<std::string, std::optional<std::pair<bool, std::string>>>> pairs = {
        { "Piano L", std::pair{ true, std::string("Piano") } },
        { "Piano R", std::pair{ false, std::string("Piano") } },
        { "Synth (G)", std::pair{ true, std::string("Synth") } },
        { "Synth (D)", std::pair{ false, std::string("Synth") } },
        { " Vox-LEFT ", std::pair{ true, std::string("Vox") } },
        { "Guitar_droite", std::pair{ false, std::string("Guitar") } },
        { "R", std::pair{ false, std::string() } },
        { "Bell", std::nullopt },
        { "Overall", std::nullopt },
        { "Keys", std::nullopt },
    };
    for (const auto& [name, expected] : pairs)
        EXPECT_EQ(stereo_pair_name(name), expected) << name;

    Project p = Project::create("p", 48000);
    p.next_id = 1;
    for (const char* name : { "Piano L", "Piano R", "Gtr", "Keys", "L", "R", "piano r" })
        p.tracks.emplace_back(track_named(p, name));
    EXPECT_EQ(stereo_track_name(p, 1, 2), "Piano");
    EXPECT_EQ(stereo_track_name(p, 7, 2), "piano"); // bases equal but for case: the first's
    EXPECT_EQ(stereo_track_name(p, 3, 4), "Gtr / Keys");
    EXPECT_EQ(stereo_track_name(p, 5, 6), "L / R"); // empty bases never pair
    EXPECT_EQ(stereo_track_name(p, 3, 99), "Gtr / ");

    EXPECT_EQ(process_label(ProcessSpec::reverse()), "Reverse");
    EXPECT_EQ(process_label(ProcessSpec::normalize(-1.0f)), "Normalize");
    EXPECT_EQ(process_label(ProcessSpec::effect_of("eq", {}, false)), "Kesto-EQ");
    EXPECT_EQ(process_label(ProcessSpec::effect_of("clap:com.example.x", {}, false)), "clap:com.example.x");
}

TEST_F(RenderFixture, FreezeTwiceBounceAndUnfreeze) {
    Project p = base();
    Track vox = track_named(p, "Vox");
    vox.clips.push_back(clip_of(p, 1, "take", 0, k_len));
    const std::uint64_t id = vox.id;
    p.tracks.emplace_back(std::move(vox));
    Document doc = open(std::move(p));

    for (const char* file : { "Vox (frozen 1).wav", "Vox (frozen 2).wav" }) {
        ASSERT_TRUE(freeze_track(doc, id, RenderPurpose{ RenderKind::Freeze, {}, { id, 0, 0 } }, "frozen"));
        ASSERT_TRUE(run_job(doc));
        EXPECT_TRUE(fs::exists(media() / file)) << file;
        EXPECT_EQ(last_label(doc), "Freeze track");
        EXPECT_EQ(doc.notices.back().text, "Track frozen");
    }
    const std::optional<Frozen> frozen = doc.project().track(id)->frozen;
    ASSERT_TRUE(frozen);
    const Source& source = doc.project().sources.at(frozen->source);
    EXPECT_EQ(source.path.str(), "Audio Files/Vox (frozen 2).wav");
    EXPECT_EQ(source.frames, k_len + 2 * 48000); // two seconds of tail
    EXPECT_EQ(source.sample_rate, 48000u);
    EXPECT_EQ(source.channels, 2u);

    const std::size_t steps = doc.history.undo_stack.size();
    unfreeze_track(doc, id);
    EXPECT_FALSE(doc.project().track(id)->frozen);
    EXPECT_EQ(doc.project().sources.count(frozen->source), 0u);
    EXPECT_EQ(doc.history.undo_stack.size(), steps + 1);
    EXPECT_EQ(last_label(doc), "Unfreeze track");
    for (const auto& [sid, s] : doc.project().sources)
        EXPECT_EQ(s.path.str().find("frozen"), std::string::npos) << "unused source kept: " << s.path.str();
    EXPECT_TRUE(fs::exists(media() / "Vox (frozen 2).wav"));

    ASSERT_TRUE(freeze_track(doc, id, RenderPurpose{ RenderKind::Bounce, {}, { id, 0, 0 } }, "bounce"));
    ASSERT_TRUE(run_job(doc));
    EXPECT_TRUE(fs::exists(media() / "Vox (bounce 1).wav"));
    EXPECT_EQ(doc.notices.back().text, "Track bounced to a new track");
}

TEST_F(RenderFixture, BouncingABusRendersItsFeedersAndLandsAfterThem) {
    Project p = base();
    Track bus = track_named(p, "Drums");
    bus.kind = TrackKind::Bus;
    bus.color = Color{ 10, 20, 30 };
    const std::uint64_t bus_id = bus.id;
    Track kick = track_named(p, "Kick");
    kick.parent = bus_id;
    kick.clips.push_back(clip_of(p, 1, "k", 0, k_len));
    Track snare = track_named(p, "Snare");
    snare.parent = bus_id;
    snare.clips.push_back(clip_of(p, 2, "s", 0, k_len));
    Track other = track_named(p, "Other");
    other.clips.push_back(clip_of(p, 2, "o", 0, k_len));
    p.tracks.emplace_back(std::move(bus));
    p.tracks.emplace_back(std::move(kick));
    p.tracks.emplace_back(std::move(snare));
    p.tracks.emplace_back(std::move(other));
    Document doc = open(std::move(p));

    ASSERT_TRUE(freeze_track(doc, bus_id, RenderPurpose{ RenderKind::Bounce, {}, { bus_id, 0, 0 } }, "bounce"));
    ASSERT_TRUE(run_job(doc));
    const Project& now = doc.project();
    ASSERT_EQ(now.tracks.size(), 5u);
    std::vector<std::string> names;
    for (const auto& t : now.tracks)
        names.push_back(t->name);
    EXPECT_EQ(names, (std::vector<std::string>{ "Drums", "Kick", "Snare", "Drums (bounce)", "Other" }));
    const Track& bounced = *now.tracks[3];
    EXPECT_TRUE(bounced.stereo);
    EXPECT_FALSE(bounced.parent);
    EXPECT_EQ(bounced.color, (Color{ 10, 20, 30 }));
    ASSERT_EQ(bounced.clips.size(), 1u);
    EXPECT_EQ(bounced.clips[0].start, 0u);
    EXPECT_TRUE(now.track(bus_id)->mute);
    EXPECT_EQ(last_label(doc), "Bounce track");

    auto decoded = media::decode_file(media() / "Drums (bounce 1).wav");
    ASSERT_TRUE(decoded);
    EXPECT_GT(peak_of(decoded->channels[0]), 0.1f); // the kick's tone, through the bus
}

TEST_F(RenderFixture, ConsolidateAndItsRefusals) {
    Project p = base();
    Track bass = track_named(p, "Bass");
    bass.clips.push_back(clip_of(p, 1, "a", 0, 2000));
    bass.clips.push_back(clip_of(p, 1, "b", 2400, 2000));
    bass.clips.push_back(clip_of(p, 1, "late", 9000, 500));
    const std::uint64_t id = bass.id;
    p.tracks.emplace_back(std::move(bass));
    Document doc = open(std::move(p));

    EXPECT_EQ(consolidate_clips(doc, { { id, 100, 100 } }).error(), "nothing to consolidate");
    EXPECT_EQ(consolidate_clips(doc, { { 999, 0, 100 } }).error(), "unknown track");
    ASSERT_TRUE(consolidate_clips(doc, { { id, 500, 4000 } }));
    // Shown as what it is, with the clip it makes: its line named the file
    // made safe, "Bass _consolidated_ 1.wav".
    EXPECT_EQ(export_job_kind(doc), RenderKind::Consolidate);
    for (int i = 0; i < 5000 && doc.export_job && !doc.export_job->running; ++i) {
        doc.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(doc.export_job && doc.export_job->running);
    EXPECT_EQ(export_progress_text(doc)->second, "Rendering Bass (consolidated)");
    EXPECT_EQ(export_job_kind(doc), RenderKind::Consolidate);
    ASSERT_TRUE(run_job(doc));
    EXPECT_EQ(export_job_kind(doc), std::nullopt);
    EXPECT_TRUE(fs::exists(media() / "Bass _consolidated_ 1.wav"));
    EXPECT_EQ(doc.notices.back().text, "Clips consolidated");
    EXPECT_EQ(last_label(doc), "Consolidate");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const Clip& c : doc.project().track(id)->clips)
        spans.emplace_back(c.start, c.end());
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                         { 0, 500 }, { 500, 4000 }, { 4000, 4400 }, { 9000, 9500 } }));
}

// The window's Consolidate of a selected MIDI clip of a synth track made a
// clip of zeros: every insert was taken out of the render, the instrument
// with them. It renders the notes through the instrument, and leaves out
// only the effects after it, which stay on the track. The span ends with
// the selected clip, so the clip goes on past it with the release of the
// last note.
TEST_F(RenderFixture, TheWindowConsolidatesNotesThroughTheTrackInstrument) {
    constexpr std::uint64_t k_heard = k_len + 48000;
    for (const bool effect_after : { false, true }) {
        SCOPED_TRACE(effect_after ? "the synth and an effect after it" : "the synth alone");
        Project p = base();
        Track keys = track_named(p, "Keys");
        keys.inserts.push_back(Insert{ .id = p.alloc_id(), .effect = "synth" });
        Clip notes = clip_of(p, 0, "notes", 0, k_len);
        notes.notes = Shared<NoteList>(NoteList{ Note{ .start = 0, .length = k_len / 2, .key = 60, .velocity = 100 },
                                                 Note{ .start = k_len / 2, .length = k_len / 2, .key = 67,
                                                       .velocity = 90 } });
        const std::uint64_t id = keys.id;
        keys.clips.push_back(std::move(notes));
        p.tracks.emplace_back(std::move(keys));
        Document doc = open(std::move(p));
        auto alone = render_range_now(doc, id, 0, k_heard);
        ASSERT_TRUE(alone) << alone.error();
        ASSERT_GT(peak_of(alone->left), 0.01f) << "the synth plays the notes";
        if (effect_after)
            doc.history.edit("Add insert", std::nullopt, [&](Project& project) {
                project.track_mut(id)->inserts.push_back(
                    Insert{ .id = project.alloc_id(), .effect = "utility", .params = { { "gain", 12.0f } } });
            });

        // What the timeline's Consolidate hands over for the selected clip.
        ASSERT_TRUE(consolidate_clips(doc, { ConsolidateItem{ id, 0, k_len } }));
        ASSERT_TRUE(doc.export_job) << (doc.notices.empty() ? "" : doc.notices.back().text);
        ASSERT_TRUE(run_job(doc));
        EXPECT_EQ(doc.notices.back().text, "Clips consolidated");
        EXPECT_EQ(doc.project().track(id)->inserts.size(), effect_after ? 1u : 0u)
            << "the instrument leaves with the notes, the effect stays";
        auto decoded = media::decode_file(media() / "Keys _consolidated_ 1.wav");
        ASSERT_TRUE(decoded) << decoded.error().message;
        ASSERT_GT(decoded->frames, k_len) << "the last note's release";
        ASSERT_LT(decoded->frames, k_heard);
        float off = 0.0f;
        for (std::size_t i = 0; i < k_heard; ++i) {
            const bool in_clip = i < decoded->frames;
            off = std::max(
                { off, std::fabs((in_clip ? decoded->channels[0][i] : 0.0f) - alone->left[i]),
                  std::fabs((in_clip ? decoded->channels[1][i] : 0.0f) - alone->right[i]) });
        }
        EXPECT_EQ(off, 0.0f)
            << "the clip is the instrument's solo render of the span and of what it rang after";
        EXPECT_EQ(doc.project().track(id)->clips.front().length, decoded->frames);
        fs::remove_all(media());
    }
}

/** The largest difference between two renders, both channels; infinite
    when their lengths differ. */
float largest_difference(const StereoAudio& a, const StereoAudio& b) {
    if (a.left.size() != b.left.size() || a.right.size() != b.right.size())
        return INFINITY;
    float off = 0.0f;
    for (std::size_t i = 0; i < a.left.size(); ++i)
        off = std::max({ off, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i]) });
    return off;
}

// Consolidating an instrument track left the instrument as its first
// insert, fed with the new clip: the track fell silent. The clip holds the
// instruments' sound, so they leave the track (their lanes with them) and
// the effects after them go on working on it; undo brings back the notes
// and the instruments, redo the clip again. What the instruments rang past
// the range's end was lost with them: the clip now reaches on for as long
// as they sound, and the effects that stay ring out on their own (a reverb
// longer than the instruments' release). The mix and the track alone,
// past the range, render bit for bit as before, in each state.
TEST_F(RenderFixture, ConsolidatingAnInstrumentTrackKeepsWhatItPlays) {
    // Past the synthesizer's default release, and into the reverb's tail.
    constexpr std::uint64_t k_heard = k_len + 48000;
    struct Case {
        const char* name;
        bool notes;
        std::vector<std::pair<std::string, std::map<std::string, float>>> chain;
        float pan;
        std::vector<std::string> left_after;
    };
    const Case cases[] = {
        { "the synth and an effect after it",
          true,
          { { "synth", {} }, { "utility", { { "gain", 6.0f } } } },
          0.0f,
          { "utility" } },
        { "panned, two layered synths and effects after them",
          true,
          { { "synth", {} },
            { "synth", { { "wave", 2.0f } } },
            { "drive", {} },
            { "utility", { { "gain", -4.0f } } } },
          -0.6f,
          { "drive", "utility" } },
        { "two layered synths and a reverb ringing longer than they do",
          true,
          { { "synth", {} },
            { "synth", { { "wave", 2.0f } } },
            { "reverb", { { "mix", 50.0f } } } },
          0.3f,
          { "reverb" } },
        { "panned audio through an effect", false, { { "drive", {} } }, 0.7f, { "drive" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = base();
        Track bass = track_named(p, "Bass");
        bass.clips.push_back(clip_of(p, 1, "line", 0, k_len));
        p.tracks.emplace_back(std::move(bass));
        Track keys = track_named(p, "Keys");
        for (const auto& [effect, params] : c.chain)
            keys.inserts.push_back(Insert{ .id = p.alloc_id(), .effect = effect, .params = params });
        keys.pan = c.pan;
        keys.gain_db = -2.0f;
        Clip played = clip_of(p, c.notes ? 0 : 1, "played", 0, k_len);
        if (c.notes) {
            // The second note is held to the range's end: its release rings
            // past it.
            played.notes = Shared<NoteList>(NoteList{
                Note{ .start = 0, .length = k_len / 3, .key = 60, .velocity = 100 },
                Note{ .start = k_len / 4, .length = k_len * 3 / 4, .key = 64, .velocity = 80 } });
            // The instrument's own lane shapes the notes and leaves with it.
            keys.automation.push_back(AutomationLane{
                .target = AutomationTarget{ .kind = AutomationTarget::Kind::Param, .id = keys.inserts[0].id,
                                            .param = "cutoff" },
                .points = { AutomationPoint{ 0, 300.0f }, AutomationPoint{ k_len, 9000.0f } } });
        }
        keys.clips.push_back(std::move(played));
        const std::uint64_t id = keys.id;
        p.tracks.emplace_back(std::move(keys));
        Document doc = open(std::move(p));

        const auto renders = [&] {
            std::pair<StereoAudio, StereoAudio> out;
            auto mix = render_range_now(doc, std::nullopt, 0, k_heard);
            auto alone = render_range_now(doc, id, 0, k_heard);
            EXPECT_TRUE(mix && alone);
            if (mix && alone)
                out = { std::move(*mix), std::move(*alone) };
            return out;
        };
        const auto before = renders();
        ASSERT_GT(peak_of(before.second.left), 0.01f) << "the track plays";
        const Track kept_before = *doc.project().track(id);

        ASSERT_TRUE(consolidate_clips(doc, { ConsolidateItem{ id, 0, k_len } }));
        ASSERT_TRUE(run_job(doc));
        ASSERT_EQ(doc.notices.back().text, "Clips consolidated");
        const Track& after_track = *doc.project().track(id);
        std::vector<std::string> effects;
        for (const Insert& i : after_track.inserts)
            effects.push_back(i.effect);
        EXPECT_EQ(effects, c.left_after);
        EXPECT_TRUE(after_track.automation.empty()) << "an instrument's lane went with it";
        ASSERT_EQ(after_track.clips.size(), 1u);
        EXPECT_FALSE(after_track.clips[0].is_midi());
        EXPECT_EQ(after_track.clips[0].start, 0u);
        const std::uint64_t made_end = after_track.clips[0].end();
        if (c.notes) {
            // The release rings on past the range, and falls silent before the span heard.
            EXPECT_GT(made_end, k_len + 4800) << "the instruments' ring-out";
            EXPECT_LT(made_end, k_heard);
        } else {
            EXPECT_EQ(made_end, k_len) << "audio is cut at the range";
        }
        const auto after = renders();
        EXPECT_EQ(largest_difference(after.first, before.first), 0.0f) << "the mix";
        EXPECT_EQ(largest_difference(after.second, before.second), 0.0f) << "the track alone";

        ASSERT_TRUE(doc.history.undo());
        settle(doc);
        EXPECT_EQ(doc.project().track(id)->inserts, kept_before.inserts);
        EXPECT_EQ(doc.project().track(id)->clips, kept_before.clips) << "the notes are back";
        EXPECT_EQ(doc.project().track(id)->automation, kept_before.automation);
        const auto undone = renders();
        EXPECT_EQ(largest_difference(undone.first, before.first), 0.0f) << "the mix after undo";
        EXPECT_EQ(largest_difference(undone.second, before.second), 0.0f) << "the track alone after undo";

        ASSERT_TRUE(doc.history.redo());
        settle(doc);
        EXPECT_EQ(doc.project().track(id)->inserts.size(), c.left_after.size());
        EXPECT_EQ(doc.project().track(id)->clips.front().end(), made_end)
            << "the clip with its ring-out";
        const auto redone = renders();
        EXPECT_EQ(largest_difference(redone.first, before.first), 0.0f) << "the mix after redo";
        EXPECT_EQ(largest_difference(redone.second, before.second), 0.0f) << "the track alone after redo";
        fs::remove_all(media());
    }
}

// A clip outside the range would be left to the instruments that leave
// with the notes: unplayed notes, or audio they silenced starting to sound.
TEST_F(RenderFixture, AnInstrumentTrackIsConsolidatedOnlyWithAllItsClips) {
    struct Case {
        const char* name;
        std::uint64_t start, end;
        bool refused;
    };
    const Case cases[] = {
        { "notes reaching past the range", 0, k_len, true },
        { "audio before the range", k_len / 2, 2 * k_len, true },
        { "the range holds every clip", 0, 2 * k_len, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = base();
        Track keys = track_named(p, "Keys");
        keys.inserts.push_back(Insert{ .id = p.alloc_id(), .effect = "synth" });
        Clip first = clip_of(p, 1, "audio", 0, k_len / 4);
        Clip notes = clip_of(p, 0, "notes", k_len / 2, k_len);
        notes.notes = Shared<NoteList>(NoteList{ Note{ .start = 0, .length = k_len, .key = 60, .velocity = 100 } });
        keys.clips = { first, notes };
        const std::uint64_t id = keys.id;
        p.tracks.emplace_back(std::move(keys));
        Document doc = open(std::move(p));
        const auto started = consolidate_clips(doc, { ConsolidateItem{ id, c.start, c.end } });
        EXPECT_EQ(!started, c.refused);
        if (!started)
            EXPECT_EQ(started.error(), "track \"Keys\" has clips outside the range, which its instrument plays: "
                                       "consolidate a range that holds all of them");
        else if (doc.export_job)
            cancel_export(doc);
    }
}

// An undone consolidation's file stayed in the media folder for good once
// the project was saved without it. It is the redo's while the document
// lives, and goes with the document unless a save named it: a save before
// the undo did (a version of the project plays it), and an autosave left
// for a recovery may.
TEST_F(RenderFixture, AnUndoneConsolidationsFileIsKeptForItsRedoAndThenNotLeftBehind) {
    struct Case {
        const char* name;
        bool saved_with_it;
        bool autosave_left;
        bool kept;
    };
    const Case cases[] = {
        { "saved only after the undo", false, false, false },
        { "saved with the clip, then undone and saved", true, false, true },
        { "an autosave of unsaved work left to recover", false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = base();
        Track bass = track_named(p, "Bass");
        bass.clips.push_back(clip_of(p, 1, "line", 0, k_len));
        const std::uint64_t id = bass.id;
        p.tracks.emplace_back(std::move(bass));
        const fs::path file = media() / "Bass _consolidated_ 1.wav";
        {
            Document doc = open(std::move(p));
            ASSERT_TRUE(consolidate_clips(doc, { ConsolidateItem{ id, 0, k_len } }));
            ASSERT_TRUE(run_job(doc));
            ASSERT_TRUE(fs::exists(file));
            const auto consolidated = render_range_now(doc, id, 0, k_len);
            ASSERT_TRUE(consolidated);
            if (c.saved_with_it) {
                ASSERT_TRUE(doc.save());
            }

            ASSERT_TRUE(doc.history.undo());
            ASSERT_TRUE(doc.save());
            settle(doc);
            EXPECT_TRUE(fs::exists(file)) << "the redo's";
            ASSERT_TRUE(doc.history.redo());
            settle(doc);
            const auto redone = render_range_now(doc, id, 0, k_len);
            ASSERT_TRUE(redone);
            EXPECT_EQ(largest_difference(*redone, *consolidated), 0.0f)
                << "the redo plays the file";
            ASSERT_TRUE(doc.history.undo());
            if (c.autosave_left) {
                doc.history.edit("Rename", std::nullopt,
                                 [&](Project& project) { project.track_mut(id)->name = "B"; });
                const auto written = doc.write_autosave_now();
                ASSERT_TRUE(written && *written);
            } else {
                ASSERT_TRUE(doc.save());
            }
            settle(doc);
            EXPECT_TRUE(fs::exists(file)) << "kept while the document lives";
        }
        EXPECT_EQ(fs::exists(file), c.kept) << "once the document has ended";
        fs::remove_all(media());
        fs::remove(dir / "song.kesto.autosave");
    }
}

/** Every line `log` captured, one after the other. */
std::string logged(const log::testing::LogCapture& log) {
    std::string text;
    for (const std::string& line : log.lines())
        text += line + "\n";
    return text;
}

// A project folder made elsewhere (or a profile) may hold anything under a
// name the program writes: a file, a link (to a file outside, a folder, a
// pipe, a device, or nowhere), a pipe, a folder. No write waits on a pipe's
// reader; a link is replaced with a file of the project's own (or the write
// takes another name), so what it leads to is neither changed nor made; and
// a pipe or a folder under the name is refused, before anything else of the
// call is written, in words that name the file. An export's name is the
// user's own: a link there to a file is followed, never replaced, and one to
// anything else refused.
TEST_F(RenderFixture, WhatLiesWhereTheProgramWritesIsReplacedOrRefusedAndNothingOutsideChanges) {
    using testing::Planted;
    /** Replacing: a link replaced, a pipe or folder refused. AnotherName: the
        write goes to the next free name. InPlace: only a file of the folder
        is mended, anything else refused. Follows: the user's own name (an
        export's), written where it leads: a link to a file keeps its place
        and the file outside takes the write, anything but a file refused. */
    enum class Rule { Replacing, AnotherName, InPlace, Follows };
    struct Case {
        std::string what;
        fs::path name; ///< in the project's folder; empty: the source's peak cache
        /** Writes; the words of a refusal (an answer, a notice or a log
            line), or none when it wrote. */
        std::function<std::optional<std::string>(Document&, std::uint64_t track, const fs::path& folder)> write;
        Rule rule = Rule::Replacing;
        /** Written by the same call beside the name, so not written when it is refused. */
        fs::path beside{};
    };
    const auto saved = [](Document& d) -> std::optional<std::string> {
        auto done = d.save();
        if (!done)
            return done.error().message;
        if (done->version_not_kept)
            return version_not_kept_notice(*done->version_not_kept, false);
        return std::nullopt;
    };
    const auto exported = [this](Document& d, ExportFormat format, bool stems,
                                 const fs::path& folder) -> std::optional<std::string> {
        if (auto started = start_export(d, test::settings(format, true, stems), folder / "mix"); !started)
            return started.error();
        if (!run_job(d) || d.notices.empty())
            return std::string("the export did not end");
        EXPECT_EQ(d.notices.back().text, "Exported " + std::to_string(stems ? 2 : 1) + " file(s)");
        return std::nullopt;
    };
    // A file the project does not hold yet, loaded by the call itself.
    const fs::path loaded = write_samples(dir / "media" / "loaded.wav", { ramp_tone(k_len, 0.25f) });
    std::vector<Case> cases = {
        { "the project file", "song.kesto", [&](Document& d, std::uint64_t, const fs::path&) { return saved(d); } },
        // Anything under a version's name counts as that version: the save
        // keeps the old bytes under the next number.
        { "a version", "Versions/song v1.kesto", [&](Document& d, std::uint64_t, const fs::path&) {
              EXPECT_FALSE(saved(d));
              return saved(d); }, Rule::AnotherName },
        { "the autosave", "song.kesto.autosave", [](Document& d, std::uint64_t, const fs::path&) -> std::optional<std::string> {
              d.history.edit("Rename", std::nullopt, [](Project& p) { p.name = "edited"; });
              const auto written = d.write_autosave_now();
              EXPECT_TRUE(written);
              if (written && !written->ok())
                  return written->error().display();
              return std::nullopt; } },
        { "the preferences", "preferences.toml", [](Document& d, std::uint64_t, const fs::path&) -> std::optional<std::string> {
              log::testing::LogCapture log{ std::string(k_prefs_log_target) };
              PreferencesFile preferences(d.path->parent_path() / "preferences.toml");
              if (!preferences.save(Preferences{}))
                  return logged(log);
              return std::nullopt; } },
        { "a freeze", "Audio Files/Vox (frozen 1).wav", [this](Document& d, std::uint64_t id, const fs::path&) {
              EXPECT_TRUE(freeze_track(d, id, RenderPurpose{ RenderKind::Freeze, {}, { id, 0, 0 } }, "frozen"));
              EXPECT_TRUE(run_job(d));
              return std::optional<std::string>(); }, Rule::AnotherName },
        { "a consolidate output", "Audio Files/Vox _consolidated_ 1.wav", [this](Document& d, std::uint64_t id, const fs::path&) {
              EXPECT_TRUE(consolidate_clips(d, { { id, 0, k_len } }));
              EXPECT_TRUE(run_job(d));
              return std::optional<std::string>(); }, Rule::AnotherName },
        { "a copy into the media folder", "Audio Files/tone.wav", [&](Document& d, std::uint64_t, const fs::path&) {
              EXPECT_FALSE(saved(d));
              EXPECT_TRUE(d.collect_media());
              return std::optional<std::string>(); }, Rule::AnotherName },
        { "a stem", "mix - Vox.wav", [&](Document& d, std::uint64_t, const fs::path& folder) {
              return exported(d, ExportFormat::Wav24, true, folder); }, Rule::Replacing, "mix.wav" },
        { "a take a crash cut short", "Audio Files/Vox-01.wav",
          [&](Document& d, std::uint64_t id, const fs::path& folder) -> std::optional<std::string> {
              EXPECT_FALSE(saved(d));
              std::ofstream(folder / "Audio Files" / "Vox-01.wav.take") << id << " 0 48000 1";
              log::testing::LogCapture log("orvella_engine::record");
              DocumentEnv env = rig.env();
              env.read_takes = nullptr; // the system's own reading
              auto opened = Document::open(folder / "song.kesto", AppFolders{}, env);
              EXPECT_TRUE(opened) << opened.error().display();
              if (opened && opened->project().sources.size() > d.project().sources.size())
                  return std::nullopt;
              return logged(log); }, Rule::InPlace },
        { "a peak cache", fs::path(), [&](Document& d, std::uint64_t, const fs::path&) -> std::optional<std::string> {
              log::testing::LogCapture log("orvella_engine::media");
              d.media_pool->add(loaded.string());
              settle(d);
              if (log.contains("cannot write peak cache"))
                  return logged(log);
              return std::nullopt; } },
    };
    for (const ExportFormat format : media::k_export_formats) {
        const std::string extension(export_format_extension(format));
        cases.push_back({ "an export to " + std::string(media::export_format_label(format)), "mix." + extension,
                          [&exported, format](Document& d, std::uint64_t, const fs::path& folder) {
                              return exported(d, format, false, folder); }, Rule::Follows });
    }
    int n = 0;
    for (const Case& c : cases) {
        for (const Planted kind : testing::k_planted) {
            SCOPED_TRACE(c.what + " over " + std::string(testing::planted_name(kind)));
            const fs::path folder = dir / ("song " + std::to_string(++n));
            fs::create_directories(folder);
            Project p = base();
            Track vox = track_named(p, "Vox");
            vox.clips.push_back(clip_of(p, 1, "take", 0, k_len));
            vox.clips.push_back(clip_of(p, 1, "again", k_len, k_len));
            const std::uint64_t id = vox.id;
            p.tracks.emplace_back(std::move(vox));
            // The peak cache's name is the source's own, known once the source is.
            const fs::path name =
                c.name.empty() ? *engine::peak_cache_path(folder / "Peaks", loaded.string()) : folder / c.name;
            const testing::PlantedName planted(kind, name, dir / ("outside " + std::to_string(n)));
            if (c.rule == Rule::InPlace && kind == Planted::File) {
                // The file of the folder a crash left: a take with open sizes.
                fs::remove(name);
                auto take = media::WavWriter::create(name, 1, 48000, media::k_wav_format_float, 32);
                ASSERT_TRUE(take);
                ASSERT_TRUE(take->write_float_frames(std::vector<float>(k_len, 0.25f).data(), k_len));
            }
            std::optional<std::string> refusal;
            // The document goes within the watch too: a job's thread that
            // waits on a pipe would hold its end.
            ASSERT_TRUE(planted.ends_within(60.0, [&] {
                Document doc = open(std::move(p), folder / "song.kesto");
                refusal = c.write(doc, id, folder);
            })) << "the write waited on the FIFO's reader";
            if (c.rule == Rule::Follows && kind == Planted::LinkToFile) {
                EXPECT_FALSE(refusal) << *refusal;
                EXPECT_TRUE(planted.left_as_planted());
                EXPECT_FALSE(planted.outside_unchanged());
                continue;
            }
            EXPECT_TRUE(planted.outside_unchanged());
            const bool refused = c.rule == Rule::AnotherName ? false
                                 : c.rule == Rule::InPlace   ? kind != Planted::File
                                 : c.rule == Rule::Follows   ? kind != Planted::Nothing && kind != Planted::File
                                                             : testing::is_special(kind);
            if (!refused) {
                EXPECT_FALSE(refusal) << *refusal;
                if (c.rule != Rule::AnotherName) {
                    EXPECT_TRUE(planted.replaced());
                } else if (kind != Planted::Nothing) {
                    EXPECT_TRUE(planted.left_as_planted());
                }
                continue;
            }
            ASSERT_TRUE(refusal);
            EXPECT_NE(refusal->find(name.string()), std::string::npos) << *refusal;
            if (kind != Planted::Nothing) {
                EXPECT_TRUE(planted.left_as_planted());
            }
            if (!c.beside.empty()) {
                EXPECT_FALSE(fs::exists(folder / c.beside)) << "written before the name was refused";
            }
        }
    }
}

TEST_F(RenderFixture, ConvertToStereoKeepsTheLeftSideWhateverTheOrder) {
    Project p = base();
    Track right = track_named(p, "Piano R");
    right.clips.push_back(clip_of(p, 2, "r", 100, k_len));
    Track left = track_named(p, "Piano L");
    left.clips.push_back(clip_of(p, 1, "l", 200, k_len));
    left.pan = -0.5f;
    const std::uint64_t r = right.id, l = left.id;
    Track bus = track_named(p, "Bus");
    bus.kind = TrackKind::Bus;
    Track folder = track_named(p, "Folder");
    Track fed = track_named(p, "Fed");
    fed.parent = folder.id;
    const std::uint64_t bus_id = bus.id, folder_id = folder.id;
    Track gtr = track_named(p, "Gtr");
    gtr.clips.push_back(clip_of(p, 1, "g", 0, 10));
    Track keys = track_named(p, "Keys");
    keys.clips.push_back(clip_of(p, 1, "k", 5, 10));
    const std::uint64_t gtr_id = gtr.id, keys_id = keys.id;
    for (Track* t : { &right, &left, &bus, &folder, &fed, &gtr, &keys })
        p.tracks.emplace_back(std::move(*t));
    Document doc = open(std::move(p));

    EXPECT_EQ(convert_to_stereo(doc, bus_id, l).error(), "select two audio tracks");
    EXPECT_EQ(convert_to_stereo(doc, l, l).error(), "select two audio tracks");
    EXPECT_EQ(convert_to_stereo(doc, folder_id, l).error(), "folder tracks cannot be converted");
    ASSERT_TRUE(convert_to_stereo(doc, keys_id, gtr_id));
    ASSERT_TRUE(doc.export_job);
    EXPECT_EQ(doc.export_job->pending.front().purpose.values, (std::array<std::uint64_t, 3>{ gtr_id, keys_id, 0 }));
    EXPECT_EQ(doc.export_job->pending.front().path.filename(), "Gtr _ Keys _stereo_ 1.wav");
    cancel_export(doc);

    ASSERT_TRUE(convert_to_stereo(doc, r, l));
    ASSERT_TRUE(run_job(doc));
    EXPECT_EQ(doc.notices.back().text, "Converted to a stereo track");
    EXPECT_EQ(last_label(doc), "Convert to a stereo track");
    EXPECT_EQ(doc.project().track(r), nullptr);
    const Track* piano = doc.project().track(l);
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(piano->name, "Piano");
    EXPECT_TRUE(piano->stereo);
    EXPECT_EQ(piano->pan, 0.0f);
    ASSERT_EQ(piano->clips.size(), 1u);
    EXPECT_EQ(piano->clips[0].start, 100u);
    EXPECT_EQ(piano->clips[0].length, k_len + 100);

    auto decoded = media::decode_file(media() / "Piano _stereo_ 1.wav");
    ASSERT_TRUE(decoded);
    EXPECT_GT(peak_of(decoded->channels[0]), 0.1f);  // Piano L's tone
    EXPECT_LT(peak_of(decoded->channels[1]), 1e-6f); // Piano R's silence
}

TEST_F(RenderFixture, ReverseNamesEachFileOfAJobApartAndWritesItBackwards) {
    Project p = base();
    Track t = track_named(p, "Vox");
    t.clips.push_back(clip_of(p, 1, "Take 3", 0, k_len));
    t.clips.push_back(clip_of(p, 1, "Take 3", k_len, k_len));
    t.clips.back().offset = k_len;
    const std::uint64_t track_id = t.id, first = t.clips[0].id, second = t.clips[1].id;
    p.tracks.emplace_back(std::move(t));
    Document doc = open(std::move(p));
    auto forward = render_range_now(doc, track_id, 0, 2 * k_len);
    ASSERT_TRUE(forward);

    ASSERT_TRUE(process_clips(doc, { first, second, 12345 }, ProcessSpec::reverse()));
    ASSERT_TRUE(run_job(doc));
    EXPECT_EQ(last_label(doc), "Process clip");
    const fs::path one = media() / "Take 3 _Reverse_ 1.wav";
    const fs::path two = media() / "Take 3 _Reverse_ 2.wav";
    ASSERT_TRUE(fs::exists(one));
    ASSERT_TRUE(fs::exists(two));
    const Project& now = doc.project();
    const auto& clips = now.track(track_id)->clips;
    EXPECT_EQ(now.sources.at(clips[0].source).path.str(), "Audio Files/Take 3 _Reverse_ 1.wav");
    EXPECT_EQ(now.sources.at(clips[1].source).path.str(), "Audio Files/Take 3 _Reverse_ 2.wav");
    EXPECT_EQ(clips[1].offset, 0u);
    EXPECT_EQ(clips[1].start, k_len);

    // The second clip's file is the second half of the forward render, reversed.
    auto decoded = media::decode_file(two);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->frames, k_len);
    for (std::uint64_t i = 0; i < k_len; ++i)
        ASSERT_EQ(decoded->channels[0][i], forward->left[2 * k_len - 1 - i]) << i;
    std::ifstream in(two, std::ios::binary);
    char header[22] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(header[20], 3); // IEEE float samples
}

TEST_F(RenderFixture, ProcessedClipsNormaliseAndLengthen) {
    Project p = base();
    Track t = track_named(p, "Vox");
    t.clips.push_back(clip_of(p, 1, "quiet", 0, k_len));
    t.clips[0].gain_db = 3.0f;
    t.clips.push_back(clip_of(p, 1, "grow", k_len, 1000));
    const std::uint64_t quiet = t.clips[0].id, grow = t.clips[1].id;
    Track keys = track_named(p, "Keys");
    Clip notes = clip_of(p, 0, "notes", 0, 100);
    notes.source = 0;
    notes.notes = Shared<NoteList>(NoteList{});
    const std::uint64_t midi = notes.id;
    keys.clips.push_back(std::move(notes));
    p.tracks.emplace_back(std::move(t));
    p.tracks.emplace_back(std::move(keys));
    Document doc = open(std::move(p));

    EXPECT_EQ(process_clips(doc, { midi }, ProcessSpec::reverse()).error(), "select audio clips to process");
    ASSERT_TRUE(process_clips(doc, { quiet }, ProcessSpec::normalize(-1.0f)));
    ASSERT_TRUE(run_job(doc));
    const Clip* clip = &doc.project().tracks[0]->clips[0];
    EXPECT_EQ(clip->gain_db, 0.0f);
    auto decoded = media::decode_file(media() / "quiet _Normalize_ 1.wav");
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(std::max(peak_of(decoded->channels[0]), peak_of(decoded->channels[1])), std::pow(10.0f, -0.05f),
                1e-5f);

    ASSERT_TRUE(process_clips(doc, { grow }, ProcessSpec::effect_of("eq", {}, true)));
    ASSERT_TRUE(run_job(doc));
    clip = &doc.project().tracks[0]->clips[1];
    EXPECT_EQ(clip->length, 1000u + 10 * 48000);
    EXPECT_TRUE(fs::exists(media() / "grow _Kesto-EQ_ 1.wav"));
}

// A consolidation cancelled after its render had written its file left the
// file in Audio Files, used by nothing; let go by another project, it went
// on and left it there too; a job of two processed clips stopped after the
// first had landed kept that one. Whatever stage a job is in when it is
// cancelled or let go, nothing of it stays: no file, no clip, no undo step.
TEST_F(RenderFixture, AJobStoppedAtAnyStageLeavesNoFileClipOrUndoStep) {
    enum class Stage : std::uint8_t { Queued, Rendering, Written, OneOfTwoDone };
    enum class How : std::uint8_t { Cancel, LetGo, NewProject };
    struct Case {
        const char* what;
        Stage stage;
        How how;
    };
    constexpr Case cases[] = {
        { "queued, cancelled", Stage::Queued, How::Cancel },
        { "rendering, cancelled", Stage::Rendering, How::Cancel },
        { "written, cancelled", Stage::Written, How::Cancel },
        { "one of two done, cancelled", Stage::OneOfTwoDone, How::Cancel },
        { "queued, let go", Stage::Queued, How::LetGo },
        { "written, let go", Stage::Written, How::LetGo },
        { "one of two done, let go", Stage::OneOfTwoDone, How::LetGo },
        { "written, another project", Stage::Written, How::NewProject },
        { "one of two done, another project", Stage::OneOfTwoDone, How::NewProject },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = base();
        Track bass = track_named(p, "Bass");
        bass.clips.push_back(clip_of(p, 1, "a", 0, 2000));
        bass.clips.push_back(clip_of(p, 1, "b", 2400, 2000));
        const std::uint64_t id = bass.id;
        const std::vector<std::uint64_t> both{ bass.clips[0].id, bass.clips[1].id };
        p.tracks.emplace_back(std::move(bass));
        Document doc = open(std::move(p));
        const std::vector<Clip> clips = doc.project().track(id)->clips;
        const std::size_t steps = doc.history.undo_stack.size();

        if (c.stage == Stage::OneOfTwoDone)
            ASSERT_TRUE(process_clips(doc, both, ProcessSpec::normalize(-1.0f)));
        else
            ASSERT_TRUE(consolidate_clips(doc, { { id, 0, 4400 } }));
        const auto running = [&doc] { return doc.export_job && doc.export_job->running; };
        if (c.stage != Stage::Queued)
            for (int i = 0; i < 5000 && !running(); ++i)
                doc.poll();
        if (c.stage == Stage::Written) {
            ASSERT_TRUE(running());
            // Not polled meanwhile: the written file waits to be placed.
            const auto cell = doc.export_job->running->result;
            while (!cell->done.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (c.stage == Stage::OneOfTwoDone) {
            // Polled until the first file is in, however long a loaded
            // machine takes to render it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (doc.export_job && doc.export_job->succeeded == 0 && std::chrono::steady_clock::now() < until) {
                doc.poll();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ASSERT_TRUE(doc.export_job && doc.export_job->succeeded == 1);
        }
        if (c.how == How::Cancel)
            EXPECT_TRUE(cancel_export(doc));
        else if (c.how == How::LetGo)
            doc.export_job.reset();
        else
            doc = open(base(), dir / "other.kesto");
        wait_for_render_threads(std::chrono::seconds(60));
        settle(doc);

        EXPECT_EQ(testing::names_in(media()), std::set<std::string>{});
        if (c.how != How::NewProject) {
            EXPECT_EQ(doc.project().track(id)->clips, clips);
            EXPECT_EQ(doc.history.undo_stack.size(), steps);
        }
        fs::remove_all(media());
    }
}

TEST_F(RenderFixture, BusySlotsResultsForGoneTracksAndUntitledDocuments) {
    Project p = base();
    Track vox = track_named(p, "Vox");
    vox.clips.push_back(clip_of(p, 1, "take", 0, k_len));
    const std::uint64_t id = vox.id, clip = vox.clips[0].id;
    p.tracks.emplace_back(std::move(vox));
    const fs::path recordings = dir / "recordings";
    Document doc = open(std::move(p), fs::path(), AppFolders{ std::nullopt, std::nullopt, recordings });

    start_render_job(doc, {});
    const RenderPurpose freeze{ RenderKind::Freeze, {}, { id, 0, 0 } };
    EXPECT_EQ(freeze_track(doc, id, freeze, "frozen").error(), "wait for the current export to finish");
    EXPECT_EQ(consolidate_clips(doc, { { id, 0, 10 } }).error(), "wait for the current render to finish");
    EXPECT_EQ(process_clips(doc, { clip }, ProcessSpec::reverse()).error(), "wait for the current render to finish");
    EXPECT_EQ(convert_to_stereo(doc, id, id).error(), "wait for the current render to finish");
    doc.export_job.reset();

    ASSERT_TRUE(freeze_track(doc, id, freeze, "frozen"));
    const fs::path written = recordings / "Vox (frozen 1).wav";
    doc.history.edit("Delete track", std::nullopt, [&](Project& q) { q.remove_track(id); });
    const Project before = doc.project();
    const std::size_t steps = doc.history.undo_stack.size();
    ASSERT_TRUE(run_job(doc));
    EXPECT_TRUE(fs::exists(written)); // the file stays; the project does not change
    EXPECT_EQ(doc.project(), before);
    EXPECT_EQ(doc.history.undo_stack.size(), steps);
    EXPECT_TRUE(doc.notices.empty());

    EXPECT_EQ(render_range_now(doc, 999, 0, 10).error(), "no such track");
    EXPECT_EQ(render_range_now(doc, std::nullopt, 10, 10).error(), "the range is empty");
}

TEST_F(RenderFixture, NormalisingClipsSetsGainsFromThePeakOfTheirSpan) {
    std::vector<float> loud_then_quiet(2 * k_len);
    for (std::size_t i = 0; i < loud_then_quiet.size(); ++i)
        loud_then_quiet[i] = (i < k_len ? 0.8f : 0.1f) * (i % 2 ? 1.0f : -1.0f);
    loud_then_quiet[k_len + 7] = std::numeric_limits<float>::quiet_NaN();
    // Written as another program would: the program's own writers refuse the NaN.
    const fs::path file = dir / "media" / "lq.wav";
    ASSERT_TRUE(orvella::testing::write_float_wav(file, loud_then_quiet, 48000, orvella::testing::FloatWavLayout::Sox));
    const fs::path faint = write_samples(dir / "media" / "faint.wav", { std::vector<float>(100, 0.001f) });
    const fs::path later = write_samples(dir / "media" / "later.wav", { std::vector<float>(100, 0.5f) });

    Project p = base();
    p.sources[3] = Source{ FilePath(file.string()), 1, 48000, 2 * k_len };
    p.sources[4] = Source{ FilePath(faint.string()), 1, 48000, 100 };
    Track t = track_named(p, "Vox");
    t.clips.push_back(clip_of(p, 3, "whole", 0, 2 * k_len));
    t.clips.push_back(clip_of(p, 3, "quiet part", 0, k_len));
    t.clips.back().offset = k_len;
    t.clips.push_back(clip_of(p, 2, "silent", 0, k_len));
    t.clips.push_back(clip_of(p, 4, "faint", 0, 100));
    t.clips.back().gain_db = -2.0f;
    const std::uint64_t whole = t.clips[0].id, quiet = t.clips[1].id, silent = t.clips[2].id, faint_id = t.clips[3].id;
    p.tracks.emplace_back(std::move(t));
    Document doc = open(std::move(p));

    const auto gain_of = [&](std::uint64_t id) {
        for (const Clip& c : doc.project().tracks[0]->clips)
            if (c.id == id)
                return c.gain_db;
        return -999.0f;
    };
    const std::size_t steps = doc.history.undo_stack.size();
    normalize_clips(doc, { whole, quiet, silent }, -1.0f);
    EXPECT_EQ(doc.history.undo_stack.size(), steps + 1);
    EXPECT_EQ(last_label(doc), "Normalize");
    EXPECT_FLOAT_EQ(gain_of(whole), -1.0f - 20.0f * std::log10(0.8f));
    EXPECT_FLOAT_EQ(gain_of(quiet), -1.0f - 20.0f * std::log10(0.1f));
    EXPECT_EQ(gain_of(silent), 0.0f);

    normalize_clips(doc, { whole, quiet }, -1.0f); // the same gains: no new step
    EXPECT_EQ(doc.history.undo_stack.size(), steps + 1);

    normalize_clips(doc, { faint_id }, 0.0f); // would need +60 dB
    EXPECT_EQ(gain_of(faint_id), 24.0f);

    // A clip whose file has not loaded yet keeps its gain and makes no step.
    rig.manual_loads = true;
    doc.history.edit("Add", std::nullopt, [&](Project& q) {
        q.sources[5] = Source{ FilePath(later.string()), 1, 48000, 100 };
        Clip c = clip_of(q, 5, "later", 0, 100);
        c.gain_db = 1.5f;
        q.tracks[0].make_mut().clips.push_back(c);
    });
    doc.poll(); // asks the pool for the file, which stays unloaded
    const std::uint64_t later_id = doc.project().tracks[0]->clips.back().id;
    const std::size_t before = doc.history.undo_stack.size();
    normalize_clips(doc, { later_id, silent }, -1.0f);
    EXPECT_EQ(doc.history.undo_stack.size(), before);
    EXPECT_EQ(gain_of(later_id), 1.5f);
}

} // namespace
} // namespace orvella::ui
