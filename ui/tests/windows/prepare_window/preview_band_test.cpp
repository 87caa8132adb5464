// The Express Mix preview band over a real engine whose stream runs at
// 44.1 kHz under a 48 kHz project: clicks, drags and marker labels move the
// playhead or loop a passage, the Before / After switch, the shown row's
// gain, and the loudness overview of the rows.

#include "windows/prepare_window/preview_band.hpp"

#include "windows/prepare_window/express_mix_window.hpp"

#include "document/song_position.hpp"
#include "support/clip_fixtures.hpp"
#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"

#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace orvella::ui {
namespace {

// A row whose analysis holds nothing but the 400 ms level history, in dB, which is all these tests
// need from it.
ExpressMixRow levels_row(std::vector<float> levels, RowStatus status = RowStatus::Ready, bool include = true) {
    ExpressMixRow r;
    r.status = status;
    r.include = include;
    dsp::TrackAnalysis analysis;
    analysis.levels_400ms = std::move(levels);
    r.proposal = TrackProposal{ .analysis = std::move(analysis) };
    return r;
}

TEST(PreviewBand, TheOverviewSumsIncludedReadyTracksAsPower) {
    ExpressMixState state;
    // The bus is at 0 dB throughout and the failed and excluded rows hold three values at 0 dB.
    // Counting any of them would make it the loudest point and also fill the third column.
    ExpressMixRow bus = levels_row({ 0.0f, 0.0f, 0.0f, 0.0f });
    bus.bus = BusContents{};
    state.rows = { levels_row({ -10.0f, -20.0f }), levels_row({ -10.0f, -60.0f }),
                   levels_row({ 0.0f, 0.0f, 0.0f }, RowStatus::Failed), levels_row({ 0.0f, 0.0f, 0.0f }, RowStatus::Ready, false),
                   bus };
    // Four columns over 0.8 s at 10 Hz: one history value per column.
    const std::vector<float> columns = loudness_overview(state, 8, 10, 4);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_FLOAT_EQ(columns[0], 1.0f) << "the loudest point";
    // Levels are added as power and scaled to the loudest column over a 40 dB range. The first
    // column sums to 0.1 + 0.1 = 0.2, the second to 0.01 + 0.000001, which is about 13 dB lower
    // and so draws at (40 - 13) / 40, roughly 0.675.
    const double second = 10.0 * std::log10((std::pow(10.0, -2.0) + std::pow(10.0, -6.0)) / (2.0 * std::pow(10.0, -1.0)));
    EXPECT_NEAR(columns[1], (second + 40.0) / 40.0, 1e-5);
    EXPECT_EQ(columns[2], 0.0f) << "past the histories; failed, excluded and bus rows add nothing";
    EXPECT_EQ(columns[3], 0.0f);
    // A sample rate of zero must not lead to a division by zero; the result still has one value
    // for each column asked for.
    EXPECT_EQ(loudness_overview(ExpressMixState{}, 1, 0, 3), std::vector<float>(3, 0.0f)) << "rate 0, nothing ready";
}

TEST(PreviewBand, TheGainShowsOnlyForAnIncludedReadyRowInTheTracksTab) {
    ExpressMixState state;
    state.rows = { levels_row({}), levels_row({}, RowStatus::Listening), levels_row({}, RowStatus::Ready, false) };
    state.rows[0].level_offset = 1.5f;
    state.view = { ExpressMixView::Kind::Row, 0 };
    EXPECT_EQ(shown_row_gain(state), std::nullopt) << "the Mix tab";
    state.tab = ExpressMixTab::Tracks;
    EXPECT_EQ(shown_row_gain(state), "+1.5 dB");
    // Rounds to zero at one decimal and must not show as "-0.0 dB".
    state.rows[0].level_offset = -0.04f;
    EXPECT_EQ(shown_row_gain(state), "+0.0 dB");
    // Row 1 is still listening, row 2 is excluded and row 3 lies past the end of the list, as can
    // happen with a stale view.
    for (const std::size_t row : { 1u, 2u, 3u }) {
        state.view.row = row;
        EXPECT_EQ(shown_row_gain(state), std::nullopt) << row;
    }
}

// The band of a 600-point window: its strip spans x 22 to 480 (458 points
// for a ten-second song) between y 124 and 150; the footer lies below.
struct Band : test::DrawnFrames {
    // One second is 45.8 points wide, and k_y is the middle of the strip's height.
    static constexpr float k_left = 22.0f, k_width = 458.0f, k_y = 137.0f;
    // The rig is declared before the document because the document is built from the rig's
    // environment.
    test::Rig rig;
    Document doc;
    std::unique_ptr<engine::EngineProcessor> processor;
    engine::AudioBuffers buffers{ 2, 2, 256 };
    ExpressMixState state{};
    ExpressMixActions actions{};

