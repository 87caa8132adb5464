// The effect picker's lists, footer and frame against a headless frame:
// the grid's columns, the results' title line and empty texts, the tab
// rows and their counts, the footer's details, preset count, hints and Add
// button, picks and closes handed back, and the window drawn inside its
// host when there is no window layer.

#include "browser/picker_lists.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/ui/browser/effect_lists.hpp"
#include "orvella/ui/browser/effect_picker.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/temp_folder.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/presets/preset_store.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Rect;
using editors::Vec2;
using test::painted_text;
using test::painted_texts;

struct TempDir : test::TempFolder {
    TempDir() : test::TempFolder("orvella-picker-lists-") {}
};
using test::read_text;

// Only the name and the family go into the search text, so a search for a vendor finds nothing in
// these fixtures. A chain is recognised by its family "Chains" alone.
EffectItem item(std::string key, std::string name, std::string_view family, std::string vendor = "Orvella",
                bool plugin = false) {
    EffectItem i;
    i.key = std::move(key);
    i.name = std::move(name);
    i.vendor = std::move(vendor);
    // Reads i.name, because the parameter name has been moved from by now.
    i.search_text = fold_search_text(i.name + " " + std::string(family));
    i.family = family;
    // A plug-in is labelled "CLAP" whatever its family; of the rest a chain has an empty format
    // and the others carry the program's own name.
    i.format = plugin ? "CLAP" : (family == "Chains" ? "" : "Orvella");
    i.is_plugin = plugin;
    i.is_chain = family == "Chains";
    return i;
}

// One chain, two Dynamics effects, one equaliser and one CLAP plug-in. The counts expected further
// down (5 in all, 2 in Dynamics, 1 plug-in) rest on this set, and one test erases the first entry
// to be rid of the chain.
std::vector<EffectItem> fixture_items() {
    return { item("chain:Vox", "Vox", "Chains", ""), item("compressor", "Compressor", "Dynamics"),
             item("eq_comp", "EQ Comp", "Dynamics"), item("eq", "EQ", "EQ & Filter"),
             item("clap:acme.verb", "Acme Verb", "Space", "Acme", true) };
}

bool painted(const PaintRecording& rec, std::string_view text) { return painted_text(rec, text) != nullptr; }

// Counts whole texts only: "Chains" inside a longer line of text does not add to the count.
std::size_t times_painted(const PaintRecording& rec, std::string_view text) {
    const auto texts = painted_texts(rec);
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), std::string(text)));
}

/** A picker frame over the whole harness display, with its files in a
    folder of the test. */
struct PickerRig {
    // Stays ahead of favorites and places: members are initialised in the order of their
    // declaration, and both take their paths from it.
    TempDir dir{};
    editors::testing::Harness h;
    PickerCell cell{};
    FavoritesCell favorites{ dir.path / "favorites.json" };
    // Holds a pointer to the favorites member of this same rig, so a copied rig would still point
    // into the old one.
    PickerPlaces places{ &favorites, dir.path / "presets", std::nullopt, std::nullopt };
    // Read anew by each frame; setting it to true plays the part of the window system asking the
    // window to close.
    bool close_request = false;
    /** What the last frame asked of its window. */
    editors::SecondaryRequests requests{};

    explicit PickerRig(Vec2 size = { 1000, 680 }) : h(size) {
        // The tests look shapes up by colours of dark_palette(), so the frames must be drawn with
        // that palette.
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        // This borrow lasts to the end of the constructor. It must be over before the first frame,
        // since a frame that finds the state held draws nothing.
        auto state = cell.try_borrow();
        // Without a target the picker draws nothing at all, so every rig starts with one.
        state->target = PickerTarget{ ChainOwner::track(4), false };
        state->items = fixture_items();
    }
    /** The state between frames; the borrow ends with the statement. */
    EffectPickerState& state() { return *cell.try_borrow(); }
    // Builds the drawing function for one frame. Each call makes a new secondary frame over the
    // whole display, draws the picker into it and keeps what it asked for. The function captures
    // this, so it must not outlive the rig.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            editors::SecondaryFrame frame(ui, Rect{ { 0, 0 }, h.display() }, true, close_request, std::nullopt);
            effect_browser_viewport(cell, frame, places);
            // The frame is a local of this call, so its requests are copied out for the test to
            // read afterwards.
            requests = frame.requests();
        };
    }
    PaintRecording record() { return h.record(body()); }
};

