// The metronome and reference windows of the real App in a window on a
// private X server: a right-click on the transport bar's click button or
// its REF opens them, a sound chosen marks the project unsaved without an
// undo step, a song chosen through the (scripted) file dialog shows in the
// "File" row, and each closes by its header's close.

#include "support/drawn_glyphs.hpp"
#include "support/window_rig.hpp"

#include "transport/transport_context.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

struct TransportWindowsRig {
    test::WindowRig t{ { 1280, 720 } };

    /** The REF button of the transport bar: the highest "REF" painted. */
    std::optional<editors::Rect> ref_button() {
        std::optional<editors::Rect> found;
        for (const editors::Shape& s : t.record())
            if (s.kind == editors::Shape::Kind::Text && s.text == "REF" && (!found || s.rect.min.y < found->min.y))
                found = s.rect;
        return found;
    }
    ImGuiWindow* card(const char* id) { return t.shown((std::string("###dialog/") + id).c_str()); }
    void close_by_header(const char* id) {
        ImGuiWindow* w = card(id);
        ASSERT_NE(w, nullptr) << id;
        t.click({ w->Pos.x + w->Size.x - 24.0f, w->Pos.y + 27.0f });
        t.frame(2);
    }
    /** Clicks where the toolkit itself drew `text` (a list entry). */
    void click_drawn(std::string_view text) {
        t.frame();
        const std::vector<editors::Vec2> at = test::drawn_text(ImGui::GetDrawData(), text);
        ASSERT_FALSE(at.empty()) << text;
        t.click(test::text_point(ImGui::GetDrawData(), text));
    }
    std::vector<std::string> undo_rows() {
        std::vector<std::string> rows;
        for (const std::string& s : test::painted_texts(t.record()))
            if (s.starts_with("Undo"))
                rows.push_back(s);
        return rows;
    }
};

TEST(TransportWindowsWindow, TheClickButtonsRightClickOpensTheMetronomeWhoseSoundMarksTheProjectUnsaved) {
    TransportWindowsRig w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(3);
    Document& doc = *w.t.app->document();
    ASSERT_FALSE(doc.unsaved());
    ASSERT_TRUE(w.t.click_text("Edit"));
    const std::vector<std::string> undo_before = w.undo_rows();
    ASSERT_FALSE(undo_before.empty());
    w.t.key(editors::Key::Escape);
    w.t.frame(2);

    const std::optional<editors::Rect> ref = w.ref_button();
    ASSERT_TRUE(ref);
    // The click button sits just left of REF: its 30-point face ends 3
    // points before REF's 38-point one.
    w.t.secondary_click({ ref->center().x - 19.0f - 3.0f - 15.0f, ref->center().y });
    ImGuiWindow* card = w.card("metronome");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(w.t.paints("Metronome"));
    // The body scrolls, so that the header's close and the footer stay on
    // a screen lower than the whole body.
    EXPECT_GE(card->Pos.y, 0.0f);
    EXPECT_LE(card->Pos.y + card->Size.y, 720.0f);
    EXPECT_EQ(w.card("reference"), nullptr);
    EXPECT_FALSE(doc.project().metronome.enabled) << "a right-click does not switch the click";

    w.click_drawn("Beep");
    w.click_drawn("Wood block");
    w.t.frame(2);
    EXPECT_EQ(doc.project().metronome.sound, MetronomeSound::Woodblock);
    EXPECT_TRUE(doc.unsaved());
    EXPECT_TRUE(doc.title().ends_with(" *")) << doc.title();
    EXPECT_TRUE(doc.history.undo_stack.empty());
    ASSERT_TRUE(w.t.click_text("Edit"));
    EXPECT_EQ(w.undo_rows(), undo_before) << "Edit › Undo stays as it was";
    w.t.key(editors::Key::Escape);
    w.t.frame(2);

    w.close_by_header("metronome");
    EXPECT_EQ(w.card("metronome"), nullptr);
    EXPECT_FALSE(window_flag(w.t.ui(), k_metronome_window_open));
}

TEST(TransportWindowsWindow, RefsRightClickOpensTheReferenceWindowAndTheChosenSongShowsInTheFileRow) {
    TransportWindowsRig w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(3);
    const std::optional<editors::Rect> ref = w.ref_button();
    ASSERT_TRUE(ref);
    w.t.secondary_click(ref->center());
    ASSERT_NE(w.card("reference"), nullptr);
    EXPECT_TRUE(w.t.paints("Reference track"));
    EXPECT_TRUE(w.t.paints("None"));

    ASSERT_TRUE(w.t.click_text("Choose a song…"));
    EXPECT_EQ(w.t.r.dialogs->opened, std::vector<std::string>{ "reference" });
    const fs::path song = w.t.r.dir.path() / "Reference song.wav";
    w.t.r.dialogs->answer("reference", song);
    w.t.frame(3);
    Document& doc = *w.t.app->document();
    ASSERT_TRUE(doc.project().reference.has_value());
    EXPECT_TRUE(w.t.paints("Reference song.wav"));
    EXPECT_TRUE(w.t.paints("Measuring…") || w.t.paints("Hear the reference"));

    w.close_by_header("reference");
    EXPECT_EQ(w.card("reference"), nullptr);
    EXPECT_FALSE(window_flag(w.t.ui(), k_reference_window_open));
}

} // namespace
} // namespace orvella::ui
