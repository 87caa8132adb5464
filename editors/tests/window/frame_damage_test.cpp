// A frame cut down to its damaged rectangles draws there exactly what the
// whole frame draws, and those rectangles are shown as few copies.
#include "window/frame_damage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::editors {
namespace {

/** A triangle's corners, as drawn. */
struct Triangle {
    std::array<float, 6> corners{};
    // The first corner's x. It is the left edge because both triangles of a square from
    // add_squares start at its top left vertex.
    float left() const noexcept { return corners[0]; }
    friend bool operator==(const Triangle&, const Triangle&) = default;
};

/** Squares of two triangles over four vertices each, in one command per
    entry of `commands` (the squares' left edges), every command of the list
    counting its indices from the list's first vertex as the toolkit's do. */
void add_squares(ImDrawList& list, const std::vector<std::vector<float>>& commands, float y) {
    for (const std::vector<float>& lefts : commands) {
        ImDrawCmd cmd;
        cmd.ClipRect = { 0, 0, 320, 200 };
        cmd.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
        for (const float x : lefts) {
            // Indices count from the list's start, not the command's: the second square gets base
            // 4 and indices 4, 5, 6, 4, 6, 7, while VtxOffset stays 0.
            const auto base = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
            for (const ImVec2 corner : { ImVec2{ 0, 0 }, ImVec2{ 8, 0 }, ImVec2{ 8, 8 }, ImVec2{ 0, 8 } })
                list.VtxBuffer.push_back(ImDrawVert{ { x + corner.x, y + corner.y }, { 0.5f, 0.5f }, 0xff102030 });
            for (const int i : { 0, 1, 2, 0, 2, 3 })
                list.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
        }
        // For commands { 0, 40 } and { 60, 80, 200 } this gives offset 0 with 12 indices, then
        // offset 12 with 18.
        cmd.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size) - cmd.IdxOffset;
        list.CmdBuffer.push_back(cmd);
    }
}

/** A frame of `lists` over 320 × 200 pixels, one pixel a point. */
ImDrawData frame_of(std::span<ImDrawList*> lists) {
    // Borrows the array behind `lists`, which must outlive the result. The total counts stay zero,
    // so a cut can't take its own totals from here.
    ImDrawData data{};
    data.CmdLists = lists.data();
    data.CmdListsCount = static_cast<int>(lists.size());
    data.DisplaySize = { 320, 200 };
    data.FramebufferScale = { 1, 1 };
    return data;
}

// Resolves the indices to positions in drawing order, so two lists compare equal when they draw
// the same triangles, even if their vertices are numbered differently. A callback command with no
// elements adds nothing.
std::vector<Triangle> triangles(const ImDrawList& list) {
    std::vector<Triangle> out;
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3) {
            Triangle t;
            for (unsigned k = 0; k < 3; ++k) {
                const auto index = static_cast<int>(cmd.IdxOffset + e + k);
                const ImVec2 at = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[index])].pos;
                t.corners[2 * k] = at.x;
                t.corners[2 * k + 1] = at.y;
            }
            out.push_back(t);
        }
    return out;
}

// The source lists are the reference: expected triangles are picked from them by left edge and
// compared whole. The square at 40 reaches to 48 and the box starts at 44, so its corners must
// stay outside the box and the clip rectangle does the trimming.
TEST(BoxedFrame, ACutDrawsTheTrianglesReachingItsBoxOverTheirOwnVerticesSharedAsBefore) {
    // Two lists with the same indices over vertices of their own, the second
    // list's two commands side by side; the box takes the squares from
    // x = 40 to 100 of both rows.
    ImDrawList top{ nullptr };
    ImDrawList bottom{ nullptr };
    add_squares(top, { { 0, 40, 60, 80, 200 } }, 10);
    add_squares(bottom, { { 0, 40 }, { 60, 80, 200 } }, 50);
    ImDrawList* lists[] = { &top, &bottom };
    const ImDrawData data = frame_of(lists);

    BoxedFrame boxed;
    // The second round cuts the same frame with the same object, so leftovers of the first would
    // show up as extra triangles or vertices.
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again == 0 ? "first cut" : "storage kept from the last cut");
        ASSERT_TRUE(boxed.cut(data, PixelBox{ 44, 0, 96, 200 }));
        const ImDrawData& cut = *boxed.data();
        ASSERT_EQ(cut.CmdListsCount, 2);
        const struct {
            const ImDrawList& from;
            std::vector<float> lefts;
        } expected[] = { { top, { 40, 60, 80 } }, { bottom, { 40, 60, 80 } } };
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n);
            const ImDrawList& list = *cut.CmdLists[n];
            std::vector<Triangle> wanted;
            for (const Triangle& t : triangles(expected[n].from))
                for (const float left : expected[n].lefts)
                    if (t.left() == left)
                        wanted.push_back(t);
            EXPECT_EQ(triangles(list), wanted);
            // Three squares of four vertices make 12 a list, 24 for both; six a square would mean
            // that each triangle got corners of its own.
            EXPECT_EQ(list.VtxBuffer.Size, 4 * static_cast<int>(expected[n].lefts.size()))
                << "a square's two triangles share two of their vertices";
            for (const ImDrawCmd& cmd : list.CmdBuffer) {
                EXPECT_EQ(cmd.ClipRect.x, 44.0f);
                EXPECT_EQ(cmd.ClipRect.z, 96.0f);
            }
        }
        EXPECT_EQ(cut.TotalVtxCount, 24);
    }
}

