/*
 * Replaces or layers drum hits in a stereo track with stored samples. For each frame process_piece
 * delays the dry signal by 20 ms and filters the mono mix into envelopes; detect finds hits in
 * them and fire starts voices. The delay gives detect time to locate the onset, so a voice lands
 * on the delayed original. measure_match compares real and predicted level to correct later hits.
 * The summed voices pass the tone stage and reverb, then join the dry signal. prepare must come
 * first; now_ is the clock shared by rings, detector and measurement.
 */
#include <orvella/dsp/trigger.hpp>

#include <orvella/dsp/built_in_effect.hpp>
#include <orvella/dsp/eq_bands.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <utility>

namespace orvella::dsp {
namespace {

namespace tp {
constexpr std::size_t kind = 0, kick = 1, snare = 2, amount = 3, threshold = 4, tolerance = 5,
                      dynamics = 6, room = 7, tune = 8, decay = 9, level = 10, comp = 11,
                      low = 12, mid = 13, high = 14, drive = 15;
} // namespace tp

// The reverb returns only its wet part (mix 100), since process_piece adds it on top of the signal
// that is already there.
constexpr std::pair<std::string_view, float> k_reverb_setup[] = {
    { "type", 0.0f }, { "decay", 0.9f }, { "predelay", 6.0f },
    { "size", 45.0f }, { "mix", 100.0f }, { "low_cut", 120.0f },
};
constexpr std::pair<std::string_view, float> k_compressor_setup[] = {
    { "type", 1.0f }, { "attack", 10.0f }, { "release", 100.0f }, { "knee", 6.0f },
};

struct KindSettings {
    FilterKind stage_kind[3];
    double stage_hz[3];
    float fast_release_s, slow_release_s;
    float guard_ms; // at tolerance 0 %
    double tone_mid_hz;
};

constexpr KindSettings k_kinds[2] = {
    { { FilterKind::high_pass, FilterKind::low_pass, FilterKind::low_pass }, { 30, 100, 100 },
      0.030f, 0.5f, 90.0f, 400.0 },
    { { FilterKind::high_pass, FilterKind::high_pass, FilterKind::low_pass }, { 250, 250, 7000 },
      0.012f, 0.25f, 70.0f, 900.0 },
};

// Factor per frame of an exponential fall: e^-6.9 is about 0.001, so an envelope loses about 60 dB
// in the given time.
float fall_factor(float seconds, float rate) noexcept {
    return std::exp(-6.9f / (seconds * rate));
}

// Zero counts as positive: a result of 0 would silence the voice through the product in fire.
float sign_of(float x) noexcept { return x < 0.0f ? -1.0f : 1.0f; }

} // namespace

Trigger::Trigger() {
    (void)builtin_trigger_sounds(); // decode now, never in process
    reverb_ = built_in_effect("reverb", k_reverb_setup);
    compressor_ = built_in_effect("compressor", k_compressor_setup);
    const auto& params = find_descriptor("trigger")->params;
    for (std::size_t i = 0; i < k_trigger_params && i < params.size(); ++i) {
        params_[i] = params[i].default_value;
    }
}

Trigger::~Trigger() = default;

std::uint64_t Trigger::frames(double seconds) const noexcept {
    return saturate_u64(std::floor(seconds * sample_rate_));
}

void Trigger::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    sample_rate_ = static_cast<float>(sample_rate_hz);
    latency_frames_ = frames(0.02);
    max_block_ = std::max<std::size_t>(max_block_frames, 1);
    // Interleaved stereo, two values for a frame. At least one frame is kept so that the modulo in
    // process_piece has no zero divisor.
    dry_ring_.assign(2 * std::max<std::uint64_t>(latency_frames_, 1), 0.0f);
    // Holds what detect looks back on: the 5 ms candidate window, 14 ms of onset search and 3 ms
    // of noise before that, 22 ms in total plus two frames.
    history_.assign(frames(0.022) + 2, 0.0f);
    slow_ring_.assign(frames(0.006) + 1, 0.0f);
    for (auto* scratch : { &triggered_, &copy_, &send_left_, &send_right_ }) {
        scratch->assign(max_block_, 0.0f);
    }
    reverb_->prepare(sample_rate_hz, max_block_);
    compressor_->prepare(sample_rate_hz, max_block_);
    // Both filter sets depend on the sample rate; clearing the flags makes process_piece design
    // them again.
    detect_valid_ = false;
    tone_cache_.valid = false;
    reset();
}

