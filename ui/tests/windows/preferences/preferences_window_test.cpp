// The preferences window's own pieces: the pages and their list, the
// setting search over the index, going to a page, the rows and separator
// of the sections and the interface scale's pending value.
#include "windows/preferences/preferences_navigation.hpp"
#include "windows/preferences/preferences_pages.hpp"
#include "windows/preferences/preferences_rows.hpp"
#include "windows/preferences/preferences_window.hpp"
#include "windows/preferences/recording_general_rows.hpp"
#include "windows/preferences/shortcuts_page.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/actions/action.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {
namespace {

using editors::InterfaceLanguage;
using editors::Rgba;
using editors::testing::Harness;
using P = PreferencesPage;

// The language is global, so the destructor puts English back even when an ASSERT leaves the test
// early. It must be a named local: a temporary would end at once and the test would run in
// English.
struct French {
    French() { editors::set_language(InterfaceLanguage::French); }
    ~French() { editors::set_language(InterfaceLanguage::English); }
};

struct PageCase {
    P page;
    unsigned value;
    std::string_view title;
    std::string_view description;
};

// The numeric values are pinned apart from the order of the list. The two differ: MIDI has value 4
// and Recording 3, yet the list shows MIDI first.
TEST(PreferencesPages, ValuesTitlesDescriptionsAndTheListOrder) {
    const PageCase cases[] = {
        { P::Appearance, 0, "Appearance", "Language, theme and the size of the interface." },
        { P::General, 1, "General", "How playback stops, windows and new versions." },
        { P::Audio, 2, "Audio", "The audio interface, its sample rate and its buffer." },
        { P::Recording, 3, "Recording", "What is heard while recording, and where the takes land." },
        { P::Midi, 4, "MIDI", "Keyboards and controllers that play and control Orvella." },
        { P::KeyboardShortcuts, 5, "Keyboard shortcuts", "Every command and its keys. Change records a new key." },
        { P::Plugins, 6, "Plugins", "Third-party plugins: where they are found and how they run." },
    };
    for (const PageCase& c : cases) {
        EXPECT_EQ(static_cast<unsigned>(c.page), c.value);
        EXPECT_EQ(page_title(c.page), c.title);
        EXPECT_EQ(page_description(c.page), c.description);
    }
    std::vector<unsigned> order;
    for (const P page : k_page_list_order)
        order.push_back(static_cast<unsigned>(page));
    EXPECT_EQ(order, (std::vector<unsigned>{ 0, 1, 2, 4, 3, 5, 6 }));
}

std::vector<P> pages_of(const std::vector<PageHits>& hits) {
    std::vector<P> pages;
    for (const PageHits& h : hits)
        pages.push_back(h.page);
    return pages;
}

// The pointer leads into `hits` and is good only while that vector lives; null means the page is
// not listed.
const PageHits* hits_of(const std::vector<PageHits>& hits, P page) {
    const auto at = std::find_if(hits.begin(), hits.end(), [&](const PageHits& h) { return h.page == page; });
    return at == hits.end() ? nullptr : &*at;
}

// Builds the expected line from the live count, so the tests need no edit when a command joins or
// leaves the table.
std::string commands_line(std::string_view query) {
    return std::to_string(matching_command_count(query)) + " commands";
}

TEST(SettingSearch, QueriesListThePagesWithTheirHits) {
    const PreferencesEnvironment plain{ .wayland = false, .sandboxed = false };
    // Blank: every page in list order, nothing under them.
    for (const char* blank : { "", "   ", "\t " }) {
        const auto hits = setting_search(blank, plain);
        EXPECT_EQ(pages_of(hits), std::vector<P>(k_page_list_order.begin(), k_page_list_order.end())) << blank;
        for (const PageHits& h : hits)
            EXPECT_TRUE(h.lines.empty());
    }

    // The spaces around the word and its capital letter make no difference to what is found.
    const auto theme = setting_search("  Theme ", plain);
    ASSERT_TRUE(hits_of(theme, P::Appearance));
    EXPECT_EQ(hits_of(theme, P::Appearance)->lines, (std::vector<std::string>{ "Theme", "Custom theme" }));
    // The shortcuts page is left out of this loop, because whether it is listed depends on the
    // commands' names and not on the settings.
    for (const P other : { P::General, P::Audio, P::Midi, P::Recording, P::Plugins })
        EXPECT_FALSE(hits_of(theme, other)) << static_cast<int>(other);

    // "MIDI": the page by its title and its "MIDI learn", the shortcuts by
    // the commands that match.
    const auto midi = setting_search("MIDI", plain);
    ASSERT_TRUE(hits_of(midi, P::Midi));
    EXPECT_EQ(hits_of(midi, P::Midi)->lines, std::vector<std::string>{ "MIDI learn" });
    // Without this check a page listed with "0 commands" would satisfy the comparison below.
    ASSERT_GT(matching_command_count("midi"), 0u);
    ASSERT_TRUE(hits_of(midi, P::KeyboardShortcuts));
    EXPECT_EQ(hits_of(midi, P::KeyboardShortcuts)->lines, std::vector<std::string>{ commands_line("midi") });

    // A query only commands answer: the shortcuts page alone, its count alone.
    const auto undo = setting_search("undo", plain);
    EXPECT_EQ(pages_of(undo), std::vector<P>{ P::KeyboardShortcuts });
    EXPECT_EQ(undo.front().lines, std::vector<std::string>{ commands_line("undo") });

    // A page title alone lists its page without lines.
    const auto plugins = setting_search("plugins", plain);
    ASSERT_TRUE(hits_of(plugins, P::Plugins));

    // A query that matches nothing gives an empty list, unlike a blank one, which gives all pages.
    EXPECT_TRUE(setting_search("qqxqzz", plain).empty());
}

TEST(SettingSearch, ScreensAreFoundWhereThePageShowsThemNewVersionsEverywhere) {
    struct Case {
        const char* query;
        PreferencesEnvironment environment;
        const char* general_line; // none: the General page is not listed
    };
    // Each pair holds the query still and changes one flag: `sandboxed` makes no difference to
    // "versions", while `wayland` decides whether "several screens" is found.
    const Case cases[] = {
        { "versions", { .wayland = false, .sandboxed = false }, "New versions" },
        // Found where a Flatpak or Snap installation hides the Updates
        // section too.
        { "versions", { .wayland = false, .sandboxed = true }, "New versions" },
        { "several screens", { .wayland = true, .sandboxed = false }, "Several screens" },
        { "several screens", { .wayland = false, .sandboxed = false }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.environment.sandboxed ? ", sandboxed" : ""));
        const auto hits = setting_search(c.query, c.environment);
        const auto* general = hits_of(hits, P::General);
        if (c.general_line == nullptr) {
            EXPECT_EQ(general, nullptr);
            // A page that is not listed has no lines to compare, and going on would follow a null
            // pointer.
            continue;
        }
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->lines, std::vector<std::string>{ c.general_line });
    }
}

