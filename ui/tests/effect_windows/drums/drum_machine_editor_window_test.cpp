// The drum machine editor and its pad cells in a window of their own on a
// private X server, driven by scripted pointer events: the velocity of a
// press and its report on every frame of the hold, the badge, the glow and
// the rest state of the cells; the editor's rows, tab strip and cell
// geometry, the notes a held pad sends on a track and nowhere else, and
// the Pattern tab reached from its tab; in French, the pads' names and
// their tuning.

#include "effect_windows/drums/drum_machine_editor.hpp"
#include "effect_windows/drums/pad_cells.hpp"
#include "effect_windows/drums/pad_sound_tab.hpp"
#include "effect_windows/drums/drum_shot.hpp"

#include "support/document_fixture.hpp"
#include "support/host_window_test.hpp"
#include "support/app_rig.hpp"
#include "support/drum_shot_run.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors_testing/english_after.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/pad_overview.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "effect_windows/effect_files.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/midi/midi_queue.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvella::ui::drums {
namespace {

using editors::InputEvent;
using editors::PaintRecording;
using editors::PointerButton;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using Sent = std::pair<std::uint64_t, std::uint32_t>;

// Each chain that can hold a drum machine here, the track's, the clip's and the master's, has an
// insert with its own id, so a test can point the editor at one of them and tell which one was
// written.
constexpr std::uint64_t k_track = 1;
constexpr std::uint64_t k_drums = 10;
constexpr std::uint64_t k_clip = 20;
constexpr std::uint64_t k_master_drums = 30;
constexpr std::uint64_t k_clip_drums = 31;
constexpr Rgba k_background = Rgba::rgb(28, 32, 41);

// Packs a MIDI note-on for channel 10: status in the lowest byte, then the key, then the velocity.
// `note_on(38, 40)` is 0x282699, from 0x99, 0x26 and 0x28.
constexpr std::uint32_t note_on(std::uint32_t key, std::uint32_t velocity) {
    return 0x99u | (key << 8) | (velocity << 16);
}
// The matching note-off has status 0x89 on the same channel and leaves the velocity byte at 0, so
// `note_off(38)` is 0x2689.
constexpr std::uint32_t note_off(std::uint32_t key) { return 0x89u | (key << 8); }

// Velocity runs from 40 at a cell's top to 127 at its bottom. With the cell from 100 to 158, a
// press at 129 is halfway: 40 + 0.5 × 87 = 83.5, and the fraction is dropped to give 83. Heights
// outside the cell are held at the nearer end, and a press without a height counts as 100.
TEST(PadVelocity, TheHeightOfThePressSetsTheVelocity) {
    struct Case {
        std::optional<float> y;
        std::uint8_t velocity;
    };
    for (const Case c : { Case{ 100.0f, 40 }, Case{ 158.0f, 127 }, Case{ 129.0f, 83 }, Case{ 60.0f, 40 },
                          Case{ 400.0f, 127 }, Case{ std::nullopt, 100 } })
        EXPECT_EQ(pad_velocity(c.y, 100.0f, 158.0f), c.velocity) << (c.y ? *c.y : -1.0f);
}

// A sample wins over the model, as in the first case where model 2 goes unseen. Only the last
// extension is cut, so "take.one.flac" gives "take.one", and a name that merely starts with a dot
// stays whole. A model is rounded and kept within 0 to 2: 1.6 and 7 both give "Acoustic", and -3
// gives "808".
TEST(PadBadge, TheSamplesStemOrTheRoundedModel) {
    struct Case {
        std::optional<std::string> sample;
        float model;
        std::string text;
    };
    const Case cases[] = {
        { "/kits/Kick 01.wav", 2.0f, "Kick 01" }, { "take.one.flac", 0.0f, "take.one" },
        { "samples/.hidden", 0.0f, ".hidden" },   { std::nullopt, 1.6f, "Acoustic" },
        { std::nullopt, 0.4f, "808" },            { std::nullopt, 1.2f, "909" },
        { std::nullopt, 7.0f, "Acoustic" },       { std::nullopt, -3.0f, "808" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pad_badge_text(c.sample, c.model), c.text) << c.text;
    // `rfind` with position 0 can match at the very start alone, so this checks how the tooltip
    // begins and leaves the rest of its wording free.
    EXPECT_EQ(pad_tooltip(0).rfind("Note 36. ", 0), 0u) << pad_tooltip(0);
    EXPECT_EQ(pad_tooltip(2).rfind("Note 38. ", 0), 0u);
}

// Base of the window tests: `open` builds a document with a drum machine on a track, on its clip
// and on the master, then a window whose body is drawn on each frame. `owner` and `insert` pick
// the machine being edited. A test may open again after resetting the session, which replaces the
// document.
class DrumWindow : public ::orvella::ui::test::PointerWindowTest {
protected:
    ::orvella::ui::test::Rig rig;
    std::optional<Document> doc;
    ChainOwner owner = ChainOwner::track(k_track);
    std::uint64_t insert = k_drums;
    // One level per pad, indexed by pad number. Left empty, it means that there are no levels to
    // show, and the pads are drawn at rest.
    std::vector<float> meters;
    /** Set before `open`: the document plays on a running engine. */
    bool real_engine = false;
    // Stays null unless `real_engine` was set. Tests that listen to the output call its `process`
    // themselves, so audio advances when they ask for it.
    std::unique_ptr<engine::EngineProcessor> processor;

    void open(std::function<void(editors::Ui&, InsertParamHost&)> body, Vec2 size = { 1000, 800 },
              std::map<std::string, FilePath> files = {}) {
        Project p = Project::create("Drums", 48000);
        Track track;
        track.id = k_track;
        track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
        track.inserts.back().files = std::move(files);
        // One bar: 16 steps of 6000 samples, two seconds at 48 kHz. `variations` has one entry for
        // the one bar.
        Clip clip{ .id = k_clip, .start = 0, .length = 16 * 6000 };
        clip.notes = Shared<NoteList>(NoteList{});
        clip.variations = { 0 };
        clip.inserts.push_back(Insert{ .id = k_clip_drums, .effect = "drums" });
        track.clips.push_back(std::move(clip));
        p.tracks.emplace_back(std::move(track));
        p.master.inserts.push_back(Insert{ .id = k_master_drums, .effect = "drums" });
        // The ids given out by hand end at 31. Starting new ones at 100 keeps anything the editor
        // creates from colliding with them.
        p.next_id = 100;
        // The engine factory has to be in the environment before the document is created from it.
        // Without it, the rig's stand-alone engine stays in place and records the MIDI sent to it,
        // which the note tests read from `rig.engine->midi`.
        DocumentEnv env = rig.env();
        if (real_engine)
            env.make_engine = make_engine_link;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
        if (real_engine) {
            processor = doc->build_processor(48000, 256);
            doc->poll();
        }
        session = ::orvella::ui::test::open_test_window(size);
        ASSERT_TRUE(session);
        // The host is made anew in each frame from the current document, `owner` and `insert`, so
        // edits and undo show at once. Its result is used unchecked: the pair must name an insert
        // that exists, and `doc` must be set before the first frame.
        app.body = [this, body = std::move(body)](editors::Ui& ui) {
            InsertParamHost host = *InsertParamHost::of(*doc, owner, insert);
            body(ui, host);
        };
        frame(2);
    }
};

// The kicks' and snares' row of cells 20 below the window's top left,
// 200 × 58, 8 apart.
class PadCellWindow : public DrumWindow {
protected:
    // Starts on a pad that is not in the row, so a selection of pad 0 or 12 can only have come
    // from a press.
    std::uint64_t selected = 5;
    // Gains one entry per drawn frame, including the two that `open` draws. Tests clear it just
    // before the gesture they want to observe.
    std::vector<PadPress> hits;
    // Pad numbers in cell order, not positions: the second cell is pad 12, and the third happens
    // to be pad 2.
    static constexpr std::array<std::uint8_t, 4> k_row{ 0, 12, 2, 13 };

    void open_row(std::map<std::string, FilePath> files = {}) {
        open(
            [this](editors::Ui& ui, InsertParamHost& host) {
                // Each frame starts with an empty press, so `pressed` is true just when the cell
                // reported a hold in that same frame.
                PadPress press;
                ImGui::SetCursorScreenPos({ 0, 20 });
                pad_cell(ui, host, meters, k_row, { 200, 58 }, 8, selected, press);
                hits.push_back(press);
            },
            { 1000, 400 }, std::move(files));
    }
    // Picks out the cells' filled bodies by their shape: height 58, rounding 8 on all corners and
    // an opaque fill. The pointers lead into `rec`, so they are valid only as long as that
    // recording is neither destroyed nor reassigned.
    static std::vector<const Shape*> bodies(const PaintRecording& rec) {
        std::vector<const Shape*> found;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 58.0f &&
                s.corners == editors::Corners::all && s.fill.a == 255)
                found.push_back(&s);
        return found;
    }
    // A 3-pixel outline is what marks a glow in this row. As with `bodies`, the results point into
    // the recording passed in.
    static std::vector<const Shape*> glows(const PaintRecording& rec) {
        std::vector<const Shape*> found;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.stroke.width == 3.0f)
                found.push_back(&s);
        return found;
    }
};

