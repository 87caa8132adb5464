// The Express Mix's track lists: the rows of the Tracks list and the check
// list over real rows, drawn headless for clicks and recordings and through
// the test renderer (llvmpipe on a private X server) for their pixels; the
// instrument picked in a row, mute and solo on the project, the bus headers
// and their drag, the "In the mix" chips and the two grouping switches.

#include "windows/prepare_window/bus_grouping.hpp"
#include "windows/prepare_window/check_list.hpp"
#include "windows/prepare_window/proposed_moves.hpp"
#include "windows/prepare_window/track_rows.hpp"
#include "windows/prepare_window/workers.hpp"

#include "support/drawn_frames.hpp"
#include "support/menu_popups.hpp"
#include "support/prepare_rows.hpp"

#include "orvella/core/history.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;
using Kind = dsp::TrackRole::Kind;

const editors::Palette& dark() { return editors::dark_palette(); }

// Compares red, green and blue one by one and leaves alpha out. The limit is inclusive, so with
// the default of 1 a channel of 184 matches 183 to 185.
bool near(Rgba a, Rgba b, int levels = 1) {
    return std::abs(a.r - b.r) <= levels && std::abs(a.g - b.g) <= levels && std::abs(a.b - b.b) <= levels;
}

// Collects the shapes whose text equals `text` as a whole, in the order they were painted. The
// pointers go into `rec`, so the recording has to be kept in a variable for as long as the result
// is used.
std::vector<const Shape*> texts(const PaintRecording& rec, std::string_view text) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == text)
            out.push_back(&s);
    return out;
}

/** The rectangles painted exactly over `r`. */
std::vector<const Shape*> rects_at(const PaintRecording& rec, Rect r) {
    // The corners are compared for exact equality, so a rectangle that is half a pixel off is not
    // found. As in `texts`, the pointers are valid only while the recording lives.
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rect == r)
            out.push_back(&s);
    return out;
}

// A project of tracks 1 to 6, 1 and 2 in a group that links mute and solo.
Project grouped_project() {
    Project p = Project::create("Rows", 48000);
    // The tests count on the ids 1 to 6 being given in this order: "Bass DI" is track 3, "Kick"
    // track 4, and the group below names "Gtr L" and "Gtr R" by their ids.
    for (const char* name : { "Gtr L", "Gtr R", "Bass DI", "Kick", "Snare", "Synth" })
        (void)p.add_track(name);
    p.groups.push_back(TrackGroup{ .name = "g", .tracks = { 1, 2 }, .active = true, .mute = true, .solo = true });
    return p;
}

// The lists drawn over rows at the harness's top left, 600 wide, their
// outcomes gathered frame by frame.
struct Lists : test::DrawnFrames {
    History history{ grouped_project() };
    std::vector<ExpressMixRow> rows{};
    std::vector<PlannedBus> groups{};
    // Starts with the full list of family keys. The drag test swaps in a short list, since the
    // positions reported for a drag are places in this order.
    std::vector<std::string> order{ k_express_mix_family_keys.begin(), k_express_mix_family_keys.end() };
    std::vector<std::uint64_t> grouped{};
    ExpressMixView view{};
    ExpressMixMode mode = ExpressMixMode::Both;
    ExpressMixSettings settings{};
    // Chooses which of the two lists the body draws. It can be switched between frames, and both
    // lists then work on the same rows and history.
    bool check = false;
    /** Where the list's area starts, and its width: away from the
        harness window's border for pixels. */
    Vec2 origin{ 0, 0 };
    float width = 600.0f;
    // Indices into `rows`, not track ids, gathered over the whole life of the object. Expected
    // values therefore grow with each click on a row.
    std::vector<std::size_t> clicked{};
    std::vector<std::pair<std::size_t, std::size_t>> reorders{};
    // The number of frames in which a list reported a change, whatever was changed and however
    // many values it touched.
    int changes = 0;

