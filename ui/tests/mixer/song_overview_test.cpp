// The song strip's reckoning over a small song of buses, an audio and a MIDI
// clip: which clips an owner's overview shows, the columns they fill, the
// ruler's positions and the read-out.

#include "mixer/song_overview.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

Clip clip(std::uint64_t id, std::uint64_t start, std::uint64_t length, bool midi, std::uint64_t source = 0) {
    Clip c;
    c.id = id;
    c.start = start;
    c.length = length;
    c.source = source;
    // Having notes is what makes a clip MIDI. An audio clip leaves them unset and names its source
    // instead.
    if (midi)
        c.notes = Shared<NoteList>();
    return c;
}

// A track without a parent plays into the master; otherwise parent is the id of the bus it feeds.
Track track(std::uint64_t id, std::optional<std::uint64_t> parent, std::vector<Clip> clips) {
    Track t;
    t.id = id;
    t.name = "Track " + std::to_string(id);
    t.parent = parent;
    t.clips = std::move(clips);
    return t;
}

// Bass (1) plays into bus 4, which plays into bus 3; Keys (2) has a MIDI
// clip and plays into the master; a stray track (5) points at a loop of
// buses that never reaches anything.
Project song() {
    // Ids are set by hand so the tests can name them. The last clip ends at 48000 + 96000 = 144000
    // frames, which is the song's length.
    Project p;
    p.sample_rate = 48000;
    p.tracks.push_back(Shared<Track>(track(1, 4, { clip(10, 0, 48000, false, 7) })));
    p.tracks.push_back(Shared<Track>(track(2, std::nullopt, { clip(20, 48000, 96000, true) })));
    p.tracks.push_back(Shared<Track>(track(3, std::nullopt, {})));
    p.tracks.push_back(Shared<Track>(track(4, 3, {})));
    p.tracks.push_back(Shared<Track>(track(5, 6, { clip(50, 0, 10, false) })));
    p.tracks.push_back(Shared<Track>(track(6, 5, {})));
    return p;
}

std::vector<std::uint64_t> ids(const std::vector<const Clip*>& clips) {
    std::vector<std::uint64_t> out;
    for (const Clip* c : clips)
        out.push_back(c->id);
    return out;
}

TEST(SongOverview, OwnersShowTheClipsRoutedIntoThem) {
    const Project p = song();
    struct Case {
        const char* what;
        ChainOwner owner;
        std::vector<std::uint64_t> clips;
        std::optional<std::uint64_t> solo;
    };
    // Clip 10 sits on track 1 and reaches bus 3 by way of bus 4, so both show it. The master lists
    // every clip, even 50, whose buses 5 and 6 only feed each other. A clip owner shows itself
    // alone and solos the track holding it.
    const Case cases[] = {
        { "a bus through another bus", ChainOwner::track(3), { 10 }, 3 },
        { "the bus between", ChainOwner::track(4), { 10 }, 4 },
        { "a track", ChainOwner::track(2), { 20 }, 2 },
        { "a loop of buses ends", ChainOwner::track(6), { 50 }, 6 },
        { "the master", ChainOwner::master(), { 10, 20, 50 }, std::nullopt },
        { "a clip effect", ChainOwner::clip(20), { 20 }, 2 },
        { "a gone track", ChainOwner::track(99), {}, std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(overview_clips(p, c.owner)), c.clips) << c.what;
        EXPECT_EQ(solo_track(p, c.owner), c.solo) << c.what;
    }
}

TEST(SongOverview, AMidiClipIsABandAndAudioFollowsItsPeaks) {
    Project p = song();
    // Creates the source that clip 10 refers to, at the project's own rate, so clip and peak
    // frames match one to one.
    p.sources[7].sample_rate = 48000;
    const std::uint64_t length = song_length(p);
    ASSERT_EQ(length, 144000u);
    media::Peaks peaks;
    peaks.channel_count = 1;
    peaks.frames = 48000;
    peaks.sample_rate = 48000;
    media::PeakLevel level;
    level.block = 256;
    // One entry covers 256 frames. 48000 / 256 is 187.5, so the division gives 187 and the extra
    // entry covers the last half block.
    level.channels.assign(1, std::vector<media::PeakEntry>(48000 / 256 + 1, media::PeakEntry{ -0.5f, 0.5f }));
    peaks.levels.push_back(level);

    // Twelve columns over 144000 frames are 12000 frames each: clip 10 fills columns 0 to 3 and
    // the MIDI clip columns 4 to 11.
    const auto none = song_overview(p, ChainOwner::master(), length, 12, nullptr);
    EXPECT_EQ(none[0], 0.0f) << "no peaks yet: the audio clip stays empty";
    EXPECT_FLOAT_EQ(none[4], 0.35f);
    EXPECT_FLOAT_EQ(none[11], 0.35f);

    const auto full = song_overview(p, ChainOwner::master(), length, 12,
                                    [&](const Clip& c) { return c.id == 10 ? &peaks : nullptr; });
    // Peaks of 0.5 are the loudest here and are scaled up to 1. The MIDI band keeps its fixed 0.35
    // with or without them.
    EXPECT_FLOAT_EQ(full[0], 1.0f) << "the loudest column is the top of the scale";
    EXPECT_FLOAT_EQ(full[3], 1.0f);
    EXPECT_FLOAT_EQ(full[4], 0.35f);
    EXPECT_EQ(song_overview(p, ChainOwner::track(2), length, 12, nullptr)[0], 0.0f) << "only Keys' clip";
}

