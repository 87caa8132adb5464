/*
 * Turns Preferences into TOML text and back, compares both directions with fixed expectations, and
 * checks the order and length of the recent project list. Tests that expect success go through
 * written() and read_clean(), which record a failure but let the test run on. Tests of bad input
 * call write_preferences or read_preferences directly, because there the error or the list of
 * problems is the result under test. Many tests loop over a table of cases and put the row's name
 * or text into SCOPED_TRACE, so a failure inside the loop tells which row it came from. The tests
 * share constants and helpers but no changing state.
 */
#include "orvella/ui/prefs/preferences_text.hpp"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// A refused write is recorded as a failure and gives an empty string, so the caller's later
// searches fail too instead of dereferencing a result that holds no text.
std::string written(const Preferences& p) {
    auto text = write_preferences(p);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error().message);
    return text.ok() ? *text : std::string{};
}

// For input that must be accepted silently: a single reported problem fails the test, even if the
// resulting preferences are right. The preferences are returned in either case, since these checks
// do not stop the test.
Preferences read_clean(std::string_view text) {
    PreferencesRead r = read_preferences(text);
    EXPECT_FALSE(r.unparsable);
    // One failure per problem, so a text with several complaints shows each of them in the test
    // log.
    for (const auto& p : r.problems)
        ADD_FAILURE() << "unexpected problem: " << p;
    return r.preferences;
}

// Makes one readable block of the problem list for a failure message, with a dashed line after
// each entry because a problem itself spans several lines.
std::string joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const auto& p : problems)
        all += p + "\n--\n";
    return all;
}

// Compared byte for byte, so key order, blank lines and indentation all count. Settings without a
// value have no line: [audio] stands empty and there is no window or sample rate. Floats keep a
// decimal point (scale = 1.0) while integers do not (radius = 4), and a colour under its own
// header is spread over one line per component.
constexpr std::string_view k_default_text_without_bindings = R"(recent = []

[audio]

[ui]
language = "Auto"
theme = "Dark"
scale = 1.0
detached = []
pane_windows = []
layout_version = 3
record_offset = 0
plugin_dirs = []
midi_disabled = []
plugin_sandbox = true
disable_plugins = false
auto_monitoring = false
return_on_stop = true
x11_windows = true
tabs = []
tab = 0
header_width = 210.0
mixer_compact = false
master_left = false
timeline_master = false
timeline_tool = "Smart"
transport_bottom = false
transport_large = false
assistants = false
assistants_port = 47700

[ui.custom]
background = [
    30,
    33,
    38,
]
accent = [
    82,
    160,
    255,
]
contrast = 0.5
radius = 4
meter = "Gradient"
cap = "Modern"

[ui.keymap]
preset = "Orvella"
bindings = []
version = 18

[ui.export]
format = "Wav24"
dither = true
normalize = "Off"
range = "Project"
tail = 2.0
mix = true
stems = false
without_master_fx = false

[ui.counter]
main = "Bars"
second = "Time"

[ui.waveforms]
scale = "Linear"
spectral = false
merged = false
fit = false
)";

TEST(PreferencesText, DefaultsAreWrittenExactly) {
    Preferences p;
    // Without this the expected text would have to list the whole default keymap; an empty list is
    // written as `bindings = []`.
    p.ui.keymap.bindings.clear();
    EXPECT_EQ(written(p), k_default_text_without_bindings);

    // The default keymap: two or more bindings, each a nested array at the same indent.
    const std::string full = written(Preferences{});
    // The search string starts at the preset line and ends inside the second binding, which pins
    // the first entry, the separator and the indent together.
    EXPECT_NE(full.find("[ui.keymap]\npreset = \"Orvella\"\nbindings = [\n    [\n"
                        "    { command = true, shift = false, alt = false, key = \"N\" },\n"
                        "    \"NewProject\",\n],\n    [\n"),
              std::string::npos)
        << full;
    // The same for the end of the list: the last binding, the closing bracket and the version line
    // must follow each other directly.
    EXPECT_NE(full.find("    { command = false, shift = false, alt = false, key = \"F11\" },\n"
                        "    \"ToggleFullscreen\",\n],\n]\nversion = 18\n"),
              std::string::npos);
    // Reading the text back covers the bindings between the two pinned ends, and shows that a key
    // left out for want of a value returns as its default.
    EXPECT_EQ(read_clean(full), Preferences{});
}

