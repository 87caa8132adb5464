#pragma once
// Reading open menus back: the toolkit windows of the open popups, the texts
// a painter recording holds inside one of them top to bottom, and the fills
// and separator lines the toolkit drew into a window's draw list.

#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::ui::test {

/** The popup open at `depth` (0: the menu, 1: its submenu), or null. */
inline ImGuiWindow* open_popup(const ImGuiContext& g, int depth) {
    return g.OpenPopupStack.Size > depth ? g.OpenPopupStack[depth].Window : nullptr;
}

inline editors::Rect clip_of(const ImGuiWindow& w) { return { w.InnerClipRect.Min, w.InnerClipRect.Max }; }

/** The texts painted inside `window` (by their clip rectangle), top to
    bottom. */
inline std::vector<const editors::Shape*> texts_in(const editors::PaintRecording& rec, const ImGuiWindow& window) {
    const editors::Rect clip = clip_of(window);
    std::vector<const editors::Shape*> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.clip.min == clip.min && s.clip.max == clip.max)
            out.push_back(&s);
    std::stable_sort(out.begin(), out.end(),
                     [](const editors::Shape* a, const editors::Shape* b) { return a->rect.min.y < b->rect.min.y; });
    return out;
}

/** The texts of `texts_in` that start a row (a shortcut, further right on
    its row's line, is left out). */
inline std::vector<const editors::Shape*> row_texts(const editors::PaintRecording& rec, const ImGuiWindow& window) {
    std::vector<const editors::Shape*> out;
    for (const editors::Shape* s : texts_in(rec, window))
        if (out.empty() || s->rect.min.y != out.back()->rect.min.y)
            out.push_back(s);
    return out;
}

/** The labels of `row_texts`. */
inline std::vector<std::string> row_labels(const editors::PaintRecording& rec, const ImGuiWindow& window) {
    std::vector<std::string> out;
    for (const editors::Shape* s : row_texts(rec, window))
        out.push_back(s->text);
    return out;
}

/** The rectangles the toolkit filled in `window` with `color` and no
    rounding (a selectable's or a title's highlight), in drawing order. */
inline std::vector<editors::Rect> toolkit_fills(const ImGuiWindow& window, ImU32 color) {
    std::vector<editors::Rect> out;
    const ImVector<ImDrawVert>& v = window.DrawList->VtxBuffer;
    for (int i = 0; i + 3 < v.Size; ++i) {
        if (v[i].col != color || v[i + 1].col != color || v[i + 2].col != color || v[i + 3].col != color)
            continue;
        if (v[i].pos.y != v[i + 1].pos.y || v[i + 1].pos.x != v[i + 2].pos.x || v[i + 2].pos.y != v[i + 3].pos.y ||
            v[i + 3].pos.x != v[i].pos.x)
            continue;
        out.push_back({ v[i].pos, v[i + 2].pos });
        i += 3;
    }
    return out;
}

/** The heights at which the toolkit drew separator lines in `window`. */
inline std::vector<float> separator_heights(const ImGuiWindow& window) {
    const ImU32 color = ImGui::GetColorU32(ImGuiCol_Separator);
    std::vector<float> out;
    const ImVector<ImDrawVert>& v = window.DrawList->VtxBuffer;
    for (int i = 0; i < v.Size; ++i) {
        if (v[i].col != color)
            continue;
        const float y = v[i].pos.y;
        if (std::none_of(out.begin(), out.end(), [&](float h) { return h > y - 2 && h < y + 2; }))
            out.push_back(y);
    }
    std::sort(out.begin(), out.end());
    return out;
}

/** Whether the menu row whose label is `label` is painted ticked: marked
    at its left edge with `selection` (the visuals' selection colour) on the
    label's line. */
inline bool row_ticked(const editors::PaintRecording& rec, const editors::Shape& label, editors::Rgba selection) {
    return std::any_of(rec.begin(), rec.end(), [&](const editors::Shape& s) {
        // The narrow mark at the row's left edge.
        return s.kind == editors::Shape::Kind::Rect && s.fill == selection && s.rect.min.y == label.rect.min.y &&
               s.rect.min.x < label.rect.min.x && s.rect.width() < 8.0f && s.rect.max.x > label.rect.min.x - 8.0f;
    });
}

/** The labels of `row_labels` whose rows are painted ticked (`row_ticked`). */
inline std::vector<std::string> ticked_labels(const editors::PaintRecording& rec, const ImGuiWindow& window,
                                              editors::Rgba selection) {
    std::vector<std::string> out;
    for (const editors::Shape* t : row_texts(rec, window))
        if (row_ticked(rec, *t, selection))
            out.push_back(t->text);
    return out;
}

} // namespace orvella::ui::test
