// The effect window's picture: the file built from synthetic pictures (scale,
// cuts at the picture's edges, empty areas, rounding), its writing and the
// failure's log line, and the frame at which an insert window asks for it.

#include "effect_windows/effect_shot.hpp"

#include "support/fake_environment.hpp"
#include "support/scoped_env.hpp"
#include "support/test_pictures.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace orvella::ui {
namespace {

// The checks below rely on red holding a pixel's column and green its row, each cut to a byte, so
// a written pixel tells where in the picture it came from.
const auto picture = test::position_picture;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return { bytes.begin(), bytes.end() }; }

// The path only fills the field for tests that build bytes in memory; the writing test sets a real
// one before it writes.
EffectShotRequest request(editors::Rect content, float pixels_per_point = 1.0f) {
    return { "unused.ppm", content, pixels_per_point };
}

TEST(EffectScreenshotBytes, TwoPixelsAPointGiveTheWindowsAreaPixelByPixelWithoutAlpha) {
    const editors::RgbaPicture p = picture(300, 200);
    // At two pixels a point the 100 by 50 point window covers 200 by 100 pixels, and at three
    // bytes each these make the 60000 bytes expected after the header.
    const auto bytes = effect_screenshot_bytes(request({ { 0, 0 }, { 100, 50 } }, 2.0f), p);
    const std::string header = "P6\n200 100\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + 60000u);
    EXPECT_EQ(text_of(bytes).substr(0, header.size()), header);
    std::size_t at = header.size();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x, at += 3) {
            // The source row is 300 pixels of four bytes, the written row 200 pixels of three.
            // Pixel (0, 1) is therefore read at byte 1200 and written 600 bytes after the header.
            // No offset is added because the area starts at the picture's origin.
            const std::size_t in = (static_cast<std::size_t>(y) * 300 + static_cast<std::size_t>(x)) * 4;
            ASSERT_EQ(bytes[at], p.pixels[in]) << x << "," << y;
            ASSERT_EQ(bytes[at + 1], p.pixels[in + 1]) << x << "," << y;
            ASSERT_EQ(bytes[at + 2], p.pixels[in + 2]) << x << "," << y;
        }
}

TEST(EffectScreenshotBytes, TheAreaIsRoundedAndCutAtThePicturesEdges) {
    struct Case {
        const char* what;
        editors::Rect content;
        float scale;
        const char* header;
        int left; // of the first pixel written; -1: none written
        // Not read where `left` is -1.
        int top;
    };
    // Edges are rounded, then cut to the picture, and the size is their difference. With 2.0
    // pixels a point, 5.25 becomes 10.5 and so 11, while 10.25 becomes 20.5 and so 21, which
    // leaves 10 columns. Rounding halves to even would turn 2.5 into 2, not 3. Beyond the right
    // edge both 400 and 500 are cut to 300, so the width is 0 while the height of 10 stays.
    // Inverted edges give 0, not a negative size.
    const Case cases[] = {
        { "past the right and bottom edges", { { 250, 150 }, { 400, 300 } }, 1.0f, "P6\n50 50\n255\n", 250, 150 },
        { "halves away from zero", { { 10.5f, 2.5f }, { 20.5f, 12.5f } }, 1.0f, "P6\n10 10\n255\n", 11, 3 },
        { "scaled halves", { { 5.25f, 1.25f }, { 10.25f, 6.25f } }, 2.0f, "P6\n10 10\n255\n", 11, 3 },
        { "negative edges at 0", { { -5.0f, -0.5f }, { 10, 10 } }, 1.0f, "P6\n10 10\n255\n", 0, 0 },
        { "empty across", { { 10, 10 }, { 10, 40 } }, 1.0f, "P6\n0 30\n255\n", -1, 0 },
        { "empty down", { { 10, 10 }, { 40, 10 } }, 1.0f, "P6\n30 0\n255\n", -1, 0 },
        { "inverted", { { 50, 50 }, { 10, 10 } }, 1.0f, "P6\n0 0\n255\n", -1, 0 },
        { "wholly beyond the picture", { { 400, 0 }, { 500, 10 } }, 1.0f, "P6\n0 10\n255\n", -1, 0 },
        { "wholly above and left", { { -50, -50 }, { -10, -10 } }, 1.0f, "P6\n0 0\n255\n", -1, 0 },
    };
    const editors::RgbaPicture p = picture(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = text_of(effect_screenshot_bytes(request(c.content, c.scale), p));
        const std::string header = c.header;
        ASSERT_GE(bytes.size(), header.size());
        EXPECT_EQ(bytes.substr(0, header.size()), header);
        if (c.left < 0) {
            EXPECT_EQ(bytes.size(), header.size()) << "the header alone";
            continue;
        }
        int w = 0;
        int h = 0;
        // The size is parsed from the expected header, which was just compared with the written
        // one, so the table need not state it twice.
        ASSERT_EQ(std::sscanf(header.c_str(), "P6\n%d %d", &w, &h), 2);
        ASSERT_EQ(bytes.size(), header.size() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
        // The casts matter for the first case: its last column is 250 + 50 - 1 = 299, which a byte
        // holds as 43.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[header.size()]), static_cast<std::uint8_t>(c.left));
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[header.size() + 1]), static_cast<std::uint8_t>(c.top));
        // The last pixel is the bottom right one of the area.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[bytes.size() - 3]), static_cast<std::uint8_t>(c.left + w - 1));
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[bytes.size() - 2]), static_cast<std::uint8_t>(c.top + h - 1));
    }
}

