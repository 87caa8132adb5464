// The audio editor through the real App in a window on a private X server:
// a double click on a clip of a WAV with clicks opens the editor window
// with its chips, the analysis fills the Clicks count, and the chip's menu
// repairs them as one undo step that Edit › Undo names.
#include "support/document_fixture.hpp"
#include "support/window_rig.hpp"

#include <orvella/engine/media/media_key.hpp>
#include <orvella/media/wav_writer.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace orvella::ui::test {
namespace {

using editors::Vec2;

/** Two seconds of a quiet tone with a click every quarter second. */
std::filesystem::path clicky_wav(const std::filesystem::path& file) {
    std::vector<float> samples(96000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    for (std::size_t at = 6000; at + 1 < samples.size(); at += 12000) {
        samples[at] = 0.95f;
        samples[at + 1] = -0.95f;
    }
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples }, 48000)));
    return file;
}

struct AudioEditorWindow {
    std::filesystem::path wav{};
    WindowRig t{ { 1200, 760 }, [this](AppRig& r) {
                    wav = clicky_wav(r.dir.path() / "media" / "clicky.wav");
                    r.adjust = [&r, this](AppStart& start) {
                        Project p = Project::create("Retouch", 48000);
                        p.sources[7] = Source{ FilePath(wav.string()), 1, 48000, 96000 };
                        Track track;
                        track.id = 1;
                        track.name = "Vox";
                        Clip c;
                        c.id = 11;
                        c.name = "Take";
                        c.source = 7;
                        c.length = 96000;
                        track.clips.push_back(c);
                        p.tracks.emplace_back(std::move(track));
                        p.next_id = 1000;
                        start.document = std::make_shared<Document>(
                            Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
                    };
                } };

    TimelineView& view() { return t.app->view().timeline; }
    Document& document() { return *t.app->document(); }
    Vec2 on_clip() {
        const TimelineView& v = view();
        return { v.clip_area.min.x + static_cast<float>((24000.0 - v.scroll_samples) / v.samples_per_pixel),
                 v.clip_area.min.y + v.row_tops[0] - v.scroll_y + 40.0f };
    }
    /** Frames, loading media, until `done` or a minute passed. */
    bool frames_until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            t.r.rig.load_all();
            t.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    /** The text painted right after `label` in one frame. */
    std::optional<editors::Shape> after(const editors::PaintRecording& rec, std::string_view label) {
        for (std::size_t i = 0; i + 1 < rec.size(); ++i)
            if (rec[i].kind == editors::Shape::Kind::Text && rec[i].text == label)
                return rec[i + 1];
        return std::nullopt;
    }
};

TEST(AudioEditorWindow, ADoubleClickOpensTheChipsAndTheClicksMenuRepairsThem) {
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    const Vec2 at = w.on_clip();
    w.t.pointer(at);
    w.t.frame();
    w.t.click(at);
    w.t.click(at);
    w.t.frame(2);
    ASSERT_TRUE(w.view().audio_editor);
    EXPECT_EQ(w.view().audio_editor->clip, 11u);
    EXPECT_NE(ImGui::FindWindowByName("Audio \u00b7 Vox: Take###audio-editor"), nullptr);
    const editors::PaintRecording first = w.t.record();
    for (const char* label : { "Phrases", "Background", "Breaths", "Sibilants", "Clicks", "Clipping", "Hits" })
        EXPECT_TRUE(w.t.painted(first, label)) << label;

    ASSERT_TRUE(w.frames_until([&] { return w.view().audio_editor && w.view().audio_editor->analysis_result; }));
    const editors::PaintRecording analysed = w.t.record();
    const auto count = w.after(analysed, "Clicks");
    ASSERT_TRUE(count);
    EXPECT_NE(count->text, "\u2026");
    EXPECT_GT(std::stoi(count->text), 0);

    // The ▾ of the chip, then its row.
    const Vec2 menu{ count->rect.max.x + 12.0f, count->rect.center().y };
    w.t.pointer(menu);
    w.t.frame();
    w.t.click(menu);
    w.t.frame(2);
    ASSERT_TRUE(w.t.click_text("Repair them all"));
    w.t.frame(2);
    const auto& undo = w.document().history.undo_stack;
    ASSERT_FALSE(undo.empty());
    EXPECT_EQ(undo.back().label, "Repair the audio");
    const Clip* clip = w.document().project().clip(11);
    ASSERT_TRUE(clip && clip->edits);
    ASSERT_EQ((**clip->edits).entries.size(), 1u);
    EXPECT_EQ(std::get<AudioEdits::Clicks>((**clip->edits).entries[0].repair).regions.size(),
              static_cast<std::size_t>(std::stoi(count->text)));

    // What plays is the edited variant of the file, its clicks redrawn.
    const std::optional<std::string> key = engine::clip_media_path(w.document().project(), std::nullopt, *clip);
    ASSERT_TRUE(key);
    EXPECT_NE(*key, w.wav.string()) << "the edits' own media";
    ASSERT_TRUE(w.frames_until([&] { return w.document().media_pool->audio(*key) != nullptr; }));
    const engine::SharedAudio edited = w.document().media_pool->audio(*key);
    ASSERT_EQ(edited->frames, 96000u);
    for (std::size_t at = 6000; at + 1 < 96000; at += 12000)
        EXPECT_LT(std::abs(edited->channels[0][at]), 0.5f) << at;

    ASSERT_TRUE(w.t.click_text("Edit"));
    w.t.frame(2);
    EXPECT_TRUE(w.t.paints("Undo Repair the audio"));
}

} // namespace
} // namespace orvella::ui::test
