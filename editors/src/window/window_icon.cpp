/*
 * Draws the logo mark into a square RGBA picture of a requested size, and converts such pictures
 * to and from PNG bytes in memory through libpng's simplified API. Drawing samples each bar's
 * convex outline on a grid within every pixel it may touch, blends the bars in order in a
 * premultiplied float buffer, then converts the result to straight 8-bit RGBA. The PNG functions
 * use the same layout, four bytes per pixel with no row padding, and report failures through their
 * result.
 */
#include "orvella/editors/window/window_icon.hpp"

#include "orvella/editors/paint/painting.hpp"
#include "toolkit/embedded.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace orvella::editors {

namespace {

// Gives 64 samples per pixel, taken at cell centres from 0.0625 to 0.9375 of its side.
constexpr int samples_per_side = 8;

/** Whether a point lies inside a convex outline traced clockwise on screen
    (y down). */
bool inside(const std::array<Vec2, 24>& points, float x, float y) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec2 a = points[i];
        const Vec2 b = points[(i + 1) % points.size()];
        // The cross product is negative when the point lies on the outer side of the edge. For the
        // edge (0,0) to (1,0), the point (0.5,0.5) gives 0.5 and passes. A point on the edge gives
        // 0 and counts as inside, and a repeated corner rejects nothing.
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0.0f)
            return false;
    }
    return true;
}

} // namespace

// A size of zero or less gives an empty picture, which `encode_png` refuses.
RgbaPicture render_window_icon(int size) {
    RgbaPicture picture;
    picture.width = std::max(size, 0);
    picture.height = picture.width;
    const auto n = static_cast<std::size_t>(picture.width);
    // Premultiplied, in 0..1, composed bar over bar.
    std::vector<float> premultiplied(n * n * 4, 0.0f);
    const float side = static_cast<float>(picture.width);
    for (const LogoBar& bar : logo_mark_shapes({ { 0, 0 }, { side, side } })) {
        float min_x = side;
        float min_y = side;
        float max_x = 0;
        float max_y = 0;
        for (const Vec2 p : bar.points) {
            min_x = std::min(min_x, p.x);
            min_y = std::min(min_y, p.y);
            max_x = std::max(max_x, p.x);
            max_y = std::max(max_y, p.y);
        }
        // Rounded outwards to keep partly covered pixels, and cut to the picture so the buffer
        // index stays in range: 2.3 to 5.1 visits columns 2 to 5.
        const int x0 = std::max(0, static_cast<int>(std::floor(min_x)));
        const int y0 = std::max(0, static_cast<int>(std::floor(min_y)));
        const int x1 = std::min(picture.width, static_cast<int>(std::ceil(max_x)));
        const int y1 = std::min(picture.height, static_cast<int>(std::ceil(max_y)));
        const float colour[4] = { bar.color.r / 255.0f, bar.color.g / 255.0f, bar.color.b / 255.0f,
                                  bar.color.a / 255.0f };
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < samples_per_side; ++sy)
                    for (int sx = 0; sx < samples_per_side; ++sx)
                        hits += inside(bar.points, static_cast<float>(x) + (sx + 0.5f) / samples_per_side,
                                       static_cast<float>(y) + (sy + 0.5f) / samples_per_side);
                if (hits == 0)
                    continue;
                const float coverage = static_cast<float>(hits) / (samples_per_side * samples_per_side);
                float* px = &premultiplied[(static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)) * 4];
                // An opaque bar with 32 hits covers 0.5 and keeps half of what lies below. Only
                // coverage scales the colour, so the bar's colour is taken as already multiplied
                // by its alpha.
                const float keep = 1.0f - colour[3] * coverage;
                for (int c = 0; c < 4; ++c)
                    px[c] = colour[c] * coverage + px[c] * keep;
            }
        }
    }
    // Window icons are straight RGBA.
    picture.pixels.resize(n * n * 4);
    for (std::size_t i = 0; i < n * n; ++i) {
        const float* px = &premultiplied[i * 4];
        const float a = px[3];
        for (int c = 0; c < 3; ++c) {
            // An opaque red bar covering a quarter of a pixel holds 0.25 in both red and alpha:
            // red returns to 255 and alpha becomes 64. Untouched pixels stay zero instead of
            // dividing by zero.
            const float straight = a > 0.0f ? px[c] / a : 0.0f;
            picture.pixels[i * 4 + static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(std::clamp(std::lround(straight * 255.0f), 0L, 255L));
        }
        picture.pixels[i * 4 + 3] = static_cast<std::uint8_t>(std::clamp(std::lround(a * 255.0f), 0L, 255L));
    }
    return picture;
}

std::span<const unsigned char> window_icon_png() noexcept { return window_icon_data(); }

Result<RgbaPicture> decode_png(std::span<const unsigned char> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        return fail(std::string(image.message));
    // Set between the two read calls: libpng converts to this format whatever the file holds, and
    // the buffer size below is computed from it.
    image.format = PNG_FORMAT_RGBA;
    RgbaPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        std::string why = image.message;
        png_image_free(&image);
        return fail(std::move(why));
    }
    return picture;
}

Result<std::vector<unsigned char>> encode_png(const RgbaPicture& picture) {
    // libpng gets only a pointer to the pixels, so a short buffer would be read past its end. A 4
    // by 4 picture must hold 64 bytes.
    if (picture.width <= 0 || picture.height <= 0
        || picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return fail("the picture's size does not match its pixels");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, this call only works out the size the next one needs.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr) == 0)
        return fail(std::string(image.message));
    std::vector<unsigned char> bytes(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0, nullptr) == 0)
        return fail(std::string(image.message));
    bytes.resize(size);
    return bytes;
}

} // namespace orvella::editors
