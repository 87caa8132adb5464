/*
 * Runs the drum machine around its voices: it takes parameters, notes and audio files, mixes the
 * pads and applies the kit's effects. process cuts a block into pieces no longer than the send
 * buffers; process_piece renders the active voices into a dry mix and two stereo sends, treats the
 * dry mix, and adds the delay and reverb returns before a final soft clip. Most parameters are
 * read from params_ when needed, while a few are forwarded to the effects by set_param. prepare
 * sets the sample rate and must precede playing at a new one. render_pad_preview drives a private
 * machine through the same path.
 */
#include <orvella/dsp/drums.hpp>

#include <orvella/dsp/built_in_effect.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "drum_params.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

namespace orvella::dsp {
namespace dp = drum_param;

namespace {

// A mix of 100 makes the reverb return only its wet signal, because the dry mix is added
// separately in process_piece; the delay is set up likewise.
constexpr std::pair<std::string_view, float> k_reverb_setup[] = { { "type", 0.0f },
                                                                  { "predelay", 4.0f },
                                                                  { "mix", 100.0f } };
constexpr std::pair<std::string_view, float> k_delay_setup[] = {
    { "pingpong", 1.0f }, { "low_cut", 250.0f }, { "high_cut", 6000.0f }, { "mix", 100.0f },
    { "sync", 1.0f },     { "wow", 0.0f },       { "drive", 0.0f }
};
// Threshold, ratio and makeup are absent here because set_param derives all three from one
// control.
constexpr std::pair<std::string_view, float> k_compressor_setup[] = {
    { "type", 1.0f }, { "attack", 8.0f }, { "release", 120.0f }, { "knee", 6.0f }
};

// Send buffers before the first prepare: enough for a usual block at 48 kHz.
constexpr std::size_t k_initial_block = 4096;
/** The loudest sample a pad keeps: 24 dB over full scale, far past any real
    recording, and far enough below the float limit that interpolating and
    mixing stay finite. */
constexpr double k_pad_sample_limit = 16.0;

// The position is the pad index, so the order must agree with k_pad_sound and drum_pad_for_note.
// load_file matches its slot id against these names.
constexpr std::string_view k_pad_ids[k_drum_pads] = {
    "kick",     "rim",    "snare",   "clap",  "closed", "open",   "low_tom", "mid_tom",
    "high_tom", "cymbal", "cowbell", "clave", "kick2",  "snare2", "ride",    "tambourine",
};

float soft_clip(float x) noexcept {
    const float a = std::abs(x);
    if (a <= 0.891f) {
        return x;
    }
    return std::copysign(0.891f + 0.098f * std::tanh((a - 0.891f) / 0.098f), x);
}

} // namespace

Drums::Drums() {
    reverb_ = built_in_effect("reverb", k_reverb_setup);
    delay_ = built_in_effect("delay", k_delay_setup);
    compressor_ = built_in_effect("compressor", k_compressor_setup);
    const auto& params = find_descriptor("drums")->params;
    // Bounded by both lengths, so a shorter descriptor leaves the remaining values as they were.
    for (std::size_t i = 0; i < k_drum_params && i < params.size(); ++i) {
        params_[i] = params[i].default_value;
    }
    // process steps by the buffer length, so the buffers need a size even before the first
    // prepare.
    for (auto& send : sends_) {
        send.assign(k_initial_block, 0.0f);
    }
    // The loop above only filled params_. These four also live inside the effects and must pass
    // through set_param once to take effect.
    for (std::size_t i : { dp::comp, dp::delay_note, dp::delay_feedback, dp::room_size }) {
        set_param(i, params_[i]);
    }
}

Drums::~Drums() = default;

// Adopts the sample rate and block size and allocates the buffers, so it does not belong on the
// audio thread. Parameters and loaded samples are kept.
void Drums::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    sample_rate_ = static_cast<float>(sample_rate_hz);
    // Sounding voices hold factors and filters computed for the old rate, so they are dropped.
    voices_.fill(DrumVoice{});
    reverb_->prepare(sample_rate_hz, max_block_frames);
    delay_->prepare(sample_rate_hz, max_block_frames);
    compressor_->prepare(sample_rate_hz, max_block_frames);
    for (auto& send : sends_) {
        // At least one frame, since a piece length of 0 would keep the loop in process from
        // advancing.
        send.assign(std::max<std::size_t>(max_block_frames, 1), 0.0f);
    }
    // NaN equals nothing, not even itself, so the next process_piece designs the shelves anew for
    // this rate.
    shelf_low_db_ = shelf_high_db_ = std::numeric_limits<float>::quiet_NaN();
}

