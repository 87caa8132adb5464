/*
 * Checks the track icon chooser at three levels: its tiles, rows and undo steps in a real window,
 * the pixels each glyph lights, and the layout of a single painted icon. The window tests install
 * a body with show_grid or show_menu, run frames so that it draws, then push pointer events or
 * record a frame and read back the painted shapes. The bodies leave their results in the fixture's
 * tiles_, choice_ and chosen_, so these mean something only after a frame has run. Shapes are
 * handed around as pointers into a recording, which must outlive them and not be refilled
 * meanwhile.
 */
#include "tracks/track_icons.hpp"

#include "support/body_window.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/window_loop.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

Track track_of(std::uint64_t id, std::string name, std::optional<std::string> icon = std::nullopt) {
    Track t;
    t.id = id;
    t.name = std::move(name);
    t.icon = std::move(icon);
    return t;
}

// Builds the tracks by hand so that the tests know their ids. next_id is moved well past them, so
// a track added later cannot take 1, 2 or 3.
Project icons_project() {
    Project p = Project::create("Icons", 48000);
    p.tracks.emplace_back(track_of(1, "Kick In", "kick"));
    p.tracks.emplace_back(track_of(2, "Lead Vox"));
    p.tracks.emplace_back(track_of(3, "Lead Vox", "Ukulele")); // a key from elsewhere
    p.next_id = 100;
    return p;
}

// The 30 × 30 tiles a frame painted, in painting order.
std::vector<const Shape*> tiles_of(const PaintRecording& rec) {
    // Points into rec rather than copying, so the result is good only while that recording is
    // alive and unchanged. Tiles are recognised by exact size and rounding; no comparison allows
    // any tolerance.
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == 5.0f && s.rect.width() == 30.0f && s.rect.height() == 30.0f)
            out.push_back(&s);
    return out;
}

// The chooser in a window of its own at (10, 10).
class TrackIconChooser : public test::PrivateServerTest {
protected:
    void SetUp() override {
        PrivateServerTest::SetUp();
        // A skip raised in the base SetUp does not end this function, so without the return a
        // window would still be opened.
        if (IsSkipped())
            return;
        app_.name = "chooser";
        editors::set_theme(editors::dark_palette());
        editors::NativeWindowOptions options;
        options.title = "icons";
        options.app_id = "orvella-test";
        options.size = { 420, 360 };
        auto opened = editors::WindowSession::open(options);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        session_ = std::move(*opened);
        editors::Ui& ui = session_->ui();
        editors::install_fonts(ui);
        editors::text_styles(ui.dark_style());
        ui.set_visuals(editors::apply_visuals(editors::dark_palette()));
        doc_ = std::make_shared<Document>(
            Document::create(icons_project(), std::nullopt, AppFolders{}, false, rig_.env()));
    }
    // The language is set for the whole process, not for one window. Without this, a test that
    // switches to French would leave its labels to the next one. It needs no session, so it also
    // works after a skipped SetUp.
    void TearDown() override { editors::set_language(editors::InterfaceLanguage::English); }

    void frames(int count = 1) {
        for (int i = 0; i < count; ++i)
            session_->frame(app_);
    }
    // Records exactly one frame. The recording is detached before returning, as the interface
    // would otherwise keep a pointer to a local that is gone.
    PaintRecording record() {
        PaintRecording rec;
        session_->ui().set_recording(&rec);
        frames();
        session_->ui().set_recording(nullptr);
        return rec;
    }
    // Without a value for pressed this is a plain move; true or false makes it a button press or
    // release. The event is only queued, and takes effect when a later frame runs.
    void pointer(Vec2 at, std::optional<bool> pressed = std::nullopt) {
        editors::InputEvent e;
        e.kind = pressed ? editors::InputEvent::Kind::Button : editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        e.pressed = pressed.value_or(false);
        session_->ui().push_event(e);
    }
    // Move, press and release each get frames of their own, so the widget is hovered before the
    // press and sees press and release as separate changes. One click thus runs six frames.
    void click(Vec2 at) {
        pointer(at);
        frames(2);
        pointer(at, true);
        frames(2);
        pointer(at, false);
        frames(2);
    }
    /** The grid alone for track `id`, as the chooser draws it. */
    void show_grid(std::uint64_t id) {
        // The lambda outlives this call, so id is captured by value. The track is looked up again
        // in each frame and must exist, since its icon is read without a check.
        app_.body = [this, id](editors::Ui& ui) {
            const Track* t = doc_->project().track(id);
            const auto own = t->icon ? track_icon_of_key(*t->icon) : std::nullopt;
            // With 30 px tiles, this spacing puts neighbours 34 px apart, the step the layout test
            // expects in both directions.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 4, 4 });
            tiles_ = track_icon_tiles(ui, own, icon_tile_colors(ui), choice_);
            ImGui::PopStyleVar();
        };
    }
    /** The whole chooser for track `id`, counting the frames it chose in. */
    void show_menu(std::uint64_t id) {
        // Adds one for each frame that reports a choice, not for each click, so a click reported
        // in two frames would count twice.
        app_.body = [this, id](editors::Ui& ui) { chosen_ += track_icon_menu(ui, *doc_, id) ? 1 : 0; };
    }
    // ImGui keeps windows in this list after they stop being shown, so the tooltip flag alone is
    // not enough; Active tells whether it is up now.
    bool tooltip_shown() {
        for (ImGuiWindow* w : session_->ui().context()->Windows)
            if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active)
                return true;
        return false;
    }

    std::unique_ptr<editors::WindowSession> session_;
    test::BodyWindow app_;
    test::Rig rig_;
    // Declared after rig_, so it is released first, before the rig whose env() the document was
    // created with.
    std::shared_ptr<Document> doc_;
    // The responses of the grid drawn last, indexed like the icons. Tests take the click and hover
    // positions from their rects.
    std::array<editors::Response, track_icon_count> tiles_{};
    std::optional<TrackIcon> choice_;
    int chosen_ = 0;
};


