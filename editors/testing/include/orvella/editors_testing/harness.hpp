#pragma once
// Headless harness for interface tests: frames run on a toolkit context with
// a built font atlas and no display, fed scripted input, and hand back widget
// responses and painter recordings. `PixelRenderer` renders a frame's draw
// data through OpenGL 3.3 on a private X server, for the few tests that must
// look at pixels.

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct GLFWwindow;
struct _XDisplay;

namespace orvella::editors::testing {

/** The shapes of a recording of one kind, in painting order. */
inline std::vector<const Shape*> shapes_of_kind(const PaintRecording& recording, Shape::Kind kind) {
    std::vector<const Shape*> out;
    for (const Shape& s : recording) {
        if (s.kind == kind) {
            out.push_back(&s);
        }
    }
    return out;
}

/** The first text shape of a recording whose text is `text`, or null. */
inline const Shape* text_shape(const PaintRecording& recording, std::string_view text) {
    for (const Shape& s : recording) {
        if (s.kind == Shape::Kind::Text && s.text == text) {
            return &s;
        }
    }
    return nullptr;
}

/** The interface fonts, baked once per test program and shared. */
std::shared_ptr<SharedFonts> interface_fonts();

class Harness {
public:
    /** A context of `display` points; with the interface fonts (the shared,
        already baked set) or the toolkit's own. */
    explicit Harness(Vec2 display = {800, 600}, bool with_interface_fonts = true);

    Ui& ui() noexcept { return *ui_; }
    Vec2 display() const noexcept { return display_; }
    /** The window resized: the next frames have `display` points. */
    void set_display(Vec2 display) noexcept { display_ = display; }

    // Scripted input: queued, then spread over frames as the toolkit needs.
    Harness& move_to(Vec2 pos);
    Harness& press(Vec2 pos, PointerButton button = PointerButton::Primary);
    Harness& release(Vec2 pos, PointerButton button = PointerButton::Primary);
    /** Press and release at `pos`, queued together as one frame's events. */
    Harness& click(Vec2 pos, PointerButton button = PointerButton::Primary);
    Harness& double_click(Vec2 pos);
    /** Press at `from`, move in `steps` equal steps to `to`, one frame each,
        release in the frame after. */
    Harness& drag(Vec2 from, Vec2 to, int steps);
    Harness& wheel(Vec2 delta, WheelUnit unit);
    Harness& shift(bool down);
    /** Events queued from now on go to the next frame (or later: the
        context still spreads transitions of one button over frames). */
    Harness& next_frame();
    /** Length of each following frame, seconds. */
    Harness& time_step(float dt) noexcept;

    using Body = std::function<void(Ui&)>;
    /** Runs one frame; `body` runs inside a window covering the display with
        no margin. Returns the frame's draw data. */
    ImDrawData* frame(const Body& body);
    /** Runs frames until the queued input is used up (at most `limit`).
        Returns how many ran. */
    int frames_until_idle(const Body& body, int limit = 64);
    /** Runs one frame and returns every shape painted through `Ui::painter`. */
    PaintRecording record(const Body& body);

private:
    void queue(const InputEvent& event);

