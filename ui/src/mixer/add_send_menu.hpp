#pragma once
// The add-send menu of a strip's empty send slots: sends from the clicked
// track (or from all the selected tracks when it is one of several) to a
// track or bus chosen from a list, or to a new effect bus made on the spot,
// optionally cutting the sources' output to the master. Each action is one
// undo step; a refusal becomes the mixer's notice.  [ui]

#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

/** One destination the menu lists. */
struct SendCandidate {
    std::uint64_t track = 0;
    /** The sources, in order, that may send to it: not the candidate, not
        reached by it, not yet sending to it. None: the row is disabled. */
    std::vector<std::uint64_t> senders{};
};

/** The tracks the menu adds sends from: the selection without VCAs when
    `clicked` is one of several selected tracks, else `clicked` alone.  [any] */
std::vector<std::uint64_t> add_send_sources(const Document& document, const Project& project,
                                            std::uint64_t clicked);

/** The project's tracks that are no VCA and no source and that some source
    does not yet send to; buses first, each group in project order.  [any] */
std::vector<SendCandidate> send_candidates(const Project& project, const std::vector<std::uint64_t>& sources);

/** Sends from each sender to `destination` as the undo step "Add send";
    with `cut` each sender whose send is in place afterwards stops feeding
    the master (a refused one keeps its output, else it would go silent).
    The first refusal becomes `view.mixer_notice`.  [ui] */
void add_sends(PaneState& view, Document& document, std::uint64_t destination,
               const std::vector<std::uint64_t>& senders, bool cut);

/** A new bus "Bus {n}" fed by a send from each source, as the undo step
    "New effect bus", `cut` as for `add_sends`; the bus becomes the only
    selection. Its id.  [ui] */
std::uint64_t new_effect_bus(PaneState& view, Document& document, const std::vector<std::uint64_t>& sources,
                             bool cut);

/** The switch "Cut the output to the master": one for every strip's menu,
    kept while the program runs, off at first.  [ui] */
bool add_send_cut_switch(const editors::Ui& ui);
void set_add_send_cut_switch(editors::Ui& ui, bool on);

/** The body of the add-send menu opened from `clicked`'s sends.  [ui] */
void add_send_menu(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                   std::uint64_t clicked);

} // namespace orvella::ui
