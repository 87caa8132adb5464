#pragma once
// A timeline pane on a windowless document, driven by scripted pointer and
// key input through the toolkit harness, with the geometry the timeline's
// gesture tests share.

#include "orvella/ui/timeline/gestures/gestures.hpp"
#include "orvella/ui/timeline/timeline.hpp"

#include "support/document_fixture.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace orvella::ui::timeline_test {

using editors::CursorIcon;
using editors::InputEvent;
using editors::Modifiers;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

// A 1000 × 600 pane: the clip area runs from (240, 66) to (1000, 574), rows
// 72 points tall; at 400 samples a point, 120 bpm and 48 kHz a beat is 60
// points and a bar 240.
constexpr Rect k_pane{ { 0, 0 }, { 1000, 600 } };
constexpr float k_left = 240.0f;
constexpr float k_top = 66.0f;
constexpr float k_row = 72.0f;
constexpr std::uint64_t k_beat = 24000;
constexpr std::uint64_t k_bar = 4 * k_beat;

inline float x_of(std::uint64_t t) { return k_left + static_cast<float>(t) / 400.0f; }
/** A point `within` points below the top of row `row`. */
inline float y_in(int row, float within) { return k_top + static_cast<float>(row) * k_row + within; }

inline Modifiers keys(bool ctrl, bool alt, bool shift = false) {
    Modifiers m;
    m.ctrl = ctrl;
    m.command = ctrl;
    m.alt = alt;
    m.shift = shift;
    return m;
}

inline Track track(std::uint64_t id, std::string name, TrackKind kind = TrackKind::Audio) {
    Track t;
    t.id = id;
    t.name = std::move(name);
    t.kind = kind;
    return t;
}

inline Clip audio(std::uint64_t id, std::uint64_t start, std::uint64_t length, std::uint64_t offset = 0) {
    Clip c;
    c.id = id;
    c.name = "Clip " + std::to_string(id);
    c.start = start;
    c.length = length;
    c.offset = offset;
    return c;
}

inline Project project_of(std::vector<Track> tracks) {
    Project p = Project::create("Gestures", 48000);
    for (auto& t : tracks)
        p.tracks.emplace_back(std::move(t));
    p.next_id = 1000;
    return p;
}

/** The tracks joined in an active group that links editing. */
inline void group_for_editing(Project& p, std::vector<std::uint64_t> tracks) {
    TrackGroup g;
    g.name = "Edit";
    g.tracks = std::move(tracks);
    g.active = true;
    g.edit = true;
    p.groups.push_back(g);
}

inline bool has_text(const PaintRecording& shapes, std::string_view text) {
    return std::any_of(shapes.begin(), shapes.end(),
                       [&](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == text; });
}

inline std::vector<std::string> texts(const PaintRecording& shapes) {
    std::vector<std::string> out;
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Text)
            out.push_back(s.text);
    return out;
}

constexpr Rgba k_snap_line{ 255, 196, 64, 255 };

inline bool has_snap_line(const PaintRecording& shapes, float x) {
    return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Line && s.stroke.color == k_snap_line && s.points.size() == 2 &&
               std::abs(s.points[0].x - x) < 0.01f && s.points[0].y == k_top;
    });
}

/** Scripted input straight into a toolkit context: the modifiers held from
    now on, a pointer move, a button going down or up. */
inline void push_modifiers(editors::Ui& ui, Modifiers m) {
    InputEvent e;
    e.kind = InputEvent::Kind::Modifiers;
    e.modifiers = m;
    ui.push_event(e);
}
inline void push_move(editors::Ui& ui, Vec2 at) {
    InputEvent e;
    e.kind = InputEvent::Kind::PointerMoved;
    e.pos = at;
    ui.push_event(e);
}
inline void push_button(editors::Ui& ui, Vec2 at, bool down,
                        editors::PointerButton button = editors::PointerButton::Primary) {
    InputEvent e;
    e.kind = InputEvent::Kind::Button;
    e.pos = at;
    e.button = button;
    e.pressed = down;
    ui.push_event(e);
}

/** A timeline pane on a document, driven by scripted pointer input. */
struct TimelinePane {
    test::Rig rig;
    std::shared_ptr<Document> document;
    TimelineView view;
    TimelineSettings settings;
    Harness harness{ { 1000, 600 } };

    explicit TimelinePane(Project project)
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(document)) {
        view.fitted = true; // keep 400 samples a point
        frame();
    }

    void body(editors::Ui& ui) {
        document->poll();
        timeline_ui(view, ui, k_pane, settings);
    }
    void frame() {
        harness.frame([&](editors::Ui& ui) { body(ui); });
    }
    /** A frame a second long, so that the next click starts afresh
        rather than completing a double click. */
    void pause() {
        harness.time_step(1.0f);
        frame();
        harness.time_step(1.0f / 60.0f);
    }
    PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { body(ui); });
    }
    void push(InputEvent e) { harness.ui().push_event(e); }
    /** The event pressed in one frame and let go in the next. */
    void press_and_release(InputEvent e) {
        e.pressed = true;
        push(e);
        frame();
        e.pressed = false;
        push(e);
        frame();
    }
    void hold(Modifiers m) { push_modifiers(harness.ui(), m); }
    void move(Vec2 at) { push_move(harness.ui(), at); }
    void button(Vec2 at, bool down) { push_button(harness.ui(), at, down); }

    /** Press at `from` with the modifiers held, one frame per point of
        `path`, release at its last point; returns what the last move frame
        painted. `during` runs after every move frame. */
    PaintRecording drag(Vec2 from, const std::vector<Vec2>& path, Modifiers held = {},
                        const std::function<void()>& during = {}) {
        hold(held);
        move(from);
        button(from, true);
        frame();
        PaintRecording last;
        for (const Vec2 p : path) {
            move(p);
            last = record();
            if (during)
                during();
        }
        button(path.back(), false);
        frame();
        hold({});
        frame();
        return last;
    }
    void click(Vec2 at, Modifiers held = {}) {
        hold(held);
        move(at);
        button(at, true);
        frame();
        button(at, false);
        frame();
        hold({});
        frame();
    }
    PaintRecording hover_record(Vec2 at, Modifiers held = {}) {
        hold(held);
        move(at);
        return record();
    }
    CursorIcon hover(Vec2 at, Modifiers held = {}) {
        hold(held);
        move(at);
        frame();
        return harness.ui().cursor();
    }

    const Project& project() const { return document->project(); }
    const Clip* clip(std::uint64_t id) const { return project().clip(id); }
    std::size_t steps() const { return document->history.undo_stack.size(); }
    std::string last_label() const {
        return document->history.undo_stack.empty() ? std::string() : document->history.undo_stack.back().label;
    }
};

} // namespace orvella::ui::timeline_test
