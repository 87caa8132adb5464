// The App's bar and dialogs: the menu bar panel, the palette, its own dialogs and the notices.
#include "orvella/ui/frame/app.hpp"

#include "orvella/editors/buttons.hpp"
#include "orvella/editors/translation.hpp"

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
constexpr float k_footer_margin_x = 16.0f;
constexpr editors::Rgba k_error_accent = editors::Rgba::rgb(232, 72, 72);

std::string text(std::string_view english) { return std::string(editors::tr(english)); }

// The project's name as the unsaved-changes dialog shows it: the title
// without its trailing unsaved marks.
std::string project_name(const std::shared_ptr<Document>& document) {
    if (!document)
        return {};
    std::string name = document->title();
    while (name.ends_with(" *"))
        name.resize(name.size() - 2);
    return name;
}

// Puts the cursor so that buttons of `width` in total end at the footer's
// right margin.
void align_footer_right(float width) {
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - k_footer_margin_x;
    ImGui::SameLine();
    ImGui::SetCursorScreenPos({ std::max(right - width, ImGui::GetCursorScreenPos().x), ImGui::GetCursorScreenPos().y });
}

float button_width(std::string_view label) {
    return ImGui::CalcTextSize(label.data(), label.data() + label.size()).x + 2 * ImGui::GetStyle().FramePadding.x;
}

float accent_button_width(const editors::Ui& ui, std::string_view label) {
    const editors::ToolkitStyle& style = ui.style();
    return ui.fonts().text_size(label, style.font(editors::TextStyle::Button)).x + 2 * style.spacing.button_padding.x;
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
        std::vector<std::string> none;
        std::vector<std::string>& pushed = document_ ? document_->notices : none;
        const bool archiving = document_ && document_->archive_thread.has_value();
        // The scan reports a fraction only, not its counts of files: no scan line yet.
        if (const auto wanted = notices_overlay(ui, notice_board_, pushed, archiving, std::nullopt, host.now()))
            delay = std::min(delay, *wanted);
    };
}

void App::menu_bar_panel(editors::Ui& ui, FrameActions& actions) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float row = std::max(ImGui::GetFontSize() + 2 * k_bar_button_padding_y, k_bar_indicator_height);
    menu_height_ = row + 2 * k_bar_padding_y;

    MenuBarValues values;
    values.keymap = prefs_.keymap;
    if (document_ && !document_->history.undo_stack.empty())
        values.undo_label = document_->history.undo_stack.back().label;
    if (document_ && !document_->history.redo_stack.empty())
        values.redo_label = document_->history.redo_stack.back().label;
    values.recent = recent_;
    values.transport_at_bottom = prefs_.transport_bottom;
    values.transport_large = prefs_.transport_large;
    status_.assistants_port = control_port_ ? std::optional<std::uint16_t>(control_port_->port()) : std::nullopt;
    const MenuBarTargets targets{ windows_.preferences_open, windows_.preferences_page,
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
}

void App::dialogs(editors::Ui& ui) {
    if (pending_request_) {
        const std::string name = project_name(document_);
        DialogSpec spec;
        spec.id = "unsaved";
        spec.title = text("Unsaved changes");
        spec.subtitle = name;
        spec.width = 460.0f;
        std::optional<UnsavedChoice> answer;
        const bool closed = show_dialog(ui, spec, [&](editors::Ui& body_ui, DialogPart part) {
            if (part == DialogPart::Content) {
                ImGui::TextWrapped(
                    "%s", editors::fill_placeholders(editors::tr("Save the changes to \"{project}\" first?"),
                                                     { { "project", name } })
                              .c_str());
                return;
            }
            const std::string dont = text("Don't save");
            const std::string cancel = text("Cancel");
            const std::string save = text("Save");
            if (ImGui::Button(dont.c_str()))
                answer = UnsavedChoice::DontSave;
            align_footer_right(button_width(cancel) + 8.0f + accent_button_width(body_ui, save));
            if (ImGui::Button(cancel.c_str()))
                answer = UnsavedChoice::Cancel;
            ImGui::SameLine();
            if (editors::accent_button(body_ui, true, save).clicked)
                answer = UnsavedChoice::Save;
        });
        // An answer given in the frame of a close wins over the close.
        if (!answer && closed)
            answer = UnsavedChoice::Cancel;
        if (answer)
            answer_unsaved(*answer);
    }

    if (windows_.show_about) {
        DialogSpec spec;
        spec.id = "about";
        spec.title = "Orvella";
        spec.subtitle = text("Record, edit, mix and master music on Linux");
        spec.width = 600.0f;
        bool done = false;
        const bool closed = show_dialog(ui, spec, [&](editors::Ui& body_ui, DialogPart part) {
            if (part == DialogPart::Content) {
                ImGui::TextUnformatted(
                    editors::fill_placeholders(editors::tr("Version {version}"),
                                               { { "version", std::string(k_program_version) } })
                        .c_str());
                return;
            }
            const std::string close = text("Close");
            align_footer_right(accent_button_width(body_ui, close));
            if (editors::accent_button(body_ui, true, close).clicked)
                done = true;
        });
        if (closed || done)
            windows_.show_about = false;
    }

    if (error_message_) {
        const std::string message = *error_message_;
        DialogSpec spec;
        spec.id = "error";
        spec.title = text("Error");
        spec.subtitle = text("Orvella could not do what was asked");
        spec.width = 500.0f;
        spec.accent = k_error_accent;
        bool done = false;
        const bool closed = show_dialog(ui, spec, [&](editors::Ui& body_ui, DialogPart part) {
            if (part == DialogPart::Content) {
                ImGui::TextWrapped("%s", message.c_str());
                return;
            }
            const std::string copy = text("Copy the message");
            const std::string ok = text("OK");
            if (ImGui::Button(copy.c_str()))
                ImGui::SetClipboardText(message.c_str());
            align_footer_right(accent_button_width(body_ui, ok));
            if (editors::accent_button(body_ui, true, ok).clicked)
                done = true;
        });
        if (closed || done)
            error_message_.reset();
    }
}

} // namespace orvella::ui