TEST(SettingSearch, InFrenchEnglishNamesMatchButTitlesOnlyInFrench) {
    const French french;
    const PreferencesEnvironment plain{};
    const auto theme = setting_search("theme", plain);
    ASSERT_TRUE(hits_of(theme, P::Appearance));
    EXPECT_EQ(hits_of(theme, P::Appearance)->lines.front(), "Thème") << "found in English, shown in French";
    // The list searched is a temporary that ends with this statement, so the pointer is only
    // tested for null and never kept.
    EXPECT_FALSE(hits_of(setting_search("appearance", plain), P::Appearance));
    EXPECT_TRUE(hits_of(setting_search("apparence", plain), P::Appearance));
}

TEST(SettingSearch, CommandsMatchTheirMenuAndLabelTranslatedOrInEnglish) {
    // The menu and the label are matched together, so "edit undo" spans both. "eun" is no run of
    // letters in "edit undo", but its letters come in that order, and that is enough.
    EXPECT_TRUE(command_matches(Action::Undo, "edit undo"));
    EXPECT_TRUE(command_matches(Action::Undo, "eun"));
    EXPECT_FALSE(command_matches(Action::Undo, "redo"));
    const French french;
    EXPECT_TRUE(command_matches(Action::Undo, "undo")) << "the English text still matches";
}

