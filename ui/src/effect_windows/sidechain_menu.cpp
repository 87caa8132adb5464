#include "effect_windows/sidechain_menu.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <optional>

namespace orvella::ui {

std::vector<SidechainCandidate> sidechain_candidates(const Project& project, ChainOwner owner) {
    std::vector<SidechainCandidate> out;
    for (const auto& shared : project.tracks) {
        const Track& track = *shared;
        // A key the chain's own audio reaches closes a loop the engine could only skip.
        if (track.kind == TrackKind::Vca || project.sidechain_error(owner, track.id) != RoutingError::Ok)
            continue;
        out.push_back({ track.id, track.name });
    }
    return out;
}

bool sidechain_choice_reachable(const Project& project, ChainOwner owner, std::uint64_t insert) {
    const std::vector<Insert>& chain = project.inserts(owner);
    return std::any_of(chain.begin(), chain.end(), [&](const Insert& i) { return i.id == insert; });
}

void sidechain_source_menu(editors::Ui& ui, Document& document, ChainOwner owner, std::uint64_t insert) {
    // A copy: the edit below replaces the records a reference would point into.
    const Project project = document.project();
    const Insert* current = project.insert(owner, insert);
    const std::optional<std::uint64_t> source = current ? current->sidechain : std::nullopt;

    std::optional<std::optional<std::uint64_t>> chosen;
    if (menu_choice_row(ui, editors::tr("Off (own signal)"), !source.has_value(), std::nullopt))
        chosen = std::optional<std::uint64_t>{};
    for (const SidechainCandidate& candidate : sidechain_candidates(project, owner))
        if (menu_choice_row(ui, candidate.name, source == candidate.track, std::nullopt))
            chosen = candidate.track;
    if (!chosen)
        return;
    close_menu(ui);
    // Checked again on the copy the step edits: the project refuses a key
    // that would close a loop, whatever changed since the menu was drawn.
    document.history.edit(std::string(editors::tr("Sidechain")), std::nullopt,
                          [&](Project& p) { p.set_sidechain(owner, insert, *chosen); });
}

} // namespace orvella::ui