// ---- grid and texts ------------------------------------------------------------------

TEST(PickerGrid, ColumnsStepBy290WithTenPointGaps) {
    struct Case {
        float width;
        GridColumns columns;
    };
    // A column is at least 280 wide and 10 lie between two, so 570 = 2 * 280 + 10 is the first
    // width with two columns and 860 = 3 * 280 + 2 * 10 fits three. What is left over is shared
    // out: at 600 each column gets (600 - 10) / 2 = 295. Below 280 one column remains and takes
    // the whole width.
    for (const Case& c : { Case{ 569, { 1, 569 } }, Case{ 570, { 2, 280 } }, Case{ 600, { 2, 295 } },
                           Case{ 860, { 3, 280 } }, Case{ 100, { 1, 100 } } }) {
        EXPECT_EQ(grid_columns(c.width), c.columns) << c.width;
    }
}

TEST(PickerResults, TitleAndSubtitleFollowTheSearchAndTheTab) {
    EffectPickerState state;
    EXPECT_EQ(results_title(state), "All");
    // The part after the dot describes the chosen tab. With a search it falls away and only the
    // count is left, as the later checks show.
    EXPECT_EQ(results_subtitle(state, 0), "0 effects \xC2\xB7 every effect and plugin");
    state.tab = "Dynamics";
    EXPECT_EQ(results_title(state), "Dynamics");
    EXPECT_TRUE(results_subtitle(state, 1).starts_with("1 effect \xC2\xB7 ")) << results_subtitle(state, 1);
    state.tab = "Plugins";
    EXPECT_EQ(results_title(state), "Plugins") << "no row, still a title";
    state.search = "comp";
    EXPECT_EQ(results_title(state), "Search");
    EXPECT_EQ(results_subtitle(state, 2), "2 effects");
    // Blanks alone already count as a search here: the text is tested for being empty, not for
    // holding a word.
    state.search = "   ";
    EXPECT_EQ(results_title(state), "Search");
    EXPECT_EQ(results_subtitle(state, 1), "1 effect");

    EffectPickerState favourites;
    favourites.tab = "Favorites";
    EXPECT_EQ(empty_grid_text(favourites), "No favorites yet: star an effect, or press F on it.");
    favourites.search = "x";
    EXPECT_EQ(empty_grid_text(favourites), "Nothing matches. Plugin folders are set in Preferences \xE2\x80\xBA Plugins.");
    // The hint about starring is kept for the Favorites tab without a search. An empty All list
    // gives the same text as a search without matches.
    EXPECT_EQ(empty_grid_text(EffectPickerState{}), empty_grid_text(favourites));
}

TEST(PickerTabs, CountsAndFamilyRowsComeFromTheFilteredItems) {
    const std::vector<EffectItem> items = fixture_items();
    TabContext context;
    context.items = items;
    // "gone" belongs to no item, so of the two favorites only "eq" is counted below.
    context.effects = { "eq", "gone" };
    context.recent = { "gone", "compressor", "clap:acme.verb" };
    // No tab name stands for the All row, which counts all five items.
    EXPECT_EQ(tab_count(context, std::nullopt), 5u);
    EXPECT_EQ(tab_count(context, "Recent"), 2u) << "recent keys without an item are not counted";
    EXPECT_EQ(tab_count(context, "Favorites"), 1u);
    EXPECT_EQ(tab_count(context, "Plugins"), 1u);
    EXPECT_EQ(tab_count(context, "Dynamics"), 2u);
    EXPECT_EQ(tab_count(context, "Other"), 0u);
    // Only families that have an item get a row; "Other" has none in this set and is missing.
    EXPECT_EQ(family_rows(context), (std::vector<std::string_view>{ "Chains", "Dynamics", "EQ & Filter", "Space" }));

    std::vector<EffectItem> with_other = items;
    // One item in "Other" is enough for its row to appear, and it comes last.
    with_other.push_back(item("clap:odd", "Odd", "Other", "Acme", true));
    context.items = with_other;
    EXPECT_EQ(family_rows(context).back(), "Other");
}