TEST_F(PadCellWindow, AHeldPadReportsTheSameHitEveryFrameAndSelectsIt) {
    open_row();
    hits.clear();
    press({ 100, 20 }); // the top edge
    frame(5);
    move({ 100, 300 }); // below the cell, still held: the bottom's velocity
    // The press, five frames and the move each draw at least once, hence seven. The first entry is
    // left out of the comparison below, and so is the last, which already has the velocity of the
    // new height.
    ASSERT_GE(hits.size(), 7u);
    const std::vector<PadPress> held(hits.begin() + 1, hits.end() - 1);
    for (const PadPress& h : held)
        EXPECT_EQ(h, (PadPress{ true, 36, 40 }));
    EXPECT_EQ(hits.back(), (PadPress{ true, 36, 127 }));
    EXPECT_EQ(selected, 0u);
    // Clearing before the release leaves the frames drawn from then on, none of which may still
    // report the pad.
    hits.clear();
    release({ 100, 300 });
    for (const PadPress& h : hits)
        EXPECT_FALSE(h.pressed);

    // The second cell starts at 200 + 8 = 208, so its middle is x 308. Its height of 49 is 29
    // below the top edge at 20, half of 58, which gives velocity 83.
    press({ 208 + 100, 49 }); // the middle of the second cell, kick 2
    EXPECT_EQ(hits.back(), (PadPress{ true, 35, 83 }));
    EXPECT_EQ(selected, 12u);
    release({ 308, 49 });
}

TEST_F(PadCellWindow, TheBadgeShowsTheSampleOrTheModel) {
    // The path need not exist: the badge is made from the name alone, and no running engine is
    // there to load it.
    open_row({ { "snare", FilePath("/nowhere/Snare Hit.wav") } });
    InsertParamHost host = *InsertParamHost::of(*doc, owner, insert);
    ASSERT_TRUE(host.index_of("kick_model"));
    // The model is changed in the project through the history, and the next frame's host picks it
    // up. `track_make_mut` gives access to a track that is otherwise shared and read-only.
    doc->history.edit("Model", std::nullopt, [](Project& p) {
        Track& t = track_make_mut(p.tracks[0]);
        t.inserts[0].params["kick_model"] = 1.0f;
    });
    frame();
    const PaintRecording rec = recorded();
    // The 9.5-point font sets badges apart from the cells' other text. They come in drawing order,
    // that is pads 0, 12, 2 and 13: the edited kick, an untouched pad, the sampled snare and
    // another untouched pad.
    std::vector<std::string> badges;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.font.size == 9.5f)
            badges.push_back(s.text);
    EXPECT_EQ(badges, (std::vector<std::string>{ "909", "808", "Snare Hit", "808" }));
}

