/*
 * Checks how NAM capture data turns into records, how a loaded set is named and ordered, and which
 * message a refused file gives. Small one-layer WaveNet documents are built as JSON here and take
 * one of two paths: wrapped by blob() into parse_amp_models, which skips entries it can't read, or
 * as plain file bytes into load_captures, which reports an error instead. One test has several
 * threads ask for the built-in captures at once. The last one compares the amp catalogue with the
 * choice lists in the amp_rig descriptor.
 */
#include <orvella/dsp/amp_captures.hpp>
#include <orvella/dsp/amp_models.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace orvella::dsp {
namespace {

using Json = nlohmann::json;

// The error texts expected further down quote the weight count this layout needs, so a changed
// size here changes those numbers too.
Json tiny_config() {
    return { { "layers",
               { { { "input_size", 1 }, { "condition_size", 1 }, { "head_size", 1 }, { "channels", 1 },
                   { "kernel_size", 1 }, { "dilations", { 1 } }, { "activation", "Tanh" },
                   { "gated", false }, { "head_bias", false } } } },
             { "head", nullptr },
             { "head_scale", 1.0 } };
}

// A one-channel, one-layer network needs 8 weights.
Json tiny_model(Json metadata = Json::object()) {
    return { { "version", "0.5.0" }, { "architecture", "WaveNet" }, { "config", tiny_config() },
             { "metadata", metadata }, { "weights", { 1, 0.5, 0, 0.25, 1, 0, 1, 1 } } };
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return { text.begin(), text.end() }; }

// Builds one container entry: a four-byte length, the header text, then rest_bytes of payload. A
// test can pass claimed to make the length field lie; 0xFFFFFFFF is taken as "use the real size",
// so that value itself can't be claimed.
std::vector<std::uint8_t> blob(const std::string& header, std::size_t rest_bytes,
                               std::uint32_t claimed = 0xFFFFFFFF) {
    const std::uint32_t h = claimed == 0xFFFFFFFF ? static_cast<std::uint32_t>(header.size()) : claimed;
    std::vector<std::uint8_t> out;
    // Lowest byte first: a header of 300 bytes (0x12C) starts with 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(h >> shift));
    for (const char ch : header) out.push_back(static_cast<std::uint8_t>(ch));
    for (std::size_t i = 0; i < rest_bytes; ++i) {
        // Little-endian floats 0.5, 1.5, 2.5, ... then a ragged tail.
        const auto bits = std::bit_cast<std::uint32_t>(0.5f + static_cast<float>(i / 4));
        // i / 4 picks the float and i % 4 the byte in it, so payload byte 5 is the second byte of
        // 1.5.
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * (i % 4))));
    }
    return out;
}

TEST(AmpCaptures, ContainerBlobsParseOrAreSkipped) {
    Json header = tiny_model();
    header.erase("weights");
    const std::string text = header.dump();
    Json no_config = header;
    no_config.erase("config");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int weights; // -1: skipped
    };
    // Expected counts are the payload bytes divided by 4, rounded down: 35 bytes still give 8
    // weights, and 3 bytes give a record with none. For the bad UTF-8 case, dump() sorts the keys,
    // so the text ends in the version string; 0xFF lands inside that string and the JSON is broken
    // in its encoding alone, not its structure.
    const Case cases[] = {
        { "whole", blob(text, 8 * 4), 8 },
        { "ragged rest keeps whole floats", blob(text, 8 * 4 + 3), 8 },
        { "no rest", blob(text, 0), 0 },
        { "three bytes of rest", blob(text, 3), 0 },
        { "trailing whitespace", blob(text + " \t\r\n", 8), 2 },
        { "weights in the header are replaced", blob(tiny_model().dump(), 4), 1 },
        { "under four bytes", { 1, 0, 0 }, -1 },
        { "header past the end", blob(text, 0, static_cast<std::uint32_t>(text.size() + 1)), -1 },
        { "bad UTF-8", blob(text.substr(0, text.size() - 2) + "\xff\"}", 4), -1 },
        { "not JSON", blob("{\"architecture\":", 4), -1 },
        { "text after the JSON", blob(text + " x", 4), -1 },
        { "refused by the reader", blob(no_config.dump(), 28), -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser takes a span of blobs, so a single blob is passed as a one-element span over
        // this local.
        const std::span<const std::uint8_t> one(c.bytes);
        const auto records = parse_amp_models(std::span(&one, 1));
        if (c.weights < 0) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        // A wrong size has to end the test here, because the loop below indexes by the record's
        // own count and would otherwise compare too few or too many values.
        ASSERT_EQ(records[0].weights.size(), static_cast<std::size_t>(c.weights));
        for (std::size_t i = 0; i < records[0].weights.size(); ++i) {
            // Values of the form k + 0.5 are exact in a float, so plain equality holds. It also
            // shows where the weights came from: the payload starts with 0.5, the header's own
            // list with 1.
            EXPECT_EQ(records[0].weights[i], 0.5f + static_cast<float>(i));
        }
    }
    // Without weights the record exists, but the builder refuses it.
    const auto empty = blob(text, 0);
    const std::span<const std::uint8_t> one(empty);
    // at(0) throws if parsing gave no record, which fails the test instead of reading past the
    // end.
    const auto model = NamModel::build(parse_amp_models(std::span(&one, 1)).at(0));
    ASSERT_FALSE(model.ok());
    EXPECT_EQ(model.error().message, "the model has 0 weights where its layers need 8");
}

