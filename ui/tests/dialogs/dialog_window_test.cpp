/*
 * Draws dialogs frame by frame in a test harness and checks what is painted and how input is
 * answered. A test builds a Harness with a display size, gives it a body that calls show_dialog,
 * then reads a PaintRecording for geometry and colour, or the ImGui context for windows, popups
 * and tooltips. Input is given between frames and judged after the frames that follow, so the
 * order of events and frames is part of what is tested. Direct ImGui calls made outside a body
 * need the harness's context to be current first.
 */
#include "orvella/ui/dialogs/dialog_window.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

// The default display of 600 × 500 is what the geometry below is worked out from: a centred card
// has its middle at (300, 250), and a wide one is cut to 568 points.
Harness themed(const editors::Palette& palette, Vec2 display = {600, 500}) {
    Harness h(display);
    h.ui().set_visuals(editors::apply_visuals(palette));
    return h;
}

// The id also names the ImGui window, as "###dialog/" followed by the id, so two dialogs shown in
// one frame need different ids.
DialogSpec spec_of(std::string id, float width, bool modal) {
    DialogSpec spec;
    spec.id = std::move(id);
    spec.title = "Title";
    spec.subtitle = "Subtitle";
    spec.width = width;
    spec.modal = modal;
    return spec;
}

// A press with no matching release. A test that needs Escape twice pushes a new event each time
// and runs a frame after each.
editors::InputEvent key_event(editors::Key key) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::Key;
    e.key = key;
    e.pressed = true;
    return e;
}

// The card: the one rectangle with a 1-point edge in the card's fill.
const Shape* card_shape(const PaintRecording& rec, const CardLook& look) {
    // The result points into rec, so the recording must outlive it. Edge width and both colours
    // are compared exactly, and the first match in paint order wins; null means that no card was
    // painted.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill == look.fill && s.stroke.width == 1.0f && s.stroke.color == look.edge)
            return &s;
    return nullptr;
}

// Both built-in palettes are pinned to literal colours and radii, while the shadow's colour,
// offset and blur must be the same for both.
TEST(CardLook, FollowsThePalette) {
    struct Case {
        const char* name;
        const editors::Palette* palette;
        Rgba fill, edge;
        float radius;
    };
    const Case cases[] = {
        {"dark", &editors::dark_palette(), Rgba::rgb(30, 33, 38), Rgba::rgb(14, 15, 18), 8},
        {"light", &editors::light_palette(), Rgba::rgb(200, 204, 210), Rgba::rgb(110, 116, 125), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardLook look = card_look(*c.palette);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.edge, c.edge);
        EXPECT_EQ(look.radius, c.radius);
        EXPECT_EQ(look.shadow, Rgba::black_alpha(110));
        EXPECT_EQ(look.shadow_offset, Vec2(0, 10));
        EXPECT_EQ(look.shadow_blur, 28.0f);
    }
    editors::Palette big = editors::dark_palette();
    // The card's radius is two points more than the palette's corner radius, so 253 must give 255.
    // A value far from the built-in ones shows that the radius is computed, not picked by theme.
    big.corner_radius = 253;
    EXPECT_EQ(card_look(big).radius, 255.0f);
}

TEST(DialogWidth, KeepsSixteenPointsEachSide) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float wanted, screen, expect;
    };
    // On a 600-point screen 600 - 2 × 16 = 568 is left, less than the 620 wanted. At 652 the room
    // is exactly 620, and at 1000 the wanted width is the limit. A screen width that is not finite
    // leaves the wanted width as it is.
    const Case cases[] = {{620, 600, 568}, {620, 652, 620}, {620, 1000, 620}, {620, nan, 620}, {620, inf, 620}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(dialog_width(c.wanted, c.screen), c.expect);
    }
}

