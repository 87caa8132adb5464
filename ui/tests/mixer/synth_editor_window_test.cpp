// Kesto-Synth's editor in a real insert window beside a real main window on
// a private X server, over a project that plays through the dummy back-end:
// a routing card's cross inside the Modulation view frees its slot, three
// notes sent to the track light three voice dots, a Keys sound's picture
// shows rings and cycles its kinds with clicks and takes the window with a
// double click, a letter of the computer keyboard plays the track and never
// reaches the main window's shortcuts, and the view bar switches the views,
// keeps Expert through the views without it and, for the master's insert,
// shows Panic alone at the right end.

#include "support/drawn_glyphs.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors/effects/synth/synth_presets.hpp"
#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/presets/preset_store.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"
#include "orvella/ui/keys/ui_shared.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace orvella::ui {
namespace {

constexpr std::uint64_t k_synth = 50;
constexpr std::uint64_t k_master_synth = 60;

struct SynthWindow : test::InsertRowsWindow {
    explicit SynthWindow(std::map<std::string, float> params = {})
        : InsertRowsWindow([params](std::uint64_t& track) { return project(track, params); }, "Keys", true) {}
    static Project project(std::uint64_t& track, const std::map<std::string, float>& params) {
        Project p = Project::create("Keys", 48000);
        track = p.add_track("Keys");
        test::add_track_insert(p, Insert{ .id = k_synth, .effect = "synth", .params = params });
        p.master.inserts.push_back(Insert{ .id = k_master_synth, .effect = "synth", .params = {} });
        p.next_id = std::max<std::uint64_t>(p.next_id, k_master_synth + 1);
        return p;
    }
    const editors::PaintRecording& shown() const { return watch.shown; }
    const editors::Shape* text(std::string_view t) const { return test::painted_text(shown(), t); }
    /** Opens the window of `insert` and lets its layout settle.  */
    bool open(ChainOwner owner, std::uint64_t insert) {
        view.selected_inserts.push_back({ owner, insert });
        if (!frames_until(insert, [&] { return window_ui(insert) != nullptr && text("Simple") != nullptr; }))
            return false;
        settle(insert);
        return true;
    }
    /** Frames enough for the picture to take the room left and the toolkit's
        double-click time to pass. */
    void settle(std::uint64_t insert = k_synth) { frames_until(insert, [] { return false; }, 30); }
    void pointer(editors::Vec2 at, std::optional<bool> pressed = std::nullopt, std::uint64_t insert = k_synth) {
        editors::Ui* ui = window_ui(insert);
        ASSERT_NE(ui, nullptr);
        editors::InputEvent e;
        e.kind = pressed ? editors::InputEvent::Kind::Button : editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        e.pressed = pressed.value_or(false);
        ui->push_event(e);
        frames_until(insert, [&] { return !ui->has_pending_events(); }, 20);
    }
    /** `count` clicks in the insert window, each event in a frame of its
        own, the clicks one right after the other. */
    void click(editors::Vec2 at, std::uint64_t insert = k_synth, int count = 1) {
        pointer(at, std::nullopt, insert);
        for (int i = 0; i < count; ++i) {
            pointer(at, true, insert);
            pointer(at, false, insert);
        }
        settle(insert);
    }
    /** Whether the window's last frame drew `t` through the toolkit's own
        text, as its hover texts are. */
    bool drew(std::string_view t, std::uint64_t insert = k_synth) {
        editors::Ui* ui = window_ui(insert);
        if (ui == nullptr)
            return false;
        ImGuiContext* main = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(ui->context());
        const bool found = !test::drawn_text(ImGui::GetDrawData(), t).empty();
        ImGui::SetCurrentContext(main);
        return found;
    }
    float param(const std::string& id) const {
        const auto& params = doc.project().insert(ChainOwner::track(track), k_synth)->params;
        const auto found = params.find(id);
        return found != params.end() ? found->second : -1.0f;
    }
};

/** The routing cards: rectangles with corners of 6 in a tint of alpha 31. */
std::vector<editors::Rect> routing_cards(const editors::PaintRecording& rec) {
    std::vector<editors::Rect> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 6.0f && s.fill.a == 31)
            out.push_back(s.rect);
    return out;
}

