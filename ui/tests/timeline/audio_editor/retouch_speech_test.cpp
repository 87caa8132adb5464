// The audio editor's tool actions on a sentence spoken by espeak-ng, with
// clicks and clipped peaks added, analysed by the editor's own worker: the
// voice level ignores the quiet frames of a selection, "Remove" erases,
// and setting aside empties and drops an entry or only remembers a
// proposal.

#include "orvella/ui/timeline/audio_editor/retouch.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/scoped_env.hpp"
#include "support/timeline_pane.hpp"

#include <orvella/media/decode_file.hpp>
#include <orvella/testing/speech.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvella::ui {
namespace {

using timeline_test::TimelinePane;

/** The spoken sentence at espeak-ng's own rate, with a click every 0.3 s
    and the loudest quarter second driven into the rails. */
std::vector<float> spoken(std::uint32_t& rate) {
    orvella::testing::TempDir dir;
    const std::filesystem::path file = dir / "say.wav";
    EXPECT_TRUE(orvella::testing::speak_into(
        file, "Bring every voice to the same level, then rest a while before the next take."))
        << "espeak-ng is one of the test dependencies";
    auto decoded = media::decode_file(file);
    // On failure the rate keeps the caller's value and no samples come back. Speech starts the
    // rate at 0 and allows for that when it works out the clip's length.
    if (!decoded)
        return {};
    rate = decoded->sample_rate;
    std::vector<float> samples(decoded->channels[0].begin(), decoded->channels[0].end());
    // At 22050 Hz the first click is at sample 5512 and the next 6615 later. Each is a jump from
    // 0.95 to -0.95 over two neighbouring samples, and the loop's bound keeps the second one
    // inside the list.
    for (std::size_t at = rate / 4; at + 1 < samples.size(); at += rate * 3 / 10) {
        samples[at] = 0.95f;
        samples[at + 1] = -0.95f;
    }
    const std::size_t middle = samples.size() / 2;
    // The stretch is the quarter second that begins at the middle sample, cut short if the
    // sentence ends sooner. With a gain of 8, anything beyond 0.125 in either direction ends flat
    // at 1 or -1.
    for (std::size_t i = middle; i < std::min(samples.size(), middle + rate / 4); ++i)
        samples[i] = std::clamp(samples[i] * 8.0f, -1.0f, 1.0f);
    return samples;
}

// The order of the members matters: making the samples also fills in the rate, and the pane's
// project then reads both. Declared in another order, the clip would be built from values not yet
// set.
struct Speech {
    std::uint32_t rate = 0;
    std::vector<float> samples = spoken(rate);
    TimelinePane pane{ project() };