TEST(SongStrip, RulerDragsAndReadOut) {
    // The ruler starts at x 100 and is 100 wide, so x 150 is halfway: 50 / 100 * 1000 = 500.
    // Positions off either end are held to 0 and to the length.
    EXPECT_EQ(ruler_position(150.0f, 100.0f, 100.0f, 1000), 500u);
    EXPECT_EQ(ruler_position(50.0f, 100.0f, 100.0f, 1000), 0u);
    EXPECT_EQ(ruler_position(400.0f, 100.0f, 100.0f, 1000), 1000u);
    // The limit is inclusive, 48000 / 4 = 12000 frames, and the distance counts in either
    // direction.
    EXPECT_TRUE(drag_is_click(0, 12000, 48000)) << "a quarter of a second";
    EXPECT_FALSE(drag_is_click(12001, 0, 48000));
    // Part seconds are dropped, not rounded: one frame short of 126 seconds still reads 2:05.
    EXPECT_EQ(song_time_text(125 * 48000 + 47999, 48000), "2:05");
    EXPECT_EQ(song_time_text(0, 48000), "0:00");
    // An empty project has length 1 rather than 0.
    EXPECT_EQ(song_length(Project{}), 1u);
}

TEST(SongStrip, LocatingLoopingAndSoloOnADocument) {
    test::Rig rig;
    Project p = song();
    p.tracks[0].make_mut().name = "Bass";
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    const std::uint64_t length = song_length(doc.project());

    locate_song(doc, length / 2, length);
    EXPECT_EQ(song_playhead(doc), length / 2);
    locate_song(doc, length * 3, length);
    EXPECT_EQ(song_playhead(doc), length) << "at most the song's end";

    const std::size_t steps = doc.history.undo_stack.size();
    const std::uint64_t changes = doc.history.change_count;
    // Written straight to the project, past the history, so it adds neither an undo step nor a
    // change to the counts just taken.
    doc.history.project.loop_off = true;
    loop_song_passage(doc, 30000, 60000, length);
    EXPECT_EQ(doc.project().loop_range, (SampleRange{ 30000, 60000 }));
    EXPECT_FALSE(doc.project().loop_off);
    EXPECT_EQ(song_playhead(doc), 30000u) << "the playhead goes to the loop's start";
    EXPECT_EQ(doc.history.undo_stack.size(), steps) << "no undo step";
    EXPECT_EQ(doc.history.change_count, changes + 1) << "but the project counts as changed";

    toggle_song_solo(doc, 1);
    EXPECT_TRUE(doc.project().tracks[0]->solo);
    toggle_song_solo(doc, 1);
    EXPECT_FALSE(doc.project().tracks[0]->solo);
    // Switching solo on and off are two separate steps under the same label. The unknown track 99
    // below adds none.
    ASSERT_EQ(doc.history.undo_stack.size(), steps + 2);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Solo Bass");
    EXPECT_EQ(doc.history.undo_stack[steps].label, "Solo Bass");
    toggle_song_solo(doc, 99);
    EXPECT_EQ(doc.history.undo_stack.size(), steps + 2);
}

// The strip over a real engine whose stream runs at 44.1 kHz under a 48 kHz
// project: the ruler of a 600-point strip spans x 126 to 480 (354 points
// for a ten-second song), so 35.4 points are a second.
struct EngineStrip {
    static constexpr float k_left = 126.0f, k_width = 354.0f, k_y = 130.0f;
    test::Rig rig;
    Document doc = make(rig);
    // Built from doc, so it is declared after it. Its 44100 differs from the project's 48000, so a
    // position left unconverted, or converted twice, shows up in the tests.
    std::unique_ptr<engine::EngineProcessor> processor = doc.build_processor(44100, 256);
    engine::AudioBuffers buffers{ 2, 2, 256 };
    editors::testing::Harness harness{ { 600, 200 } };
    // The body reads this on every frame, so a test can turn the strip over to another owner
    // between frames.
    ChainOwner owner = ChainOwner::track(1);

