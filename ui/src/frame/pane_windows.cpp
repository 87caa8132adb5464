/*
 * Decides where and how large each pane's own window opens and describes that window for the
 * toolkit. Reports of moved windows go into the remembered placements through
 * merge_placement_reports; pane_window_state reads those once per pane and run, and
 * pane_window_description turns its answer into the request.
 */
#include "frame/pane_windows.hpp"

#include "orvella/core/enum_names.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/frame/main_window.hpp"
#include "orvella/ui/panes/show_panes.hpp"

#include <algorithm>

namespace orvella::ui {

std::pair<float, float> default_pane_window_size(Pane pane) noexcept {
    switch (pane) {
    case Pane::Mixer: return { 1100.0f, 560.0f };
    case Pane::PianoRoll: return { 1000.0f, 520.0f };
    case Pane::Rack: return { 1000.0f, 300.0f };
    case Pane::Timeline:
    case Pane::Browser:
    case Pane::Inspector:
    case Pane::Markers:
    case Pane::Strip: return { 420.0f, 600.0f };
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new pane is left out.
    return { 420.0f, 600.0f };
}

void merge_placement_reports(PanePlacements& remembered, PanePlacements& reports) {
    // Reports are applied in order, so of two for the same pane in one batch the later one stays.
    for (auto& [pane, state] : reports) {
        const auto entry = std::find_if(remembered.begin(), remembered.end(),
                                        [pane = pane](const auto& e) { return e.first == pane; });
        if (entry == remembered.end())
            remembered.emplace_back(pane, state);
        else if (entry->second != state)
            entry->second = state;
    }
    reports.clear();
}

const WindowState& pane_window_state(std::map<Pane, WindowState>& states, const PanePlacements& remembered,
                                     Pane pane) {
    // The first answer is kept for the run, so placements reported later do not change what an
    // open window is asked for with. References into a std::map stay valid while other panes are
    // added.
    if (const auto kept = states.find(pane); kept != states.end())
        return kept->second;
    const auto entry = std::find_if(remembered.begin(), remembered.end(),
                                    [pane](const auto& e) { return e.first == pane; });
    std::optional<WindowState> saved = entry != remembered.end() ? usable_window_state(entry->second) : std::nullopt;
    return states[pane] = saved.value_or(WindowState{ default_pane_window_size(pane), std::nullopt, false });
}

std::string pane_window_id(Pane pane) { return "pane-window-" + std::string(enum_name(pane)); }

editors::SecondaryWindowDescription pane_window_description(Pane pane, const WindowState& state) {
    editors::SecondaryWindowDescription d;
    d.title = editors::fill_placeholders(editors::tr("{title} — Orvella"), { { "title", std::string(pane_title(pane)) } });
    if (state.position)
        d.position = editors::Vec2{ state.position->first, state.position->second };
    d.inner_size = { state.size.first, state.size.second };
    d.min_inner_size = { k_pane_window_min_size.first, k_pane_window_min_size.second };
    d.maximized = state.maximized;
    return d;
}

} // namespace orvella::ui
