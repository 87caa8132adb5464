/*
 * Checks how argument lists turn into command records, and the usage and help texts that go with
 * them. The first group passes word lists to parse_command_line and compares the variant it
 * returns, or its error message, with a table entry; parse_port is also called directly. The
 * second group compares the help for one command, the suggestion for a misspelt one and the whole
 * usage text with fixed strings or a reference file. The tests share no state, so they can run in
 * any order.
 */
#include "orvella/app/command_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace orvella::app {
namespace {

using Args = std::vector<std::string>;

// Builds the label that names a failing case. The brackets keep empty words and spaces visible: {
// "a", "" } becomes "[a][]", and no arguments give an empty string.
std::string joined(const Args& args) {
    std::string text;
    for (const auto& a : args) {
        text += "[" + a + "]";
    }
    return text;
}

// Builds an expected record from the default options plus the fields that edit sets, so a table
// entry states just what its arguments change. The defaults come from the type itself, which means
// the table alone does not pin their values. A generic lambda fits because std::function calls it
// with AudioOptions&, which fixes the type of its auto parameter.
AudioOptions audio(std::function<void(AudioOptions&)> edit) {
    AudioOptions options;
    edit(options);
    return options;
}

WindowOptions window(std::function<void(WindowOptions&)> edit) {
    WindowOptions options;
    edit(options);
    return options;
}

MeasurePresetsOptions presets(std::function<void(MeasurePresetsOptions&)> edit) {
    MeasurePresetsOptions options;
    edit(options);
    return options;
}

// Same pattern for the measure command. The distinct function name, rather than an overload, is
// what tells a generic lambda which options type it edits.
MeasureOptions measure(std::function<void(MeasureOptions&)> edit) {
    MeasureOptions options;
    edit(options);
    return options;
}

TEST(CommandLine, ParsesEveryCommandIntoItsRecord) {
    // One argument list and the record it must give. CliCommand is a variant, so any of the cli
    // records can stand as the expected value.
    struct Case {
        Args args;
        CliCommand expected;
    };
    const Case cases[] = {
        // Window: files, options, and the empty argument as a file.
        { {}, cli::Window{} },
        { { "song.kesto", "", "b.wav" }, cli::Window{ window([](auto& o) {
              // Words keep their order, and the empty one is kept as a file instead of being
              // dropped.
              o.files = { "song.kesto", "", "b.wav" };
          }) } },
        { { "--control", "+0", "--control", "65535", "--disable-third-party-plugins", "a" },
          cli::Window{ window([](auto& o) {
              // The second --control replaces the first. The pair also covers both ends of the
              // port range, and a leading plus sign is accepted.
              o.control = 65535;
              o.disable_third_party_plugins = true;
              o.files = { "a" };
          }) } },
        { { "--profile", "one", "--profile", "--fresh" },
          cli::Window{ window([](auto& o) { o.profile = "--fresh"; }) } },
        { { "--fresh", "x.kesto" }, cli::Window{ window([](auto& o) {
              // Here --fresh is an option. In the case above, the same word directly follows
              // --profile and is taken as its value, so the fresh flag keeps its default there.
              o.fresh = true;
              o.files = { "x.kesto" };
          }) } },
        // Help and the commands that ignore the rest; after `help`, only a
        // command's name asks for its own help.
        { { "help", "--bogus" }, cli::Help{} },
        { { "help", "extra" }, cli::Help{} },
        { { "help", "rendr" }, cli::Help{} },
        { { "-h", "extra" }, cli::Help{} },
        { { "--help", "extra" }, cli::Help{} },
        { { "help", "render", "--bogus" }, cli::Help{ "render" } },
        { { "help", "plugin-host" }, cli::Help{ "plugin-host" } },
        { { "--version", "x" }, cli::Version{} },
        // Among the window's options too, whatever comes after it.
        { { "--profile", "p", "--version" }, cli::Version{} },
        { { "song.kesto", "--version", "--bogus" }, cli::Version{} },
        { { "render", "a.wav", "--output", "o.wav", "--rate", "8000", "--rate", "768000" },
          cli::Render{ audio([](auto& o) {
              o.files = { "a.wav" };
              o.output = "o.wav";
              // 8000 and 768000 are the two ends of the accepted range; the refusal table has
              // their neighbours 7999 and 768001. The later value wins.
              o.stream.sample_rate = 768000;
          }) } },
        { { "measure", "--console", "Iron", "--amount", "0", "--amount", "100" },
          cli::Measure{ measure([](auto& o) {
              o.console = "Iron";
              // Both 0 and 100 belong to the accepted range, and the repeated option keeps its
              // last value.
              o.amount = 100.0f;
          }) } },
        { { "-h" }, cli::Help{} },
        { { "--help", "play" }, cli::Help{} },
        { { "diagnose", "--whatever" }, cli::Diagnose{} },
        { { "plugin-host", "extra", "--words" }, cli::PluginHost{} },
        { { "plugin-scan", "clap", "/p/x.clap", "ignored" },
          cli::PluginScan{ "clap", "/p/x.clap" } },
        { { "plugin-params", "Vendor", "Great", "EQ" }, cli::PluginParams{ "Vendor Great EQ" } },
        { { "plugins" }, cli::Plugins{} },
        { { "plugins", "--rescan", "--rescan" }, cli::Plugins{ true } },
        { { "mcp" }, cli::Mcp{} },
        { { "mcp", "--connect", "8000", "--connect", "9000" }, cli::Mcp{ 9000 } },
        // Audio options: defaults, every option, repeats, quirks.
        { { "devices" }, cli::Devices{} },
        { { "tone", "plain", "words", "-", "-x" }, cli::Tone{ audio([](auto& o) {
              // In the audio commands a single dash does not start an option, so "-" and "-x" stay
              // files. The window's own loop differs: it refuses "-" as an unknown option.
              o.files = { "plain", "words", "-", "-x" };
          }) } },
        { { "monitor", "--rate", "+48000", "--buffer", "64", "--inputs", "0", "--outputs", "8",
            "--backend", "ALSA", "--seconds", "2.5", "--freq", "1e3", "--threshold", "-.5" },
          cli::Monitor{ audio([](auto& o) {
              o.stream.sample_rate = 48000;
              o.stream.buffer_size = 64;
              // Zero channels are accepted, whereas a buffer of zero frames is refused.
              o.stream.inputs = 0;
              o.stream.outputs = 8;
              o.backend = io::BackendKind::Alsa;
              o.seconds = 2.5;
              o.freq = 1000.0f;
              // A value may begin with a dash, since the word after an option is taken as it
              // stands. The threshold has no range check either: -0.5 passes although the usage
              // text gives 0-1.
              o.threshold = -0.5f;
          }) } },
        { { "play", "a.wav", "--device", "hw:1", "--loop", "--backend", "dummy" },
          cli::Play{ audio([](auto& o) {
              o.files = { "a.wav" };
              // --device sets both directions at once.
              o.stream.input_device = "hw:1";
              o.stream.output_device = "hw:1";
              o.loop = true;
              o.backend = io::BackendKind::Dummy;
          }) } },
        { { "play", "a.wav", "--device", "d", "--input-device", "in", "--rate", "44100", "--rate",
            "96000" },
          cli::Play{ audio([](auto& o) {
              o.files = { "a.wav" };
              // --input-device replaces just the input half of what --device set, so the output
              // stays "d".
              o.stream.input_device = "in";
              o.stream.output_device = "d";
              o.stream.sample_rate = 96000;
          }) } },
        { { "render", "a.wav", "--output", "--loop" }, cli::Render{ audio([](auto& o) {
              o.files = { "a.wav" };
              // The word after --output is its value even when it spells another option, so loop
              // stays at its default here.
              o.output = "--loop";
          }) } },
        { { "latency", "--output-device", "out", "--seconds", "INFINITY" },
          cli::Latency{ audio([](auto& o) {
              o.stream.output_device = "out";
              // Infinity is a valid duration, and the word is read without regard to case.
              o.seconds = std::numeric_limits<double>::infinity();
          }) } },
        { { "compare", "a.wav", "b.wav" }, cli::Compare{ audio([](auto& o) {
              o.files = { "a.wav", "b.wav" };
          }) } },
        // Measure: both forms.
        { { "measure", "refs.toml", "--out", "dir" }, cli::Measure{ measure([](auto& o) {
              // A plain word is the references file. The other form names a console instead, and
              // giving both is refused.
              o.references = "refs.toml";
              o.out = "dir";
          }) } },
        { { "measure", "--console", "Iron", "--amount", "+75", "--bus", "--noise" },
          cli::Measure{ measure([](auto& o) {
              o.console = "Iron";
              o.amount = 75.0f;
              o.bus = true;
              o.noise = true;
          }) } },
        { { "measure-report", "a.json", "-", "dir", "--output", "x", "--output", "page.html" },
          cli::MeasureReport{ { "a.json", "-", "dir" }, "page.html" } },
        // Measure-presets: the three forms.
        { { "measure-presets", "--dump" },
          cli::MeasurePresets{ presets([](auto& o) { o.dump = true; }) } },
        { { "measure-presets", "--audio", "snd", "eq", "-", "--only", "Warm", "--write", "w",
            "--presets", "p.json", "--audio", "snd2" },
          cli::MeasurePresets{ presets([](auto& o) {
              // The second --audio replaces the first, while plain words add up in effects, where
              // a single dash counts as a plain word.
              o.audio = "snd2";
              o.effects = { "eq", "-" };
              o.only = "Warm";
              o.write = "w";
              o.presets = "p.json";
          }) } },
        { { "measure-presets", "--audio", "snd", "--plugin", "Verb", "--source", "vocal" },
          cli::MeasurePresets{ presets([](auto& o) {
              o.audio = "snd";
              o.plugin = "Verb";
              o.source = "vocal";
          }) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        auto parsed = parse_command_line(c.args);
        // ASSERT leaves the test function at once, so *parsed below is not reached without a
        // record. It also means that one refused case keeps the later ones from running.
        ASSERT_TRUE(parsed) << parsed.error().message;
        // Equality already covers the index. Checking it separately shows whether a failure is the
        // wrong command or the right command with a wrong field.
        EXPECT_EQ(parsed->index(), c.expected.index());
        // A NaN does not equal itself, so inputs that give one are kept out of this table and
        // checked with std::isnan in other tests.
        EXPECT_TRUE(*parsed == c.expected);
    }
}

// Unlike the options where the last value wins, every --set is kept: both "Mix" entries survive,
// in the order given. Blanks around the name and around the number are removed, so " Mix = 0.25 "
// gives "Mix" and 0.25.
TEST(CommandLine, SettingsKeepTheirOrderAndTrimmedNames) {
    auto parsed = parse_command_line({ "measure-presets", "--audio", "snd", "--set", " Mix = 0.25 ",
                                       "--set", "size=nan", "--set", "Mix=-1e-3" });
    ASSERT_TRUE(parsed) << parsed.error().message;
    const auto& settings = std::get<cli::MeasurePresets>(*parsed).options.settings;
    // Must stop the test on a mismatch, because the lines below index the list up to 2.
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0], (std::pair<std::string, double>{ "Mix", 0.25 }));
    EXPECT_EQ(settings[1].first, "size");
    EXPECT_TRUE(std::isnan(settings[1].second));
    // Exact comparison works because "-1e-3" and the literal -0.001 both round to the same nearest
    // double.
    EXPECT_EQ(settings[2], (std::pair<std::string, double>{ "Mix", -0.001 }));
}

// Compares the whole message, so a change of wording in the parser has to be made here too.
TEST(CommandLine, RefusesWithTheExactMessage) {
    struct Case {
        Args args;
        const char* message;
    };
    // Two kinds of refusal are kept apart. Text that does not parse gets the short message: "48k",
    // or 4294967296, which is one past the largest 32-bit unsigned value and must not wrap round
    // to 0. A number that parses but lies out of range also gets the reason, as with a rate of
    // 7999. For --amount, "lots" is the first kind and "nan" the second, since NaN parses but is
    // not between 0 and 100.
    const Case cases[] = {
        // Window loop.
        { { "-" }, "unknown option '-'" },
        { { "a.wav", "--frsh" }, "unknown option '--frsh'" },
        { { "--profile" }, "--profile needs a folder" },
        { { "--fresh", "--profile", "p" }, "--fresh and --profile cannot go together" },
        { { "--profile", "p", "--fresh" }, "--fresh and --profile cannot go together" },
        { { "--control" }, "--control needs a port" },
        { { "--control", "65536" }, "invalid port '65536'" },
        { { "--control", "-1" }, "invalid port '-1'" },
        { { "--control", "" }, "invalid port ''" },
        { { "--control", "++1" }, "invalid port '++1'" },
        { { "--control", "80x" }, "invalid port '80x'" },
        // Audio loop: the value is taken before the name is looked at.
        { { "play", "a.wav", "--rate" }, "missing value for --rate" },
        { { "play", "a.wav", "--rat", "48000" }, "unknown option '--rat'" },
        { { "play", "a.wav", "--rat" }, "missing value for --rat" },
        { { "play", "--help" }, "missing value for --help" },
        { { "play", "a.wav", "--output=x.wav", "y" }, "unknown option '--output=x.wav'" },
        { { "tone", "--", "x" }, "unknown option '--'" },
        { { "tone", "--rate", "-48000" }, "invalid value '-48000' for --rate" },
        { { "tone", "--rate", "4294967296" }, "invalid value '4294967296' for --rate" },
        { { "tone", "--rate", "48k" }, "invalid value '48k' for --rate" },
        { { "tone", "--buffer", " 64" }, "invalid value ' 64' for --buffer" },
        { { "tone", "--backend", "auto" }, "invalid value 'auto' for --backend" },
        { { "tone", "--freq", "nan(1)" }, "invalid value 'nan(1)' for --freq" },
        { { "tone", "--freq", "0x10" }, "invalid value '0x10' for --freq" },
        { { "tone", "--seconds", "" }, "invalid value '' for --seconds" },
        { { "tone", "--seconds", "1e" }, "invalid value '1e' for --seconds" },
        { { "tone", "--threshold", "+-1" }, "invalid value '+-1' for --threshold" },
        // Values no decoder, engine or device runs with.
        { { "render", "a.wav", "--rate", "1" }, "invalid value '1' for --rate: a rate from 8000 to 768000 Hz" },
        { { "tone", "--rate", "7999" }, "invalid value '7999' for --rate: a rate from 8000 to 768000 Hz" },
        { { "tone", "--rate", "768001" }, "invalid value '768001' for --rate: a rate from 8000 to 768000 Hz" },
        { { "play", "a.wav", "--buffer", "0" }, "invalid value '0' for --buffer: 1 frame or more" },
        // After the audio loop.
        { { "play" }, "'play' needs at least one audio file" },
        { { "play", "--loop" }, "'play' needs at least one audio file" },
        { { "render", "--output", "o.wav" }, "'render' needs at least one audio file" },
        { { "render", "a.wav" }, "'render' needs --output <FILE>" },
        { { "compare", "a.wav" }, "'compare' needs exactly two files" },
        { { "compare", "a", "b", "c" }, "'compare' needs exactly two files" },
        // The other commands.
        { { "plugins", "--help" }, "unknown option '--help' for plugins" },
        { { "plugins", "rescan" }, "unknown option 'rescan' for plugins" },
        { { "plugin-scan", "clap" }, "'plugin-scan' needs a format and a file" },
        { { "plugin-params" }, "'plugin-params' needs a plugin's key or name" },
        { { "mcp", "word" }, "unknown option 'word' for mcp" },
        { { "mcp", "--connect" }, "--connect needs a port" },
        { { "mcp", "--connect", "70000" }, "invalid port '70000'" },
        { { "measure" }, "'measure' needs a references file or --console <NAME>" },
        { { "measure", "r.toml", "--console", "Iron" },
          "'measure' needs a references file or --console <NAME>" },
        { { "measure", "a.toml", "b.toml" }, "'measure' takes one references file" },
        { { "measure", "--console" }, "missing value for --console" },
        { { "measure", "--console", "Iron", "--amount", "lots" }, "invalid amount 'lots'" },
        { { "measure", "--console", "Iron", "--amount", "500" }, "invalid amount '500': from 0 to 100" },
        { { "measure", "--console", "Iron", "--amount", "-0.5" }, "invalid amount '-0.5': from 0 to 100" },
        { { "measure", "--console", "Iron", "--amount", "nan" }, "invalid amount 'nan': from 0 to 100" },
        { { "measure", "--outt" }, "unknown option '--outt' for measure" },
        { { "measure-report", "--output", "p.html" },
          "'measure-report' needs fingerprints and --output <FILE>" },
        { { "measure-report", "a.json", "--output" },
          "'measure-report' needs fingerprints and --output <FILE>" },
        { { "measure-report", "a.json", "--out", "x" },
          "unknown option '--out' for measure-report" },
        { { "measure-presets" }, "'measure-presets' needs --audio <DIR>" },
        { { "measure-presets", "--audio" }, "missing value for --audio" },
        { { "measure-presets", "--audio", "d", "--bogus", "v" },
          "unknown option '--bogus' for measure-presets" },
        { { "measure-presets", "--audio", "d", "--set", "gain" }, "invalid setting 'gain'" },
        { { "measure-presets", "--audio", "d", "--set", "a=b=1" }, "invalid setting 'a=b=1'" },
        { { "measure-presets", "--audio", "d", "--set", "gain= loud " },
          "invalid setting 'gain= loud '" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        auto parsed = parse_command_line(c.args);
        // error() may be read only when there is no record, so an accepted line has to end the
        // test here.
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, c.message);
    }
}

TEST(CommandLine, CommandWordsAreExactAndCaseSensitive) {
    // Anything that is not a command word opens the window with it as a file.
    for (const char* word : { "Play", "HELP", "render ", "plugin_host" }) {
        SCOPED_TRACE(word);
        auto parsed = parse_command_line({ word });
        ASSERT_TRUE(parsed);
        // get_if gives null for any other command, which the next line reports as a plain failure;
        // std::get would throw instead.
        const auto* w = std::get_if<cli::Window>(&*parsed);
        ASSERT_NE(w, nullptr);
        // The word arrives unchanged, including the trailing blank of "render ".
        EXPECT_EQ(w->options.files, Args{ word });
    }
}

// Values too large or too small for the type are not refused: "1e400" becomes infinity and
// "1e-400" becomes 0. Hexadecimal and "nan(1)" are outside the accepted forms, as the refusal
// table shows.
TEST(CommandLine, FloatValuesTakeEveryDecimalFormAndNoRange) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        { "5", 5.0 },          { "+5", 5.0 },       { "-0.25", -0.25 },
        { ".5", 0.5 },         { "5.", 5.0 },       { "1E-3", 0.001 },
        { "2e+2", 200.0 },     { "inf", HUGE_VAL }, { "-Infinity", -HUGE_VAL },
        { "1e400", HUGE_VAL }, { "1e-400", 0.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_command_line({ "tone", "--seconds", c.text });
        ASSERT_TRUE(parsed) << parsed.error().message;
        // Exact equality holds for infinities too, so they can share the table. NaN cannot, and
        // gets its own check below.
        EXPECT_EQ(std::get<cli::Tone>(*parsed).options.seconds, c.expected);
    }
    auto nan = parse_command_line({ "tone", "--freq", "NaN" });
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(std::get<cli::Tone>(*nan).options.freq));
    // freq is a float, whose largest finite value is about 3.4e38, so 1e39 turns into infinity.
    // The same text for --seconds, a double, would stay finite.
    auto big = parse_command_line({ "tone", "--freq", "1e39" }); // beyond f32
    ASSERT_TRUE(big);
    EXPECT_EQ(std::get<cli::Tone>(*big).options.freq, std::numeric_limits<float>::infinity());
}

