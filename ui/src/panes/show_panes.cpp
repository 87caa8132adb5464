#include "orvella/ui/panes/show_panes.hpp"

#include "orvella/editors/text/translation.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace orvella::ui {

namespace {

constexpr float k_body_margin = 6.0f;
constexpr float k_tab_padding = 12.0f;
// A gap is 3 points wide; the pointer takes it this much beyond either
// edge, inside the tiles' margins, so that it can be found and dragged.
constexpr float k_gap_reach = 4.0f;

/** What one drawing looks up of every placed tile: the tree's tiles and
    whether they take room, and the rectangles they were placed in (the
    first, as placed_rect gives it). Searching the store or the placement
    from its start for each would make a frame quadratic in the tiles. */
struct Frame {
    LayoutTree& tree;
    TileRoom room;
    std::unordered_map<TileId, const TileRect*> rects;

    Frame(LayoutTree& layout, const std::vector<std::pair<TileId, TileRect>>& placed)
        : tree(layout), room(layout) {
        rects.reserve(placed.size());
        for (const auto& [id, rect] : placed)
            rects.emplace(id, &rect);
    }
    Tile* find(TileId id) const { return room.index().find(tree, id); }
    TabsTile* tabs_of(TileId id) const {
        Tile* tile = find(id);
        return tile != nullptr ? std::get_if<TabsTile>(tile) : nullptr;
    }
    const TileRect* rect_of(TileId id) const {
        const auto found = rects.find(id);
        return found == rects.end() ? nullptr : found->second;
    }
};

/** The tab bar of one group: a tab for each child the layout shows (a
    hidden pane, or one in a window of its own, has none), lit for the one
    whose body is drawn; a click activates a tab, a right click offers its
    own window. */
void tab_bar(const Frame& frame, TileId group_id, const TileRect& rect, std::optional<TileId> shown,
             std::optional<Pane>& own_window, std::optional<TileId>& dragged) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImGuiStyle& style = ImGui::GetStyle();
    draw->AddRectFilled({ rect.x, rect.y }, { rect.x + rect.width, rect.y + k_tab_bar_height },
                        ImGui::GetColorU32(ImGuiCol_TitleBg));
    TabsTile* group = frame.tabs_of(group_id);
    const std::vector<TileId> children = group->children;
    float x = rect.x;
    for (TileId child : children) {
        if (!frame.room(child))
            continue;
        const Tile* tile = frame.find(child);
        const Pane* pane = tile != nullptr ? std::get_if<Pane>(tile) : nullptr;
        const std::string title =
            pane != nullptr ? std::string(pane_title(*pane)) : std::string("…");
        const float width = ImGui::CalcTextSize(title.c_str()).x + 2.0f * k_tab_padding;
        ImGui::SetCursorScreenPos({ x, rect.y });
        ImGui::PushID(static_cast<int>(child));
        ImGui::InvisibleButton("tab", { width, k_tab_bar_height });
        const bool hovered = ImGui::IsItemHovered();
        if (hovered)
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left))
            frame.tabs_of(group_id)->active = child;
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
            dragged = child;
        if (pane != nullptr && ImGui::BeginPopupContextItem("tab-menu")) {
            if (ImGui::MenuItem(std::string(editors::tr("Open in its own window")).c_str())) {
                own_window = *pane;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        ImGui::PopID();
        const bool active = child == shown;
        draw->AddRectFilled({ x, rect.y }, { x + width, rect.y + k_tab_bar_height },
                            ImGui::GetColorU32(active    ? ImGuiCol_TabActive
                                               : hovered ? ImGuiCol_TabHovered
                                                         : ImGuiCol_Tab),
                            style.TabRounding, ImDrawFlags_RoundCornersTop);
        draw->AddText(
            { x + k_tab_padding, rect.y + (k_tab_bar_height - ImGui::GetFontSize()) * 0.5f },
            ImGui::GetColorU32(ImGuiCol_Text), title.c_str());
        x += width;
    }
}

/** The draggable gaps of a row or column, as wide as the gap itself. */
void gaps(const Frame& frame, TileId id, const LinearTile& linear) {
    LayoutTree& tree = frame.tree;
    std::vector<TileId> shown;
    std::vector<float> lengths;
    const bool across = linear.dir == LinearDir::Horizontal;
    for (TileId child : linear.children)
        if (const TileRect* r = frame.rect_of(child)) {
            shown.push_back(child);
            lengths.push_back(across ? r->width : r->height);
        }
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        const TileRect& r = *frame.rect_of(shown[i]);
        const ImVec2 at = across ? ImVec2{ r.x + r.width, r.y } : ImVec2{ r.x, r.y + r.height };
        const ImVec2 size = across ? ImVec2{ k_tile_gap, r.height } : ImVec2{ r.width, k_tile_gap };
        const ImVec2 reach = across ? ImVec2{ k_gap_reach, 0.0f } : ImVec2{ 0.0f, k_gap_reach };
        ImGui::SetCursorScreenPos({ at.x - reach.x, at.y - reach.y });
        ImGui::PushID(static_cast<int>(id));
        ImGui::PushID(static_cast<int>(i));
        ImGui::InvisibleButton("gap", { size.x + 2.0f * reach.x, size.y + 2.0f * reach.y });
        if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
            ImGui::SetMouseCursor(across ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
            // The resize line shows where the pointer has taken hold.
            ImGui::GetWindowDrawList()->AddRectFilled(
                at, { at.x + size.x, at.y + size.y },
                ImGui::GetColorU32(ImGui::IsItemActive() ? ImGuiCol_SeparatorActive
                                                         : ImGuiCol_SeparatorHovered));
        }
        // Followed from where the press began, so no frame's movement is lost.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID start_key = ImGui::GetID("gap-start");
        if (ImGui::IsItemActivated())
            storage->SetFloat(start_key, lengths[i]);
        if (ImGui::IsItemActive()) {
            const ImVec2 dragged = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0.0f);
            const float wanted =
                storage->GetFloat(start_key, lengths[i]) + (across ? dragged.x : dragged.y);
            const float moved = wanted - lengths[i];
            if (moved != 0.0f) {
                // The index counts shown children; hidden ones keep their shares.
                LinearTile* live = nullptr;
                for (auto& [tile_id, tile] : tree.tiles)
                    if (tile_id == id)
                        live = std::get_if<LinearTile>(&tile);
                if (live != nullptr) {
                    LinearTile visible_only = *live;
                    visible_only.children = shown;
                    LayoutTree scratch;
                    scratch.tiles = { { id, visible_only } };
                    if (drag_gap(scratch, id, i, moved, lengths))
                        live->shares = std::get<LinearTile>(scratch.tiles[0].second).shares;
                }
            }
        }
        ImGui::PopID();
        ImGui::PopID();
    }
}

