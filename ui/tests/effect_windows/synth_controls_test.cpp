// The synthesizer editor's shared controls and pictures over the parameter host of a real "synth"
// insert, drawn in the headless harness: the parameter columns and their
// menu, the modulation slot row's edits and undo steps, and the filter and
// envelope pictures with their handles, read from painter recordings.

#include "orvella/ui/effect_windows/synth_controls.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/window/window_loop.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;

// The insert's id; PieceRig gives the track id 1 and this insert id 10, and k_track and k_synth
// together address it in every edit and lookup.
constexpr std::uint64_t k_synth = 10;
const ChainOwner k_track = ChainOwner::track(1);
constexpr editors::Rgba k_accent = editors::Rgba::rgb(82, 160, 255);

// The id doubles as the display name, which is why the tooltip of a parameter made here starts
// with its raw id, as in "long_ms: 2000 ms".
dsp::ParamSpec spec(const char* id, const char* unit, float min, float max, float def) {
    dsp::ParamSpec s;
    s.id = id;
    s.name = id;
    s.unit = unit;
    s.min = min;
    s.max = max;
    s.default_value = def;
    return s;
}

/** The synthesizer's parameters and a few ranges it has none of, for the
    columns' laws. */
const dsp::ProcessorDescriptor& widened_synth() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid for every host made from it. The registry's descriptor is copied before the extra
    // ranges are appended, so the registered one does not change.
    static const dsp::ProcessorDescriptor d = [] {
        dsp::ProcessorDescriptor out = *dsp::find_descriptor("synth");
        out.params.push_back(spec("wide_hz", "Hz", 20.0f, 20000.0f, 1000.0f));
        // A minimum of 0 has no logarithm, so this range checks that a "ms" parameter can still
        // fall back to a linear travel.
        out.params.push_back(spec("from_zero_ms", "ms", 0.0f, 1000.0f, 0.0f));
        out.params.push_back(spec("bipolar", "%", -100.0f, 100.0f, 0.0f));
        out.params.push_back(spec("unipolar", "%", 0.0f, 100.0f, 0.0f));
        out.params.push_back(spec("long_ms", "ms", 1.0f, 4000.0f, 300.0f));
        return out;
    }();
    return d;
}

