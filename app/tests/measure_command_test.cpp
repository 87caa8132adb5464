/*
 * Tests the measuring of references both in process and through the orvella program. The first two
 * tests call the summary and measuring functions directly and check rounding, padding, the choice
 * of kind and the input offset. The others share a fixture whose temporary folder holds the
 * references files, the cache and the output. They run the program there and compare its exit
 * status, its two output streams and the JSON it leaves behind. The plug-in test must also store a
 * scan result in that cache before its run, since the program looks the plug-in up there.
 */
#include "measure/measure.hpp"

#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/scan_database.hpp"

#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// A path that can't be opened gives an empty string, not an error; a caller that parses the result
// as JSON then fails there.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a program
// started next reads it. Missing parent folders are not created.
void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(MeasureSummary, MissingTonesShowADashAndNamesPadByCharacters) {
    dsp::Fingerprint f;
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the b and e of "ber" would join \x9C.
    f.name = "\xC3\x9C" "ber";  // Über: four characters, five bytes
    f.latency = 12;
    f.noise.rms_db = -96.25f;   // one decimal, halves to even
    dsp::Fingerprint::Tone tone;
    tone.freq = 1000.0f;
    tone.level = -6.4f;         // within 0.5 of -6
    tone.thd_db = -80.75f;   // a tie again: -80.8
    f.tones.push_back(tone);
    // push_back copied the first tone, so this one keeps the THD of -80.75. The dash expected for
    // 100 Hz therefore comes from the level alone: -6.5 is exactly 0.5 away from -6 and doesn't
    // count.
    tone.freq = 100.0f;
    tone.level = -6.5f;         // not strictly within 0.5
    f.tones.push_back(tone);
    // Padding fills the name to 36 characters: 4 for the name and 32 spaces. Counting bytes would
    // give one space fewer.
    EXPECT_EQ(measure_summary_line(f, "out/uber.json"),
              "\xC3\x9C" "ber" + std::string(32, ' ') +
                  " THD 100 Hz - / 1 kHz -80.8 dB at -6 dBFS, noise -96.2 dBFS, latency 12 \u2192 out/uber.json\n");
}

TEST(MeasureReference, KindRuleAndTheInputOffset) {
    // The rows cover no kind at all, two pairs and all three. The plug-in name "zzz" is never
    // reported as unknown, so the count of kinds is checked before names are looked up.
    for (const auto& [console, effect, plugin] :
         { std::tuple<bool, bool, bool>{ false, false, false }, { true, true, false }, { true, false, true },
           { true, true, true } }) {
        Reference r;
        r.name = "r";
        if (console)
            r.console = "Clean";
        if (effect)
            r.effect = "eq";
        if (plugin)
            r.plugin = "zzz";
        const auto measured = measure_reference(r, stdout);
        ASSERT_FALSE(measured.ok());
        EXPECT_EQ(measured.error().full_text(), "give one of console, effect or plugin");
    }

    // A linear processor keeps its gains when the offset moves the signal
    // down, since the offset is taken back behind it; a driven console
    // distorts less.
    const auto measure = [](std::optional<std::string> console, std::optional<std::string> effect, float input_db) {
        Reference r;
        r.name = "r";
        r.console = std::move(console);
        r.effect = std::move(effect);
        r.amount = 100.0f;
        r.input_db = input_db;
        auto measured = measure_reference(r, stdout);
        EXPECT_TRUE(measured.ok());
        return std::move(measured).value();
    };
    const auto loud = measure(std::nullopt, "eq", 0.0f);
    const auto quiet = measure(std::nullopt, "eq", -20.0f);
    ASSERT_EQ(loud.tones.size(), quiet.tones.size());
    for (std::size_t i = 0; i < loud.tones.size(); ++i) {
        // The level is the nominal one of the test tone, so it must be equal exactly; the offset
        // of -20 dB does not show in it. Only the gain is a measured figure and gets a tolerance.
        EXPECT_EQ(loud.tones[i].level, quiet.tones[i].level);
        EXPECT_NEAR(loud.tones[i].gain_db, quiet.tones[i].gain_db, 0.01) << i;
    }
    // Tones are stored level by level, nine frequencies to a level. Row 6 is 0 dBFS and column 5
    // is 1 kHz, which gives index 59.
    const std::size_t at_1k_0dbfs = 9 * 6 + 5;
    const auto hot = measure("British Warm", std::nullopt, 0.0f);
    const auto cool = measure("British Warm", std::nullopt, -20.0f);
    EXPECT_LT(cool.tones[at_1k_0dbfs].thd_db, hot.tones[at_1k_0dbfs].thd_db - 10.0f);
}