    explicit Band(bool with_clip = true) : DrawnFrames({ 600, 220 }), doc(make(rig, with_clip)) {
        // The processor runs at 44.1 kHz while the project counts in 48 kHz frames, so a missing
        // or doubled rate conversion shows up as a wrong position.
        processor = doc.build_processor(44100, 256);
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    // Static because it runs while the fixture's members are still being initialised; it may only
    // touch the rig passed to it. The ten-second clip sets the song's length, while the marker at
    // 7 s does not.
    static Document make(test::Rig& rig, bool with_clip) {
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        Project p = Project::create("Band", 48000);
        const std::uint64_t id = p.add_track("Bass");
        if (with_clip)
            p.tracks[0].make_mut().clips.push_back(test::clip_at(10, 0, 10 * 48000));
        (void)id;
        p.markers.push_back(Marker{ 50, 7 * 48000, "Chorus" });
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            const PreviewBandInputs in{ &doc, false, song_playhead(doc) };
            preview_band(ui, { { 0, 104 }, { 600, 156 } }, { { 0, 156 }, { 600, 210 } }, state,
                         editors::dark_palette(), in, actions);
        };
    }
    // Turns a song time into a point on the strip: 1 s lies at 22 + 45.8 = 67.8.
    static float x_at(double seconds) { return k_left + static_cast<float>(seconds / 10.0) * k_width; }
    // The order matters: drawing handles the pointer input, the processor then takes up what was
    // sent, and the poll lets the document catch up with it.
    void frames() {
        draw(body());
        processor->process(buffers.block(256));
        doc.poll();
    }
};

TEST(PreviewBand, AClickPlaysFromThereConvertedOnceByTheEngine) {
    Band b;
    ASSERT_NE(b.processor, nullptr);
    b.frames();
    b.h.click({ Band::x_at(1.0), Band::k_y });
    b.frames();
    // The tolerance is one point of the strip, 48000 / 45.8 or about 1048 frames, since a click
    // can't be placed more finely.
    EXPECT_NEAR(static_cast<double>(song_playhead(b.doc)), 48000.0, 48000.0 / 45.8);
    // One second has to arrive as 44100. Without conversion it would be 48000, and converted twice
    // about 40517, both outside the tolerance of some 963 frames.
    EXPECT_NEAR(static_cast<double>(b.processor->position), 44100.0, 44100.0 / 45.8) << "at the stream's rate";
    EXPECT_TRUE(b.doc.history.undo_stack.empty());

    b.choose(b.body(), "Chorus");
    b.frames();
    // Exact, because the marker's own position is used and not the pixel that was clicked.
    EXPECT_EQ(song_playhead(b.doc), 7u * 48000) << "a marker label plays from the marker";
}

TEST(PreviewBand, ALongDragLoopsEitherWayAndAShortOneSeeks) {
    Band b;
    b.frames();
    // Only about 9 points long. The drag leaves no loop and seeks to where it ended, 2.2 s, not to
    // where it began.
    b.h.drag({ Band::x_at(2.0), Band::k_y }, { Band::x_at(2.2), Band::k_y }, 4);
    b.frames();
    EXPECT_FALSE(b.doc.project().loop_range) << "a fifth of a second is a click";
    EXPECT_NEAR(static_cast<double>(song_playhead(b.doc)), 2.2 * 48000, 48000 / 45.8);

    struct Drag {
        double from, to;
    };
    // The second drag runs from right to left, so the ends have to be sorted before they become a
    // loop range.
    for (const Drag d : { Drag{ 3.0, 6.0 }, Drag{ 8.0, 1.0 } }) {
        SCOPED_TRACE(d.from);
        // Looping is switched off before each drag, so the check below proves that the drag itself
        // turns it on.
        b.doc.history.project.loop_off = true;
        const std::uint64_t changes = b.doc.history.change_count;
        b.h.drag({ Band::x_at(d.from), Band::k_y }, { Band::x_at(d.to), Band::k_y }, 6);
        b.frames();
        const auto loop = b.doc.project().loop_range;
        ASSERT_TRUE(loop);
        EXPECT_FALSE(b.doc.project().loop_off) << "the loop is switched on";
        EXPECT_NEAR(static_cast<double>(loop->first), std::min(d.from, d.to) * 48000, 48000 / 45.8);
        EXPECT_NEAR(static_cast<double>(loop->second), std::max(d.from, d.to) * 48000, 48000 / 45.8);
        EXPECT_EQ(song_playhead(b.doc), loop->first) << "played from its left end";
        // The drag moves in six steps but may change the project once only, so the range is not
        // written for each step.
        EXPECT_EQ(b.doc.history.change_count, changes + 1);
        EXPECT_TRUE(b.doc.history.undo_stack.empty()) << "no undo step";
    }
}

TEST(PreviewBand, BeforeAndAfterRebuildOnlyOnAChange) {
    Band b;
    b.frames();
    b.choose(b.body(), "Before");
    EXPECT_FALSE(b.state.after);
    EXPECT_TRUE(b.state.preview_dirty);
    // Nothing in this fixture rebuilds the preview, so the flag is cleared by hand to see whether
    // the next click sets it again.
    b.state.preview_dirty = false;
    b.pause(b.body());
    b.choose(b.body(), "Before");
    EXPECT_FALSE(b.state.preview_dirty) << "already on Before";
    b.pause(b.body());
    b.choose(b.body(), "After");
    EXPECT_TRUE(b.state.after);
    EXPECT_TRUE(b.state.preview_dirty);

    b.pause(b.body());
    b.choose(b.body(), "Listen");
    // The band only records the wish in its actions; it does not touch the transport while
    // drawing.
    EXPECT_TRUE(b.actions.play_pause) << "the transport toggles after the window";
}

TEST(PreviewBand, ASongWithoutClipsReadsNothingLong) {
    Band b(false);
    b.frames();
    EXPECT_TRUE(b.shows("0:00 / 0:00"));
    // Halfway along the strip, yet there is no length to take half of, so the playhead has to stay
    // at 0. The marker at 7 s does not make the song longer.
    b.h.click({ Band::x_at(5.0), Band::k_y });
    b.frames();
    EXPECT_EQ(song_playhead(b.doc), 0u) << "the song is one sample long";
}

} // namespace
} // namespace orvella::ui
