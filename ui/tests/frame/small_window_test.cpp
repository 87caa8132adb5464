// The real App in a small window on a private X server, at 1100×650 and at
// the smallest size the window allows, in English and in French: no control
// of the mixer's strips is drawn over another, nor the switches of the
// master's FX list over its title, nothing of the timeline's tool bar over
// the grid's value, the markers pane's empty text is not cut, the transport
// folds its tempo into the menu of its "»" button, no vertical scroll bar
// of the mixer lies over the demo's last strip, and the preferences' footer
// lies in the window, its Done closing them. A failed import's notice
// stands on a plate of its own: opaque, its text legible on it, in the dark
// and in the light theme.
#include "support/drawn_glyphs.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/frame/main_window.hpp"
#include "orvella/ui/frame/notices_overlay.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::test {
namespace {

using editors::InterfaceLanguage;
using editors::Rect;
using editors::Shape;
using editors::Vec2;

/** The App on three audio tracks, "Keys" sending to "Bass", in `language`
    and `theme`. */
struct SmallApp {
    editors::testing::EnglishAfter restore{};
    WindowRig t;

    SmallApp(Vec2 size, InterfaceLanguage language, ThemeChoice theme = ThemeChoice::Dark)
        : t(size, [language, theme](AppRig& r) {
              r.adjust = [&r, language, theme](AppStart& start) {
                  start.prefs.language = language;
                  start.prefs.theme = theme;
                  Project p = Project::create("Small", 48000);
                  (void)p.add_track("Keys");
                  const std::uint64_t bass = p.add_track("Bass");
                  (void)p.add_track("Drums");
                  track_make_mut(p.tracks[0]).sends.push_back(TrackSend{ .target = bass });
                  start.document = std::make_shared<Document>(
                      Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
              };
          }) {
        if (t.ready())
            t.frame(3);
    }
};

struct Size {
    const char* name;
    Vec2 size;
};

std::vector<Size> small_sizes() {
    const MainWindowOptions options;
    return { { "1100x650", { 1100.0f, 650.0f } }, { "the smallest", { options.min_size.first, options.min_size.second } } };
}

/** Runs `check` on a fresh App at each small size in each language. */
template <class Check>
void at_small_sizes(Check&& check) {
    for (const Size& size : small_sizes())
        for (const auto language : { InterfaceLanguage::English, InterfaceLanguage::French }) {
            SCOPED_TRACE(std::string(size.name) + (language == InterfaceLanguage::French ? " in French" : " in English"));
            SmallApp a(size.size, language);
            if (!a.t.ready())
                GTEST_SKIP() << a.t.error;
            check(a.t);
        }
}


Rect area_of(const ImGuiWindow& w) { return { w.Pos, { w.Pos.x + w.Size.x, w.Pos.y + w.Size.y } }; }

std::string at(Rect r) {
    return std::to_string(static_cast<int>(r.min.x)) + "," + std::to_string(static_cast<int>(r.min.y)) + " " +
           std::to_string(static_cast<int>(r.width())) + "x" + std::to_string(static_cast<int>(r.height()));
}

/** Whether `a` and `b` share more than a sliver, neither holding the other. */
bool over(Rect a, Rect b) {
    const float slack = 0.5f;
    const bool cross = a.min.x < b.max.x - slack && b.min.x < a.max.x - slack && a.min.y < b.max.y - slack &&
                       b.min.y < a.max.y - slack;
    const auto holds = [&](Rect outer, Rect inner) {
        return outer.min.x <= inner.min.x + slack && outer.min.y <= inner.min.y + slack &&
               outer.max.x >= inner.max.x - slack && outer.max.y >= inner.max.y - slack;
    };
    return cross && !holds(a, b) && !holds(b, a);
}

/** The small controls painted in `area` (a strip's buttons, counters and
    switches: rectangles up to 80 points wide and 12 to 30 high) that lie
    partly over one another. */
std::vector<std::string> controls_over_each_other(const editors::PaintRecording& rec, Rect area) {
    std::vector<Rect> controls;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && area.contains(s.rect.center()) && s.rect.width() <= 80.0f &&
            s.rect.height() >= 12.0f && s.rect.height() <= 30.0f && (s.fill.a > 0 || s.stroke.width > 0.0f))
            controls.push_back(s.rect);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (over(controls[i], controls[j]))
                out.push_back(at(controls[i]) + " over " + at(controls[j]));
    return out;
}

TEST(SmallWindow, NoControlOfTheMixersStripsIsDrawnOverAnother) {
    at_small_sizes([](WindowRig& t) {
        // Under the timeline, then alone under the transport bar.
        for (const char* arrangement : { "under the timeline", "alone" }) {
            SCOPED_TRACE(arrangement);
            if (arrangement[0] == 'a')
                t.app->run_action(t.ui(), Action::ShowTimeline);
            t.frame(4);
            const editors::PaintRecording rec = t.record();
            ImGuiWindow* strips = t.window_named("##mixer-strips");
            ASSERT_NE(strips, nullptr);
            ASSERT_TRUE(WindowRig::painted(rec, "Drums")) << "the strips are drawn";
            EXPECT_EQ(controls_over_each_other(rec, area_of(*strips)), std::vector<std::string>{});
        }
    });
}

TEST(SmallWindow, NothingOfTheTimelinesToolBarIsDrawnOverTheGridsValue) {
    at_small_sizes([](WindowRig& t) {
        // The markers pane beside the timeline leaves its tool bar the least room.
        if (!t.app->pane_shown(Pane::Markers))
            t.app->toggle_pane(Pane::Markers);
        t.frame(4);
        const editors::PaintRecording rec = t.record();
        ImGui::SetCurrentContext(t.ui().context());
        const std::vector<Vec2> grid = drawn_text(ImGui::GetDrawData(), "1/4");
        ASSERT_EQ(grid.size(), 1u) << "the grid's value, once";
        const ImVec2 size = ImGui::CalcTextSize("1/4");
        const Rect value = Rect::from_min_size(grid[0], { size.x, size.y });
        std::vector<std::string> over_it;
        for (const Shape& s : rec) {
            const Rect r = s.kind == Shape::Kind::Line && s.points.size() == 2
                               ? Rect{ { std::min(s.points[0].x, s.points[1].x), std::min(s.points[0].y, s.points[1].y) },
                                       { std::max(s.points[0].x, s.points[1].x), std::max(s.points[0].y, s.points[1].y) } }
                               : s.rect;
            // The bar's own background holds the value whole.
            if (over(r, value) || (value.contains(r.center()) && r.width() < value.width()))
                over_it.push_back(at(r) + (s.text.empty() ? "" : " " + s.text));
        }
        EXPECT_EQ(over_it, std::vector<std::string>{}) << "over the grid's value at " << at(value);
    });
}

// The transport bar folds what does not fit into the menu of its "»"
// button, where the folded tempo panel is still in reach.
TEST(SmallWindow, TheTransportFoldsItsTempoIntoTheMenuOfItsButton) {
    at_small_sizes([](WindowRig& t) {
        t.frame(2);
        const editors::PaintRecording rec = t.record();
        const auto button = WindowRig::painted(rec, "\u00BB");
        ASSERT_TRUE(button.has_value()) << "the folded groups' button";
        EXPECT_FALSE(WindowRig::painted(rec, "BPM").has_value()) << "the tempo panel is not in the row";
        t.click(button->center());
        t.frame(2);
        EXPECT_FALSE(t.ui().context()->OpenPopupStack.empty()) << "its menu opened";
        EXPECT_TRUE(t.paints("BPM")) << "the tempo panel in the menu";
    });
}

TEST(SmallWindow, TheMarkersPanesEmptyTextIsWhole) {
    at_small_sizes([](WindowRig& t) {
        if (!t.app->pane_shown(Pane::Markers))
            t.app->toggle_pane(Pane::Markers);
        t.frame(4);
        const editors::PaintRecording rec = t.record();
        const std::string text(editors::tr("No markers. Add one at the playhead with the button above or its shortcut."));
        std::string shown;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && !s.text.empty() && text.find(s.text) != std::string::npos &&
                s.text.size() > 3) {
                shown += (shown.empty() ? "" : " ") + s.text;
                EXPECT_TRUE(s.rect.min.x >= s.clip.min.x - 0.5f && s.rect.max.x <= s.clip.max.x + 0.5f)
                    << "cut: " << s.text << " at " << at(s.rect) << " in " << at(s.clip);
            }
        EXPECT_EQ(shown, text) << "every word shows, in order";
    });
}

