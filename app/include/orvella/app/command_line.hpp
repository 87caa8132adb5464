#pragma once
/** The command line of `orvella`: one run's arguments become one `CliCommand`, or a
    one-line refusal that the entry prints before the usage text.

    Parsed by hand: the first argument is compared exactly with the command words,
    then each command reads the rest in its own small loop. There are no
    abbreviations, no bundling and no "--name=value" form; an option's value is
    always the next argument, whatever it looks like. Pure functions on plain
    values; nothing is opened or created.  [any] */

#include "orvella/core/result.hpp"
#include "orvella/io/backend_kind.hpp"
#include "orvella/io/stream.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::app {

struct WindowOptions {
    std::vector<std::string> files;
    std::optional<std::string> profile;
    std::optional<std::uint16_t> control;
    bool disable_third_party_plugins = false;
    bool fresh = false;

    friend bool operator==(const WindowOptions&, const WindowOptions&) = default;
};

/** The stream an audio command asks for when no option changes it: default
    devices and rate, 256 frames, two inputs and two outputs. */
inline io::StreamConfig default_audio_stream() {
    io::StreamConfig config;
    config.buffer_size = 256;
    config.inputs = 2;
    config.outputs = 2;
    return config;
}

/** Shared by the seven audio tools; each reads the fields it needs. */
struct AudioOptions {
    std::optional<double> seconds;
    std::vector<std::string> files;
    io::StreamConfig stream = default_audio_stream();
    std::optional<std::string> output;
    float freq = 440.0f;
    float threshold = 0.1f;
    bool loop = false;
    std::optional<io::BackendKind> backend; // none: the automatic choice

    friend bool operator==(const AudioOptions&, const AudioOptions&) = default;
};

struct MeasureOptions {
    std::optional<std::string> references;
    std::optional<std::string> console;
    std::optional<std::string> out;
    std::optional<float> amount;
    bool bus = false;
    bool noise = false;

    friend bool operator==(const MeasureOptions&, const MeasureOptions&) = default;
};

struct MeasurePresetsOptions {
    std::string audio;
    std::vector<std::string> effects;
    std::vector<std::pair<std::string, double>> settings;
    std::optional<std::string> only;
    std::optional<std::string> write;
    std::optional<std::string> plugin;
    std::optional<std::string> source;
    std::optional<std::string> presets;
    bool dump = false;

    friend bool operator==(const MeasurePresetsOptions&, const MeasurePresetsOptions&) = default;
};

namespace cli {

struct Window {
    WindowOptions options;
    friend bool operator==(const Window&, const Window&) = default;
};
struct Help {
    /** The command whose help was asked for (`help render`); none: the usage. */
    std::optional<std::string> command;
    friend bool operator==(const Help&, const Help&) = default;
};
struct Diagnose {
    friend bool operator==(Diagnose, Diagnose) = default;
};

/** One record per audio tool; all carry the same options. */
template <int Tag>
struct AudioCommand {
    AudioOptions options;
    friend bool operator==(const AudioCommand&, const AudioCommand&) = default;
};
using Devices = AudioCommand<0>;
using Tone = AudioCommand<1>;
using Monitor = AudioCommand<2>;
using Play = AudioCommand<3>;
using Render = AudioCommand<4>;
using Latency = AudioCommand<5>;
using Compare = AudioCommand<6>;

struct Plugins {
    bool rescan = false;
    friend bool operator==(const Plugins&, const Plugins&) = default;
};
struct PluginScan {
    std::string format;
    std::string file;
    friend bool operator==(const PluginScan&, const PluginScan&) = default;
};
struct PluginHost {
    friend bool operator==(PluginHost, PluginHost) = default;
};
struct Mcp {
    std::optional<std::uint16_t> connect;
    friend bool operator==(const Mcp&, const Mcp&) = default;
};
struct Measure {
    MeasureOptions options;
    friend bool operator==(const Measure&, const Measure&) = default;
};
struct MeasureReport {
    std::vector<std::string> inputs;
    std::string output;
    friend bool operator==(const MeasureReport&, const MeasureReport&) = default;
};
struct PluginParams {
    std::string query;
    friend bool operator==(const PluginParams&, const PluginParams&) = default;
};
struct MeasurePresets {
    MeasurePresetsOptions options;
    friend bool operator==(const MeasurePresets&, const MeasurePresets&) = default;
};
struct Version {
    friend bool operator==(Version, Version) = default;
};

} // namespace cli

/** The mode one run was asked for. */
using CliCommand =
    std::variant<cli::Window, cli::Help, cli::Diagnose, cli::Devices, cli::Tone, cli::Monitor,
                 cli::Play, cli::Render, cli::Latency, cli::Compare, cli::Plugins, cli::PluginScan,
                 cli::PluginHost, cli::Mcp, cli::Measure, cli::MeasureReport, cli::PluginParams,
                 cli::MeasurePresets, cli::Version>;

/** The arguments after the program name, as text, into one command or the refusal
    message (shown after "error: ").  [any] */
Result<CliCommand> parse_command_line(const std::vector<std::string>& args);

/** The arguments after `measure`.  [any] */
Result<MeasureOptions> parse_measure_options(const std::vector<std::string>& args);

/** A port value of `option` (`--control`, `--connect`): digits with one optional
    leading "+", 0 to 65535.  [any] */
Result<std::uint16_t> parse_port(const std::optional<std::string>& value, std::string_view option);

/** Whether a first argument names a command; any other starts the
    window's files and options.  [any] */
bool is_command_word(std::string_view word);

/** The usage text, without a final newline.  [any] */
std::string_view usage_text();

/** The help of one command of the usage text (its lines there, and the audio
    options for the audio commands), ending in a newline; none for a word the
    usage text does not list.  [any] */
std::optional<std::string> command_help(std::string_view word);

/** The command of the usage text nearest to `word` in spelling.  [any] */
std::string_view closest_command(std::string_view word);

/** "unknown command '{}'; did you mean '{}'?" for `word`.  [any] */
std::string unknown_command_message(std::string_view word);

} // namespace orvella::app
