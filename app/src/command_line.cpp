/*
 * Turns the words after the program name into one CliCommand value, or into a failure that carries
 * the message for the user. parse_command_line picks the parser by the first word, and a first
 * word that names no command makes the whole list window options and files. The parsers walk the
 * words from left to right and stop at the first one they refuse, while checks that concern
 * several options together wait until the loop has ended. Numbers go through parse_unsigned and
 * parse_float, which refuse a text unless all of it is a number, and ports go through parse_port,
 * shared by the window and mcp.
 */
#include "orvella/app/command_line.hpp"

#include "orvella/core/project.hpp"
#include "orvella/core/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace orvella::app {

namespace {

using Args = std::vector<std::string>;

/** The children's commands, which the usage text does not list. */
bool is_hidden_command(std::string_view word) {
    return word == "plugin-scan" || word == "plugin-host";
}

// Callers take a word without two dashes as a file, an effect or another plain operand, so "-x" is
// an operand to them and not an unknown option. parse_window has its own, stricter test.
bool starts_with_two_dashes(const std::string& arg) {
    return arg.size() >= 2 && arg[0] == '-' && arg[1] == '-';
}

/** Decimal digits after at most one "+"; nothing else, nothing beyond the type. */
template <class Unsigned>
std::optional<Unsigned> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // Runs after the sign is removed, so "+" alone and "++5" are refused here along with the empty
    // text.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    Unsigned value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: ec reports a number too large for the type, such as 70000 for 16
    // bits, and end shows whether reading stopped early, as "48k" does at the k.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

/** The decimal form with optional sign, fraction and exponent, or inf, infinity,
    nan in any case. Magnitudes beyond the type become infinities (or zero), as a
    plain decimal reading gives; no range is imposed here. */
template <class Float>
std::optional<Float> parse_float(std::string_view text) {
    // The sign is taken off by hand because from_chars accepts no leading "+", and so that the
    // words below can carry a sign too. It is put back on the way out.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (std::string_view word : { "inf", "infinity" }) {
        if (equal_ignoring_ascii_case(text, word)) {
            const Float inf = std::numeric_limits<Float>::infinity();
            return negative ? -inf : inf;
        }
    }
    // A sign before nan is accepted and dropped.
    if (equal_ignoring_ascii_case(text, "nan")) {
        return std::numeric_limits<Float>::quiet_NaN();
    }
    // Only digits, one point and an exponent may remain: this keeps out the
    // "nan(...)" and hexadecimal forms that the library reader would take.
    for (char c : text) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        if (!allowed) {
            return std::nullopt;
        }
    }
    // The loop lets signs and exponent letters through anywhere, so the start needs its own test.
    // Without it "+-5" would lose its plus and then be read as -5.
    if (!((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) {
        return std::nullopt;
    }
    Float value{};
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Tested before ec, since an out-of-range number is still consumed to its end while a
    // malformed one is not: "1.2.3" stops at the second point and "1e" stops at the e.
    if (end != text.data() + text.size()) {
        return std::nullopt;
    }
    // from_chars leaves value untouched when the result is out of range and does not say in which
    // direction. Reading again with the C functions settles it: as a double, 1e999 becomes
    // infinity and 1e-999 becomes zero. They need a terminated string, which a view does not
    // promise, hence the copy.
    if (ec == std::errc::result_out_of_range) {
        const std::string copy(text);
        // The reader must match the type, because the limits differ: 1e39 is infinite as a float
        // but an ordinary double.
        if constexpr (sizeof(Float) == sizeof(float)) {
            value = std::strtof(copy.c_str(), nullptr);
        } else {
            value = std::strtod(copy.c_str(), nullptr);
        }
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// The optional suffix names the command, as in "unknown option '--x' for mcp".
std::string quoted_unknown(const std::string& arg, std::string_view suffix = {}) {
    std::string message = "unknown option '" + arg + "'";
    if (!suffix.empty()) {
        message += " for ";
        message += suffix;
    }
    return message;
}

// Reads window options and files starting at index first. Repeated options overwrite the earlier
// value, while files add up in the order given. The outcome depends on order: "--version --bogus"
// asks for the version, but "--bogus --version" fails at the first word.
Result<CliCommand> parse_window(const Args& args, std::size_t first) {
    WindowOptions options;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--fresh") {
            options.fresh = true;
        } else if (arg == "--control") {
            // A missing value is handed on as an empty optional, so parse_port words that error as
            // well as the one for a bad number.
            std::optional<std::string> value;
            if (i + 1 < args.size()) {
                value = args[++i];
            }
            auto port = parse_port(value, "--control");
            if (!port) {
                return fail(port.error());
            }
            options.control = *port;
        } else if (arg == "--profile") {
            if (i + 1 >= args.size()) {
                return fail("--profile needs a folder");
            }
            // The next word is the folder whatever it looks like, even when it begins with a dash.
            options.profile = args[++i];
        } else if (arg == "--disable-third-party-plugins") {
            options.disable_third_party_plugins = true;
        } else if (arg == "--version") {
            // Among the window's options as in first place, the rest
            // ignored: `orvella --profile DIR --version` asks the version.
            return CliCommand(cli::Version{});
        } else if (!arg.empty() && arg[0] == '-') {
            // One dash is enough to be an option here, unlike in the other commands, so a file
            // whose name begins with "-" has to be given with a path, such as "./-take.wav".
            return fail(quoted_unknown(arg));
        } else {
            options.files.push_back(arg);
        }
    }
    // Checked after the loop, so the two options are refused in either order. A --version among
    // them has already returned by then and wins.
    if (options.fresh && options.profile) {
        return fail("--fresh and --profile cannot go together");
    }
    return CliCommand(cli::Window{ std::move(options) });
}

// Shared by all the audio commands: every option is accepted for each of them, and
// parse_audio_command then checks what the chosen one requires. The loop starts at 1 because
// args[0] is the command word. Options and files may be mixed freely.
Result<AudioOptions> parse_audio_options(const Args& args) {
    AudioOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!starts_with_two_dashes(arg)) {
            options.files.push_back(arg);
            continue;
        }
        // Handled before a value is taken, since --loop has none and would otherwise swallow the
        // next word.
        if (arg == "--loop") {
            options.loop = true;
            continue;
        }
        // The value is taken before the name is looked at, so a misspelt last
        // option reports the missing value, not the spelling.
        if (i + 1 >= args.size()) {
            return fail("missing value for " + arg);
        }
        // The value is not tested for dashes, which is what lets "--threshold -20" through. Both
        // arg and value refer into args, so args must stay unchanged while the lambdas below use
        // them.
        const std::string& value = args[++i];
        const auto invalid = [&] { return fail("invalid value '" + value + "' for " + arg); };
        // Writes the field only when the whole text parses, so a bad value leaves the default in
        // place. The result feeds ok, which turns into the common "invalid value" message after
        // the chain.
        auto set_unsigned = [&](auto& field) -> bool {
            auto parsed = parse_unsigned<std::uint32_t>(value);
            if (parsed) {
                field = *parsed;
            }
            return parsed.has_value();
        };
        auto set_f32 = [&](float& field) -> bool {
            auto parsed = parse_float<float>(value);
            if (parsed) {
                field = *parsed;
            }
            return parsed.has_value();
        };
        bool ok = true;
        if (arg == "--rate") {
            // Parsed into a local first, so the stream settings receive a rate only once it is
            // within the project limits, both ends included.
            std::uint32_t rate = 0;
            ok = set_unsigned(rate);
            // Refused here, before a device is opened or a file decoded.
            if (ok && (rate < k_lowest_project_rate || rate > k_highest_project_rate)) {
                return fail("invalid value '" + value + "' for --rate: a rate from " +
                            std::to_string(k_lowest_project_rate) + " to " +
                            std::to_string(k_highest_project_rate) + " Hz");
            }
            if (ok) {
                options.stream.sample_rate = rate;
            }
        } else if (arg == "--buffer") {
            ok = set_unsigned(options.stream.buffer_size);
            // Zero is a valid unsigned number to the parser, so it needs a refusal of its own.
            if (ok && options.stream.buffer_size == 0) {
                return fail("invalid value '" + value + "' for --buffer: 1 frame or more");
            }
        } else if (arg == "--inputs") {
            ok = set_unsigned(options.stream.inputs);
        } else if (arg == "--outputs") {
            ok = set_unsigned(options.stream.outputs);
        } else if (arg == "--seconds") {
            auto parsed = parse_float<double>(value);
            ok = parsed.has_value();
            if (ok) {
                options.seconds = *parsed;
            }
        } else if (arg == "--freq") {
            ok = set_f32(options.freq);
        } else if (arg == "--threshold") {
            ok = set_f32(options.threshold);
        } else if (arg == "--backend") {
            // The parsed kind goes straight into the option, and an empty result marks the name as
            // unknown.
            options.backend = io::parse_backend_kind(value);
            ok = options.backend.has_value();
        } else if (arg == "--device") {
            // Sets both directions, so order matters: "--device A --input-device B" records from B
            // and plays to A, while the reverse order leaves A for both.
            options.stream.input_device = value;
            options.stream.output_device = value;
        } else if (arg == "--input-device") {
            options.stream.input_device = value;
        } else if (arg == "--output-device") {
            options.stream.output_device = value;
        } else if (arg == "--output") {
            options.output = value;
        } else {
            return fail(quoted_unknown(arg));
        }
        if (!ok) {
            return invalid();
        }
    }
    return options;
}