TEST(SmallWindow, ThePreferencesFooterLiesInTheWindowAndItsDoneClosesThem) {
    at_small_sizes([](WindowRig& t) {
        t.app->preferences().open = true;
        t.frame(4);
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        const Rect screen{ { 0.0f, 0.0f }, { display.x, display.y } };
        const ImGuiWindow* card = t.shown("###dialog/preferences");
        ASSERT_NE(card, nullptr);
        const Rect box = area_of(*card);
        EXPECT_TRUE(box.min.y >= -0.5f && box.max.y <= screen.max.y + 0.5f) << "the card at " << at(box);
        const auto done = WindowRig::painted(t.record(), editors::tr("Done"));
        ASSERT_TRUE(done);
        ASSERT_TRUE(screen.contains(done->center())) << "Done at " << at(*done);
        t.click(done->center());
        EXPECT_FALSE(t.app->preferences().open);
    });
}

TEST(SmallWindow, AFailedImportsNoticeStandsOnAnOpaquePlateItsTextLegible) {
    for (const auto theme : { ThemeChoice::Dark, ThemeChoice::Studio, ThemeChoice::Light }) {
        SCOPED_TRACE(theme == ThemeChoice::Dark ? "dark" : theme == ThemeChoice::Studio ? "studio" : "light");
        SmallApp a({ 1100.0f, 650.0f }, InterfaceLanguage::English, theme);
        WindowRig& t = a.t;
        if (!t.ready())
            GTEST_SKIP() << t.error;
        const std::filesystem::path dropped = t.r.dir / "in" / "text.wav";
        std::filesystem::create_directories(dropped.parent_path());
        std::ofstream(dropped) << "hello\n";
        editors::InputEvent drop;
        drop.kind = editors::InputEvent::Kind::Drop;
        drop.pos = { 500.0f, 200.0f };
        drop.paths = { dropped.string() };
        t.push(drop);
        t.frame(2);
        t.r.rig.load_all();
        t.frame(2);
        ASSERT_EQ(t.app->notice_board().shown().size(), 1u);
        ASSERT_EQ(t.app->notice_board().shown()[0].kind, NoticeKind::Failure);

        const editors::PaintRecording rec = t.record();
        ImGui::SetCurrentContext(t.ui().context());
        const std::vector<Vec2> text = drawn_text(ImGui::GetDrawData(), "Cannot import");
        ASSERT_EQ(text.size(), 1u) << "the notice's text";
        const Vec2 in_text{ text[0].x + 2.0f, text[0].y + 4.0f };
        const Shape* plate = nullptr;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rect.contains(in_text) && s.rect.width() >= 400.0f &&
                s.rect.width() < 500.0f)
                plate = &s;
        ASSERT_NE(plate, nullptr) << "the notice's plate";
        EXPECT_EQ(plate->fill.a, 255) << "nothing under the corner shows through";
        EXPECT_GE(editors::contrast_ratio(k_error_text_color, plate->fill), 4.0f);
    }
}