// Empty because it is never run here: the tests compare its address.
void head_callback(const ImDrawList*, const ImDrawCmd*) {}

TEST(BoxedFrame, ACutOverSeveralBoxesKeepsOnlyTrianglesReachingOneEachCommandClippedToThoseItReaches) {
    // Box a takes the top row's square at x = 40, box b the bottom row's at
    // x = 200; the third list reaches neither.
    ImDrawList top{ nullptr };
    ImDrawList bottom{ nullptr };
    ImDrawList away{ nullptr };
    add_squares(top, { { 0, 40, 60, 80, 200 } }, 10);
    add_squares(bottom, { { 0, 40 }, { 60, 80, 200 } }, 50);
    add_squares(away, { { 0, 40, 60, 80, 200 } }, 150);
    ImDrawList* lists[] = { &top, &bottom, &away };
    const ImDrawData data = frame_of(lists);
    // The rows cover y 10 to 18 and 50 to 58. Box a stops at 30 and box b starts at 40, so each
    // meets one row; the third list's row at 150 lies below both.
    const std::vector<PixelBox> boxes{ { 44, 0, 52, 30 }, { 200, 40, 210, 70 } };
    int head_data = 0;

    BoxedFrame boxed;
    ASSERT_TRUE(boxed.cut(data, boxes, &head_callback, &head_data));
    const ImDrawData& cut = *boxed.data();
    ASSERT_EQ(cut.CmdListsCount, 2) << "a list reaching no box is left out";
    const struct {
        const ImDrawList& from;
        float left;
        ImVec4 clip;
    } expected[] = { { top, 40, { 44, 0, 52, 30 } }, { bottom, 200, { 200, 40, 210, 70 } } };
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const ImDrawList& list = *cut.CmdLists[n];
        // The bottom list's first command holds the squares at 0 and 40, which miss box b, so it
        // has to vanish rather than stay as an empty command.
        ASSERT_EQ(list.CmdBuffer.Size, 2) << "the callback, then one command with triangles";
        EXPECT_EQ(list.CmdBuffer[0].UserCallback, &head_callback);
        EXPECT_EQ(list.CmdBuffer[0].UserCallbackData, &head_data);
        EXPECT_EQ(list.CmdBuffer[0].ElemCount, 0u);
        std::vector<Triangle> wanted;
        for (const Triangle& t : triangles(expected[n].from))
            if (t.left() == expected[n].left)
                wanted.push_back(t);
        EXPECT_EQ(triangles(list), wanted);
        // Both boxes lie inside the source's clip, so what remains is the reached box itself, not
        // a rectangle around the two.
        const ImVec4 clip = list.CmdBuffer[1].ClipRect;
        EXPECT_EQ(clip.x, expected[n].clip.x);
        EXPECT_EQ(clip.y, expected[n].clip.y);
        EXPECT_EQ(clip.z, expected[n].clip.z);
        EXPECT_EQ(clip.w, expected[n].clip.w);
    }
}

