// The effect picker in a window of its own beside a real main window on a
// private X server: its title and sizes as the window system reads them,
// and the keyboard scripted into that window's input, frame by frame as
// the window layer delivers it: arrows, Enter, "/", F and Escape, inside
// and outside the search field, and the picks they hand back.

#include "orvella/ui/browser/effect_picker.hpp"
#include "orvella/ui/browser/effect_lists.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using editors::Key;
using editors::Vec2;

EffectItem item(std::string key, std::string name, std::string_view family) {
    EffectItem i;
    i.key = std::move(key);
    i.name = std::move(name);
    i.vendor = "Orvella";
    i.search_text = fold_search_text(i.name + " " + std::string(family));
    i.family = family;
    i.format = "Orvella";
    return i;
}

/** Seven items in two columns: rows (0 1) (2 3) (4 5) (6). */
std::vector<EffectItem> items() {
    return { item("compressor", "Compressor", "Dynamics"), item("gate", "Gate", "Dynamics"),
             item("eq", "Parametric EQ", "EQ & Filter"), item("comp_eq", "Comp and EQ", "Dynamics"),
             item("reverb", "Reverb", "Space"),          item("delay", "Delay", "Space"),
             item("eq_compressor", "EQ Compressor", "Dynamics") };
}

class MainFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        // As the panel does: the window is asked for while a target is set.
        if (cell->try_borrow()->target)
            show_effect_picker(ui, cell, places);
        ImGui::End();
    }
    std::shared_ptr<PickerCell> cell = std::make_shared<PickerCell>();
    PickerPlaces places{};
};

struct Window {
    editors::testing::XServer server{};
    fs::path dir = fs::temp_directory_path() /
                   ("orvella-picker-window-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    std::to_string(::getpid()));
    FavoritesCell favorites{ dir / "favorites.json" };
    std::unique_ptr<editors::WindowSession> session{};
    MainFrames frames{};

    Window() {
        fs::remove_all(dir);
        if (!server.running())
            return;
        session = test::open_test_window({ 600, 400 });
        if (!session)
            return;
        session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        frames.places = PickerPlaces{ &favorites, std::nullopt, std::nullopt, std::nullopt };
        open();
    }
    ~Window() {
        session.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    EffectPickerState& state() { return *frames.cell->try_borrow(); }
    void open() {
        {
            auto picker = frames.cell->try_borrow();
            refresh_effect_lists(*picker, PickerTarget{ ChainOwner::track(1), false }, EffectListFiles{});
            picker->items = items();
        }
        frame(3);
    }
    editors::SecondaryWindows& layer() { return session->secondary_windows(); }
    editors::NativeWindow* native() { return layer().native_window(k_effect_picker_window_id); }
    editors::Ui* picker_ui() { return layer().window_ui(k_effect_picker_window_id); }
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i)
            session->frame(frames);
    }
    bool frames_until(const std::function<bool()>& done, int limit = 300) {
        return test::frames_until(*session, frames, done, limit);
    }
    /** Events into the picker's window, taken by its next frames. */
    void push(std::initializer_list<editors::InputEvent> events) {
        for (const editors::InputEvent& e : events)
            picker_ui()->push_event(e);
        frame(2);
    }
    static editors::InputEvent press(Key key) { return test::key_event(key, true); }
    static editors::InputEvent release(Key key) { return test::key_event(key, false); }
    void stroke(Key key) { push({ press(key), release(key) }); }
    void click(Vec2 at) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        picker_ui()->push_event(e);
        frame();
        e.kind = editors::InputEvent::Kind::Button;
        e.pressed = true;
        picker_ui()->push_event(e);
        frame();
        e.pressed = false;
        picker_ui()->push_event(e);
        frame(2);
    }
    bool field_has_keyboard() { return picker_ui()->widget_holds_keyboard(); }
};

TEST(PickerWindow, OpensAsAWindowOfItsOwnNamedAndSizedAsTheProductAsks) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    editors::NativeWindow* picker = w.native();
    ASSERT_NE(picker, nullptr) << "a native window, not a floating one";
    ASSERT_TRUE(w.frames_until([&] { return picker->inner_size() == Vec2{ 1000, 680 }; }));
    const auto seen = editors::testing::look_at_window(picker->host_window_id());
    EXPECT_EQ(seen.title, "Add an effect \xE2\x80\x94 Orvella");
    EXPECT_EQ(seen.min_width, 640);
    EXPECT_EQ(seen.min_height, 400);

    editors::testing::ask_window_to_close(picker->host_window_id());
    ASSERT_TRUE(w.frames_until([&] { return w.native() == nullptr; }));
    EXPECT_FALSE(w.state().target) << "closed by the window system: no pick";
    EXPECT_FALSE(w.state().picked);
}

