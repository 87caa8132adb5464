// The stem kind picker of the Express Mix rows in a headless frame: the
// button's text and colour, the family list of a bus and the instrument
// list of a track with its headings, and which choices count as a change.

#include "windows/prepare_window/stem_kind_picker.hpp"

#include "support/drawn_frames.hpp"
#include "support/menu_popups.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::testing::Harness;

// The tests match this string in full and also check its absence, so it has to equal the picker's
// hover text character for character.
constexpr const char* k_hover = "Its name does not tell the instrument: choose it for a proposal that suits it";

// Holds one proposal across frames and drives the picker as a user would. The constructor already
// draws a frame, so the reading methods, which look at the `last` drawn frame, work at once.
// `pick` and `selected` need `open` first.
struct Picker : test::DrawnFrames {
    TrackProposal proposal;
    bool bus = false;
    // Adds up the frames in which the picker returned true, so a choice reported twice would show
    // as 2.
    int changes = 0;
    float row_spacing = 0.0f; ///< more room between rows than the style's
    Picker(bool is_bus, std::uint8_t kind, FoundBy found_by) : DrawnFrames({ 500, 900 }), bus(is_bus) {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        proposal.stem_kind = kind;
        proposal.found_by = found_by;
        draw(body());
    }
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            // Push and pop depend on the same value, which does not change during the frame, so
            // the style stack stays balanced.
            if (row_spacing > 0.0f)
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, row_spacing));
            changes += stem_kind_picker(ui, "instrument", 3, proposal, bus, 160.0f) ? 1 : 0;
            if (row_spacing > 0.0f)
                ImGui::PopStyleVar();
        };
    }
    ImGuiContext& g() {
        // ImGui keeps one current context for its free functions. Some tests hold two Pickers at a
        // time, so this one's context is made current before its windows are read.
        ImGui::SetCurrentContext(h.ui().context());
        return *h.ui().context();
    }
    ImGuiWindow* list() { return test::open_popup(g(), 0); }
    // Clicks the button and draws once more, so that the list is in `last`. A failed ASSERT leaves
    // only this helper and needs a void return type; the calling test goes on.
    void open() {
        h.click({ 20, 18 });
        draw(body());
        ASSERT_NE(list(), nullptr);
    }
    /** Clicks an entry of the open list. */
    void pick(std::string_view name) {
        // The name may stand on the button as well as in the list, as when the current kind is
        // picked again. The list is drawn later, so the last match is the entry.
        const std::vector<editors::Vec2> at = test::drawn_text(last, name);
        ASSERT_FALSE(at.empty()) << name;
        const editors::Vec2 entry{ at.back().x + 3, at.back().y + 5 };
        // An entry scrolled out of view would have a position but could not be clicked there, so
        // the point must lie inside the list's visible area.
        ASSERT_TRUE(test::clip_of(*list()).contains(entry)) << name << " in the list";
        h.click(entry);
        draw(body());
    }
    /** The colour of the first glyph of the button's text. */
    ImU32 button_text_colour(std::string_view text) {
        // The first match is the button, drawn before any list. As this method returns a value it
        // cannot use ASSERT, so the loop below checks for an empty result itself. The colour is
        // that of the vertex lying exactly at the text's start, and 0 means none was found.
        const std::vector<editors::Vec2> at = test::drawn_text(last, text);
        EXPECT_FALSE(at.empty()) << text;
        for (int l = 0; !at.empty() && l < last->CmdListsCount; ++l)
            for (const ImDrawVert& v : last->CmdLists[l]->VtxBuffer)
                if (v.pos.x == at.front().x && v.pos.y == at.front().y)
                    return v.col;
        return 0;
    }
    /** The y of each name's entry in the open list. */
    std::vector<float> rows(const std::vector<std::string>& names) {
        std::vector<float> out;
        for (const std::string& name : names) {
            const std::vector<editors::Vec2> at = test::drawn_text(last, name);
            // A missing name gives -1, which is above any drawn row, so an absent entry fails the
            // comparison with the one before it.
            out.push_back(at.empty() ? -1.0f : at.back().y);
        }
        return out;
    }
    /** Whether the list shows the entry of `name` selected. */
    bool selected(std::string_view name) {
        // Takes the last match, the one in the list, and looks for a fill in the selection colour
        // under it. The name must have been drawn, since the index is the number of matches less
        // one.
        const editors::Vec2 p = test::text_point(last, name, test::drawn_text(last, name).size() - 1);
        for (const editors::Rect& r : test::toolkit_fills(*list(), ImGui::GetColorU32(ImGuiCol_Header)))
            if (r.contains(p))
                return true;
        return false;
    }
};