TEST_F(PadCellWindow, OnlyAMeterAboveTheThresholdGlowsAndNoMetersMeanRest) {
    open_row();
    PaintRecording rec = recorded();
    EXPECT_TRUE(glows(rec).empty());
    // These pointers lead into `rec`, which is reassigned further down, so they must be used up
    // before that. At rest a body is the background with 16 % of the pad's colour mixed in.
    auto at_rest = bodies(rec);
    ASSERT_EQ(at_rest.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(at_rest[i]->fill, editors::mix(k_background, drum_pad_colour(k_row[i]), 0.16f)) << i;

    meters.assign(16, 0.0f);
    // The level is drawn by its square root: 0.0025 gives 0.05, which is still the threshold and
    // does not glow, while 0.01 gives 0.1 and does. At 0.1 the glow has an opacity of 0.05 and the
    // body takes 0.055 more of the pad's colour.
    meters[0] = 0.0025f; // m = 0.05: no glow yet
    meters[2] = 0.01f;   // m = 0.1
    rec = recorded();
    const auto lit = glows(rec);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0]->stroke.color, editors::scale_opacity(drum_pad_colour(2), 0.05f));
    EXPECT_EQ(bodies(rec)[2]->fill, editors::mix(k_background, drum_pad_colour(2), 0.16f + 0.055f));
}

// The whole editor through the insert body, as the insert window draws it.
class EditorWindow : public DrumWindow {
protected:
    // Outlives the single frame and the window, so tests can set the tab or pad between frames and
    // read back what the editor did.
    InsertEditorState state;

    void open_editor(Vec2 size = { 1000, 800 }) {
        open([this](editors::Ui& ui, InsertParamHost& host) { insert_editor_body(ui, host, meters, state); }, size);
    }
    /** The middle of `pad`'s cell in a 1000-wide window. */
    Vec2 pad_centre(std::size_t pad) const {
        // Turns a pad number into its place in the grid of four columns. At a width of 1000 a cell
        // is (1000 - 20 - 24) / 4 = 239 wide, so columns are 239 + 8 = 247 apart and rows 58 + 8 =
        // 66. Adding 120 and 29 lands about the middle.
        const std::size_t at = drum_pad_rows[pad];
        return { 10.0f + static_cast<float>(at % 4) * 247.0f + 120.0f,
                 10.0f + static_cast<float>(at / 4) * 66.0f + 29.0f };
    }
};

TEST_F(EditorWindow, RowsFollowTheSequencerInWholePixelCellsEightApart) {
    // 777 does not divide evenly: (777 - 44) / 4 = 183.25, which must be rounded down to 183. At
    // 1000 the result is already whole, 239.
    for (const float width : { 1000.0f, 777.0f }) {
        open_editor({ width, 800 });
        const PaintRecording rec = recorded();
        std::vector<const Shape*> names;
        std::vector<Rect> cells;
        for (const Shape& s : rec) {
            // The height limit, 10 + 4 × 66 = 274, is where the four rows end. It keeps out any
            // 12.5-point text from the tab below.
            if (s.kind == Shape::Kind::Text && s.font.size == 12.5f && s.rect.max.y < 10.0f + 4.0f * 66.0f)
                names.push_back(&s);
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 58.0f &&
                s.corners == editors::Corners::all && s.fill.a == 255)
                cells.push_back(s.rect);
        }
        ASSERT_EQ(names.size(), 16u);
        ASSERT_EQ(cells.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(names[i]->text, drum_voices[drum_row_order[i]].name) << i;
            EXPECT_EQ(cells[i].width(), std::floor((width - 20.0f - 24.0f) / 4.0f)) << width;
            // Each cell is measured from the first one in its row: `i - i % 4` is 4 for cells 4 to
            // 7. An uneven column is thus reported without depending on where the row starts.
            EXPECT_EQ(cells[i].min.x, cells[i - i % 4].min.x + static_cast<float>(i % 4) * (cells[i].width() + 8));
            if (i >= 4) {
                EXPECT_FLOAT_EQ(cells[i].min.y - cells[i - 4].max.y, 8.0f) << "row " << i / 4;
            }
        }
        EXPECT_EQ(cells[0].min, (Vec2{ 10, 10 }));
        // Closes this window so the next pass can open one of another width.
        session.reset();
    }
}

TEST_F(EditorWindow, ThreeEqualTabsTheFirstNamedAfterTheSelectedPad) {
    // 601 is not a multiple of three, so it shows that the tabs share the width exactly and are
    // not rounded to whole pixels as the cells are.
    for (const float width : { 1000.0f, 601.0f }) {
        open_editor({ width, 800 });
        state.selected_pad = 15;
        std::vector<Rect> current;
        for (const DrumTab tab : { DrumTab::PadSound, DrumTab::Pattern, DrumTab::KitEffects }) {
            state.drum_tab = tab;
            for (const Shape& s : recorded()) {
                // The dark 24-pixel box lies behind the current tab. Making each tab current in
                // turn collects one box per pass, from left to right.
                if (s.kind == Shape::Kind::Rect && s.rounding == 6.0f && s.rect.height() == 24.0f &&
                    s.fill == Rgba::rgb(16, 19, 25))
                    current.push_back(s.rect);
                if (tab == DrumTab::PadSound && s.kind == Shape::Kind::Text && s.font.size == 13.0f &&
                    s.rect.min.y > 200) {
                    // The first tab takes both its name and its colour from the selected pad, here
                    // 15. The two others keep fixed names in grey.
                    if (s.text == "Tambourine") {
                        EXPECT_EQ(s.fill, Rgba::rgb(168, 126, 228));
                    } else {
                        EXPECT_TRUE(s.text == "Pattern" || s.text == "Kit effects") << s.text;
                        EXPECT_EQ(s.fill, Rgba::rgb(134, 142, 156)) << s.text;
                    }
                }
            }
        }
        ASSERT_EQ(current.size(), 3u) << width;
        // The box is inset by 3 on either side of its third. At 1000 a third is 333.33, so the
        // boxes are 327.33 wide and start at 3, 336.33 and 669.67.
        const float cell = width / 3.0f;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(current[i].width(), cell - 6.0f);
            EXPECT_FLOAT_EQ(current[i].min.x, static_cast<float>(i) * cell + 3.0f);
        }
        session.reset();
    }
}

