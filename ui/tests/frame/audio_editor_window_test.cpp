// The audio editor through the real App in a window on a private X server:
// a double click on a clip of a WAV with clicks opens the editor window
// with its chips, the analysis fills the Clicks count, and the chip's menu
// repairs them as one undo step that Edit › Undo names.
#include "support/document_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/window_rig.hpp"

#include <orvella/engine/media/media_key.hpp>
#include <orvella/media/wav_writer.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>
#include <algorithm>

namespace orvella::ui::test {
namespace {

using editors::Vec2;

/** Two seconds of a quiet tone with a click every quarter second. */
std::filesystem::path clicky_wav(const std::filesystem::path& file) {
    // 96000 samples at 48000 a second make the two seconds.
    std::vector<float> samples(96000);
    // The tone's amplitude is 0.2 and its phase grows by 0.05 a sample, so neighbours differ by at
    // most about 0.01. The jumps written below stand far outside that.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    // Eight clicks, at 6000, 18000 and so on up to 90000. Each is a pair of samples, and the test
    // of at + 1 keeps the second one inside the vector.
    for (std::size_t at = 6000; at + 1 < samples.size(); at += 12000) {
        samples[at] = 0.95f;
        samples[at + 1] = -0.95f;
    }
    std::filesystem::create_directories(file.parent_path());
    // The function returns a value, so a stopping ASSERT is not possible here. A failed write
    // marks the test as failed and the path is returned all the same.
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples }, 48000)));
    return file;
}

