// The stereo width and utility editors' windows, opened by the effect
// editing area of a real project beside a real main window on a private X
// server, the project playing a generated stereo loop through the dummy
// back-end: the width editor's scope spreads off its vertical axis and its
// strip reads a correlation below +1 for a sine whose right channel lags
// by 1 ms; the utility editor reads a balance to the left, with a red dot,
// for a loop whose left channel is 6 dB louder; on the demo's tracks (the Pad
// after its equaliser, the Bass's mono file) the utility's read-outs follow
// the signal as it plays, a full balance included.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"

#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/media/wav_writer.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_loop = k_rate;
constexpr std::uint64_t k_insert = 50;
const editors::Rgba k_red = editors::Rgba::rgb(232, 72, 72);

// A 250 Hz sine in each channel: `right_gain` scales the right one (in the
// loop's second half `later_gain`, when given), which lags the left by
// `delay` samples.
std::filesystem::path write_loop(const std::filesystem::path& file, float right_gain, std::size_t delay,
                                 std::optional<float> later_gain = std::nullopt) {
    std::vector<float> left(k_loop);
    std::vector<float> right(k_loop);
    const auto sine = [](std::size_t i) {
        // 192 samples a period, so the loop joins without a click.
        return 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 192.0));
    };
    for (std::size_t i = 0; i < k_loop; ++i) {
        left[i] = sine(i);
        right[i] = (i >= k_loop / 2 ? later_gain.value_or(right_gain) : right_gain) * sine(i + k_loop - delay);
    }
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ left, right }, k_rate)));
    return file;
}

struct Playing : test::InsertRowsClipWindow {
    Playing(const std::string& effect, float right_gain, std::size_t delay,
            std::optional<float> later_gain = std::nullopt)
        : InsertRowsClipWindow([&](std::uint64_t& t, const std::filesystem::path& dir) {
              return project(t, dir, effect, right_gain, delay, later_gain);
          }, "Loop", true) {}
    static Project project(std::uint64_t& loop, const std::filesystem::path& dir, const std::string& effect,
                           float right_gain, std::size_t delay, std::optional<float> later_gain) {
        Project p = Project::create("Stereo", k_rate);
        loop = p.add_track("Loop");
        test::add_stereo_clip(p, loop, write_loop(dir / "loop.wav", right_gain, delay, later_gain), k_loop);
        test::add_track_insert(p, Insert{ .id = k_insert, .effect = effect, .params = {} });
        p.loop_range = SampleRange{ 0, k_loop };
        return p;
    }
    // Plays, then opens the insert's window by a click on its row, whose
    // text contains `row_text`; false when there is no server.
    void open(std::string_view row_text) {
        ASSERT_NE(session, nullptr);
        play();
        ASSERT_TRUE(stream);
        frames_until(k_insert, [] { return false; }, 3);
        const std::optional<Vec2> row = frames.row(row_text);
        ASSERT_TRUE(row) << "the insert's row in the strip's inserts";
        watch.click_main(*row);
        ASSERT_TRUE(frames_until(k_insert, [&] { return window_ui(k_insert) != nullptr && !watch.shown.empty(); }))
            << "the insert in a window of its own";
    }
};

const editors::Shape* text_starting(const editors::PaintRecording& rec, std::string_view start) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.text.starts_with(start))
            return &s;
    return nullptr;
}