TEST(PickerTabs, SearchHighlightsNoRowAndATabClickEmptiesIt) {
    PickerRig r;
    // The chain is the first of the fixture items, so erasing the front leaves a list without
    // chains.
    r.state().items.erase(r.state().items.begin()); // no chains
    r.state().tab = "Dynamics";
    PaintRecording rec = r.record();
    // "Chains" under "Mine" stays, with its count of 0; no "Other" row.
    EXPECT_EQ(times_painted(rec, "Chains"), 1u);
    EXPECT_FALSE(painted(rec, "Other"));
    // The two are Compressor and EQ Comp, the Dynamics items of the fixture.
    EXPECT_TRUE(painted(rec, results_subtitle(r.state(), 2)));
    EXPECT_TRUE(results_subtitle(r.state(), 2).starts_with("2 effects \xC2\xB7 "));

    // Finds a highlighted row by its look: a rectangle in the panel's fill colour, between 150 and
    // 210 wide and exactly 30 high. A change to the row's height or colour has to be followed
    // here, or the count drops to 0.
    const auto selected_rows = [](const PaintRecording& recording) {
        return std::count_if(recording.begin(), recording.end(), [](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Rect && s.fill == editors::panel_fill_color(editors::dark_palette()) &&
                   s.rect.width() > 150.0f && s.rect.width() < 210.0f && s.rect.height() == 30.0f;
        });
    };
    EXPECT_EQ(selected_rows(rec), 1);
    // Three spaces are not an empty text, so the title changes and the highlight goes, yet they
    // hold no word to filter by and the Dynamics list stays as it was.
    r.state().search = "   ";
    rec = r.record();
    EXPECT_EQ(selected_rows(rec), 0) << "spaces are a search too";
    EXPECT_TRUE(painted(rec, "Search"));
    EXPECT_TRUE(painted(rec, "Compressor")) << "the tab's list still shows";
    EXPECT_FALSE(painted(rec, "Acme Verb"));

    // The "All" of the tab list, not the format segment of the header.
    const auto all = std::find_if(rec.begin(), rec.end(), [](const editors::Shape& s) {
        // The right edge inside the tab panel and a top below 58 tell the row from another text
        // that reads "All".
        return s.kind == editors::Shape::Kind::Text && s.text == "All" && s.rect.max.x < k_tab_panel_width &&
               s.rect.min.y > 58.0f;
    });
    ASSERT_NE(all, rec.end());
    r.h.click(all->rect.center());
    // Lets a few frames run so that the click has been handled before the state is read.
    for (int i = 0; i < 4; ++i)
        r.record();
    EXPECT_TRUE(r.state().search.empty());
    EXPECT_FALSE(r.state().tab.has_value());
}

