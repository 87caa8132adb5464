/*
 * Turns a slot, style, variant, amount and tempo into a list of parameter ids and values, and
 * writes such a list into a processor. Slots 0 to 2 take a row from reverb_row, which is then
 * rounded and tilted; slots from 3 up get echo values instead. The list is tied to the parameter
 * tables only by its id strings, so renaming an id on one side alone makes apply_space_settings
 * return false.
 */
#include <orvella/dsp/space_settings.hpp>

#include <orvella/dsp/processor_registry.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

// The tilt of variants 1..4 as the f32 values the settings were tuned with.
constexpr std::array<float, 5> k_tilt{ 0.0f, -0.100000024f, 0.049999952f, 0.0f, 0.14999998f };

// The comparison is false for NaN, so NaN gives 0 just as negative values do.
float unit(float x) noexcept {
    return x > 0.0f ? std::min(x, 1.0f) : 0.0f;
}

float nearest(float x) noexcept {
    return static_cast<float>(round_half_away(static_cast<double>(x)));
}

// Rows are filled by position, so moving a field shifts the numbers of each row below.
struct ReverbRow {
    float type, decay, predelay, low_cut, high_cut, size, early, treble, diffusion, modulation;
};

// Expects a in 0..1 and b as the beat in seconds. At 120 bpm b is 0.5 and beat_ms 500, so style 1
// in slot 1 with a = 1 gives a decay of 1.0 + 0.6 = 1.6 s and a pre-delay of 500 / 16 = 31.25 ms,
// rounded later by the caller.
ReverbRow reverb_row(std::uint8_t slot, std::uint8_t style, float a, float b,
                     float beat_ms) noexcept {
    switch (style > 3 ? 0 : style) {
    case 1:
        if (slot == 1) {
            return { 3,
                     std::clamp(2.0f * b + 1.2f * b * a, 0.9f, 2.2f),
                     std::clamp(beat_ms / 16.0f, 15.0f, 40.0f),
                     220,
                     7000 + 1500 * a,
                     50,
                     20,
                     50,
                     85,
                     25 };
        }
        if (slot == 2) {
            return { 1,
                     std::clamp(2.8f * b + 1.2f * b * a, 1.2f, 2.8f),
                     25,
                     220,
                     6500 + 1500 * a,
                     55,
                     30,
                     40,
                     80,
                     30 };
        }
        return { 0, 0.5f + 0.4f * a, 8, 180, 9000, 35, 60 - 15 * a, 50, 70, 10 };
    case 2:
        return { 1,
                 1.6f + 1.2f * a,
                 std::clamp(beat_ms / 24.0f, 15.0f, 35.0f),
                 200,
                 7500 + 1500 * a,
                 80,
                 55 + 15 * a,
                 45,
                 75,
                 20 };
    case 3:
        return { 2,
                 3.5f + 3.5f * a,
                 std::clamp(beat_ms / 8.0f, 40.0f, 90.0f),
                 300,
                 7000 - 1500 * a,
                 90,
                 15,
                 35,
                 90,
                 45 + 20 * a };
    default:
        return { 0, 0.35f + 0.35f * a, 2, 220, 8000 + 1500 * a, 25, 65 - 15 * a, 55, 70, 10 };
    }
}

} // namespace

float SpaceSettings::value(std::string_view id, float fallback) const noexcept {
    for (const auto& s : list()) {
        if (s.id == id) {
            return s.value;
        }
    }
    return fallback;
}

// The tilt is scaled by its amount and the result lands on whole hundreds: 9000 Hz with variant 4
// and amount 0.5 becomes about 9675, then 9700. Variants outside 1..4 get no tilt, which also
// keeps the table index in range.
float space_high_cut(float base_hz, std::uint8_t variant, float tilt_amount) noexcept {
    const float tilt = variant >= 1 && variant <= 4 ? k_tilt[variant] : 0.0f;
    const float hz = std::min(base_hz * (1.0f + unit(tilt_amount) * tilt), 12000.0f);
    return nearest(hz / 100.0f) * 100.0f;
}

SpaceSettings space_settings(std::uint8_t slot, std::uint8_t style, std::uint8_t variant,
                             float amount, float tilt_amount, double tempo_bpm) noexcept {
    const float a = unit(amount);
    const double tempo = std::clamp(tempo_bpm, 50.0, 220.0);
    const auto b = static_cast<float>(60.0 / tempo);
    const float beat_ms = b * 1000.0f;
    SpaceSettings out;
    // Appends without a bounds check, so items needs room for the longest list, the twelve reverb
    // entries.
    const auto add = [&out](std::string_view id, float value) noexcept {
        out.items[out.count++] = { id, value };
    };

    // Echo lists ignore variant and tilt_amount; styles other than 3 share the short unsynced
    // echo.
    if (slot >= 3) {
        if (style == 3) {
            add("sync", 1);
            add("note", 6);
            add("feedback", 25 + 15 * a);
            add("pingpong", 1);
            add("low_cut", 300);
            add("high_cut", 4500 - 1000 * a);
            add("model", 0);
            add("mix", 100);
            add("duck", 50);
        } else {
            add("sync", 0);
            // A fifth of a beat, 100 ms at 120 bpm; the clamp holds it at 90 ms for fast tempos
            // and 140 ms for slow ones.
            add("time", nearest(std::clamp(beat_ms / 5.0f, 90.0f, 140.0f)));
            add("feedback", 8 + 10 * a);
            add("pingpong", 0);
            add("low_cut", 250);
            add("high_cut", 5000);
            add("model", 1);
            add("wow", 15);
            add("mix", 100);
            add("duck", 30);
        }
        return out;
    }

    const ReverbRow row = reverb_row(slot, style, a, b, beat_ms);
    add("type", row.type);
    // Rounds to steps of 0.05 s: 0.4375 * 20 = 8.75 goes to 9, which gives 0.45.
    add("decay", nearest(row.decay * 20.0f) / 20.0f);
    add("predelay", nearest(row.predelay));
    add("low_cut", row.low_cut);
    add("high_cut", space_high_cut(row.high_cut, variant, tilt_amount));
    add("width", 100);
    add("mix", 100);
    add("size", row.size);
    add("early", std::clamp(row.early, 0.0f, 100.0f));
    add("treble", row.treble);
    add("diffusion", row.diffusion);
    add("modulation", std::clamp(row.modulation, 0.0f, 100.0f));
    return out;
}

// The processor must be of the kind processor_id names, because positions found in that descriptor
// go straight to its set_param.
bool apply_space_settings(Processor& processor, std::string_view processor_id,
                          const SpaceSettings& settings) {
    const ProcessorDescriptor* d = find_descriptor(processor_id);
    if (d == nullptr) {
        return false;
    }
    // All positions are found before the first value is set, so an unknown id returns false with
    // the processor untouched. settings.count must not exceed these twelve places.
    std::array<std::size_t, 12> indices{};
    for (std::size_t i = 0; i < settings.count; ++i) {
        const auto& params = d->params;
        const auto it = std::find_if(params.begin(), params.end(), [&](const ParamSpec& p) {
            return p.id == settings.items[i].id;
        });
        if (it == params.end()) {
            return false;
        }
        indices[i] = static_cast<std::size_t>(it - params.begin());
    }
    for (std::size_t i = 0; i < settings.count; ++i) {
        processor.set_param(indices[i], settings.items[i].value);
    }
    return true;
}

} // namespace orvella::dsp
