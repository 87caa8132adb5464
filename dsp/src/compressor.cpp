/*
 * Turns the level of a signal, or of a sidechain, into a gain that lowers its loud parts, in four
 * characters with their own knees and timing. set_param() and prepare() go through update(), which
 * keeps the coefficients ready for the audio calls. Those end in compress_channels(), which works
 * in pieces: detector and envelope in dB, then dB to factor, then delay, saturation and mix. Equal
 * channels may run through process_mono(), which advances only the first; compress_block() brings
 * the second up to it before the next stereo block. A stereo block ends that shortcut until
 * reset().
 */
#include <orvella/dsp/compressor.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

// The values index params_, and the constructor fills params_ from the descriptor position by
// position, so this order has to match the compressor's parameter table.
enum Param : std::size_t {
    type = 0, threshold, ratio, attack, release, auto_release, knee, makeup, color, sc_hpf, mix,
    lookahead, hold, range, auto_gain, link, listen
};

enum Character : std::uint32_t { clean = 0, bus = 1, opto = 2, fet = 3 };

/** The gain computer: the gain change in dB of a level x dB above the threshold. */
float gain_computer(std::uint32_t character, float x, float ratio, float knee_db) {
    // The slope is the gain lost per dB of overshoot: ratio 4 gives -0.75, so 8 dB over the
    // threshold costs 6 dB. A ratio below 1 counts as 1, which gives no change.
    const float s = 1.0f / std::max(ratio, 1.0f) - 1.0f;
    const auto above = [&](float slope) { return x > 0.0f ? x * slope : 0.0f; };
    switch (character) {
    case clean:
        // Inside the knee a parabola joins the two straight parts without a step: with ratio 4 and
        // a 6 dB knee it gives 0 dB at x = -3, about -0.56 at 0 and -2.25 at 3, the same as 3 *
        // -0.75.
        if (knee_db > 0.0f && 2.0f * std::fabs(x) <= knee_db) {
            const float k = x + knee_db / 2.0f;
            return k * k * s / (2.0f * knee_db);
        }
        return above(s);
    case bus:
        // The same parabola with a fixed knee of 2 dB; knee_db is not read here.
        return 2.0f * std::fabs(x) <= 2.0f ? (x + 1.0f) * (x + 1.0f) * s * 0.25f : above(s);
    case opto: {
        const float so = 1.0f / std::max(std::min(ratio, 10.0f), 1.0f) - 1.0f;
        return 2.0f * std::fabs(x) <= 12.0f ? (x + 6.0f) * (x + 6.0f) * so / 24.0f : above(so);
    }
    default:
        // Ratios from 19.5 up take a branch with no knee: 10 dB over the threshold gives -10.2 -
        // 0.25 = -10.45 dB.
        if (ratio >= 19.5f) {
            // Past the threshold it takes away a little more than the
            // overshoot: a louder input comes out quieter.
            const float over = std::max(x, 0.0f);
            return -1.02f * over - (0.05f * over) * (0.05f * over);
        }
        return 2.0f * std::fabs(x) <= 4.0f ? (x + 2.0f) * (x + 2.0f) * s * 0.125f : above(s);
    }
}

// The share of the old distance left after one sample: 10 ms at 48 kHz is 480 samples and gives
// about 0.998. A time of 0 gives 0, so the value jumps straight to its target.
float time_coefficient(float ms, float rate) {
    return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate)) : 0.0f;
}

bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

float db(float linear) {
    return 20.0f * std::log10(std::max(linear, 1e-10f));
}

} // namespace

// Rounds to the nearest character, so 1.4 is bus and 1.5 opto; values past 3 count as fet.
std::uint32_t compressor_character(float value) noexcept {
    const double r = round_half_away(static_cast<double>(value));
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(saturate_u64(r), fet));
}

// The static curve, through the same gain computer and range limit as the audio path. A range of
// 12 allows no more than 12 dB of reduction, and a NaN range sets no limit. For opto the audio
// path also feeds the gain back into the level, which this curve leaves out.
float compressor_curve(std::uint32_t character, const CompressorCurveSettings& settings,
                       float level_db, float range_db) noexcept {
    const float g = gain_computer(std::min<std::uint32_t>(character, fet),
                                  level_db - settings.threshold_db, settings.ratio,
                                  settings.knee_db);
    return std::isnan(range_db) ? g : std::max(g, -range_db);
}

