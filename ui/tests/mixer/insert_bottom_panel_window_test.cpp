// The lower parts of a built-in effect's insert window drawn in a real window
// on a private X server, over a document whose engine holds the inserts and
// whose meter cells the test writes: the panels' places, the Match
// correction and its Keep, the meters' colours on screen, what a narrow
// window leaves out, Output typed and dragged, the sidechain choice only for
// a top-level insert.

#include "mixer/insert_window.hpp"

#include "effect_windows/instrument_editor.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "support/test_pictures.hpp"
#include "support/test_window.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// On Bass (1): a compressor (10), an EQ (11) and a parallel container (12)
// whose branch holds a compressor (13). Kick (2) is a key-input source.
constexpr std::uint64_t k_comp = 10, k_eq = 11, k_branch_comp = 13;
// Less than the 640 points of the test window, so the child region below fits into it.
constexpr float k_height = 600.0f;

// Draws one insert window's content inside the host window and keeps what came of it. Tests set
// insert and width between frames, then read the recording, the outcome and the repaint request of
// the latest frame.
class PanelFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        pictures.frame(ui, window);
        test::begin_host_window();
        doc->poll();
        // The window's content region: a panel in the window takes its width.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0, 0 });
        // The region has its own size, so a test can try a narrow insert window by changing width
        // alone, without resizing the native window. The zero padding is popped straight after, so
        // that it applies to this region and not to what is drawn within it.
        ImGui::BeginChild("insert-window", { width, k_height }, false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        ImGui::PopStyleVar();
        // Read inside the child, so area is in screen coordinates, the same ones the recorded
        // shapes and the picture's pixels are compared in.
        const ImVec2 at = ImGui::GetWindowPos();
        area = { { at.x, at.y }, { at.x + width, at.y + k_height } };
        // Only one frame is kept. A Shape pointer taken from this recording must not be used once
        // another frame has run.
        last.clear();
        ui.set_recording(&last);
        editors::SecondaryFrame frame(ui, area, true, false, std::nullopt);
        BuiltinInsertWindow w{ doc, ChainOwner::track(1), insert, 1, &editor };
        // The window switches Match through this pointer, which is how a click on Match or Keep
        // becomes visible to the tests as frames.match.
        w.match = &match;
        out = builtin_insert_window(frame, w);
        repaint = frame.requests().repaint_after;
        ui.set_recording(nullptr);
        ImGui::EndChild();
        ImGui::End();
        ++frames;
    }

    Document* doc = nullptr;
    std::uint64_t insert = k_comp;
    float width = 1000.0f;
    InsertEditorState editor{};
    bool match = false;
    editors::Rect area{};
    editors::PaintRecording last{};
    InsertWindowOutcome out{};
    std::optional<std::chrono::milliseconds> repaint{};
    test::PictureRequest pictures{};
    int frames = 0;
};

// Member order matters here: the server comes first and so outlives the session, and the rig is
// there before make() uses it for the document. The document in turn outlives the frames that
// point at it.
struct PanelWindow {
    editors::testing::XServer server{};
    test::Rig rig;
    Document doc = make(rig);
    // Held but not run by the tests, so the values that reads() puts into the meter cells are the
    // ones the panel finds.
    std::unique_ptr<engine::EngineProcessor> processor = doc.build_processor(48000, 256);
    std::unique_ptr<editors::WindowSession> session{};
    PanelFrames frames{};

