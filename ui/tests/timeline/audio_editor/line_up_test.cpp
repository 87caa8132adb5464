// Lining the audio editor's clip up with the track under it, on a document
// whose noise files are loaded: the shift found, the step it makes, and the
// notice in every case, also where the project's start stops the move.

#include "timeline/audio_editor/frame.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/timeline_pane.hpp"

#include <orvella/media/wav_writer.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstdint>

namespace orvella::ui {
namespace {

using timeline_test::TimelinePane;

constexpr std::uint64_t k_rate = 48000;
// The clip takes four of the noise file's six seconds and the one under it takes five, so even an
// offset of 480 samples stays within the file.
constexpr std::uint64_t k_length = 4 * k_rate;

/** Six seconds of reproducible noise, or its inverse. */
std::filesystem::path noise(const std::filesystem::path& file, float sign) {
    std::vector<float> samples(6 * k_rate);
    // A fixed start value gives both files the same sequence, so the inverse is the exact negative
    // of the plain one and their correlation reaches -1.00.
    std::uint32_t state = 12345;
    for (float& s : samples) {
        // The product wraps at 32 bits, which is well defined for unsigned numbers and is part of
        // the sequence.
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Divided by 16777216 and lowered
        // by 0.5, they give values from -0.5 up to just under 0.5.
        s = sign * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
    }
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ std::move(samples) }, 48000)));
    return file;
}

struct Case {
    const char* name;
    std::uint64_t clip_start;
    std::uint64_t under_start;
    std::uint64_t under_offset;
    bool inverted;
    std::optional<SampleRange> selection;
    std::string notice;
    std::uint64_t start_after;
    bool step;
};

TEST(AudioEditorLineUp, TheClipMovesWhereItLinesUpBestAndTheNoticeSaysWhatWasDone) {
    orvella::testing::TempDir dir;
    const std::filesystem::path plain = noise(dir / "noise.wav", 1.0f);
    const std::filesystem::path inverse = noise(dir / "inverse.wav", -1.0f);
    const std::string advice =
        " \u00b7 opposite polarity: switch on \u00d8 to bring the low end back";
    // A shift of 480 samples at 48000 is 10.0 ms. In "stops at 0" the best match would start the
    // clip at -380, but it can only go back from 100 to 0, so the notice reports the 100 samples
    // really moved, -2.1 ms. A clip that stays where it is makes no undo step, yet still gets its
    // notice.
    const Case cases[] = {
        { "480 later", 48000, 48480, 0, false, {}, "Lined up: moved 10.0 ms, correlation 1.00", 48480, true },
        { "inverted", 48000, 48480, 0, true, {}, "Lined up: moved 10.0 ms, correlation -1.00" + advice, 48480, true },
        { "5 samples", 48000, 48480, 0, false, SampleRange{ 60000, 60005 }, "Nothing to compare there", 48000, false },
        { "aligned", 48000, 48000, 0, false, {}, "Lined up: moved 0.0 ms, correlation 1.00", 48000, false },
        { "stops at 0", 100, 0, 380, false, {}, "Lined up: moved -2.1 ms, correlation 1.00", 0, true },
        { "at 0 already", 0, 0, 480, false, {}, "Lined up: moved 0.0 ms, correlation 1.00", 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = Project::create("Line up", 48000);
        p.sources[7] = Source{ FilePath(plain.string()), 1, 48000, 6 * k_rate };
        p.sources[8] = Source{ FilePath(inverse.string()), 1, 48000, 6 * k_rate };
        Track vox = timeline_test::track(1, "Vox");
        Clip a = timeline_test::audio(50, c.clip_start, k_length);
        a.source = 7;
        vox.clips = { a };
        Track kick = timeline_test::track(2, "Kick");
        Clip b = timeline_test::audio(60, c.under_start, k_length + 48000, c.under_offset);
        b.source = c.inverted ? 8 : 7;
        kick.clips = { b };
        p.tracks.emplace_back(std::move(vox));
        p.tracks.emplace_back(std::move(kick));
        p.next_id = 100;
        TimelinePane pane(std::move(p));
        // Loading and drawing are done twice, so that jobs queued by the first frame are finished
        // too before the audio is compared.
        pane.rig.load_all();
        pane.frame();
        pane.rig.load_all();
        pane.frame();

        AudioEditor editor;
        editor.clip = 50;
        editor.selection = c.selection;
        // A copy taken before the move: the clip handed to line_up_clip stays as it was while the
        // document changes.
        const Project project = pane.project();
        pane.document->notices.clear();
        // The last argument is the id of the track to line up with, here the kick's.
        line_up_clip(*pane.document, project, *project.clip(50), editor, 2);
        ASSERT_EQ(pane.document->notices.size(), 1u);
        EXPECT_EQ(pane.document->notices.back().text, c.notice);
        EXPECT_EQ(pane.clip(50)->start, c.start_after);
        EXPECT_EQ(pane.steps(), c.step ? 1u : 0u);
        if (c.step) {
            EXPECT_EQ(pane.last_label(), "Line up the clip");
        }

        // The notices are cleared first, so an empty list means that this second call added none.
        pane.document->notices.clear();
        line_up_clip(*pane.document, project, *project.clip(50), editor, 77);
        EXPECT_TRUE(pane.document->notices.empty()) << "an Under id naming no track";
    }
}

TEST(AudioEditorLineUp, TiesKeepTheEarlierLagAndSilenceHasNone) {
    // The ramp 1, 2, 3 starts at index 0 in a and at index 2 in b. At lag 2 the overlapping parts
    // are both 1, 2, 3, 0, hence a correlation of exactly 1.
    const std::vector<float> a{ 1, 2, 3, 0, 0, 0 };
    const std::vector<float> b{ 0, 0, 1, 2, 3, 0 };
    const auto best = best_line_up_lag(a, b, 3);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->lag, 2) << "b follows a by two points";
    EXPECT_FLOAT_EQ(best->correlation, 1.0f);

    // Lags -1 and +1 read equally well: the earlier one is kept.
    const std::vector<float> middle{ 0, 1, 0 };
    const std::vector<float> sides{ 1, 0, 1 };
    // At lag -1 the overlap is 1, 0 against 1, 0, and at lag +1 it is 0, 1 against 0, 1. Both
    // reach 1 because only the overlapping points are weighed.
    const auto tie = best_line_up_lag(middle, sides, 1);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->lag, -1);
    EXPECT_FLOAT_EQ(tie->correlation, 1.0f);
    // Silence has no energy to scale a correlation by, so the answer is empty and not a lag of 0.
    const std::vector<float> silent(6, 0.0f);
    EXPECT_FALSE(best_line_up_lag(a, silent, 3));
}

} // namespace
} // namespace orvella::ui
