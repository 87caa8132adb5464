// The drum editor's picture file: the crop truncated and cut at the
// picture's edges, the header and pixel bytes, the tab a view names, and a
// file that cannot be written reported as a warning.

#include "effect_windows/drums/drum_shot.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace orvella::ui::drums {
namespace {

/** A picture whose pixel (x, y) holds red x, green y, blue 7, alpha 255. */
editors::RgbaPicture picture(int w, int h) {
    // Pixels are appended row by row from the top, so pixel (x, y) starts at byte (y * w + x) * 4.
    // Each coordinate is narrowed to one byte, so a pixel tells its own position only while both
    // sides stay within 256.
    editors::RgbaPicture p{ w, h, {} };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels.insert(p.pixels.end(),
                            { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255 });
    return p;
}

// Returns the text up to and including the third newline, which ends a binary PPM header of magic,
// size and maximum value. Pixel bytes may also hold the value 10, but the search stops before
// reaching them. The input must contain at least three newlines.
std::string header_of(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    std::size_t end = 0;
    for (int lines = 0; lines < 3; ++lines)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

TEST(DrumShotBytes, TheCropIsTruncatedCutAtTheEdgesAndWrittenRowByRow) {
    const editors::RgbaPicture p = picture(40, 30);
    struct Case {
        const char* what;
        editors::Rect rect;
        float scale;
        std::string header;
        // The picture position expected in the first pixel written; it goes unread when the crop
        // is empty.
        std::size_t x0, y0;
    };
    // The rectangle is scaled first, then truncated and cut. At scale 2, x runs from 1 * 2 to 6 *
    // 2, giving 10 columns from column 2. For "outside", 50 and 60 are both cut to 40, so the
    // width is 0 while the 4 rows remain. A reversed rectangle also gives width 0, not a negative
    // one.
    const Case cases[] = {
        { "10 by 2", { { 3.0f, 4.0f }, { 13.0f, 6.0f } }, 1.0f, "P6\n10 2\n255\n", 3, 4 },
        { "truncated, not rounded", { { 3.9f, 4.9f }, { 13.9f, 6.9f } }, 1.0f, "P6\n10 2\n255\n", 3, 4 },
        { "left of the window", { { -12.0f, -5.0f }, { 8.0f, 3.0f } }, 1.0f, "P6\n8 3\n255\n", 0, 0 },
        { "past the picture", { { 30.0f, 20.0f }, { 90.0f, 90.0f } }, 1.0f, "P6\n10 10\n255\n", 30, 20 },
        { "at two pixels a point", { { 1.0f, 1.0f }, { 6.0f, 2.0f } }, 2.0f, "P6\n10 2\n255\n", 2, 2 },
        { "outside", { { 50.0f, 5.0f }, { 60.0f, 9.0f } }, 1.0f, "P6\n0 4\n255\n", 40, 5 },
        { "ends before it starts", { { 9.0f, 5.0f }, { 4.0f, 9.0f } }, 1.0f, "P6\n0 4\n255\n", 9, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = drum_screenshot_bytes({ "x.ppm", c.rect, c.scale }, p);
        const std::string header = header_of(bytes);
        EXPECT_EQ(header, c.header);
        std::size_t w = 0, h = 0;
        std::sscanf(header.c_str(), "P6\n%zu %zu", &w, &h);
        // Three bytes a pixel, since alpha is not written. This has to be an assertion that stops
        // the test, because the pointers below index into the buffer by this size.
        ASSERT_EQ(bytes.size(), header.size() + w * h * 3);
        if (w * h == 0)
            continue;
        const std::uint8_t* first = bytes.data() + header.size();
        EXPECT_EQ(first[0], c.x0);
        EXPECT_EQ(first[1], c.y0);
        EXPECT_EQ(first[2], 7);
        // The last pixel pins the row stride as well as the size: for "10 by 2" it must read red 3
        // + 10 - 1 = 12 and green 4 + 2 - 1 = 5.
        const std::uint8_t* last = bytes.data() + bytes.size() - 3;
        EXPECT_EQ(last[0], c.x0 + w - 1);
        EXPECT_EQ(last[1], c.y0 + h - 1);
    }
}

// Matching is case-sensitive, and both an unmatched name and no name at all fall back to the pad
// sound tab.
TEST(DrumShotBytes, TheViewNamesItsTabExactly) {
    EXPECT_EQ(drum_shot_tab(std::string("pattern")), DrumTab::Pattern);
    EXPECT_EQ(drum_shot_tab(std::string("effects")), DrumTab::KitEffects);
    EXPECT_EQ(drum_shot_tab(std::string("Pattern")), DrumTab::PadSound);
    EXPECT_EQ(drum_shot_tab(std::nullopt), DrumTab::PadSound);
}

TEST(DrumShotBytes, TheFileIsWrittenOrTheFailureSaidWithItsPath) {
    orvella::testing::TempDir dir;
    const std::string path = (dir.path() / "drums.ppm").string();
    const editors::RgbaPicture p = picture(4, 4);
    ASSERT_TRUE(write_drum_screenshot({ path, { { 0, 0 }, { 4, 4 } }, 1.0f }, p).ok());
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 48 bytes are 4 * 4 pixels of 3 bytes.
    EXPECT_EQ(file.size(), std::string("P6\n4 4\n255\n").size() + 48);

    // The "missing" folder is never created, so the path cannot be opened for writing.
    const std::string nowhere = (dir.path() / "missing" / "drums.ppm").string();
    const Status<> failed = write_drum_screenshot({ nowhere, { { 0, 0 }, { 4, 4 } }, 1.0f }, p);
    ASSERT_FALSE(failed.ok());
    // rfind from position 0 is a prefix test; the reason after the path is left free.
    EXPECT_EQ(failed.error().message.rfind("cannot write screenshot " + nowhere + ": ", 0), 0u) << failed.error().message;
}

} // namespace
} // namespace orvella::ui::drums
