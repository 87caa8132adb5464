// The icon of every track, as the headers and the mixer ask for it each
// frame: 1,000 tracks with 30-character names and 8 inserts each, against a
// peer in the same run that only lower-cases the same names. Read
// TrackIcons / LowerCaseNames.

#include "orvella/core/project.hpp"
#include "orvella/ui/document/track_icons.hpp"

#include <orvella/editors/text/text_case.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using namespace orvella;

constexpr std::size_t k_tracks = 1000;
constexpr std::size_t k_name_length = 30;

// Names as sessions carry them: an instrument word, then the words of takes
// and parts, some in French, some with accents, a few that name nothing.
std::string name_of(std::size_t i) {
    static constexpr std::array<std::string_view, 20> heads{
        "Kick In", "Snare Top", "Tom 2", "OH L", "Hats", "Bass DI", "Gtr Rythmique", "Électrique",
        "Lead Vox", "Chœurs", "Piano Droit", "Synth Arp", "Pad Nappe", "Strings Hi", "Trompette",
        "Sax Ténor", "Room Mics", "Perc Shaker", "Take", "Ambiance Plate",
    };
    static constexpr std::array<std::string_view, 8> tails{
        "Verse", "Chorus", "Left", "Right", "Double", "Comp", "Bridge", "Outro",
    };
    std::string name(heads[i % heads.size()]);
    for (std::size_t k = 0; name.size() < k_name_length; ++k)
        name += " " + std::string(tails[(i + k) % tails.size()]) + std::to_string((i + k) % 9);
    name.resize(k_name_length);
    return name;
}

const Project& project() {
    static const Project p = [] {
        static constexpr std::array<std::string_view, 8> effects{
            "eq", "compressor", "gate", "deesser", "delay", "reverb", "limiter", "chorus",
        };
        Project out = Project::create("Icons", 48000);
        for (std::size_t i = 0; i < k_tracks; ++i) {
            Track t;
            t.id = i + 1;
            t.name = name_of(i);
            for (std::size_t k = 0; k < effects.size(); ++k) {
                Insert insert;
                insert.id = 10000 + i * 8 + k;
                insert.effect = std::string(effects[(i + k) % effects.size()]);
                t.inserts.push_back(std::move(insert));
            }
            out.tracks.emplace_back(std::move(t));
        }
        out.next_id = 20000;
        return out;
    }();
    return p;
}

void BM_TrackIcons(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) {
        for (const auto& t : p.tracks)
            benchmark::DoNotOptimize(ui::track_icon(p, *t));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(k_tracks));
}
BENCHMARK(BM_TrackIcons)->Unit(benchmark::kMicrosecond);

void BM_LowerCaseNames(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) {
        for (const auto& t : p.tracks)
            benchmark::DoNotOptimize(editors::lower_case(t->name));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(k_tracks));
}
BENCHMARK(BM_LowerCaseNames)->Unit(benchmark::kMicrosecond);

} // namespace
