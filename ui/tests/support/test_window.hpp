#pragma once
// The main window of a test on its private X server: "Orvella" of the test
// class, at a fixed size, with the window layer of a real session.

#include "orvella/editors/window_loop.hpp"

#include <memory>

namespace orvella::ui::test {

/** Null when no window opens. */
inline std::unique_ptr<editors::WindowSession> open_test_window(editors::Vec2 size = { 1000, 640 }) {
    editors::NativeWindowOptions options;
    options.title = "Orvella";
    options.app_id = "orvella-test";
    options.size = size;
    auto opened = editors::WindowSession::open(options);
    return opened.ok() ? std::move(*opened) : nullptr;
}

} // namespace orvella::ui::test