TEST(PickerScanStrip, TheBarFollowsTheCountsTheDetailIsATooltipAndTheStripGoesWithTheScan) {
    PickerRig r;
    const editors::Palette palette = editors::dark_palette();
    // Finds the filled part of the bar by the accent colour and a height of 6. The pointer leads
    // into the recording passed in, so that recording has to be kept in a variable while the
    // result is used.
    const auto bar = [&](const PaintRecording& rec) -> const editors::Shape* {
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Rect && s.fill == palette.accent && s.rect.height() == 6.0f)
                return &s;
        return nullptr;
    };
    // Below, at and past the total of 12. The widths are 160 * 3 / 12 = 40, then 160, and for 20
    // still 160, because the share is capped at 1.
    for (const std::uint64_t done : { 3u, 12u, 20u }) {
        // The text stays "3 of 12" in all three rounds while the count changes: the strip paints
        // the text it is given and takes only the bar from the numbers.
        r.state().scan = ScanStatus{ ScanStatus::Kind::Counted, done, 12, "Scanning plugins: 3 of 12", "acme.clap" };
        const PaintRecording rec = r.record();
        const editors::Shape* filled = bar(rec);
        ASSERT_NE(filled, nullptr) << done;
        EXPECT_FLOAT_EQ(filled->rect.width(), 160.0f * std::min(1.0f, static_cast<float>(done) / 12.0f)) << done;
        EXPECT_TRUE(painted(rec, "Scanning plugins: 3 of 12"));
        // The strip has to ask for its next frame itself, within 250 ms, so that progress shows
        // without the user touching anything.
        ASSERT_TRUE(r.requests.repaint_after.has_value());
        EXPECT_LE(*r.requests.repaint_after, std::chrono::milliseconds(250));
    }
    // A running scan without a total: there is nothing to divide by, so only the text is shown.
    r.state().scan = ScanStatus{ ScanStatus::Kind::Running, 0, 0, "Looking for plugins\xE2\x80\xA6", "acme.clap" };
    PaintRecording rec = r.record();
    EXPECT_EQ(bar(rec), nullptr) << "no bar before the total is known";
    const editors::Shape* text = painted_text(rec, "Looking for plugins\xE2\x80\xA6");
    ASSERT_NE(text, nullptr);
    // text points into rec, so its place is read before rec is assigned again below.
    r.h.move_to(text->rect.center());
    for (int i = 0; i < 3; ++i)
        r.record();
    // The tooltip is looked for in what the frame really drew, not in the recording the other
    // checks use.
    EXPECT_FALSE(test::drawn_text(r.h.frame(r.body()), "acme.clap").empty()) << "the detail as the tooltip";

    // A default status means that no scan is running; the strip's text and the note about new
    // plug-ins must both be gone.
    r.state().scan = ScanStatus{};
    rec = r.record();
    EXPECT_FALSE(painted(rec, "Looking for plugins\xE2\x80\xA6"));
    EXPECT_FALSE(painted(rec, "New plugins show here once the scan is done; the ones already known can be used now."));
}