struct AudioEditorWindow {
    // Must stay above t: the window's setup runs while t is being built and writes to this member,
    // which has to exist by then.
    std::filesystem::path wav{};
    WindowRig t{ { 1200, 760 }, [this](AppRig& r) {
                    wav = clicky_wav(r.dir.path() / "media" / "clicky.wav");
                    r.adjust = [&r, this](AppStart& start) {
                        Project p = Project::create("Retouch", 48000);
                        // The clip refers to this source by its key, 7. The rate and length must
                        // agree with what clicky_wav writes.
                        p.sources[7] = Source{ FilePath(wav.string()), 1, 48000, 96000 };
                        Track track;
                        track.id = 1;
                        track.name = "Vox";
                        Clip c;
                        c.id = 11;
                        c.name = "Take";
                        c.source = 7;
                        // As long as the source, so the whole clip is the range 0 to 96000 and the
                        // tests can use frames of the file as frames of the clip.
                        c.length = 96000;
                        track.clips.push_back(c);
                        p.tracks.emplace_back(std::move(track));
                        // One track for each case of the Under choice: another audio track, which
                        // it must offer, and a bus and a VCA, which it must leave out.
                        for (const auto& [id, name, kind] :
                             { std::tuple{ 2, "Bass", TrackKind::Audio }, std::tuple{ 3, "Drums bus", TrackKind::Bus },
                               std::tuple{ 4, "Group VCA", TrackKind::Vca } }) {
                            Track other;
                            other.id = static_cast<std::uint64_t>(id);
                            other.name = name;
                            other.kind = kind;
                            p.tracks.emplace_back(std::move(other));
                        }
                        // Well above the ids given by hand here, so that an id handed out later
                        // cannot meet one of them.
                        p.next_id = 1000;
                        start.document = std::make_shared<Document>(
                            Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
                    };
                } };

    TimelineView& view() { return t.app->view().timeline; }
    Document& document() { return *t.app->document(); }
    // A point a quarter of the way into the clip, at frame 24000. It is worked out from the
    // scroll, the scale and the first row's top, which the view has just after frames were drawn.
    // With no scroll and 100 samples a pixel it lies 240 pixels from the left of the clip area, 40
    // below the row's top.
    Vec2 on_clip() {
        const TimelineView& v = view();
        return { v.clip_area.min.x + static_cast<float>((24000.0 - v.scroll_samples) / v.samples_per_pixel),
                 v.clip_area.min.y + v.row_tops[0] - v.scroll_y + 40.0f };
    }
    /** Frames, loading media, until `done` or a minute passed. */
    bool frames_until(const std::function<bool()>& done) {
        // A steady clock, so a change of the system time cannot shorten or stretch the wait. The
        // condition is asked many times and once more at the end, so it must have no side effects;
        // the last call also catches a success in the final frame.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            t.r.rig.load_all();
            t.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    /** The editor opened by a double click on the clip, its analysis done. */
    bool open_editor() {
        // The first frames lay out the timeline that on_clip measures. The two clicks follow each
        // other without a frame call between them, to count as a double click. If no editor opens,
        // the result is false at once, without the minute's wait.
        t.frame(4);
        const Vec2 at = on_clip();
        t.pointer(at);
        t.frame();
        t.click(at);
        t.click(at);
        t.frame(2);
        // The condition asks for the editor again on each round, since it would be read through an
        // empty optional if the window had closed meanwhile.
        return view().audio_editor &&
               frames_until([&] { return view().audio_editor && view().audio_editor->analysis_result; });
    }
    // Valid just while the editor is open; tests call it after open_editor has succeeded.
    AudioEditor& editor() { return *view().audio_editor; }
    /** Puts a -6 dB gain region over frames 24000 to 72000 of clip 11 in
        one undo step; where its label "-6.0 dB" is painted in the editor's
        window, none when it is not. */
    std::optional<editors::Rect> retouched_gain_label() {
        // The label is centred on its region, so it marks frame 48000, the middle of 24000 and
        // 72000. Tests use that as a known point to turn frames into positions.
        document().history.edit("Retouch", std::nullopt, [](Project& p) {
            p.set_clip_edits(11, AudioEdits{ { { true, AudioEdits::Gain{ { { 24000, 72000 } }, -6.0f } } } });
        });
        t.frame(2);
        const editors::Rect window = view().editor_window_rects.at(0);
        std::optional<editors::Rect> label;
        // The timeline may paint the same text, so the label must lie in the editor's window. With
        // several matches the last one painted is kept.
        for (const editors::Shape& s : t.record())
            if (s.kind == editors::Shape::Kind::Text && s.text == "-6.0 dB" && window.contains(s.rect.center()))
                label = s.rect;
        return label;
    }
    /** Where the tool bar paints `text` (not the timeline behind the window). */
    std::optional<editors::Rect> in_toolbar(const editors::PaintRecording& rec, std::string_view text) {
        // The tool bar is taken as the top 70 points of the window, and the text must fit into
        // that band completely. This keeps out a track's name painted elsewhere.
        const editors::Rect window = view().editor_window_rects.at(0);
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Text && s.text == text && s.rect.min.x >= window.min.x &&
                s.rect.max.x <= window.max.x && s.rect.min.y >= window.min.y && s.rect.max.y <= window.min.y + 70.0f)
                return s.rect;
        return std::nullopt;
    }
    /** Where the list under the Under box paints `row` while it is open. */
    std::optional<editors::Rect> in_list(editors::Rect box, std::string_view row) {
        // A row must begin below the box, end above the window's bottom, and have its left edge
        // between 20 points before the box and the box's right side. For a box from 300 to 380
        // that is 280 up to, but not including, 380. The last match wins, as what is painted later
        // lies on top.
        const editors::Rect window = view().editor_window_rects.at(0);
        std::optional<editors::Rect> found;
        for (const editors::Shape& s : t.record())
            if (s.kind == editors::Shape::Kind::Text && s.text == row && s.rect.min.y > box.max.y &&
                s.rect.max.y < window.max.y && s.rect.min.x >= box.min.x - 20.0f && s.rect.min.x < box.max.x)
                found = s.rect;
        return found;
    }
    /** Opens the Under choice (a click toggles it) and clicks its row `row`. */
    void choose_under(std::string_view current, std::string_view row) {
        // A failed assertion in here leaves just this helper, not the test that called it, so
        // callers check the resulting state as well.
        const auto box = in_toolbar(t.record(), current);
        ASSERT_TRUE(box) << current;
        // The row is looked for before the first click, because a click on the box would close a
        // list that is already open. Two tries are enough for either state: if the first click
        // closes the list, the second opens it.
        std::optional<editors::Rect> target = in_list(*box, row);
        for (int i = 0; i < 2 && !target; ++i) {
            t.click(box->center());
            t.frame(2);
            target = in_list(*box, row);
        }
        ASSERT_TRUE(target) << row;
        t.click(target->center());
        t.frame(2);
    }
    /** The text painted right after `label` in one frame. */
    std::optional<editors::Shape> after(const editors::PaintRecording& rec, std::string_view label) {
        // Relies on a chip painting its count directly after its name. Comparing i + 1 with the
        // size keeps the read of the next shape in bounds and makes an empty recording give none.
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
    // The steps of open_editor without its wait, so the chips are checked while the analysis may
    // still be running.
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

    // Until the analysis is done the chip has no number to show, and the conversion to an integer
    // below needs one.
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
    // The whole repair is one entry with a region for each click. Their number must be the one the
    // chip showed, so nothing counted is left out.
    ASSERT_EQ((**clip->edits).entries.size(), 1u);
    EXPECT_EQ(std::get<AudioEdits::Clicks>((**clip->edits).entries[0].repair).regions.size(),
              static_cast<std::size_t>(std::stoi(count->text)));

    // What plays is the edited variant of the file, its clicks redrawn.
    const std::optional<std::string> key = engine::clip_media_path(w.document().project(), std::nullopt, *clip);
    ASSERT_TRUE(key);
    EXPECT_NE(*key, w.wav.string()) << "the edits' own media";
    // The pool gives null until the edited audio is there; frames_until keeps loading media while
    // it waits.
    ASSERT_TRUE(w.frames_until([&] { return w.document().media_pool->audio(*key) != nullptr; }));
    const engine::SharedAudio edited = w.document().media_pool->audio(*key);
    ASSERT_EQ(edited->frames, 96000u);
    // Walks over the same positions at which clicky_wav put 0.95. The tone alone reaches 0.2, so a
    // value under 0.5 shows that the click is gone.
    for (std::size_t at = 6000; at + 1 < 96000; at += 12000)
        EXPECT_LT(std::abs(edited->channels[0][at]), 0.5f) << at;

    ASSERT_TRUE(w.t.click_text("Edit"));
    w.t.frame(2);
    EXPECT_TRUE(w.t.paints("Undo Repair the audio"));
}

TEST(AudioEditorWindow, OriginalHoldsTheRetouchesAsideWithoutAStepAndTheHintLineCountsThem) {
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.open_editor());
    EXPECT_TRUE(w.t.paints("No retouch: the clip plays as recorded"));
    // Taken before the click because holding the retouches aside must count as a change, by
    // exactly one, while the undo stack stays empty.
    const std::uint64_t changes = w.document().history.change_count;
    ASSERT_TRUE(w.t.click_text("Original"));
    ASSERT_TRUE(w.view().pending_edits);
    EXPECT_EQ(w.view().pending_edits->clip, 11u);
    // Original is held as pending edits with no entries. That differs from having no pending edits
    // at all, which is the state Retouched returns to.
    EXPECT_TRUE(w.view().pending_edits->entries.empty());
    EXPECT_EQ(w.document().history.change_count, changes + 1);
    EXPECT_TRUE(w.document().history.undo_stack.empty()) << "no step";
    EXPECT_TRUE(w.t.paints("No retouch: the clip plays as recorded"));
    ASSERT_TRUE(w.t.click_text("Retouched"));
    EXPECT_FALSE(w.view().pending_edits);

    // Three retouches on: "Original" plays the file itself and still counts them.
    w.document().history.edit("Retouch", std::nullopt, [](Project& p) {
        AudioEdits edits;
        // Regions of 4800 frames that do not touch: 1000 to 5800, 20000 to 24800 and 40000 to
        // 44800. They make three separate retouches.
        for (const std::uint64_t at : { 1000u, 20000u, 40000u })
            edits.entries.push_back({ true, AudioEdits::Gain{ { { at, at + 4800 } }, -6.0f } });
        p.set_clip_edits(11, std::move(edits));
    });
    w.t.frame(2);
    EXPECT_TRUE(w.t.paints("3 retouches \u00b7 the file is never changed"));
    ASSERT_TRUE(w.t.click_text("Original"));
    w.t.frame(2);
    // The line still says three although the project's clip has no edits at this moment, so the
    // number cannot come from that clip alone.
    EXPECT_TRUE(w.t.paints("3 retouches \u00b7 the file is never changed"));
    const Clip* clip = w.document().project().clip(11);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->edits);
    EXPECT_EQ(engine::clip_media_path(w.document().project(), std::nullopt, *clip), w.wav.string())
        << "the engine plays the plain file";
}