TEST(AmpCaptures, BuiltInContainerIsShared) {
    // Sized up front and not resized while the threads run: each thread writes its own slot, so no
    // lock is needed, and joining them before the comparison makes the writes visible.
    std::vector<const void*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // i is captured by copy because the loop goes on changing it while the thread runs.
        threads.emplace_back([&seen, i] { seen[i] = &builtin_amp_captures(); });
    }
    for (auto& t : threads) t.join();
    for (const void* s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(AmpCaptures, LoadedFilesAreDescribedAndOrdered) {
    const auto file = [](Json metadata) { return bytes_of(tiny_model(std::move(metadata)).dump()); };
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> files;
        const char* description;
        std::vector<float> gains; // NaN: none
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    // gains lists the order expected after loading: ascending, with captures that have no gain
    // last. The description comes from the order chosen, before sorting: files with gains 0.8,
    // none and 0.2 end up as 0.2, 0.8, none, yet the text names "High", the first file given. In
    // the total order, -0.0 comes before 0.0 although the two compare equal.
    const Case cases[] = {
        { "make and model on the first of three",
          { file({ { "gear_make", "Acme" }, { "gear_model", "Tube 50" } }), file({}), file({ { "gear_make", "Other" } }) },
          "Acme Tube 50 · 3 captures", { none, none, none } },
        { "model only", { file({ { "gear_model", "Tube 50" } }), file({}) }, "Tube 50 · 2 captures", { none, none } },
        { "one with gear", { file({ { "gear_make", "Acme" } }) }, "Acme", { none } },
        { "one without", { file({}) }, "1 capture", { none } },
        { "two without", { file({}), file({}) }, "2 captures", { none, none } },
        { "gain orders, the first as chosen names",
          { file({ { "gain", 0.8 }, { "gear_make", "High" } }), file({ { "gear_make", "None" } }),
            file({ { "gain", 0.2 }, { "gear_make", "Low" } }) },
          "High · 3 captures", { 0.2f, 0.8f, none } },
        { "total order and stability",
          { file({ { "gain", 0.0 } }), file({ { "gain", -0.0 } }), file({ { "gain", -1.0 } }), file({}),
            file({ { "gain", 3.0e38 } }) },
          "5 captures", { -1.0f, -0.0f, 0.0f, 3.0e38f, none } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = load_captures(LoadedFile { LoadedFile::ManyBytes { c.files } });
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(loaded->description, c.description);
        ASSERT_EQ(loaded->records.size(), c.gains.size());
        for (std::size_t i = 0; i < c.gains.size(); ++i) {
            const auto gain = loaded->records[i].metadata_number("gain");
            ASSERT_EQ(gain.has_value(), !std::isnan(c.gains[i])) << i;
            if (gain) {
                // Compares bit patterns, since -0.0f == 0.0f is true and would let the two zeros
                // pass in the wrong order.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(*gain), std::bit_cast<std::uint32_t>(c.gains[i])) << i;
            }
        }
    }
    // Records without gain keep the order chosen.
    auto loaded = load_captures(LoadedFile { LoadedFile::ManyBytes {
        { file({ { "gear_make", "A" } }), file({ { "gear_make", "B" } }), file({ { "gear_make", "C" } }) } } });
    ASSERT_TRUE(loaded.ok());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded->records[i].metadata_text("gear_make"), std::string(1, char('A' + i)));
    }
}

