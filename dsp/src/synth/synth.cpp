/*
 * Turns parameter changes and MIDI events into the state that rendering reads. Parameter values
 * land in targets_, and smoothed_ follows them block by block. Keys go straight to note_on and
 * note_off, or into the arpeggiator's list while it is on, whose steps then call the same two
 * methods. note_on_as picks a voice slot and start_voice fills it; a key release moves the
 * envelope to its release stage, leaves the voice to the pedal, or in the mono modes returns to an
 * earlier key. The mono modes use slot 0 alone, with mono_stack_ remembering the held keys.
 */
#include <orvella/dsp/synth.hpp>

#include <orvella/dsp/processor_registry.hpp>

#include <orvella/core/numeric.hpp>

#include "synth_params.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::dsp {
namespace p = synth_param;

namespace {

constexpr std::pair<std::string_view, float> k_chorus_setup[] = { { "mix", 0.0f } };
constexpr std::pair<std::string_view, float> k_delay_setup[] = {
    { "sync", 1.0f }, { "pingpong", 1.0f }, { "mix", 0.0f }, { "high_cut", 6000.0f }
};
constexpr std::pair<std::string_view, float> k_reverb_setup[] = { { "mix", 0.0f },
                                                                  { "predelay", 15.0f } };

// Parameters read at once rather than smoothed: times whose change would
// otherwise bend a running envelope, pitch steps, unison counts and the
// arpeggiator's own settings.
constexpr std::size_t k_jumping[] = { p::attack,      p::decay,        p::release,
                                      p::bend_range,  p::osc1_octave,  p::osc1_semi,
                                      p::osc1_voices, p::osc2_octave,  p::osc2_semi,
                                      p::osc2_voices, p::glide,        p::env2_attack,
                                      p::env2_decay,  p::env2_sustain, p::env2_release,
                                      p::arp_octaves, p::arp_gate };

std::size_t choice(float value) noexcept {
    return round_to_u32(static_cast<double>(value));
}

} // namespace

// Parameter i of the descriptor is the same i in targets_, jumps_ and snap_ and in the synth_param
// constants, so their orders must agree.
Synth::Synth() {
    descriptor_ = find_descriptor("synth");
    const auto& tables = builtin_wavetables();
    tables_ = { tables[0], tables[0] };
    for (std::size_t i = 0; i < k_synth_params; ++i) {
        const auto& spec = descriptor_->params[i];
        targets_[i] = spec.default_value;
        // A parameter with a list of choices has nothing meaningful between them, so it jumps.
        jumps_[i] = spec.flag == 1 || !spec.choices.empty();
        // smooth ends a glide once it is this close: 0.01 for a range of 100. The floor keeps the
        // distance above zero even if min equals max.
        snap_[i] = 0.0001f * std::max(std::abs(spec.max - spec.min), 0.000001f);
    }
    for (std::size_t i : k_jumping) {
        jumps_[i] = true;
    }
    smoothed_ = targets_;
    effects_ = { built_in_effect("chorus", k_chorus_setup), built_in_effect("delay", k_delay_setup),
                 built_in_effect("reverb", k_reverb_setup) };
    // Same order as effects_: 0 chorus, 1 delay, 2 reverb. set_param, set_tempo and run_effects
    // rely on these indices.
    fx_descriptors_ = { find_descriptor("chorus"), find_descriptor("delay"),
                        find_descriptor("reverb") };
}

Synth::~Synth() = default;

// A xorshift generator: a non-zero state never becomes zero, whereas zero would stay zero. The
// state maps linearly onto -1 to 1, with 2147483648 giving 0.
float Synth::random() noexcept {
    std::uint32_t x = random_state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    random_state_ = x;
    return static_cast<float>(2.0 * static_cast<double>(x) / 4294967296.0 - 1.0);
}

void Synth::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    sample_rate_ = static_cast<float>(sample_rate_hz);
    voices_.fill(SynthVoice{});
    mono_count_ = 0;
    smoothed_ = targets_;
    for (auto& effect : effects_) {
        effect->prepare(sample_rate_hz, max_block_frames);
    }
}

