// The project tools as an assistant meets them: lines piped into `orvella
// mcp`, on projects saved by the test, and the answers that come back. A
// refused call must say why and leave the project as it was.
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/base64.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/editors/window/window_icon.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Starts out as an error with empty text, so a call that gets no reply cannot pass for an accepted
// one, and a comparison with an expected refusal text fails too.
struct Answer {
    bool error = true;
    std::string text;
    json image; // the picture's bytes as base64, for the picture tools
    // json::parse throws on text that is not JSON, and a refusal is a plain sentence, so a test
    // looks at `error` before it calls this.
    json value() const { return json::parse(text); }
};

struct Call {
    std::string tool;
    json arguments;
};

class AssistantTools : public ::testing::Test {
protected:
    // Points the home, temporary and XDG folders of the child into the test's own folder, so that
    // a run neither reads nor changes the settings of whoever runs the tests.
    std::vector<std::string> env() const {
        std::vector<std::string> e{ "HOME=" + (dir / "home").string(), "TMPDIR=" + dir.path().string(),
                                    "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                    "XDG_DATA_HOME=" + (dir / "data").string(),
                                    "XDG_CACHE_HOME=" + (dir / "cache").string(),
                                    "XDG_STATE_HOME=" + (dir / "state").string(), "NO_COLOR=1",
                                    "ORVELLA_LOG=error" };
        testing::pass_sanitizer_options(e);
        return e;
    }

    /** One run of `orvella mcp` over the calls; their answers in order. */
    std::vector<Answer> session(const std::vector<Call>& calls) const {
        // A call's index serves as its request id, and session() files the reply under the same
        // number. With three calls the ids are 0, 1 and 2, one JSON object to a line.
        std::string input;
        for (std::size_t i = 0; i < calls.size(); ++i)
            input += json{ { "jsonrpc", "2.0" },
                           { "id", i },
                           { "method", "tools/call" },
                           { "params", { { "name", calls[i].tool }, { "arguments", calls[i].arguments } } } }
                         .dump() +
                     "\n";
        const auto run = testing::run_orvella_with_input({ "mcp" }, env(), input);
        EXPECT_EQ(run.status, 0) << run.err;
        // Sized before reading, so that replies are placed by id whatever order they come in. An
        // id beyond the calls makes at() throw instead of writing past the end.
        std::vector<Answer> answers(calls.size());
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            const json reply = json::parse(line);
            const auto id = reply.at("id").get<std::size_t>();
            Answer& answer = answers.at(id);
            answer.error = reply["result"]["isError"].get<bool>();
            // A reply may mix text and picture parts. If there are several of one kind, the last
            // one stays.
            for (const json& part : reply["result"]["content"]) {
                if (part["type"] == "text")
                    answer.text = part["text"].get<std::string>();
                else if (part["type"] == "image")
                    answer.image = part["data"];
            }
        }
        return answers;
    }

    /** A mono 48 kHz float WAV of a sine. */
    fs::path sine(const std::string& name, double hz, double amplitude, double seconds) const {
        // Rounds down to whole frames: 3.0 s gives 144000. song_with_source() computes its length
        // the same way, so the two must change together.
        const auto frames = static_cast<std::size_t>(seconds * 48000.0);
        std::vector<std::vector<float>> data(1, std::vector<float>(frames));
        for (std::size_t i = 0; i < frames; ++i)
            data[0][i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0));
        const fs::path file = dir / name;
        EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(data), 48000)));
        return file;
    }

    /** A project "Song" at 48 kHz with `source`, a.wav: a sine of `seconds`. */
    Project song_with_source(double seconds, std::uint64_t& source) const {
        // The id goes back through `source` because the caller needs it to place clips. The entry
        // says one channel, 48000 Hz and the length in frames, matching the file that sine() has
        // just written: 1.0 s is 48000 frames.
        const fs::path audio = sine("a.wav", 440.0, 0.5, seconds);
        Project p = Project::create("Song", 48000);
        source = p.alloc_id();
        p.sources[source] = Source{ FilePath(audio), 1, 48000, static_cast<std::uint64_t>(seconds * 48000.0) };
        return p;
    }

    /** Saves `p` as Song.kesto in a folder of its own. */
    fs::path saved(const Project& p) const {
        // The file sits in a subfolder, apart from the audio and the XDG folders. A second call in
        // the same test would write to the same path.
        const fs::path file = dir / "song" / "Song.kesto";
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(save_project_file(p, file));
        return file;
    }

    Project load(const fs::path& file) const {
        // The checks here are EXPECT because gtest's ASSERT macros need a function that returns
        // void. After a failure the function therefore goes on, with an empty string or an empty
        // project, and the test is already marked as failed.
        auto text = read_whole_file(file, k_max_project_file_bytes);
        EXPECT_TRUE(text);
        auto loaded = project_from_json(text ? *text : std::string());
        EXPECT_TRUE(loaded);
        return loaded ? std::move(*loaded) : Project{};
    }

    // gtest builds a new fixture for each test, so tests share no files, while the sessions within
    // one test do. That is how a project saved by one session can be opened by the next.
    orvella::testing::TempDir dir;
};

