// The measurement report: the strict fingerprint reader, the collection of
// files from folders, the page against a golden file, and the command's
// failures that leave no page behind.

#include "orvella/app/measure_report.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using dsp::Fingerprint;

// One fingerprint as the measure command lays it out, cut short: one tone,
// one intermodulation test (in the array form), two noise bands.
constexpr std::string_view k_desk = R"({
  "name": "Desk A",
  "rate": 48000,
  "latency": 12,
  "tones": [
    {"freq": 1000.0, "level": -18.0, "gain_db": -0.5, "harmonics": [-80.0, -90.5, null, null], "thd_db": -79.6}
  ],
  "imd": [[-18.0, -70.0, -80.0, -85.0]],
  "memory": {"gain_after_db": 0.1, "gain_settled_db": 0.0, "h2_after_db": -60.0, "h2_settled_db": -70.0, "h3_after_db": -80.0, "h3_settled_db": -90.0, "recovery_ms": 40.0},
  "noise": {"rms_db": -96.3, "bands": [[31.5, -110.0], [63.0, -111.0]], "hum_db": -120.0},
  "crosstalk": [[100.0, -90.0], [1000.0, -85.0], [10000.0, -70.0]],
  "balance_db": 0.02
})";

// The same fingerprint with every record in the array form, keys in another
// order where objects remain, and an extra key of any content.
constexpr std::string_view k_desk_arrays = R"(["Desk A", 48000, 12,
  [[1000, -18, -0.5, [-80, -90.5, null, null], -79.6]],
  [{"ccif_d3_db": -85, "ccif_d2_db": -80, "comment": {"x": [null, true, "y"]}, "smpte_db": -70, "level": -18}],
  [0.1, 0, -60, -70, -80, -90, 40],
  [-96.3, [[31.5, -110], [63, -111]], -120],
  [[100, -90], [1000, -85], [10000, -70]],
  2e-2])";

std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out(text);
    const auto at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        out.replace(at, from.size(), to);
    return out;
}

void write(const fs::path& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FingerprintReader, ReadsTheObjectForm) {
    const auto print = parse_fingerprint(k_desk);
    ASSERT_TRUE(print) << print.error();
    EXPECT_EQ(print->name, "Desk A");
    EXPECT_EQ(print->rate, 48000u);
    EXPECT_EQ(print->latency, 12u);
    ASSERT_EQ(print->tones.size(), 1u);
    const auto& tone = print->tones[0];
    EXPECT_EQ(tone.freq, 1000.0f);
    EXPECT_EQ(tone.level, -18.0f);
    EXPECT_EQ(tone.gain_db, -0.5f);
    EXPECT_EQ(tone.harmonics, (std::array<std::optional<float>, 4>{ -80.0f, -90.5f, std::nullopt, std::nullopt }));
    EXPECT_EQ(tone.thd_db, -79.6f);
    ASSERT_EQ(print->imd.size(), 1u);
    EXPECT_EQ(print->imd[0].smpte_db, -70.0f);
    EXPECT_EQ(print->imd[0].ccif_d3_db, -85.0f);
    EXPECT_EQ(print->memory.h2_after_db, -60.0f);
    EXPECT_EQ(print->memory.recovery_ms, 40.0f);
    EXPECT_EQ(print->noise.rms_db, -96.3f);
    EXPECT_EQ(print->noise.bands, (std::vector<std::pair<float, float>>{ { 31.5f, -110.0f }, { 63.0f, -111.0f } }));
    EXPECT_EQ(print->noise.hum_db, -120.0f);
    EXPECT_EQ(print->crosstalk.size(), 3u);
    EXPECT_EQ(print->balance_db, 0.02f);
}

TEST(FingerprintReader, TheArrayFormAndExtraKeysReadTheSame) {
    const auto object = parse_fingerprint(k_desk);
    const auto arrays = parse_fingerprint(k_desk_arrays);
    ASSERT_TRUE(object && arrays) << (arrays ? "" : arrays.error());
    const auto& a = *object;
    const auto& b = *arrays;
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.latency, b.latency);
    EXPECT_EQ(a.tones[0].harmonics, b.tones[0].harmonics);
    EXPECT_EQ(a.tones[0].thd_db, b.tones[0].thd_db);
    EXPECT_EQ(a.imd[0].level, b.imd[0].level);
    EXPECT_EQ(a.imd[0].ccif_d2_db, b.imd[0].ccif_d2_db);
    EXPECT_EQ(a.memory.h3_settled_db, b.memory.h3_settled_db);
    EXPECT_EQ(a.noise.bands, b.noise.bands);
    EXPECT_EQ(a.crosstalk, b.crosstalk);
    EXPECT_EQ(a.balance_db, b.balance_db);

    const auto commented = parse_fingerprint(replaced(k_desk, "\"rate\"", "\"comment\": [{\"rate\": null}], \"rate\""));
    EXPECT_TRUE(commented) << commented.error();
}

