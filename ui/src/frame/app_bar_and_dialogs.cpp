// The App's bar and dialogs: the menu bar panel, the palette, its own dialogs and the notices.
#include "orvella/ui/frame/app.hpp"

#include "orvella/ui/dialogs/document_dialogs.hpp"
#include "mixer/save_chain_dialog.hpp"
#include "orvella/ui/frame/run_window.hpp"
#include "tracks/add_tracks.hpp"

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

namespace {

// The bar's window keeps 8 by 3 points around the row; each menu button has
// 4 points above and below its text (see `menu_bar_row`), the status
// area's indicator is 22 points high.
constexpr float k_bar_padding_x = 8.0f;
constexpr float k_bar_padding_y = 3.0f;
constexpr float k_bar_button_padding_y = 4.0f;
constexpr float k_bar_indicator_height = 22.0f;

// The project's name as the unsaved-changes dialog shows it: the title
// without its trailing unsaved marks.
std::string project_name(const std::shared_ptr<Document>& document) {
    if (!document)
        return {};
    std::string name = document->shown_title();
    while (name.ends_with(" *"))
        name.resize(name.size() - 2);
    return name;
}

} // namespace

void App::add_bar_and_overlay_steps(editors::Ui& ui, FrameHost& host, std::chrono::milliseconds& delay,
                                    WindowSteps& steps) {
    menu_height_ = 0.0f;
    steps.menu_bar = [this, &ui](FrameActions& actions) { menu_bar_panel(ui, actions); };
    steps.command_palette = [this, &ui](FrameActions& actions) {
        command_palette_step(ui, windows_.palette,
                             [this](Action action) { return action_shortcut_text(prefs_.keymap, action); }, actions);
    };
    steps.dialogs = [this, &ui] { dialogs(ui); };
    steps.notices = [this, &ui, &host, &delay] {
        std::vector<Notice> none;
        std::vector<Notice>& pushed = document_ ? document_->notices : none;
        const bool archiving = document_ && document_->archive_thread.has_value();
        const std::optional<std::string> assistant_line = assistant_work_line();
        // Placing the panes again is worth it only with something to show.
        std::optional<editors::Vec2> corner;
        if (archiving || assistant_line || !pushed.empty() || !notice_board_.shown().empty()) {
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            corner = notices_corner(layout_, central_area(), { display.x, display.y });
        }
        // The scan reports a fraction only, not its counts of files: no scan line yet.
        if (const auto wanted = notices_overlay(ui, notice_board_, pushed, archiving, std::nullopt, host.now(), corner,
                                                assistant_line))
            delay = std::min(delay, *wanted);
    };
}

void App::menu_bar_panel(editors::Ui& ui, FrameActions& actions) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float row = std::max(ImGui::GetFontSize() + 2 * k_bar_button_padding_y, k_bar_indicator_height);
    menu_height_ = row + 2 * k_bar_padding_y;

    MenuBarValues values;
    values.keymap = prefs_.keymap;
    values.recent = recent_;
    fill_menu_marks(ui, values);
    if (audio_host_) {
        if (const auto stream = audio_host_->stream())
            values.stream = RunningStream{ stream->backend, stream->sample_rate, stream->buffer_size };
        else
            values.audio_failure = audio_host_->last_error();
    }
    status_.assistants_port = control_port_ ? std::optional<std::uint16_t>(control_port_->port()) : std::nullopt;
    const MenuBarTargets targets{ preferences_.open, preferences_.page,
                                  [this](const std::filesystem::path& path, bool new_tab) {
                                      open_or_focus(path, new_tab);
                                  } };

    ImGui::SetNextWindowPos({ 0, 0 });
    ImGui::SetNextWindowSize({ display.x, menu_height_ });
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(k_bar_padding_x, k_bar_padding_y));
    // The toolkit's smallest window (32 points) would make the bar taller
    // than the room the panes leave it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    if (ImGui::Begin("##menu-bar", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse))
        menu_bar_row(ui, values, status_, targets, actions);
    ImGui::End();
    ImGui::PopStyleVar(2);
    // The indicator's click opens the window as the Help menu's row does.
    if (std::exchange(status_.assistants_window_open, false))
        open_assistants();
}

