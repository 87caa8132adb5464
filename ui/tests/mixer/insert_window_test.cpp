// A built-in effect's insert window drawn in the headless harness over a
// real document: its header, its song strip, the close and a gone insert.

#include "mixer/insert_window.hpp"

#include "effect_editors/instrument_editor.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "orvella/ui/effect_editors/insert_param_host.hpp"

#include <orvella/editors/secondary_windows.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

struct WindowRig {
    test::Rig rig;
    std::uint64_t track = 0;
    std::uint64_t insert = 0;
    Document doc = make(rig, track, insert);
    editors::testing::Harness harness{ { 900, 700 } };
    InsertEditorState editor{};
    InsertWindowOutcome out{};
    bool close = false;

    static Document make(test::Rig& rig, std::uint64_t& track, std::uint64_t& insert) {
        Project p = Project::create("Window", 48000);
        track = p.add_track("Bass");
        insert = *p.add_insert(ChainOwner::track(track), "eq", {});
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            editors::SecondaryFrame frame(ui, { { 0, 0 }, { 900, 700 } }, true, close, std::nullopt);
            BuiltinInsertWindow w{ &doc, ChainOwner::track(track), insert, 1, &editor };
            out = builtin_insert_window(frame, w);
        };
    }
    ~WindowRig() {
        if (auto host = InsertParamHost::of(doc, ChainOwner::track(track), insert))
            editor.effects.end_live_values(*host);
    }
};

TEST(BuiltinInsertWindow, DrawsHeaderEditorAndSongStripAndAnswersTheClose) {
    WindowRig r;
    r.harness.frame(r.body());
    const editors::PaintRecording rec = r.harness.record(r.body());
    EXPECT_NE(test::painted_text(rec, "Bypass"), nullptr) << "the header";
    EXPECT_NE(test::painted_text(rec, "0:00 / 0:00"), nullptr) << "the song strip's read-out";
    EXPECT_TRUE(r.out.keep_open);
    EXPECT_FALSE(r.out.position) << "an embedded window has no place of its own";

    r.close = true;
    r.harness.frame(r.body());
    EXPECT_FALSE(r.out.keep_open);
}

TEST(BuiltinInsertWindow, AGoneInsertDrawsNothingButTheClose) {
    WindowRig r;
    r.doc.history.edit("Remove", std::nullopt, [&](Project& p) { p.remove_insert(ChainOwner::track(r.track), r.insert); });
    const editors::PaintRecording rec = r.harness.record(r.body());
    EXPECT_EQ(test::painted_text(rec, "Bypass"), nullptr);
    EXPECT_TRUE(r.out.keep_open);
}

} // namespace
} // namespace orvella::ui