void Trigger::set_param(std::size_t index, float value) noexcept {
    if (index >= k_trigger_params) return;
    params_[index] = value;
    if (index == tp::comp) {
        // At 50 the threshold is -18 dB, the ratio 3.75 and the makeup about 5.3 dB; at 100 they
        // are -30 dB, 6 and 12 dB. The makeup gives back 60 % of the reduction that a signal at -6
        // dB would get.
        const float c = value / 100.0f;
        const float threshold = -6.0f - 24.0f * c;
        const float ratio = 1.5f + 4.5f * c;
        set_param_by_name(*compressor_, "compressor", "threshold", threshold);
        set_param_by_name(*compressor_, "compressor", "ratio", ratio);
        set_param_by_name(*compressor_, "compressor", "makeup",
                          (1.0f - 1.0f / ratio) * 0.6f * (-6.0f - threshold));
    }
}

// now_ keeps running: the rings hold only zeros afterwards, so any position in them is a valid
// start. A guard_until_ of 0 lets the next hit through at once.
void Trigger::reset() noexcept {
    std::fill(dry_ring_.begin(), dry_ring_.end(), 0.0f);
    std::fill(history_.begin(), history_.end(), 0.0f);
    std::fill(slow_ring_.begin(), slow_ring_.end(), 0.0f);
    candidate_ = {};
    env_fast_ = env_slow_ = 0.0f;
    for (auto& v : voices_) v.active = false;
    guard_until_ = 0;
    detect_state_ = {};
    tone_state_ = {};
    match_measure_ = {};
    reverb_->reset();
    compressor_->reset();
}

void Trigger::read_meters(std::span<float> out) const noexcept {
    const float meters[4] = { meter_input_, meter_detection_, meter_hits_, meter_velocity_ };
    std::copy_n(meters, std::min<std::size_t>(out.size(), 4), out.begin());
}

// A note takes the same path as a detected hit, with an assumed level of 0.25 times its velocity
// over 480 frames and no delay, because there is no onset to line up with.
void Trigger::note_event(const MidiEvent& event) noexcept {
    if (!event.is_note_on()) return;
    const float velocity = static_cast<float>(event.data2) / 127.0f;
    fire(480, velocity, 0.25f * velocity, 0.0);
}

std::uint32_t Trigger::drum_kind() const noexcept {
    return eq_choice(params_[tp::kind], 1);
}

std::size_t Trigger::sound_index(std::uint32_t kind) const noexcept {
    return kind == 0 ? eq_choice(params_[tp::kick], 6) : eq_choice(params_[tp::snare], 7);
}