TEST(StereoEditorWindow, AWideningScopeSpreadsOffItsAxisForADelayedRightChannel) {
    Playing m("imager", 1.0f, k_rate / 1000);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    m.open("Wide");
    if (HasFatalFailure())
        return;
    // The meters arrive with the played blocks; wait for a low correlation.
    float correlation = 1.0f;
    int off_axis = 0;
    m.frames_until(k_insert, [&] {
        const editors::Shape* reading = text_starting(m.watch.shown, "Correlation ");
        if (reading == nullptr)
            return false;
        correlation = std::stof(reading->text.substr(std::string("Correlation ").size()));
        std::optional<Vec2> centre;
        for (const editors::Shape& s : m.watch.shown)
            if (s.kind == editors::Shape::Kind::Circle && s.rounding == 98.0f)
                centre = s.rect.center();
        off_axis = 0;
        for (const editors::Shape& s : m.watch.shown)
            if (centre && s.kind == editors::Shape::Kind::Circle && s.rounding == 2.0f &&
                std::abs(s.rect.center().x - centre->x) > 4.0f)
                ++off_axis;
        return correlation < 0.9f && off_axis > 8;
    });
    EXPECT_LT(correlation, 0.9f) << "the strip's reading";
    EXPECT_GT(off_axis, 8) << "the scope's points beside its vertical axis";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

TEST(StereoEditorWindow, AUtilityReadsALouderLeftChannelWithARedDot) {
    Playing m("utility", 0.5f, 0);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    m.open("Utility");
    if (HasFatalFailure())
        return;
    const bool read = m.frames_until(k_insert, [&] {
        const editors::Shape* balance = text_starting(m.watch.shown, "Balance ");
        return balance != nullptr && balance->text.ends_with("dB to the left");
    });
    ASSERT_TRUE(read) << "the balance reading";
    int red = 0;
    for (const editors::Shape& s : m.watch.shown)
        red += s.kind == editors::Shape::Kind::Circle && s.rounding == 6.0f && s.fill == k_red ? 1 : 0;
    EXPECT_EQ(red, 1) << "the balance dot warns, the correlation dot does not";
}

// The read-outs follow the processor's meters while the loop plays: its
// right channel 6 dB under the left for half a second, then 6 dB over it.
TEST(StereoEditorWindow, AUtilitysBalanceReadingFollowsTheLoopFromLeftToRight) {
    Playing m("utility", 0.5f, 0, 2.0f);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    m.open("Utility");
    if (HasFatalFailure())
        return;
    bool left = false;
    bool right = false;
    const bool both = m.frames_until(k_insert, [&] {
        if (const editors::Shape* balance = text_starting(m.watch.shown, "Balance ")) {
            left = left || balance->text.ends_with("dB to the left");
            right = right || balance->text.ends_with("dB to the right");
        }
        return left && right;
    }, 3000); // frames run faster than the loop plays: as many as it takes to reach its second half
    EXPECT_TRUE(both) << "to the left " << left << ", to the right " << right;
}

// The demo project as the demo target builds it, its media named by full
// paths, with a utility last on the chain of its track `name` (on the Pad
// after its equaliser, on the Bass alone) at `balance_percent`.
struct DemoTrack : test::InsertRowsWindow {
    DemoTrack(const std::string& name, float balance_percent)
        : InsertRowsWindow([&](std::uint64_t& t) { return project(t, name, balance_percent); }, name, true) {
        test::load_media(rig, doc);
        if (const Track* pad = doc.project().track(track); pad != nullptr && !pad->inserts.empty())
            utility = pad->inserts.back().id;
    }
    static Project project(std::uint64_t& track, const std::string& name, float balance_percent) {
        const std::filesystem::path demo = std::filesystem::path(ORVELLA_BINARY_DIR) / "demo";
        auto loaded = read_project_file(demo / "Demo.kesto");
        EXPECT_TRUE(loaded) << "the demo project, made by the demo_project target";
        if (!loaded)
            return Project::create("Empty", k_rate);
        Project p = std::move(loaded.value());
        for (auto& [id, source] : p.sources)
            source.path = FilePath(demo / source.path.fs());
        for (const auto& t : p.tracks)
            if (t->name == name)
                track = t->id;
        EXPECT_NE(p.track(track), nullptr) << name;
        EXPECT_TRUE(p.add_insert(ChainOwner::track(track), "utility", { { "balance", balance_percent } }));
        return p;
    }
    std::uint64_t utility = 0;

    /** Plays, opens the utility's window from its row and gathers the
        readings it shows over `count` frames. */
    void read(int count) {
        ASSERT_NE(session, nullptr);
        play();
        ASSERT_TRUE(stream);
        frames_until(utility, [] { return false; }, 3);
        const std::optional<Vec2> row = frames.row("Utility");
        ASSERT_TRUE(row) << "the utility's row in the track's inserts";
        watch.click_main(*row);
        ASSERT_TRUE(frames_until(utility, [&] { return window_ui(utility) != nullptr && !watch.shown.empty(); }))
            << "the utility in a window of its own";
        frames_until(utility, [&] {
            if (const editors::Shape* c = text_starting(watch.shown, "Correlation "))
                correlations.insert(c->text);
            if (const editors::Shape* b = text_starting(watch.shown, "Balance "))
                balances.insert(b->text);
            return false;
        }, count);
    }
    /** Every reading shown, for a failure's message. */
    std::string shown() const {
        std::string all;
        for (const std::set<std::string>* texts : { &correlations, &balances })
            for (const std::string& t : *texts)
                all += "\n  " + t;
        return all;
    }
    std::set<std::string> correlations;
    std::set<std::string> balances;
};

// The pad's sides are the same chord detuned apart, so their correlation
// drifts while it plays; at full balance its left side is silent, and the
// read-outs say so instead of resting as for silence. The Bass plays a mono
// file on both sides: there the signal really is mono, and the read-outs
// rest at +1 and Centered until the balance takes a side away.
TEST(StereoEditorWindow, AUtilityOnTheDemosTracksFollowsTheSignal) {
    {
        SCOPED_TRACE("Pad, balance 0 %");
        DemoTrack m("Pad", 0.0f);
        if (!m.server.running())
            GTEST_SKIP() << "no private X server: " << m.server.error();
        EXPECT_EQ(m.doc.project().track(m.track)->inserts.front().effect, "eq") << "the utility after the Pad's own EQ";
        m.read(400);
        if (HasFatalFailure())
            return;
        EXPECT_GE(m.correlations.size(), 3u) << "the correlation moves as the sides drift apart; shown:" << m.shown();
    }
    struct Case {
        const char* track;
        float balance_percent;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        { "Pad", 100.0f, { "Balance 24.0 dB to the right", "Correlation +0.00" } },
        { "Bass", 0.0f, { "Balance Centered", "Correlation +1.00" } },
        { "Bass", -100.0f, { "Balance 24.0 dB to the left", "Correlation +0.00" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.track << ", balance " << c.balance_percent << " %");
        DemoTrack m(c.track, c.balance_percent);
        m.read(200);
        if (HasFatalFailure())
            return;
        for (const std::string& text : c.shown)
            EXPECT_TRUE(m.correlations.count(text) + m.balances.count(text) > 0) << text << "; shown:" << m.shown();
    }
}

} // namespace
} // namespace orvella::ui
