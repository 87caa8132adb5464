// The preset browser drawn under the header in the headless harness over a
// scripted host (user presets as real files where renaming and deleting
// are at stake): its keys, listening, search and filters, the lists' rows,
// renaming and deleting, and where the popup goes.

#include "effect_frame/preset_browser.hpp"

#include "support/header_rig.hpp"

#include <orvella/testing/temp_dir.hpp>
#include <orvella/editors/controls/keycap.hpp>
#include <orvella/editors/paint/painting.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

namespace orvella::editors {
namespace {

using frame_detail::preset_browser_rect;
using frame_detail::preset_matches_filter;
using testing::Harness;
using testing::HeaderRig;
using testing::preset;
using testing::width;

// The harness window's height; the rig's popup() passes it on as the screen, so harness and
// expected geometry must share this value.
constexpr float height = 600.0f;

// Turns list indices into pointer positions. Each call works from preset_browser_rect and the
// current name box, so the positions follow the anchor. The fixed offsets (60 down to the first
// row, the row heights, the insets) must agree with what the browser draws, or the clicks land on
// something else.
struct BrowserRig : HeaderRig {
    BrowserRig() : HeaderRig(height) {}

    Rect popup() { return preset_browser_rect({{0, 0}, {width, height}}, name_box()); }
    // The filter list's width, to the left of the preset list: 35 percent of the popup, at most
    // 180. A popup 628 wide would give 219.8 and so gets 180; one 400 wide gets 140.
    float side() { return std::min(0.35f * popup().width(), 180.0f); }
    float spacing() { return harness.ui().style().spacing.item_spacing.y; }
    /** The centre of the preset list's row `i` (no scroll bar). */
    Vec2 row(std::size_t i) {
        const Rect p = popup();
        // A row is 32 tall with the style's item spacing after it, and 16 is half a row. With a
        // spacing of 4, row 2 is centred 60 + 2 * 36 + 16 = 148 below the popup's top.
        return {p.min.x + side() + 60.0f, p.min.y + 60.0f + static_cast<float>(i) * (32.0f + spacing()) + 16.0f};
    }
    // The ear and the star are measured from the popup's right edge, 26 and 52 inside it, so a
    // scroll bar that narrows the rows would shift them away from these points.
    Vec2 ear(std::size_t i) { return {popup().max.x - 8.0f - 18.0f, row(i).y}; }
    Vec2 star(std::size_t i) { return {popup().max.x - 8.0f - 44.0f, row(i).y}; }
    // Filter rows are 30 tall, not 32. The tests use indices 0 ("All") and 1 ("Favorites"), which
    // lie above the group captions; the sum does not allow for a caption between rows.
    Vec2 filter_row(std::size_t i) {
        const Rect p = popup();
        return {p.min.x + 40.0f, p.min.y + 60.0f + static_cast<float>(i) * (30.0f + spacing()) + 15.0f};
    }
    /** A button over a row takes the pointer from the row a frame after
        the pointer came. */
    void click(Vec2 at) {
        harness.move_to(at);
        run();
        run();
        harness.click(at);
        run();
    }
    void open() {
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
        click(name_box().center());
        ASSERT_TRUE(state.browser);
    }
    // Each entry in host.applied pairs the settings with an optional label. A labelled entry is an
    // undo step, such as "Preset P3"; one without a label is a preset being listened to or the
    // earlier settings put back.
    std::size_t labelled_steps() {
        return static_cast<std::size_t>(std::count_if(host.applied.begin(), host.applied.end(),
                                                      [](const auto& a) { return a.second.has_value(); }));
    }
    /** Where the text is painted, none when it is not. */
    std::optional<Rect> painted_at(std::string_view text) {
        // Draws the body once more to see what it paints, so this is a further pass through the
        // browser and not a passive look. The text must match as a whole, and the first match in
        // paint order wins.
        for (const Shape& s : harness.record([&](Ui& ui) { body(ui); })) {
            if (s.kind == Shape::Kind::Text && s.text == text) {
                return s.rect;
            }
        }
        return std::nullopt;
    }
    /** Right-clicks row `i` and finds the menu's `item`. */
    std::optional<Rect> menu_item(std::size_t i, std::string_view item) {
        // The pointer rests on the row for a frame before the secondary click, and the frame after
        // it gives the menu time to appear. An empty result means that the menu has no such item
        // or did not open.
        harness.move_to(row(i));
        run();
        harness.click(row(i), PointerButton::Secondary);
        run();
        return painted_at(item);
    }
    // The texts come in paint order, which the filter list test relies on. A row can give several
    // entries: "All" and its count "4" are two strings.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const Shape& s : harness.record([&](Ui& ui) { body(ui); })) {
            if (s.kind == Shape::Kind::Text) {
                out.push_back(s.text);
            }
        }
        return out;
    }
    bool shows(std::string_view text) {
        // Whole strings are compared, so "Air" is not found in "Airy".
        const std::vector<std::string> t = texts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
};

std::vector<Preset> ten_presets() {
    std::vector<Preset> list;
    for (int i = 0; i < 10; ++i) {
        // The number in the name is also the gain the preset sets, so the host's gain tells which
        // one is heard: 3.0 means P3.
        list.push_back(preset("P" + std::to_string(i), static_cast<float>(i)));
    }
    return list;
}

TEST(PresetBrowserGeometry, ThePopupStaysInsideTheWindowAndKeepsItsLeastHeight) {
    struct Case {
        Rect screen;
        Rect anchor;
        Rect popup;
    };
    // In the first case the anchor's centre is 500 and the popup 628 wide, giving 186 to 814. In
    // the fourth the bottom stays 10 above the window's, at 190, and 190 - 160 puts the top at 30.
    // In the fifth the same sum gives 140 - 160 = -20, which is raised to 0, so the popup ends 10
    // below the window. In the last it shrinks to 236 and ends at 300 - 10 = 290.
    const Case cases[] = {
        // Centred under the name box, 10 below it.
        {{{0, 0}, {1000, 800}}, {{400, 14}, {600, 44}}, {{186, 54}, {814, 484}}},
        // A narrow window: 24 narrower than the window, 12 inside it.
        {{{0, 0}, {640, 800}}, {{400, 14}, {600, 44}}, {{12, 54}, {628, 484}}},
        // Pushed back from the right edge.
        {{{0, 0}, {1000, 800}}, {{800, 14}, {990, 44}}, {{360, 54}, {988, 484}}},
        // Less than 180 points below the box still gives 160, moved up to stay inside.
        {{{0, 0}, {1000, 200}}, {{400, 14}, {600, 44}}, {{186, 30}, {814, 190}}},
        // A window shorter than the least height keeps its top.
        {{{0, 0}, {1000, 150}}, {{400, 14}, {600, 44}}, {{186, 0}, {814, 160}}},
        {{{0, 0}, {1000, 300}}, {{400, 14}, {600, 44}}, {{186, 54}, {814, 290}}},
    };
    for (const Case& c : cases) {
        const Rect got = preset_browser_rect(c.screen, c.anchor);
        EXPECT_FLOAT_EQ(got.min.x, c.popup.min.x);
        EXPECT_FLOAT_EQ(got.min.y, c.popup.min.y);
        EXPECT_FLOAT_EQ(got.max.x, c.popup.max.x);
        EXPECT_FLOAT_EQ(got.max.y, c.popup.max.y);
    }
}

TEST(PresetBrowserFilter, FavouritesByExactNameAndCategoriesBySource) {
    const std::set<std::string> favourites{"Vocal: Air"};
    const Preset air = preset("Vocal: Air", 1);
    const Preset init = preset("Init", 0);
    const Preset mine = preset("Vocal: Mine", 2, PresetSource::User);
    // A category filter compares the source as well as the part of the name before the colon,
    // which is why the user's "Vocal: Mine" fails it below.
    const PresetFilter vocal{PresetFilter::Kind::Category, PresetSource::Factory, "Vocal"};
    // No category name means the presets without one, such as "Init"; the filter list shows this
    // group as "Other".
    const PresetFilter other{PresetFilter::Kind::Category, PresetSource::Factory, std::nullopt};
    const PresetFilter only_favourites{PresetFilter::Kind::OnlyFavorites};
    EXPECT_TRUE(preset_matches_filter(init, PresetFilter{}, {}));
    EXPECT_TRUE(preset_matches_filter(air, only_favourites, favourites));
    // Favourites are looked up by exact name, so a difference in case is enough to miss.
    EXPECT_FALSE(preset_matches_filter(preset("vocal: air", 1), only_favourites, favourites));
    EXPECT_TRUE(preset_matches_filter(air, vocal, {}));
    EXPECT_FALSE(preset_matches_filter(mine, vocal, {})) << "another source";
    EXPECT_FALSE(preset_matches_filter(init, vocal, {}));
    EXPECT_TRUE(preset_matches_filter(init, other, {}));
    EXPECT_FALSE(preset_matches_filter(air, other, {}));
}

TEST(PresetKeycap, IsTheTextWidthAndTenOrAtLeastTwentyTwo) {
    Harness h = testing::themed_harness(true);
    float narrow = 0.0f;
    float wide = 0.0f;
    h.frame([&](Ui& ui) {
        Painter painter = ui.painter();
        narrow = paint_keycap(painter, dark_palette(), "\xE2\x86\x90", {10, 10});
        wide = paint_keycap(painter, dark_palette(), "Enter", {10, 40});
    });
    // The expected widths are measured with the same font in the same Ui, so the checks do not
    // depend on particular font metrics.
    const float enter = h.ui().fonts().text_size("Enter", semibold_font(10.5f)).x;
    EXPECT_FLOAT_EQ(narrow, std::max(h.ui().fonts().text_size("\xE2\x86\x90", semibold_font(10.5f)).x + 10.0f, 22.0f));
    EXPECT_FLOAT_EQ(wide, std::max(enter + 10.0f, 22.0f));
    // Without this, a font in which "Enter" plus 10 stays below 22 would let both checks pass on
    // the minimum alone.
    EXPECT_GT(wide, 22.0f);
}

TEST(PresetBrowser, BrowsingIsHeardWithoutUndoStepsAndEscapePutsTheSettingsBack) {
    BrowserRig r;
    r.host.presets = ten_presets();
    r.host.params = {{"gain", 0.5f}}; // turned by hand since P2 was loaded
    r.state.loaded_name = "P2";
    // The loaded preset's gain is 2 while the host has 0.5. Escape must bring back 0.5, what was
    // heard when the browser opened, not the preset's stored value.
    r.state.loaded_params = {{"gain", 2.0f}};
    r.open();
    EXPECT_TRUE(r.host.applied.empty()) << "opening changes nothing";

    r.press(Key::Down);
    EXPECT_EQ(r.state.browser->highlighted, "P3");
    ASSERT_EQ(r.host.applied.size(), 1u);
    EXPECT_EQ(r.host.applied.back().second, std::nullopt);
    EXPECT_EQ(r.host.params.at("gain"), 3.0f);

    r.press(Key::Escape);
    EXPECT_FALSE(r.state.browser);
    EXPECT_EQ(r.host.params.at("gain"), 0.5f);
    EXPECT_EQ(r.labelled_steps(), 0u);
    EXPECT_EQ(r.state.loaded_name, "P2");
}

TEST(PresetBrowser, EnterKeepsTheHeardPresetAsOneStepFromTheSettingsBefore) {
    BrowserRig r;
    r.host.presets = ten_presets();
    r.host.params = {{"gain", 0.5f}};
    r.state.loaded_name = "P2";
    r.open();
    // From P2 the three keys go to P3, P4 and back to P3.
    r.keys = {Key::Right, Key::Right, Key::Left}; // steps add up within a frame
    r.run();
    EXPECT_EQ(r.state.browser->applied, "P3");
    r.press(Key::Enter);
    EXPECT_FALSE(r.state.browser);
    // The entry at size() - 2 is read next; with fewer than two entries the unsigned subtraction
    // would wrap around.
    ASSERT_GE(r.host.applied.size(), 2u);
    // Enter applies twice: first the settings from before the browser opened, without a label,
    // then P3 with one. Undoing that step therefore leads back to 0.5 and not to a preset heard on
    // the way.
    const auto& restore = r.host.applied[r.host.applied.size() - 2];
    EXPECT_EQ(restore.first.params.at("gain"), 0.5f) << "the step starts from the settings before";
    EXPECT_EQ(restore.second, std::nullopt);
    EXPECT_EQ(r.host.applied.back().second, "Preset P3");
    EXPECT_EQ(r.labelled_steps(), 1u);
    EXPECT_EQ(r.state.loaded_name, "P3");
}

TEST(PresetBrowser, UpWithoutAHighlightGoesToTheLastAndTheEndsDoNotWrap) {
    BrowserRig r;
    r.host.presets = ten_presets();
    r.open(); // nothing loaded: nothing highlighted, the filter shows all
    r.press(Key::Up);
    EXPECT_EQ(r.state.browser->highlighted, "P9");
    r.press(Key::Down);
    EXPECT_EQ(r.state.browser->highlighted, "P9");
    // Nine steps lead from P9 to P0, so twelve in one frame also show that the surplus is dropped
    // at the first row.
    r.keys = std::vector<Key>(12, Key::Up);
    r.run();
    EXPECT_EQ(r.state.browser->highlighted, "P0");
    r.press(Key::Left);
    EXPECT_EQ(r.state.browser->highlighted, "P0");
}

TEST(PresetBrowser, AStepClearsTheEarAndGoesOnFromTheHighlightedPreset) {
    BrowserRig r;
    r.host.presets = ten_presets();
    r.host.presets.resize(5); // no scroll bar
    r.state.loaded_name = "P2";
    r.open();
    r.click(r.ear(4));
    ASSERT_TRUE(r.state.browser);
    EXPECT_EQ(r.state.browser->ear_choice, "P4");
    EXPECT_EQ(r.host.params.at("gain"), 4.0f);
    // The ear left the highlight on P2, so the step leads to P3. Counted from P4, the last of the
    // five, there would be no next row.
    r.press(Key::Down);
    EXPECT_EQ(r.state.browser->ear_choice, std::nullopt);
    EXPECT_EQ(r.state.browser->highlighted, "P3");
    EXPECT_EQ(r.host.params.at("gain"), 3.0f);
}

TEST(PresetBrowser, TheHighlightedRowScrollsIntoView) {
    BrowserRig r;
    for (int i = 0; i < 20; ++i) {
        r.host.presets.push_back(preset("Q" + std::to_string(i + 10), static_cast<float>(i)));
    }
    r.open();
    // With nothing highlighted, one Up reaches the last of the twenty rows.
    r.press(Key::Up); // the last row, far below the list's visible part
    EXPECT_EQ(r.state.browser->highlighted, "Q29");
    const Rect p = r.popup();
    // The rows lie between 60 below the popup's top and 108 above its bottom. Even a popup 430
    // tall, as in the geometry cases, leaves 262 for them, while twenty rows of 32 need 640
    // without their spacing.
    const float list_bottom = p.max.y - 108.0f;
    const std::optional<Rect> row = r.painted_at("Q29");
    ASSERT_TRUE(row);
    EXPECT_GE(row->min.y, p.min.y + 60.0f);
    EXPECT_LE(row->max.y, list_bottom);
}

TEST(PresetBrowser, TheEarListensWithoutChoosingAndSwitchesOffOnASecondClick) {
    BrowserRig r;
    r.host.presets = {preset("A", 1), preset("B", 2), preset("C", 3)};
    r.state.loaded_name = "A";
    r.open();
    r.press(Key::Down); // B highlighted and heard
    // The ear plays C but leaves the highlight on B, which is what the second click has to return
    // to.
    r.click(r.ear(2));
    EXPECT_EQ(r.state.browser->ear_choice, "C");
    EXPECT_EQ(r.host.params.at("gain"), 3.0f);
    r.click(r.ear(2));
    EXPECT_EQ(r.state.browser->ear_choice, std::nullopt);
    EXPECT_EQ(r.host.params.at("gain"), 2.0f) << "the highlighted preset is heard again";
    EXPECT_EQ(r.labelled_steps(), 0u);

    r.click(r.star(0));
    EXPECT_EQ(r.host.toggled, std::vector<std::string>{"A"});
    EXPECT_TRUE(r.state.browser) << "the star chooses nothing";
    // A click on the row itself, away from its ear and star, chooses the preset and closes the
    // browser. All the listening before it adds no step, so the choice is the single labelled one.
    r.click(r.row(2));
    EXPECT_FALSE(r.state.browser);
    EXPECT_EQ(r.state.loaded_name, "C");
    EXPECT_EQ(r.labelled_steps(), 1u);
}

std::vector<Preset> search_presets() {
    // "Airy" has no category but shares its letters with "Vocal: Air", so a search for "air" finds
    // both, in the category and outside it.
    return {preset("Vocal: Air", 1), preset("Drums: Punch", 2), preset("Init", 0), preset("Vocal: Warm", 3),
            preset("Vocal: Presence", 4), preset("Airy", 5)};
}

TEST(PresetBrowser, ACategoryShowsShortNamesAndASearchIgnoresTheFilter) {
    struct Case {
        std::string query;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    // An empty query leaves the Drums filter in force. "AIR" ignores case and reaches all
    // categories. "vocal: pr" is matched against the full name, category included, so "Vocal:
    // Presence" alone fits. A single space is a real query, not trimmed away: it finds the names
    // that contain a space, which "Airy" does not.
    const Case cases[] = {
        {"", {"Punch"}, {"Drums \xE2\x80\xBA", "Airy", "Warm"}},
        {"AIR", {"Air", "Vocal \xE2\x80\xBA", "Airy"}, {"Punch", "Warm"}},
        {"vocal: pr", {"Presence"}, {"Warm", "Air"}},
        {" ", {"Warm", "Punch"}, {"Airy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        BrowserRig r;
        r.host.presets = search_presets();
        // Opening with a loaded preset selects the filter of its category.
        r.state.loaded_name = "Drums: Punch"; // the Drums filter
        r.open();
        if (!c.query.empty()) {
            r.type(c.query);
            EXPECT_EQ(r.state.browser->query, c.query);
        }
        r.state.loaded_name.reset(); // the name box shows no preset name
        for (const std::string& name : c.shown) {
            EXPECT_TRUE(r.shows(name)) << name;
        }
        for (const std::string& name : c.hidden) {
            EXPECT_FALSE(r.shows(name)) << name;
        }
    }
}

TEST(PresetBrowser, ClickingAFilterWhileSearchingEmptiesTheSearch) {
    BrowserRig r;
    r.host.presets = search_presets();
    r.open();
    const auto selected_rows = [&] {
        // A selected filter row is recognised by its fill. The count works as long as nothing else
        // in the frame is a rectangle of exactly this colour.
        const Rgba fill = panel_fill_color(dark_palette());
        const PaintRecording shapes = r.harness.record([&](Ui& ui) { r.body(ui); });
        return std::count_if(shapes.begin(), shapes.end(),
                             [&](const Shape& s) { return s.kind == Shape::Kind::Rect && s.fill == fill; });
    };
    EXPECT_EQ(selected_rows(), 1) << "All";
    r.type("air");
    EXPECT_EQ(selected_rows(), 0) << "no filter row looks selected while searching";
    r.click(r.filter_row(1)); // "Favorites"
    EXPECT_EQ(r.state.browser->query, "");
    EXPECT_EQ(r.state.browser->selected_filter.kind, PresetFilter::Kind::OnlyFavorites);
    // The host has no favourites here, so the list is empty and shows its placeholder.
    EXPECT_TRUE(r.shows("No preset matches"));
}

TEST(PresetBrowser, TheFilterListGroupsCategoriesByFirstPresetWithOtherLast) {
    BrowserRig r;
    r.host.presets = {preset("Vocal: Air", 1), preset("Drums: Punch", 2), preset("Init", 0), preset("Vocal: Warm", 3)};
    r.open();
    const std::vector<std::string> t = r.texts();
    const std::vector<std::string> filters{"All", "4", "Favorites", "0", "FACTORY", "Vocal", "2", "Drums", "1",
                                           "Other", "1"};
    // std::search wants one unbroken run, so an extra text or a changed order within the filter
    // list fails the test.
    auto at = std::search(t.begin(), t.end(), filters.begin(), filters.end());
    EXPECT_NE(at, t.end()) << "All (4), Favorites (0), then Vocal (2), Drums (1), Other (1) under Factory";
    EXPECT_FALSE(r.shows("MY PRESETS"));
    // The host lists Vocal, Drums, Init, Vocal; the browser puts "Init", which has no category,
    // first and then brings the two Vocal presets together. A row with a category paints two
    // texts, the category and the short name.
    const std::vector<std::string> rows{"Init", "Vocal \xE2\x80\xBA", "Air", "Vocal \xE2\x80\xBA", "Warm",
                                        "Drums \xE2\x80\xBA", "Punch"};
    EXPECT_NE(std::search(t.begin(), t.end(), rows.begin(), rows.end()), t.end()) << "Init first in the preset list";
}

class PresetFiles : public ::testing::Test {
protected:
    ::orvella::testing::TempDir dir;
    // Declared after dir and so destroyed before it, while the folder still exists.
    BrowserRig r;

    void SetUp() override {
        r.host.folder = dir.path();
        r.host.presets = {preset("Init", 0)};
        ASSERT_TRUE(r.host.store_preset(preset("Mine", 7, PresetSource::User)));
        ASSERT_TRUE(r.host.store_preset(preset("Other", 8, PresetSource::User)));
        // The two stores above are setup; clearing the record lets a test see just the stores that
        // it causes.
        r.host.stored.clear();
        r.host.favourites = {"Mine"};
        r.state.loaded_name = "Mine";
    }
    // Asks the host and not the browser's cached list, so the result shows what a rename or a
    // deletion did to the presets themselves.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const Preset& p : r.host.preset_list()) {
            out.push_back(p.name);
        }
        return out;
    }
    // Starts a rename of "Mine" without going through the menu; the browser must be open. The
    // frame in between draws the field, so that it can take the keyboard before its text is
    // replaced and the caller presses Enter.
    void start_rename(const std::string& text) {
        r.state.browser->rename = PresetRename{"Mine", "Mine"};
        r.run();
        r.state.browser->rename->text = text;
    }
};

TEST_F(PresetFiles, RenamingStoresTheTrimmedNameAndMovesTheStarAndTheNameBox) {
    r.open();
    start_rename("  Better  ");
    r.press(Key::Enter);
    ASSERT_TRUE(r.state.browser) << "a rename keeps the browser open";
    EXPECT_FALSE(r.state.browser->rename);
    EXPECT_EQ(names(), (std::vector<std::string>{"Init", "Better", "Other"}));
    // The star, the name box and the applied preset refer to a preset by name. Each has to follow
    // the rename, or it would point to a name that no longer exists.
    EXPECT_EQ(r.host.favourites, std::set<std::string>{"Better"});
    EXPECT_EQ(r.state.loaded_name, "Better");
    EXPECT_EQ(r.state.browser->applied, "Better");
    EXPECT_EQ(r.labelled_steps(), 0u);
}

TEST_F(PresetFiles, RenamesThatChangeNothingOrShareAFileKeepThePreset) {
    r.open();
    // Trimmed, this is the old name again, so nothing may be written.
    start_rename(" Mine ");
    r.press(Key::Enter);
    EXPECT_TRUE(r.host.stored.empty()) << "the same name does nothing";

    // Both names give one file: the file just written must stay.
    r.host.favourites = {"Mine", "Mi?ne"};
    ASSERT_TRUE(r.host.store_preset(preset("Mi/ne", 1, PresetSource::User)));
    r.host.favourites = {"Mi/ne", "Mi?ne"};
    // The preset was stored through the host directly, so the cached list does not have it. With
    // the cache dropped, the next frame fetches the list again.
    r.state.preset_cache.reset();
    r.run();
    r.state.browser->rename = PresetRename{"Mi/ne", "Mi?ne"};
    r.run();
    r.press(Key::Enter);
    const std::vector<std::string> after = names();
    EXPECT_NE(std::find(after.begin(), after.end(), "Mi?ne"), after.end());
    EXPECT_TRUE(r.host.removed.empty());
    EXPECT_TRUE(r.host.favourites.contains("Mi?ne")) << "a star already there stays";
}

TEST_F(PresetFiles, RenameFromTheMenuEditsTheWholeNameInPlaceAndEscapeDropsIt) {
    r.open(); // the filter of "Mine": Mine, Other
    const std::optional<Rect> item = r.menu_item(0, "Rename");
    ASSERT_TRUE(item);
    r.click(item->center());
    ASSERT_TRUE(r.state.browser->rename);
    EXPECT_EQ(*r.state.browser->rename, (PresetRename{"Mine", "Mine"}));
    r.run();
    EXPECT_TRUE(r.harness.ui().widget_holds_keyboard()) << "the field has the keyboard";
    // "Other" is the row below, so a Down that reached the list would move the highlight there.
    r.press(Key::Down);
    EXPECT_EQ(r.state.browser->highlighted, "Mine") << "no stepping while renaming";
    r.press(Key::Escape);
    ASSERT_TRUE(r.state.browser) << "Escape ends the rename, not the browser";
    EXPECT_FALSE(r.state.browser->rename);
    EXPECT_EQ(names(), (std::vector<std::string>{"Init", "Mine", "Other"}));
}

TEST_F(PresetFiles, AFailingStoreIsPostedAndTheBrowserStaysOpen) {
    r.open();
    start_rename("Better");
    // Set after the fixture's own stores, so the rename's store is the one that fails. The host's
    // text ends up behind the browser's own prefix in the message.
    r.host.store_error = "the disk is full";
    r.press(Key::Enter);
    ASSERT_TRUE(r.state.browser);
    EXPECT_EQ(r.host.messages, std::vector<std::string>{"Cannot rename the preset: the disk is full"});
    EXPECT_EQ(r.state.loaded_name, "Mine");
}

TEST_F(PresetFiles, RenamingTheHeardPresetPutsTheSettingsBackNextFrame) {
    r.host.params = {{"gain", 0.5f}};
    r.open();
    // Puts the browser in the state of listening to "Mine" without a click. As applied already
    // agrees with the ear, the preset's gain of 7 is not sent and the host stays at 0.5.
    r.state.browser->ear_choice = "Mine";
    r.state.browser->applied = "Mine";
    start_rename("Better");
    r.press(Key::Enter);
    // The ear still asks for "Mine", which no preset is called any more. This frame finds nothing
    // under that name and falls back to the settings from before the browser opened.
    r.run();
    EXPECT_EQ(r.state.browser->ear_choice, "Mine");
    EXPECT_EQ(r.state.browser->applied, "Mine") << "the ear's old name is heard, which is gone";
    EXPECT_EQ(r.host.params.at("gain"), 0.5f);
}

TEST_F(PresetFiles, OnlyUserPresetsHaveAMenuAndDeletingTheLoadedOneClearsTheNameBox) {
    r.open();
    r.click(r.filter_row(0)); // "All": Init, Mine, Other
    // An empty result here means that the right click on a factory row offers no "Rename".
    EXPECT_FALSE(r.menu_item(0, "Rename")) << "Init is a factory preset";

    const std::optional<Rect> item = r.menu_item(1, "Delete");
    ASSERT_TRUE(item);
    r.click(item->center());
    ASSERT_TRUE(r.state.browser);
    EXPECT_EQ(r.host.removed, std::vector<std::string>{"Mine"});
    EXPECT_EQ(names(), (std::vector<std::string>{"Init", "Other"}));
    EXPECT_EQ(r.state.loaded_name, std::nullopt);
    // The stored settings go together with the name, as they belonged to the deleted preset.
    EXPECT_EQ(r.state.loaded_params, std::nullopt);
    EXPECT_TRUE(r.shows("Presets")) << "the name box";
}

TEST(PresetBrowser, APressOutsideClosesItButNotInTheFrameItOpened) {
    BrowserRig r;
    r.host.presets = ten_presets();
    r.state.loaded_name = "P2";
    r.open();
    r.press(Key::Down);
    // The point lies left of the popup, which keeps 12 from the window's side.
    r.harness.move_to({5, 590}).press({5, 590});
    r.harness.frame([&](Ui& ui) {
        // Dear ImGui advances its frame count when a frame begins, so the number is taken inside
        // the frame. The browser then sees the press as coming in the very frame it opened.
        r.state.browser->opened_frame = static_cast<std::uint64_t>(ImGui::GetFrameCount());
        r.body(ui);
    });
    ASSERT_TRUE(r.state.browser) << "the press in the opening frame is ignored";
    r.harness.release({5, 590});
    r.run();
    // A fresh press in a later frame, when opened_frame no longer equals the frame count, does
    // close it.
    r.harness.press({5, 590}).next_frame().release({5, 590});
    r.run();
    EXPECT_FALSE(r.state.browser);
    EXPECT_EQ(r.host.params.at("gain"), 0.0f) << "a cancel: the settings before";
}

} // namespace
} // namespace orvella::editors