    Lists() : DrawnFrames({ 600, 700 }) { h.ui().set_visuals(editors::apply_visuals(dark())); }
    // The closure holds `this`, so the object must outlive each frame drawn with it. Each run of
    // the body also gathers that frame's outcomes into the fields above.
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            // An opaque black ground under the lists gives the pixel tests a known colour wherever
            // no row paints, and under strokes that are blended.
            ui.painter().rect_filled({ { 0, 0 }, { 600, 700 } }, 0.0f, editors::black);
            ImGui::SetCursorScreenPos({ origin.x, origin.y });
            // The zero padding is in force only while the child window begins, which puts the
            // first row right at `origin`. It is popped at once, so popups opened by the rows keep
            // the padding of the style.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            // The area ends at y 680 whatever the origin is, which leaves a strip below it where
            // the pointer can rest. Dear ImGui wants EndChild whatever BeginChild returns, so the
            // result is not looked at.
            ImGui::BeginChild("lists", { width, 680.0f - origin.y }, false);
            ImGui::PopStyleVar();
            if (check) {
                changes += check_list(ui, rows, dark(), history, mode, settings) ? 1 : 0;
            } else {
                // The outcome has three separate parts: a clicked row, a reorder and a change
                // flag. Each is gathered by itself, so one frame may add to several of the fields.
                const TracksListOutcome out =
                    tracks_list(ui, rows, groups, order, grouped, view, dark(), history, mode, settings);
                if (out.clicked_row)
                    clicked.push_back(*out.clicked_row);
                if (out.reorder)
                    reorders.push_back(*out.reorder);
                changes += out.changed ? 1 : 0;
            }
            ImGui::EndChild();
        };
    }
    // Draws a frame after the click so that its outcome is gathered, then parks the pointer at
    // 590, 690. That is below the lists' area, so no row is hovered in the frames recorded
    // afterwards.
    void click(Vec2 at) {
        pause(body());
        h.click(at);
        draw(body());
        h.move_to({ 590, 690 });
        draw(body());
    }
    // Recording runs the body like a drawn frame, so it gathers outcomes too. With the pointer
    // parked and no button down it adds nothing to them.
    PaintRecording record() { return h.record(body()); }
    ImGuiWindow* popup() { return test::open_popup(*h.ui().context(), 0); }
    /** Opens the picker at `at` and clicks `entry` in its list. */
    void pick(Vec2 at, std::string_view entry) {
        // The ASSERT macros below leave only this helper, not the test that called it. A test goes
        // on after a failed pick, and its own expectations then fail as well.
        click(at);
        ASSERT_NE(popup(), nullptr) << "the list opens";
        draw(body());
        const std::vector<Vec2> found = test::drawn_text(last, entry);
        ASSERT_FALSE(found.empty()) << entry;
        // Where the entry's words are drawn more than once, the last match is taken, as a popup is
        // painted over the rows. The small offset moves the click from the text's corner onto the
        // entry.
        h.click({ found.back().x + 3, found.back().y + 5 });
        draw(body());
        ASSERT_EQ(popup(), nullptr) << "the list closes";
    }
};

// Makes an electric guitar row whatever the name says. A row that is not Ready loses its proposal,
// so tests may write through `proposal` only on rows made with RowStatus::Ready.
ExpressMixRow row_of(std::uint64_t id, std::string name, RowStatus status) {
    ExpressMixRow row = test::ready_row(id, std::move(name), Kind::ElectricGuitar);
    row.status = status;
    if (status != RowStatus::Ready)
        row.proposal.reset();
    row.colour = Rgba::rgb(200, 90, 60);
    return row;
}

// Draws three rows in three states and reads single pixels back: the outline of a row whose
// instrument was not found, and the progress bar of a row that is being rendered. Without a
// working renderer the test is skipped, not failed.
TEST(ExpressMixTrackRows, TheRowsAsTheyLookThroughRealPixels) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    Lists l;
    l.rows = { row_of(1, "Gtr L", RowStatus::Ready), row_of(2, "Gtr R", RowStatus::Listening),
               row_of(3, "Bass DI", RowStatus::Failed) };
    // Only the first row is Ready and so has a proposal to mark. NotFound is what gives it the
    // warning outline looked for below.
    l.rows[0].proposal->found_by = FoundBy::NotFound;
    auto job = std::make_shared<RenderJob>();
    // A progress of 0.4 on a bar 150 px wide should fill 60 px and leave 90 px of track, the two
    // numbers expected further down.
    job->progress->store(0.4f);
    l.rows[1].render_job = job;
    l.rows[2].failure = "The track is silent";
    // With the origin at 20 and a width of 560 the rows cover x 20 to 579. That is why the outline
    // is read at 20 on the left, at 579 on the right and at y 20 on top.
    l.origin = { 20, 20 };
    l.width = 560;
    l.h.move_to({ 590, 690 });
    l.draw(l.body());

    renderer.render(l.h, l.body());
    // The first row's outline in the warning colour (over black: its own channels).
    for (const Vec2 at : { Vec2{ 20, 46 }, Vec2{ 300, 20 }, Vec2{ 579, 46 } })
        EXPECT_TRUE(near(renderer.pixel(static_cast<int>(at.x), static_cast<int>(at.y)), Rgba::rgb(184, 136, 32)))
            << at.x << "," << at.y;

    // The second row (55 down): 60 of its 150 px bar in the accent.
    const Rgba track = well_track(dark());
    // The scan keeps the pixel line with the most accent pixels, and the count of track pixels
    // from that same line. The bar's exact height need not be known, and lines through rounded
    // ends lose to a line through the middle.
    int best_accent = 0, best_track = 0;
    // The second row starts at 20 + 55 = 75, so these lines lie 30 to 54 px below its top.
    for (int y = 105; y < 130; ++y) {
        int accent = 0, rest = 0;
        // The span of 220 px is wider than the bar. Pixels that match neither colour are not
        // counted, so the bar's exact start does not matter.
        for (int x = 60; x < 280; ++x) {
            accent += near(renderer.pixel(x, y), dark().accent, 2) ? 1 : 0;
            rest += near(renderer.pixel(x, y), track, 2) ? 1 : 0;
        }
        if (accent > best_accent) {
            best_accent = accent;
            best_track = rest;
        }
    }
    // One pixel of slack allows for a blended pixel where the filled part meets the rest.
    EXPECT_NEAR(best_accent, 60, 1);
    EXPECT_NEAR(best_track, 90, 1);

    // Switched off, the row loses its outline.
    l.click({ 48, 38 });
    // The click at 48, 38 is the point 28, 18 of the first row moved by the origin of 20, 20,
    // which is the middle of its switch.
    EXPECT_FALSE(l.rows[0].include);
    // The pixels read before belong to the earlier frame, so the lists are rendered again after
    // the click.
    renderer.render(l.h, l.body());
    EXPECT_TRUE(near(renderer.pixel(20, 46), editors::black)) << "no outline on a row left out";
}

