/*
 * Follows a notice from a document's list to the painted frame. The board's take empties the list,
 * stamps what it took with the given time and drops what has expired; notice_rows turns the board
 * into coloured rows with a fading opacity, and notices_overlay does both within a frame and
 * reports when it wants the next one. Time is passed in as a value, so the tests step through
 * seconds without waiting. Further tests cover the corner where the notices stand and the plate
 * they are drawn on.
 */
#include "orvella/ui/frame/notices_overlay.hpp"

#include "orvella/ui/panes/arrangements.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using editors::Rgba;

// Lies well past the clock's zero, so the steps that go back a few seconds still give a time after
// it.
const NoticeClock::time_point t0 = NoticeClock::time_point{} + 1000s;
const Rgba accent = Rgba::rgb(82, 160, 255);

std::vector<std::string> texts_of(const NoticeBoard& board) {
    std::vector<std::string> out;
    for (const auto& n : board.shown())
        out.push_back(n.text);
    return out;
}

// The life is half open: at 7999 ms the notice is there, at 8000 ms it is gone. Expiry happens
// inside take, so the board has to be given the time even when there is nothing new to take.
TEST(NoticeBoard, ANoticeLivesEightWholeSecondsFromTheFrameItWasTaken) {
    NoticeBoard board;
    std::vector<Notice> document{{"Imported a.wav", NoticeKind::Info}};
    board.take(document, t0);
    EXPECT_TRUE(document.empty());
    struct Step {
        std::chrono::milliseconds at;
        std::size_t shown;
    };
    // The steps share one board, so 8000 ms has to come last: a notice once dropped does not come
    // back for an earlier time.
    const Step steps[] = {{0ms, 1}, {7999ms, 1}, {-5000ms, 1} /* the clock went back: it stays */, {8000ms, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at.count());
        std::vector<Notice> none;
        board.take(none, t0 + s.at);
        EXPECT_EQ(board.shown().size(), s.shown);
    }
}

TEST(NoticeBoard, TenNoticesShowOldestFirstAndExpireInOrder) {
    NoticeBoard board;
    for (int i = 0; i < 10; ++i) {
        std::vector<Notice> document{{"n" + std::to_string(i), NoticeKind::Info}};
        // Taken 100 ms apart, so n0 carries the time 0 ms and n9 the time 900 ms; each expires 8 s
        // after its own.
        board.take(document, t0 + i * 100ms);
    }
    const auto rows = notice_rows(board, false, std::nullopt, accent, t0 + 1s);
    ASSERT_EQ(rows.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].text, "n" + std::to_string(i));
    std::vector<Notice> none;
    // At 8050 ms n0 alone has reached its 8 s. At 8450 ms n0 to n4 have, as n4 was taken at 400 ms
    // and ends at 8400 ms. At 8900 ms n9, the last, ends exactly.
    board.take(none, t0 + 8050ms);
    EXPECT_EQ(texts_of(board).front(), "n1");
    board.take(none, t0 + 8450ms);
    EXPECT_EQ(texts_of(board).front(), "n5");
    board.take(none, t0 + 8900ms);
    EXPECT_TRUE(board.shown().empty());
}

// The last second is a straight line from 1 to 0: at 7250 ms a quarter of it has passed, which
// leaves 0.75. Outside that second the value is held, at 0 for an age of 20 s and at 1 for a
// negative age after the clock went back.
TEST(NoticeOpacity, OpaqueForSevenSecondsThenFades) {
    struct Case {
        std::chrono::milliseconds age;
        float opacity;
    };
    const Case cases[] = {{0ms, 1}, {7000ms, 1}, {7250ms, 0.75f}, {7500ms, 0.5f}, {8000ms, 0}, {20000ms, 0}, {-3000ms, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age.count());
        EXPECT_FLOAT_EQ(notice_opacity(t0, t0 + c.age), c.opacity);
    }
}

TEST(NoticeRows, FailuresInTheErrorColourLastingLinesFirst) {
    NoticeBoard board;
    // The colour comes with the notice, whatever its words: a file the user
    // named "failed take" was imported all right, and a failure need not say
    // so. A text passed on alone is read by its words.
    std::vector<Notice> document{{"Export failed: disk full", NoticeKind::Failure},
                                 notice_of_text("Erreur de lecture"),
                                 {"Imported a.wav", NoticeKind::Info},
                                 {"Imported failed take", NoticeKind::Info},
                                 {"The disk is full", NoticeKind::Failure},
                                 notice_of_text("Imported error.wav")};
    board.take(document, t0);
    // At 7500 ms the notices are half faded, while the archive and scan lines, which have no age,
    // stay at full opacity.
    const auto rows = notice_rows(board, true, std::string("Scanning plugins: 3 of 10"), accent, t0 + 7500ms);
    // The two lasting lines and the six notices; the indexes below depend on this count.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], (NoticeRow{NoticeRow::Kind::Archive, "Archiving the project…", accent, 1.0f}));
    EXPECT_EQ(rows[1], (NoticeRow{NoticeRow::Kind::Scan, "Scanning plugins: 3 of 10", accent, 1.0f}));
    const Rgba error = Rgba::rgb(220, 70, 60);
    // In the order of the notices. The second and the last came through notice_of_text, which goes
    // by the words, so "Imported error.wav" turns red. "Imported failed take" was given as Info
    // and keeps the accent.
    const Rgba colours[] = {error, error, accent, accent, error, error};
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        SCOPED_TRACE(rows[i + 2].text);
        EXPECT_EQ(rows[i + 2].color, colours[i]);
    }
    EXPECT_FLOAT_EQ(rows[4].opacity, 0.5f);
}

