// The audio editor's chips strip, drawn in the editor window of a headless
// timeline pane: counts with and without an analysis, dimmed kinds, the
// overlay switch, and a menu row whose request the same frame carries out.

#include "orvella/ui/timeline/audio_editor/chips_panel.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/painted_text.hpp"
#include "support/timeline_pane.hpp"

#include <orvella/media/wav_writer.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using timeline_test::TimelinePane;
using editors::PaintRecording;
using editors::Shape;
using editors::Vec2;

// Clip 50 covers the whole of source 7, one second at 48000, and both numbers are used as they
// stand by the tests below. The path names no file made here, so a test that needs real audio
// replaces it before the pane is built. Setting next_id to 100 keeps ids given out later clear of
// these.
Project song() {
    Project p = Project::create("Song", 48000);
    p.sources[7] = Source{ FilePath("/media/vox.wav"), 1, 48000, 48000 };
    Track t = timeline_test::track(1, "Vox");
    Clip a = timeline_test::audio(50, 0, 48000);
    a.source = 7;
    t.clips = { a };
    p.tracks.emplace_back(std::move(t));
    p.next_id = 100;
    return p;
}

/** Two clicks and no clipped peaks, at levels the finders find nothing in. */
std::shared_ptr<const ClipAnalysis> analysis() {
    auto a = std::make_shared<ClipAnalysis>();
    // The five lists keep one value per frame and must stay equally long. 480 frames at a hop of
    // 100 samples come to 48000, exactly the length set below.
    a->frames.levels_db.assign(480, -130.0f);
    a->frames.periodicity.assign(480, 0.0f);
    a->frames.flatness.assign(480, 1.0f);
    a->frames.centroid_hz.assign(480, 0.0f);
    a->frames.high_share.assign(480, 0.0f);
    a->frames.hop = 100;
    a->frames.length = 48000;
    a->frames.rate = 48000;
    // These bounds come back unchanged in the menu test, where the repair entry must hold the same
    // two pairs, and their number is the "2" expected beside the label.
    a->clicks = { { 2000, 2010 }, { 30000, 30020 } };
    return a;
}

// The constructor opens the editor on clip 50 and draws one frame, so the editor exists before a
// test reaches for it through editor().
struct ChipsPane : TimelinePane {
    explicit ChipsPane(Project p = song()) : TimelinePane(std::move(p)) {
        open_audio_editor(view, 50);
        frame();
    }
    AudioEditor& editor() { return *view.audio_editor; }
    // Puts a finished result in place without running the worker. The clip id is set with it, as
    // the result belongs to that clip. Nothing is drawn here, so a recording made earlier still
    // shows the old counts.
    void analysed() {
        editor().analysis_result = analysis();
        editor().analysed_clip = 50;
    }
    /** The label's painted shape in the strip. */
    const Shape& label(const PaintRecording& rec, std::string_view text) {
        const Shape* s = test::painted_text(rec, text);
        EXPECT_NE(s, nullptr) << text;
        return *s;
    }
    // The move, the press and the release each get a frame of their own, so the strip sees them as
    // three separate states of the pointer. The frame after the release also lets whatever the
    // click asked for take effect before the caller looks.
    void click(Vec2 at) {
        move(at);
        frame();
        button(at, true);
        frame();
        button(at, false);
        frame();
        pause();
    }
    /** The count drawn right after a label. */
    std::string count_after(const PaintRecording& rec, std::string_view text) {
        // Relies on the paint order: the shape that follows the label's text is its count. A label
        // that is absent or painted last gives an empty string, which no expected count equals.
        const auto found = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Text && s.text == text;
        });
        return found != rec.end() && found + 1 != rec.end() ? (found + 1)->text : std::string();
    }
    /** The status dot of the chip whose label is `text`: the circle before it. */
    const Shape* dot_of(const PaintRecording& rec, std::string_view text) {
        // Remembers the latest circle while walking in paint order and hands it back on reaching
        // the label. Null means that the label is absent or that no circle came before it.
        const Shape* dot = nullptr;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Circle)
                dot = &s;
            if (s.kind == Shape::Kind::Text && s.text == text)
                return dot;
        }
        return nullptr;
    }
};