// Pins the defaults as literal numbers, which the parsing table cannot do because it builds its
// expected records from the same defaults.
TEST(CommandLine, AudioCommandsStartFromTheUsageTextsStream) {
    auto parsed = parse_command_line({ "devices" });
    ASSERT_TRUE(parsed);
    const io::StreamConfig& stream = std::get<cli::Devices>(*parsed).options.stream;
    EXPECT_EQ(stream.buffer_size, 256u);
    EXPECT_EQ(stream.inputs, 2u);
    EXPECT_EQ(stream.outputs, 2u);
    // An empty rate is distinct from any number: the usage text promises the device's rate, or
    // 48000 for render, when none is given.
    EXPECT_EQ(stream.sample_rate, std::nullopt);
    EXPECT_EQ(stream.input_device, std::nullopt);
    EXPECT_EQ(stream.output_device, std::nullopt);
}

TEST(CommandLine, BackendNamesIgnoreCase) {
    // Mixed spellings cover each backend once. "auto" is absent because it is not accepted as a
    // value: the usage text names it as the default, but the parser refuses the word.
    const std::pair<const char*, io::BackendKind> cases[] = {
        { "pipewire", io::BackendKind::PipeWire }, { "JACK", io::BackendKind::Jack },
        { "Alsa", io::BackendKind::Alsa },         { "wasapi", io::BackendKind::Wasapi },
        { "asio", io::BackendKind::Asio },         { "CoreAudio", io::BackendKind::CoreAudio },
        { "dummy", io::BackendKind::Dummy },
    };
    for (const auto& [word, kind] : cases) {
        SCOPED_TRACE(word);
        auto parsed = parse_command_line({ "devices", "--backend", word });
        ASSERT_TRUE(parsed);
        EXPECT_EQ(std::get<cli::Devices>(*parsed).options.backend, kind);
    }
}