// A project with one track and one synth insert, its document and a harness to draw in. The
// document is built from rig.env(), so rig must stay declared before doc: members are destroyed in
// reverse order and the document goes first.
struct PieceRig {
    test::Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 1000, 400 } };

    PieceRig() {
        Project p = Project::create("Pieces", 48000);
        Track track;
        track.id = 1;
        // The insert starts with an empty parameter map; a test stores the values it depends on
        // with set().
        track.inserts.push_back(Insert{ .id = k_synth, .effect = "synth", .params = {} });
        p.tracks.emplace_back(std::move(track));
        // Kept above the ids 1 and 10 handed out by hand, so that an id allocated later cannot
        // collide with them.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    // Built anew for each use over the same document, so a host does not have to survive from one
    // frame to the next.
    InsertParamHost host() { return InsertParamHost(*doc, k_track, k_synth, widened_synth()); }
    editors::testing::Harness::Body body(std::function<void(editors::Ui&, InsertParamHost&)> draw) {
        // The body holds a plain pointer to this rig and its own copy of the drawing function. It
        // must not outlive the rig, and the rig must not be moved while a body made from it is in
        // use.
        return [this, draw](editors::Ui& ui) {
            InsertParamHost h = host();
            draw(ui, h);
        };
    }
    // Goes through the history like a user's edit, so it can add undo steps. Tests that count
    // steps therefore take their starting count after the last set().
    void set(const std::string& id, float value) {
        doc->history.edit("Set", std::nullopt, [&](Project& p) { p.insert_mut(k_track, k_synth)->params[id] = value; });
    }
    // Reads the value stored in the project, not a default. A missing entry gives NaN, which
    // compares unequal to everything and fails EXPECT_EQ, EXPECT_NEAR and EXPECT_GT alike, so an
    // edit that never arrived cannot pass for a value.
    float param(const std::string& id) const {
        const auto& params = doc->project().insert(k_track, k_synth)->params;
        const auto found = params.find(id);
        return found != params.end() ? found->second : NAN;
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
};

// --- parameter columns -------------------------------------------------------

/** The knob's body: the filled circle of radius diameter / 2 - 6. */
const Shape* knob_body(const PaintRecording& rec, float diameter) {
    // For a diameter of 40 the radius looked for is 40 / 2 - 6 = 14, compared exactly. The result
    // points into the recording, so the recording must be kept as long as the shape is used.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Circle && s.rounding == diameter / 2.0f - 6.0f)
            return &s;
    return nullptr;
}

/** The knob's value arc: the path stroked 3 points wide in the accent. */
const Shape* value_arc(const PaintRecording& rec) {
    // A null result is a valid answer here: a knob whose value sits at the arc's starting point
    // draws no arc.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Path && s.stroke.width == 3.0f && s.stroke.color == k_accent)
            return &s;
    return nullptr;
}

/** The knob's pointer: the line 2 points wide from near the centre out. */
const Shape* pointer_line(const PaintRecording& rec) {
    // The first match wins, so with several knobs in one recording this is the pointer of the one
    // drawn first. points[0] is the inner end and points[1] the outer.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Line && s.stroke.width == 2.0f)
            return &s;
    return nullptr;
}

TEST(SynthColumns, KnobTravelIsLogarithmicForHzAndMsAboveZeroAndBipolarAcrossZero) {
    struct Case {
        const char* id;
        float value;  // the middle of the knob's travel
        bool bipolar;
    };
    // Each value is the middle of its range under the law expected for it. For logarithmic travel
    // that is the geometric mean: sqrt(20 * 20000) = 632.4555 for "wide_hz" and sqrt(1 * 4000) =
    // 63.25 for "long_ms". For linear travel it is the plain average, such as 500 for 0 to 1000.
    for (const Case c : {
             Case{ "wide_hz", 632.4555f, false },       // the geometric mean, not 10010
             Case{ "from_zero_ms", 500.0f, false },     // a minimum of 0: linear
             Case{ "long_ms", std::sqrt(4000.0f), false },
             Case{ "bipolar", 0.0f, true },
             Case{ "unipolar", 50.0f, false },
         }) {
        SCOPED_TRACE(c.id);
        // A new rig for each case, so neither a stored value nor pointer state carries over from
        // the one before.
        PieceRig r;
        r.set(c.id, c.value);
        const ModulationContext none;
        const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) {
            synth_param_column(ui, h, c.id, c.id, 40.0f, k_accent, none);
        });
        const PaintRecording rec = r.harness.record(draw);
        const Shape* pointer = pointer_line(rec);
        ASSERT_NE(pointer, nullptr);
        // Equal x only proves the pointer vertical; it could still point down. The next check
        // settles that, as y grows downwards and the outer end must have the smaller y.
        EXPECT_NEAR(pointer->points[0].x, pointer->points[1].x, 1e-3f) << "points straight up";
        EXPECT_LT(pointer->points[1].y, pointer->points[0].y);
        const Shape* arc = value_arc(rec);
        // One comparison covers both kinds: the arc must be missing for the bipolar case and
        // present for the others, whose arc has already covered half the travel.
        EXPECT_EQ(arc == nullptr, c.bipolar) << "a bipolar knob's arc starts at the top, so its middle has none";
    }
    // Off the middle, the arc starts where the knob's travel starts: at the
    // top for a bipolar knob, at the lower left for the other.
    for (const char* id : { "bipolar", "unipolar" }) {
        SCOPED_TRACE(id);
        PieceRig r;
        // 75 is off the middle in both ranges: (75 + 100) / 200 = 0.875 of the travel for
        // "bipolar" and 0.75 for "unipolar".
        r.set(id, 75.0f);
        const ModulationContext none;
        const PaintRecording rec = r.harness.record(r.body(
            [&](editors::Ui& ui, InsertParamHost& h) { synth_param_column(ui, h, id, id, 40.0f, k_accent, none); }));
        const Shape* arc = value_arc(rec);
        ASSERT_NE(arc, nullptr);
        // The smallest y is the highest point on the screen, so the minimum is the top of the arc
        // and the maximum its bottom.
        const auto [top, bottom] = std::minmax_element(arc->points.begin(), arc->points.end(),
                                                       [](Vec2 a, Vec2 b) { return a.y < b.y; });
        // The arc's first point is where it starts. Going right from the top, the bipolar arc only
        // descends, so its start is its highest point. The other starts at the lower left and at
        // three quarters of its travel still ends higher than it began, so its start is its lowest
        // point.
        if (std::string(id) == "bipolar")
            EXPECT_EQ(arc->points.front().y, top->y);
        else
            EXPECT_EQ(arc->points.front().y, bottom->y);
    }
}

TEST(SynthColumns, ADoubleClickResetsThroughTheLogarithmicLawAndTheTooltipNamesTheValue) {
    PieceRig r;
    r.set("long_ms", 2000.0f);
    const ModulationContext none;
    editors::Response knob;
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) {
        // The response is stored outside the body, so after a frame the test can read the tooltip
        // that this frame's knob produced.
        synth_column_fixed(120.0f, [&] { knob = synth_column_knob(ui, h, "long_ms", "Long", 40.0f, k_accent, none); });
    });
    const PaintRecording rec = r.harness.record(draw);
    EXPECT_EQ(knob.tooltip, "long_ms: 2000 ms. Drag, Shift for fine, double-click to reset");
    const Shape* body = knob_body(rec, 40.0f);
    ASSERT_NE(body, nullptr);
    // The click position comes from the painted body, so the test does not depend on where the
    // column places its knob.
    r.harness.double_click(body->rect.center());
    r.harness.frames_until_idle(draw);
    // The default of 300 lies at ln 300 / ln 4000, about 0.69 of a logarithmic travel. Coming back
    // from such a position involves an exponential, so the result is compared with a tolerance.
    EXPECT_NEAR(r.param("long_ms"), 300.0f, 0.05f);

    // A real parameter's tooltip names it by its display name.
    r.set("cutoff", 1000.0f);
    // This overwrites knob with the response for "cutoff"; the recording itself is not needed. The
    // value also shows the change of unit, 1000 Hz being written as 1.00 kHz.
    r.harness.record(r.body([&](editors::Ui& ui, InsertParamHost& h) {
        knob = synth_column_knob(ui, h, "cutoff", "Cutoff", 40.0f, k_accent, none);
    }));
    EXPECT_EQ(knob.tooltip, "Cutoff: 1.00 kHz. Drag, Shift for fine, double-click to reset");
}