void Compressor::PeakWindow::resize(std::uint64_t window_samples) {
    const auto w = static_cast<std::size_t>(std::max<std::uint64_t>(window_samples, 1));
    current.assign(w, 0.0f);
    tail_max.assign(w, 0.0f);
    clear();
}

Compressor::Compressor() {
    const auto& params = find_descriptor("compressor")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    for (auto& w : windows_) {
        w.resize(480);
    }
    for (auto& c : channels_) {
        c.wet = design_oversampling_filter();
        c.dry = design_oversampling_filter();
    }
    size_lines();
    update();
}

// Makes room for the longest lookahead, 20 ms, plus two: 962 samples at 48 kHz. write_ goes back
// to 0 because its old place may lie past the end of a shorter line.
void Compressor::size_lines() {
    const auto length = static_cast<std::size_t>(std::ceil(0.02 * rate_)) + 2;
    for (auto& c : channels_) {
        c.line.assign(length, 0.0f);
    }
    write_ = 0;
}

// Resizes buffers, so it may allocate and has to stay out of the audio callback. update() follows
// size_lines() because it limits the lookahead to the line length, and reset() comes last to start
// from silence.
void Compressor::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    rate_ = static_cast<float>(sample_rate_hz);
    size_lines();
    const auto window = std::max<std::uint64_t>(
        static_cast<std::uint64_t>(std::floor(0.01 * sample_rate_hz)), 1);
    for (auto& w : windows_) {
        w.resize(window);
    }
    update();
    reset();
}

void Compressor::update() noexcept {
    const std::uint32_t w = compressor_character(params_[type]);
    // Opto has fixed times of 10 and 60 ms, whatever the attack and release parameters say.
    const float attack_ms = w == opto ? 10.0f : params_[attack];
    const float release_ms = w == opto ? 60.0f : params_[release];
    attack_ = time_coefficient(attack_ms, rate_);
    release_ = time_coefficient(release_ms, rate_);
    // Release of the slower envelope that envelope() averages in: 2.5 s for opto, 1.2 s for the
    // others.
    slow_release_ = std::exp(-1.0f / ((w == opto ? 2.5f : 1.2f) * rate_));
    hold_samples_ = saturate_u64(static_cast<double>(params_[hold] * 0.001f * rate_));

    hp_on_ = params_[sc_hpf] > 20.5f;
    if (hp_on_) {
        const double rate = rate_;
        const double f = std::clamp(static_cast<double>(params_[sc_hpf]), 1.0, 0.49 * rate);
        const double om = 2 * std::numbers::pi * f / rate;
        // A second-order Butterworth high-pass: dividing the sine by the root of 2 sets Q to about
        // 0.707.
        const double alpha = std::sin(om) / std::numbers::sqrt2;
        const double d = 1 + alpha;
        hp_b0_ = (1 + std::cos(om)) / 2 / d;
        hp_b1_ = -(1 + std::cos(om)) / d;
        hp_b2_ = hp_b0_;
        hp_a1_ = -2 * std::cos(om) / d;
        hp_a2_ = (1 - alpha) / d;
    } else {
        hp_a1_ = hp_a2_ = hp_b1_ = hp_b2_ = 0;
        hp_b0_ = 1;
    }

    // The same arithmetic, in the same order, as the latency the graph
    // builder computes without a processor.
    const std::uint64_t wanted =
        round_to_u64(static_cast<double>(std::clamp(params_[lookahead], 0.0f, 20.0f) * 0.001f *
                                         rate_));
    const std::size_t line = channels_[0].line.size();
    // At most one less than the line, so the read position can't wrap round onto the write
    // position; the test for 0 keeps line - 1 from wrapping.
    lookahead_samples_ = line == 0 ? 0 : std::min<std::uint64_t>(wanted, line - 1);
}

void Compressor::set_param(std::size_t index, float value) noexcept {
    if (index >= param_count) {
        return;
    }
    const std::uint32_t before = compressor_character(params_[type]);
    params_[index] = value;
    update();
    // A new character starts from cleared state; other parameters leave the envelopes and the
    // delay running, so they can move while audio plays.
    if (compressor_character(params_[type]) != before) {
        reset();
    }
}

void Compressor::reset() noexcept {
    for (auto& c : channels_) {
        c.fast_db = c.slow_db = c.applied_db = 0.0f;
        c.hold = 0;
        c.hp_s1 = c.hp_s2 = 0.0;
        std::fill(c.line.begin(), c.line.end(), 0.0f);
        c.wet.clear();
        c.dry.clear();
    }
    for (auto& w : windows_) {
        w.clear();
    }
    twins_ = true;
    right_behind_ = false;
}