// Starts one voice. `window` is the number of output frames over which `level` was taken as an
// RMS, and the sign of `level` is the polarity of the hit; `delay` is how many output frames from
// now the sample's onset must sound.
void Trigger::fire(std::uint64_t window, float velocity, float level, double delay) noexcept {
    const std::uint32_t kind = drum_kind();
    const std::size_t index = sound_index(kind);
    const float v = std::max(std::clamp(velocity, 0.0f, 1.0f), 1e-4f);
    // Equals v to the power of dynamics / 100: at 0 all velocities give the same gain, at 100 the
    // gain is the velocity, and at 50 a velocity of 0.5 gives 0.71.
    const float g = std::pow(10.0f, (params_[tp::dynamics] / 100.0f * 20.0f * std::log10(v)) / 20.0f);
    ++hit_count_;

    const TriggerSound* sound = sound_for(user_sounds_, kind, index);
    if (!sound || sound->hits.empty()) return;
    // Hits are picked in pairs, one pair for 6 dB of gain: 1 gives layer 4, 0.5 gives layer 3.
    // hit_count_ alternates within the pair, so layer 3 plays hit 6 or 7. An index past the end
    // falls back to the last hit.
    const double layer_value = 20.0 * std::log10(std::max(g, 1e-6f)) / 6.0 + 4.0;
    const auto layer = static_cast<std::uint64_t>(std::clamp(std::round(layer_value), 0.0, 4.0));
    const TriggerHit& hit =
        sound->hits[std::min<std::uint64_t>(hit_count_ % 2 + 2 * layer, sound->hits.size() - 1)];
    if (hit.start + hit.onset >= sound->close.size() || hit.onset >= hit.length) return;

    // Source samples per output frame: +12 semitones with a 44100 Hz sound at 48000 Hz gives 2 *
    // 0.91875 = 1.8375.
    const double step = std::exp2(static_cast<double>(params_[tp::tune]) / 12.0) *
                        static_cast<double>(sound->sample_rate / sample_rate_);
    const float r = params_[tp::room] / 100.0f;
    const std::uint64_t first = hit.start + hit.onset;
    const std::uint64_t left_in_hit = std::min<std::uint64_t>(hit.length - hit.onset,
                                                              sound->close.size() - first);

    // The same stretch of time in source samples, so that the sample's RMS is taken over as long a
    // piece as the level it has to match.
    const std::uint64_t n_window =
        std::min(std::max<std::uint64_t>(static_cast<std::uint64_t>(static_cast<double>(window) * step), 1),
                 left_in_hit);
    float squares = 0.0f;
    for (std::uint64_t i = 0; i < n_window; ++i) squares += sound->close[first + i] * sound->close[first + i];
    const float rho = std::sqrt(squares / static_cast<float>(std::max<std::uint64_t>(n_window, 1)));
    float q = std::abs(level) / std::max(rho, 1e-6f);
    if (match_correction_.valid && match_correction_.kind == kind && match_correction_.sound == index) {
        q *= std::pow(10.0f, match_correction_.db / 20.0f);
    }
    // Flips the sample when its onset has the opposite sign to the hit; otherwise the two could
    // cancel where they overlap.
    const float sigma = sign_of(sound->close[first]) * sign_of(level) * q;

    // Predicts the voice's RMS over the 80 ms that measure_match observes in the input, with the
    // same close and room mix as process_piece.
    const std::uint64_t n_predict = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::floor(0.08 * sample_rate_ * step)), left_in_hit);
    float predicted = 0.0f;
    for (std::uint64_t i = 0; i < n_predict; ++i) {
        const float c = sound->close[first + i];
        const float x = c + (sound->room[first + i] - c) * r;
        predicted += x * x;
    }
    predicted = std::sqrt(predicted / static_cast<float>(std::max<std::uint64_t>(n_predict, 1)));
    if (match_measure_.active) {
        match_measure_.predicted = std::abs(sigma) * predicted * g / v;
        match_measure_.kind = kind;
        match_measure_.sound = index;
    }
    level_norm_ = std::abs(sigma / v);

    // Earlier voices fade within about 25 ms, since a hard cut would click. The min leaves a voice
    // alone that is already falling faster.
    const float choke = fall_factor(0.025f, sample_rate_);
    for (auto& voice : voices_) {
        if (voice.active) voice.envelope_factor = std::min(voice.envelope_factor, choke);
    }
    TriggerVoice* target = nullptr;
    for (auto& voice : voices_) {
        if (!voice.active) {
            target = &voice;
            break;
        }
    }
    // With all voices busy, the one with the lowest envelope is replaced, where the cut is least
    // audible.
    if (!target) {
        target = &voices_[0];
        for (auto& voice : voices_) {
            if (voice.envelope < target->envelope) target = &voice;
        }
    }

    // At decay 50 the fade starts a quarter of the way into the hit and takes 15 % of its length
    // to fall about 60 dB; at 100 it does not start by itself. Dividing by step below keeps the
    // fade in proportion when tuning shortens the sample.
    const double d = params_[tp::decay] / 100.0;
    const double length = static_cast<double>(hit.length);
    const double rate = sound->sample_rate;
    const double tau = std::max(d * 0.3 * length / rate, 0.0005);
    *target = TriggerVoice {
        .kind = kind,
        .sound = index,
        .start = hit.start,
        .length = hit.length,
        .position = static_cast<double>(hit.onset) - delay * step,
        .step = step,
        .fade_start = d < 1.0 ? length * 0.5 * d : std::numeric_limits<double>::max(),
        .gain = sigma * g / v,
        .envelope = 1.0f,
        .envelope_factor = 1.0f,
        .decay_factor = static_cast<float>(std::exp(-6.9 / (rate / step * tau))),
        .active = true,
    };
    meter_hits_ = std::fmod(meter_hits_ + 1.0f, 1000000.0f);
    meter_velocity_ = g;
}

