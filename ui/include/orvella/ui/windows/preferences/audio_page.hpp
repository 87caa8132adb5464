#pragma once
/** The audio page: the back-end, the devices, the rate, the buffer and the
    channel counts; whether the stream runs and how well; the test tone; one
    level meter per channel; and the system check. The preferences window's
    Audio page and the first-run setup's Audio step draw the same body, each
    with its own `AudioPanelState`.

    The page never opens, stops or reopens the stream: it edits a copy of
    the host's settings for one frame and returns the change, which the
    caller hands to the `AudioHost` after drawing. Only the test tone switch
    is written straight into the host. The meters read the host's peak
    cells once a frame, each with one exchange.  [ui] */

#include "orvella/ui/document/audio_host.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/windows/preferences_state.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The status colours of the audio page. */
inline constexpr editors::Rgba k_status_green = editors::Rgba::rgb(70, 180, 90);
inline constexpr editors::Rgba k_status_amber = editors::Rgba::rgb(230, 170, 40);
inline constexpr editors::Rgba k_status_red = editors::Rgba::rgb(220, 70, 60);
inline constexpr editors::Rgba k_status_grey = editors::Rgba::rgb(160, 160, 160);

/** The lowest level a meter shows, dBFS. */
inline constexpr float k_meter_floor_db = -60.0f;
/** How fast a meter falls once the signal drops, dB per second. */
inline constexpr float k_meter_fall_db_per_second = 24.0f;

/** The rates of the "Sample rate" list after "Device default". */
inline constexpr std::uint32_t k_offered_rates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };
/** The periods of the "Buffer size" list. */
inline constexpr std::uint32_t k_offered_buffers[] = { 32, 64, 128, 256, 512, 1024, 2048 };
/** The highest channel count of either direction. */
inline constexpr std::uint32_t k_max_page_channels = 64;

/** "{frames} frames ({ms} ms)", translated, the milliseconds with one
    decimal (256 at 48000 Hz: "256 frames (5.3 ms)"); a rate of 0 counts
    as 1.  [any] */
std::string buffer_size_text(std::uint32_t sample_rate, std::uint32_t frames);

/** The devices offered for one direction, in list order: those with
    channels that way, and those reporting none either way.  [any] */
std::vector<AudioDevice> device_candidates(const std::vector<AudioDevice>& devices, bool input);

/** What a device combo shows for `chosen`: "System default ({device})"
    with the first default candidate's name ("none" without one), the
    candidate's name, or the id itself when no candidate has it.  [any] */
std::string device_choice_text(const std::vector<AudioDevice>& devices, bool input,
                               const std::optional<std::string>& chosen);

/** A candidate as its list entry shows it: "{name} ({n} ch)", or the name
    alone without channels that way.  [any] */
std::string device_entry_text(const AudioDevice& device, bool input);

/** The Input or Output combo box over `chosen`, which a click edits in
    place ("System default" makes it absent).  [ui] */
void device_choice(editors::Ui& ui, const std::vector<AudioDevice>& devices, bool input,
                   std::optional<std::string>& chosen);

/** The host's current settings as the page edits them: the stream's own
    figures stand in for a buffer size or channel count never set.  [ui] */
AudioPrefs audio_working_copy(const AudioHost& host);

/** Whether `edited` differs from `current` in a device, the rate, the
    buffer size or a channel count (the back-end name is not compared).  [any] */
bool audio_settings_differ(const AudioPrefs& edited, const AudioPrefs& current) noexcept;

/** One line of the status: its text and colour, strong or not. */
struct StatusPart {
    std::string text{};
    editors::Rgba colour{};
    bool strong = false;
    friend bool operator==(const StatusPart&, const StatusPart&) = default;
};

/** The status line's parts: "● Running" (or the error states) with the
    rate and period and the dropouts while a stream runs, then the frames
    played silent for media read too late when there were any, else
    "● Stopped" in grey or the host's last error in red. `text_colour` is
    the palette's normal text.  [ui] */
std::vector<StatusPart> stream_status_parts(const AudioHost& host, editors::Rgba text_colour);

/** "Audio runs without real-time priority: {reason}" while the running
    stream's audio thread was refused real-time scheduling, else none.  [ui] */
std::optional<std::string> realtime_refusal_text(const AudioHost& host);

/** A level as the meter writes it: "  -∞ dB" at or below -60, else the
    level with one decimal right-aligned in five characters and " dB".  [any] */
std::string meter_value_text(float level_db);

/** The bar's colour: red above -3 dB, amber above -12, else green.  [any] */
editors::Rgba meter_colour(float level_db) noexcept;

/** The share of the bar filled: (level + 60) / 60 within 0..1.  [any] */
float meter_fill(float level_db) noexcept;

/** Brings the levels up to the host's peak cells at `now`: the lists
    follow the cells' counts (new channels at -60), each cell is taken with
    one exchange, and a level falls 24 dB a second until a louder peak
    comes.  [ui] */
void update_channel_meters(AudioPanelState& state, const AudioHost& host, std::chrono::steady_clock::time_point now);

/** One meter row: "In {n}" or "Out {n}" centred in 48 × 14, the 260 × 10
    bar and the value text.  [ui] */
void channel_meter_row(editors::Ui& ui, std::string_view label, float level_db);

/** The body of the "System check" section: the checks run when none were
    kept, "Run again" once they were, then each finding with its fix.  [ui] */
void system_checks_body(editors::Ui& ui, AudioPanelState& state, AudioHost& host);

/** The whole page body from top to bottom; the change of this frame.  [ui] */
AudioChange system_check_panel(editors::Ui& ui, AudioPanelState& state, AudioHost& host);

} // namespace orvella::ui
