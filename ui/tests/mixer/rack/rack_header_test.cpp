// The Rack header's count and toggles and its channel strip unit's stripe.
#include "mixer/rack/rack_header.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// Calls the header's counting, pinning and stripe functions directly on plain values, with no
// window or document. Projects are built only for the count, which depends on how inserts are
// nested; the toggles and the strip need just owners or a single insert.
TEST(RackHeader, CountsEffectsWithoutTheStripAndTheContainers) {
    Project p = Project::create("Song", 48000);
    const std::uint64_t track = p.add_track("Keys");
    Insert container{ .id = p.alloc_id(), .effect = "parallel" };
    container.branches = { Branch{ .name = "A", .inserts = { Insert{ .id = p.alloc_id(), .effect = "comp" } } },
                           Branch{ .name = "B", .inserts = { Insert{ .id = p.alloc_id(), .effect = "delay" } } } };
    // The strip and the container add nothing themselves; the comp and the delay in the two
    // branches make the 2.
    track_make_mut(p.tracks[0]).inserts = { Insert{ .id = p.alloc_id(), .effect = "channel" }, container };
    EXPECT_EQ(rack_effect_count(p, ChainOwner::track(track)), 2u);

    track_make_mut(p.tracks[0]).inserts = { Insert{ .id = p.alloc_id(), .effect = "channel" } };
    EXPECT_EQ(rack_effect_count(p, ChainOwner::track(track)), 0u);
    EXPECT_EQ(rack_effect_count(p, ChainOwner::master()), 0u);
}

TEST(RackHeader, TheTogglesPinAndRelease) {
    // No project stands behind these ids, as the pin rule compares owners only.
    const auto track = ChainOwner::track(7);
    const auto other = ChainOwner::track(9);
    const auto master = ChainOwner::master();
    struct Case {
        const char* name;
        std::optional<ChainOwner> pin, shown;
        RackToggle toggle;
        std::optional<ChainOwner> after;
    };
    // Each row gives the pin before the click, the owner shown, the button and the pin afterwards.
    // In the second row nothing is pinned and track 7 is shown, so Pin yields track 7.
    const Case cases[] = {
        { "Pin with nothing shown", std::nullopt, std::nullopt, RackToggle::Pin, std::nullopt },
        { "Pin pins what is shown", std::nullopt, track, RackToggle::Pin, track },
        { "Pin releases any pin", other, other, RackToggle::Pin, std::nullopt },
        { "Pin releases a pin to a deleted track", other, std::nullopt, RackToggle::Pin, std::nullopt },
        { "Master pins the master", std::nullopt, track, RackToggle::Master, master },
        { "Master replaces a track's pin", track, track, RackToggle::Master, master },
        { "Master releases the master", master, master, RackToggle::Master, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rack_pin_after_click(c.pin, c.shown, c.toggle), c.after);
    }
}

TEST(RackUnit, TheStripeIsLitOnlyForAPlayingStrip) {
    Insert strip{ .id = 1, .effect = "channel" };
    EXPECT_EQ(rack_strip_strength(&strip), 1.0f);
    strip.bypass = true;
    EXPECT_EQ(rack_strip_strength(&strip), 0.35f);
    // A rack without a strip must look the same as one with a bypassed strip.
    EXPECT_EQ(rack_strip_strength(nullptr), 0.35f);

    EXPECT_EQ(rack_stripe_colour(1.0f), editors::Rgba::rgb(86, 164, 244));
    const editors::Rgba faint = rack_stripe_colour(0.35f);
    // The strength scales alpha and colour alike: 255 * 0.35 = 89.25 gives 89, and red 86 * 0.35 =
    // 30.1 gives 30.
    EXPECT_EQ(faint.a, 89);
    EXPECT_EQ(faint.r, 30);
    EXPECT_EQ(rack_unit_height(false), 144.0f);
    EXPECT_EQ(rack_unit_height(true), 30.0f);
}

} // namespace
} // namespace orvella::ui