constexpr const char* k_labels[] = { "Phrases", "Background", "Breaths", "Sibilants", "Clicks", "Clipping", "Hits" };

TEST(AudioEditorChips, CountsWaitForTheAnalysisThenDimWhatIsNotThere) {
    ChipsPane pane;
    PaintRecording rec = pane.record();
    // Until a result is there, each chip shows an ellipsis instead of a number and keeps the weak
    // text colour. A count of zero would wrongly read as a search that found nothing.
    for (const char* label : k_labels) {
        EXPECT_EQ(pane.count_after(rec, label), "\u2026") << label;
        EXPECT_EQ(pane.label(rec, label).fill, editors::ui_palette(pane.harness.ui()).text_weak) << "not dimmed";
    }

    // The value 9 names no kind, and the lookup must answer with a usable name instead of reading
    // past its names.
    EXPECT_EQ(chip_kind_name(static_cast<ChipKind>(9)), "Phrases") << "a byte past the seven";

    pane.analysed();
    rec = pane.record();
    EXPECT_EQ(pane.count_after(rec, "Clicks"), "2");
    EXPECT_EQ(pane.count_after(rec, "Clipping"), "0");
    EXPECT_EQ(pane.count_after(rec, "Hits"), "0") << "no audio loaded: the moved pairs only";
    const Shape* dot = pane.dot_of(rec, "Clipping");
    ASSERT_NE(dot, nullptr);
    // Alpha is scaled along with the colour: 255 x 0.4 = 102, and 245 x 0.4 = 98 for red. The dot
    // of Clicks, which has two finds, keeps its full alpha of 255 below.
    EXPECT_EQ(dot->stroke.color, (editors::Rgba{ 98, 60, 24, 102 })) << "the kind colour x 0.4";
    EXPECT_NE(pane.label(rec, "Clipping").fill, editors::ui_palette(pane.harness.ui()).text_weak);
    EXPECT_EQ(pane.dot_of(rec, "Clicks")->stroke.color, (editors::Rgba{ 240, 85, 85, 255 }));

    // Shown, the same kind reads in the text colour though it found nothing.
    pane.editor().shown = { ChipKind::Clipping };
    rec = pane.record();
    EXPECT_EQ(pane.label(rec, "Clipping").fill, editors::ui_palette(pane.harness.ui()).text);
}

TEST(AudioEditorChips, AClickSwitchesTheOverlayEvenWhenListedTwice) {
    ChipsPane pane;
    // The recording is a temporary that lasts to the end of this statement, so the centre is
    // copied out at once and the shape is not kept.
    const Vec2 at = pane.label(pane.record(), "Clicks").rect.center();
    pane.click(at);
    EXPECT_EQ(pane.editor().shown, std::vector<ChipKind>{ ChipKind::Clicks });
    // With Clicks listed twice, taking out only the first would leave the overlay on after a click
    // meant to switch it off. Both must go, and Hits must stay.
    pane.editor().shown = { ChipKind::Clicks, ChipKind::Hits, ChipKind::Clicks };
    pane.click(at);
    EXPECT_EQ(pane.editor().shown, std::vector<ChipKind>{ ChipKind::Hits });
}

