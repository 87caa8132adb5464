// The timeline's selection gestures through the real App in a window on a
// private X server: scripted drags and clicks on the tracks, read back from
// the tab's view, the document and the engine stand-in; and the clip menu's
// effect rows carried out by the App on the Mixer pane's view.
#include "support/key_events.hpp"
#include "support/window_rig.hpp"
#include "timeline/automation/timeline_lanes.hpp"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
// Xlib's macros would shadow names of the test framework and of ours.
#undef None
#undef Bool
#undef Status

#include <algorithm>
#include <cmath>

namespace orvella::ui::test {
namespace {

using editors::Vec2;
using Ids = std::vector<std::uint64_t>;

/** Tracks 1 and 2, each with clips of one beat at the start of bars 1 to 3
    (ids track × 10 + bar), and a MIDI clip (id 99) in bar 4 of track 2. */
Project two_rows() {
    Project p = Project::create("Window", 48000);
    for (std::uint64_t t = 1; t <= 2; ++t) {
        Track track;
        track.id = t;
        track.name = "Track " + std::to_string(t);
        for (std::uint64_t bar = 0; bar < 3; ++bar) {
            Clip c;
            c.id = t * 10 + bar;
            c.start = bar * 96000;
            c.length = 24000;
            track.clips.push_back(c);
        }
        if (t == 2) {
            Clip midi;
            midi.id = 99;
            midi.start = 3 * 96000;
            midi.length = 24000;
            midi.notes = Shared<NoteList>(NoteList{ Note{ 0, 1000, 60, 100 } });
            track.clips.push_back(midi);
        }
        p.tracks.emplace_back(std::move(track));
    }
    p.next_id = 1000;
    return p;
}

struct TimelineWindow {
    /** The App on the project `make` gives, in a window tall enough for room
        below the rows under the menu and transport bars. */
    /** `shortcuts`: with the default key map, as a first start has it. */
    explicit TimelineWindow(Project (*make)() = two_rows, bool shortcuts = false)
        : t({ 1000, 720 }, [make, shortcuts](AppRig& r) {
              r.adjust = [&r, make, shortcuts](AppStart& start) {
                  start.document = std::make_shared<Document>(
                      Document::create(make(), std::nullopt, r.folders(), false, r.rig.env()));
                  if (shortcuts)
                      start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
              };
          }) {}

    WindowRig t;

