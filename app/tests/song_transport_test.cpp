// The assistant's transport tool on an engine that runs on the dummy
// back-end: "playing" and "position" come from the audio thread once it has
// taken the command.

#include "engine_audio.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/document.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

TEST(SongTransport, PlayingAndPositionFollowTheAudioThread) {
    ui::Document document =
        ui::Document::create(Project::create("Song", 48000), std::nullopt, ui::AppFolders{}, false);
    engine::Engine* engine = document.engine->handle();
    ASSERT_NE(engine, nullptr);
    io::DummyBackend backend;
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    EngineCallbackSource source(*engine, [&] {
        engine->update_project(document.project(), std::nullopt, *document.media_pool);
    });
    auto stream = backend.open(config, source);
    ASSERT_TRUE(stream) << stream.error().message();

    ui::ToolContext context{ document, true, {} };
    context.wait.poll = [](ui::Document&) {};
    context.stream_running = true;
    const auto transport = [&](const json& args) {
        const auto answer = ui::dispatch_tool(context, "transport", args);
        EXPECT_TRUE(answer) << answer.error();
        return answer ? *answer : json();
    };
    // loop_off moves nothing: after its first call it only reads the state.
    const auto state_now = [&] { return transport({ { "action", "loop_off" } }); };

    json state = transport({ { "action", "play" } });
    EXPECT_EQ(state["heard"], true);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!state["playing"].get<bool>() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
        state = state_now();
    }
    EXPECT_TRUE(state["playing"].get<bool>()) << "the audio thread took the play command";
    deadline = std::chrono::steady_clock::now() + 10s;
    while (state["position"].get<double>() < 0.05 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
        state = state_now();
    }
    EXPECT_GE(state["position"].get<double>(), 0.05) << "the playhead runs";

    state = transport({ { "action", "stop" } });
    deadline = std::chrono::steady_clock::now() + 10s;
    while (state["playing"].get<bool>() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
        state = state_now();
    }
    EXPECT_FALSE(state["playing"].get<bool>()) << "the audio thread took the stop command";

    // A locate answers where it leaves the playhead at once; stopped, the
    // audio thread shows it too once it has taken the seek.
    state = transport({ { "action", "locate" }, { "at", 30 } });
    EXPECT_EQ(state["position"], 30.0);
    deadline = std::chrono::steady_clock::now() + 10s;
    do {
        std::this_thread::sleep_for(2ms);
        state = state_now();
    } while ((state["position"] != 30.0 || state["playing"].get<bool>()) &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(state["position"], 30.0);
    EXPECT_FALSE(state["playing"].get<bool>());

    stream->reset();
    engine->reclaim_retired();
}

} // namespace
} // namespace orvella::app