// Ignores an index out of range and otherwise stores the value as it comes, without clamping. Pad
// settings are picked up at the next hit, the kit's mix settings with the next piece.
void Drums::set_param(std::size_t index, float value) noexcept {
    if (index >= k_drum_params) {
        return;
    }
    params_[index] = value;
    switch (index) {
    // One control moves the whole compressor: 50 gives a threshold of -17 dB and a ratio of 3.75.
    case dp::comp: {
        const float c = value / 100.0f;
        const float threshold = -4.0f - 26.0f * c;
        const float ratio = 1.5f + 4.5f * c;
        set_param_by_name(*compressor_, "compressor", "threshold", threshold);
        set_param_by_name(*compressor_, "compressor", "ratio", ratio);
        // Gives back 60 % of the reduction that a level of -4 dB would receive, about 5.7 dB at a
        // setting of 50.
        set_param_by_name(*compressor_, "compressor", "makeup",
                          (1.0f - 1.0f / ratio) * 0.6f * (-4.0f - threshold));
        break;
    }
    case dp::delay_note:
        set_param_by_name(*delay_, "delay", "note", value);
        break;
    case dp::delay_feedback:
        set_param_by_name(*delay_, "delay", "feedback", value);
        break;
    case dp::room_size:
        set_param_by_name(*reverb_, "reverb", "size", value);
        // The decay grows with the size: 0.2 at 0, 0.915 at 50 and 1.63 at 100.
        set_param_by_name(*reverb_, "reverb", "decay", 0.2f + 0.0143f * value);
        break;
    default:
        break;
    }
}

// Silences the voices and clears the effects and shelf memories, so no tail is left. Parameters
// and loaded samples stay.
void Drums::reset() noexcept {
    for (auto& v : voices_) {
        v.active = false;
    }
    reverb_->reset();
    delay_->reset();
    compressor_->reset();
    low_state_ = {};
    high_state_ = {};
}

// Looks at the voices only; a delay or reverb tail can still be sounding when this is false.
bool Drums::any_active() const noexcept {
    return std::any_of(voices_.begin(), voices_.end(), [](const DrumVoice& v) { return v.active; });
}

// Estimates each pad's level from its gain and envelopes instead of measuring audio, capped at 1.
// Entries beyond the number of pads are not written.
void Drums::read_meters(std::span<float> out) const noexcept {
    const std::size_t n = std::min(out.size(), k_drum_pads);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& v = voices_[i];
        if (!v.active) {
            out[i] = 0.0f;
        } else if (v.kind == DrumVoiceKind::sample) {
            // Before the release starts, release_env is 0 and the plain gain is shown.
            out[i] = std::min(1.0f, v.release_env > 0.0f ? v.gain * v.release_env : v.gain);
        } else {
            const float loudest = std::max({ std::max(v.a1_env, 0.0f), v.a2_env, v.a3_env,
                                             v.noise_env, v.click_env, v.metal_env });
            out[i] = std::min(1.0f, v.gain * loudest);
        }
    }
}

