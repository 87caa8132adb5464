/*
 * Holds the usage text and reads command help and spelling suggestions back out of it. section
 * cuts out the lines under a heading and command_of tells where an entry starts; from these,
 * command_help builds the help of one command and documented_commands gives closest_command its
 * candidates. The layout of the literal is therefore part of the logic: headings, the blank line
 * that ends a section, the two-space indent and the description column must keep the form the code
 * looks for.
 */
#include "orvella/app/command_line.hpp"

#include <algorithm>
#include <string>
#include <vector>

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

// Where the descriptions of the command list start.
constexpr std::size_t k_description_column = 21;

/** The lines of the usage text from the one equal to `heading` to the blank
    line after it, without the heading. */
std::vector<std::string_view> section(std::string_view heading) {
    // The lines are views into k_usage, which lives as long as the program. A heading that equals
    // no line gives an empty list.
    std::vector<std::string_view> lines;
    bool inside = false;
    std::string_view rest = k_usage;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // Without a further newline this is the last line, and rest is emptied to end the loop:
        // npos + 1 would wrap to 0 and start the text again.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (inside && line.empty())
            break;
        if (inside)
            lines.push_back(line);
        // Set after the line has been handled, so the heading itself stays out of the result.
        inside = inside || line == heading;
    }
    return lines;
}

/** The first word of a line of the command list, empty for a line that
    carries on the description above it. */
std::string_view command_of(std::string_view line) {
    // An entry is indented by exactly two spaces and a continuation by more, so the third
    // character decides. The size is tested first because shorter lines have no line[2].
    if (line.size() < 3 || line[2] == ' ')
        return {};
    line.remove_prefix(2);
    return line.substr(0, line.find(' '));
}

std::vector<std::string_view> documented_commands() {
    std::vector<std::string_view> words;
    for (std::string_view line : section("Commands:")) {
        const std::string_view word = command_of(line);
        // Forms of one command stand next to each other, so a look at the last word is enough: the
        // two measure lines give one word, and so do the three of measure-presets.
        if (!word.empty() && (words.empty() || words.back() != word))
            words.push_back(word);
    }
    return words;
}

// Counts the fewest byte insertions, removals and replacements that turn a into b, keeping one row
// of the table. Before pass i, row[j] is the distance from the first i - 1 bytes of a to the first
// j of b. For "tne" and "tone" the row goes 0 1 2 3 4, then 1 0 1 2 3, then 2 1 1 1 2, then 3 2 2
// 2 1; the last number, 1, is the result.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten: the next column needs this value of the previous row
            // as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string_view usage_text() {
    return k_usage;
}

// Gives nullopt for a word that starts no entry, the empty word included; run_mode then prints the
// whole usage.
std::optional<std::string> command_help(std::string_view word) {
    std::string help;
    bool in_entry = false;
    for (std::string_view line : section("Commands:")) {
        const std::string_view command = command_of(line);
        // A continuation line leaves in_entry as it was and so belongs to the entry above it. A
        // command with several forms collects them all.
        if (!command.empty())
            in_entry = command == word;
        if (!in_entry)
            continue;
        std::string_view synopsis = line.substr(2);
        std::string_view description;
        // A space just before the column marks a description there. "measure FILE.toml [--out
        // DIR]" has its '[' at index 20 instead, so the whole line is synopsis and the description
        // comes from the lines below.
        if (line.size() > k_description_column && line[k_description_column - 1] == ' ') {
            synopsis = line.substr(2, k_description_column - 2);
            description = line.substr(k_description_column);
        }
        // On a continuation line the synopsis is all spaces and shrinks to nothing.
        while (!synopsis.empty() && synopsis.back() == ' ')
            synopsis.remove_suffix(1);
        // help is empty just for the first form; later forms get seven spaces, the width of
        // "Usage: ", so that the commands line up.
        if (!command.empty())
            help.append(help.empty() ? "Usage: orvella " : "       orvella ").append(synopsis).append("\n");
        if (!description.empty())
            help.append("         ").append(description).append("\n");
    }
    if (help.empty())
        return std::nullopt;
    // Must equal the heading in k_usage letter for letter, or section returns no lines and the
    // heading is printed with no options under it.
    constexpr std::string_view audio_heading = "Audio options (devices, tone, monitor, play, render, latency):";
    for (std::string_view audio : { "devices", "tone", "monitor", "play", "render", "latency" }) {
        if (word != audio)
            continue;
        help.append("\n").append(audio_heading).append("\n");
        for (std::string_view line : section(audio_heading))
            help.append(line).append("\n");
    }
    return help;
}

std::string_view closest_command(std::string_view word) {
    std::string_view best;
    // npos exceeds any real distance, so the first command is taken; the strict comparison then
    // keeps the earlier of two equally near ones.
    std::size_t best_distance = std::string_view::npos;
    for (std::string_view command : documented_commands()) {
        const std::size_t distance = edit_distance(word, command);
        if (distance < best_distance) {
            best = command;
            best_distance = distance;
        }
    }
    return best;
}

// For "rendr", one insertion away from render, the text is: unknown command 'rendr'; did you mean
// 'render'?
std::string unknown_command_message(std::string_view word) {
    std::string message = "unknown command '";
    message.append(word).append("'; did you mean '").append(closest_command(word)).append("'?");
    return message;
}

} // namespace orvella::app