// The mesh has two outlines: a core in the full shadow colour and an outer one that is
// transparent, with the blur lying between them.
TEST(CardShadow, FadesFromTheShadowColourOverTheBlurAroundTheMovedCard) {
    const CardLook look = card_look(editors::dark_palette());
    const Rect card{{100, 100}, {400, 300}};
    const editors::Mesh mesh = card_shadow_mesh(card, look);
    // Both boxes start inside out, so the first vertex sorted into each sets its minimum and
    // maximum. A box that got no vertex would keep the huge values and fail the checks below.
    Rect outer{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    Rect core{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const auto& v : mesh.vertices) {
        ASSERT_TRUE(v.color == Rgba::black_alpha(110) || v.color == editors::transparent);
        // Alpha alone tells the outlines apart. That works because the assertion above admits just
        // the full shadow colour and transparent.
        Rect& r = v.color.a == 0 ? outer : core;
        r.min = {std::min(r.min.x, v.pos.x), std::min(r.min.y, v.pos.y)};
        r.max = {std::max(r.max.x, v.pos.x), std::max(r.max.y, v.pos.y)};
    }
    // The card spans x 100 to 400 and y 100 to 300, and the offset moves it down to y 110 to 310.
    // Half the 28-point blur, 14, goes outwards and half inwards: the outer box is x 86 to 414 and
    // y 96 to 324, and the core begins at x 114 and ends at y 296.
    EXPECT_NEAR(outer.min.x, 86, 1e-3);
    EXPECT_NEAR(outer.max.x, 414, 1e-3);
    EXPECT_NEAR(outer.min.y, 96, 1e-3);
    EXPECT_NEAR(outer.max.y, 324, 1e-3);
    EXPECT_NEAR(core.min.x, 114, 1e-3);
    EXPECT_NEAR(core.max.y, 296, 1e-3);
    // The indices form a triangle list, so their count is a multiple of three and each must name
    // an existing vertex.
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (auto i : mesh.indices)
        ASSERT_LT(i, mesh.vertices.size());
    // A card smaller than the blur keeps a core that is not turned inside out.
    const editors::Mesh tiny = card_shadow_mesh({{0, 0}, {10, 10}}, look);
    // The moved card spans (0, 10) to (10, 20). Pulling each side in by 14 would make the sides
    // cross, so the core shrinks to the card's centre, (5, 15).
    for (const auto& v : tiny.vertices)
        if (v.color.a != 0) {
            EXPECT_NEAR(v.pos.x, 5, 1e-3);
            EXPECT_NEAR(v.pos.y, 15, 1e-3);
        }
}

TEST(ShowDialog, ModalCardIsPaintedWithShadowHeaderAndEmptyFooter) {
    for (const auto* palette : {&editors::dark_palette(), &editors::light_palette()}) {
        SCOPED_TRACE(palette->dark ? "dark" : "light");
        Harness h = themed(*palette);
        const CardLook look = card_look(*palette);
        const DialogSpec spec = spec_of("card", 620, true);
        const auto body = [&](editors::Ui& ui) { show_dialog(ui, spec, {}); };
        // Two frames go by before the recording, so that sizes ImGui carries from one frame to the
        // next have settled.
        h.frame(body);
        h.frame(body);
        const PaintRecording rec = h.record(body);
        const Shape* card = card_shape(rec, look);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->rounding, look.radius);
        // The spec asks for 620 points, but the 600-point display leaves 568 between its margins.
        // The card is centred on the display in both directions.
        EXPECT_FLOAT_EQ(card->rect.width(), 568.0f);
        EXPECT_FLOAT_EQ(card->rect.center().x, 300.0f);
        EXPECT_FLOAT_EQ(card->rect.center().y, 250.0f);
        // The backdrop over the whole window, before the card.
        ASSERT_FALSE(rec.empty());
        // Paint order is the claim here: the backdrop has to be the very first shape, or it would
        // darken something painted before it.
        EXPECT_EQ(rec.front().fill, Rgba::black_alpha(100));
        EXPECT_EQ(rec.front().rect, (Rect{{0, 0}, {600, 500}}));
        // The shadow mesh sits just before the card.
        const auto at = static_cast<std::size_t>(card - rec.data());
        ASSERT_GT(at, 0u);
        EXPECT_EQ(rec[at - 1].kind, Shape::Kind::Mesh);
        // The accent line: 2 points at the bottom of the 56-point header.
        bool accent = false;
        bool footer = false;
        for (const Shape& s : rec) {
            // Fill and height together pick out the line. It starts at 56 - 2 = 54 points below
            // the card's top and runs the card's full width.
            if (s.kind == Shape::Kind::Rect && s.fill == palette->accent && s.rect.height() == 2.0f) {
                accent = true;
                EXPECT_FLOAT_EQ(s.rect.min.y, card->rect.min.y + 54);
                EXPECT_FLOAT_EQ(s.rect.width(), 568.0f);
            }
            // The footer is recognised by its 52-point height and a bottom edge equal to the
            // card's. It must be there even though the dialog was given no body to draw one.
            if (s.kind == Shape::Kind::Rect && s.rect.height() == 52.0f && s.rect.max.y == card->rect.max.y) {
                footer = true;
                EXPECT_FLOAT_EQ(s.rect.width(), 568.0f);
            }
        }
        EXPECT_TRUE(accent);
        EXPECT_TRUE(footer);
        // Header 56 + empty content 32 + footer 52.
        EXPECT_FLOAT_EQ(card->rect.height(), 56.0f + 32.0f + 52.0f);
    }
}