TEST_F(TrackIconChooser, GridLaysOutThirtyTilesAndFillsTheTracksOwn) {
    show_grid(1);
    frames(2);
    const PaintRecording rec = record();
    const std::vector<const Shape*> tiles = tiles_of(rec);
    ASSERT_EQ(tiles.size(), track_icon_count);
    // Positions are measured from the first tile, so the window's padding does not matter. Tile 8,
    // for example, is column 2 of row 1 and must lie 68 px right and 34 px down.
    const Vec2 origin = tiles[0]->rect.min;
    const editors::Palette palette = editors::dark_palette();
    for (std::size_t i = 0; i < track_icon_count; ++i) {
        SCOPED_TRACE(i);
        // Six to a row, 4 px apart.
        EXPECT_EQ(tiles[i]->rect.min.x, origin.x + static_cast<float>(i % 6) * 34.0f);
        EXPECT_EQ(tiles[i]->rect.min.y, origin.y + static_cast<float>(i / 6) * 34.0f);
        EXPECT_EQ(tiles_[i].rect, tiles[i]->rect);
        // The icon inset 6 px: 0.9 of 18 px, centred on the tile.
        const TrackIcon icon = *track_icon_at(i);
        const Shape* glyph = test::painted_text(rec, track_icon_glyph(icon));
        ASSERT_NE(glyph, nullptr);
        EXPECT_FLOAT_EQ(glyph->font.size, 16.2f);
        EXPECT_NEAR(glyph->rect.center().x, tiles[i]->rect.center().x, 0.01f);
        EXPECT_NEAR(glyph->rect.center().y, tiles[i]->rect.center().y, 0.01f);
        EXPECT_EQ(glyph->fill, palette.text);
        // "kick", row 1 column 6: the accent at half strength; the rest plain.
        EXPECT_EQ(tiles[i]->fill, i == 5 ? (Rgba{ 41, 80, 128, 128 }) : palette.widget_fill);
    }

    // Without an icon of its own, or with a key of another build, no tile is lit.
    for (const std::uint64_t id : { 2u, 3u }) {
        show_grid(id);
        const PaintRecording plain = record();
        for (const Shape* tile : tiles_of(plain))
            EXPECT_EQ(tile->fill, palette.widget_fill) << id;
    }
}

TEST_F(TrackIconChooser, HoveringATileShowsItsLabelInTheInterfaceLanguage) {
    show_grid(2);
    frames(2);
    // Index 29 is the last of the thirty tiles, at the right end of the fifth row.
    const Vec2 cue = tiles_[29].rect.center();
    pointer(cue);
    frames(3);
    const PaintRecording rec = record();
    EXPECT_TRUE(tiles_[29].hovered);
    EXPECT_EQ(tiles_[29].tooltip, "Cue mix");
    EXPECT_TRUE(tooltip_shown());
    EXPECT_EQ(tiles_of(rec)[29]->fill, editors::dark_palette().widget_hover_fill);

    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // The pointer has not moved since the hover, so the new text must come from drawing the tile
    // again, not from a new hover.
    frames(2);
    EXPECT_TRUE(tiles_[29].hovered);
    EXPECT_EQ(tiles_[29].tooltip, "Mix de retour");
    EXPECT_TRUE(tooltip_shown());
}