// Runs once per frame in two phases: it opens a candidate on a sudden rise and gathers its peak
// for 5 ms, then looks back in history_ for the true onset and fires.
void Trigger::detect(float m, float e, float s6) noexcept {
    const std::uint64_t now = now_;
    if (!candidate_.active) {
        // `s6` is the slow envelope from about 6 ms ago, so a ringing tail raises the bar for the
        // next hit. A new candidate also drops an unfinished level measurement, which would
        // otherwise count the new hit too.
        if (env_fast_ > s6 * rise_ && e > threshold_ && now >= guard_until_) {
            candidate_ = { true, now, now + candidate_frames_, std::abs(m) };
            match_measure_.active = false;
            guard_until_ = now + guard_frames_;
        }
        return;
    }
    candidate_.peak = std::max(candidate_.peak, std::abs(m));
    if (now < candidate_.end) return;
    candidate_.active = false;

    const auto len = static_cast<std::int64_t>(history_.size());
    const auto at = [&](std::int64_t k) { return history_[static_cast<std::size_t>(k % len)]; };
    const auto now_i = static_cast<std::int64_t>(now);
    const std::int64_t from = std::max<std::int64_t>(
        { static_cast<std::int64_t>(candidate_.start) - static_cast<std::int64_t>(lookback_frames_),
          now_i + 1 - len, 0 });
    float noise = 0.0f;
    for (std::int64_t k = from - std::min<std::int64_t>(static_cast<std::int64_t>(noise_frames_), from);
         k < from; ++k) {
        noise = std::max(noise, std::abs(at(k)));
    }
    // The onset is the first sample that reaches 15 % of the peak, or twice the preceding noise if
    // that is higher. If none does, the candidate's start is used.
    const float theta = std::max(0.15f * candidate_.peak, 2.0f * noise);
    std::int64_t onset = static_cast<std::int64_t>(candidate_.start);
    for (std::int64_t k = from; k <= now_i; ++k) {
        if (std::abs(at(k)) >= theta) {
            onset = k;
            break;
        }
    }
    const float polarity = sign_of(at(onset));
    float squares = 0.0f;
    for (std::int64_t k = onset; k <= now_i; ++k) squares += at(k) * at(k);
    const auto count = static_cast<std::uint64_t>(now_i + 1 - onset);
    const float level = std::sqrt(squares / static_cast<float>(count));

    // The reference is a slowly falling maximum and is raised first, so velocity cannot exceed 1:
    // a peak of 0.4 against a reference of 0.8 gives 0.5.
    hit_reference_ = std::max(hit_reference_, candidate_.peak);
    const float velocity = candidate_.peak / std::max(hit_reference_, 1e-9f);
    // Must be set before fire, which fills in kind, sound and prediction; kind stays -1 if no
    // voice starts. Frames up to now are already in `squares`, so counting goes on at now + 1.
    match_measure_ = MatchMeasure { .active = true,
                                    .kind = -1,
                                    .sound = 0,
                                    .from = now + 1,
                                    .end = static_cast<std::uint64_t>(onset) + match_frames_,
                                    .sum = squares,
                                    .count = static_cast<std::uint32_t>(count),
                                    .predicted = 0.0f };
    // The onset lies at most about 19 ms back (14 ms of search plus the 5 ms window), less than
    // the 20 ms latency, so the delay stays positive. At 48 kHz an onset 240 frames ago leaves 960
    // - 240 = 720 frames.
    fire(count, velocity, polarity * level,
         static_cast<double>(onset) + static_cast<double>(latency_frames_) - static_cast<double>(now));
}