TEST(PreferencesNavigation, GoingToAPage) {
    PreferencesWindowState state;
    // A running capture and a page already open: going to the same page must be a no-op, or the
    // user's pending key recording would be lost.
    state.capturing = Action::Export;
    state.page = P::KeyboardShortcuts;
    go_to_page(state, P::KeyboardShortcuts);
    EXPECT_EQ(state.capturing, std::optional(Action::Export)) << "the current page keeps a running capture";
    EXPECT_TRUE(state.command_query.empty()) << "no search, nothing handed on";

    // Now the page really changes. That ends the capture and hands the search text to the
    // shortcuts page, with its outer spaces gone and its capitals kept.
    state.setting_query = "  Undo Last ";
    state.page = P::Appearance;
    go_to_page(state, P::KeyboardShortcuts);
    EXPECT_EQ(state.page, P::KeyboardShortcuts);
    EXPECT_EQ(state.command_query, "Undo Last") << "trimmed, not lower-cased";
    EXPECT_FALSE(state.capturing);

    // `setting_query` still holds its text, so an empty `command_query` after the next step shows
    // that the MIDI page was handed nothing.
    state.command_query.clear();
    go_to_page(state, P::Midi);
    EXPECT_EQ(state.page, P::Midi);
    EXPECT_TRUE(state.command_query.empty()) << "only the shortcuts page takes the search";
}

// ---- rows ---------------------------------------------------------------------

Harness themed(bool dark) {
    editors::set_theme(editors::dark_palette()); // ignored in the light mode
    Harness h({ 800, 600 });
    // The two modes part only here; the theme set above is the dark one in both.
    h.ui().set_visuals(editors::apply_visuals(dark ? editors::dark_palette() : editors::light_palette()));
    return h;
}

TEST(PreferenceRows, TheSeparatorFollowsThePalette) {
    EXPECT_EQ(separator_colour(editors::dark_palette()), Rgba::rgb(20, 21, 25));
    EXPECT_EQ(separator_colour(editors::light_palette()), Rgba::rgb(164, 169, 176));

    // Pixels need a working renderer. Without one the rest is skipped, after the two palette
    // checks above have already counted.
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark);
        Harness h = themed(dark);
        float line_y = 0.0f;
        const auto body = [&](editors::Ui& ui) {
            ImGui::SetCursorScreenPos({ 10, 10 });
            // With item spacing at zero nothing but the separator's own margin lies between the
            // cursor and the line, which makes its height predictable.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 0.0f, 0.0f });
            section_separator(ui);
            ImGui::PopStyleVar();
            // The cursor starts at 10 and the line lies 4 points below, so it fills pixel row 14,
            // and rows 13 and 15 are the ground compared further down.
            line_y = 10.0f + 4.0f;
        };
        renderer.render(h, body);
        const Rgba want = dark ? Rgba::rgb(20, 21, 25) : Rgba::rgb(164, 169, 176);
        const Rgba got = renderer.pixel(100, static_cast<int>(line_y));
        // One step per channel is tolerated, so that rounding in the rendering does not fail the
        // test.
        EXPECT_NEAR(got.r, want.r, 1);
        EXPECT_NEAR(got.g, want.g, 1);
        EXPECT_NEAR(got.b, want.b, 1);
        EXPECT_EQ(renderer.pixel(100, static_cast<int>(line_y) + 1), renderer.pixel(100, static_cast<int>(line_y) - 1))
            << "one point thin, the window's ground on both sides";
        // Equal rows above and below would also come from a thick band or from no line at all;
        // this comparison rules out both.
        EXPECT_NE(renderer.pixel(100, static_cast<int>(line_y) + 1), got);
    }
}

