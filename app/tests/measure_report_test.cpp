// The measurement report: the strict fingerprint reader, the collection of
// files from folders, the page against a golden file, and the command's
// failures that leave no page behind.

#include "measure_report.hpp"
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

// Changes the first match only. A text that is not found fails the test, so a case cannot pass on
// an unedited fingerprint by accident. EXPECT is needed because ASSERT cannot return from a
// function with a result.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out(text);
    const auto at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        out.replace(at, from.size(), to);
    return out;
}

// Replaces an existing file. The stream closes on return, so the file can be read at once.
void write(const fs::path& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// A missing file reads as an empty string, so a test that must tell the two apart has to ask
// whether the file exists.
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
    // A null harmonic becomes an empty optional, while null for a plain number is refused further
    // down.
    EXPECT_EQ(tone.harmonics, (std::array<std::optional<float>, 4>{ -80.0f, -90.5f, std::nullopt, std::nullopt }));
    // The comparison is exact: -79.6 has no exact float, so the reader must arrive at the same
    // nearest float as the literal.
    EXPECT_EQ(tone.thd_db, -79.6f);
    ASSERT_EQ(print->imd.size(), 1u);
    // This record is in the array form, where position decides the field: level, smpte_db,
    // ccif_d2_db, ccif_d3_db. The second number is therefore -70 and the fourth -85.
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

// The two texts also spell numbers differently, such as 1000.0 and 1000 or 0.02 and 2e-2, and must
// still give equal floats.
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

    // The added key holds a nested "rate" of null. It must be skipped as a whole, neither read as
    // the rate nor counted as a duplicate of it.
    const auto commented = parse_fingerprint(replaced(k_desk, "\"rate\"", "\"comment\": [{\"rate\": null}], \"rate\""));
    EXPECT_TRUE(commented) << commented.error();
}