// Wraps the shared options in the type of the command named by args[0] and checks its operands.
// The options are moved out once, so every branch must return after using them.
Result<CliCommand> parse_audio_command(const Args& args) {
    auto parsed = parse_audio_options(args);
    if (!parsed) {
        // The error is wrapped anew because the two Result types differ.
        return fail(parsed.error());
    }
    AudioOptions options = std::move(parsed).value();
    const std::string& word = args[0];
    if (word == "devices") {
        return CliCommand(cli::Devices{ std::move(options) });
    }
    if (word == "tone") {
        return CliCommand(cli::Tone{ std::move(options) });
    }
    if (word == "monitor") {
        return CliCommand(cli::Monitor{ std::move(options) });
    }
    if (word == "latency") {
        return CliCommand(cli::Latency{ std::move(options) });
    }
    if (word == "play") {
        if (options.files.empty()) {
            return fail("'play' needs at least one audio file");
        }
        return CliCommand(cli::Play{ std::move(options) });
    }
    if (word == "render") {
        if (options.files.empty()) {
            return fail("'render' needs at least one audio file");
        }
        if (!options.output) {
            return fail("'render' needs --output <FILE>");
        }
        return CliCommand(cli::Render{ std::move(options) });
    }
    // Reached with "compare" alone, because parse_command_line sends seven words here and the
    // other six have returned. A new audio word needs its own branch above, or it would be treated
    // as a comparison.
    if (options.files.size() != 2) {
        return fail("'compare' needs exactly two files");
    }
    return CliCommand(cli::Compare{ std::move(options) });
}

