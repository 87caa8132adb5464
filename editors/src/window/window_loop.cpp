#include "orvella/editors/window/window_loop.hpp"

#include "window_frame.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>

namespace orvella::editors {

namespace {

using namespace std::chrono_literals;

// A frame longer than this (the window slept waiting for input) must not
// make animations jump.
constexpr float longest_frame_s = 0.25f;
// Waits end now and then even with nothing due, so a lost wake-up costs a
// second at most.
constexpr auto longest_wait = 1000ms;
// About one refresh of a 60 Hz screen.
constexpr auto unchanged_frame_gap = 16ms;

void in_points(InputEvent& e, float units_per_point) {
    switch (e.kind) {
    case InputEvent::Kind::PointerMoved:
    case InputEvent::Kind::Button:
    case InputEvent::Kind::Drop:
        e.pos = { e.pos.x / units_per_point, e.pos.y / units_per_point };
        break;
    case InputEvent::Kind::Wheel:
        if (e.unit == WheelUnit::Point)
            e.delta = { e.delta.x / units_per_point, e.delta.y / units_per_point };
        break;
    default:
        break;
    }
}

} // namespace


Result<std::unique_ptr<WindowSession>> WindowSession::open(const NativeWindowOptions& options,
                                                          std::shared_ptr<SharedFonts> fonts) {
    auto window = NativeWindow::open(options);
    if (!window.ok())
        return fail(window.error().message);
    std::unique_ptr<WindowSession> session(new WindowSession());
    session->window_ = std::move(*window);
    glfwMakeContextCurrent(session->window_->handle());
    session->ui_ = std::make_unique<Ui>(std::move(fonts));
    auto renderer = GlRenderer::create(*session->ui_);
    if (!renderer.ok())
        return fail(renderer.error().message);
    session->renderer_ = std::move(*renderer);
    NativeWindow& w = *session->window_;
    session->ui_->set_clipboard([&w] { return w.clipboard_text(); },
                                [&w](const std::string& text) { w.set_clipboard_text(text); });
    session->secondary_ = std::make_unique<SecondaryWindows>(w, *session->ui_, options);
    session->last_frame_ = NativeWindow::Clock::now();
    return session;
}

WindowSession::~WindowSession() {
    // Its windows share this window's OpenGL objects and draw with its fonts.
    secondary_.reset();
    if (window_)
        glfwMakeContextCurrent(window_->handle());
    // The renderer's textures and programs go while their context is alive.
    renderer_.reset();
    ui_.reset();
    if (window_)
        glfwMakeContextCurrent(nullptr);
}

void run_window_frame(NativeWindow& window, Ui& ui, GlRenderer& renderer, NativeWindow::Clock::time_point& last_frame,
                      const std::function<void(std::vector<InputEvent>&)>& edit_input,
                      const std::function<void()>& draw, const std::array<float, 4>& clear,
                      bool sizes_from_events) {
    if (!window.gone())
        glfwMakeContextCurrent(window.handle());
    ui.set_fullscreen(window.fullscreen());
    ui.set_native_pixels_per_point(window.content_scale());
    const float units = ui.window_units_per_point();
    std::vector<InputEvent> events = window.take_events();
    // The window system places the pointer in the window's own units; the
    // frame, and whatever edits its input, read points.
    if (units != 1.0f)
        for (InputEvent& e : events)
            in_points(e, units);
    if (edit_input)
        edit_input(events);
    for (const InputEvent& e : events)
        ui.push_event(e);

    const auto now = NativeWindow::Clock::now();
    const float dt = std::min(std::chrono::duration<float>(now - last_frame).count(), longest_frame_s);
    last_frame = now;
    // As the window's events told (processed before this frame), where
    // that will do: asking the server costs a round trip each, every frame.
    Vec2 size = window.reported().inner_size;
    int fb_width = window.reported().framebuffer_width;
    int fb_height = window.reported().framebuffer_height;
    if (!sizes_from_events && !window.gone()) {
        size = window.inner_size();
        glfwGetFramebufferSize(window.handle(), &fb_width, &fb_height);
    }
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(ui.context());
        ImGui::GetIO().DisplayFramebufferScale = {
            (size.x > 0 ? static_cast<float>(fb_width) / size.x : 1.0f) * units,
            (size.y > 0 ? static_cast<float>(fb_height) / size.y : 1.0f) * units };
        ImGui::SetCurrentContext(previous);
    }
    ui.begin_frame({ size.x / units, size.y / units }, dt);
    draw();
    ImDrawData* data = ui.end_frame();
    // Destroyed by another program: the frame told its owner, nothing shows it.
    if (window.gone())
        return;
    window.set_cursor(ui.cursor());
    // A frame like the last one leaves the window showing that one; a
    // picture to read back, or pixels the window system lost, need a new one.
    if (window.take_damage() || window.picture_requested())
        renderer.redraw_next();
    const bool drawn = renderer.render(data, fb_width, fb_height, clear);
    if (drawn) {
        window.capture_picture_if_requested();
        glfwSwapBuffers(window.handle());
    }
    if (drawn && renderer.drew_at_new_size())
        window.request_repaint();
    // A frame left undrawn had no buffer swap to wait for the screen: the
    // next one asked for at once waits as long as a swap would.
    if (ui.repaint_wanted()) {
        if (drawn)
            window.request_repaint();
        else
            window.request_repaint_after(unchanged_frame_gap);
    } else if (const auto delay = ui.repaint_after()) {
        window.request_repaint_after(*delay);
    }
}

void WindowSession::frame(FrameworkApp& app) {
    NativeWindow& window = *window_;
    glfwMakeContextCurrent(window.handle());
    glfwPollEvents();
    run_window_frame(
        window, *ui_, *renderer_, last_frame_,
        [&](std::vector<InputEvent>& events) {
            app.raw_input_hook(window.host_window_id(), window.reported().focused, events);
        },
        [&] {
            app.logic(*ui_, window);
            app.ui(*ui_, window);
        },
        app.clear_color(), true);
    secondary_->after_main_frame(&app);
}

void WindowSession::run(FrameworkApp& app) {
    window_->request_repaint();
    // A close asked for (by the user, or in another window's frame) runs a
    // frame of this window first, which may cancel it.
    while (true) {
        if (turn(app, longest_wait) && window_->close_requested())
            return;
    }
}

bool WindowSession::turn(FrameworkApp& app, std::chrono::milliseconds limit) {
    NativeWindow& window = *window_;
    // Kept between turns: alone, a window at rest wakes without allocating
    // (the list of secondary windows is made anew while any is open).
    const std::vector<NativeWindow*> others = secondary_->native_windows();
    watched_.assign(1, &window);
    watched_.insert(watched_.end(), others.begin(), others.end());
    NativeWindow::wait_for_any_activity(watched_, limit);
    const bool due = window.take_due_frame();
    const bool ran = due || window.has_events() || window.close_requested();
    if (ran)
        frame(app);
    // A close the frame let stand ends the loop before another window draws.
    if (!(ran && window.close_requested()))
        secondary_->draw_due(&app);
    return ran;
}

Status<> run_app(const NativeWindowOptions& options, const AppCreator& create) {
    auto session = WindowSession::open(options);
    if (!session.ok())
        return fail(session.error().message);
    std::unique_ptr<FrameworkApp> app = create(**session);
    (*session)->run(*app);
    app->on_exit();
    app.reset();
    return k_ok;
}

} // namespace orvella::editors