TEST(AmpCaptures, FailedLoadsSayWhy) {
    const auto good = bytes_of(tiny_model().dump());
    Json short_weights = tiny_model();
    short_weights["weights"].erase(0);
    const auto with_rate = [](double rate) {
        Json model = tiny_model();
        model["sample_rate"] = rate;
        return LoadedFile { LoadedFile::Bytes { bytes_of(model.dump()) } };
    };
    const char* bad_rate = "the model's \"sample_rate\" is not a usable rate (1000 to 1536000 Hz)";
    // Read as an infinity, it played nothing but infinities.
    Json huge_weight = tiny_model();
    // A double holds 1e78, so the JSON itself is valid; the limit is met on the way to a float,
    // whose largest value is about 3.4e38.
    huge_weight["weights"][0] = 1e78;
    struct Case {
        const char* name;
        LoadedFile file;
        const char* message;
    };
    // One broken file among three fails the whole load rather than leaving a set of two. The rates
    // 999 and 1536001 lie one hertz outside the accepted range, one at each end.
    Case cases[] = {
        { "decoded audio", LoadedFile { LoadedFile::Audio { { { 0.0f } }, 48000 } }, "not NAM captures" },
        { "no files", LoadedFile { LoadedFile::ManyBytes {} }, "no captures" },
        { "not UTF-8", LoadedFile { LoadedFile::Bytes { { 0x7B, 0xFF, 0x7D } } }, "not a NAM model" },
        { "not JSON", LoadedFile { LoadedFile::Bytes { bytes_of("hello") } }, "the file is not a NAM model" },
        { "second of three broken",
          LoadedFile { LoadedFile::ManyBytes { { good, bytes_of(short_weights.dump()), good } } },
          "the model has 7 weights where its layers need 8" },
        { "a rate that rounds to zero", with_rate(0.4), bad_rate },
        { "a rate below the decoder's", with_rate(999.0), bad_rate },
        // Preparing at this rate took minutes and hundreds of megabytes.
        { "a rate of 2^32 - 1", with_rate(4294967295.0), bad_rate },
        { "a rate above the decoder's", with_rate(1536001.0), bad_rate },
        { "a weight no float holds", LoadedFile { LoadedFile::Bytes { bytes_of(huge_weight.dump()) } },
          "a weight of the model is a number no 32-bit float holds (1e+78)" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the file out of its case, which is why the array is not const.
        const auto loaded = load_captures(std::move(c.file));
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, c.message);
    }
}

} // namespace
} // namespace orvella::dsp

namespace orvella::dsp {
namespace {

TEST(AmpModels, CatalogueRowsAreTheRigsAmpChoices) {
    const auto* rig = find_descriptor("amp_rig");
    ASSERT_NE(rig, nullptr);
    const auto param = [&](std::string_view id) {
        return *std::find_if(rig->params.begin(), rig->params.end(), [&](const auto& p) { return p.id == id; });
    };
    const auto amp = param("amp");
    const auto cab = param("cab");
    ASSERT_EQ(amp.choices.size(), AMP_MODELS.size() + 1);
    EXPECT_EQ(amp.choices[0], "Capture");
    // Choice 0 is "Capture", so catalogue row r is choice r + 1: the first simulated amp is picked
    // with the value 1. Adding or moving a row shifts the values after it.
    for (std::size_t row = 0; row < AMP_MODELS.size(); ++row) {
        const AmpModel& m = AMP_MODELS[row];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(amp.choices[row + 1], m.name);
        EXPECT_LT(m.cabinet, cab.choices.size());
        EXPECT_GE(m.stages.size(), 3u);
        EXPECT_LE(m.stages.size(), 5u);
        // The stage count itself is allowed here, unlike the cabinet index above, which has to
        // name an existing choice.
        EXPECT_LE(m.tone_stack_position, m.stages.size());
        // Both searches agree when the first parenthesis opens a year such as "(1965)", and also
        // when there is none, as both then return npos. A text like "Amp (by X)" gives 4 against
        // npos and fails.
        EXPECT_EQ(m.gear.find('('), m.gear.find("(19")); // years only, no credits
        for (const double c : { m.c1, m.c2, m.c3 }) EXPECT_LT(c, 1e-6);
    }
}

} // namespace
} // namespace orvella::dsp
