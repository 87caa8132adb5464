// The rig picker's library pane in the headless harness: the card grid's
// columns, what a card paints (badge, figure, title rows, star, fill),
// what a click, the star and the card menu do to captures.json, the files
// and the shared list, the filter sidebar, and the rename row.

#include "effect_windows/rig/capture_card_row.hpp"
#include "effect_windows/rig/capture_filter.hpp"
#include "effect_windows/rig/rig_picker.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/scoped_env.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// Runs the picker's card grid, card actions, filter sidebar and rename row in isolation, and
// checks both what they paint and what they write. The captures are mostly made up: their paths
// under /lib need not exist, because notes are keyed by path. GridRig and SidebarRig hold a list
// together with the variables their pane writes to, and the tests read those back after a click.
// Tests that write notes create a NotesRig first, which points the configuration folder at a
// temporary one, so that captures.json is a private copy for the length of the test.
CaptureEntry entry(std::string name, CaptureCategory category, std::uint64_t count = 1, bool favorite = false) {
    CaptureEntry e;
    e.path = "/lib/" + name + ".nam";
    e.name = std::move(name);
    e.subtitle = "Studio take";
    e.category = category;
    e.count = count;
    e.favorite = favorite;
    return e;
}

// Picks the card backgrounds by corner radius and height, in the order of painting. The pointers
// lead into rec, so callers must keep the recording in a named variable for as long as they use
// the cards.
std::vector<const Shape*> card_fills(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == 6.0f && s.rect.height() == k_capture_card_height)
            out.push_back(&s);
    return out;
}

// The grid alone over a list, in a window `width` points wide.
struct GridRig {
    editors::testing::Harness harness;
    CaptureLibrary list;
    std::vector<const CaptureEntry*> shown{};
    RigEditorState state{};
    std::optional<PickedCapture> chosen{};

    explicit GridRig(CaptureLibrary entries, float width = 800.0f)
        : harness({ width, 900 }), list(std::move(entries)) {
        // shown points into list, so it is filled after list has its final contents. Adding to
        // list later, or copying the rig, would leave these pointers aimed at the wrong entries.
        for (const CaptureEntry& e : list)
            shown.push_back(&e);
    }
    editors::testing::Harness::Body body() {
        // chosen and state belong to the rig and outlive the frame, so a choice made while a click
        // is handled is still there when the test looks.
        return [this](editors::Ui& ui) { capture_card_grid(ui, shown, state, chosen); };
    }
    PaintRecording record() {
        harness.frame(body());
        return harness.record(body());
    }
};

TEST(CaptureCardGrid, OneColumnPerFull250PointsEachCardItsShareLess8) {
    struct Case {
        float width;
        std::size_t columns;
        float card;
    };
    // The number of columns is the width divided by 250, rounded down, but at least 1, and a card
    // is 8 points narrower than its column. So 499 gives one card of 491, 500 gives two of 250 - 8
    // = 242, and 200 still gives one of 192.
    for (const Case c : { Case{ 499.0f, 1, 491.0f }, Case{ 500.0f, 2, 242.0f }, Case{ 200.0f, 1, 192.0f } }) {
        SCOPED_TRACE(c.width);
        GridRig g({ entry("A", CaptureCategory::Amp), entry("B", CaptureCategory::Amp), entry("C", CaptureCategory::Amp) },
                  c.width);
        const PaintRecording drawn_cards = g.record();
        const std::vector<const Shape*> cards = card_fills(drawn_cards);
        ASSERT_EQ(cards.size(), 3u);
        for (const Shape* card : cards)
            EXPECT_FLOAT_EQ(card->rect.width(), c.card);
        // Cards in one row share their top edge, so comparing the first two tells one column from
        // several.
        EXPECT_EQ(cards[1]->rect.min.y == cards[0]->rect.min.y, c.columns > 1);
    }
    // An empty list paints a hint in place of cards.
    GridRig empty({});
    EXPECT_NE(test::painted_text(empty.record(), "Nothing here yet: Add captures… copies .nam files into the library, "
                                                 "the TONE3000 tab downloads tones."),
              nullptr);
}