void App::fill_menu_marks(const editors::Ui& ui, MenuBarValues& values) const {
    EditMenuState& edit = values.edit;
    if (document_ && !document_->history.undo_stack.empty())
        edit.undo_label = document_->history.undo_stack.back().label;
    if (document_ && !document_->history.redo_stack.empty())
        edit.redo_label = document_->history.redo_stack.back().label;
    edit.tool = static_cast<TimelineTool>(std::min<std::uint8_t>(view_.timeline.tool, 4));
    // The mode rows stand in the order of the modes.
    static_assert(static_cast<int>(Action::ModeGrid) - static_cast<int>(Action::ModeSlip) ==
                  static_cast<int>(EditMode::Grid) - static_cast<int>(EditMode::Slip));
    edit.edit_mode =
        static_cast<Action>(static_cast<std::uint8_t>(Action::ModeSlip) + static_cast<std::uint8_t>(edit_mode()));
    edit.snap = snap();
    values.low_latency = document_ && document_->latency_threshold.has_value();

    ViewMenuState& view = values.view;
    for (std::size_t i = 0; i < k_pane_count; ++i)
        view.in_layout[i] = pane_shown(static_cast<Pane>(i));
    view.detached = detached_;
    view.compact_mixer = view_.compact_mixer;
    view.master_left = view_.master_left;
    view.master_track = view_.master_track;
    view.fullscreen = viewport_fullscreen(ui);
    view.transport_at_bottom = prefs_.transport_bottom;
    view.transport_large = prefs_.transport_large;
    values.monitor_count = [&ui] { return screens(ui).size(); };
}

void App::dialogs(editors::Ui& ui) {
    // The active document's own dialogs come first.
    if (document_) {
        save_chain_dialog(ui, *document_);
        add_audio_tracks_dialog(ui, *document_);
    }
    if (pending_request_) {
        UnsavedPrompt prompt{ project_name(document_) };
        const bool closed = show_dialog(ui, unsaved_dialog_spec(prompt.project),
                                        [&](editors::Ui& body, DialogPart part) {
                                            unsaved_changes_prompt(prompt, body, part);
                                        });
        // An answer given in the frame of a close wins over the close.
        if (!prompt.answer && closed)
            prompt.answer = UnsavedChoice::Cancel;
        if (prompt.answer)
            answer_unsaved(*prompt.answer);
    }

    if (recovery_) {
        // Rebuilt every frame, so the age moves on while the prompt is open.
        RecoveryPrompt prompt{ recovery_what(recovery_->project),
                               recovery_age(recovery_->file, wall_clock_()) };
        const bool closed =
            show_dialog(ui, recovery_dialog_spec(), [&](editors::Ui& body, DialogPart part) {
                recovery_prompt(prompt, body, part);
            });
        if (prompt.answer)
            answer_recovery(*prompt.answer);
        else if (closed)
            recovery_.reset(); // both files stay: the next opening offers again
    }

    if (windows_.show_about) {
        AboutState about{ std::string(k_program_version),
                          [this](const std::string& address) { open_web_address(address); } };
        const bool closed =
            show_dialog(ui, about_dialog_spec(),
                        [&](editors::Ui& body, DialogPart part) { about_body(about, body, part); });
        if (closed || about.done)
            windows_.show_about = false;
    }

    if (error_message_) {
        ErrorState error{ *error_message_ };
        const bool closed =
            show_dialog(ui, error_dialog_spec(),
                        [&](editors::Ui& body, DialogPart part) { error_body(error, body, part); });
        if (closed || error.done)
            error_message_.reset();
    }
}

} // namespace orvella::ui