TEST(StemKindNames, TracksByInstrumentBusesByFamily) {
    // A track has a name for each kind, while for a bus several kinds share a family: 2 and 7 are
    // both drums, 16 and 23 both voices. A number outside the table, such as 200, gets the same
    // name as 15 instead of failing.
    const std::tuple<bool, std::uint8_t, const char*> cases[] = {
        { false, 0, "A male voice" },  { false, 8, "A bass" },        { false, 15, "Something else" },
        { false, 18, "A cajón" },      { false, 23, "Whistling" },    { true, 7, "Drums" },
        { true, 2, "Drums" },          { true, 16, "Voices" },        { true, 23, "Voices" },
        { true, 15, "A mix of everything" }, { true, 20, "Percussion" }, { true, 10, "Guitars" },
        { true, 12, "Keys and synths" }, { true, 14, "Strings and winds" }, { true, 8, "Bass" },
        { false, 200, "Something else" }, { true, 200, "A mix of everything" },
    };
    for (const auto& [bus, kind, name] : cases)
        EXPECT_EQ(stem_kind_name(bus, kind), name) << bus << " " << int(kind);
}

TEST(StemKindNames, TheBassFamilyIsTheInstrumentsInFrench) {
    // "Bass" on a tone control is the low end ("Graves"); here it names the
    // instruments, as the other families do.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    EXPECT_EQ(stem_kind_name(true, 8), "Basses");
    EXPECT_EQ(stem_kind_name(true, 10), "Guitares");
    EXPECT_EQ(editors::tr("Bass"), "Graves");
    // The language holds for the whole process, so English is put back; the other tests compare
    // English names.
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(StemKindPicker, ATrackNotFoundInvitesAChoiceThenShowsIt) {
    Picker p(false, 15, FoundBy::NotFound);
    // While the instrument is not found, the button shows the invitation in a fixed amber instead
    // of the stored kind. After the choice the same check expects the theme's normal text colour.
    EXPECT_EQ(p.button_text_colour("Choose the instrument"), IM_COL32(230, 170, 40, 255));
    p.h.move_to({ 20, 18 });
    p.draw(p.body());
    EXPECT_TRUE(p.shows(k_hover));

    p.open();
    EXPECT_TRUE(p.selected("Something else")) << "the guess is shown selected while not found";
    p.pick("A bass");
    EXPECT_EQ(p.proposal.stem_kind, 8);
    EXPECT_EQ(p.proposal.found_by, FoundBy::Chosen);
    EXPECT_EQ(p.changes, 1);
    EXPECT_EQ(p.list(), nullptr) << "the list closes";
    // The pointer returns to the button for one more frame. This shows that the choice is not
    // reported again, and it makes the missing hover text below meaningful, since the pointer is
    // where it would appear.
    p.h.move_to({ 20, 18 });
    p.draw(p.body());
    EXPECT_EQ(p.changes, 1) << "true once";
    EXPECT_EQ(p.button_text_colour("A bass"), ImGui::GetColorU32(ImGuiCol_Text));
    EXPECT_FALSE(p.shows(k_hover));
    EXPECT_FALSE(p.shows("Choose the instrument"));
}

TEST(StemKindPicker, TheButtonOfABus) {
    // The last case has a stored kind that belongs to the voices, yet the button asks for a
    // choice: `NotFound` outweighs the kind.
    const std::tuple<std::uint8_t, FoundBy, const char*> cases[] = {
        { 7, FoundBy::Name, "Drums" },
        { 2, FoundBy::Contents, "Drums" },
        { 15, FoundBy::Contents, "A mix of everything" },
        { 16, FoundBy::NotFound, "Choose what it holds" },
    };
    for (const auto& [kind, found_by, shown] : cases) {
        Picker p(true, kind, found_by);
        EXPECT_TRUE(p.shows(shown)) << shown;
    }
}

TEST(StemKindPicker, TheFamilyListOfABus) {
    const std::vector<std::string> families{ "Voices", "Drums", "Percussion", "Bass", "Guitars", "Keys and synths",
                                             "Strings and winds", "A mix of everything" };
    // Each family is stored as one kind that stands for it. Drums become 7, for example, even
    // though a stored 2 is shown as drums too.
    const std::uint8_t stored[] = { 16, 7, 17, 8, 9, 11, 13, 15 };
    Picker p(true, 16, FoundBy::Contents);
    EXPECT_TRUE(p.shows("Voices"));
    p.open();
    const std::vector<float> ys = p.rows(families);
    for (std::size_t i = 1; i < ys.size(); ++i)
        EXPECT_GT(ys[i], ys[i - 1]) << families[i] << " after " << families[i - 1];
    EXPECT_TRUE(p.selected("Voices"));
    EXPECT_FALSE(p.selected("Drums"));
    EXPECT_FALSE(p.shows("A male voice")) << "no instruments for a bus";
    for (std::size_t i = 0; i < families.size(); ++i) {
        // From another family, so that each choice is a change.
        Picker q(true, i + 1 < families.size() ? 15 : 16, FoundBy::Contents);
        q.open();
        q.pick(families[i]);
        EXPECT_EQ(q.proposal.stem_kind, stored[i]) << families[i];
        EXPECT_EQ(q.proposal.found_by, FoundBy::Chosen) << families[i];
        EXPECT_EQ(q.changes, 1) << families[i];
    }
}

TEST(StemKindPicker, TheInstrumentListOfATrackUnderItsHeadings) {
    Picker p(false, 2, FoundBy::Name);
    p.open();
    std::vector<std::string> order;
    // The list is grouped by family and not by number: 16 and 23 come among the voices, and 17 to
    // 22 between 7 and 8. Each kind from 0 to 23 appears once.
    for (const std::uint8_t kind : { 0, 1, 16, 23, 2, 3, 4, 5, 6, 7, 17, 18, 19, 20, 21, 22, 8, 9, 10, 11, 12, 13, 14, 15 })
        order.emplace_back(k_stem_kind_names[kind]);
    const std::vector<float> ys = p.rows(order);
    for (std::size_t i = 1; i < ys.size(); ++i)
        EXPECT_GT(ys[i], ys[i - 1]) << order[i] << " after " << order[i - 1];
    EXPECT_TRUE(p.selected("A kick drum"));

    const editors::PaintRecording rec = p.h.record(p.body());
    // The result points to shapes of `rec`, which must stay alive while the headings are read.
    // Only headings are found this way, as the size check confirms; the entries are located
    // through `drawn_text`.
    const std::vector<const editors::Shape*> headings = test::texts_in(rec, *p.list());
    const std::vector<std::string> expected{ "VOICES", "DRUMS", "PERCUSSION", "BASS", "GUITARS", "KEYS AND SYNTHS",
                                             "STRINGS AND WINDS", "OTHER" };
    ASSERT_EQ(headings.size(), expected.size());
    // Each heading stands right above the first entry of its family.
    const std::size_t first_of[] = { 0, 4, 10, 16, 17, 19, 21, 23 };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(headings[i]->text, expected[i]);
        EXPECT_EQ(headings[i]->font.size, 9.5f) << expected[i];
        EXPECT_EQ(headings[i]->fill, editors::dark_palette().text_weak) << expected[i];
        EXPECT_LT(headings[i]->rect.min.y, ys[first_of[i]]) << expected[i];
        // The first heading has no entry above it, so there is nothing to compare it with.
        if (first_of[i] > 0) {
            EXPECT_GT(headings[i]->rect.min.y, ys[first_of[i] - 1]) << expected[i];
        }
    }
}