TEST(CaptureCard, BadgesFiguresTitleRowsAndTheStarGlyphs) {
    CaptureEntry long_name = entry(std::string(120, 'W'), CaptureCategory::Amp);
    // At 250 points there is one column, so the index of a card is also its row and follows the
    // order of this list. The first entry is the sole favourite, which leaves one filled star
    // among hollow ones.
    GridRig g({ entry("One", CaptureCategory::Amp, 1, true), entry("Stack", CaptureCategory::FullRig, 5),
                entry("Room", CaptureCategory::Cab), entry("Drive", CaptureCategory::Effect), long_name },
              250.0f);
    const PaintRecording rec = g.record();
    // The count also chooses the singular or the plural: 1 capture, 5 captures.
    EXPECT_NE(test::painted_text(rec, "Amps \xC2\xB7 1 capture"), nullptr);
    EXPECT_NE(test::painted_text(rec, "Amps + cab \xC2\xB7 5 captures"), nullptr);
    const std::vector<const Shape*> cards = card_fills(rec);
    ASSERT_EQ(cards.size(), 5u);

    // A figure of the card in row `i`: what is painted inside it.
    const auto inside = [&](std::size_t i, auto&& wanted) {
        // A shape belongs to a card when its centre lies within the card's background, so figures
        // of neighbouring cards are not mixed up.
        return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
            return cards[i]->rect.contains(s.rect.center()) && wanted(s);
        });
    };
    // The figures are told apart by fill and width together: a grey box 110 wide for an impulse, a
    // teal one 42 wide for a pedal. An amp card must show neither.
    const auto di_box = [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(70, 74, 82) && s.rect.width() == 110.0f;
    };
    const auto pedal = [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(20, 70, 80) && s.rect.width() == 42.0f;
    };
    EXPECT_TRUE(inside(2, di_box)) << "the impulse figure";
    EXPECT_FALSE(inside(2, pedal));
    EXPECT_TRUE(inside(3, pedal)) << "the pedal figure";
    EXPECT_FALSE(inside(0, di_box));
    EXPECT_FALSE(inside(0, pedal)) << "an amp head";

    // The long title: two rows, the second ending "…", 30 points short of the edge.
    std::vector<const Shape*> rows;
    // Font size 13 sets the title apart from the card's other texts. The title of 120 letters has
    // no space to break at, so it also shows that a single long word is wrapped and cut.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.font.size == 13.0f && cards[4]->rect.contains(s.rect.center()))
            rows.push_back(&s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1]->text.ends_with("\xE2\x80\xA6"));
    for (const Shape* row : rows)
        EXPECT_LE(row->rect.max.x, cards[4]->rect.max.x - 30.0f);

    const Shape* full = test::painted_text(rec, "\xE2\x98\x85");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->fill, Rgba::rgb(240, 196, 60));
    const Shape* hollow = test::painted_text(rec, "\xE2\x98\x86");
    ASSERT_NE(hollow, nullptr);
    EXPECT_EQ(hollow->fill, editors::dark_palette().text_weak);
}

TEST(CaptureCard, AnUnhoveredCardIsTheWellDarkAndAPaleTintOfItLight) {
    const editors::Palette& light = editors::light_palette();
    // Moves a channel 82 percent of the way to white and rounds it: 0 becomes 209, 200 becomes
    // 245, and 255 stays as it is. The test repeats the formula so that the tint follows the
    // palette's well colour.
    const auto mixed = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::lround(c + (255 - c) * 0.82));
    };
    EXPECT_EQ(capture_card_fill(light, false), Rgba::rgb(mixed(light.well.r), mixed(light.well.g), mixed(light.well.b)));
    EXPECT_EQ(capture_card_fill(editors::dark_palette(), false), editors::dark_palette().well);
    EXPECT_EQ(capture_card_fill(light, true), editors::scale_opacity(light.accent, 0.18f));

    GridRig g({ entry("One", CaptureCategory::Amp) });
    g.harness.ui().set_theme_preference(editors::ThemePreference::Light);
    // The pointer is parked in the far corner of the 800 by 900 window, away from the single card,
    // because a hovered card takes the accent fill instead.
    g.harness.move_to({ 790, 890 });
    const PaintRecording drawn_cards = g.record();
    const std::vector<const Shape*> cards = card_fills(drawn_cards);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->fill, capture_card_fill(light, false));
}

// A configuration folder of the test's own, for captures.json.
struct NotesRig {
    // The folder is declared before the variable that names it: it must exist first, and it is
    // removed after the environment has been restored.
    testing::TempDir config{};
    test::ScopedEnv env{ "XDG_CONFIG_HOME", config.path().string() };
    // Loads the notes again on each call, so a test sees what was saved and not a copy held from
    // before the click.
    CaptureNotes notes() const { return load_capture_meta(); }
};

