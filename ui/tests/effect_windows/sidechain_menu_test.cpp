// The key-input choice of an insert: which tracks are offered for each kind
// of chain, and the menu's choice as one undo step, clicked as a hand would.

#include "effect_windows/sidechain_menu.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/effect_window_host.hpp"
#include "support/document_fixture.hpp"
#include "support/popup_rig.hpp"

#include <orvella/editors/toolkit/fonts.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

// Kick (audio), Bass (audio, feeding Drums), Drums (bus), Group (VCA); a
// compressor on Bass, a clip on Kick with an effect of its own.
struct Keyed {
    test::Rig rig;
    // make() writes these ids through its Keyed reference while doc is being initialised. Members
    // are initialised in declaration order, so the zeros must be set before doc: were doc declared
    // above this line, the zeros would overwrite the ids it had just stored. rig stands first for
    // the same reason, since make() calls rig.env().
    std::uint64_t kick = 0, bass = 0, drums = 0, group = 0, comp = 0, clip = 0, clip_fx = 0, master_fx = 0;
    Document doc;
    test::PopupRig popup;

    // Passes *this before the object is complete, so make() may touch just the members declared
    // above doc. popup does not exist yet at that point.
    Keyed() : doc(make(rig, *this)) {}

    static Document make(test::Rig& rig, Keyed& k) {
        Project p = Project::create("Keyed", 48000);
        k.kick = p.add_track("Kick");
        k.bass = p.add_track("Bass");
        k.drums = p.add_track("Drums");
        k.group = p.add_track("Group");
        p.track_mut(k.drums)->kind = TrackKind::Bus;
        p.track_mut(k.group)->kind = TrackKind::Vca;
        // Keying Bass from the bus it feeds would close a loop the graph
        // refuses: that bus is not offered to Bass's chain.
        EXPECT_EQ(p.set_output(k.bass, k.drums), RoutingError::Ok);
        k.comp = *p.add_insert(ChainOwner::track(k.bass), "compressor", {});
        k.master_fx = *p.add_insert(ChainOwner::master(), "compressor", {});
        // The clip lies on Kick, which is why the clip's own chain is later offered every source
        // but Kick and the VCA.
        k.clip = *p.add_midi_clip(k.kick, 0, 48000, {});
        k.clip_fx = *p.add_insert(ChainOwner::clip(k.clip), "compressor", {});
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }

    // Opens the menu for one insert and returns the settled picture. The lambda stays in
    // popup.draw after this call, so it takes owner and insert by value. It also holds this, so
    // the Keyed must stay where it is while the popup is in use. A choice closes the menu, so a
    // test calls open() again before its next click.
    editors::PaintRecording open(ChainOwner owner, std::uint64_t insert) {
        popup.open_once = true;
        popup.draw = [this, owner, insert](editors::Ui& ui) { sidechain_source_menu(ui, doc, owner, insert); };
        return popup.settle();
    }
    // Reads the key source from the project as it stands, so an undo shows here at once. An empty
    // value is the menu's "Off". The compressor must still be on Bass, because the lookup is
    // dereferenced.
    std::optional<std::uint64_t> source() const {
        return doc.project().insert(ChainOwner::track(bass), comp)->sidechain;
    }
};

// Keeps the list's order, so comparing the result with expected names checks the order as well as
// the members.
std::vector<std::string> names(const std::vector<SidechainCandidate>& list) {
    std::vector<std::string> out;
    for (const SidechainCandidate& c : list)
        out.push_back(c.name);
    return out;
}

