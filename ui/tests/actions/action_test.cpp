#include "orvella/ui/actions/action.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

TEST(ActionTable, RowsKeepTheirIdentifierLabelAndGroup) {
    struct Case { Action action; std::string_view id, label; ActionMenu menu; };
    const Case cases[] = {
        { Action::NewProject, "NewProject", "New project", ActionMenu::File },
        { Action::Quit, "Quit", "Quit", ActionMenu::File },
        { Action::Fades, "Fades", "Fades on the range, or short ones on the selected clips", ActionMenu::Edit },
        { Action::NextTransient, "NextTransient", "Go to the next transient", ActionMenu::Transport },
        { Action::About, "About", "About Orvella", ActionMenu::Help },
        { Action::ReportIssue, "ReportIssue", "Report a bug or an idea\u2026", ActionMenu::Help },
        { Action::AddMarker, "AddMarker", "Add marker at playhead", ActionMenu::Markers },
        { Action::ZoomIn, "ZoomIn", "Zoom in", ActionMenu::View },
        { Action::ZoomToSelection, "ZoomToSelection", "Zoom to the selection (again: back)", ActionMenu::View },
        { Action::RevealRack, "RevealRack", "Effects rack of the selected track", ActionMenu::Track },
        { Action::CommandPalette, "CommandPalette", "Command palette\u2026", ActionMenu::View },
        { Action::Quantize, "Quantize", "Quantize notes", ActionMenu::Edit },
        { Action::NextPlaylist, "NextPlaylist", "Next playlist on selected track", ActionMenu::Track },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(action_identifier(c.action), c.id);
        EXPECT_EQ(action_label(c.action), c.label);
        EXPECT_EQ(action_menu(c.action), c.menu);
        EXPECT_EQ(action_menu_name(c.action), enum_name(c.menu));
    }
    EXPECT_EQ(all_actions().front(), Action::NewProject);
    EXPECT_EQ(all_actions().back(), Action::NextPlaylist);
    EXPECT_EQ(action_from_identifier("NewProject"), Action::NewProject);
    EXPECT_EQ(action_from_identifier("newproject"), std::nullopt);
}

TEST(ActionTable, EveryLabelFindsItsOwnAction) {
    // Two rows with one label would send a request to the wrong command.
    for (Action action : all_actions()) {
        EXPECT_EQ(action_from_label(action_label(action)), action) << action_identifier(action);
        EXPECT_EQ(all_actions()[static_cast<std::size_t>(action)], action);
    }
}

TEST(ActionTable, LabelRequests) {
    struct Case { std::string_view request; std::optional<Action> action; };
    const Case cases[] = {
        { "SAVE AS\u2026", Action::SaveAs },
        { "save as\u2026", Action::SaveAs },
        { "Save as", std::nullopt },
        { "Save\u2026\u2026", Action::Save },
        { "Save", Action::Save },
        { "zoom to the selection (again: back)", Action::ZoomToSelection },
        { "Save as...", std::nullopt },
        { "", std::nullopt },
        { "\u2026", std::nullopt },
        { " Save", std::nullopt },
        { "\u00c9xport\u2026", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(action_from_label(c.request), c.action) << c.request;
}

} // namespace
} // namespace orvella::ui