TEST(CaptureCard, TheStarClearsAFavouriteWithoutChoosingAndTheBodyChooses) {
    NotesRig n;
    CaptureEntry fav = entry("Fav", CaptureCategory::Amp, 1, true);
    CaptureNotes start;
    // The note holds a name as well as the favourite mark, so that clearing the mark can be seen
    // to leave the rest alone.
    start[fav.path] = CaptureMeta{ std::string("Fav"), std::nullopt, true, false };
    save_capture_meta(start);
    GridRig g({ fav, entry("Stack", CaptureCategory::FullRig) }, 500.0f);
    const PaintRecording rec = g.record();
    const Shape* star = test::painted_text(rec, "\xE2\x98\x85");
    ASSERT_NE(star, nullptr);
    g.harness.click(star->rect.center());
    g.harness.frames_until_idle(g.body());
    // The star lies within the clickable card, so its click must not also count as choosing the
    // capture.
    EXPECT_FALSE(g.chosen);
    const CaptureNotes after = n.notes();
    ASSERT_EQ(after.count(fav.path), 1u) << "the note stays";
    EXPECT_FALSE(after.at(fav.path).favorite);
    EXPECT_EQ(after.at(fav.path).name, "Fav");

    const PaintRecording drawn_cards = g.record();
    const std::vector<const Shape*> cards = card_fills(drawn_cards);
    ASSERT_EQ(cards.size(), 2u);
    for (std::size_t i : { std::size_t{ 0 }, std::size_t{ 1 } }) {
        // Without the reset, the choice made on the first card would satisfy the assertion for the
        // second even if its click did nothing.
        g.chosen.reset();
        // A point near the bottom left corner, clear of the star. The pointer is moved there and
        // one frame is run before the click, so the card is already hovered when the press
        // arrives.
        const Vec2 at{ cards[i]->rect.min.x + 20.0f, cards[i]->rect.max.y - 10.0f };
        g.harness.move_to(at);
        g.harness.frame(g.body());
        g.harness.click(at);
        g.harness.frames_until_idle(g.body());
        ASSERT_TRUE(g.chosen) << i;
        EXPECT_EQ(g.chosen->path, g.list[i].path);
        EXPECT_EQ(g.chosen->full_rig, i == 1);
    }
}

TEST(CaptureCardMenu, HideLeavesTheFileAndKeepsItOutOfLaterScans) {
    NotesRig n;
    const fs::path own = n.config.path() / "own";
    fs::create_directories(own);
    const fs::path file = own / "Mine.nam";
    // A real file with readable metadata, so that the scan at the end has a capture in this folder
    // which the hidden note must hold back.
    std::ofstream(file) << R"({"metadata": {"name": "Mine", "gear_type": "amp"}})";
    CaptureEntry mine = entry("Mine", CaptureCategory::Amp);
    mine.path = file;
    GridRig g({ mine });
    const PaintRecording drawn_cards = g.record();
    const std::vector<const Shape*> cards = card_fills(drawn_cards);
    ASSERT_EQ(cards.size(), 1u);
    g.harness.move_to(cards[0]->rect.center());
    g.harness.frame(g.body());
    g.harness.click(cards[0]->rect.center(), editors::PointerButton::Secondary);
    g.harness.frames_until_idle(g.body());
    ImDrawData* drawn = g.harness.frame(g.body());
    // entry() does not mark a capture as part of the library, and for such a capture the menu
    // offers hiding but no deletion.
    EXPECT_TRUE(test::drawn_text(drawn, "Delete from the library").empty());
    const Vec2 hide = test::text_point(drawn, "Hide (the files stay in their folder)");
    g.harness.click(hide);
    g.harness.frames_until_idle(g.body());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(n.notes().at(file).hidden);
    const CapturePlaces places{ n.config.path(), std::nullopt };
    // The scan is given the folder explicitly, so the empty result comes from the note saved under
    // the file's path and not from the folder being left out.
    const CaptureLibrary rescanned = scan_capture_library(places, { own });
    EXPECT_TRUE(rescanned.empty());
}