// Takes no operands: any word other than --rescan is reported as an unknown option, even one
// without dashes.
Result<CliCommand> parse_plugins(const Args& args) {
    cli::Plugins plugins;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--rescan") {
            return fail(quoted_unknown(args[i], "plugins"));
        }
        plugins.rescan = true;
    }
    return CliCommand(plugins);
}

Result<CliCommand> parse_mcp(const Args& args) {
    cli::Mcp mcp;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--connect") {
            return fail(quoted_unknown(args[i], "mcp"));
        }
        std::optional<std::string> value;
        if (i + 1 < args.size()) {
            value = args[++i];
        }
        // When --connect is the last word, value is empty and the message becomes "--connect needs
        // a port". With several, the last port is kept.
        auto port = parse_port(value, "--connect");
        if (!port) {
            return fail(port.error());
        }
        mcp.connect = *port;
    }
    return CliCommand(mcp);
}

Result<CliCommand> parse_measure_report(const Args& args) {
    cli::MeasureReport report;
    std::optional<std::string> output;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--output") {
            // A trailing --output without a value sets nothing here. The check after the loop then
            // reports it with the command's general message.
            if (i + 1 < args.size()) {
                output = args[++i];
            }
        } else if (starts_with_two_dashes(arg)) {
            return fail(quoted_unknown(arg, "measure-report"));
        } else {
            report.inputs.push_back(arg);
        }
    }
    if (report.inputs.empty() || !output) {
        return fail("'measure-report' needs fingerprints and --output <FILE>");
    }
    // The local optional tells an output that was not given from one that was, and the check above
    // guarantees it holds a value here.
    report.output = std::move(*output);
    return CliCommand(std::move(report));
}