// Counts 24 more samples for every character but clean, whose path skips the oversampling. A 5 ms
// lookahead at 48 kHz gives 240 for clean and 264 for the others, so the value has to be read
// again after a change of type or lookahead.
std::uint32_t Compressor::latency() const noexcept {
    const std::uint32_t lookahead_latency = round_to_u32(
        static_cast<double>(std::clamp(params_[lookahead], 0.0f, 20.0f) * 0.001f * rate_));
    return compressor_character(params_[type]) != clean
               ? saturating_add_u32(lookahead_latency, 24)
               : lookahead_latency;
}

void Compressor::read_meters(std::span<float> out) const noexcept {
    const float values[3] = { gain_reduction_db_, input_db_, output_db_ };
    std::copy_n(values, std::min<std::size_t>(out.size(), 3), out.begin());
}

// Moves the gain towards g in dB, where more reduction is a lower value. While the fast envelope
// lies above g the attack runs and the hold counter is refilled; otherwise both envelopes freeze
// until the counter reaches 0, then release. From 0 dB with g = -6 and a 10 ms attack at 48 kHz,
// the first step goes to about -0.0125 dB.
float Compressor::envelope(Channel& c, float g, bool two_speed) const noexcept {
    bool move = true;
    if (c.fast_db > g) {
        c.hold = hold_samples_;
    } else if (c.hold > 0) {
        --c.hold;
        move = false;
    }
    if (move) {
        c.fast_db = g + (c.fast_db - g) * (g < c.fast_db ? attack_ : release_);
        c.slow_db = g + (c.slow_db - g) * (g < c.slow_db ? attack_ : slow_release_);
    }
    return two_speed ? (c.fast_db + c.slow_db) / 2.0f : c.fast_db;
}

bool Compressor::same_envelope(const Channel& a, const Channel& b) noexcept {
    return same_bits(a.fast_db, b.fast_db) && same_bits(a.slow_db, b.slow_db) &&
           same_bits(a.applied_db, b.applied_db) && a.hold == b.hold;
}

void Compressor::process(std::span<float> left, std::span<float> right) noexcept {
    compress_block(left, right, nullptr);
}

void Compressor::process_sidechain(std::span<float> left, std::span<float> right,
                                   std::span<const float> side_left,
                                   std::span<const float> side_right) noexcept {
    const SidechainInput side{ side_left, side_right };
    compress_block(left, right, &side);
}

void Compressor::compress_block(std::span<float> left, std::span<float> right,
                                const SidechainInput* side) noexcept {
    if (right_behind_) {
        // The blocks given once left the second channel where the first
        // one is: it goes on from there.
        channels_[1].fast_db = channels_[0].fast_db;
        channels_[1].slow_db = channels_[0].slow_db;
        channels_[1].applied_db = channels_[0].applied_db;
        channels_[1].hold = channels_[0].hold;
        channels_[1].hp_s1 = channels_[0].hp_s1;
        channels_[1].hp_s2 = channels_[0].hp_s2;
        std::copy(channels_[0].line.begin(), channels_[0].line.end(), channels_[1].line.begin());
        channels_[1].wet = channels_[0].wet;
        channels_[1].dry = channels_[0].dry;
        std::copy(windows_[0].tail_max.begin(), windows_[0].tail_max.end(),
                  windows_[1].tail_max.begin());
        std::copy(windows_[0].current.begin(), windows_[0].current.end(),
                  windows_[1].current.begin());
        windows_[1].at = windows_[0].at;
        windows_[1].running = windows_[0].running;
        right_behind_ = false;
    }
    twins_ = false;
    const std::size_t frames = std::min(left.size(), right.size());
    compress_channels<2>({ left.data(), right.data() }, frames, side);
}

// Returns false with the buffer untouched when the channels may differ; the caller then has to run
// the block as stereo.
bool Compressor::process_mono(std::span<float> mono) noexcept {
    // Equal channels through equal states stay equal at every setting:
    // the detector, the link, the envelopes, the delay and the mix all
    // work each channel alike. Only what came before can set them apart.
    if (!twins_) {
        return false;
    }
    compress_channels<1>({ mono.data() }, mono.size(), nullptr);
    right_behind_ = true;
    return true;
}