// A row without a proposal still stands for a track of the project: it has its reason and its mute
// and solo buttons, but no switch, and its name is drawn in the weaker text colour.
TEST(ExpressMixTrackRows, AFailedRowShowsItsReasonAndStillMutes) {
    Lists l;
    l.rows = { row_of(1, "Gtr L", RowStatus::Ready), row_of(3, "Bass DI", RowStatus::Failed) };
    l.rows[1].failure = "The track is silent";
    l.draw(l.body());
    const PaintRecording rec = l.record();
    const std::vector<const Shape*> reason = texts(rec, "The track is silent");
    ASSERT_EQ(reason.size(), 1u);
    EXPECT_EQ(reason[0]->fill, Rgba::rgb(232, 140, 50));
    ASSERT_EQ(texts(rec, "Bass DI").size(), 1u);
    EXPECT_EQ(texts(rec, "Bass DI")[0]->fill, dark().text_weak);
    EXPECT_EQ(texts(rec, "Gtr L")[0]->fill, dark().text);
    // The switch's pill is drawn for the ready row only.
    EXPECT_EQ(rects_at(rec, { { 14, 10 }, { 42, 26 } }).size(), 1u);
    // The same rectangle as the line before, one row of 55 px lower: 10 + 55 = 65 and 26 + 55 =
    // 81.
    EXPECT_TRUE(rects_at(rec, { { 14, 65 }, { 42, 81 } }).empty());

    l.click({ 600 - 42, 55 + 18 }); // M
    // Looked up by track id, which is the row's id of 3 and not its index of 1.
    EXPECT_TRUE(l.history.project.track(3)->mute);
    l.click({ 600 - 18, 55 + 18 }); // S
    EXPECT_TRUE(l.history.project.track(3)->solo);
    EXPECT_TRUE(l.clicked.empty()) << "the buttons are no click on the row";
}

// The row is itself clickable, so a press on a control lying over it must be kept from counting as
// a click on the row as well.
TEST(ExpressMixTrackRows, AClickOnAControlIsNotAClickOnTheRow) {
    Lists l;
    l.rows = { row_of(4, "Kick", RowStatus::Ready), row_of(5, "Snare", RowStatus::Ready) };
    l.draw(l.body());
    const struct {
        const char* what;
        Vec2 at;
    } controls[] = {
        { "switch", { 28, 18 } },
        { "mute", { 558, 18 } },
        { "solo", { 582, 18 } },
    };
    // The three clicks build on each other: the first switches row 0 off, and mute and solo must
    // still work on a row that is left out.
    for (const auto& c : controls) {
        l.click(c.at);
        EXPECT_TRUE(l.clicked.empty()) << c.what;
    }
    EXPECT_FALSE(l.rows[0].include);
    // Mute and solo write to the project through the history and not to the row, so the count
    // stays at 1 after all three clicks.
    EXPECT_EQ(l.changes, 1) << "the switch changes the row";
    EXPECT_TRUE(l.history.project.track(4)->mute);
    EXPECT_TRUE(l.history.project.track(4)->solo);

    l.click({ 300, 40 });
    EXPECT_EQ(l.clicked, (std::vector<std::size_t>{ 0 }));
    // At y 67 the pointer is 12 px into the second row, so index 1 is added after the 0 gathered
    // before.
    l.click({ 300, 55 + 12 });
    EXPECT_EQ(l.clicked, (std::vector<std::size_t>{ 0, 1 }));

    l.click({ 100, 55 + 38 }); // the picker of the second row
    // The open popup proves that the click reached the picker. Without this the unchanged list of
    // clicked rows could also mean that the click hit nothing.
    EXPECT_NE(l.popup(), nullptr);
    EXPECT_EQ(l.clicked, (std::vector<std::size_t>{ 0, 1 }));
}

