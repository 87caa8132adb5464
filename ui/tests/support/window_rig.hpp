#pragma once
// The real App in a window of its own on a private X server, fed scripted
// input frame by frame, with a frame host on a fake clock.

#include "support/app_rig.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors/window/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/keys/ui_shared.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::test {

class FakeHost final : public FrameHost {
public:
    Clock::time_point time = Clock::now();
    std::vector<std::chrono::milliseconds> delays{};

    Clock::time_point now() const override { return time; }
    std::optional<WindowState>
    viewport_window_state(const std::optional<WindowState>& stored) const override {
        return stored;
    }
    bool keyboard_wanted() const override { return false; }
    void maximize() override {}
    void repaint() override {}
    void repaint_after(std::chrono::milliseconds delay) override { delays.push_back(delay); }
    void raise_host_window() override {}
};

class AppFrames final : public editors::FrameworkApp {
public:
    AppFrames(App& app, FakeHost& host) : app_(app), host_(host) {}
    void logic(editors::Ui& ui, editors::NativeWindow& window) override { app_.logic(ui, window); }
    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        lend_ui_shared({ app_.shared(), [] {} });
        app_.ui(ui, window, host_);
    }

private:
    App& app_;
    FakeHost& host_;
};

/** The App in a window of its own, fed scripted input frame by frame. */
struct WindowRig {
    editors::testing::XServer server;
    AppRig r{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<App> app{};
    FakeHost host{};
    std::optional<AppFrames> frames{};
    std::string error{};

    /** `prepare` readies the rig (files, the start's changes) before the App
        is made; `screen` is the server's screen (width × height × depth). */
    explicit WindowRig(editors::Vec2 size = { 1000, 640 },
                       const std::function<void(AppRig&)>& prepare = {},
                       const std::string& screen = "1280x1024x24")
        : server("Xvfb", { "-screen", "0", screen }) {
        if (!server.running()) {
            error = "no private X server: " + server.error();
            return;
        }
        editors::NativeWindowOptions options;
        options.title = "Orvella";
        options.app_id = "orvella-test";
        options.size = size;
        auto opened = editors::WindowSession::open(options);
        if (!opened.ok()) {
            error = opened.error().message;
            return;
        }
        session = std::move(*opened);
        if (prepare)
            prepare(r);
        app.emplace(r.make());
        frames.emplace(*app, host);
    }
    ~WindowRig() { clear_ui_shared(); }

    bool ready() const { return session != nullptr; }
    editors::Ui& ui() { return session->ui(); }

    void frame(int count = 1) {
        for (int i = 0; i < count; ++i)
            session->frame(*frames);
    }
    void push(const editors::InputEvent& event) { ui().push_event(event); }
    void key(editors::Key k) {
        for (bool pressed : { true, false }) {
            editors::InputEvent e;
            e.kind = editors::InputEvent::Kind::Key;
            e.key = k;
            e.pressed = pressed;
            push(e);
        }
    }
    void type(std::string text) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Text;
        e.text = std::move(text);
        push(e);
    }

    void pointer(editors::Vec2 at, std::optional<bool> pressed = std::nullopt) {
        editors::InputEvent e;
        e.kind =
            pressed ? editors::InputEvent::Kind::Button : editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        e.pressed = pressed.value_or(false);
        push(e);
    }
    /** A press and a release at `at`, then frames enough for the toolkit. */
    void click(editors::Vec2 at) {
        pointer(at);
        pointer(at, true);
        pointer(at, false);
        frame(4);
    }
    /** The same with the secondary button, as a context menu is opened. */
    void secondary_click(editors::Vec2 at) {
        pointer(at);
        for (const bool pressed : { true, false }) {
            editors::InputEvent e;
            e.kind = editors::InputEvent::Kind::Button;
            e.button = editors::PointerButton::Secondary;
            e.pos = at;
            e.pressed = pressed;
            push(e);
        }
        frame(4);
    }

    /** One frame whose painting is kept. */
    editors::PaintRecording record() {
        editors::PaintRecording rec;
        ui().set_recording(&rec);
        frame();
        ui().set_recording(nullptr);
        return rec;
    }
    /** One frame of the window of its own named `name`, kept; empty while
        that window is not open. */
    editors::PaintRecording record_window(std::string_view name) {
        editors::PaintRecording rec;
        editors::Ui* window = session->secondary_windows().window_ui(name);
        if (window == nullptr)
            return rec;
        window->set_recording(&rec);
        frame();
        window->set_recording(nullptr);
        return rec;
    }
    /** Where `text` was painted in `rec`, or none. */
    static std::optional<editors::Rect> painted(const editors::PaintRecording& rec,
                                                std::string_view text) {
        const editors::Shape* shape = painted_text(rec, text);
        return shape ? std::optional(shape->rect) : std::nullopt;
    }
    /** Whether a frame paints `text`. */
    bool paints(std::string_view text) { return painted(record(), text).has_value(); }
    /** Clicks the middle of where `label` is painted (a button's label lies
        on its middle); false when no frame paints it. */
    bool click_text(std::string_view label) {
        const auto at = painted(record(), label);
        if (!at)
            return false;
        click(at->center());
        return true;
    }

    /** The toolkit window of `name` that was drawn in the last frame, or null. */
    ImGuiWindow* shown(const char* name) {
        for (ImGuiWindow* w : ui().context()->Windows)
            if (std::strcmp(w->Name, name) == 0 && w->Active)
                return w;
        return nullptr;
    }
    /** The toolkit window drawn in the last frame whose own name starts with
        `name` (a child window's full name begins with its parents' and ends
        with its own and an id); null when none. */
    ImGuiWindow* window_named(std::string_view name) {
        for (ImGuiWindow* w : ui().context()->Windows) {
            const std::string_view full(w->Name);
            const std::size_t slash = full.rfind('/');
            if (w->Active &&
                full.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with(name))
                return w;
        }
        return nullptr;
    }
};

} // namespace orvella::ui::test
