/*
 * Opens the native window and runs the App in it until it closes. run_window turns the App's
 * options into native ones, then hands the App to a MainWindowFrames, which passes the toolkit's
 * calls for input, logic, drawing and exit on to it. The shared interface state is lent out before
 * each drawing and withdrawn when the frames object goes. A flag shared with run_window brings the
 * picture's outcome back after the App is gone.
 */
#include "orvella/ui/frame/run_window.hpp"

#include "orvella/core/log.hpp"
#include "orvella/editors/window/window_icon.hpp"
#include "orvella/ui/frame/window_frame_host.hpp"
#include "frame/frame_texts.hpp"

#include <cstdlib>

namespace orvella::ui {

namespace {

using frame_texts::k_log_target;

bool g_window_on_x11 = false; // written once before the loop, read on the interface thread

editors::NativeWindowOptions native_options(const MainWindowOptions& o) {
    editors::NativeWindowOptions native;
    native.title = std::string(o.title);
    native.app_id = std::string(o.app_id);
    native.size = { o.size.first, o.size.second };
    native.min_size = { o.min_size.first, o.min_size.second };
    if (o.position)
        native.position = editors::Vec2{ o.position->first, o.position->second };
    native.maximized = o.maximized;
    return native;
}

class MainWindowFrames final : public editors::FrameworkApp {
public:
    MainWindowFrames(App app, editors::WindowSession& session, std::shared_ptr<bool> picture_failed)
        : app_(std::move(app)), host_(session.window(), session.ui()), main_id_(session.window().host_window_id()),
          picture_failed_(std::move(picture_failed)) {
        // Both callbacks hold this bare pointer, so the session's window has to outlive them.
        editors::NativeWindow* window = &session.window();
        // Other windows wake the main one through the thread's slot.
        repaint_main_ = [window] { window->request_repaint(); };
        // A file dialog answering wakes the window from any thread.
        app_.set_file_dialog_wake([window] { window->request_repaint(); });
    }
    // The wake callback is removed before the members go, so a file dialog that answers late does
    // not reach the window through it. The lent state refers to app_ and is withdrawn for the same
    // reason.
    ~MainWindowFrames() override {
        app_.set_file_dialog_wake({});
        clear_ui_shared();
    }

    void raw_input_hook(std::uint64_t window, bool focused, std::vector<editors::InputEvent>& events) override {
        app_.raw_input_hook(window, focused, events, window == main_id_);
    }
    void logic(editors::Ui& ui, editors::NativeWindow& window) override { app_.logic(ui, window); }
    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        // Lent again on each pass and before app_.ui, so code run while drawing finds the current
        // state and the main window's wake call.
        lend_ui_shared({ app_.shared(), repaint_main_ });
        app_.ui(ui, window, host_);
    }
    // The flag is read after the App's own exit work, and only if someone asked for it:
    // main_window_frames passes null.
    void on_exit() override {
        app_.on_exit();
        if (picture_failed_)
            *picture_failed_ = app_.picture_failed();
    }
    std::array<float, 4> clear_color() const override { return App::clear_color(); }

private:
    App app_;
    WindowFrameHost host_;
    std::function<void()> repaint_main_;
    std::uint64_t main_id_;
    std::shared_ptr<bool> picture_failed_;
};

} // namespace

std::unique_ptr<editors::FrameworkApp> main_window_frames(App app, editors::WindowSession& session) {
    return std::make_unique<MainWindowFrames>(std::move(app), session, nullptr);
}

Status<> run_window(App app) {
    const char* env_size = std::getenv("ORVELLA_WINDOW_SIZE");
    // The options have to be read first, because the App is moved away when the frames object is
    // made below.
    const MainWindowOptions options =
        app.window_options(env_size != nullptr ? std::optional<std::string_view>(env_size) : std::nullopt);
    editors::NativeWindowOptions native = native_options(options);
    auto icon = editors::decode_png(editors::window_icon_png());
    if (icon.ok())
        native.icon = std::move(*icon);
    else
        log::warn(k_log_target, "cannot decode the window icon: " + icon.error().message);
    // The window system's library here speaks X11 only (under Wayland through
    // its X server), so the window is an X11 one whenever there is a display.
    g_window_on_x11 = std::getenv("DISPLAY") != nullptr;
    auto picture_failed = std::make_shared<bool>(false);
    // The callback moves the App out of this function, so it can serve one call only.
    auto ran = editors::run_app(native, [&app, &picture_failed](editors::WindowSession& session) {
        return std::make_unique<MainWindowFrames>(std::move(app), session, picture_failed);
    });
    // An error from the run itself is returned as it is; the picture's failure only turns a
    // successful run into a failed one.
    if (ran.ok() && *picture_failed)
        return fail(std::string("the window's picture was not written"));
    return ran;
}

// A window that reports no fullscreen state counts as not fullscreen.
bool viewport_fullscreen(const editors::Ui& ui) noexcept { return ui.input().fullscreen.value_or(false); }

bool window_on_x11() noexcept { return g_window_on_x11; }

void set_window_on_x11(bool on_x11) noexcept { g_window_on_x11 = on_x11; }

} // namespace orvella::ui