TEST(CaptureCardActions, DeleteRemovesAFolderALinkAsALinkAndShowsAFailure) {
    NotesRig n;
    const fs::path library = n.config.path() / "orvella/nam";
    const fs::path gear = library / "Imported/Plexi";
    fs::create_directories(gear);
    std::ofstream(gear / "a.nam") << "{}";
    const fs::path users = n.config.path() / "users";
    fs::create_directories(users);
    std::ofstream(users / "keep.nam") << "{}";
    const fs::path link = library / "Linked";
    // The link lies inside the library while its target lies outside. Following it during a
    // deletion would remove the user's own files.
    fs::create_directory_symlink(users, link);
    std::ofstream(n.config.path() / "plain") << "x";

    std::optional<PickedCapture> chosen;
    std::optional<std::string> error;
    std::optional<CaptureRename> rename;
    // The three locals receive what an action reports, so the checks below read them and not out.
    // They are shared by the calls that follow, hence the repeated check that error is still
    // empty.
    const CardRowOutputs out{ chosen, error, rename };
    CaptureEntry folder = entry("Plexi", CaptureCategory::Amp, 2);
    folder.path = gear;
    folder.in_library = true;
    apply_card_action(folder, { CardActionKind::Remove }, out);
    EXPECT_FALSE(fs::exists(gear));
    EXPECT_FALSE(error);
    EXPECT_EQ(capture_library({}, false), nullptr) << "the list is dropped for a new scan";

    CaptureEntry linked = folder;
    linked.path = link;
    apply_card_action(linked, { CardActionKind::Remove }, out);
    // symlink_status() looks at the link itself. A plain exists() follows the link and would also
    // report false for one left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(users / "keep.nam")) << "the user's folder is left whole";
    EXPECT_FALSE(error);

    CaptureEntry through_a_file = folder;
    // A path that runs through a regular file cannot be resolved, which gives a real failure
    // without changing permissions. Error 20 is ENOTDIR; it must be reported and not be taken for
    // a file that is already gone.
    through_a_file.path = n.config.path() / "plain/x.nam";
    apply_card_action(through_a_file, { CardActionKind::Remove }, out);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "Not a directory (os error 20)");
    EXPECT_TRUE(fs::exists(n.config.path() / "plain"));
    EXPECT_TRUE(n.notes().empty()) << "a deletion writes no note";
}

TEST(CaptureCardActions, CategoryAndRenameAreNotesAndRequests) {
    NotesRig n;
    std::optional<PickedCapture> chosen;
    std::optional<std::string> error;
    std::optional<CaptureRename> rename;
    const CardRowOutputs out{ chosen, error, rename };
    const CaptureEntry one = entry("One", CaptureCategory::Amp);
    // A category is written to the notes at once, under the capture's path.
    apply_card_action(one, { CardActionKind::SetCategory, CaptureCategory::Effect }, out);
    EXPECT_EQ(n.notes().at(one.path).category, CaptureCategory::Effect);
    // Renaming starts as a request: it carries the path and the current name as the text to edit,
    // and confirm_capture_rename() settles it later.
    apply_card_action(one, { CardActionKind::Rename }, out);
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->path, one.path);
    EXPECT_EQ(rename->text, "One");
    EXPECT_FALSE(chosen);
}

// The sidebar over a list, with the filter it sets.
struct SidebarRig {
    editors::testing::Harness harness{ { 200, 400 } };
    CaptureLibrary list;
    PickerMode mode;
    std::optional<CaptureCategory> category{};
    bool favorites_only = false;

    SidebarRig(CaptureLibrary entries, PickerMode m) : list(std::move(entries)), mode(m) {}
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) { capture_filter_sidebar(ui, list, mode, category, favorites_only); };
    }
    ImDrawData* draw() {
        harness.frame(body());
        return harness.frame(body());
    }
    // Draws afresh on each call, so the answer reflects the filter and list as they stand now.
    bool shows(std::string_view text) { return !test::drawn_text(draw(), text).empty(); }
};

