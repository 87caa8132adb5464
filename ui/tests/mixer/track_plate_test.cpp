// The compact mixer's plates, the rename and icon chooser in a strip's name
// plate, and moving tracks by dragging strips, on a real document: what a
// plate shows (a VCA's, a VCA member's, a long name), how its meters line up
// with the full strips', what clicks and drags on it do, the rename's
// commit, discard and undo, and where dropped tracks land.

#include "mixer/channel_strip.hpp"
#include "mixer/plate_name_editing.hpp"
#include "mixer/track_drag.hpp"
#include "mixer/track_plate.hpp"

#include "orvella/ui/mixer/strip_painters.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <utility>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;
using Harness = editors::testing::Harness;

// Draws compact plates, and a full strip beside them when asked, frame by frame over a real
// document, and feeds them pointer and key events. Most tests go through the fixture's `body`,
// which shifts the measurements of the last frame into the "previous" fields before it draws;
// `record` therefore runs two frames before the one it keeps. Project changes for setting up
// bypass the undo history, so the length of the undo stack tells what the tested action recorded.
// Results are read from the painted shapes, the view's state and the document.
constexpr float k_pitch = 60.0f;
constexpr float k_top = 4.0f;

struct PlateFixture : test::DrawnFrames {
    test::Rig rig;
    // These must stay declared before `doc`: its initializer calls `make`, which fills them in.
    // Declared after it, their `= 0` would run later and wipe the ids.
    std::uint64_t bass = 0, keys = 0, vca = 0, bus = 0, snare = 0, kick = 0;
    Document doc;
    PaneState view = mixer_windows(nullptr);
    // The plates drawn, left to right; a full strip first when set.
    std::vector<std::uint64_t> plates{};
    std::optional<std::uint64_t> full{};

    PlateFixture() : DrawnFrames({ 900, 700 }), doc(make(rig, *this)) {
        doc.poll();
        view.compact = true;
        // The position in this list is the index the tests use: 0 bass, 1 keys, 2 VCA, 3 bus, 4
        // snare, 5 kick. It can be set only here, once `make` has assigned the ids.
        plates = { bass, keys, vca, bus, snare, kick };
    }
    // Runs while the fixture is still under construction, so it may write the ids but must not
    // touch `doc`, `view` or `plates`, which do not exist yet.
    static Document make(test::Rig& rig, PlateFixture& f) {
        Project p = Project::create("Plates", 48000);
        f.bass = p.add_track("Bass");
        f.keys = p.add_track("Keys");
        f.vca = p.add_track("Drums VCA");
        f.bus = p.add_track("Drum bus");
        f.snare = p.add_track("Snare");
        f.kick = p.add_track("Kick");
        p.track_mut(f.vca)->kind = TrackKind::Vca;
        p.track_mut(f.bus)->kind = TrackKind::Bus;
        // The only parent link in the project: the snare sits in the bus, which the drop tests
        // rely on for moves into a bus and of a bus with its tracks.
        p.track_mut(f.snare)->parent = f.bus;
        p.track_mut(f.bass)->icon = "bass";
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    // Changes the project without an undo step, so a later `steps()` counts the tested actions and
    // not the setting up.
    void set(const std::function<void(Project&)>& change) { doc.history.change_without_step(change); }
    // Plate 2 stands at 4 + 120 = 124, or at 264 when a full strip takes the 140 px before it.
    float plate_left(std::size_t i) const { return 4.0f + (full ? 140.0f : 0.0f) + k_pitch * static_cast<float>(i); }

    Harness::Body body() {
        // The lambda holds only `this`, so changes to `plates`, `full` or the view between frames
        // show up the next time it is drawn.
        return [this](editors::Ui& ui) {
            // Last frame's measurements become the previous ones and the current ones start from
            // 0. This has to happen before anything is drawn, or the new frame's measurements
            // would be lost.
            view.measured_top_previous = std::exchange(view.measured_top, 0.0f);
            view.measured_extra_previous = std::exchange(view.measured_extra, 0.0f);
            start_plate_frame(view);
            // Taken once a frame, so the strip and the plates are all given the same project even
            // if one of them edits the document midway.
            const Project copy = doc.project();
            // The id is looked up without a check, here and for the plates below, so `full` and
            // `plates` may name only tracks that exist.
            if (full) {
                ImGui::SetCursorScreenPos({ 4.0f, k_top });
                mixer_track_strip(ui, StripContext{ .track = *copy.track(*full),
                                                    .project = copy,
                                                    .document = doc,
                                                    .view = view,
                                                    .inserts_height = view.strip_layout.inserts_height });
            }
            for (std::size_t i = 0; i < plates.size(); ++i) {
                // Places each plate by its index alone; nothing depends on where the previous item
                // left the cursor.
                ImGui::SetCursorScreenPos({ plate_left(i), k_top });
                track_plate(view, ui, doc, copy, *copy.track(plates[i]));
            }
        };
    }
    // The first frame measures, the second is the first to see those values as the previous ones,
    // and the third is recorded with the layout settled.
    PaintRecording record() {
        draw(body());
        draw(body());
        return h.record(body());
    }
    // A point on plate `i` in the empty band under its card's top.
    Vec2 on_plate(std::size_t i, float y = k_top + 2.0f) const { return { plate_left(i) + 27.0f, y }; }
    // The pointer gets a frame of its own before the button, so the plate is already hovered when
    // it is pressed; the last frame lets the click take effect.
    void click(Vec2 at) {
        draw(body());
        h.move_to(at);
        draw(body());
        h.click(at);
        draw(body());
    }
    // Queues press and release, then draws, so callers can check the result straight away.
    void key(editors::Key k) {
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key = k;
        e.pressed = true;
        h.ui().push_event(e);
        e.pressed = false;
        h.ui().push_event(e);
        draw(body());
    }
    // Sends the whole string as one text event, not as single key presses.
    void type(std::string text) {
        InputEvent e;
        e.kind = InputEvent::Kind::Text;
        e.text = std::move(text);
        h.ui().push_event(e);
        draw(body());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& t : doc.project().tracks)
            out.push_back(t->name);
        return out;
    }
    // The undo stack's length; tests compare it before and after an action.
    std::size_t steps() const { return doc.history.undo_stack.size(); }
};