TEST_F(EditorWindow, InFrenchEveryPadIsNamedInFrenchAndItsTuningIsAnAccordage) {
    editors::testing::EnglishAfter restore;
    editors::set_language(editors::InterfaceLanguage::French);
    open_editor();
    // In the rows' order: the kicks, the snares, clap and rim shot, the hats,
    // the toms, the cymbals, the percussion.
    const std::vector<std::string> french = { "Grosse caisse",    "Grosse caisse 2",   "Caisse claire", "Caisse claire 2",
                                              "Clap",             "Rimshot",           "Charleston fermé",
                                              "Charleston ouvert", "Tom grave",        "Tom médium",    "Tom aigu",
                                              "Crash",            "Ride",              "Tambourin",     "Cloche",
                                              "Clave" };
    std::vector<std::string> names;
    // The same filter as in the test of the rows: 12.5-point text above 274 is a pad's name.
    for (const Shape& s : recorded())
        if (s.kind == Shape::Kind::Text && s.font.size == 12.5f && s.rect.max.y < 10.0f + 4.0f * 66.0f)
            names.push_back(s.text);
    EXPECT_EQ(names, french);

    state.drum_tab = DrumTab::PadSound;
    std::vector<std::string> labels;
    for (const Shape& s : recorded())
        if (s.kind == Shape::Kind::Text)
            labels.push_back(s.text);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Accordage"), labels.end()) << "the pad's tuning knob";
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "Accord"), labels.end()) << "a chord, not a tuning";
}

TEST_F(EditorWindow, AHeldPadSendsOneNoteOnAndOneNoteOffAndPatternShowsTheClip) {
    open_editor();
    const Vec2 snare = pad_centre(2);
    press({ snare.x, snare.y - 29.0f }); // the top edge: velocity 40
    // The cell reports its press again on each of these frames. `held_note` is what keeps that
    // from becoming a stream of notes: a key already held is not sent again.
    frame(20);
    EXPECT_EQ(rig.engine->midi, (std::vector<Sent>{ { k_track, note_on(38, 40) } }));
    EXPECT_EQ(state.held_note, (HeldNote{ k_track, 38 }));
    // The release is 29 pixels below the press, a height with another velocity, and must still
    // lead to nothing but the note-off.
    release(snare);
    EXPECT_EQ(rig.engine->midi, (std::vector<Sent>{ { k_track, note_on(38, 40) }, { k_track, note_off(38) } }));
    EXPECT_FALSE(state.held_note);
    EXPECT_EQ(state.selected_pad, 2u);

    // The Pattern tab chooses its clip when it is drawn, so nothing is set while another tab is
    // showing.
    EXPECT_FALSE(state.pattern.shown_clip);
    std::optional<Vec2> tab;
    for (const Shape& s : recorded())
        if (s.kind == Shape::Kind::Text && s.text == "Pattern")
            tab = s.rect.center();
    ASSERT_TRUE(tab);
    press(*tab);
    release(*tab);
    EXPECT_EQ(state.drum_tab, DrumTab::Pattern);
    EXPECT_EQ(state.pattern.shown_clip, k_clip) << "the step grid of the track's clip";
}

TEST_F(EditorWindow, OnTheMasterOrAClipThePadsSendNothing) {
    // Pads can be auditioned on a track's chain alone. On the master and on a clip a click still
    // selects the pad, but no note is sent or held.
    for (const auto& [chain, id] : { std::pair{ ChainOwner::master(), k_master_drums },
                                     std::pair{ ChainOwner::clip(k_clip), k_clip_drums } }) {
        // Both are set before opening, because `open` draws frames at once and the body reads them
        // there.
        owner = chain;
        insert = id;
        open_editor();
        press(pad_centre(0));
        frame(3);
        release(pad_centre(0));
        EXPECT_EQ(state.selected_pad, 0u);
        EXPECT_TRUE(rig.engine->midi.empty());
        EXPECT_FALSE(state.held_note);
        session.reset();
    }
}

TEST_F(EditorWindow, AnotherKeyEndsTheHeldNoteFirstAndTheNoteOffGoesToItsTrack) {
    open_editor();
    InsertParamHost host = *InsertParamHost::of(*doc, owner, insert);
    // `audition_pads` is called directly from here, without the pointer, so the held note can be
    // put into states a click would not easily reach.
    std::optional<HeldNote> held = HeldNote{ k_track, 38 };
    audition_pads(host, PadPress{ true, 38, 90 }, held);
    EXPECT_TRUE(rig.engine->midi.empty()) << "the held key keeps sounding";
    // A different key while one is held: the old note is ended before the new one begins, so no
    // more than one auditioned note sounds at a time.
    audition_pads(host, PadPress{ true, 39, 90 }, held);
    EXPECT_EQ(rig.engine->midi, (std::vector<Sent>{ { k_track, note_off(38) }, { k_track, note_on(39, 90) } }));
    EXPECT_EQ(held, (HeldNote{ k_track, 39 }));

    rig.engine->midi.clear();
    // Track 7 is not the insert's track. The note-off must follow the track stored in the held
    // note, or a note begun elsewhere would go on sounding.
    held = HeldNote{ 7, 42 }; // held on a track the insert has left
    audition_pads(host, PadPress{}, held);
    EXPECT_EQ(rig.engine->midi, (std::vector<Sent>{ { 7, note_off(42) } }));
    EXPECT_FALSE(held);
    // With nothing pressed and nothing held the call has no effect, so the list still has the
    // single note-off.
    audition_pads(host, PadPress{}, held);
    EXPECT_EQ(rig.engine->midi.size(), 1u);
}

