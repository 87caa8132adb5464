/*
 * Runs the picker's header, item cards, grid rows and request handling frame by frame in a test
 * harness, and checks the results in the recorded shapes, in rendered pixels and in files on disk.
 * Each rig owns the state that the widgets read and write, and its body() draws that state again
 * on every frame, so a click shows up in the rig's fields once further frames have run. The
 * widgets only note what the user asked for in ItemRequests. The tests hand those notes to
 * apply_item_requests, which changes the picker state and the files. Shape pointers refer into a
 * PaintRecording, so a recording has to outlive the pointers taken from it.
 */
#include "browser/item_actions.hpp"
#include "orvella/ui/browser/item_card.hpp"
#include "browser/picker_header.hpp"
#include "orvella/ui/browser/plugin_categories.hpp"
#include "orvella/ui/state/chain_preset.hpp"
#include "support/menu_popups.hpp"
#include "support/painted_text.hpp"
#include "support/temp_folder.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;
using test::painted_text;
using test::painted_texts;

// The three UTF-8 bytes of U+2026, the single ellipsis character. Three full stops at the end of a
// cut text would not match it.
constexpr std::string_view k_ellipsis = "\xE2\x80\xA6";

struct TempDir : test::TempFolder {
    TempDir() : test::TempFolder("orvella-picker-") {}
};
using test::read_text;

// The dark palette is set explicitly because the colour checks further down compare painted fills
// with that palette's values. Under another palette they would fail even with a correct layout.
editors::testing::Harness dark_harness(Vec2 size = {800, 600}) {
    editors::testing::Harness h(size);
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    return h;
}

// The fixtures fill EffectItem by position, so a change in the field order changes their meaning.
// Of the two closing flags, the first is true only in saved_chain() and the second only in
// plugin() and instrument(). The fifth text is the name in lower case.
EffectItem builtin() {
    return {"compressor", "Compressor", "Smooths the peaks", "Orvella", "compressor", "Dynamics", "Orvella", false,
            false};
}
EffectItem plugin() {
    return {"clap:acme.verb", "Acme Verb", "Reverb with halls", "Acme", "acme verb", "Space", "CLAP", false, true};
}
EffectItem instrument() {
    return {"clap:acme.synth", "Acme Synth", "Synth", "Acme", "acme synth", "Instrument", "CLAP", false, true};
}
EffectItem saved_chain() { return {"chain:Vox", "Vox", "3 effects", "", "vox", "Chains", "", true, false}; }
// Shares the "Chains" family with saved_chain() but has no "chain:" prefix and both flags false.
// The tests use the pair to show that the family alone does not decide the maker line or the
// context menu.
EffectItem builtin_chain() {
    return {"vocal_chain", "Vocal chain", "A ready chain", "Orvella", "vocal chain", "Chains", "Orvella", false,
            false};
}

// ---- header -------------------------------------------------------------------------

TEST(PickerHeaderLayout, SearchBoxGivesWayFirstThenSubtitleAndNeverGoesBelow120) {
    // Chip text 40 (chip 74) and two segments of 20 and 30 (42 + 52): the
    // free space ends 248 points before the content's right edge.
    const float widths[] = {20.0f, 30.0f};
    // `end` is where the free space stops, `subtitle` the width left for the subtitle and `box`
    // the width of the search field.
    struct Case {
        float end, subtitle, box;
    };
    // The box starts at 56 + subtitle + 16. With the full subtitle of 190 that is 262, so an end
    // of 682 gives exactly the cap of 420, and 500 gives 238. At 300 the box keeps 124 and the
    // subtitle shrinks to 300 - 124 - 72 = 104. At 150 the subtitle is gone and 78 points would
    // remain, so the floor of 120 applies.
    const Case cases[] = {
        {900, 190, 420}, {682, 190, 420}, {500, 190, 238}, {386, 190, 124},
        {300, 104, 124}, {196, 0, 124},   {150, 0, 120},
    };
    for (const Case& c : cases) {
        // The 248 points are, from the right: margin 14, close button 30, gap 10, chip 74, gap 10,
        // segments 94 and gap 16. Adding them to `end` puts the limit of the free space exactly
        // where the case wants it.
        const Rect content{{0, 0}, {c.end + 248.0f, 56}};
        const PickerHeaderLayout layout = picker_header_layout(content, 40.0f, widths);
        EXPECT_FLOAT_EQ(layout.subtitle_width, c.subtitle) << c.end;
        EXPECT_FLOAT_EQ(layout.search.width(), c.box) << c.end;
        EXPECT_FLOAT_EQ(layout.search.height(), 32.0f);
        EXPECT_GE(layout.search.min.x, 56.0f + c.subtitle + 16.0f) << c.end;
        ASSERT_EQ(layout.segments.size(), 2u);
        EXPECT_FLOAT_EQ(layout.segments[0].max.x, layout.segments[1].min.x);
        EXPECT_FLOAT_EQ(layout.segments[1].max.x, layout.chip.min.x - 10.0f);
        EXPECT_FLOAT_EQ(layout.segments[0].min.x - 16.0f, c.end);
    }
    // A vendor text of 240 would need a chip of 274 with the 34 points of padding, so the chip
    // stops at its cap of 184. The close button then spans 1156 to 1186 and the chip ends at 1146.
    const PickerHeaderLayout wide = picker_header_layout({{0, 0}, {1200, 56}}, 240.0f, widths);
    EXPECT_FLOAT_EQ(wide.chip.width(), 184.0f);
    EXPECT_FLOAT_EQ(wide.close.max.x, 1186.0f);
    EXPECT_FLOAT_EQ(wide.close.width(), 30.0f);
    EXPECT_FLOAT_EQ(wide.chip.max.x, wide.close.min.x - 10.0f);
}

