// The Kesto-EQ's window opened from the rack of the real App in a window of
// its own on a private X server. Its Output card shares its row's width,
// which the row learns from the frame before: the first frame that shows
// the window shows it laid out as the next one does.

#include "mixer/effect_editing_area.hpp"
#include "support/one_insert_project.hpp"
#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvella::ui::test {
namespace {

constexpr std::uint64_t k_eq = 50;

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels{};
    bool blank() const {
        return std::all_of(pixels.begin(), pixels.end(), [&](std::uint8_t v) { return v == pixels[0]; });
    }
};

TEST(EqWindowFirstFrame, TheFirstFrameShownIsLaidOutLikeTheNext) {
    WindowRig w({ 1000, 640 }, [](AppRig& r) {
        r.adjust = [&r](AppStart& start) {
            start.document = std::make_shared<Document>(
                Document::create(one_insert_on_a_track(k_eq, "eq"), std::nullopt, r.folders(), false, r.rig.env()));
        };
    });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    w.frame(3);
    w.app->rack_view().selected_inserts.push_back({ ChainOwner::track(1), k_eq });
    std::vector<Shot> shots;
    for (int i = 0; i < 4; ++i) {
        w.frame();
        editors::NativeWindow* window = w.session->secondary_windows().native_window(insert_window_name(k_eq));
        if (window == nullptr)
            continue;
        Shot shot;
        shot.width = static_cast<int>(window->inner_size().x);
        shot.height = static_cast<int>(window->inner_size().y);
        shot.pixels = editors::testing::shown_pixels(window->handle(), shot.width, shot.height);
        ASSERT_FALSE(shot.pixels.empty());
        shots.push_back(std::move(shot));
    }
    const auto shown = std::find_if(shots.begin(), shots.end(), [](const Shot& s) { return !s.blank(); });
    ASSERT_TRUE(shown != shots.end() && shown + 1 != shots.end()) << "the window showed its editor";
    const Shot& next = *(shown + 1);
    ASSERT_EQ(shown->width, next.width);
    // The header, the analyzer and the Output card; the window's fitting
    // may change its height after the first frames.
    const int rows = std::min({ shown->height, next.height, 620 });
    const std::size_t row = static_cast<std::size_t>(next.width) * 3;
    int differing = 0;
    for (int y = 0; y < rows; ++y)
        if (!std::equal(shown->pixels.begin() + static_cast<std::ptrdiff_t>(row * y),
                        shown->pixels.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)),
                        next.pixels.begin() + static_cast<std::ptrdiff_t>(row * y)))
            ++differing;
    EXPECT_EQ(differing, 0) << "rows that changed between the first two frames shown";
}

} // namespace
} // namespace orvella::ui::test
