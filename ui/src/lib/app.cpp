/*
 * Builds the app from its start values and runs the main window's frame. `create` restores the
 * layout and starts the plugin scan and control channel; after that `logic` applies due settings
 * and answers tool calls, while `ui` draws the panes and ends the frame. Layout changes go through
 * `save_layout`, which also marks the settings as due again. Values meant for other holders of the
 * shared cell are written only when it can be borrowed.
 */
#include "orvella/ui/frame/app.hpp"

#include "orvella/core/log.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/editors/style.hpp"
#include "orvella/editors/translation.hpp"
#include "orvella/plugins/plugin_window.hpp"
#include "orvella/ui/frame/app_layout.hpp"
#include "orvella/ui/frame/pane_ui.hpp"
#include "orvella/ui/tabs/show_panes.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>

namespace orvella::ui {

namespace {

constexpr std::string_view k_log_target = "ui";

// A variable that is set but empty counts as unset, so it never becomes an empty path.
std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::filesystem::path(value);
}

/** The window's toolkit as the settings reach it. */
class WindowToolkit final : public InterfaceToolkit {
public:
    // Holds references only, so it must not outlive the interface or the zoom value; `logic` makes
    // a new one each frame.
    WindowToolkit(editors::Ui& ui, float& zoom) : ui_(ui), zoom_(zoom) {}
    void apply_look(InterfaceLanguage language, const editors::Palette& palette) override {
        editors::set_language(language);
        editors::install_fonts(ui_);
        editors::set_theme(palette);
        ui_.set_visuals(editors::apply_visuals(palette));
        // Both styles get the text sizes, so that neither is left behind if the other becomes the
        // active one.
        editors::text_styles(ui_.dark_style());
        editors::text_styles(ui_.light_style());
    }
    float zoom() const override { return zoom_; }
    void set_zoom(float zoom) override { zoom_ = zoom; }
    void repaint_all_viewports() override { ui_.request_repaint(); }

private:
    editors::Ui& ui_;
    float& zoom_;
};

} // namespace

StartEnvironment StartEnvironment::from_process(bool plugins_allowed) {
    return { env_path("XDG_MUSIC_DIR"), env_path("HOME"), plugins_allowed };
}

PluginScan launch_plugin_scan(const AppHooks& hooks, std::vector<std::filesystem::path> folders, bool rescan) {
    PluginScan scan;
    // The progress record exists even when no scan hook is set, so a reader need not test it; only
    // the handle then keeps its default.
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

    // The scan reads `start.hooks`, so it has to come before the hooks are moved into the app
    // further down.
    if (start.environment.plugins_allowed)
        app.plugin_scan_ = launch_plugin_scan(start.hooks, app.prefs_.plugin_dirs, false);

    // A port that cannot be opened is only logged: the app starts without a control channel and
    // `answer_tool_calls` then returns at once.
    if (app.prefs_.assistants) {
        auto port = start_control_channel(app.prefs_.assistants_port);
        if (port.ok())
            app.control_port_ = std::move(*port);
        else
            log::warn(k_log_target, "AI assistants: " + port.error().message);
    }

    const auto& env = start.environment;
    // The music folder wins, then the home folder, then the root.
    app.browser_folder_ = env.music_folder ? *env.music_folder : env.home ? *env.home : std::filesystem::path("/");

    app.shared_ = std::make_shared<UiSharedCell>();
    app.recent_ = std::move(start.recent);
    app.hooks_ = std::move(start.hooks);
    app.recovery_ = std::move(start.recovery);
    app.document_ = std::move(start.document);
    // The view is made from the app's own document, after the move; without a document it keeps
    // its default timeline.
    if (app.document_)
        app.view_.timeline = TimelineView::create(app.document_);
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
    // Kept for the frames to come, since the returned options belong to the caller.
    housekeeping_.maximize_countdown = options.maximize_countdown;
    return options;
}

void App::save_layout(std::optional<std::string> text) {
    // The stored settings are applied again on the next frame.
    settings_applied_ = false;
    // The text is copied here and moved on the next line; swapping the two would store an emptied
    // text in the preferences.
    prefs_.layout = text;
    housekeeping_.saved_layout_text = std::move(text);
    if (hooks_.save_ui)
        hooks_.save_ui(prefs_);
}