    static Document make(test::Rig& rig) {
        DocumentEnv env = rig.env();
        // With this link the document gets an engine, which reads() needs to reach the insert's
        // meter cells.
        env.make_engine = make_engine_link;
        Project p = Project::create("Panel", 48000);
        Track bass;
        bass.id = 1;
        bass.name = "Bass";
        bass.inserts.push_back(Insert{ .id = k_comp, .effect = "compressor" });
        bass.inserts.push_back(Insert{ .id = k_eq, .effect = "eq" });
        Insert parallel{ .id = 12, .effect = "parallel" };
        parallel.branches.push_back(Branch{ .name = "A", .inserts = { Insert{ .id = k_branch_comp, .effect = "compressor" } } });
        bass.inserts.push_back(parallel);
        Track kick;
        kick.id = 2;
        kick.name = "Kick";
        p.tracks.emplace_back(std::move(bass));
        p.tracks.emplace_back(std::move(kick));
        // The ids above are chosen by hand and go up to 13; the next free id has to lie beyond
        // them, or a later allocation could repeat one.
        p.next_id = 100;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }
    PanelWindow() {
        frames.doc = &doc;
        doc.poll();
        // Without a server the session stays null. Each test checks the server first and skips,
        // since frames_for() dereferences the session.
        if (!server.running())
            return;
        session = test::open_test_window({ 1000, 640 });
        if (session)
            session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    // Live values of the insert on show are ended while the document and the editor state still
    // exist. The session is then reset by hand, because frames is declared after it and would
    // otherwise be destroyed first.
    ~PanelWindow() {
        if (auto host = InsertParamHost::of(doc, ChainOwner::track(1), frames.insert))
            frames.editor.effects.end_live_values(*host);
        session.reset();
    }
    bool ready() const { return server.running() && session != nullptr; }
    // The condition is never met, so count alone decides how many frames run.
    void frames_for(int count) { test::frames_until(*session, frames, [] { return false; }, count); }
    // Changing the insert ends the old one's live values before its editor state is thrown away,
    // and the new insert starts with a fresh state. A call that changes only the width keeps the
    // state.
    void show(std::uint64_t insert, float width) {
        if (insert != frames.insert) {
            if (auto host = InsertParamHost::of(doc, ChainOwner::track(1), frames.insert))
                frames.editor.effects.end_live_values(*host);
            frames.editor = InsertEditorState{};
        }
        frames.insert = insert;
        frames.width = width;
        frames_for(3);
    }
    // The engine's reading of the insert, as the audio side would leave it.
    void reads(std::size_t meter, float value) {
        // The chain asked for is the one that holds the insert, so the entry still has to be found
        // in it by id. A failed ASSERT leaves only this helper, not the calling test. The value
        // shows on the panel only after a further frame.
        std::vector<engine::EngineInsert>* chain = doc.engine->handle()->chain(ChainOwner::track(1), frames.insert);
        ASSERT_NE(chain, nullptr);
        const auto entry = std::find_if(chain->begin(), chain->end(),
                                        [&](const engine::EngineInsert& e) { return e.insert_id == frames.insert; });
        ASSERT_NE(entry, chain->end());
        engine::store(entry->handle.meters[meter], value);
    }
    // Runs several frames, so shapes looked up before a click have to be looked up again after it.
    void click(Vec2 at) {
        test::click_in(session->ui(), at, [&](int count) { frames_for(count); });
        away();
    }
    // The pointer off the panel, so that nothing in it shows hovered.
    void away() {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = { 5.0f, 5.0f };
        session->ui().push_event(e);
        frames_for(2);
    }
    // A text of the bottom panel (the editor above may paint the same words).
    const Shape* text(std::string_view t) const {
        // The bottom panel is the band directly above the song strip. With a strip of 52 and a
        // panel of 45 points in an area 600 high, it reaches from 503 to 548 below the area's top,
        // and a text counts when its centre lies in between.
        const float top = frames.area.max.y - k_song_strip_height - k_bottom_panel_height;
        for (const Shape& s : frames.last)
            if (s.kind == Shape::Kind::Text && s.text == t && s.rect.center().y > top &&
                s.rect.center().y < top + k_bottom_panel_height)
                return &s;
        return nullptr;
    }
    Vec2 centre_of(std::string_view t) const {
        const Shape* s = text(t);
        EXPECT_NE(s, nullptr) << t;
        // A missing text has already failed the test above; the zero point merely lets it go on
        // without following a null pointer.
        return s != nullptr ? s->rect.center() : Vec2{};
    }
    // Takes a picture while frames run, so readings stored just before are drawn in it. Look
    // shapes up after this call, not before, because it renews the recording.
    const editors::RgbaPicture& picture() { return frames.pictures.take([&] { frames_for(6); }); }
    // Reads the stored gain from the document, not the number on screen; the insert must exist on
    // track 1.
    float gain() const { return doc.project().insert(ChainOwner::track(1), frames.insert)->gain_db; }
};

// Four bytes a pixel, row after row: in a picture 1000 wide, x 3 and y 2 start at byte (2 * 1000 +
// 3) * 4 = 8012. Outside the picture the result is a default colour, and the alpha is set to 255
// instead of being read.
Rgba pixel(const editors::RgbaPicture& pic, int x, int y) {
    if (x < 0 || y < 0 || x >= pic.width || y >= pic.height)
        return {};
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)) * 4;
    return Rgba{ pic.pixels[at], pic.pixels[at + 1], pic.pixels[at + 2], 255 };
}