    TimelineView& view() { return t.app->view().timeline; }
    /** The screen point of a time on a row, `within` points below its top. */
    Vec2 at(std::uint64_t time, std::size_t row, float within) {
        const TimelineView& v = view();
        return { v.clip_area.min.x + static_cast<float>((static_cast<double>(time) - v.scroll_samples) /
                                                        v.samples_per_pixel),
                 v.clip_area.min.y + v.row_tops[row] - v.scroll_y + within };
    }
    /** A double click on the notes of the MIDI clip of `two_rows`. */
    void double_click_midi_clip() {
        const Vec2 on_notes = at(3 * 96000 + 12000, 1, 50.0f);
        t.pointer(on_notes);
        t.frame();
        t.click(on_notes);
        t.click(on_notes);
    }
    void drag(Vec2 from, Vec2 to) {
        t.pointer(from);
        t.frame();
        t.pointer(from, true);
        t.frame();
        t.pointer({ (from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f });
        t.frame();
        t.pointer(to);
        t.frame();
        t.pointer(to, false);
        t.frame(3);
    }
};

TEST(TimelineWindow, MarqueeEitherWayAndAClickBelowTheRows) {
    TimelineWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    ASSERT_EQ(w.view().rows.size(), 2u);
    // From the empty half of bar 1 on track 1 to that of bar 2 on track 2.
    const Vec2 a = w.at(48000, 0, 20.0f);
    const Vec2 b = w.at(96000 + 48000, 1, 20.0f);
    w.drag(a, b);
    EXPECT_EQ(w.view().selected_clips, (Ids{ 11, 21 }));
    w.view().selected_clips.clear();
    w.drag(b, a);
    EXPECT_EQ(w.view().selected_clips, (Ids{ 11, 21 }));

    w.view().track_height = 40.0f;
    w.t.frame(2);
    const Vec2 below{ a.x, w.view().clip_area.min.y + w.view().content_height + 30.0f };
    ASSERT_LT(below.y, w.view().clip_area.max.y);
    w.t.click(below);
    EXPECT_TRUE(w.view().selected_clips.empty());
    EXPECT_TRUE(w.t.app->document()->selected_tracks.empty());
    ASSERT_FALSE(w.t.r.rig.engine->commands.empty());
    EXPECT_EQ(w.t.r.rig.engine->commands.back().rfind("Seek ", 0), 0u);
}

// The demo's tempo (120 bpm in 4/4 at 48 kHz) at 2000 samples per pixel: a
// beat is 12 points, a bar 48, every bar numbered and every beat ticked.
TEST(TimelineWindow, TheRulerNumbersEveryBarAndTicksEveryBeat) {
    TimelineWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    w.view().samples_per_pixel = 2000.0;
    w.view().scroll_samples = 0.0;
    w.t.frame(2);
    const editors::PaintRecording rec = w.t.record();
    const editors::Rect ruler = w.view().ruler_rect;
    ASSERT_GT(ruler.height(), 20.0f);
    const float left = w.view().clip_area.min.x;

    std::vector<std::uint8_t> shown;
    if (GLFWwindow* handle = w.t.session->window().handle())
        shown = editors::testing::shown_pixels(handle, 1000, 720);
    ASSERT_EQ(shown.size(), 1000u * 720u * 3u);
    const auto brightness = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 1000 + static_cast<std::size_t>(x)) * 3;
        return shown[i] + shown[i + 1] + shown[i + 2];
    };
    const auto in_ruler = [&](std::string_view text) -> std::optional<editors::Rect> {
        for (const editors::Shape& shape : rec)
            if (shape.kind == editors::Shape::Kind::Text && shape.text == text && ruler.contains(shape.rect.min))
                return shape.rect;
        return std::nullopt;
    };
    for (int bar = 1; bar <= 3; ++bar) {
        SCOPED_TRACE(bar);
        const float x = left + static_cast<float>(bar - 1) * 48.0f;
        const auto label = in_ruler(std::to_string(bar));
        ASSERT_TRUE(label.has_value());
        EXPECT_NEAR(label->min.x, x + 4.0f, 0.5f);
        EXPECT_NEAR(label->min.y, ruler.min.y + 1.0f, 0.5f);
        // The digit's light strokes stand out of the dark ruler behind it.
        int lightest = 0;
        int darkest = 3 * 255;
        for (int py = static_cast<int>(label->min.y); py < static_cast<int>(label->max.y); ++py)
            for (int px = static_cast<int>(label->min.x); px < static_cast<int>(label->max.x); ++px) {
                lightest = std::max(lightest, brightness(px, py));
                darkest = std::min(darkest, brightness(px, py));
            }
        EXPECT_GT(lightest - darkest, 3 * 80);
    }