TEST(AudioEditorWindow, TheUnderChoiceListsOtherAudioTracksAndBringsTheLineUpAndPolarity) {
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.open_editor());
    EXPECT_FALSE(w.t.paints("Line up \u25be"));
    EXPECT_FALSE(w.t.paints("\u00d8"));

    // The timeline behind paints track names too, so a single look at the text proves nothing. The
    // counts with the list closed and open are compared, and the difference is what the list adds.
    const auto count = [](const editors::PaintRecording& rec, std::string_view text) {
        return std::count_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Text && s.text == text;
        });
    };
    const editors::PaintRecording closed = w.t.record();
    const auto box = w.in_toolbar(closed, "No track");
    ASSERT_TRUE(box);
    w.t.click(box->center());
    w.t.frame(2);
    const editors::PaintRecording list = w.t.record();
    EXPECT_EQ(count(list, "Bass"), count(closed, "Bass") + 1);
    EXPECT_EQ(count(list, "Drums bus"), count(closed, "Drums bus"));
    EXPECT_EQ(count(list, "Group VCA"), count(closed, "Group VCA"));
    EXPECT_EQ(count(list, "Vox"), count(closed, "Vox")) << "not the clip's own track";

    // Reduced to one chip so that the effect on Hits can be seen: choosing a track adds Hits,
    // going back to no track leaves the shown chips alone.
    w.editor().shown = { ChipKind::Clicks };
    w.choose_under("No track", "Bass");
    EXPECT_EQ(w.editor().under_track, 2u);
    EXPECT_EQ(w.editor().shown, (std::vector<ChipKind>{ ChipKind::Clicks, ChipKind::Hits })) << "Hits shown";
    w.editor().shown = { ChipKind::Clicks };
    w.choose_under("Bass", "No track");
    EXPECT_FALSE(w.editor().under_track);
    EXPECT_EQ(w.editor().shown, std::vector<ChipKind>{ ChipKind::Clicks }) << "left as it was";

    w.choose_under("No track", "Bass");
    ASSERT_TRUE(w.in_toolbar(w.t.record(), "Line up \u25be"));
    const auto invert = w.in_toolbar(w.t.record(), "\u00d8");
    ASSERT_TRUE(invert);
    w.t.click(invert->center());
    w.t.frame(2);
    ASSERT_FALSE(w.document().history.undo_stack.empty());
    EXPECT_EQ(w.document().history.undo_stack.back().label, "Invert the polarity");
    // The control sits beside the Under choice but inverts track 1, the clip's own track, and not
    // the Bass under it.
    EXPECT_TRUE(w.document().project().track(1)->invert);
    ASSERT_TRUE(w.t.click_text("Edit"));
    w.t.frame(2);
    EXPECT_TRUE(w.t.paints("Undo Invert the polarity"));
}