// Compares channel by channel and leaves alpha out; one channel beyond the tolerance is enough to
// make two colours differ.
bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The colour of a meter's empty part. in_bar() looks for this exact fill, so it has to be mixed
// just as the panel mixes it.
Rgba track_colour(const editors::Palette& p) { return editors::mixed_toward_black(p.well, 0.25f); }

TEST(InsertBottomPanelWindow, ThePanelsSitAtTheBottomAndMatchKeepsOnlyAShownCorrection) {
    PanelWindow w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    w.show(k_comp, 1000.0f);
    ASSERT_NE(w.text("Output"), nullptr) << "the bottom panel";
    // The strip takes the lowest 52 points, and the label is centred in the 45 above it, hence
    // half of 45.
    EXPECT_NEAR(w.centre_of("Output").y, w.frames.area.max.y - 52.0f - 22.5f, 1.0f) << "45 points above the song strip";
    const Shape* time = test::painted_text(w.frames.last, "0:00 / 0:00");
    ASSERT_NE(time, nullptr) << "the song strip";
    EXPECT_GT(time->rect.min.y, w.frames.area.max.y - 52.0f);
    ASSERT_TRUE(w.frames.repaint);
    EXPECT_LE(w.frames.repaint->count(), 50) << "the meters keep moving";
    EXPECT_TRUE(w.frames.out.parts.sidechain);
    EXPECT_NE(w.text("Sidechain"), nullptr);

    const editors::Palette palette = editors::ui_palette(w.session->ui());
    // The colour behind a disabled Keep. The accent at half opacity over it gives the expected
    // colour in the first case.
    const Rgba pill = editors::mix(track_colour(palette), palette.accent, 0.15f);
    struct Case {
        float correction;
        const char* shown;
        bool keepable;
    };
    // Keep depends on what the text shows after rounding to one decimal: 0.04 reads "+0.0 dB" and
    // cannot be kept, 0.06 reads "+0.1 dB" and can. The inert case leaves Match on for the next
    // one, which is why the click on Match below is conditional.
    for (const Case& c : { Case{ 0.04f, "+0.0 dB", false }, Case{ 0.06f, "+0.1 dB", true } }) {
        SCOPED_TRACE(c.shown);
        if (!w.frames.match)
            w.click(w.centre_of("Match"));
        ASSERT_TRUE(w.frames.match);
        // Cell 6 holds the correction that Match displays.
        w.reads(6, c.correction);
        const editors::RgbaPicture& pic = w.picture();
        ASSERT_NE(w.text(c.shown), nullptr);
        const Shape* keep = w.text("Keep");
        ASSERT_NE(keep, nullptr);
        // Inside Keep's zone, clear of its text and the pill's outline.
        const Vec2 inside{ keep->rect.min.x - 6.0f, keep->rect.center().y - 9.0f };
        // Points are used as pixel positions directly, here 6 left of the word and 9 above its
        // middle.
        const Rgba zone = pixel(pic, static_cast<int>(inside.x), static_cast<int>(inside.y));
        if (c.keepable)
            EXPECT_TRUE(near(zone, palette.accent, 3)) << int(zone.r) << "," << int(zone.g) << "," << int(zone.b);
        else
            EXPECT_TRUE(near(zone, editors::mix(pill, palette.accent, 0.5f), 3))
                << "half opacity: " << int(zone.r) << "," << int(zone.g) << "," << int(zone.b);

        const std::size_t steps = w.doc.history.undo_stack.size();
        w.click(keep->rect.center());
        if (c.keepable) {
            ASSERT_EQ(w.doc.history.undo_stack.size(), steps + 1);
            EXPECT_EQ(w.doc.history.undo_stack.back().label, "Keep matched gain");
            // The gain was 0, and the correction is added as measured: 0.06 is stored, not the 0.1
            // on display.
            EXPECT_NEAR(w.gain(), 0.06f, 1e-6f);
            EXPECT_FALSE(w.frames.match) << "Keep turns Match off";
        } else {
            EXPECT_EQ(w.doc.history.undo_stack.size(), steps) << "inert";
            EXPECT_TRUE(w.frames.match);
        }
    }

    // Output at +23 and a correction of +4: Keep stores the limit.
    w.doc.history.edit("Set", std::nullopt, [](Project& p) { p.insert_mut(ChainOwner::track(1), k_comp)->gain_db = 23.0f; });
    w.frames_for(2);
    // Keep switched Match off in the last case, so this one click switches it on again.
    w.click(w.centre_of("Match"));
    w.reads(6, 4.0f);
    w.frames_for(2);
    w.click(w.centre_of("Keep"));
    // 23 + 4 would be 27; the stored value stops at exactly 24.
    EXPECT_EQ(w.gain(), 24.0f);
    EXPECT_FALSE(w.frames.match);
}

