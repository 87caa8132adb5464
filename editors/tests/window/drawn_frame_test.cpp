// Which frames may show the last picture again: only those that would draw
// exactly the same.
#include <orvella/editors/window/drawn_frame.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace orvella::editors {
namespace {

/** Two lists of one and two commands, as a frame's toolkit makes them. */
struct Frame {
    ImDrawList first{ nullptr };
    ImDrawList second{ nullptr };
    ImDrawList* lists[2] = { &first, &second };
    ImDrawData data{};

    Frame() {
        for (ImDrawList* list : lists) {
            for (int i = 0; i < 4; ++i)
                list->VtxBuffer.push_back(ImDrawVert{ { 10.0f * i, 5.0f }, { 0.5f, 0.5f }, 0xff102030 });
            for (ImDrawIdx i : { 0, 1, 2, 0, 2, 3 })
                list->IdxBuffer.push_back(i);
            ImDrawCmd cmd;
            cmd.ClipRect = { 0, 0, 100, 80 };
            cmd.TextureId = reinterpret_cast<ImTextureID>(std::uintptr_t{ 7 });
            cmd.ElemCount = 6;
            list->CmdBuffer.push_back(cmd);
        }
        ImDrawCmd more = second.CmdBuffer[0];
        more.IdxOffset = 3;
        more.ElemCount = 3;
        second.CmdBuffer[0].ElemCount = 3;
        second.CmdBuffer.push_back(more);
        data.CmdLists = lists;
        data.CmdListsCount = 2;
        data.DisplaySize = { 320, 200 };
        data.FramebufferScale = { 1, 1 };
    }
};

const FrameSurface surface{ 320, 200, { 0, 0, 1, 1 }, 3 };

TEST(DrawnFrame, OnlyAFrameThatDrawsTheSameShowsTheKeptPicture) {
    struct Case {
        const char* name;
        std::function<void(Frame&, FrameSurface&)> change;
        bool same;
    };
    const Case cases[] = {
        { "nothing changed", [](Frame&, FrameSurface&) {}, true },
        { "a vertex's colour", [](Frame& f, FrameSurface&) { f.second.VtxBuffer[2].col = 0xff102031; }, false },
        { "a vertex moved", [](Frame& f, FrameSurface&) { f.first.VtxBuffer[0].pos.x = 0.5f; }, false },
        { "a texture coordinate", [](Frame& f, FrameSurface&) { f.first.VtxBuffer[3].uv.y = 0.25f; }, false },
        { "an index", [](Frame& f, FrameSurface&) { f.first.IdxBuffer[4] = 1; }, false },
        { "one vertex more", [](Frame& f, FrameSurface&) { f.second.VtxBuffer.push_back(f.second.VtxBuffer[0]); },
          false },
        { "a clip rectangle", [](Frame& f, FrameSurface&) { f.second.CmdBuffer[1].ClipRect.w = 79; }, false },
        { "a texture", [](Frame& f, FrameSurface&) {
              f.first.CmdBuffer[0].TextureId = reinterpret_cast<ImTextureID>(std::uintptr_t{ 8 });
          }, false },
        { "commands split otherwise", [](Frame& f, FrameSurface&) {
              f.second.CmdBuffer[0].ElemCount = 6;
              f.second.CmdBuffer[1].IdxOffset = 6;
              f.second.CmdBuffer[1].ElemCount = 0;
          }, false },
        { "a list less", [](Frame& f, FrameSurface&) { f.data.CmdListsCount = 1; }, false },
        { "the display moved", [](Frame& f, FrameSurface&) { f.data.DisplayPos.x = 1; }, false },
        { "another scale", [](Frame& f, FrameSurface&) { f.data.FramebufferScale = { 2, 2 }; }, false },
        { "the window resized", [](Frame&, FrameSurface& s) { s.width = 321; }, false },
        { "another clear colour", [](Frame&, FrameSurface& s) { s.clear[3] = 0.5f; }, false },
        { "a texture uploaded", [](Frame&, FrameSurface& s) { ++s.textures; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame kept;
        DrawnFrame drawn;
        EXPECT_FALSE(drawn.matches(&kept.data, surface)) << "nothing kept yet";
        drawn.keep(&kept.data, surface);
        Frame now;
        FrameSurface now_surface = surface;
        c.change(now, now_surface);
        EXPECT_EQ(drawn.matches(&now.data, now_surface), c.same);
    }
}

// The toolkit fills the same lists anew in every frame: what is kept of a
// list found unchanged, and of one changed, is what the frame held.
TEST(DrawnFrame, KeepsEachListAsTheFrameHeldItAfterItsDamage) {
    Frame frame;
    DrawnFrame drawn;
    std::vector<PixelBox> boxes;
    drawn.keep(&frame.data, surface);
    frame.second.VtxBuffer[2].col = 0xff102031;
    ASSERT_TRUE(drawn.damage(&frame.data, surface, boxes)) << "the first list the same, the second not";
    drawn.keep(&frame.data, surface);
    EXPECT_TRUE(drawn.matches(&frame.data, surface));
    frame.first.VtxBuffer[0].pos.x = 0.5f;
    EXPECT_FALSE(drawn.matches(&frame.data, surface));
    drawn.keep(&frame.data, surface); // no damage asked: copied whole
    EXPECT_TRUE(drawn.matches(&frame.data, surface));
    frame.first.VtxBuffer[0].pos.x = 0.0f;
    EXPECT_FALSE(drawn.matches(&frame.data, surface));
}

// The frame's triangles lie on the row y = 5 from x = 0 to 30: a change
// among them damages the pixels around that row, a pixel more on each side.
TEST(DrawnFrame, DamageIsWhereTrianglesChangedOldAndNewWithinTheirClip) {
    const PixelBox row{ 0, 4, 31, 6 };
    struct Case {
        const char* name;
        std::function<void(Frame&, FrameSurface&)> change;
        std::optional<PixelBox> damage; ///< none: drawn in full
    };
    const Case cases[] = {
        { "nothing changed", [](Frame&, FrameSurface&) {}, PixelBox{} },
        { "a vertex moved along the row", [](Frame& f, FrameSurface&) { f.first.VtxBuffer[3].pos.x = 12.5f; }, row },
        { "a vertex moved away, cut to the clip", [](Frame& f, FrameSurface&) {
              f.first.VtxBuffer[3].pos = { 200.0f, 150.0f };
          }, PixelBox{ 0, 4, 100, 80 } },
        { "a colour", [](Frame& f, FrameSurface&) { f.second.VtxBuffer[1].col = 0xff102031; },
          PixelBox{ 0, 4, 21, 6 } },
        { "a triangle more", [](Frame& f, FrameSurface&) {
              for (ImDrawIdx i : { 1, 2, 3 })
                  f.first.IdxBuffer.push_back(i);
              f.first.CmdBuffer[0].ElemCount = 9;
              f.first.VtxBuffer[3].pos.y = 40.0f;
          }, PixelBox{ 0, 4, 31, 41 } },
        { "a clip rectangle", [](Frame& f, FrameSurface&) { f.second.CmdBuffer[1].ClipRect.x = 25.0f; }, row },
        { "a texture", [](Frame& f, FrameSurface&) {
              f.first.CmdBuffer[0].TextureId = reinterpret_cast<ImTextureID>(std::uintptr_t{ 8 });
          }, row },
        { "a list less", [](Frame& f, FrameSurface&) { f.data.CmdListsCount = 1; }, row },
        { "most of the framebuffer", [](Frame& f, FrameSurface&) {
              f.first.CmdBuffer[0].ClipRect = { 0, 0, 320, 200 };
              f.first.VtxBuffer[3].pos = { 300.0f, 190.0f };
          }, std::nullopt },
        { "the display moved", [](Frame& f, FrameSurface&) { f.data.DisplayPos.x = 1; }, std::nullopt },
        { "another scale", [](Frame& f, FrameSurface&) { f.data.FramebufferScale = { 2, 2 }; }, std::nullopt },
        { "the window resized", [](Frame&, FrameSurface& s) { s.width = 321; }, std::nullopt },
        { "a texture uploaded", [](Frame&, FrameSurface& s) { ++s.textures; }, std::nullopt },
        { "a callback", [](Frame& f, FrameSurface&) {
              f.second.CmdBuffer[1].UserCallback = [](const ImDrawList*, const ImDrawCmd*) {};
          }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame kept;
        DrawnFrame drawn;
        std::vector<PixelBox> boxes{ PixelBox{ 1, 1, 2, 2 } };
        EXPECT_FALSE(drawn.damage(&kept.data, surface, boxes)) << "nothing kept yet";
        drawn.keep(&kept.data, surface);
        Frame now;
        FrameSurface now_surface = surface;
        c.change(now, now_surface);
        const bool in_part = drawn.damage(&now.data, now_surface, boxes);
        ASSERT_EQ(in_part, c.damage.has_value());
        if (!in_part)
            continue;
        if (c.damage->empty()) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], *c.damage) << boxes[0].x0 << " " << boxes[0].y0 << " " << boxes[0].x1 << " "
                                       << boxes[0].y1;
    }
}

/** One command drawing a row of small squares, each of its own four
    vertices, as a mixer's meter scale or a list of bars is drawn. */
struct Squares {
    struct Square {
        float x;
        float y;
        ImU32 colour = 0xff102030;
        float height = 2.0f;
    };
    ImDrawList list{ nullptr };
    ImDrawList* lists[1] = { &list };
    ImDrawData data{};

    explicit Squares(const std::vector<Square>& squares) {
        for (const Square& q : squares) {
            const auto base = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
            for (const ImVec2 corner : { ImVec2{ 0, 0 }, ImVec2{ 2, 0 }, ImVec2{ 2, q.height }, ImVec2{ 0, q.height } })
                list.VtxBuffer.push_back(ImDrawVert{ { q.x + corner.x, q.y + corner.y }, { 0.5f, 0.5f }, q.colour });
            for (const int i : { 0, 1, 2, 0, 2, 3 })
                list.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
        }
        ImDrawCmd cmd;
        cmd.ClipRect = { 0, 0, 320, 200 };
        cmd.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size);
        list.CmdBuffer.push_back(cmd);
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        data.DisplaySize = { 320, 200 };
        data.FramebufferScale = { 1, 1 };
    }
};

std::vector<Squares::Square> row_of_squares() {
    std::vector<Squares::Square> row;
    for (int i = 0; i < 64; ++i)
        row.push_back({ 4.0f * static_cast<float>(i), 10.0f });
    return row;
}

TEST(DrawnFrame, AChangeAmongManyTrianglesDamagesOnlyWhereItIs) {
    using Row = std::vector<Squares::Square>;
    struct Case {
        const char* name;
        std::function<void(Row&)> change;
        PixelBox damage;
    };
    // Square k lies on x = 4k .. 4k + 2, y = 10 .. 12.
    const Case cases[] = {
        { "a colour in the middle", [](Row& r) { r[37].colour = 0xff102031; }, PixelBox{ 147, 9, 151, 13 } },
        { "a colour of the first", [](Row& r) { r[0].colour = 0xff102031; }, PixelBox{ -1, 9, 3, 13 } },
        { "a colour of the last", [](Row& r) { r[63].colour = 0xff102031; }, PixelBox{ 251, 9, 255, 13 } },
        { "one moved down", [](Row& r) { r[21].y = 11.0f; }, PixelBox{ 83, 9, 87, 14 } },
        { "one more, drawn elsewhere, the rest after it", [](Row& r) {
              r.insert(r.begin() + 20, Squares::Square{ 200.0f, 30.0f });
          }, PixelBox{ 199, 29, 203, 33 } },
        { "one less, the rest after it", [](Row& r) { r.erase(r.begin() + 20); }, PixelBox{ 79, 9, 83, 13 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Squares kept(row_of_squares());
        DrawnFrame drawn;
        drawn.keep(&kept.data, surface);
        Row changed = row_of_squares();
        c.change(changed);
        const Squares now(changed);
        std::vector<PixelBox> boxes;
        ASSERT_TRUE(drawn.damage(&now.data, surface, boxes));
        const PixelBox expected{ std::max(c.damage.x0, 0), c.damage.y0, c.damage.x1, c.damage.y1 };
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], expected) << boxes[0].x0 << " " << boxes[0].y0 << " " << boxes[0].x1 << " "
                                      << boxes[0].y1;
    }
}

TEST(DrawnFrame, ChangesApartAreRectanglesOfTheirOwnAlsoInOneRunOfACommand) {
    struct Case {
        const char* name;
        int bars;
        float spacing;    ///< from one bar's left edge to the next's
        float height;
        std::size_t most; ///< the rectangles expected; each bar's own when as many
    };
    // Bars two pixels wide from y = 10, one after another in one command, as
    // a row of meters is drawn; every one of them changes its colour.
    const Case cases[] = {
        { "apart: a rectangle each", 8, 30.0f, 40.0f, 8 },
        { "a pixel apart: one rectangle", 8, 3.0f, 40.0f, 1 },
        { "more apart than rectangles drawn: the closest joined", 40, 8.0f, 100.0f, 32 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Squares::Square> row;
        for (int i = 0; i < c.bars; ++i)
            row.push_back({ 1.0f + c.spacing * static_cast<float>(i), 10.0f, 0xff102030, c.height });
        const Squares kept(row);
        for (Squares::Square& bar : row)
            bar.colour = 0xff102031;
        const Squares now(row);
        DrawnFrame drawn;
        drawn.keep(&kept.data, surface);
        std::vector<PixelBox> boxes;
        ASSERT_TRUE(drawn.damage(&now.data, surface, boxes));
        ASSERT_EQ(boxes.size(), c.most);
        std::sort(boxes.begin(), boxes.end(), [](const PixelBox& a, const PixelBox& b) { return a.x0 < b.x0; });
        const int bottom = 10 + static_cast<int>(c.height) + 1;
        if (c.most == static_cast<std::size_t>(c.bars)) {
            for (int i = 0; i < c.bars; ++i) {
                const int left = 1 + static_cast<int>(c.spacing) * i;
                EXPECT_EQ(boxes[static_cast<std::size_t>(i)], (PixelBox{ left - 1, 9, left + 3, bottom })) << i;
            }
            continue;
        }
        // Every bar still lies in one of them, and they do not overlap.
        for (int i = 0; i < c.bars; ++i) {
            const int left = 1 + static_cast<int>(c.spacing) * i;
            const PixelBox bar{ left - 1, 9, left + 3, bottom };
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const PixelBox& b) { return inside(bar, b); }))
                << i;
        }
        for (std::size_t i = 1; i < boxes.size(); ++i)
            EXPECT_TRUE(meet(boxes[i - 1], boxes[i]).empty()) << i;
    }
}

