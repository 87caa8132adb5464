/*
 * Checks how a section's notes become blocks and how the What's New window paints them.
 * `whats_new_blocks` is tested on plain strings; the window tests go through `Shown`, which draws
 * the card in a headless ImGui context and records the painted texts or sends clicks. The sections
 * it holds are views, so their text must outlive it. The interface language is shared by the whole
 * process, so tests that depend on it hold an `EnglishAfter` guard.
 */
#include "windows/whats_new/whats_new_window.hpp"

#include "support/painted_text.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

namespace orvella::ui {
namespace {

using editors::testing::Harness;
using Blocks = std::vector<WhatsNewBlock>;

TEST(WhatsNewBlocks, BulletsGetTheirSignPlainLinesJoinAndMarkupShowsAsWritten) {
    struct Case {
        const char* name;
        std::string_view notes;
        Blocks expected;
    };
    // A blank line ends a block, and a line starting with a dash and a space starts an item. Any
    // other line is joined to the item before it with one space, its indentation dropped: "-
    // start" and "  and more" become one bullet. A single bullet marks the whole block as bullets,
    // so "intro" shares the flag with the item below it.
    const Case cases[] = {
        { "bullets", "- one *Button*\n- two `cmd`", { { { "\u2022  one *Button*", "\u2022  two `cmd`" }, true } } },
        { "a paragraph over two lines", "first line\nsecond line", { { { "first line second line" }, false } } },
        { "a bullet continued", "- start\n  and more", { { { "\u2022  start and more" }, true } } },
        { "a plain line then a bullet", "intro\n- item", { { { "intro", "\u2022  item" }, true } } },
        { "blocks apart, CR LF", "para\r\n\r\n- item\r\n", { { { "para" }, false }, { { "\u2022  item" }, true } } },
        { "a dash without its space", "-no bullet", { { { "-no bullet" }, false } } },
        { "empty", "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(whats_new_blocks(c.notes), c.expected);
    }
}

// The counts follow the shipped texts, so adding or removing a bullet means changing them here,
// and alike in both languages.
TEST(WhatsNewBlocks, TheShippedSectionsAreFiveBulletsAndOneParagraph) {
    for (std::string_view text : { WHATS_NEW_EN, WHATS_NEW_FR }) {
        const auto sections = whats_new_sections(text);
        // An ASSERT, since the lines below index both sections; the same goes for the block
        // counts.
        ASSERT_EQ(sections.size(), 2u);
        const Blocks bullets = whats_new_blocks(sections[0].notes);
        ASSERT_EQ(bullets.size(), 1u);
        EXPECT_TRUE(bullets[0].bullets);
        EXPECT_EQ(bullets[0].items.size(), 5u);
        const Blocks paragraph = whats_new_blocks(sections[1].notes);
        ASSERT_EQ(paragraph.size(), 1u);
        EXPECT_FALSE(paragraph[0].bullets);
        EXPECT_EQ(paragraph[0].items.size(), 1u);
    }
}

/** The window's card shown every frame in a headless context. */
struct Shown {
    // The view is larger than the 520-point card and the notes' height limit, so the sizes
    // measured come from the window's own rules and not from lack of room.
    Harness h{ { 900, 700 } };
    std::vector<WhatsNewSection> sections;
    // Written by the body during a frame and cleared before the next, so it speaks for the latest
    // frame alone; `asked` gathers it over all frames.
    bool close = false;
    /** The footer's "Close" was clicked in some frame. */
    bool asked = false;
    // Set from the dialog frame's own result and kept once true. It is separate from `asked`, so a
    // test can tell which of the two wanted to close.
    bool closed = false;

    explicit Shown(std::vector<WhatsNewSection> s) : sections(std::move(s)) {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        // ImGui lays out a window from sizes measured in the frame before, so one frame is not
        // enough for areas fitted to their content. The second lets them settle before a test
        // reads or clicks anything.
        frame();
        frame();
    }
    void draw(editors::Ui& ui) {
        close = false;
        // `show_dialog` stands on the left of the `||` on purpose: with `closed` first, a true
        // value would skip the call and the card would no longer be drawn.
        closed = show_dialog(ui, whats_new_spec(), [&](editors::Ui& body, DialogPart part) {
                     whats_new_body(body, part, sections, close);
                 }) || closed;
        asked = asked || close;
    }
    void frame() { h.frame([this](editors::Ui& ui) { draw(ui); }); }
    editors::PaintRecording record() { return h.record([this](editors::Ui& ui) { draw(ui); }); }
    // ImGui builds a child window's name from its parent's name and an id, hence the search for a
    // part of it. The context also keeps windows that are no longer drawn, which `Active` leaves
    // out. Gives nullptr if there is none; the pointer belongs to the context.
    ImGuiWindow* notes_area() {
        for (ImGuiWindow* w : h.ui().context()->Windows)
            if ((w->Flags & ImGuiWindowFlags_ChildWindow) && std::strstr(w->Name, "whats-new-notes") && w->Active)
                return w;
        return nullptr;
    }
    /** Every text painted, one blank between, so wrapped lines read on. */
    static std::string joined(const editors::PaintRecording& rec) {
        std::string all;
        for (const std::string& t : test::painted_texts(rec))
            all.append(t).append(" ");
        return all;
    }
};

TEST(WhatsNewBody, SectionsAreHeadedByTheirVersionAndNotesShowAsWritten) {
    editors::testing::EnglishAfter restore;
    Shown d(whats_new_sections(WHATS_NEW_EN));
    const auto rec = d.record();
    const auto texts = test::painted_texts(rec);
    // A text that was not painted gives the size of the list, which would still compare as
    // "later". Both headings are therefore asserted first, before their order is checked.
    const auto at = [&](std::string_view t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    ASSERT_NE(test::painted_text(rec, "Version 0.2.0"), nullptr);
    ASSERT_NE(test::painted_text(rec, "Version 0.1.0"), nullptr);
    EXPECT_LT(at("Version 0.2.0"), at("Version 0.1.0"));
    EXPECT_NE(test::painted_text(rec, "What's new"), nullptr);
    EXPECT_NE(test::painted_text(rec, "Orvella 0.2.0"), nullptr);
    EXPECT_NE(test::painted_text(rec, "\u2022  Help \u203a Manual opens the manual on the web site."), nullptr);
    const std::string all = Shown::joined(rec);
    // The stars and backticks are part of the searched text: the markup must reach the screen
    // untouched, not be turned into a style.
    EXPECT_NE(all.find("*Download and install*"), std::string::npos);
    EXPECT_NE(all.find("`sudo apt upgrade`"), std::string::npos);
    EXPECT_NE(all.find("The first preview, for testers"), std::string::npos);

    const DialogSpec spec = whats_new_spec();
    EXPECT_EQ(spec.id, "whats-new");
    EXPECT_EQ(spec.width, 520.0f);
    EXPECT_FALSE(spec.modal);
}

TEST(WhatsNewBody, InFrenchTheLabelsAreTranslated) {
    editors::testing::EnglishAfter restore;
    // Must come before the card is made, because `Shown` already draws two frames in its
    // constructor. The call reports whether it worked, and without French the searches below would
    // mean nothing.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    Shown d(whats_new_sections(WHATS_NEW_FR));
    const auto rec = d.record();
    EXPECT_NE(test::painted_text(rec, "Quoi de neuf"), nullptr);
    EXPECT_NE(test::painted_text(rec, "Fermer"), nullptr);
    // "Version" is spelled alike in both languages, so this line shows that the heading is there,
    // not that it was translated.
    EXPECT_NE(test::painted_text(rec, "Version 0.2.0"), nullptr);
    EXPECT_NE(test::painted_text(rec, "\u2022  Aide \u203a Manuel ouvre le manuel sur le site."), nullptr);
    // Finding "Fermer" does not rule out an English label painted beside it, so its absence is
    // checked too.
    EXPECT_EQ(test::painted_text(rec, "Close"), nullptr);
}

TEST(WhatsNewBody, TheFootersCloseAsksToCloseAndTheNotesScrollPast420Points) {
    editors::testing::EnglishAfter restore;
    {
        // The inner block destroys this card and its ImGui context before the second one is made
        // below.
        Shown d(whats_new_sections(WHATS_NEW_EN));
        ImGuiWindow* area = d.notes_area();
        ASSERT_NE(area, nullptr);
        EXPECT_LT(area->Size.y, k_whats_new_max_height) << "the shipped notes fit";
        EXPECT_EQ(area->ScrollMax.y, 0.0f);
        const editors::PaintRecording shown = d.record();
        const auto close = test::painted_text(shown, "Close");
        ASSERT_NE(close, nullptr);
        d.h.click(close->rect.center());
        // A click takes further frames to reach the button. They go through `draw`, so that
        // `asked` catches the one frame in which `close` is true.
        d.h.frames_until_idle([&](editors::Ui& ui) { d.draw(ui); });
        EXPECT_TRUE(d.asked);
        EXPECT_FALSE(d.closed) << "the footer's button is the body's, not the frame's";
    }
    std::string many;
    // Thirty sections of two bullets are far more than the area can hold. Counting down puts the
    // highest version on top, as in the shipped texts.
    for (int i = 30; i > 0; --i)
        many += "## 0.0." + std::to_string(i) + "\n\n- a change\n- another change\n\n";
    // `many` is declared before the card and so is destroyed after it, which keeps the section
    // views valid throughout.
    Shown d(whats_new_sections(many));
    d.frame();
    ImGuiWindow* area = d.notes_area();
    ASSERT_NE(area, nullptr);
    // Exact equality shows that the area grows up to the limit and stops there, and the scroll
    // range below takes what is left over.
    EXPECT_EQ(area->Size.y, k_whats_new_max_height);
    EXPECT_GT(area->ScrollMax.y, 0.0f);
}

} // namespace
} // namespace orvella::ui