TEST(SynthColumns, ChoiceParametersGetTheirChoiceAndUnknownOnesNothing) {
    PieceRig r;
    const ModulationContext none;
    const PaintRecording choice = r.harness.record(r.body([&](editors::Ui& ui, InsertParamHost& h) {
        synth_param_column(ui, h, "filter_type", "Type", 40.0f, k_accent, none);
    }));
    // The label proves that the column was drawn at all; without it, the missing knob below would
    // also be true of an empty frame.
    EXPECT_NE(editors::testing::text_shape(choice, "Type"), nullptr);
    EXPECT_EQ(knob_body(choice, 40.0f), nullptr);
    const PaintRecording unknown = r.harness.record(r.body([&](editors::Ui& ui, InsertParamHost& h) {
        synth_param_column(ui, h, "no_such", "Nothing", 40.0f, k_accent, none);
    }));
    // An unknown id must leave no shape whatever, not even the label "Nothing" passed with it.
    EXPECT_TRUE(unknown.empty());
}

/** The rows of the menu open on top, by its content height. */
float open_menu_rows() {
    // Reads the current ImGui context. The front of the popup stack is the outermost popup, so
    // while a submenu is open this still measures the knob's own menu. A popup that has been
    // opened but has no window yet counts as none and gives 0.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty() || g.OpenPopupStack.front().Window == nullptr)
        return 0.0f;
    const ImGuiWindow* popup = g.OpenPopupStack.front().Window;
    // n rows are n text lines with n - 1 gaps between them. Adding one gap makes that n times the
    // line height with spacing, so the division gives n; small extras such as padding explain the
    // callers' tolerance.
    return (popup->ContentSize.y + ImGui::GetStyle().ItemSpacing.y) / ImGui::GetTextLineHeightWithSpacing();
}

TEST(SynthColumns, TheKnobMenuEndsWithModulateByWhoseChoiceReachesTheCallerAndClosesIt) {
    PieceRig r;
    std::optional<editors::ModSource> chosen;
    bool offered = false;
    bool choose = false;
    // The first member draws the submenu's contents and returns a source once one is picked; the
    // second is where the pick is delivered. Here the choose flag stands in for the user's click,
    // and offered records that the contents ran.
    const ModulationContext context{
        [&](editors::Ui&) -> std::optional<editors::ModSource> {
            offered = true;
            if (choose)
                return editors::ModSource::Lfo2;
            return std::nullopt;
        },
        &chosen,
    };
    float rows = 0.0f;
    ImVec2 menu_at;
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) {
        synth_param_column(ui, h, "cutoff", "Cutoff", 40.0f, k_accent, context);
        // Measured inside the body, after the column has had its chance to draw the menu. menu_at
        // is taken in the same place, for aiming the pointer later.
        rows = open_menu_rows();
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        if (!g.OpenPopupStack.empty() && g.OpenPopupStack.front().Window != nullptr)
            menu_at = g.OpenPopupStack.front().Window->Pos;
    });
    r.harness.frames_until_idle(draw);
    const PaintRecording first = r.harness.record(draw);
    const Shape* body = knob_body(first, 40.0f);
    ASSERT_NE(body, nullptr);
    // The pointer rests on the knob for some frames before the click, so the knob is already
    // hovered when the button goes down.
    r.harness.move_to(body->rect.center());
    r.harness.frames_until_idle(draw);
    r.harness.click(body->rect.center(), editors::PointerButton::Secondary);
    r.harness.frames_until_idle(draw);
    // ImGui works out a window's content size from what it drew in the frame before, so one more
    // frame makes the measured height that of the complete menu.
    r.harness.frame(draw);
    EXPECT_NEAR(rows, 2.0f, 0.3f) << "\"MIDI learn\", then \"Modulate by\"";
    EXPECT_FALSE(offered) << "the submenu's body runs only while it is open";

    // Hovering the second row opens the submenu.
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    // The second row's middle is one and a half line heights below the menu's padding; 20 points
    // to the right puts the pointer well inside the row.
    r.harness.move_to({ menu_at.x + padding.x + 20.0f, menu_at.y + padding.y + 1.5f * row });
    // Several frames give the hover time to open the submenu and the submenu time to run its body.
    for (int i = 0; i < 6; ++i)
        r.harness.frame(draw);
    EXPECT_TRUE(offered);
    // The body ran but returned nothing, so merely opening the submenu must not deliver a source.
    EXPECT_FALSE(chosen);

    // From here the submenu's body returns Lfo2. The first frame delivers it, and the second shows
    // the popup stack as the choice left it.
    choose = true;
    r.harness.frame(draw);
    r.harness.frame(draw);
    EXPECT_EQ(chosen, editors::ModSource::Lfo2);
    EXPECT_EQ(rows, 0.0f) << "the choice closed the whole menu";

    // Another editor's knob: the MIDI learn row alone.
    const auto plain = r.body([&](editors::Ui& ui, InsertParamHost& h) {
        (void)editors::param_knob(ui, h, "cutoff", "Cutoff", 40.0f, k_accent);
        rows = open_menu_rows();
    });
    // body points into first, which is still alive. The click relies on the plain knob being drawn
    // at the same place as the column's knob was.
    r.harness.click(body->rect.center(), editors::PointerButton::Secondary);
    r.harness.frames_until_idle(plain);
    r.harness.frame(plain);
    EXPECT_NEAR(rows, 1.0f, 0.3f);
}