    // Bar ticks reach 4 points below the ruler's top, beat ticks are 5 high.
    int bar_ticks = 0;
    int beat_ticks = 0;
    for (const editors::Shape* line : editors::testing::shapes_of_kind(rec, editors::Shape::Kind::Line)) {
        const Vec2 a = line->points[0];
        const Vec2 b = line->points[1];
        if (a.x != b.x || b.y != ruler.max.y || a.x < left || a.x > left + 4 * 48.0f)
            continue;
        const float offset = std::fmod(a.x - left + 0.25f, 12.0f);
        if (std::abs(a.y - (ruler.min.y + 4.0f)) < 0.01f && offset < 0.5f)
            ++bar_ticks;
        else if (std::abs(a.y - (ruler.max.y - 5.0f)) < 0.01f && offset < 0.5f)
            ++beat_ticks;
    }
    EXPECT_GE(bar_ticks, 4);
    EXPECT_GE(beat_ticks, 12);
    EXPECT_EQ(in_ruler("1.2"), std::nullopt);
}

/** Pointer events sent to the rig's window over a connection of their own,
    as the X server delivers a hand's: `flush` makes the window's own
    connection hold all sent so far, so that the next frame takes them in
    at once. */
struct XPointer {
    explicit XPointer(WindowRig& rig)
        : display(XOpenDisplay(nullptr)), window(glfwGetX11Window(rig.session->window().handle())) {}
    ~XPointer() {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    void send(int type, Vec2 at) {
        XEvent e{};
        e.type = type;
        e.xany.window = window;
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        long mask = PointerMotionMask;
        if (type == MotionNotify) {
            e.xmotion.root = DefaultRootWindow(display);
            e.xmotion.x = x;
            e.xmotion.y = y;
            e.xmotion.same_screen = True;
            e.xmotion.state = held ? Button1Mask : 0;
        } else {
            e.xbutton.root = DefaultRootWindow(display);
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.button = Button1;
            e.xbutton.same_screen = True;
            e.xbutton.state = held ? Button1Mask : 0;
            held = type == ButtonPress;
            mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        }
        XSendEvent(display, window, False, mask, &e);
    }
    void flush() {
        XSync(display, False);
        XSync(glfwGetX11Display(), False);
    }

    Display* display;
    ::Window window;
    bool held = false;
};

// 150 points at 160 samples a point are one beat (24000 samples): on the
// grid whatever its division, so the clip lands exactly there. A press, the
// whole way and the release before one frame (a fast hand, a tablet, a
// script without delays) move it as far as the same drag spread over frames.
TEST(TimelineWindow, AQuickDragWithinOneFrameMovesTheClipAsASlowOneDoes) {
    for (const bool within_one_frame : { true, false }) {
        SCOPED_TRACE(within_one_frame);
        TimelineWindow w;
        if (!w.t.ready())
            GTEST_SKIP() << w.t.error;
        w.t.frame(4);
        w.view().samples_per_pixel = 160.0;
        w.view().scroll_samples = 0.0;
        w.t.frame(2);
        XPointer hand(w.t);
        ASSERT_NE(hand.display, nullptr);
        // The lower half of clip 10, clear of its name, fades and gain line.
        const Vec2 from = w.at(12000, 0, w.view().row_heights[0] * 0.75f);
        const Vec2 to{ from.x + 150.0f, from.y };
        hand.send(MotionNotify, from);
        hand.flush();
        w.t.frame(3);
        const auto steps = [&] {
            hand.flush();
            if (!within_one_frame)
                w.t.frame(2);
        };
        hand.send(ButtonPress, from);
        steps();
        hand.send(MotionNotify, to);
        steps();
        hand.send(ButtonRelease, to);
        hand.flush();
        w.t.frame(6);
        const Clip* moved = w.t.app->document()->project().clip(10);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->start, 24000u);
    }
}

TEST(TimelineWindow, DoubleClickOnAMidiClipOpensTheNoteEditor) {
    TimelineWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    ASSERT_FALSE(w.t.app->view().timeline_notes_open);
    w.double_click_midi_clip();
    w.t.frame(2);
    EXPECT_EQ(w.view().selected_clips, (Ids{ 99 }));
    EXPECT_TRUE(w.t.app->view().timeline_notes_open);
}

TEST(TimelineWindow, CtrlAOverTheNoteEditorItOpenedSelectsItsNotesAndKeepsItsClip) {
    TimelineWindow w(two_rows, true);
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    w.double_click_midi_clip();
    w.t.frame(4);
    ASSERT_TRUE(w.t.app->view().timeline_notes_open);
    ImGuiWindow* editor = nullptr;
    for (ImGuiWindow* win : w.t.ui().context()->Windows)
        if (win->Active && std::string_view(win->Name).ends_with("###note-editor"))
            editor = win;
    ASSERT_NE(editor, nullptr) << "the note editor's window";
    // Over the notes, with no press since the double-click that opened it.
    w.t.pointer({ editor->Pos.x + editor->Size.x / 2.0f, editor->Pos.y + editor->Size.y / 2.0f });
    w.t.frame(2);
    for (const editors::InputEvent& e : key_stroke(editors::Key::A, ctrl_held()))
        w.t.push(e);
    w.t.frame(4);
    EXPECT_EQ(w.view().selected_clips, (Ids{ 99 })) << "the timeline's clips stay as they were";
    EXPECT_EQ(w.t.app->view().timeline_notes.open_clips, (Ids{ 99 }));
    EXPECT_EQ(w.t.app->view().timeline_notes.selection.size(), 1u) << "the editor's own Select all";
}

/** Track 1 with clip 11 over the first two bars and a visible envelope on
    it, flat at half height from beat 1 to beat 5. */
Project enveloped() {
    Project p = Project::create("Envelopes", 48000);
    Track track;
    track.id = 1;
    track.name = "Track 1";
    Clip c;
    c.id = 11;
    c.length = 2 * 96000;
    AutomationLane envelope;
    envelope.visible = true;
    envelope.points = { { 24000, 0.5f, CurveShape::Linear, 0.0f }, { 120000, 0.5f, CurveShape::Linear, 0.0f } };
    c.automation = { envelope };
    track.clips.push_back(c);
    p.tracks.emplace_back(std::move(track));
    p.next_id = 1000;
    return p;
}

struct EnvelopeWindow : TimelineWindow {
    EnvelopeWindow() : TimelineWindow(enveloped) {}

