#pragma once
// Positions of the drum machine's parameters in its descriptor.

#include <cstddef>

namespace orvella::dsp::drum_param {

enum : std::size_t {
    accent = 48,
    drive = 49,
    volume = 50,
    room = 99,
    crush = 100,
    comp = 101,
    low = 102,
    high = 103,
    delay_note = 104,
    delay_feedback = 105,
    delay = 106,
    room_size = 107,
    analog = 220,
};

enum PadValue : std::size_t { level, tune, decay, tone };
enum Shaping : std::size_t {
    attack,
    pitch,
    pitch_decay,
    low_cut,
    high_cut,
    delay_send,
    reverb_send
};

/** Level, tune, decay or tone of a pad: the kit's first values sit between
    pads 11 and 12. */
constexpr std::size_t pad_value(std::size_t pad, PadValue k) noexcept {
    return pad < 12 ? 4 * pad + k : 4 * pad + 3 + k;
}
constexpr std::size_t pan(std::size_t pad) noexcept {
    return 67 + pad;
}
constexpr std::size_t character(std::size_t pad) noexcept {
    return 83 + pad;
}
constexpr std::size_t shaping(std::size_t pad, Shaping k) noexcept {
    return 108 + 7 * pad + k;
}

} // namespace orvella::dsp::drum_param