TEST(StemKindPicker, ATallListScrollsWithinItsHeight) {
    Picker p(false, 2, FoundBy::Name);
    // The spacing is set after the constructor's frame, while the list is still closed, so the
    // list is laid out with it from its first frame.
    p.row_spacing = 16.0f;
    p.open();
    // The content must exceed 640 first, or the height limit would hold without being put to the
    // test. The positive scroll range then shows that the rows beyond it can be reached.
    EXPECT_GT(p.list()->ContentSize.y, 640.0f) << "the rows need more room";
    EXPECT_LE(p.list()->Size.y, 640.0f);
    EXPECT_GT(p.list()->ScrollMax.y, 0.0f);
}

TEST(StemKindPicker, WhichChoicesChangeTheProposal) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        FoundBy found_by;
        const char* picked; ///< none: the list is closed by a click beside it
        std::uint8_t kind_after;
        FoundBy found_by_after;
        int changes;
    };
    // A pick counts as a change if it brings another kind or if the instrument was not found
    // before. Picking a settled kind again leaves `found_by` as it was, so a kind known by name
    // does not turn into `Chosen`.
    const Case cases[] = {
        { "closed without a choice", 2, FoundBy::Name, nullptr, 2, FoundBy::Name, 0 },
        { "closed while not found", 15, FoundBy::NotFound, nullptr, 15, FoundBy::NotFound, 0 },
        { "the settled kind again", 2, FoundBy::Name, "A kick drum", 2, FoundBy::Name, 0 },
        { "a kind chosen before, again", 8, FoundBy::Chosen, "A bass", 8, FoundBy::Chosen, 0 },
        { "the current kind while not found", 2, FoundBy::NotFound, "A kick drum", 2, FoundBy::Chosen, 1 },
        { "another kind", 2, FoundBy::Contents, "A snare drum", 3, FoundBy::Chosen, 1 },
    };
    for (const Case& c : cases) {
        Picker p(false, c.kind, c.found_by);
        p.open();
        if (c.picked != nullptr) {
            p.pick(c.picked);
        } else {
            // This point lies near the bottom right corner of the 500 by 900 window, beside the
            // list, so the click closes it without choosing anything.
            p.h.click({ 480, 880 });
            p.draw(p.body());
        }
        EXPECT_EQ(p.list(), nullptr) << c.what;
        EXPECT_EQ(p.proposal.stem_kind, c.kind_after) << c.what;
        EXPECT_EQ(p.proposal.found_by, c.found_by_after) << c.what;
        EXPECT_EQ(p.changes, c.changes) << c.what;
    }
}

} // namespace
} // namespace orvella::ui
