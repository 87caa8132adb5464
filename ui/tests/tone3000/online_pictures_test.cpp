// Tone pictures and avatars: written here in each format the service uses,
// served by a local HTTPS server, fetched, decoded and fitted.
#include "support/https_test_server.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_requests.hpp"

#include <orvella/editors/window/window_icon.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <webp/encode.h>

namespace orvella::ui::test {
namespace {

/** Left half red, right half blue, opaque. */
std::vector<std::uint8_t> halves(std::uint32_t width, std::uint32_t height) {
    // Rows run from the top with four bytes per pixel and no padding, the layout the encoders
    // below count on. Since width / 2 rounds down, a picture one pixel wide is all blue.
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            rgba.insert(rgba.end(), { static_cast<std::uint8_t>(x < width / 2 ? 255 : 0), 0,
                                      static_cast<std::uint8_t>(x < width / 2 ? 0 : 255), 255 });
    return rgba;
}

std::string png_of(std::uint32_t width, std::uint32_t height) {
    const auto png = editors::encode_png({ static_cast<int>(width), static_cast<int>(height), halves(width, height) });
    return std::string(png->begin(), png->end());
}

std::string jpeg_of(std::uint32_t width, std::uint32_t height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager has to be in place before jpeg_create_compress, because libjpeg reports
    // its errors through it from that call on.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one with malloc and may replace it as it grows.
    // Pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    // A libjpeg-turbo extension that takes RGBA rows as they are; JPEG itself stores no alpha. It
    // must be set before jpeg_set_defaults, which derives the stored colour space from it.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Full colour resolution: halves two pixels wide would blur together.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> rgba = halves(width, height);
    // jpeg_write_scanlines advances next_scanline itself, so the loop has no counter of its own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgba.data() + static_cast<std::size_t>(info.next_scanline) * width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied before the buffer is released with free, the counterpart of libjpeg's malloc.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string webp_of(std::uint32_t width, std::uint32_t height) {
    const std::vector<std::uint8_t> rgba = halves(width, height);
    std::uint8_t* buffer = nullptr;
    // Lossless, so the sharp edge between the halves reaches the decoder unchanged. The library
    // allocates the buffer, and WebPFree has to release it.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                                    static_cast<int>(width * 4), &buffer);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    WebPFree(buffer);
    return out;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit, which is fast enough for the 17 bytes
// it is used on.
std::uint32_t crc_of(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        // Without the cast, a char that is signed would extend its sign for bytes from 0x80 up and
        // disturb the upper 24 bits.
        crc ^= static_cast<std::uint8_t>(c);
        // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is applied only in the first case.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/** A small PNG whose header claims `width` × `height`. */
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    // Only the header changes and the data stays that of one pixel, so a refusal for size has to
    // come from the claimed dimensions.
    std::string png = png_of(1, 1);
    // PNG stores its numbers with the highest byte first: 5000, or 0x1388, becomes the bytes 00 00
    // 13 88.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    };
    // Signature (8), length (4), "IHDR" at 12, width at 16, height at 20,
    // and the chunk's CRC over type and data (17 bytes) at 29.
    put32(16, width);
    put32(20, height);
    // Must follow the two writes above, since the sum covers them. With a stale sum a decoder
    // could refuse the file for its checksum and never reach the size.
    put32(29, crc_of(std::string_view(png).substr(12, 17)));
    return png;
}

// Needs only the trusted certificate replaced, since fetch passes a full address. Each fetch
// registers its answer first, uses a fresh slot so no earlier result can show through, and reads
// it once fetch_picture has returned.
struct PictureRig {
    HttpsTestServer server{};
    PictureRig() { override_trusted_authorities(server.certificate().string()); }
    ~PictureRig() { override_trusted_authorities(std::nullopt); }
    JobSlot<DecodedPicture>::State fetch(const std::string& path, const std::string& bytes, int status = 200) {
        server.answer(path, { status, bytes });
        JobSlot<DecodedPicture> slot;
        fetch_picture(slot, server.address() + path, 160);
        return slot.read();
    }
};

TEST(OnlinePictures, EachFormatComesBackFittedIntoTheSquare) {
    struct Case {
        const char* name;
        std::string (*encode)(std::uint32_t, std::uint32_t);
    };
    const Case formats[] = { { "png", png_of }, { "jpeg", jpeg_of }, { "webp", webp_of } };
    struct Size {
        std::uint32_t width, height, fitted_width, fitted_height;
    };
    // Both are fitted into 160 × 160 with their proportions kept. 2 × 1 grows by 80 to 160 × 80;
    // 1000 × 10 shrinks by 0.16, and its height of 1.6 rounds to 2, where cutting off would give
    // 1.
    const Size sizes[] = { { 2, 1, 160, 80 }, { 1000, 10, 160, 2 } };
    PictureRig rig;
    for (const Case& format : formats) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(format.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            // Format and width in the path give each picture an address of its own on the shared
            // server.
            const auto state = rig.fetch("/p/" + std::string(format.name) + std::to_string(size.width),
                                         format.encode(size.width, size.height));
            const auto* picture = std::get_if<DecodedPicture>(&state);
            ASSERT_NE(picture, nullptr) << (std::holds_alternative<std::string>(state) ? std::get<std::string>(state) : "");
            EXPECT_EQ(picture->width, size.fitted_width);
            EXPECT_EQ(picture->height, size.fitted_height);
            ASSERT_EQ(picture->pixels.size(), std::size_t{ 4 } * picture->width * picture->height);
            // Red stays left and blue right, opaque, whichever way it was scaled.
            const std::uint8_t* left = picture->pixels.data();
            // The last pixel of the top row, at byte 636 for a width of 160. Bounds are used
            // instead of exact colours because JPEG is lossy and scaling may blend neighbours.
            const std::uint8_t* right = left + (picture->width - 1) * 4;
            EXPECT_GT(left[0], 200);
            EXPECT_LT(left[2], 60);
            EXPECT_GT(right[2], 200);
            EXPECT_LT(right[0], 60);
            EXPECT_EQ(left[3], 255);
        }
    }
}

TEST(OnlinePictures, RefusalsAndTheirTexts) {
    PictureRig rig;
    // An empty error means that only some text is required, because it comes from the decoder. The
    // missing picture is sent with a valid PNG body, so the status alone must refuse it.
    const struct {
        const char* path;
        std::string bytes;
        int status;
        std::string error;
    } cases[] = {
        { "/p/missing", png_of(2, 1), 404, "404 Not Found" },
        { "/p/text", "<html>not a picture</html>", 200, "not a PNG, JPEG or WebP picture" },
        { "/p/huge", png_claiming(5000, 4000), 200, "the picture is too large (5000 × 4000 pixels)" },
        { "/p/cut", png_of(64, 64).substr(0, 60), 200, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto state = rig.fetch(c.path, c.bytes, c.status);
        const auto* error = std::get_if<std::string>(&state);
        ASSERT_NE(error, nullptr);
        if (!c.error.empty())
            EXPECT_EQ(*error, c.error);
        else
            EXPECT_FALSE(error->empty());
    }
    // A truncated JPEG or WebP ends in the decoder's text, not in a crash.
    EXPECT_FALSE(decode_picture([] {
                     // Half the data keeps the opening bytes by which the format is recognised, so
                     // the cut is met by the JPEG decoder itself.
                     std::string j = jpeg_of(32, 32);
                     j.resize(j.size() / 2);
                     return std::vector<std::uint8_t>(j.begin(), j.end());
                 }()));
    EXPECT_FALSE(decode_picture([] {
                     std::string w = webp_of(32, 32);
                     w.resize(w.size() / 2);
                     return std::vector<std::uint8_t>(w.begin(), w.end());
                 }()));
}

} // namespace
} // namespace orvella::ui::test
