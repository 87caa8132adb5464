/*
 * Plays scripted pointer, wheel, key and clipboard input into a `Harness` and checks what the
 * toolkit's `Ui` makes of it. A test queues input first, through the harness's own calls or
 * `push_event`, and then runs frames whose body draws widgets or reads `ui.input()`. What a body
 * sees leaves it through captured locals or the returned draw data. Further tests cover separate
 * ImGui contexts, delayed repaint requests and tooltips held back when a window opens.
 */
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace orvella::editors {
namespace {

using testing::Harness;

// What one widget sensed over all the frames of a script.
struct Seen {
    int clicked = 0;
    int double_clicked = 0;
    int secondary_clicked = 0;
    int drag_started = 0;
    int drag_stopped = 0;
    Vec2 dragged_by;
};

// Plays the queued script on one widget and totals what it reports. The flags are added as 0 or 1,
// so each count is the number of frames that raised the flag, and one that stayed on for a second
// frame would show as 2. The id comes from the same name in each frame, which lets a press and a
// later release belong to one widget.
Seen run(Harness& h, Rect rect, Sense sense) {
    Seen seen;
    h.frames_until_idle([&](Ui& ui) {
        const Response r = ui.interact(rect, ui.make_id("widget"), sense);
        seen.clicked += r.clicked;
        seen.double_clicked += r.double_clicked;
        seen.secondary_clicked += r.secondary_clicked;
        seen.drag_started += r.drag_started;
        seen.drag_stopped += r.drag_stopped;
        seen.dragged_by.x += r.drag_delta.x;
        seen.dragged_by.y += r.drag_delta.y;
    });
    // One more frame so a release in the last frame is seen settled.
    h.frame([&](Ui& ui) { ui.interact(rect, ui.make_id("widget"), sense); });
    return seen;
}

TEST(ScriptedInput, ClicksSurviveAPressAndReleaseInOneFrame) {
    const Rect button{{50, 50}, {150, 80}};
    struct Case {
        const char* name;
        std::function<void(Harness&)> script;
        Sense sense;
        // Expected totals. A double click counts as two clicks and one double click.
        int clicked, double_clicked, secondary;
    };
    const Case cases[] = {
        {"one click", [](Harness& h) { h.click({60, 60}); }, Sense::Click, 1, 0, 0},
        {"click outside", [](Harness& h) { h.click({10, 10}); }, Sense::Click, 0, 0, 0},
        {"two clicks far apart in time",
         [](Harness& h) {
             h.click({60, 60});
             // Makes a frame last half a second, which parts the clicks enough that they stay two
             // single ones although they hit the same point.
             h.time_step(0.5f);
             h.click({60, 60});
         },
         Sense::Click, 2, 0, 0},
        {"double click", [](Harness& h) { h.double_click({60, 60}); }, Sense::Click, 2, 1, 0},
        {"press inside, release outside",
         [](Harness& h) {
             h.press({60, 60});
             h.move_to({300, 300});
             h.release({300, 300});
         },
         Sense::Click, 0, 0, 0},
        {"secondary click", [](Harness& h) { h.click({60, 60}, PointerButton::Secondary); }, Sense::Click, 0, 0, 1},
        {"hover only senses no click", [](Harness& h) { h.click({60, 60}); }, Sense::Hover, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.frame({});
        c.script(h);
        const Seen seen = run(h, button, c.sense);
        EXPECT_EQ(seen.clicked, c.clicked);
        EXPECT_EQ(seen.double_clicked, c.double_clicked);
        EXPECT_EQ(seen.secondary_clicked, c.secondary);
    }
}

TEST(ScriptedInput, DragsReportStartMovementAndStop) {
    // From nowhere, and from a pointer resting elsewhere: the way to the
    // press point is not part of the drag.
    for (const bool resting_elsewhere : {false, true}) {
        SCOPED_TRACE(resting_elsewhere);
        Harness h;
        if (resting_elsewhere) {
            h.move_to({300, 200});
        }
        // Lets the resting pointer arrive in a frame of its own before the drag is queued. Were
        // the way from (300, 200) to the press point counted, x would come to 60 - 300 + 40 =
        // -200.
        h.frame({});
        h.drag({60, 60}, {100, 40}, 4);
        const Seen seen = run(h, {{50, 50}, {150, 80}}, Sense::Drag);
        EXPECT_EQ(seen.drag_started, 1);
        EXPECT_EQ(seen.drag_stopped, 1);
        // End minus start, 100 - 60 and 40 - 60, however the way is split over frames.
        EXPECT_FLOAT_EQ(seen.dragged_by.x, 40);
        EXPECT_FLOAT_EQ(seen.dragged_by.y, -20);
    }
}

TEST(ScriptedInput, AQuickDragWithinOneFrameMovesAsFarAsASlowOne) {
    // A fast hand or a tablet: the press, the whole way and the release
    // arrive before one frame; then the same with a few moves on the way.
    for (const int moves : {1, 3}) {
        SCOPED_TRACE(moves);
        Harness h;
        h.frame({});
        h.move_to({60, 60}).press({60, 60});
        for (int i = 1; i <= moves; ++i) {
            // One move goes straight to 210; three stop at 110, 160 and 210. Both end on the
            // release point, so the total must be 210 - 60 = 150.
            h.move_to({60.0f + 150.0f * static_cast<float>(i) / static_cast<float>(moves), 60});
        }
        h.release({210, 60});
        const Seen seen = run(h, {{50, 50}, {150, 80}}, Sense::Drag);
        EXPECT_EQ(seen.drag_started, 1);
        EXPECT_EQ(seen.drag_stopped, 1);
        EXPECT_EQ(seen.clicked, 0);
        EXPECT_FLOAT_EQ(seen.dragged_by.x, 150);
        EXPECT_FLOAT_EQ(seen.dragged_by.y, 0);
    }
}

TEST(ScriptedInput, WheelUnitsShiftAndTimeStepReachTheFrame) {
    struct Case {
        const char* name;
        Vec2 delta;
        WheelUnit unit;
        // Expected vertical scroll once converted to points; a page is the height of the 800 by
        // 600 harness.
        float points;
    };
    const Case cases[] = {
        {"points", {0, 3}, WheelUnit::Point, 3},
        {"lines", {0, -2}, WheelUnit::Line, -2 * points_per_line},
        {"pages", {0, 1}, WheelUnit::Page, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h({800, 600});
        h.wheel(c.delta, c.unit).shift(true).time_step(0.025f);
        FrameInput seen;
        h.frame([&](Ui& ui) { seen = ui.input(); });
        ASSERT_EQ(seen.wheel.size(), 1u);
        EXPECT_EQ(seen.wheel[0].unit, c.unit);
        EXPECT_EQ(seen.wheel[0].delta, c.delta);
        EXPECT_FLOAT_EQ(seen.scroll_delta.y, c.points);
        EXPECT_TRUE(seen.modifiers.shift);
        EXPECT_FLOAT_EQ(seen.dt, 0.025f);
        // With nothing new queued, the wheel event must be gone, or one turn would scroll again in
        // each later frame.
        h.frame([&](Ui& ui) { seen = ui.input(); });
        EXPECT_TRUE(seen.wheel.empty());
    }
}

TEST(ScriptedInput, ScrollAreasTakeTheWheelUnlessAControlClearedIt) {
    for (const bool consumed : {false, true}) {
        SCOPED_TRACE(consumed);
        Harness h;
        // Starts at a value no scroll position takes, so a body that never ran cannot pass for an
        // unscrolled list.
        float scroll = -1;
        auto body = [&](Ui& ui) {
            ImGui::BeginChild("list", {200, 100});
            ImGui::Dummy({180, 1000});
            if (consumed) {
                ui.consume_scroll();
            }
            scroll = ImGui::GetScrollY();
            ImGui::EndChild();
        };
        h.move_to({50, 50});
        // The child must exist before the wheel turns, as ImGui finds the hovered window among
        // those of earlier frames.
        h.frame(body);
        h.frame(body);
        h.wheel({0, -1}, WheelUnit::Line);
        h.frame(body);
        h.frame(body);
        // Turning by -1 line scrolls down, so the offset grows by one positive line.
        EXPECT_FLOAT_EQ(scroll, consumed ? 0.0f : points_per_line);
    }
}

// Builds a press or release whose logical and physical key agree. The modifiers travel on the
// event itself, apart from the state that `modifiers_event` reports.
InputEvent key_event(Key key, bool pressed, Modifiers modifiers = {}) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = key;
    e.physical_key = key;
    e.pressed = pressed;
    e.modifiers = modifiers;
    return e;
}

// `Copy` and `Cut` are sent with the text left empty, since what they hand out comes from the
// field's selection.
InputEvent text_event(InputEvent::Kind kind, std::string text = {}) {
    InputEvent e;
    e.kind = kind;
    e.text = std::move(text);
    return e;
}

InputEvent modifiers_event(Modifiers modifiers) {
    InputEvent e;
    e.kind = InputEvent::Kind::Modifiers;
    e.modifiers = modifiers;
    return e;
}

TEST(ScriptedInput, KeysTextAndClipboardEventsReachATextField) {
    Harness h;
    std::string copied;
    // The reader returns text that no event carries, so a paste that asked the clipboard would
    // show in `buffer`.
    h.ui().set_clipboard([] { return std::string("from the clipboard"); },
                         [&](const std::string& text) { copied = text; });
    char buffer[64] = "";
    bool focus = true;
    const Harness::Body body = [&](Ui&) {
        if (focus) {
            ImGui::SetKeyboardFocusHere();
            focus = false;
        }
        ImGui::InputText("##field", buffer, sizeof buffer);
    };
    // Runs more frames than one event needs: a key pressed and released in one batch is spread
    // over two frames, and focus takes effect after the frame that asked for it.
    const auto settle = [&] {
        for (int i = 0; i < 8; ++i) {
            h.frame(body);
        }
    };
    settle();
    Ui& ui = h.ui();

    ui.push_event(text_event(InputEvent::Kind::Text, "abc"));
    settle();
    EXPECT_STREQ(buffer, "abc");

    // A press and its release in one frame still delete one character.
    ui.push_event(key_event(Key::Backspace, true));
    ui.push_event(key_event(Key::Backspace, false));
    settle();
    EXPECT_STREQ(buffer, "ab");

    // A paste inserts the event's text, not what the clipboard holds later.
    ui.push_event(text_event(InputEvent::Kind::Paste, "xyz"));
    settle();
    EXPECT_STREQ(buffer, "abxyz");

    const Modifiers ctrl{false, true, false, true};
    // The modifiers go down before the A and up after it, so the field sees a select-all and the
    // copy arrives with nothing held.
    ui.push_event(modifiers_event(ctrl));
    ui.push_event(key_event(Key::A, true, ctrl));
    ui.push_event(key_event(Key::A, false, ctrl));
    ui.push_event(modifiers_event({}));
    ui.push_event(text_event(InputEvent::Kind::Copy));
    settle();
    EXPECT_EQ(copied, "abxyz");
    EXPECT_STREQ(buffer, "abxyz") << "a copy leaves the text";

    // The selection outlives the copy, so the cut takes the whole text without selecting again.
    ui.push_event(text_event(InputEvent::Kind::Cut));
    settle();
    EXPECT_EQ(copied, "abxyz");
    EXPECT_STREQ(buffer, "");
}

TEST(ScriptedInput, TheFramesEventsAreListedInOrder) {
    Harness h;
    InputEvent drop;
    drop.kind = InputEvent::Kind::Drop;
    drop.paths = {"/music/a.wav", "/music/b.flac"};
    h.ui().push_event(key_event(Key::F5, true));
    h.ui().push_event(drop);
    h.ui().push_event(key_event(Key::F5, false));
    h.ui().push_event(key_event(Key::F5, true));
    std::vector<std::vector<InputEvent::Kind>> frames;
    for (int i = 0; i < 3; ++i) {
        h.frame([&](Ui& ui) {
            std::vector<InputEvent::Kind> kinds;
            for (const auto& e : ui.input().events) {
                kinds.push_back(e.kind);
            }
            frames.push_back(kinds);
        });
    }
    using K = InputEvent::Kind;
    // Each key changes once a frame; the drop comes with the press before it.
    const std::vector<std::vector<K>> expected = {{K::Key, K::Drop}, {K::Key}, {K::Key}};
    EXPECT_EQ(frames, expected);
    // Between frames `input()` still returns the last frame's events, here the second press of F5.
    EXPECT_EQ(h.ui().input().events.size(), 1u);
}

TEST(Contexts, AContextMadeDuringAnotherOnesFrameIsSetUpOnItsOwn) {
    Harness first;
    first.frame([](Ui&) {});
    ASSERT_EQ(ImGui::GetCurrentContext(), first.ui().context());
    Harness second;
    EXPECT_EQ(Ui::of(first.ui().context()), &first.ui());
    EXPECT_EQ(Ui::of(second.ui().context()), &second.ui());
    // With a null `IniFilename` ImGui neither loads nor saves window settings on disk by itself.
    EXPECT_EQ(second.ui().context()->IO.IniFilename, nullptr);
    EXPECT_EQ(first.ui().context()->IO.IniFilename, nullptr);
    // The caller's context stays current.
    EXPECT_EQ(ImGui::GetCurrentContext(), first.ui().context());
}

TEST(Repaints, TheEarliestDelayedRequestOfAFrameWinsAndTheNextFrameStartsWithNone) {
    using std::chrono::milliseconds;
    Harness h;
    std::optional<milliseconds> seen;
    h.frame([&](Ui& ui) {
        EXPECT_FALSE(ui.repaint_after());
        ui.request_repaint_after(milliseconds(100));
        // The shortest delay stands between two longer ones, so keeping the first or the last
        // request would not give 30.
        ui.request_repaint_after(milliseconds(30));
        ui.request_repaint_after(milliseconds(50));
        seen = ui.repaint_after();
    });
    EXPECT_EQ(seen, milliseconds(30));
    // A delayed frame is no frame wanted at once.
    EXPECT_FALSE(h.ui().repaint_wanted());
    h.frame([&](Ui& ui) { seen = ui.repaint_after(); });
    EXPECT_FALSE(seen);
}

/** Whether the frame's draw data holds a tooltip of the toolkit. */
bool draws_tooltip(const ImDrawData* data) {
    // Looks for a list whose owner window has ImGui's tooltip prefix. The name can be null, so
    // that is tested before a string view is made from it, and a list without vertices puts
    // nothing on screen and does not count.
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const char* owner = data->CmdLists[i]->_OwnerName;
        if (owner != nullptr && std::string_view(owner).starts_with("##Tooltip") && data->CmdLists[i]->VtxBuffer.Size > 0)
            return true;
    }
    return false;
}

// A window opened by a click leaves the pointer over what lay beneath it:
// that item's tooltip waits for the pointer to move, for any window opened,
// not for one dialog of the program.
TEST(Tooltips, HeldBackAfterAWindowOpensTheyComeBackOnTheFirstPointerMove) {
    struct Case {
        const char* what;
        std::function<void()> open; ///< drawn every frame once opened
        bool holds;
    };
    const Case cases[] = {
        { "a window",
          [] {
              // Well clear of the target, which ends at (150, 80), so the window does not cover
              // the pointer: a missing tooltip comes from the opening, not from a lost hover.
              ImGui::SetNextWindowPos({ 400, 300 });
              ImGui::Begin("opened", nullptr, ImGuiWindowFlags_NoSavedSettings);
              ImGui::TextUnformatted("a dialog");
              ImGui::End();
          },
          true },
        // A child window appears whenever a scroll area first shows: it
        // opens nothing over the pointer.
        { "a child window",
          [] {
              ImGui::SetCursorScreenPos({ 400, 300 });
              ImGui::BeginChild("area", { 100, 50 });
              ImGui::TextUnformatted("a list");
              ImGui::EndChild();
          },
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        bool opened = false;
        const auto body = [&](Ui&) {
            ImGui::SetCursorScreenPos({ 50, 50 });
            ImGui::Button("target", { 100, 30 });
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("what the target does");
            if (opened)
                c.open();
        };
        h.frame(body);
        h.move_to({ 60, 60 });
        // The button was laid out in the frame before the pointer came; this one takes in the
        // move, and the tooltip is looked for in the next.
        h.frame(body);
        ASSERT_TRUE(draws_tooltip(h.frame(body))) << "the tooltip shows while the pointer rests";
        opened = true;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(draws_tooltip(h.frame(body)), !c.holds) << "frame " << i << " after the opening";
        // One point to the right is still on the target, so the movement alone brings the tooltip
        // back.
        h.move_to({ 61, 60 });
        h.frame(body);
        EXPECT_TRUE(draws_tooltip(h.frame(body))) << "back once the pointer moved";
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(draws_tooltip(h.frame(body))) << "and it stays";
    }
}

} // namespace
} // namespace orvella::editors