// Runs the same picks in both lists: the kind already found by name, the same kind once the row
// counts as not found, then another kind. Only the last two rebuild the moves and count as
// changes.
TEST(ExpressMixTrackRows, PickingAnInstrumentProposesTheStepsAnewInTheWindowsMode) {
    // The expected moves come from the builder itself, fed with the row's own analysis and kept
    // modules. The test therefore fixes when and with which mode the moves are rebuilt, not what
    // they contain.
    const auto moves_for = [](const ExpressMixRow& row, std::uint8_t kind, ExpressMixMode mode) {
        return build_proposed_moves(row.proposal->analysis, kind, mode, ProposalAmounts{}, nullptr, row.kept_modules);
    };
    const std::uint8_t kick = dsp::TrackRole{ Kind::Kick }.index();
    const std::uint8_t snare = dsp::TrackRole{ Kind::Snare }.index();
    for (const bool in_check : { false, true }) {
        SCOPED_TRACE(in_check ? "check list" : "tracks list");
        // The picker: at x 52 of the row's second line, or at 292 of the check row.
        const Vec2 picker = in_check ? Vec2{ 340, 19 } : Vec2{ 100, 38 };
        Lists l;
        l.check = in_check;
        // The window's mode differs from the mode of the row's first moves, so a list left alone
        // can be told from one that was rebuilt.
        l.mode = ExpressMixMode::BringOut;
        l.rows = { test::ready_row(4, "Kick", Kind::Kick) };
        l.rows[0].proposal->moves = moves_for(l.rows[0], kick, ExpressMixMode::Both);
        // A copy, since the row's own list is compared with it after the pick.
        const std::vector<ProposedMove> before = l.rows[0].proposal->moves;
        l.draw(l.body());

        l.pick(picker, "A kick drum");
        EXPECT_EQ(l.rows[0].proposal->found_by, FoundBy::Name) << "the kind found by name again";
        EXPECT_EQ(l.rows[0].proposal->moves, before);
        EXPECT_EQ(l.changes, 0);

        // With the same kind but NotFound, the pick counts as the user's decision: the row becomes
        // Chosen, and its moves are built anew in BringOut.
        l.rows[0].proposal->found_by = FoundBy::NotFound;
        l.pick(picker, "A kick drum");
        EXPECT_EQ(l.rows[0].proposal->found_by, FoundBy::Chosen);
        EXPECT_EQ(l.rows[0].proposal->moves, moves_for(l.rows[0], kick, ExpressMixMode::BringOut));
        EXPECT_EQ(l.changes, 1);

        // Another kind: the list replaced whole, doses and switches not carried over.
        ASSERT_FALSE(l.rows[0].proposal->moves.empty());
        // Gives every move an amount and a switch that a fresh proposal is compared against. If
        // the pick merged the old list into the new one, these values would show up.
        for (ProposedMove& m : l.rows[0].proposal->moves) {
            m.amount = 0.9f;
            m.on = false;
        }
        l.pick(picker, "A snare drum");
        EXPECT_EQ(l.rows[0].proposal->stem_kind, snare);
        EXPECT_EQ(l.rows[0].proposal->moves, moves_for(l.rows[0], snare, ExpressMixMode::BringOut));
        EXPECT_EQ(l.changes, 2);
    }
}

// Lays out one row for each way of finding an instrument and looks for its note by words, row and
// colour. Contents occurs twice, since its words depend on whether the row is a bus.
TEST(ExpressMixCheckList, TheNoteSaysHowTheInstrumentWasFound) {
    Lists l;
    l.check = true;
    const struct {
        FoundBy found_by;
        bool bus;
        const char* note;
        Rgba colour;
    } cases[] = {
        { FoundBy::Name, false, "from the track's name", dark().text_weak },
        { FoundBy::Contents, true, "from its tracks", dark().text_weak },
        { FoundBy::Contents, false, "from its instrument", dark().text_weak },
        { FoundBy::NotFound, false, "not found from its name: choose it", Rgba::rgb(230, 170, 40) },
        { FoundBy::Chosen, false, "chosen", dark().text_weak },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ExpressMixRow row = test::ready_row(i + 1, "Track " + std::to_string(i), Kind::Snare);
        row.proposal->found_by = cases[i].found_by;
        // Having `bus` set is what turns "from its instrument" into "from its tracks" for the same
        // FoundBy value.
        if (cases[i].bus)
            row.bus = BusContents{ .members = { 1, 2 }, .count = 2 };
        l.rows.push_back(std::move(row));
    }
    l.draw(l.body());
    const PaintRecording rec = l.record();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].note);
        const std::vector<const Shape*> note = texts(rec, cases[i].note);
        ASSERT_FALSE(note.empty());
        // On its own row: 38 high, 4 apart.
        const float cy = static_cast<float>(i) * 42.0f + 19.0f;
        // Finding the words somewhere is not enough, so the match must also sit on its own row.
        // For index 3 the centre is 3 * 42 + 19 = 145, and the text's centre must be less than 2
        // px from it.
        const auto on_row = std::find_if(note.begin(), note.end(), [&](const Shape* s) {
            return std::abs(s->rect.center().y - cy) < 2.0f;
        });
        // Stops the test here when no note is on the row, as the iterator is dereferenced next.
        ASSERT_NE(on_row, note.end());
        EXPECT_EQ((*on_row)->fill, cases[i].colour);
        // The note has to start at 532 or further right: the picker's left edge at 292 plus 240.
        EXPECT_GE((*on_row)->rect.min.x, 292.0f + 240.0f);
    }
}