TEST(SidechainCandidates, AudioAndBusTracksButNeverTheChainsOwnTrackNorAVcaNorALoop) {
    Keyed k;
    const Project& p = k.doc.project();
    using Names = std::vector<std::string>;
    // Bass's chain loses three of the four tracks: Bass itself, Drums because of the loop, and
    // Group as a VCA, which leaves Kick. The master belongs to no track, so it loses just the VCA.
    // Clip 999 does not exist, hence there is no own track to leave out and its list equals the
    // master's.
    const struct {
        ChainOwner owner;
        Names expected;
    } cases[] = {
        { ChainOwner::track(k.bass), Names{ "Kick" } },
        // Routing Bass into Drums put it under the bus in the track order.
        { ChainOwner::master(), Names{ "Kick", "Drums", "Bass" } },
        { ChainOwner::clip(k.clip), Names{ "Drums", "Bass" } },
        { ChainOwner::clip(999), Names{ "Kick", "Drums", "Bass" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(sidechain_candidates(p, c.owner)), c.expected) << static_cast<int>(c.owner.kind);
    EXPECT_EQ(sidechain_candidates(p, ChainOwner::track(k.bass)).front().track, k.kick);
}

TEST(SidechainMenu, OffersOffThenTheCandidatesInTrackOrder) {
    Keyed k;
    const editors::PaintRecording rec = k.open(ChainOwner::track(k.bass), k.comp);
    const editors::Shape* off = test::painted_text(rec, "Off (own signal)");
    const editors::Shape* kick = test::painted_text(rec, "Kick");
    ASSERT_TRUE(off && kick);
    // y grows downwards, so the smaller top edge is the upper entry.
    EXPECT_LT(off->rect.min.y, kick->rect.min.y);
    EXPECT_EQ(test::painted_text(rec, "Drums"), nullptr) << "the bus Bass feeds would close a loop";
    EXPECT_EQ(test::painted_text(rec, "Bass"), nullptr);
    EXPECT_EQ(test::painted_text(rec, "Group"), nullptr);
}

// Follows the undo stack through four choices. The first Kick records a step and the second, which
// changes nothing, does not, so the size is 1. After the undo, Kick and then Off are two real
// changes and the size ends at 2.
TEST(SidechainMenu, ChoosingTheSameSourceTwiceIsOneStepAndUndoBringsBackOff) {
    Keyed k;
    const ChainOwner bass = ChainOwner::track(k.bass);
    k.open(bass, k.comp);
    k.popup.click("Kick");
    EXPECT_FALSE(k.popup.shown) << "a choice closes the menu";
    EXPECT_EQ(k.source(), k.kick);
    k.open(bass, k.comp);
    k.popup.click("Kick");
    ASSERT_EQ(k.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(k.doc.history.undo_stack.back().label, "Sidechain");

    k.doc.history.undo();
    EXPECT_EQ(k.source(), std::nullopt);
    k.open(bass, k.comp);
    k.popup.click("Kick");
    EXPECT_EQ(k.source(), k.kick);
    k.open(bass, k.comp);
    k.popup.click("Off (own signal)");
    EXPECT_EQ(k.source(), std::nullopt);
    EXPECT_EQ(k.doc.history.undo_stack.size(), 2u);
}

// The compressor sits on Bass, so the same id asked for through Kick's chain is not reachable. The
// menu opened for an insert id that is not there still lists Kick, but clicking it must leave the
// undo stack empty.
TEST(SidechainMenu, AnInsertGoneOrInsideABranchRecordsNothing) {
    Keyed k;
    EXPECT_TRUE(sidechain_choice_reachable(k.doc.project(), ChainOwner::track(k.bass), k.comp));
    EXPECT_FALSE(sidechain_choice_reachable(k.doc.project(), ChainOwner::track(k.kick), k.comp));
    k.open(ChainOwner::track(k.bass), 12345);
    k.popup.click("Kick");
    EXPECT_TRUE(k.doc.history.undo_stack.empty());
}

// The button over Bass's compressor, drawn at (20, 40) each frame from the
// document as it stands.
struct Button {
    Keyed k;
    editors::testing::Harness h{ { 700, 300 } };
    // Set by each drawn frame to what sidechain_button returned, so it describes the latest frame
    // and is meaningless before the first.
    editors::Vec2 corner{};

    Button() { h.ui().set_visuals(editors::apply_visuals(editors::dark_palette())); }

    // Runs one frame before recording the next. The host is built anew inside the body, so a
    // source or name edited between two calls shows in the next picture without any refresh.
    editors::PaintRecording draw() {
        const auto body = [this](editors::Ui& ui) {
            InsertWindowHost host(k.doc, ChainOwner::track(k.bass), *k.doc.project().insert(ChainOwner::track(k.bass), k.comp), {});
            corner = host.sidechain_button(ui, 20.0f, 40.0f);
        };
        h.frame(body);
        return h.record(body);
    }
    // Writes the source straight through the history, past the menu and its candidate list. That
    // is how a test can set Group, a VCA the menu would not offer.
    void key_from(std::uint64_t track) {
        k.doc.history.edit("Sidechain", std::nullopt, [&](Project& p) {
            p.insert_mut(ChainOwner::track(k.bass), k.comp)->sidechain = track;
        });
    }
    void rename(std::uint64_t track, std::string name) {
        k.doc.history.edit("Rename", std::nullopt, [&](Project& p) { p.track_mut(track)->name = std::move(name); });
    }
    // Counts rectangles stroked in the mark's colour. The width test leaves out rectangles that
    // carry the colour but draw no outline.
    std::size_t outlines(const editors::PaintRecording& rec) const {
        const editors::Rgba mark = editors::Rgba::rgb(232, 200, 64);
        return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Rect && s.stroke.width > 0.0f && s.stroke.color == mark;
        }));
    }
};

