#pragma once
// An effect's key input: the tracks it may listen to instead of its own
// signal, and the menu that chooses one as a single undo step.

#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

class Document;

struct SidechainCandidate {
    std::uint64_t track = 0;
    std::string name;
};

/** The tracks an insert of the owner's chain may be keyed from, in track
    order: audio and bus tracks, never a VCA, never the chain's own track (a
    clip's chain leaves out the track holding the clip), nor a track the
    chain's own audio reaches (`Project::sidechain_error`).  [ui] */
std::vector<SidechainCandidate> sidechain_candidates(const Project& project, ChainOwner owner);

/** The body of an insert's Sidechain menu: "Off (own signal)", then every
    candidate; the current choice shown selected. A click closes the menu and
    writes the choice as one "Sidechain" step (nothing when unchanged).  [ui] */
void sidechain_source_menu(editors::Ui& ui, Document& document, ChainOwner owner, std::uint64_t insert);

/** Whether the insert sits at the top level of the owner's chain, the only
    place a key-input choice is kept: a branch insert gets no menu.  [ui] */
bool sidechain_choice_reachable(const Project& project, ChainOwner owner, std::uint64_t insert);

} // namespace orvella::ui