/** The laid-out box of the last text `text` painted in `rec`, or none. */
std::optional<Rect> last_painted(const editors::PaintRecording& rec, std::string_view text) {
    std::optional<Rect> found;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == text)
            found = s.rect;
    return found;
}

/** Whether `a` and `b` share more than a sliver. */
bool cross(Rect a, Rect b) {
    const Rect shared = a.intersect(b);
    return shared.width() > 0.5f && shared.height() > 0.5f;
}

TEST(SmallWindow, TheMastersFxListHeaderDrawsItsSwitchesClearOfItsTitleAndInReach) {
    at_small_sizes([](WindowRig& t) {
        // The master's strip is the last one drawn: its counter is the last "FX".
        const std::optional<Rect> counter = last_painted(t.record(), editors::tr("FX"));
        ASSERT_TRUE(counter.has_value());
        t.click(counter->center());
        const editors::PaintRecording rec = t.record();
        const ImGuiContext& g = *t.ui().context();
        ASSERT_FALSE(g.OpenPopupStack.empty()) << "the master's FX list opened";
        const ImGuiWindow* list = g.OpenPopupStack.back().Window;
        ASSERT_NE(list, nullptr);
        const Rect inside = area_of(*list);
        const std::string summary =
            editors::fill_placeholders(editors::tr("Effects: {count}"), { { "count", "0" } });
        std::vector<std::pair<std::string, Rect>> caption;
        for (const std::string& text : { std::string(editors::tr("Master")), summary }) {
            const std::optional<Rect> box = last_painted(rec, text);
            ASSERT_TRUE(box.has_value()) << text;
            caption.emplace_back(text, *box);
        }
        std::vector<std::pair<std::string, Rect>> switches;
        for (const std::string_view label :
             { editors::tr("Bypass master"), editors::tr("Global bypass"), editors::tr("Same loudness") }) {
            const std::optional<Rect> box = last_painted(rec, label);
            ASSERT_TRUE(box.has_value()) << label;
            switches.emplace_back(std::string(label), *box);
        }
        for (const auto& [label, box] : switches) {
            SCOPED_TRACE(label + " at " + at(box));
            EXPECT_TRUE(inside.contains(box.min) && inside.contains(box.max)) << "in the list at " << at(inside);
            for (const auto& [text, title] : caption)
                EXPECT_FALSE(cross(box, title)) << "over " << text << " at " << at(title);
            for (const auto& [other, other_box] : switches) {
                if (other == label)
                    continue;
                EXPECT_FALSE(cross(box, other_box)) << "over " << other;
            }
        }
        // In reach: a click on the global bypass turns it on.
        t.click(switches[1].second.center());
        EXPECT_TRUE(t.app->document()->project().all_fx_off) << "the global bypass took the click";
    });
}

