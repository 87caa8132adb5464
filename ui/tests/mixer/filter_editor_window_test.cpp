// The filter's editor window, opened by the effect editing area of a real
// project beside a real main window on a private X server, a noise track
// playing through the dummy back-end: a click on the filter row of the
// strip's inserts opens the window, whose cutoff dot rides the LFO on
// screen; under the light theme the tiles of the shapes not chosen are
// outlined in the light palette's deepest shade.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_filter = 50;
constexpr std::uint64_t k_length = 4 * k_rate;

struct PlayingFilter : test::InsertRowsClipWindow {
    explicit PlayingFilter(bool dark) : InsertRowsClipWindow(project, "Noise", dark) {}
    static Project project(std::uint64_t& noise, const std::filesystem::path& dir) {
        Project p = Project::create("Sweep", k_rate);
        noise = p.add_track("Noise");
        test::add_stereo_clip(p, noise, test::write_noise(dir / "noise.wav", k_length, k_rate), k_length);
        test::add_track_insert(
            p, Insert{ .id = k_filter,
                       .effect = "filter",
                       .params = { { "lfo_depth", 100.0f }, { "lfo_rate", 2.0f }, { "resonance", 60.0f } } });
        p.loop_range = SampleRange{ 0, k_length };
        return p;
    }
};

bool near_colour(const std::array<std::uint8_t, 4>& p, int r, int g, int b, int tolerance) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// The response graph's card: the rectangle its 241-point curve is clipped to.
std::optional<editors::Rect> graph_card(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == 241)
            return s.clip;
    return std::nullopt;
}

// The mean x of the amber dot's pixels inside the graph card; none without any.
std::optional<float> dot_x(const editors::RgbaPicture& pic, editors::Rect card) {
    double sum = 0.0;
    int n = 0;
    for (int y = static_cast<int>(card.min.y); y < static_cast<int>(card.max.y); ++y)
        for (int x = static_cast<int>(card.min.x); x < static_cast<int>(card.max.x); ++x)
            if (near_colour(test::picture_pixel(pic, {static_cast<float>(x), static_cast<float>(y)}), 232, 200, 64, 12)) {
                sum += x;
                ++n;
            }
    return n >= 20 ? std::optional<float>(static_cast<float>(sum / n)) : std::nullopt;
}

TEST(FilterEditorWindow, AFilterRowOpensItsEditorWhoseDotRidesTheLfoOnScreen) {
    PlayingFilter m(true);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_filter, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Filter");
    ASSERT_TRUE(row) << "the filter row in the strip's inserts";
    m.watch.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_filter, [&] { return m.window_ui(k_filter) != nullptr && graph_card(m.watch.shown); }))
        << "the filter in a window of its own";
    m.frames_until(k_filter, [] { return false; }, 10);
    for (const char* title : { "Filter", "LFO", "Envelope", "Output", "Low-pass" })
        EXPECT_NE(test::painted_text(m.watch.shown, title), nullptr) << title;

    const std::optional<editors::Rect> card = graph_card(m.watch.shown);
    ASSERT_TRUE(card);
    // Screenshots a little apart: the 2 Hz LFO has carried the dot along.
    std::vector<float> xs;
    for (int k = 0; k < 4; ++k) {
        const editors::RgbaPicture* pic = m.watch.screenshot(k_filter);
        ASSERT_NE(pic, nullptr) << "the window sent no picture";
        const std::optional<float> x = dot_x(*pic, *card);
        ASSERT_TRUE(x) << "the amber dot on screen";
        xs.push_back(*x);
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
    }
    const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
    EXPECT_GT(*hi - *lo, 3.0f) << "the dot stood still";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

TEST(FilterEditorWindow, UnchosenShapeTilesAreOutlinedInTheLightDeepestShade) {
    PlayingFilter m(false);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    select_item(m.view, ChainOwner::track(m.track), k_filter);
    ASSERT_TRUE(m.frames_until(k_filter, [&] { return m.window_ui(k_filter) != nullptr && graph_card(m.watch.shown); }))
        << "the filter in a window of its own";
    m.frames_until(k_filter, [] { return false; }, 10);
    ASSERT_FALSE(m.window_ui(k_filter)->dark_mode());

    const editors::Rgba deepest = editors::light_palette().line;
    std::vector<editors::Rect> unchosen;
    for (const editors::Shape& s : m.watch.shown)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 5.0f && s.rect.width() == 30.0f &&
            s.rect.height() == 20.0f && s.stroke.color == deepest &&
            std::none_of(unchosen.begin(), unchosen.end(), [&](const editors::Rect& r) { return r.min.x == s.rect.min.x; }))
            unchosen.push_back(s.rect);  // a recording may hold two passes
    ASSERT_EQ(unchosen.size(), 5u) << "five tiles besides the chosen Sine";

    const editors::RgbaPicture* pic = m.watch.screenshot(k_filter);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    for (const editors::Rect& tile : unchosen) {
        // The outline's top edge, at the middle of the tile.
        const int x = static_cast<int>(tile.center().x);
        bool found = false;
        for (int y = static_cast<int>(tile.min.y) - 1; y <= static_cast<int>(tile.min.y) + 1; ++y)
            found = found || near_colour(test::picture_pixel(*pic, {static_cast<float>(x), static_cast<float>(y)}), 110, 116, 125, 1);
        EXPECT_TRUE(found) << "at " << x << "," << tile.min.y;
    }
}

} // namespace
} // namespace orvella::ui
