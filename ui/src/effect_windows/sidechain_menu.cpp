#include "effect_windows/sidechain_menu.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <optional>

namespace orvella::ui {

std::vector<SidechainCandidate> sidechain_candidates(const Project& project, ChainOwner owner) {
    const std::optional<std::uint64_t> excluded = project.track_of_owner(owner);
    std::vector<SidechainCandidate> out;
    for (const auto& shared : project.tracks) {
        const Track& track = *shared;
        if (track.kind == TrackKind::Vca || track.id == excluded)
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
    // The choice is kept only at the chain's top level, where the engine
    // looks the keyed insert up.
    document.history.edit(std::string(editors::tr("Sidechain")), std::nullopt, [&](Project& p) {
        std::vector<Insert>* chain = nullptr;
        switch (owner.kind) {
        case ChainOwner::Kind::Track:
            if (Track* track = p.track_mut(owner.id))
                chain = &track->inserts;
            break;
        case ChainOwner::Kind::Master: chain = &p.master.inserts; break;
        case ChainOwner::Kind::Clip:
            if (Clip* clip = p.clip_mut(owner.id))
                chain = &clip->inserts;
            break;
        }
        if (chain == nullptr)
            return;
        for (Insert& i : *chain)
            if (i.id == insert)
                i.sidechain = *chosen;
    });
}

} // namespace orvella::ui
