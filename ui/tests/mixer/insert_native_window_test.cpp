// Insert windows as windows of their own beside a real main window on a
// private X server (no window manager): the header's bypass and its undo,
// the lower parts per effect, the fitting to the editor until a resize by
// hand, the embedded form, the close and the place a reopened window takes.

#include "mixer/insert_window.hpp"

#include "effect_windows/instrument_editor.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <X11/Xlib.h>
// Xlib's macros would shadow names of the test framework and of ours.
#undef None
#undef Bool
#undef Status

#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace orvella::ui {
namespace {

using editors::Vec2;

/** One open insert window as its opener keeps it. */
struct OpenWindow {
    std::uint64_t insert = 0;
    InsertEditorState editor{};
    InsertWindowOutcome out{};
    editors::PaintRecording last{};
    /** The drawing area of every frame, in order. */
    std::vector<editors::Rect> areas{};
    int frames = 0;
};

// Plays the opener. Each frame it describes a window for every entry of open, and each window's
// body draws its insert and leaves the outcome in the shared state. An entry that is erased is no
// longer described, and its native window goes away in a later frame.
class MainFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        for (auto& [id, window] : open) {
            editors::SecondaryWindowDescription description;
            description.title = "Insert " + std::to_string(id);
            // Only a starting size; the body then asks for the size its editor needs.
            description.inner_size = { 420.0f, 260.0f };
            // Without a remembered place the position stays unset and is left to the window
            // system.
            if (const auto place = places.find(id); place != places.end())
                description.position = place->second;
            // The callback shares ownership of the state, so the state lives on for as long as the
            // callback does, even after close() has erased the map entry.
            std::shared_ptr<OpenWindow> shared = window;
            Document* doc = document;
            editors::secondary_window(ui, "insert-editor-" + std::to_string(id), description,
                                      [shared, doc](editors::SecondaryFrame& frame) {
                                          shared->last.clear();
                                          shared->areas.push_back(frame.area());
                                          frame.ui().set_recording(&shared->last);
                                          BuiltinInsertWindow w{ doc, ChainOwner::track(1), shared->insert, 1,
                                                                 &shared->editor };
                                          w.monitor = Vec2{ 4000.0f, 3000.0f };
                                          shared->out = builtin_insert_window(frame, w);
                                          frame.ui().set_recording(nullptr);
                                          ++shared->frames;
                                      });
            // The place is kept outside the window's own state, because close() drops that state
            // and a reopened window needs the place.
            if (window->out.position)
                places[id] = *window->out.position;
        }
        ImGui::End();
    }
    Document* document = nullptr;
    std::map<std::uint64_t, std::shared_ptr<OpenWindow>> open{};
    std::map<std::uint64_t, Vec2> places{};
};

// The server is declared first and so outlives the session that talks to it; the document likewise
// outlives the frames, which keep a plain pointer to it.
struct Windows {
    editors::testing::XServer server{};
    test::Rig rig;
    Document doc = make(rig);
    std::unique_ptr<editors::WindowSession> session{};
    MainFrames frames{};

