// Opening the AI assistants window probes the three JSON settings files on
// the interface thread, so the probe must cost little more than reading and
// parsing the files does. Timed here: `refresh_integrations` over three
// 1 MB settings files (Claude Code is checked off the thread, and no
// `claude` is on PATH here), and the peer: nlohmann-json reading and parsing
// the same three files, nothing else.
// Goal: ours ÷ peer at most 1.3.
#include "control/assistant_integrations.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orvella {
namespace {

namespace fs = std::filesystem;

/** A private home with the three settings files, each about 1 MB of other
    settings plus a registration for 47700; removed at the end. */
struct Homes {
    fs::path root;
    std::array<fs::path, 3> files;

    Homes() {
        std::string templ = (fs::temp_directory_path() / "orvella-bench-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("PATH", (root / "bin").c_str(), 1);
        files = { root / "config" / "Claude" / "claude_desktop_config.json", root / "home" / ".cursor" / "mcp.json",
                  root / "home" / ".gemini" / "settings.json" };
        ui::json value = ui::json::object();
        for (int i = 0; value.dump().size() < (std::size_t{ 1 } << 20); ++i)
            value["setting" + std::to_string(i)] = { { "name", "a value of some length " + std::to_string(i) },
                                                     { "numbers", { 1.5, 2, i } } };
        value["mcpServers"]["orvella"] = ui::mcp_server_entry(47700);
        for (const fs::path& file : files) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << value.dump(2) << "\n";
        }
    }
    ~Homes() { fs::remove_all(root); }
};

Homes& homes() {
    static Homes h;
    return h;
}

void ours(benchmark::State& state) {
    homes();
    ui::AssistantsWindowState window;
    for (auto _ : state) {
        window.rows.clear();
        ui::refresh_integrations(window, {}, 47700);
        benchmark::DoNotOptimize(window.rows.data());
    }
    if (window.rows.size() != 4 || !window.rows[0].state.ok() || window.rows[0].state.value() != ui::IntegrationState::Added)
        state.SkipWithError("the probe did not find the registration");
}

void peer(benchmark::State& state) {
    for (auto _ : state) {
        for (const fs::path& file : homes().files) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            ui::json value = ui::json::parse(text.str());
            benchmark::DoNotOptimize(value);
        }
    }
}

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(peer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
