/*
 * Runs the arpeggiator: held keys form a list in arrival order, and a sample-counting clock plays
 * one entry at a time through note_on and note_off. arp_clock renders the voices up to the next
 * event, ends the note when its gate runs out, and calls arp_play_step when a step is due. Both
 * countdowns live in arp_ and carry over from block to block. With hold on, released keys stay in
 * the list until a new chord begins or hold is switched off.
 */
#include <orvella/dsp/synth.hpp>

#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/core/numeric.hpp>

#include "synth_params.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::dsp {
namespace p = synth_param;

// Also drops the sounding flag without a note-off, so call arp_stop_note first unless the voices
// are already silenced.
void Synth::arp_clear() noexcept {
    arp_ = ArpState{};
}

void Synth::arp_stop_note() noexcept {
    if (arp_.sounding) {
        arp_.sounding = false;
        // Uses the note as played, which an octave shift can make different from any held key.
        note_off(arp_.sounding_channel, arp_.sounding_note);
    }
}

void Synth::arp_add_note(std::uint8_t c, std::uint8_t n, std::uint8_t vel) noexcept {
    if (arp_.keys_down == 0 && target_on(p::arp_hold)) {
        arp_.count = 0; // a new chord replaces the held one
    }
    if (arp_.count == 0) {
        arp_.step = 0;
        // Zero makes the first key of a new list sound at the next arp_clock call, without waiting
        // for a step.
        arp_.to_next_step = 0.0f;
        arp_.keys_down += 1;
        arp_.entries[0] = { c, n, vel };
        arp_.held[0] = true;
        arp_.count = 1;
        return;
    }
    // Counted even if the list is full or has the key already, because arp_release subtracts one
    // for each release.
    arp_.keys_down += 1;
    for (std::size_t i = 0; i < arp_.count; ++i) {
        if (arp_.entries[i].channel == c && arp_.entries[i].note == n) {
            arp_.held[i] = true;
            return;
        }
    }
    if (arp_.count < arp_.entries.size()) {
        arp_.entries[arp_.count] = { c, n, vel };
        arp_.held[arp_.count] = true;
        ++arp_.count;
    }
}

// Packs the held entries to the front in their old order: held, released, held leaves entries 0
// and 2 at places 0 and 1. If none is left, the sounding note stops at once instead of at its
// gate.
void Synth::arp_keep_held() noexcept {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < arp_.count; ++i) {
        if (arp_.held[i]) {
            arp_.entries[kept] = arp_.entries[i];
            arp_.held[kept] = true;
            ++kept;
        }
    }
    for (std::size_t i = kept; i < arp_.count; ++i) {
        arp_.held[i] = false;
    }
    arp_.count = kept;
    arp_.keys_down = kept;
    if (kept == 0) {
        arp_stop_note();
        arp_clear();
    }
}

void Synth::arp_release(std::uint8_t c, std::uint8_t n) noexcept {
    // The floor at 0 covers a release whose press was never counted, which would otherwise wrap
    // the unsigned count.
    arp_.keys_down = arp_.keys_down > 0 ? arp_.keys_down - 1 : 0;
    for (std::size_t i = 0; i < arp_.count; ++i) {
        if (arp_.entries[i].channel == c && arp_.entries[i].note == n) {
            arp_.held[i] = false;
            break;
        }
    }
    if (!target_on(p::arp_hold)) {
        arp_keep_held();
    }
}

// Hands over the notes already playing, oldest first. They are copied before the voices are
// released, because the release changes the stages that select them.
void Synth::arp_start() noexcept {
    std::array<NoteEntry, 16> notes{};
    std::size_t count = 0;
    if (round_to_u32(static_cast<double>(targets_[p::mode])) >= 1) {
        // The stack has its newest key in front, so it is read from the back.
        for (std::size_t i = mono_count_; i-- > 0;) {
            notes[count++] = mono_stack_[i];
        }
        // Emptied so that an arpeggio note's note_off does not fall back to a key the arpeggiator
        // now owns.
        mono_count_ = 0;
    } else {
        std::array<const SynthVoice*, k_synth_voices> held{};
        std::size_t n = 0;
        for (const auto& v : voices_) {
            if (v.env1_stage == EnvStage::attack || v.env1_stage == EnvStage::decay ||
                v.env1_stage == EnvStage::sustain) {
                held[n++] = &v;
            }
        }
        std::stable_sort(held.begin(), held.begin() + n,
                         [](const SynthVoice* a, const SynthVoice* b) { return a->age < b->age; });
        for (std::size_t i = 0; i < n; ++i) {
            notes[count++] = { held[i]->channel, held[i]->note, held[i]->velocity };
        }
    }
    for (auto& v : voices_) {
        release_voice(v);
    }
    for (std::size_t i = 0; i < count; ++i) {
        arp_add_note(notes[i].channel, notes[i].note, notes[i].velocity);
    }
}