// The bar of the upper (left) or lower (right) row of the IN block: from the
// green fill's left end to the track's right end, at the row's middle.
struct Bar {
    float x0 = 0.0f, x1 = 0.0f, y = 0.0f;
};
// Looks for a rectangle in the track colour to the right of the label, 3.5 points above or below
// the label's middle. The two rows are thus 7 apart, and a tolerance under 1 cannot mistake one
// for the other. Without such a rectangle the result is empty.
std::optional<Bar> in_bar(const editors::PaintRecording& rec, const Shape& label, bool upper, Rgba track) {
    const float cy = label.rect.center().y;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill == track && s.rect.min.x > label.rect.max.x &&
            std::fabs(s.rect.center().y - (upper ? cy - 3.5f : cy + 3.5f)) < 1.0f)
            return Bar{ s.rect.min.x, s.rect.max.x, s.rect.center().y };
    return std::nullopt;
}

TEST(InsertBottomPanelWindow, APeakFillsGreenYellowAndRedToItsPlaceOnScreen) {
    PanelWindow w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    w.show(k_eq, 1000.0f);
    w.reads(0, -6.0f); // input, left
    w.reads(1, 2.0f);  // input, right
    // The readings are stored before the picture is taken, so its frames already draw them.
    const editors::RgbaPicture& pic = w.picture();
    const editors::Palette palette = editors::ui_palette(w.session->ui());
    const Rgba track = track_colour(palette);
    const Shape* in = w.text("IN");
    ASSERT_NE(in, nullptr);

    const Rgba green = Rgba::rgb(86, 196, 110), yellow = Rgba::rgb(232, 200, 64), red = Rgba::rgb(232, 72, 72);
    struct Case {
        bool upper;
        const char* name;
        // Where each colour ends, as a share of the bar; red 0: none.
        float green_end, yellow_end, red_end;
    };
    // The shares fit a scale of 48 dB that ends at 0 dB: -6 dB lies at 42/48 = 0.875, past the
    // green end at 0.75 and short of the red start at 0.9375. +2 dB lies beyond the scale, so its
    // bar is filled to the right end.
    for (const Case& c : { Case{ true, "-6 dB", 0.75f, 42.0f / 48.0f, 0.0f }, Case{ false, "+2 dB", 0.75f, 0.9375f, 1.0f } }) {
        SCOPED_TRACE(c.name);
        const std::optional<Bar> bar = in_bar(w.frames.last, *in, c.upper, track);
        ASSERT_TRUE(bar);
        const float width = bar->x1 - bar->x0;
        const int y = static_cast<int>(bar->y);
        // The last column of each colour, scanning from the bar's left end.
        std::optional<int> last_green, last_yellow, last_red, first_track;
        // Two columns are left out at either end of the bar. A blended pixel between two colours
        // may match none of them, which the tolerance of one pixel in the checks below allows for.
        for (int x = static_cast<int>(bar->x0) + 2; x < static_cast<int>(bar->x1) - 2; ++x) {
            const Rgba p = pixel(pic, x, y);
            if (near(p, green, 12))
                last_green = x;
            else if (near(p, yellow, 12))
                last_yellow = x;
            else if (near(p, red, 12))
                last_red = x;
            else if (near(p, track, 12) && !first_track)
                first_track = x;
        }
        ASSERT_TRUE(last_green && last_yellow);
        // The last green column plus one is the edge where the next colour begins.
        EXPECT_NEAR(*last_green + 1, bar->x0 + c.green_end * width, 1.0f);
        EXPECT_NEAR(*last_yellow + 1, bar->x0 + c.yellow_end * width, 1.0f);
        if (c.red_end > 0.0f) {
            ASSERT_TRUE(last_red);
            // The scan ends two columns before the bar does, so red can be followed no further
            // than that.
            EXPECT_NEAR(*last_red + 1, bar->x1 - 2.0f, 1.0f) << "red to the right end";
            EXPECT_FALSE(first_track) << "no empty track left";
        } else {
            EXPECT_FALSE(last_red);
            ASSERT_TRUE(first_track) << "the rest of the bar is empty";
            // With no red in this bar, the empty track begins where yellow ends.
            EXPECT_NEAR(*first_track, bar->x0 + c.yellow_end * width, 1.0f);
        }
    }
}

