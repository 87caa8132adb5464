/*
 * Checks `cull_hidden_triangles`, which drops triangles of ImGui draw data that lie outside their
 * command's clip rectangle. Two tests hand it small draw lists built by `OneList` and look at the
 * indices, command ranges and counts it rewrites in place. The last renders one scene twice, the
 * second time with culling switched on, and compares the pixels.
 */
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/window/draw_culling.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella::editors {
namespace {

struct Triangle {
    const char* what;
    ImVec2 a, b, c;
    bool kept;
};

/** One list: each triangle its own three vertices, all under `clip`. */
struct OneList {
    ImDrawList list{ nullptr };
    // `data` points to `lists`, which points to `list` in the same object, so a `OneList` has to
    // stay where it was built: a copy would still point into the first one.
    ImDrawList* lists[1] = { &list };
    ImDrawData data{};

    OneList(const std::vector<Triangle>& triangles, ImVec4 clip, ImVec2 scale) {
        for (const auto& t : triangles) {
            for (ImVec2 p : { t.a, t.b, t.c }) {
                // Taken before the vertex is pushed, so index n refers to vertex n. `kept_x` looks
                // vertices up through the indices that are left, so it needs the vertices to stay
                // in place.
                list.IdxBuffer.push_back(static_cast<ImDrawIdx>(list.VtxBuffer.Size));
                list.VtxBuffer.push_back(ImDrawVert{ p, ImVec2{}, 0xffffffff });
            }
        }
        ImDrawCmd cmd;
        cmd.ClipRect = clip;
        cmd.IdxOffset = 0;
        cmd.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size);
        list.CmdBuffer.push_back(cmd);
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        data.TotalIdxCount = list.IdxBuffer.Size;
        data.TotalVtxCount = list.VtxBuffer.Size;
        data.FramebufferScale = scale;
    }
    /** The first vertex of each triangle left, in order. */
    std::vector<float> kept_x() const {
        std::vector<float> xs;
        for (int i = 0; i < list.IdxBuffer.Size; i += 3)
            xs.push_back(list.VtxBuffer[list.IdxBuffer[i]].pos.x);
        return xs;
    }
};

TEST(DrawCulling, TrianglesWhollyBeyondOneEdgeOfTheWidenedClipGo) {
    const ImVec4 clip{ 10, 10, 50, 50 };
    struct Case {
        ImVec2 scale;
        std::vector<Triangle> triangles;
    };
    // The clip runs from 10 to 50 and is widened by two framebuffer pixels: to 8 and 52 at scale
    // 1, but to 9 and 51 at scale 2, where a pixel is half a point. So 8.5 is still near enough at
    // scale 1, while 8.9 is too far at scale 2. All three corners must lie beyond the same edge:
    // the last two triangles of the first group have every corner outside and still cover part of
    // the clip.
    const Case cases[] = {
        { { 1, 1 },
          {
              { "inside", { 20, 20 }, { 30, 20 }, { 20, 30 }, true },
              { "across the left edge", { 5, 20 }, { 15, 20 }, { 5, 30 }, true },
              { "left, within the two pixels", { 8.5f, 20 }, { 9.5f, 20 }, { 8.5f, 30 }, true },
              { "left", { 1, 20 }, { 7.9f, 20 }, { 1, 30 }, false },
              { "right", { 52.1f, 20 }, { 60, 20 }, { 52.1f, 30 }, false },
              { "above", { 20, 1 }, { 30, 1 }, { 20, 7.5f }, false },
              { "below", { 20, 52.5f }, { 30, 52.5f }, { 20, 90 }, false },
              { "around the corner, beyond no one edge", { 2, 30 }, { 30, 2 }, { 2, 2 }, true },
              { "over the whole clip", { -100, -100 }, { 200, -100 }, { -100, 200 }, true },
          } },
        { { 2, 2 },
          {
              { "left, within two pixels of a doubled display", { 9.1f, 20 }, { 9.5f, 20 }, { 9.1f, 30 }, true },
              { "left, beyond them", { 3, 20 }, { 8.9f, 20 }, { 3, 30 }, false },
          } },
    };
    for (const auto& c : cases) {
        OneList one(c.triangles, clip, c.scale);
        std::vector<float> expected;
        std::size_t dropped = 0;
        for (const auto& t : c.triangles) {
            if (t.kept)
                expected.push_back(t.a.x);
            else
                ++dropped;
        }
        EXPECT_EQ(cull_hidden_triangles(one.data), dropped);
        EXPECT_EQ(one.kept_x(), expected);
        EXPECT_EQ(one.list.CmdBuffer[0].ElemCount, expected.size() * 3);
        EXPECT_EQ(one.data.TotalIdxCount, static_cast<int>(expected.size() * 3));
    }
}

TEST(DrawCulling, LaterCommandsMoveUpAndCallbacksKeepTheirIndices) {
    const std::vector<Triangle> triangles = {
        { "hidden", { 0, 0 }, { 1, 0 }, { 0, 1 }, false },
        { "shown", { 20, 20 }, { 30, 20 }, { 20, 30 }, true },
        { "callback's", { 0, 0 }, { 1, 0 }, { 0, 1 }, true },
        { "second command's", { 40, 40 }, { 45, 40 }, { 40, 45 }, true },
    };
    OneList one(triangles, { 10, 10, 50, 50 }, { 1, 1 });
    // The 12 indices are shared out as 0 to 5 for this command, 6 to 8 for the callback and 9 to
    // 11 for the second. Dropping the hidden triangle shortens this one to 3 and moves the others
    // down by 3.
    one.list.CmdBuffer[0].ElemCount = 6;
    ImDrawCmd callback = one.list.CmdBuffer[0];
    callback.UserCallback = [](const ImDrawList*, const ImDrawCmd*) {};
    callback.IdxOffset = 6;
    callback.ElemCount = 3;
    ImDrawCmd second = one.list.CmdBuffer[0];
    second.IdxOffset = 9;
    second.ElemCount = 3;
    one.list.CmdBuffer.push_back(callback);
    one.list.CmdBuffer.push_back(second);

    EXPECT_EQ(cull_hidden_triangles(one.data), 1u);
    // The 0 is the callback's triangle, which stays although it lies outside the clip.
    EXPECT_EQ(one.kept_x(), (std::vector<float>{ 20, 0, 40 }));
    std::vector<std::pair<unsigned, unsigned>> ranges;
    for (const ImDrawCmd& cmd : one.list.CmdBuffer)
        ranges.emplace_back(cmd.IdxOffset, cmd.ElemCount);
    EXPECT_EQ(ranges, (std::vector<std::pair<unsigned, unsigned>>{ { 0, 3 }, { 3, 3 }, { 6, 3 } }));

    // Commands that share indices are not rewritten.
    OneList shared(triangles, { 10, 10, 50, 50 }, { 1, 1 });
    shared.list.CmdBuffer.push_back(shared.list.CmdBuffer[0]);
    // Both commands draw indices 0 to 11, so moving them for one would change what the other
    // draws. Even the triangles at the origin stay.
    EXPECT_EQ(cull_hidden_triangles(shared.data), 0u);
    EXPECT_EQ(shared.list.IdxBuffer.Size, 12);
}

TEST(DrawCulling, WhatIsDrawnStaysPixelForPixel) {
    testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    testing::Harness h({ 160, 120 });
    // Rows of rounded, outlined and written boxes that run on past a clip
    // rectangle of uneven edges on every side.
    const auto body = [](Ui& ui) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // The false keeps ImGui from intersecting this rectangle with the clip already in force,
        // so the uneven edges apply as given.
        draw->PushClipRect({ 20.3f, 15.6f }, { 131.7f, 93.4f }, false);
        for (int row = 0; row < 30; ++row) {
            const float y = -10.0f + static_cast<float>(row) * 5.3f;
            for (int column = 0; column < 12; ++column) {
                const float x = -12.0f + static_cast<float>(column) * 16.1f;
                draw->AddRectFilled({ x, y }, { x + 13.4f, y + 4.2f }, IM_COL32(82, 160, 255, 200), 2.0f);
                draw->AddRect({ x, y }, { x + 13.4f, y + 4.2f }, IM_COL32(236, 237, 240, 255), 2.0f);
                draw->AddText({ x + 1.5f, y - 3.0f }, IM_COL32(236, 237, 240, 255), "take");
            }
        }
        draw->AddCircleFilled({ 20.3f, 15.6f }, 9.0f, IM_COL32(255, 146, 56, 255));
        draw->PopClipRect();
        (void)ui;
    };
    renderer.render(h, body);
    // Held by value, so the second render cannot change the picture it is compared with.
    const std::vector<std::uint8_t> whole = renderer.pixels();
    renderer.cull_hidden = true;
    renderer.render(h, body);
    // Shows that culling really took place; without it equal pixels would prove nothing.
    EXPECT_GT(renderer.culled, 1000u) << "most of the rows lie outside";
    ASSERT_EQ(renderer.pixels().size(), whole.size());
    EXPECT_TRUE(renderer.pixels() == whole);
}

} // namespace
} // namespace orvella::editors