    static Document make(test::Rig& rig) {
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        Project p = Project::create("Strip", 48000);
        // A MIDI clip gives the song its ten seconds without needing an audio file.
        Track bass = track(1, std::nullopt, { clip(10, 0, 10 * 48000, true) });
        bass.name = "Bass";
        p.tracks.emplace_back(std::move(bass));
        // Starts later ids well past the hand-set 1 and 10, so new ones don't collide with them.
        p.next_id = 100;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) { plugin_window_transport(ui, doc, owner, { { 0, 104 }, { 600, 156 } }); };
    }
    // Inverse of the ruler: 5 s is halfway, 126 + 0.5 * 354 = 303.
    static float x_at(double seconds) { return k_left + static_cast<float>(seconds / 10.0) * k_width; }
    /** Where the audio side stands, in its stream's frames. */
    std::uint64_t stream_position() const { return processor->position; }
    // The strip's frames, then a block of audio that takes in what they sent.
    void frames() {
        // The order matters: the interface sends its commands, the audio block takes them in, and
        // poll() then brings the engine's state back to the document. Checks made before this see
        // the old playhead.
        harness.frames_until_idle(body());
        processor->process(buffers.block(256));
        doc.poll();
    }
};

TEST(SongStrip, TheRulerLocatesAndLoopsAnEngineRunningAtAnotherRate) {
    EngineStrip s;
    ASSERT_NE(s.processor, nullptr);
    s.frames();
    s.harness.click({ EngineStrip::x_at(5.0), EngineStrip::k_y });
    s.frames();
    EXPECT_EQ(song_playhead(s.doc), 5u * 48000) << "half the song, in project frames";
    EXPECT_EQ(s.stream_position(), 5u * 44100) << "converted once, by the engine";

    // 0.2 s is still a click: it locates where it was let go.
    s.harness.drag({ EngineStrip::x_at(2.0), EngineStrip::k_y }, { EngineStrip::x_at(2.2), EngineStrip::k_y }, 4);
    s.frames();
    EXPECT_FALSE(s.doc.project().loop_range);
    // The tolerance is one point of the strip, 48000 / 35.4 or about 1356 frames, as a pointer
    // position can't be held to be finer than that.
    EXPECT_NEAR(static_cast<double>(song_playhead(s.doc)), 2.2 * 48000, 48000 / 35.4);

    struct Drag {
        double from, to;
    };
    // The second drag runs right to left, from 8 s to 1 s, and must still give a range with its
    // start before its end.
    for (const Drag d : { Drag{ 3.0, 6.0 }, Drag{ 8.0, 1.0 } }) {
        SCOPED_TRACE(d.from);
        // Switched off before each drag, so finding it on afterwards is the drag's doing.
        s.doc.history.project.loop_off = true;
        s.harness.drag({ EngineStrip::x_at(d.from), EngineStrip::k_y }, { EngineStrip::x_at(d.to), EngineStrip::k_y }, 6);
        s.frames();
        const auto loop = s.doc.project().loop_range;
        ASSERT_TRUE(loop) << "a drag of more than a quarter second loops, either way";
        EXPECT_FALSE(s.doc.project().loop_off) << "and turns the loop on";
        EXPECT_NEAR(static_cast<double>(loop->first), std::min(d.from, d.to) * 48000, 48000 / 35.4);
        EXPECT_NEAR(static_cast<double>(loop->second), std::max(d.from, d.to) * 48000, 48000 / 35.4);
        EXPECT_EQ(song_playhead(s.doc), loop->first) << "the playhead goes to its start";
        EXPECT_TRUE(s.doc.history.undo_stack.empty()) << "no undo step";
    }
}

TEST(SongStrip, SoloIsAStepOfTheTrackAndTheMasterHasNone) {
    EngineStrip s;
    s.frames();
    const editors::PaintRecording rec = s.harness.record(s.body());
    const editors::Shape* letter = test::painted_text(rec, "S");
    ASSERT_NE(letter, nullptr);
    // Both clicks use the place recorded before the first, so the button has to stay put when its
    // state changes. The letter points into rec, which must outlive the loop.
    for (int i = 0; i < 2; ++i) {
        s.harness.click(letter->rect.center());
        s.frames();
    }
    ASSERT_EQ(s.doc.history.undo_stack.size(), 2u);
    EXPECT_EQ(s.doc.history.undo_stack[0].label, "Solo Bass");
    EXPECT_EQ(s.doc.history.undo_stack[1].label, "Solo Bass");
    EXPECT_FALSE(s.doc.project().tracks[0]->solo);

    s.owner = ChainOwner::master();
    EXPECT_EQ(test::painted_text(s.harness.record(s.body()), "S"), nullptr) << "the master's window has no Solo";
}

} // namespace
} // namespace orvella::ui