    static Document make(test::Rig& rig) {
        Project p = Project::create("Windows", 48000);
        Track track;
        track.id = 1;
        track.name = "Bass";
        for (const auto& [id, effect] : std::vector<std::pair<std::uint64_t, std::string>>{
                 { 10, "eq" }, { 11, "tuner" }, { 12, "synth" }, { 13, "gate" }, { 14, "compressor" }, { 15, "reverb" } })
            track.inserts.push_back(Insert{ .id = id, .effect = effect });
        p.tracks.emplace_back(std::move(track));
        // Higher than the ids set by hand, so that a newly allocated one cannot repeat them.
        p.next_id = 100;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    Windows() {
        frames.document = &doc;
        if (!server.running())
            return;
        session = test::open_test_window({ 900, 700 });
        if (session)
            session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    // Each window still open has its live values ended while document and editor state exist. The
    // session then goes before frames, which the order of declaration alone would turn round.
    ~Windows() {
        for (auto& [id, window] : frames.open)
            if (auto host = InsertParamHost::of(doc, ChainOwner::track(1), id))
                window->editor.effects.end_live_values(*host);
        session.reset();
    }
    // Always starts with a new state, so a reopened window remembers nothing of an earlier resize.
    // The reference holds until the insert is closed or opened again.
    OpenWindow& open(std::uint64_t insert) {
        auto& slot = frames.open[insert];
        slot = std::make_shared<OpenWindow>();
        slot->insert = insert;
        return *slot;
    }
    void close(std::uint64_t insert) { frames.open.erase(insert); }
    editors::SecondaryWindows& layer() { return session->secondary_windows(); }
    // The name must match the one the opener uses in ui(). The result is null before the window is
    // made, after it has gone and in embedded mode.
    editors::NativeWindow* native(std::uint64_t insert) {
        return layer().native_window("insert-editor-" + std::to_string(insert));
    }
    editors::Ui* window_ui(std::uint64_t insert) { return layer().window_ui("insert-editor-" + std::to_string(insert)); }
    // Tells whether the condition was met within the limit, so callers can assert on it and a
    // window that never comes does not hang the test.
    bool frames_until(const std::function<bool()>& done, int limit = 300) {
        return test::frames_until(*session, frames, done, limit);
    }
    // Frames until the window's size has held still for a few of its frames.
    Vec2 settled(std::uint64_t insert) {
        // No real size is negative, so the first frame cannot count as unchanged.
        Vec2 last{ -1, -1 };
        int still = 0;
        frames_until([&] {
            // A window that does not exist reads as size zero, which would soon count as settled;
            // wait for the native window before calling this.
            const Vec2 now = native(insert) ? native(insert)->inner_size() : Vec2{};
            still = now == last ? still + 1 : 0;
            last = now;
            // Six repeats in a row are enough. If the size never holds still, the frame limit ends
            // the wait and the latest size is returned.
            return still >= 6;
        });
        return last;
    }
    void click(std::uint64_t insert, Vec2 at) {
        test::click_in(*window_ui(insert), at, [&](int count) { frames_until([] { return false; }, count); });
    }
};

TEST(InsertNativeWindow, BypassIsOneStepAndTheLowerPartsFollowTheEffect) {
    Windows w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    struct Case {
        std::uint64_t insert;
        InsertWindowParts parts;
    };
    // Gate and compressor are the only ones with all three flags, as they take a key input; tuner
    // and synth have just the last.
    const Case cases[] = { { 10, { true, false, true } }, { 11, { false, false, true } }, { 12, { false, false, true } },
                           { 13, { true, true, true } },  { 14, { true, true, true } },  { 15, { true, false, true } } };
    for (const Case& c : cases)
        w.open(c.insert);
    // A few frames in each window, so that every outcome compared below comes from a body that has
    // really run.
    ASSERT_TRUE(w.frames_until([&] {
        for (const Case& c : cases)
            if (w.native(c.insert) == nullptr || w.frames.open[c.insert]->frames < 3)
                return false;
        return true;
    })) << "every insert in a window of its own";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert);
        EXPECT_EQ(w.frames.open[c.insert]->out.parts, c.parts);
    }

