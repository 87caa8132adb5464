// The picture tools through the dispatcher: targets read from the
// arguments, the render's range in the caption, a PNG that decodes to the
// whole picture, and a project left as it was.
#include "support/document_fixture.hpp"

#include "orvella/core/base64.hpp"
#include "orvella/editors/window/window_icon.hpp"
#include "control/picture_tools.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// Serves small projects to the picture tools and sends each call through the dispatcher as a
// headless one. A test builds a project, opens it with its media loaded, calls a tool by name and
// decodes the PNG it gets back. Loading goes through the rig, so a picture is drawn from samples
// that are there and not from a source still on its way.
struct PictureToolsFixture : ::testing::Test {
    Rig rig{};
    testing::TempDir dir{};
    // One second at the project's 48 kHz. A render given no `end` runs to here, which is why those
    // captions say 1.0 s.
    static constexpr std::uint64_t k_len = 48000;

    Document open(Project p) {
        Document d = Document::create(std::move(p), dir / "song.kesto", AppFolders{}, false, rig.env());
        // Media load when the rig lets them, so polls and loads take turns; the poll after the
        // loop lets the document see what the last load brought.
        for (int i = 0; i < 3; ++i) {
            d.poll();
            rig.load_all();
        }
        d.poll();
        return d;
    }

    /** "Tone" holds one second of a sine; "Quiet" and "Empty" hold nothing. */
    Project tone_project() {
        const fs::path file = test::write_tone(dir / "media" / "tone.wav", 2, 48000, k_len, 0.5f);
        Project p = Project::create("song", 48000);
        p.sources[1] = Source{ FilePath(file.string()), 2, 48000, k_len };
        // Source 1 is placed by hand, without alloc_id(), so the counter is moved past it; tracks
        // and clips get ids from 10 up.
        p.next_id = 10;
        const auto tone = p.add_track("Tone");
        p.track_mut(tone)->clips.push_back(
            Clip{ .id = p.alloc_id(), .source = 1, .name = "take", .start = 0, .offset = 0, .length = k_len });
        (void)p.add_track("Quiet");
        (void)p.add_track("Empty");
        return p;
    }

    ToolResult<json> call(Document& d, std::string_view name, const json& args) {
        ToolContext context{ d, false };
        return dispatch_tool(context, name, args);
    }
};

/** The picture of an answer, decoded; checks that it is the whole canvas. */
editors::RgbaPicture picture_of(const json& answer) {
    // The checks are EXPECT because GoogleTest's ASSERT needs a function that returns void. The
    // early return below guards the dereference when the decode failed.
    EXPECT_TRUE(answer.contains("image_png"));
    const auto bytes = base64_decode(answer.value("image_png", std::string()));
    EXPECT_TRUE(bytes.has_value());
    auto decoded = editors::decode_png(bytes.value_or(std::vector<std::uint8_t>{}));
    EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error().message);
    if (!decoded)
        return {};
    EXPECT_EQ(decoded->width, 1200);
    EXPECT_EQ(decoded->height, 640);
    // The top left pixel is opaque background; the same 20, 25, 32 marks an empty spot of the
    // waveform's panel in the next test.
    const auto* corner = decoded->pixels.data();
    EXPECT_EQ((std::array<int, 4>{ corner[0], corner[1], corner[2], corner[3] }), (std::array<int, 4>{ 20, 25, 32, 255 }));
    return std::move(*decoded);
}

constexpr std::string_view k_spectrum_tail = ", smoothed over a sixth of an octave, in dB under the loudest point; ";

TEST_F(PictureToolsFixture, AnswersWithAPictureAndAnExactCaption) {
    Document d = open(tone_project());
    const Project before = d.project();
    const auto steps = d.history.undo_stack.size();

    struct Case {
        const char* tool;
        json args;
        std::string caption;
    };
    // A lone curve is named by its one colour. With two curves the caption already lists three
    // colours: the wording is fixed, not cut to the number of tracks.
    const std::string one = std::string(k_spectrum_tail) + "blue";
    const std::string more = std::string(k_spectrum_tail) + "blue, orange and green in that order";
    // Times are rounded to one decimal for the caption: a start of 0.25 reads 0.3, and 0.05 to
    // 0.55 reads 0.1 s to 0.6 s. Without an `end` the span stops where the song does; an `end` of
    // 2.0 is kept although the song lasts one second.
    const Case cases[] = {
        { "render_spectrum", json::object(), "Spectrum of master, 0.0 s to 1.0 s" + one },
        { "render_spectrum", { { "tracks", json::array() } }, "Spectrum of master, 0.0 s to 1.0 s" + one },
        // Tracks that are not a list: the master alone.
        { "render_spectrum", { { "tracks", "Tone" } }, "Spectrum of master, 0.0 s to 1.0 s" + one },
        { "render_spectrum", { { "tracks", { "Tone" } }, { "start", 0.25 } }, "Spectrum of Tone, 0.3 s to 1.0 s" + one },
        { "render_spectrum", { { "tracks", { "Tone", "Quiet" } } }, "Spectrum of Tone, Quiet, 0.0 s to 1.0 s" + more },
        { "render_spectrogram", { { "track", "Tone" }, { "start", 0.5 } },
          "Spectrogram of Tone, 0.5 s to 1.0 s: time across, 30 Hz to 16 kHz up in octaves, lighter is louder (72 dB "
          "of range)" },
        { "render_spectrogram", { { "end", 2.0 } },
          "Spectrogram of master, 0.0 s to 2.0 s: time across, 30 Hz to 16 kHz up in octaves, lighter is louder (72 "
          "dB of range)" },
        { "render_waveform", json::object(),
          "Waveform of master (blue, orange where it reaches full scale) and its short-term loudness (green), 0.0 s "
          "to 1.0 s" },
        { "render_waveform", { { "track", "Quiet" }, { "start", 0.05 }, { "end", 0.55 } },
          "Waveform of Quiet (blue, orange where it reaches full scale) and its short-term loudness (green), 0.1 s "
          "to 0.6 s" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tool << " " << c.args.dump());
        const auto answer = call(d, c.tool, c.args);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->size(), 2u);
        EXPECT_EQ(answer->value("text", std::string()), c.caption);
        (void)picture_of(*answer);
    }
    EXPECT_EQ(d.project(), before);
    EXPECT_EQ(d.history.undo_stack.size(), steps);
}