    const Project& project() { return t.app->document()->project(); }
    const AutomationLane& envelope() { return project().clip(11)->automation[0]; }
    /** The envelope as the timeline draws it this frame. */
    AutomationLaneView lane() {
        const TimelineView& v = view();
        const float top = v.clip_area.min.y + v.row_tops[0] - v.scroll_y;
        const std::vector<ClipEnvelope> shown =
            clip_envelopes(v, *project().clip(11), top, top + v.row_heights[0], v.clip_area);
        return shown.empty() ? AutomationLaneView{} : shown.front().view;
    }
    Vec2 at(std::uint64_t time, float value) {
        const AutomationLaneView l = lane();
        return { lane_time_to_x(l, time), lane_value_to_y(l, value) };
    }
    void hold(editors::Modifiers m) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Modifiers;
        e.modifiers = m;
        t.push(e);
    }
    void click(Vec2 p, editors::Modifiers m = {}) {
        hold(m);
        t.pointer(p);
        t.frame();
        t.click(p);
        hold({});
        t.frame(2);
        t.host.time += std::chrono::seconds(1);
    }
    std::string last_label() {
        const auto& undo = t.app->document()->history.undo_stack;
        return undo.empty() ? std::string() : undo.back().label;
    }
};

TEST(TimelineWindow, ClicksOnAClipEnvelopeAddSelectAndDeletePoints) {
    EnvelopeWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    ASSERT_GT(w.lane().rect.height(), 20.0f);
    // Halfway along the flat segment.
    w.click(w.at(72000, 0.5f));
    ASSERT_EQ(w.envelope().points.size(), 3u);
    EXPECT_EQ(w.envelope().points[1].time, 72000u);
    EXPECT_FLOAT_EQ(w.envelope().points[1].value, 0.5f);
    ASSERT_TRUE(w.view().automation_selection.has_value());
    EXPECT_EQ(w.view().automation_selection->times, (Ids{ 72000 }));
    EXPECT_EQ(w.last_label(), "Add automation point");
    // The clip under the envelope was neither selected nor moved.
    EXPECT_TRUE(w.view().selected_clips.empty());

    editors::Modifiers alt;
    alt.alt = true;
    w.click(w.at(72000, 0.5f), alt);
    EXPECT_EQ(w.envelope().points.size(), 2u);
    EXPECT_EQ(w.last_label(), "Delete automation point");
    EXPECT_FALSE(w.view().automation_selection.has_value());
}