void Synth::reset() noexcept {
    for (auto& v : voices_) {
        // Setting the stage is enough, since start_voice gives an idle slot new phases, levels and
        // filter state.
        v.env1_stage = EnvStage::idle;
    }
    // The arpeggio's keys and sounding note belong to the voices just
    // silenced: kept, they would step on after a stop with no note-off to end
    // them, and a new key would wait for their next step.
    arp_clear();
    channels_.fill(SynthChannel{});
    mono_count_ = 0;
    smoothed_ = targets_;
    for (auto& effect : effects_) {
        effect->reset();
    }
}

void Synth::set_param(std::size_t index, float value) noexcept {
    if (index >= k_synth_params) {
        return;
    }
    // Read before the overwrite, so that the arpeggio starts on a change from off to on and not
    // when an "on" is repeated.
    const bool was_on = targets_[index] >= 0.5f;
    targets_[index] = value;
    const bool on = value >= 0.5f;
    switch (index) {
    case p::arp:
        if (on && !was_on) {
            arp_start();
        } else if (!on) {
            // Stop comes before clear: arp_clear forgets which note is sounding, so the reverse
            // order would leave that note without a note-off.
            arp_stop_note();
            arp_clear();
        }
        break;
    case p::arp_hold:
        if (!on) {
            arp_keep_held();
        }
        break;
    case p::osc1_table:
        select_table(0);
        break;
    case p::osc2_table:
        select_table(1);
        break;
    case p::fx_delay_note:
        set_param_by_id(*effects_[1], *fx_descriptors_[1], "note", value);
        break;
    case p::fx_delay_feedback:
        set_param_by_id(*effects_[1], *fx_descriptors_[1], "feedback", value);
        break;
    case p::fx_reverb_decay:
        set_param_by_id(*effects_[2], *fx_descriptors_[2], "decay", value);
        break;
    default:
        break;
    }
}

void Synth::select_table(std::size_t oscillator) noexcept {
    const std::size_t i = choice(targets_[oscillator == 0 ? p::osc1_table : p::osc2_table]);
    // Choices 0 to 7 are built-in tables and higher ones the oscillator's loaded file. If the
    // wanted table does not exist, the present one stays.
    if (i < 8) {
        const auto& tables = builtin_wavetables();
        if (i < tables.size()) {
            tables_[oscillator] = tables[i];
        }
    } else if (loaded_[oscillator]) {
        tables_[oscillator] = loaded_[oscillator];
    }
}

// Each failure returns before loaded_ is touched, so an earlier table stays in use. Just the first
// channel of the audio is read.
Result<std::string> Synth::load_file(std::string_view slot_id, LoadedFile file) {
    std::size_t oscillator = 0;
    if (slot_id == "table1") {
        oscillator = 0;
    } else if (slot_id == "table2") {
        oscillator = 1;
    } else {
        return fail("no file slot " + std::string(slot_id));
    }
    const auto* audio = std::get_if<LoadedFile::Audio>(&file.content);
    if (!audio) {
        return fail("a wavetable is an audio file");
    }
    if (audio->channels.empty()) {
        return fail("the file is empty");
    }
    auto table = Wavetable::from_audio(audio->channels.front());
    if (!table.ok()) {
        return fail(table.error().message);
    }
    // Taken now because the next statement moves the table out.
    const std::size_t frames = table->frames();
    loaded_[oscillator] = std::make_shared<const Wavetable>(std::move(table).value());
    // Puts the new table to use at once if the oscillator is set to its file; otherwise it waits
    // in loaded_.
    select_table(oscillator);
    return std::to_string(frames) + " frames";
}