TEST(PreferenceRows, ARowPutsItsControlRightOfA220PointLabelColumn) {
    Harness h({ 800, 600 });
    // Filled by the control's callback while the row is recorded, so it can be read only after
    // `record` returns.
    editors::Rect control{};
    const auto rec = h.record([&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        preference_row(ui, "A label", std::string_view("Some help"), Rgba::rgb(1, 2, 3), [&](editors::Ui& u) {
            control = u.allocate({ 50, 20 }, editors::Sense::Hover).rect;
        });
    });
    // The row starts at 10; a label column of 220 and a gap of 12 put the control at 242.
    EXPECT_FLOAT_EQ(control.min.x, 10.0f + 220.0f + 12.0f);
    EXPECT_FLOAT_EQ(control.min.y, 10.0f) << "tops aligned";
    const editors::Shape* help = test::painted_text(rec, "Some help");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->fill, Rgba::rgb(1, 2, 3));
    // Half a point of overlap is allowed between the two text boxes.
    EXPECT_GT(help->rect.min.y, test::painted_text(rec, "A label")->rect.max.y - 0.5f) << "under the label";
}

TEST(PreferenceRows, LanguageNamesStayAsWrittenAndTheCurrentOneChangesNothing) {
    {
        // The block ends the French guard before the choices below are tried.
        const French french;
        const auto choices = language_choices();
        EXPECT_EQ(choices[0].second, std::string(editors::tr("Automatic")));
        // Shows that "Automatic" really has a translation; if `tr` handed its argument back, the
        // line above would pass without proving anything.
        EXPECT_NE(choices[0].second, "Automatic");
        EXPECT_EQ(choices[1].second, "English");
        EXPECT_EQ(choices[2].second, "Français");
    }
    UiPrefs prefs = UiPrefs::defaults();
    prefs.language = InterfaceLanguage::French;
    // The return value tells whether the preference was written, so choosing the language already
    // in use reports no change.
    EXPECT_FALSE(choose_language(prefs, InterfaceLanguage::French));
    EXPECT_TRUE(choose_language(prefs, InterfaceLanguage::English));
    EXPECT_EQ(prefs.language, InterfaceLanguage::English);
}

/** The Interface section in a frame, with the pending scale kept as given
    (none: as the row left it). */
struct ScaleRig {
    Harness h{ { 900, 700 } };
    UiPrefs prefs = UiPrefs::defaults();
    bool changed = false;
    Harness::Body body = [this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        interface_section(ui, prefs, changed);
    };
    // A pending scale is the value on the slider followed by the stored scale it was set against.
    // It lives in the Ui's memory and not in the preferences, so it carries over from frame to
    // frame.
    void keep(PendingScale pending) { h.ui().store_memory(pending_scale_key(), pending); }
    // Follows the memory entry without a check: call it only after `keep` or after a frame of the
    // section.
    PendingScale kept() { return *h.ui().find_memory<PendingScale>(pending_scale_key()); }
    editors::PaintRecording record() { return h.record(body); }
    void click(std::string_view label) {
        const editors::PaintRecording rec = record();
        const editors::Shape* text = test::painted_text(rec, label);
        // ASSERT leaves only this method, not the test that called it, so the caller goes on after
        // a missing label.
        ASSERT_TRUE(text) << label;
        const editors::Vec2 at = text->rect.center();
        h.click(at);
        h.frames_until_idle(body);
    }
};