TEST(InsertBottomPanelWindow, ANarrowWindowDropsTheLoudnessTextsFirstThenTheMeters) {
    PanelWindow w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    const float wide = 1000.0f;
    w.show(k_eq, wide);
    const Shape* in = w.text("IN");
    const Shape* out = w.text("OUT");
    const Shape* output = w.text("Output");
    ASSERT_TRUE(in && out && output);
    // Everything right of the meters keeps its distance to the right edge.
    const float label = std::max({ 24.0f, in->rect.width(), out->rect.width() });
    // The width left for the two meter blocks: from 14 points inside the left edge to 14 points
    // before the word "Output".
    const float free_wide = output->rect.min.x - 14.0f - (w.frames.area.min.x + 14.0f);
    // Solves the layout for the window width. Each half takes its label column and its bar part,
    // with 20 points besides: a half of 40 and a label of 24 need 2 * 64 + 20 = 148 free points. A
    // wider window gives all its extra width to the free part. Rounding up adds under one point,
    // so under half a point to a bar.
    const auto width_for_half = [&](float half) { return std::ceil(wide + 2.0f * (half + label) + 20.0f - free_wide); };
    // Counts the loudness texts in the lowest 97 points only, which are the strip's 52 and the
    // panel's 45, so the same ending in the editor above does not count. One text per block makes
    // two.
    const auto lufs_texts = [&] {
        int n = 0;
        for (const Shape& s : w.frames.last)
            n += s.kind == Shape::Kind::Text && s.text.ends_with(" LUFS") && s.rect.min.y > w.frames.area.max.y - 97.0f ? 1 : 0;
        return n;
    };
    const Rgba track = track_colour(editors::ui_palette(w.session->ui()));
    struct Case {
        float half;
        bool texts, meters;
        float bar;
    };
    // Half the free width less the label column: bar = half - 96 with the
    // texts, half - 8 without, at most 120.
    for (const Case& c : { Case{ 148.0f, true, true, 52.0f }, Case{ 144.0f, false, true, 120.0f },
                           Case{ 40.0f, false, true, 32.0f }, Case{ 36.0f, false, false, 0.0f } }) {
        SCOPED_TRACE(c.half);
        w.show(k_eq, width_for_half(c.half));
        EXPECT_EQ(lufs_texts(), c.texts ? 2 : 0);
        const Shape* shown_in = w.text("IN");
        EXPECT_EQ(shown_in != nullptr, c.meters);
        if (shown_in != nullptr) {
            const std::optional<Bar> bar = in_bar(w.frames.last, *shown_in, true, track);
            ASSERT_TRUE(bar);
            EXPECT_NEAR(bar->x1 - bar->x0, c.bar, 1.0f);
        }
        EXPECT_NE(w.text("Match"), nullptr) << "always there";
        EXPECT_NE(w.text("Output"), nullptr);
    }
}