TEST(TimelineWindow, ADragOnAClipEnvelopeMovesTheClipAwayFromTheCurve) {
    EnvelopeWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    // Near the first point: the point moves, the clip stays.
    const Vec2 point = w.at(24000, 0.5f);
    w.drag({ point.x + 4.0f, point.y }, { point.x + 64.0f, point.y });
    EXPECT_EQ(w.project().clip(11)->start, 0u);
    EXPECT_GT(w.envelope().points[0].time, 24000u);
    EXPECT_EQ(w.last_label(), "Move automation point");
    // 15 px under the curve: the clip moves.
    const Vec2 away = w.at(96000, 0.5f);
    w.drag({ away.x, away.y + 15.0f }, { away.x + 120.0f, away.y + 15.0f });
    EXPECT_GT(w.project().clip(11)->start, 0u);
}

/** One track: clip 10 with a compressor and an EQ, clip 11 with no effect. */
Project clips_with_effects() {
    Project p = Project::create("Window", 48000);
    Track track;
    track.id = 1;
    track.name = "Vox";
    Clip with{ .id = 10, .start = 0, .length = 48000 };
    with.inserts = { Insert{ .id = 20, .effect = "compressor" }, Insert{ .id = 21, .effect = "eq" } };
    track.clips = { with, Clip{ .id = 11, .start = 96000, .length = 48000 } };
    p.tracks.emplace_back(std::move(track));
    p.next_id = 1000;
    return p;
}

TEST(TimelineWindow, TheClipMenusEffectRowsShowTheClipsChainInTheRack) {
    TimelineWindow w(clips_with_effects);
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    const auto open_menu_on = [&](std::uint64_t time) {
        const Vec2 at = w.at(time, 0, 20.0f);
        w.t.pointer(at);
        w.t.frame();
        for (const bool pressed : { true, false }) {
            editors::InputEvent e;
            e.kind = editors::InputEvent::Kind::Button;
            e.button = editors::PointerButton::Secondary;
            e.pos = at;
            e.pressed = pressed;
            w.t.push(e);
        }
        w.t.frame(3);
    };
    if (w.t.app->pane_shown(Pane::Rack))
        w.t.app->toggle_pane(Pane::Rack);
    ASSERT_FALSE(w.t.app->pane_shown(Pane::Rack));

    open_menu_on(24000);
    ASSERT_TRUE(w.t.click_text("Clip effects (2)\xE2\x80\xA6"));
    w.t.frame(2);
    EXPECT_EQ(w.t.app->document()->selected_clip, std::optional<std::uint64_t>(10));
    EXPECT_EQ(w.t.app->document()->selected_tracks, (std::vector<std::uint64_t>{ 1 }));
    EXPECT_TRUE(w.t.app->pane_shown(Pane::Rack)) << "the rack is revealed";
    EXPECT_TRUE(w.t.app->rack_view().selected_inserts.empty()) << "two effects: none opened";
    EXPECT_FALSE(w.t.app->view().timeline.clip_effects_request) << "taken once";

    open_menu_on(96000 + 24000);
    ASSERT_TRUE(w.t.click_text("Add effects to the clip\xE2\x80\xA6"));
    w.t.frame(2);
    EXPECT_EQ(w.t.app->document()->selected_clip, std::optional<std::uint64_t>(11));
    auto picker = w.t.app->rack_view().effect_panel.picker->try_borrow();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->target);
    EXPECT_EQ(picker->target->owner, ChainOwner::clip(11)) << "the effect browser aims at the clip's chain";
}

} // namespace
} // namespace orvella::ui::test