// Fixture for tests that run the program. GoogleTest builds a new one for each test, so no test
// sees the files or the cache of another.
class MeasureCommand : public ::testing::Test {
protected:
    // Home, cache and temporary files all point into the test's folder, which keeps the user's own
    // settings and plug-in cache out of the run. The cache path must agree with the one the
    // plug-in test saves its database under.
    std::vector<std::string> env() const {
        std::vector<std::string> e{ "TMPDIR=" + folder.path().string(), "HOME=" + (folder / "home").string(),
                                    "XDG_CACHE_HOME=" + (folder / "cache").string(), "NO_COLOR=1" };
        testing::pass_sanitizer_options(e);
        return e;
    }

    orvella::testing::TempDir folder;
};

TEST_F(MeasureCommand, ConsoleFormNamesTheFingerprintAfterItsSettings) {
    struct Case {
        std::vector<std::string> args;
        std::string name;
    };
    // The name keeps the console as it was typed, though the lookup ignores case. The amount is
    // rounded with halves to even, so 62.5 gives 62%, and it is 50% when not given. The bus option
    // is added to the name, the noise option is not.
    const Case cases[] = {
        { { "--console", "nashville", "--amount", "70", "--bus" }, "nashville 70% bus" },
        { { "--console", "BRITISH warm", "--amount", "62.5" }, "BRITISH warm 62%" },
        { { "--console", "Clean", "--noise" }, "Clean 50%" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = folder / "fingerprint.json";
        std::vector<std::string> args{ "measure" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), { "--out", out.string() });
        const auto run = testing::run_orvella(args, env());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.name + " \u2192 " + out.string() + "\n");
        const auto written = nlohmann::json::parse(read_file(out));
        EXPECT_EQ(written.at("name"), c.name);
        // Seven levels of nine frequencies.
        EXPECT_EQ(written.at("tones").size(), 63u);
        // Every case writes to the same path; without this a run that wrote nothing could be
        // checked against the file of the case before.
        fs::remove(out);
    }
}

// `--out` a link of the user's to the program's standard output, which the
// shell leads into m.json or a pipe: the closing line came after the JSON on
// the same output, and the file no longer parsed. The fingerprint is all
// that goes there; the line goes with the errors.
TEST_F(MeasureCommand, ConsoleFormToTheStandardOutputByALinkWritesOnlyTheFingerprintThere) {
    const fs::path standard = folder / "stdout";
    // /proc/self is resolved by the process that opens it, so in the program the link leads to its
    // own standard output, not to that of the test.
    fs::create_symlink("/proc/self/fd/1", standard);
    const std::vector<std::string> args{ "measure", "--console", "Clean", "--out", standard.string() };

    const fs::path file = folder / "m.json";
    const int into = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(into, 0);
    const auto into_file = testing::run_orvella_into(args, env(), into);
    ::close(into);

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::string streamed;
    // The callback closes this process's write end before it reads. read returns 0 only once no
    // write end is open, so with this one left open the loop would never finish.
    const auto into_pipe = testing::run_orvella_into(args, env(), ends[1], [&] {
        ::close(ends[1]);
        char piece[1 << 14];
        for (ssize_t n; (n = ::read(ends[0], piece, sizeof piece)) > 0;)
            streamed.append(piece, static_cast<std::size_t>(n));
    });
    ::close(ends[0]);

    const struct {
        const char* how;
        const testing::RunResult& run;
        std::string written;
    } ways[] = { { "into a file", into_file, read_file(file) }, { "into a pipe", into_pipe, streamed } };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        EXPECT_EQ(way.run.status, 0) << way.run.err;
        EXPECT_NE(way.run.err.find("Clean 50% \u2192 " + standard.string() + "\n"), std::string::npos) << way.run.err;
        // With exceptions off, bad JSON gives a discarded value, so the failure can show how the
        // output ends. The tail is capped at the size: 20 bytes of output give a start of 0, where
        // subtracting 60 would wrap around.
        const auto parsed = nlohmann::json::parse(way.written, nullptr, false);
        const std::size_t tail = std::min<std::size_t>(way.written.size(), 60);
        EXPECT_FALSE(parsed.is_discarded()) << "ends " << way.written.substr(way.written.size() - tail);
        // value() throws on anything but an object, hence the check first.
        EXPECT_EQ(parsed.is_object() ? parsed.value("name", "") : "", "Clean 50%");
    }
    // The link must still be there: the program has to write through it, not put a new file in its
    // place.
    EXPECT_EQ(fs::read_symlink(standard), "/proc/self/fd/1");
}

