#pragma once
/** The AI assistants window: the control port's switch and number, the
    assistant applications with their Add, Update and Remove, the
    configuration for any other assistant, and the latest calls. A floating
    dialog drawn by the application frame, which carries out the port
    request after drawing.  [ui] unless marked */

#include "control/assistant_integrations.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** What the window asks of the control port in one frame. */
struct ControlAction {
    enum class Kind : std::uint8_t { None, Start, Stop };
    Kind kind = Kind::None;
    std::uint16_t port = 0;
    friend bool operator==(const ControlAction&, const ControlAction&) = default;
};

/** One of the latest assistant calls, as the window lists it. */
struct AssistantCall {
    std::string_view tool;
    std::chrono::system_clock::time_point at;
};

/** One frame's inputs and answers of the window. */
struct AssistantsWindowInputs {
    AssistantsWindowState& state;
    RepaintRequest repaint{};
    /** The port the control port listens on; none while it is off. */
    std::optional<std::uint16_t> listening{};
    std::span<const AssistantCall> recent{};
    std::chrono::system_clock::time_point now{};
    ControlAction action{};
    bool done = false;
    bool check_again = false;
};

/** "AI assistants", floating, 620 wide.  [ui] */
DialogSpec assistants_window_spec();

/** The body or, for the footer part, the control status, "Check again" and
    "Done".  [ui] */
void assistants_window(editors::Ui& ui, DialogPart part, AssistantsWindowInputs& inputs);

/** Opens the window: the applications are probed again at its next drawing
    and the last notice goes.  [any] */
void open_assistants_window(AssistantsWindowState& state);

/** Takes the Claude Code check's result once it has come: the row's state,
    and the notice of an add or remove.  [ui] */
void apply_claude_code_check(AssistantsWindowState& state);

/** An Add (also Update) or Remove on a row: Claude Code's goes to its
    worker, the others run at once and set the notice and the row's state.  [ui] */
void press_integration_button(AssistantsWindowState& state, const RepaintRequest& repaint, AssistantApp app, bool add);

/** "{n} s ago" below a minute, "{n} min ago" below an hour, else "{n} h ago";
    a call from the future reads "0 s ago".  [ui] */
std::string call_age_text(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now);

/** {"mcpServers": {"orvella": entry}} two spaces in, without a final line
    feed, for any other assistant's settings.  [any] */
std::string assistant_configuration_text(std::uint16_t port);

} // namespace orvella::ui