    std::unique_ptr<Ui> ui_;
    std::deque<std::vector<InputEvent>> batches_;
    Vec2 display_;
    float dt_ = 1.0f / 60.0f;
    Modifiers modifiers_;
};

/** A private X server (Xvfb) started with -displayfd and stopped by its
    process id; DISPLAY points at it while it runs and is put back as it
    was when the server goes. */
class XServer {
public:
    XServer();
    /** `program` (Xvfb, or Xorg with a configuration of its own) with
        `arguments` in place of the default screen; -displayfd, -nolisten
        tcp and -noreset are added. */
    XServer(const std::string& program, const std::vector<std::string>& arguments);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool running() const noexcept { return pid_ > 0; }
    const std::string& display() const noexcept { return display_; }
    const std::string& error() const noexcept { return error_; }

private:
    int pid_ = -1;
    std::string display_;
    std::string error_;
    /** DISPLAY before the server set it; unset when it set nothing. */
    std::optional<std::optional<std::string>> display_before_;
};

/** Xorg with the dummy video driver (a configuration of its own in a
    temporary folder, removed when it goes) on a 3840 × 1080 screen, whose
    outputs DUMMY0 and DUMMY1 can be switched through xrandr; DISPLAY points
    at it while it runs. */
class DummyXorg {
public:
    DummyXorg();
    ~DummyXorg();
    DummyXorg(const DummyXorg&) = delete;
    DummyXorg& operator=(const DummyXorg&) = delete;
    bool running() const noexcept { return server_ && server_->running(); }
    /** Why it does not run: the driver missing, or the server's failure. */
    const std::string& error() const noexcept { return error_; }
    /** Both outputs on at 1920 × 1080, side by side; false when xrandr failed. */
    bool two_outputs();
    /** DUMMY1 switched off; false when xrandr failed. */
    bool second_output_off();

private:
    std::string folder_;
    std::unique_ptr<XServer> server_;
    std::string error_;
};

/** Runs xrandr with `arguments` on the current DISPLAY; whether it succeeded. */
bool run_xrandr(const std::vector<std::string>& arguments);

/** The top-level window of `window_class` (its class hint) on `display`;
    0 when there is none. */
unsigned long find_window_by_class(_XDisplay* display, const char* window_class);

/** Waits up to `limit_ms` on the current DISPLAY for a shown window of
    `window_class`, then asks it to close as a window manager would. False
    when none showed in time. */
bool close_window_of_class(const char* window_class, int limit_ms);

/** Asks `window` on `display` to close as a window manager would. */
void ask_window_to_close(_XDisplay* display, unsigned long window);
/** The same on a connection of its own to the current DISPLAY. */
void ask_window_to_close(unsigned long window);

/** What another client of the current DISPLAY reads of a top-level window:
    its title in UTF-8, its size and the smallest size it asks for (0 when
    it asks for none). */
struct WindowLook {
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};
WindowLook look_at_window(unsigned long window);

/** The pixels the X server shows in `window`, RGB, rows from the top, once
    its drawing has finished; empty when the window is not `width` × `height`
    (reading it at another size would be an X error). */
std::vector<std::uint8_t> shown_pixels(GLFWwindow* window, int width, int height);

/** How many of the RGB pixels of two pictures `width` wide differ (by more
    than `levels` in a channel), and the first of them; empty when none do. */
std::string pixel_differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                              int levels = 0);

/** Waits up to `limit_ms` until a window manager has taken the current
    DISPLAY's default screen (owns its manager selection); whether one did. */
bool window_manager_holds_screen(int limit_ms);

/** A window manager (openbox) of the test's own on the current DISPLAY,
    stopped by its process id. Made once it has taken the screen (or 30 s
    have passed), so the windows a test maps after it are managed. */
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool running() const noexcept { return pid_ > 0; }

private:
    int pid_ = -1;
};

/** A texture uploader without a screen, for headless tests: it hands out
    ids 1, 2, … and notes every call. */
class RecordingUploader : public TextureUploader {
public:
    struct Call {
        enum class Kind { upload, replace, release } kind = Kind::upload;
        std::string name;  // of the texture the id names
        ImTextureID id = nullptr;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;  // empty for a release
        TextureOptions options{};
    };
    std::vector<Call> calls;
    /** The ids handed out and not released. */
    std::vector<ImTextureID> live;

    ImTextureID upload(std::string_view name, int width, int height, const std::uint8_t* rgba,
                       TextureOptions options) override;
    void replace(ImTextureID id, int width, int height, const std::uint8_t* rgba) override;
    void release(ImTextureID id) override;

private:
    std::string name_of(ImTextureID id) const;
    std::vector<std::pair<ImTextureID, std::string>> names_;
};

/** Renders a Ui's draw data into an offscreen framebuffer through a hidden
    GLFW window (OpenGL 3.3 core) and reads the pixels back. It registers the
    textures the frames ask for and frees them when it goes. */
class PixelRenderer : public TextureUploader {
public:
    /** Starts its own X server; check `ready()` before use. */
    PixelRenderer();
    ~PixelRenderer();
    PixelRenderer(const PixelRenderer&) = delete;
    PixelRenderer& operator=(const PixelRenderer&) = delete;

    bool ready() const noexcept { return window_ != nullptr; }
    const std::string& error() const noexcept { return error_; }
    std::string renderer_name() const;

    /** Runs one frame of `harness` and draws it over `background` into a
        framebuffer of the display's size (one pixel per point). */
    void render(Harness& harness, const Harness::Body& body, Rgba background = black);
    /** The pixel at (x, y) from the top-left of the last render. */
    Rgba pixel(int x, int y) const;
    /** Every pixel of the last render, RGBA rows from the bottom up. */
    const std::vector<std::uint8_t>& pixels() const noexcept { return pixels_; }

    /** Leave hidden triangles out before drawing, as the window's renderer
        does; the count of those left out is kept. */
    bool cull_hidden = false;
    std::size_t culled = 0;

    ImTextureID upload(std::string_view name, int width, int height, const std::uint8_t* rgba,
                       TextureOptions options) override;
    void replace(ImTextureID id, int width, int height, const std::uint8_t* rgba) override;
    void release(ImTextureID id) override;

private:
    std::unique_ptr<XServer> server_;
    GLFWwindow* window_ = nullptr;
    std::string error_;
    std::vector<std::uint8_t> pixels_;
    std::vector<unsigned> textures_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace orvella::editors::testing