void Synth::note_event(const MidiEvent& event) noexcept {
    const std::uint8_t c = event.status & 0x0F;
    const std::uint8_t kind = event.status & 0xF0;
    const std::uint8_t d1 = event.data1;
    const std::uint8_t d2 = event.data2;
    // A note-on with velocity 0 is a note-off in MIDI: 0x93, 60, 0 releases note 60 on channel 3.
    const bool note_on_event = kind == 0x90 && d2 > 0;
    const bool note_off_event = kind == 0x80 || (kind == 0x90 && d2 == 0);
    if (note_on_event || note_off_event) {
        if (target_on(p::arp)) {
            note_on_event ? arp_add_note(c, d1, d2) : arp_release(c, d1);
        } else {
            note_on_event ? note_on(c, d1, d2) : note_off(c, d1);
        }
        return;
    }
    auto& ch = channels_[c];
    switch (kind) {
    case 0xB0:
        switch (d1) {
        case 1:
            ch.mod_wheel = static_cast<float>(d2) / 127.0f;
            break;
        case 64:
            ch.sustain = d2 > 63;
            break;
        case 74:
            ch.timbre = static_cast<float>(d2) / 127.0f;
            break;
        case 121:
            ch = SynthChannel{};
            break;
        case 120:
        case 123:
            // Acts on the voices of all channels, not just c. Returning here skips the pedal
            // check, as all_notes has already cleared the pedal flags.
            all_notes(d1 == 120);
            return;
        default:
            break;
        }
        break;
    case 0xD0:
        ch.pressure = static_cast<float>(d1) / 127.0f;
        break;
    case 0xE0: {
        // data1 holds the low seven bits and data2 the high seven. The centre, 0 and 64, gives
        // 8192 - 8192 = 0; the top gives 8191, just under 1.
        const int v = ((static_cast<int>(d2) << 7) | d1) - 8192;
        ch.bend = std::clamp(static_cast<float>(v) / 8192.0f, -1.0f, 1.0f);
        break;
    }
    default:
        break;
    }
    // Checked after the other channel messages too, so held voices are let go whether controller
    // 64 or the reset by 121 changed the pedal.
    if (!ch.sustain) {
        for (auto& v : voices_) {
            if (v.pedal_held && v.channel == c) {
                v.pedal_held = false;
                release_voice(v);
            }
        }
    }
}

void Synth::all_notes(bool silence) noexcept {
    // The arpeggio goes first: its note_off may set pedal_held or bring back an earlier mono key,
    // and the loop below overrides both.
    arp_stop_note();
    arp_clear();
    for (auto& v : voices_) {
        v.pedal_held = false;
        // Releasing an idle slot is harmless: its level is 0, so it turns
        // idle again after one sample.
        v.env1_stage = silence ? EnvStage::idle : EnvStage::release;
    }
    mono_count_ = 0;
}

void Synth::release_voice(SynthVoice& v) noexcept {
    if (v.sounding()) {
        v.env1_stage = EnvStage::release;
    }
}

void Synth::note_on(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) noexcept {
    note_on_as(channel, note, velocity, false);
}

// Mode 0 is polyphonic, 1 is mono with a new attack for each key, and 2 or more is mono legato.
// force_legato acts as 2 whatever the parameter says; note_off uses it to return to an earlier
// key.
void Synth::note_on_as(std::uint8_t c, std::uint8_t n, std::uint8_t vel,
                       bool force_legato) noexcept {
    ++note_counter_;
    const std::size_t mode = force_legato ? 2 : choice(targets_[p::mode]);
    SynthVoice* voice = nullptr;
    if (mode >= 1) {
        // The newest key goes to the front. With 16 keys stored, the first 15 shift back by one
        // and the oldest is dropped.
        std::move_backward(mono_stack_.begin(),
                           mono_stack_.begin() + std::min<std::size_t>(mono_count_, 15),
                           mono_stack_.begin() + std::min<std::size_t>(mono_count_, 15) + 1);
        mono_stack_[0] = { c, n, vel };
        mono_count_ = std::min<std::size_t>(mono_count_ + 1, 16);
        voice = &voices_[0];
    } else {
        // A polyphonic note first reuses the voice already sounding the same key, so repeats do
        // not pile up, then takes a free slot, and last steals the voice with the lowest age,
        // which is the one started longest ago.
        for (auto& v : voices_) {
            if (v.sounding() && v.note == n && v.channel == c) {
                voice = &v;
                break;
            }
        }
        if (!voice) {
            for (auto& v : voices_) {
                if (!v.sounding()) {
                    voice = &v;
                    break;
                }
            }
        }
        if (!voice) {
            voice = &voices_[0];
            for (auto& v : voices_) {
                if (v.age < voice->age) {
                    voice = &v;
                }
            }
        }
    }
    start_voice(*voice, c, n, vel, mode >= 2);
}