TEST(EffectScreenshotBytes, APictureWithoutItsPixelsCountsAsEmpty) {
    editors::RgbaPicture p = picture(10, 10);
    // Ten by ten pixels need 400 bytes, and 40 cover just the first row. The size fields still say
    // 10 by 10, so trusting them would read past the end of the vector.
    p.pixels.resize(40);
    EXPECT_EQ(text_of(effect_screenshot_bytes(request({ { 0, 0 }, { 10, 10 } }), p)), "P6\n0 0\n255\n");
}

TEST(WriteEffectScreenshot, ReplacesTheFileAndLogsAFailureWithItsPath) {
    testing::TempDir dir;
    const editors::RgbaPicture p = picture(40, 30);
    EffectShotRequest shot = request({ { 0, 0 }, { 20, 10 } });
    shot.path = (dir.path() / "shot.ppm").string();
    // The old content is longer than the new file, which has 13 header bytes and 600 pixel bytes.
    // Writing over it without truncating would leave a tail of x. The temporary stream closes at
    // the end of this statement, before the screenshot is written.
    std::ofstream(shot.path) << std::string(5000, 'x');
    log::testing::LogCapture log("ui");
    ASSERT_TRUE(write_effect_screenshot(shot, p).ok());
    EXPECT_EQ(test::file_bytes(shot.path), text_of(effect_screenshot_bytes(shot, p)));
    // A successful write logs nothing, so the exact comparison further down sees the failure's
    // line alone.
    EXPECT_TRUE(log.lines().empty());

    // The parent folder does not exist. The write has to fail and must not create the folder to
    // succeed.
    shot.path = (dir.path() / "missing" / "shot.ppm").string();
    const auto failed = write_effect_screenshot(shot, p);
    ASSERT_FALSE(failed.ok());
    const std::string message = "cannot write screenshot " + shot.path + ": No such file or directory";
    EXPECT_EQ(failed.error().message, message);
    EXPECT_EQ(log.lines(), std::vector<std::string>{ "error " + message });
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

/** Frames of a context in which an insert window `window` with `content`
    calls for its picture; the frame number of each request. */
struct ShotFrames {
    editors::testing::Harness harness{};
    std::vector<std::pair<int, EffectShotRequest>> taken{};

    // Runs one frame that draws no effect window, just to read the context's frame counter.
    int frame_now() {
        int frame = 0;
        harness.frame([&](editors::Ui& ui) { frame = ui.context()->FrameCount; });
        return frame;
    }
    // Each request is taken in the frame that made it, right after the window's call, so the
    // number stored with it is the frame of asking. The framebuffer scale is set before that call
    // because the request has to carry it.
    void run(int frames, std::uint64_t window, editors::Rect content, float scale = 1.0f) {
        for (int i = 0; i < frames; ++i)
            harness.frame([&](editors::Ui& ui) {
                ImGui::GetIO().DisplayFramebufferScale = { scale, scale };
                screenshot_effect_window(ui, window, content);
                if (auto shot = take_effect_screenshot_request())
                    taken.emplace_back(ui.context()->FrameCount, std::move(*shot));
            });
    }
};

TEST(ScreenshotEffectWindow, TheChosenWindowAsksOnceAtItsFrameWithItsAreaAndScale) {
    const test::ScopedEnv env("ORVELLA_SCREENSHOT_EFFECT", "/tmp/effect.ppm");
    ShotFrames t;
    const editors::Rect content{ { 20, 30 }, { 420, 330 } };
    const int opened = t.frame_now();
    // The target pairs the window's id with the frame it opened at; the delay is counted from that
    // frame, not from the first frame of `run`.
    record_effect_picture_target({ 7, opened });
    t.run(300, 7, content, 2.0f);
    ASSERT_EQ(t.taken.size(), 1u) << "a window left open is not pictured again";
    EXPECT_EQ(t.taken[0].first, opened + k_effect_shot_delay_frames);
    EXPECT_EQ(t.taken[0].second, (EffectShotRequest{ "/tmp/effect.ppm", content, 2.0f }));
    EXPECT_FALSE(effect_screenshot_requested());
}

TEST(ScreenshotEffectWindow, NothingIsAskedForOtherWindowsOrWithoutAUsablePath) {
    struct Case {
        const char* what;
        std::optional<std::string> path;
        std::uint64_t target;
        std::uint64_t window;
    };
    // Each row breaks one condition. The byte 0xFF never occurs in valid UTF-8. In the third row
    // target 8 differs from window 7, and in the last row the ids are equal, yet a target of 0
    // means that no window is chosen.
    const Case cases[] = {
        { "unset", std::nullopt, 7, 7 },
        { "not UTF-8", std::string("/tmp/\xff.ppm"), 7, 7 },
        { "a window opened before the chosen one", std::string("/tmp/effect.ppm"), 8, 7 },
        { "none chosen", std::string("/tmp/effect.ppm"), 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScopedEnv env("ORVELLA_SCREENSHOT_EFFECT", c.path);
        ShotFrames t;
        record_effect_picture_target({ c.target, t.frame_now() });
        t.run(260, c.window, { { 0, 0 }, { 100, 100 } });
        EXPECT_TRUE(t.taken.empty());
    }
    // The recorded target outlives each `ShotFrames`, so the default one is put back for tests
    // that run later in the same process.
    record_effect_picture_target({});
}

} // namespace
} // namespace orvella::ui
