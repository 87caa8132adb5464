#pragma once
/** Settings for the shared reverb and echo returns that the automatic track
    preparation sets up: from a return slot, a style, an amount and the song
    tempo, the reverb or delay parameter values to apply by identifier. Pure
    and allocation-free.  [any] */

#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvella::dsp {

/** One parameter value, by the identifier of the reverb or delay descriptor. */
struct SpaceSetting {
    std::string_view id;
    float value = 0.0f;
    friend bool operator==(const SpaceSetting&, const SpaceSetting&) = default;
};

/** Up to twelve values, in the order they are applied. */
struct SpaceSettings {
    std::array<SpaceSetting, 12> items{};
    std::size_t count = 0;

    std::span<const SpaceSetting> list() const noexcept { return { items.data(), count }; }
    /** The value of `id`, or `fallback` when absent.  [any] */
    float value(std::string_view id, float fallback = 0.0f) const noexcept;
};

/** The return slots: three reverbs, one echo. */
enum class SpaceSlot : std::uint8_t { room = 0, plate = 1, main = 2, echo = 3 };

/** Values for the return `slot` (0 room, 1 plate, 2 main space: reverb
    settings; 3 and above: delay settings) in `style` (0 studio, 1 the slot's
    own character, 2 live, 3 spatial; reverb slots read other styles as 0),
    with a high-cut tilt of `variant` 1..4 (others none). `amount` and
    `tilt_amount` are held within [0, 1], `tempo_bpm` within [50, 220].
    Reverb slots give twelve values, the delay nine (style 3) or ten.  [any] */
SpaceSettings space_settings(std::uint8_t slot, std::uint8_t style, std::uint8_t variant,
                             float amount, float tilt_amount, double tempo_bpm) noexcept;

/** The reverb high cut: `base_hz` tilted by `variant` 1..4 (others none)
    at `tilt_amount` (held within [0, 1]), at most 12000 Hz, rounded to the
    nearest 100 Hz.  [any] */
float space_high_cut(float base_hz, std::uint8_t variant, float tilt_amount) noexcept;

/** Sets each value on `processor` (a "reverb" or "delay" processor) by the
    index of its identifier in the descriptor `processor_id`. Returns false,
    setting nothing, when the descriptor or an identifier is unknown.  [ui] [worker] */
bool apply_space_settings(Processor& processor, std::string_view processor_id,
                          const SpaceSettings& settings);

} // namespace orvella::dsp