TEST(ExpressMixCheckList, ANotFoundRowIsOutlinedUntilLeftOutAndKeepsItsNote) {
    Lists l;
    l.check = true;
    l.rows = { test::ready_row(6, "Synth", Kind::Synth) };
    l.rows[0].proposal->found_by = FoundBy::NotFound;
    l.draw(l.body());
    const Rect row{ { 0, 0 }, { 600, 38 } };
    // Records a new frame on each call and looks for the note each time, so both states of the row
    // are tested for it. at(0) throws when the row has no rectangle, and the stroke colour is
    // returned by value because the recording ends with the call.
    const auto outline = [&] {
        const PaintRecording rec = l.record();
        EXPECT_FALSE(texts(rec, "not found from its name: choose it").empty());
        return rects_at(rec, row).at(0)->stroke.color;
    };
    EXPECT_EQ(outline(), k_warning_outline);
    // The point of the switch in the check list, whose rows are 38 high and so have their middle
    // at 19.
    l.click({ 34, 19 });
    EXPECT_FALSE(l.rows[0].include);
    EXPECT_EQ(l.changes, 1);
    EXPECT_EQ(outline(), dark().line) << "left out: the plain border, the note stays";
}

TEST(ExpressMixTrackRows, MuteFollowsTheGroupWithoutAnUndoStepAndAGoneTrackShowsOff) {
    Lists l;
    // No track of the project has the id 99, so the second row stands for a track that has been
    // removed.
    l.rows = { row_of(1, "Gtr L", RowStatus::Ready), row_of(99, "Gone", RowStatus::Ready) };
    l.history.change_without_step([](Project& p) { p.track_mut(3)->solo = true; });
    l.draw(l.body());
    // Read after the setup edit above, so that only what the clicks add is measured.
    const std::uint64_t changes = l.history.change_count;
    l.click({ 558, 18 });
    EXPECT_TRUE(l.history.project.track(1)->mute);
    EXPECT_TRUE(l.history.project.track(2)->mute) << "the group links mute";
    EXPECT_FALSE(l.history.project.track(3)->mute);
    // Muting the two linked tracks counts as one change, and the empty undo stack shows that it
    // left no step to undo.
    EXPECT_EQ(l.history.change_count, changes + 1);
    EXPECT_TRUE(l.history.undo_stack.empty());

    const PaintRecording rec = l.record();
    // Several rectangles may be painted over the same place, such as a fill and a frame, so it is
    // enough that one of them has the colour.
    const auto filled = [&](Rect r, Rgba colour) {
        for (const Shape* s : rects_at(rec, r))
            if (s->fill == colour)
                return true;
        return false;
    };
    // The mute button is 20 by 18 px around 558, 18, the point clicked above. The same button of
    // the second row is 55 px lower, from 64 to 82.
    EXPECT_TRUE(filled({ { 548, 9 }, { 568, 27 } }, k_mute_orange));
    EXPECT_FALSE(filled({ { 548, 64 }, { 568, 82 } }, k_mute_orange)) << "no track: off";
    EXPECT_FALSE(filled({ { 572, 64 }, { 592, 82 } }, k_solo_yellow));
    l.click({ 558, 55 + 18 });
    EXPECT_EQ(l.history.change_count, changes + 1) << "nothing to switch on a track that is gone";
}

// Tracks 1, 2 (guitars), 3 and 6 (bass), 4 and 5 (drums); rows 50 and 51
// the proposed buses of the guitars and the bass.
void band_rows(Lists& l) {
    l.rows = { row_of(1, "Gtr L", RowStatus::Ready), row_of(2, "Gtr R", RowStatus::Ready),
               row_of(3, "Bass DI", RowStatus::Ready), row_of(4, "Kick", RowStatus::Ready),
               row_of(5, "Snare", RowStatus::Ready), row_of(6, "Synth", RowStatus::Ready),
               row_of(50, "Guitars bus", RowStatus::Listening), row_of(51, "Bass bus", RowStatus::Ready) };
    // The key ties a row to the planned bus with the same key. The header of "guitars" takes its
    // state and its click target from row 6 through it, while a row with a key is not listed among
    // the tracks.
    l.rows[6].bus_key = "guitars";
    l.rows[7].bus_key = "bass";
}