// Words without two dashes are effects. Options other than --dump take the next word as their
// value, and each --set adds one name and number pair in the order given.
Result<CliCommand> parse_measure_presets(const Args& args) {
    MeasurePresetsOptions options;
    std::optional<std::string> audio;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!starts_with_two_dashes(arg)) {
            options.effects.push_back(arg);
            continue;
        }
        if (arg == "--dump") {
            options.dump = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            return fail("missing value for " + arg);
        }
        const std::string& value = args[++i];
        if (arg == "--set") {
            // Splits at the first "=": "Drive = 0.5" gives the name "Drive" and the number 0.5. A
            // second "=" ends up in the number part and makes the setting invalid.
            const auto equals = value.find('=');
            if (equals == std::string::npos) {
                return fail("invalid setting '" + value + "'");
            }
            const std::string_view whole = value;
            auto number = parse_float<double>(trim_blanks(whole.substr(equals + 1)));
            if (!number) {
                return fail("invalid setting '" + value + "'");
            }
            options.settings.emplace_back(std::string(trim_blanks(whole.substr(0, equals))),
                                          *number);
        } else if (arg == "--only") {
            options.only = value;
        } else if (arg == "--audio") {
            audio = value;
        } else if (arg == "--write") {
            options.write = value;
        } else if (arg == "--plugin") {
            options.plugin = value;
        } else if (arg == "--source") {
            options.source = value;
        } else if (arg == "--presets") {
            options.presets = value;
        } else {
            return fail(quoted_unknown(arg, "measure-presets"));
        }
    }
    // The folder is required unless --dump is given. This waits for the end because --dump may
    // come after the other options.
    if (audio) {
        options.audio = std::move(*audio);
    } else if (!options.dump) {
        return fail("'measure-presets' needs --audio <DIR>");
    }
    return CliCommand(cli::MeasurePresets{ std::move(options) });
}

} // namespace

// The option name is used just for the message about a missing value. The 16-bit type sets the
// upper limit, so 65535 passes and 65536 is an invalid port. Zero passes too.
Result<std::uint16_t> parse_port(const std::optional<std::string>& value, std::string_view option) {
    if (!value) {
        return fail(std::string(option) + " needs a port");
    }
    auto port = parse_unsigned<std::uint16_t>(*value);
    if (!port) {
        return fail("invalid port '" + *value + "'");
    }
    return *port;
}

// Unlike the other parsers, this one starts at index 0: its caller has already removed the command
// word.
Result<MeasureOptions> parse_measure_options(const std::vector<std::string>& args) {
    MeasureOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--out" || arg == "--console" || arg == "--amount") {
            if (i + 1 >= args.size()) {
                return fail("missing value for " + arg);
            }
            const std::string& value = args[++i];
            if (arg == "--out") {
                options.out = value;
            } else if (arg == "--console") {
                options.console = value;
            } else {
                auto amount = parse_float<float>(value);
                if (!amount) {
                    return fail("invalid amount '" + value + "'");
                }
                // Written as a negated range so that nan, which parse_float accepts and which
                // fails every comparison, is refused too. Both 0 and 100 are allowed.
                if (!(*amount >= 0.0f && *amount <= 100.0f)) {
                    return fail("invalid amount '" + value + "': from 0 to 100");
                }
                options.amount = *amount;
            }
        } else if (arg == "--bus") {
            options.bus = true;
        } else if (arg == "--noise") {
            options.noise = true;
        } else if (starts_with_two_dashes(arg)) {
            return fail(quoted_unknown(arg, "measure"));
        } else if (options.references) {
            return fail("'measure' takes one references file");
        } else {
            options.references = arg;
        }
    }
    // Equal means both were given or neither was, and both cases are refused: exactly one source
    // is required.
    if (options.references.has_value() == options.console.has_value()) {
        return fail("'measure' needs a references file or --console <NAME>");
    }
    return options;
}

