// The factory preset report: the header and rows from renders the tests
// shape, the spread of a list, the preset list file written and read back,
// and the command over a folder of sounds the tests make (a voice spoken by
// espeak-ng, a synthesized kick and mix), in this process and as the
// program's own binary.
#include "preset_report/preset_list.hpp"
#include "preset_report/preset_report.hpp"
#include "preset_report/report_row.hpp"
#include "preset_report/test_sounds.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/effects/synth/synth_presets.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/media/audio_data.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/speech.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// Splits on runs of white space, so the column padding goes and cells can be read by position. A
// preset name with a space in it takes up two positions.
std::vector<std::string> words(std::string_view text) {
    std::istringstream in{ std::string(text) };
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

/** The row's parts between "|": the leading columns, bands, tail, tone, meters. */
std::vector<std::string> parts(const std::string& row) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Only the three characters " | " are cut out, so further padding stays in the parts, as in "
    // 0.00" for the tail. What follows the last separator is kept even when empty, with its line
    // end.
    for (std::size_t bar; (bar = row.find(" | ", from)) != std::string::npos; from = bar + 3)
        out.push_back(row.substr(from, bar - from));
    out.push_back(row.substr(from));
    return out;
}

// Both channels share a 110 Hz tone, shifted by 0.3 radians on the right, and differ above it, so
// they are related but not equal. The envelope swings between 0.2 and 1.0 at 1.5 Hz, and the
// partials add up to at most 0.45, so nothing clips.
StereoBuffer music(std::size_t frames) {
    StereoBuffer b;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        const double env = 0.6 + 0.4 * std::sin(2.0 * M_PI * 1.5 * t);
        b.left.push_back(static_cast<float>(env * (0.3 * std::sin(2 * M_PI * 110 * t) + 0.1 * std::sin(2 * M_PI * 1000 * t) +
                                                   0.05 * std::sin(2 * M_PI * 5000 * t))));
        b.right.push_back(static_cast<float>(env * (0.3 * std::sin(2 * M_PI * 110 * t + 0.3) +
                                                    0.1 * std::sin(2 * M_PI * 1500 * t))));
    }
    return b;
}

// What an effect that does nothing would return: the source unchanged, then `tail` frames of
// silence.
PresetRender through(const StereoBuffer& source, std::size_t tail) {
    PresetRender r;
    r.audio = source;
    r.audio.left.resize(source.left.size() + tail, 0.0f);
    r.audio.right.resize(source.right.size() + tail, 0.0f);
    return r;
}

// Both channels are identical, which leaves nothing for a pan or correlation measure to find.
StereoBuffer sine(double hz, std::size_t frames, double gain = 0.25) {
    StereoBuffer b;
    for (std::size_t i = 0; i < frames; ++i)
        b.left.push_back(static_cast<float>(gain * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 48000.0)));
    b.right = b.left;
    return b;
}

TEST(PresetReportRow, TheHeaderLine) {
    std::string expected = "preset";
    // "preset" and 32 spaces fill 38 columns. With the space that follows, the source column
    // starts at index 39, which the tests below cut out with substr(39, 9).
    expected.append(32, ' ');
    expected += " source      LUFS    dLU   dBTP dCrst  corr   S/M |    50   100   200   400   800  1.6k 3.15k  6.3k"
                "   10k   16k |  tail | tone:  gain depth    Hz   pan wobbl shift   THD | meters\n";
    EXPECT_EQ(report_header_text(), expected);
}

