// The strips' shared operations: the channel strip's section order and
// switches, listed positions turned into section positions, the pan text,
// and moving or copying a send by drag and drop on a real document.

#include "mixer/strip_operations.hpp"

#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella::ui {
namespace {

using dsp::StripSection;
using test::Rig;

// Checks the strip operations on small projects built in memory. The order and position tests read
// a project made by insert_of and one_track, while the send tests need a whole Document, since
// moving or copying a send also has to leave the right undo step. Sends builds that document anew
// for each case, so its undo stack starts empty and the step counts are exact.
Insert insert_of(std::uint64_t id, std::string effect, bool monitor = false) {
    Insert i;
    i.id = id;
    i.effect = std::move(effect);
    i.monitor = monitor;
    return i;
}

// Replaces the track's whole chain directly, so the inserts keep the ids given by the caller. The
// track's id is not returned; callers take it from p.tracks[0].
Project one_track(std::vector<Insert> inserts) {
    Project p = Project::create("Strip", 48000);
    const std::uint64_t id = p.add_track("T");
    p.track_mut(id)->inserts = std::move(inserts);
    return p;
}

// Drops the on/off flags, so that two orders can be compared by their sections alone.
std::array<StripSection, 5> sections_of(const StripOrder& order) {
    std::array<StripSection, 5> out{};
    for (std::size_t i = 0; i < 5; ++i)
        out[i] = order[i].section;
    return out;
}

TEST(ChannelStripOrder, TheOrderParameterIsReadRoundedAndClamped) {
    using S = StripSection;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::optional<float> order;
        std::array<S, 5> expected;
    };
    // The value numbers the 120 arrangements of five sections, counted from the default order. The
    // first place is worth 24, the second 6: 6 keeps filters and takes the second of the remaining
    // four, compressor, while 24 begins with gate. 119 is the full reverse. 0.6 rounds to 1, 200
    // is held at 119, and -3, NaN and a missing value give 0.
    const Case cases[] = {
        { std::nullopt, { S::filters, S::gate, S::compressor, S::eq, S::drive } },
        { 0.0f, { S::filters, S::gate, S::compressor, S::eq, S::drive } },
        { 1.0f, { S::filters, S::gate, S::compressor, S::drive, S::eq } },
        { 0.6f, { S::filters, S::gate, S::compressor, S::drive, S::eq } },
        { 6.0f, { S::filters, S::compressor, S::gate, S::eq, S::drive } },
        { 24.0f, { S::gate, S::filters, S::compressor, S::eq, S::drive } },
        { 119.0f, { S::drive, S::eq, S::compressor, S::gate, S::filters } },
        { 200.0f, { S::drive, S::eq, S::compressor, S::gate, S::filters } },
        { -3.0f, { S::filters, S::gate, S::compressor, S::eq, S::drive } },
        { nan, { S::filters, S::gate, S::compressor, S::eq, S::drive } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order ? std::to_string(*c.order) : "none");
        Insert strip = insert_of(5, "channel");
        if (c.order)
            strip.params["order"] = *c.order;
        // The EQ in front shows that the channel strip is found by its effect and not by being
        // first in the chain.
        const Project p = one_track({ insert_of(4, "eq"), strip });
        EXPECT_EQ(sections_of(channel_strip_order(p, ChainOwner::track(p.tracks[0]->id))), c.expected);
    }
}

TEST(ChannelStripOrder, SwitchesCountOnlyOnAStripThatIsNotBypassed) {
    Insert strip = insert_of(5, "channel");
    // A switch counts as on from 0.5: comp at 0.5 is on and eq at 0.49 is off. Filters and drive
    // get no value here and come out off.
    strip.params = { { "order", 24.0f }, { "gate", 1.0f }, { "comp", 0.5f }, { "eq", 0.49f } };
    Project p = one_track({ strip });
    const ChainOwner owner = ChainOwner::track(p.tracks[0]->id);
    const StripOrder on = channel_strip_order(p, owner);
    const StripOrder expected{ { { StripSection::gate, true },
                                 { StripSection::filters, false },
                                 { StripSection::compressor, true },
                                 { StripSection::eq, false },
                                 { StripSection::drive, false } } };
    EXPECT_EQ(on, expected);

    p.track_mut(owner.id)->inserts[0].bypass = true;
    const StripOrder bypassed = channel_strip_order(p, owner);
    EXPECT_EQ(sections_of(bypassed), sections_of(expected)) << "the order is kept";
    for (const auto& s : bypassed)
        EXPECT_FALSE(s.on);

    // A chain without a channel strip still gives an order, beginning with filters and with
    // nothing switched on.
    const StripOrder none = channel_strip_order(one_track({ insert_of(4, "eq") }), owner);
    EXPECT_EQ(none[0].section, StripSection::filters);
    for (const auto& s : none)
        EXPECT_FALSE(s.on);
}