/** A tab released over a tab group: on its tab bar or the middle of its
    body it joins the group; near an edge of the body (the outer quarter) it
    goes beside the group. Released elsewhere, nothing changes. */
void drop_tab(const Frame& frame, TileId tile,
              const std::vector<std::pair<TileId, TileRect>>& placed, ImVec2 at) {
    LayoutTree& tree = frame.tree;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        const auto& [id, r] = *it;
        if (frame.tabs_of(id) == nullptr || at.x < r.x || at.x > r.x + r.width || at.y < r.y ||
            at.y > r.y + r.height)
            continue;
        if (at.y < r.y + k_tab_bar_height) {
            drop_into_tabs(tree, tile, id);
            return;
        }
        const float body_height = r.height - k_tab_bar_height;
        const float fx = (at.x - r.x) / r.width;
        const float fy = (at.y - r.y - k_tab_bar_height) / body_height;
        const float nearest = std::min({ fx, 1.0f - fx, fy, 1.0f - fy });
        if (nearest > 0.25f)
            drop_into_tabs(tree, tile, id);
        else if (nearest == fx)
            drop_beside(tree, tile, id, DropSide::Left);
        else if (nearest == 1.0f - fx)
            drop_beside(tree, tile, id, DropSide::Right);
        else if (nearest == fy)
            drop_beside(tree, tile, id, DropSide::Top);
        else
            drop_beside(tree, tile, id, DropSide::Bottom);
        return;
    }
}

} // namespace

std::string_view pane_title(Pane pane) {
    switch (pane) {
    case Pane::Timeline:
        return editors::tr("Timeline");
    case Pane::Mixer:
        return editors::tr("Mixer");
    case Pane::Browser:
        return editors::tr("Browser");
    case Pane::Inspector:
        return editors::tr("Inspector");
    case Pane::Markers:
        return editors::tr("Markers");
    case Pane::PianoRoll:
        return editors::tr("Piano roll");
    case Pane::Rack:
        return editors::tr("Rack");
    case Pane::Strip:
        break;
    }
    return editors::tr("Track strip");
}

std::optional<Pane> show_panes(LayoutTree& tree, TileRect area,
                               const std::function<void(Pane, TileRect)>& body) {
    simplify_layout(tree);
    const auto placed = place_tiles(tree, area);
    const Frame frame(tree, placed);
    std::optional<Pane> own_window;
    // The tab being dragged lives in the window's memory between frames.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID drag_key = ImGui::GetID("tile-drag");
    const int remembered = storage->GetInt(drag_key, 0);
    std::optional<TileId> dragged;
    for (const auto& [id, rect] : placed) {
        const Tile* tile = frame.find(id);
        if (tile == nullptr)
            continue;
        if (std::holds_alternative<TabsTile>(*tile)) {
            const auto children = std::get<TabsTile>(*tile).children;
            std::optional<TileId> shown;
            for (TileId child : children)
                if (frame.rect_of(child) != nullptr)
                    shown = child;
            tab_bar(frame, id, rect, shown, own_window, dragged);
        } else if (const auto* linear = std::get_if<LinearTile>(tile)) {
            const LinearTile copy = *linear;
            gaps(frame, id, copy);
        } else if (const Pane* pane = std::get_if<Pane>(tile)) {
            const TileRect inner{ rect.x + k_body_margin, rect.y + k_body_margin,
                                  std::max(0.0f, rect.width - 2.0f * k_body_margin),
                                  std::max(0.0f, rect.height - 2.0f * k_body_margin) };
            ImGui::SetCursorScreenPos({ inner.x, inner.y });
            ImGui::PushID(static_cast<int>(id));
            if (ImGui::BeginChild("pane", { inner.width, inner.height }, false,
                                  ImGuiWindowFlags_NoScrollbar)) {
                if (body)
                    body(*pane, inner);
            }
            ImGui::EndChild();
            ImGui::PopID();
        }
    }
    if (dragged) {
        storage->SetInt(drag_key, static_cast<int>(*dragged) + 1);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    } else if (remembered != 0) {
        storage->SetInt(drag_key, 0);
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) ||
            !ImGui::IsMouseDown(ImGuiMouseButton_Left))
            drop_tab(frame, static_cast<TileId>(remembered - 1), placed, ImGui::GetIO().MousePos);
    }
    return own_window;
}

} // namespace orvella::ui