TEST_F(EditorWindow, TheKitTabsOutputCardIsHalfTheReverbsAndItsTwoReturnsWriteDelayAndRoom) {
    open_editor();
    state.drum_tab = DrumTab::KitEffects;
    frame(2);
    const PaintRecording rec = recorded();
    // Each card is the smallest card fill holding its title.
    const auto card = [&](std::string_view title) {
        // Several boxes may enclose a title's centre; keeping the narrowest picks the card itself
        // and not a wider one around it. The result is empty when the title is not drawn.
        std::optional<Rect> found;
        for (const Shape& t : rec)
            if (t.kind == Shape::Kind::Text && t.text == title && t.font.size == 12.0f)
                for (const Shape& s : rec)
                    if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.fill == Rgba::rgb(25, 29, 38) &&
                        s.rect.contains(t.rect.center()) && (!found || s.rect.width() < found->width()))
                        found = s.rect;
        return found;
    };
    for (const char* title : { "Dynamics", "Color", "EQ", "Delay", "Reverb", "Output" })
        EXPECT_TRUE(card(title)) << title;
    ASSERT_TRUE(card("Reverb") && card("Output"));
    // The row widths are proportions: Output to Reverb is 1 to 2, and Color to Dynamics is 3 to 2.
    EXPECT_NEAR(card("Output")->width() * 2.0f, card("Reverb")->width(), 0.01f);
    EXPECT_NEAR(card("Color")->width() * 2.0f, card("Dynamics")->width() * 3.0f, 0.01f);
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text &&
               s.text == "Each pad sends to the delay and the reverb: set how much in its Sends";
    }));

    // Both "Return" knobs, dragged up, each write their own parameter.
    std::vector<Vec2> returns;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == "Return")
            returns.push_back(s.rect.center());
    ASSERT_EQ(returns.size(), 2u);
    // Sorted by x so that index 0 is the left knob, the delay's. The check after the first drag
    // relies on this order.
    std::sort(returns.begin(), returns.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
    // A parameter missing from the insert's map reads as 0, which is also the default of both
    // returns. A value above 0 therefore has to come from the drag.
    const auto value = [&](const char* id) {
        const Insert* found = doc->project().insert(owner, insert);
        const auto it = found->params.find(id);
        return it != found->params.end() ? it->second : 0.0f;
    };
    for (std::size_t k = 0; k < 2; ++k) {
        const Vec2 knob{ returns[k].x, returns[k].y + 48.0f }; // under its caption and value
        press(knob);
        // Twenty moves of 2 pixels make a drag of 40 upwards. Many small moves act like a hand
        // turning the knob, where one jump would be a single event.
        for (int i = 1; i <= 20; ++i)
            move({ knob.x, knob.y - static_cast<float>(i) * 2.0f });
        release({ knob.x, knob.y - 40.0f });
        if (k == 0) {
            EXPECT_EQ(value("room"), 0.0f) << "the delay's Return leaves the reverb's";
        }
    }
    EXPECT_GT(value("delay"), 0.0f) << "the delay's Return";
    EXPECT_GT(value("room"), 0.0f) << "the reverb's Return";
}

// "kick" is the beginning of "kick2", so this pair shows that parameter names are built from the
// whole pad id. Titles and labels must be equal and the ids alone may differ.
TEST(PadSoundCards, EveryIdIsThePadsAndTheCardsKeepTheirKnobs) {
    const auto kick = pad_sound_cards("kick");
    const auto kick2 = pad_sound_cards("kick2");
    ASSERT_EQ(kick.size(), 4u);
    ASSERT_EQ(kick2.size(), 4u);
    // Knobs per card, in card order. The sizes are asserted before the inner loop, which indexes
    // both pads' cells up to these counts.
    const std::size_t knobs[] = { 2, 2, 3, 2 };
    for (std::size_t c = 0; c < 4; ++c) {
        ASSERT_EQ(kick[c].cells.size(), knobs[c]);
        ASSERT_EQ(kick2[c].cells.size(), knobs[c]);
        EXPECT_EQ(kick[c].title, kick2[c].title);
        for (std::size_t k = 0; k < knobs[c]; ++k) {
            EXPECT_EQ(kick[c].cells[k].name.rfind("kick_", 0), 0u) << kick[c].cells[k].name;
            // `substr(5)` removes "kick_": "kick_attack" leaves "attack", which becomes
            // "kick2_attack".
            EXPECT_EQ(kick2[c].cells[k].name, "kick2_" + kick[c].cells[k].name.substr(5));
            EXPECT_EQ(kick[c].cells[k].label, kick2[c].cells[k].label);
        }
    }
    EXPECT_EQ(kick[0].cells[0].name, "kick_attack");
    EXPECT_EQ(kick2[0].cells[0].name, "kick2_attack");
    EXPECT_EQ(kick[1].cells[1].name, "kick_pitch_decay");
    EXPECT_EQ(kick[3].cells[1].name, "kick_reverb");
}