TEST(PresetReportRow, APassThroughChangesNothing) {
    const StereoBuffer source = music(96000);
    const StereoBuffer tone = test_tone();
    // Two seconds of source and eight of tail at 48000 Hz.
    PresetRender render = through(source, 384000);
    // The fields are name, lowest, highest and mean. -3.25 lies halfway between two printed values
    // and goes to the even digit, -3.2; -1.04 prints as -1.0.
    render.meters = { MeterSummary{ "GR", -3.25f, 0.0f, -1.04f } };
    const std::string row = report_row_text("Pass: through", "mix", source, render, tone, tone);
    const auto p = parts(row);
    ASSERT_EQ(p.size(), 5u) << row;
    EXPECT_EQ(p[0].substr(0, 39), "Pass: through                          ");
    // The name is two words here, so the source is word 2, LUFS word 3, dLU word 4, dBTP word 5
    // and dCrst word 6.
    const auto head = words(p[0]);
    EXPECT_EQ(head[4], "+0.0") << "dLU";
    EXPECT_EQ(head[6], "+0.0") << "dCrst";
    // A band is either unchanged or printed as a dot; the silent row below has a dot in all ten.
    for (const std::string& cell : words(p[1]))
        EXPECT_TRUE(cell == "+0.0" || cell == ".") << p[1];
    EXPECT_EQ(p[2], " 0.00") << "tail";
    const auto t = words(p[3]);
    // A leading word and then the seven tone values in header order, so gain is t[1], depth t[2]
    // and the rate t[3].
    ASSERT_EQ(t.size(), 8u) << p[3];
    EXPECT_EQ(t[1], "+0.0") << "gain";
    // A 480-frame window holds 4.4 periods of the tone, so even an untouched
    // tone's envelope moves by about 0.2 dB: too little to have a rate.
    EXPECT_LE(std::stof(t[2]), 0.2f) << "depth";
    EXPECT_EQ(t[3], "0.00") << "Hz";
    EXPECT_EQ(p[4], "GR -3.2..0.0~-1.0\n") << "halves to even";

    const StereoBuffer silence{ std::vector<float>(96000, 0.0f), std::vector<float>(96000, 0.0f) };
    const auto quiet = parts(report_row_text("Silence", "mix", silence, through(silence, 384000), tone, tone));
    // "Silence" is one word, so LUFS is word 2 here. Silence prints a fixed -99.0 where the
    // logarithm would have no finite value.
    EXPECT_EQ(words(quiet[0])[2], "-99.0");
    EXPECT_EQ(quiet[1], "    .     .     .     .     .     .     .     .     .     .");
}

TEST(PresetReportRow, ToneMovementsPitchAndDistortion) {
    const StereoBuffer tone = test_tone();
    StereoBuffer tremolo = tone;
    for (std::size_t i = 0; i < tremolo.left.size(); ++i) {
        // The gain moves between 0.5 and 1.0 four times a second, a swing of 20 log10(2), about 6
        // dB, hence a depth above 5. Both channels get the same gain, so the pan must stay still.
        const float g = static_cast<float>(0.75 + 0.25 * std::sin(2.0 * M_PI * 4.0 * static_cast<double>(i) / 48000.0));
        tremolo.left[i] *= g;
        tremolo.right[i] *= g;
    }
    const ToneValues moving = tone_values(tone, tremolo);
    EXPECT_NEAR(moving.hz, 4.0f, 0.05f);
    EXPECT_NEAR(moving.pan, 0.0f, 0.05f);
    EXPECT_GT(moving.depth, 5.0f);

    // One semitone above 440 Hz is about 466.2 Hz and must read as a shift of 100 cents. The tone
    // is steady, so the wobble stays near zero and the rate is exactly zero.
    const ToneValues up = tone_values(tone, sine(440.0 * std::pow(2.0, 1.0 / 12.0), tone.left.size()));
    EXPECT_NEAR(up.shift, 100.0f, 1.0f);
    EXPECT_NEAR(up.wobble, 0.0f, 1.0f);
    EXPECT_EQ(up.hz, 0.0f);

    // The tone measured against itself has almost no distortion. The reading must also stay at or
    // above -120, so it cannot run off to minus infinity.
    const ToneValues clean = tone_values(tone, tone);
    EXPECT_LT(clean.thd, -100.0f);
    EXPECT_GE(clean.thd, -120.0f);
    EXPECT_NEAR(clean.gain, 0.0f, 1e-6f);
    StereoBuffer clipped = tone;
    for (auto* channel : { &clipped.left, &clipped.right })
        for (float& x : *channel)
            x = std::clamp(x, -0.1f, 0.1f);
    EXPECT_GT(tone_values(tone, clipped).thd, -20.0f);

    // One second of a constant value gives no distortion figure; the result is NaN and not a
    // made-up number.
    const StereoBuffer short_tone{ std::vector<float>(48000, 0.1f), std::vector<float>(48000, 0.1f) };
    EXPECT_TRUE(std::isnan(tone_values(short_tone, short_tone).thd));
}