// Trimmed, then split twice, a clip lies in three pieces; a crossfade of the
// outer two would stretch them over the middle one.
TEST_F(AssistantTools, ACrossfadeOverTheClipBetweenIsRefusedAndChangesNothing) {
    // The source is 3 s long and the clip is trimmed to 2.5 s, then cut at 1.0 and 2.0. Track A
    // ends up with pieces at 0 to 1, 1 to 2 and 2 to 2.5 s. Track B holds a clip of the same
    // source to serve as the wrong-track case.
    std::uint64_t source = 0;
    Project p = song_with_source(3.0, source);
    const auto a = p.add_track("A");
    const auto b = p.add_track("B");
    const auto clip = *p.add_audio_clip(a, source, 0);
    ASSERT_TRUE(p.add_audio_clip(b, source, 0));
    const fs::path file = saved(p);

    const json at_file{ { "path", file.string() } };
    // The splits name track A so that they are aimed at its clip alone. The save at the end
    // matters: the ids of the new pieces are read from the file, and the second session starts
    // from it.
    for (const Answer& answer : session({ { "open_project", at_file },
                                          { "trim_clip", { { "clip", clip }, { "end", 2.5 } } },
                                          { "split", { { "at", 1.0 }, { "track", "A" } } },
                                          { "split", { { "at", 2.0 }, { "track", "A" } } },
                                          { "save_project", json::object() } }))
        ASSERT_FALSE(answer.error) << answer.text;
    const Project cut = load(file);
    std::vector<std::uint64_t> pieces;
    for (const Clip& c : cut.track(a)->clips)
        pieces.push_back(c.id);
    // The indices 0 to 2 below rely on there being exactly three pieces, listed from left to
    // right.
    ASSERT_EQ(pieces.size(), 3u);
    const std::uint64_t other = cut.track(b)->clips.front().id;

    // Answers are checked by position: 1 and 5 are the project before and after the refusals, 2 to
    // 4 the refusals, 6 the undo and 7 a crossfade that must work. Adding a call in between shifts
    // the numbers below.
    const auto answers = session({
        { "open_project", at_file },
        { "inspect_project", { { "detail", "full" } } },
        { "set_crossfade", { { "left", pieces[0] }, { "right", pieces[2] }, { "length", 0.1 } } },
        { "set_crossfade", { { "left", pieces[2] }, { "right", pieces[0] }, { "length", 0.1 } } },
        { "set_crossfade", { { "left", pieces[0] }, { "right", other }, { "length", 0.1 } } },
        { "inspect_project", { { "detail", "full" } } },
        { "undo", json::object() },
        { "set_crossfade", { { "left", pieces[0] }, { "right", pieces[1] }, { "length", 0.1 } } },
    });
    EXPECT_TRUE(answers[2].error);
    EXPECT_EQ(answers[2].text, "clip " + std::to_string(pieces[1]) + " lies between clip " +
                                   std::to_string(pieces[0]) + " and clip " + std::to_string(pieces[2]));
    // One message covers two mistakes: the pieces given in reverse order, and a right-hand clip
    // that lies on the other track.
    const std::string order = "the two clips must be on the same track, `left` before `right`";
    EXPECT_TRUE(answers[3].error);
    EXPECT_EQ(answers[3].text, order);
    EXPECT_TRUE(answers[4].error);
    EXPECT_EQ(answers[4].text, order);
    EXPECT_EQ(answers[5].text, answers[1].text);
    // A null here means there was nothing to undo, so the three refused calls left no step in the
    // history either.
    EXPECT_EQ(answers[6].value(), (json{ { "undone", nullptr } }));
    // Neighbouring pieces take the same length of 0.1 without complaint, which shows that the
    // first refusal came from the clip between and not from the length or the clips themselves.
    EXPECT_FALSE(answers[7].error) << answers[7].text;
}