TEST(FingerprintReader, NumbersNarrowToFloatsAndTheIntegersKeepTheirWidth) {
    const auto print = parse_fingerprint(
        replaced(replaced(replaced(replaced(k_desk, "\"latency\": 12", "\"latency\": 18446744073709551615"),
                                   "\"rate\": 48000", "\"rate\": 4294967295"),
                          "\"balance_db\": 0.02", "\"balance_db\": 1e39"),
                 "\"hum_db\": -120.0", "\"hum_db\": -1E400"));
    ASSERT_TRUE(print) << print.error();
    EXPECT_EQ(print->latency, 18446744073709551615u);
    EXPECT_EQ(print->rate, 4294967295u);
    EXPECT_EQ(print->balance_db, std::numeric_limits<float>::infinity());
    EXPECT_EQ(print->noise.hum_db, -std::numeric_limits<float>::infinity());
}

TEST(FingerprintReader, RefusesWhatIsNoFingerprintNamingLineAndColumn) {
    const std::string base(k_desk);
    const std::pair<std::string, std::string> cases[] = {
        { replaced(base, ",\n  \"balance_db\": 0.02", ""), "missing field `balance_db` at line 12 column 1" },
        { replaced(base, "  \"latency\"", "  \"rate\": 1,\n  \"latency\""), "duplicate field `rate` at line 4 column 3" },
        { base + " x", "trailing characters at line 13 column 3" },
        { base + "\n\t\r\n ", "" }, // white space after the value is fine
        { "\xEF\xBB\xBF" + base, "expected value at line 1 column 1" },
        { replaced(base, "\"gain_db\": -0.5", "\"gain_db\": null"), "invalid type: null, expected f32 at line 6 column 49" },
        { replaced(base, "\"latency\": 12", "\"latency\": -1"),
          "invalid value: -1, expected an unsigned 64-bit integer at line 4 column 14" },
        { replaced(base, "\"latency\": 12", "\"latency\": 12.0"),
          "invalid value: 12.0, expected an unsigned 64-bit integer at line 4 column 14" },
        { replaced(base, "\"rate\": 48000", "\"rate\": 4294967296"),
          "invalid value: 4294967296, expected an unsigned 32-bit integer at line 3 column 11" },
        { replaced(base, "\"rate\": 48000", "\"rate\": 4.8e4"),
          "invalid value: 4.8e4, expected an unsigned 32-bit integer at line 3 column 11" },
        { replaced(base, "null, null]", "null]"), "invalid length 3, expected 4 harmonics at line 6 column 68" },
        { replaced(base, "[[-18.0, -70.0, -80.0, -85.0]]", "[[-18.0, -70.0, -80.0]]"),
          "invalid length 3, expected struct Intermodulation with 4 elements at line 8 column 11" },
        { replaced(base, "[1000.0, -85.0]", "[1000.0, null]"), "invalid type: null, expected f32 at line 11 column 42" },
        { replaced(base, "[1000.0, -85.0]", "[1000.0]"), "invalid length 1, expected a pair of numbers at line 11 column 33" },
        { replaced(base, "\"Desk A\"", "7"), "invalid type: number, expected a string at line 2 column 11" },
        { replaced(base, "\"noise\": {", "\"noise\": 5, \"x\": {"), "invalid type: number, expected struct Noise at line 10 column 12" },
        { replaced(base, "-96.3,", "-96.3"), "expected `,` or `}` at line 10 column 29" },
        { replaced(base, "-96.3", "-.3"), "invalid number at line 10 column 24" },
        { "", "EOF while parsing a value at line 1 column 1" },
        { "[\"a\", 1, 2, [], [], [0,0,0,0,0,0,0], [0, [], 0], [], 0, 0]",
          "invalid length 10, expected struct Fingerprint with 9 elements at line 1 column 1" },
        { std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded at line 1 column 130" },
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        const auto print = parse_fingerprint(text);
        if (message.empty())
            EXPECT_TRUE(print);
        else
            EXPECT_EQ(print ? std::string("(read)") : print.error(), message);
    }
}

class MeasureReport : public ::testing::Test {
protected:
    orvella::testing::TempDir dir_;
    fs::path at(const std::string& name) const { return dir_ / name; }

    /** Runs the command; the summary line or the error text. */
    std::string run(const std::vector<std::string>& inputs, const fs::path& output) {
        std::FILE* out = std::tmpfile();
        const auto done = run_measure_report(inputs, output.string(), out);
        std::string text = done ? app::testing::read_whole(out) : "error: " + done.error().full_text();
        std::fclose(out);
        return text;
    }
};

TEST_F(MeasureReport, FoldersGiveTheirJsonEntriesInPathOrder) {
    fs::create_directories(at("set"));
    for (const char* name : { "b.json", "a.json", "C.JSON", ".json", "notes.txt", "a.json.bak", "x..json" })
        write(at("set") / name, k_desk);
    fs::create_directories(at("empty"));
    write(at("x.JSON"), k_desk);
    struct Case {
        std::vector<fs::path> inputs;
        std::vector<fs::path> files;
    };
    const Case cases[] = {
        { { at("set") }, { at("set") / "a.json", at("set") / "b.json", at("set") / "x..json" } },
        { { at("set"), at("empty"), at("set") },
          { at("set") / "a.json", at("set") / "b.json", at("set") / "x..json", at("set") / "a.json",
            at("set") / "b.json", at("set") / "x..json" } },
        { { at("x.JSON"), at("missing.txt"), at("set") / "b.json" },
          { at("x.JSON"), at("missing.txt"), at("set") / "b.json" } },
        { { at("empty") }, {} },
    };
    for (const auto& c : cases) {
        const auto files = collect_fingerprint_files(c.inputs);
        ASSERT_TRUE(files);
        EXPECT_EQ(*files, c.files);
    }
}

TEST_F(MeasureReport, TheFirstBadFileEndsTheCommandAndNoPageIsWritten) {
    fs::create_directories(at("set"));
    write(at("set") / "a.json", k_desk);
    write(at("set") / "b.json", replaced(k_desk, ",\n  \"balance_db\": 0.02", ""));
    write(at("page.html"), "old page");
    const std::string b = (at("set") / "b.json").string();
    EXPECT_EQ(run({ at("set").string() }, at("page.html")),
              "error: " + b + ": not a fingerprint: missing field `balance_db` at line 12 column 1");
    EXPECT_EQ(read(at("page.html")), "old page");

    EXPECT_EQ(run({ at("nothing.json").string() }, at("new.html")),
              "error: " + at("nothing.json").string() + ": No such file or directory");
    fs::create_directories(at("set") / "old.json");
    fs::remove(at("set") / "b.json");
    EXPECT_EQ(run({ at("set").string() }, at("new.html")),
              "error: " + (at("set") / "old.json").string() + ": Is a directory");
    EXPECT_FALSE(fs::exists(at("new.html")));

    // The output folder is checked only when writing, after every input was read.
    fs::remove(at("set") / "old.json");
    EXPECT_EQ(run({ at("set").string() }, at("no/page.html")),
              "error: " + at("no/page.html").string() + ": No such file or directory");
}

TEST_F(MeasureReport, OnlyEmptyFoldersGiveAnEmptyPage) {
    fs::create_directories(at("empty"));
    EXPECT_EQ(run({ at("empty").string() }, at("page.html")), "0 fingerprint(s) compared in " + at("page.html").string() + "\n");
    const std::string page = read(at("page.html"));
    EXPECT_NE(page.find("noise of 0 processor(s), measured at 48000 Hz."), std::string::npos);
    EXPECT_NE(page.find("<th>Recovery ms</th></tr></table>\n"), std::string::npos);
    std::size_t no_data = 0;
    for (auto i = page.find("<p>No data</p>"); i != std::string::npos; i = page.find("<p>No data</p>", i + 1))
        ++no_data;
    EXPECT_EQ(no_data, 8u);
    EXPECT_EQ(page.back(), '>');
}

TEST_F(MeasureReport, AHugeValueStillGivesAPage) {
    // 1e39 reads as infinity; the response chart's grid once looped for ever on it.
    write(at("huge.json"), replaced(k_desk, "\"gain_db\": -0.5", "\"gain_db\": 1e39"));
    EXPECT_EQ(run({ at("huge.json").string() }, at("page.html")),
              "1 fingerprint(s) compared in " + at("page.html").string() + "\n");
    EXPECT_NE(read(at("page.html")).find("</div></body></html>"), std::string::npos);
}

} // namespace
} // namespace orvella::app