// The plug-ins the program's packages bring, scanned one file at a time:
// the test lets the scan examine the next file only after it has drawn the
// strip for the one being examined.
TEST(PickerScanStrip, FollowsARealScanOfThePackagedPlugins) {
    // Only the bundles found on this machine are used, so the test runs with one to three files
    // and is skipped with none.
    std::vector<fs::path> bundles;
    for (const char* file : { "/usr/lib/lv2/fil4.lv2", "/usr/lib/lv2/darc.lv2", "/usr/lib/lv2/balance.lv2" })
        if (fs::exists(file))
            bundles.emplace_back(file);
    if (bundles.empty())
        GTEST_SKIP() << "no packaged plug-ins";
    PickerRig r;
    plugins::ScanProgress progress;
    plugins::ScanOptions options;
    options.database = r.dir.path / "plugins.db";
    // Guards entered and allowed, which the scan thread and the test both use. entered counts the
    // files the scan has reached, allowed how many of them it may go on with.
    std::mutex lock;
    std::condition_variable changed;
    std::size_t entered = 0;
    std::size_t allowed = 0;
    // The thread works on locals of this test by reference, so it has to be joined before any of
    // them is destroyed.
    std::thread scan([&] {
        plugins::run_plugin_scan(
            options, progress,
            [&](plugins::Format format) {
                // Files are handed out for LV2 only; the other formats get an empty list, so the
                // scan's total equals bundles.size().
                return format == plugins::Format::Lv2 ? bundles : std::vector<fs::path>{};
            },
            [&](plugins::Format format, const fs::path& path) {
                std::unique_lock held(lock);
                ++entered;
                changed.notify_all();
                // At the first file entered is 1 and allowed is 0, so the scan stops here until
                // the test has drawn and raises allowed to 1. The same happens at each later file.
                changed.wait(held, [&] { return allowed >= entered; });
                // The lock is released before the file is examined, so the test can take it in the
                // meantime.
                held.unlock();
                return plugins::scan_plugin_file(format, path);
            });
    });
    // A failed assertion lets the rest of the scan run and waits for it.
    struct Finish {
        // Runs from the destructor too, and so also when an ASSERT leaves the test early. The
        // object is declared after the thread and is therefore destroyed first; a std::thread
        // destroyed while still joinable would end the program.
        std::function<void()> run;
        ~Finish() { run(); }
    } finish{ [&] {
        {
            const std::lock_guard held(lock);
            // Enough for every file at once, so the scan no longer stops at any of them.
            allowed = bundles.size();
        }
        changed.notify_all();
        // The test calls this once itself and the destructor calls it again; after the first join
        // the thread is no longer joinable and the second call does nothing here.
        if (scan.joinable())
            scan.join();
    } };
    const editors::Palette palette = editors::dark_palette();
    bool hovered = false;
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        {
            std::unique_lock held(lock);
            // From here until allowed is raised the scan stands still at file i, so the status
            // read and the strip drawn belong to the same moment.
            changed.wait(held, [&] { return entered == i + 1; });
        }
        r.state().scan = plugin_scan_status(&progress);
        EXPECT_EQ(r.state().scan.kind, ScanStatus::Kind::Counted);
        const std::string file = bundles[i].filename().string();
        EXPECT_EQ(r.state().scan.detail, file);
        PaintRecording rec = r.record();
        const editors::Shape* text = painted_text(rec, r.state().scan.text);
        ASSERT_NE(text, nullptr) << r.state().scan.text;
        // Moving the pointer once is enough: it stays where it is, and the later rounds find the
        // tooltip under it again.
        if (!hovered) {
            r.h.move_to(text->rect.center());
            r.record();
            hovered = true;
        }
        // While file i is being examined, i files are done. With three bundles the widths are 0,
        // about 53.3 and about 106.7.
        const float filled = 160.0f * static_cast<float>(i) / static_cast<float>(bundles.size());
        const auto bar = std::find_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Rect && s.fill == palette.accent && s.rect.height() == 6.0f;
        });
        // In the first round nothing is done and the expected width is 0, so no bar is demanded.
        if (i > 0) {
            ASSERT_NE(bar, rec.end());
            EXPECT_FLOAT_EQ(bar->rect.width(), filled) << file;
        }
        EXPECT_FALSE(test::drawn_text(r.h.frame(r.body()), file).empty()) << "the file as the tooltip";
        ASSERT_TRUE(r.requests.repaint_after.has_value());
        EXPECT_LE(*r.requests.repaint_after, std::chrono::milliseconds(250));
        {
            const std::lock_guard held(lock);
            // Lets exactly one more file through; the next round waits until the scan has reached
            // the one after it.
            ++allowed;
        }
        changed.notify_all();
    }
    // Joins the scan before its status is taken away, so the last frame is drawn with the thread
    // gone.
    finish.run();
    r.state().scan = plugin_scan_status(nullptr);
    const PaintRecording rec = r.record();
    EXPECT_FALSE(painted(rec, "New plugins show here once the scan is done; the ones already known can be used now."));
}

// ---- footer --------------------------------------------------------------------------

