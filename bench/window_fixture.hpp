#pragma once
// What the benchmarks of whole drawn frames share: one window of their own
// on a private X server, drawn with Mesa's software OpenGL.

#include <orvella/editors/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <memory>
#include <string>

namespace orvella::bench {

/** The server and the window; `error` says why there is none. */
struct WindowFixture {
    std::unique_ptr<editors::testing::XServer> server;
    std::unique_ptr<editors::WindowSession> session;
    std::string error;

    WindowFixture(const char* title, editors::Vec2 size) {
        server = std::make_unique<editors::testing::XServer>();
        if (!server->running()) {
            error = "no private X server: " + server->error();
            return;
        }
        editors::NativeWindowOptions options;
        options.title = title;
        options.size = size;
        auto opened = editors::WindowSession::open(options);
        if (!opened.ok()) {
            error = opened.error().message;
            return;
        }
        session = std::move(*opened);
    }
};

} // namespace orvella::bench