TEST_F(EditorWindow, ThePadTabFollowsTheSelectedPadInItsColourWithAWideFilterCard) {
    open_editor();
    state.drum_tab = DrumTab::PadSound;
    const auto card_of = [](const PaintRecording& rec, std::string_view title) {
        std::optional<Rect> found;
        for (const Shape& t : rec)
            if (t.kind == Shape::Kind::Text && t.text == title && t.font.size == 12.0f)
                for (const Shape& s : rec)
                    if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.fill == Rgba::rgb(25, 29, 38) &&
                        s.rect.contains(t.rect.center()) && (!found || s.rect.width() < found->width()))
                        found = s.rect;
        return found;
    };
    // Returns an empty colour if the title was not drawn, which then fails the comparison instead
    // of passing unnoticed.
    const auto title_colour = [](const PaintRecording& rec, std::string_view title) {
        for (const Shape& t : rec)
            if (t.kind == Shape::Kind::Text && t.text == title && t.font.size == 12.0f)
                return t.fill;
        return Rgba{};
    };
    // Three different pads of the same colour group: the cards' titles must take that colour
    // whichever of them is selected.
    for (const std::size_t pad : { std::size_t{ 11 }, std::size_t{ 15 }, std::size_t{ 10 } }) {
        state.selected_pad = pad;
        const PaintRecording rec = recorded();
        EXPECT_EQ(title_colour(rec, "Envelope"), Rgba::rgb(168, 126, 228)) << pad;
        EXPECT_EQ(title_colour(rec, "Sound"), Rgba::rgb(168, 126, 228)) << pad;
    }
    // A number past the last pad is brought back to 15, so the tab shows the tambourine instead of
    // reading beyond the pads.
    state.selected_pad = 20;
    PaintRecording rec = recorded();
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == "Tambourine" && s.font.size == 19.0f;
    })) << "pad 15's heading";
    const auto filter = card_of(rec, "Filter");
    ASSERT_TRUE(filter);
    for (const char* other : { "Envelope", "Pitch", "Sends" }) {
        const auto card = card_of(rec, other);
        ASSERT_TRUE(card) << other;
        // The Filter card has three knobs where these have two, hence 1.5 times their width.
        EXPECT_NEAR(filter->width(), card->width() * 1.5f, 0.01f) << other;
    }

    // The overview: 70 % for a silent pad, full at full level.
    state.selected_pad = 0;
    const Rgba kick = drum_pad_colour(0);
    // Takes the first matching outline below y 300. `points` is checked for being empty before its
    // first point is read.
    const auto outline = [](const PaintRecording& r) {
        for (const Shape& s : r)
            if (s.kind == Shape::Kind::Path && s.stroke.width == 1.3f && !s.points.empty() && s.points[0].y > 300.0f)
                return s.stroke.color; // the tab's box, below the pads' own overviews
        return Rgba{};
    };
    // `meters` is still empty here, so this is the silent pad. Filling in 16 levels with pad 0 at
    // 1 raises the same outline to full opacity.
    EXPECT_EQ(outline(recorded()), editors::scale_opacity(kick, 0.7f));
    meters.assign(16, 0.0f);
    meters[0] = 1.0f;
    EXPECT_EQ(outline(recorded()), editors::scale_opacity(kick, 1.0f));
}

TEST_F(EditorWindow, ASampledPadShowsItsFileAndRemovingItBringsTheModelsBack) {
    // Calls `open` itself because `open_editor` has no way to pass files. The file is keyed by the
    // pad's id, "snare", which is pad 2.
    open([this](editors::Ui& ui, InsertParamHost& host) { insert_editor_body(ui, host, meters, state); },
         { 1000, 800 }, { { "snare", FilePath("kit/snare.wav") } });
    state.selected_pad = 2;
    state.drum_tab = DrumTab::PadSound;
    // Records a new frame on each call, so the same question can be asked before and after the
    // removal.
    const auto shows = [&](std::string_view text) {
        const PaintRecording rec = recorded();
        return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == text; });
    };
    EXPECT_TRUE(shows("snare.wav"));
    EXPECT_FALSE(shows("909")) << "no model buttons for a sampled pad";
    std::optional<Vec2> remove;
    for (const Shape& s : recorded())
        if (s.kind == Shape::Kind::Text && s.text == "Remove")
            remove = s.rect.center();
    ASSERT_TRUE(remove);
    press(*remove);
    release(*remove);
    // The slot is erased from the map, not left behind with an empty path, and the removal is one
    // labelled step that can be undone.
    EXPECT_TRUE(doc->project().insert(owner, insert)->files.empty());
    EXPECT_EQ(doc->history.undo_stack.back().label, "Remove file");
    EXPECT_TRUE(shows("909"));
    EXPECT_TRUE(shows("Synthesized: load a sample to play it instead"));
}

