/*
 * Checks the mapping between actions, their identifiers, labels and menus, in both directions. One
 * test pins sample rows as literals, the next pins the full content and order of the seven groups,
 * the third sends each action out to its label and back, and the last feeds in requests that
 * differ slightly from real labels. The tests share no state, so their order does not matter.
 * Adding or moving an action means updating the group lists here, and renaming or relabelling one
 * may break a literal.
 */
#include "orvella/ui/actions/action.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// A sample of rows with their exact texts. Rewording a sampled label or filing its action under
// another menu fails here, while a row outside the sample is covered only by the tests below.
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
        // The menu's name must be the text enum_name gives for the enumerator, so the two
        // functions cannot drift apart for these rows.
        EXPECT_EQ(action_menu_name(c.action), enum_name(c.menu));
    }
    // Pins both ends of the table: an action put before NewProject or after NextPlaylist has to be
    // reflected here.
    EXPECT_EQ(all_actions().front(), Action::NewProject);
    EXPECT_EQ(all_actions().back(), Action::NextPlaylist);
    EXPECT_EQ(action_from_identifier("NewProject"), Action::NewProject);
    // Identifiers match case-sensitively, unlike labels, where "SAVE AS…" still finds SaveAs.
    EXPECT_EQ(action_from_identifier("newproject"), std::nullopt);
}

// The group each action is filed under (the palette's, the shortcut list's
// and the assistants' menu name), every group in table order.
TEST(ActionTable, EachGroupHoldsItsActionsInTableOrder) {
    using A = Action;
    struct Group {
        ActionMenu menu;
        std::vector<Action> actions;
    };
    // Inside a group the order is that of all_actions(), not one by topic. That is why Quantize
    // stands at the end of Edit and NextPlaylist at the end of Track.
    const Group groups[] = {
        { ActionMenu::File, { A::NewProject, A::OpenProject, A::NewProjectTab, A::OpenProjectInTab, A::CloseTab,
                              A::NextTab, A::PreviousTab, A::Save, A::SaveAs, A::ProjectVersions, A::CollectMedia,
                              A::ArchiveProject, A::ImportAudio, A::Export, A::ImportMidi, A::ExportMidi, A::Quit } },
        { ActionMenu::Edit, { A::Undo, A::Redo, A::SelectAll, A::Deselect, A::Delete, A::Copy, A::Cut, A::Paste,
                              A::Split, A::Duplicate, A::NudgeLeft, A::NudgeRight, A::ModeSlip, A::ModeShuffle,
                              A::ModeGrid, A::Fades, A::ToolSmart, A::ToolRange, A::ToolSplit, A::ToolErase,
                              A::ToolMute, A::ToggleSnap, A::GridFiner, A::GridCoarser, A::Heal, A::Consolidate,
                              A::StripSilence, A::ProcessClips, A::RangeFromClips, A::RangeFromLoop,
                              A::RangeAllTracks, A::CropToSelection, A::RemoveSection, A::ClearSection, A::Quantize } },
        { ActionMenu::Transport, { A::NextTransient, A::PreviousTransient, A::PlayPause, A::Stop, A::Panic,
                                   A::Record, A::GoToStart, A::GoToEnd, A::ToggleLoop, A::ToggleMetronome,
                                   A::MetronomeSettings, A::ListenToReference, A::LowLatency, A::ReduceLatency,
                                   A::ReferenceTrack, A::TogglePunch, A::LoopSelection } },
        { ActionMenu::Markers, { A::AddMarker, A::NextMarker, A::PreviousMarker } },
        { ActionMenu::View, { A::AutomationEditor, A::NoteEditor, A::AudioEditor, A::ZoomIn, A::ZoomOut,
                              A::ZoomToFit, A::ZoomToSelection, A::TallerTracks, A::ShorterTracks, A::WaveformZoomIn,
                              A::WaveformZoomOut, A::WaveformZoomReset, A::ShowTimeline, A::ShowMixer,
                              A::ShowBrowser, A::ShowInspector, A::ShowMarkers, A::ShowPianoRoll, A::ShowRack,
                              A::ShowStrip, A::LayoutClassic, A::LayoutStrip, A::LayoutUncluttered,
                              A::LayoutTwoScreens, A::ToggleFullscreen, A::DetachMixer, A::CompactMixer,
                              A::MasterOnLeft, A::MasterTrack, A::TransportAtBottom, A::LargeTransport,
                              A::DetachPianoRoll, A::CommandPalette, A::Preferences } },
        { ActionMenu::Track, { A::RevealRack, A::AddTrack, A::AddStereoTrack, A::AddTracks, A::AddInstrumentTrack,
                               A::AddDrumTrack, A::NewMidiClip, A::AddVca, A::AddBus, A::RouteToNewBus,
                               A::CleanUpTracks, A::BringOutTracks, A::PrepareTracks, A::RemovePreparation,
                               A::MoveTrackUp, A::MoveTrackDown, A::DuplicateTracks, A::DeleteTracks,
                               A::SelectPreviousTrack, A::SelectNextTrack, A::MuteTracks, A::SoloTracks,
                               A::ArmTracks, A::GroupTracks, A::ToggleGroups, A::NewPlaylist, A::NextPlaylist } },
        { ActionMenu::Help, { A::Manual, A::WhatsNew, A::KeyboardShortcuts, A::About, A::ReportIssue, A::Assistants,
                              A::Setup } },
    };
    // Counts the actions found across the groups. The comparisons in the loop look only at the
    // listed menus, so an action filed under some other menu would show up only as a total that
    // falls short of k_action_count.
    std::size_t filed = 0;
    for (const Group& g : groups) {
        SCOPED_TRACE(enum_name(g.menu));
        // Compared by identifier, so a failure names the actions.
        std::vector<std::string_view> found, expected;
        // The filter keeps table order, so comparing the two vectors checks membership and order
        // at once: two swapped actions fail just as a missing one does.
        for (Action action : all_actions())
            if (action_menu(action) == g.menu)
                found.push_back(action_identifier(action));
        for (Action action : g.actions)
            expected.push_back(action_identifier(action));
        EXPECT_EQ(found, expected);
        filed += found.size();
    }
    EXPECT_EQ(filed, k_action_count) << "every action is in one of the seven groups";
}

TEST(ActionTable, EveryLabelFindsItsOwnAction) {
    // Two rows with one label would send a request to the wrong command.
    for (Action action : all_actions()) {
        // A lookup returns one action, so if two rows shared a label, at least one of them would
        // get the other's action back and fail.
        EXPECT_EQ(action_from_label(action_label(action)), action) << action_identifier(action);
        // The enum's numeric value is also the index into all_actions(). A row inserted at a
        // different place than its enumerator shifts the rows after it and fails here.
        EXPECT_EQ(all_actions()[static_cast<std::size_t>(action)], action);
    }
}

TEST(ActionTable, LabelRequests) {
    struct Case { std::string_view request; std::optional<Action> action; };
    // Case is ignored, but the text must otherwise fit. Extra ellipses after a label without one
    // are dropped, so "Save……" finds Save, yet a missing one is not supplied, so "Save as" finds
    // nothing. Three full stops do not count as the ellipsis character, a leading space is not
    // trimmed, and É does not stand for E. An empty request or a lone ellipsis gives no action.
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