// A listed position counts the inserts without the channel strip, a section position counts the
// strip too. The monitoring inserts form a section of their own, numbered from 0.
TEST(InsertIndexInSection, ListedPositionsSkipTheChannelStrip) {
    struct Case {
        const char* name;
        std::vector<Insert> chain;
        bool monitor;
        std::vector<std::pair<std::size_t, std::size_t>> mapped;  // listed → section
    };
    // In the first chain listed 1 is the compressor, which stands at 2 in the section because the
    // strip is at 1. Listed 2 is past the last one and gives the end, 3, and so does 7. A strip at
    // the front pushes listed 0 to 1. In the last chain the tuner is 0 and the analyzer 1,
    // whatever the EQs between them, and an empty section gives 0 for every position tried.
    const Case cases[] = {
        { "EQ, Channel, Comp",
          { insert_of(1, "eq"), insert_of(2, "channel"), insert_of(3, "compressor") },
          false,
          { { 0, 0 }, { 1, 2 }, { 2, 3 }, { 7, 3 } } },
        { "Channel, EQ", { insert_of(1, "channel"), insert_of(2, "eq") }, false, { { 0, 1 }, { 1, 2 } } },
        { "EQ, Channel", { insert_of(1, "eq"), insert_of(2, "channel") }, false, { { 0, 0 }, { 1, 2 } } },
        { "Channel alone", { insert_of(1, "channel") }, false, { { 0, 1 }, { 3, 1 } } },
        { "empty section", { insert_of(1, "eq"), insert_of(2, "channel") }, true, { { 0, 0 }, { 4, 0 } } },
        { "monitoring section counted alone",
          { insert_of(1, "eq"), insert_of(2, "tuner", true), insert_of(3, "eq"), insert_of(4, "analyzer", true) },
          true,
          { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Project p = one_track(c.chain);
        for (const auto& [listed, section] : c.mapped) {
            SCOPED_TRACE(listed);
            EXPECT_EQ(insert_index_in_section(p, ChainOwner::track(p.tracks[0]->id), c.monitor, listed), section);
        }
    }
}

TEST(PanText, WholePercentHalvesAwayFromZero) {
    struct Case {
        float pan;
        const char* text;
    };
    // The percentage is rounded before the side is chosen, so -0.004 becomes 0 and reads C rather
    // than a left side with 0%. 0.005 lies on the half and goes up to 1%. NaN reads as the centre.
    const Case cases[] = {
        { 0.0f, "C" },       { -0.004f, "C" },         { 0.004f, "C" },          { -0.006f, "L: 1%" },
        { 0.005f, "R: 1%" }, { 1.0f, "R: 100%" },      { -1.0f, "L: 100%" },     { 0.333f, "R: 33%" },
        { std::numeric_limits<float>::quiet_NaN(), "C" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        EXPECT_EQ(pan_text(c.pan), c.text);
    }
}

// Tracks A and B, buses X and Y; A sends to X and Y, B to Y.
struct Sends {
    Rig rig;
    // These must stand before doc. Its initialiser calls make(), which writes the ids through
    // references; declared after doc, they would be set back to 0 once make() had filled them.
    std::uint64_t a = 0, b = 0, x = 0, y = 0;  // set while the document is made
    Document doc;

    Sends() : doc(make(rig, a, b, x, y)) { doc.poll(); }

    // Static because it runs while doc is still being built, so it takes the rig and the ids as
    // arguments and not from the object.
    static Document make(Rig& rig, std::uint64_t& a, std::uint64_t& b, std::uint64_t& x, std::uint64_t& y) {
        Project p = Project::create("Sends", 48000);
        a = p.add_track("A");
        b = p.add_track("B");
        x = p.add_track("X");
        y = p.add_track("Y");
        p.track_mut(x)->kind = TrackKind::Bus;
        p.track_mut(y)->kind = TrackKind::Bus;
        EXPECT_EQ(p.add_send(a, x), RoutingError::Ok);
        EXPECT_EQ(p.add_send(a, y), RoutingError::Ok);
        EXPECT_EQ(p.add_send(b, y), RoutingError::Ok);
        // The send from A to X was added first and so is at index 0. It gets a gain, pre-fader and
        // mute so that a copy with default settings would be noticed.
        TrackSend& to_x = p.track_mut(a)->sends[0];
        to_x.gain_db = -6.0f;
        to_x.pre_fader = true;
        to_x.mute = true;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    std::vector<std::uint64_t> targets(std::uint64_t track) const {
        std::vector<std::uint64_t> out;
        for (const TrackSend& s : doc.project().track(track)->sends)
            out.push_back(s.target);
        return out;
    }
    // The stack is empty for a fresh Sends, so this is the number of steps the test itself has
    // caused.
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    std::string last_label() const { return doc.history.undo_stack.empty() ? "" : doc.history.undo_stack.back().label; }
};

TEST(MoveOrCopySend, RefusalsChangeNothingAndGiveTheRoutingText) {
    struct Case {
        const char* name;
        // Pointers to members let the table name a track before any Sends exists; the real ids are
        // read from each case's own object with s.*c.from.
        std::uint64_t Sends::*from;
        std::uint64_t Sends::*target;
        std::uint64_t Sends::*to;
        bool move;
        const char* text;
    };
    // B already sends to Y, so A's send to Y is refused there whether copied or moved. A's send to
    // X put on X would make X feed itself. B has no send to X, so there is nothing to take from
    // it.
    const Case cases[] = {
        { "already sending there", &Sends::a, &Sends::y, &Sends::b, false, "the send already exists" },
        { "already sending there, moved", &Sends::a, &Sends::y, &Sends::b, true, "the send already exists" },
        { "onto its own destination", &Sends::a, &Sends::x, &Sends::x, false,
          "this routing would create a feedback loop" },
        { "a send that is not there", &Sends::b, &Sends::x, &Sends::a, true, "unknown track" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sends s;
        // A full copy, so that the comparison afterwards covers the whole project and not just the
        // sends.
        const Project before = s.doc.project();
        // The arguments are the track holding the send, the send's destination, the track to
        // receive it, the destination of the send to place it before, and whether to move. A
        // refusal comes back as text and success as nullopt.
        const auto refused = move_or_copy_send(s.doc, s.*c.from, s.*c.target, s.*c.to, std::nullopt, c.move);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, c.text);
        EXPECT_EQ(s.steps(), 0u);
        EXPECT_TRUE(s.doc.project() == before);
    }
}

TEST(MoveOrCopySend, ACopyTakesTheSettingsAndItsPlaceAndAMoveRemovesTheSource) {
    for (const bool move : { false, true }) {
        SCOPED_TRACE(move ? "move" : "copy");
        Sends s;
        // B holds only the send to Y. Naming Y as the place puts the new send in front of it,
        // giving X, Y.
        EXPECT_EQ(move_or_copy_send(s.doc, s.a, s.x, s.b, s.y, move), std::nullopt);
        EXPECT_EQ(s.targets(s.b), (std::vector<std::uint64_t>{ s.x, s.y })) << "before the send to Y";
        EXPECT_EQ(s.doc.project().track(s.b)->sends[0], (TrackSend{ s.x, -6.0f, true, true }));
        const std::vector<std::uint64_t> left = move ? std::vector<std::uint64_t>{ s.y } : std::vector<std::uint64_t>{ s.x, s.y };
        EXPECT_EQ(s.targets(s.a), left);
        // A move changes both A and B, yet it has to be undone in a single step.
        EXPECT_EQ(s.steps(), 1u);
        EXPECT_EQ(s.last_label(), move ? "Move send" : "Copy send");
    }
    Sends s;
    // B has no send to 999, so the new send is added after the existing one: Y, X.
    EXPECT_EQ(move_or_copy_send(s.doc, s.a, s.x, s.b, std::uint64_t{ 999 }, false), std::nullopt);
    EXPECT_EQ(s.targets(s.b), (std::vector<std::uint64_t>{ s.y, s.x })) << "an unknown place is the end";
}

// Within one track the flag makes no difference: the send is reordered and the label is "Move
// send" even when a copy is asked for.
TEST(MoveOrCopySend, OnItsOwnTrackASendIsReorderedAndDroppedOnItselfNothingHappens) {
    for (const bool alt : { false, true }) {
        SCOPED_TRACE(alt);
        Sends s;
        // A begins with X, Y. Placing Y before X gives Y, X, and the call without a place then
        // takes Y back to the end.
        EXPECT_EQ(move_or_copy_send(s.doc, s.a, s.y, s.a, s.x, alt), std::nullopt);
        EXPECT_EQ(s.targets(s.a), (std::vector<std::uint64_t>{ s.y, s.x }));
        EXPECT_EQ(s.steps(), 1u);
        EXPECT_EQ(s.last_label(), "Move send");

        EXPECT_EQ(move_or_copy_send(s.doc, s.a, s.y, s.a, std::nullopt, alt), std::nullopt);
        EXPECT_EQ(s.targets(s.a), (std::vector<std::uint64_t>{ s.x, s.y })) << "to the end";

        EXPECT_EQ(move_or_copy_send(s.doc, s.a, s.x, s.a, s.x, alt), std::nullopt);
        EXPECT_EQ(s.targets(s.a), (std::vector<std::uint64_t>{ s.x, s.y }));
        EXPECT_EQ(s.steps(), 2u) << "dropped on itself: no step";
    }
}

} // namespace
} // namespace orvella::ui