// The texts of a recording inside the columns of plate `i`.
std::vector<std::string> texts_on(const PaintRecording& rec, float left) {
    std::vector<std::string> out;
    // A text belongs to the plate its centre falls on. The range is half-open and 6 px narrower
    // than the pitch, so no text is counted for two plates.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.rect.center().x >= left && s.rect.center().x < left + 54.0f)
            out.push_back(s.text);
    return out;
}

bool has(const std::vector<std::string>& texts, std::string_view text) {
    // Compares whole texts: "-9.0" is not found in a longer text that contains it.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(TrackPlateBody, VcaPlatesGainsAndTheNameWrittenUpwards) {
    PlateFixture f;
    // All changes are made ahead of the recording, so the three frames of `record` already draw
    // them.
    f.set([&](Project& p) {
        p.track_mut(f.vca)->gain_db = -6.0f;
        p.track_mut(f.kick)->gain_db = -3.0f;
        p.track_mut(f.kick)->vca = f.vca;
        p.track_mut(f.keys)->name = "Keys and a pad far too long for any plate of the compact mixer";
    });
    const PaintRecording rec = f.record();
    EXPECT_TRUE(has(texts_on(rec, f.plate_left(2)), "-6.0")) << "the VCA reads its own gain";
    EXPECT_TRUE(has(texts_on(rec, f.plate_left(5)), "-9.0")) << "own -3 under a VCA at -6";

    // The VCA's plate has no pan knob (its head is the name area alone) and
    // no meter beside its fader: fewer shapes than a plain track's.
    const auto count = [&](float left) {
        // A shape counts only if both its edges lie inside the 54 px; whatever reaches beyond the
        // column is left out for both plates alike.
        return std::count_if(rec.begin(), rec.end(),
                             [&](const Shape& s) { return s.rect.min.x >= left && s.rect.max.x < left + 54.0f; });
    };
    EXPECT_LT(count(f.plate_left(2)), count(f.plate_left(0)));

    // The long name is cut with "…", turned: its box stands upright.
    const std::string cut = plate_name_text(f.h.ui(), "Keys and a pad far too long for any plate of the compact mixer",
                                            102.0f);
    // The three UTF-8 bytes of "…"; the cut text must end in it and still fit the 102 px, so the
    // sign's own width is part of the limit.
    ASSERT_TRUE(cut.ends_with("\xE2\x80\xA6"));
    ASSERT_TRUE(f.h.ui().fonts().text_size(cut, editors::semibold_font(11.5f)).x <= 102.0f);
    const Shape* name = nullptr;
    // Searches by both ends of the text, since where the name is cut depends on the font's widths.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text.starts_with("Keys and") && s.text.ends_with("\xE2\x80\xA6"))
            name = &s;
    ASSERT_NE(name, nullptr);
    // A name that fits comes back unchanged, with no sign appended.
    EXPECT_EQ(plate_name_text(f.h.ui(), "Bass", 102.0f), "Bass");
}

