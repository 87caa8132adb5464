// The audio editor's waveform of a span of its clip, painted from a loaded
// WAV into a recording: what a span or a rectangle too small draws, fades
// left out, and a picture that never leaves its rectangle.

#include "timeline/audio_editor/clip_waveform.hpp"

#include "support/document_fixture.hpp"

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Painter;
using editors::Rect;

constexpr editors::Rgba k_color = editors::Rgba::rgb(90, 200, 120);

// The document is built from the rig's environment and its audio lies in the folder, so both are
// declared before it: members are destroyed in reverse order, and the document goes first.
struct Loaded {
    test::Rig rig;
    orvella::testing::TempDir dir;
    std::optional<Document> doc;

    Loaded() {
        Project p = Project::create("Waves", 48000);
        const auto file = test::write_tone(dir / "tone.wav", 1, 48000, 96000, 0.5f);
        p.sources[1] = Source{ FilePath(file.string()), 1, 48000, 96000 };
        Track track;
        track.id = 1;
        Clip c;
        c.id = 50;
        c.source = 1;
        // The clip starts one second into the project and lasts two, so it covers project samples
        // 48000 to 144000. The spans in the tests are chosen against these two ends.
        c.start = 48000;
        c.length = 96000;
        track.clips.push_back(c);
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        // Polling after each round can queue further jobs, so the loop runs until the queue is
        // empty and not just once. Only then is the tone ready to be painted.
        while (!rig.jobs->empty()) {
            rig.load_all();
            doc->poll();
        }
    }
    // Records what is painted for project samples from to to, stretched over rect. The default
    // painter clip is far larger than any rectangle used here, so a tighter clip on a recorded
    // shape must come from the waveform code itself.
    PaintRecording paint(const Clip& clip, std::uint64_t from, std::uint64_t to, Rect rect,
                         Rect painter_clip = { { -1e6f, -1e6f }, { 1e6f, 1e6f } }, bool keep = true) {
        PaintRecording rec;
        Painter painter(nullptr, nullptr, painter_clip, &rec);
        audio_editor::paint_waveform(timeline::WaveView{}, painter, *doc, doc->project(), clip, from, to, rect, k_color,
                                    true, keep);
        return rec;
    }
    const Clip& clip() const { return *doc->project().clip(50); }
};

TEST(AudioEditorWaveform, NothingOutsideTheClipOrUnderHalfAPointAndTheRestStretched) {
    Loaded l;
    const Rect rect{ { 100, 10 }, { 600, 110 } };
    struct Case {
        const char* name;
        std::uint64_t from, to;
        float width;
        bool draws;
    };
    // The clip's ends are exclusive: a span that stops at 48000 or starts at 144000 only touches
    // it and draws nothing. The width limit is inclusive, since 0.5 draws and 0.4 does not. A span
    // reaching past both ends still draws the part inside the clip.
    const Case cases[] = {
        { "ends at the clip's start", 0, 48000, 500.0f, false },
        { "starts at its end", 144000, 200000, 500.0f, false },
        { "0.4 point wide", 60000, 90000, 0.4f, false },
        { "0.5 point wide", 60000, 90000, 0.5f, true },
        { "the whole clip and more", 0, 300000, 500.0f, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r{ rect.min, { rect.min.x + c.width, rect.max.y } };
        EXPECT_EQ(!l.paint(l.clip(), c.from, c.to, r).empty(), c.draws);
    }
}

TEST(AudioEditorWaveform, FadesAreLeftOutAndThePictureStaysInItsRectangle) {
    Loaded l;
    const Rect rect{ { 100, 10 }, { 600, 110 } };
    // The fades are set on a copy, half a second at each end, so the document's clip stays plain
    // and the two recordings differ in nothing else.
    Clip faded = l.clip();
    faded.fade_in = 24000;
    faded.fade_out = 24000;
    const PaintRecording plain = l.paint(l.clip(), 0, 300000, rect);
    const PaintRecording with_fades = l.paint(faded, 0, 300000, rect);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.size(), with_fades.size());
    // A fade drawn into the picture would pull vertices towards the middle line, so equal
    // positions show that it was left out. The sizes are asserted first because both lists are
    // read with the same index.
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(plain[i].mesh.vertices.size(), with_fades[i].mesh.vertices.size());
        for (std::size_t v = 0; v < plain[i].mesh.vertices.size(); ++v)
            EXPECT_EQ(plain[i].mesh.vertices[v].pos, with_fades[i].mesh.vertices[v].pos);
    }
    EXPECT_EQ(faded.fade_in, 24000u) << "the clip keeps its fades";

    // The painter's own clip is wider than the rectangle: the shapes are clipped to it.
    for (const editors::Shape& s : with_fades) {
        EXPECT_GE(s.clip.min.x, rect.min.x);
        EXPECT_LE(s.clip.max.x, rect.max.x);
        EXPECT_GE(s.clip.min.y, rect.min.y);
        EXPECT_LE(s.clip.max.y, rect.max.y);
    }
}

TEST(AudioEditorWaveform, APictureNotToBeKeptIsTheSameAndLeavesTheKeptOnesAlone) {
    // A level pulled draws every region again at a new gain each frame: kept,
    // 2,000 pauses a frame would push every kept clip picture out.
    Loaded l;
    const Rect rect{ { 100, 10 }, { 600, 110 } };
    const Rect anywhere{ { -1e6f, -1e6f }, { 1e6f, 1e6f } };
    Clip louder = l.clip();
    // No other test here paints at 4.5 dB, so this picture is not yet among the kept ones and
    // keeping it has to add an entry.
    louder.gain_db = 4.5f;
    // The cache outlives a single test, so the checks count from its present size and not from
    // zero.
    const std::size_t before = timeline::waveform_cache().size();
    // The picture that is not kept must be painted first. The other way round it could be taken
    // from the cache, and the comparison would show nothing about drawing it afresh.
    const PaintRecording once = l.paint(louder, 60000, 90000, rect, anywhere, false);
    EXPECT_EQ(timeline::waveform_cache().size(), before);
    const PaintRecording kept = l.paint(louder, 60000, 90000, rect, anywhere, true);
    EXPECT_EQ(timeline::waveform_cache().size(), before + 1);
    ASSERT_FALSE(once.empty());
    ASSERT_EQ(once.size(), kept.size());
    // Leaving a picture out of the cache may change only its storage, so the kinds and the vertex
    // positions must match shape by shape.
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(once[i].kind, kept[i].kind);
        ASSERT_EQ(once[i].mesh.vertices.size(), kept[i].mesh.vertices.size());
        for (std::size_t v = 0; v < once[i].mesh.vertices.size(); ++v)
            EXPECT_EQ(once[i].mesh.vertices[v].pos, kept[i].mesh.vertices[v].pos);
    }
}

} // namespace
} // namespace orvella::ui