// Keeps everything picker_header reads and writes between frames. The lambda from body() captures
// `this`, so the rig must stay where it is while such a lambda is in use.
struct HeaderRig {
    editors::testing::Harness h = dark_harness({1000, 300});
    EffectPickerState state;
    std::vector<std::string> vendors{"Orvella"};
    std::vector<std::string> formats{"Orvella"};
    bool open = true;

    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) { picker_header(state, ui, vendors, formats, open); };
    }
    // The recorded frame is an extra one after the interface came to rest, so it shows the outcome
    // of earlier input and not a state halfway through.
    PaintRecording settle() {
        h.frames_until_idle(body());
        return h.record(body());
    }
    // The pointer moves first and frames run before the press, so the widget under it is already
    // hovered when the click arrives. The frames afterwards carry the result into `state` and
    // `open`.
    void click(Vec2 at) {
        h.move_to(at);
        h.frames_until_idle(body());
        h.click(at);
        h.frames_until_idle(body());
    }
    // Settles first, so the position belongs to the current layout. A missing text fails the test
    // but still returns the origin, which avoids reading through a null pointer. The centre is
    // returned by value because the recording ends with this call.
    Vec2 text_at(std::string_view text) {
        const PaintRecording rec = settle();
        const Shape* s = painted_text(rec, text);
        EXPECT_NE(s, nullptr) << text;
        return s ? s->rect.center() : Vec2{};
    }
};

