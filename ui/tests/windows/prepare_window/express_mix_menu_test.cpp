/*
 * Drives the Express Mix menu inside an open popup and checks what a click leaves behind. An entry
 * either changes the project through the history, as one undo step, or leaves a request for the
 * window in an optional and the history untouched. A greyed entry does neither and keeps the popup
 * open. The last test paints the mix badge alone and checks its shapes against worked positions.
 */
#include "windows/prepare_window/express_mix_menu.hpp"

#include "support/painted_text.hpp"
#include "support/popup_rig.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Shape;
using test::painted_text;
using Ids = std::vector<std::uint64_t>;

// The menu drawn in a popup that stands open until an entry closes it.
struct MenuInAPopup : test::PopupRig {
    // The menu works on these fields directly, so a test reads the outcome of a click from them.
    History history;
    Ids ids;
    std::optional<ExpressMixRequest> waiting;

    explicit MenuInAPopup(Project p, Ids tracks) : history(std::move(p)), ids(std::move(tracks)) {
        // Captures this, so a copied or moved rig would still draw with the fields of the old one.
        draw = [this](editors::Ui& ui) { express_mix_menu(ui, history, ids, waiting); };
    }
};
Project song_with(bool prepared, bool bypassed) {
    Project p = Project::create("song", 48000);
    for (const char* name : { "A", "B", "C" }) {
        const std::uint64_t id = p.add_track(name);
        if (!prepared)
            continue;
        // The same id goes to the insert and into the preparation record, which is how the record
        // knows its own inserts.
        const std::uint64_t insert = p.next_id++;
        p.track_mut(id)->inserts.push_back(Insert{ .id = insert, .effect = "eq" });
        p.track_mut(id)->prepared = Prepared{ .instrument = "keys", .cleaned = true, .inserts = { insert } };
    }
    // Only the middle track is bypassed, so the song is mixed: one track off, two on.
    if (bypassed)
        p.bypass_preparation(p.tracks[1]->id, true);
    return p;
}

Ids ids_of(const Project& p) {
    Ids ids;
    for (const auto& t : p.tracks)
        ids.push_back(t->id);
    return ids;
}

TEST(ExpressMixMenu, EntriesNeedingARecordAreGreyedWithoutOne) {
    const Project p = song_with(false, false);
    MenuInAPopup t(p, ids_of(p));
    const PaintRecording rec = t.settle();
    ASSERT_TRUE(t.shown);
    for (const char* text : { "Clean up…", "Bring out…", "Both…" }) {
        ASSERT_NE(painted_text(rec, text), nullptr) << text;
        EXPECT_EQ(painted_text(rec, text)->fill.a, 255) << text;
    }
    ASSERT_NE(painted_text(rec, "Remove the Express Mix"), nullptr);
    // Greyed shows as a lower alpha; the entries that need no record stay at 255.
    EXPECT_LT(painted_text(rec, "Remove the Express Mix")->fill.a, 200);
    ASSERT_NE(painted_text(rec, "Bypass the Express Mix"), nullptr);
    t.click("Remove the Express Mix");
    EXPECT_TRUE(t.shown);
    EXPECT_TRUE(t.history.undo_stack.empty());
}

TEST(ExpressMixMenu, ABypassedTrackOffersTheRestoreForAllInOneStep) {
    const Project p = song_with(true, true);
    MenuInAPopup t(p, ids_of(p));
    const PaintRecording rec = t.settle();
    ASSERT_NE(painted_text(rec, "Turn the Express Mix back on"), nullptr);
    t.click("Turn the Express Mix back on");
    EXPECT_FALSE(t.shown);
    // Checked before back(), which needs an entry; it also shows that the restore for all tracks
    // is one step.
    ASSERT_EQ(t.history.undo_stack.size(), 1u);
    EXPECT_EQ(t.history.undo_stack.back().label, "Turn the Express Mix back on");
    for (const auto& track : t.history.project.tracks)
        EXPECT_FALSE(track->prepared->bypassed);
}

TEST(ExpressMixMenu, BothAsksForTheWindowOnTheTracksInTheirOrder) {
    const Project p = song_with(false, false);
    Ids ids = ids_of(p);
    // Gives C, B, A, which differs from the project's order, so a request sorted by the project
    // would fail.
    std::swap(ids[0], ids[2]);
    MenuInAPopup t(p, ids);
    t.settle();
    t.click("Both…");
    EXPECT_FALSE(t.shown);
    EXPECT_EQ(t.waiting, (ExpressMixRequest{ ids, ExpressMixMode::Both }));
    EXPECT_TRUE(t.history.undo_stack.empty());
}

TEST(ExpressMixBadge, KnobsSitAtTheirHeightsOnTheThreeLines) {
    editors::testing::Harness h{ { 200, 200 } };
    const editors::Rgba c{ 200, 100, 50, 255 };
    const editors::Rect r{ { 10, 20 }, { 30, 60 } }; // w 20, h 40
    const PaintRecording rec = h.record([&](editors::Ui& ui) {
        editors::Painter painter = ui.painter();
        paint_mix_badge(painter, r, c);
    });
    std::vector<const Shape*> lines;
    std::vector<const Shape*> knobs;
    // Whatever is not a line goes to the knobs, so a stray shape breaks the count below.
    for (const Shape& s : rec)
        (s.kind == Shape::Kind::Line ? lines : knobs).push_back(&s);
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(knobs.size(), 3u);
    // At 0.2, 0.5 and 0.8 of the width: 10 + 0.2 * 20 = 14, then 20 and 26.
    const float xs[] = { 14.0f, 20.0f, 26.0f };
    const float ys[] = { 34.0f, 48.0f, 40.0f }; // 0.35 h, 0.7 h, 0.5 h below the top
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(lines[i]->points[0].x, xs[i]);
        // The lines take the colour at 0.7, alpha included: 200 becomes 140, and 255 becomes
        // 178.5, rounded to 179.
        EXPECT_EQ(lines[i]->stroke, (editors::Stroke{ 1.1f, editors::Rgba{ 140, 70, 35, 179 } }));
        EXPECT_EQ(knobs[i]->kind, Shape::Kind::Rect);
        EXPECT_EQ(knobs[i]->fill, c);
        EXPECT_NEAR(knobs[i]->rect.center().y, ys[i], 1e-4);
        EXPECT_NEAR(knobs[i]->rect.center().x, xs[i], 1e-4);
        EXPECT_NEAR(knobs[i]->rect.max.x - knobs[i]->rect.min.x, 5.2f, 1e-4);
        EXPECT_NEAR(knobs[i]->rect.max.y - knobs[i]->rect.min.y, 2.6f, 1e-4);
    }
}

} // namespace
} // namespace orvella::ui