TEST(TrackPlateBody, LongerFadersEndEveryMeterOnOneLine) {
    PlateFixture f;
    // Both lists are set before the first frame, so strip and plates are measured together from
    // the start.
    f.full = f.bass;
    f.plates = { f.keys, f.snare };
    // Its recording is not needed; the call fills the previous measurements that
    // `plate_head_difference` is checked on next.
    f.record();
    EXPECT_GT(plate_head_difference(f.view), 0.0f) << "a full strip's head is taller";
    const PaintRecording rec = f.h.record(f.body());
    // The gain read-outs sit right under the gain rows: one line for all.
    std::vector<float> readouts;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == "+0.0")
            readouts.push_back(s.rect.center().y);
    // One read-out from the full strip and one from each of the two plates; no gain was changed,
    // so all three read "+0.0".
    ASSERT_EQ(readouts.size(), 3u);
    EXPECT_NEAR(readouts[1], readouts[2], 0.01f);
    // The difference is rounded to whole pixels, and the expected side rounds the same way, so
    // exact equality holds: a raw difference of 40.4 would give 40 on both sides.
    EXPECT_EQ(plate_head_difference(f.view), std::round(f.view.measured_top_previous - plate_heights(f.view).head_previous));
}

TEST(ChannelStripBody, TheStripStandsUnderTheOpeningAndHandsBackItsBackground) {
    PlateFixture f;
    // No plates are needed: this test draws the strip itself and leaves the fixture's `body` out.
    f.plates = {};
    // Declared before `ctx`, which is built from it, so it outlives the context through both
    // recordings.
    const Project copy = f.doc.project();
    const StripContext ctx{ .track = *copy.track(f.keys), .project = copy, .document = f.doc, .view = f.view };
    bool background = false;
    // Records one frame, with the strip drawn bare or inside its body, and returns the top of the
    // painted name. A missing name gives -1, which the check on `bare` catches.
    const auto name_y = [&](bool with_body) {
        const PaintRecording rec = f.h.record([&](editors::Ui& ui) {
            ImGui::SetCursorScreenPos({ 4.0f, 4.0f });
            if (with_body) {
                std::optional<PaintSlots> slot = channel_strip_body(ui, ctx);
                // Written only on the call with the body, so `background` means something only
                // after `name_y(true)` has run.
                background = slot.has_value();
            } else {
                mixer_track_strip(ui, ctx);
            }
        });
        const Shape* s = test::painted_text(rec, "Keys");
        return s != nullptr ? s->rect.min.y : -1.0f;
    };
    const float bare = name_y(false);
    ASSERT_GT(bare, 0.0f);
    // The body moves the strip down by 6 px and two item spacings: at a spacing of 4 px, that is
    // 14 px lower than the bare strip.
    EXPECT_FLOAT_EQ(name_y(true), bare + 6.0f + 2.0f * ImGui::GetStyle().ItemSpacing.y);
    EXPECT_TRUE(background);
}

TEST(TrackPlate, ClicksSelectAndOpenTheStrip) {
    PlateFixture f;
    f.record();
    // Ctrl and Shift: the command key wins (adds).
    f.doc.selected_tracks = { f.bass };
    // Both modifiers are held across the click. Were Shift to win, this would be a range
    // selection; the expected result is the old selection with the clicked track added behind it.
    f.hold_ctrl(true);
    f.h.shift(true);
    f.click(f.on_plate(1));
    f.hold_ctrl(false);
    f.h.shift(false);
    // A frame with both keys up, so that the next click counts as a plain one.
    f.draw(f.body());
    EXPECT_EQ(f.doc.selected_tracks, (std::vector<std::uint64_t>{ f.bass, f.keys }));
    // Adding to the selection opens the strip as well: the clicked track is expanded, not the one
    // selected first.
    EXPECT_EQ(f.view.expanded_track, f.keys);

    // A selected plate clicked: its strip opens, it alone stays selected.
    f.pause(f.body());
    f.click(f.on_plate(0));
    EXPECT_EQ(f.doc.selected_tracks, std::vector<std::uint64_t>{ f.bass });
    EXPECT_EQ(f.view.expanded_track, f.bass);
    f.pause(f.body());
    f.click(f.on_plate(3));
    EXPECT_EQ(f.view.expanded_track, f.bus) << "another plate opens instead";

    // Its hover text names the track.
    f.pause(f.body());
    f.h.move_to(f.on_plate(1));
    // With frames one second long, the delay before a hover text is over within the two draws; the
    // usual step of a sixtieth is put back right after.
    f.h.time_step(1.0f);
    f.draw(f.body());
    f.draw(f.body());
    f.h.time_step(1.0f / 60.0f);
    EXPECT_TRUE(f.shows("Keys. Click to open the strip"));
    EXPECT_EQ(track_plate_hover_text("Bass"), "Bass. Click to open the strip");
}