TEST(ExpressMixTrackRows, GroupsListTheirMembersIndentedUnderTheirHeader) {
    Lists l;
    band_rows(l);
    // No groups are set yet, so this first frame gives the flat list that the grouped one is
    // compared with.
    l.draw(l.body());
    PaintRecording rec = l.record();
    for (const char* name : { "Gtr L", "Gtr R", "Bass DI", "Kick", "Snare", "Synth" }) {
        ASSERT_EQ(texts(rec, name).size(), 1u) << name;
        EXPECT_EQ(texts(rec, name)[0]->rect.min.x, 52.0f) << name;
    }
    EXPECT_TRUE(texts(rec, "BUS").empty()) << "grouping off: no header";
    EXPECT_TRUE(texts(rec, "Guitars bus").empty()) << "a proposed bus is no row of its own";

    l.groups = { PlannedBus{ "guitars", { 1, 2 } } };
    // The member tracks are named here as well as in the planned bus. These are track ids, whereas
    // the view below holds an index into `rows`.
    l.grouped = { 1, 2 };
    l.view = { ExpressMixView::Kind::Row, 6 };
    l.draw(l.body());
    // Recorded again, because the earlier recording still holds the flat list.
    rec = l.record();
    ASSERT_EQ(texts(rec, "Guitars").size(), 1u);
    ASSERT_EQ(texts(rec, "BUS").size(), 1u);
    EXPECT_EQ(texts(rec, "Guitars")[0]->rect.min.x, 24.0f);
    EXPECT_EQ(texts(rec, "BUS")[0]->rect.min.x, texts(rec, "Guitars")[0]->rect.max.x + 8.0f);
    EXPECT_EQ(texts(rec, "Listening\xE2\x80\xA6").size(), 1u) << "its bus row still listens";
    for (const char* name : { "Gtr L", "Gtr R" }) {
        ASSERT_EQ(texts(rec, name).size(), 1u) << name;
        // Members start 16 px further in than the rows outside a group, 68 against 52.
        EXPECT_EQ(texts(rec, name)[0]->rect.min.x, 68.0f) << name;
    }
    EXPECT_EQ(texts(rec, "Bass DI")[0]->rect.min.x, 52.0f);
    // Header, its two rows, then the rest below them.
    EXPECT_LT(texts(rec, "Gtr R")[0]->rect.min.y, texts(rec, "Bass DI")[0]->rect.min.y);
    EXPECT_LT(texts(rec, "Guitars")[0]->rect.min.y, texts(rec, "Gtr L")[0]->rect.min.y);

    // The header shows the bus row's page.
    l.click({ 300, 14 });
    // The header reports the index of its bus row in `rows`, which is 6, and not its own place
    // among the groups, which is 0.
    EXPECT_EQ(l.clicked, (std::vector<std::size_t>{ 6 }));

    // The check list never shows a proposed bus.
    l.check = true;
    l.draw(l.body());
    rec = l.record();
    EXPECT_TRUE(texts(rec, "Guitars bus").empty());
    EXPECT_TRUE(texts(rec, "Bass bus").empty());
    EXPECT_EQ(texts(rec, "Gtr L").size(), 1u);
}

// Drags headers onto each other and reads the reported pair of positions. The list itself changes
// nothing, so the headers stay where they were and their points can be used again for the next
// drag.
TEST(ExpressMixTrackRows, DraggingABusHeaderReportsTheTwoPositions) {
    Lists l;
    band_rows(l);
    // The group "strings" has no members but still gets a header. Its key is missing from the
    // order below, which is what the third drag needs.
    l.groups = { PlannedBus{ "drums", { 4, 5 } }, PlannedBus{ "bass", { 3, 6 } }, PlannedBus{ "strings", {} } };
    l.grouped = { 3, 4, 5, 6 };
    // Positions are counted here and not among the groups: "bass" is the second group but has
    // position 2, as "percussion" comes before it without a header.
    l.order = { "drums", "percussion", "bass", "guitars" };
    l.draw(l.body());
    const PaintRecording rec = l.record();
    // Takes the height from the drawn label, so the test does not depend on how high headers and
    // rows are. at(0) throws if a label is missing.
    const auto header = [&](const char* label) { return Vec2{ 300, texts(rec, label).at(0)->rect.center().y }; };
    const Vec2 drums = header("Drums"), bass = header("Bass"), strings = header("Strings and winds");

    const auto drag = [&](Vec2 from, Vec2 to) {
        l.pause(l.body());
        l.h.drag(from, to, 8);
        l.draw(l.body());
        l.h.move_to({ 590, 690 });
        l.draw(l.body());
    };
    drag(bass, drums);
    EXPECT_EQ(l.reorders, (std::vector<std::pair<std::size_t, std::size_t>>{ { 2, 0 } }));
    // A drop on the header it came from is still reported, as a pair with two equal positions. The
    // caller has to treat such a pair as no move.
    drag(bass, { bass.x + 40, bass.y + 2 });
    EXPECT_EQ(l.reorders.back(), (std::pair<std::size_t, std::size_t>{ 2, 2 })) << "onto itself";
    drag(strings, bass);
    EXPECT_EQ(l.reorders.back(), (std::pair<std::size_t, std::size_t>{ 0, 2 })) << "a key outside the order is 0";
    EXPECT_EQ(l.reorders.size(), 3u);
    EXPECT_TRUE(l.clicked.empty()) << "a drag is no click, and a header without its bus row clicks nothing";
    // The release at y 690 is below the list, so no header receives the drop and nothing is added.
    drag(bass, { 300, 690 });
    EXPECT_EQ(l.reorders.size(), 3u) << "let go over no header";
}

