// Whose effects the Rack shows, over one small project.
#include "orvella/ui/frame/pane_bodies.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// Each row sets the four inputs of rack_chain_owner and the owner it must return, against one
// shared project. Read together, the rows fix an order of precedence: an explicit rack owner, then
// a focused clip with effects, then the selected track, then the master.
TEST(RackOwner, TheTableOfOwners) {
    Project p = Project::create("Song", 48000);
    const std::uint64_t keys = p.add_track("Keys");
    const std::uint64_t bass = p.add_track("Bass");
    const std::uint64_t vca = p.add_track("VCA");
    // add_track is given only a name, so the kind is changed afterwards on index 2, the third
    // track added.
    track_make_mut(p.tracks[2]).kind = TrackKind::Vca;
    Clip with_effects;
    with_effects.id = p.alloc_id();
    with_effects.inserts = { Insert{ .id = p.alloc_id(), .effect = "eq" } };
    Clip plain;
    plain.id = p.alloc_id();
    // Both clips sit on Keys. Selecting Keys therefore agrees with the focused clip, while
    // selecting Bass overrides it.
    track_make_mut(p.tracks[0]).clips = { with_effects, plain };

    struct Case {
        const char* name;
        std::optional<ChainOwner> rack_owner;
        std::optional<std::uint64_t> focused_clip;
        std::vector<std::uint64_t> selected;
        bool master_selected;
        std::optional<ChainOwner> owner;
    };
    // A rack owner that doesn't resolve ends the search: track 999 gives none even with Keys and
    // the master selected. A selected VCA counts as no selection, so the focused clip still wins
    // over it.
    const Case cases[] = {
        { "rack owner wins", ChainOwner::track(bass), with_effects.id, { keys }, true, ChainOwner::track(bass) },
        { "a rack owner that is gone gives none", ChainOwner::track(999), std::nullopt, { keys }, true, std::nullopt },
        { "a gone clip owner gives none", ChainOwner::clip(999), std::nullopt, {}, false, std::nullopt },
        { "the master owner always exists", ChainOwner::master(), std::nullopt, { keys }, false, ChainOwner::master() },
        { "focused clip with effects on the selected track", std::nullopt, with_effects.id, { keys }, false,
          ChainOwner::clip(with_effects.id) },
        { "focused clip on another track than the selected", std::nullopt, with_effects.id, { bass }, false,
          ChainOwner::track(bass) },
        { "focused clip with nothing usable selected", std::nullopt, with_effects.id, { vca }, false,
          ChainOwner::clip(with_effects.id) },
        { "focused clip without effects", std::nullopt, plain.id, { keys }, false, ChainOwner::track(keys) },
        { "the last selected track", std::nullopt, std::nullopt, { keys, bass }, true, ChainOwner::track(bass) },
        { "a VCA is no owner: the master", std::nullopt, std::nullopt, { vca }, true, ChainOwner::master() },
        { "a VCA and no master: none", std::nullopt, std::nullopt, { vca }, false, std::nullopt },
        { "a selected track that is gone", std::nullopt, std::nullopt, { 999 }, false, std::nullopt },
        { "nothing selected", std::nullopt, std::nullopt, {}, false, std::nullopt },
    };
    // The trace puts the row's name into a failure message, since the rows share one expectation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rack_chain_owner(p, c.rack_owner, c.focused_clip, c.selected, c.master_selected), c.owner);
    }
}

} // namespace
} // namespace orvella::ui