TEST(AudioEditorWindow, WithAeUnderNoTrackDoesNotLast) {
    // Declared before the window, so the variable is set when the editor opens and stays set until
    // the window is gone.
    const ScopedEnv under("AE_UNDER", "1");
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.open_editor());
    EXPECT_EQ(w.editor().under_track, 2u) << "the first other audio track";
    w.choose_under("Bass", "No track");
    // While the variable is set, an empty choice is filled again, so Bass, track 2, is back after
    // the frames that choose_under draws.
    EXPECT_EQ(w.editor().under_track, 2u);
}

TEST(AudioEditorWindow, TheToolKeysChangeTheToolAndTheViewAndCtrlASelectsTheClip) {
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.open_editor());
    EXPECT_EQ(w.editor().tool, 1);
    // The editor starts with the hand, 1. S comes last so that the change back to it is seen,
    // after the eraser, 4, and the zoom tool, 5.
    for (const auto& [key, tool] : { std::pair{ editors::Key::E, 4 }, std::pair{ editors::Key::Z, 5 },
                                     std::pair{ editors::Key::S, 1 } }) {
        w.t.key(key);
        w.t.frame(2);
        EXPECT_EQ(w.editor().tool, tool);
    }
    // Zoom is in frames a pixel, so a larger number shows more. At 5 the 96000 frames would need
    // 19200 pixels, far more than a window 1200 wide, and fitting the clip must raise the value.
    w.editor().zoom = 5.0;
    w.t.key(editors::Key::F);
    w.t.frame(2);
    EXPECT_GT(w.editor().zoom, 5.0) << "F fits the clip";
    // The modifiers are sent as an event of their own before the key, and each key event carries
    // them too. Both ctrl and command are set, as a shortcut may be tested on either.
    editors::InputEvent ctrl;
    ctrl.kind = editors::InputEvent::Kind::Modifiers;
    ctrl.modifiers.ctrl = true;
    ctrl.modifiers.command = true;
    w.t.push(ctrl);
    for (const bool down : { true, false }) {
        editors::InputEvent a;
        a.kind = editors::InputEvent::Kind::Key;
        a.key = editors::Key::A;
        a.pressed = down;
        a.modifiers = ctrl.modifiers;
        w.t.push(a);
    }
    w.t.frame(2);
    // Empty modifiers release Ctrl again; without this event it would count as held from here on.
    ctrl.modifiers = {};
    w.t.push(ctrl);
    w.t.frame(2);
    EXPECT_EQ(w.editor().selection, (SampleRange{ 0, 96000 }));
}

