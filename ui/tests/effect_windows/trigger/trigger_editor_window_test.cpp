// The drum trigger's editor in a window of its own on a private X server,
// over a trigger on track 1 of a real document, driven by scripted pointer
// events: the drum switch and its undo steps, the accent that follows the
// drum, the blend bars' shares, handle and clicks, and the pitch match's
// text under the "On the track" switch.

#include "effect_windows/trigger/trigger_editor.hpp"

#include "support/document_fixture.hpp"
#include "support/host_window_test.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <map>
#include <string>

namespace orvella::ui::trigger {
namespace {

using editors::InputEvent;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::text_shape;

// The insert's id in the project built below; the editor and the parameter lookups both find the
// trigger by it.
constexpr std::uint64_t k_trigger = 10;
const Rgba k_snare = Rgba::rgb(238, 146, 62);

// Each frame draws the editor from the document as it stands, so a test can change a parameter by
// pointer or by an edit and see it in the next recording. The painted shapes carry no names, so
// the helpers find controls by corner radius, height, colour or text.
class TriggerWindow : public test::HostWindowTest {
protected:
    test::Rig rig;
    std::optional<Document> doc;
    TriggerEditorState state;

    // Can be called again within one test: the document and the window are replaced, while the
    // editor state stays the same object.
    void open(std::map<std::string, float> params = {}) {
        Project p = Project::create("Trigger", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = k_trigger, .effect = "trigger", .params = std::move(params) });
        p.tracks.emplace_back(std::move(track));
        // Ids given out later start above the 1 and 10 set by hand here.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        state.own_sounds = TriggerSoundsSlot(std::nullopt); // the user's own list stays out of the test
        session = test::open_test_window({ 1000, 800 });
        ASSERT_TRUE(session);
        app.body = [this](editors::Ui& ui) {
            // The host and the drum are read anew in each frame, which is how the accent follows a
            // switch of the drum.
            InsertParamHost host = *InsertParamHost::of(*doc, ChainOwner::track(1), k_trigger);
            const std::size_t kind = trigger_kind_of(host.get("kind"));
            trigger_editor(ui, host, kind, state, trigger_accent(kind));
        };
        frame(2);
    }
    void push(InputEvent::Kind kind, Vec2 pos, bool pressed = false) {
        InputEvent e;
        e.kind = kind;
        e.pos = pos;
        e.pressed = pressed;
        session->ui().push_event(e);
    }
    void click(Vec2 at) { test::click_frames(*session, app, at); }
    // Both presses are queued before a frame runs, so no frame time passes between them that could
    // split the pair into two single clicks. The frames afterwards let the queue be worked off.
    void double_click(Vec2 at) {
        push(InputEvent::Kind::PointerMoved, at);
        for (int i = 0; i < 2; ++i) {
            push(InputEvent::Kind::Button, at, true);
            push(InputEvent::Kind::Button, at, false);
        }
        frame(6);
    }
    void drag(Vec2 from, Vec2 to) {
        push(InputEvent::Kind::PointerMoved, from);
        frame();
        push(InputEvent::Kind::Button, from, true);
        frame(2);
        // Four moves of a quarter each, with a frame after each one, so the control sees a
        // movement and not a jump; the last move lands exactly on `to`, where the button is
        // released.
        for (int i = 1; i <= 4; ++i) {
            push(InputEvent::Kind::PointerMoved, { from.x + (to.x - from.x) * i / 4.0f, from.y + (to.y - from.y) * i / 4.0f });
            frame();
        }
        push(InputEvent::Kind::Button, to, false);
        frame(3);
    }
    float param(const std::string& id) const {
        const auto& params = doc->project().insert(ChainOwner::track(1), k_trigger)->params;
        const auto it = params.find(id);
        // A parameter absent from the insert's map reads as -999, which no value expected in these
        // tests can be mistaken for.
        return it == params.end() ? -999.0f : it->second;
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }

