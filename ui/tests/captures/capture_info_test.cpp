/*
 * Pins down how a capture's text and path become its title, subtitle, category word and gain, and
 * how free text becomes a file name. The helpers wrap a few metadata members in a small document,
 * pass it to read_capture_info and compare the fields that come back. Absent or wrongly typed
 * metadata has to fall back to a default, while text that is not one well-formed JSON value has to
 * give an error.
 */
#include "orvella/ui/captures/capture_library.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella::ui {
namespace {

const std::string dot = " \u00b7 ";

// `members` is the inside of the metadata object without its braces, so an empty text gives an
// empty object. The weights follow it, so each read also has to get past an array it makes no use
// of.
std::string with_metadata(std::string_view members) {
    return R"({"version": "0.5.2", "metadata": {)" + std::string(members) +
           R"(}, "architecture": "WaveNet", "weights": [0.25, -1.5e-3, 7]})";
}

// A failed read is reported but does not stop the test: an empty CaptureInfo goes back, so value()
// is not called on an error and the remaining cases still run.
CaptureInfo read_ok(std::string_view text, const char* path = "/caps/Bright Clean.nam") {
    auto info = read_capture_info(path, text);
    EXPECT_TRUE(info.ok()) << (info.ok() ? "" : info.error().message);
    return info.ok() ? info.value() : CaptureInfo{};
}

// Case, outer blanks and the choice of - or _ do not matter, but a blank between words is no
// separator: "AMP_CAB" is a full rig, "amp cab" is Other.
TEST(CaptureInfo, CategoryWordsFromGearType) {
    const std::vector<std::pair<std::string, std::string>> cases{
        { "Amp-Cab", "Full rigs" },    { "AMP_CAB", "Full rigs" },  { "amp-cab", "Full rigs" },
        { "amp cab", "Other" },        { "Pedal", "Pedals" },       { "IR", "Cabinets (IR)" },
        { "Studio", "Outboard" },      { "preamp", "Preamps" },     { "amp", "Amps" },
        { "full-rig", "Full rigs" },   { "pedal_amp", "Full rigs" }, { "amp_pedal_cab", "Full rigs" },
        { "cab", "Cabinets (IR)" },    { "outboard", "Outboard" },  { "  amp  ", "Amps" },
        { "synth", "Other" },
    };
    for (const auto& [gear_type, word] : cases)
        EXPECT_EQ(read_ok(with_metadata(R"("gear_type": ")" + gear_type + "\"")).category_word, word) << gear_type;
    EXPECT_EQ(read_ok(with_metadata("")).category_word, "Other");
    EXPECT_EQ(read_ok(with_metadata(R"("gear_type": 3)")).category_word, "Other");
}

TEST(CaptureInfo, GainOnlyFromNumbers) {
    const std::vector<std::pair<std::string, std::optional<float>>> cases{
        { "7", 7.0f }, { "-2", -2.0f }, { "6.5", 6.5f }, { "\"7\"", std::nullopt }, { "null", std::nullopt },
        { "[7]", std::nullopt },
    };
    for (const auto& [value, gain] : cases)
        EXPECT_EQ(read_ok(with_metadata(R"("gain": )" + value)).gain, gain) << value;
}