// The columns of two parameters in the test host window of a real session
// on a private X server: the knob's middle and its reset as the harness
// shows them, drawn and clicked through the window layer.
class ColumnsWindow final : public editors::FrameworkApp {
public:
    // Holds only a reference, so the rig must outlive the window app.
    explicit ColumnsWindow(PieceRig& rig) : rig_(rig) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        // The host and the empty context are rebuilt every frame, so an edit made through one
        // frame's host is read back from the document in the next.
        InsertParamHost host = rig_.host();
        const ModulationContext none;
        synth_param_column(ui, host, "wide_hz", "Wide", 40.0f, k_accent, none);
        // Puts "long_ms" to the right of "wide_hz"; the test below finds it as the knob with the
        // greatest x.
        ImGui::SameLine();
        synth_param_column(ui, host, "long_ms", "Long", 40.0f, k_accent, none);
        ImGui::End();
    }

private:
    PieceRig& rig_;
};

TEST(SynthColumns, InARealWindowTheMiddleIsTheGeometricMeanAndADoubleClickResets) {
    // Declared first so that it is destroyed last, after the window session opened on it. Where no
    // server can run, the test is skipped rather than failed.
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    PieceRig r;
    r.set("wide_hz", std::sqrt(20.0f * 20000.0f));
    r.set("long_ms", 2500.0f);
    std::unique_ptr<editors::WindowSession> session = test::open_test_window({ 600, 300 });
    ASSERT_NE(session, nullptr);
    ColumnsWindow app(r);
    // A few frames let the window settle before the one that is recorded.
    for (int i = 0; i < 4; ++i)
        session->frame(app);
    PaintRecording rec;
    // The recording is attached for exactly one frame and detached straight after, so the click
    // frames below do not add shapes to rec and the session keeps no pointer to it.
    session->ui().set_recording(&rec);
    session->frame(app);
    session->ui().set_recording(nullptr);
    // The first pointer line belongs to "wide_hz", the column drawn first.
    const Shape* pointer = pointer_line(rec);
    ASSERT_NE(pointer, nullptr);
    EXPECT_NEAR(pointer->points[0].x, pointer->points[1].x, 1e-3f) << "632 Hz points straight up";
    std::vector<const Shape*> bodies;
    // 14 is the body radius of a knob 40 points wide, 40 / 2 - 6. Every match is collected,
    // because both columns draw one.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Circle && s.rounding == 14.0f)
            bodies.push_back(&s);
    ASSERT_FALSE(bodies.empty());
    // The frame may lay itself out more than once: the right-hand knob is
    // the second column's.
    const Vec2 knob = (*std::max_element(bodies.begin(), bodies.end(), [](const Shape* a, const Shape* b) {
                          return a->rect.center().x < b->rect.center().x;
                      }))->rect.center();
    // Fails if the rightmost body is the first one again, which would mean that the second column
    // was not found and the clicks would go to the wrong knob.
    EXPECT_GT(knob.x, bodies.front()->rect.center().x);
    // The same event object is reused, so the button events that follow still carry the position
    // set here.
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = knob;
    session->ui().push_event(e);
    session->frame(app);
    // Press and release each get their own frame, so both changes of the button are seen; two
    // quick rounds at one spot make the double-click.
    for (int click = 0; click < 2; ++click) {
        e.kind = editors::InputEvent::Kind::Button;
        e.pressed = true;
        session->ui().push_event(e);
        session->frame(app);
        e.pressed = false;
        session->ui().push_event(e);
        session->frame(app);
    }
    for (int i = 0; i < 3; ++i)
        session->frame(app);
    EXPECT_NEAR(r.param("long_ms"), 300.0f, 0.05f);
}

// --- modulation slot rows ----------------------------------------------------

/** The row's "✕": the button under the painted cross. */
Vec2 cross_centre(const PaintRecording& rec) {
    // The cross is made of two diagonals, and the midpoint of either is its centre, so the first
    // line found is enough. If there is none, the failure is recorded and the origin returned, and
    // the test runs on.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Line && s.stroke.width == 1.5f)
            return { (s.points[0].x + s.points[1].x) / 2.0f, (s.points[0].y + s.points[1].y) / 2.0f };
    ADD_FAILURE() << "no cross";
    return {};
}

