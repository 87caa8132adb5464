// Splitting the release notes into their sections, over the English text
// repeated to 1 MB, against a bare loop that only walks the same text line
// by line. Read ours ÷ peer; the goal is at most 2.
#include "windows/whats_new/whats_new_notes.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

using namespace orvella;

const std::string& megabyte() {
    static const std::string text = [] {
        std::string t;
        while (t.size() < 1'000'000)
            t += ui::WHATS_NEW_EN;
        return t;
    }();
    return text;
}

void whats_new_sections(benchmark::State& state) {
    const std::string_view text = megabyte();
    for (auto _ : state) {
        auto sections = ui::whats_new_sections(text);
        benchmark::DoNotOptimize(sections.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

/** The floor: each line found and looked at, nothing kept. */
void line_split_peer(benchmark::State& state) {
    const std::string_view text = megabyte();
    for (auto _ : state) {
        std::size_t lines = 0;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t feed = text.find('\n', at);
            const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
            std::string_view line = text.substr(at, end - at);
            benchmark::DoNotOptimize(line);
            ++lines;
            at = feed == std::string_view::npos ? text.size() : feed + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(whats_new_sections)->Unit(benchmark::kMicrosecond);
BENCHMARK(line_split_peer)->Unit(benchmark::kMicrosecond);

} // namespace