    // A radius of 16 is half of the buttons' height of 32, so the fully rounded rectangles are the
    // drum buttons, listed in painting order.
    static std::vector<Rect> buttons(const PaintRecording& rec) {
        std::vector<Rect> found;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rounding == 16.0f)
                found.push_back(s.rect);
        return found;
    }
    static Rect display(const PaintRecording& rec) {
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 140.0f)
                return s.rect;
        // The failure is recorded and an empty rectangle returned, so the caller goes on and its
        // own checks fail as well.
        ADD_FAILURE() << "no hit display";
        return {};
    }
    /** The bar under the labels whose left text is `left`: the widest
        rectangle starting 20 below the label line's top area. */
    static Rect bar_under(const PaintRecording& rec, std::string_view left_text) {
        const Shape* label = nullptr;
        // There is no break, so the last matching label in painting order counts. A prefix is
        // enough, because the share behind the name changes with the value.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text.rfind(left_text, 0) == 0)
                label = &s;
        if (label == nullptr) {
            ADD_FAILURE() << "no label " << left_text;
            return {};
        }
        // Takes the first rectangle in the bars' ground colour whose top lies below the top of the
        // label and less than 16 points below its bottom.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(25, 29, 38) && s.rect.min.y > label->rect.min.y &&
                s.rect.min.y < label->rect.max.y + 16.0f)
                return s.rect;
        ADD_FAILURE() << "no bar under " << left_text;
        return {};
    }
};

TEST_F(TriggerWindow, TheSnareButtonSwitchesTheDrumAsAStepOfItsOwn) {
    open();
    PaintRecording rec = recorded();
    const std::vector<Rect> both = buttons(rec);
    // An ASSERT, since both entries are indexed below.
    ASSERT_EQ(both.size(), 2u);
    for (const Rect& b : both) {
        EXPECT_EQ(b.width(), 150.0f);
        EXPECT_EQ(b.height(), 32.0f);
    }
    EXPECT_LT(both[0].max.x, both[1].min.x);

    const std::size_t before = steps();
    // With no "kind" in the parameters the kick is the current drum, and its button is the left
    // one.
    click(both[0].center());
    EXPECT_EQ(steps(), before) << "the current drum records nothing";

    click(both[1].center());
    EXPECT_EQ(param("kind"), 1.0f);
    EXPECT_EQ(steps(), before + 1);
    const Rect shown = display(recorded());
    // Dragging upwards in the hit display moves the threshold. The press comes right after the
    // click on the snare, so a drum switch left open as a step would swallow this change and the
    // count would stay at one.
    drag({ shown.center().x, shown.center().y }, { shown.center().x, shown.min.y + 20.0f });
    EXPECT_NE(param("threshold"), -30.0f);
    EXPECT_EQ(steps(), before + 2) << "the threshold drag is a second step";

    rec = recorded();
    // Title and knob arcs are both checked, because the accent is handed to the editor as an
    // argument and has to reach each part that paints with it.
    const Shape* title = text_shape(rec, "Detection");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fill, k_snare);
    const bool arc = std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Path && s.stroke.color == k_snare;
    });
    EXPECT_TRUE(arc) << "the knobs' arcs in the snare's orange";
}

