#include "orvella/app/command_line.hpp"

namespace orvella::app {

namespace {

// Kept as one literal so that what `help` prints is exactly what is read here.
constexpr std::string_view k_usage = R"usage(Usage: orvella [WINDOW OPTIONS] [FILE...]
                                   Open the main window with a project or audio files
       orvella <COMMAND> [OPTIONS]

Window options:
  --control <PORT>    Let `orvella mcp --connect <PORT>` drive this window
  --disable-third-party-plugins
                      Neither scan nor load CLAP, VST3, LV2 or AU plugins (built-in effects stay)
  --fresh             Start as on the very first launch, with empty settings: your own are
                      neither read nor changed, and these are thrown away at the next start
  --profile <DIR>     Keep the settings, presets, caches and log in DIR instead of your own

Commands:
  diagnose           Check the system for low-latency audio and print fixes
  devices            List audio devices
  tone               Play a test tone on every output
  monitor            Show input levels
  play FILE...       Play audio files (or a .kesto project) together
  render FILE...     Mix audio files (or a .kesto project) into a WAV file (requires --output)
  latency            Measure the round-trip latency (loop output 1 back to input 1)
  compare A B        Compare two audio files sample by sample (null test)
  plugins [--rescan] List the installed plugins (CLAP, VST3, LV2, AU), scanning new ones
  plugin-params NAME List a plugin's parameters (by key or name), to set it for measure
  measure FILE.toml [--out DIR]
                     Fingerprint every reference of the file (consoles, effects, plugins):
                     gain, harmonics, intermodulation, memory, noise; a JSON file each
  measure --console NAME [--amount 0-100] [--bus] [--noise] [--out FILE]
                     Fingerprint a built-in console
  measure-report FILE.json|DIR... --output PAGE.html
                     Compare fingerprints (or every one of a folder) on one page of charts
  measure-presets --audio DIR [EFFECT...] [--only TEXT] [--write DIR] [--presets FILE.json]
                     Play every factory preset on a sound of its kind (vocal.wav, kick.wav,
                     mix.wav... of DIR) and on a tone: loudness, peaks, gain reduction, change by
                     band, tail, modulation
  measure-presets --dump [EFFECT...]
                     Print the factory presets as a file for --presets
  measure-presets --audio DIR --plugin NAME [--source SOUND] [--set PARAM=VALUE]...
                     The same measures of a plugin taken as a reference
  mcp                Serve the Model Context Protocol on stdio, for agents, on a project of its
                     own; with --connect <PORT>, drive the Orvella started with --control <PORT>
  help               Show this help

Audio options (devices, tone, monitor, play, render, latency):
  --backend <NAME>    pipewire, jack, alsa, wasapi, asio, coreaudio, dummy (default: auto)
  --device <ID>       Input and output device, from `orvella devices`
  --input-device <ID>, --output-device <ID>
  --rate <HZ>         Sample rate (default: device rate; render: 48000)
  --buffer <FRAMES>   Buffer size (default: 256)
  --inputs <N>        Input channels (default: 2)
  --outputs <N>       Output channels (default: 2)
  --seconds <S>       Duration (default: 5; play: length of the longest file)
  --freq <HZ>         Test tone frequency (default: 440)
  --loop              Loop playback over the whole session (play)
  --output <FILE>     Destination WAV file (render)
  --threshold <0-1>   Detection level for latency (default: 0.1)

Environment:
  ORVELLA_LOG          Log filter, e.g. debug or orvella::rt=trace)usage";

} // namespace

std::string_view usage_text() {
    return k_usage;
}

} // namespace orvella::app