// A rig with modulation slot 3 filled in, drawn by itself. The slot number is the one in the
// parameter ids, so its row edits the "mod3_" values.
struct SlotRig : PieceRig {
    static constexpr std::uint64_t slot = 3;
    editors::testing::Harness::Body draw;
    Rect remove_button;
    // The source is passed to the row as a captured copy, apart from the stored "mod3_source".
    // After a removal the row is therefore still drawn with the old source while the stored one is
    // 0.
    SlotRig(std::uint64_t source = 1) {
        set("mod3_source", static_cast<float>(source));
        set("mod3_target", 8.0f);
        set("mod3_amount", 40.0f);
        // The row alone, so that its last item is the "✕".
        draw = body([this, source](editors::Ui& ui, InsertParamHost& h) {
            // ImGui reports the rectangle of the last item submitted, so the read must follow the
            // row directly, with no item in between.
            mod_slot_row(ui, source, h, slot);
            remove_button = Rect{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
        });
        // Drawing here fills remove_button before a test asks for amount_field(), which is
        // computed from it.
        harness.frames_until_idle(draw);
    }
    // A point inside the amount field, 36 points left of the button's edge and level with its
    // middle. With a button starting at x = 900 it lies at x = 864.
    Vec2 amount_field() const {
        return { remove_button.min.x - 4.0f - 32.0f, remove_button.center().y };
    }
};

TEST(SlotRow, RemovingASlotClearsSourceAndAmountInOneStepAndKeepsTheTarget) {
    SlotRig r;
    const std::size_t before = r.steps();
    const Vec2 cross = cross_centre(r.harness.record(r.draw));
    // The painted cross and the clickable button are found separately; this ties them together
    // before the click is trusted to hit.
    EXPECT_TRUE(r.remove_button.contains(cross));
    r.harness.click(cross);
    r.harness.frames_until_idle(r.draw);
    EXPECT_EQ(r.param("mod3_source"), 0.0f);
    EXPECT_EQ(r.param("mod3_amount"), 0.0f);
    EXPECT_EQ(r.param("mod3_target"), 8.0f);
    // Two parameters change but only one step may appear, and it carries the source's name. That
    // is why the single undo below must bring back both the source and the amount.
    ASSERT_EQ(r.steps(), before + 1);
    EXPECT_EQ(r.doc->history.undo_stack.back().label, "Kesto-Synth Modulation 3 source");
    EXPECT_FALSE(r.doc->history.merge_open) << "nothing later joins the removal";
    r.doc->history.undo();
    EXPECT_EQ(r.param("mod3_source"), 1.0f);
    EXPECT_EQ(r.param("mod3_amount"), 40.0f);
}

TEST(SlotRow, ADragOfTheAmountAndThenRemovingAreTwoSteps) {
    SlotRig r;
    const std::size_t before = r.steps();
    const Vec2 field = r.amount_field();
    // Eight pointer moves change the value again and again, yet the whole drag must merge into one
    // step.
    r.harness.drag(field, { field.x + 40.0f, field.y }, 8);
    r.harness.frames_until_idle(r.draw);
    EXPECT_GT(r.param("mod3_amount"), 40.0f);
    EXPECT_EQ(r.steps(), before + 1);
    const Vec2 cross = cross_centre(r.harness.record(r.draw));
    r.harness.click(cross);
    r.harness.frames_until_idle(r.draw);
    EXPECT_EQ(r.param("mod3_amount"), 0.0f);
    // The removal also writes the amount. Had the drag's step stayed open for merging, the removal
    // could have joined it and the count would be one short.
    EXPECT_EQ(r.steps(), before + 2);
}

TEST(SlotRow, ATypedAmountIsLimitedToItsRangeAsOneStep) {
    SlotRig r;
    const std::size_t before = r.steps();
    const Vec2 field = r.amount_field();
    // A double-click turns the drag field into a text entry.
    r.harness.double_click(field);
    r.harness.frames_until_idle(r.draw);
    // Selecting everything first makes the typed text replace the 40 already in the field instead
    // of being inserted beside it.
    editors::InputEvent select_all;
    select_all.kind = editors::InputEvent::Kind::Key;
    select_all.key = editors::Key::A;
    select_all.modifiers.ctrl = true;
    select_all.pressed = true;
    r.harness.ui().push_event(select_all);
    // Each event gets its own frame, so the selection is in place before the text arrives and the
    // text before Enter.
    r.harness.frame(r.draw);
    editors::InputEvent typed;
    typed.kind = editors::InputEvent::Kind::Text;
    typed.text = "150";
    r.harness.ui().push_event(typed);
    r.harness.frame(r.draw);
    editors::InputEvent enter;
    enter.kind = editors::InputEvent::Kind::Key;
    enter.key = editors::Key::Enter;
    enter.pressed = true;
    r.harness.ui().push_event(enter);
    r.harness.frames_until_idle(r.draw);
    r.harness.frame(r.draw);
    // The typed 150 must be stored as the range's maximum of 100, and typing and limiting together
    // must leave a single step.
    EXPECT_EQ(r.param("mod3_amount"), 100.0f);
    EXPECT_EQ(r.steps(), before + 1);
    EXPECT_FALSE(r.doc->history.merge_open);
}

TEST(SlotRow, TheDotTakesTheSourcesColourAndAMacroTheAmber) {
    struct Case {
        std::uint64_t source;
        editors::Rgba colour;
    };
    for (const Case c : { Case{ 1, editors::Rgba::rgb(70, 200, 190) }, Case{ 6, editors::Rgba::rgb(240, 110, 170) },
                          Case{ 7, editors::Rgba::rgb(235, 200, 80) } }) {
        SCOPED_TRACE(c.source);
        SlotRig r(c.source);
        // The expectations sit inside the body because ImGui's last-item rectangle has to be read
        // during the frame, right after the row frame is submitted. The width of 1000 is that of
        // the harness.
        const PaintRecording rec = r.harness.record(r.body([&](editors::Ui& ui, InsertParamHost& h) {
            mod_slot_row_frame(ui, c.source, h, SlotRig::slot);
            EXPECT_EQ(ImGui::GetItemRectSize().x, 1000.0f) << "as wide as the space left";
            EXPECT_EQ(ImGui::GetItemRectSize().y, ImGui::GetFrameHeight()) << "one control high";
        }));
        ASSERT_FALSE(rec.empty());
        // Relies on the dot being the first thing the row frame paints; the assertion before it
        // keeps front() off an empty recording.
        const Shape& dot = rec.front();
        EXPECT_EQ(dot.kind, Shape::Kind::Circle);
        EXPECT_EQ(dot.rounding, 4.0f);
        EXPECT_EQ(dot.fill, c.colour);
        // The row starts at the harness window's corner.
        EXPECT_EQ(dot.rect.center().x, 5.0f);
        EXPECT_EQ(dot.rect.center().y, 10.0f);
    }
}

// --- filter and envelope pictures --------------------------------------------

const editors::Rgba k_dark_background = editors::Rgba::rgb(20, 22, 26);

/** The picture's area: the rectangle of the background with `rounding`. */
Rect picture(const PaintRecording& rec, float rounding) {
    // Matched by the dark mode's background, which the rig's palette selects, and by the corner
    // rounding: 8 for the envelope and 6 for the filter.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == rounding && s.fill == k_dark_background)
            return s.rect;
    ADD_FAILURE() << "no picture";
    return {};
}

/** The envelope's line P0 to P4: the open path 2 points wide. */
std::vector<Vec2> envelope_corners(const PaintRecording& rec) {
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Path && !s.closed && s.stroke.width == 2.0f)
            return s.points;
    ADD_FAILURE() << "no envelope line";
    // Five points at the origin, so callers that index up to corner 4 stay within bounds after the
    // failure.
    return std::vector<Vec2>(5);
}

