#pragma once
// Finding where the toolkit's own widgets (buttons, fields, table headers)
// drew a text: they paint straight into the draw lists, past the painter
// recordings, so their glyph quads are looked up by texture coordinates.

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::test {

/** The top-left corners of every place the frame drew `text`, in any font
    of the atlas, top to bottom. Blanks draw no quad and are skipped.  */
inline std::vector<editors::Vec2> drawn_text(const ImDrawData* data, std::string_view text) {
    std::vector<editors::Vec2> out;
    if (data == nullptr)
        return out;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (const ImFont* font : atlas->Fonts) {
        std::vector<const ImFontGlyph*> glyphs;
        const char* s = text.data();
        const char* end = text.data() + text.size();
        while (s < end) {
            unsigned int c = 0;
            s += ImTextCharFromUtf8(&c, s, end);
            const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
            if (g != nullptr && g->Visible)
                glyphs.push_back(g);
        }
        if (glyphs.empty())
            continue;
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
            const auto n = static_cast<std::size_t>(v.Size);
            for (std::size_t i = 0; i + 4 * glyphs.size() <= n; ++i) {
                bool all = true;
                for (std::size_t k = 0; k < glyphs.size() && all; ++k) {
                    const ImDrawVert& q = v[static_cast<int>(i + 4 * k)];
                    all = q.uv.x == glyphs[k]->U0 && q.uv.y == glyphs[k]->V0;
                }
                if (all)
                    out.push_back({ v[static_cast<int>(i)].pos.x, v[static_cast<int>(i)].pos.y });
            }
        }
    }
    std::sort(out.begin(), out.end(), [](editors::Vec2 a, editors::Vec2 b) { return a.y < b.y; });
    return out;
}

/** A point inside the first glyph of the `nth` place `text` was drawn; a
    failed expectation and a point off the window when it is not there.  */
inline editors::Vec2 text_point(const ImDrawData* data, std::string_view text, std::size_t nth = 0) {
    const auto places = drawn_text(data, text);
    EXPECT_GT(places.size(), nth) << text;
    return places.size() > nth ? editors::Vec2{ places[nth].x + 3, places[nth].y + 5 } : editors::Vec2{ -100, -100 };
}

/** The events of typing `text` and of pressing and letting go of `key`.  */
inline editors::InputEvent typed(std::string text) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::Text;
    e.text = std::move(text);
    return e;
}
inline editors::InputEvent key_event(editors::Key key, bool pressed) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::Key;
    e.key = key;
    e.pressed = pressed;
    return e;
}

} // namespace orvella::ui::test