// Needs at least one entry, since total is used as a divisor; arp_clock checks this.
void Synth::arp_play_step(float step_samples, float gate_samples) noexcept {
    arp_stop_note();
    const std::size_t n_e = arp_.count;
    const std::size_t octaves =
        static_cast<std::size_t>(std::clamp(std::round(targets_[p::arp_octaves]), 1.0f, 4.0f));
    const std::size_t total = octaves * n_e;
    const std::size_t mode = round_to_u32(static_cast<double>(targets_[p::arp_mode]));

    // A copy is sorted, so the stored list keeps its arrival order, which mode 4 plays.
    std::array<NoteEntry, 16> order = arp_.entries;
    if (mode != 4) {
        std::stable_sort(order.begin(), order.begin() + n_e,
                         [](const NoteEntry& a, const NoteEntry& b) { return a.note < b.note; });
    }
    std::size_t i = 0;
    const std::size_t step = static_cast<std::size_t>(arp_.step % total);
    switch (mode) {
    case 1:
        i = total - 1 - step;
        break;
    case 2: {
        // Up and down without repeating the ends: three positions have a period of 4 and play 0,
        // 1, 2, 1. A single position would give 0, hence the floor of 1.
        const std::size_t period = std::max<std::size_t>(2 * total - 2, 1);
        const std::size_t q = static_cast<std::size_t>(arp_.step % period);
        i = q < total ? q : period - q;
        break;
    }
    case 3:
        i = std::min(static_cast<std::size_t>(random_unit() * static_cast<float>(total)),
                     total - 1);
        break;
    default:
        i = step;
        break;
    }
    // With three keys, position 4 is the second key one octave up.
    const NoteEntry& e = order[i % n_e];
    const std::uint8_t note =
        static_cast<std::uint8_t>(std::min<std::size_t>(e.note + 12 * (i / n_e), 127));
    note_on(e.channel, note, e.velocity);
    arp_.sounding = true;
    arp_.sounding_channel = e.channel;
    arp_.sounding_note = note;
    arp_.to_gate_end = gate_samples;
    // Added, not assigned, so the fraction carries over: steps of 5512.5 samples last 5513 and
    // 5512 by turns and do not drift.
    arp_.to_next_step += step_samples;
    arp_.step += 1;
}

void Synth::arp_clock(std::span<float> left, std::span<float> right) noexcept {
    const double beats = sync_note_beats(targets_[p::arp_note]);
    // At 44100 Hz, 120 bpm and a quarter of a beat, a step is 5512.5 samples. The floor of 1
    // ensures that each step moves the clock forward.
    const float step = static_cast<float>(
        std::max(static_cast<double>(sample_rate_) * beats * 60.0 / std::max(tempo_, 1.0), 1.0));
    const float gate = step * std::min(std::max(targets_[p::arp_gate], 10.0f), 100.0f) / 100.0f;
    constexpr float never = std::numeric_limits<float>::infinity();
    const std::size_t frames = std::min(left.size(), right.size());
    std::size_t s = 0;
    while (s < frames) {
        const float a = arp_.count > 0 ? arp_.to_next_step : never;
        const float b = arp_.sounding ? arp_.to_gate_end : never;
        const float next = std::ceil(std::min(a, b));
        const std::size_t left_in_chunk = frames - s;
        // k is 0 when an event is already due; handling it below moves it on, so the loop cannot
        // stall.
        const std::size_t k = !(next > 0.0f) ? 0
                              : next >= static_cast<float>(left_in_chunk)
                                  ? left_in_chunk
                                  : static_cast<std::size_t>(next);
        if (k > 0) {
            render_voices(left.subspan(s, k), right.subspan(s, k));
            arp_.to_next_step -= static_cast<float>(k);
            arp_.to_gate_end -= static_cast<float>(k);
            s += k;
        }
        if (arp_.to_gate_end <= 0.0f) {
            arp_stop_note();
        }
        if (arp_.count > 0 && arp_.to_next_step <= 0.0f) {
            arp_play_step(step, gate);
        }
    }
}

} // namespace orvella::dsp