TEST(AudioEditorWindow, TheHandAndTheEraserOnTheAnalysedClip) {
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.open_editor());
    const editors::Rect window = w.view().editor_window_rects.at(0);
    // Half way across and 60 points above the window's bottom, which is in the waveform, away from
    // the tool bar.
    const Vec2 body{ window.center().x, window.max.y - 60.0f };
    w.t.pointer(body);
    w.t.frame(2);
    EXPECT_EQ(w.t.ui().cursor(), editors::CursorIcon::Text) << "the hand over empty waveform";

    // Delete with a selection erases it, whatever lies under the pointer.
    w.editor().selection = SampleRange{ 0, 24000 };
    w.t.frame(2);
    w.t.key(editors::Key::Delete);
    w.t.frame(2);
    ASSERT_FALSE(w.document().history.undo_stack.empty());
    EXPECT_EQ(w.document().history.undo_stack.back().label, "Erase a noise");

    // A hand click on the waveform deselects and moves the playhead.
    w.editor().selection = SampleRange{ 0, 24000 };
    w.t.frame(2);
    // The engine has received commands before; the count shows that the seek came from this click.
    const std::size_t commands = w.t.r.rig.engine->commands.size();
    w.t.click(body);
    w.t.frame(2);
    EXPECT_FALSE(w.editor().selection);
    const auto& sent = w.t.r.rig.engine->commands;
    ASSERT_GT(sent.size(), commands);
    EXPECT_TRUE(sent.back().starts_with("Seek ")) << sent.back();

    w.editor().tool = 4;
    w.t.pointer({ body.x + 5.0f, body.y });
    w.t.frame(2);
    EXPECT_EQ(w.t.ui().cursor(), editors::CursorIcon::Crosshair) << "the eraser over empty waveform";
}

TEST(AudioEditorWindow, AnEraserClickOnALevelHandleSetsItsRegionAside) {
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.open_editor());
    // The level's label sits 11 points above the middle of its line.
    const std::optional<editors::Rect> label = w.retouched_gain_label();
    ASSERT_TRUE(label);
    // The label is just a marker; what can be clicked is the line itself, 11 points lower.
    const Vec2 handle{ label->center().x, label->center().y + 11.0f };

    w.editor().tool = 4;
    w.t.pointer(handle);
    w.t.frame(2);
    EXPECT_EQ(w.t.ui().cursor(), editors::CursorIcon::PointingHand) << "the eraser over a level handle";
    // Both counts are taken just before the click, so that what follows can be put down to it.
    const std::size_t steps = w.document().history.undo_stack.size();
    const std::size_t commands = w.t.r.rig.engine->commands.size();
    w.t.click(handle);
    w.t.frame(2);
    ASSERT_EQ(w.document().history.undo_stack.size(), steps + 1);
    EXPECT_EQ(w.document().history.undo_stack.back().label, "Set a region aside");
    const Clip* clip = w.document().project().clip(11);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->edits) << "its only region set aside, the entry goes";
    const auto& sent = w.t.r.rig.engine->commands;
    // Looks just at the commands after the earlier count, since a seek sent while the editor
    // opened would say nothing about this click.
    EXPECT_FALSE(std::any_of(sent.begin() + static_cast<std::ptrdiff_t>(commands), sent.end(),
                             [](const std::string& c) { return c.starts_with("Seek "); }))
        << "no seek from a click on a handle";
}