TEST(InterfaceScale, WaitsForApplyAndCancelGoesBack) {
    ScaleRig r;
    r.prefs.scale = 1.0f;
    // Nothing pending: "Apply" answers no click, "Cancel" is absent.
    EXPECT_FALSE(test::painted_text(r.record(), "Cancel"));
    r.click("Apply");
    EXPECT_FALSE(r.changed);
    // The section stored this entry by itself in its first frames: the shown value equals the
    // stored scale, so nothing is pending.
    EXPECT_EQ(r.kept(), (PendingScale{ 1.0f, 1.0f }));

    // Within 0.001 counts as the stored value.
    r.keep({ 1.0005f, 1.0f });
    EXPECT_FALSE(test::painted_text(r.record(), "Cancel"));

    // A pending value changes nothing until "Apply"; "Cancel" restores it.
    r.keep({ 1.5f, 1.0f });
    EXPECT_TRUE(test::painted_text(r.record(), "Cancel"));
    EXPECT_EQ(r.prefs.scale, 1.0f);
    EXPECT_FALSE(r.changed);
    r.click("Cancel");
    // "Cancel" moves the pending value back from 1.5 to the stored 1.0 and leaves the preferences
    // alone.
    EXPECT_EQ(r.kept().value, 1.0f);
    EXPECT_FALSE(r.changed);

    // "Cancel" dropped the value, so it is set again. `changed` is still false at this point,
    // which lets the check below credit "Apply" alone.
    r.keep({ 1.5f, 1.0f });
    r.click("Apply");
    EXPECT_EQ(r.prefs.scale, 1.5f);
    EXPECT_TRUE(r.changed);
    // Applying made 1.5 the stored scale, so shown and stored agree and the button has nothing to
    // undo.
    EXPECT_FALSE(test::painted_text(r.record(), "Cancel"));
}

// At 1.35 and 1.50 the slider's handle lay over the value written across
// its track: the value stands beside the track, where no handle goes.
TEST(InterfaceScale, TheValueStandsBesideTheSliderClearOfItsHandle) {
    for (const float pending : { 0.75f, 1.35f, 1.5f, 2.0f }) {
        SCOPED_TRACE(pending);
        ScaleRig r;
        r.prefs.scale = 1.0f;
        r.keep({ pending, 1.0f });
        r.h.frames_until_idle(r.body);
        // The draw data belongs to ImGui and holds only until the next frame begins, so everything
        // below reads this one frame.
        const ImDrawData* data = r.h.frame(r.body);
        char text[16];
        // The multiplication sign takes two bytes in UTF-8, so "1.35×" needs seven with its
        // terminator and fits easily.
        std::snprintf(text, sizeof text, "%.2f\u00d7", static_cast<double>(pending));
        // The rightmost: the toolkit still lays an unseen copy across the track.
        const std::vector<editors::Rect> boxes = test::drawn_text_boxes(data, text);
        ASSERT_FALSE(boxes.empty()) << text;
        const editors::Rect value = *std::max_element(
            boxes.begin(), boxes.end(),
            [](const editors::Rect& a, const editors::Rect& b) { return a.min.x < b.min.x; });
        // The track: what the row fills in the toolkit's box colour.
        const ImU32 box = ImGui::GetColorU32(ImGuiCol_FrameBg);
        // Stays negative when no vertex matches. The ASSERT below then fails, where the final
        // comparison alone would pass without a track.
        float track_right = -1.0f;
        // Looks at the corners of all shapes in the frame, but keeps those within 4 points of the
        // value's height, so that boxes of other rows do not count. The largest x is the track's
        // right edge.
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
                if (v.col == box && v.pos.y >= value.min.y - 4.0f && v.pos.y <= value.max.y + 4.0f)
                    track_right = std::max(track_right, v.pos.x);
        ASSERT_GT(track_right, 0.0f) << "the slider's track";
        EXPECT_GE(value.min.x, track_right) << text << " lies on the track, under its handle";
    }
}

TEST(InterfaceScale, APendingValueLastsUntilTheStoredScaleChanges) {
    EXPECT_EQ(shown_scale(std::nullopt, 1.25f), 1.25f);
    // The second number is the stored scale the value was set against. It still equals 1.25, so
    // 1.5 is shown; below, the stored scale is 2.0, the pair is out of date and the stored scale
    // wins.
    EXPECT_EQ(shown_scale(PendingScale{ 1.5f, 1.25f }, 1.25f), 1.5f) << "reopened: still pending";
    EXPECT_EQ(shown_scale(PendingScale{ 1.5f, 1.25f }, 2.0f), 2.0f) << "the stored scale moved on";
    // The two inputs lie 0.0009 and 0.0011 from the stored scale, just inside and just outside the
    // 0.001 tolerance, and leave the exact limit alone because floats cannot hold it precisely.
    EXPECT_FALSE(scale_is_pending(1.0009f, 1.0f));
    EXPECT_TRUE(scale_is_pending(1.0011f, 1.0f));
}