TEST(ShowDialog, CloseControlIsTwentyEightPointsAndShowsItsTooltip) {
    Harness h = themed(editors::dark_palette());
    const DialogSpec spec = spec_of("close", 400, false);
    bool closed = false;
    // show_dialog stands left of the || on purpose: with the operands swapped, a closed dialog
    // would no longer be called, and so no longer drawn. Once set, closed stays set.
    const auto body = [&](editors::Ui& ui) { closed = show_dialog(ui, spec, {}) || closed; };
    h.frame(body);
    const PaintRecording first = h.record(body);
    const Shape* card = card_shape(first, card_look(editors::dark_palette()));
    ASSERT_NE(card, nullptr);
    // The 28-point square ends 24 - 14 = 10 points from the card's right edge. Its centre, 27
    // points down, is the middle of the 54 points above the accent line.
    const Vec2 centre{card->rect.max.x - 24, card->rect.min.y + 27};
    h.move_to(centre);
    h.frames_until_idle(body);
    for (int i = 0; i < 40; ++i)  // past the tooltip's delay
        h.frame(body);
    const PaintRecording hovered = h.record(body);
    bool frame_28 = false;
    for (const Shape& s : hovered)
        if (s.kind == Shape::Kind::Rect && s.rect.width() == 28.0f && s.rect.height() == 28.0f &&
            s.rect.center() == centre)
            frame_28 = true;
    EXPECT_TRUE(frame_28);
    ImGuiContext& g = *h.ui().context();
    bool tooltip = false;
    // ImGui keeps a window in this list after it is no longer shown, so the tooltip flag is not
    // enough and Active has to be checked too.
    for (ImGuiWindow* w : g.Windows)
        if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active)
            tooltip = true;
    EXPECT_TRUE(tooltip);
    // Hovering must not count as a click. This is checked before the click so that the later
    // result can come from the click alone.
    EXPECT_FALSE(closed);
    h.click(centre);
    h.frames_until_idle(body);
    EXPECT_TRUE(closed);
}