// The caller passes the word after the option, or nullopt when the line ends there. The option's
// name serves the message, so --control and --connect can share this function.
TEST(CommandLine, ParsePortTakesNoValueAndTheOptionName) {
    EXPECT_EQ(parse_port(std::nullopt, "--connect").error().message, "--connect needs a port");
    // Port 0 is a valid value, not a sign of a missing one.
    EXPECT_EQ(parse_port("0", "--control").value(), 0);
    EXPECT_EQ(parse_port("+65535", "--control").value(), 65535);
}

// `help <command>` prints that command's lines of the usage text, with the
// audio options for the audio commands; a misspelt command names the nearest.
TEST(UsageText, EachCommandHasItsOwnHelp) {
    // render is one of the audio commands, so the shared options block follows its own lines after
    // a blank line. The adjacent literals form one string, in which every space and newline
    // counts.
    EXPECT_EQ(command_help("render"),
              "Usage: orvella render FILE...\n"
              "         Mix audio files (or a .kesto project) into a WAV file (requires --output)\n"
              "\nAudio options (devices, tone, monitor, play, render, latency):\n"
              "  --backend <NAME>    pipewire, jack, alsa, wasapi, asio, coreaudio, dummy (default: auto)\n"
              "  --device <ID>       Input and output device, from `orvella devices`\n"
              "  --input-device <ID>, --output-device <ID>\n"
              "  --rate <HZ>         Sample rate (default: device rate; render: 48000)\n"
              "  --buffer <FRAMES>   Buffer size (default: 256)\n"
              "  --inputs <N>        Input channels (default: 2)\n"
              "  --outputs <N>       Output channels (default: 2)\n"
              "  --seconds <S>       Duration (default: 5; play: length of the longest file)\n"
              "  --freq <HZ>         Test tone frequency (default: 440)\n"
              "  --loop              Loop playback over the whole session (play)\n"
              "  --output <FILE>     Destination WAV file (render)\n"
              "  --threshold <0-1>   Detection level for latency (default: 0.1)\n");
    // A command with two forms keeps both, the second lined up under the first after "Usage: ". It
    // is not an audio command, so no options block follows.
    EXPECT_EQ(command_help("measure"),
              "Usage: orvella measure FILE.toml [--out DIR]\n"
              "         Fingerprint every reference of the file (consoles, effects, plugins):\n"
              "         gain, harmonics, intermodulation, memory, noise; a JSON file each\n"
              "       orvella measure --console NAME [--amount 0-100] [--bus] [--noise] [--out FILE]\n"
              "         Fingerprint a built-in console\n");
    EXPECT_EQ(command_help("plugins"),
              "Usage: orvella plugins [--rescan]\n"
              "         List the installed plugins (CLAP, VST3, LV2, AU), scanning new ones\n");
    // "--output" and "FILE..." do occur in the usage text, so the lookup has to match command
    // names and not just any word. "plugin-host" is a command the parser knows, yet it has no help
    // of its own; callers must handle the empty result even for a real command.
    for (const char* none : { "bogus", "", "plugin-host", "--output", "FILE..." }) {
        SCOPED_TRACE(none);
        EXPECT_EQ(command_help(none), std::nullopt);
    }
    struct Case {
        const char* word;
        const char* closest;
    };
    // The slips are a dropped letter, swapped letters and a missing ending. "plugin" also begins
    // plugin-host, plugin-scan and plugin-params, but "plugins" is just one letter away and must
    // win.
    for (const Case& c : { Case{ "rendr", "render" }, Case{ "devcies", "devices" }, Case{ "measure-rpeort", "measure-report" },
                           Case{ "hlep", "help" }, Case{ "plugin", "plugins" } }) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(closest_command(c.word), c.closest);
    }
}

TEST(UsageText, MatchesTheReferenceByteForByte) {
    // Binary mode keeps line endings as stored; text mode on Windows would convert them and hide a
    // difference.
    std::ifstream file(ORVELLA_TEST_DATA_DIR "/usage.txt", std::ios::binary);
    // Without this stop, a file that cannot be opened would look like an empty reference and show
    // up as a confusing text mismatch.
    ASSERT_TRUE(file);
    std::stringstream reference;
    reference << file.rdbuf();
    EXPECT_EQ(std::string(usage_text()), reference.str());
    // Together with the comparison above, this means usage.txt must not end in a newline either,
    // which an editor may add on saving.
    EXPECT_NE(usage_text().back(), '\n');
    EXPECT_EQ(usage_text().find(" \n"), std::string_view::npos) << "trailing blank";
}

} // namespace
} // namespace orvella::app