// The pointers refer to shapes inside rec, so the recording must outlive the list.
std::vector<const Shape*> circles_of_radius(const PaintRecording& rec, float radius) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Circle && s.rounding == radius)
            out.push_back(&s);
    return out;
}

// The body reads live through the rig on each frame, so a test assigns r.live and draws again
// without building a new body.
struct EnvelopeRig : PieceRig {
    LiveEnvelope live;
    editors::testing::Harness::Body draw = body([this](editors::Ui& ui, InsertParamHost& h) {
        synth_envelope_row(ui, editors::Rgba::rgb(200, 200, 200), h, live);
    });
    Rect area;
    std::vector<Vec2> corners;
    // Draws one frame and refreshes area and corners from it. Both keep their old values after a
    // set(), so look() must be called again before they are compared or used for aiming.
    PaintRecording look() {
        PaintRecording rec = harness.record(draw);
        area = picture(rec, 8.0f);
        corners = envelope_corners(rec);
        return rec;
    }
    // The line starts 10 points inside the picture, with the same inset on the right. The width
    // between is shared by four equal spans for attack, decay, sustain and release: a picture 420
    // wide gives quarters of 100.
    float x0() const { return area.min.x + 10.0f; }
    float quarter() const { return (area.width() - 20.0f) / 4.0f; }
};

TEST(SynthPictures, TheEnvelopesCornersSpanItsQuartersFromMinimaToMaxima) {
    EnvelopeRig r;
    // With the three times at their maxima each fills its quarter, so together with the sustain's
    // fixed quarter the last corner must land on the right inset.
    for (const char* id : { "attack", "decay", "release" })
        r.set(id, editors::find_param(r.host(), id)->max);
    r.set("sustain", 100.0f);
    r.look();
    ASSERT_EQ(r.corners.size(), 5u);
    EXPECT_NEAR(r.corners[4].x, r.area.max.x - 10.0f, 1e-3f);
    EXPECT_NEAR(r.corners[1].y, r.area.min.y + 6.0f, 1e-3f);
    EXPECT_NEAR(r.corners[2].y, r.corners[1].y, 1e-3f) << "a full sustain holds at the peak";

    for (const char* id : { "attack", "decay", "release" })
        r.set(id, editors::find_param(r.host(), id)->min);
    r.set("sustain", 50.0f);
    r.look();
    // At their minima the times take no width, although the minimum attack is not zero: the span
    // is measured from the parameter's minimum.
    EXPECT_NEAR(r.corners[1].x, r.x0(), 1e-3f);
    EXPECT_NEAR(r.corners[2].x, r.x0(), 1e-3f);
    EXPECT_NEAR(r.corners[3].x - r.corners[2].x, r.quarter(), 1e-3f) << "the sustain always holds one quarter";
    EXPECT_NEAR(r.corners[4].x, r.corners[3].x, 1e-3f);
    // Levels run between insets of 6 points at top and bottom. In a picture 112 high the usable
    // height is 100, so a sustain of 50 % lies 50 above the lower inset.
    EXPECT_NEAR(r.corners[2].y, r.area.max.y - 6.0f - 0.5f * (r.area.height() - 12.0f), 1e-3f);
}