// The two kinds of dialog get the same three inputs. A modal one closes on the backdrop and on
// Escape, a floating one on neither, and a click inside the card closes neither kind.
TEST(ShowDialog, ModalClosesOnBackdropOrEscapeFloatingOnlyThroughItsClose) {
    struct Case {
        const char* name;
        bool modal;
        enum { Backdrop, Escape, Inside } act;
        bool closes;
    };
    const Case cases[] = {
        {"modal, backdrop click", true, Case::Backdrop, true},
        {"modal, escape", true, Case::Escape, true},
        {"modal, click inside", true, Case::Inside, false},
        {"floating, click outside", false, Case::Backdrop, false},
        {"floating, escape", false, Case::Escape, false},
        {"floating, click inside", false, Case::Inside, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps the focus, the window position and the queued input of
        // one case out of the next.
        Harness h = themed(editors::dark_palette());
        const DialogSpec spec = spec_of(std::string("d") + c.name, 300, c.modal);
        bool closed = false;
        const auto body = [&](editors::Ui& ui) { closed = show_dialog(ui, spec, {}) || closed; };
        h.frame(body);
        h.frame(body);
        // A 300-point card centred in 600 points spans x 150 to 450, so (10, 10) lies outside it
        // and (300, 250) is its middle.
        switch (c.act) {
        case Case::Backdrop: h.click({10, 10}); break;
        case Case::Escape: h.ui().push_event(key_event(editors::Key::Escape)); break;
        case Case::Inside: h.click({300, 250}); break;
        }
        h.frames_until_idle(body);
        h.frame(body);
        EXPECT_EQ(closed, c.closes);
    }
}

// Two modals are stacked, the later one submitted being on top. Each Escape may be taken by one
// layer only: the popup first, then the top dialog, then the one below.
TEST(ShowDialog, OnlyTheTopmostModalAnswersAndNoneUnderAnOpenPopup) {
    Harness h = themed(editors::dark_palette());
    bool below_closed = false;
    bool top_closed = false;
    bool popup = false;
    const auto body = [&](editors::Ui& ui) {
        // A dialog that has reported its close is not shown again, which is how the one below
        // becomes the topmost.
        if (!below_closed)
            below_closed = show_dialog(ui, spec_of("below", 500, true), {});
        if (!top_closed)
            top_closed = show_dialog(ui, spec_of("top", 300, true), [&](editors::Ui&, DialogPart part) {
                // OpenPopup and BeginPopup derive the popup's id from the current id stack, so
                // both are called in the same part of the same card.
                if (part != DialogPart::Content)
                    return;
                // Without the IsPopupOpen test the popup would be opened anew in each frame while
                // the flag is set.
                if (popup && !ImGui::IsPopupOpen("choices"))
                    ImGui::OpenPopup("choices");
                if (ImGui::BeginPopup("choices")) {
                    ImGui::TextUnformatted("one");
                    ImGui::EndPopup();
                }
            });
    };
    h.frame(body);
    h.frame(body);
    // A list open inside the top card takes Escape.
    popup = true;
    // The popup is opened in a frame of its own before the key arrives, so Escape meets a list
    // that is already open.
    h.frame(body);
    h.ui().push_event(key_event(editors::Key::Escape));
    h.frame(body);
    EXPECT_FALSE(top_closed);
    EXPECT_FALSE(below_closed);
    // The flag is cleared before the popup is closed; otherwise the next frame would open it again
    // and the second Escape would go to the popup.
    popup = false;
    ImGui::SetCurrentContext(h.ui().context());
    // Level 0 closes the whole popup stack, and false leaves out restoring the focus to the window
    // beneath it.
    ImGui::ClosePopupToLevel(0, false);
    h.frame(body);
    h.ui().push_event(key_event(editors::Key::Escape));
    h.frame(body);
    EXPECT_TRUE(top_closed);
    EXPECT_FALSE(below_closed);
    // One frame without the top dialog comes before the third Escape, so the lower one is the only
    // modal on screen when the key arrives.
    h.frame(body);
    h.ui().push_event(key_event(editors::Key::Escape));
    h.frame(body);
    EXPECT_TRUE(below_closed);
}

TEST(ShowDialog, AListOpenedInsideAModalCardStaysAboveItAndTakesTheClick) {
    Harness h = themed(editors::dark_palette());
    std::string chosen = "one";
    Vec2 combo_centre{}, second_row{};
    const auto body = [&](editors::Ui& ui) {
        show_dialog(ui, spec_of("choice", 400, true), [&](editors::Ui&, DialogPart part) {
            if (part != DialogPart::Content)
                return;
            const bool open = ImGui::BeginCombo("##list", chosen.c_str());
            // These are the bounds of the last item. The first click uses the centre taken while
            // the list is still closed, when that item is the combo itself.
            const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
            combo_centre = { (lo.x + hi.x) / 2, (lo.y + hi.y) / 2 };
            // EndCombo may be called only after BeginCombo has returned true, so a closed list
            // leaves here.
            if (!open)
                return;
            for (const char* item : { "one", "two", "three" }) {
                if (ImGui::Selectable(item, chosen == item))
                    chosen = item;
                if (std::string_view(item) == "two") {
                    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                    second_row = { (a.x + b.x) / 2, (a.y + b.y) / 2 };
                }
            }
            ImGui::EndCombo();
        });
    };
    h.frame(body);
    h.frame(body);
    h.click(combo_centre);
    h.frames_until_idle(body);
    // Several frames with the list open: the card comes to the front in each.
    for (int i = 0; i < 4; ++i)
        h.frame(body);
    // second_row starts at zero and is written only while the list is drawn, so a value other than
    // zero shows that the first click opened it.
    ASSERT_NE(second_row.x, 0.0f);
    // The row belongs to a list opened from the modal card. If the card covered the list or took
    // the click, chosen would stay at "one".
    h.click(second_row);
    h.frames_until_idle(body);
    EXPECT_EQ(chosen, "two");
}

TEST(ShowDialog, TwoDialogsKeepTheirOwnPlacesAndAClosedModalHoldsNothing) {
    Harness h = themed(editors::dark_palette(), {1000, 700});
    bool show = true;
    int presses = 0;
    const auto body = [&](editors::Ui& ui) {
        // The button is submitted outside the dialogs and is 80 × 30, so (40, 15) is its middle
        // when it sits at the origin. The last click of the test confirms that it can be hit
        // there.
        if (ImGui::Button("under", ImVec2(80, 30)))
            ++presses;
        if (show) {
            show_dialog(ui, spec_of("narrow", 300, false), {});
            show_dialog(ui, spec_of("wide", 500, false), {});
            show_dialog(ui, spec_of("modal", 400, true), {});
        }
    };
    h.frame(body);
    h.frame(body);
    ImGui::SetCurrentContext(h.ui().context());
    // ImGui hashes a window name from "###" onwards, so this finds the dialog whatever visible
    // title stands before the marker.
    ImGuiWindow* narrow = ImGui::FindWindowByName("###dialog/narrow");
    ImGuiWindow* wide = ImGui::FindWindowByName("###dialog/wide");
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_NE(narrow, wide);
    EXPECT_EQ(narrow->Size.x, 300.0f);
    EXPECT_EQ(wide->Size.x, 500.0f);
    // Under a modal card the button takes no click.
    h.click({40, 15});
    h.frames_until_idle(body);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(modal_shown_last_frame(h.ui().context()));
    // A second frame is run without the dialogs because the query looks back one frame.
    show = false;
    h.frame(body);
    h.frame(body);
    EXPECT_FALSE(modal_shown_last_frame(h.ui().context()));
    // The same click as before now counts, so the earlier zero came from the modal and not from a
    // missed button.
    h.click({40, 15});
    h.frames_until_idle(body);
    EXPECT_EQ(presses, 1);
}

// The toolkit's blocks, each one freed kept for the next request of its
// size: a context made after another is destroyed lands at its address, as
// the C library's allocator is free to place it.
class RecycledBlocks {
public:
    // The functions in use are read before they are replaced, since blocks handed out earlier
    // still have to go back through them. ImGui keeps this object's address as its user data.
    RecycledBlocks() {
        ImGui::GetAllocatorFunctions(&alloc_, &free_, &user_);
        ImGui::SetAllocatorFunctions(allocate, release, this);
    }
    ~RecycledBlocks() {
        // The old functions are put back before the kept blocks are freed, so ImGui can no longer
        // be handed one of them. Blocks still in use are not freed here, so a context made under
        // this object must be destroyed before it.
        ImGui::SetAllocatorFunctions(alloc_, free_, user_);
        for (auto& [size, blocks] : kept_)
            for (void* block : blocks)
                std::free(block);
    }
    // A copy would share the kept blocks and free them a second time, and ImGui would still call
    // the object it was given.
    RecycledBlocks(const RecycledBlocks&) = delete;
    RecycledBlocks& operator=(const RecycledBlocks&) = delete;

private:
    static void* allocate(std::size_t size, void* self) {
        auto& r = *static_cast<RecycledBlocks*>(self);
        // Blocks are matched by exact size, and the one released last is handed out first.
        std::vector<void*>& blocks = r.kept_[size];
        void* block = blocks.empty() ? std::malloc(size) : blocks.back();
        if (!blocks.empty())
            blocks.pop_back();
        r.sizes_[block] = size;
        return block;
    }
    static void release(void* block, void* self) {
        auto& r = *static_cast<RecycledBlocks*>(self);
        // A block not recorded here was allocated before the swap, so it goes to the earlier free
        // function with its own user data.
        const auto mine = r.sizes_.find(block);
        if (mine == r.sizes_.end()) {
            r.free_(block, r.user_);
            return;
        }
        // The size is read through the iterator, so the block is filed before its record is
        // erased.
        r.kept_[mine->second].push_back(block);
        r.sizes_.erase(mine);
    }

    ImGuiMemAllocFunc alloc_ = nullptr;
    ImGuiMemFreeFunc free_ = nullptr;
    void* user_ = nullptr;
    // Sizes of the blocks now in use; release is not told a size and looks it up here. The maps
    // use the standard allocator, so keeping them does not call back into allocate.
    std::map<void*, std::size_t> sizes_;
    // Released blocks by size, waiting to be handed out again; the destructor frees them.
    std::map<std::size_t, std::vector<void*>> kept_;
};

// A window opened after one that closed under a modal card may get its
// context at the same address: none of the closed window's cards is its own,
// on any frame.
TEST(ShowDialog, AContextAtTheAddressOfAClosedOneShowsNoneOfItsModalCards) {
    // Declared first and so destroyed last: both harnesses allocate and free their contexts while
    // it is in place.
    const RecycledBlocks blocks;
    std::optional<Harness> closed(std::in_place, Vec2{600, 500});
    for (int i = 0; i < 8; ++i)
        closed->frame([](editors::Ui& ui) { show_dialog(ui, spec_of("modal", 400, true), {}); });
    ImGuiContext* const address = closed->ui().context();
    ASSERT_TRUE(modal_shown_last_frame(address));
    // The frame count is read before the reset destroys the context. After that, address is only
    // compared, never followed.
    const int last = address->FrameCount;
    closed.reset();

    Harness opened({600, 500});
    // Without the same address the rest would pass and prove nothing, so this is a condition of
    // the test.
    ASSERT_EQ(opened.ui().context(), address) << "the new context at the closed one's address";
    std::vector<int> under_a_card;
    // A new context counts its frames from the start, so a record left by the closed one could
    // match only once the counts meet. With last at 8, the loop goes on until the count has passed
    // 10.
    while (opened.ui().context()->FrameCount <= last + 2) {
        opened.frame([](editors::Ui&) {});
        if (modal_shown_last_frame(opened.ui().context()))
            under_a_card.push_back(opened.ui().context()->FrameCount);
    }
    EXPECT_EQ(under_a_card, std::vector<int>{}) << "frames whose keymap would be skipped";
}

// A floating card stays where it was put; when the window shrinks under it
// (or it never fitted) the next frame puts it back inside the window's area,
// its footer in reach. A window with no area (minimized) moves nothing.
TEST(ShowDialog, AFloatingCardIsPutBackInsideTheWindowInTheFrameAfterAResize) {
    struct Case {
        const char* name;
        Vec2 moved_to;  // where the card was dragged in the 1000 × 700 window
        Vec2 display;   // the window's size after
        std::optional<Vec2> stays;  // the card's place when it must not move
    };
    const Case cases[] = {
        {"narrower and lower", {650, 400}, {640, 420}, std::nullopt},
        {"narrower only", {650, 100}, {700, 700}, std::nullopt},
        {"lower only", {100, 400}, {1000, 400}, std::nullopt},
        {"larger: it stays", {650, 400}, {1200, 900}, Vec2{650, 400}},
        {"minimized: it stays", {650, 400}, {0, 0}, Vec2{650, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h = themed(editors::dark_palette(), {1000, 700});
        const auto body = [&](editors::Ui& ui) {
            show_dialog(ui, spec_of("floating", 300, false), [](editors::Ui&, DialogPart part) {
                if (part == DialogPart::Content)
                    ImGui::Dummy(ImVec2(10, 120));
            });
        };
        h.frame(body);
        h.frame(body);
        ImGui::SetCurrentContext(h.ui().context());
        // Stands in for a drag by setting the position by name, which acts on the current context.
        ImGui::SetWindowPos("###dialog/floating", ImVec2(c.moved_to.x, c.moved_to.y));
        h.frame(body);
        ImGuiWindow* card = ImGui::FindWindowByName("###dialog/floating");
        ASSERT_NE(card, nullptr);
        // The card must first stay where it was put while it fits; otherwise its place after the
        // resize would say nothing about the resize.
        ASSERT_EQ(card->Pos.x, c.moved_to.x) << "dragged there, it stays while it fits";
        ASSERT_EQ(card->Pos.y, c.moved_to.y) << "its height " << card->Size.y;

        h.set_display(c.display);
        // A single frame is run after the resize, so a card that needed a second one to come back
        // would fail.
        h.frame(body);
        ImGui::SetCurrentContext(h.ui().context());
        const ImVec2 pos = card->Pos, size = card->Size;
        // These cases return early because the bounds below do not suit them: a minimized window
        // is 0 × 0, and no card fits in that.
        if (c.stays) {
            EXPECT_EQ(pos.x, c.stays->x);
            EXPECT_EQ(pos.y, c.stays->y);
            continue;
        }
        EXPECT_GE(pos.x, 0.0f);
        EXPECT_GE(pos.y, 0.0f);
        // For the first case the right edge was at 650 + 300 = 950 in a window now 640 wide, so
        // the card has to move left. The half point allows for rounding.
        EXPECT_LE(pos.x + size.x, c.display.x + 0.5f) << "right edge at " << pos.x + size.x;
        EXPECT_LE(pos.y + size.y, c.display.y + 0.5f) << "bottom edge at " << pos.y + size.y;
    }
}

} // namespace
} // namespace orvella::ui