    // The header's buttons stand at the right edge: wait until the window has fitted.
    w.settled(10);
    OpenWindow& eq = *w.frames.open[10];
    const editors::Shape* bypass = test::painted_text(eq.last, "Bypass");
    ASSERT_NE(bypass, nullptr);
    w.click(10, bypass->rect.center());
    // The project is built without the history, so the click on Bypass accounts for the whole
    // stack.
    ASSERT_EQ(w.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(w.doc.history.undo_stack[0].label, "Bypass insert");
    EXPECT_TRUE(w.doc.project().insert(ChainOwner::track(1), 10)->bypass);
    w.doc.history.undo();
    EXPECT_FALSE(w.doc.project().insert(ChainOwner::track(1), 10)->bypass);

    // The window system's close: the body answers it on that frame.
    w.native(11)->close();
    // The body only reports the close through keep_open; taking the window off the list is left to
    // the opener, and this test does not do it.
    ASSERT_TRUE(w.frames_until([&] { return !w.frames.open[11]->out.keep_open; }));
    EXPECT_TRUE(w.frames.open[10]->out.keep_open);
}

// Another program destroys the compressor's window (a window manager's
// kill, `xdotool windowclose`): the requests about it that fail end nothing.
// Its body hears a close, the opener drops it, and the main window, the
// equalizer's window and the insert itself go on.
TEST(InsertNativeWindow, AWindowDestroyedByAnotherProgramClosesAloneAndTheRestGoesOn) {
    Windows w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    OpenWindow& eq = w.open(10);
    OpenWindow& compressor = w.open(14);
    ASSERT_TRUE(w.frames_until([&] { return w.native(10) != nullptr && w.native(14) != nullptr; }));
    ASSERT_TRUE(w.frames_until([&] { return compressor.frames >= 3; }));

    // A null name means the display in the environment, here the private server. The connection is
    // separate from the session's, so the destruction comes from outside.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, w.native(14)->host_window_id());
    // Waits until the server has carried out the request, so the window is surely destroyed before
    // frames run again.
    XSync(other, False);
    XCloseDisplay(other);

    ASSERT_TRUE(w.frames_until([&] { return !compressor.out.keep_open; })) << "the body heard a close";
    // The object for the window is still there and knows that its window is not; it goes only once
    // the opener drops the entry.
    EXPECT_TRUE(w.native(14)->gone());
    EXPECT_FALSE(w.native(10)->gone());
    w.close(14);
    ASSERT_TRUE(w.frames_until([&] { return w.native(14) == nullptr; }));

    const int main_pass = w.session->ui().pass();
    const int eq_frames = eq.frames;
    // An idle window need not draw by itself, so a repaint is requested before its frame count is
    // compared.
    w.native(10)->request_repaint();
    w.frames_until([] { return false; }, 10);
    // Ten frames are run and more than five passes asked for, which shows steady progress without
    // tying the test to an exact count.
    EXPECT_GT(w.session->ui().pass(), main_pass + 5) << "the main window's frames go on";
    EXPECT_GT(eq.frames, eq_frames) << "the other window still draws";
    EXPECT_TRUE(eq.out.keep_open);
    const Insert* insert = w.doc.project().insert(ChainOwner::track(1), 14);
    ASSERT_NE(insert, nullptr) << "the insert stays in its chain";
    EXPECT_FALSE(insert->bypass) << "and plays";

    // A window opened after it works as any other.
    OpenWindow& again = w.open(14);
    // The state is a new one, so these three frames were all drawn by the new window.
    ASSERT_TRUE(w.frames_until([&] { return w.native(14) != nullptr && again.frames >= 3; }));
    EXPECT_FALSE(w.native(14)->gone());
    EXPECT_TRUE(again.out.keep_open);
}

TEST(InsertNativeWindow, AWindowFitsItsEditorUntilResizedByHandAndReopensInPlace) {
    Windows w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    w.open(15);
    ASSERT_TRUE(w.frames_until([&] { return w.native(15) != nullptr; }));
    const Vec2 fitted = w.settled(15);
    EXPECT_NE(fitted, (Vec2{ 420.0f, 260.0f })) << "the window took its editor's size";
    // The fitting has changed the size by now, and the body must tell its own requests from a
    // user's.
    EXPECT_FALSE(w.frames.open[15]->out.by_hand) << "a size the program asked for is not by hand";

    // A resize by hand, long after the fifth frame: the window keeps it.
    const Vec2 hand{ fitted.x + 80.0f, fitted.y + 60.0f };
    // No window manager is there to drag an edge, so the test sets the size itself. The body did
    // not ask for this size, which is what makes it count as by hand.
    w.native(15)->set_inner_size(hand);
    ASSERT_TRUE(w.frames_until([&] { return w.frames.open[15]->out.by_hand; }));
    EXPECT_EQ(w.settled(15), hand);

    ASSERT_TRUE(w.frames.open[15]->out.position) << "the window system told where it is";
    // Copied out now, because the state that holds it is dropped with the window.
    const Vec2 place = *w.frames.open[15]->out.position;
    w.close(15);
    // The old native window has to be gone first; the reopened one uses the same name and would
    // otherwise not be a new window.
    ASSERT_TRUE(w.frames_until([&] { return w.native(15) == nullptr; }));
    w.open(15);
    ASSERT_TRUE(w.frames_until([&] { return w.native(15) != nullptr; }));
    const Vec2 again = w.settled(15);
    EXPECT_FALSE(w.frames.open[15]->out.by_hand) << "reopening fits afresh";
    // The size set by hand is forgotten while the place is kept: the size belongs to the dropped
    // state, the place to the opener.
    EXPECT_EQ(again, fitted);
    ASSERT_TRUE(w.frames.open[15]->out.position);
    EXPECT_NEAR(w.frames.open[15]->out.position->x, place.x, 2.0f) << "where it was";
    EXPECT_NEAR(w.frames.open[15]->out.position->y, place.y, 2.0f);
}

TEST(InsertNativeWindow, AnEmbeddedWindowChangesOnlyItsHeight) {
    Windows w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    // Set before the window is opened, so that it is embedded from its first frame.
    w.layer().set_embedded(true);
    OpenWindow& window = w.open(15);
    ASSERT_TRUE(w.frames_until([&] { return window.frames >= 8; }));
    EXPECT_EQ(w.native(15), nullptr) << "drawn inside the main window";
    // The first area is the one before any fitting, the last the one after at least eight frames.
    const editors::Rect first = window.areas.front(), now = window.areas.back();
    EXPECT_NE(now.height(), first.height()) << "the height follows the editor";
    EXPECT_EQ(now.width(), first.width()) << "the width stays";
}

} // namespace
} // namespace orvella::ui
