// Turning a full capture queue (1,024 live MIDI messages: notes struck and
// released over a sustain pedal's moves) into a take's notes and controller
// points. Peer: a plain copy of the queue's 1,024 slots, the least any
// reading costs. Read: the time ratio to the peer (goal at most 20), with
// and without converting the positions between rates.

#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/document/midi_takes.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace orvella;

std::shared_ptr<midi::MidiQueue> full_queue() {
    auto ring = midi::MidiQueue::create();
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; ring->written() < midi::MidiQueue::k_slots; ++i) {
        const auto key = static_cast<std::uint8_t>(36 + i % 48);
        ring->push(midi::pack_midi_word(0x90, key, 100, at));
        ring->push(midi::pack_midi_word(0xB0, 64, static_cast<std::uint8_t>(i % 128), at + 100));
        ring->push(midi::pack_midi_word(0x80, key, 0, at + 600));
        ring->push(midi::pack_midi_word(0xE0, 0, static_cast<std::uint8_t>(i % 128), at + 900));
        at += 1440;
    }
    return ring;
}

// The stream at 44.1 kHz under a 48 kHz project (arg 1) or both at 48 kHz.
void BM_ReadAndPair(benchmark::State& state) {
    const std::uint32_t stream_rate = state.range(0) != 0 ? 44100 : 48000;
    const auto ring = full_queue();
    std::vector<ui::CapturedMidiEvent> events;
    events.reserve(midi::MidiQueue::k_slots);
    for (auto _ : state) {
        std::uint64_t read = 0;
        events.clear();
        ui::read_capture_ring(*ring, read, stream_rate, 48000, events);
        const ui::RecordedMidi take = ui::recorded_midi_notes(events, 0, 400000, 4800);
        benchmark::DoNotOptimize(take.notes.data());
        benchmark::DoNotOptimize(take.controls.data());
    }
}
BENCHMARK(BM_ReadAndPair)->Arg(1)->Arg(0);

void BM_CopySlots(benchmark::State& state) {
    const auto ring = full_queue();
    std::array<std::uint64_t, midi::MidiQueue::k_slots> copy{};
    for (auto _ : state) {
        std::uint64_t read = 0;
        std::size_t n = 0;
        ring->read_from(read, [&](std::uint64_t word) { copy[n++ % copy.size()] = word; });
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopySlots);

} // namespace
