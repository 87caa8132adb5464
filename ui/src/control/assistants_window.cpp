/*
 * Draws the AI assistants window afresh each frame and carries out its button presses. A call
 * draws either the body or the footer; wishes about the control port, a new probe or closing are
 * left in the inputs for the caller, while Add, Update and Remove act at once or, for Claude Code,
 * on a worker. Rows, notice, port and running check live in AssistantsWindowState, which outlasts
 * the frame. A worker's result reaches them only through apply_claude_code_check, which therefore
 * has to be called again until the result has come.
 */
#include "control/assistants_window.hpp"

#include "dialogs/dialog_controls.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

namespace orvella::ui {
namespace {

constexpr editors::Rgba k_green = editors::Rgba::rgb(86, 196, 110);
constexpr editors::Rgba k_orange = editors::Rgba::rgb(232, 140, 50);
constexpr editors::FontId k_mono_font{ editors::monospace_family, 12.0f };
constexpr editors::FontId k_status_font{ editors::proportional_family, 11.5f };
constexpr std::uint16_t k_lowest_port = 1024;
/** What the screen keeps for the card's header and footer below the body. */
constexpr float k_body_room_below = 240.0f;
// Wins over the room on a very low screen: a display 300 high leaves 300 - 240 = 60, and the body
// still gets 160.
constexpr float k_body_min_height = 160.0f;

std::string text(std::string_view english) { return std::string(editors::tr(english)); }

std::string filled(std::string_view english, std::string_view name, std::string value) {
    return editors::fill_placeholders(editors::tr(english), { { name, std::move(value) } });
}

/** The card that holds the rows and the latest calls. */
bool begin_card(const char* id, float height) {
    // Pushed before BeginChild and popped right after it, so the card takes these values and the
    // widgets inside do not. The caller must call EndChild whatever this returns.
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.0f, 10.0f));
    const bool shown = ImGui::BeginChild(id, ImVec2(0.0f, height), true, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar(2);
    return shown;
}

// The box is set from `listening` on each frame, so it shows whether the port is open and not what
// was last clicked. A click only files a request; if the start fails, the box reads off again.
void access_section(editors::Ui& ui, AssistantsWindowInputs& in) {
    dialog_section_heading(ui, "Access");
    dialog_row_label(ui, "Control");
    bool on = in.listening.has_value();
    if (editors::check_box(text("Allow AI assistants to drive Orvella").c_str(), &on))
        in.action = on ? ControlAction{ ControlAction::Kind::Start, in.state.port } : ControlAction{ ControlAction::Kind::Stop, 0 };

    dialog_row_label(ui, "Port");
    int port = in.state.port;
    ImGui::SetNextItemWidth(120.0f);
    if (ImGui::DragInt("##assistants-port", &port, 1.0f, k_lowest_port, 65535, "%d", ImGuiSliderFlags_AlwaysClamp))
        in.state.port = static_cast<std::uint16_t>(std::clamp(port, int{ k_lowest_port }, 65535));
    // True only in the frame in which editing ends, so a drag from 8000 to 8005 asks for one
    // restart, not five. While the port is off, only the field changes. The rows were judged
    // against the old port, hence the refresh.
    if (ImGui::IsItemDeactivated() && in.listening && *in.listening != in.state.port) {
        in.action = { ControlAction::Kind::Start, in.state.port };
        refresh_integrations(in.state, in.repaint, in.state.port);
    }
    dialog_note(ui, text("Change it only if another program uses this port, then update the assistants below"));
    dialog_section_end();
}

void state_cell(editors::Ui& ui, const IntegrationRow& row) {
    const editors::Palette& palette = editors::ui_palette(ui);
    if (!row.state.ok()) {
        dialog_text_colored(ui, "● " + text("Its settings cannot be read"), k_orange);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", row.state.error().c_str());
        return;
    }
    switch (row.state.value()) {
    case IntegrationState::Added: dialog_text_colored(ui, "● " + text("Added"), k_green); break;
    case IntegrationState::OtherPort:
        dialog_text_colored(ui, "● " + text("Added for another port: update it"), k_orange);
        break;
    case IntegrationState::NotAdded:
        // `present` matters only here: a registration that exists is shown even when the
        // application itself is not found.
        dialog_text_colored(ui, "● " + text(row.present ? "Not added" : "Not found on this computer"), palette.text_weak);
        break;
    }
}

// A press is noted in `pressed` (true for Add and Update, false for Remove) and carried out after
// the card is closed, so that neither the rows nor the check change while they are being drawn.
void connect_section(editors::Ui& ui, AssistantsWindowInputs& in, bool claude_found) {
    dialog_section_heading(ui, "Connect an assistant");
    std::optional<std::pair<AssistantApp, bool>> pressed;
    // The 20 added to the rows' height below is begin_card's padding of 10 above and below.
    const float row_height = ImGui::GetFrameHeightWithSpacing() + 4.0f;
    if (begin_card("##assistant-apps", row_height * static_cast<float>(in.state.rows.size()) + 20.0f) &&
        ImGui::BeginTable("##assistant-rows", 3, ImGuiTableFlags_SizingStretchProp)) {
        for (const IntegrationRow& row : in.state.rows) {
            // The button labels repeat from row to row and ImGui tells widgets apart by label, so
            // each row needs an id of its own. Each way out of the loop body has to pop it.
            ImGui::PushID(static_cast<int>(row.app));
            ImGui::TableNextRow(ImGuiTableRowFlags_None, row_height);
            ImGui::TableNextColumn();
            dialog_text(ui, assistant_app_name(row.app));
            ImGui::TableNextColumn();
            // While a check runs, the row has no buttons, so no second Claude Code action can be
            // pressed over the first.
            if (row.app == AssistantApp::ClaudeCode && in.state.check) {
                dialog_spinner(ui, editors::ui_palette(ui).text_weak);
                dialog_text(ui, text("Checking…"));
                ImGui::PopID();
                continue;
            }
            state_cell(ui, row);
            ImGui::TableNextColumn();
            // Unreadable settings count as neither state, so such a row offers Add.
            const bool added = row.state.ok() && row.state.value() == IntegrationState::Added;
            const bool other = row.state.ok() && row.state.value() == IntegrationState::OtherPort;
            if (added || other) {
                if (other) {
                    if (dialog_button_fill(ui, text("Update"), std::nullopt).clicked)
                        pressed = { row.app, true };
                    editors::same_line(k_dialog_button_gap);
                }
                if (dialog_button_fill(ui, text("Remove"), std::nullopt).clicked)
                    pressed = { row.app, false };
            } else {
                // Claude Code is registered by running its command, so Add needs that command. The
                // others are registered in a settings file, and their Add stays enabled even when
                // the row reads "Not found on this computer".
                const bool allowed = row.app != AssistantApp::ClaudeCode || claude_found;
                ImGui::BeginDisabled(!allowed);
                if (dialog_button_fill(ui, text("Add"), std::nullopt).clicked && allowed)
                    pressed = { row.app, true };
                ImGui::EndDisabled();
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    // ImGui wants EndChild even when BeginChild returned false, but EndTable only after a
    // BeginTable that returned true.
    ImGui::EndChild();
    if (pressed)
        press_integration_button(in.state, in.repaint, pressed->first, pressed->second);
    if (in.state.notice)
        dialog_text_colored(ui, in.state.notice->text, in.state.notice->ok ? k_green : k_orange);
}

void terminal_line(editors::Ui& ui, std::uint16_t port) {
    dialog_text(ui, text("Claude Code, in a terminal:"));
    const std::string line = claude_terminal_line(port);
    const float line_width = ui.fonts().text_size(line, k_mono_font).x;
    // The line grows with the program's path: "Copy" goes under it when
    // beside it would cross the card's edge.
    const bool beside = line_width + k_dialog_button_gap + k_dialog_button_min_width <= ImGui::GetContentRegionAvail().x;
    dialog_painted_text(ui, line, k_mono_font, editors::ui_palette(ui).text);
    if (beside)
        editors::same_line(k_dialog_button_gap);
    if (dialog_button_fill(ui, text("Copy"), std::nullopt).clicked)
        ImGui::SetClipboardText(line.c_str());
}

void other_assistants(editors::Ui& ui, AssistantsWindowInputs& in) {
    dialog_row_label(ui, "Other assistants");
    if (dialog_button_fill(ui, text("Copy its configuration"), std::nullopt).clicked) {
        ImGui::SetClipboardText(assistant_configuration_text(in.state.port).c_str());
        // connect_section has already been drawn in this frame, so the notice appears from the
        // next one.
        in.state.notice = IntegrationNotice{ true, text("Copied: paste it into the assistant's MCP settings.") };
    }
    dialog_note(ui, text("For an assistant that speaks MCP and is not listed above."));
    dialog_note(ui, text("ChatGPT only reaches MCP servers on the internet for now, not programs of this computer."));
}

void lately(editors::Ui& ui, const AssistantsWindowInputs& in) {
    dialog_section_heading(ui, "Lately");
    if (in.recent.empty()) {
        dialog_note(ui, text("No assistant has called Orvella since it started."));
        return;
    }
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const float height = std::min(120.0f, line * static_cast<float>(in.recent.size()) + 20.0f);
    if (begin_card("##assistant-calls", height)) {
        for (const AssistantCall& call : in.recent) {
            dialog_painted_text(ui, call.tool, k_mono_font, editors::ui_palette(ui).text);
            const std::string age = call_age_text(call.at, in.now);
            editors::same_line(0.0f);
            // The width left after the tool's name, less the age's own, pushes the age to the
            // right edge. With no room to spare it follows the name directly.
            const float right = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(age.c_str()).x;
            if (right > 0.0f)
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + right);
            dialog_text_colored(ui, age, editors::ui_palette(ui).text_weak);
        }
    }
    ImGui::EndChild();
}

// Defined in the second unnamed namespace block, which is the same namespace as this one within
// the source file.
void body(editors::Ui& ui, AssistantsWindowInputs& in);

void footer(editors::Ui& ui, AssistantsWindowInputs& in) {
    // Shows the port really in use, which can differ from the field while that is being dragged.
    if (in.listening)
        dialog_painted_text(ui, filled("On: listening on this computer, port {port}", "port", std::to_string(*in.listening)),
                            k_status_font, k_green);
    else
        dialog_painted_text(ui, text("Off: assistants cannot reach Orvella"), k_status_font,
                            editors::ui_palette(ui).text_weak);
    editors::same_line(0.0f);
    const std::string again = text("Check again");
    const std::string done = text("Done");
    move_to_footer_right(ui, { again, done });
    if (dialog_button_fill(ui, again, std::nullopt).clicked)
        in.check_again = true;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", text("Look again for the assistants of this computer").c_str());
    editors::same_line(k_dialog_button_gap);
    if (dialog_button(ui, done, true).clicked)
        in.done = true;
}

} // namespace

DialogSpec assistants_window_spec() {
    DialogSpec spec;
    spec.id = "assistants";
    spec.title = text("AI assistants");
    spec.subtitle = text("Claude, Cursor, Gemini and others, working on the open project");
    spec.width = 620.0f;
    spec.modal = false;
    return spec;
}

void assistants_window(editors::Ui& ui, DialogPart part, AssistantsWindowInputs& in) {
    if (part == DialogPart::Footer) {
        footer(ui, in);
        return;
    }
    // The body scrolls on a low screen, so the header and the footer stay on it.
    const ImGuiID height_key = ImGui::GetID("assistants-body-height");
    // The child needs its height before its content is laid out, so the height measured in the
    // last frame is used. On a display 800 high the room is 560: a body of 430 is 560 high in the
    // first frame and 430 from the next.
    const float room = std::max(k_body_min_height, ImGui::GetIO().DisplaySize.y - k_body_room_below);
    const float* last = ui.find_memory<float>(height_key);
    const float height = std::min(last != nullptr ? *last : room, room);
    if (ImGui::BeginChild("assistants-body", ImVec2(0.0f, height), false, ImGuiWindowFlags_NoBackground)) {
        body(ui, in);
        // The cursor position includes scrolling, so this is the full content height even when
        // only a part shows; the spacing ImGui adds after the last item is taken off. A body that
        // was not drawn must not be measured.
        ui.store_memory(height_key, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::EndChild();
}

namespace {

void body(editors::Ui& ui, AssistantsWindowInputs& in) {
    dialog_note(ui, text("An AI assistant can hear, look at and change the open project: it measures the mix, finds "
                         "what masks what, sets equalizers and levels. Every change it makes can be undone."));
    access_section(ui, in);
    // Looked up on each drawing, so a `claude` that appears while the window is open enables Add
    // and removes the terminal line without a new probe.
    const bool claude_found = find_claude_command().has_value();
    connect_section(ui, in, claude_found);
    if (!claude_found)
        terminal_line(ui, in.state.port);
    dialog_section_end();
    other_assistants(ui, in);
    dialog_section_end();
    lately(ui, in);
    dialog_section_end();
    dialog_note(ui, text("Orvella answers only programs of this computer and this user. What the assistant reads "
                         "(names, measurements, pictures) goes to its provider, like anything you ask it."));
}

} // namespace

// A check still running is left in place. Until the rows are rebuilt its state has no row to go
// to, but the notice of an add or remove is still set.
void open_assistants_window(AssistantsWindowState& state) {
    state.open = true;
    state.rows.clear();
    state.notice.reset();
}

void apply_claude_code_check(AssistantsWindowState& state) {
    if (!state.check)
        return;
    std::optional<ClaudeCodeCheckResult> result = state.check->try_receive();
    if (!result)
        return;
    // Dropping the check ends the spinner and brings the row's buttons back; the result is already
    // held in the local.
    state.check.reset();
    for (IntegrationRow& row : state.rows)
        if (row.app == AssistantApp::ClaudeCode)
            row.state = result->state;
    // A plain check carries no action result and leaves the present notice standing.
    if (result->action_result)
        state.notice = integration_result_text(AssistantApp::ClaudeCode, result->action == IntegrationAction::Add,
                                               *result->action_result);
}

void press_integration_button(AssistantsWindowState& state, const RepaintRequest& repaint, AssistantApp app, bool add) {
    if (app == AssistantApp::ClaudeCode) {
        // The outcome comes later, so an older notice would otherwise stand beside the spinner as
        // if it belonged to this press.
        state.notice.reset();
        start_claude_code_check(state, repaint, state.port, add ? IntegrationAction::Add : IntegrationAction::Remove);
        return;
    }
    const IntegrationOutcome outcome = add ? add_integration(app, state.port) : remove_integration(app);
    state.notice = integration_result_text(app, add, outcome);
    // The state is asked for again rather than derived from the outcome, so a failed add or remove
    // also leaves a true row.
    for (IntegrationRow& row : state.rows)
        if (row.app == app)
            row.state = integration_state(app, state.port);
}

// Divisions round down and hours never turn into days: 59 reads "59 s ago", 3599 "59 min ago",
// 7199 "1 h ago" and 90000 "25 h ago".
std::string call_age_text(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now) {
    const auto seconds = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now - at).count());
    if (seconds < 60)
        return filled("{n} s ago", "n", std::to_string(seconds));
    if (seconds < 3600)
        return filled("{n} min ago", "n", std::to_string(seconds / 60));
    return filled("{n} h ago", "n", std::to_string(seconds / 3600));
}

std::string assistant_configuration_text(std::uint16_t port) {
    // A brace list of a string and a value is read as a key with its value, so the nesting gives
    // objects, not arrays.
    return json{ { "mcpServers", { { "orvella", mcp_server_entry(port) } } } }.dump(2);
}

} // namespace orvella::ui
