#pragma once
/** Preferences: the user's settings that outlive a run, kept in the TOML file
    "preferences.toml" of the configuration folder: the audio settings, the
    recent projects and the interface record with its keymap, window places,
    counter, waveform view, last export settings and custom theme.

    Plain values. Start-up reads the file once; the window copies the parts it
    uses and hands whole parts back after each change, and the whole file is
    rewritten on the interface thread (see preferences_file.hpp).  [ui] */

#include "orvella/editors/text/interface_language.hpp"
#include "orvella/media/export_encoding.hpp"
#include "orvella/ui/prefs/keymap.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

using editors::InterfaceLanguage;
using media::ExportFormat;

// ---- audio and recent projects --------------------------------------------

/** The audio settings the window last applied; an absent value means the
    back-end's own choice (automatic back-end, default devices, device rate,
    256 frames, 2 by 2 channels). */
struct AudioPrefs {
    std::optional<std::string> backend{};
    std::optional<std::string> input_device{};
    std::optional<std::string> output_device{};
    std::optional<std::uint32_t> sample_rate{};
    std::optional<std::uint32_t> buffer_size{};
    std::optional<std::uint32_t> inputs{};
    std::optional<std::uint32_t> outputs{};

    friend bool operator==(const AudioPrefs&, const AudioPrefs&) = default;
};

/** The longest recent projects list the window keeps. */
inline constexpr std::size_t k_recent_limit = 10;

/** Puts `path` first in the recent projects list: every entry naming the same
    file (`same_file`: one file by a link to it, or the same whole path) goes,
    and the list is cut to ten.  [ui] */
void add_recent_project(std::vector<std::filesystem::path>& recent, std::filesystem::path path);

// ---- window state, counter, waveform view ---------------------------------

struct WindowState {
    std::pair<float, float> size{};
    std::optional<std::pair<float, float>> position{};
    bool maximized = false;

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

/** A counter format; `Timecode` carries its frame rate. */
struct TimeFormat {
    enum class Kind : std::uint8_t { Bars, Time, Timecode, Samples };
    Kind kind = Kind::Bars;
    std::uint32_t fps = 0; ///< Timecode only

    friend bool operator==(const TimeFormat&, const TimeFormat&) = default;
};

struct Counter {
    TimeFormat main{ TimeFormat::Kind::Bars };
    std::optional<TimeFormat> second = TimeFormat{ TimeFormat::Kind::Time };

    friend bool operator==(const Counter&, const Counter&) = default;
};

enum class WaveScale : std::uint8_t { Linear, Log, Rectified };

struct WaveView {
    WaveScale scale = WaveScale::Linear;
    bool spectral = false;
    bool merged = false;
    bool fit = false;

    friend bool operator==(const WaveView&, const WaveView&) = default;
};

// ---- export settings -------------------------------------------------------

/** Level treatment of an export; Peak carries dBFS, Loudness LUFS. */
struct ExportNormalize {
    enum class Kind : std::uint8_t { Off, Peak, Loudness };
    Kind kind = Kind::Off;
    float level = 0.0f;

    friend bool operator==(const ExportNormalize&, const ExportNormalize&) = default;
};

enum class ExportRange : std::uint8_t { Project, Loop };

struct ExportSettings {
    ExportFormat format = ExportFormat::Wav24;
    std::optional<std::uint32_t> sample_rate{}; ///< none: the running stream's rate
    bool dither = true;
    ExportNormalize normalize{};
    ExportRange range = ExportRange::Project;
    float tail = 2.0f; ///< seconds rendered after the end
    bool mix = true;
    bool stems = false;
    bool without_master_fx = false;

    friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

// ---- custom theme -----------------------------------------------------------

using Rgb = std::array<std::uint8_t, 3>;

enum class MeterStyle : std::uint8_t { Gradient, Segments, Glow };
enum class CapStyle : std::uint8_t { Modern, Classic };

struct CustomTheme {
    Rgb background{ 30, 33, 38 };
    Rgb accent{ 82, 160, 255 };
    float contrast = 0.5f;
    std::uint8_t radius = 4;
    MeterStyle meter = MeterStyle::Gradient;
    CapStyle cap = CapStyle::Modern;

