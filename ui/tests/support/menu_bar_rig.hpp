#pragma once
// The menu bar as the frame draws it, in a harness: clicks on titles and
// rows, submenus opened by resting on their titles, and the rows and
// separator lines of the open menus read back.

#include "support/menu_popups.hpp"
#include "support/painted_text.hpp"

#include "orvella/ui/menus/menu_bar.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui::test {

// The bar as the frame draws it: in a window of the bar's height along the
// top of the display, 8 by 3 points around the row; the panes below it note
// whether a recent project was already handed on when they are drawn.
struct MenuBarRig {
    editors::testing::Harness h{ { 1000, 600 } };
    MenuBarValues values;
    StatusArea status;
    std::vector<Action> chosen;
    bool preferences_open = false;
    PreferencesPage page = PreferencesPage::Appearance;
    std::vector<std::pair<std::filesystem::path, bool>> opened;
    bool opened_before_the_panes = false;
    MenuBarTargets targets{ preferences_open, page,
                            [this](const std::filesystem::path& p, bool new_tab) { opened.emplace_back(p, new_tab); } };
    editors::testing::Harness::Body body = [this](editors::Ui& ui) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 1000, 34 });
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 3));
        if (ImGui::Begin("##bar", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings))
            menu_bar_row(ui, values, status, targets, chosen);
        ImGui::End();
        ImGui::PopStyleVar();
        opened_before_the_panes = !opened.empty();
    };

    MenuBarRig() { h.ui().set_visuals(editors::apply_visuals(editors::dark_palette())); }

    ImGuiContext& g() {
        ImGui::SetCurrentContext(h.ui().context());
        return *h.ui().context();
    }
    ImGuiWindow* bar() {
        for (ImGuiWindow* w : g().Windows)
            if (std::string_view(w->Name).ends_with("##bar"))
                return w;
        ADD_FAILURE() << "no bar";
        return nullptr;
    }
    editors::PaintRecording record() {
        h.frame(body);
        return h.record(body);
    }
    std::optional<editors::Rect> where(std::string_view text) {
        const editors::PaintRecording rec = record();
        const editors::Shape* s = test::painted_text(rec, text);
        return s ? std::optional(s->rect) : std::nullopt;
    }
    void point_at(editors::Vec2 at) {
        h.move_to(at);
        h.frames_until_idle(body);
    }
    void click(editors::Vec2 at) {
        point_at(at);
        h.click(at);
        h.frames_until_idle(body);
        h.frame(body);
    }
    bool click_text(std::string_view text) {
        const auto at = where(text);
        if (!at)
            return false;
        click(at->center());
        return true;
    }
    void key(editors::Key k) {
        for (bool pressed : { true, false }) {
            editors::InputEvent e;
            e.kind = editors::InputEvent::Kind::Key;
            e.key = k;
            e.pressed = pressed;
            h.ui().push_event(e);
        }
        h.frames_until_idle(body);
        h.frame(body);
    }
    /** Opens a menu of the bar; its rows top to bottom. */
    std::vector<std::string> open(std::string_view title) {
        if (!click_text(title))
            ADD_FAILURE() << "no title " << title;
        ImGuiWindow* menu = test::open_popup(g(), 0);
        if (menu == nullptr)
            return {};
        return test::row_labels(record(), *menu);
    }
    /** Closes whatever is open by a click beside the bar's menus. */
    void close() { click({ 600, 400 }); }
    /** Opens a submenu of the open menu by resting on its title. */
    std::vector<std::string> open_submenu(std::string_view title) {
        std::optional<editors::Rect> at;
        if (ImGuiWindow* menu = test::open_popup(g(), 0)) {
            const editors::PaintRecording rec = record();
            for (const editors::Shape* s : test::texts_in(rec, *menu))
                if (s->text == title) {
                    at = s->rect;
                    break;
                }
        }
        if (!at) {
            ADD_FAILURE() << "no submenu " << title;
            return {};
        }
        // Near the title's left end: a move towards the submenu open beside
        // it keeps that one open.
        point_at({ at->min.x + 4, at->center().y });
        for (int i = 0; i < 30; ++i) // the submenu opens after a short hover
            h.frame(body);
        ImGuiWindow* submenu = test::open_popup(g(), 1);
        if (submenu == nullptr)
            return {};
        return test::row_labels(record(), *submenu);
    }
    /** The rows of the open popup at `depth` that have a separator line
        just below them (by their place in the list of rows). */
    std::vector<std::size_t> separated(int depth) {
        const editors::PaintRecording rec = record();
        ImGuiWindow* menu = test::open_popup(g(), depth);
        std::vector<std::size_t> out;
        if (menu == nullptr)
            return out;
        const auto texts = test::texts_in(rec, *menu);
        std::vector<float> tops;
        for (const editors::Shape* t : texts)
            if (tops.empty() || tops.back() != t->rect.min.y)
                tops.push_back(t->rect.min.y);
        const std::vector<float> lines = test::separator_heights(*menu);
        for (std::size_t i = 0; i + 1 < tops.size(); ++i)
            if (std::any_of(lines.begin(), lines.end(), [&](float y) { return y > tops[i] + 10 && y < tops[i + 1]; }))
                out.push_back(i);
        return out;
    }
};

} // namespace orvella::ui::test