TEST(SynthEditorWindow, EachRoutingCardsCrossInTheModulationViewFreesItsSlot) {
    struct Case {
        std::size_t card;
        const char* freed;
    };
    // Slot 2 is moved by a macro: the cards show slots 1 and 3, then 4. The
    // view is reached through its tab, once with Expert on.
    for (const Case c : { Case{ 0, "mod1" }, Case{ 1, "mod3" }, Case{ 2, "mod4" } }) {
        SCOPED_TRACE(c.freed);
        synth_shared_choices() = {};
        synth_shared_choices().view = 0;
        synth_shared_choices().expert = c.card == 1;
        SynthWindow m({ { "mod1_source", 1.0f }, { "mod1_target", 8.0f }, { "mod1_amount", 30.0f },
                        { "mod2_source", 8.0f }, { "mod2_target", 3.0f }, { "mod2_amount", 30.0f },
                        { "mod3_source", 1.0f }, { "mod3_target", 12.0f }, { "mod3_amount", 30.0f },
                        { "mod4_source", 4.0f }, { "mod4_target", 10.0f }, { "mod4_amount", 30.0f } });
        if (!m.server.running())
            GTEST_SKIP() << "no private X server: " << m.server.error();
        ASSERT_NE(m.session, nullptr);
        ASSERT_TRUE(m.open(ChainOwner::track(m.track), k_synth));
        ASSERT_NE(m.text("Modulation"), nullptr);
        m.click(m.text("Modulation")->rect.center());
        const std::vector<editors::Rect> cards = routing_cards(m.shown());
        ASSERT_EQ(cards.size(), 3u);
        std::optional<editors::Vec2> cross;
        for (const editors::Shape& s : m.shown())
            if (!cross && s.kind == editors::Shape::Kind::Line && s.stroke.width == 1.5f &&
                cards[c.card].contains(s.points[0]))
                cross = editors::Vec2{ (s.points[0].x + s.points[1].x) / 2.0f, (s.points[0].y + s.points[1].y) / 2.0f };
        ASSERT_TRUE(cross) << "the card's cross";
        const std::size_t steps = m.doc.history.undo_stack.size();
        m.click(*cross);
        EXPECT_EQ(m.param(std::string(c.freed) + "_source"), 0.0f);
        EXPECT_EQ(m.param(std::string(c.freed) + "_amount"), 0.0f);
        EXPECT_EQ(m.doc.history.undo_stack.size(), steps + 1) << "one undo step";
        EXPECT_EQ(routing_cards(m.shown()).size(), 2u);
        EXPECT_EQ(m.param("mod2_source"), 8.0f) << "the macro's slot stays";
    }
    synth_shared_choices() = {};
}

/** The lit dots of the compact strip: discs of radius 4 in the accent
    inside the strip's dark fill. */
std::size_t lit_dots(const editors::PaintRecording& rec) {
    std::optional<editors::Rect> strip;
    for (const editors::Shape& s : rec)
        if (!strip && s.kind == editors::Shape::Kind::Rect && s.rounding == 10.0f && s.fill == editors::Rgba::rgb(12, 16, 22))
            strip = s.rect;
    if (!strip)
        return 0;
    const editors::Rgba accent = editors::dark_palette().accent;
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Circle && s.rounding == 4.0f && s.fill == accent &&
               strip->contains(s.rect.center());
    }));
}

TEST(SynthEditorWindow, ThreeNotesPlayedOnTheTrackLightThreeVoiceDots) {
    synth_shared_choices() = {};
    synth_shared_choices().view = 2;
    SynthWindow m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_NE(m.stream, nullptr);
    ASSERT_TRUE(m.open(ChainOwner::track(m.track), k_synth));
    EXPECT_EQ(lit_dots(m.shown()), 0u);
    for (const std::uint8_t note : { 57, 60, 64 })
        m.doc.engine->send_midi(m.track, static_cast<std::uint32_t>(midi::pack_midi_word(0x90, note, 100)));
    EXPECT_TRUE(m.frames_until(k_synth, [&] { return m.text("3 voices") != nullptr && lit_dots(m.shown()) == 3; }))
        << "the display's count, read by the window";
    for (const std::uint8_t note : { 57, 60, 64 })
        m.doc.engine->send_midi(m.track, static_cast<std::uint32_t>(midi::pack_midi_word(0x80, note, 0)));
    synth_shared_choices() = {};
}

/** The kind the tall picture draws for a silent history: closed rings of
    129 points, the ridges' fills, or the ribbons' centre line alone. */
