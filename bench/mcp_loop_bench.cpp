// The assistant server's cost around a tool: 1,000 tools/call lines of
// inspect_project on a 64-track project served through the line loop (read,
// parse, dispatch, write the indented answer escaped into its line), against
// the same 1,000 calls made straight to the dispatcher in the same run.
// Goal: the loop at most 1.2x.
#include "orvella/ui/control/mcp_server.hpp"
#include "orvella/ui/control/project_bridge.hpp"

#include <benchmark/benchmark.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace orvella {
namespace {

constexpr int k_calls = 1000;

Project sixty_four_tracks() {
    Project p = Project::create("Bench", 48000);
    const std::uint64_t source = p.alloc_id();
    p.sources[source] = Source{ .path = "Audio Files/take.wav", .channels = 2, .sample_rate = 48000, .frames = 48000 * 300 };
    for (int t = 0; t < 64; ++t) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(t));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < 8; ++c)
            track.clips.push_back(Clip{ .id = p.alloc_id(),
                                        .source = source,
                                        .name = "take",
                                        .start = static_cast<std::uint64_t>(c) * 96000,
                                        .offset = 0,
                                        .length = 90000 });
        for (int i = 0; i < 2; ++i) {
            Insert insert{ .id = p.alloc_id(), .effect = "eq" };
            for (int k = 0; k < 8; ++k)
                insert.params["param " + std::to_string(k)] = 0.5f * k;
            track.inserts.push_back(std::move(insert));
        }
    }
    return p;
}

ui::ProjectBridge& bridge() {
    static ui::ProjectBridge bridge(ui::Document::create(sixty_four_tracks(), std::nullopt, ui::AppFolders{}, false));
    return bridge;
}

/** Standard output as the program has it: bytes go, nothing piles up. */
class CountingOutput final : public std::streambuf {
public:
    std::size_t bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        bytes += static_cast<std::size_t>(count);
        return count;
    }
    int_type overflow(int_type c) override {
        ++bytes;
        return traits_type::not_eof(c);
    }
};

void BM_ToolCallsThroughTheLoop(benchmark::State& state) {
    auto& served = bridge();
    std::string input;
    for (int i = 0; i < k_calls; ++i)
        input += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
                 R"(,"method":"tools/call","params":{"name":"inspect_project","arguments":{}}})" "\n";
    for (auto _ : state) {
        std::istringstream in(input);
        CountingOutput sink;
        std::ostream out(&sink);
        auto status = ui::run_mcp_server(served, in, out);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(sink.bytes);
        state.counters["line_bytes"] = static_cast<double>(sink.bytes) / k_calls;
    }
}
BENCHMARK(BM_ToolCallsThroughTheLoop)->Unit(benchmark::kMillisecond);

void BM_DirectDispatchPeer(benchmark::State& state) {
    auto& served = bridge();
    ui::ToolContext context{ served.document(), false };
    const ui::json no_arguments = ui::json::object();
    for (auto _ : state) {
        for (int i = 0; i < k_calls; ++i) {
            auto answer = ui::dispatch_tool(context, "inspect_project", no_arguments);
            benchmark::DoNotOptimize(answer);
        }
    }
}
BENCHMARK(BM_DirectDispatchPeer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella

namespace orvella {
namespace {

// The writers alone, next to one dispatch: a tool's answer text, and a line
// holding such a text as one string (the loop writes the text into the line
// in one pass instead).
void BM_AnswerTextOfOneCall(benchmark::State& state) {
    ui::ToolContext context{ bridge().document(), false };
    const ui::json answer = *ui::dispatch_tool(context, "inspect_project", ui::json::object());
    for (auto _ : state) {
        auto text = ui::tool_answer_text(answer);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_AnswerTextOfOneCall)->Unit(benchmark::kMicrosecond);

void BM_LineOfOneCall(benchmark::State& state) {
    ui::ToolContext context{ bridge().document(), false };
    const ui::json line{ { "id", 1 }, { "jsonrpc", "2.0" },
                         { "result", { { "content", ui::json::array({ { { "type", "text" }, { "text", ui::tool_answer_text(*ui::dispatch_tool(context, "inspect_project", ui::json::object())) } } }) }, { "isError", false } } } };
    for (auto _ : state) {
        auto text = ui::mcp_line(line);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_LineOfOneCall)->Unit(benchmark::kMicrosecond);

void BM_DispatchOfOneCall(benchmark::State& state) {
    ui::ToolContext context{ bridge().document(), false };
    for (auto _ : state) {
        auto answer = ui::dispatch_tool(context, "inspect_project", ui::json::object());
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_DispatchOfOneCall)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