/** The App on the demo project in a window of 1100×650. */
WindowRig demo_window() {
    const std::filesystem::path demo = std::filesystem::path(ORVELLA_BINARY_DIR) / "demo" / "Demo.kesto";
    return WindowRig({ 1100.0f, 650.0f }, [demo](AppRig& r) {
        r.adjust = [&r, demo](AppStart& start) {
            auto opened = Document::open(demo, r.folders(), r.rig.env());
            ASSERT_TRUE(opened.ok()) << "the demo project, made by the demo_project target";
            start.document = std::make_shared<Document>(std::move(*opened));
        };
    });
}

// At 1100×650 with the Track strip, the Timeline and the Inspector side by
// side the Inspector is narrow: its fields were cut at its right edge
// ("Equal p", "Stere"). Each is whole, there or once the pane is scrolled
// sideways under the pointer.
TEST(SmallWindow, TheNarrowInspectorShowsEveryFieldWholeOrScrollsSidewaysToIt) {
    editors::testing::EnglishAfter restore;
    WindowRig t = demo_window();
    if (!t.ready())
        GTEST_SKIP() << t.error;
    for (const Pane pane : { Pane::Strip, Pane::Inspector })
        if (!t.app->pane_shown(pane))
            t.app->toggle_pane(pane);
    for (const Pane pane : { Pane::Mixer, Pane::Browser, Pane::Markers, Pane::PianoRoll, Pane::Rack })
        if (t.app->pane_shown(pane))
            t.app->toggle_pane(pane);
    Document& document = *t.app->document();
    for (const auto& track : document.project().tracks)
        if (track->name == "Pad" && !track->clips.empty()) {
            t.app->view().timeline.selected_clips = { track->clips.front().id };
            document.selected_tracks = { track->id };
        }
    t.frame(4);
    ImGuiWindow* inspector = nullptr;
    for (ImGuiWindow* w : t.ui().context()->Windows)
        if (w->Active && std::string_view(w->Name).find("inspector-scroll") != std::string_view::npos)
            inspector = w;
    ASSERT_NE(inspector, nullptr) << "the Inspector pane";
    const Vec2 over{ inspector->InnerRect.GetCenter().x, inspector->InnerRect.GetCenter().y };
    const auto whole = [&](std::string_view text) {
        (void)t.record();
        return !drawn_text(&t.ui().context()->Viewports[0]->DrawDataP, text).empty();
    };
    const char* fields[] = { "Equal power", "Stereo" };
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        t.pointer(over);
        editors::InputEvent back;
        back.kind = editors::InputEvent::Kind::Wheel;
        back.delta = { 2000.0f, 0.0f };
        back.unit = editors::WheelUnit::Point;
        t.push(back);
        t.frame(3);
        if (whole(field))
            continue;
        // The wheel sideways, as far as the pane goes.
        editors::InputEvent e = back;
        e.delta = { -2000.0f, 0.0f };
        t.push(e);
        t.frame(3);
        EXPECT_TRUE(whole(field)) << "drawn whole once the pane is scrolled sideways";
    }
}