template <std::size_t Channels>
void Compressor::compress_channels(const std::array<float*, Channels>& io, std::size_t frames,
                                   const SidechainInput* side) noexcept {
    // An empty block reports silence on the meters and leaves the envelopes and lines alone.
    if (frames == 0) {
        input_db_ = -200.0f;
        output_db_ = -200.0f;
        gain_reduction_db_ = 0.0f;
        return;
    }
    const std::uint32_t w = compressor_character(params_[type]);
    const float r = params_[ratio];
    const float thr = params_[threshold];
    const float knee_db = params_[knee];
    const float range_db = params_[range];
    // Opto always averages the two envelopes, fet never does, and clean and bus follow
    // auto_release.
    const bool two_speed = w == opto || (w != fet && params_[auto_release] >= 0.5f);
    // Gives back half the reduction a 0 dB peak would get: threshold -20 and ratio 4 add 0.75 * 20
    // * 0.5 = 7.5 dB.
    const float auto_makeup = params_[auto_gain] >= 0.5f
                                  ? (1.0f - 1.0f / std::max(r, 1.0f)) * std::max(-thr, 0.0f) * 0.5f
                                  : 0.0f;
    const float makeup_factor = std::pow(10.0f, (params_[makeup] + auto_makeup) / 20.0f);
    const float link_share = params_[link] / 100.0f;
    const float wet_share = params_[mix] / 100.0f;
    const float c = params_[color] / 100.0f;
    const float drive = 4.0f * c + 1.0f;
    const float bias = 0.15f * c;
    const float blend = std::min(c, 1.0f);
    const bool listening = params_[listen] >= 0.5f;
    const std::size_t n = std::max<std::size_t>(channels_[0].line.size(), 1);
    const std::size_t delay = static_cast<std::size_t>(lookahead_samples_);

    // Dividing by drive after the curve keeps quiet samples near their old level while loud ones
    // flatten: bus at full color turns 0.5 into tanh(2.5) / 5, about 0.197. The default case
    // serves fet alone, as the clean path doesn't call this.
    const auto saturate = [&](float u) {
        if (!(c > 0.0f)) {
            return u;
        }
        const float v = drive * u;
        float z;
        switch (w) {
        case bus: z = std::tanh(v); break;
        // The bias makes the curve lopsided, and subtracting its own tanh keeps zero in at zero
        // out.
        case opto: z = std::tanh(v + bias) - std::tanh(bias); break;
        default: z = v / std::pow(std::pow(std::fabs(v), 2.5f) + 1.0f, 0.4f); break;
        }
        return (z / drive - u) * blend + u;
    };

    float input_peak = 0.0f;
    float output_peak = 0.0f;
    float gain_min = 0.0f;
    // Three passes over each piece of the block, each sample's steps in the
    // order they always had: the detector and the envelopes, which never
    // hear the output; the gains back from dB; the delay and the mix. Loops
    // without calls in them keep their sums in registers, which one loop
    // around every step does not.
    constexpr std::size_t piece = 256;
    std::array<std::array<float, piece>, 2> gain_db{};
    std::array<std::array<float, piece>, 2> filtered{};
    std::array<std::array<float, piece>, 2> gains{};
    for (std::size_t start = 0; start < frames; start += piece) {
        const std::size_t count = std::min(piece, frames - start);
        // This pass reads io for the whole piece before the last pass overwrites it.
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = start + k;
            float detector[Channels];
            if (side && Channels == 2) {
                // A sidechain shorter than the block counts as silence from its end on.
                detector[0] = i < side->left.size() ? side->left[i] : 0.0f;
                detector[Channels - 1] = i < side->right.size() ? side->right[i] : 0.0f;
            } else {
                for (std::size_t ch = 0; ch < Channels; ++ch) {
                    detector[ch] = io[ch][i];
                }
            }
            float peak[Channels];
            for (std::size_t ch = 0; ch < Channels; ++ch) {
                Channel& cs = channels_[ch];
                float y = detector[ch]; // what the identity filter gives
                if (hp_on_) {
                    const double x = detector[ch];
                    const double yd = hp_b0_ * x + cs.hp_s1;
                    cs.hp_s1 = hp_b1_ * x - hp_a1_ * yd + cs.hp_s2;
                    cs.hp_s2 = hp_b2_ * x - hp_a2_ * yd;
                    y = static_cast<float>(yd);
                }
                filtered[ch][k] = y;
                peak[ch] = windows_[ch].push(std::fabs(y));
            }
            const float louder = std::max(peak[0], peak[Channels - 1]);
            float level[Channels];
            for (std::size_t ch = 0; ch < Channels; ++ch) {
                // At 100% link both channels follow the louder peak, at 0% each its own: peaks 0.2
                // and 0.8 at 50% give 0.5 and 0.8.
                level[ch] = (1.0f - link_share) * peak[ch] + link_share * louder;
            }
            // Linked channels usually hear the same level from the same
            // state: the right channel's step then is the left one's,
            // computed once.
            const bool twin = Channels == 2 && level[0] == level[Channels - 1] &&
                              same_envelope(channels_[0], channels_[1]);
            for (std::size_t ch = 0; ch < Channels; ++ch) {
                Channel& cs = channels_[ch];
                if (ch == 1 && twin) {
                    cs.fast_db = channels_[0].fast_db;
                    cs.slow_db = channels_[0].slow_db;
                    cs.applied_db = channels_[0].applied_db;
                    cs.hold = channels_[0].hold;
                    gain_db[1][k] = gain_db[0][k];
                    break;
                }
                // The peak holds for many samples in a row: its level in dB
                // is the last one's until it moves.
                if (!same_bits(level[ch], cs.level)) {
                    cs.level = level[ch];
                    cs.level_db = db(level[ch]);
                }
                float level_db = cs.level_db;
                // applied_db is still the gain of the sample before, which lets the feedback loop
                // be computed step by step.
                if (w == opto) {
                    level_db += cs.applied_db; // the detector hears the compressed signal
                }
                const float g = gain_computer(w, level_db - thr, r, knee_db);
                const float target = std::isnan(range_db) ? g : std::max(g, -range_db);
                cs.applied_db = envelope(cs, target, two_speed);
                gain_db[ch][k] = cs.applied_db;
            }
        }

        // At rest the envelope repeats its gain: the factor is the last one's.
        for (std::size_t k = 0; k < count; ++k) {
            Channel& first = channels_[0];
            if (!same_bits(gain_db[0][k], first.gain_db)) {
                first.gain_db = gain_db[0][k];
                first.gain = std::pow(10.0f, gain_db[0][k] / 20.0f);
            }
            gains[0][k] = first.gain;
            if (Channels == 2) {
                gains[1][k] = gain_db[1][k] == gain_db[0][k]
                                  ? first.gain
                                  : std::pow(10.0f, gain_db[1][k] / 20.0f);
            }
        }

        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = start + k;
            const std::size_t at = static_cast<std::size_t>(write_);
            // Wraps backwards: with 962 slots, a delay of 240 and at = 100, it reads slot 822.
            const std::size_t read = at >= delay ? at - delay : at + n - delay;
            float delayed[Channels];
            for (std::size_t ch = 0; ch < Channels; ++ch) {
                auto& line = channels_[ch].line;
                const float in = io[ch][i];
                input_peak = std::max(input_peak, std::fabs(in));
                if (!line.empty()) {
                    // Written before the read, so a delay of 0 returns the current sample.
                    line[at] = in;
                    delayed[ch] = line[read];
                } else {
                    delayed[ch] = in;
                }
            }
            write_ = at + 1 == n ? 0 : at + 1;

            for (std::size_t ch = 0; ch < Channels; ++ch) {
                Channel& cs = channels_[ch];
                gain_min = std::min(gain_min, gain_db[ch][k]);
                const float wet = gains[ch][k] * makeup_factor * delayed[ch];
                float out;
                if (w == clean) {
                    out = wet_share * wet + (1.0f - wet_share) * delayed[ch];
                } else {
                    // The curve runs at the raised rate, so fewer of its harmonics fold back as
                    // aliasing.
                    auto up = cs.wet.upsample(wet);
                    for (auto& u : up) {
                        u = saturate(u);
                    }
                    const float wet_out = cs.wet.downsample(up);
                    // The dry signal makes the same round trip so it stays in time with the wet
                    // one; otherwise a partial mix would comb-filter.
                    const float dry_out = cs.dry.downsample(cs.dry.upsample(delayed[ch]));
                    out = wet_share * wet_out + (1.0f - wet_share) * dry_out;
                }
                // Listening replaces the output only after all state has moved on, so turning it
                // off finds the envelopes and filters up to date.
                if (listening) {
                    out = filtered[ch][k];
                }
                io[ch][i] = out;
                output_peak = std::max(output_peak, std::fabs(out));
            }
        }
    }
    // The meters cover the last block alone; the reduction is its lowest gain, 0 dB or less,
    // without the makeup.
    input_db_ = db(input_peak);
    output_db_ = db(output_peak);
    gain_reduction_db_ = gain_min;
}

} // namespace orvella::dsp
