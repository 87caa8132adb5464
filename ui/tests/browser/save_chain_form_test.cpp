// The save-chain form in a headless frame: blank names, the warning when
// the chain file would be replaced, the numbered effects, and Enter or Save
// asking for the save once.

#include "browser/save_chain_form.hpp"

#include "support/drawn_frames.hpp"
#include "support/key_events.hpp"
#include "support/painted_text.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

constexpr const char* k_warning = "A chain of this name exists: saving replaces it.";

// Each frame runs the form twice over the same state, first with false and then with true, and
// only the second call's result feeds cancelled.
struct Form : test::DrawnFrames {
    SaveChainForm form;
    bool cancelled = false;
    Form() : DrawnFrames({ 600, 500 }) {}
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            save_chain_form(form, ui, false);
            // The call stands to the left of || so that it still runs once cancelled is true; the
            // other way round, a cancelled form would stop getting its second call.
            cancelled = save_chain_form(form, ui, true) || cancelled;
        };
    }
    void frame() { DrawnFrames::draw(body()); }
    /** Painted through the painter or drawn by the toolkit. */
    bool reads(std::string_view text) {
        // This records the body anew instead of reading the last frame, so asking for a text also
        // runs the form. A painted text has to match in full.
        const std::vector<std::string> painted = test::painted_texts(h.record(body()));
        return std::find(painted.begin(), painted.end(), text) != painted.end() || shows(text);
    }
    void enter() {
        // The key events are queued before the frame is drawn, since the form handles them while
        // it runs.
        for (const editors::InputEvent& e : test::key_stroke(editors::Key::Enter))
            h.ui().push_event(e);
        frame();
    }
};

TEST(SaveChainForm, NamesAreComparedByTheFileTheyWouldWrite) {
    const std::vector<std::string> existing{ "Vox Lead", "Vocal/chain", "vox" };
    // Outer spaces are dropped but case counts. "Vocal?chain" is taken because it and
    // "Vocal/chain" come to the same file name.
    const std::pair<const char*, bool> cases[] = {
        { "  vox lead ", false },  // another file name: "vox lead" beside "Vox Lead"
        { "Vox Lead", true },      { "  Vox Lead ", true }, { "Vocal?chain", true },
        { "Vox", false },          { "vox", true },         { "Drums", false },
    };
    for (const auto& [name, taken] : cases)
        EXPECT_EQ(chain_name_taken(name, existing), taken) << name;
    EXPECT_TRUE(chain_name_blank("   \t"));
    EXPECT_FALSE(chain_name_blank(" a "));
}

TEST(SaveChainForm, ABlankNameNeitherWarnsNorSaves) {
    Form f;
    f.form.name = "    ";
    // The same blank name is listed as existing, so a plain comparison would find a match;
    // blankness alone has to hold the warning back.
    f.form.existing = { "    " };
    f.frame();
    EXPECT_FALSE(f.reads(k_warning));
    f.enter();
    EXPECT_FALSE(f.form.save_requested) << "Enter does nothing";
    // The point is looked up in the last drawn frame, so a frame must come before the click, and
    // another after it to act on it.
    f.h.click(test::text_point(f.last, "Save"));
    f.frame();
    EXPECT_FALSE(f.form.save_requested) << "Save is not ready";
    EXPECT_TRUE(f.form.focused);
}

TEST(SaveChainForm, TheWarningTheNumberedEffectsAndOneSaveForEnter) {
    Form f;
    f.form.name = "Vox Lead ";
    f.form.existing = { "Vox Lead" };
    f.form.effects = { "EQ", "Compressor", "De-esser", "Delay", "Reverb" };
    f.frame();
    EXPECT_TRUE(f.reads(k_warning));
    EXPECT_TRUE(f.reads("5 effect(s)"));
    for (const char* row : { "1. EQ", "2. Compressor", "3. De-esser", "4. Delay", "5. Reverb" })
        EXPECT_TRUE(f.reads(row)) << row;
    EXPECT_FALSE(f.form.save_requested);
    f.enter();
    EXPECT_TRUE(f.form.save_requested);
    // The form leaves the flag set, so the test clears it; a press handled again would set it in
    // the next frame.
    f.form.save_requested = false;
    f.frame();
    EXPECT_FALSE(f.form.save_requested) << "only in the frame of the press";

    f.h.click(test::text_point(f.last, "Cancel"));
    f.frame();
    EXPECT_TRUE(f.cancelled);
    EXPECT_FALSE(f.form.save_requested);
    f.h.click(test::text_point(f.last, "Save"));
    f.frame();
    EXPECT_TRUE(f.form.save_requested);
}

TEST(SaveChainForm, NoEffectsShowACountOfNought) {
    Form f;
    f.form.name = "Empty";
    f.frame();
    EXPECT_TRUE(f.reads("0 effect(s)"));
    EXPECT_FALSE(f.reads("1."));
}

} // namespace
} // namespace orvella::ui