TEST(CaptureFilterSidebar, CountsByTabOtherOnlyWithAmpsAndAChipSetsTheFilter) {
    const CaptureLibrary list{ entry("A", CaptureCategory::Amp, 1, true), entry("B", CaptureCategory::Amp),
                               entry("O", CaptureCategory::Other), entry("E", CaptureCategory::Effect, 1, true) };
    // The counts cover the entries that belong to the tab. For amps that is A, B and O, hence All
    // 3, and one favourite, because E is a favourite of the effects tab.
    SidebarRig amps(list, PickerMode::Amp);
    for (const char* text : { "All  3", "\xE2\x98\x85 Favorites  1", "Amps  2", "Amps + cab  0", "Other  1" })
        EXPECT_TRUE(amps.shows(text)) << text;
    SidebarRig effects(list, PickerMode::Effect);
    EXPECT_TRUE(effects.shows("All  1"));
    EXPECT_TRUE(effects.shows("Effects  1"));
    // O counts towards the amps tab alone; the effects tab holds just E and offers no chip for the
    // rest.
    EXPECT_FALSE(effects.shows("Other  1"));

    amps.harness.click(test::text_point(amps.draw(), "\xE2\x98\x85 Favorites  1"));
    amps.harness.frames_until_idle(amps.body());
    EXPECT_TRUE(amps.favorites_only);
    EXPECT_FALSE(amps.category);
    // The label is looked up with its count, which keeps it apart from "Amps + cab". Choosing a
    // category must also undo the favourites filter set by the click before.
    amps.harness.click(test::text_point(amps.draw(), "Amps  2"));
    amps.harness.frames_until_idle(amps.body());
    EXPECT_FALSE(amps.favorites_only) << "a category shows favourites and the rest";
    EXPECT_EQ(amps.category, CaptureCategory::Amp);

    for (const PickerMode mode : { PickerMode::Amp, PickerMode::Effect, PickerMode::Cab }) {
        SidebarRig empty({}, mode);
        EXPECT_TRUE(empty.shows("All  0"));
        EXPECT_TRUE(empty.shows("\xE2\x98\x85 Favorites  0"));
    }
    SidebarRig empty_cabs({}, PickerMode::Cab);
    EXPECT_TRUE(empty_cabs.shows("Cabs (IR)  0"));
}

TEST(CaptureRename, BlanksRemoveTheNameEscapeCancelsEnterConfirms) {
    NotesRig n;
    const fs::path path = "/lib/One.nam";
    CaptureNotes start;
    // The note carries a category and a favourite mark besides the name, so that removing the name
    // can be told from dropping the whole note.
    start[path] = CaptureMeta{ std::string("Old name"), CaptureCategory::Amp, true, false };
    save_capture_meta(start);
    RigEditorState state;
    state.rename = CaptureRename{ path, "   " };
    // Called directly first, without a window: three spaces count as no name, so the stored one is
    // taken away while the favourite mark stays.
    confirm_capture_rename(state);
    EXPECT_FALSE(state.rename);
    const CaptureMeta note = n.notes().at(path);
    EXPECT_FALSE(note.name);
    EXPECT_TRUE(note.favorite);

    // Through the row: the field has the focus from its first frame.
    editors::testing::Harness harness({ 900, 600 });
    // The call points at the same state the test edits, so setting state.rename is enough to make
    // the row appear. The capture need not be in the list that is shown.
    RigPickerCall call{ PickerMode::Effect, &state, nullptr };
    const auto body = [&](editors::Ui& ui) { rig_picker_window(ui, call, PickerPart::Body); };
    state.rename = CaptureRename{ path, "" };
    harness.frames_until_idle(body);
    harness.ui().push_event(test::key_event(editors::Key::Escape, true));
    // The release is sent as well as the press, so that the key does not still count as held in
    // the frames that follow.
    harness.ui().push_event(test::key_event(editors::Key::Escape, false));
    harness.frames_until_idle(body);
    EXPECT_FALSE(state.rename);
    EXPECT_FALSE(n.notes().at(path).name);

    state.rename = CaptureRename{ path, "" };
    // Nothing has been clicked in the row, so holding the keyboard after these frames shows that
    // the field took the focus by itself. Typed text would otherwise have nowhere to go.
    for (int i = 0; i < 3; ++i)
        harness.frame(body);
    EXPECT_TRUE(harness.ui().widget_holds_keyboard()) << "the field asks for the focus";
    harness.ui().push_event(test::typed("Crunch"));
    harness.frames_until_idle(body);
    // Typing changes the request alone; the row stays open until Enter confirms it and the name
    // reaches the notes.
    ASSERT_TRUE(state.rename);
    EXPECT_EQ(state.rename->text, "Crunch");
    harness.ui().push_event(test::key_event(editors::Key::Enter, true));
    harness.ui().push_event(test::key_event(editors::Key::Enter, false));
    harness.frames_until_idle(body);
    EXPECT_FALSE(state.rename);
    EXPECT_EQ(n.notes().at(path).name, "Crunch");
}

} // namespace
} // namespace orvella::ui