void Trigger::measure_match(float m) noexcept {
    auto& mm = match_measure_;
    if (!mm.active || now_ < mm.from) return;
    if (now_ < mm.end) {
        mm.sum += m * m;
        ++mm.count;
        return;
    }
    mm.active = false;
    if (mm.kind < 0 || mm.predicted <= 1e-9f || mm.count == 0) return;
    const float measured = std::sqrt(mm.sum / static_cast<float>(mm.count));
    const float delta = 20.0f * std::log10(std::max(measured / mm.predicted, 1e-6f));
    const auto kind = static_cast<std::uint64_t>(mm.kind);
    auto& mc = match_correction_;
    const bool same = mc.valid && mc.kind == kind && mc.sound == mm.sound;
    // The prediction already contains the old correction, so delta is the remaining error: +4 dB
    // with +2 dB left becomes +5 dB. A different drum or sound takes the whole delta at once.
    mc.db = std::clamp(same ? mc.db + 0.5f * delta : delta, -15.0f, 15.0f);
    mc.valid = true;
    mc.kind = kind;
    mc.sound = mm.sound;
}

void Trigger::process(std::span<float> left, std::span<float> right) noexcept {
    if (dry_ring_.empty()) return; // not prepared
    std::size_t frames_left = std::min(left.size(), right.size());
    std::size_t offset = 0;
    // Blocks beyond the prepared size go in pieces of that size: growing the
    // scratch buffers here would allocate on the audio thread.
    while (frames_left > 0) {
        const std::size_t n = std::min(frames_left, max_block_);
        process_piece(left.subspan(offset, n), right.subspan(offset, n));
        offset += n;
        frames_left -= n;
    }
}