TEST(FingerprintReader, NumbersNarrowToFloatsAndTheIntegersKeepTheirWidth) {
    // The integers are the largest that 64 and 32 bits can hold. The latency would not survive a
    // detour through a double, which would round it up to the next power of two.
    const auto print = parse_fingerprint(
        replaced(replaced(replaced(replaced(k_desk, "\"latency\": 12", "\"latency\": 18446744073709551615"),
                                   "\"rate\": 48000", "\"rate\": 4294967295"),
                          "\"balance_db\": 0.02", "\"balance_db\": 1e39"),
                 "\"hum_db\": -120.0", "\"hum_db\": -1E400"));
    ASSERT_TRUE(print) << print.error();
    EXPECT_EQ(print->latency, 18446744073709551615u);
    EXPECT_EQ(print->rate, 4294967295u);
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38, and -1E400 fits
    // neither. Both become infinities and are not refused.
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

// Each test gets a new object of this class, and so a temporary folder of its own.
class MeasureReport : public ::testing::Test {
protected:
    orvella::testing::TempDir dir_;
    fs::path at(const std::string& name) const { return dir_ / name; }

    /** Runs the command; the summary line or the error text. */
    std::string run(const std::vector<std::string>& inputs, const fs::path& output) {
        // The command runs inside this process and prints its summary to this file. The helper
        // closes the file itself, so the command must leave it open.
        std::FILE* out = std::tmpfile();
        const auto done = run_measure_report(inputs, output.string(), out);
        // After a failure the error text is returned and anything already printed is dropped. The
        // prefix "error: " is added here, not by the command.
        std::string text = done ? app::testing::read_whole(out) : "error: " + done.error().full_text();
        std::fclose(out);
        return text;
    }
};

TEST_F(MeasureReport, FoldersGiveTheirJsonEntriesInPathOrder) {
    fs::create_directories(at("set"));
    // In a folder the extension must be exactly ".json" in lower case, which leaves out C.JSON and
    // a.json.bak. The name ".json" is a hidden file without an extension and is left out as well,
    // while "x..json" counts.
    for (const char* name : { "b.json", "a.json", "C.JSON", ".json", "notes.txt", "a.json.bak", "x..json" })
        write(at("set") / name, k_desk);
    fs::create_directories(at("empty"));
    write(at("x.JSON"), k_desk);
    struct Case {
        std::vector<fs::path> inputs;
        std::vector<fs::path> files;
    };
    // Sorting applies within one folder, not across the inputs, and a folder given twice is listed
    // twice. A path that is not a folder is passed on whatever its name, even when nothing exists
    // there; the failure comes later, on reading.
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
    // The good a.json sorts first, so the command has already read one fingerprint when it meets
    // this one.
    write(at("set") / "b.json", replaced(k_desk, ",\n  \"balance_db\": 0.02", ""));
    write(at("page.html"), "old page");
    const std::string b = (at("set") / "b.json").string();
    EXPECT_EQ(run({ at("set").string() }, at("page.html")),
              "error: " + b + ": not a fingerprint: missing field `balance_db` at line 12 column 1");
    // The old page survives because nothing is written before the inputs have been read.
    EXPECT_EQ(read(at("page.html")), "old page");

    EXPECT_EQ(run({ at("nothing.json").string() }, at("new.html")),
              "error: " + at("nothing.json").string() + ": No such file or directory");
    // A folder whose name ends in .json is collected like a file and refused when it is read.
    fs::create_directories(at("set") / "old.json");
    // b.json sorts before old.json and would end the command first, so it has to go.
    fs::remove(at("set") / "b.json");
    EXPECT_EQ(run({ at("set").string() }, at("new.html")),
              "error: " + (at("set") / "old.json").string() + ": Is a directory");
    // Checked after two failed runs with this output: neither may leave even an empty file.
    EXPECT_FALSE(fs::exists(at("new.html")));

    // The output folder is checked only when writing, after every input was read.
    fs::remove(at("set") / "old.json");
    // The inputs are good now, so the error names the output path.
    EXPECT_EQ(run({ at("set").string() }, at("no/page.html")),
              "error: " + at("no/page.html").string() + ": No such file or directory");
}

TEST_F(MeasureReport, TheProgramPrintsTheErrorAndFails) {
    write(at("bad.json"), replaced(k_desk, "\"gain_db\": -0.5", "\"gain_db\": null"));
    write(at("page.html"), "old page");
    // Unlike the tests above, this one starts the built program, which covers the exit status and
    // the split between the two output streams.
    const auto run = app::testing::run_orvella(
        { "measure-report", at("bad.json").string(), "--output", at("page.html").string() },
        { "HOME=" + dir_.path().string(), "NO_COLOR=1" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The program ends the message with a line end, which the error text itself does not have.
    EXPECT_EQ(run.err, "error: " + at("bad.json").string() +
                           ": not a fingerprint: invalid type: null, expected f32 at line 6 column 49\n");
    EXPECT_EQ(read(at("page.html")), "old page");
}

TEST_F(MeasureReport, OnlyEmptyFoldersGiveAnEmptyPage) {
    fs::create_directories(at("empty"));
    EXPECT_EQ(run({ at("empty").string() }, at("page.html")), "0 fingerprint(s) compared in " + at("page.html").string() + "\n");
    const std::string page = read(at("page.html"));
    // With no fingerprint to take a rate from, the page still states 48000 Hz.
    EXPECT_NE(page.find("noise of 0 processor(s), measured at 48000 Hz."), std::string::npos);
    // The table closes right after its header row, so there are no data rows.
    EXPECT_NE(page.find("<th>Recovery ms</th></tr></table>\n"), std::string::npos);
    std::size_t no_data = 0;
    for (auto i = page.find("<p>No data</p>"); i != std::string::npos; i = page.find("<p>No data</p>", i + 1))
        ++no_data;
    // Each of the eight charts says that it has no data and is not left out.
    EXPECT_EQ(no_data, 8u);
    // The page ends with its last tag, without a line end.
    EXPECT_EQ(page.back(), '>');
}

TEST_F(MeasureReport, AHugeValueStillGivesAPage) {
    // 1e39 reads as infinity; the response chart's grid once looped for ever on it.
    write(at("huge.json"), replaced(k_desk, "\"gain_db\": -0.5", "\"gain_db\": 1e39"));
    EXPECT_EQ(run({ at("huge.json").string() }, at("page.html")),
              "1 fingerprint(s) compared in " + at("page.html").string() + "\n");
    // The end of the page is there, so the charts were finished and the text was not cut short.
    EXPECT_NE(read(at("page.html")).find("</div></body></html>"), std::string::npos);
}

// Takes the 2nd and 3rd harmonics and leaves the 4th and 5th absent. The braces fill the members
// in the order of their declaration, so reordering them in the type would mix up the values
// without an error.
Fingerprint::Tone tone(float freq, float level, float gain, std::optional<float> h2, std::optional<float> h3,
                       float thd) {
    return { freq, level, gain, { h2, h3, std::nullopt, std::nullopt }, thd };
}

/** Two small fingerprints that reach every chart and every table column. */
std::vector<Fingerprint> two_fingerprints() {
    // The values of both fingerprints are part of the golden page, and the row and colour tests
    // use them too. A change here means a new golden file and new expected cells.
    Fingerprint a;
    a.name = "Desk A";
    a.latency = 12;
    a.tones = {
        tone(100, -18, -0.25f, -70, -80, -69.5f),  tone(1000, -18, -0.5f, -80, -90.5f, -79.6f),
        tone(10000, -18, -1.5f, -75, std::nullopt, -75), tone(1000, -6, 0.1f, -60, -70, -59.6f),
        tone(5000, -6, 0, -66, -76, -65.5f),       tone(1000, -36, -0.5f, -100, -110, -99.9f),
        tone(1000, 0, -3, -40, -45, -38.8f),       tone(100, 0, -2, -35, -41, -34),
    };
    a.imd = { { -24, -90, -95, -99 }, { -6, -60, -65, -70 }, { 0, -200, -200, -200 } };
    a.memory = { 0.1f, 0, -60, -70, -80, -90, 11.6f };
    a.noise = { -96.3f, { { 31.5f, -110 }, { 1000, -118.25f }, { 16000, -105 } }, -120 };
    a.crosstalk = { { 100, -90 }, { 1000, -85.04f }, { 10000, -70 } };
    a.balance_db = 0.025f;

    Fingerprint b;
    // The name reaches the escapes for & and for both angle brackets.
    b.name = "A & B <Bus>";
    b.latency = 0;
    b.tones = {
        tone(30, -18, -3, -50, -60, -49.6f),   tone(1000, -18, 0, -62, -70, -61.4f),
        tone(10000, -18, -0.5f, -63, std::nullopt, -63), tone(1000, -6, 0.2f, -52, -58, -51),
        tone(1000, 0, -0.8f, -30, -36, -29), tone(100, -6, 0, -45, -50, -43.8f),
    };
    b.imd = { { -18, -55.5f, -60, -64 } };
    // -48.25 is exact in binary and lies halfway between two printed values; the table shows
    // -48.2, the even digit.
    b.memory = { 0.3f, 0.1f, -48.25f, -52, -60, -64, 250 };
    // The float nearest to -84.05 lies slightly beyond it, about -84.050003, so the table shows
    // -84.1.
    b.noise = { -84.05f, { { 31.5f, -95 }, { 63, -96 }, { 1000, -98 } }, -91 };
    // 1001 Hz is one whole hertz away from 1000 and does not count as the 1 kHz value, so the
    // table shows -200.0 for this fingerprint.
    b.crosstalk = { { 1001, -60 }, { 2000, -50 } };
    // Another exact half: -0.125 is shown as -0.12.
    b.balance_db = -0.125f;
    return { a, b };
}

TEST(MeasureReportPage, TwoFingerprintsByteForByte) {
    const std::string golden_path = ORVELLA_TEST_DATA_DIR "/measure_report/two_fingerprints.html";
    const std::string page = measure_report_page(two_fingerprints());
    // Setting this variable to any value rewrites the golden file, and the comparison below then
    // reads back what was just written. Run once more without it, and look at what changed in the
    // file before keeping it.
    if (std::getenv("ORVELLA_WRITE_GOLDEN") != nullptr)
        write(golden_path, page);
    // A missing golden file reads as empty and fails here.
    EXPECT_EQ(page, read(golden_path));
}

/** The text of the table row of the fingerprint at `index` (from 0). */
std::string table_row(const std::string& page, std::size_t index) {
    // Starts after the header row, so that index 0 is the first fingerprint. The loop then moves
    // to the next row index + 1 times, and the 5 takes in the closing tag.
    std::size_t at = page.find("</th></tr>");
    for (std::size_t i = 0; i <= index; ++i)
        at = page.find("<tr>", at + 1);
    return page.substr(at, page.find("</tr>", at) + 5 - at);
}

TEST(MeasureReportPage, RowsEscapeNamesAndTakeTheColoursInTurn) {
    auto prints = two_fingerprints();
    // A separate copy, because the loop below grows the vector it would otherwise be reading from.
    const auto base = prints;
    // Nine is one more than the eight colours. The pushes alternate, so even positions hold the
    // first fingerprint and odd ones the second; the ninth, at index 8, is again the first.
    while (prints.size() < 9)
        prints.push_back(base[prints.size() % 2]);
    const std::string page = measure_report_page(prints);
    // After the name come latency, noise, hum, crosstalk at 1 kHz, balance, the 2nd harmonic after
    // and settled, and the recovery time. The last digits fix the rounding described at the
    // values.
    EXPECT_EQ(table_row(page, 1),
              "<tr><td><span class=\"dot\" style=\"background:#d9480f\"></span>A &amp; B &lt;Bus&gt;</td><td>0</td>"
              "<td>-84.1</td><td>-91.0</td><td>-200.0</td><td>-0.12</td><td>-48.2 \u2192 -52.0</td><td>250</td></tr>");
    // 60 characters reach exactly to the end of the coloured dot, so the name after it plays no
    // part.
    EXPECT_EQ(table_row(page, 8).substr(0, 60), "<tr><td><span class=\"dot\" style=\"background:#2f6fdb\"></span>");
    // The names inside the charts are escaped as well, not just those in the table.
    EXPECT_NE(page.find("<title>A &amp; B &lt;Bus&gt;</title>"), std::string::npos);
    // Every chart draws the ninth line in the first colour.
    std::size_t first_colour_lines = 0;
    // The table sets its dots through a background style, so this search counts strokes in the
    // charts alone.
    for (auto i = page.find("stroke=\"#2f6fdb\""); i != std::string::npos; i = page.find("stroke=\"#2f6fdb\"", i + 1))
        ++first_colour_lines;
    EXPECT_EQ(first_colour_lines, 8u * 2u); // the first and the ninth line of each of the eight charts
}

TEST(MeasureReportPage, CrosstalkAndTonesMatchWithinTheirTolerances) {
    struct Case {
        std::vector<std::pair<float, float>> crosstalk;
        std::string cell;
    };
    // The limit of 1 Hz is exclusive: 999.5 Hz is half a hertz off and counts, 1001 Hz does not.
    // In the last case the pair at 1000.9 Hz wins over the exact 1000 Hz because it comes first.
    const Case cases[] = {
        { { { 999.5f, -77.77f } }, "<td>-77.8</td>" },
        { { { 1001, -60 }, { 2000, -50 } }, "<td>-200.0</td>" },
        { { { 1000.9f, -61 }, { 1000, -62 } }, "<td>-61.0</td>" }, // the first pair within 1 Hz
    };
    for (const auto& c : cases) {
        Fingerprint print;
        print.name = "x";
        print.crosstalk = c.crosstalk;
        const std::string row = table_row(measure_report_page({ print }), 0);
        // A fingerprint with nothing else set shows -200.0 for noise and hum and 0.00 for balance.
        // Those neighbours pin the crosstalk to its own column, where a search for the cell alone
        // could match another.
        EXPECT_NE(row.find("</td><td>-200.0</td><td>-200.0</td>" + c.cell + "<td>0.00</td>"), std::string::npos) << row;
    }

    // 0.4 Hz off counts and is drawn at the nominal 1000 Hz; 0.5 Hz off does not.
    // Of two tones at one place the first is taken even when its value is absent.
    Fingerprint print;
    print.name = "x";
    // The first two tones share 1000 Hz at -18 dB, and the first has no 2nd harmonic. The third is
    // half a hertz off 2000. The fourth is half a decibel off -6, so it belongs to no chart of
    // that level.
    print.tones = { tone(1000.4f, -18, -6, std::nullopt, -70, -60), tone(1000, -18, -12, -50, -80, -61),
                    tone(2000.5f, -18.4f, -6, -50, -80, -61), tone(1000, -6.5f, 0, -40, -50, -61) };
    const std::string page = measure_report_page({ print });
    // Cuts out one chart, from its caption to the end of its figure. The caption may be given by
    // its beginning alone, and it stands before the drawing, so the drawing is part of the piece.
    const auto figure = [&](std::string_view caption) {
        const auto at = page.find(std::string("<figcaption>") + std::string(caption));
        return page.substr(at, page.find("</figure>", at) - at);
    };
    const std::string response = figure("Response at the working level");
    EXPECT_NE(response.find(">1k</text>"), std::string::npos);
    // 2000.5 Hz falls outside the tolerance and must not put its frequency on the axis.
    EXPECT_EQ(response.find(">2k</text>"), std::string::npos);
    // With a single frequency left, the line starts at x 56.0.
    EXPECT_NE(response.find("<polyline points=\"56.0,"), std::string::npos);
    // The two tones at 1 kHz give one point between them, not one each.
    EXPECT_EQ(response.find("<circle ", response.find("<circle ") + 1), std::string::npos); // one vertex
    // The second tone does have a 2nd harmonic of -50, but it may not stand in for the absent one
    // of the first.
    EXPECT_NE(figure("2nd harmonic at 1 kHz").find("<p>No data</p>"), std::string::npos);
    // The first tone does have a 3rd harmonic, so this chart is drawn. The text at x 300 follows
    // the -18 label directly, so no level label comes after it; the tone at -6.5 dB has added
    // none.
    EXPECT_NE(figure("3rd harmonic at 1 kHz").find(">-18</text><text x=\"300\" y=\"294\""), std::string::npos);
    // -6.5 lies 0.5 dB from the nominal level, which is already too far, just as 0.5 Hz is for the
    // frequency.
    EXPECT_NE(figure("Distortion by frequency at -6 dBFS").find("<p>No data</p>"), std::string::npos);
}

} // namespace
} // namespace orvella::app
