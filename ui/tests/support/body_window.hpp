#pragma once
// A piece of the window drawn on its own: a toolkit window that draws a
// test's body every frame, and the test suites whose windows share one
// private X server.

#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

namespace orvella::ui::test {

/** Draws `body` each frame in the toolkit window `name` at `at`: as large
    as `size`, or fitted to what it draws when there is none. */
class BodyWindow final : public editors::FrameworkApp {
public:
    std::function<void(editors::Ui&)> body;
    std::string name = "body";
    editors::Vec2 at{ 10, 10 };
    std::optional<editors::Vec2> size{};

    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        ImGui::SetNextWindowPos({ at.x, at.y });
        if (size)
            ImGui::SetNextWindowSize({ size->x, size->y });
        ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         (size ? ImGuiWindowFlags_NoResize : ImGuiWindowFlags_AlwaysAutoResize));
        if (body)
            body(ui);
        ImGui::End();
    }
};

/** A suite whose tests open windows on one private X server, started for
    the suite; `SetUp` skips the test when it does not run. */
class PrivateServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new editors::testing::XServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running())
            GTEST_SKIP() << "no private X server: " << server_->error();
    }

    static inline editors::testing::XServer* server_ = nullptr;
};

} // namespace orvella::ui::test