TEST(AudioEditorWindow, ADoubleClickOnAMovedHitPutsItBackAndOnAPlacedOneSelectsAroundIt) {
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.open_editor());
    // Just the hits are left on, so no other chip's marks compete for the pointer.
    w.editor().shown = { ChipKind::Hits };
    // The hits may come later than the analysis open_editor waits for, so the test draws frames
    // until the list for source 7 has an entry. The call to front() needs that.
    ASSERT_TRUE(w.frames_until([&] { return !AudioEditor::clip_hits(w.document(), 7, w.editor())->empty(); }));
    const std::uint64_t hit = AudioEditor::clip_hits(w.document(), 7, w.editor())->front();

    // Where a source frame lies: a gain region's label marks its middle.
    const std::optional<editors::Rect> label = w.retouched_gain_label();
    ASSERT_TRUE(label);
    const editors::Rect window = w.view().editor_window_rects.at(0);
    // The label's centre stands for frame 48000, and dividing by the zoom turns frames into
    // pixels: at 100 frames a pixel, frame 50400 lies 24 pixels to its right. This holds while the
    // editor is neither scrolled nor zoomed.
    const auto x_of = [&](std::uint64_t frame) {
        return label->center().x +
               static_cast<float>((static_cast<double>(frame) - 48000.0) / w.editor().zoom);
    };

    // 1200 frames are 25 ms at 48000 a second, enough to tell the moved place from the original
    // one.
    const std::uint64_t moved = hit + 1200;
    // Setting the clip's edits replaces them, so the gain region used for measuring is gone and
    // the move is the sole entry.
    w.document().history.edit("Retouch", std::nullopt, [&](Project& p) {
        p.set_clip_edits(11, AudioEdits{ { { true, AudioEdits::Moves{ { { hit, moved } } } } } });
    });
    w.t.frame(2);
    const Vec2 at{ x_of(moved) + 1.0f, window.max.y - 60.0f };
    w.t.pointer(at);
    w.t.frame(2);
    EXPECT_EQ(w.t.ui().cursor(), editors::CursorIcon::Grab) << "the hand over a hit";
    // Two clicks without a frame call between them make the double click. The step's label then
    // tells the return from the Retouch step made just above.
    w.t.click(at);
    w.t.click(at);
    w.t.frame(2);
    ASSERT_FALSE(w.document().history.undo_stack.empty());
    EXPECT_EQ(w.document().history.undo_stack.back().label, "Move a hit");
    const Clip* clip = w.document().project().clip(11);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->edits) << "back in place, no move is left";

    // On the hit in its place, the part of the take under it is selected.
    const Vec2 placed{ x_of(hit) + 1.0f, at.y };
    w.t.pointer(placed);
    w.t.frame(2);
    const std::size_t steps = w.document().history.undo_stack.size();
    w.t.click(placed);
    w.t.click(placed);
    w.t.frame(2);
    // Selecting is not an edit, so a double click on a hit in its place must add no step.
    EXPECT_EQ(w.document().history.undo_stack.size(), steps);
    ASSERT_TRUE(w.editor().selection);
    // The hit lies inside the range, whose start is included and whose end is not.
    EXPECT_LE(w.editor().selection->first, hit);
    EXPECT_GT(w.editor().selection->second, hit);
}

TEST(AudioEditorWindow, ADeletePressedUnderTheZoomToolErasesNothingLater) {
    AudioEditorWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    ASSERT_TRUE(w.open_editor());
    const editors::Rect window = w.view().editor_window_rects.at(0);
    const Vec2 body{ window.center().x, window.max.y - 60.0f };
    w.t.pointer(body);
    // Gives the Delete something to erase, or the test would pass without proving anything.
    w.editor().selection = SampleRange{ 0, 24000 };
    w.t.key(editors::Key::Z);
    w.t.frame(2);
    ASSERT_EQ(w.editor().tool, 5);
    const std::size_t steps = w.document().history.undo_stack.size();
    // Under the zoom tool the key has no effect. It must also be used up there: a press kept for
    // later would erase the selection once the hand is back.
    w.t.key(editors::Key::Delete);
    w.t.frame(2);
    w.t.key(editors::Key::S);
    // More frames than a tool change needs, to give a leftover press time to act.
    w.t.frame(4);
    ASSERT_EQ(w.editor().tool, 1);
    EXPECT_EQ(w.document().history.undo_stack.size(), steps) << "the Delete was not kept for the hand";
    EXPECT_TRUE(w.editor().selection);
}

} // namespace
} // namespace orvella::ui::test