/** The topmost row of the plot where the curve of `colour` is drawn. */
int curve_top(const editors::RgbaPicture& picture, std::array<std::uint8_t, 3> colour) {
    // The bounds are the plot area in the rendered picture and must follow its layout. Rows 88 to
    // 572 span 484 steps, the same 484 that k_rows_per_db divides by 60 dB.
    for (int y = 88; y <= 572; ++y)
        for (int x = 79; x < 1170; ++x) {
            // Pixels are four bytes each, row after row. The match on the first three is exact, so
            // blended edge pixels are passed over and the first full-colour row counts.
            const std::uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
            if (p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2])
                return y;
        }
    // No pixel of that colour was found. Callers must rule this out before subtracting, or -1
    // would pass for a row above the plot.
    return -1;
}

// Each curve is in dB under the picture's loudest point from its own level:
// a -18 dBFS tone peaks 18 dB under a 0 dBFS one, with the master or not.
TEST_F(AssistantTools, SpectrumCurvesStandAtTheirOwnLevels) {
    // The tones differ in pitch so that their peaks stand in different places and neither curve
    // hides the other's top. The quiet amplitude is 10^(-18/20), about 0.126.
    const fs::path low = sine("low.wav", 60.0, 1.0, 2.0);
    const fs::path high = sine("high.wav", 220.0, std::pow(10.0, -18.0 / 20.0), 2.0);
    const auto answers = session({
        { "import_audio", { { "paths", { low.string(), high.string() } } } },
        { "render_spectrum", { { "tracks", { "low", "high" } } } },
        { "render_spectrum", { { "tracks", { "master", "low", "high" } } } },
    });
    ASSERT_FALSE(answers[0].error) << answers[0].text;
    // Colours go by a curve's place in the `tracks` list: blue first, orange second, green third.
    // With "master" in front, "low" moves from blue to orange and "high" from orange to green, as
    // the table below has it.
    constexpr std::array<std::uint8_t, 3> blue{ 0x39, 0x87, 0xE5 }, orange{ 0xD9, 0x59, 0x26 },
        green{ 0x19, 0x9E, 0x70 };
    // 484 rows for 60 dB is about 8.07 rows per dB.
    constexpr double k_rows_per_db = 484.0 / 60.0;
    const struct {
        std::size_t answer;
        std::array<std::uint8_t, 3> loud, quiet;
    } pictures[] = { { 1, blue, orange }, { 2, orange, green } };
    for (const auto& c : pictures) {
        SCOPED_TRACE(c.answer);
        ASSERT_FALSE(answers[c.answer].error) << answers[c.answer].text;
        // `image` stays null when the answer held no picture, and get<std::string>() throws on
        // null, so the error flag is checked first.
        const auto bytes = base64_decode(answers[c.answer].image.get<std::string>());
        ASSERT_TRUE(bytes);
        const auto picture = editors::decode_png(*bytes);
        ASSERT_TRUE(picture) << picture.error().message;
        const int loud = curve_top(*picture, c.loud);
        const int quiet = curve_top(*picture, c.quiet);
        ASSERT_GE(loud, 0);
        ASSERT_GE(quiet, 0);
        // Rows count downwards, so the quieter curve has the larger number. 18 dB is about 145
        // rows, and the tolerance of 1 dB allows about 8 rows either way.
        EXPECT_NEAR((quiet - loud) / k_rows_per_db, 18.0, 1.0);
    }
}

