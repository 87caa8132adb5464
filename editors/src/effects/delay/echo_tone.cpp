/*
 * Works out what a delay graph shows, without drawing or keeping state: the tone of repeated
 * echoes, the handle under a point, and the time and level of the echoes on each side. The filter
 * response is sampled apart from the echo number, so that one sample can serve the curves of
 * several echoes.
 */
#include "effects/delay/delay_parts.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::editors {

float analog_corner(float time) noexcept {
    // Falls with the square root of the time: 2500 Hz at 0.4 s, 5000 Hz at 0.1 s. At 0.02 s the
    // formula gives about 11180 Hz and the limit makes it 7000.
    return std::clamp(2500.0f * std::sqrt(0.4f / std::max(time, 0.02f)), 1200.0f, 7000.0f);
}

EchoToneSample echo_tone_sample(std::size_t i, const EchoToneSetting& s) noexcept {
    const float x = s.x0 + (s.x1 - s.x0) * static_cast<float>(i) / 160.0f;
    const float t = std::clamp((x - s.axis_left) / s.axis_width, 0.0f, 1.0f);
    // The factor is ln 1000, so t from 0 to 1 runs from 20 Hz to 20 kHz in equal ratios.
    const float f = 20.0f * std::exp(t * 6.9077554f);
    const float u = f / s.low_cut;
    const float hp = u / std::sqrt(u * u + 1.0f);
    const float v = f / s.high_cut;
    const float lp = 1.0f / std::sqrt(v * v + 1.0f);
    float tone = 1.0f;
    if (s.model == 1) {
        const float w = f / 6000.0f;
        tone = 1.0f / std::sqrt(w * w + 1.0f);
    } else if (s.model == 2) {
        const float w = f / analog_corner(s.time);
        tone = 1.0f / std::sqrt(w * w + 1.0f);
    }
    return {x, 20.0f * std::log10(std::max(hp * lp * tone, 0.000001f))};
}

Vec2 echo_tone_point(EchoToneSample sample, float n, const EchoToneSetting& s) noexcept {
    // Echo n has passed the feedback n − 1 times and the filters n times: with −6 dB of feedback
    // and a −1 dB response, echo 3 stands at −15 dB, 18/42 of the way down.
    const float level = (n - 1.0f) * s.feedback_db + n * sample.response_db;
    return {sample.x, s.top + (s.bottom - s.top) * std::clamp((3.0f - level) / 42.0f, 0.0f, 1.0f)};
}

Vec2 echo_tone_point(std::size_t i, float n, const EchoToneSetting& s) noexcept {
    return echo_tone_point(echo_tone_sample(i, s), n, s);
}

std::uint8_t pick_echo_handle(std::span<const EchoHandle> handles, Vec2 p) noexcept {
    std::uint8_t best = no_echo_handle;
    float nearest = 14.0f;
    for (const EchoHandle& h : handles) {
        const float d = std::hypot(h.pos.x - p.x, h.pos.y - p.y);
        if (h.present && d < nearest) {
            nearest = d;
            best = h.kind;
        }
    }
    return best;
}

EchoList echo_list(const EchoSettings& s) noexcept {
    EchoList out;
    const auto add = [&out](Echo::Side side, float time, float level, int number) {
        out.echoes[out.count++] = {side, time, level, number};
    };
    float level = s.mix;
    if (s.pingpong) {
        add(Echo::Side::Left, s.time, level, 1);
        for (int k = 2; k <= static_cast<int>(max_echoes_per_side); ++k) {
            level *= s.feedback;
            if (level < 0.004f) {
                break;
            }
            const float fk = static_cast<float>(k);
            const Echo::Side side = k % 2 == 0 ? Echo::Side::Right : Echo::Side::Left;
            // Integer division: only the even echoes, on the right, add another offset, so echo 3
            // comes at 3 × time + 1 × offset.
            add(side, fk * s.time + static_cast<float>(k / 2) * s.offset, level, k);
        }
        return out;
    }
    add(Echo::Side::Left, s.time, level, 1);
    add(Echo::Side::Right, s.time + s.offset, level, 1);
    for (int k = 2; k <= static_cast<int>(max_echoes_per_side); ++k) {
        level *= s.feedback;
        if (level < 0.004f) {
            break;
        }
        const float fk = static_cast<float>(k);
        add(Echo::Side::Left, fk * s.time, level, k);
        add(Echo::Side::Right, fk * (s.time + s.offset), level, k);
    }
    return out;
}

float echo_span(float time, float last_echo, double tempo) noexcept {
    const double beat = 60.0 / std::max(tempo, 1.0);
    double span = std::clamp(static_cast<double>(std::max(time + last_echo, 3.0f * time)), 0.1, 10.0);
    if (span / beat < 64.0) {
        // Rounds up to whole beats after the limits: 1.4 s at 120 BPM becomes three beats, 1.5 s,
        // and at slow tempos the result can pass 10 s.
        span = std::ceil(span / beat) * beat;
    }
    return static_cast<float>(span);
}

} // namespace orvella::editors
