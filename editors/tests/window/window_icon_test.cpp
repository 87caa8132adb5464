/*
 * Checks the window icon in three ways: the carried PNG against a fresh drawing of the mark, the
 * PNG coder against a tiny picture and damaged data, and the icon property an X server holds once
 * a window was opened with it. The first two need no display; the last is skipped when no X server
 * runs. Pixels are read as rows from the top, four bytes each.
 */
#include "orvella/editors/window/window_icon.hpp"

#include "orvella/editors/window/native_window.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

namespace orvella::editors {
namespace {

// With a width of 256, pixel (222, 128) starts at byte (128 * 256 + 222) * 4 = 131960. x and y
// must lie inside the picture.
std::array<int, 4> at(const RgbaPicture& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
    return { p.pixels[i], p.pixels[i + 1], p.pixels[i + 2], p.pixels[i + 3] };
}

TEST(WindowIcon, TheCarriedPngIsTheLogoMarkAsTheToolDrawsIt) {
    const auto decoded = decode_png(window_icon_png());
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    const RgbaPicture drawn = render_window_icon(window_icon_size);
    ASSERT_EQ(decoded->width, window_icon_size);
    ASSERT_EQ(decoded->height, window_icon_size);
    // A differing byte means the mark changed without the icon being written
    // again with the tool.
    EXPECT_TRUE(decoded->pixels == drawn.pixels);

    // Corners are clear; the fourth bar is the opaque light blue and the
    // fifth the orange, in straight (not premultiplied) colour.
    EXPECT_EQ(at(drawn, 0, 0), (std::array<int, 4>{ 0, 0, 0, 0 }));
    EXPECT_EQ(at(drawn, 255, 255), (std::array<int, 4>{ 0, 0, 0, 0 }));
    EXPECT_EQ(at(drawn, 168, 128), (std::array<int, 4>{ 140, 196, 255, 255 }));
    EXPECT_EQ(at(drawn, 222, 128), (std::array<int, 4>{ 255, 181, 71, 255 }));
    // The faintest bar: light blue at alpha 71, straightened back.
    const auto faint = at(drawn, 22, 128);
    EXPECT_EQ(faint[3], 71);
    // Premultiplied red 25 at alpha 71 comes back as 25 * 255 / 71 = 89.8. One premultiplied step
    // is worth about 3.6 here, so an exact value cannot be expected.
    EXPECT_NEAR(faint[0], 90, 2) << "25 of 71 straightened";
    EXPECT_NEAR(faint[2], 255, 2);
}

TEST(WindowIcon, PngCodingRoundTripsAndReportsBrokenData) {
    RgbaPicture picture;
    picture.width = 3;
    picture.height = 2;
    // Six pixels of four bytes make 24. Those with alpha 0 and 4 show that coding keeps the colour
    // bytes exactly, even where hardly anything would be visible.
    picture.pixels = { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 250, 251, 252, 253, 9, 8, 7, 255 };
    const auto png = encode_png(picture);
    ASSERT_TRUE(png.ok()) << png.error().message;
    const auto back = decode_png(*png);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, picture.pixels);

    const std::vector<unsigned char> truncated(png->begin(), png->begin() + static_cast<std::ptrdiff_t>(png->size() / 2));
    const auto broken = decode_png(truncated);
    ASSERT_FALSE(broken.ok());
    EXPECT_FALSE(broken.error().message.empty());
    EXPECT_FALSE(decode_png(std::span<const unsigned char>{}).ok());

    // 23 bytes cannot fill 3 x 2 pixels, so the encoder has to refuse.
    RgbaPicture wrong = picture;
    wrong.pixels.pop_back();
    EXPECT_FALSE(encode_png(wrong).ok());
}

TEST(WindowIcon, TheWindowShowsTheIcon) {
    testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    const auto icon = decode_png(window_icon_png());
    ASSERT_TRUE(icon.ok());
    NativeWindowOptions o;
    o.title = "icon";
    o.size = { 200, 100 };
    o.icon = *icon;
    auto window = NativeWindow::open(o);
    ASSERT_TRUE(window.ok()) << window.error().message;
    Display* display = glfwGetX11Display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units: 1 << 20 is well above the 65538 items expected, so one call
    // returns the whole property.
    ASSERT_EQ(XGetWindowProperty(display, (*window)->host_window_id(), XInternAtom(display, "_NET_WM_ICON", False), 0,
                                 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    const auto* values = reinterpret_cast<const unsigned long*>(data); // 32-bit items arrive as longs
    // Width, height, then 65536 pixels. The orange pixel checked below is item 2 + 32768 + 222 =
    // 32992; 0xFFFFB547 is alpha 255, red 255, green 181, blue 71.
    ASSERT_EQ(count, 2u + 256u * 256u);
    EXPECT_EQ(values[0], 256u);
    EXPECT_EQ(values[1], 256u);
    // ARGB, one item a pixel, rows from the top.
    EXPECT_EQ(values[2 + 128 * 256 + 222] & 0xFFFFFFFFu, 0xFFFFB547u);
    XFree(data);
}

} // namespace
} // namespace orvella::editors