TEST_F(MeasureCommand, ConsoleFormRefusesNamesThatAreNotWholeModelNames) {
    // Case is ignored in console names, but spacing is not, and a beginning such as "Nash" is not
    // enough.
    for (const std::string name : { "", "British  Warm", " Clean", "Nash" }) {
        SCOPED_TRACE(name);
        const auto run = testing::run_orvella(
            { "measure", "--console", name, "--out", (folder / "f.json").string() }, env());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error: no console '" + name +
                               "' (one of Clean, British Warm, British Bright, American Punch, Nashville)\n");
        EXPECT_FALSE(fs::exists(folder / "f.json"));
    }
}

TEST_F(MeasureCommand, FileFormWritesGoodEntriesAndCountsTheOthers) {
    const fs::path refs = folder / "refs.toml";
    // The first and third entries are good, with the bad ones placed between and after them, so a
    // bad entry must not stop those that follow. RATIO shows that parameter names ignore case.
    write_file(refs, R"(
[[reference]]
name = "Nashville bus"
console = "nashville"
amount = 70
bus = true

[[reference]]
name = "both"
console = "Clean"
effect = "compressor"

[[reference]]
name = "Squeeze"
effect = "compressor"
params = { threshold = -30, RATIO = 8 }

[[reference]]
name = "nothing"
effect = "x"

[[reference]]
name = "typo"
effect = "compressor"
params = { x = 1 }
)");
    // Neither folder exists yet; the command has to make both levels.
    const fs::path out = folder / "deep" / "prints";
    const auto run = testing::run_orvella({ "measure", refs.string(), "--out", out.string() }, env());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "both: give one of console, effect or plugin\n"
                       "nothing: no effect 'x'\n"
                       "typo: compressor has no parameter 'x'\n"
                       "error: 3 reference(s) not measured\n");

    // File names come from the entry's name in lower case, with the space turned into a hyphen.
    const fs::path console_file = out / "nashville-bus.json";
    const fs::path effect_file = out / "squeeze.json";
    // Groups: 1 is the padded name, 2 and 3 the THD at 100 Hz and 1 kHz, 4 the noise, 5 the
    // latency, 6 the path. The width of 36 counts bytes here, which is right for these ASCII
    // names.
    const std::regex line("(.{36}) THD 100 Hz (-?[0-9]+\\.[0-9]) / 1 kHz (-?[0-9]+\\.[0-9]) dB at -6 dBFS, "
                          "noise (-?[0-9]+\\.[0-9]) dBFS, latency ([0-9]+) \u2192 (.*)\n");
    std::istringstream lines(run.out);
    std::vector<std::string> names, paths;
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        // getline drops the line end that the pattern asks for. The string needs a name because
        // the match keeps iterators into it, which the groups below still read.
        const std::string with_end = text + "\n";
        ASSERT_TRUE(std::regex_match(with_end, m, line)) << text;
        names.push_back(m[1]);
        paths.push_back(m[6]);
        // The summary shows what the file holds.
        const auto written = nlohmann::json::parse(read_file(m[6].str()));
        char thd[32];
        // Row 5 is -6 dBFS and column 5 is 1 kHz, index 50. The same one-decimal format as in the
        // summary makes the two texts comparable.
        std::snprintf(thd, sizeof thd, "%.1f", written.at("tones").at(9 * 5 + 5).at("thd_db").get<double>());
        EXPECT_EQ(m[3].str(), thd);
        EXPECT_EQ(m[5].str(), std::to_string(written.at("latency").get<std::uint64_t>()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{ "Nashville bus" + std::string(23, ' '), "Squeeze" + std::string(29, ' ') }));
    EXPECT_EQ(paths, (std::vector<std::string>{ console_file.string(), effect_file.string() }));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(out))
        files.push_back(entry.path());
    // A directory iterator gives its entries in no set order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<fs::path>{ console_file, effect_file }));
}

TEST_F(MeasureCommand, FileFormWithNoEntriesWritesNothing) {
    // An unknown key at the top level is accepted, unlike an unknown field inside a reference. The
    // output folder is made even with nothing to put in it.
    write_file(folder / "refs.toml", "reference = []\nmore = 1\n");
    const auto run = testing::run_orvella(
        { "measure", (folder / "refs.toml").string(), "--out", (folder / "prints").string() }, env());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_empty(folder / "prints"));
}