// Text and outline answer different questions. The text names a usable source, while the outline
// tells that some source is stored, so keying from the VCA reads "Off" and still has one outline.
TEST(SidechainButton, ShowsTheSourceByItsCurrentNameAndOffWhenUnsetOrGone) {
    Button b;
    editors::PaintRecording rec = b.draw();
    EXPECT_NE(test::painted_text(rec, "Off"), nullptr);
    EXPECT_NE(test::painted_text(rec, "Sidechain"), nullptr);
    EXPECT_EQ(b.outlines(rec), 0u);
    EXPECT_FLOAT_EQ(b.corner.y, 54.0f);

    b.key_from(b.k.kick);
    EXPECT_NE(test::painted_text(b.draw(), "Kick"), nullptr);
    b.rename(b.k.kick, "Big kick");
    rec = b.draw();
    EXPECT_NE(test::painted_text(rec, "Big kick"), nullptr) << "the next frame reads the new name";
    EXPECT_EQ(b.outlines(rec), 1u);

    b.key_from(b.k.group); // a VCA is no source
    rec = b.draw();
    EXPECT_NE(test::painted_text(rec, "Off"), nullptr);
    EXPECT_EQ(b.outlines(rec), 1u) << "a source is still set";
}

TEST(SidechainButton, ALongNameIsCutAtTheBoxNotWideningTheButton) {
    Button b;
    b.key_from(b.k.kick);
    const editors::Ui& ui = b.h.ui();
    const editors::FontId font{ editors::proportional_family, 12.0f };
    std::string name = "K";
    // Grows the name letter by letter until it is at least 140 wide in the measuring font, so it
    // just fills the box. The longer name after it must then leave the button's right end where it
    // was, within 1 point.
    while (ui.fonts().text_size(name, font).x < 140.0f)
        name += "k";
    b.rename(b.k.kick, name);
    b.draw();
    const float at_box = b.corner.x;
    b.rename(b.k.kick, name + " and a good deal more of it");
    const editors::PaintRecording rec = b.draw();
    EXPECT_NEAR(b.corner.x, at_box, 1.0f);
    const editors::Shape* shown = test::painted_text(rec, name + " and a good deal more of it");
    ASSERT_NE(shown, nullptr);
    // The text shape keeps the full name and the cut is in its clip rectangle. The clip may end at
    // most 140 points right of where the text starts, with half a point for rounding.
    EXPECT_LE(shown->clip.max.x, shown->rect.min.x + 140.0f + 0.5f);
}

TEST(SidechainButton, ItsMenuChoosesTheSource) {
    Button b;
    // The host lives for one frame, so the open menu cannot depend on state kept inside it. This
    // body must be the one passed to all the frames below for the click and the choice to meet the
    // same menu.
    const auto body = [&b](editors::Ui& ui) {
        InsertWindowHost host(b.k.doc, ChainOwner::track(b.k.bass), *b.k.doc.project().insert(ChainOwner::track(b.k.bass), b.k.comp), {});
        b.corner = host.sidechain_button(ui, 20.0f, 40.0f);
    };
    b.h.frame(body);
    b.h.move_to({ 40.0f, 40.0f });
    b.h.frames_until_idle(body);
    b.h.click({ 40.0f, 40.0f });
    b.h.frames_until_idle(body);
    const editors::PaintRecording open = b.h.record(body);
    const editors::Shape* kick = test::painted_text(open, "Kick");
    ASSERT_NE(kick, nullptr) << "the click opened the menu";
    b.h.move_to(kick->rect.center());
    b.h.frames_until_idle(body);
    b.h.click(kick->rect.center());
    b.h.frames_until_idle(body);
    EXPECT_EQ(b.k.source(), b.k.kick);
    EXPECT_EQ(test::painted_text(b.h.record(body), "Drums"), nullptr) << "the choice closed the menu";
}

} // namespace
} // namespace orvella::ui