TEST_F(EditorWindow, TheScreenshotRunShowsItsTabWritesItsRhythmAndAsksOnFrameSixty) {
    // The run's counter is the thread's and never goes back by itself; the
    // run puts it back at its end for the next run in this process.
    const ::orvella::ui::test::DrumShotRun run("/tmp/orvella-drums.ppm", "pattern", "Boom bap");
    // The run is driven by a count of drawn editor frames, so it must be at 0 before the window
    // opens. An earlier count would make the steps below come too soon.
    const std::uint32_t start = drum_shot_frames();
    ASSERT_EQ(start, 0u) << "no drum editor ran the automation before";
    open_editor();
    // Draws until the rhythm's frame is past, with two frames more for its edits to show in the
    // state.
    while (drum_shot_frames() < k_drum_shot_rhythm_frame + 2)
        frame();
    EXPECT_EQ(state.drum_tab, DrumTab::Pattern);
    // The clip and its rhythm are separate undo steps, in this order: the rhythm needs a clip to
    // be written into.
    ASSERT_GE(doc->history.undo_stack.size(), 2u);
    EXPECT_EQ(doc->history.undo_stack[0].label, "New drum pattern");
    EXPECT_EQ(doc->history.undo_stack[1].label, "Rhythm Boom bap");
    ASSERT_TRUE(state.pattern.shown_clip);
    const Clip& made = *doc->project().clip(*state.pattern.shown_clip);
    // Four bars of 16 steps of 6000 samples, 384000 in all, with one variation per bar and the
    // fill in the last.
    EXPECT_EQ(made.length, 4u * 16u * 6000u);
    EXPECT_EQ(made.variations, (std::vector<std::uint8_t>{ 0, 1, 3, VARIATION_FILL }));

    std::optional<DrumShotRequest> asked;
    // The limit of five frames past the expected one ends the loop if no request arrives. Asking
    // after each frame lets the check below pin down the exact frame of the request.
    while (!asked && drum_shot_frames() < k_drum_shot_frame + 5) {
        frame();
        asked = take_drum_screenshot_request();
    }
    ASSERT_TRUE(asked);
    EXPECT_EQ(drum_shot_frames(), k_drum_shot_frame);
    EXPECT_EQ(asked->path, "/tmp/orvella-drums.ppm");
    EXPECT_EQ(asked->rect.min, (Vec2{ -12.0f, -12.0f })) << "the editor from the window's corner, 12 around";
    EXPECT_FLOAT_EQ(asked->rect.max.x, 1012.0f);
    // Taking the request also clears it, so further frames must not bring up a second one.
    frame(3);
    EXPECT_FALSE(take_drum_screenshot_request()) << "asked once";
}

TEST_F(EditorWindow, LoadingASampleHidesTheModelsAndThePadSoundsOfTheFile) {
    orvella::testing::TempDir dir;
    const std::filesystem::path wav = dir.path() / "hit.wav";
    // 4800 samples are a tenth of a second. The signal is a square wave with a period of 40
    // samples, 1200 Hz at 48 kHz, falling evenly from 0.5 to near 0, which is unlike the
    // synthesized snare.
    std::vector<float> hit(4800);
    for (std::size_t i = 0; i < hit.size(); ++i)
        hit[i] = (i % 40 < 20 ? 0.5f : -0.5f) * (1.0f - static_cast<float>(i) / 4800.0f);
    ASSERT_TRUE(media::write_wav_f32(wav, media::AudioData::create({ hit, hit }, 48000)));
    ::orvella::ui::test::ScriptedDialogs dialogs;
    // Has to be set before `open`, which decides there whether to install the engine factory and
    // build the processor.
    real_engine = true;
    open([this, &dialogs](editors::Ui& ui, InsertParamHost& host) { insert_editor_body(ui, host, meters, state, &dialogs); });
    ASSERT_NE(processor, nullptr);
    state.selected_pad = 2;
    state.drum_tab = DrumTab::PadSound;
    const auto at = [&](std::string_view text) {
        std::optional<Vec2> found;
        for (const Shape& s : recorded())
            if (s.kind == Shape::Kind::Text && s.text == text)
                found = s.rect.center();
        return found;
    };
    // The master's own drum machine would play in place of the track: it
    // goes, so the snare's note is heard through the running engine (a
    // tenth of a second of the left channel).
    doc->history.edit("Master", std::nullopt, [](Project& p) { p.master.inserts.clear(); });
    doc->poll();
    // Sends key 38, pad 2, to the track and collects what the engine plays: 19 blocks of 256 are
    // 4864 samples, just over a tenth of a second. The engine keeps running between calls, so each
    // one continues where the last stopped.
    const auto snare_hit = [&] {
        engine::AudioBuffers buffers(2, 2, 256);
        doc->engine->handle()->send_midi(k_track, static_cast<std::uint32_t>(midi::pack_midi_word(0x99, 38, 110)));
        std::vector<float> left;
        for (int block = 0; block < 19; ++block) {
            processor->process(buffers.block(256));
            left.insert(left.end(), buffers.output[0].begin(), buffers.output[0].end());
        }
        return left;
    };
    // Recorded before the file is loaded, as the reference for the comparison at the end.
    const std::vector<float> synthesized = snare_hit();
    const auto peak = [](const std::vector<float>& v) {
        float p = 0.0f;
        for (const float x : v)
            p = std::max(p, std::abs(x));
        return p;
    };
    ASSERT_GT(peak(synthesized), 0.01f) << "the model sounds";
    ASSERT_TRUE(at("909"));
    const auto load = at("Load\xE2\x80\xA6");
    ASSERT_TRUE(load);
    press(*load);
    release(*load);
    // The click opens a dialog and changes nothing yet. The file arrives with the answer, whose
    // key is made from the chain, the insert and the slot, so it reaches the pad that asked.
    ASSERT_EQ(dialogs.opened.size(), 1u);
    dialogs.answer(effect_file_dialog_key(owner, insert, "snare"), wav);
    frame(3);
    const Insert* loaded = doc->project().insert(owner, insert);
    ASSERT_EQ(loaded->files.count("snare"), 1u);
    EXPECT_EQ(doc->history.undo_stack.back().label, "Load file");
    EXPECT_FALSE(doc->history.merge_open) << "the next knob drag is a step of its own";
    EXPECT_FALSE(at("909")) << "no model buttons once sampled";
    EXPECT_TRUE(at("hit.wav"));
    // Made after the load, so that the host sees the project with the file in it. The overview is
    // then asked for twice, with the sample's path and without one, and the two must differ.
    InsertParamHost host = *InsertParamHost::of(*doc, owner, insert);
    EXPECT_NE(*pad_envelope(host, 2, pad_sample_path(host, 2)), *pad_envelope(host, 2, std::nullopt))
        << "the file's overview, not the synthesized voice's";

    doc->poll();
    const Result<std::string>* status = doc->engine->handle()->file_slot_status(insert, "snare");
    ASSERT_NE(status, nullptr) << "the engine loaded the slot";
    EXPECT_TRUE(status->ok());
    snare_hit(); // the first block after the load may still play the model
    const std::vector<float> sampled = snare_hit();
    // Equal lengths are asserted first because the loop below indexes both recordings together.
    ASSERT_EQ(sampled.size(), synthesized.size());
    EXPECT_GT(peak(sampled), 0.01f) << "the file sounds";
    float difference = 0.0f;
    for (std::size_t i = 0; i < sampled.size(); ++i)
        difference = std::max(difference, std::abs(sampled[i] - synthesized[i]));
    EXPECT_GT(difference, 0.05f) << "the pad plays the file, not its model";
}

