// Tone pictures and avatars of the online capture service: decoded from
// whatever the service (or any address a tone names) sends, then reduced to
// the browser's thumbnail size, on the fetching worker.
#include "orvella/ui/tone3000/online_answers.hpp"

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

namespace orvella::ui {
namespace {

std::string too_large(std::uint64_t width, std::uint64_t height) {
    return "the picture is too large (" + std::to_string(width) + " × " + std::to_string(height) + " pixels)";
}

// A zero side counts as over the limit, so an empty picture is refused before any pixel buffer is
// sized. The sides come from 32-bit or int values, so their product fits in 64 bits without
// overflow.
bool over_limit(std::uint64_t width, std::uint64_t height) {
    return width == 0 || height == 0 || width * height > k_picture_pixel_limit;
}

Result<DecodedPicture> decode_png(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Only the header is read here, so the size can be judged before memory for the pixels is
    // taken.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return fail(std::string(image.message));
    if (over_limit(image.width, image.height)) {
        // Leaving before png_image_finish_read means the reader's state must be freed by hand. The
        // sides are plain fields of `image` and stay readable for the message.
        png_image_free(&image);
        return fail(too_large(image.width, image.height));
    }
    // libpng converts grey, palette and RGB files alike to four bytes per pixel. PNG_IMAGE_SIZE
    // depends on the format, so this must come before the resize.
    image.format = PNG_FORMAT_RGBA;
    DecodedPicture out{ image.width, image.height, {} };
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 packs the rows without padding, the layout `fit_picture` relies on when it
    // computes pixel offsets.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return fail(std::move(message));
    }
    return out;
}

// `manager` must stay the first member: libjpeg knows only its address, and `jpeg_gives_up` casts
// that address back to the whole struct.
struct JpegError {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
    char message[JMSG_LENGTH_MAX]{};
};

// libjpeg does not expect its error_exit to return, and the default one ends the process. The text
// is formatted before the jump, while `info` still describes the error.
void jpeg_gives_up(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

// Kept free of objects with destructors between setjmp and the end: a
// longjmp out of the decoder skips them.
bool decode_jpeg_into(std::span<const std::uint8_t> bytes, DecodedPicture& out, std::string& failure) {
    // Zeroed so that the destroy call after a jump is harmless even when jpeg_create_decompress
    // itself failed and no memory manager exists yet.
    jpeg_decompress_struct info{};
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_gives_up;
    // Gives 0 on the first pass and 1 when `jpeg_gives_up` jumps back. It must stand before the
    // first library call that can fail. `out` may then be partly filled; `decode_jpeg` drops it.
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        failure = error.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (over_limit(info.image_width, info.image_height)) {
        failure = too_large(info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // An extension of libjpeg-turbo that writes an opaque alpha byte. It must follow
    // jpeg_read_header, which sets the default output format, and come before
    // jpeg_start_decompress, which acts on it.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // jpeg_read_scanlines advances output_scanline itself, so the loop keeps no counter. With a
    // width of 100, row 3 starts at byte 3 × 100 × 4 = 1200.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.pixels.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Owns the picture and the failure text outside the frame that calls setjmp, so their destructors
// run normally whichever way the decoder ends.
Result<DecodedPicture> decode_jpeg(std::span<const std::uint8_t> bytes) {
    DecodedPicture out;
    std::string failure;
    if (!decode_jpeg_into(bytes, out, failure))
        return fail(std::move(failure));
    return out;
}

Result<DecodedPicture> decode_webp(std::span<const std::uint8_t> bytes) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height))
        return fail("not a readable WebP picture");
    if (over_limit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return fail(too_large(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)));
    DecodedPicture out{ static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {} };
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // The buffer size and the stride of width × 4 bytes are both passed, so the decoder can refuse
    // a buffer that does not fit its rows.
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.pixels.data(), out.pixels.size(), width * 4))
        return fail("not a readable WebP picture");
    return out;
}