void Synth::start_voice(SynthVoice& v, std::uint8_t c, std::uint8_t n, std::uint8_t vel,
                        bool legato) noexcept {
    const bool was_idle = !v.sounding();
    v.note = n;
    v.channel = c;
    v.velocity = vel;
    v.pedal_held = false;
    const float s = targets_[p::velocity] / 100.0f;
    // At 50 % sensitivity a velocity of 64 gives 0.5 + 0.5 * 64 / 127 = 0.75; at 0 % the gain is 1
    // for any velocity.
    v.velocity_gain = (1.0f - s) + s * static_cast<float>(vel) / 127.0f;
    // Semitones from note 69, so note 60 gives -9.
    v.target_pitch = static_cast<float>(n) - 69.0f;
    const bool gliding = targets_[p::glide] > 0.5f;
    if (was_idle) {
        // A fresh voice has no earlier pitch to glide from, so it starts on its target.
        v.pitch = v.target_pitch;
        v.osc1_phase[0] = 0.0f;
        v.osc2_phase[0] = 0.0f;
        for (std::size_t u = 1; u < 16; ++u) {
            v.osc1_phase[u] = random_unit();
        }
        for (std::size_t u = 1; u < 16; ++u) {
            v.osc2_phase[u] = random_unit();
        }
        v.sub_phase = 0.0f;
        v.env1 = 0.0f;
        v.env2 = 0.0f;
        v.filter.fill(0.0f);
        v.env1_stage = EnvStage::attack;
        v.env2_stage = EnvStage::attack;
    } else if (legato) {
        // Legato joins the running envelope: a releasing voice resumes in decay from its present
        // level. The early return also leaves the second envelope, LFO phases and drift values as
        // they are.
        if (v.env1_stage == EnvStage::release) {
            v.env1_stage = EnvStage::decay;
        }
        if (!gliding) {
            v.pitch = v.target_pitch;
        }
        v.age = note_counter_;
        return;
    } else {
        if (!gliding) {
            v.pitch = v.target_pitch;
        }
        // Levels are kept so that a retriggered or stolen voice does not click.
        v.env1_stage = EnvStage::attack;
        v.env2_stage = EnvStage::attack;
    }
    const bool retrig[2] = { target_on(p::lfo1_retrig), target_on(p::lfo2_retrig) };
    for (std::size_t j = 0; j < 2; ++j) {
        // Without retrigger the voice joins the free-running LFO at its current phase instead of
        // starting its own cycle.
        v.lfo_phase[j] = retrig[j] ? 0.0f : free_lfo_phase_[j];
        v.lfo_random[j] = random();
    }
    // At 50 % drift the detune stays within 6 cents and the cutoff offset within an eighth of an
    // octave, up or down.
    const float a = targets_[p::drift] / 100.0f;
    v.static_detune_cents = 12.0f * a * random();
    v.cutoff_offset_octaves = 0.25f * a * random();
    v.drift_phase = 3.14159265358979f * random();
    v.drift_rate_hz = 0.1f + 0.2f * random_unit();
    v.age = note_counter_;
}

void Synth::note_off(std::uint8_t c, std::uint8_t n) noexcept {
    const bool sustain = channels_[c].sustain;
    if (choice(targets_[p::mode]) == 0) {
        for (auto& v : voices_) {
            if (v.sounding() && v.note == n && v.channel == c) {
                if (sustain) {
                    v.pedal_held = true;
                } else {
                    release_voice(v);
                }
            }
        }
        return;
    }
    // Removes each entry for the key, even one pressed twice, before deciding what sounds next.
    // Releasing a key other than the sounding one changes nothing but the stack.
    const auto end =
        std::remove_if(mono_stack_.begin(), mono_stack_.begin() + mono_count_,
                       [&](const NoteEntry& e) { return e.channel == c && e.note == n; });
    mono_count_ = static_cast<std::size_t>(end - mono_stack_.begin());
    auto& v = voices_[0];
    if (!v.sounding() || v.note != n || v.channel != c) {
        return;
    }
    if (mono_count_ > 0) {
        // The previous held note returns without a new attack; note_on puts
        // it back at the front of the stack.
        const NoteEntry front = mono_stack_[0];
        std::move(mono_stack_.begin() + 1, mono_stack_.begin() + mono_count_, mono_stack_.begin());
        --mono_count_;
        note_on_as(front.channel, front.note, front.velocity, true);
    } else if (sustain) {
        v.pedal_held = true;
    } else {
        release_voice(v);
    }
}

void Synth::set_tempo(double bpm) noexcept {
    tempo_ = bpm;
    effects_[1]->set_tempo(bpm);
}

} // namespace orvella::dsp
