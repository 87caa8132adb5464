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

/** Every place the frame drew `text`, in any font of the atlas, as the
    quads of its glyphs in order, top to bottom by the first. Blanks draw
    no quad and are skipped.  */
inline std::vector<std::vector<editors::Rect>> drawn_glyph_quads(const ImDrawData* data,
                                                                 std::string_view text) {
    std::vector<std::vector<editors::Rect>> out;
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
                if (!all)
                    continue;
                // A glyph's quad runs from its first corner to its third.
                std::vector<editors::Rect> quads;
                for (std::size_t k = 0; k < glyphs.size(); ++k) {
                    const ImVec2 a = v[static_cast<int>(i + 4 * k)].pos;
                    const ImVec2 c = v[static_cast<int>(i + 4 * k + 2)].pos;
                    quads.push_back({ { a.x, a.y }, { c.x, c.y } });
                }
                out.push_back(std::move(quads));
            }
        }
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.front().min.y < b.front().min.y; });
    return out;
}

/** The top-left corners of every place the frame drew `text`, top to
    bottom.  */
inline std::vector<editors::Vec2> drawn_text(const ImDrawData* data, std::string_view text) {
    std::vector<editors::Vec2> out;
    for (const auto& quads : drawn_glyph_quads(data, text))
        out.push_back(quads.front().min);
    return out;
}

/** The box of every place the frame drew `text`: its glyphs' quads
    together, top to bottom.  */
inline std::vector<editors::Rect> drawn_text_boxes(const ImDrawData* data, std::string_view text) {
    std::vector<editors::Rect> out;
    for (const auto& quads : drawn_glyph_quads(data, text)) {
        editors::Rect box = quads.front();
        for (const editors::Rect& q : quads) {
            box.min = { std::min(box.min.x, q.min.x), std::min(box.min.y, q.min.y) };
            box.max = { std::max(box.max.x, q.max.x), std::max(box.max.y, q.max.y) };
        }
        out.push_back(box);
    }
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
