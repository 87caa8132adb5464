// Loading a large project file: parsing its text into the value tree and
// reading the tree into the model, next to two peers: the stock parser of the
// JSON library (our parser adds only number kinds, key order and a depth
// limit) and a deep copy of the tree (the floor for any reader that visits
// every value once; ours moves texts instead of copying them).
#include "orvella/core/project_file/read/json_tree.hpp"
#include "orvella/core/project_file/read/record_readers.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace orvella::project_file {
namespace {

// 500 tracks, each with 20 audio clips, 4 inserts of 20 parameters, 2
// automation lanes of 500 points and one MIDI clip of 500 notes.
const std::string& large_project_text() {
    // Built by the lambda on the first call and kept, so the cases that call this share one
    // document. Each of them calls it before its timed loop, which keeps the building out of the
    // measurements.
    static const std::string text = [] {
        using nlohmann::json;
        json tracks = json::array();
        // One counter numbers clips, inserts and tracks alike, so no id repeats. The first track's
        // audio clips take 100 to 119, its MIDI clip 120, its inserts 121 to 124 and the track
        // itself 125. At 26 ids a track, the counter ends at 100 + 500 × 26 = 13100, which is
        // written as next_id.
        std::uint64_t id = 100;
        for (int t = 0; t < 500; ++t) {
            json clips = json::array();
            // Clips start 96000 frames apart and last 90000, so neighbours leave a gap of 6000 and
            // never overlap. The last ends at 19 × 96000 + 90000 = 1914000, well inside the
            // 28800000 frames of source 1.
            for (int c = 0; c < 20; ++c)
                clips.push_back({ { "id", id++ },
                                  { "source", 1 },
                                  { "name", "take " + std::to_string(c) },
                                  { "start", c * 96000 },
                                  { "offset", 0 },
                                  { "length", 90000 },
                                  { "gain_db", 0.0 },
                                  { "fade_in", 64 },
                                  { "fade_out", 64 } });
            json notes = json::array();
            // The last note ends at 499 × 2400 + 1200 = 1198800, just inside the clip's length of
            // 1200000. Keys cycle from 36 to 83.
            for (int n = 0; n < 500; ++n)
                notes.push_back({ { "start", n * 2400 },
                                  { "length", 1200 },
                                  { "key", 36 + n % 48 },
                                  { "velocity", 100 } });
            // The MIDI clip carries notes and no fades, and its source 0 has no entry in the
            // sources table, which holds only "1".
            clips.push_back({ { "id", id++ },
                              { "source", 0 },
                              { "name", "midi" },
                              { "start", 0 },
                              { "offset", 0 },
                              { "length", 1200000 },
                              { "gain_db", 0.0 },
                              { "notes", notes } });
            json inserts = json::array();
            for (int i = 0; i < 4; ++i) {
                json params = json::object();
                for (int k = 0; k < 20; ++k)
                    params["param " + std::to_string(k)] = 0.5 * k;
                inserts.push_back({ { "id", id++ },
                                    { "effect", "eq" },
                                    { "bypass", false },
                                    { "params", params } });
            }
            json automation = json::array();
            for (const char* target : { "Gain", "Pan" }) {
                json points = json::array();
                for (int k = 0; k < 500; ++k)
                    points.push_back({ { "time", k * 4800 }, { "value", 0.001 * k } });
                automation.push_back({ { "target", target }, { "points", points } });
            }
            tracks.push_back({ { "id", id++ },
                               { "name", "Track " + std::to_string(t) },
                               { "color", { 200, 100, 50 } },
                               { "gain_db", 0.0 },
                               { "pan", 0.0 },
                               { "mute", false },
                               { "solo", false },
                               { "clips", clips },
                               { "inserts", inserts },
                               { "automation", automation } });
        }
        // The doubled braces matter: the library makes an object only from a list whose elements
        // are all pairs starting with a string. With single braces, master would become the array
        // ["gain_db", 0.0].
        json project = { { "name", "Large" },
                         { "sample_rate", 48000 },
                         { "tempo",
                           { { "tempos", json::array() }, { "signatures", json::array() } } },
                         { "sources",
                           { { "1",
                               { { "path", "Audio Files/take.wav" },
                                 { "channels", 2 },
                                 { "sample_rate", 48000 },
                                 { "frames", 28800000 } } } } },
                         { "tracks", tracks },
                         { "master", { { "gain_db", 0.0 } } },
                         { "next_id", id } };
        // Indented by two spaces, so the parsers also step over whitespace, and those bytes count
        // in the throughput.
        return json{
            { "format", "orvella-project" }, { "version", 4 }, { "project", project }
        }.dump(2);
    }();
    return text;
}

void BM_ParseTree(benchmark::State& state) {
    const std::string& text = large_project_text();
    for (auto _ : state) {
        // The tree dies at the end of each pass, so freeing it is part of the measured time, here
        // and in the peer.
        auto tree = parse_json_tree(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseTreeStockPeer(benchmark::State& state) {
    const std::string& text = large_project_text();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadProject(benchmark::State& state) {
    // Parsed once outside the loop. The result is dereferenced unchecked, so the text must parse.
    const nlohmann::json tree = *parse_json_tree(large_project_text());
    for (auto _ : state) {
        // The reader consumes its argument, so each pass needs a fresh tree. The clock stops while
        // it is copied, as that copy would otherwise swamp the reading.
        state.PauseTiming();
        nlohmann::json copy = tree;
        state.ResumeTiming();
        auto project = de_project_file(std::move(copy));
        benchmark::DoNotOptimize(project);
    }
}

void BM_CopyTreePeer(benchmark::State& state) {
    const nlohmann::json tree = *parse_json_tree(large_project_text());
    for (auto _ : state) {
        // Here the copy is the measured work, together with freeing it.
        nlohmann::json copy = tree;
        benchmark::DoNotOptimize(copy);
    }
}

// Results print in the order of registration, so each peer appears right below the case it is
// compared with.
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTreeStockPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTreePeer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella::project_file
