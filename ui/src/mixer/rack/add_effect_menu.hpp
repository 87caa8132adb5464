#pragma once
/** The menu of every place in the Rack where an effect can go: the effect
    browser for that place and, in the owner's main chain, the four
    ready-made parallel chains, each built as one undo step.  [ui] */

#include "orvella/ui/browser/effect_lists.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace orvella::ui {

class Document;

/** A ready-made parallel chain: a dry first branch and a second one with
    its name, its level and, unless `effect` is empty, one effect with the
    parameters set in order. */
struct ParallelStarter {
    std::string_view entry;
    std::string_view hover;
    /** Translated, but for the empty chain's "B". */
    std::string_view branch_name;
    bool translate_name = true;
    std::string_view effect;
    std::array<std::pair<std::string_view, float>, 5> params{};
    std::size_t param_count = 0;
    float branch_db = 0.0f;
};

/** In menu order. */
extern const std::array<ParallelStarter, 4> k_parallel_starters;

/** Builds `starter` at the section position `position` of the owner's main
    chain as one undo step labelled with its entry: the container, the
    branch names and level, the effect moved to the start of the second
    branch, its parameters. A later step that fails leaves the earlier ones
    in the same step; an owner refusing the container records nothing.
    The container's id, none when refused.  [ui] */
std::optional<std::uint64_t> add_parallel_starter(Document& document, ChainOwner owner, std::size_t position,
                                                  const ParallelStarter& starter);

/** Points the effect browser at `target` of the owner's chain: the pick
    waiting is placed there, a pending replacement dropped.  [ui] */
void browse_for_target(PaneState& view, ChainOwner owner, const InsertTarget& target,
                       const EffectListFiles& files = EffectListFiles::of_process());

/** The content of the add menu opened for `target`: "Effect or plugin…"
    and, with `starters`, a caption and the parallel chain starters. A
    choice closes the menu.  [ui] */
void add_effect_menu(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                     const InsertTarget& target, bool starters,
                     const EffectListFiles& files = EffectListFiles::of_process());

} // namespace orvella::ui
