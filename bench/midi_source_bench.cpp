// MidiSource::events on one clip of 10,000 notes and 5,000 controller points,
// 128-frame blocks at 48 kHz, playing straight through. The counter
// block_share is the time per call as a share of the block's own duration
// (goal: under 0.02). The peer is the floor of the job: one pass over the
// same notes and points testing each against the block.
#include "orvella/engine/nodes/midi.hpp"

#include <benchmark/benchmark.h>

using namespace orvella;
using namespace orvella::engine;

namespace {

constexpr std::size_t k_block = 128;
constexpr double k_rate = 48000.0;
constexpr std::uint64_t k_clip_length = 48000ull * 600;

MidiClipList big_clip() {
    NoteList notes;
    ControlList points;
    for (std::uint64_t i = 0; i < 10000; ++i) {
        Note n;
        n.start = i * (k_clip_length / 10000);
        n.length = 2000 + (i % 7) * 100;
        n.key = static_cast<std::uint8_t>(36 + i % 48);
        n.velocity = 100;
        n.probability = i % 5 == 0 ? 60 : 100;
        notes.push_back(n);
    }
    for (std::uint64_t i = 0; i < 5000; ++i)
        points.push_back({ i * (k_clip_length / 5000), static_cast<std::uint16_t>(i % 3 == 0 ? 128 : 1),
                           static_cast<float>(i % 100) / 100.0f, 0 });
    MidiClipList list;
    list.clips.push_back({ Shared<NoteList>(std::move(notes)), Shared<ControlList>(std::move(points)), 0, 0,
                           k_clip_length });
    return list;
}

void set_counter(benchmark::State& state) {
    state.counters["block_share"] = benchmark::Counter(
        k_block / k_rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MidiSourceEvents(benchmark::State& state) {
    auto [source, handle] = MidiSource::create(midi::MidiQueue::create(), 0);
    handle.set_clips(big_clip());
    TimeRecord time;
    time.playing = true;
    for (auto _ : state) {
        auto events = source.events(time, k_block);
        benchmark::DoNotOptimize(events.data());
        time.position = (time.position + k_block) % k_clip_length;
    }
    set_counter(state);
}
BENCHMARK(BM_MidiSourceEvents);

void BM_ScanFloor(benchmark::State& state) {
    const MidiClipList list = big_clip();
    const NoteList& notes = *list.clips[0].notes;
    const ControlList& points = *list.clips[0].controls;
    std::uint64_t p = 0;
    for (auto _ : state) {
        std::uint64_t hits = 0;
        for (const ControlPoint& c : points)
            hits += c.time >= p && c.time < p + k_block;
        for (const Note& n : notes) {
            hits += n.start >= p && n.start < p + k_block;
            hits += n.start + n.length >= p && n.start + n.length < p + k_block;
        }
        benchmark::DoNotOptimize(hits);
        p = (p + k_block) % k_clip_length;
    }
    set_counter(state);
}
BENCHMARK(BM_ScanFloor);

} // namespace