void App::answer_tool_calls() {
    // Every call taken is answered, also when no project is open, so that no caller is left
    // without a reply.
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

void App::hide_pane(Pane pane) {
    // A pane already detached changes nothing and saves nothing, which keeps the list free of
    // duplicates.
    if (std::find(detached_.begin(), detached_.end(), pane) != detached_.end())
        return;
    detached_.push_back(pane);
    // Tiles are hidden by id, not removed, so the pane keeps its place in the layout. Container
    // tiles hold no `Pane` and are passed over.
    for (const auto& [id, tile] : layout_.tiles) {
        const Pane* held = std::get_if<Pane>(&tile);
        if (held != nullptr && *held == pane &&
            std::find(layout_.invisible.begin(), layout_.invisible.end(), id) == layout_.invisible.end())
            layout_.invisible.push_back(id);
    }
    // Set before the save, because `save_layout` hands the whole of `prefs_` to the hook.
    prefs_.detached = detached_;
    save_layout(write_layout_json(layout_));
}

void App::logic(editors::Ui& ui, editors::NativeWindow& window) {
    // Every frame: the window can be made anew by the window system.
    plugins::set_host_window_id(window.host_window_id());
    WindowToolkit toolkit(ui, zoom_);
    // Settings come before the tool calls, so a call is answered with this frame's settings
    // already applied.
    apply_settings_if_due(toolkit);
    answer_tool_calls();
}

bool App::apply_settings_if_due(InterfaceToolkit& toolkit) {
    if (settings_applied_)
        return false;
    // The key map is upgraded in `prefs_` itself, before the preferences are applied. The flag
    // then stays set until `save_layout` clears it.
    Keymap::upgrade(prefs_.keymap);
    apply_interface_prefs(prefs_, toolkit);
    settings_applied_ = true;
    return true;
}

std::chrono::milliseconds App::repaint_delay(FrameClock::time_point now, const FrameActivity& activity) {
    const auto delay = pacer_.delay(now, activity);
    // Publishing is optional: if the cell is borrowed elsewhere, the caller still gets the delay.
    if (auto shared = shared_->try_borrow())
        shared->repaint_delay = delay;
    return delay;
}

void App::ui(editors::Ui& ui, editors::NativeWindow&, FrameHost& host) {
    // Nothing plays or records in the main window before the project tabs
    // hold documents: the frame's activity is that of an idle window.
    const auto delay = repaint_delay(host.now(), FrameActivity{});
    // The parts capture locals by reference and are used up by the drawing step within this call.
    PanesOnlyFrameParts parts([&](TimelineSettings& settings) { draw_panes(ui, settings); }, [&] { end_frame(host, delay); });
    run_drawing_step(parts, FrameConditions{}, timeline_settings_, view_timeline_settings_, {});
}

void App::draw_panes(editors::Ui& ui, TimelineSettings& settings) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({ 0, 0 });
    ImGui::SetNextWindowSize(display);
    ImGui::Begin("##central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings);
    PaneViews views{ view_, settings, note_editor_ };
    // The layout is only read for drawing here; a pane that asks for its own window is returned
    // and handled after the drawing.
    const auto own_window = show_panes(layout_, { 0, 0, display.x, display.y },
                                       [&](Pane pane, TileRect area) { pane_ui(views, ui, pane, area); });
    // ImGui needs `End` for every `Begin`, whatever `Begin` returned. `hide_pane` waits until
    // after it because it changes the layout just drawn.
    ImGui::End();
    if (own_window)
        hide_pane(*own_window);
}

void App::on_exit() {}

void App::end_frame(FrameHost& host, std::chrono::milliseconds repaint_delay) {
    // The callbacks let the housekeeping compare the current layout text with the stored one and
    // save through `save_layout`, which keeps `saved_layout_text` in step.
    const LayoutStore store{ [this]() -> std::optional<std::string> { return write_layout_json(layout_); },
                             [this](std::optional<std::string> text) { save_layout(std::move(text)); } };
    // The qualifier picks the namespace's function; without it the name would find this method.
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