TEST(InsertBottomPanelWindow, TypedOutputIsOneStepAndSoIsADragOverManyFrames) {
    PanelWindow w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    w.show(k_eq, 1000.0f);
    const Shape* label = w.text("Output");
    ASSERT_NE(label, nullptr);
    // A place in the value field, which stands to the right of its label.
    const Vec2 field{ label->rect.max.x + 8.0f + 33.0f, label->rect.center().y };
    test::WindowInput input{ w.session.get(), &w.frames };

    // A double-click types into the field.
    input.move(field);
    // Two presses and releases at one place; a single click would begin no typing.
    for (int i = 0; i < 2; ++i) {
        input.button(true);
        input.button(false);
    }
    editors::InputEvent typed;
    typed.kind = editors::InputEvent::Kind::Text;
    typed.text = "-3.5";
    input.push(typed);
    // The text gets a frame of its own, so it is in the field before Enter confirms it.
    input.frame();
    editors::InputEvent enter;
    enter.kind = editors::InputEvent::Kind::Key;
    enter.key = editors::Key::Enter;
    enter.pressed = true;
    input.push(enter);
    input.frame();
    // Enter is released again, so that it does not stay held during the drag that follows.
    enter.pressed = false;
    input.push(enter);
    input.frame(2);
    EXPECT_EQ(w.gain(), -3.5f);
    // Opening the field and typing leave no step of their own; the confirmed value is the first
    // and only one.
    ASSERT_EQ(w.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(w.doc.history.undo_stack.back().label, "Insert gain");

    // A drag over many frames, each moving the value.
    input.move(field);
    input.button(true);
    std::vector<float> seen;
    // Eight moves of 8 points with the button held, and the gain read after each: the document
    // follows during the drag, not only at its end.
    for (int i = 1; i <= 8; ++i) {
        input.move({ field.x + 8.0f * static_cast<float>(i), field.y });
        seen.push_back(w.gain());
    }
    input.button(false);
    input.frame(2);
    // std::unique removes only neighbouring duplicates, so the values are sorted before the
    // distinct ones are counted.
    std::sort(seen.begin(), seen.end());
    EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 5) << "the value moved frame by frame";
    // 64 points at 0.1 dB each are 6.4 dB, from -3.5 to about 2.9. Asking for more than 4 dB
    // leaves room for the points a drag may need before it starts.
    EXPECT_GT(w.gain(), -3.5f + 4.0f) << "0.1 dB a point";
    ASSERT_EQ(w.doc.history.undo_stack.size(), 2u) << "the drag is one step";
    EXPECT_EQ(w.doc.history.undo_stack.back().label, "Insert gain");
    // One undo has to lead back to the typed value, past everything in between that the drag
    // wrote.
    w.doc.history.undo();
    EXPECT_EQ(w.gain(), -3.5f);
    w.doc.history.undo();
    EXPECT_EQ(w.gain(), 0.0f);
}

TEST(InsertBottomPanelWindow, OnlyAKeyedEffectAtTheChainsTopLevelGetsTheSidechainButton) {
    PanelWindow w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    struct Case {
        std::uint64_t insert;
        bool sidechain;
    };
    // The compressor appears twice, at the top level and within the parallel container's branch,
    // so the place in the chain alone accounts for the difference. The EQ is at the top level but
    // takes no key input.
    for (const Case& c : { Case{ k_comp, true }, Case{ k_eq, false }, Case{ k_branch_comp, false } }) {
        SCOPED_TRACE(c.insert);
        w.show(c.insert, 1000.0f);
        EXPECT_TRUE(w.frames.out.parts.bottom_panel);
        // The reported parts and the painted button are checked separately, so that one cannot
        // change without the other.
        EXPECT_EQ(w.frames.out.parts.sidechain, c.sidechain);
        EXPECT_EQ(w.text("Sidechain") != nullptr, c.sidechain);
        EXPECT_NE(w.text("Match"), nullptr);
    }
}

} // namespace
} // namespace orvella::ui