// Arguments out of their tables, of the wrong kind or before the start are
// refused with the reason; none of them reaches the project.
TEST_F(AssistantTools, ArgumentsTheToolsCannotTakeAreRefused) {
    std::uint64_t source = 0;
    Project p = song_with_source(1.0, source);
    const fs::path audio = dir / "a.wav";
    const auto track = p.add_track("T");
    const auto clip = *p.add_audio_clip(track, source, 0);
    const auto insert = *p.add_insert(ChainOwner::track(track), "compressor", {});
    const fs::path file = saved(p);
    // Each entry pairs a call with the exact text of its refusal. The parameter is named in the
    // message as the caller wrote it, so 'threshold' and 'Threshold' both appear.
    const std::vector<std::pair<Call, std::string>> refused = {
        { { "add_insert", { { "track", "T" }, { "effect", "compressor" }, { "params", { { "thresh", -20 } } } } },
          "compressor has no parameter 'thresh'" },
        { { "set_insert", { { "track", "T" }, { "insert", insert }, { "params", { { "loudness", 1 } } } } },
          "compressor has no parameter 'loudness'" },
        { { "add_insert", { { "track", "T" }, { "effect", "compressor" }, { "params", { { "threshold", 999 } } } } },
          "compressor's parameter 'threshold' is from -60 to 0 dB (not 999)" },
        { { "set_insert", { { "track", "T" }, { "insert", insert }, { "params", { { "Threshold", -500 } } } } },
          "compressor's parameter 'Threshold' is from -60 to 0 dB (not -500)" },
        { { "set_insert", { { "track", "T" }, { "insert", insert }, { "params", { { "ratio", 0.5 } } } } },
          "compressor's parameter 'ratio' is from 1 to 20:1 (not 0.5)" },
        // A position before the start counts as not given.
        { { "add_marker", { { "at", -1 } } }, "`at` is needed" },
        { { "trim_clip", { { "clip", clip }, { "start", -5 } } }, "give `start` (new start, end kept) or `end` (new end)" },
        { { "trim_clip", { { "clip", clip }, { "end", { { "samples", -48 } } } } },
          "give `start` (new start, end kept) or `end` (new end)" },
    };
    // The answers come in this order: 0 opens, 1 inspects, then the eight refused calls take 2 to
    // 9, and 10 inspects again. All run in one session, so a change made by a refused call would
    // show in answer 10.
    std::vector<Call> calls{ { "open_project", { { "path", file.string() } } },
                             { "inspect_project", { { "detail", "full" } } } };
    for (const auto& [call, error] : refused)
        calls.push_back(call);
    calls.push_back({ "inspect_project", { { "detail", "full" } } });
    // What is taken: a value at the end of the parameter's range, its display
    // name for its id (a value that is no number is passed over); `at` for
    // new tracks.
    calls.push_back({ "set_insert",
                      { { "track", "T" },
                        { "insert", insert },
                        { "params", { { "Threshold", -60 }, { "ratio", "high" } } } } });
    calls.push_back({ "import_audio", { { "paths", { audio.string() } }, { "at", 2.0 } } });
    calls.push_back({ "inspect_project", { { "detail", "full" } } });
    const auto answers = session(calls);
    ASSERT_FALSE(answers[0].error) << answers[0].text;
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].first.tool + " " + refused[i].first.arguments.dump());
        EXPECT_TRUE(answers[2 + i].error);
        EXPECT_EQ(answers[2 + i].text, refused[i].second);
    }
    // With eight refused calls this is 10, the second inspection. The two accepted calls are then
    // 11 and 12, and the last inspection is 13.
    const std::size_t after = 2 + refused.size();
    EXPECT_EQ(answers[after].text, answers[1].text);
    ASSERT_FALSE(answers[after + 1].error) << answers[after + 1].text;
    ASSERT_FALSE(answers[after + 2].error) << answers[after + 2].text;
    const json project = answers[after + 3].value();
    const json& tracks = project["tracks"];
    ASSERT_EQ(tracks.size(), 2u) << project.dump();
    // The insert was made without parameters, so its list now holds just the accepted threshold.
    // The range's lower end of -60 counts as inside, and the text given for `ratio` left no entry.
    EXPECT_EQ(tracks[0]["inserts"][0]["params"], (json{ { "threshold", -60.0 } })) << project.dump();
    // The import made a second track, and `at` is read in seconds: its clip starts at 2.0.
    EXPECT_EQ(tracks[1]["clips"][0]["start"], 2.0) << project.dump();
}

// A fresh project must have a rate a project can be saved with.
TEST_F(AssistantTools, ANewProjectTakesOnlyARateAProjectCanHave) {
    // A rate written otherwise than as an id number is not given (48000).
    const std::string range = "`sample_rate` must be from 8000 to 768000 Hz";
    // One rate below the range and one above it. The accepted call further down uses 8000, the
    // lowest rate allowed, so the bound itself is covered as well.
    const std::vector<std::pair<json, std::string>> refused = {
        { { { "sample_rate", 7 } }, range },
        { { { "sample_rate", 1000000 } }, range },
    };
    std::vector<Call> calls;
    for (const auto& [arguments, error] : refused)
        calls.push_back({ "new_project", arguments });
    calls.push_back({ "new_project", { { "name", "Small" }, { "sample_rate", 8000 } } });
    calls.push_back({ "inspect_project", json::object() });
    const auto answers = session(calls);
    // No project is opened first in this session, so the refusals start at answer 0, followed by
    // the accepted call and its inspection.
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].first.dump());
        EXPECT_TRUE(answers[i].error);
        EXPECT_EQ(answers[i].text, refused[i].second);
    }
    ASSERT_FALSE(answers[refused.size()].error) << answers[refused.size()].text;
    const json project = answers[refused.size() + 1].value();
    EXPECT_EQ(project["sample_rate"], 8000) << project.dump();
    EXPECT_EQ(project["name"], "Small") << project.dump();
}

} // namespace
} // namespace orvella::app
