// The lanes under a track and the master block through the real App in a
// window on a private X server: a track showing three takes has three take
// headers, "Use" on the second comps it as a step that Edit › Undo names,
// and "Show the master track" from the header column's menu shows the
// master block with its title, volume lane and switches.
#include "support/document_fixture.hpp"
#include "support/window_rig.hpp"

#include <orvella/media/wav_writer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvella::ui::test {
namespace {

using editors::Rect;
using editors::Shape;
using editors::Vec2;

struct LaneHeadersWindow {
    WindowRig t{ { 1200, 1100 }, [](AppRig& r) {
                    const std::filesystem::path wav = r.dir.path() / "media" / "take.wav";
                    std::filesystem::create_directories(wav.parent_path());
                    EXPECT_TRUE(media::write_wav_f32(
                        wav, media::AudioData::create({ std::vector<float>(48000, 0.1f) }, 48000)));
                    r.adjust = [&r, wav](AppStart& start) {
                        Project p = Project::create("Takes", 48000);
                        p.sources[7] = Source{ FilePath(wav.string()), 1, 48000, 48000 };
                        Track track;
                        track.id = 1;
                        track.name = "Vox";
                        track.show_takes = true;
                        for (std::uint32_t n = 1; n <= 3; ++n) {
                            Clip c;
                            c.id = 10 + n;
                            c.source = 7;
                            c.start = 48000 * n;
                            c.length = 48000;
                            c.take = TakeInfo{ n, std::nullopt, 0, 0, {} };
                            track.takes.push_back(Playlist{ "Take " + std::to_string(n), { c } });
                        }
                        p.tracks.emplace_back(std::move(track));
                        p.next_id = 1000;
                        start.document = std::make_shared<Document>(
                            Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
                    };
                } };

    TimelineView& view() { return t.app->view().timeline; }
    Document& document() { return *t.app->document(); }
    /** Where the header column paints `text`, top to bottom. */
    std::vector<Rect> in_headers(const editors::PaintRecording& rec, std::string_view text) {
        std::vector<Rect> out;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text == text && s.rect.max.x <= view().clip_area.min.x)
                out.push_back(s.rect);
        std::sort(out.begin(), out.end(), [](const Rect& a, const Rect& b) { return a.min.y < b.min.y; });
        return out;
    }
};

TEST(LaneHeadersWindow, UseOnTheSecondTakeCompsItAndTheMasterBlockShows) {
    LaneHeadersWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    const std::vector<Rect> uses = w.in_headers(w.t.record(), "Use");
    ASSERT_EQ(uses.size(), 3u) << "one header per take";
    w.t.click(uses[1].center());
    w.t.frame(2);
    ASSERT_FALSE(w.document().history.undo_stack.empty());
    EXPECT_EQ(w.document().history.undo_stack.back().label, "Comp take");
    const Track& vox = *w.document().project().track(1);
    ASSERT_EQ(vox.clips.size(), 1u);
    EXPECT_EQ(vox.clips[0].start, 48000u * 2) << "the second take now plays";

    ASSERT_TRUE(w.t.click_text("Edit"));
    w.t.frame(2);
    EXPECT_TRUE(w.t.paints("Undo Comp take"));
    w.t.key(editors::Key::Escape);
    w.t.frame(4);

    // The header column's own menu, under the track and its take lanes.
    const TimelineView& v = w.view();
    w.t.secondary_click({ 60, v.clip_area.min.y + v.content_height - v.scroll_y + 60 });

    ASSERT_TRUE(w.t.click_text("Show the master track"));
    w.t.frame(4);
    ASSERT_TRUE(w.view().show_master_lanes);
    const editors::PaintRecording rec = w.t.record();
    const float block_top = w.view().clip_area.min.y - master_lanes_height(w.document().project().master);
    for (const char* text : { "Master", "Volume", "M", "Mono", "+" }) {
        SCOPED_TRACE(text);
        const std::vector<Rect> found = w.in_headers(rec, text);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Rect& r) {
            return r.min.y >= block_top && r.max.y <= w.view().clip_area.min.y;
        })) << "in the master block";
    }
}

} // namespace
} // namespace orvella::ui::test