// The demo's five strips beside the master, under the timeline with the
// markers pane shown: too tall for the mixer, too wide by a little. The
// last strip's polarity switch lies clear of every vertical scroll bar of
// the mixer, in reach without scrolling.
TEST(SmallWindow, NoVerticalScrollBarOfTheMixerLiesOverTheLastStripsPolaritySwitch) {
    editors::testing::EnglishAfter restore;
    WindowRig t = demo_window();
    if (!t.ready())
        GTEST_SKIP() << t.error;
    if (!t.app->pane_shown(Pane::Markers))
        t.app->toggle_pane(Pane::Markers);
    t.frame(4);
    const Project& project = t.app->document()->project();
    const auto rows = project.visible_track_rows();
    ASSERT_EQ(rows.size(), 5u) << "the demo's strips";

    (void)t.record();
    ImGui::SetCurrentContext(t.ui().context());
    const std::vector<Vec2> switches = drawn_text(ImGui::GetDrawData(), "\xC3\x98");
    ASSERT_EQ(switches.size(), rows.size()) << "every strip's polarity switch is drawn";
    const Vec2 last = *std::max_element(switches.begin(), switches.end(),
                                        [](Vec2 a, Vec2 b) { return a.x < b.x; });
    const ImVec2 size = ImGui::CalcTextSize("\xC3\x98");
    const Rect mark = Rect::from_min_size(last, { size.x, size.y });

    std::vector<std::string> bars;
    for (ImGuiWindow* w : t.ui().context()->Windows) {
        if (!w->Active || !w->ScrollbarY || std::string_view(w->Name).find("##mixer-strips") == std::string_view::npos)
            continue;
        const ImRect bar = ImGui::GetWindowScrollbarRect(w, ImGuiAxis_Y);
        bars.push_back(at({ bar.Min, bar.Max }));
        EXPECT_FALSE(cross(mark, { bar.Min, bar.Max }))
            << "the last strip's switch at " << at(mark) << " under the bar at " << bars.back() << " of " << w->Name;
    }
    EXPECT_FALSE(bars.empty()) << "the strips, taller than the mixer, scroll";

    t.click(mark.center());
    const Track& track = *t.app->document()->project().tracks[static_cast<std::size_t>(rows.back().first)];
    EXPECT_TRUE(track.invert) << "the click on the last strip's switch inverted its polarity";
}

} // namespace
} // namespace orvella::ui::test