TEST(PickerFooter, DetailsShowThePresetCountOnlyForEffectsWithPresets) {
    PickerRig r;
    editors::Preset one;
    one.name = "Wide";
    one.params = { { "mix", 0.5f } };
    // Saved under the item's key in the folder that the rig's places name, before the first frame
    // with this selection counts the presets.
    ASSERT_TRUE(editors::save_preset(r.dir.path / "presets", "clap:acme.verb", one).ok());

    r.state().selected = "clap:acme.verb";
    PaintRecording rec = r.record();
    EXPECT_TRUE(painted(rec, "Acme Verb"));
    EXPECT_TRUE(painted(rec, "Space \xC2\xB7 Acme \xC2\xB7 1 preset")) << ::testing::PrintToString(painted_texts(rec));

    // Counted once per selection: a preset saved meanwhile shows only after
    // another item was selected in between.
    editors::Preset two;
    two.name = "Dark";
    two.params = { { "mix", 0.25f } };
    ASSERT_TRUE(editors::save_preset(r.dir.path / "presets", "clap:acme.verb", two).ok());
    // Two presets are on disk by now, but the selection has not changed and the first count is
    // shown again.
    EXPECT_TRUE(painted(r.record(), "Space \xC2\xB7 Acme \xC2\xB7 1 preset"));
    r.state().selected = "chain:Vox";
    rec = r.record();
    EXPECT_TRUE(painted(rec, "Chains")) << "a chain: its family and no count";
    // The cache has room for one key. Selecting the chain overwrites the plug-in's entry, which is
    // why the plug-in is counted anew when it is selected again.
    EXPECT_EQ(r.state().preset_count_cache, (std::optional<std::pair<std::string, std::size_t>>{ { "chain:Vox", 0 } }));
    r.state().selected = "clap:acme.verb";
    EXPECT_TRUE(painted(r.record(), "Space \xC2\xB7 Acme \xC2\xB7 2 presets"));

    EffectItem chain = item("chain:Vox", "Vox", "Chains", "");
    // Empty parts are left out together with their dots: a chain has no vendor, and a count of 0
    // is not shown.
    EXPECT_EQ(footer_details(chain, 0), "Chains");
    EXPECT_EQ(footer_details(item("eq", "EQ", "EQ & Filter"), 3), "EQ & Filter \xC2\xB7 Orvella \xC2\xB7 3 presets");
}

TEST(PickerFooter, HintsShowWholeOrNotAtAllAndAddWaitsForASelection) {
    PickerRig r;
    PaintRecording rec = r.record();
    for (const char* text : { "browse", "search", "favorite", "close", "Esc", "/" })
        EXPECT_TRUE(painted(rec, text)) << text;
    EXPECT_TRUE(painted(rec, "Choose an effect, then Add, or double-click it"));

    const editors::Shape* add = painted_text(rec, "Add");
    ASSERT_NE(add, nullptr);
    // 255 * 0.45 = 114.75, rounded to an alpha of 115.
    EXPECT_EQ(add->fill.a, static_cast<std::uint8_t>(std::lround(255 * 0.45f))) << "drawn at 45 %";
    r.h.click(add->rect.center());
    for (int i = 0; i < 4; ++i)
        r.record();
    // A pick or a close would have cleared the target, so its presence shows that the click did
    // neither.
    EXPECT_TRUE(r.state().target.has_value()) << "inert without a selection";
    EXPECT_FALSE(r.state().picked.has_value());

    // The smallest size the window may take. The hints do not fit there, and none of them may
    // appear cut off.
    PickerRig narrow({ 640, 400 });
    rec = narrow.record();
    for (const char* text : { "browse", "search", "favorite", "close", "Esc" })
        EXPECT_FALSE(painted(rec, text)) << text;
}

// ---- picks and closes ----------------------------------------------------------------

TEST(PickerPick, MovesTheKeyToTheFrontOfRecentAndDropsTheThirteenth) {
    TempDir dir;
    // The folder "orvella" does not exist yet, so storing the list has to create it; the file is
    // read back at the end.
    FavoritesCell favorites(dir.path / "orvella" / "favorites.json");
    EffectPickerState state;
    for (int i = 0; i < 13; ++i)
        state.items.push_back(item("fx" + std::to_string(i), "Effect " + std::to_string(i), "Utility"));
    // The target is set in every round because each pick clears it. Thirteen picks go through a
    // list of twelve, so fx0, the first one, falls out.
    for (int i = 0; i < 13; ++i) {
        state.target = PickerTarget{ ChainOwner::master(), false };
        finish_picker_frame(state, "fx" + std::to_string(i), true, favorites);
    }
    ASSERT_EQ(favorites.load().recent.size(), 12u);
    EXPECT_EQ(favorites.load().recent.front(), "fx12");
    EXPECT_EQ(favorites.load().recent.back(), "fx1") << "the oldest went";

    // fx5 is already in the list, so this pick has to move it to the front and not add it a second
    // time.
    state.target = PickerTarget{ ChainOwner::track(2), true };
    finish_picker_frame(state, "fx5", true, favorites);
    const std::vector<std::string>& recent = favorites.load().recent;
    EXPECT_EQ(recent.front(), "fx5");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "fx5"), 1);
    // The result carries the target as it was before the pick cleared it, flag included, and the
    // name belonging to the key.
    EXPECT_EQ(state.picked, (PickedEffect{ PickerTarget{ ChainOwner::track(2), true }, "fx5", "Effect 5" }));
    EXPECT_FALSE(state.target);
    EXPECT_TRUE(state.hide_requested);
    EXPECT_EQ(parse_favorites(read_text(dir.path / "orvella" / "favorites.json")).recent, recent)
        << "the file holds the list";
}