TEST_F(TrackIconChooser, ATileClickOnlyWritesTheChoice) {
    show_grid(2);
    frames(2);
    click(tiles_[3].rect.center());
    // The grid is given choice_ and no document, so a click can do no more than set it. Writing
    // the icon and recording the step is left to track_icon_menu.
    EXPECT_EQ(choice_, TrackIcon::Speech);
    EXPECT_TRUE(doc_->history.undo_stack.empty());
    EXPECT_FALSE(doc_->project().track(2)->icon.has_value());
    // Another frame without a click leaves the choice alone.
    frames(2);
    EXPECT_EQ(choice_, TrackIcon::Speech);
}

TEST_F(TrackIconChooser, TheChooserRecordsOneStepPerChoice) {
    show_menu(2);
    frames(2);
    PaintRecording rec = record();
    // The automatic row: the guess's glyph, two blanks and its label, selected
    // while the track has no icon of its own, 204 px wide.
    const std::string automatic = std::string(track_icon_glyph(TrackIcon::Vocals)) + "  Automatic: Vocals";
    const Shape* row_text = test::painted_text(rec, automatic);
    ASSERT_NE(row_text, nullptr);
    const editors::Visuals& visuals = session_->ui().style().visuals;
    // Finds the automatic row only while it is highlighted, and gives null otherwise. Its 204 px
    // are six steps of 34, which is 4 more than the 200 px the tiles span (6 × 30 + 5 × 4).
    const auto selected_row = [&](const PaintRecording& r) -> const Shape* {
        for (const Shape& s : r)
            if (s.kind == Shape::Kind::Rect && s.fill == visuals.selection_fill && s.rect.width() == 204.0f)
                return &s;
        return nullptr;
    };
    const Shape* row = selected_row(rec);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->rect.contains(row_text->rect.center()));
    // Kept apart from the recording, which the next one replaces.
    const Rect row_rect = row->rect;
    // The grid 4 px under it.
    const std::vector<const Shape*> tiles = tiles_of(rec);
    ASSERT_EQ(tiles.size(), track_icon_count);
    EXPECT_EQ(tiles[0]->rect.min.y, row->rect.max.y + 4.0f);
    EXPECT_EQ(tiles[0]->rect.min.x, row->rect.min.x);
    const Vec2 tile_kick = tiles[5]->rect.center();

    // A tile: one undo step "Track icon" with the icon's key.
    click(tile_kick);
    // The click ran six frames, so a count of 1 means the choice was reported in just one of them.
    EXPECT_EQ(chosen_, 1);
    ASSERT_EQ(doc_->history.undo_stack.size(), 1u);
    EXPECT_EQ(doc_->history.undo_stack.back().label, "Track icon");
    EXPECT_EQ(doc_->project().track(2)->icon, std::optional<std::string>("kick"));
    rec = record();
    // The track now has an icon of its own, so the highlight has moved from the automatic row to
    // the tile.
    EXPECT_EQ(selected_row(rec), nullptr);
    ASSERT_EQ(tiles_of(rec).size(), track_icon_count);
    EXPECT_EQ(tiles_of(rec)[5]->fill, (Rgba{ 41, 80, 128, 128 }));

    // The automatic row takes the icon away again.
    click({ row_rect.min.x + 20.0f, row_rect.center().y });
    // This click lands 20 px from the row's left edge; the next one is 20 px from its right edge,
    // 164 px away.
    EXPECT_EQ(chosen_, 2);
    ASSERT_EQ(doc_->history.undo_stack.size(), 2u);
    EXPECT_FALSE(doc_->project().track(2)->icon.has_value());
    EXPECT_NE(selected_row(record()), nullptr);

    // Choosing again what the track has changes nothing and records nothing
    // (clicked well apart from the last click, which would make a double click).
    click({ row_rect.max.x - 20.0f, row_rect.center().y });
    // The menu still reports a choice, so the count goes up, while the undo stack stays at two
    // because the track had no icon to remove.
    EXPECT_EQ(chosen_, 3);
    EXPECT_EQ(doc_->history.undo_stack.size(), 2u);
}

TEST_F(TrackIconChooser, AKeyOfAnotherBuildCountsAsAutomaticAndAMissingTrackDrawsNothing) {
    show_menu(3);
    frames(2);
    const PaintRecording rec = record();
    const Shape* row_text =
        test::painted_text(rec, std::string(track_icon_glyph(TrackIcon::Vocals)) + "  Automatic: Vocals");
    ASSERT_NE(row_text, nullptr);
    bool selected = false;
    for (const Shape& s : rec)
        selected = selected || (s.kind == Shape::Kind::Rect && s.fill == session_->ui().style().visuals.selection_fill &&
                                s.rect.contains(row_text->rect.center()));
    EXPECT_TRUE(selected);
    click(row_text->rect.center());
    // Although the row was already highlighted, this click is not without effect: the unknown key
    // is still stored on the track, and removing it is a real change that makes one step.
    EXPECT_FALSE(doc_->project().track(3)->icon.has_value());
    EXPECT_EQ(doc_->history.undo_stack.size(), 1u);

    // No track has id 42. The whole recording must be empty, so not even the row or a heading may
    // be painted.
    show_menu(42);
    frames(2);
    EXPECT_TRUE(record().empty());
}

