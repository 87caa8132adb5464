// The What's new window through the real App in a window on a private X
// server: the once-per-run opening after an update and what it stores, the
// Help menu's command, the two ways to close it and its card's settings.
#include "support/menu_popups.hpp"
#include "support/window_rig.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <imgui.h>
#include <imgui_internal.h>

namespace orvella::ui::test {
namespace {

/** A run whose preferences remember `seen` as the version last seen. */
struct NotesRig {
    // Declared before the window, so it is destroyed after the app has gone.
    editors::testing::EnglishAfter restore{};
    std::optional<WindowRig> t{};

    // An empty seen means the preferences remember no version. The version goes in before the app
    // starts, while the first run can be marked just afterwards, on the finished app.
    explicit NotesRig(std::optional<std::string> seen, bool first_run = false) {
        t.emplace(editors::Vec2{ 1000, 700 }, [seen](AppRig& r) {
            r.adjust = [seen](AppStart& start) { start.prefs.seen_version = seen; };
        });
        // Without a ready window the app is not touched here, so the test can still skip itself
        // with the window's error.
        if (first_run && w().ready())
            w().app->set_first_run();
    }
    WindowRig& w() { return *t; }
    App& app() { return *w().app; }
    bool open() { return app().windows().whats_new_open; }
    /** How many times the preferences were stored with `version` as seen. */
    std::size_t stores_of(std::string_view version) {
        // A stored copy counts whatever the save was for. A result of 1 therefore also says that
        // no other save followed once the version was set.
        return static_cast<std::size_t>(std::count_if(w().r.saved_ui.begin(), w().r.saved_ui.end(),
                                                      [&](const UiPrefs& p) { return p.seen_version == version; }));
    }
    // In ImGui the part from ### on makes the window's identity, so the card is found whatever
    // title it shows. The result is null while the card is not shown.
    ImGuiWindow* card() { return w().shown("###dialog/whats-new"); }
};

TEST(AppWhatsNew, AfterAnUpdateTheNotesSinceTheVersionSeenShowOnceAndItIsStoredAsSeen) {
    struct Case {
        const char* name;
        std::optional<std::string> seen;
        bool first_run;
        bool shows;
        // Compared just for the cases that show the window.
        WhatsNewRange range;
        std::vector<const char*> painted, not_painted;
    };
    // The running version is 0.2.0. From 0.1.0 the notes after that version are shown, so its own
    // section is left out. A remembered 9.0 lies above the running version and shows nothing, and
    // neither does a first run, yet both still store 0.2.0 as seen.
    const Case cases[] = {
        { "first run with the setup open", std::nullopt, true, false, {}, {}, { "Version 0.2.0" } },
        { "no version seen, no setup", std::nullopt, false, true, { WhatsNewRange::Kind::CurrentOnly, {} },
          { "Version 0.2.0" }, { "Version 0.1.0" } },
        { "an update from 0.1.0", "0.1.0", false, true, { WhatsNewRange::Kind::Since, "0.1.0" },
          { "Version 0.2.0" }, { "Version 0.1.0" } },
        { "a downgrade", "9.0", false, false, {}, {}, { "Version 0.2.0" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesRig n(c.seen, c.first_run);
        if (!n.w().ready())
            GTEST_SKIP() << n.w().error;
        // More frames than the opening needs, so a version stored again on each frame would show
        // in the count.
        n.w().frame(3);
        EXPECT_EQ(n.open(), c.shows);
        if (c.shows) {
            EXPECT_EQ(n.app().windows().whats_new_range, c.range);
        }
        EXPECT_EQ(n.app().prefs().seen_version, "0.2.0");
        EXPECT_EQ(n.stores_of("0.2.0"), 1u) << "stored once, through the preferences' save";
        const auto rec = n.w().record();
        for (const char* text : c.painted)
            EXPECT_TRUE(WindowRig::painted(rec, text)) << text;
        for (const char* text : c.not_painted)
            EXPECT_FALSE(WindowRig::painted(rec, text)) << text;
    }
}

TEST(AppWhatsNew, TheVersionAlreadySeenOpensNothingAndWritesNothing) {
    NotesRig n(std::string("0.2.0"));
    if (!n.w().ready())
        GTEST_SKIP() << n.w().error;
    // Building the window may already have stored preferences, so the test compares with this
    // count and not with zero.
    const std::size_t before = n.w().r.saved_ui.size();
    n.w().frame(4);
    EXPECT_FALSE(n.open());
    EXPECT_EQ(n.w().r.saved_ui.size(), before);
}

TEST(AppWhatsNew, TheCommandWhileOpenShowsEverySectionFromTheNextFrame) {
    NotesRig n(std::string("0.1.0"));
    if (!n.w().ready())
        GTEST_SKIP() << n.w().error;
    n.w().frame(2);
    ASSERT_TRUE(n.open());
    EXPECT_FALSE(n.w().paints("Version 0.1.0"));
    // The window is already open on the notes since 0.1.0. The command replaces the range with the
    // default one, which means all sections, and does not close the window.
    n.app().run_action(n.w().ui(), Action::WhatsNew);
    EXPECT_EQ(n.app().windows().whats_new_range, WhatsNewRange{});
    // Both headings are looked up in one recording, so their positions can be compared; the newer
    // one must lie higher.
    const auto rec = n.w().record();
    const auto newer = WindowRig::painted(rec, "Version 0.2.0");
    const auto older = WindowRig::painted(rec, "Version 0.1.0");
    ASSERT_TRUE(newer && older);
    EXPECT_LT(newer->min.y, older->min.y) << "in the order of the text";
}

TEST(AppWhatsNew, TheHeadersCloseAndTheFootersCloseBothShutItAndKeepTheRange) {
    for (const bool header : { true, false }) {
        SCOPED_TRACE(header ? "header" : "footer");
        NotesRig n(std::string("0.1.0"));
        if (!n.w().ready())
            GTEST_SKIP() << n.w().error;
        n.w().frame(3);
        ASSERT_TRUE(n.open());
        ImGuiWindow* card = n.card();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Size.x, 520.0f);
        EXPECT_EQ(n.w().shown("###dialog-backdrop/whats-new"), nullptr) << "floating, no backdrop";
        EXPECT_TRUE(n.w().paints("Orvella 0.2.0"));
        ImGuiWindow* notes = nullptr;
        // ImGui builds a child window's name from its parent's name and its own, so the search is
        // for a part of the name. It also keeps windows that are no longer drawn in its list,
        // hence the test for Active.
        for (ImGuiWindow* w : n.w().ui().context()->Windows)
            if (w->ParentWindow == card && std::strstr(w->Name, "whats-new-notes") != nullptr && w->Active)
                notes = w;
        ASSERT_NE(notes, nullptr);
        // Long notes must scroll inside this height instead of stretching the card.
        EXPECT_LE(notes->Size.y, 420.0f);
        // With the card 520 points wide, the click lands 496 from its left edge and 27 below its
        // top.
        if (header) {
            // The close control: 28 points square, its middle 24 points in
            // from the card's right, on the middle of the band above the
            // accent line.
            n.w().click({ card->Pos.x + card->Size.x - 24.0f, card->Pos.y + (56.0f - 2.0f) / 2.0f });
        } else {
            ASSERT_TRUE(n.w().click_text("Close"));
        }
        n.w().frame(2);
        EXPECT_FALSE(n.open());
        EXPECT_EQ(n.card(), nullptr);
        // Closing changes the open flag and leaves the range as it was.
        EXPECT_EQ(n.app().windows().whats_new_range, (WhatsNewRange{ WhatsNewRange::Kind::Since, "0.1.0" }));
    }
}

TEST(AppWhatsNew, HelpWhatsNewOpensBothSectionsAndItsCloseShutsIt) {
    NotesRig n(std::string("0.2.0"));
    if (!n.w().ready())
        GTEST_SKIP() << n.w().error;
    n.w().frame(2);
    ASSERT_FALSE(n.open());
    ASSERT_TRUE(n.w().click_text("Help"));
    ImGuiWindow* menu = open_popup(*n.w().ui().context(), 0);
    ASSERT_NE(menu, nullptr);
    const auto rec = n.w().record();
    // Restricted to the menu, so the same words painted elsewhere are not taken for the row. The
    // results are pointers into rec, which must stay alive while they are used.
    const auto rows = texts_in(rec, *menu);
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const editors::Shape* s) { return s->text == "What's new"; });
    ASSERT_NE(row, rows.end());
    // The position is copied out before more frames are drawn. The pointer then rests on the row
    // for two frames, so the row is already hovered when the press arrives.
    const editors::Vec2 at = (*row)->rect.center();
    n.w().pointer(at);
    n.w().frame(2);
    n.w().click(at);
    n.w().frame(2);
    // The version was already seen, so nothing opened by itself; the command opens the window
    // regardless and shows the older section too.
    ASSERT_TRUE(n.open());
    EXPECT_TRUE(n.w().paints("Version 0.2.0"));
    EXPECT_TRUE(n.w().paints("Version 0.1.0"));
    ASSERT_TRUE(n.w().click_text("Close"));
    n.w().frame(2);
    EXPECT_FALSE(n.open());
    EXPECT_FALSE(n.w().paints("Version 0.2.0"));
}

} // namespace
} // namespace orvella::ui::test
