#include "program.hpp"
#include "audio/play_render.hpp"
#include "plugin_modes.hpp"
#include "audio/device_tools.hpp"

#include "logging.hpp"
#include "measure_report.hpp"
#include "mcp_mode.hpp"
#include "measure/measure.hpp"
#include "preset_report/preset_report.hpp"
#include "prefs/preferences_store.hpp"
#include "window_start.hpp"
#include "profile.hpp"
#include "about.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "orvella/core/version.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/editors/effects/synth/synth_presets.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/ui/effect_windows/drums/drum_kit_presets.hpp"
#include "orvella/io/alsa_backend.hpp"
#include "orvella/io/diagnostics.hpp"
#include "orvella/ui/effect_windows/trigger_presets.hpp"

#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

namespace orvella::app {

namespace {

void write_text(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

/** A first argument that names no file and has neither a folder nor an
    extension in it is a command misspelt, refused before a window, a device
    or an import starts; a missing `song.kesto` is still the window's to
    report. */
bool mistyped_command(const std::string& first) {
    if (first.empty() || first.starts_with('-') || first.find_first_of("/.") != std::string::npos)
        return false;
    std::error_code error;
    return !std::filesystem::exists(std::filesystem::symlink_status(first, error));
}

template <class Mode>
AudioOptions* audio_options_of(Mode&) {
    return nullptr;
}
template <int Tag>
AudioOptions* audio_options_of(cli::AudioCommand<Tag>& command) {
    return &command.options;
}

/** The window's and the audio tools' files come in here: made whole, they
    name their files from wherever the program later joins or compares
    them (a project's media, its remembered tab, its recent entry). */
void make_command_line_paths_whole(CliCommand& command) {
    const auto whole = [](std::vector<std::string>& files) {
        for (std::string& file : files)
            file = whole_path(file).native();
    };
    if (auto* window = std::get_if<cli::Window>(&command)) {
        whole(window->options.files);
        if (window->options.profile)
            window->options.profile = whole_path(*window->options.profile).native();
        return;
    }
    std::visit(
        [&](auto& mode) {
            if (AudioOptions* audio = audio_options_of(mode)) {
                whole(audio->files);
                if (audio->output)
                    audio->output = whole_path(*audio->output).native();
            }
        },
        command);
}

} // namespace

Status<ModeError> run_mode(CliCommand command, std::FILE* out, std::FILE* err) {
    if (auto* window = std::get_if<cli::Window>(&command)) {
        return start_window_mode(window->options, out);
    }
    if (auto* help = std::get_if<cli::Help>(&command)) {
        const std::optional<std::string> one = help->command ? command_help(*help->command) : std::nullopt;
        if (one) {
            write_text(out, *one);
        } else {
            write_text(out, usage_text());
            write_text(out, "\n");
        }
        return k_ok;
    }
    if (std::holds_alternative<cli::Version>(command)) {
        write_text(out, version_line() + "\n");
        return k_ok;
    }
    if (std::holds_alternative<cli::Diagnose>(command)) {
        // Findings are reported, never failures: the command always succeeds.
        write_text(out, io::format_audio_checks(io::diagnose_audio_system()));
        return k_ok;
    }
    if (auto* play = std::get_if<cli::Play>(&command)) {
        return run_play(play->options, out);
    }
    if (auto* render = std::get_if<cli::Render>(&command)) {
        return run_render(render->options, out);
    }
    if (auto* devices = std::get_if<cli::Devices>(&command)) {
        return run_devices(devices->options, out);
    }
    if (auto* tone = std::get_if<cli::Tone>(&command)) {
        return run_tone(tone->options, out);
    }
    if (auto* monitor = std::get_if<cli::Monitor>(&command)) {
        return run_monitor(monitor->options, out);
    }
    if (auto* latency = std::get_if<cli::Latency>(&command)) {
        return run_latency(latency->options, out);
    }
    if (auto* compare = std::get_if<cli::Compare>(&command)) {
        return run_compare(compare->options, out);
    }
    if (auto* mcp = std::get_if<cli::Mcp>(&command)) {
        return run_mcp(*mcp);
    }
    if (auto* list = std::get_if<cli::Plugins>(&command)) {
        return run_plugins_mode(list->rescan, out);
    }
    if (auto* params = std::get_if<cli::PluginParams>(&command)) {
        return run_plugin_params_mode(params->query, out);
    }
    if (auto* scan = std::get_if<cli::PluginScan>(&command)) {
        return run_plugin_scan_mode(*scan, out);
    }
    if (auto* measure = std::get_if<cli::Measure>(&command)) {
        return run_measure(measure->options, out, err);
    }
    if (auto* report = std::get_if<cli::MeasureReport>(&command)) {
        return run_measure_report(report->inputs, report->output, out);
    }
    if (std::holds_alternative<cli::PluginHost>(command)) {
        return run_plugin_host_mode();
    }
    // Every other command has its branch above: one added to CliCommand
    // needs one too.
    static_assert(std::variant_size_v<CliCommand> == 19);
    return run_measure_presets(std::get<cli::MeasurePresets>(command).options, out);
}

int run_program(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const auto refuse = [&](const std::string& message) {
        write_text(err, "error: " + message + "\n\n");
        write_text(err, usage_text());
        write_text(err, "\n");
        return 1;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!is_valid_utf8(args[i])) {
            return refuse("argument " + std::to_string(i + 1) + " is not valid UTF-8 text");
        }
    }
    // Before the window's options are read: `rendr a.wav --output o.wav` is
    // a misspelt command, not an unknown window option.
    if (!args.empty() && !is_command_word(args[0]) && mistyped_command(args[0])) {
        return refuse(unknown_command_message(args[0]));
    }
    auto parsed = parse_command_line(args);
    if (!parsed) {
        return refuse(parsed.error().message);
    }
    CliCommand command = std::move(parsed).value();
    make_command_line_paths_whole(command);

    log::set_current_thread_name("main");
    const auto* window = std::get_if<cli::Window>(&command);
    if (window != nullptr) {
        auto profile = choose_profile(window->options);
        if (!profile) {
            write_text(err, "error: " + profile.error().full_text() + "\n");
            return 1;
        }
        if (window->options.fresh && *profile) {
            write_text(err, fresh_start_notice(**profile));
        }
    }
    init_logging(window != nullptr, err);
    // Before any window or report can ask for a preset list.
    editors::register_instrument_presets("synth", editors::synth_presets);
    editors::register_instrument_presets("trigger", ui::drum_trigger_presets);
    editors::register_instrument_presets("drums", ui::drums::drum_kit_presets);
    // The sound libraries' own lines go to the log, so that standard error
    // carries only the program's.
    io::route_alsa_messages();

    auto outcome = run_mode(std::move(command), out, err);
    std::fflush(out);
    if (!outcome) {
        write_text(err, "error: " + outcome.error().full_text() + "\n");
        return 1;
    }
    return 0;
}

} // namespace orvella::app