TEST(PickerPick, ACloseOrAnUnknownKeyClearsTheResultAndTheTarget) {
    TempDir dir;
    FavoritesCell favorites(dir.path / "favorites.json");
    struct Case {
        std::optional<std::string> pick;
        bool open;
        bool closes;
    };
    // First a window closed without a pick, then a key that belongs to no item, which counts as a
    // close although the window is open, and last a frame in which nothing happens.
    for (const Case& c : { Case{ std::nullopt, false, true }, Case{ "nothing", true, true },
                           Case{ std::nullopt, true, false } }) {
        EffectPickerState state;
        state.items = fixture_items();
        state.target = PickerTarget{ ChainOwner::master(), false };
        // Stands for the result of an earlier pick that nobody has taken yet.
        state.picked = PickedEffect{ PickerTarget{ ChainOwner::track(1), false }, "eq", "EQ" };
        finish_picker_frame(state, c.pick, c.open, favorites);
        EXPECT_EQ(state.target.has_value(), !c.closes);
        EXPECT_EQ(state.picked.has_value(), !c.closes) << "a result the panel has not taken goes with the close";
        EXPECT_EQ(state.hide_requested, c.closes);
    }
    // None of the three cases is a valid pick, so nothing may have entered the recent list.
    EXPECT_TRUE(favorites.load().recent.empty());
}

TEST(PickerWindow, DrawsNothingWhileTheStateIsHeldOrNoTargetIsSet) {
    PickerRig r;
    {
        // While this borrow lives the frame cannot get the state and has to do without drawing.
        // The block ends the borrow before the next check.
        auto held = r.cell.try_borrow();
        EXPECT_FALSE(painted(r.record(), "Add an effect"));
    }
    EXPECT_TRUE(painted(r.record(), "Add an effect"));
    r.state().target.reset();
    // Not even the frame or the background is painted without a target.
    EXPECT_TRUE(r.record().empty());
    r.state().target = PickerTarget{ ChainOwner::master(), false };
    r.close_request = true;
    r.record();
    EXPECT_FALSE(r.state().target) << "the window system's close";
}

TEST(PickerWindow, WithoutAWindowLayerTheBodyDrawsInsideTheHost) {
    PickerRig r;
    // show_effect_picker takes a shared cell, so the rig's own cell stays out of this test and
    // only its harness and places are used.
    const auto shared = std::make_shared<PickerCell>();
    shared->try_borrow()->target = PickerTarget{ ChainOwner::master(), false };
    shared->try_borrow()->items = fixture_items();
    const PaintRecording rec = r.h.record([&](editors::Ui& ui) { show_effect_picker(ui, shared, r.places); });
    EXPECT_TRUE(painted(rec, "Add an effect"));
    EXPECT_TRUE(painted(rec, "Compressor"));
    const editors::SecondaryWindowDescription description = effect_picker_window_description();
    EXPECT_EQ(description.title, "Add an effect \xE2\x80\x94 Orvella");
    EXPECT_EQ(description.inner_size, (Vec2{ 1000, 680 }));
    EXPECT_EQ(description.min_inner_size, (Vec2{ 640, 400 }));
}

} // namespace
} // namespace orvella::ui
