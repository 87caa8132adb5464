// The AI assistants window's frame: its probes and check answers before the
// dialog, and the port request it made after.
#include "orvella/ui/frame/app.hpp"

#include "control/assistants_window.hpp"

#include <mutex>

namespace orvella::ui {

/** The wake outlives the App when a check's worker still runs, so it is
    shared with the workers and emptied when the window goes. */
struct AssistantsWake {
    std::mutex lock;
    std::function<void()> wake;
};

struct AssistantsFrame {
    AssistantsWindowState window{};
    std::shared_ptr<AssistantsWake> wake = std::make_shared<AssistantsWake>();

    RepaintRequest repaint() const {
        return [wake = wake] {
            const std::lock_guard hold(wake->lock);
            if (wake->wake)
                wake->wake();
        };
    }
};

std::shared_ptr<AssistantsFrame> App::make_assistants_frame() { return std::make_shared<AssistantsFrame>(); }

AssistantsWindowState& App::assistants_state() noexcept { return assistants_->window; }
bool App::assistants_open() const noexcept { return assistants_->window.open; }

void App::set_assistants_wake(std::function<void()> wake) {
    const std::lock_guard hold(assistants_->wake->lock);
    assistants_->wake->wake = std::move(wake);
}

void App::open_assistants() { open_assistants_window(assistants_->window); }

void App::assistants_window(editors::Ui& ui) {
    AssistantsWindowState& state = assistants_->window;
    if (!state.open)
        return;
    // The port that listens, when one does: `--control` starts one the
    // preference does not name, and the window must offer what answers.
    if (state.port == 0)
        state.port = control_port_ ? control_port_->port() : prefs_.assistants_port;
    if (state.rows.empty())
        refresh_integrations(state, assistants_->repaint(), state.port);
    apply_claude_code_check(state);

    std::vector<AssistantCall> recent;
    recent.reserve(recent_tool_calls_.size());
    for (const RecentToolCall& call : recent_tool_calls_)
        recent.push_back({ call.tool, call.at });
    AssistantsWindowInputs inputs{ state };
    inputs.repaint = assistants_->repaint();
    inputs.listening = control_port_ ? std::optional<std::uint16_t>(control_port_->port()) : std::nullopt;
    inputs.recent = recent;
    inputs.now = std::chrono::system_clock::now();
    const bool closed = show_dialog(ui, assistants_window_spec(),
                                    [&](editors::Ui& body, DialogPart part) { ui::assistants_window(body, part, inputs); });

    carry_out_assistants_window(inputs, closed);
}

void App::carry_out_assistants_window(const AssistantsWindowInputs& inputs, bool closed) {
    AssistantsWindowState& state = assistants_->window;
    if (inputs.check_again) {
        state.notice.reset();
        refresh_integrations(state, assistants_->repaint(), state.port);
    }
    if (closed || inputs.done)
        state.open = false;
    // A request made in the frame that closed the window still holds.
    switch (inputs.action.kind) {
    case ControlAction::Kind::None: return;
    case ControlAction::Kind::Stop:
        control_port_.reset();
        prefs_.assistants = false;
        break;
    case ControlAction::Kind::Start:
        if (auto started = restart_control_port(inputs.action.port); started.ok()) {
            prefs_.assistants = true;
            prefs_.assistants_port = inputs.action.port;
        } else {
            error_message_ = started.error().message;
        }
        break;
    }
    if (hooks_.save_ui)
        hooks_.save_ui(prefs_);
}

} // namespace orvella::ui