// Covers the layouts that depend on the data: how many bindings there are, and whether a variant
// is a bare name or carries a value and so needs a table of its own.
TEST(PreferencesText, BindingsAndNestedVariantTables) {
    struct Case {
        const char* name;
        std::vector<Binding> bindings;
        std::string expect;
    };
    // The initialisers stand for command, ctrl, shift, alt and key, in that order. This one is
    // written without a ctrl entry because ctrl is false, while the other false flags are still
    // written.
    const Shortcut ctrl_s{ true, false, false, false, "S" };
    // An empty list is `[]` and a single binding hugs its brackets as `[[ ... ]]`; the form for
    // two or more is checked with the default keymap above.
    const Case cases[] = {
        { "none", {}, "bindings = []\n" },
        { "Ctrl+S alone",
          { { ctrl_s, Action::Save } },
          "bindings = [[\n    { command = true, shift = false, alt = false, key = \"S\" },\n"
          "    \"Save\",\n]]\n" },
        { "ctrl written only when set",
          { { Shortcut{ false, true, true, true, "Comma" }, Action::Preferences } },
          "bindings = [[\n    { command = false, ctrl = true, shift = true, alt = true, key = "
          "\"Comma\" },\n    \"Preferences\",\n]]\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences p;
        p.ui.keymap.bindings = c.bindings;
        const std::string text = written(p);
        // The neighbouring preset and version lines are part of the search, so stray text before
        // or after the bindings would make it fail.
        EXPECT_NE(text.find("preset = \"Orvella\"\n" + c.expect + "version = 18\n"),
                  std::string::npos)
            << text;
        // Shows that a missing ctrl entry is read as false, which the writer relies on when it
        // leaves the entry out.
        EXPECT_EQ(read_clean(text).ui.keymap.bindings, c.bindings);
    }

    Preferences p;
    // A kind with a number becomes a table with one key, here `Loudness = -14.0`, whereas a kind
    // without one, such as `Off`, stays a string.
    p.ui.export_settings.normalize = { ExportNormalize::Kind::Loudness, -14.0f };
    // With main as a table and second without a value, [ui.counter] has no plain key left to hold.
    p.ui.counter = Counter{ TimeFormat{ TimeFormat::Kind::Timecode, 25 }, std::nullopt };
    p.ui.window = WindowState{ { 900.0f, 600.0f }, std::nullopt, false };
    // The same record type takes two shapes: ui.window gets its own section, but inside the pane
    // list a window is an inline table on one line. The position is optional and appears here
    // because it is set.
    p.ui.pane_windows = { { Pane::Mixer, WindowState{ { 400.0f, 300.5f }, { { 10.0f, -20.0f } }, true } } };
    const std::string text = written(p);
    // No position line may stand between size and maximized, as this window has none.
    EXPECT_NE(text.find("\n[ui.window]\nsize = [\n    900.0,\n    600.0,\n]\nmaximized = false\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("pane_windows = [[\n    \"Mixer\",\n    { size = [400.0, 300.5], position = "
                        "[10.0, -20.0], maximized = true },\n]]\n"),
              std::string::npos)
        << text;
    // In the default text normalize sits between dither and range, but as a table it moves behind
    // the last plain key of [ui.export]. TOML assigns every key after a header to that header's
    // table, so a table written in the old place would swallow range, tail and the rest.
    EXPECT_NE(text.find("without_master_fx = false\n\n[ui.export.normalize]\nLoudness = -14.0\n\n"
                        "[ui.counter.main]\nTimecode = 25\n\n[ui.waveforms]\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("[ui.counter]\n"), std::string::npos) << "a table of tables only has no header";
    EXPECT_EQ(read_clean(text), p);
}

// The values differ from the defaults wherever a setting is assigned, so a key lost in writing or
// reading comes back as its default and breaks the comparison.
TEST(PreferencesText, RichRecordReadsBackEqual) {
    Preferences p;
    p.audio = AudioPrefs{ "PipeWire", "alsa_input.usb", "out \"main\"", 48000u, 128u, 4u, 8u };
    // Backslashes, both kinds of quote and a line break in paths have to survive the choice of
    // quoting and escaping.
    p.recent = { "/music/song.kesto", "C:\\old\\set.kesto", "/tmp/it's \"here\"\n.kesto" };
    UiPrefs& ui = p.ui;
    ui.language = InterfaceLanguage::French;
    ui.theme = ThemeChoice::Custom;
    ui.custom = CustomTheme{ { 1, 2, 3 }, { 250, 128, 0 }, 0.1f, 12, MeterStyle::Glow, CapStyle::Classic };
    ui.scale = 1.25f;
    // Starts from a full preset and adds one binding, so the list is no longer that of the preset
    // and has to be stored in the file itself.
    ui.keymap = Keymap::preset_bindings(KeymapPreset::Reaper);
    ui.keymap.bindings.push_back({ Shortcut{ false, true, false, false, "F35" }, Action::NextPlaylist });
    // The layout is JSON kept as text inside a TOML string; its double quotes must come back
    // unchanged.
    ui.layout = R"({"root":{"tabs":[1,2]}})";
    ui.detached = { Pane::Mixer, Pane::PianoRoll };
    ui.window = WindowState{ { 1280.5f, 720.0f }, { { -5.0f, 3.0f } }, true };
    ui.pane_windows = { { Pane::Mixer, WindowState{ { 1.0f, 2.0f }, std::nullopt, false } },
                        { Pane::Rack, WindowState{ { 3.0f, 4.0f }, { { 5.0f, 6.0f } }, true } } };
    ui.layout_version = 4;
    // A negative number, so the field has to stay signed on both ways.
    ui.record_offset = -480;
    ui.plugin_dirs = { "/opt/plugins", "/home/me/.vst3" };
    ui.export_settings = ExportSettings{ ExportFormat::Opus, 44100u, false,
                                         { ExportNormalize::Kind::Peak, -0.3f }, ExportRange::Loop,
                                         0.0f, false, true, true };
    ui.midi_disabled = { "Midi Through Port-0", "tab\there" };
    ui.plugin_sandbox = false;
    ui.disable_plugins = true;
    ui.auto_monitoring = true;
    ui.return_on_stop = false;
    ui.x11_windows = false;
    ui.tabs = { "/a.kesto", "/b.kesto" };
    ui.tab = 1;
    // This setting and the next three have no line in the default text, so the exact comparison
    // there says nothing about how they are written.
    ui.check_updates = false;
    ui.seen_version = "0.1.0";
    ui.updates_checked = "2026-12-17";
    ui.send_crash_reports = true;
    ui.header_width = 187.5f;
    ui.mixer_compact = ui.master_left = ui.timeline_master = true;
    ui.timeline_tool = TimelineTool::Mute;
    // Mixes both forms in one record: main is a bare name under [ui.counter], second needs a table
    // for its rate.
    ui.counter = Counter{ TimeFormat{ TimeFormat::Kind::Samples },
                          TimeFormat{ TimeFormat::Kind::Timecode, 30 } };
    ui.transport_bottom = ui.transport_large = true;
    ui.waveforms = WaveView{ WaveScale::Rectified, true, true, true };
    ui.assistants = true;
    // The largest value a 16-bit port can hold; 65536 is refused in the test of bad values.
    ui.assistants_port = 65535;

    const std::string text = written(p);
    EXPECT_EQ(read_clean(text), p) << text;
    // Guards against a file that changes with every save although no setting did, for example
    // through reordered keys or floats that drift.
    EXPECT_EQ(written(read_clean(text)), text) << "a second save gives the same bytes";
    // The writer's text is TOML by the library's judgement too.
    EXPECT_NO_THROW((void)toml::parse(text));
}

TEST(PreferencesText, StringsOfEveryKindReadBack) {
    // Control characters, NUL and DEL may not stand raw in a TOML string and need escapes. The NUL
    // text is built with its length of 6, because construction from a plain literal would stop
    // after "nul".
    const std::string texts[] = { "plain",          "with \"quotes\"", "back\\slash",
                                  "it's",           "both ' and \"",  "line\nbreak",
                                  "tab\tand\x01\x1f", std::string("nul\0in", 6), "del\x7f",
                                  "Ünïcødé ✓" };
    for (const auto& t : texts) {
        SCOPED_TRACE(t);
        Preferences p;
        p.ui.layout = t;
        p.ui.seen_version = t;
        const std::string text = written(p);
        const Preferences back = read_clean(text);
        EXPECT_EQ(back.ui.layout, t);
        EXPECT_EQ(back.ui.seen_version, t);
    }
}

// A float is written with the fewest digits that read back as the same float. Whole numbers get
// `.0`, as TOML would otherwise take them for integers; a number with an exponent is a float
// already and gets none.
TEST(PreferencesText, FloatsAreShortestWithPointZero) {
    struct Case {
        float x;
        const char* text;
    };
    // 0.1f shows why the digits are chosen for float: widened to double first, the shortest text
    // would be 0.10000000149011612.
    const Case cases[] = {
        { 1.0f, "1.0" },     { 0.5f, "0.5" },   { 2.0f, "2.0" },   { 0.1f, "0.1" },
        { -14.0f, "-14.0" }, { 1e-7f, "1e-7" }, { 1e21f, "1e+21" }, { -0.0f, "-0.0" },
        { std::numeric_limits<float>::infinity(), "inf" },
        { -std::numeric_limits<float>::infinity(), "-inf" },
        { std::numeric_limits<float>::quiet_NaN(), "nan" },
        { -std::numeric_limits<float>::quiet_NaN(), "-nan" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The sign of -0.0 and of a NaN is checked here alone, since -0.0 == 0.0 and the check
        // after reading asks just whether the value is NaN.
        EXPECT_EQ(format_toml_f32(c.x), c.text);
        Preferences p;
        p.ui.scale = c.x;
        const float back = read_clean(written(p)).ui.scale;
        // NaN is unequal to itself, so comparing it with EXPECT_EQ would fail even after a perfect
        // round trip.
        if (std::isnan(c.x))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(back, c.x);
    }
}

TEST(PreferencesText, WriterRefusesTextThatIsNotUtf8) {
    // The byte E9 opens a three-byte sequence in UTF-8, but the text ends there, which makes it
    // invalid.
    const std::string bad = "caf\xe9";
    struct Case {
        const char* name;
        std::function<void(Preferences&)> set;
        const char* message;
    };
    // Paths and plain strings fail with different messages. One bad entry fails the whole write,
    // even beside a good one as in the first case. The last case is about range instead: 2^63 is
    // 9223372036854775808, one more than the signed 64-bit integers of TOML can hold.
    const Case cases[] = {
        { "tab", [&](Preferences& p) { p.ui.tabs = { "/ok.kesto", fs::path(bad) }; },
          "path contains invalid UTF-8 characters" },
        { "plug-in folder", [&](Preferences& p) { p.ui.plugin_dirs = { fs::path(bad) }; },
          "path contains invalid UTF-8 characters" },
        { "recent project", [&](Preferences& p) { p.recent = { fs::path(bad) }; },
          "path contains invalid UTF-8 characters" },
        { "layout text", [&](Preferences& p) { p.ui.layout = bad; },
          "an error occurred when writing a value" },
        { "device name", [&](Preferences& p) { p.audio.output_device = bad; },
          "an error occurred when writing a value" },
        { "tab beyond TOML integers", [](Preferences& p) { p.ui.tab = std::uint64_t{ 1 } << 63; },
          "an error occurred when writing a value" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences p;
        c.set(p);
        // Called directly, because written() would count the expected refusal as a test failure.
        auto text = write_preferences(p);
        // Stops here on success, as there would be no error to take the message from.
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().message, c.message);
    }
}

// ---- reading -------------------------------------------------------------------

TEST(PreferencesRead, LenientKeysAndOlderForms) {
    // Every text below departs from what the writer produces, yet must be read without a reported
    // problem; the check then tells which parts were used, mapped or dropped.
    struct Case {
        const char* name;
        const char* text;
        std::function<void(const Preferences&)> check;
    };
    const Case cases[] = {
        { "empty text", "", [](const Preferences& p) { EXPECT_EQ(p, Preferences{}); } },
        { "unknown keys at every depth",
          "colour = 3\n[audio]\nbackend = \"pulse\"\nfoo = [1, \"x\"]\n[ui]\nwhat = {}\n"
          "[ui.waveforms]\nscale = \"Log\"\nspectral = true\nmerged = false\ncolour = \"red\"\n",
          [](const Preferences& p) {
              EXPECT_EQ(p.audio.backend, "pulse");
              // The fourth member, fit, is missing from the text and stays false; the unknown
              // colour key beside it is skipped.
              EXPECT_EQ(p.ui.waveforms, (WaveView{ WaveScale::Log, true, false, false }));
          } },
        { "only audio", "[audio]\nsample_rate = 48000\nbuffer_size = 4294967295\n",
          [](const Preferences& p) {
              EXPECT_EQ(p.audio.sample_rate, 48000u);
              // 4294967295 is the largest 32-bit value; one more is reported as a problem in the
              // test of bad values.
              EXPECT_EQ(p.audio.buffer_size, 4294967295u);
              EXPECT_EQ(p.ui, UiPrefs::defaults());
          } },
        { "older theme name", "[ui]\ntheme = \"Midnight\"\n",
          [](const Preferences& p) { EXPECT_EQ(p.ui.theme, ThemeChoice::Dark); } },
        { "theme as one-key table", "[ui]\ntheme = { Paper = {} }\n",
          [](const Preferences& p) { EXPECT_EQ(p.ui.theme, ThemeChoice::Light); } },
        { "ui without layout_version", "[ui]\nscale = 2\n",
          [](const Preferences& p) {
              // A [ui] table without this key means version 0, not the 3 of the defaults. If the
              // whole table is missing, as in the case "only audio", the defaults apply, including
              // their 3.
              EXPECT_EQ(p.ui.layout_version, 0u);
              // The text has the integer 2; whole numbers are accepted where a float is expected.
              EXPECT_EQ(p.ui.scale, 2.0f);
              EXPECT_EQ(p.ui.keymap, Keymap::preset_bindings(KeymapPreset::Orvella));
          } },
        { "bindings dropped alone",
          "[ui.keymap]\npreset = \"Logic\"\nbindings = [\n"
          "  [{ command = true, key = \"S\" }, \"Save\"],\n"
          "  [{ command = true, key = \"S\" }, \"save\"],\n"
          "  [{ ctrl = 1, key = \"Q\" }, \"Quit\"],\n"
          "  { shortcut = { key = \"Z\" }, action = \"Undo\" },\n"
          "  [[false, false, true, false, \"Tab\"], \"PreviousTransient\"],\n"
          "  [[false, false, true, \"Tab\"], \"PreviousTransient\"],\n"
          "  [{ key = \"F5\", hyper = true }, \"Stop\", 3],\n"
          "  [{ key = \"F6\", hyper = true }, \"Stop\"],\n"
          "]\n",
          [](const Preferences& p) {
              EXPECT_EQ(p.ui.keymap.preset, KeymapPreset::Logic);
              // As with layout_version, a keymap table without a version counts as 0 and not as
              // the current 18.
              EXPECT_EQ(p.ui.keymap.version, 0u);
              // Three of eight entries survive. Dropped are the lower-case action, the ctrl that
              // is a number, the table in place of a pair, the shortcut array with four elements
              // and the pair with a third element. A shortcut given as an array of five is fine,
              // and the unknown key `hyper` is ignored.
              const std::vector<Binding> expect = {
                  { Shortcut{ true, false, false, false, "S" }, Action::Save },
                  { Shortcut{ false, false, true, false, "Tab" }, Action::PreviousTransient },
                  { Shortcut{ false, false, false, false, "F6" }, Action::Stop },
              };
              EXPECT_EQ(p.ui.keymap.bindings, expect);
          } },
        { "keymap as an array", "[ui]\nkeymap = [\"Logic\", []]\n",
          [](const Preferences& p) { EXPECT_EQ(p.ui.keymap, (Keymap{ KeymapPreset::Logic, {}, 0 })); } },
        { "pane lists drop what they cannot read",
          "[ui]\ndetached = [\"Mixer\", \"Sidebar\", 3]\npane_windows = [\n"
          "  [\"Mixer\", { size = [900, 600], maximized = false }],\n  [\"Mixer\"],\n"
          "  [\"Rack\", { size = [1, 2], maximized = \"true\" }],\n"
          "  [\"Strip\", [[3, 4, \"x\"], [5, 6], true]],\n]\n",
          [](const Preferences& p) {
              // "Sidebar" names no pane and 3 is no text; both go without costing the good entry.
              EXPECT_EQ(p.ui.detached, std::vector<Pane>{ Pane::Mixer });
              // The second entry has no window and the Rack entry has text for a boolean, so both
              // are dropped. Strip is read from arrays in field order, and the extra "x" after its
              // two sizes is ignored.
              const std::vector<std::pair<Pane, WindowState>> expect = {
                  { Pane::Mixer, WindowState{ { 900.0f, 600.0f }, std::nullopt, false } },
                  { Pane::Strip, WindowState{ { 3.0f, 4.0f }, { { 5.0f, 6.0f } }, true } },
              };
              EXPECT_EQ(p.ui.pane_windows, expect);
          } },
        { "records as arrays",
          "[ui]\ncustom = [[10, 10, 10]]\nexport = [\"Flac16\"]\ncounter = [\"Bars\", \"Time\"]\n"
          "waveforms = [\"Log\", true, false]\n",
          [](const Preferences& p) {
              // An array fills the fields of a record in order, so the single inner array is the
              // background and the other fields keep their defaults.
              CustomTheme custom;
              custom.background = { 10, 10, 10 };
              EXPECT_EQ(p.ui.custom, custom);
              ExportSettings ex;
              ex.format = ExportFormat::Flac16;
              EXPECT_EQ(p.ui.export_settings, ex);
              EXPECT_EQ(p.ui.counter, Counter{});
              EXPECT_EQ(p.ui.waveforms, (WaveView{ WaveScale::Log, true, false, false }));
          } },
        { "variants carrying values",
          "[ui.export]\nnormalize = { Loudness = -14 }\ntail = 3\n"
          "[ui.counter]\nmain = { Timecode = 25 }\n",
          [](const Preferences& p) {
              EXPECT_EQ(p.ui.export_settings.normalize,
                        (ExportNormalize{ ExportNormalize::Kind::Loudness, -14.0f }));
              EXPECT_EQ(p.ui.export_settings.tail, 3.0f);
              // A missing second means no second display, not the `Time` of a default counter.
              EXPECT_EQ(p.ui.counter,
                        (Counter{ TimeFormat{ TimeFormat::Kind::Timecode, 25 }, std::nullopt }));
          } },
        { "colour with extra elements", "[ui.custom]\naccent = [255, 128, 0, \"x\"]\n",
          [](const Preferences& p) { EXPECT_EQ(p.ui.custom.accent, (Rgb{ 255, 128, 0 })); } },
        { "twelve recent projects, duplicates kept",
          "recent = [\"/1\", \"/2\", \"/3\", \"/4\", \"/5\", \"/6\", \"/7\", \"/8\", \"/9\", \"/10\", "
          "\"/11\", \"/1\"]\n",
          [](const Preferences& p) { EXPECT_EQ(p.recent.size(), 12u); } },
    };
    // read_clean makes silence part of each case: a reported problem fails it even when the check
    // passes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(read_clean(c.text));
    }
}

// Saving after a lenient read normalises the file: unknown keys and unreadable panes vanish, and
// an older theme name is replaced by the current one, here Vintage by Studio.
TEST(PreferencesRead, WrittenBackWithoutWhatWasSkipped) {
    const Preferences p = read_clean("stray = 1\n[ui]\ntheme = \"Vintage\"\nscale = 2\n"
                                     "detached = [\"Mixer\", \"Sidebar\", 3]\n"
                                     "[ui.export]\nbitrate = 320\n");
    const std::string text = written(p);
    EXPECT_EQ(text.find("stray"), std::string::npos);
    EXPECT_EQ(text.find("bitrate"), std::string::npos);
    EXPECT_NE(text.find("theme = \"Studio\"\nscale = 2.0\n"), std::string::npos) << text;
    // The leading line break makes sure the key starts its line; a list with one short entry stays
    // on that line.
    EXPECT_NE(text.find("\ndetached = [\"Mixer\"]\n"), std::string::npos) << text;
}

// One bad value costs its own key and nothing else: the other settings of the
// same file, in the same table and beside it, stay in use.
TEST(PreferencesRead, BadValueCostsOnlyItsKey) {
    // Besides real table names, table can be `ui_is_a_number`, a marker for the loop below that
    // swaps the whole text for one where ui is the number 5.
    struct Case {
        const char* name;
        const char* bad_line; // goes into the table named by `table`
        const char* table;
        const char* message;
        std::function<void(const Preferences&)> check;
    };
    // Where a row breaks a single key, its check expects that key's default. Rows for a window or
    // a keymap that lacks a required field expect the whole record to fall back.
    const Case cases[] = {
        { "language in lower case", "language = \"french\"", "ui",
          "unknown variant `french`, expected one of `Auto`, `English`, `French`",
          [](const Preferences& p) { EXPECT_EQ(p.ui.language, InterfaceLanguage::Auto); } },
        { "theme in lower case", "theme = \"midnight\"", "ui",
          "unknown variant `midnight`, expected one of `Console`, `Dark`, `Midnight`, `Neon`, "
          "`Studio`, `Vintage`, `Light`, `Paper`, `Custom`",
          [](const Preferences& p) { EXPECT_EQ(p.ui.theme, ThemeChoice::Dark); } },
        { "negative tab", "tab = -1", "ui", "invalid value: integer `-1`, expected u64",
          [](const Preferences& p) { EXPECT_EQ(p.ui.tab, 0u); } },
        { "port out of range", "assistants_port = 65536", "ui",
          "invalid value: integer `65536`, expected u16",
          [](const Preferences& p) { EXPECT_EQ(p.ui.assistants_port, 47700); } },
        { "float sample rate", "sample_rate = 48000.0", "audio",
          "invalid type: floating point `48000.0`, expected u32",
          [](const Preferences& p) { EXPECT_EQ(p.audio.sample_rate, std::nullopt); } },
        { "text sample rate", "sample_rate = \"48000\"", "audio",
          "invalid type: string \"48000\", expected u32",
          [](const Preferences& p) { EXPECT_EQ(p.audio.sample_rate, std::nullopt); } },
        { "buffer size too large", "buffer_size = 4294967296", "audio",
          "invalid value: integer `4294967296`, expected u32",
          [](const Preferences& p) { EXPECT_EQ(p.audio.buffer_size, std::nullopt); } },
        { "colour component", "accent = [256, 0, 0]", "ui.custom",
          "invalid value: integer `256`, expected u8",
          [](const Preferences& p) { EXPECT_EQ(p.ui.custom.accent, CustomTheme{}.accent); } },
        { "short colour", "accent = [255, 128]", "ui.custom",
          "invalid length 2, expected an array of length 3",
          [](const Preferences& p) { EXPECT_EQ(p.ui.custom.accent, CustomTheme{}.accent); } },
        { "float radius", "radius = 4.0", "ui.custom", "invalid type: floating point `4.0`, expected u8",
          [](const Preferences& p) { EXPECT_EQ(p.ui.custom.radius, 4); } },
        { "meter by its shown name", "meter = \"Lights\"", "ui.custom",
          "unknown variant `Lights`, expected one of `Gradient`, `Segments`, `Glow`",
          [](const Preferences& p) { EXPECT_EQ(p.ui.custom.meter, MeterStyle::Gradient); } },
        { "timecode without a rate", "main = \"Timecode\"", "ui.counter",
          "invalid type: unit variant, expected newtype variant",
          [](const Preferences& p) { EXPECT_EQ(p.ui.counter.main, TimeFormat{}); } },
        { "peak without a level", "normalize = \"Peak\"", "ui.export",
          "invalid type: unit variant, expected newtype variant",
          [](const Preferences& p) { EXPECT_EQ(p.ui.export_settings.normalize, ExportNormalize{}); } },
        { "format in lower case", "format = \"wav24\"", "ui.export",
          "unknown variant `wav24`, expected one of `Wav16`, `Wav24`, `Wav32Float`, `Flac16`, "
          "`Flac24`, `Mp3`, `Opus`",
          [](const Preferences& p) { EXPECT_EQ(p.ui.export_settings.format, ExportFormat::Wav24); } },
        { "window without maximized", "size = [900, 600]", "ui.window", "missing field `maximized`",
          [](const Preferences& p) { EXPECT_EQ(p.ui.window, std::nullopt); } },
        { "window with one size", "size = [900]\nmaximized = true", "ui.window",
          "invalid length 1, expected an array of length 2",
          [](const Preferences& p) { EXPECT_EQ(p.ui.window, std::nullopt); } },
        { "preset in lower case", "preset = \"orvella\"\nbindings = []", "ui.keymap",
          "unknown variant `orvella`, expected one of `Orvella`, `ProTools`, `Logic`, `Reaper`",
          [](const Preferences& p) {
              // The unreadable preset falls back alone, and the empty list from the file is not
              // replaced by the default bindings.
              EXPECT_EQ(p.ui.keymap.preset, KeymapPreset::Orvella);
              EXPECT_TRUE(p.ui.keymap.bindings.empty()) << "the bindings of the file stay";
          } },
        { "keymap without bindings", "preset = \"Logic\"", "ui.keymap", "missing field `bindings`",
          [](const Preferences& p) {
              // bindings is required, so the record is given up as a whole and the valid preset
              // "Logic" is lost with it.
              EXPECT_EQ(p.ui.keymap, Keymap::preset_bindings(KeymapPreset::Orvella));
          } },
        { "pane windows not a list", "pane_windows = \"Mixer\"", "ui",
          "invalid type: string \"Mixer\", expected a sequence",
          [](const Preferences& p) { EXPECT_TRUE(p.ui.pane_windows.empty()); } },
        { "a tab that is not text", "tabs = [\"/a.kesto\", 7]", "ui",
          "invalid type: integer `7`, expected path string",
          [](const Preferences& p) { EXPECT_TRUE(p.ui.tabs.empty()); } },
        { "boolean as text", "plugin_sandbox = \"no\"", "ui",
          "invalid type: string \"no\", expected a boolean",
          [](const Preferences& p) { EXPECT_TRUE(p.ui.plugin_sandbox); } },
        { "ui not a table", "", "ui_is_a_number", "invalid type: integer `5`, expected struct UiPrefs",
          [](const Preferences& p) { EXPECT_EQ(p.ui, UiPrefs::defaults()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Good values before and after the bad one, in the same table and beside it.
        std::string text = "recent = [\"/keep.kesto\"]\n[audio]\nbackend = \"JACK\"\n";
        // The line has to go in before the [ui] header, since a TOML key belongs to the last
        // header above it. `inputs` follows it to show that reading goes on after the bad value.
        if (std::string_view(c.table) == "audio")
            text += std::string(c.bad_line) + "\n";
        text += "inputs = 6\n";
        if (std::string_view(c.table) == "ui_is_a_number") {
            // `ui = 5` must stand above [audio], or it would become a key of the audio table.
            text = "recent = [\"/keep.kesto\"]\nui = 5\n[audio]\nbackend = \"JACK\"\ninputs = 6\n";
        } else {
            text += "[ui]\nscale = 1.5\n";
            if (std::string_view(c.table) == "ui")
                text += std::string(c.bad_line) + "\n";
            // tabs_kept is an unknown key and must not add a problem of its own; plugin_dirs is
            // the good value after the bad line.
            text += "tabs_kept = 1\nplugin_dirs = [\"/p\"]\n";
            // Subtables can be opened after the plain keys of [ui] are finished, not before, or
            // those keys would land in the subtable.
            if (std::string_view(c.table).starts_with("ui.")) {
                text += "[" + std::string(c.table) + "]\n" + c.bad_line + "\n";
            }
            // No row uses ui.waveforms as its table, because a second header of that name would
            // make the text invalid TOML.
            text += "[ui.waveforms]\nscale = \"Log\"\nspectral = true\nmerged = true\n";
        }
        const PreferencesRead r = read_preferences(text);
        EXPECT_FALSE(r.unparsable);
        // Exactly one problem, so a bad value neither passes unnoticed nor sets off follow-up
        // reports. The test stops here otherwise, as the first entry is read next.
        ASSERT_EQ(r.problems.size(), 1u) << joined(r.problems);
        EXPECT_NE(r.problems[0].find(c.message), std::string::npos) << r.problems[0];
        EXPECT_NE(r.problems[0].find("TOML parse error at line "), std::string::npos) << r.problems[0];
        const Preferences& p = r.preferences;
        EXPECT_EQ(p.recent, std::vector<fs::path>{ "/keep.kesto" });
        EXPECT_EQ(p.audio.backend, "JACK");
        EXPECT_EQ(p.audio.inputs, 6u);
        // The text with `ui = 5` has none of these settings; its own check expects the defaults.
        if (std::string_view(c.table) != "ui_is_a_number") {
            EXPECT_EQ(p.ui.scale, 1.5f);
            EXPECT_EQ(p.ui.plugin_dirs, std::vector<fs::path>{ "/p" });
            EXPECT_EQ(p.ui.waveforms, (WaveView{ WaveScale::Log, true, true, false }));
        }
        c.check(p);
    }
}

TEST(PreferencesRead, ProblemNamesItsPlaceAndKeys) {
    const PreferencesRead r =
        read_preferences("[audio]\nbackend = \"JACK\"\nsample_rate = 48000.0\n");
    ASSERT_EQ(r.problems.size(), 1u);
    // `sample_rate = ` takes 14 characters, so the value starts in column 15 and the caret stands
    // below its first digit.
    EXPECT_EQ(r.problems[0], "TOML parse error at line 3, column 15\n"
                             "  |\n"
                             "3 | sample_rate = 48000.0\n"
                             "  |               ^\n"
                             "invalid type: floating point `48000.0`, expected u32 in "
                             "`audio.sample_rate`\n");

    // A required key inside a record is reported with the whole key path.
    const PreferencesRead w = read_preferences("[ui.counter]\nsecond = \"Time\"\n");
    ASSERT_EQ(w.problems.size(), 1u);
    // Here the missing key has no place in the text, so the message names the key and the table
    // that should hold it.
    EXPECT_NE(w.problems[0].find("missing field `main` in `ui.counter`"), std::string::npos)
        << w.problems[0];
}

// An open header, an open array, a repeated key and two values after one key. Unlike a single bad
// value, these leave nothing usable: the good first backend of the third text is dropped too.
TEST(PreferencesRead, TextThatIsNotTomlGivesDefaults) {
    const char* texts[] = { "[ui\nscale = 1", "recent = [\n", "[audio]\nbackend = \"a\"\nbackend = \"b\"\n",
                            "scale = 1.0 2.0" };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const PreferencesRead r = read_preferences(t);
        EXPECT_TRUE(r.unparsable);
        EXPECT_EQ(r.preferences, Preferences{});
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_TRUE(r.problems[0].starts_with("TOML parse error at line ")) << r.problems[0];
    }
}

TEST(RecentProjects, NewestFirstWithoutDuplicatesAndAtMostTen) {
    std::vector<fs::path> recent;
    // The list runs from newest to oldest, so /p1 is the most recent entry and /p12 the oldest.
    for (int i = 1; i <= 12; ++i)
        recent.push_back("/p" + std::to_string(i) + ".kesto");
    add_recent_project(recent, "/new.kesto");
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/new.kesto");
    // The new path in front makes 13 entries; cutting to ten drops /p10, /p11 and /p12. Reading a
    // file does not cut the list, as the case with twelve projects shows, so it is adding that
    // enforces the limit.
    EXPECT_EQ(recent.back(), "/p9.kesto");

    struct Case {
        const char* name;
        std::vector<fs::path> before;
        fs::path added;
        std::vector<fs::path> after;
    };
    // Paths count as the same file by their parts, not their text. The == of std::filesystem::path
    // already ignores a doubled separator, but a trailing one gives it an extra empty part, so
    // that case needs more than ==.
    const Case cases[] = {
        { "doubled separator", { "/x.kesto", "/a/b.kesto", "/y.kesto" }, "/a//b.kesto",
          { "/a//b.kesto", "/x.kesto", "/y.kesto" } },
        { "trailing separator", { "/x.kesto", "/a/b.kesto/" }, "/a/b.kesto", { "/a/b.kesto", "/x.kesto" } },
        { "every duplicate goes", { "/a.kesto", "/b.kesto", "/a.kesto" }, "/a.kesto",
          { "/a.kesto", "/b.kesto" } },
        { "a different file stays", { "/a/b.kesto" }, "/a/bb.kesto", { "/a/bb.kesto", "/a/b.kesto" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes the list in place, and the case is const, so it works on a copy.
        auto list = c.before;
        add_recent_project(list, c.added);
        EXPECT_EQ(list, c.after);
    }
}

} // namespace
} // namespace orvella::ui