void Drums::note_event(const MidiEvent& event) noexcept {
    // Drops the channel, so all MIDI channels play the same kit.
    const std::uint8_t kind = event.status & 0xF0;
    // A note-on with velocity 0 is a note-off in MIDI. Note-offs are ignored altogether, because a
    // drum rings until its own decay ends.
    if (kind == 0x90 && event.data2 > 0) {
        const int pad = drum_pad_for_note(event.data1);
        if (pad >= 0) {
            trigger_pad(static_cast<std::size_t>(pad), event.data2);
        }
    } else if (kind == 0xB0 && (event.data1 == 120 || event.data1 == 123)) {
        // Controllers 120 and 123 are All Sound Off and All Notes Off. They stop the voices at
        // once but leave the effect tails running.
        for (auto& v : voices_) {
            v.active = false;
        }
    }
}

void Drums::set_tempo(double bpm) noexcept {
    delay_->set_tempo(bpm);
}

void Drums::process(std::span<float> left, std::span<float> right) noexcept {
    // A block longer than the send buffers is taken in pieces of their
    // length rather than growing them on the audio thread.
    const std::size_t frames = std::min(left.size(), right.size());
    // All four send buffers have the same length, so the first one stands for them.
    const std::size_t piece = sends_[0].size();
    if (frames == 0) {
        // An empty block still goes through once so that changed shelf settings are taken over.
        process_piece(left.first(0), right.first(0));
        return;
    }
    for (std::size_t at = 0; at < frames; at += piece) {
        const std::size_t n = std::min(piece, frames - at);
        process_piece(left.subspan(at, n), right.subspan(at, n));
    }
}

