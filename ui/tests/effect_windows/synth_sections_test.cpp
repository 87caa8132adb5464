// Kesto-Synth's section cards over a real "synth" insert in the headless
// harness: what the Expert switch adds to the header rows, the header
// rows' controls, and the Modulation view's routing cards.

#include "effect_windows/synth/synth_cards.hpp"

#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "support/insert_editor_rig.hpp"
#include "support/synth_rig.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using test::SynthRig;

// Matches the whole string, so a heading that merely contains the word is not counted. Counting
// rather than searching lets a test expect two of a text, as with "Envelope", or none.
std::size_t count_text(const editors::PaintRecording& rec, std::string_view text) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Text && s.text == text;
    }));
}

// The view and the Expert switch are reached without the rig, so both are set on each call; a test
// that set one would depend on what an earlier test left in the other. Frames run before the
// recording so that it shows the settled layout and not the first frame after the change.
editors::PaintRecording settled(SynthRig& r, std::uint64_t view, bool expert) {
    synth_shared_choices().view = view;
    synth_shared_choices().expert = expert;
    r.harness.frames_until_idle(r.body(), 16);
    return r.record();
}

TEST(SynthSections, TheExpertSwitchAddsTheVoiceKnobsTheControllerAndTheSyncCard) {
    // Each text is paired with the exact number of times it must be painted, 0 meaning that it
    // must be absent. Texts that are not listed are not checked.
    struct Case {
        std::uint64_t view;
        bool expert;
        std::vector<std::pair<const char*, std::size_t>> counts;
    };
    // Views 2 and 1 come both without and with Expert, so a pair shows what the switch adds:
    // "Stereo" goes from 0 to 1 while "Glide" stays at 1. The other views are checked without
    // Expert only.
    const std::vector<Case> cases{
        {2, false, {{"Voice", 1}, {"Poly", 1}, {"Glide", 1}, {"Stereo", 0}, {"Drift", 0}, {"Controller", 0}, {"MPE", 0},
                    {"Filter", 1}, {"Envelope", 2}, {"Output", 1}}},
        {2, true, {{"Glide", 1}, {"Stereo", 1}, {"Drift", 1}, {"Controller", 1}, {"MPE", 1}, {"Bend", 1}}},
        {1, false, {{"Sub and noise", 1}, {"Osc 2 \xE2\x86\x92 Osc 1", 0}, {"Sync", 0}}},
        {1, true, {{"Osc 2 \xE2\x86\x92 Osc 1", 1}, {"Sync", 1}, {"FM", 1}}},
        {4, false, {{"Arpeggiator", 1}, {"On", 1}, {"Hold", 1}, {"Effects", 1}}},
        {0, false, {{"Arpeggiator", 1}, {"Effects", 1}, {"Playing", 1}}},
        {3, false, {{"LFOs, envelope and playing", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view " << c.view << " expert " << c.expert);
        // A new rig per case keeps parameters and window state of one view out of the next.
        SynthRig r;
        const editors::PaintRecording rec = settled(r, c.view, c.expert);
        for (const auto& [text, count] : c.counts)
            EXPECT_EQ(count_text(rec, text), count) << text;
    }
    // Without Expert the third card of the wavetable row is the dark help card.
    SynthRig r;
    // A dark card is known by its corners of 8 together with the screen fill. Each match adds 1,
    // as the bool converts to a number.
    std::size_t dark = 0;
    for (const editors::Shape& s : settled(r, 1, false))
        dark += s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.fill == k_screen_card_fill;
    EXPECT_EQ(dark, 3u);
    // The same rig is drawn again with only Expert changed, so the fall from 3 to 2 is the help
    // card giving way to the Sync card. The other two dark rectangles belong to the view either
    // way.
    dark = 0;
    for (const editors::Shape& s : settled(r, 1, true))
        dark += s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.fill == k_screen_card_fill;
    EXPECT_EQ(dark, 2u);
}

TEST(SynthSections, HeaderSwitchesWriteOneStepEachAndTheSubOctaveTakesNinetySixPoints) {
    SynthRig r;
    const editors::PaintRecording rec = settled(r, 4, false);
    // Taken after settling, so that only the clicks below count as new steps.
    const std::size_t steps = r.doc->history.undo_stack.size();
    // Both positions come from the one recording made before the first click, so this also needs
    // "Hold" to stay in place once "On" is set. The frames after each click let it take effect
    // before the next one starts.
    for (const char* label : {"On", "Hold"}) {
        const editors::Shape* t = test::painted_text(rec, label);
        ASSERT_NE(t, nullptr) << label;
        r.harness.click(t->rect.center());
        r.harness.frames_until_idle(r.body(), 8);
    }
    EXPECT_EQ(r.param("arp"), 1.0f);
    EXPECT_EQ(r.param("arp_hold"), 1.0f);
    // Two clicks, two steps: neither switch may write twice, and the two writes may not merge.
    EXPECT_EQ(r.doc->history.undo_stack.size(), steps + 2);

    const editors::PaintRecording osc = settled(r, 1, false);
    const editors::Shape* shown = test::painted_text(osc, "-1 octave");
    ASSERT_NE(shown, nullptr) << "the sub octave's drop-down";
    // The text is clipped short of the arrow, which takes a square one frame height wide, so the
    // two together give the full width: with a frame height of 20 the clip would be 76.
    // GetFrameHeight reads the current ImGui context, so it is called while the rig is alive.
    EXPECT_NEAR(shown->clip.width() + ImGui::GetFrameHeight(), 96.0f, 0.5f);
}

TEST(SynthSections, AMissingParameterDrawsNoChoicesAndASwitchThatWritesNothing) {
    // An insert whose effect has none of the synthesizer's parameters.
    test::InsertEditorRig r("eq", {});
    // Draws the three header rows by themselves, since this insert's own editor would not show
    // them. The host is looked up anew in each frame, and the dereference relies on the rig having
    // made the insert.
    const auto rows = [&](editors::Ui& ui) {
        InsertParamHost host = *InsertParamHost::of(*r.doc, r.track, test::InsertEditorRig::insert_id);
        // The list holds plain function pointers, so a row can join it only with this same
        // signature. Each row sits in a group, which ImGui lays out as one item, so the next row
        // starts below it and does not overlap its controls.
        for (void (*row)(editors::Ui&, InsertParamHost&) : {&voice_mode_row, &sub_noise_header, &sync_header}) {
            ImGui::BeginGroup();
            row(ui, host);
            ImGui::EndGroup();
        }
    };
    r.harness.frames_until_idle(rows, 8);
    const editors::PaintRecording rec = r.harness.record(rows);
    // The headings must survive the missing parameters; only the choices that depend on a value go
    // away.
    for (const char* heading : {"Voice", "Sub and noise", "Osc 2 \xE2\x86\x92 Osc 1", "Sync"})
        EXPECT_NE(test::painted_text(rec, heading), nullptr) << heading;
    for (const char* choice : {"Poly", "Mono", "Legato", "-1 octave"})
        EXPECT_EQ(test::painted_text(rec, choice), nullptr) << choice;
    const std::size_t steps = r.doc->history.undo_stack.size();
    // A copy, not a reference, so it still holds the old values after the click. Comparing it as
    // well as the step count catches a write that made no undo step.
    const auto params = r.doc->project().insert(r.track, test::InsertEditorRig::insert_id)->params;
    r.harness.click(test::painted_text(rec, "Sync")->rect.center());
    // A fixed number of frames, whatever the harness thinks of being idle, so that a write
    // arriving some frames after the click would still be seen.
    for (int i = 0; i < 8; ++i)
        r.harness.frame(rows);
    EXPECT_EQ(r.doc->history.undo_stack.size(), steps);
    EXPECT_EQ(r.doc->project().insert(r.track, test::InsertEditorRig::insert_id)->params, params);
}

/** The routing cards: rectangles with corners of 6 in a tint of alpha 31. */
std::vector<const editors::Shape*> routing_cards(const editors::PaintRecording& rec) {
    // The result points into rec, in the order of painting, so the recording has to outlive it.
    // Keep it in a named variable when the cards are used later.
    std::vector<const editors::Shape*> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 6.0f && s.fill.a == 31)
            out.push_back(&s);
    return out;
}

// Source 8 is a macro and gets no card here, so slots 1, 3 and 4 become cards 0, 1 and 2. Cards 0
// and 1 share the first row, and card 2 opens the second.
TEST(SynthSections, RoutingsOfTheFirstSixSourcesComeTwoToARowInTheirTint) {
    SynthRig r;
    const std::vector<std::pair<float, float>> slots{{1, 8}, {8, 3}, {1, 12}, {4, 10}};  // source, target
    // Slot ids count from 1 while the vector counts from 0, hence n - 1.
    for (std::size_t n = 1; n <= slots.size(); ++n) {
        r.set(editors::mod_source_id(n), slots[n - 1].first);
        r.set(editors::mod_target_id(n), slots[n - 1].second);
        r.set(editors::mod_amount_id(n), 30.0f);
    }
    const editors::PaintRecording rec = settled(r, 3, false);
    const std::vector<const editors::Shape*> cards = routing_cards(rec);
    ASSERT_EQ(cards.size(), 3u) << "the macro's slot is shown in the Macros view";
    EXPECT_EQ(cards[0]->rect.min.y, cards[1]->rect.min.y);
    EXPECT_LT(cards[0]->rect.min.x, cards[1]->rect.min.x);
    EXPECT_GT(cards[2]->rect.min.y, cards[0]->rect.max.y) << "the third kept slot starts the second row";
    EXPECT_EQ(cards[2]->rect.min.x, cards[0]->rect.min.x) << "alone in its left column";
    EXPECT_EQ(cards[0]->fill, (editors::Rgba{8, 24, 23, 31}));
    EXPECT_EQ(cards[2]->fill, (editors::Rgba{13, 24, 13, 31}));

    // Slot index 0 is slot 1: its card shows mod1's source and target.
    const auto shown_in = [&](const editors::Shape* card, std::string_view text) {
        // A text belongs to a card when its centre lies inside the card's rectangle, so the same
        // words painted elsewhere in the window do not count.
        return std::any_of(rec.begin(), rec.end(), [&](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Text && s.text == text && card->rect.contains(s.rect.center());
        });
    };
    EXPECT_TRUE(shown_in(cards[0], "LFO 1"));
    EXPECT_TRUE(shown_in(cards[0], editors::mod_targets()[8].name));
    EXPECT_TRUE(shown_in(cards[1], editors::mod_targets()[12].name)) << "slot 3, the second kept";
    EXPECT_TRUE(shown_in(cards[2], "Velocity"));

    // Slot 1's "✕", in the list drawn alone, frees slot 1 alone.
    const auto list = [&](editors::Ui& ui) {
        // Drawing the list without the rest of the editor moves the cards, so they are recorded
        // and searched again below instead of reusing the earlier positions.
        InsertParamHost host = *InsertParamHost::of(*r.doc, r.owner, test::k_synth);
        routing_list(ui, host);
    };
    r.harness.frames_until_idle(list, 8);
    const editors::PaintRecording alone = r.harness.record(list);
    const std::vector<const editors::Shape*> alone_cards = routing_cards(alone);
    ASSERT_EQ(alone_cards.size(), 3u);
    std::optional<editors::Vec2> cross;
    // Takes the first line of width 1.5 that starts inside the first card, which is one stroke of
    // the cross. Its midpoint is where the strokes meet: ends at (10, 10) and (16, 16) would give
    // (13, 13).
    for (const editors::Shape& s : alone)
        if (!cross && s.kind == editors::Shape::Kind::Line && s.stroke.width == 1.5f &&
            alone_cards[0]->rect.contains(s.points[0]))
            cross = editors::Vec2{(s.points[0].x + s.points[1].x) / 2.0f, (s.points[0].y + s.points[1].y) / 2.0f};
    ASSERT_TRUE(cross);
    r.harness.click(*cross);
    r.harness.frames_until_idle(list, 8);
    // Source 0 marks a free slot. Slot 3 keeping its source shows that later slots are not moved
    // up to fill the gap.
    EXPECT_EQ(r.param("mod1_source"), 0.0f);
    EXPECT_EQ(r.param("mod3_source"), 1.0f);

    // A second rig with no slot set: the cards go, but the view's heading must stay.
    SynthRig empty;
    const editors::PaintRecording none = settled(empty, 3, false);
    EXPECT_TRUE(routing_cards(none).empty());
    EXPECT_NE(test::painted_text(none, "LFOs, envelope and playing"), nullptr);
}

TEST(SynthSections, RoutingCardsTakeTheirSourcesTintAndSizeTheirDropDowns) {
    struct Fill {
        std::uint64_t source;
        editors::Rgba fill;
    };
    // Sources 1 to 6 have their own tints, while 0, 7 and 99 share one, so a number outside the
    // six still gets a colour. The channels are already scaled by the alpha: source 3's colour is
    // 240, 150, 70, and 240 * 31 / 255 = 29.2 gives the 29 here.
    for (const Fill f : {Fill{1, {8, 24, 23, 31}}, Fill{2, {20, 14, 29, 31}}, Fill{3, {29, 18, 8, 31}},
                         Fill{4, {13, 24, 13, 31}}, Fill{5, {11, 19, 30, 31}}, Fill{6, {29, 13, 20, 31}},
                         Fill{0, {28, 24, 10, 31}}, Fill{7, {28, 24, 10, 31}}, Fill{99, {28, 24, 10, 31}}}) {
        SCOPED_TRACE(f.source);
        EXPECT_EQ(routing_card_fill(f.source), f.fill);
    }
    struct Width {
        float card;
        float drop_down;
    };
    // The first three pairs fit (card - 220) / 2: 400 gives 90, 520 gives 150 and 340 gives 60. A
    // card of 100 would come out negative, so it shows the floor of 60.
    for (const Width w : {Width{400.0f, 90.0f}, Width{520.0f, 150.0f}, Width{340.0f, 60.0f}, Width{100.0f, 60.0f}}) {
        SCOPED_TRACE(w.card);
        EXPECT_EQ(routing_drop_down_width(w.card), w.drop_down);
    }
    EXPECT_EQ(editors::mod_source_colour(3.0f), editors::Rgba::rgb(240, 150, 70)) << "Envelope 2's dot";
}

TEST(SynthSections, InFrenchEveryViewDrawsItsTextsTranslated) {
    // Puts the language back however the test ends, including an early return from a failed
    // assertion. The language is shared by the whole process, and other tests look up English
    // texts. Declared before the rig, it is destroyed after it.
    struct French {
        ~French() { editors::set_language(editors::InterfaceLanguage::English); }
    } french;
    editors::set_language(editors::InterfaceLanguage::French);
    SynthRig r;
    // One slot with a source that has a routing card and one with a macro, so that the Modulation
    // and Macros views both have a routing to draw in French.
    for (std::size_t n = 1; n <= 2; ++n) {
        r.set(editors::mod_source_id(n), n == 1 ? 1.0f : 8.0f);
        r.set(editors::mod_target_id(n), 8.0f);
        r.set(editors::mod_amount_id(n), 30.0f);
    }
    for (std::uint64_t view = 0; view <= 5; ++view) {
        SCOPED_TRACE(::testing::Message() << "view " << view);
        const editors::PaintRecording rec = settled(r, view, true);
        // A text that has a French wording and is painted as it is was
        // drawn without going through the catalog.
        for (const editors::Shape& s : rec) {
            if (s.kind == editors::Shape::Kind::Text) {
                // The painted text goes through the catalog once more: a French text has no entry
                // and comes back unchanged, whereas an English one left as it was comes back
                // different.
                EXPECT_EQ(editors::tr(s.text), s.text) << "drawn in English: " << s.text;
            }
        }
        // The loop above would also pass on an empty recording, so these texts prove that the view
        // was drawn.
        EXPECT_NE(test::painted_text(rec, "Oscillateurs"), nullptr);
        EXPECT_NE(test::painted_text(rec, "CLAVIER"), nullptr);
        EXPECT_EQ(test::painted_text(rec, "Panic"), nullptr);
    }
    const editors::PaintRecording modulation = settled(r, 3, false);
    EXPECT_NE(test::painted_text(modulation, "LFO, enveloppe et jeu"), nullptr);
    EXPECT_NE(test::painted_text(modulation, "0 voix"), nullptr);
    // The temporary recording lives until the end of this full expression, long enough to compare
    // the pointer into it with null.
    EXPECT_NE(test::painted_text(settled(r, 0, false), "VOTRE SON"), nullptr);
}

} // namespace
} // namespace orvella::ui