TEST(InterfaceRows, SwitchesWriteTheirFieldsAndMarkTheChange) {
    struct Case {
        const char* click;
        // A pointer to member lets one loop check a different preference in each case.
        bool UiPrefs::*field;
        bool after;
    };
    const Case cases[] = {
        { "At the left", &UiPrefs::master_left, true },
        { "At the bottom", &UiPrefs::transport_bottom, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        // A new rig for each case: `changed` is never cleared by the rig, so a shared one would
        // carry the first click's mark into the second case.
        ScaleRig r;
        r.click(c.click);
        EXPECT_EQ(r.prefs.*c.field, c.after);
        EXPECT_TRUE(r.changed);
    }
    // Choosing the current option again marks nothing.
    ScaleRig r;
    r.click("At the right");
    EXPECT_FALSE(r.prefs.master_left);
    EXPECT_FALSE(r.changed);
}

// ---- the shortcuts page and the recording rows ----------------------------------

TEST(ShortcutsPage, GroupsFollowTheTableNotTheAlphabet) {
    // Blank: every command once, each menu where its first command stands.
    for (const char* blank : { "", "  \t" }) {
        const auto groups = shortcut_groups(blank);
        std::vector<Action> listed;
        std::vector<std::string_view> menus;
        for (const ShortcutGroup& g : groups) {
            // Checked before the menu is added, so a menu split into two groups is caught at its
            // second group.
            EXPECT_EQ(std::count(menus.begin(), menus.end(), g.menu), 0) << g.menu << ": one group per menu";
            menus.push_back(g.menu);
            for (const Action a : g.commands)
                EXPECT_EQ(action_menu_name(a), g.menu);
            listed.insert(listed.end(), g.commands.begin(), g.commands.end());
        }
        EXPECT_EQ(listed.size(), k_action_count);
        // Rebuilds the expected order independently, by walking the command table and noting each
        // menu at its first appearance.
        std::vector<std::string_view> first_seen;
        for (const Action a : all_actions())
            if (std::find(first_seen.begin(), first_seen.end(), action_menu_name(a)) == first_seen.end())
                first_seen.push_back(action_menu_name(a));
        EXPECT_EQ(menus, first_seen);
        // If the table happened to be in alphabetical order, the comparison above could not tell
        // the two orders apart.
        EXPECT_FALSE(std::is_sorted(menus.begin(), menus.end())) << "the table's order is not the alphabet's";
        EXPECT_EQ(menus.front(), "File");
    }
    // A search keeps the table's order inside each group and lists only matches.
    const auto undo = shortcut_groups("  undo ");
    // An empty result would let the loop below pass without checking a single command.
    ASSERT_FALSE(undo.empty());
    for (const ShortcutGroup& g : undo) {
        // Actions compare by their enumerator values, which stand for the table's order here.
        EXPECT_TRUE(std::is_sorted(g.commands.begin(), g.commands.end()));
        for (const Action a : g.commands)
            EXPECT_TRUE(command_matches(a, "undo"));
    }
    EXPECT_TRUE(shortcut_groups("qqxqzz").empty());
}

TEST(ShortcutsPage, PresetsKeepTheirOwnNamesAndTheCurrentOneChangesNothing) {
    // The whole test runs in French, so the preset names below are shown to escape translation.
    const French french;
    std::vector<std::string_view> names;
    for (const auto& [preset, name] : k_keymap_presets)
        names.push_back(keymap_preset_name(preset));
    EXPECT_EQ(names, (std::vector<std::string_view>{ "Orvella", "Pro Tools", "Logic Pro", "Reaper" }));

    PreferencesWindowState state;
    Keymap keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    // One binding fewer makes the keymap differ from its preset while it still counts as Orvella.
    // Choosing Orvella again must therefore change nothing, where a comparison of bindings would
    // reset the user's own keys.
    keymap.bindings.pop_back();
    const Keymap custom = keymap;
    EXPECT_FALSE(choose_keymap_preset(state, keymap, KeymapPreset::Orvella));
    EXPECT_EQ(keymap, custom) << "the custom bindings stay";
    EXPECT_FALSE(state.status_message);
    state.capturing = Action::Undo;
    // Another preset replaces all the bindings, the customised ones included, and leaves a notice
    // in the state.
    EXPECT_TRUE(choose_keymap_preset(state, keymap, KeymapPreset::Logic));
    EXPECT_EQ(keymap, Keymap::preset_bindings(KeymapPreset::Logic));
    EXPECT_EQ(state.status_message, keymap_reset_notice(KeymapPreset::Logic));
    EXPECT_NE(state.status_message->find("Logic Pro"), std::string::npos) << "the name as shown, untranslated";
    EXPECT_EQ(state.capturing, std::optional(Action::Undo)) << "a preset choice leaves the capture running";
}

TEST(ShortcutsPage, KeyCapBordersOfTheBuiltInPalettes) {
    // Fixed numbers and not a repeated formula, so that a palette change which shifts a border
    // shows up here.
    EXPECT_EQ(key_cap_border(editors::dark_palette()), Rgba::rgb(45, 47, 50));
    EXPECT_EQ(key_cap_border(editors::light_palette()), Rgba::rgb(95, 100, 108));
}

TEST(RecordingRows, TheLatencyOffsetIsWholeSamplesWithinItsLimits) {
    // Fractions are cut towards zero: -12.75 gives -12, where rounding down would give -13. Values
    // beyond 48000 either way stop at the limit. That has to happen before the conversion, since
    // turning 1e300 or infinity into an integer is undefined in C++. NaN compares false with every
    // limit and ends as 0.
    const std::pair<double, std::int64_t> cases[] = {
        { 60000.0, 48000 }, { -100000.0, -48000 }, { 12.75, 12 },  { -12.75, -12 },
        { 48000.0, 48000 }, { 0.0, 0 },            { 1e300, 48000 }, { -1e300, -48000 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { std::numeric_limits<double>::infinity(), 48000 },
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(record_offset_of(typed), stored) << typed;
}

TEST(GeneralRows, AnUndecidedUpdateChoiceShowsUntickedAndBecomesYesThenNo) {
    Harness h({ 800, 400 });
    UiPrefs prefs = UiPrefs::defaults();
    // An empty optional is a third state beside yes and no: the user has not chosen yet.
    prefs.check_updates.reset();
    bool changed = false;
    const Harness::Body body = [&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        updates_section(ui, prefs, changed);
    };
    // One click per entry on the same preferences: undecided becomes true, then true becomes
    // false. The choice does not return to undecided.
    const std::optional<bool> after[] = { true, false };
    for (const std::optional<bool> want : after) {
        // Draws the section first, so that the draw data read below exists and shows the state
        // left by the previous click.
        h.frames_until_idle(body);
        const auto places = test::drawn_text(ImGui::GetDrawData(), "Check once a day");
        ASSERT_FALSE(places.empty());
        // Cleared for each click, so that the second one has to set the mark itself.
        changed = false;
        h.click({ places[0].x + 3.0f, places[0].y + 5.0f });
        h.frames_until_idle(body);
        // The first click ticks the box: it was shown unticked.
        EXPECT_EQ(prefs.check_updates, want);
        EXPECT_TRUE(changed);
    }
}

TEST(PreferencesFooter, TheVersionLineAndItsPromise) {
    // The two escapes are the UTF-8 bytes of the middle dot. The space after them matters: a hex
    // escape swallows any hex digit that follows it directly. The version is spelled out, so this
    // line changes with it.
    EXPECT_EQ(preferences_footer_text(), "Orvella 0.2.0  \xC2\xB7  Changes apply at once and are kept.");
}

} // namespace
} // namespace orvella::ui
