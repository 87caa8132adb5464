/*
 * Compares a new frame with a deep copy of the last one kept, cheapest tests first, and stops at
 * the first difference. The copy owns its buffers, so it stays valid when the toolkit reuses its
 * own. Only the first `used_` lists belong to the kept frame.
 */
#include "drawn_frame.hpp"

#include <algorithm>
#include <cstring>

namespace orvella::editors {

namespace {

bool same(const ImVec2& a, const ImVec2& b) noexcept { return a.x == b.x && a.y == b.y; }

// Field by field: the record has padding whose bytes say nothing.
bool same(const ImDrawCmd& a, const ImDrawCmd& b) noexcept {
    return a.ClipRect.x == b.ClipRect.x && a.ClipRect.y == b.ClipRect.y && a.ClipRect.z == b.ClipRect.z &&
           a.ClipRect.w == b.ClipRect.w && a.TextureId == b.TextureId && a.VtxOffset == b.VtxOffset &&
           a.IdxOffset == b.IdxOffset && a.ElemCount == b.ElemCount && a.UserCallback == b.UserCallback &&
           a.UserCallbackData == b.UserCallbackData;
}

// The sizes must agree before the bytes are read, and empty buffers skip memcmp, as their pointers
// may be null. Equal values with different bytes, such as 0.0 and -0.0, count as a change, which
// costs only a redraw.
template <typename T>
bool same_bytes(const std::vector<T>& kept, const ImVector<T>& now) noexcept {
    return kept.size() == static_cast<std::size_t>(now.Size) &&
           (kept.empty() || std::memcmp(kept.data(), now.Data, kept.size() * sizeof(T)) == 0);
}

template <typename T>
void copy(std::vector<T>& into, const ImVector<T>& from) {
    into.assign(from.Data, from.Data + from.Size);
}

} // namespace

bool DrawnFrame::matches(const ImDrawData* data, const FrameSurface& surface) const {
    if (!kept_ || !(surface == surface_))
        return false;
    // No draw data equals only a kept frame that had no lists.
    if (data == nullptr)
        return used_ == 0;
    if (static_cast<std::size_t>(data->CmdListsCount) != used_ || !same(data->DisplayPos, display_pos_) ||
        !same(data->DisplaySize, display_size_) || !same(data->FramebufferScale, scale_))
        return false;
    for (std::size_t n = 0; n < used_; ++n) {
        const ImDrawList& now = *data->CmdLists[n];
        const List& kept = lists_[n];
        if (kept.commands.size() != static_cast<std::size_t>(now.CmdBuffer.Size))
            return false;
        // Testing the new command alone is enough to refuse callbacks, since `same` also compares
        // the callback pointers.
        for (std::size_t i = 0; i < kept.commands.size(); ++i)
            if (now.CmdBuffer[static_cast<int>(i)].UserCallback != nullptr ||
                !same(kept.commands[i], now.CmdBuffer[static_cast<int>(i)]))
                return false;
        if (!same_bytes(kept.indices, now.IdxBuffer) || !same_bytes(kept.vertices, now.VtxBuffer))
            return false;
    }
    return true;
}

void DrawnFrame::keep(const ImDrawData* data, const FrameSurface& surface) {
    kept_ = true;
    surface_ = surface;
    used_ = data != nullptr ? static_cast<std::size_t>(std::max(data->CmdListsCount, 0)) : 0;
    if (data == nullptr)
        return;
    display_pos_ = data->DisplayPos;
    display_size_ = data->DisplaySize;
    scale_ = data->FramebufferScale;
    // Grows but never shrinks: after five lists, a frame of three sets `used_` to 3 and leaves the
    // last two with their storage and stale contents, which `matches` does not reach.
    if (lists_.size() < used_)
        lists_.resize(used_);
    for (std::size_t n = 0; n < used_; ++n) {
        const ImDrawList& from = *data->CmdLists[n];
        List& into = lists_[n];
        copy(into.commands, from.CmdBuffer);
        copy(into.vertices, from.VtxBuffer);
        copy(into.indices, from.IdxBuffer);
    }
}

} // namespace orvella::editors