TEST_F(MeasureCommand, AWriteErrorEndsTheRunAtOnceWithoutTheCount) {
    // An entry that can't be measured is reported and passed over, but a failed write ends the
    // run: B is never written, and no count of the failed entries follows. A's summary line is
    // missing too, so it is printed only after a successful write.
    write_file(folder / "refs.toml", R"(
[[reference]]
name = "bad"
effect = "x"
[[reference]]
name = "A"
console = "Clean"
[[reference]]
name = "B"
console = "Clean"
)");
    const fs::path out = folder / "prints";
    fs::create_directories(out / "a.json"); // a folder where the file must go
    const auto run = testing::run_orvella({ "measure", (folder / "refs.toml").string(), "--out", out.string() }, env());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "bad: no effect 'x'\nerror: " + (out / "a.json").string() + ": Is a directory\n");
    EXPECT_FALSE(fs::exists(out / "b.json"));
}

TEST_F(MeasureCommand, ReferencesErrorsEndTheRunBeforeAnyFolderIsMade) {
    // Field names do respect case, so Noise is not taken for noise.
    write_file(folder / "refs.toml", "[[reference]]\nname = \"a\"\nNoise = true\n");
    const auto run = testing::run_orvella(
        { "measure", (folder / "refs.toml").string(), "--out", (folder / "prints").string() }, env());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "error: invalid references file: TOML parse error at line 3, column 1: unknown field "
                       "`Noise`, expected one of `name`, `console`, `effect`, `plugin`, `amount`, `bus`, "
                       "`noise`, `input_db`, `params`\n");
    EXPECT_FALSE(fs::exists(folder / "prints"));
}

TEST_F(MeasureCommand, PluginEntriesSetParametersByNameOrIdAndPrintTheirValues) {
    const fs::path bundle = "/usr/lib/lv2/eg-amp.lv2";
    if (!fs::exists(bundle / "manifest.ttl"))
        GTEST_SKIP() << "the LV2 bundle eg-amp.lv2 is not installed (Debian package lv2-examples)";
    auto found = plugins::scan_plugin_file(plugins::Format::Lv2, bundle);
    ASSERT_TRUE(found.ok()) << found.error().message;
    // The program finds plug-ins through this database, so the scan result is saved where its
    // cache folder points before the run starts.
    plugins::Database db;
    db.version = 1;
    db.files.emplace(bundle, plugins::FileEntry{ plugins::Format::Lv2, 1, std::move(*found) });
    ASSERT_TRUE(db.save(folder / "cache/orvella/plugins.json").ok());

    // A parameter is found by its name in any case or by its id. Ids are compared as text, so "00"
    // does not match "0".
    write_file(folder / "refs.toml", R"(
[[reference]]
name = "amp"
plugin = "simple amplifier"
params = { GAIN = -6 }
[[reference]]
name = "amp by id"
plugin = "simple amplifier"
input_db = -20
params = { "0" = -12.5 }
[[reference]]
name = "amp typo"
plugin = "simple amplifier"
params = { "00" = 1 }
[[reference]]
name = "missing"
plugin = "zzz"
)");
    const fs::path out = folder / "prints";
    const auto run = testing::run_orvella({ "measure", (folder / "refs.toml").string(), "--out", out.string() }, env());
    EXPECT_EQ(run.status, 1);
    // The value lines come from the plug-in's own text for each value.
    EXPECT_NE(run.out.find("  amp: Gain = -6.000\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  amp by id: Gain = -12.500\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("amp typo: simple amplifier has no parameter '00'\n"), std::string::npos) << run.err;
    // The match stops at the closing quote, which leaves the rest of that line open.
    EXPECT_NE(run.err.find("missing: no plugin 'zzz'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("error: 2 reference(s) not measured\n"), std::string::npos) << run.err;

    // The value reached the audio side with the first block and held for the
    // whole measurement; the input offset is taken back behind the plug-in.
    struct Expect {
        const char* file;
        double gain_db;
    };
    // The second entry was measured with an input offset of -20 dB. Were that not taken back, its
    // gain would come out near -32.5 dB and not -12.5.
    for (const auto& e : { Expect{ "amp.json", -6.0 }, Expect{ "amp-by-id.json", -12.5 } }) {
        SCOPED_TRACE(e.file);
        const auto written = nlohmann::json::parse(read_file(out / e.file));
        for (const auto& tone : written.at("tones"))
            EXPECT_NEAR(tone.at("gain_db").get<double>(), e.gain_db, 0.01) << tone.dump();
    }
}

} // namespace
} // namespace orvella::app
