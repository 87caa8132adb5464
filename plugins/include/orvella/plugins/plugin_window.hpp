#pragma once
/** PluginWindow: the plain top-level X11 window that hosts an embedded
    plug-in editor, on an X11 connection of its own; `host_window_id`, the
    main window's X11 id, and `raise_host_window`.

    The window is titled by the program, made transient for the main window
    when its id is known, resized when the plug-in asks, reports the user's
    close, and grabs the forwarded keys (the program's shortcuts) so that
    they come back to the host while the editor has the keyboard. Only the
    atom look-ups and the keyboard mapping wait for replies; every other
    request goes out unchecked and its protocol errors are dropped, so
    `poll_events` never blocks.

    A window is made and used on the thread that services its plug-in and
    its connection is never shared; `host_window_id` is a lock-free cell and
    `raise_host_window` uses a throw-away connection, from any thread.  [ui] */

#include "orvella/core/result.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace orvella::plugins {

/** A forwarded key grabbed on a keycode. */
struct GrabbedKey {
    std::uint8_t keycode = 0;
    std::uint32_t keysym = 0;
    friend bool operator==(const GrabbedKey&, const GrabbedKey&) = default;
};

/** A grabbed key press not yet taken: Shift, Control and Mod1 only. */
struct PendingKey {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;
    friend bool operator==(const PendingKey&, const PendingKey&) = default;
};

class PluginWindow {
public:
    /** Fails with "no X11 display: {}" when no server answers, or with the
        error of an atom look-up or a broken connection. Sizes of 0 become 1. */
    static Result<PluginWindow> open(std::string_view title, std::uint32_t width, std::uint32_t height);

    PluginWindow(PluginWindow&& other) noexcept;
    PluginWindow& operator=(PluginWindow&& other) noexcept;
    PluginWindow(const PluginWindow&) = delete;
    PluginWindow& operator=(const PluginWindow&) = delete;
    /** Destroys the window and closes its connection. */
    ~PluginWindow();

    /** The X11 id the plug-in gets as its parent window. */
    std::uint32_t window() const noexcept { return window_; }

    /** Sizes of 0 become 1. The result of the final flush. */
    bool resize(std::uint32_t width, std::uint32_t height);

    /** Takes every event already readable, without blocking; true once the
        window was closed, and on every later call. */
    bool poll_events();

    std::vector<PendingKey> take_keys();

    /** Restacks the window and asks the window manager to activate it. */
    void raise();

    const std::vector<GrabbedKey>& grabbed_keys() const noexcept { return grabbed_keys_; }

private:
    PluginWindow() = default;
    void close() noexcept;
    void grab_forwarded_keys();

    xcb_connection_t* connection_ = nullptr;
    std::vector<GrabbedKey> grabbed_keys_;
    std::vector<PendingKey> pending_keys_;
    std::uint32_t window_ = 0;
    std::uint32_t root_ = 0;
    std::uint32_t wm_delete_window_ = 0;
    bool closed_ = false;
};

/** The main window's X11 id; 0, and anything above 4294967295, means none. */
void set_host_window_id(std::uint64_t id) noexcept;
std::uint64_t host_window_id() noexcept;

/** Asks the window manager to bring the main window to the front (a direct
    user request). Does nothing, and opens no connection, without an id;
    never reports a failure. */
void raise_host_window();

} // namespace orvella::plugins