TEST(AudioEditorChips, AMenuRowShowsItsKindAndItsRequestRunsInThatFrame) {
    ChipsPane pane;
    pane.analysed();
    const PaintRecording rec = pane.record();
    // An iterator is kept here, not just the shape, because the count is reached as the next shape
    // in the recording.
    const auto label = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "Clicks"; });
    ASSERT_NE(label, rec.end());
    const Shape& count = *(label + 1);
    // The menu zone: the chip's last 20 pixels, right of the count.
    pane.click({ count.rect.max.x + 12.0f, count.rect.center().y });
    const PaintRecording menu = pane.record();
    const Shape* row = test::painted_text(menu, "Repair them all");
    ASSERT_NE(row, nullptr) << "the menu opened";
    // Choosing the row does two things: it adds the kind to the shown ones and leaves a request,
    // which is back at -1 once it has been carried out.
    pane.click(row->rect.center());
    EXPECT_EQ(pane.editor().shown, std::vector<ChipKind>{ ChipKind::Clicks });
    EXPECT_EQ(pane.editor().request.action, -1) << "carried out";
    const Clip* clip = pane.document->project().clip(50);
    ASSERT_TRUE(clip->edits);
    // Both clicks land in one entry, so a single undo step covers the whole repair.
    EXPECT_EQ((**clip->edits).entries,
              (std::vector<AudioEdits::Entry>{ { true, AudioEdits::Clicks{ { { 2000, 2010 }, { 30000, 30020 } } } } }));
    EXPECT_EQ(pane.document->history.undo_stack.back().label, "Repair the audio");
}

TEST(AudioEditorChips, TheSensitivitySliderSetsOnlyTheSensitivityAndTheHitsFollowNextFrame) {
    orvella::testing::TempDir dir;
    // Five bursts start at 4000, 13000, 22000, 31000 and 40000; the next, at 49000, would lie past
    // the end. Each is a sine of 400 samples that starts at full strength and falls in a straight
    // line from 0.8 towards zero, which gives a sharp onset to find.
    std::vector<float> samples(48000, 0.0f);
    for (std::size_t at = 4000; at + 400 < samples.size(); at += 9000)
        for (std::size_t i = 0; i < 400; ++i)
            samples[at + i] = 0.8f * static_cast<float>(std::sin(0.3 * static_cast<double>(i))) *
                              (1.0f - static_cast<float>(i) / 400.0f);
    // The same samples go into the file the pane loads and into the analysis made below, so the
    // hits and the analysis describe the same sound.
    const std::filesystem::path file = dir / "hits.wav";
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples }, 48000)));
    Project p = song();
    p.sources[7].path = FilePath(file.string());
    ChipsPane pane(std::move(p));
    pane.rig.load_all();
    pane.frame();
    pane.editor().analysis_result =
        std::make_shared<const ClipAnalysis>(analyze_clip_file(media::AudioData::create({ samples }, 48000)));
    pane.editor().analysed_clip = 50;
    pane.frame();
    ASSERT_TRUE(pane.editor().hits) << "the audio is loaded";
    // The cached value tells which sensitivity the present hits were found with. It equals the
    // starting 0.5 here, and the checks at the end compare it with the moved slider.
    EXPECT_EQ(pane.editor().hits_sensitivity_cached, 0.5f);
    const auto before = pane.editor().hits;

    const PaintRecording rec = pane.record();
    const auto count = pane.count_after(rec, "Hits");
    const auto label = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "Hits"; });
    ASSERT_NE(label, rec.end());
    pane.click({ (label + 1)->rect.max.x + 12.0f, (label + 1)->rect.center().y });
    const PaintRecording menu = pane.record();
    // The row's text serves as the anchor for finding the slider, whose own place is not looked
    // up.
    const Shape* grid = test::painted_text(menu, "Every hit onto the grid");
    ASSERT_NE(grid, nullptr) << "the Hits menu opened";
    // The slider lies above the separator over the rows: press up the menu until it moves.
    for (float y = grid->rect.min.y - 4.0f; y > grid->rect.min.y - 60.0f && pane.editor().hits_sensitivity == 0.5f;
         y -= 3.0f)
        pane.click({ grid->rect.min.x + 2.0f, y });
    EXPECT_LT(pane.editor().hits_sensitivity, 0.2f) << "pressed near the slider's left end";
    EXPECT_EQ(pane.editor().request.action, -1) << "no request";
    // Moving the slider changes only what is found, so the clip must still be without edits.
    EXPECT_FALSE(pane.document->project().clip(50)->edits);
    EXPECT_EQ(pane.editor().hits_sensitivity_cached, pane.editor().hits_sensitivity)
        << "the frames after the change found the hits again";
    EXPECT_NE(pane.editor().hits, before);
    EXPECT_FALSE(count.empty());
}

} // namespace
} // namespace orvella::ui