TEST(PresetReportRow, TheTailCountsTwiceTheSeconds) {
    StereoBuffer source = music(96000);
    // The second half of the source is silent, so its end gives the tail no level to fall below.
    // The whole tail then counts: 384000 frames are 8 seconds, reported as 16.
    std::fill(source.left.begin() + 48000, source.left.end(), 0.0f);
    std::fill(source.right.begin() + 48000, source.right.end(), 0.0f);
    EXPECT_EQ(report_tail(through(source, 384000).audio, 96000), 16.0f) << "no block falls below -230 dB";

    const StereoBuffer full = music(96000);
    // Here the source plays to its end and the tail is pure silence, so the tail is exactly zero.
    EXPECT_EQ(report_tail(through(full, 384000).audio, 96000), 0.0f);
    // 12000 frames, a quarter of a second, ring after the source ends, so the report reads 0.5.
    // Ringing in the left channel alone is enough.
    PresetRender ringing = through(full, 384000);
    for (std::size_t i = 96000; i < 96000 + 12000; ++i)
        ringing.audio.left[i] = 0.3f;
    EXPECT_EQ(report_tail(ringing.audio, 96000), 12000.0f * 2.0f / 48000.0f);
}

TEST(PresetReportRow, SpreadsUseTheTotalOrderAndRoundedRanks) {
    struct Case {
        std::vector<float> values;
        float spread;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Filled from 100 down to 0, so the function has to sort. The expected 96 instead of 100 shows
    // that the outermost values are left out. With only three values the ranks round to the ends
    // and the spread is the full 3 - 1 = 2.
    std::vector<float> hundred(101);
    for (std::size_t i = 0; i < hundred.size(); ++i)
        hundred[i] = static_cast<float>(100 - i);
    const Case cases[] = {
        { {}, 0.0f },
        { { 5.0f }, 0.0f },
        { hundred, 96.0f },
        { { 3.0f, 1.0f, 2.0f }, 2.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentile_spread(c.values), c.spread);
    // As the last in order, the NaN lands on the upper rank, and the difference becomes NaN.
    EXPECT_TRUE(std::isnan(percentile_spread({ nan, 2.0f, 1.0f }))) << "a NaN sorts last";
    // The total order puts -0.0 before 0.0, but their difference is still zero.
    EXPECT_EQ(percentile_spread({ 0.0f, -0.0f, 0.0f }), 0.0f);
}

// ---- the preset list file -------------------------------------------------------------

TEST(PresetListFile, WrittenInKeyOrderWithShortestNumbers) {
    PresetList list;
    // "zeta" goes in before "alpha", and "b" before "a", so the sorted output cannot come from the
    // order of insertion.
    list["zeta"] = {};
    list["alpha"] = { { "One", { { "b", 3.0f }, { "a", 1e-7f }, { "c", std::numeric_limits<float>::infinity() } } } };
    // A whole number keeps its ".0", so it still reads as a float. JSON has no infinity, so that
    // value is written as null. The text has no line end of its own.
    EXPECT_EQ(preset_list_text(list), "{\n"
                                      "  \"alpha\": [\n"
                                      "    [\n"
                                      "      \"One\",\n"
                                      "      {\n"
                                      "        \"a\": 1e-7,\n"
                                      "        \"b\": 3.0,\n"
                                      "        \"c\": null\n"
                                      "      }\n"
                                      "    ]\n"
                                      "  ],\n"
                                      "  \"zeta\": []\n"
                                      "}");
    EXPECT_EQ(preset_list_text({}), "{}");
}

struct RegisteredSynth : ::testing::Test {
    // The synth's presets have to be registered before the tables are read, or the synth would
    // have none to compare. It runs once per suite, before the first test.
    static void SetUpTestSuite() { editors::register_instrument_presets("synth", editors::synth_presets); }
};

using PresetListDump = RegisteredSynth;

TEST_F(PresetListDump, EveryProcessorReadsBackAsTheFactoryTables) {
    std::FILE* out = std::tmpfile();
    // An empty selection means every processor.
    dump_factory_presets({}, out);
    const std::string text = testing::read_whole(out);
    std::fclose(out);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto read = parse_preset_list(text);
    ASSERT_TRUE(read) << read.error().full_text();
    EXPECT_EQ(read->size(), dsp::builtin_descriptors().size()) << "instruments and chains too";
    EXPECT_TRUE(read->contains("synth"));
    for (const dsp::ProcessorDescriptor& d : dsp::builtin_descriptors()) {
        SCOPED_TRACE(d.id);
        std::vector<ReportPreset> factory;
        // Turns the factory table into the reader's own pair type so that both sides compare
        // directly, with order, names and values all having to match.
        for (auto& [name, params] : editors::factory_preset_table(d.id))
            factory.emplace_back(name, params);
        EXPECT_EQ(read->at(d.id), factory);
    }

    std::FILE* none = std::tmpfile();
    // A name that fits no processor is not an error: the dump is an empty object and a line end.
    const std::vector<std::string> nothing{ "nothing" };
    dump_factory_presets(nothing, none);
    EXPECT_EQ(testing::read_whole(none), "{}\n");
    std::fclose(none);
}

TEST(PresetListFile, TheReaderRefusesOtherShapes) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { R"({"eq": [["Name"]]})", "expected the preset's parameters at line 1 column 17" },
        { "{\"eq\": [[\"A\", {\"gain\": \"3\"}]]}", "expected a number at line 1 column 24" },
        { R"({"eq": [["A", {"gain": null}]]})", "expected a number at line 1 column 24" },
        { R"({"eq": [["A", {}, 3]]})", "expected `]` after the parameters at line 1 column 19" },
        { "{\"eq\": []}\n x", "trailing characters at line 2 column 2" },
        { R"(["eq"])", "expected an object of processors at line 1 column 1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = parse_preset_list(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().full_text(), c.error);
    }
    // A repeated parameter is accepted and its later value, 2.5, replaces the 1. An empty preset
    // list keeps its key.
    const auto twice = parse_preset_list(R"({"compressor": [], "eq": [["A", {"gain": 1, "gain": 2.5}]]})");
    ASSERT_TRUE(twice) << twice.error().full_text();
    EXPECT_TRUE(twice->at("compressor").empty());
    EXPECT_EQ(twice->at("eq").at(0).second, (std::map<std::string, float>{ { "gain", 2.5f } })) << "the last one";

    orvella::testing::TempDir dir;
    const auto missing = read_preset_list(dir / "none.json");
    ASSERT_FALSE(missing);
    // The message of a failed read is the path itself.
    EXPECT_EQ(missing.error().message, (dir / "none.json").string());
}

// A number past the float range was read as an infinity and written back as
// null, which the reader refuses: a list read could not be written back.
TEST(PresetListFile, NumbersPastTheFloatRangeReadAsTheLargestFloatAndWriteBackAsRead) {
    // 1e39 is past the float range but not the double range, -1e400 is past both, and 1e-50 is too
    // small for a float. The first two go to the nearest end, the last to zero.
    const auto read = parse_preset_list(R"({"compressor": [["Huge", {"makeup": 1e39, "threshold": -1e400, "ratio": 1e-50}]]})");
    ASSERT_TRUE(read) << read.error().full_text();
    const float most = std::numeric_limits<float>::max();
    EXPECT_EQ(read->at("compressor").at(0).second,
              (std::map<std::string, float>{ { "makeup", most }, { "ratio", 0.0f }, { "threshold", -most } }));
    // The largest float has to survive being written as text and parsed again without tipping over
    // the range.
    const auto again = parse_preset_list(preset_list_text(*read));
    ASSERT_TRUE(again) << again.error().full_text();
    EXPECT_EQ(*again, *read);

    // A sparse 64 GiB list was read whole.
    orvella::testing::TempDir dir;
    const fs::path huge = dir / "huge.json";
    // A sparse file has the size without the data, so the test needs hardly any disk space. The
    // size must be refused before the content is loaded.
    ASSERT_TRUE(orvella::testing::make_sparse(huge, orvella::testing::k_sparse_huge_bytes));
    const auto refused = read_preset_list(huge);
    ASSERT_FALSE(refused);
    // The path shows twice: once as the message of read_preset_list and once inside the cause that
    // names the limit.
    EXPECT_EQ(refused.error().full_text(), huge.string() + ": " + huge.string() + " is larger than 64 MB");
}

// ---- the command ----------------------------------------------------------------------

void write_wav(const fs::path& path, const StereoBuffer& b) {
    // A failed ASSERT returns from this helper only; the caller goes on, with the failure
    // recorded.
    ASSERT_TRUE(media::write_wav_f32(path, media::AudioData::create({ b.left, b.right }, 48000)));
}

StereoBuffer kick_sound() {
    StereoBuffer b;
    double phase = 0.0;
    for (std::size_t i = 0; i < 48000; ++i) {
        const double t = static_cast<double>(i % 24000) / 48000.0;
        // The pitch falls from 200 Hz towards 50 Hz. Summing the phase step by step keeps the wave
        // continuous while the frequency changes; sin(2πft) with a moving f would give other
        // pitches. `t` restarts after 24000 frames, which makes two hits in one second.
        phase += 2.0 * M_PI * (50.0 + 150.0 * std::exp(-t * 30.0)) / 48000.0;
        b.left.push_back(static_cast<float>(0.8 * std::exp(-t * 8.0) * std::sin(phase)));
    }
    b.right = b.left;
    return b;
}

/** A folder of sounds: a spoken voice when espeak-ng is there, a kick and a mix. */
struct SoundsFolder : RegisteredSynth {
    // Static, because the sounds are made once and shared by every test of the suite. The files
    // that tests add to the folder stay there for the tests after them.
    static inline orvella::testing::TempDir* dir = nullptr;
    static inline bool voice = false;

    static void SetUpTestSuite() {
        // This static function hides the one of the base class, so GoogleTest calls only this one
        // and the synth's presets have to be registered by hand.
        RegisteredSynth::SetUpTestSuite();
        dir = new orvella::testing::TempDir;
        write_wav(dir->path() / "kick.wav", kick_sound());
        write_wav(dir->path() / "mix.wav", music(48000));
        // False when no speech could be made; then there is no vocal.wav and the test that depends
        // on it skips itself.
        voice = orvella::testing::speak_into(dir->path() / "vocal.wav", "Sing it, the quick brown fox");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    struct Run {
        std::string out;
        Status<ModeError> status;
    };
    // Takes the options by value, so the folder filled in here does not reach the caller, who can
    // reuse the same options for the next run.
    Run run(MeasurePresetsOptions options) {
        if (options.audio.empty())
            options.audio = dir->path().string();
        std::FILE* out = std::tmpfile();
        Status<ModeError> status = run_measure_presets(options, out);
        // Read before fclose, because closing a tmpfile deletes it. The output is kept on failure
        // too, so tests can check what was printed before an error.
        Run r{ testing::read_whole(out), std::move(status) };
        std::fclose(out);
        return r;
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // Drops blank lines, section lines and the header, then cuts each row at its first double
    // space, where the padding starts. Single spaces inside a name stay.
    static std::vector<std::string> row_names(const std::string& text) {
        std::vector<std::string> out;
        for (const std::string& line : lines(text))
            if (!line.empty() && !line.starts_with("==") && !line.starts_with("preset "))
                out.push_back(line.substr(0, line.find("  ")));
        return out;
    }
};

TEST_F(SoundsFolder, OnlyKeepsMatchingPresetsAndWritesTheirRenders) {
    if (!voice)
        GTEST_SKIP() << "espeak-ng is not installed (scripts/install-deps installs it)";
    MeasurePresetsOptions options;
    options.effects = { "eq", "deesser", "synth" };
    // The filter ignores capitals and matches anywhere in the name: it keeps "Vocal: Presence" and
    // a keys preset that ends in "vocal", but not "Tone: Radio voice".
    options.only = "VOCAL";
    options.write = (dir->path() / "renders").string();
    const Run r = run(options);
    ASSERT_TRUE(r.status) << r.status.error().full_text();
    const auto all = lines(r.out);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], "");
    EXPECT_EQ(all[1], "== Kesto-EQ (eq)");
    // lines() removes the line end that the header text has, so it is put back to compare.
    EXPECT_EQ(all[2] + "\n", report_header_text());
    const auto names = row_names(r.out);
    EXPECT_NE(std::ranges::find(names, "Vocal: Presence"), names.end());
    EXPECT_NE(std::ranges::find(names, "Keys: Synth, make room for the vocal"), names.end());
    EXPECT_EQ(std::ranges::find(names, "Tone: Radio voice"), names.end());
    EXPECT_EQ(r.out.find("(synth)"), std::string::npos) << "instruments are never measured";
    // Each effect gets its own folder below the given one, and the file takes its name from the
    // preset.
    EXPECT_TRUE(fs::exists(dir->path() / "renders" / "eq" / "Vocal__Presence.wav"));
    for (const std::string& line : lines(r.out)) {
        if (line.starts_with("Keys: Synth")) {
            // The nine characters from column 39 are the source name with its padding. The suite
            // never makes a keys.wav, so this row exists only if the sound is synthesized.
            EXPECT_EQ(line.substr(39, 9), "keys     ") << "synthesized without keys.wav";
        }
    }

    MeasurePresetsOptions none_match;
    none_match.effects = { "utility" };
    none_match.only = "no preset is called this";
    const Run empty = run(none_match);
    ASSERT_TRUE(empty.status);
    EXPECT_EQ(empty.out, "\n== Kesto-Utility (utility)\n" + report_header_text()) << "section and header, no rows";

    MeasurePresetsOptions synth;
    synth.effects = { "synth" };
    const Run instruments = run(synth);
    ASSERT_TRUE(instruments.status);
    // Asking for an instrument alone succeeds with no output at all, unlike the filter above,
    // which still prints a section.
    EXPECT_EQ(instruments.out, "");
}

TEST_F(SoundsFolder, GivenSettingsReplaceEveryList) {
    MeasurePresetsOptions options;
    // With no effect named, the settings are tried on each processor in registry order, so the
    // very first one that lacks the parameter stops the run.
    options.settings = { { "threshold", -20.0 } };
    const Run refused = run(options);
    ASSERT_FALSE(refused.status);
    // The first processor of the registry, a chain, has no threshold of its own.
    const std::string first = dsp::builtin_descriptors()[0].id;
    EXPECT_EQ(refused.status.error().full_text(),
              first + ": (given settings) sets 'threshold', which is no parameter");

    options.effects = { "compressor" };
    const Run one = run(options);
    ASSERT_TRUE(one.status) << one.status.error().full_text();
    EXPECT_EQ(row_names(one.out), std::vector<std::string>{ "(given settings)" });
}

TEST_F(SoundsFolder, AMissingFolderStillPlaysPadAndKeysThenStopsAtTheMix) {
    MeasurePresetsOptions options;
    options.audio = (dir->path() / "nowhere").string();
    options.effects = { "eq" };
    options.only = "keys";
    const Run keys = run(options);
    ASSERT_TRUE(keys.status) << keys.status.error().full_text();
    EXPECT_FALSE(row_names(keys.out).empty()) << "keys are synthesized";

    // This needs a recorded voice. Without vocal.wav the run falls back to mix.wav, and as that is
    // missing too, the error names the mix and not the voice.
    options.only = "vocal";
    const Run r = run(options);
    ASSERT_FALSE(r.status);
    EXPECT_EQ(r.status.error().full_text(), "no " + (dir->path() / "nowhere" / "mix.wav").string());
    EXPECT_TRUE(r.out.starts_with("\n== Kesto-EQ (eq)\n" + report_header_text())) << "printed before the error stays";
}

TEST_F(SoundsFolder, ADuckerGetsTheKickAsItsSidechainWhenThereIsOne) {
    MeasurePresetsOptions options;
    options.effects = { "gate" };
    options.only = "bass under the kick";
    // Forces the mix as the sound that is measured, so between the two runs only the sidechain can
    // differ.
    options.source = "mix";
    const Run with_kick = run(options);
    ASSERT_TRUE(with_kick.status) << with_kick.status.error().full_text();
    ASSERT_EQ(row_names(with_kick.out), std::vector<std::string>{ "Ducker: Bass under the kick" });

    // A second folder with the mix but no kick. The preset is still measured and gives the same
    // row name, only with other values.
    orvella::testing::TempDir no_kick;
    fs::copy_file(dir->path() / "mix.wav", no_kick / "mix.wav");
    options.audio = no_kick.path().string();
    const Run without = run(options);
    ASSERT_TRUE(without.status) << without.status.error().full_text();
    ASSERT_EQ(row_names(without.out), row_names(with_kick.out));
    EXPECT_NE(without.out, with_kick.out) << "the kick ducks the mix only when it is there";
}

TEST_F(SoundsFolder, APresetListFileReplacesTheFactoryPresets) {
    const fs::path file = dir->path() / "mine.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // run reads it. "nope" is no processor, but the run has to succeed all the same.
    std::ofstream(file) << R"({"compressor": [], "eq": [["Mine", {"b1_gain": 3}], ["Snare: Crack", {}]], "nope": []})";
    MeasurePresetsOptions options;
    options.presets = file.string();
    const Run r = run(options);
    ASSERT_TRUE(r.status) << r.status.error().full_text();
    EXPECT_EQ(r.out.find("(compressor)"), std::string::npos) << "an empty list prints no section";
    EXPECT_EQ(lines(r.out)[1], "== Kesto-EQ (eq)");
    EXPECT_EQ(row_names(r.out), (std::vector<std::string>{ "Mine", "Snare: Crack" }));
    // No snare.wav: measured on the mix, and the row still says snare.
    EXPECT_EQ(lines(r.out).back().substr(39, 9), "snare    ");

    // Opening the file again empties it, so only the faulty preset is left.
    std::ofstream(file) << R"({"eq": [["Mine", {"no_such": 3}]]})";
    const Run refused = run(options);
    ASSERT_FALSE(refused.status);
    EXPECT_EQ(refused.status.error().full_text(), "eq: Mine sets 'no_such', which is no parameter");
}

TEST_F(SoundsFolder, APackagedLv2PluginAsAReference) {
    if (!fs::exists("/usr/lib/lv2/nodelay.lv2"))
        GTEST_SKIP() << "the LV2 bundle nodelay.lv2 is not installed (Debian package x42-plugins)";
    orvella::testing::TempDir home;
    fs::create_directories(home / "lv2");
    // Links just these bundles into a folder of its own, which LV2_PATH names, so the scan does
    // not depend on what else is installed. core.lv2 is left out when the system has none.
    for (const char* bundle : { "nodelay.lv2", "core.lv2" })
        if (fs::exists(fs::path("/usr/lib/lv2") / bundle))
            fs::create_directory_symlink(fs::path("/usr/lib/lv2") / bundle, home / "lv2" / bundle);
    // Home, cache and configuration all lie in the temporary folder, so the program leaves the
    // user's own files alone, and both commands below share one state.
    const std::vector<std::string> env{ "HOME=" + home.path().string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                                        "XDG_CONFIG_HOME=" + (home / "config").string(),
                                        "LV2_PATH=" + (home / "lv2").string(), "NO_COLOR=1" };
    const auto scanned = testing::run_orvella({ "plugins" }, env);
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    const auto r = testing::run_orvella({ "measure-presets", "--audio", dir->path().string(), "--plugin",
                                          "No Delay Line", "--write", (home / "out").string() },
                                        env);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto all = lines(r.out);
    // One header and one row: a plug-in is measured once, as set by --set or else at its defaults,
    // and on the mix when no source is given.
    ASSERT_EQ(all.size(), 2u) << r.out;
    EXPECT_EQ(all[0] + "\n", report_header_text()) << "no section line";
    EXPECT_TRUE(all[1].starts_with("No Delay Line")) << all[1];
    EXPECT_EQ(all[1].substr(39, 9), "mix      ");
    EXPECT_TRUE(all[1].ends_with("| ")) << "no meters";
    // With no effect id there is no folder in between, and the source is part of the file name.
    EXPECT_TRUE(fs::exists(home / "out" / "No_Delay_Line_mix.wav"));

    const auto kick = testing::run_orvella({ "measure-presets", "--audio", dir->path().string(), "--plugin",
                                             "No Delay Line", "--source", "kick", "--set", "nope=1" },
                                           env);
    // A refused parameter ends the program with status 1 and the same message that the render call
    // gives, after "error: ".
    EXPECT_EQ(kick.status, 1);
    EXPECT_EQ(kick.err, "error: No Delay Line has no parameter 'nope'\n");
}

// Values far outside their ranges went to the processors as they were: a
// makeup of 1e6 dB, a low cut of -1e6 Hz or a feedback of 1e30 printed NaN
// rows (and exit status 0), a makeup of 100 dB measured 75.6 LUFS where the
// range stops at 24. Each is measured at the end of its range.
TEST_F(SoundsFolder, ValuesOutsideTheirRangesAreMeasuredAtTheirEnds) {
    const fs::path file = dir->path() / "far.json";
    // The makeup range ends at 24, so "Far" and "Above" must both give the row of "Top". "Echo"
    // and "Dark" only have to give finite numbers.
    std::ofstream(file) << R"({"compressor": [["Far", {"makeup": 1e6}], ["Above", {"makeup": 100}], ["Top", {"makeup": 24}]],
                               "delay": [["Echo", {"feedback": 1e30}]], "reverb": [["Dark", {"low_cut": -1e6}]]})";
    MeasurePresetsOptions options;
    options.presets = file.string();
    options.effects = { "compressor", "delay", "reverb" };
    const Run r = run(options);
    ASSERT_TRUE(r.status) << r.status.error().full_text();
    EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
    std::map<std::string, std::string> measured;
    for (const std::string& line : lines(r.out))
        if (line.size() > 38)
            measured[line.substr(0, line.find("  "))] = line.substr(38);
    // Needed before the comparisons: operator[] adds an empty string for a missing name, and two
    // missing rows would then count as equal.
    ASSERT_TRUE(measured.contains("Top")) << r.out;
    EXPECT_EQ(measured["Far"], measured["Top"]);
    EXPECT_EQ(measured["Above"], measured["Top"]);
    EXPECT_TRUE(measured.contains("Echo") && measured.contains("Dark")) << r.out;
}

TEST_F(SoundsFolder, TheCommandAsAUserRunsIt) {
    const auto run = testing::run_orvella({ "measure-presets", "--audio", dir->path().string(), "eq" },
                                          { "HOME=" + dir->path().string(), "NO_COLOR=1" });
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> factory;
    for (const auto& [name, params] : editors::factory_preset_table("eq"))
        factory.push_back(name.substr(0, 38));
    EXPECT_EQ(row_names(run.out), factory) << "one row per factory preset, in table order";

    // --dump takes processor names as well, and one that fits nothing still exits with 0.
    const auto dump = testing::run_orvella({ "measure-presets", "--dump", "nothing" }, { "HOME=" + dir->path().string() });
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, "{}\n");
    const auto bad = testing::run_orvella({ "measure-presets", "--audio", dir->path().string(), "--presets",
                                            (dir->path() / "none.json").string() },
                                          { "HOME=" + dir->path().string() });
    EXPECT_EQ(bad.status, 1);
    // The list is parsed before the first section is printed, so a failed run leaves standard
    // output empty.
    EXPECT_EQ(bad.out, "") << "nothing printed before the file is read";
}

} // namespace
} // namespace orvella::app