TEST(ExpressMixChips, WhatTheMixDoesInWords) {
    // One set of mix values with the chip texts expected for it. A null `bus` and empty options
    // stand for parts the mix does not use.
    struct Case {
        const char* what;
        float gain;
        const char* bus;
        std::optional<float> pan, space, echo;
        std::vector<std::string> texts;
    };
    // Gain is shown with one decimal, so 3.04 becomes +3.0, while 0.05 is too small for a chip.
    // Pan becomes whole percent of one side: -0.35 is L 35, and 0.004 rounds to 0 and is left out.
    // Sends are rounded to whole decibels, so -14.6 reads -15.
    const Case cases[] = {
        { "a small gain", 0.05f, nullptr, {}, {}, {}, {} },
        { "a cut", -0.1f, nullptr, {}, {}, {}, { "Input gain: -0.1 dB" } },
        { "a raise", 3.04f, nullptr, {}, {}, {}, { "Input gain: +3.0 dB" } },
        { "left", 0.0f, nullptr, -0.35f, {}, {}, { "Pan: L 35" } },
        { "nearly centred", 0.0f, nullptr, 0.004f, {}, {}, {} },
        { "right", 0.0f, nullptr, 1.0f, {}, {}, { "Pan: R 100" } },
        { "space", 0.0f, nullptr, {}, -14.6f, {}, { "Space: send at -15 dB" } },
        { "echo", 0.0f, nullptr, {}, {}, -20.2f, { "Echo: send at -20 dB" } },
        { "all in order", 2.0f, "Drums", 0.5f, -10.0f, -12.0f,
          { "Input gain: +2.0 dB", "In the bus Drums", "Space: send at -10 dB", "Echo: send at -12 dB", "Pan: R 50" } },
    };
    // Leaves the bus unset for a null pointer, as a std::string must not be built from null.
    const auto values_of = [](const Case& c) {
        MixChipValues v;
        v.input_gain_db = c.gain;
        if (c.bus != nullptr)
            v.bus = std::string(c.bus);
        v.pan = c.pan;
        v.space_db = c.space;
        v.echo_db = c.echo;
        return v;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> shown;
        for (const MixChip& chip : mix_chip_list(dark(), values_of(c)))
            shown.push_back(chip.text);
        EXPECT_EQ(shown, c.texts);
    }
    // Case 8 is the last one, with all five values set. Indices 3 and 5 are used below for the two
    // pan sides, so a new case belongs at the end of the table.
    const MixChipValues everything = values_of(cases[8]);
    const std::vector<MixChip> all = mix_chip_list(dark(), everything);
    // The dots follow the order of the chips, which is gain, bus, space, echo, pan, and not the
    // order of the fields in the case.
    const Rgba dots[] = { k_gain_dot, dark().accent, k_space_dot, k_echo_dot, k_pan_dot };
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].dot, dots[i]) << all[i].text;
    EXPECT_EQ(all[0].tooltip, "Brought to -18 dBFS first, the level its console and its compressors expect");

    // The pan's side is a word of the interface, translated with the chip.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    for (const auto& [c, text] : { std::pair{ &cases[3], "Panoramique : G 35" }, std::pair{ &cases[5], "Panoramique : D 100" } }) {
        const std::vector<MixChip> french = mix_chip_list(dark(), values_of(*c));
        ASSERT_EQ(french.size(), 1u);
        EXPECT_EQ(french[0].text, text);
    }
    // The language stays set after this test, so English is put back for the chips drawn below and
    // for the tests that follow.
    editors::set_language(editors::InterfaceLanguage::English);

    Harness h({ 600, 200 });
    bool shown = false;
    const PaintRecording rec = h.record([&](editors::Ui& ui) { mix_chips(ui, dark(), everything, shown); });
    // The flag comes back true once a chip was drawn. The last lines pass a mix without chips,
    // where it has to stay false.
    EXPECT_TRUE(shown);
    const std::vector<const Shape*> gain = texts(rec, "Input gain: +2.0 dB");
    ASSERT_EQ(gain.size(), 1u);
    const std::vector<const Shape*> pills = editors::testing::shapes_of_kind(rec, Shape::Kind::Rect);
    ASSERT_FALSE(pills.empty());
    EXPECT_EQ(pills[0]->rect.height(), 24.0f);
    // The pill is 22 px wider than its text, and the text starts 21 px from the pill's left edge.
    // The first rectangle painted is the gain's pill, as gain is the first chip.
    EXPECT_FLOAT_EQ(pills[0]->rect.width(), gain[0]->rect.width() + 22.0f);
    EXPECT_EQ(gain[0]->rect.min.x, pills[0]->rect.min.x + 21.0f);
    bool none = false;
    (void)h.record([&](editors::Ui& ui) { mix_chips(ui, dark(), values_of(cases[0]), none); });
    EXPECT_FALSE(none);
}

// Both grouping switches over one state, the card at the top, the line
// under it.
struct Grouping : test::DrawnFrames {
    ExpressMixState state{};
    bool card_changed = false;
    Grouping() : DrawnFrames({ 600, 400 }) {
        h.ui().set_visuals(editors::apply_visuals(dark()));
        state.mode = static_cast<std::uint8_t>(ExpressMixMode::Both);
        // Two guitar tracks are the smallest set that makes one bus, which gives the summary "1
        // bus(es): Guitars" once grouping is on.
        state.rows = { test::ready_row(1, "Gtr L", Kind::ElectricGuitar), test::ready_row(2, "Gtr R", Kind::ElectricGuitar) };
    }
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            ui.painter().rect_filled({ { 0, 0 }, { 600, 400 } }, 0.0f, editors::black);
            ImGui::SetCursorScreenPos({ 20, 20 });
            // Once true it stays true, so a change in any drawn frame is remembered. The card is
            // the left operand because || would otherwise skip drawing it after the first change.
            card_changed = bus_grouping_framed_card(ui, dark(), 400, state) || card_changed;
            ImGui::SetCursorScreenPos({ 20, 200 });
            // A Dear ImGui group fixes where its lines start, so whatever the line breaks onto a
            // new row begins at x 20 again.
            ImGui::BeginGroup();
            bus_grouping_line(ui, dark(), state);
            ImGui::EndGroup();
        };
    }
};