    friend bool operator==(const CustomTheme&, const CustomTheme&) = default;
};

// ---- the interface record ----------------------------------------------------

enum class ThemeChoice : std::uint8_t { Dark, Studio, Light, Custom };
enum class TimelineTool : std::uint8_t { Smart, Range, Split, Erase, Mute };
/** The panes of the main window. */
enum class Pane : std::uint8_t { Timeline, Mixer, Browser, Inspector, Markers, PianoRoll, Rack, Strip };

/** The interface settings, one field per key of the `ui` table, in the order
    the file writes them. */
struct UiPrefs {
    InterfaceLanguage language = InterfaceLanguage::Auto;
    ThemeChoice theme = ThemeChoice::Dark;
    CustomTheme custom{};
    float scale = 1.0f; ///< applied limited to 0.5 .. 3.0; kept as set
    Keymap keymap{};
    std::optional<std::string> layout{}; ///< the main window's tile tree as JSON text
    std::vector<Pane> detached{};
    std::optional<WindowState> window{};
    std::vector<std::pair<Pane, WindowState>> pane_windows{};
    std::uint32_t layout_version = 0;
    std::int64_t record_offset = 0; ///< samples recorded clips move earlier
    std::vector<std::filesystem::path> plugin_dirs{};
    ExportSettings export_settings{}; ///< the key `export`
    std::vector<std::string> midi_disabled{};
    bool plugin_sandbox = true;
    bool disable_plugins = false;
    bool auto_monitoring = false;
    bool return_on_stop = true;
    bool x11_windows = true;
    std::vector<std::filesystem::path> tabs{};
    std::uint64_t tab = 0;
    std::optional<bool> check_updates{};
    std::optional<std::string> seen_version{};
    std::optional<std::string> updates_checked{};
    std::optional<bool> send_crash_reports{};
    float header_width = 210.0f;
    bool mixer_compact = false;
    bool master_left = false;
    bool timeline_master = false;
    TimelineTool timeline_tool = TimelineTool::Smart;
    Counter counter{};
    bool transport_bottom = false;
    bool transport_large = false;
    WaveView waveforms{};
    bool assistants = false;
    std::uint16_t assistants_port = 47700;

    /** The interface defaults: the Orvella keymap and layout version 3.  [any] */
    static UiPrefs defaults();

    friend bool operator==(const UiPrefs&, const UiPrefs&) = default;
};

/** The whole file. Missing parts read as: every audio value absent, no recent
    project, `UiPrefs::defaults()`. */
struct Preferences {
    AudioPrefs audio{};
    std::vector<std::filesystem::path> recent{};
    UiPrefs ui = UiPrefs::defaults();

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

} // namespace orvella::ui

namespace orvella {

template <>
struct EnumNames<ui::ThemeChoice> {
    static constexpr std::array<std::string_view, 4> names = { "Dark", "Studio", "Light", "Custom" };
};
template <>
struct EnumNames<ui::TimelineTool> {
    static constexpr std::array<std::string_view, 5> names = { "Smart", "Range", "Split", "Erase",
                                                               "Mute" };
};
template <>
struct EnumNames<ui::Pane> {
    static constexpr std::array<std::string_view, 8> names = {
        "Timeline", "Mixer", "Browser", "Inspector", "Markers", "PianoRoll", "Rack", "Strip"
    };
};
template <>
struct EnumNames<ui::WaveScale> {
    static constexpr std::array<std::string_view, 3> names = { "Linear", "Log", "Rectified" };
};
template <>
struct EnumNames<ui::ExportRange> {
    static constexpr std::array<std::string_view, 2> names = { "Project", "Loop" };
};
template <>
struct EnumNames<ui::MeterStyle> {
    static constexpr std::array<std::string_view, 3> names = { "Gradient", "Segments", "Glow" };
};
template <>
struct EnumNames<ui::CapStyle> {
    static constexpr std::array<std::string_view, 2> names = { "Modern", "Classic" };
};

} // namespace orvella
