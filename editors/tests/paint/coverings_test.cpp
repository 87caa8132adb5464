/*
 * Pins the generated covering pictures to exact grey values, then checks how they become textures
 * and meshes. Pictures are compared as runs of greys cut from one row, so any change to the
 * generators shows up as a changed number. The texture test puts a recording uploader behind the
 * context: its ids lead from a painted mesh back to the upload it came from, and its list of names
 * shows when a picture was computed again.
 */
#include <orvella/editors/paint/coverings.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <map>

namespace orvella::editors {
namespace {

using testing::Harness;

// Reads one byte per RGBA pixel, the red one, which stands for the grey because the channels are
// equal. A picture is 256 pixels wide, so from + count must not pass 256 or the run goes on into
// the next row. Row 1, x 2 starts at byte (256 + 2) * 4 = 1032.
std::vector<int> row(Covering c, int r, int from, int count) {
    const std::vector<std::uint8_t> picture = covering_picture(c);
    std::vector<int> out;
    for (int x = from; x < from + count; ++x) {
        out.push_back(picture[(static_cast<std::size_t>(r) * 256 + static_cast<std::size_t>(x)) * 4]);
    }
    return out;
}

TEST(CoveringPictures, FirstGreysOfEachMaterial) {
    struct Case {
        Covering covering;
        std::vector<int> greys;
    };
    const Case cases[] = {
        {Covering::Tolex, {183, 183, 183, 208, 228, 211}},
        {Covering::Tweed, {186, 220, 211, 234, 206, 178}},
        {Covering::Basket, {119, 121, 125, 129, 131, 129}},
        {Covering::Diamond, {89, 178, 178, 178}},
        {Covering::Cane, {38, 38, 38, 38, 38, 192}},
        {Covering::Perforated, {194, 193, 191, 189, 186, 183}},
        {Covering::Brushed, {229, 229, 229, 230, 230, 231}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(covering_name(c.covering));
        EXPECT_EQ(row(c.covering, 0, 0, static_cast<int>(c.greys.size())), c.greys);
    }
}

TEST(CoveringPictures, SparkleThreadsAndSpecks) {
    struct Case {
        int row;
        std::vector<int> pattern;
        std::map<int, int> specks;
    };
    // A thread pattern of four pixels repeats along the row and single specks replace it. In row
    // 0, x = 125 falls on the 242 thread (125 % 4 = 1) but holds a speck of 255. The whole row is
    // compared, so a speck too many fails as well.
    const Case cases[] = {
        {0, {140, 242, 140, 140}, {{125, 255}, {170, 229}, {197, 255}}},
        {1, {140, 242, 242, 242}, {{147, 255}, {158, 255}, {195, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::vector<int> greys = row(Covering::Sparkle, c.row, 0, 256);
        for (int x = 0; x < 256; ++x) {
            const auto speck = c.specks.find(x);
            const int expect = speck != c.specks.end() ? speck->second : c.pattern[static_cast<std::size_t>(x % 4)];
            EXPECT_EQ(greys[static_cast<std::size_t>(x)], expect) << x;
        }
    }
}

TEST(CoveringPictures, PixelsAreOpaqueGreysAndTheNoiseRepeats) {
    const std::vector<std::uint8_t> picture = covering_picture(Covering::Cane);
    ASSERT_EQ(picture.size(), 262144u);
    // ASSERT ends the test at the first bad pixel, where EXPECT could report all 65536 of them.
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        ASSERT_EQ(picture[i], picture[i + 1]);
        ASSERT_EQ(picture[i], picture[i + 2]);
        ASSERT_EQ(picture[i + 3], 255);
    }
    // A period of lattice cells later, and below zero, the noise is the same.
    for (const float x : {0.0f, 0.3f, 0.77f}) {
        // The noise repeats when x grows by 1, which lets copies of a picture join without a seam.
        // The tolerance is for the float rounding of x + 1 and x - 1.
        EXPECT_NEAR(tile_noise(48, 7, x, 0.25f), tile_noise(48, 7, x + 1.0f, 0.25f), 1e-5);
        EXPECT_NEAR(tile_noise(48, 7, x, 0.25f), tile_noise(48, 7, x - 1.0f, 0.25f), 1e-5);
    }
    // With a period of 24, cell -1 has to wrap to 23; a plain % would leave it at -1.
    EXPECT_FLOAT_EQ(texture_hash(-1, 5, 3, 24), texture_hash(23, 5, 3, 24));
    EXPECT_EQ(covering_tile_factor(Covering::Sparkle) * 256, 665.6f);
    EXPECT_FLOAT_EQ(covering_tile_factor(Covering::Perforated) * 256, 204.8f);
}

class CountingUploader : public TextureUploader {
public:
    std::vector<std::string> names;
    std::vector<TextureOptions> options;
    ImTextureID upload(std::string_view name, int width, int height, const std::uint8_t* rgba,
                       TextureOptions o) override {
        EXPECT_EQ(width, 256);
        EXPECT_EQ(height, 256);
        EXPECT_NE(rgba, nullptr);
        names.emplace_back(name);
        options.push_back(o);
        // The id is the name's place in the list counted from one, so the first upload gets 1.
        return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(names.size()));
    }
    void replace(ImTextureID, int, int, const std::uint8_t*) override { ADD_FAILURE() << "a covering never changes"; }
    void release(ImTextureID) override { ADD_FAILURE() << "a covering is kept for the context's life"; }
};

TEST(CoveringTextures, ComputedOncePerContextAndFixedToTheScreen) {
    Harness h;
    CountingUploader uploader;
    h.ui().set_texture_uploader(&uploader);
    PaintRecording first;
    PaintRecording moved;
    h.frame([&](Ui& ui) {
        EXPECT_EQ(covering_texture(ui, Covering::Tweed), covering_texture(ui, Covering::Tweed));
        covering_texture(ui, Covering::Brushed);
    });
    first = h.record([](Ui& ui) {
        Painter p = ui.painter();
        paint_covered_rect(p, {{10, 20}, {110, 70}}, Covering::Tweed, white, 1.0f);
    });
    moved = h.record([](Ui& ui) {
        Painter p = ui.painter();
        paint_covered_rect(p, {{47, 33}, {147, 83}}, Covering::Tweed, Rgba::rgb(200, 150, 100), 2.0f);
    });
    EXPECT_EQ(uploader.names, (std::vector<std::string>{"gear-Tweed", "gear-Brushed"}));
    EXPECT_TRUE(uploader.options[0].linear && uploader.options[0].repeat && !uploader.options[0].mipmaps);
    for (const PaintRecording* rec : {&first, &moved}) {
        ASSERT_EQ(rec->size(), 1u);
        const Mesh& m = (*rec)[0].mesh;
        EXPECT_EQ(m.texture, reinterpret_cast<ImTextureID>(std::uintptr_t{1}));
        EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
        // One copy of the picture spans 256 * 1.8 = 460.8 px at scale 1 and 921.6 at scale 2.
        const float tile = (rec == &first ? 1.0f : 2.0f) * 256 * 1.8f;
        for (std::size_t i = 0; i < 4; ++i) {
            // Coordinates come from the position on the screen, not from the rectangle's corner: x
            // = 10 gives 10 / 460.8 = 0.022. Covered areas side by side therefore continue one
            // picture.
            EXPECT_FLOAT_EQ(m.uvs[i].x, m.vertices[i].pos.x / tile);
            EXPECT_FLOAT_EQ(m.uvs[i].y, m.vertices[i].pos.y / tile);
        }
    }
    EXPECT_EQ(moved[0].mesh.vertices[3].pos, Vec2(147, 83));
    EXPECT_EQ(moved[0].mesh.vertices[0].color, Rgba::rgb(200, 150, 100));
    // Another context computes its own.
    Harness other;
    other.ui().set_texture_uploader(&uploader);
    other.frame([](Ui& ui) { covering_texture(ui, Covering::Tweed); });
    // The uploader is shared but the cache is not, so Tweed is uploaded a second time.
    EXPECT_EQ(uploader.names.size(), 3u);
}

} // namespace
} // namespace orvella::editors