TEST(DrawnFrame, AFrameWithACallbackAlwaysDrawsAgain) {
    const ImDrawCallback callback = [](const ImDrawList*, const ImDrawCmd*) {};
    Frame kept;
    kept.first.CmdBuffer[0].UserCallback = callback;
    DrawnFrame drawn;
    drawn.keep(&kept.data, surface);
    Frame now;
    now.first.CmdBuffer[0].UserCallback = callback;
    EXPECT_FALSE(drawn.matches(&now.data, surface));
}

TEST(DrawnFrame, TheCopyIsItsOwnAndAnEmptyFrameMatchesOnlyAnEmptyOne) {
    DrawnFrame drawn;
    {
        Frame source;
        drawn.keep(&source.data, surface);
        source.first.VtxBuffer[0].col = 0; // the source changes after it was kept
        EXPECT_FALSE(drawn.matches(&source.data, surface));
    }
    Frame again;
    EXPECT_TRUE(drawn.matches(&again.data, surface)) << "the copy outlives its source";

    EXPECT_FALSE(drawn.matches(nullptr, surface));
    drawn.keep(nullptr, surface);
    EXPECT_TRUE(drawn.matches(nullptr, surface));
    EXPECT_FALSE(drawn.matches(&again.data, surface));
    drawn.forget();
    EXPECT_FALSE(drawn.matches(nullptr, surface));
}

} // namespace
} // namespace orvella::editors
