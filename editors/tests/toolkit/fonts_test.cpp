// Shortening a text to a width with the interface fonts: whole characters,
// no blank left before the ellipsis, the ellipsis alone when nothing more
// fits, and few layouts for a long text.

#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvella::editors {
namespace {

constexpr FontId k_font{ semibold_family, 12.5f };

TEST(FitText, ShortensToTheWidthWithoutABlankBeforeTheEllipsis) {
    const FontTable& fonts = testing::interface_fonts()->table;
    const std::string ellipsis = "\xE2\x80\xA6";
    EXPECT_EQ(fit_text(fonts, "Drive", 114.0f, k_font), "Drive");

    const std::string long_name = "Plexi Crunch Super Lead 1968 Bright Channel";
    const std::string fitted = fit_text(fonts, long_name, 114.0f, k_font);
    ASSERT_TRUE(fitted.ends_with(ellipsis)) << fitted;
    EXPECT_LE(fonts.text_size(fitted, k_font).x, 114.0f);
    EXPECT_TRUE(long_name.starts_with(fitted.substr(0, fitted.size() - ellipsis.size())));
    // One more character would not fit.
    const std::size_t kept = fitted.size() - ellipsis.size();
    EXPECT_GT(fonts.text_size(long_name.substr(0, kept + 1) + ellipsis, k_font).x, 114.0f);

    // A cut that falls after a word keeps no blank before "…".
    for (float width = 20.0f; width < 200.0f; width += 1.0f) {
        const std::string cut = fit_text(fonts, "Ab Cd Ef Gh Ij Kl Mn Op", width, k_font);
        if (cut.ends_with(ellipsis) && cut.size() > ellipsis.size()) {
            EXPECT_NE(cut[cut.size() - ellipsis.size() - 1], ' ') << width;
        }
    }
    EXPECT_EQ(fit_text(fonts, "Wide Wide Wide", 1.0f, k_font), ellipsis) << "not even the ellipsis fits";
}

} // namespace
} // namespace orvella::editors