// The glyphs on screen ---------------------------------------------------------

class TrackIconPixels : public ::testing::Test {
protected:
    // One renderer serves the whole suite. It is created before the first test and deleted after
    // the last, so tests must not keep state in it.
    static void SetUpTestSuite() { renderer_ = new editors::testing::PixelRenderer(); }
    static void TearDownTestSuite() {
        delete renderer_;
        renderer_ = nullptr;
    }
    static editors::testing::PixelRenderer* renderer_;
};

editors::testing::PixelRenderer* TrackIconPixels::renderer_ = nullptr;

// Boxes of 40 px with 4 px between them, six to a row. For i = 8 that is column 2, row 1: from
// (92, 48) to (132, 88).
Rect cell(std::size_t i) {
    const float x = 4.0f + static_cast<float>(i % 6) * 44.0f;
    const float y = 4.0f + static_cast<float>(i / 6) * 44.0f;
    return { { x, y }, { x + 40.0f, y + 40.0f } };
}

TEST_F(TrackIconPixels, EveryGlyphPaintsInsideItsBox) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    // Just large enough for the grid: the last box ends at (264, 220), and the 2 px scanned around
    // it reach (266, 222).
    editors::testing::Harness h({ 270, 226 });
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    renderer_->render(
        h,
        [](editors::Ui& ui) {
            editors::Painter p = ui.painter();
            for (std::size_t i = 0; i < track_icon_count; ++i)
                paint_track_icon(p, cell(i), *track_icon_at(i), editors::white);
        },
        editors::black);
    for (std::size_t i = 0; i < track_icon_count; ++i) {
        SCOPED_TRACE(track_icon_key(*track_icon_at(i)));
        const Rect box = cell(i);
        int lit = 0;
        int lit_outside = 0;
        // Looks 2 px beyond the box on each side, half of the gap. The first box ends at 44 and
        // its scan at 46, where the scan of the next begins, so no pixel is counted for two icons.
        for (int y = static_cast<int>(box.min.y) - 2; y < static_cast<int>(box.max.y) + 2; ++y)
            for (int x = static_cast<int>(box.min.x) - 2; x < static_cast<int>(box.max.x) + 2; ++x) {
                const bool on = renderer_->pixel(x, y).r > 128;
                // Tests the pixel's centre, so a box edge at 44 takes in pixel 43 (43.5) and
                // leaves out pixel 44 (44.5).
                const bool inside = box.contains({ static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f });
                (inside ? lit : lit_outside) += on ? 1 : 0;
            }
        // A drawn picture, not a dot or a missing-glyph box's outline.
        EXPECT_GT(lit, 80);
        EXPECT_EQ(lit_outside, 0);
    }
}

TEST(PaintTrackIcon, LaysTheGlyphOutCentredAtNineTenthsOfTheSmallerSide) {
    editors::testing::Harness h({ 200, 100 });
    const PaintRecording rec = h.record([](editors::Ui& ui) {
        editors::Painter p = ui.painter();
        paint_track_icon(p, { { 10, 20 }, { 110, 60 } }, TrackIcon::Kick, editors::white);
        // The icons are numbered 0 to 29, so 30 is the first value past the end. It must paint
        // nothing, and so must the empty box below; only the first call leaves a shape.
        paint_track_icon(p, { { 0, 0 }, { 50, 50 } }, static_cast<TrackIcon>(30), editors::white);
        paint_track_icon(p, { { 0, 0 }, { 0, 0 } }, TrackIcon::Kick, editors::white);
    });
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].text, track_icon_glyph(TrackIcon::Kick));
    // The box is 100 by 40, so the smaller side gives 0.9 × 40 = 36, centred at (60, 40).
    EXPECT_EQ(rec[0].font, (editors::FontId{ editors::proportional_family, 36.0f }));
    EXPECT_NEAR(rec[0].rect.center().x, 60.0f, 0.01f);
    EXPECT_NEAR(rec[0].rect.center().y, 40.0f, 0.01f);
    EXPECT_EQ(rec[0].fill, editors::white);
}

} // namespace
} // namespace orvella::ui