// An exact, case-sensitive match against the words that parse_command_line dispatches on, hidden
// commands and option spellings included. The two lists must change together, or a word will be a
// command in one place and a file name in the other.
bool is_command_word(std::string_view word) {
    static constexpr std::string_view words[] = {
        "help",   "-h",      "--help",  "--version", "diagnose",    "devices",     "tone",
        "monitor", "play",   "render",  "latency",   "compare",     "plugins",     "plugin-scan",
        "plugin-host", "plugin-params", "mcp", "measure", "measure-report", "measure-presets",
    };
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// Tests the first word against each command in turn. Commands without options of their own, such
// as diagnose and plugin-host, ignore whatever follows them.
Result<CliCommand> parse_command_line(const std::vector<std::string>& args) {
    if (args.empty()) {
        return CliCommand(cli::Window{});
    }
    const std::string& word = args[0];
    if (word == "help" || word == "-h" || word == "--help") {
        // `help render`: that command's help. Any other word after it is
        // ignored like an option, so the usage is always one word away.
        if (word == "help" && args.size() >= 2 && (command_help(args[1]) || is_hidden_command(args[1]))) {
            // Hidden commands have a test of their own, so the word is passed on for them whether
            // or not command_help knows it. The "-h" and "--help" forms give the general help
            // whatever follows.
            return CliCommand(cli::Help{ args[1] });
        }
        return CliCommand(cli::Help{});
    }
    if (word == "--version") {
        return CliCommand(cli::Version{});
    }
    if (word == "diagnose") {
        return CliCommand(cli::Diagnose{});
    }
    if (word == "devices" || word == "tone" || word == "monitor" || word == "play" ||
        word == "render" || word == "latency" || word == "compare") {
        return parse_audio_command(args);
    }
    if (word == "plugins") {
        return parse_plugins(args);
    }
    if (word == "plugin-scan") {
        // Counts the command word itself, so 3 means a format and a file. Further words are
        // ignored.
        if (args.size() < 3) {
            return fail("'plugin-scan' needs a format and a file");
        }
        return CliCommand(cli::PluginScan{ args[1], args[2] });
    }
    if (word == "plugin-host") {
        return CliCommand(cli::PluginHost{});
    }
    if (word == "plugin-params") {
        if (args.size() < 2) {
            return fail("'plugin-params' needs a plugin's key or name");
        }
        // The remaining words are joined with single spaces, so a name may be typed without
        // quotes: "plugin-params Warm Comp" looks for "Warm Comp".
        std::string query = args[1];
        for (std::size_t i = 2; i < args.size(); ++i) {
            query += ' ';
            query += args[i];
        }
        return CliCommand(cli::PluginParams{ std::move(query) });
    }
    if (word == "mcp") {
        return parse_mcp(args);
    }
    if (word == "measure") {
        // Copies the list without "measure", since parse_measure_options expects just the words
        // after it.
        auto options = parse_measure_options(Args(args.begin() + 1, args.end()));
        if (!options) {
            return fail(options.error());
        }
        return CliCommand(cli::Measure{ std::move(options).value() });
    }
    if (word == "measure-report") {
        return parse_measure_report(args);
    }
    if (word == "measure-presets") {
        return parse_measure_presets(args);
    }
    // Starts at 0 because the first word is itself an option or a file. A misspelt command without
    // a dash therefore becomes a file to open.
    return parse_window(args, 0);
}

} // namespace orvella::app
