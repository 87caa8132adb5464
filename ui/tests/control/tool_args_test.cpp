// The argument readers every assistant tool shares: positions, tracks,
// clips, id numbers, formats and the plug-in parameter list.
#include "orvella/ui/control/tool_args.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// Checks how JSON arguments from a tool call become positions, track and clip references, numbers
// and formats, and how a bad value becomes the exact error text the caller reads. Several tests
// run a table of inputs, where an expectation of nullopt stands for a refusal. The track tests
// share the project built here: tracks "Bass", "bass" and "3" in that order, with clip 500 on the
// first, so they can fetch ids by index. The later tests go the other way and pin how numbers,
// file errors and plug-in parameters are written out.
Project two_tracks_and_a_clip() {
    Project project = Project::create("Song", 48000);
    const auto bass = project.add_track("Bass");
    // Differs from the first track in case alone, so a lookup shows whether the exact spelling
    // wins.
    const auto lower = project.add_track("bass");
    // A name made of digits, to tell a quoted "3" (a name) from a bare number (an id).
    const auto digits = project.add_track("3");
    (void)lower;
    (void)digits;
    Clip clip;
    clip.id = 500;
    clip.length = 100;
    project.track_mut(bass)->clips.push_back(clip);
    return project;
}

TEST(ToolArgs, PositionsReadSecondsOrExactSamples) {
    struct Case {
        const char* args;
        std::uint32_t rate;
        std::optional<std::uint64_t> expect;
    };
    // Seconds are multiplied by the rate and rounded to the nearest sample: 0.00001 s at 48000 is
    // 0.48 and gives 0, 0.0000105 s is 0.504 and gives 1. The {"samples": n} form does not use the
    // rate, so it works at rate 0 too. Negative positions are refused, but -0.0 counts as 0, and a
    // position too large for 64 bits is held at the maximum.
    const Case cases[] = {
        { R"({"at": 1.5})", 48000, 72000 },
        { R"({"at": 0.00001})", 48000, 0 },
        { R"({"at": 0.0000105})", 48000, 1 },
        { R"({"at": 2})", 48000, 96000 },
        { R"({"at": -0.0})", 48000, 0 },
        { R"({"at": {"samples": 44100}})", 48000, 44100 },
        { R"({"at": {"samples": 44100}})", 0, 44100 },
        { R"({"at": {"samples": 1.5}})", 48000, std::nullopt },
        { R"({"at": {"samples": -3}})", 48000, std::nullopt },
        { R"({"at": {}})", 48000, std::nullopt },
        { R"({"at": -0.5})", 48000, std::nullopt },
        { R"({"at": -2})", 48000, std::nullopt },
        { R"({"at": "1.5"})", 48000, std::nullopt },
        { R"({"at": 1e300})", 48000, std::numeric_limits<std::uint64_t>::max() },
        { R"({})", 48000, std::nullopt },
        { R"([1.5])", 48000, std::nullopt },
        { R"(null)", 48000, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(position_arg(json::parse(c.args), c.rate, "at"), c.expect);
    }
}

TEST(ToolArgs, TrackReferencesResolveOrNameTheFailure) {
    const Project project = two_tracks_and_a_clip();
    const auto id_of = [&](std::size_t index) { return project.tracks[index]->id; };
    struct Case {
        const char* value; // nullptr: the member is absent
        std::optional<ChainOwner> expect;
        const char* error;
    };
    // Kept in a named string because the case table stores its c_str() pointer, which must stay
    // valid through the loop.
    const std::string id_text = std::to_string(id_of(0));
    // An exact name beats one that differs in case, and among the latter the first track wins:
    // "bass" finds index 1, "BASS" finds index 0. A number counts as an id only when written as an
    // integer, so 1.0 fails. A refused value is echoed as compact JSON, and a {"clip": ...} whose
    // id is not a number falls through to the track message.
    const Case cases[] = {
        { R"("MASTER")", ChainOwner::master(), "" },
        { R"("master")", ChainOwner::master(), "" },
        { id_text.c_str(), ChainOwner::track(id_of(0)), "" },
        { R"(999)", std::nullopt, "no track 999" },
        { R"("bass")", ChainOwner::track(id_of(1)), "" },
        { R"("Bass")", ChainOwner::track(id_of(0)), "" },
        { R"("BASS")", ChainOwner::track(id_of(0)), "" },
        { R"("3")", ChainOwner::track(id_of(2)), "" },
        { R"("Drums")", std::nullopt, R"(no track "Drums")" },
        { R"({"clip": 500})", ChainOwner::clip(500), "" },
        { R"({"clip": 12})", std::nullopt, "no clip 12" },
        { R"({"clip": "12"})", std::nullopt, R"(no track {"clip":"12"})" },
        { R"({"track": 1})", std::nullopt, R"(no track {"track":1})" },
        { R"(null)", std::nullopt, "no track null" },
        { R"(true)", std::nullopt, "no track true" },
        { R"(-1)", std::nullopt, "no track -1" },
        { R"(1.0)", std::nullopt, "no track 1.0" },
        { R"([1])", std::nullopt, "no track [1]" },
        { nullptr, std::nullopt, "a track is needed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        // JSON null and an absent member are different cases with different errors, so absence is
        // passed as a null pointer and not as this placeholder value.
        const json value = c.value ? json::parse(c.value) : json();
        const auto owner = resolve_track_arg(project, c.value ? &value : nullptr);
        if (c.expect) {
            ASSERT_TRUE(owner) << owner.error();
            EXPECT_EQ(*owner, *c.expect);
        } else {
            ASSERT_FALSE(owner);
            EXPECT_EQ(owner.error(), c.error);
        }
    }
}

TEST(ToolArgs, PlainTrackRefusesTheMasterAndClips) {
    const Project project = two_tracks_and_a_clip();
    const json master = "Master";
    const json clip = json::parse(R"({"clip": 500})");
    EXPECT_EQ(plain_track_arg(project, &master).error(), "the master has no clips");
    EXPECT_EQ(plain_track_arg(project, &clip).error(), "a track is needed here, not a clip");
    const json bass = "Bass";
    EXPECT_EQ(*plain_track_arg(project, &bass), project.tracks[0]->id);
    // The braces build a list holding the one id 500, not 500 elements.
    EXPECT_EQ(clip_ids_of_track(project, project.tracks[0]->id), std::vector<std::uint64_t>{ 500 });
    // An unknown track id gives an empty list here, not an error.
    EXPECT_TRUE(clip_ids_of_track(project, 999).empty());
}

TEST(ToolArgs, ListsOfTracksStopAtTheFirstBadElement) {
    const Project project = two_tracks_and_a_clip();
    const std::uint64_t bass = project.tracks[0]->id;
    const std::uint64_t lower = project.tracks[1]->id;

    // With a limit of 3 the fourth element is not resolved, so "nowhere" raises no error and the
    // three targets before it come back in order.
    const json four = json::parse(R"(["Bass", "master", {"clip": 500}, "nowhere"])");
    const std::vector<json> four_elements(four.begin(), four.end());
    const auto targets = targets_arg(four_elements, project, 3);
    ASSERT_TRUE(targets) << targets.error();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*targets, (std::vector<ChainOwner>{ ChainOwner::track(bass), ChainOwner::master(), ChainOwner::clip(500) }));

    struct Case {
        const char* elements;
        // An empty list is a success; nullopt marks the rows where both readers must fail.
        std::optional<std::vector<std::uint64_t>> tracks;
        const char* tracks_error;
        const char* range_error;
    };
    // The two readers differ just in how they word a refusal of the master or a clip. In the last
    // row "Missing" comes before "master", so both report the missing track: the first bad element
    // decides.
    const Case cases[] = {
        { R"([])", std::vector<std::uint64_t>{}, "", "" },
        // A track named again is the same track: each once, where first named.
        { R"(["Bass", "bass", "Bass", "bass"])", std::vector<std::uint64_t>{ bass, lower }, "", "" },
        { R"(["master"])", std::nullopt, "`tracks` takes tracks", "the master has no clips" },
        { R"(["Master"])", std::nullopt, "`tracks` takes tracks", "the master has no clips" },
        { R"([{"clip": 500}])", std::nullopt, "`tracks` takes tracks", "a track is needed here, not a clip" },
        { R"(["Bass", "Missing", "master"])", std::nullopt, R"(no track "Missing")", R"(no track "Missing")" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        const json array = json::parse(c.elements);
        const std::vector<json> elements(array.begin(), array.end());
        const auto tracks = tracks_arg(elements, project);
        const auto range = range_tracks_arg(elements, project);
        if (c.tracks) {
            ASSERT_TRUE(tracks) << tracks.error();
            ASSERT_TRUE(range) << range.error();
            EXPECT_EQ(*tracks, *c.tracks);
            EXPECT_EQ(*range, *c.tracks);
        } else {
            ASSERT_FALSE(tracks);
            ASSERT_FALSE(range);
            EXPECT_EQ(tracks.error(), c.tracks_error);
            EXPECT_EQ(range.error(), c.range_error);
        }
    }
}

TEST(ToolArgs, ScalarReaders) {
    // The parser keeps 4 as an integer but 4.0 and 4e0 as floating point, which is why
    // required_arg takes the first and refuses the other two.
    const json args = json::parse(
        R"({"insert": 4, "float": 4.0, "neg": -4, "exp": 4e0, "text": "x", "flag": true, "gain": -3, "big": 5000000000})");
    EXPECT_EQ(*required_arg(args, "insert"), 4u);
    for (const char* key : { "float", "neg", "exp", "text", "flag", "missing" }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(required_arg(args, key).error(), "`" + std::string(key) + "` is needed");
    }
    EXPECT_EQ(required_arg(json::array({ 1 }), "insert").error(), "`insert` is needed");
    EXPECT_EQ(string_arg(args, "text"), "x");
    EXPECT_EQ(string_arg(args, "flag"), std::nullopt);
    EXPECT_EQ(number_arg_or(args, "gain", 1.0f), -3.0f);
    // Beyond 32 bits, yet exactly representable as a float, so plain equality holds.
    EXPECT_EQ(number_arg_or(args, "big", 1.0f), 5000000000.0f);
    EXPECT_EQ(number_arg_or(args, "text", 1.0f), 1.0f);
    EXPECT_EQ(bool_arg(args, "flag"), true);
    EXPECT_EQ(bool_arg(args, "insert"), std::nullopt);
}

TEST(ToolArgs, ExportFormatsAreMatchedExactly) {
    using media::ExportFormat;
    struct Case {
        std::optional<std::string> text;
        std::optional<ExportFormat> expect;
    };
    // No format and "wav" both mean 24-bit WAV. Matching is case-sensitive, and an empty string is
    // an unknown format, not a missing one.
    const Case cases[] = {
        { std::nullopt, ExportFormat::Wav24 },     { "wav", ExportFormat::Wav24 },   { "wav16", ExportFormat::Wav16 },
        { "wav32", ExportFormat::Wav32Float },     { "flac", ExportFormat::Flac24 }, { "flac16", ExportFormat::Flac16 },
        { "mp3", ExportFormat::Mp3 },              { "opus", ExportFormat::Opus },   { "WAV24", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        const auto format = export_format_arg(c.text);
        if (c.expect) {
            ASSERT_TRUE(format);
            EXPECT_EQ(*format, *c.expect);
        } else {
            // Reading c.text is valid here because the one row without text expects a format and
            // takes the other branch.
            EXPECT_EQ(format.error(), "unknown format " + *c.text);
        }
    }
}

TEST(ToolArgs, ProjectFileErrorsReadAsTheUserSeesThem) {
    // The text pins the highest readable format, 4, so raising that number means changing this
    // expectation as well.
    EXPECT_EQ(project_file_error_text(ProjectFileError::format("bad tracks")), "not an Orvella project: bad tracks");
    EXPECT_EQ(project_file_error_text(ProjectFileError::too_new(9)),
              "project saved by a newer Orvella (format 9, this version reads up to 4)");
}

TEST(ToolArgs, NumbersAreWrittenAsTheModelHoldsThem) {
    // The float is widened to double before it is written, which brings out the digits behind
    // -3.2f.
    EXPECT_EQ(float_json(-3.2f).dump(), "-3.200000047683716");
    EXPECT_EQ(float_json(2.0f).dump(), "2.0");
    EXPECT_EQ(float_json(std::numeric_limits<float>::infinity()).dump(), "null");
    EXPECT_EQ(float_json(std::nanf("")).dump(), "null");
    // Seconds are rounded to the millisecond: 24 / 48000 is 0.0005 and goes up to 0.001, 23 /
    // 48000 is about 0.00048 and goes down to 0.
    EXPECT_EQ(seconds_of(24, 48000), 0.001);
    EXPECT_EQ(seconds_of(23, 48000), 0.0);
    // A rate of 0 acts as 1, which avoids a division by zero.
    EXPECT_EQ(seconds_of(3, 0), 3.0);
    EXPECT_EQ(json(seconds_of(0, 48000)).dump(), "0.0");
}

// Stands in for a loaded plug-in: a parameter's value is half its id, 99 has no value and 2 has no
// text, so both gaps can be checked in the list.
class FakeInstance final : public PluginParamReader {
public:
    std::optional<double> param_value(std::uint32_t id) const override {
        if (id == 99)
            return std::nullopt;
        return id * 0.5;
    }
    std::optional<std::string> value_text(std::uint32_t id, double value) const override {
        if (id == 2)
            return std::nullopt;
        return std::to_string(id) + ":" + std::to_string(value);
    }
};

TEST(ToolArgs, PluginParameterList) {
    const std::vector<PluginParamInfo> params = {
        { 1, "Cutoff", 20.0, 20000.0, false },
        { 2, "Resonance", 0.0, 1.0, false },
        { 3, "Secret cut", 0.0, 1.0, true },
        { 4, "Low Cut", 0.0, std::numeric_limits<double>::infinity(), false },
        { 99, "Mystery", 0.0, 1.0, false },
    };
    const FakeInstance instance;
    // Stored values are keyed by the parameter id written as text. 0.25 is exact in a float, so it
    // compares equal after widening.
    const std::map<std::string, float> stored{ { "4", 0.25f } };

    // The filter ignores case and matches inside the name. "Secret cut" matches too but is left
    // out because its last field is true.
    const json cut = plugin_params_list(params, stored, instance, "cut", 400);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0]["name"], "Cutoff");
    EXPECT_EQ(cut[0]["value"], 0.5);
    EXPECT_EQ(cut[0]["text"], "1:0.500000");
    EXPECT_EQ(cut[1]["name"], "Low Cut");
    EXPECT_EQ(cut[1]["value"], 0.25) << "the stored value wins over the instance's 2.0";
    EXPECT_EQ(cut[1]["max"], nullptr);

    const json all = plugin_params_list(params, {}, instance, std::nullopt, 400);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1]["text"], nullptr);
    // The fake would return a text for 99, so the null shows that no text is given for a parameter
    // without a value.
    EXPECT_EQ(all[3].dump(), R"({"max":1.0,"min":0.0,"name":"Mystery","param":99,"text":null,"value":null})");

    std::vector<PluginParamInfo> many;
    // Of the 500 parameters 71 are flagged, leaving 429, still above the limit of 400. Were the
    // limit applied before the flagged ones are dropped, just 343 would remain.
    for (std::uint32_t i = 0; i < 500; ++i)
        many.push_back({ i, "P" + std::to_string(i), 0.0, 1.0, i % 7 == 3 });
    const json capped = plugin_params_list(many, {}, instance, std::nullopt, 400);
    ASSERT_EQ(capped.size(), 400u);
    for (const auto& entry : capped)
        EXPECT_NE(entry["param"].get<std::uint32_t>() % 7, 3u);
}

} // namespace
} // namespace orvella::ui