TEST(PickerWindow, ArrowsEnterSlashFAndEscapeActOnTheSelectionTheSearchAndTheWindow) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    ASSERT_NE(w.native(), nullptr);
    ASSERT_TRUE(w.frames_until([&] { return w.native()->inner_size() == Vec2{ 1000, 680 }; }));
    w.frame(2);
    ASSERT_EQ(w.state().columns, 2u);
    EXPECT_TRUE(w.field_has_keyboard()) << "an opened picker types into its search field";

    // Down (or Up) without a selection selects the first item.
    w.stroke(Key::Down);
    EXPECT_EQ(w.state().selected, "compressor");
    w.state().selected.reset();
    w.stroke(Key::Up);
    EXPECT_EQ(w.state().selected, "compressor");
    // Down on the last row stays.
    w.state().selected = "eq_compressor";
    w.stroke(Key::Down);
    EXPECT_EQ(w.state().selected, "eq_compressor");
    // Up and Down in one frame: the Down move, from the old place.
    w.state().selected = "eq";
    w.push({ Window::press(Key::Up), Window::press(Key::Down), Window::release(Key::Up), Window::release(Key::Down) });
    EXPECT_EQ(w.state().selected, "reverb");
    // Enter with an arrow in the same frame picks the selection as it was.
    w.push({ Window::press(Key::Down), Window::press(Key::Enter), Window::release(Key::Down), Window::release(Key::Enter) });
    ASSERT_TRUE(w.state().picked);
    EXPECT_EQ(w.state().picked->key, "reverb");
    EXPECT_EQ(w.state().picked->target, (PickerTarget{ ChainOwner::track(1), false }));
    EXPECT_FALSE(w.state().target);
    EXPECT_EQ(w.favorites.load().recent, std::vector<std::string>{ "reverb" });
    ASSERT_TRUE(w.frames_until([&] { return w.native() == nullptr; })) << "the window goes with the pick";

    // Reopened: a click on a card takes the keyboard from the field; F then
    // stars the card, "/" goes back to the field without typing itself.
    w.state().picked.reset();
    w.open();
    ASSERT_TRUE(w.frames_until([&] { return w.native() != nullptr && w.native()->inner_size() == Vec2{ 1000, 680 }; }));
    w.frame(2);
    w.click({ 300, 150 });
    EXPECT_EQ(w.state().selected, "compressor");
    ASSERT_FALSE(w.field_has_keyboard());
    w.push({ Window::press(Key::F), test::typed("f"), Window::release(Key::F) });
    EXPECT_EQ(w.favorites.load().effects, std::set<std::string>{ "compressor" });
    EXPECT_TRUE(w.state().search.empty());
    w.stroke(Key::Right);
    EXPECT_EQ(w.state().selected, "gate") << "Left and Right step outside the field";
    w.push({ test::typed("/") });
    EXPECT_TRUE(w.state().search.empty());
    EXPECT_TRUE(w.field_has_keyboard());

    // Two words: only the items holding both, in any order.
    w.push({ test::typed("eq comp") });
    EXPECT_EQ(w.state().search, "eq comp");
    editors::PaintRecording recording;
    w.picker_ui()->set_recording(&recording);
    w.frame();
    w.picker_ui()->set_recording(nullptr);
    for (const char* name : { "Comp and EQ", "EQ Compressor" })
        EXPECT_NE(test::painted_text(recording, name), nullptr) << name;
    // (The footer still names the selected Gate: the filters keep it.)
    for (const char* name : { "Compressor", "Parametric EQ", "Reverb" })
        EXPECT_EQ(test::painted_text(recording, name), nullptr) << name;
    // Enter in the field: the selection is no match, so the first match,
    // the one whose name starts with the query.
    w.stroke(Key::Enter);
    ASSERT_TRUE(w.state().picked);
    EXPECT_EQ(w.state().picked->key, "eq_compressor");
    EXPECT_EQ(w.favorites.load().recent, (std::vector<std::string>{ "eq_compressor", "reverb" }));

    // Escape closes from the field too, and takes an untaken pick with it.
    w.open();
    w.frame(2);
    EXPECT_TRUE(w.field_has_keyboard());
    // F in the search field types and stars nothing; so does "/".
    w.push({ Window::press(Key::F), test::typed("f"), Window::release(Key::F) });
    w.push({ test::typed("/") });
    EXPECT_EQ(w.state().search, "f/");
    EXPECT_EQ(w.favorites.load().effects, std::set<std::string>{ "compressor" });
    w.stroke(Key::Escape);
    EXPECT_FALSE(w.state().target);
    EXPECT_FALSE(w.state().picked);
}

} // namespace
} // namespace orvella::ui