TEST_F(EditorWindow, AnUndecodableSampleKeepsItsPathAndShowsTheEnginesErrorInRed) {
    orvella::testing::TempDir dir;
    const std::filesystem::path broken = dir.path() / "broken.wav";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the editor is given the path.
    std::ofstream(broken) << "RIFF, and then no sound at all";
    ::orvella::ui::test::ScriptedDialogs dialogs;
    real_engine = true;
    open([this, &dialogs](editors::Ui& ui, InsertParamHost& host) { insert_editor_body(ui, host, meters, state, &dialogs); });
    ASSERT_NE(processor, nullptr);
    state.selected_pad = 2;
    state.drum_tab = DrumTab::PadSound;
    frame(2);
    const auto at = [&](std::string_view text) {
        std::optional<Vec2> found;
        for (const Shape& s : recorded())
            if (s.kind == Shape::Kind::Text && s.text == text)
                found = s.rect.center();
        return found;
    };
    const auto load = at("Load\xE2\x80\xA6");
    ASSERT_TRUE(load);
    press(*load);
    release(*load);
    ASSERT_EQ(dialogs.opened.size(), 1u);
    dialogs.answer(effect_file_dialog_key(owner, insert, "snare"), broken);
    // The order matters: a frame for the editor to take the answer, a poll to bring document and
    // engine up to date, then frames that can draw the engine's error.
    frame(2);
    doc->poll();
    frame(2);

    const Insert* loaded = doc->project().insert(owner, insert);
    ASSERT_EQ(loaded->files.count("snare"), 1u);
    EXPECT_EQ(loaded->files.at("snare").str(), broken.string()) << "the path is kept";
    const engine::Engine* engine = doc->engine->handle();
    ASSERT_NE(engine, nullptr);
    // A null status and a failed one are different things: null would mean the slot has no result
    // at all, while here there must be a result and it must be an error.
    const Result<std::string>* status = engine->file_slot_status(insert, "snare");
    ASSERT_NE(status, nullptr) << "the engine tried the file";
    ASSERT_FALSE(status->ok());

    const PaintRecording rec = recorded();
    // Searches the one recording made above rather than drawing again. The positions of name and
    // error are therefore from the same frame, and the iterators can be compared with `rec.end()`.
    const auto painted = [&](std::string_view text) {
        return std::find_if(rec.begin(), rec.end(),
                            [&](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == text; });
    };
    const auto name = painted("broken.wav");
    ASSERT_NE(name, rec.end()) << "the file's name";
    // The text looked for is the engine's own message, so the editor has to show it unaltered, and
    // the test does not depend on its wording.
    const auto error = painted(status->error().message);
    ASSERT_NE(error, rec.end()) << status->error().message;
    EXPECT_EQ(error->fill, Rgba::rgb(220, 70, 60));
    EXPECT_GT(error->rect.min.x, name->rect.max.x) << "after the name, on its row";
    EXPECT_NE(painted("Remove"), rec.end());
    EXPECT_EQ(painted("909"), rec.end()) << "a sampled pad shows no models";
}

TEST_F(EditorWindow, AnotherPadChangesHeadingKnobsAndSampleRowInTheFirstFrame) {
    open([this](editors::Ui& ui, InsertParamHost& host) { insert_editor_body(ui, host, meters, state); },
         { 1000, 800 }, { { "snare", FilePath("kit/snare.wav") } });
    // An unusual tuning makes "5.5 st" a marker for the snare's knobs: finding it on the kick's
    // tab, or missing it on the snare's, would show values of the wrong pad.
    doc->history.edit("Tune", std::nullopt,
                      [](Project& p) { track_make_mut(p.tracks[0]).inserts[0].params["snare_tune"] = 5.5f; });
    state.drum_tab = DrumTab::PadSound;
    const auto texts = [](const PaintRecording& rec) {
        std::vector<std::string> out;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text)
                out.push_back(s.text);
        return out;
    };
    const auto has = [](const std::vector<std::string>& all, std::string_view t) {
        return std::find(all.begin(), all.end(), t) != all.end();
    };
    state.selected_pad = 0;
    // The tab settles on the kick first, so anything it kept from that pad would be there to leak
    // into the snare's first frame.
    frame(2);
    const std::vector<std::string> kick = texts(recorded());
    EXPECT_TRUE(has(kick, "Synthesized: load a sample to play it instead"));
    EXPECT_FALSE(has(kick, "snare.wav"));
    EXPECT_FALSE(has(kick, "5.5 st"));

    state.selected_pad = 2;
    // All checks below read this one recording. Drawing again in between would hide a heading,
    // knob or sample row that catches up a frame late.
    const PaintRecording first = recorded(); // the first frame drawn for the snare
    const std::vector<std::string> snare = texts(first);
    // The 19-point size singles out the tab's heading, as the pad's name is also drawn in its cell
    // at 12.5 and on the tab strip at 13.
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == "Snare" && s.font.size == 19.0f;
    })) << "the heading";
    EXPECT_TRUE(has(snare, "5.5 st")) << "the knobs are the snare's";
    EXPECT_TRUE(has(snare, "snare.wav")) << "the sample row is the snare's";
    EXPECT_FALSE(has(snare, "Synthesized: load a sample to play it instead"));
}

} // namespace
} // namespace orvella::ui::drums