// The title is make and model, as far as given, then the name, then the file's stem. The subtitle
// is the name, unless the title already says it, and the maker; the stem steps in only when both
// leave nothing. So make and name "Vox" give the subtitle "bright clean" from the path, but name
// "Crunch" with a maker gives just "by Studio A".
TEST(CaptureInfo, TitlesAndSubtitles) {
    struct Case {
        std::string members;
        const char* path;
        std::string title, subtitle;
    };
    const std::vector<Case> cases{
        { R"("gear_make": "Fender", "gear_model": "Deluxe Reverb", "name": "Clean 3", "modeled_by": "Studio A")",
          "/c/x.nam", "Fender Deluxe Reverb", "Clean 3" + dot + "by Studio A" },
        { R"("gear_model": "Deluxe Reverb")", "/c/take 2.nam", "Deluxe Reverb", "take 2" },
        { R"("name": "Crunch", "modeled_by": "Studio A")", "/c/x.nam", "Crunch", "by Studio A" },
        { "", "/c/My Amp.nam", "My Amp", "My Amp" },
        { R"("gear_make": "Vox", "name": "Vox")", "/c/bright clean.nam", "Vox", "bright clean" },
        // White space alone is no make; the comparison with the title is exact.
        { R"("gear_make": "   ", "gear_model": "Plexi", "name": "plexi")", "/c/p.nam", "Plexi", "plexi" },
        { R"("gear_make": " Fender ", "gear_model": 12, "name": "Fender")", "/c/f.nam", "Fender", "f" },
    };
    for (const auto& c : cases) {
        const auto info = read_ok(with_metadata(c.members), c.path);
        EXPECT_EQ(info.title, c.title) << c.members;
        EXPECT_EQ(info.subtitle, c.subtitle) << c.members;
        EXPECT_EQ(info.path, std::filesystem::path(c.path));
    }
}

TEST(CaptureInfo, DocumentsWithoutUsableMetadataGiveTheStem) {
    // In the last text the key comes twice and the later null wins, so the name "A" is lost.
    for (const std::string text : { R"([{"metadata": {"name": "A"}}])", R"({"metadata": "Fender"})", "{}", "42",
                                    R"({"metadata": {"name": "A"}, "metadata": null})" }) {
        const auto info = read_ok(text, "/caps/take.01.nam");
        EXPECT_EQ(info.title, "take.01") << text;
        EXPECT_EQ(info.subtitle, "take.01") << text;
        EXPECT_EQ(info.category_word, "Other") << text;
        EXPECT_FALSE(info.gain) << text;
    }
    EXPECT_EQ(read_ok("{}", "/caps/.x.nam").title, ".x");
    EXPECT_EQ(read_ok("{}", "/caps/..").title, "..");
}

TEST(CaptureInfo, RefusesAnythingButOneJsonValue) {
    const auto trailing = read_capture_info("/c/a.nam", "{\"metadata\": {}}\n  x");
    ASSERT_FALSE(trailing.ok());
    EXPECT_EQ(trailing.error().message, "trailing characters at line 2 column 3");

    // The weights are passed over but still checked.
    EXPECT_TRUE(read_capture_info("/c/a.nam", with_metadata("") + " \n\t").ok());
    EXPECT_FALSE(read_capture_info("/c/a.nam", R"({"metadata": {}, "weights": [1, 2,]})").ok());
    EXPECT_FALSE(read_capture_info("/c/a.nam", "").ok());
    EXPECT_FALSE(read_capture_info("/c/a.nam", "{\"metadata\": {\"name\": \"\xff\"}}").ok());
    // A crafted file does not run the reader off the stack.
    EXPECT_TRUE(read_capture_info("/c/a.nam", std::string(128, '[') + "0" + std::string(128, ']')).ok());
    // 128 nested arrays are still accepted; one more is refused although the text is well-formed
    // JSON.
    EXPECT_FALSE(read_capture_info("/c/a.nam", std::string(129, '[') + "0" + std::string(129, ']')).ok());
}

// Spaces at the ends go first, then dots, once each: " .x. " becomes "x", but ". x ." keeps the
// spaces its dots had covered. An unfit character gives one underscore however many bytes it has,
// so the no-break space after x yields "x_". The fallback is used only when nothing is left, as
// with "...".
TEST(SafeCaptureName, KeepsWhatAFileNameMayHold) {
    const std::vector<std::pair<std::string, std::string>> cases{
        { "Fender Deluxe / 1965", "Fender Deluxe _ 1965" },
        { "...", "Captures" },
        { "", "Captures" },
        { "???", "___" },
        { " .x. ", "x" },
        { ". x .", " x " },
        { "Ä ß (Live) v1.2-b_c", "Ä ß (Live) v1.2-b_c" },
        { "a\tb\x01", "a_b_" },
        { "\xff", "_" },
        { "  x\u00a0", "x_" },
        { " \t ", "_" },
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(safe_capture_name(text, "Captures"), name) << text;
}

} // namespace
} // namespace orvella::ui