TEST(PickerHeader, BuiltInsOnlyGiveAllAndKestoAndTheSegmentsSetTheFormatFilter) {
    HeaderRig rig;
    const std::vector<std::string> texts = painted_texts(rig.settle());
    for (const char* expected : {"Add an effect", "All", "Kesto", "Vendor"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    // The format's stored value differs from the label on its segment. The stored value must not
    // be painted here, yet it is what a click on the segment puts into format_filter. The vendor
    // of the same name appears only once the menu is open.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Orvella"), texts.end());

    rig.click(rig.text_at("Kesto"));
    EXPECT_EQ(rig.state.format_filter, std::optional<std::string>("Orvella"));
    // "All" is stored as an empty optional and not as a text of its own, so the filter has a
    // single way to say that nothing is filtered.
    rig.click(rig.text_at("All"));
    EXPECT_FALSE(rig.state.format_filter.has_value());
    EXPECT_TRUE(rig.open);
}

/** The row texts painted inside an open pop-up (its list is a child
    window of its own), top to bottom. */
std::vector<const Shape*> popup_rows(const PaintRecording& rec, const ImGuiWindow& popup) {
    const Rect area{popup.Rect().Min, popup.Rect().Max};
    // The pointers refer to shapes inside `rec`, so callers keep the recording in a named variable
    // for as long as they use the rows. Texts are chosen by their centre, so one that merely
    // touches the window's edge is left out.
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && area.contains(s.rect.center()))
            out.push_back(&s);
    // Paint order need not be reading order, hence the sort by top edge. Being stable, it leaves
    // texts with the same top in the order they were painted.
    std::stable_sort(out.begin(), out.end(), [](const Shape* a, const Shape* b) { return a->rect.min.y < b->rect.min.y; });
    return out;
}

std::vector<std::string> texts_of(const std::vector<const Shape*>& shapes) {
    std::vector<std::string> out;
    for (const Shape* s : shapes)
        out.push_back(s->text);
    return out;
}

TEST(PickerHeader, VendorMenuListsAllAndVendorsAndAllClearsOnlyTheVendor) {
    HeaderRig rig;
    // Set beforehand so that the last check can tell clearing the vendor from clearing both
    // filters.
    rig.state.format_filter = "Orvella";
    rig.click(rig.text_at("Vendor"));
    ImGuiWindow* popup = test::open_popup(*GImGui, 0);
    ASSERT_NE(popup, nullptr);
    const PaintRecording rec = rig.settle();
    // The pop-up is looked up again because settle() has run more frames since the pointer above
    // was fetched.
    EXPECT_EQ(texts_of(popup_rows(rec, *test::open_popup(*GImGui, 0))), (std::vector<std::string>{"All", "Orvella"}));

    // The chip still reads "Vendor" at this point, so the only text with the vendor's name is the
    // row in the menu.
    rig.click(rig.text_at("Orvella"));
    EXPECT_EQ(rig.state.vendor_filter, std::optional<std::string>("Orvella"));
    EXPECT_EQ(test::open_popup(*GImGui, 0), nullptr);

    // The chip now shows the vendor; its menu's "All" clears it alone.
    rig.click(rig.text_at("Orvella"));
    ASSERT_NE(test::open_popup(*GImGui, 0), nullptr);
    const PaintRecording open_rec = rig.settle();
    // With the menu open there are two texts "All", the header's segment and the menu's first row.
    // Taking the row from the pop-up's own area avoids clicking the segment, which would clear the
    // format filter instead.
    const std::vector<const Shape*> rows = popup_rows(open_rec, *test::open_popup(*GImGui, 0));
    ASSERT_FALSE(rows.empty());
    rig.click(rows.front()->rect.center());
    EXPECT_FALSE(rig.state.vendor_filter.has_value());
    EXPECT_EQ(rig.state.format_filter, std::optional<std::string>("Orvella"));
}

TEST(PickerHeader, LongVendorCutsAtTheChipAndCloseClearsTheOpenFlag) {
    HeaderRig rig;
    rig.state.vendor_filter = "An Extraordinarily Long Vendor Name Incorporated";
    const PaintRecording rec = rig.settle();
    // The lookup uses the uncut name because the recorded shape keeps the whole text. Only its
    // clip rectangle shortens what is seen, here to 184 - 10 - 22 = 152 points.
    const Shape* chip_text = painted_text(rec, *rig.state.vendor_filter);
    ASSERT_NE(chip_text, nullptr);
    ASSERT_GT(chip_text->rect.width(), 150.0f);
    // The text starts 10 inside the chip and is cut 22 before its right edge.
    const float chip_left = chip_text->rect.min.x - 10.0f;
    const float chip_right = chip_text->clip.max.x + 22.0f;
    EXPECT_FLOAT_EQ(chip_right - chip_left, 184.0f);

    // Close sits 14 from the right, 10 right of the chip.
    rig.click({chip_right + 10.0f + 15.0f, chip_text->rect.center().y});
    EXPECT_FALSE(rig.open);
}

TEST(PickerHeader, FocusRequestGivesTheSearchFieldTheKeyboardOnce) {
    HeaderRig rig;
    // The request is a one-shot flag: the header clears it when it hands over the keyboard. If it
    // stayed set, the search field would ask for the focus again on later frames.
    rig.state.focus_search = true;
    rig.settle();
    EXPECT_FALSE(rig.state.focus_search);
    EXPECT_TRUE(rig.h.ui().widget_holds_keyboard());
}

TEST(PickerFilters, VendorHiddenByTheFormatFilterGivesAnEmptyList) {
    EffectPickerState state;
    state.items = {builtin(), plugin()};
    state.format_filter = "Orvella";
    state.vendor_filter = "Acme";
    // An item has to pass both filters. The built-in passes the format but not the vendor, and the
    // plug-in passes the vendor but not the format, so the walk ends without a match.
    std::size_t cursor = 0;
    EXPECT_FALSE(next_filtered_item(state, state.items, cursor).has_value());
    // The vendor's own format shows it again.
    state.format_filter = "CLAP";
    // The search continues from the cursor, so it has to go back to 0 or the second search could
    // start behind the items.
    cursor = 0;
    EXPECT_EQ(next_filtered_item(state, state.items, cursor), std::optional<EffectItem>(plugin()));
}

// ---- cards --------------------------------------------------------------------------

struct CardRig {
    // The favourites have no file behind them here, so a test can mark an item without touching
    // the disk.
    editors::testing::Harness h = dark_harness();
    FavoritesCell favorites{std::nullopt};
    EffectItem item;
    bool selected = false;
    float width = 240.0f;
    // Every frame overwrites this answer. A click reported in one frame is lost if the test looks
    // only after a later one.
    CardResponse last{};

    explicit CardRig(EffectItem it) : item(std::move(it)) {}
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            // A fixed corner lets card() work out the card's rectangle without asking the widget.
            // The two must be changed together, as must the card height of 118 repeated there.
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            last = item_card(ui, item, selected, width, favorites);
        };
    }
    PaintRecording hover(Vec2 at) {
        h.move_to(at);
        h.frames_until_idle(body());
        h.frame(body());
        return h.record(body());
    }
    Rect card() const { return Rect::from_min_size({20, 20}, {width, 118}); }
};