    Project project() {
        Project p = Project::create("Speech", 48000);
        p.sources[7] = Source{ FilePath("/media/say.wav"), 1, rate, samples.size() };
        Track t = timeline_test::track(1, "Vox");
        // Turns the length from the file's rate into the project's: 22050 samples at 22050 Hz
        // become 48000. The lower bound of 1 avoids a division by zero when no speech could be
        // made.
        Clip c = timeline_test::audio(50, 0, samples.size() * 48000 / std::max<std::uint32_t>(rate, 1));
        c.source = 7;
        t.clips = { c };
        p.tracks.emplace_back(std::move(t));
        p.next_id = 100;
        return p;
    }
    // Runs the real worker and hands its result to the editor. A failed assertion only leaves this
    // method, so the tests wrap the call to stop there as well.
    void analyse() {
        auto receiver = start_clip_analysis(
            std::make_shared<const engine::AudioData>(engine::AudioData::create({ samples }, rate)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::optional<ClipAnalysis> done;
        // Waiting ends with a result, when the worker ends without one, or after 60 seconds, so a
        // stuck worker fails the test instead of hanging it.
        while (!(done = receiver.try_take()) && !receiver.ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(done);
        // The editor has to be open before the result is stored, since editor() reads through it.
        open_audio_editor(pane.view, 50);
        editor().analysis_result = std::make_shared<const ClipAnalysis>(std::move(*done));
        editor().analysed_clip = 50;
    }
    AudioEditor& editor() { return *pane.view.audio_editor; }
    const ClipAnalysis& found() { return *editor().analysis_result; }
    const Clip& clip() { return *pane.document->project().clip(50); }
    // Returns a copy, so a caller can go on reading its entries while an action replaces those of
    // the clip. A clip without edits gives an empty list.
    std::vector<AudioEdits::Entry> entries() { return clip().edits ? (**clip().edits).entries : std::vector<AudioEdits::Entry>{}; }
    std::string last_label() { return pane.document->history.undo_stack.back().label; }
    /** The project samples of analysis frames [a, b). */
    SampleRange frames_span(std::uint64_t a, std::uint64_t b) {
        // A hop is counted in samples of the file. At 24000 Hz a hop of 100 would be 200 project
        // samples, so frames 10 to 20 would become 2000 to 4000.
        const double per_frame = static_cast<double>(found().frames.hop) * 48000.0 / rate;
        return { static_cast<std::uint64_t>(a * per_frame), static_cast<std::uint64_t>(b * per_frame) };
    }
    // Applies one action to the clip as it stands now. A given band is the only one in the view;
    // without one the view has no bands, and the action works from the editor's selection.
    void act(std::uint8_t kind, const Band* band = nullptr) {
        apply_retouch_action(pane.view, *pane.document, clip(), editor(),
                             RetouchView{ band != nullptr ? std::span(band, 1) : std::span<const Band>{}, {}, {}, rate },
                             { kind, 0, 0 });
    }
};

// The speech program's sound library, given no runtime folder, made one in
// the temporary folder at every run and left it there.
TEST(AudioEditorSpeech, TheSpokenSentenceLeavesNothingInTheTemporaryFolder) {
    // All three folders are made before TMPDIR is changed, so none of them lies inside the watched
    // one. The sound file goes to a folder of its own and cannot be mistaken for something left
    // behind.
    const orvella::testing::TempDir temporary, home, out;
    const test::ScopedEnv tmpdir("TMPDIR", temporary.path().string());
    const test::ScopedEnv home_folder("HOME", home.path().string());
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ASSERT_TRUE(orvella::testing::speak_into(out / "say.wav", "One more take"))
        << "espeak-ng is one of the test dependencies";
    // Shows that speech was really written; a program that did nothing would leave the folder
    // empty as well.
    EXPECT_GT(std::filesystem::file_size(out / "say.wav"), 1000u);
    EXPECT_EQ(orvella::testing::names_in(temporary.path()), std::set<std::string>{});
}

TEST(AudioEditorSpeech, TheVoiceLevelLeavesTheQuietFramesOfTheSelectionOut) {
    Speech s;
    ASSERT_NO_FATAL_FAILURE(s.analyse());
    const std::vector<float>& levels = s.found().frames.levels_db;
    ASSERT_GT(levels.size(), 40u);
    // The loudest frame, then the first frame after it more than 30 dB under it.
    const std::size_t loud = static_cast<std::size_t>(std::max_element(levels.begin(), levels.end()) - levels.begin());
    std::size_t quiet = loud;
    while (quiet < levels.size() && levels[quiet] > levels[loud] - 30.0f)
        ++quiet;
    ASSERT_LT(quiet, levels.size()) << "the sentence ends in silence";
    // Gathers up to 20 frames that stay more than 20 dB under the loudest. The first is already at
    // least 30 dB under it, so the span is never empty.
    std::size_t end = quiet;
    while (end < levels.size() && levels[end] < levels[loud] - 20.0f && end < quiet + 20)
        ++end;

    const auto gain_of = [&](SampleRange selection) {
        // The edits are cleared before each measurement, so each gain is worked out on the
        // unedited clip and stands as the only entry.
        AudioEditor::commit_edits(s.pane.view, s.pane.document->history, 50, {}, "Clear");
        s.editor().selection = selection;
        s.act(0);
        const auto entries = s.entries();
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? 0.0f : std::get<AudioEdits::Gain>(entries[0].repair).db;
    };
    const float loud_only = gain_of(s.frames_span(loud, quiet));
    const float with_quiet = gain_of(s.frames_span(loud, end));
    EXPECT_NEAR(with_quiet, loud_only, 0.01f) << "the frames 20 dB under the loudest are not measured";
    EXPECT_EQ(s.last_label(), "Set a level");
    // The third selection holds quiet frames only, where a level could ask for a very large lift;
    // the gain must stay within 24 dB either way.
    for (const float g : { loud_only, with_quiet, gain_of(s.frames_span(quiet, end)) }) {
        EXPECT_GE(g, -24.0f);
        EXPECT_LE(g, 24.0f);
    }
}

TEST(AudioEditorSpeech, RemoveErasesAndSettingAsideEmptiesThenDropsTheEntry) {
    Speech s;
    ASSERT_NO_FATAL_FAILURE(s.analyse());
    // At least two clicks are needed so that the loop below passes through an entry that has lost
    // a region but is not yet empty.
    ASSERT_GE(s.found().clicks.size(), 2u) << "the added clicks are found";
    ASSERT_FALSE(s.found().clipped.empty()) << "the driven peaks are found";

    s.editor().selection = s.frames_span(10, 20);
    s.act(3);
    ASSERT_EQ(s.entries().size(), 1u);
    // Erasing is stored as an ordinary gain of -80 dB, not as a kind of repair of its own.
    EXPECT_EQ(std::get<AudioEdits::Gain>(s.entries()[0].repair).db, -80.0f);
    EXPECT_EQ(s.last_label(), "Erase a noise");

    // The clicks repaired as one entry, then set aside one by one.
    s.editor().request = { ChipKind::Clicks, 1, 0.0f };
    run_editor_request(s.pane.view, *s.pane.document, s.clip(), s.editor(), s.pane.settings, {});
    ASSERT_EQ(s.entries().size(), 2u);
    // Each round takes one region out of the clicks' entry, which stands before the older erase.
    // When its last region goes, the entry is dropped, the erase moves to the front and the lookup
    // gives null, which ends the loop.
    while (true) {
        const auto entries = s.entries();
        const auto* clicks = std::get_if<AudioEdits::Clicks>(&entries[0].repair);
        if (clicks == nullptr)
            break;
        const Band band{ clicks->regions, BandOrigin::Entry, ChipKind::Clicks, 0 };
        s.act(6, &band);
        EXPECT_EQ(s.last_label(), "Set a region aside");
    }
    ASSERT_EQ(s.entries().size(), 1u) << "the emptied entry went, the erase stays";
    EXPECT_TRUE(std::holds_alternative<AudioEdits::Gain>(s.entries()[0].repair));

    // A proposal set aside records nothing and is proposed no more.
    const std::size_t steps = s.pane.document->history.undo_stack.size();
    const auto& clipped = s.found().clipped.front();
    const Band proposal{ { { clipped.start, clipped.end } }, BandOrigin::Detection, ChipKind::Clipping, 0 };
    s.act(6, &proposal);
    EXPECT_EQ(s.pane.document->history.undo_stack.size(), steps);
    const Detections detections = AudioEditor::detected_regions(s.editor(), s.found());
    // The regions set aside are handed in here, and no region that comes back may overlap the
    // peak. Both ends are exclusive, so one that only touches it would pass.
    for (const auto& r : detected_regions(s.found(), ChipKind::Clipping, detections, 0, s.samples.size(),
                                          s.editor().aside_regions))
        EXPECT_FALSE(r.start < clipped.end && clipped.start < r.end);
}

} // namespace
} // namespace orvella::ui
