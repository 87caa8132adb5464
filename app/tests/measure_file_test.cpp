/*
 * Pins the fingerprint file down from the outside: its exact JSON text, what a write leaves on
 * disk, the errors of a refused write, and the slug made from a name. One small fingerprint feeds
 * the text and file tests, some of which change its name first. The expected text is checked
 * against fingerprint_json, and files are then compared with that function's result, so a change
 * of layout shows first in the exact-text test.
 */
#include "measure/measure.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk, so comparisons are byte for byte. A file that
// cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rate is not set here, so the 48000 in the expected text is the default of the type.
dsp::Fingerprint small_fingerprint() {
    dsp::Fingerprint f;
    f.name = "Desk 1";
    f.latency = 64;
    dsp::Fingerprint::Tone tone;
    tone.freq = 10000.0f;
    tone.level = -6.0f;
    tone.gain_db = 0.1f;
    tone.harmonics = { -93.25f, std::nullopt, std::nullopt, std::nullopt };
    tone.thd_db = -93.25f;
    f.tones.push_back(tone);
    // The third figure is small enough to be written with an exponent, as 1e-7.
    f.imd.push_back({ -24.0f, -200.0f, 1.0e-7f, -81.5f });
    f.memory = { 0.0f, -0.5f, -60.0f, -61.0f, -70.0f, -71.0f, 30.0f };
    // NaN here and negative infinity in the balance are two different non-finite values, and both
    // must come out as null.
    f.noise.rms_db = std::numeric_limits<float>::quiet_NaN();
    f.noise.bands = { { 31.5f, -120.0f } };
    f.noise.hum_db = -200.0f;
    f.crosstalk = {};
    f.balance_db = -std::numeric_limits<float>::infinity();
    return f;
}

TEST(FingerprintFile, TextIsExactToTheByte) {
    // Whole floats keep ".0", 0.1f is not its double expansion, absent
    // harmonics and non-finite figures are null, an empty list is "[]",
    // and no line end follows the last brace.
    const std::string expected = R"({
  "name": "Desk 1",
  "rate": 48000,
  "latency": 64,
  "tones": [
    {
      "freq": 10000.0,
      "level": -6.0,
      "gain_db": 0.1,
      "harmonics": [
        -93.25,
        null,
        null,
        null
      ],
      "thd_db": -93.25
    }
  ],
  "imd": [
    {
      "level": -24.0,
      "smpte_db": -200.0,
      "ccif_d2_db": 1e-7,
      "ccif_d3_db": -81.5
    }
  ],
  "memory": {
    "gain_after_db": 0.0,
    "gain_settled_db": -0.5,
    "h2_after_db": -60.0,
    "h2_settled_db": -61.0,
    "h3_after_db": -70.0,
    "h3_settled_db": -71.0,
    "recovery_ms": 30.0
  },
  "noise": {
    "rms_db": null,
    "bands": [
      [
        31.5,
        -120.0
      ]
    ],
    "hum_db": -200.0
  },
  "crosstalk": [],
  "balance_db": null
})";
    EXPECT_EQ(fingerprint_json(small_fingerprint()), expected);
}

TEST(FingerprintFile, RewritingGivesTheSameBytesAndLeavesNoTailOfALongerFile) {
    orvella::testing::TempDir dir;
    const fs::path path = dir / "f.json";
    dsp::Fingerprint f = small_fingerprint();
    // The long name must be written first: the second, shorter text then lands on a file of more
    // than 5000 bytes, and a write that did not truncate would leave the old tail behind.
    f.name = std::string(5000, 'x');
    ASSERT_TRUE(write_fingerprint(f, path).ok());
    f.name = "short";
    ASSERT_TRUE(write_fingerprint(f, path).ok());
    const std::string first = read_file(path);
    EXPECT_EQ(first, fingerprint_json(f));
    ASSERT_TRUE(write_fingerprint(f, path).ok());
    EXPECT_EQ(read_file(path), first);
}

TEST(FingerprintFile, NameWithQuoteBackslashAndLineEndReadsBackUnchanged) {
    orvella::testing::TempDir dir;
    dsp::Fingerprint f = small_fingerprint();
    // Quote, backslash, line end, tab and the control byte 0x01 need escapes in JSON; the two-byte
    // UTF-8 letter at the end must survive as well.
    f.name = "a \"b\" \\c\nd\te \x01 \xC3\xBC";
    ASSERT_TRUE(write_fingerprint(f, dir / "n.json").ok());
    const auto read = nlohmann::json::parse(read_file(dir / "n.json"));
    EXPECT_EQ(read.at("name").get<std::string>(), f.name);
    // An absent harmonic is present in the array as null, so the later harmonics keep their
    // positions.
    EXPECT_EQ(read.at("tones").at(0).at("harmonics").at(1), nullptr);
}

TEST(FingerprintFile, WriteFailuresNameThePathAndTheSystemsReason) {
    orvella::testing::TempDir dir;
    struct Case {
        fs::path path;
        std::string expected;
    };
    const Case cases[] = {
        // The device accepts the open and refuses the bytes.
        { "/dev/full", "/dev/full: No space left on device" },
        { dir / "missing" / "f.json", (dir / "missing" / "f.json").string() + ": No such file or directory" },
        { dir.path(), dir.path().string() + ": Is a directory" },
        // A new output, not a file mended in place, is refused as such.
        { dir / "link.json",
          (dir / "link.json").string() + ": a link: a file is written only as an entry of its own folder, never "
                                         "through a link" },
    };
    // The link's target is never created, so the refusal is about the link itself and not about a
    // file behind it.
    fs::create_symlink(dir / "elsewhere.json", dir / "link.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto written = write_fingerprint(small_fingerprint(), c.path);
        // This must stop the test, since the next line reads an error that exists only after a
        // failed write.
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().full_text(), c.expected);
    }
}

TEST(FingerprintSlug, LowerCaseAlphanumericsJoinedBySingleDashes) {
    struct Case {
        std::string_view name;
        std::string_view slug;
    };
    // A run of separators gives one dash, and none stays at either end: "% " in the first name
    // becomes a single dash. A name without letters or digits gives an empty slug. Literals such
    // as "\xFF" "a" are split because a hex escape would otherwise take the following character as
    // another digit.
    const Case cases[] = {
        { "Nashville 70% bus", "nashville-70-bus" },
        { "--A & B--", "a-b" },
        { "!!!", "" },
        { "", "" },
        { "\xCE\xA9mega \xC3\x9Cnit", "\xCF\x89mega-\xC3\xBCnit" },     // Ωmega Ünit
        { "\xC4\xB0" "2", "i\xCC\x87" "2" },                             // İ2: two characters, the dot kept
        { "x\xC2\xB2 \xE2\x85\xA0", "x\xC2\xB2-\xE2\x85\xB0" },         // x² Ⅰ: numerics of every kind stay
        { "tab\there\xE2\x80\x94now", "tab-here-now" },                 // an em dash is punctuation
        { "\xFF" "a\xC3", "a" },                                        // stray bytes separate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fingerprint_slug(c.name), c.slug);
    }
}

} // namespace
} // namespace orvella::app