TEST(TrackPlate, DragsCarryTheSelectionOnlyFromASelectedPlate) {
    struct Case {
        // Pointers to members, because the ids exist only once a fixture is built; `f.*member`
        // reads the id from the fixture of the case.
        std::vector<std::uint64_t PlateFixture::*> selected;
        std::size_t plate;
        std::vector<std::uint64_t PlateFixture::*> dragged;
    };
    // Plate 0 is the bass, which is selected, so the drag carries kick and bass in the order of
    // the selection, not of the tracks. Plate 1 is the keys, outside the selection, and goes
    // alone.
    const Case cases[] = {
        { { &PlateFixture::kick, &PlateFixture::bass }, 0, { &PlateFixture::kick, &PlateFixture::bass } },
        { { &PlateFixture::kick, &PlateFixture::bass }, 1, { &PlateFixture::keys } },
    };
    for (const Case& c : cases) {
        // A fixture for each case, so no drag or selection is left over from the case before.
        PlateFixture f;
        f.record();
        f.doc.selected_tracks.clear();
        for (auto member : c.selected)
            f.doc.selected_tracks.push_back(f.*member);
        std::vector<std::uint64_t> expected;
        for (auto member : c.dragged)
            expected.push_back(f.*member);
        const Vec2 from = f.on_plate(c.plate);
        f.h.move_to(from);
        f.draw(f.body());
        f.h.press(from);
        f.draw(f.body());
        // Four moves of 6 px, each in its own frame, take the pointer 24 px to the right with the
        // button down. It is not released, so the drag is still under way when it is checked.
        for (int i = 1; i <= 4; ++i) {
            f.h.move_to({ from.x + 6.0f * static_cast<float>(i), from.y + 2.0f });
            f.draw(f.body());
        }
        // Has to stop the test when nothing is dragged, as the next line dereferences the
        // optional.
        ASSERT_TRUE(f.view.dragged_tracks) << c.plate;
        EXPECT_EQ(*f.view.dragged_tracks, expected) << c.plate;
    }
}

TEST(TrackPlate, InsertsDropOnPlatesOfThisWindowButNeverOnAVca) {
    PlateFixture f;
    f.record();
    // The address of the current ImGui context serves as the window's number; `window + 1` below
    // therefore stands for a different one.
    const std::uint64_t window = reinterpret_cast<std::uintptr_t>(ImGui::GetCurrentContext());
    f.set([&](Project& p) { p.add_insert(ChainOwner::track(f.bass), "eq", {}); });
    const ChainOwner source = ChainOwner::track(f.bass);
    // The id is given by the project when the insert is added, so it is read back from the
    // document.
    const std::uint64_t insert = f.doc.project().track(f.bass)->inserts.front().id;
    // Sets the drag up by hand instead of pressing and moving. The target is cleared first, so
    // whatever is returned was found by this one frame and not by an earlier call.
    const auto over = [&](std::size_t plate, std::uint64_t in_window) {
        f.view.insert_drag.source = InsertRef{ source, insert };
        f.view.insert_drag.window = in_window;
        f.view.insert_drag.strip_target.reset();
        f.h.move_to(f.on_plate(plate, 300.0f));
        f.draw(f.body());
        return f.view.insert_drag.strip_target;
    };
    // Kept as an optional and asserted before use; the keys plate is index 1.
    const std::optional<InsertDropTarget> keys = over(1, window);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->owner, ChainOwner::track(f.keys));
    // The keys track has no inserts, so the dropped one can only go to position 0.
    EXPECT_EQ(keys->position, 0u);
    EXPECT_TRUE(keys->outline);
    EXPECT_FALSE(over(2, window)) << "a VCA holds no effects";
    EXPECT_FALSE(over(1, window + 1)) << "a drag from another window";
    f.view.insert_drag = {};
}