TEST(SynthPictures, HandlesWriteTheValueUnderThePointerLimitedToTheirSpans) {
    struct Case {
        const char* name;
        std::size_t corner;        // the handle's corner
        // The sign picks the unit. A negative dx is points left of x0, while a positive one is a
        // fraction of a quarter; a negative dy counts up from the top edge and a positive one down
        // from the bottom edge.
        float dx, dy;              // where the pointer goes, from the picture
        bool from_x0;              // dx counts from x0, else from the area's top or bottom
        const char* id;
        float want;
        float tolerance;
    };
    for (const Case c : {
             // The first three targets lie outside the span, so the limit itself must be stored
             // and the tolerance is 0. Half a quarter in gives the square root of 1000, 31.6228,
             // which is the logarithmic middle between 0.5 and 2000.
             Case{ "sustain to the top", 2, 0.0f, -60.0f, false, "sustain", 100.0f, 0.0f },
             Case{ "sustain to the bottom", 2, 0.0f, 80.0f, false, "sustain", 0.0f, 0.0f },
             Case{ "attack left of x0", 1, -30.0f, 0.0f, true, "attack", 0.5f, 0.0f },
             Case{ "attack half a quarter in", 1, 0.5f, 0.0f, true, "attack", 31.6228f, 0.05f },
         }) {
        SCOPED_TRACE(c.name);
        EnvelopeRig r;
        r.harness.frames_until_idle(r.draw);
        r.look();
        const std::size_t before = r.steps();
        // The drag starts at the corner as painted. Only one coordinate of the target changes, so
        // the pointer moves purely sideways for the attack and purely up or down for the sustain.
        const Vec2 from = r.corners[c.corner];
        Vec2 to = from;
        if (c.from_x0)
            to.x = c.dx < 0.0f ? r.x0() + c.dx : r.x0() + c.dx * r.quarter();
        else
            to.y = c.dy < 0.0f ? r.area.min.y + c.dy : r.area.max.y + c.dy;
        r.harness.drag(from, to, 6);
        r.harness.frames_until_idle(r.draw);
        EXPECT_NEAR(r.param(c.id), c.want, c.tolerance);
        EXPECT_EQ(r.steps(), before + 1) << "one drag, one step";
        EXPECT_FALSE(r.doc->history.merge_open) << "closed when the drag ended";
    }
}

TEST(SynthPictures, TheLiveDotFollowsTheStageOnlyWhileAVoiceSounds) {
    EnvelopeRig r;
    r.set("sustain", 60.0f);
    r.look();
    // The recording is a temporary here, which works because the list of pointers into it is only
    // tested for emptiness within the same expression.
    EXPECT_TRUE(circles_of_radius(r.look(), 9.0f).empty()) << "no voice, no dot";
    // A copy, because each later look() replaces r.corners.
    const std::vector<Vec2> p = r.corners;
    const float yb = r.area.max.y - 6.0f;
    const float h = yb - (r.area.min.y + 6.0f);
    struct Case {
        std::uint32_t stage;
        float level;
        Vec2 want;
    };
    // How far the level has fallen from the peak of 1 to the sustain of 0.6: at 0.8 that is 0.2 /
    // 0.4 = 0.5, half way along the decay's line.
    const float u_decay = (1.0f - 0.8f) / (1.0f - 0.6f);
    // How far the level has fallen from the sustain to silence: at 0.3 that is 1 - 0.5 = 0.5, half
    // way along the release's line.
    const float u_release = 1.0f - 0.3f / 0.6f;
    // Stages 1 to 4 are attack, decay, sustain and release. In three of them the level gives the
    // place along the line; during the sustain the level stands still and says nothing about time,
    // so the dot waits in the middle of the hold.
    for (const Case c : {
             Case{ 1, 0.5f, { p[0].x + (p[1].x - p[0].x) * 0.5f, yb - 0.5f * h } },
             Case{ 2, 0.8f, { p[1].x + (p[2].x - p[1].x) * u_decay, p[1].y + (p[2].y - p[1].y) * u_decay } },
             Case{ 3, 0.6f, { (p[2].x + p[3].x) / 2.0f, p[2].y } },
             Case{ 4, 0.3f, { p[3].x + (p[4].x - p[3].x) * u_release, p[2].y + (yb - p[2].y) * u_release } },
         }) {
        SCOPED_TRACE(c.stage);
        r.live = LiveEnvelope{ true, c.level, c.stage };
        const PaintRecording rec = r.look();
        const std::vector<const Shape*> glow = circles_of_radius(rec, 9.0f);
        const std::vector<const Shape*> dot = circles_of_radius(rec, 4.5f);
        ASSERT_EQ(glow.size(), 1u);
        ASSERT_EQ(dot.size(), 1u);
        EXPECT_EQ(glow[0]->fill, (editors::Rgba{ 31, 31, 31, 31 }));
        EXPECT_EQ(dot[0]->fill, editors::white);
        EXPECT_NEAR(dot[0]->rect.center().x, c.want.x, 1e-3f);
        EXPECT_NEAR(dot[0]->rect.center().y, c.want.y, 1e-3f);
    }
}