const editors::Palette& dark() { return editors::dark_palette(); }

TEST(ItemCard, BadgeAndMakerByKindOfItem) {
    struct Case {
        const char* name;
        EffectItem item;
        const char* badge;
        const char* maker;
        bool accent;
    };
    // The accent colour is expected for the plug-in's maker alone. Both chains carry the same
    // badge, but the saved one names the user's own collection and the built-in one its vendor.
    const Case cases[] = {
        {"built-in", builtin(), "KESTO", "Orvella", false},
        {"plug-in", plugin(), "CLAP", "Acme", true},
        {"saved chain", saved_chain(), "chain", "My chains", false},
        {"built-in chain", builtin_chain(), "chain", "Orvella", false},
    };
    for (const Case& c : cases) {
        CardRig rig(c.item);
        // The point lies far outside the card, which covers 20 to 260 across and 20 to 138 down,
        // so the card is painted without any hover effect.
        const PaintRecording rec = rig.hover({700, 500});
        const Shape* badge = painted_text(rec, c.badge);
        ASSERT_NE(badge, nullptr) << c.name;
        // The badge's pill starts 13 below the card's top and is 4 taller than its text, so the
        // text's centre lies at 13 plus half of that height.
        EXPECT_NEAR(badge->rect.center().y, rig.card().min.y + 13.0f + (badge->rect.height() + 4.0f) / 2.0f, 1.0f)
            << c.name;
        const Shape* maker = painted_text(rec, c.maker);
        ASSERT_NE(maker, nullptr) << c.name;
        EXPECT_EQ(maker->fill, c.accent ? dark().accent : dark().text_weak) << c.name;
        EXPECT_FLOAT_EQ(maker->rect.min.x, rig.card().min.x + 12.0f) << c.name;
        EXPECT_FLOAT_EQ(maker->rect.min.y, rig.card().min.y + 34.0f) << c.name;
    }
}

// Looks for a two-point accent line that starts exactly at the text's bottom-left corner. The
// coordinates are compared for equality, so a line moved by a fraction of a point no longer
// counts. The right end is not looked at.
bool underlined(const PaintRecording& rec, const Shape& text) {
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Line && s.stroke.color == dark().accent && s.points.size() == 2 &&
            s.points[0].y == text.rect.max.y && s.points[0].x == text.rect.min.x)
            return true;
    return false;
}

TEST(ItemCard, OnlyAPluginsVendorIsALinkThatUnderlinesAndReports) {
    CardRig rig(plugin());
    PaintRecording rec = rig.hover({700, 500});
    const Shape* maker = painted_text(rec, "Acme");
    ASSERT_NE(maker, nullptr);
    EXPECT_FALSE(underlined(rec, *maker));
    // Copied before `rec` is assigned again, since `maker` points into the old recording and is
    // not valid after that.
    const Vec2 on_link = maker->rect.center();
    rec = rig.hover(on_link);
    EXPECT_TRUE(underlined(rec, *painted_text(rec, "Acme")));
    EXPECT_EQ(rig.h.ui().cursor(), editors::CursorIcon::PointingHand);
    rig.h.click(on_link);
    bool reported = false;
    // The click reaches the card over several frames, and `last` holds only the newest answer. The
    // loop therefore looks after each frame and stops at the first report, giving up after six.
    for (int i = 0; i < 6 && !reported; ++i) {
        rig.h.frame(rig.body());
        reported = rig.last.vendor_clicked;
    }
    EXPECT_TRUE(reported);

    CardRig own(builtin());
    // The inner recording is a temporary that lives until the end of this statement, long enough
    // to read the centre of the shape found in it.
    rec = own.hover(painted_text(own.hover({700, 500}), "Orvella")->rect.center());
    EXPECT_FALSE(underlined(rec, *painted_text(rec, "Orvella")));
}

