/*
 * Schedules metronome clicks and synthesises them from two sine partials and noise. In each block,
 * process turns the transport's place in the bar into the distance to the next tick, then
 * alternates between render, which plays the current click up to that tick, and start_click, which
 * replaces it. The one click lives in click_, so a sound begun in one block carries on in the
 * next, even after the transport stops.
 */
#include "orvella/engine/nodes/metronome.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvella::engine {
namespace {

// Length and decay are in seconds, frequency in hertz. Decay is the time a partial takes to fall
// to a thousandth of its amplitude.
struct Sound {
    float length;
    float frequency[2];
    float amplitude[2];
    float decay[2];
    bool noise;
};

constexpr Sound k_sounds[5] = {
    { 0.035f, { 1320.0f, 1.0f }, { 1.0f, 0.0f }, { 0.035f, 0.035f }, false },   // Beep
    { 0.03f, { 880.0f, 2300.0f }, { 1.0f, 0.5f }, { 0.03f, 0.012f }, false },   // Woodblock
    { 0.02f, { 2500.0f, 5000.0f }, { 1.0f, 0.15f }, { 0.02f, 0.008f }, false }, // Clave
    { 0.09f, { 540.0f, 800.0f }, { 0.7f, 0.7f }, { 0.09f, 0.06f }, false },     // Cowbell
    { 0.04f, { 8000.0f, 1.0f }, { 0.0f, 0.0f }, { 0.04f, 0.04f }, true },       // HiHat
};

// Both tables are indexed by kind: 0 is the accented first beat, 1 the start of a later group, 2 a
// plain beat and 3 a subdivision.
constexpr float k_frequency_factor[4] = { 1.33f, 1.15f, 1.0f, 1.0f };
constexpr float k_level[4] = { 1.0f, 0.85f, 0.6f, 0.3f };

long round_half_away(double x) noexcept { return static_cast<long>(std::round(x)); }

std::uint64_t saturate_u64(double x) noexcept {
    // Negated so that NaN gives 0 as well.
    if (!(x > 0.0))
        return 0;
    if (x >= 18446744073709551615.0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(x);
}

} // namespace

std::pair<std::unique_ptr<MetronomeNode>, MetronomeHandle> MetronomeNode::create() {
    MetronomeHandle handle;
    return { std::make_unique<MetronomeNode>(handle), handle };
}

void MetronomeNode::prepare(std::uint32_t sample_rate, std::size_t) {
    rate_ = static_cast<float>(sample_rate);
    // A click's increments and decays are worked out per sample for the old rate, so it cannot
    // carry on.
    click_.active = false;
}

void MetronomeNode::start_click(int kind, int sound) noexcept {
    const Sound& s = k_sounds[(sound >= 1 && sound <= 4) ? sound : 0];
    const float r = rate_;
    double length = static_cast<double>(s.length) * r;
    if (kind == 3)
        length *= 0.7;
    click_.remaining = saturate_u64(length);
    for (int i = 0; i < 2; ++i) {
        // Kept below half the sample rate to avoid aliasing: at 8000 Hz, a 5000 Hz partial times
        // 1.33 is 6650 and is held at 3600.
        const float f = std::min(s.frequency[i] * k_frequency_factor[kind], 0.45f * r);
        click_.increment[i] = f / r;
        click_.phase[i] = 0.0f;
        click_.amplitude[i] = s.amplitude[i] * k_level[kind];
        // Multiplied in once per sample, this reaches 0.001 after decay * r samples, about 1680
        // for 0.035 s at 48000.
        click_.decay[i] = std::pow(0.001f, 1.0f / std::max(s.decay[i] * r, 1.0f));
    }
    click_.noise_level = s.noise ? k_level[kind] : 0.0f;
    click_.noise_state = 0x12345678u;
    click_.last_noise = 0.0f;
    click_.active = true;
}

void MetronomeNode::render(float* left, float* right, std::size_t from, std::size_t to, float gain) noexcept {
    constexpr float two_pi = 6.2831855f;
    Click& k = click_;
    for (std::size_t i = from; i < to && k.active; ++i) {
        float y = k.amplitude[0] * std::sin(two_pi * k.phase[0]) + k.amplitude[1] * std::sin(two_pi * k.phase[1]);
        for (int p = 0; p < 2; ++p) {
            const float next = k.phase[p] + k.increment[p];
            k.phase[p] = next - std::floor(next);
            k.amplitude[p] *= k.decay[p];
        }
        if (k.noise_level > 0.0f) {
            k.noise_state = k.noise_state * 1664525u + 1013904223u;
            // The top 24 bits become a value from -1 up to just under 1. Using the difference from
            // the previous value thins out the low frequencies.
            const float v = static_cast<float>(k.noise_state >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
            y += (v - k.last_noise) * 0.5f * k.noise_level;
            k.last_noise = v;
            k.noise_level *= k.decay[0];
        }
        left[i] += y * gain;
        right[i] += y * gain;
        if (k.remaining > 0)
            --k.remaining;
        if (k.remaining == 0)
            k.active = false;
    }
}

void MetronomeNode::process(const ProcessContext& c) noexcept {
    if (c.output_count < 2)
        return;
    const std::size_t n = c.frames;
    for (std::size_t k = 0; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));
    float* left = c.outputs[0];
    float* right = c.outputs[1];
    const TimeRecord& t = *c.time;
    const float gain = load(cells_.gain);
    // A count-in sounds even with the metronome off. The tempo is a divisor below, so it must be
    // above 0.
    const bool scheduling = ((load(cells_.enabled) >= 0.5f && t.playing) || t.count_in) && t.tempo > 0.0;
    if (!scheduling) {
        render(left, right, 0, n, gain);
        return;
    }
    const int sound = static_cast<int>(round_half_away(load(cells_.sound)));
    long sub_cell = round_half_away(load(cells_.subdivision));
    long sub = sub_cell <= 0 ? 1 : std::min(sub_cell, 4L);
    const bool accent = load(cells_.accent) >= 0.5f;
    const double groups_value = load(cells_.groups);
    // A bit mask of the beats that start a group: 20 sets bits 2 and 4, which splits seven beats
    // into 2+2+3.
    const std::uint32_t groups = !(groups_value > 0.0) ? 0u
        : groups_value >= 4294967295.0                 ? 0xFFFFFFFFu
                                                       : static_cast<std::uint32_t>(groups_value);
    // Metres such as 6/8 pulse on every third beat; the beats between sound only if subdivisions
    // are on.
    const bool compound = load(cells_.compound) >= 0.5f && t.numerator % 3 == 0 && t.numerator >= 4
        && std::fabs(t.beat_length - 0.5) < 1e-9;
    bool subdivisions_wanted = false;
    long num = std::max<long>(t.numerator, 1);
    if (compound) {
        sub = 1;
        subdivisions_wanted = sub_cell >= 2;
        num = t.numerator;
    }
    // At tempo 120, beat length 1, 48000 Hz and two ticks per beat, this is 12000 frames.
    const double frames_per_tick = t.beat_length * 60.0 / t.tempo * t.sample_rate / static_cast<double>(sub);
    // Ticks since the bar began: beat 3 at phase 0.25 with sub 2 gives 4.5, so the next tick is 5.
    const double q = (std::max<double>(static_cast<double>(t.beat_in_bar) - 1.0, 0.0) + t.beat_phase)
        * static_cast<double>(sub);
    double tick = std::round(q);
    // Rounding error just past a tick, such as 4.0000000001, must still count as tick 4; ceil
    // alone would skip to 5.
    if (!(std::fabs(q - tick) < 1e-9))
        tick = std::ceil(q);
    double offset = std::max((tick - q) * frames_per_tick, 0.0);
    std::size_t rendered = 0;
    const long ticks_per_bar = num * sub;
    while (offset < static_cast<double>(n)) {
        // Wraps at the bar line: with 8 ticks per bar, tick 8 is a first beat again.
        const long index = static_cast<long>(std::fmod(tick, static_cast<double>(ticks_per_bar)));
        const long beat = index / sub, part = index % sub;
        int kind = -1;
        if (!compound) {
            if (part != 0)
                kind = 3;
            else if (beat == 0)
                kind = accent ? 0 : 2;
            else
                kind = (beat < 32 && ((groups >> beat) & 1u)) ? 1 : 2;
        } else {
            if (beat == 0)
                kind = accent ? 0 : 2;
            else if (beat % 3 == 0)
                kind = 2;
            else if (subdivisions_wanted)
                kind = 3;
        }
        if (kind >= 0) {
            // A tick computed as 319.99999 frames away belongs on frame 320: the
            // beat phase carries rounding from the count-in division.
            const std::size_t at = std::min(static_cast<std::size_t>(offset + 1e-6), n - 1);
            // The old click has to be played up to the tick before start_click overwrites it.
            render(left, right, rendered, at, gain);
            rendered = at;
            start_click(kind, sound);
        }
        tick += 1.0;
        offset += frames_per_tick;
    }
    render(left, right, rendered, n, gain);
}

} // namespace orvella::engine