TEST(ScanLine, ShowsUntilDoneEqualsTotal) {
    struct Case {
        const char* name;
        std::optional<ScanCount> count;
        std::optional<std::string> line;
    };
    // The line goes as soon as done reaches total, even while the scan is still marked as running,
    // and also when the mark is cleared early at 3 of 10.
    const Case cases[] = {
        {"no scan", std::nullopt, std::nullopt},
        {"3 of 10", ScanCount{true, 3, 10}, "Scanning plugins: 3 of 10"},
        {"all done, not yet marked finished", ScanCount{true, 10, 10}, std::nullopt},
        {"finished", ScanCount{false, 3, 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plugin_scan_line(c.count), c.line);
    }
    // With a total of 0 there are no figures to show yet, so the text does without them.
    EXPECT_EQ(plugin_scan_status_text({true, 0, 0}), "Looking for plugins…");
}

// The name plates of the strips, the master's among them, line the
// mixer's bottom: the column keeps above a mixer that lies there.
TEST(NoticesCorner, AboveAMixerAlongTheBottomRightElseTheWindowsCorner) {
    // Ends at y 880, short of the display's 900, so the window's corner and the area's bottom
    // corner can't be mistaken for each other.
    const TileRect area{ 0.0f, 100.0f, 1600.0f, 780.0f };
    const editors::Vec2 display{ 1600.0f, 900.0f };
    // Looks up the placed rectangle of the tile group that holds the mixer. The tree must contain
    // a mixer, as the lookup is dereferenced unchecked; -1 means the group was not placed.
    const auto mixer_group_top = [&](const LayoutTree& tree) {
        const auto mixer = pane_tile(tree, Pane::Mixer);
        for (const auto& [id, rect] : place_tiles(tree, area))
            if (id == parent_of(tree, *mixer))
                return rect.y;
        return -1.0f;
    };
    const LayoutTree classic = layout_preset_tree(LayoutPreset::Classic);
    const editors::Vec2 above = notices_corner(classic, area, display);
    EXPECT_EQ(above.x, display.x);
    EXPECT_EQ(above.y, mixer_group_top(classic));
    EXPECT_GT(above.y, area.y + k_notices_room_above) << "the timeline's room above it";
    EXPECT_LT(above.y, area.y + area.height - 100.0f);

    struct Case {
        const char* name;
        std::function<void(LayoutTree&)> change;
        editors::Vec2 corner;
    };
    // A mixer that is hidden or behind another tab leaves the window's own corner. A mixer alone
    // fills the area up to its top, where no room would be left above it, so the corner is held
    // k_notices_room_above below that top.
    const Case cases[] = {
        { "no mixer shown", [](LayoutTree& t) { show_pane_tile(t, Pane::Mixer, false); }, display },
        { "another tab of its group in front", [](LayoutTree& t) { activate_pane_path(t, Pane::PianoRoll); }, display },
        { "the mixer alone", [](LayoutTree& t) { show_pane_tile(t, Pane::Timeline, false); },
          { display.x, area.y + k_notices_room_above } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, since change edits it in place.
        LayoutTree tree = layout_preset_tree(LayoutPreset::Classic);
        c.change(tree);
        EXPECT_EQ(notices_corner(tree, area, display), c.corner);
    }
}

TEST(NoticesOverlay, ShowsTheNextFrameRepaintsAndGoesUnprompted) {
    editors::testing::Harness h;
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    NoticeBoard board;
    std::vector<Notice> first_tab{{"Imported a.wav", NoticeKind::Info}};
    std::vector<Notice> second_tab;
    std::optional<std::chrono::milliseconds> delay;
    NoticeClock::time_point now = t0;
    // The frame body reads the list through this pointer, so pointing it elsewhere acts as a
    // change of tab while the board stays the same.
    std::vector<Notice>* active = &first_tab;
    const auto body = [&](editors::Ui& ui) { delay = notices_overlay(ui, board, *active, false, std::nullopt, now); };
    h.frame(body);
    // With a notice on the board the overlay asks for another frame by itself; without that an
    // idle window would keep showing it past its end.
    EXPECT_EQ(delay, 250ms);
    EXPECT_TRUE(first_tab.empty());
    // The tab changes: the notice stays, the new document's list is read.
    active = &second_tab;
    second_tab.push_back({"Track frozen", NoticeKind::Info});
    now = t0 + 4s;
    h.frame(body);
    EXPECT_EQ(texts_of(board), (std::vector<std::string>{"Imported a.wav", "Track frozen"}));
    // The first notice was taken at 0 s and ends here; the second was taken at 4 s and lasts until
    // 12 s.
    now = t0 + 8s;
    h.frame(body);
    EXPECT_EQ(texts_of(board), std::vector<std::string>{"Track frozen"});
    now = t0 + 12s;
    h.frame(body);
    // An empty delay means no further frame is needed, so an idle window comes to rest.
    EXPECT_FALSE(delay.has_value());
    // With the archive running the overlay asks for frames with no notice.
    const auto archiving = [&](editors::Ui& ui) { delay = notices_overlay(ui, board, second_tab, true, std::nullopt, now); };
    h.frame(archiving);
    EXPECT_EQ(delay, 250ms);
}

TEST(NoticeFrame, StandsOnTheOpaquePlateEdgedWithHalfTheColourAtTheGivenOpacity) {
    editors::testing::Harness h;
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    const Rgba plate = notice_plate(editors::dark_palette());
    ASSERT_EQ(plate.a, 255);
    struct Case {
        float opacity;
        Rgba fill;
    };
    // The opacity is brought into range before it is used: NaN and 3 both paint the full plate.
    const Case cases[] = {
        {0.5f, editors::scale_opacity(plate, 0.5f)},
        {1.0f, plate},
        {std::numeric_limits<float>::quiet_NaN(), plate},
        {3.0f, plate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        const auto rec = h.record([&](editors::Ui& ui) {
            notice_frame(ui, c.opacity, Rgba{200, 100, 0, 255}, [] { ImGui::TextUnformatted("x"); });
        });
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0].fill, c.fill);
        EXPECT_EQ(rec[0].stroke.width, 1.0f);
        // The width holds for a single letter too, so it comes from the frame and not from its
        // text.
        EXPECT_GE(rec[0].rect.width(), 420.0f);
    }
}

// In each dark theme the plate is the theme's darkest shade, its well,
// mixed halfway to black, and a failure's red text stands out from it at
// 4:1 or more; the frame paints the plate of the theme it is drawn in.
TEST(NoticeFrame, InEachDarkThemeThePlateIsTheWellHalfwayToBlackUnderRedTextAt4To1) {
    struct Case {
        const char* theme;
        editors::Palette palette;
        // Empty for the custom themes, whose expected plate is worked out from the well below.
        std::optional<Rgba> plate;  // the built-in themes' figures
    };
    const Case cases[] = {
        {"Dark", editors::dark_palette(), Rgba::rgb(10, 11, 13)},
        {"Studio", editors::studio_palette(), Rgba::rgb(21, 22, 23)},
        {"custom, near black", editors::custom_palette(Rgba::rgb(12, 12, 14), accent, 0, 0, 4, 0.5f), std::nullopt},
        {"custom, slate", editors::custom_palette(Rgba::rgb(40, 46, 58), accent, 0, 0, 4, 0.0f), std::nullopt},
        {"custom, plum, full contrast", editors::custom_palette(Rgba::rgb(60, 36, 70), accent, 0, 0, 4, 1.0f),
         std::nullopt},
    };
    // Rounds a half upwards, as lround does for positive values: a channel of 13 gives 6.5 and so
    // 7.
    const auto halfway_to_black = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::lround(static_cast<double>(c) * 0.5));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        ASSERT_TRUE(c.palette.dark);
        const Rgba well = c.palette.well;
        const Rgba expected =
            c.plate.value_or(Rgba::rgb(halfway_to_black(well.r), halfway_to_black(well.g), halfway_to_black(well.b)));
        EXPECT_EQ(notice_plate(c.palette), expected);
        EXPECT_GE(editors::contrast_ratio(k_error_text_color, expected), 4.0f);

        editors::testing::Harness h;
        h.ui().set_visuals(editors::apply_visuals(c.palette));
        // The frame takes its plate from the theme set here, so the theme has to change along with
        // the visuals before recording.
        editors::set_theme(c.palette);
        const auto rec = h.record(
            [&](editors::Ui& ui) { notice_frame(ui, 1.0f, k_error_text_color, [] { ImGui::TextUnformatted("x"); }); });
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0].fill, expected) << "the painted plate";
    }
    // The theme is set outside any harness and lasts beyond this test, so the dark one is put back
    // for the tests that follow.
    editors::set_theme(editors::dark_palette());
}

} // namespace
} // namespace orvella::ui