const char* picture_kind(const editors::PaintRecording& rec) {
    std::optional<editors::Rect> picture;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 12.0f && s.fill == editors::Rgba::rgb(12, 16, 22))
            picture = s.rect;
    if (!picture)
        return "none";
    std::size_t rings = 0;
    std::size_t fills = 0;
    for (const editors::Shape& s : rec) {
        rings += s.kind == editors::Shape::Kind::Path && s.points.size() == 129 && picture->contains(s.points[0]);
        fills += s.kind == editors::Shape::Kind::Mesh && !s.mesh.vertices.empty() &&
                 picture->contains(s.mesh.vertices[0].pos);
    }
    return rings > 0 && fills == 0 ? "Rings" : fills > 0 && rings == 0 ? "Ridges" : rings + fills == 0 ? "Ribbons" : "?";
}

const editors::Preset* keys_preset() {
    static const std::vector<editors::Preset> presets = editors::synth_presets();
    for (const editors::Preset& p : presets)
        if (const auto parts = editors::split_preset_name(p.name); parts && parts->category == "Keys")
            return &p;
    return nullptr;
}

TEST(SynthEditorWindow, AKeysSoundShowsRingsClicksCycleTheKindsAndADoubleClickTakesTheWindow) {
    synth_shared_choices() = {};
    const editors::Preset* keys = keys_preset();
    ASSERT_NE(keys, nullptr);
    SynthWindow m(keys->params);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    ASSERT_TRUE(m.open(ChainOwner::track(m.track), k_synth));
    ASSERT_TRUE(m.frames_until(k_synth, [&] { return m.text("KEYS") != nullptr; }));
    EXPECT_EQ(m.text("KEYS")->fill, editors::Rgba::rgb(110, 190, 255));
    EXPECT_STREQ(picture_kind(m.shown()), "Rings");
    std::optional<editors::Rect> picture;
    for (const editors::Shape& s : m.shown())
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 12.0f && s.fill == editors::Rgba::rgb(12, 16, 22))
            picture = s.rect;
    ASSERT_TRUE(picture);
    // Each click lands 12 points from the one before: the toolkit pairs no
    // two of them into a double click, however close in time they come.
    const auto spot = [&](int k) {
        return editors::Vec2{ picture->center().x + 12.0f * static_cast<float>(k), picture->center().y };
    };
    int clicks = 0;
    for (const char* next : { "Ribbons", "Ridges", "Rings" }) {
        m.click(spot(clicks++));
        EXPECT_TRUE(m.frames_until(k_synth, [&] { return std::string_view(picture_kind(m.shown())) == next; }))
            << "a click shows " << next << ", not " << picture_kind(m.shown());
    }
    EXPECT_NE(m.text("Effects"), nullptr) << "the cards below the picture";
    // The toolkit times a double click's presses on the frames' own clock,
    // which a loaded machine stretches past its double-click time.
    editors::Ui* ui = m.window_ui(k_synth);
    ASSERT_NE(ui, nullptr);
    ImGuiIO& io = ui->context()->IO;
    const float kept = io.MouseDoubleClickTime;
    io.MouseDoubleClickTime = 3600.0f;
    m.click(spot(clicks), k_synth, 2);
    io.MouseDoubleClickTime = kept;
    EXPECT_TRUE(m.frames_until(k_synth, [&] { return m.text("Effects") == nullptr; }))
        << "the picture takes the whole window";
    EXPECT_STREQ(picture_kind(m.shown()), "Rings") << "the double click keeps the kind shown before it";
    synth_shared_choices() = {};
}

TEST(SynthEditorWindow, ALetterPressedInTheWindowPlaysTheTrackAndNeverReachesTheShortcuts) {
    synth_shared_choices() = {};
    synth_shared_choices().view = 2;
    SynthWindow m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    // The main window's shortcuts, with A bound as it might be.
    auto shared = std::make_shared<UiSharedCell>();
    shared->try_borrow()->keymap.bindings = { { { false, false, false, false, "A" }, Action::Split } };
    lend_ui_shared({ shared, [] {} });
    m.play();
    ASSERT_NE(m.stream, nullptr);
    ASSERT_TRUE(m.open(ChainOwner::track(m.track), k_synth));
    ASSERT_NE(m.text("Computer keyboard"), nullptr);
    m.click(m.text("Computer keyboard")->rect.center());
    editors::Ui* ui = m.window_ui(k_synth);
    ASSERT_NE(ui, nullptr);
    const auto key = [&](editors::Key k, bool pressed) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Key;
        e.key = k;
        e.pressed = pressed;
        ui->push_event(e);
    };
    key(editors::Key::A, true);
    EXPECT_TRUE(m.frames_until(k_synth, [&] { return m.text("1 voices") != nullptr; })) << "A plays a note";
    key(editors::Key::A, false);
    EXPECT_TRUE(m.frames_until(k_synth, [&] { return m.text("0 voices") != nullptr; }, 600)) << "its release ends it";
    EXPECT_TRUE(shared->try_borrow()->queued_actions.empty()) << "the letter is the piano's alone";
    clear_ui_shared();
    synth_shared_choices() = {};
}

