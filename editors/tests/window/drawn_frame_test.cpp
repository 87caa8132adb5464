// Which frames may show the last picture again: only those that would draw
// exactly the same.
#include "window/drawn_frame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orvella::editors {
namespace {

/** Two lists of one and two commands, as a frame's toolkit makes them. */
struct Frame {
    // Null shared data is enough here, as the buffers are filled by hand and none of the list's
    // drawing functions is called.
    ImDrawList first{ nullptr };
    ImDrawList second{ nullptr };
    // Points at this object's own lists, so a copied Frame would still refer to the lists of the
    // one it was copied from.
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
        // Copied before the count is halved, so the second command inherits clip and texture; the
        // six indices are then drawn as 0 to 2 and 3 to 5.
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
        // Alters a newly built frame or a copy of the surface; the rest stays equal to what was
        // kept.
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
              // The first command takes all six indices and the second starts at 6 with none.
              // Triangles, clip and texture come out as before, yet the frame must count as
              // changed: a difference in the commands is enough, whatever the pixels.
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
        // Built anew at other addresses, so a match has to come from equal contents and not from
        // equal pointers.
        Frame now;
        FrameSurface now_surface = surface;
        c.change(now, now_surface);
        EXPECT_EQ(drawn.matches(&now.data, now_surface), c.same);
    }
}

TEST(DrawnFrame, AFrameWithACallbackAlwaysDrawsAgain) {
    const ImDrawCallback callback = [](const ImDrawList*, const ImDrawCmd*) {};
    Frame kept;
    // Both frames carry the same callback and are otherwise equal, so nothing but its presence can
    // refuse the match: what a callback draws can't be told from the lists.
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
        // Same address, other colour: had the source's pointers been kept, the list would be
        // compared with itself and match.
        EXPECT_FALSE(drawn.matches(&source.data, surface));
    }
    Frame again;
    EXPECT_TRUE(drawn.matches(&again.data, surface)) << "the copy outlives its source";

    EXPECT_FALSE(drawn.matches(nullptr, surface));
    // Keeping null is a state of its own: it matches null and refuses a frame with lists.
    drawn.keep(nullptr, surface);
    EXPECT_TRUE(drawn.matches(nullptr, surface));
    EXPECT_FALSE(drawn.matches(&again.data, surface));
    // Goes back to nothing kept, where even null finds no match, unlike after keeping null.
    drawn.forget();
    EXPECT_FALSE(drawn.matches(nullptr, surface));
}

} // namespace
} // namespace orvella::editors