TEST(BoxedFrame, CommandsOfOneTextureChangingPixelsApartAreDrawnAsOneTheRestInTheirOrder) {
    // Three boxes side by side, each a picture's square (texture 1) under a
    // meter's (texture 2), command after command as a row of strips paints
    // them: where nothing between two commands of one texture changes their
    // pixels, they are one draw.
    const ImTextureID picture = reinterpret_cast<ImTextureID>(std::uintptr_t{ 1 });
    const ImTextureID meter = reinterpret_cast<ImTextureID>(std::uintptr_t{ 2 });
    struct Part {
        ImTextureID texture;
        float left;
        ImVec4 clip{ 0, 0, 320, 200 };
    };
    struct Case {
        const char* what;
        std::vector<Part> parts;
        std::vector<std::vector<float>> draws; ///< each draw's squares by their left edges, in order
    };
    // Joining moves a later command forward into an earlier draw. Picture 140 may pass meter 40,
    // as they share no pixels; a second picture 40 may not, or it would end up under that meter.
    // In the last case the clip ends at 144, inside the box from 138 to 150, so that picture stays
    // alone, and meter 140 can't pass it to join meter 40.
    const Case cases[] = {
        { "strip after strip: two draws",
          { { picture, 40 }, { meter, 40 }, { picture, 140 }, { meter, 140 }, { picture, 240 }, { meter, 240 } },
          { { 40, 140, 240 }, { 40, 140, 240 } } },
        { "a picture over a meter before it stays after it",
          { { picture, 40 }, { meter, 40 }, { picture, 140 }, { meter, 140 }, { picture, 40 } },
          { { 40, 140 }, { 40, 140 }, { 40 } } },
        { "a clip cutting into its box keeps its command to itself",
          { { picture, 40 }, { meter, 40 }, { picture, 140, { 0, 0, 144, 200 } }, { meter, 140 } },
          { { 40 }, { 40 }, { 140 }, { 140 } } },
    };
    // A square from 40 to 48 sits two pixels inside its box from 38 to 50, so a clip of the whole
    // frame trims nothing from it.
    const std::vector<PixelBox> boxes{ { 38, 8, 50, 20 }, { 138, 8, 150, 20 }, { 238, 8, 250, 20 } };
    int head_data = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImDrawList list{ nullptr };
        for (const Part& part : c.parts) {
            add_squares(list, { { part.left } }, 10);
            list.CmdBuffer.back().TextureId = part.texture;
            list.CmdBuffer.back().ClipRect = part.clip;
        }
        ImDrawList* lists[] = { &list };
        const ImDrawData data = frame_of(lists);
        BoxedFrame boxed;
        ASSERT_TRUE(boxed.cut(data, boxes, &head_callback, &head_data));
        const ImDrawList& cut = *boxed.data()->CmdLists[0];
        ASSERT_EQ(cut.CmdBuffer.Size, static_cast<int>(c.draws.size()) + 1);
        EXPECT_EQ(cut.CmdBuffer[0].UserCallback, &head_callback);
        for (std::size_t d = 0; d < c.draws.size(); ++d) {
            SCOPED_TRACE(d);
            ImDrawList one{ nullptr };
            // One draw is looked at alone by giving it copies of the whole buffers, which its
            // offsets refer to; d + 1 steps over the callback.
            one.VtxBuffer = cut.VtxBuffer;
            one.IdxBuffer = cut.IdxBuffer;
            one.CmdBuffer.push_back(cut.CmdBuffer[static_cast<int>(d) + 1]);
            std::vector<float> lefts;
            for (const Triangle& t : triangles(one))
                if (lefts.empty() || lefts.back() != t.left())
                    lefts.push_back(t.left());
            EXPECT_EQ(lefts, c.draws[d]);
        }
    }
}

TEST(ShownBoxes, RectanglesDrawnAgainAreShownAsFewerWhereJoiningCostsLessThanACopy) {
    struct Case {
        const char* name;
        std::vector<PixelBox> drawn;
        std::vector<PixelBox> shown; ///< none: too large to draw in part
    };
    std::vector<PixelBox> meters;
    // Twelve bars 18 wide with gaps of 124 and tops between 700 and 780. The last ends at 70 + 142
    // * 11 = 1632, which gives the joint rectangle expected below.
    for (int i = 0; i < 12; ++i)
        meters.push_back({ 52 + 142 * i, 700 + 20 * (i % 5), 70 + 142 * i, 1003 });
    // The meters' joint rectangle is 1580 by 303, about 23% of the frame. Joining the corners
    // would copy all 1920 by 1080 pixels for the sake of 300. The last case covers 1,584,000 of
    // 2,073,600 pixels, about 76%, and is refused.
    const Case cases[] = {
        { "a row of narrow meters: one copy", meters, { { 52, 700, 1632, 1003 } } },
        { "two far corners: two copies", { { 0, 0, 10, 10 }, { 1900, 1070, 1920, 1080 } },
          { { 0, 0, 10, 10 }, { 1900, 1070, 1920, 1080 } } },
        { "most of the frame", { { 0, 0, 1800, 700 }, { 100, 900, 1900, 1080 } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a box that belongs to no case, so results added to the old contents instead
        // of replacing them would fail.
        std::vector<PixelBox> shown{ { 1, 1, 2, 2 } };
        const bool small = shown_boxes(c.drawn, shown, 1920, 1080);
        EXPECT_EQ(small, !c.shown.empty());
        if (!small)
            continue;
        // Sorted by left edge, so the test doesn't depend on the order in which the boxes come
        // back.
        std::sort(shown.begin(), shown.end(), [](const PixelBox& a, const PixelBox& b) { return a.x0 < b.x0; });
        EXPECT_EQ(shown, c.shown);
    }
}

} // namespace
} // namespace orvella::editors