void Trigger::process_piece(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = left.size();
    const std::uint32_t kind = drum_kind();
    const KindSettings& ks = k_kinds[kind];
    const double rate = sample_rate_;
    // The filter states belong to the previous drum's filters, so they are cleared when the drum
    // changes.
    if (!detect_valid_ || detect_kind_ != kind) {
        for (std::size_t s = 0; s < 3; ++s) {
            detect_[s] = Biquad::design(ks.stage_kind[s], ks.stage_hz[s], std::numbers::sqrt2 / 2.0, 0.0, rate);
        }
        detect_state_ = {};
        detect_valid_ = true;
        detect_kind_ = kind;
    }
    const float t = params_[tp::tolerance] / 100.0f;
    fast_factor_ = fall_factor(ks.fast_release_s, sample_rate_);
    slow_factor_ = fall_factor(ks.slow_release_s, sample_rate_);
    const float reference_factor = fall_factor(20.0f, sample_rate_);
    const float meter_factor = fall_factor(1.5f, sample_rate_);
    // The rise needed over the earlier envelope: 9 dB at tolerance 0, 2 dB at 100. The guard time
    // shrinks by 45 ms over the same range, for a kick from 90 to 45 ms.
    rise_ = std::pow(10.0f, (9.0f - 7.0f * t) / 20.0f);
    threshold_ = std::pow(10.0f, params_[tp::threshold] / 20.0f);
    guard_frames_ = frames((ks.guard_ms - 45.0f * t) / 1000.0f);
    candidate_frames_ = frames(0.005);
    lookback_frames_ = frames(0.014);
    noise_frames_ = frames(0.003);
    match_frames_ = frames(0.08);

    const float a = params_[tp::amount] / 100.0f;
    // Works together with w further down: up to an amount of 50 the dry signal stays full while
    // the samples come in; above it the samples stay full and the dry signal fades. At 75 the dry
    // gain is 0.5.
    const float dry_gain = std::min(2.0f * (1.0f - a), 1.0f);
    const float r = params_[tp::room] / 100.0f;
    const std::size_t dry_len = dry_ring_.size() / 2;

    for (std::size_t i = 0; i < n; ++i) {
        const float xl = left[i], xr = right[i];
        const std::size_t d = 2 * (now_ % dry_len);
        // Reading before writing returns the frame from dry_len frames ago, which is the latency.
        // slow_ring_ is used the same way below.
        const float dl = dry_ring_[d], dr = dry_ring_[d + 1];
        dry_ring_[d] = xl;
        dry_ring_[d + 1] = xr;

        const float m = (xl + xr) * 0.5f;
        history_[now_ % history_.size()] = m;
        double y = m;
        for (std::size_t s = 0; s < 3; ++s) y = detect_[s].step(detect_state_[s], y);
        const float e = std::abs(static_cast<float>(y));

        float& slow_slot = slow_ring_[now_ % slow_ring_.size()];
        const float s6 = slow_slot;
        env_fast_ = std::max(e, env_fast_ * fast_factor_);
        env_slow_ = std::max(env_fast_, env_slow_ * slow_factor_);
        slow_slot = env_slow_;
        hit_reference_ *= reference_factor;
        meter_input_ = std::max(std::abs(m), meter_input_ * meter_factor);
        meter_detection_ = std::max(env_fast_, meter_detection_ * meter_factor);

        // detect comes before the voices so that one it fires is rendered from this frame on; now_
        // moves last because the rings, detect and measure_match share its value.
        detect(m, e, s6);
        measure_match(m);

        float c = 0.0f, o = 0.0f;
        for (auto& voice : voices_) {
            if (!voice.active) continue;
            const double p = voice.position;
            voice.position = p + voice.step;
            // A negative position waits out the rest of the delay in silence.
            if (p < 0.0) continue;
            const auto idx = static_cast<std::uint64_t>(p);
            const TriggerSound* sound = sound_for(user_sounds_, voice.kind, voice.sound);
            // Two neighbouring samples are read below, hence the + 1. The bounds are tested
            // against the sound found now, which load_file may have replaced since the voice
            // began.
            if (idx + 1 >= voice.length || voice.envelope < 1e-4f || !sound ||
                voice.start + idx + 1 >= sound->close.size() ||
                voice.start + idx + 1 >= sound->room.size()) {
                voice.active = false;
                continue;
            }
            if (p > voice.fade_start) {
                voice.envelope_factor = std::min(voice.envelope_factor, voice.decay_factor);
            }
            voice.envelope *= voice.envelope_factor;
            const float amp = voice.envelope * voice.gain;
            const auto f = static_cast<float>(p - static_cast<double>(idx));
            const std::size_t j = voice.start + idx;
            c += (sound->close[j] + (sound->close[j + 1] - sound->close[j]) * f) * amp;
            o += (sound->room[j] + (sound->room[j + 1] - sound->room[j]) * f) * amp;
        }
        triggered_[i] = c + (o - c) * r;
        left[i] = dl * dry_gain;
        right[i] = dr * dry_gain;
        ++now_;
    }

    const float w = std::min(2.0f * a, 1.0f) * std::pow(10.0f, params_[tp::level] / 20.0f);
    // The square keeps the reverb low at small room settings: 50 gives 0.15, 100 gives 0.6.
    const float send = 0.6f * r * r;
    const float low = params_[tp::low], mid = params_[tp::mid], high = params_[tp::high];
    const float comp = params_[tp::comp], drive = params_[tp::drive];
    const std::span<float> trig(triggered_.data(), n);
    if (low != 0.0f || mid != 0.0f || high != 0.0f || comp != 0.0f || drive != 0.0f) {
        if (!tone_cache_.valid || tone_cache_.low != low || tone_cache_.mid != mid ||
            tone_cache_.high != high || tone_cache_.kind != kind) {
            tone_[0] = Biquad::design(FilterKind::low_shelf, std::min(90.0, 0.49 * rate), 0.7, low, rate);
            tone_[1] = Biquad::design(FilterKind::peak, std::min(ks.tone_mid_hz, 0.49 * rate), 1.0, mid, rate);
            tone_[2] = Biquad::design(FilterKind::high_shelf, std::min(5000.0, 0.49 * rate), 0.7, high, rate);
            tone_cache_ = { true, low, mid, high, kind };
        }
        // The tone stage works on a level near full scale whatever the hit's
        // gain, so the compressor and the drive respond alike to soft and loud tracks.
        const float norm = std::max(level_norm_, 1e-6f);
        for (std::size_t i = 0; i < n; ++i) {
            double y = trig[i] / norm;
            for (std::size_t s = 0; s < 3; ++s) y = tone_[s].step(tone_state_[s], y);
            trig[i] = static_cast<float>(y);
            // The compressor is given a stereo pair; the copy serves as its second channel and the
            // result in it is dropped.
            copy_[i] = trig[i];
        }
        if (comp > 0.0f) compressor_->process(trig, std::span<float>(copy_.data(), n));
        if (drive > 0.0f) {
            const float k = 1.0f + 6.0f * drive / 100.0f;
            // The factor norm undoes the division above, as the branch without drive does too. At
            // drive 100, k is 7 and a full-scale sample comes out at half of norm.
            const float scale = 1.0f / std::max(std::tanh(k), 0.2f) / (1.0f + drive / 100.0f) * norm;
            for (float& y : trig) y = std::tanh(k * y) * scale;
        } else {
            for (float& y : trig) y *= norm;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        left[i] += w * trig[i];
        right[i] += w * trig[i];
        send_left_[i] = send_right_[i] = trig[i] * send;
    }
    if (send > 0.0f) {
        const std::span<float> sl(send_left_.data(), n), sr(send_right_.data(), n);
        reverb_->process(sl, sr);
        for (std::size_t i = 0; i < n; ++i) {
            left[i] += w * sl[i];
            right[i] += w * sr[i];
        }
    }
}

// Puts a file into the kick or snare slot as a sound with one hit: mixed to mono, trimmed to at
// most 4 s and scaled. user_sounds_ changes only at the end, so a refused file leaves the previous
// sound in place.
Result<std::string> Trigger::load_file(std::string_view slot_id, LoadedFile file) {
    std::size_t slot = 0;
    if (slot_id == "kick_file") {
        slot = 0;
    } else if (slot_id == "snare_file") {
        slot = 1;
    } else {
        return fail("no slot " + std::string(slot_id));
    }
    auto* audio = std::get_if<LoadedFile::Audio>(&file.content);
    if (!audio || audio->sample_rate_hz == 0 || audio->channels.empty()) {
        return fail(std::string("a drum plays an audio file"));
    }
    std::size_t count = 0;
    for (const auto& ch : audio->channels) count = std::max(count, ch.size());
    std::vector<float> mono(count, 0.0f);
    const auto channels = static_cast<float>(audio->channels.size());
    for (std::size_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (const auto& ch : audio->channels) sum += i < ch.size() ? ch[i] : 0.0f;
        mono[i] = sum / channels;
    }
    float peak = 0.0f;
    for (const float x : mono) peak = std::max(peak, std::abs(x));
    if (count == 0 || !(peak >= 1e-4f)) return fail(std::string("the file is silent"));

    std::size_t start = 0;
    // Keeps up to 12 samples before the first one that reaches 2 % of the peak, so the attack is
    // not cut into.
    for (std::size_t i = 0; i < count; ++i) {
        if (std::abs(mono[i]) >= 0.02f * peak) {
            start = i >= 12 ? i - 12 : 0;
            break;
        }
    }
    const std::size_t end =
        std::min<std::size_t>(start + static_cast<std::size_t>(4.0 * audio->sample_rate_hz), count);
    TriggerSound sound;
    sound.close.assign(mono.begin() + static_cast<std::ptrdiff_t>(start),
                       mono.begin() + static_cast<std::ptrdiff_t>(end));
    for (float& x : sound.close) x *= 0.95f / peak;
    std::uint64_t onset = 0;
    for (std::size_t i = 0; i < sound.close.size(); ++i) {
        // 0.1425 is 15 % of the scaled peak of 0.95, the same share of the peak that detect uses
        // for onsets.
        if (std::abs(sound.close[i]) >= 0.1425f) {
            onset = i;
            break;
        }
    }
    // One recording serves as both close and room, so the mix between them changes nothing for
    // such a sound and only the reverb adds space.
    sound.room = sound.close;
    sound.hits = { TriggerHit { 0, sound.close.size(), onset } };
    sound.sample_rate = static_cast<float>(audio->sample_rate_hz);
    char text[48];
    std::snprintf(text, sizeof text, "%.2f s",
                  static_cast<double>(sound.close.size()) / audio->sample_rate_hz);
    user_sounds_[slot] = std::move(sound);
    return std::string(text);
}

} // namespace orvella::dsp
