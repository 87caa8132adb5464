#pragma once
// The pieces of the delay editor: the echoes its graph draws, the tone of
// the repeats, the picking of the graph's handles, the graph itself and the
// cells of its knob panel.
//
// Threads: [ui], inside a frame (the echo list, tone and picking: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::editors {

inline constexpr Rgba delay_left_colour = Rgba::rgb(112, 206, 128);
inline constexpr Rgba delay_right_colour = Rgba::rgb(240, 160, 72);
inline constexpr Rgba delay_low_cut_colour = Rgba::rgb(236, 92, 92);
inline constexpr Rgba delay_high_cut_colour = Rgba::rgb(196, 120, 255);

/** The most echoes drawn on either side. */
inline constexpr std::size_t max_echoes_per_side = 24;

struct Echo {
    enum class Side : std::uint8_t { Left, Right };
    Side side = Side::Left;
    float time = 0.0f;   // seconds after the dry signal
    float level = 0.0f;  // linear
    int number = 1;      // 1 for the first repeat of its side or chain
};

struct EchoSettings {
    float time = 0.375f;  // seconds
    float feedback = 0.35f;  // gain per repeat; 1 while frozen
    float mix = 0.3f;
    float offset = 0.0f;  // the right side's, seconds
    bool pingpong = false;
};

/** The echoes of both sides, the left first of each pair; the list stops
    where the level falls below 0.004, at 24 a side.  [any] */
struct EchoList {
    std::array<Echo, 2 * max_echoes_per_side> echoes{};
    std::size_t count = 0;
    std::span<const Echo> view() const noexcept { return {echoes.data(), count}; }
};
EchoList echo_list(const EchoSettings& settings) noexcept;

/** The axis length in seconds for a delay of `time` whose last echo comes
    at `last_echo`: at least three delays, within 0.1..10 s, whole beats
    while fewer than 64 fit.  [any] */
float echo_span(float time, float last_echo, double tempo) noexcept;

/** The screen extent of a tone curve and the filter settings it shows. */
struct EchoToneSetting {
    float x0 = 0.0f, x1 = 0.0f;  // the curve's ends
    float axis_left = 0.0f, axis_width = 1.0f;  // 20 Hz .. 20 kHz
    float top = 0.0f, bottom = 1.0f;  // +3 dB .. -39 dB
    float low_cut = 100.0f, high_cut = 8000.0f;  // Hz
    std::size_t model = 0;  // 0 Digital, 1 Tape, 2 Analog
    float time = 0.375f;  // seconds
    float feedback_db = 0.0f;  // gain per repeat, dB
};

/** The corner of the Analog model's darkening for a delay of `time`
    seconds, Hz.  [any] */
float analog_corner(float time) noexcept;

/** Where point `i` (0..160) of the tone curves lies across, and the
    filters' response there in dB: one repeat's colouring, which every
    repeat's curve shares.  [any] */
struct EchoToneSample {
    float x = 0.0f;
    float response_db = 0.0f;
};
EchoToneSample echo_tone_sample(std::size_t i, const EchoToneSetting& setting) noexcept;

/** The point of repeat `n`'s curve at `sample`.  [any] */
Vec2 echo_tone_point(EchoToneSample sample, float n, const EchoToneSetting& setting) noexcept;

/** Point `i` (0..160) of the curve of repeat `n`.  [any] */
Vec2 echo_tone_point(std::size_t i, float n, const EchoToneSetting& setting) noexcept;

struct EchoHandle {
    std::uint8_t kind = 0;  // 0 first echo, 1 right offset, 2 low cut, 3 high cut
    bool present = false;
    Vec2 pos;
};
inline constexpr std::uint8_t no_echo_handle = 255;

/** The kind of the present handle nearest `p` and closer than 14 px (the
    earlier on a tie), or `no_echo_handle`.  [any] */
std::uint8_t pick_echo_handle(std::span<const EchoHandle> handles, Vec2 p) noexcept;

/** The delay's editor: the model row, the echo graph and the knob panel. */
void show_delay_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DelayView& view);

/** The echo graph: the echoes on a beat grid lit by input transients, the
    tone of the repeats, and handles for the time or note, feedback, right
    offset and cuts. `model` is already read by the editor. */
void delay_echo_graph(Ui& ui, ParamAccess& params, std::span<const float> meters, DelayGraphState& state,
                      std::size_t model);

/** Column `index` (0 Time, 1 Feedback, 2 Mix) of the knob panel. */
void delay_main_column(Ui& ui, std::size_t index, ParamAccess& params, bool sync, Rgba accent,
                       std::vector<double>& tap_times);

/** Sync and Tap under the time knob. */
void delay_sync_tap_row(Ui& ui, ParamAccess& params, bool sync, std::vector<double>& tap_times);

/** Ping-pong and Freeze under the feedback knob. */
void delay_pingpong_freeze_row(Ui& ui, ParamAccess& params);

/** "Tap": each click after the first of a series writes the mean interval
    of the taps of the last 2 s as `time`, one undo step each. Taps older
    than 2 s are dropped every frame, whether or not it is `enabled`. */
void tap_tempo_button(Ui& ui, bool enabled, ParamAccess& params, std::vector<double>& tap_times);

/** A 46 px knob of the lower row, greyed and inert for `drive` and `wow`
    under the Digital model. */
void delay_knob_cell(Ui& ui, std::string_view id, std::string_view caption, Rgba color, ParamAccess& params,
                     std::size_t model);

} // namespace orvella::editors
