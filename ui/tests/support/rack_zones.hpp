#pragma once
// What a frame of the Rack's row left behind: its drop zones of one kind
// and the labels of the document's undo steps.

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui::test {

/** The zones of `kind` (0 the main chain, 1 a branch lane), in drawing order. */
inline std::vector<RackDropZone> rack_zones(const PaneState& view, std::uint64_t kind) {
    std::vector<RackDropZone> out;
    for (const RackDropZone& z : view.rack_drop_zones)
        if (z.target.kind == kind)
            out.push_back(z);
    return out;
}

/** The labels of the undo steps, oldest first. */
inline std::vector<std::string> undo_labels(const Document& document) {
    std::vector<std::string> out;
    for (const auto& step : document.history.undo_stack)
        out.push_back(step.label);
    return out;
}

} // namespace orvella::ui::test