TEST(SynthPictures, TheFilterCurveFollowsTheSoundingVoicesCutoffElseTheParameter) {
    PieceRig r;
    r.set("cutoff", 500.0f);
    r.set("filter_type", 5.0f);  // the notch
    // Starts out with no voice. The body captures it by reference, so each assignment below takes
    // effect at the next dot_x().
    LiveCutoff live;
    const auto draw = r.body([&](editors::Ui& ui, InsertParamHost& h) {
        synth_filter_row(ui, editors::Rgba::rgb(200, 200, 200), h, live);
    });
    // Draws one frame, checks the parts that hold for any cutoff, and returns the dot's place as a
    // fraction of the picture's width. It returns a value, so googletest's ASSERT macros cannot be
    // used in it; the checks for an empty list keep a missing dot from being dereferenced.
    const auto dot_x = [&] {
        const PaintRecording rec = r.harness.record(draw);
        const std::vector<const Shape*> dots = circles_of_radius(rec, 3.0f);
        EXPECT_EQ(dots.size(), 1u);
        EXPECT_EQ(dots.empty() ? editors::Rgba{} : dots[0]->fill, editors::Rgba::rgb(232, 200, 64));
        const Rect area = picture(rec, 6.0f);
        EXPECT_EQ(area.height(), 40.0f);
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Path && s.stroke.width == 1.6f) {
                // 81 points make 80 steps from the left edge to the right, both edges included.
                EXPECT_EQ(s.points.size(), 81u);
                EXPECT_EQ(s.points.front().x, area.min.x);
                EXPECT_NEAR(s.points.back().x, area.max.x, 1e-3f);
                EXPECT_EQ(s.stroke.color, k_accent);
            }
        // The notch's dip reaches the picture's floor at the cutoff.
        EXPECT_NEAR(dots.empty() ? 0.0f : dots[0]->rect.center().y,
                    area.center().y - 6.0f + 0.4f * 40.0f * 1.6f, 1e-3f);
        return dots.empty() ? 0.0f : (dots[0]->rect.center().x - area.min.x) / area.width();
    };
    // The axis covers the three decades from 20 Hz to 20 kHz, hence the division by 3. 500 Hz lies
    // at log10(25) / 3, about 0.466, and 2000 Hz at log10(100) / 3, about 0.667.
    EXPECT_NEAR(dot_x(), std::log10(500.0f / 20.0f) / 3.0f, 1e-4f);
    live = LiveCutoff{ true, 2000.0f };
    EXPECT_NEAR(dot_x(), std::log10(2000.0f / 20.0f) / 3.0f, 1e-4f) << "the voice's own cutoff";
    live = LiveCutoff{ true, 0.0f };
    EXPECT_NEAR(dot_x(), std::log10(500.0f / 20.0f) / 3.0f, 1e-4f) << "a cutoff of 0 is none";
}

TEST(SynthPictures, TheLiveInputsAreTheEditorsReadingOfTheSoundingVoice) {
    editors::SynthEditorState state;
    // A fresh editor state has no sounding voice, and both readings must say so rather than report
    // a zero as real.
    EXPECT_FALSE(live_cutoff(state).present);
    EXPECT_FALSE(live_envelope(state).present);
    state.voice_value = 1830.0f;
    // The pair is the level followed by the stage number.
    state.envelope_view = std::pair{ 0.25f, std::uint64_t{ 2 } };
    EXPECT_TRUE(live_cutoff(state).present);
    EXPECT_EQ(live_cutoff(state).hz, 1830.0f);
    EXPECT_EQ(live_envelope(state).level, 0.25f);
    EXPECT_EQ(live_envelope(state).stage, 2u);
    // Cut to 32 bits, this number would be 1, the attack. The stage must therefore be limited to 4
    // while it is still 64 bits wide.
    state.envelope_view = std::pair{ 0.25f, (std::uint64_t{ 1 } << 32) + 1 };
    EXPECT_EQ(live_envelope(state).stage, 4u) << "a stage beyond the list is the release, not a wrapped attack";
}

TEST(SynthPictures, AStoredThemeOfTheModeGivesThePicturesItsWellAndAccent) {
    // The theme is global and outlasts the test, so the test sets the one it starts from and puts
    // it back at the end for whatever runs next.
    editors::set_theme(editors::dark_palette());  // the built-in colours of the dark mode
    // The argument selects the mode, true for dark. With the built-in theme set, both modes give
    // their fixed colours.
    EXPECT_EQ(synth_picture_colours(true).background, editors::Rgba::rgb(20, 22, 26));
    EXPECT_EQ(synth_picture_colours(true).curve, editors::Rgba::rgb(82, 160, 255));
    EXPECT_EQ(synth_picture_colours(false).background, editors::Rgba::rgb(238, 239, 240));
    EXPECT_EQ(synth_picture_colours(false).curve, editors::Rgba::rgb(0, 98, 220));
    const editors::Palette custom =
        editors::custom_palette(editors::Rgba::rgb(230, 220, 200), editors::Rgba::rgb(200, 40, 90), 0, 0, 4, 0.5f);
    // The checks below ask for the light mode's colours, so the palette made from this pale
    // background has to count as light. The assertion comes before set_theme, so failing here
    // leaves the dark theme in place.
    ASSERT_FALSE(custom.dark);
    editors::set_theme(custom);
    EXPECT_EQ(synth_picture_colours(false).background, editors::mix(custom.well, editors::white, 0.82f));
    EXPECT_EQ(synth_picture_colours(false).curve, custom.accent);
    EXPECT_EQ(synth_picture_colours(true).background, editors::Rgba::rgb(20, 22, 26)) << "the other mode's theme";
    editors::set_theme(editors::dark_palette());  // the built-in colours of the dark mode
}

} // namespace
} // namespace orvella::ui