TEST(TrackPlate, AMissingMeterReadsTheFloorAndIsNotWrittenBack) {
    PlateFixture f;
    MeterReading hot;
    hot.level_db = { -3.0f, -3.0f };
    hot.clip = true;
    // Only the keys track gets a reading; the bass is drawn without one.
    f.doc.track_meters[f.keys] = hot;
    f.record();
    // `count` looks without inserting, whereas `operator[]` on a map would create the very entry
    // this line checks for.
    EXPECT_EQ(f.doc.track_meters.count(f.bass), 0u);
    EXPECT_EQ(f.doc.track_meters.at(f.keys), hot) << "what the meter did not change stays";
}

// ---- rename and icon ---------------------------------------------------------

struct RenameCase {
    // Takes the place of the whole old name in the field, blanks included; trimming is left to the
    // commit.
    std::string typed;
    std::optional<std::string> stored; ///< none: nothing recorded
};

TEST(PlateNameEditing, RenameCommitsTrimmedOnceAndDiscardsBlankUnchangedOrEscaped) {
    // Of the four, only "  Sub bass  " may leave an undo step. The first trims back to the present
    // name, and the last two leave nothing to store.
    const RenameCase cases[] = {
        { "  Bass  ", std::nullopt },  // the same name after trimming
        { "  Sub bass  ", "Sub bass" },
        { "   ", std::nullopt },
        { "", std::nullopt },
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.typed);
        PlateFixture f;
        f.full = f.bass;
        f.plates = { f.keys };
        f.record();
        // Starts the rename directly through the view's state: the track and the text the field
        // begins with. The two frames after it let the field open and take the keyboard before any
        // text is sent.
        f.view.renaming = std::pair{ f.bass, std::string("Bass") };
        f.draw(f.body());
        f.draw(f.body());
        // An empty field cannot be reached by typing nothing, which would leave "Bass" standing; a
        // space is typed and then deleted.
        f.type(c.typed.empty() ? " " : c.typed);
        if (c.typed.empty())
            f.key(editors::Key::Backspace);
        // Typing alone must not end the rename; the commit comes with Enter below.
        ASSERT_TRUE(f.view.renaming);
        EXPECT_TRUE(f.shows("Keys")) << "the others keep their names meanwhile";
        // Taken right before Enter, so the difference is what the commit recorded.
        const std::size_t before = f.steps();
        f.key(editors::Key::Enter);
        EXPECT_FALSE(f.view.renaming);
        if (c.stored) {
            ASSERT_EQ(f.steps(), before + 1);
            EXPECT_EQ(f.doc.history.undo_stack.back().label, "Rename track");
            EXPECT_EQ(f.doc.project().track(f.bass)->name, *c.stored);
            // A single undo must bring the old name back, which shows that the whole rename is in
            // that one step.
            f.doc.history.undo();
            EXPECT_EQ(f.doc.project().track(f.bass)->name, "Bass");
        } else {
            EXPECT_EQ(f.steps(), before);
            EXPECT_EQ(f.doc.project().track(f.bass)->name, "Bass");
        }
    }

    PlateFixture f;
    f.full = f.bass;
    f.plates = {};
    f.record();
    f.view.renaming = std::pair{ f.bass, std::string("Bass") };
    f.draw(f.body());
    f.draw(f.body());
    // A name that Enter would have stored, so the unchanged track is due to Escape and not to a
    // blank or equal text.
    f.type("Changed");
    f.key(editors::Key::Escape);
    EXPECT_FALSE(f.view.renaming);
    EXPECT_EQ(f.doc.project().track(f.bass)->name, "Bass");
    EXPECT_TRUE(f.doc.history.undo_stack.empty());

    // No track has this id; the call must return without recording a step.
    rename_track(f.doc, 999, "Nobody");
    EXPECT_TRUE(f.doc.history.undo_stack.empty()) << "a track that is gone";
}

