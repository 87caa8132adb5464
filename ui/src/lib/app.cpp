#include "orvella/ui/frame/app.hpp"

#include "orvella/core/log.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/frame/app_layout.hpp"

#include <cstdlib>

namespace orvella::ui {

namespace {

constexpr std::string_view k_log_target = "ui";

std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

StartEnvironment StartEnvironment::from_process(bool plugins_allowed) {
    return { env_path("XDG_MUSIC_DIR"), env_path("HOME"), plugins_allowed };
}

PluginScan launch_plugin_scan(const AppHooks& hooks, std::vector<std::filesystem::path> folders, bool rescan) {
    PluginScan scan;
    scan.progress = std::make_shared<PluginScanProgress>();
    if (hooks.scan_plugins)
        scan.handle = hooks.scan_plugins(std::move(folders), rescan, scan.progress);
    return scan;
}

App App::create(AppStart start) {
    App app;
    app.prefs_ = std::move(start.prefs);
    app.layout_ = restore_pane_layout(app.prefs_);
    app.detached_ = app.prefs_.detached;

    if (start.environment.plugins_allowed)
        app.plugin_scan_ = launch_plugin_scan(start.hooks, app.prefs_.plugin_dirs, false);

    if (app.prefs_.assistants) {
        auto port = start_control_channel(app.prefs_.assistants_port);
        if (port.ok())
            app.control_port_ = std::move(*port);
        else
            log::warn(k_log_target, "AI assistants: " + port.error().message);
    }

    const auto& env = start.environment;
    app.browser_folder_ = env.music_folder ? *env.music_folder : env.home ? *env.home : std::filesystem::path("/");

    app.shared_ = std::make_shared<UiSharedCell>();
    app.recent_ = std::move(start.recent);
    app.hooks_ = std::move(start.hooks);
    app.recovery_ = std::move(start.recovery);
    app.document_ = std::move(start.document);
    app.folders_ = std::move(start.folders);
    app.document_env_ = std::move(start.document_env);
    app.audio_host_ = std::move(start.audio_host);
    app.file_dialogs_ = std::move(start.file_dialogs);
    app.clock_ = std::move(start.clock);
    app.open_address_ = std::move(start.open_address);
    // The text as read counts as saved: a start that only repaired the
    // layout stores it at the first check, one that changed nothing never.
    app.housekeeping_.saved_layout_text = app.prefs_.layout;
    app.housekeeping_.last_layout_check = FrameHost::Clock::now();
    return app;
}

MainWindowOptions App::window_options(std::optional<std::string_view> env_size) {
    auto options = main_window_options(prefs_, env_size);
    housekeeping_.maximize_countdown = options.maximize_countdown;
    return options;
}

void App::save_layout(std::optional<std::string> text) {
    prefs_.layout = text;
    housekeeping_.saved_layout_text = std::move(text);
    if (hooks_.save_ui)
        hooks_.save_ui(prefs_);
}

void App::logic(editors::Ui&, editors::NativeWindow&) { answer_tool_calls(); }

void App::answer_tool_calls() {
    if (!control_port_)
        return;
    for (auto& call : control_port_->take_calls()) {
        if (!document_) {
            call.answer(fail(std::string("no project is open")));
            continue;
        }
        ToolContext context{ *document_, true };
        call.answer(dispatch_tool(context, call.tool(), call.arguments()));
    }
}

void App::ui(editors::Ui&, editors::NativeWindow&, FrameHost& host) { end_frame(host, repaint_delay()); }

void App::on_exit() {}

void App::end_frame(FrameHost& host, std::chrono::milliseconds repaint_delay) {
    const LayoutStore store{ [this]() -> std::optional<std::string> { return write_layout_json(layout_); },
                             [this](std::optional<std::string> text) { save_layout(std::move(text)); } };
    ui::end_frame(housekeeping_, prefs_.window, host, store, repaint_delay);
    if (auto shared = shared_->try_borrow()) {
        shared->keyboard_taken = keyboard_taken();
        shared->repaint_delay = repaint_delay;
    }
}

std::array<float, 4> App::clear_color() noexcept {
    return { 8.0f / 255.0f, 8.0f / 255.0f, 8.0f / 255.0f, 180.0f / 255.0f };
}

} // namespace orvella::ui