// The first bytes of each format, as bytes: they are no text.
constexpr std::uint8_t k_png_magic[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
constexpr std::uint8_t k_jpeg_magic[] = { 0xff, 0xd8, 0xff };
constexpr std::uint8_t k_riff_magic[] = { 'R', 'I', 'F', 'F' };
constexpr std::uint8_t k_webp_magic[] = { 'W', 'E', 'B', 'P' };

// The length test comes first and guards the comparison: looking for four bytes at offset 8 needs
// at least 12 bytes, and shorter input simply does not match.
bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, std::span<const std::uint8_t> magic) {
    return bytes.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

/** The new length of a side: rounded half away from zero, at least 1. */
std::uint32_t scaled_side(std::uint32_t length, double ratio) {
    // Without the lower bound a thin picture would lose a side: 1000 × 2 at ratio 0.1 gives a
    // height of 0.2, which rounds to 0 and is raised to 1.
    return static_cast<std::uint32_t>(std::max(1.0, std::round(length * ratio)));
}

} // namespace

Result<DecodedPicture> decode_picture(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, 0, k_png_magic))
        return decode_png(bytes);
    if (starts_with(bytes, 0, k_jpeg_magic))
        return decode_jpeg(bytes);
    // RIFF is a container for other kinds of data too, so the form name at byte 8 must match as
    // well. Bytes 4 to 7 hold a length that varies by file and are skipped.
    if (starts_with(bytes, 0, k_riff_magic) && starts_with(bytes, 8, k_webp_magic))
        return decode_webp(bytes);
    return fail("not a PNG, JPEG or WebP picture");
}

DecodedPicture fit_picture(const DecodedPicture& picture, std::uint32_t side) {
    // Returned as a copy, since the ratio and the steps below would divide by zero.
    if (picture.width == 0 || picture.height == 0 || side == 0)
        return picture;
    // The smaller ratio keeps both sides inside the square: 400 × 200 into side 100 gives
    // min(0.25, 0.5) = 0.25, so 100 × 50. A picture smaller than the square is enlarged.
    const double ratio = std::min(static_cast<double>(side) / picture.width, static_cast<double>(side) / picture.height);
    DecodedPicture out{ scaled_side(picture.width, ratio), scaled_side(picture.height, ratio), {} };
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    // Each new pixel averages the source area it covers, parts of pixels
    // weighted by how much of them it covers; colour weighted by alpha so a
    // transparent pixel's colour does not bleed into the edge.
    const double step_x = static_cast<double>(picture.width) / out.width;
    const double step_y = static_cast<double>(picture.height) / out.height;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        const double y0 = y * step_y;
        // Capped because rounding in y0 + step_y could land slightly past the last source row.
        const double y1 = std::min<double>(picture.height, y0 + step_y);
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const double x0 = x * step_x;
            const double x1 = std::min<double>(picture.width, x0 + step_x);
            double sum[4] = { 0, 0, 0, 0 };
            double area = 0;
            // Truncating y0 finds the first source row touched, perhaps only in part.
            for (auto sy = static_cast<std::uint32_t>(y0); sy < picture.height && sy < y1; ++sy) {
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (auto sx = static_cast<std::uint32_t>(x0); sx < picture.width && sx < x1; ++sx) {
                    // Reducing 3 pixels to 2 makes the step 1.5: new pixel 0 covers 0 to 1.5 and
                    // weighs source pixels 0 and 1 by 1 and 0.5; new pixel 1 weighs 1 and 2 by 0.5
                    // and 1.
                    const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
                    const std::uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(sy) * picture.width + sx) * 4;
                    const double alpha = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * alpha * w;
                    sum[3] += alpha * w;
                    area += w;
                }
            }
            std::uint8_t* q = out.pixels.data() + (static_cast<std::size_t>(y) * out.width + x) * 4;
            // A pixel that covered nothing keeps the zeros it was assigned, and the division by
            // `area` is avoided.
            if (area <= 0)
                continue;
            // Colour is divided by the summed alpha, not by the area. One opaque red and one
            // transparent pixel of equal weight keep red at 255, while alpha becomes 0.5 × 255 =
            // 127.5, rounded to 128.
            for (int c = 0; c < 3; ++c)
                q[c] = sum[3] > 0 ? static_cast<std::uint8_t>(std::clamp(std::round(sum[c] / sum[3]), 0.0, 255.0)) : 0;
            q[3] = static_cast<std::uint8_t>(std::clamp(std::round(sum[3] / area * 255.0), 0.0, 255.0));
        }
    }
    return out;
}

} // namespace orvella::ui