TEST(PlateNameEditing, TheIconOpensTheChooserAndAHeaderWithoutOneOffersNone) {
    PlateFixture f;
    f.plates = {};
    f.full = f.bass;
    // Without an icon rectangle nothing reacts on the header.
    const auto headless = [&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 4.0f, 4.0f });
        StripNameHeader header = strip_name_header(ui, 120.0f, "Bass", editors::Rgba::rgb(90, 90, 200),
                                                   StripNameStyle{}, std::nullopt, false);
        EXPECT_FALSE(header.icon);
        plate_name_editing(f.view, ui, f.doc, *f.doc.project().track(f.bass), header);
    };
    f.draw(headless);
    // A fixed point, 10 px right of and 12 px below the header's corner, as there is no icon
    // rectangle to aim at.
    f.h.click({ 14.0f, 16.0f });
    f.draw(headless);
    EXPECT_FALSE(f.shows("Automatic: Bass"));

    f.record();
    std::optional<Rect> icon;
    const auto with_icon = [&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 4.0f, 4.0f });
        StripNameHeader header = strip_name_header(ui, 120.0f, "Bass", editors::Rgba::rgb(90, 90, 200),
                                                   StripNameStyle{}, TrackIcon::Bass, false);
        // Handed out of the lambda, because the rectangle is known only after the header has been
        // drawn; the clicks below aim at its centre.
        icon = header.icon;
        // The track is looked up anew in each frame, since the choice made in the chooser changes
        // the document between frames.
        plate_name_editing(f.view, ui, f.doc, *f.doc.project().track(f.bass), header);
    };
    f.draw(with_icon);
    ASSERT_TRUE(icon);
    // Hover and click in separate frames, as in the fixture's `click`, which cannot be used here
    // because it draws `body` instead of this lambda.
    f.h.move_to(icon->center());
    f.draw(with_icon);
    f.h.click(icon->center());
    f.draw(with_icon);
    ASSERT_TRUE(f.shows("Automatic: Bass"));
    // Aims at the entry where the last frame painted it, so the test does not depend on the
    // chooser's layout.
    f.h.click(test::text_point(f.last, "Automatic: Bass"));
    f.draw(with_icon);
    ASSERT_EQ(f.steps(), 1u);
    EXPECT_EQ(f.doc.history.undo_stack.back().label, "Track icon");
    // The track started with the icon "bass"; the automatic choice is stored as no icon at all,
    // not as the name of the one shown.
    EXPECT_FALSE(f.doc.project().track(f.bass)->icon);
    EXPECT_FALSE(f.shows("Automatic: Bass")) << "the chooser closes";
}

// ---- moving tracks -------------------------------------------------------------

struct DropFixture : PlateFixture {
    // Drags `dragged` and releases at `x_in` (0 left edge .. 1 right edge)
    // of the plate of `target`.
    void drop(std::vector<std::uint64_t> dragged, std::uint64_t target, float x_in) {
        record();
        // The target has to be among `plates`, as its index is turned straight into a position on
        // screen.
        const auto at = std::find(plates.begin(), plates.end(), target) - plates.begin();
        const float left = plate_left(static_cast<std::size_t>(at));
        // For the keys plate, index 1, at 0.8: 64 + 43.2 = 107.2, which is in its right half.
        const Vec2 pos{ left + 54.0f * x_in, 300.0f };
        // Set after the recording, so no earlier frame sees the drag; the order of the ids is kept
        // as the case gives it.
        view.dragged_tracks = std::move(dragged);
        h.move_to(pos);
        // The drag is drawn once over the target before the button goes up; the frame after the
        // release carries out the drop.
        draw(body());
        h.release(pos);
        draw(body());
    }
};