TEST_F(TriggerWindow, BlendBarsShowTheirSharesAndTakeClicks) {
    struct Case {
        float amount;
        const char* left;
        const char* right;
    };
    // The two shares are not complements: at 50 both sounds are at full level, and from there to
    // either end one of them fades to 0 while the other stays at 100 %.
    for (const Case c : { Case{ 50, "Track  100 %", "100 %  Triggered sound" },
                          Case{ 0, "Track  100 %", "0 %  Triggered sound" },
                          Case{ 100, "Track  0 %", "100 %  Triggered sound" } }) {
        SCOPED_TRACE(c.amount);
        open({ { "amount", c.amount } });
        const PaintRecording rec = recorded();
        EXPECT_NE(text_shape(rec, c.left), nullptr);
        EXPECT_NE(text_shape(rec, c.right), nullptr);
        // The parameters hold no "room", so this is its default of 20, and here the two shares do
        // add up to 100.
        EXPECT_NE(text_shape(rec, "Close mics  80 %"), nullptr);
        EXPECT_NE(text_shape(rec, "20 %  Room mics"), nullptr);
        if (c.amount == 50) {
            const Rect bar = bar_under(rec, "Track  ");
            const bool mid = std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
                // The handle is the circle with radius 19; at 50 its centre must lie on the centre
                // of the bar.
                return s.kind == Shape::Kind::Circle && s.rounding == 19.0f &&
                       std::abs(s.rect.center().x - bar.center().x) < 0.01f;
            });
            EXPECT_TRUE(mid) << "the handle at mid travel";
        }
    }

    // Neither value is the default, so the double clicks below have something to restore.
    open({ { "amount", 70 }, { "room", 60 } });
    const PaintRecording rec = recorded();
    const Rect amount = bar_under(rec, "Track  ");
    const Rect room = bar_under(rec, "Close mics  ");
    // The travel starts and ends half a bar height inside the bar. The first two clicks land 2
    // points from the edges, beyond the travel, and are held at 0 and 100.
    const float r = amount.height() / 2.0f;
    click({ amount.min.x + 2.0f, amount.center().y });
    EXPECT_EQ(param("amount"), 0.0f) << "left of the travel";
    click({ amount.max.x - 2.0f, amount.center().y });
    EXPECT_EQ(param("amount"), 100.0f) << "right of the travel";
    // A third of the travel is 33.33, which is stored as 33.
    click({ amount.min.x + r + (amount.width() - 2.0f * r) / 3.0f, amount.center().y });
    EXPECT_EQ(param("amount"), 33.0f) << "a third of the way, a whole number";
    // The amount stands at 33 by now, and the double click brings back its default of 50, whatever
    // the place in the bar; the room bar goes from 60 to 20.
    double_click({ amount.min.x + 40.0f, amount.center().y });
    EXPECT_EQ(param("amount"), 50.0f);
    double_click({ room.max.x - 40.0f, room.center().y });
    EXPECT_EQ(param("room"), 20.0f);
}

/** The first line of a text wrapped under a cell: the text shape that
    begins with `start`. */
const Shape* line_starting(const PaintRecording& rec, std::string_view start) {
    // A wrapped message is painted as several text shapes, so a search for the whole sentence
    // would find nothing; its first words have to do.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text.rfind(start, 0) == 0)
            return &s;
    return nullptr;
}

TEST_F(TriggerWindow, TheMatchTextStandsUnderTheSwitchOnlyWhileItIsOn) {
    open({ { "match", 1.0f } });
    PaintRecording rec = recorded();
    const Shape* text = line_starting(rec, "No audio");
    ASSERT_NE(text, nullptr) << "the track has no clip";
    EXPECT_EQ(text->fill, (Rgba{ 142, 144, 148, 153 }));
    const Shape* caption = text_shape(rec, "On the track");
    ASSERT_NE(caption, nullptr);
    // Below the caption and roughly centred on it; the 20 points leave room for a line that does
    // not fill the cell's width.
    EXPECT_GT(text->rect.min.y, caption->rect.max.y);
    EXPECT_NEAR(text->rect.center().x, caption->rect.center().x, 20.0f);

    // The switch goes off through an edit of the document and not by a click, so nothing but the
    // parameter tells the editor about it.
    doc->history.edit("Off", std::nullopt, [](Project& p) {
        p.set_insert_param(ChainOwner::track(1), k_trigger, "match", 0.0f);
    });
    // The state still holds a message before the next frame, so the check below is about hiding a
    // text that exists.
    ASSERT_TRUE(state.match_message);
    rec = recorded();
    EXPECT_EQ(line_starting(rec, "No audio"), nullptr);
}

} // namespace
} // namespace orvella::ui::trigger