TEST(ItemCard, DescriptionByKindAndLongTextsAreCut) {
    EXPECT_EQ(card_description_text(builtin()), "Smooths the peaks");
    // A plug-in's line is its family, a middle dot and the first word of its description: "Reverb
    // with halls" gives "Reverb".
    EXPECT_EQ(card_description_text(plugin()), "Space \xC2\xB7 Reverb");
    EffectItem bare = plugin();
    bare.description = "";
    EXPECT_EQ(card_description_text(bare), "Space");
    // The first word ends at the first space, so a leading space makes it empty. The line then
    // falls back to the family alone, with no dot left hanging.
    bare.description = " spaced";
    EXPECT_EQ(card_description_text(bare), "Space");

    EffectItem long_one = builtin();
    long_one.name = "A Remarkably Long Effect Name That Cannot Fit";
    long_one.description.clear();
    for (int i = 0; i < 30; ++i)
        long_one.description += "words ";
    CardRig rig(long_one);
    const PaintRecording rec = rig.hover({700, 500});
    const Shape* name = painted_text(rec, long_one.name);
    ASSERT_NE(name, nullptr);
    const float badge_text = rig.h.ui().fonts().text_size("KESTO", editors::semibold_font(9.5f)).x;
    // The name's clip ends 8 points before the badge, whose width is its text plus 12, which
    // itself ends 12 from the card's right edge. The badge text is measured here, so the check
    // follows the font.
    EXPECT_NEAR(name->clip.max.x, rig.card().max.x - 12.0f - (badge_text + 12.0f) - 8.0f, 0.01f);
    std::vector<const Shape*> rows;
    // The description rows are recognised by their font size of 11.5. Another text painted at that
    // size would be counted as a row and break the count of three.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.font.size == 11.5f)
            rows.push_back(&s);
    ASSERT_EQ(rows.size(), 3u);
    // Unlike the name, which is cut by its clip, the last row's own string is shortened and ends
    // with the ellipsis.
    EXPECT_TRUE(rows.back()->text.ends_with(k_ellipsis)) << rows.back()->text;
    for (const Shape* row : rows)
        EXPECT_LE(row->rect.width(), rig.width - 44.0f + 0.5f) << row->text;
}

/** The shapes painted in the star's 13-point square. */
std::size_t star_shapes(const PaintRecording& rec, const Rect& card, editors::Rgba* colour = nullptr) {
    // The star's centre lies 17 points in from the card's right and bottom edges, (243, 121) for
    // the card at (20, 20). Reaching 7 points each way makes the square 14 across, leaving a
    // little room around the outline.
    const Vec2 c{card.max.x - 17.0f, card.max.y - 17.0f};
    const Rect square{{c.x - 7.0f, c.y - 7.0f}, {c.x + 7.0f, c.y + 7.0f}};
    std::size_t n = 0;
    for (const Shape& s : rec) {
        std::vector<Vec2> points = s.points;
        for (const editors::Mesh::Vertex& v : s.mesh.vertices)
            points.push_back(v.pos);
        // Texts and shapes without points or vertices are passed over, which leaves paths, lines
        // and meshes. One that reaches out of the square at a single point does not count either.
        if (s.kind == Shape::Kind::Text || points.empty())
            continue;
        bool inside = true;
        for (const Vec2& p : points)
            inside = inside && square.contains(p);
        if (inside) {
            ++n;
            // The colour comes from the mesh if there is one, then from a visible fill, then from
            // the stroke. With several matches the last one wins, and with none the caller's value
            // stays unchanged.
            if (colour)
                *colour = !s.mesh.vertices.empty() ? s.mesh.vertices.front().color
                          : s.fill.a != 0          ? s.fill
                                                   : s.stroke.color;
        }
    }
    return n;
}

TEST(ItemCard, OutlinedStarOnlyWhileHoveredGoldStarAlways) {
    CardRig rig(builtin());
    EXPECT_EQ(star_shapes(rig.hover({700, 500}), rig.card()), 0u);
    editors::Rgba colour{};
    EXPECT_GT(star_shapes(rig.hover(rig.card().center()), rig.card(), &colour), 0u);
    EXPECT_EQ(colour, dark().text_weak);
    EXPECT_GT(star_shapes(rig.hover({rig.card().max.x - 17.0f, rig.card().max.y - 17.0f}), rig.card(), &colour), 0u);
    EXPECT_EQ(colour, dark().text);

    // Changes the loaded favourites in memory, which the card reads on its next frame. The pointer
    // then stays off the card to show that a favourite's star does not depend on hovering.
    rig.favorites.load().effects.insert("compressor");
    EXPECT_GT(star_shapes(rig.hover({700, 500}), rig.card(), &colour), 0u);
    EXPECT_EQ(colour, editors::Rgba::rgb(232, 200, 64));
}