// Overwrites both channels with the next n frames. The caller must keep n within the send buffers,
// as the loop writes to them without a check.
void Drums::process_piece(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const float fs = sample_rate_;
    const float drive = params_[dp::drive] / 100.0f;
    const float volume = std::pow(10.0f, params_[dp::volume] / 20.0f);
    const float crush = params_[dp::crush] / 100.0f;
    // Quantizing steps per unit of level: 32768 without crush, 64 at 100.
    const float steps = std::exp2(15.0f - 9.0f * crush);
    // Number of samples each crushed value is held: 1 without crush, 2 at 50 and 8 at 100.
    const std::uint32_t hold = static_cast<std::uint32_t>(7.0f * crush * crush) + 1;
    const float room = params_[dp::room];
    // Room also pulls the dry sound back: at 100 a pad with full reverb send keeps 40 % of its dry
    // level.
    const float dry_cut = room * 0.006f;
    const float low_db = params_[dp::low];
    const float high_db = params_[dp::high];
    // Redesigned only after a change. Written as a negated equality so that the NaN set by prepare
    // counts as one.
    if (!(low_db == shelf_low_db_ && high_db == shelf_high_db_)) {
        const double rate = fs;
        // The cap keeps the corner below half the sample rate at low rates.
        low_shelf_ =
            Biquad::design(FilterKind::low_shelf, std::min(110.0, 0.49 * rate), 0.7, low_db, rate);
        high_shelf_ = Biquad::design(FilterKind::high_shelf, std::min(5500.0, 0.49 * rate), 0.7,
                                     high_db, rate);
        shelf_low_db_ = low_db;
        shelf_high_db_ = high_db;
    }
    if (n == 0) {
        return;
    }
    auto& delay_left = sends_[0];
    auto& delay_right = sends_[1];
    auto& reverb_left = sends_[2];
    auto& reverb_right = sends_[3];
    const bool shelves = low_db != 0.0f || high_db != 0.0f;
    const float drive_k = 6.0f * drive + 1.0f;

    for (std::size_t i = 0; i < n; ++i) {
        float L = 0.0f, R = 0.0f, dL = 0.0f, dR = 0.0f, rL = 0.0f, rR = 0.0f;
        for (std::size_t pad = 0; pad < k_drum_pads; ++pad) {
            auto& v = voices_[pad];
            if (!v.active) {
                continue;
            }
            // render may clear active during this call, yet the sample it returns still belongs in
            // the mix.
            const float s = v.render(pads_[pad], rng_, fs);
            const float dry = 1.0f - v.reverb_send * dry_cut;
            L += dry * s * v.pan_left;
            R += dry * s * v.pan_right;
            dL += v.delay_send * s * v.pan_left;
            dR += v.delay_send * s * v.pan_right;
            rL += v.reverb_send * s * v.pan_left;
            rR += v.reverb_send * s * v.pan_right;
        }
        // The sends are taken before drive, crush and shelves, so those colour only the dry path.
        // The factor 0.25 leaves headroom for many pads at once, and half of it is made up by the
        // factor of 2 at the output.
        delay_left[i] = 0.25f * dL;
        delay_right[i] = 0.25f * dR;
        reverb_left[i] = 0.25f * rL;
        reverb_right[i] = 0.25f * rR;
        L *= 0.25f;
        R *= 0.25f;
        if (drive > 0.0f) {
            // The curve is scaled to reach 1 for an input of 1 and then divided by drive + 1, so
            // the added loudness is partly taken back: at a drive of 100 an input of 1 comes out
            // at 0.5.
            L = std::tanh(drive_k * L) / std::max(std::tanh(drive_k), 0.2f) / (drive + 1.0f);
            R = std::tanh(drive_k * R) / std::max(std::tanh(drive_k), 0.2f) / (drive + 1.0f);
        }
        if (crush > 0.0f) {
            // A new value is taken only when the counter is 0 and repeated in between, which
            // lowers the effective sample rate. The counter carries on across blocks, so their
            // borders do not disturb the pattern.
            if (crush_counter_ == 0) {
                held_left_ = std::round(L * steps) / steps;
                held_right_ = std::round(R * steps) / steps;
            }
            crush_counter_ = (crush_counter_ + 1) % hold;
            L = held_left_;
            R = held_right_;
        }
        if (shelves) {
            L = static_cast<float>(
                high_shelf_.step(high_state_[0], low_shelf_.step(low_state_[0], L)));
            R = static_cast<float>(
                high_shelf_.step(high_state_[1], low_shelf_.step(low_state_[1], R)));
        }
        left[i] = L;
        right[i] = R;
    }

    const float delay_amount = params_[dp::delay];
    // The compressor works on the dry mix alone, before the delay and reverb are added back.
    if (params_[dp::comp] > 0.0f) {
        compressor_->process(left.first(n), right.first(n));
    }
    // When an effect is skipped its buffer still holds the raw send, but the return gain below is
    // then 0, so none of it is heard.
    if (delay_amount > 0.0f) {
        delay_->process(std::span(delay_left).first(n), std::span(delay_right).first(n));
    }
    if (room > 0.0f) {
        reverb_->process(std::span(reverb_left).first(n), std::span(reverb_right).first(n));
    }
    const float delay_gain = delay_amount / 100.0f * 0.7f;
    const float room_gain = room / 100.0f * 0.6f;
    for (std::size_t i = 0; i < n; ++i) {
        // Volume comes before the clip, so turning it up pushes further into the soft clip and the
        // output stays within 0.989.
        left[i] = soft_clip((left[i] + delay_left[i] * delay_gain + reverb_left[i] * room_gain) *
                            2.0f * volume);
        right[i] = soft_clip(
            (right[i] + delay_right[i] * delay_gain + reverb_right[i] * room_gain) * 2.0f * volume);
    }
}