TEST(SynthEditorWindow, TheViewBarSwitchesTheViewsAndKeepsExpertWhereItIsHidden) {
    synth_shared_choices() = {};
    SynthWindow m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    ASSERT_TRUE(m.open(ChainOwner::track(m.track), k_synth));
    EXPECT_EQ(m.text("Expert"), nullptr) << "the Simple view has no Expert switch";

    struct Tab {
        const char* label;
        const char* hover;
        std::uint64_t view;
        bool expert_shown;
    };
    const Tab tabs[] = {
        { "Oscillators", "The two oscillators, their wavetables, the sub and the noise", 1, true },
        { "Filter and envelope", "The filter, the envelope, how the notes follow each other and the output", 2, true },
        { "Modulation", "The LFOs, the second envelope, and what they and the playing modulate", 3, true },
        { "Arpeggiator and effects", "The arpeggiator, the chorus, the delay and the reverb", 4, true },
        { "Macros", "The four macros of the simple view: their names and what each one moves", 5, false },
        { "Simple", "The sound, its macros and its effects", 0, false },
    };
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.label);
        const editors::Shape* label = m.text(tab.label);
        ASSERT_NE(label, nullptr);
        const editors::Vec2 at = label->rect.center();
        m.pointer(at);
        EXPECT_TRUE(m.frames_until(k_synth, [&] { return m.drew(tab.hover); }, 120)) << "its hover description";
        m.click(at);
        EXPECT_EQ(synth_shared_choices().view, tab.view);
        EXPECT_EQ(m.text("Expert") != nullptr, tab.expert_shown);
        if (tab.view == 1) {
            m.click(m.text("Expert")->rect.center());
            EXPECT_EQ(synth_shared_choices().expert, true);
            EXPECT_NE(m.text("Osc 2 \xE2\x86\x92 Osc 1"), nullptr) << "the Expert card";
        }
    }
    EXPECT_EQ(synth_shared_choices().expert, true) << "Simple and Macros keep the switch";
    EXPECT_NE(m.text("KEYBOARD"), nullptr) << "a track's insert has the keyboard bar";
    EXPECT_NE(m.text("Arm the track"), nullptr);
    synth_shared_choices() = {};
}

TEST(SynthEditorWindow, TheMastersInsertShowsPanicAloneAtTheRightEndAndNoKeyboardBar) {
    synth_shared_choices() = {};
    synth_shared_choices().view = 1;
    SynthWindow m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    ASSERT_TRUE(m.open(ChainOwner::master(), k_master_synth));
    const editors::Shape* panic = m.text("Panic");
    ASSERT_NE(panic, nullptr);
    EXPECT_EQ(m.text("Arm the track"), nullptr);
    EXPECT_EQ(m.text("Track armed"), nullptr);
    EXPECT_EQ(m.text("KEYBOARD"), nullptr) << "no keyboard bar off a track";
    // The pill is the rectangle of corner 13 around the text; its right end
    // stands 4 points in from the view bar's end, the row of the tabs.
    std::optional<editors::Rect> pill;
    for (const editors::Shape& s : m.shown())
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 13.0f && s.rect.contains(panic->rect.center()))
            pill = s.rect;
    ASSERT_TRUE(pill);
    std::optional<float> row_right;
    for (const editors::Shape& s : m.shown())
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 10.0f && s.fill == editors::Rgba::rgb(12, 16, 22))
            row_right = s.rect.max.x;  // the compact strip spans the editor's width
    ASSERT_TRUE(row_right);
    EXPECT_NEAR(*row_right - pill->max.x, 4.0f, 0.5f);
    synth_shared_choices() = {};
}

} // namespace
} // namespace orvella::ui