TEST(ItemCard, PixelsShowTheStripeTheBodyAndTheGoldStar) {
    editors::testing::PixelRenderer renderer;
    // Without a working renderer there are no pixels to compare, so the test is skipped with the
    // renderer's reason and does not count as a failure.
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    editors::testing::Harness h = dark_harness({300, 200});
    FavoritesCell favourites(std::nullopt);
    favourites.load().effects.insert("compressor");
    const auto body = [&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        item_card(ui, builtin(), false, 240, favourites);
    };
    h.frame(body);
    renderer.render(h, body);
    // The points are taken from the card at (20, 20) with a size of 240 by 118: 2 below its top
    // edge for the stripe, 10 above its bottom edge for the body, and 17 in from the right and
    // bottom for the star.
    EXPECT_EQ(renderer.pixel(130, 22), editors::category_color("Dynamics")) << "the family stripe";
    EXPECT_EQ(renderer.pixel(100, 128), dark().surface) << "the body";
    EXPECT_EQ(renderer.pixel(243, 121), editors::Rgba::rgb(232, 200, 64)) << "the favourite's star";
}

// ---- actions ------------------------------------------------------------------------

struct RowRig {
    editors::testing::Harness h = dark_harness({900, 400});
    // The tests address the items by index, so the order matters: 0 built-in, 1 built-in chain, 2
    // instrument, 3 plug-in, 4 saved chain.
    std::vector<EffectItem> items{builtin(), builtin_chain(), instrument(), plugin(), saved_chain()};
    std::optional<std::string> selected;
    std::optional<std::string> vendor_filter;
    ItemRequests requests;
    FavoritesCell favorites;
    static constexpr float width = 160.0f;

    explicit RowRig(std::optional<fs::path> favourites_file = std::nullopt) : favorites(std::move(favourites_file)) {}
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            // Holds pointers into `items` and is built anew for each frame, so a test may change
            // the items between frames without leaving old pointers behind.
            std::vector<const EffectItem*> row;
            for (const EffectItem& item : items)
                row.push_back(&item);
            ImGui::SetCursorScreenPos(ImVec2(10, 10));
            item_grid_row(ui, row, selected, vendor_filter, width, false, requests, favorites);
        };
    }
    // Cards are 160 wide with gaps of 10 and start at 10. Card 3 therefore has its centre at 10 +
    // 3 * 170 + 80 = 600, and the height of 118 puts the middle at 10 + 59 = 69.
    Vec2 centre(std::size_t i) const { return {10.0f + static_cast<float>(i) * (width + 10.0f) + width / 2, 69.0f}; }
    Vec2 star(std::size_t i) const {
        return {10.0f + static_cast<float>(i) * (width + 10.0f) + width - 17.0f, 10.0f + 118.0f - 17.0f};
    }
    void click(Vec2 at, editors::PointerButton button = editors::PointerButton::Primary) {
        h.move_to(at);
        h.frames_until_idle(body());
        h.click(at, button);
        h.frames_until_idle(body());
        h.frame(body());
    }
    PaintRecording settle() {
        h.frames_until_idle(body());
        return h.record(body());
    }
};

TEST(ItemActions, ContextMenusOnlyForSavedChainsAndEffectPlugins) {
    struct Case {
        std::size_t index;
        bool menu;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true}}) {
        // A new rig for each case keeps a menu opened by one item from being found when the next
        // is checked.
        RowRig rig;
        rig.click(rig.centre(c.index), editors::PointerButton::Secondary);
        EXPECT_EQ(test::open_popup(*GImGui, 0) != nullptr, c.menu) << c.index;
    }
}