TEST_F(PictureToolsFixture, PicturesShowWhatWasRendered) {
    Document d = open(tone_project());
    // Two curves over each other: the tone's in blue, the silent track's in orange.
    const auto spectrum = call(d, "render_spectrum", { { "tracks", { "Tone", "Quiet" } } });
    ASSERT_TRUE(spectrum) << spectrum.error();
    const auto picture = picture_of(*spectrum);
    // Counts the pixels that have exactly the first curve's colour; a shade mixed with the
    // background is not counted.
    std::size_t blue = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
        blue += picture.pixels[i] == 57 && picture.pixels[i + 1] == 135 && picture.pixels[i + 2] == 229 ? 1 : 0;
    EXPECT_GT(blue, 100u);

    // The tone peaks at 0.5 (about -6 dBFS): its waveform is blue and fills
    // the panel's middle, not its full-scale rows.
    const auto waveform = call(d, "render_waveform", { { "track", "Tone" } });
    ASSERT_TRUE(waveform) << waveform.error();
    const auto wave = picture_of(*waveform);
    // Rows run from top to bottom with four bytes a pixel: (600, 212) starts at byte (212 * 1200 +
    // 600) * 4 = 1020000. Alpha is left out.
    const auto at = [&](int x, int y) {
        const auto* p = wave.pixels.data() + (static_cast<std::size_t>(y) * 1200 + x) * 4;
        return std::array<int, 3>{ p[0], p[1], p[2] };
    };
    EXPECT_EQ(at(600, 212), (std::array<int, 3>{ 57, 135, 229 }));
    EXPECT_EQ(at(600, 100), (std::array<int, 3>{ 20, 25, 32 }));
}

TEST_F(PictureToolsFixture, ArgumentAndRenderErrorsComeBackAsTheyAre) {
    Document d = open(tone_project());
    struct Case {
        const char* tool;
        json args;
        std::string error;
    };
    // A name is quoted in the error and an id is not. The limit counts items, not different
    // tracks: the four items below name three tracks and are still refused.
    const Case cases[] = {
        { "render_spectrum", { { "tracks", { "Tone", "Nope" } } }, "no track \"Nope\"" },
        // Drawing the first three of four would answer a picture of
        // something else than was asked for.
        { "render_spectrum", { { "tracks", { "Tone", "Quiet", "master", "Tone" } } }, "`tracks` takes at most 3 items" },
        { "render_spectrogram", { { "track", "Nope" } }, "no track \"Nope\"" },
        { "render_waveform", { { "track", 999 } }, "no track 999" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tool << " " << c.args.dump());
        const auto answer = call(d, c.tool, c.args);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.error);
    }
}

TEST(PictureAnswer, CarriesThePngInBase64AndTheCaption) {
    const std::vector<std::uint8_t> png{ 0x89, 'P', 'N', 'G' };
    // The bytes are passed on undecoded, so four of them will do: the first three give iVBO and
    // the fourth, padded, Rw==.
    EXPECT_EQ(picture_answer(png, "a caption").dump(), R"({"image_png":"iVBORw==","text":"a caption"})");
    struct Case {
        double from;
        std::size_t frames;
        std::uint32_t rate;
        const char* text;
    };
    // The end is the start plus frames over rate, rounded apart from the start: 0.25 + 4800 /
    // 48000 = 0.35 reads 0.4, and one frame at 48 kHz is too short to show.
    const Case cases[] = {
        { 0.0, 48000, 48000, "0.0 s to 1.0 s" },
        { 0.25, 4800, 48000, "0.3 s to 0.4 s" }, // halves away from zero
        { 12.0, 1, 0, "12.0 s to 13.0 s" },      // a rate of 0 counts as 1
        { 0.0, 1, 48000, "0.0 s to 0.0 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(range_text(c.from, c.frames, c.rate), c.text) << c.from << " " << c.frames;
}

} // namespace
} // namespace orvella::ui