// Both controls are drawn from one state, so each text is expected twice: first the card's, then
// the line's. Each switch is clicked once to see that the other follows.
TEST(ExpressMixBusGrouping, CardAndLineReadTheSameFlag) {
    Grouping g;
    g.draw(g.body());
    PaintRecording rec = g.h.record(g.body());
    const std::vector<const Shape*> off = texts(rec, "The tracks stay where they are.");
    ASSERT_EQ(off.size(), 2u);
    for (const Shape* s : off)
        EXPECT_EQ(s->fill, dark().text_weak);
    ASSERT_EQ(texts(rec, "Group into buses").size(), 2u);

    // The card's switch at its right end, 12 in from the frame.
    const Vec2 card_switch{ 20 + 400 - 12 - 14, texts(rec, "Group into buses")[0]->rect.center().y };
    // The click's x is 394: the card's right edge at 420, less the 12 px inset and half of the 28
    // px switch.
    g.pause(g.body());
    g.h.click(card_switch);
    g.draw(g.body());
    EXPECT_TRUE(g.state.group_buses);
    EXPECT_TRUE(g.card_changed);
    EXPECT_FALSE(g.state.preview_dirty) << "the page counts the card's change";
    rec = g.h.record(g.body());
    const std::vector<const Shape*> on = texts(rec, "1 bus(es): Guitars");
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0]->fill, dark().text) << "the card's summary while on";
    EXPECT_EQ(on[1]->fill, dark().text_weak) << "the line's";
    // The fill of a switch that is on. Together with the corner radius of 8 it tells such pills
    // from the other rectangles in the recording.
    const Rgba on_fill = editors::mix(dark().widget_fill, dark().accent, 0.8f);
    const auto pills = [&](const PaintRecording& r) {
        int count = 0;
        for (const Shape& s : r)
            count += s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.fill == on_fill ? 1 : 0;
        return count;
    };
    EXPECT_EQ(pills(rec), 2) << "both switches on";

    // The line's switch off again: the card follows.
    std::optional<Vec2> line_switch;
    // The card's switch spans x 380 to 408, so asking for a left edge at 20 finds only the line's
    // switch.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.min.x == 20.0f && s.rect.width() == 28.0f)
            line_switch = s.rect.center();
    ASSERT_TRUE(line_switch.has_value());
    EXPECT_GT(line_switch->y, 200.0f);
    g.pause(g.body());
    g.h.click(*line_switch);
    g.draw(g.body());
    EXPECT_FALSE(g.state.group_buses);
    // The line marks the preview as out of date by itself, whereas the card reports its change
    // through its return value and leaves the flag alone.
    EXPECT_TRUE(g.state.preview_dirty);
    EXPECT_EQ(pills(g.h.record(g.body())), 0);

    // In this mode the line draws nothing, so one of the two labels is left, the card's.
    g.state.mode = static_cast<std::uint8_t>(ExpressMixMode::CleanUp);
    EXPECT_EQ(texts(g.h.record(g.body()), "Group into buses").size(), 1u) << "no line in CleanUp";
}

TEST(ExpressMixBusGrouping, TheCardMovesTowardTheAccentWhileOn) {
    const CardColours plain = bus_grouping_card_colours(dark(), false);
    EXPECT_EQ(plain.fill, editors::mixed_toward_black(dark().well, 0.25f));
    EXPECT_EQ(plain.stroke, dark().line);
    const CardColours on = bus_grouping_card_colours(dark(), true);
    // The colours of the switched-on card are mixed from those of the plain card, 12 percent
    // toward the accent for the fill and 55 percent for the stroke.
    EXPECT_EQ(on.fill, editors::mix(plain.fill, dark().accent, 0.12f));
    EXPECT_EQ(on.stroke, editors::mix(plain.stroke, dark().accent, 0.55f));
    const CardColours light = bus_grouping_card_colours(editors::light_palette(), false);
    EXPECT_EQ(light.fill, editors::white);
    EXPECT_EQ(light.stroke, editors::mix(editors::light_palette().line, editors::white, 0.5f));

    // The colour rules above need no renderer and are tested even where the pixel part below is
    // skipped.
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    for (const bool grouped : { false, true }) {
        SCOPED_TRACE(grouped);
        Grouping g;
        g.state.group_buses = grouped;
        g.draw(g.body());
        renderer.render(g.h, g.body());
        const CardColours want = bus_grouping_card_colours(dark(), grouped);
        // The card starts at x 20, so 30 is 10 px inside it and 20 is on its left edge.
        EXPECT_TRUE(near(renderer.pixel(30, 60), want.fill)) << "inside the card, left of its texts";
        EXPECT_TRUE(near(renderer.pixel(20, 40), want.stroke)) << "its left edge";
    }
}

} // namespace
} // namespace orvella::ui