TEST(ItemActions, FamilyMenuMarksTheFoundFamilyOffersChainsFirstAndNeverInstrument) {
    TempDir dir;
    const fs::path file = dir.path / "orvella" / "plugin_categories.json";
    RowRig rig;
    rig.click(rig.centre(3), editors::PointerButton::Secondary);
    ImGuiWindow* popup = test::open_popup(*GImGui, 0);
    ASSERT_NE(popup, nullptr);
    const PaintRecording rec = rig.settle();
    const std::vector<std::string> labels = test::row_labels(rec, *test::open_popup(*GImGui, 0));
    const std::vector<std::string> expected{"Family", "Chains", "Dynamics", "EQ & Filter", "Space", "Modulation",
                                            "Color",  "Stereo", "Amp & Cab", "Utility", "Other", "Automatic"};
    EXPECT_EQ(labels, expected);
    // The ticked row, "Space", has the selection fill behind it.
    const Shape* space = painted_text(rec, "Space");
    ASSERT_NE(space, nullptr);
    std::size_t ticked = 0;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill == rig.h.ui().style().visuals.selection_fill) {
            ++ticked;
            EXPECT_TRUE(s.rect.min.y <= space->rect.center().y && space->rect.center().y <= s.rect.max.y);
        }
    // Exactly one filled row is allowed, and the check inside the loop ties it to "Space", the
    // family the plug-in came with.
    EXPECT_EQ(ticked, 1u);

    const Shape* dynamics = painted_text(rec, "Dynamics");
    ASSERT_NE(dynamics, nullptr);
    rig.click(dynamics->rect.center());
    ASSERT_TRUE(rig.requests.family.has_value());
    EXPECT_EQ(*rig.requests.family, (FamilyChoice{"clap:acme.verb", "Dynamics"}));
    EXPECT_EQ(test::open_popup(*GImGui, 0), nullptr);

    // Applied: the file is written at once and a later run finds the choice.
    EffectPickerState state;
    // Applying a request also uses it up: the optional is empty afterwards, so drawing and
    // applying again does not repeat the choice.
    apply_item_requests(state, rig.requests, file, std::nullopt);
    EXPECT_FALSE(rig.requests.family.has_value());
    const UserCategories stored = load_user_categories(file);
    EXPECT_EQ(stored, (UserCategories{{"clap:acme.verb", "Dynamics"}}));
    plugins::PluginDescriptor verb;
    // The descriptor has the bare id while the stored key carries the "clap:" prefix, so the
    // lookup has to bring the two together. The expected family is the stored choice, which the
    // "reverb" tag must not override.
    verb.id = "acme.verb";
    verb.name = "Acme Verb";
    verb.vendor = "Acme";
    verb.tags = {"reverb"};
    EXPECT_EQ(resolve_family(verb, stored), "Dynamics");
}

TEST(ItemActions, AutomaticRemovesAChoiceAndAlwaysRewritesTheFile) {
    TempDir dir;
    const fs::path file = dir.path / "orvella" / "plugin_categories.json";
    EffectPickerState state;
    ItemRequests requests;
    // An empty family stands for "Automatic". No choice is stored yet, and still the file is
    // written, as an empty object.
    requests.family = FamilyChoice{"clap:acme.verb", std::nullopt};
    apply_item_requests(state, requests, file, std::nullopt);
    EXPECT_TRUE(state.user_categories.empty());
    EXPECT_EQ(read_text(file), "{}");

    state.user_categories = {{"clap:acme.verb", "Space"}, {"LV2:other", "Color"}};
    requests.family = FamilyChoice{"clap:acme.verb", std::nullopt};
    apply_item_requests(state, requests, file, std::nullopt);
    EXPECT_EQ(state.user_categories, (UserCategories{{"LV2:other", "Color"}}));
    EXPECT_EQ(load_user_categories(file), state.user_categories);

    // Without a configuration folder only the memory changes.
    requests.family = FamilyChoice{"LV2:other", "Utility"};
    // With no file given the choice goes into `state` alone. The file keeps "Color" while the
    // memory says "Utility".
    apply_item_requests(state, requests, std::nullopt, std::nullopt);
    EXPECT_EQ(state.user_categories.at("LV2:other"), "Utility");
    EXPECT_EQ(load_user_categories(file).at("LV2:other"), "Color");
}

TEST(ItemActions, StarTogglesTheFavouriteFileAndLeavesTheSelection) {
    TempDir dir;
    const fs::path file = dir.path / "orvella" / "favorites.json";
    RowRig rig(file);
    rig.selected = "compressor";
    rig.click(rig.star(3));
    EXPECT_TRUE(rig.favorites.load().effects.contains("clap:acme.verb"));
    EXPECT_TRUE(parse_favorites(read_text(file)).effects.contains("clap:acme.verb"));
    EXPECT_EQ(rig.selected, std::optional<std::string>("compressor"));
    // The star lies inside the card but takes the click for itself, so the card neither becomes
    // selected nor is picked.
    EXPECT_FALSE(rig.requests.pick.has_value());
    rig.click(rig.star(3));
    EXPECT_FALSE(parse_favorites(read_text(file)).effects.contains("clap:acme.verb"));
    EXPECT_EQ(rig.selected, std::optional<std::string>("compressor"));

    // Without a configuration folder the star changes the memory only.
    RowRig memory_only;
    memory_only.click(memory_only.star(0));
    EXPECT_TRUE(memory_only.favorites.load().effects.contains("compressor"));
}