// Turns an audio file into the mono sample of one pad and returns a status text. Each failure
// returns before the pad is touched, so the old sound survives a rejected file.
Result<std::string> Drums::load_file(std::string_view slot_id, LoadedFile file) {
    // One past the last pad stands for "not found".
    std::size_t pad = k_drum_pads;
    for (std::size_t i = 0; i < k_drum_pads; ++i) {
        if (k_pad_ids[i] == slot_id) {
            pad = i;
        }
    }
    if (pad == k_drum_pads) {
        return fail("no pad " + std::string(slot_id));
    }
    const auto* audio = std::get_if<LoadedFile::Audio>(&file.content);
    if (!audio) {
        return fail("a pad plays an audio file");
    }
    // The longest channel sets the length; shorter ones count as silence beyond their end.
    std::size_t frames = 0;
    for (const auto& channel : audio->channels) {
        frames = std::max(frames, channel.size());
    }
    if (frames == 0) {
        return fail("the file is empty");
    }
    auto mono = std::make_shared<std::vector<float>>(frames, 0.0f);
    const double channels = static_cast<double>(audio->channels.size());
    std::size_t mended = 0;
    for (std::size_t j = 0; j < frames; ++j) {
        // Summed in double because large float samples could overflow when added.
        double sum = 0.0;
        for (const auto& channel : audio->channels) {
            sum += j < channel.size() ? static_cast<double>(channel[j]) : 0.0;
        }
        // Made finite and bounded here, once, rather than at every hit: a
        // NaN would reach every frame after it, and neighbours near the
        // float limit overflow the interpolation between them.
        double x = sum / channels;
        if (!std::isfinite(x)) {
            x = 0.0;
            ++mended;
        } else if (std::abs(x) > k_pad_sample_limit) {
            x = std::copysign(k_pad_sample_limit, x);
            ++mended;
        }
        (*mono)[j] = static_cast<float>(x);
    }
    // The running voice holds a position and step that belong to the old sample, so it must not
    // continue into the new one.
    voices_[pad].active = false;
    const float rate = static_cast<float>(audio->sample_rate_hz);
    pads_[pad] = PadSample{ std::move(mono), rate };
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s",
                  static_cast<double>(frames) / static_cast<double>(audio->sample_rate_hz));
    std::string status(text);
    if (mended > 0) {
        status += ", " + std::to_string(mended) +
                  (mended == 1 ? " sample" : " samples") + " not finite or too loud, replaced";
    }
    return status;
}

// Renders one hit as mono audio at 48 kHz. The machine is local and has no samples loaded, so the
// preview is the synthesized sound and a running kit is not disturbed.
std::vector<float> render_pad_preview(std::span<const float> params, std::size_t pad,
                                      float max_seconds) {
    Drums machine;
    for (std::size_t i = 0; i < params.size() && i < k_drum_params; ++i) {
        // The kit's volume, room, compressor, shelves and delay stay at their defaults.
        if (i == dp::volume || i == dp::room || (i >= dp::comp && i <= dp::room_size)) {
            continue;
        }
        machine.set_param(i, params[i]);
    }
    constexpr std::size_t block = 512;
    machine.prepare(48000, block);
    // Comes after prepare, which would clear the voice and change the rate it was computed for.
    machine.trigger_pad(std::min<std::size_t>(pad, k_drum_pads - 1), 110);
    // Despite its name this is a number of frames: 0.5 s gives 24000.
    const double limit_seconds = static_cast<double>(max_seconds) * 48000.0;
    // The negated comparison also sends NaN to 0, which yields an empty result. Values too large
    // for the integer are capped, since converting them would be undefined.
    const std::uint64_t limit = !(limit_seconds > 0.0) ? 0
                                : limit_seconds >= 18446744073709551615.0
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(limit_seconds);
    std::vector<float> out;
    std::vector<float> left(block), right(block);
    // Stops when the voice has ended or the limit is reached. The limit is tested between blocks,
    // so the length is a multiple of 512: 24000 frames become 47 blocks, or 24064.
    while (machine.any_active() && out.size() < limit) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        machine.process(left, right);
        for (std::size_t i = 0; i < block; ++i) {
            out.push_back((left[i] + right[i]) * 0.5f);
        }
    }
    return out;
}

} // namespace orvella::dsp