TEST(TrackDrag, DropsLandBeforeOrAfterAndFollowTheBus) {
    struct Case {
        const char* what;
        // Pointers to members again, here also for the target and the expected parent, as each
        // case builds its own fixture.
        std::vector<std::uint64_t PlateFixture::*> dragged;
        std::uint64_t PlateFixture::*target;
        float x;
        std::vector<std::string> order;
        std::optional<std::uint64_t PlateFixture::*> parent_of_first;
    };
    // The left half drops before the target, the right half after it, and exactly 0.5 still counts
    // as before. Kick and bass dropped behind the VCA land as bass, kick: track order decides, not
    // the order they were dragged in. The bus takes the snare along although only the bus is
    // named, and a drop after the bus lands behind the snare.
    const Case cases[] = {
        { "on itself", { &PlateFixture::keys }, &PlateFixture::keys, 0.8f,
          { "Bass", "Keys", "Drums VCA", "Drum bus", "Snare", "Kick" }, std::nullopt },
        { "on another dragged one", { &PlateFixture::kick, &PlateFixture::bass }, &PlateFixture::bass, 0.2f,
          { "Bass", "Keys", "Drums VCA", "Drum bus", "Snare", "Kick" }, std::nullopt },
        { "selection in track order", { &PlateFixture::kick, &PlateFixture::bass }, &PlateFixture::vca, 0.8f,
          { "Keys", "Drums VCA", "Bass", "Kick", "Drum bus", "Snare" }, std::nullopt },
        { "the middle goes before", { &PlateFixture::kick }, &PlateFixture::keys, 0.5f,
          { "Bass", "Kick", "Keys", "Drums VCA", "Drum bus", "Snare" }, std::nullopt },
        { "next to a bus member: into the bus", { &PlateFixture::kick }, &PlateFixture::snare, 0.2f,
          { "Bass", "Keys", "Drums VCA", "Drum bus", "Kick", "Snare" }, &PlateFixture::bus },
        { "a bus moves with its tracks", { &PlateFixture::bus }, &PlateFixture::bass, 0.2f,
          { "Drum bus", "Snare", "Bass", "Keys", "Drums VCA", "Kick" }, std::nullopt },
        { "after a bus: after its tracks", { &PlateFixture::bass }, &PlateFixture::bus, 0.9f,
          { "Keys", "Drums VCA", "Drum bus", "Snare", "Bass", "Kick" }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropFixture f;
        std::vector<std::uint64_t> dragged;
        for (auto member : c.dragged)
            dragged.push_back(f.*member);
        f.drop(dragged, f.*c.target, c.x);
        EXPECT_EQ(f.names(), c.order);
        // Derived from the expected order: a case that leaves it as it was must record no step and
        // leave the drag standing.
        const bool moved = c.order != std::vector<std::string>{ "Bass", "Keys", "Drums VCA", "Drum bus", "Snare", "Kick" };
        EXPECT_EQ(f.steps(), moved ? 1u : 0u);
        if (moved) {
            EXPECT_EQ(f.doc.history.undo_stack.back().label, "Move tracks");
            EXPECT_FALSE(f.view.dragged_tracks);
        } else {
            EXPECT_TRUE(f.view.dragged_tracks) << "the mixer window ends it";
        }
        // The parent is checked on the first dragged track, which in the case with two tracks is
        // the kick.
        const Track* first = f.doc.project().track(dragged.front());
        if (c.parent_of_first) {
            // Two steps of indirection: the optional gives the pointer to member, and that gives
            // the bus's id in this fixture.
            EXPECT_EQ(first->parent, f.*(*c.parent_of_first));
        } else if (c.what == std::string_view("selection in track order")) {
            EXPECT_FALSE(first->parent) << "next to a top-level track: to the master";
        }
    }
}

TEST(TrackDrag, TheMarkerStandsOutsideTheHalfUnderThePointer) {
    for (const bool after : { false, true }) {
        PlateFixture f;
        f.record();
        // The kick is dragged over the keys plate, so the target is not one of the dragged tracks,
        // where a drop changes nothing.
        f.view.dragged_tracks = std::vector<std::uint64_t>{ f.kick };
        const float left = f.plate_left(1);
        // With the plate's left edge at 64, the pointer is at 74 for the left half and at 104 for
        // the right half.
        const Vec2 at{ left + (after ? 40.0f : 10.0f), 300.0f };
        f.h.move_to(at);
        f.draw(f.body());
        const PaintRecording rec = f.h.record(f.body());
        const Shape* marker = nullptr;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Line && s.stroke.width == 3.0f)
                marker = &s;
        ASSERT_NE(marker, nullptr) << after;
        ASSERT_EQ(marker->points.size(), 2u);
        // The card spans the plate and 4 px each side.
        const float card_left = left;
        const float card_right = left + k_track_plate_width + 8.0f;
        // The line stands 2 px outside the card: at 62 when the drop goes before the keys, and 2
        // px past the card's right edge when it goes after.
        EXPECT_FLOAT_EQ(marker->points[0].x, after ? card_right + 2.0f : card_left - 2.0f);
        EXPECT_EQ(marker->stroke.color, track_drop_accent(f.h.ui()));
        EXPECT_EQ(f.h.ui().cursor(), editors::CursorIcon::Grabbing);
    }
}

} // namespace
} // namespace orvella::ui