TEST(ItemActions, ClickSelectsDoubleClickPicksVendorLinkFilters) {
    RowRig rig;
    rig.h.move_to(rig.centre(0));
    rig.h.frames_until_idle(rig.body());
    rig.h.click(rig.centre(0));
    rig.h.frames_until_idle(rig.body());
    EXPECT_EQ(rig.selected, std::optional<std::string>("compressor"));
    EXPECT_FALSE(rig.requests.pick.has_value());
    rig.h.click(rig.centre(0));
    rig.h.frames_until_idle(rig.body());
    rig.h.frame(rig.body());
    EXPECT_EQ(rig.requests.pick, std::optional<std::string>("compressor"));

    const PaintRecording rec = rig.settle();
    const Shape* acme = nullptr;
    // The instrument's card names the same vendor, so the text is also chosen by position. Only
    // texts right of 600 - 80 = 520, the left edge of card 3, belong to the plug-in.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == "Acme" && s.rect.min.x > rig.centre(3).x - RowRig::width / 2)
            acme = &s;
    ASSERT_NE(acme, nullptr);
    rig.click(acme->rect.center());
    EXPECT_EQ(rig.vendor_filter, std::optional<std::string>("Acme"));
    EXPECT_EQ(rig.selected, std::optional<std::string>("compressor"));
}

// ---- chain deletion ----------------------------------------------------------------

void write_chain(const fs::path& file, std::string_view name) {
    const auto text = chain_preset_text(name, {});
    // A fatal check in a helper leaves only the helper. The test that called it goes on, though it
    // is marked as failed.
    ASSERT_TRUE(text.ok());
    std::ofstream(file, std::ios::binary) << *text;
}

TEST(ChainDeletion, RemovesOnlyAFileThatHoldsThatChain) {
    TempDir dir;
    EffectPickerState state;
    ItemRequests requests;
    write_chain(chain_file_path(dir.path, "Vox"), "Vox");
    write_chain(chain_file_path(dir.path, "Drums"), "Drums");
    requests.deletion = "chain:Vox";
    apply_item_requests(state, requests, std::nullopt, dir.path);
    EXPECT_FALSE(fs::exists(chain_file_path(dir.path, "Vox")));
    // The list in `state` started empty, so finding "Drums" shows that it was read again from the
    // folder after the deletion.
    ASSERT_EQ(state.saved_chains.size(), 1u);
    EXPECT_EQ(state.saved_chains[0].first, "Drums");
    EXPECT_FALSE(requests.deletion.has_value());

    // A file renamed by hand: the file named after "Bass" holds "Keys", the
    // chain "Bass" lives in another file.
    write_chain(chain_file_path(dir.path, "Bass"), "Keys");
    write_chain(dir.path / "old bass.kestochain", "Bass");
    // The chain is found by the name stored inside the file, not by the file's own name. Going by
    // the path alone would delete "Keys" here. Once no file holds "Bass", the second call returns
    // false and leaves the folder as it is.
    EXPECT_TRUE(delete_saved_chain(dir.path, "Bass"));
    EXPECT_TRUE(fs::exists(chain_file_path(dir.path, "Bass")));
    EXPECT_FALSE(fs::exists(dir.path / "old bass.kestochain"));
    EXPECT_FALSE(delete_saved_chain(dir.path, "Bass"));
    EXPECT_TRUE(fs::exists(chain_file_path(dir.path, "Bass")));
}

TEST(ChainDeletion, AFileAlreadyGoneReloadsTheListAndNoFolderDeletesNothing) {
    TempDir dir;
    write_chain(chain_file_path(dir.path, "Drums"), "Drums");
    EffectPickerState state;
    state.saved_chains = {{"Vox", {}}, {"Drums", {}}};
    ItemRequests requests;
    requests.deletion = "chain:Vox";
    apply_item_requests(state, requests, std::nullopt, dir.path);
    ASSERT_EQ(state.saved_chains.size(), 1u);
    EXPECT_EQ(state.saved_chains[0].first, "Drums");

    // "Stale" has no file behind it. That both entries survive shows that without a folder nothing
    // is deleted and the list is not read again.
    state.saved_chains = {{"Drums", {}}, {"Stale", {}}};
    requests.deletion = "chain:Drums";
    apply_item_requests(state, requests, std::nullopt, std::nullopt);
    EXPECT_TRUE(fs::exists(chain_file_path(dir.path, "Drums")));
    EXPECT_EQ(state.saved_chains.size(), 2u);
}

} // namespace
} // namespace orvella::ui
