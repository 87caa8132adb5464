// The main window's keys end to end: a real App drawing real frames in a
// window of a private X server, its document on the recording engine
// stand-in, and a second toolkit context standing for another window.

#include "support/app_rig.hpp"

#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "keys/keyboard_filters.hpp"
#include "orvella/ui/keys/ui_shared.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include <imgui.h>

namespace orvella::ui::test {
namespace {

using editors::InputEvent;
using editors::Key;

// `command` sets both the command and the ctrl modifier, so a shortcut matches whichever of the
// two is read. `key(Key::S, true, true)` is a first press of Ctrl+S; the fourth argument marks the
// press as an auto-repeat.
InputEvent key(Key k, bool pressed = true, bool command = false, bool repeat = false) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = k;
    e.pressed = pressed;
    e.modifiers.command = command;
    e.modifiers.ctrl = command;
    e.repeat = repeat;
    return e;
}

InputEvent event(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}

// Stands in for the window's host with a clock that stays at its construction time unless a test
// moves it. Immediate repaints are counted; delayed ones and window requests are ignored.
class CountingHost final : public FrameHost {
public:
    Clock::time_point now() const override { return clock; }
    // Ignores the state passed in and reports the size that SetUp gives both the preferences and
    // the real window, so the three agree.
    std::optional<WindowState> viewport_window_state(const std::optional<WindowState>&) const override {
        return WindowState{ { 640, 400 }, std::pair{ 0.0f, 0.0f }, false };
    }
    bool keyboard_wanted() const override { return false; }
    void maximize() override {}
    void repaint() override { ++repaints; }
    void repaint_after(std::chrono::milliseconds) override {}
    void raise_host_window() override {}

    Clock::time_point clock = Clock::now();
    int repaints = 0;
};

/** Save dialogs noted in the engine's command list, so a save and the
    transport show in one order. */
class NotedDialogs final : public FileDialogs {
public:
    explicit NotedDialogs(std::shared_ptr<FakeEngineState> engine) : engine_(std::move(engine)) {}
    bool waiting(std::string_view) const override { return false; }
    // Notes the launch's key and reports success without showing anything: a save appears as
    // "dialog save-project". Since `waiting` stays false and no answer ever comes, nothing in this
    // class holds back a second launch, and a doubled Save can show as a second line.
    Status<std::string> open(FileDialogLaunch launch) override {
        engine_->commands.push_back("dialog " + launch.key);
        return k_ok;
    }
    std::optional<std::optional<std::filesystem::path>> take_answer(std::string_view) override { return std::nullopt; }
    std::optional<std::vector<std::filesystem::path>> take_answers(std::string_view) override { return std::nullopt; }
    std::uint64_t open_dialog_count() const override { return 0; }

private:
    // Shared with the fake engine, so "dialog ..." and "Play" land in one list and their order can
    // be compared.
    std::shared_ptr<FakeEngineState> engine_;
};

/** The main window's frames as the program runs them, with an optional
    text field of the test's own drawn after the App's panes. */
class MainFrames final : public editors::FrameworkApp {
public:
    MainFrames(App& app, CountingHost& host) : app_(app), host_(host) {}
    void logic(editors::Ui& ui, editors::NativeWindow& window) override { app_.logic(ui, window); }
    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        // Lent anew in each frame before the App draws. The callback captures this object, so the
        // lend must not be used after the object is gone; TearDown clears it.
        lend_ui_shared({ app_.shared(), [this] { ++woken; } });
        app_.ui(ui, window, host_);
        if (!field)
            return;
        ImGui::SetNextWindowPos({ 10, 10 });
        ImGui::Begin("##test-field", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        // Static because the field edits this buffer in place and its text has to last from frame
        // to frame.
        static char text[32] = "";
        // Focus is asked for once, and before the field, because the call applies to the widget
        // that follows it. It takes hold in a later frame, so a test must run empty frames before
        // it sends the field any input.
        if (!field_focused) {
            ImGui::SetKeyboardFocusHere();
            field_focused = true;
        }
        ImGui::InputText("##rename", text, sizeof text);
        ImGui::End();
    }

    bool field = false;
    bool field_focused = false;
    int woken = 0;

private:
    App& app_;
    CountingHost& host_;
};

class AppFrameKeys : public ::testing::Test {
protected:
    // The order matters: state lent by an earlier test is cleared first, `adjust` is set before
    // the rig makes the App's start values, and the App exists before the frames that refer to it.
    // A skip or a failed assertion here leaves the later pointers null, which TearDown's resets
    // accept.
    void SetUp() override {
        if (!server_->running())
            GTEST_SKIP() << "no private X server: " << server_->error();
        clear_ui_shared();
        r.adjust = [this](AppStart& start) {
            start.file_dialogs = std::make_shared<NotedDialogs>(r.rig.engine);
            start.prefs.window = WindowState{ { 640, 400 }, std::nullopt, false };
            // A fixed preset, so the keys pressed in the tests have known bindings.
            start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
        };
        app = std::make_unique<App>(r.make());
        editors::NativeWindowOptions o;
        o.title = "Orvella";
        o.size = { 640, 400 };
        auto opened = editors::WindowSession::open(o, editors::testing::interface_fonts());
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        session = std::move(*opened);
        frames = std::make_unique<MainFrames>(*app, host);
        // This first frame also lends the shared state, which the tests with a second window rely
        // on.
        frame({});
    }
    void TearDown() override {
        frames.reset();
        session.reset();
        clear_ui_shared();
    }
    // One server serves the whole suite; each test opens its own window on it.
    static void SetUpTestSuite() { server_ = std::make_unique<editors::testing::XServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    /** One frame of the main window with `events` as its input. */
    void frame(const std::vector<InputEvent>& events) {
        // Everything is pushed before the frame starts, so the events form that one frame's input
        // in the given order.
        for (const auto& e : events)
            session->ui().push_event(e);
        session->frame(*frames);
    }

    // Returns a copy, so no borrow outlives the call. A state borrowed elsewhere also gives an
    // empty list, so empty alone does not prove that nothing is queued.
    std::vector<Action> queued() {
        auto shared = app->shared()->try_borrow();
        return shared ? shared->queued_actions : std::vector<Action>{};
    }

    static inline std::unique_ptr<editors::testing::XServer> server_{};
    // Members are destroyed from the bottom up: the frames go before the host and the App they
    // refer to, and the App before its rig.
    AppRig r{};
    std::unique_ptr<App> app{};
    CountingHost host{};
    std::unique_ptr<editors::WindowSession> session{};
    std::unique_ptr<MainFrames> frames{};
};

// Packs a message the way the program does, for comparison with what the engine received.
// `word(0x80, 60, 0)` is a note-off for key 60 on the first channel.
std::uint32_t word(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) {
    return static_cast<std::uint32_t>(midi::pack_midi_word(status, note, velocity));
}

TEST_F(AppFrameKeys, PanicEndsBothNoteEditorsKeysAndTheirTimedRequests) {
    using Sent = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
    auto& midi = r.rig.engine->midi;
    app->view().roll_notes.canvas.sounding_note = SoundingNote{ 11, 60 };
    app->view().roll_notes.canvas.note_preview = NotePreview{ 60, 1.0e9 };
    app->view().timeline_notes.canvas.sounding_note = SoundingNote{ 12, 64 };
    app->run_action(session->ui(), Action::Panic);
    // One note-off per editor, the piano roll's first, each sent to the id its sounding note
    // carried: 11 for key 60, 12 for key 64.
    EXPECT_EQ(midi, (Sent{ { 11, word(0x80, 60, 0) }, { 12, word(0x80, 64, 0) } }));
    EXPECT_FALSE(app->view().roll_notes.canvas.sounding_note);
    EXPECT_FALSE(app->view().roll_notes.canvas.note_preview) << "the key does not start again";
    EXPECT_FALSE(app->view().timeline_notes.canvas.sounding_note);
    // A further frame would send more if a preview were still pending; the count stays at two.
    frame({});
    EXPECT_EQ(midi.size(), 2u);
}

TEST_F(AppFrameKeys, AnotherWindowsShortcutsRunOnceInOrderInTheNextFrame) {
    // A toolkit context of its own, which reaches the App only through the lent shared state.
    editors::testing::Harness other;
    const auto other_frame = [&](std::vector<InputEvent> events) {
        for (const auto& e : events)
            other.ui().push_event(e);
        other.frame([](editors::Ui& ui) { computer_piano(ui); });
    };
    auto& commands = r.rig.engine->commands;
    // One key a frame: the toolkit spreads a frame's key changes over frames.
    other_frame({ key(Key::S, true, true) });
    other_frame({ key(Key::Space) });
    other_frame({ key(Key::Space, false) });
    EXPECT_EQ(queued(), (std::vector<Action>{ Action::Save, Action::PlayPause }));
    // Three frames but two wakes: the release of Space queues nothing.
    EXPECT_EQ(frames->woken, 2) << "the main window is woken by each";
    commands.clear();
    // Taken just before the frame under test, since earlier frames may have asked for repaints
    // too.
    const int repaints = host.repaints;

    frame({});
    EXPECT_EQ(commands, (std::vector<std::string>{ "dialog save-project", "Play" }));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(host.repaints, repaints + 1) << "repainted after they ran";
    frame({});
    EXPECT_EQ(commands.size(), 2u) << "each runs once";

    // The palette holds the keyboard: the other window keeps its keys.
    app->windows().palette.open = true;
    // Each change of the palette flag is followed by a main frame before the other window gets
    // keys, so that window meets the updated state.
    frame({});
    other_frame({ key(Key::S, true, true) });
    other_frame({ key(Key::Space) });
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(frames->woken, 2);
    app->windows().palette.open = false;
    frame({});
    other_frame({ key(Key::Space) });
    EXPECT_EQ(queued(), std::vector<Action>{ Action::PlayPause });
}

TEST_F(AppFrameKeys, KeysHandedBackByPluginWindowsRunUnlessThePaletteIsOpen) {
    auto& commands = r.rig.engine->commands;
    commands.clear();
    // Three keys but two commands: the first opens the save dialog, the second matches nothing,
    // and the third plays although its modifiers carry an extra 16.
    r.rig.engine->plugin_keys = { { 0x73, 4 }, { 0x12345, 0 }, { 0x20, 0 | 16 } };
    frame({});
    EXPECT_EQ(commands, (std::vector<std::string>{ "dialog save-project", "Play" }));

    commands.clear();
    app->windows().palette.open = true;
    r.rig.engine->plugin_keys = { { 0x20, 0 } };
    frame({});
    app->windows().palette.open = false;
    // The palette is closed by now, so a key merely held back would run in this frame.
    frame({});
    EXPECT_TRUE(commands.empty()) << "dropped, not kept for later";
}

TEST_F(AppFrameKeys, RepeatsRunOnlyForRepeatingActionsAndPastesAreTakenOutsideFields) {
    // A note editor holding the keyboard, with a note in its clipboard,
    // leaves an undo step for each Paste that reached it; each zoom step
    // shows in the timeline's zoom.
    PianoRollView& roll = app->view().roll_notes;
    roll.focused = true;
    roll.snap = false;
    roll.clipboard = { Note{ .length = 10, .key = 60 } };
    // The clip's id exists only inside the edit, so the roll opens it there. The edit leaves an
    // undo step of its own, labelled "Clip", which `pastes` does not count.
    app->document()->history.edit("Clip", std::nullopt, [&](Project& p) {
        roll.open_clips = { *p.add_midi_clip(p.add_track("Keys"), 0, 48000, {}) };
    });
    frame({}); // the timeline settles on the new track first
    const auto pastes = [&] {
        const auto& steps = app->document()->history.undo_stack;
        return std::count_if(steps.begin(), steps.end(), [](const UndoStep& u) { return u.label == "Paste notes"; });
    };
    auto& commands = r.rig.engine->commands;
    commands.clear();
    const double zoom = app->view().timeline.samples_per_pixel;
    // One press and two repeats make three steps, each dividing the samples per pixel by 1.5, or
    // by 3.375 together. Save gets the same press and two repeats but runs once.
    const double three_steps_in = zoom / 1.5 / 1.5 / 1.5;
    frame({ key(Key::Plus), key(Key::Plus, true, false, true), key(Key::Plus, true, false, true),
            key(Key::S, true, true), key(Key::S, true, true, true), key(Key::S, true, true, true),
            event(InputEvent::Kind::Paste) });
    EXPECT_EQ(pastes(), 1);
    EXPECT_DOUBLE_EQ(app->view().timeline.samples_per_pixel, three_steps_in);
    EXPECT_EQ(commands, std::vector<std::string>{ "dialog save-project" });

    // An edited field copies and pastes its own text; Ctrl shortcuts still run.
    frames->field = true;
    // Two frames: the first draws the field and asks for focus, the second lets the focus take
    // hold.
    frame({});
    frame({});
    commands.clear();
    frame({ event(InputEvent::Kind::Copy), event(InputEvent::Kind::Paste), key(Key::L), key(Key::S, true, true) });
    // Key changes pushed together may be spread over several frames, so these let the last of them
    // arrive before the checks.
    for (int i = 0; i < 4; ++i)
        frame({});
    EXPECT_EQ(pastes(), 1) << "the field took the second paste";
    EXPECT_DOUBLE_EQ(app->view().timeline.samples_per_pixel, three_steps_in);
    EXPECT_EQ(commands, std::vector<std::string>{ "dialog save-project" });
}

TEST_F(AppFrameKeys, FloatingNoteEditorTakesItsToolKeysAndAPressClearsTheMarks) {
    auto& view = app->view();
    // The full-window editor starts with the Pencil.
    frame({ key(Key::S) });
    EXPECT_EQ(view.editor_keys.note_editor.tool, NoteTool::Pencil) << "closed: S is not its key";
    // The same key is pressed before and after this line; only the open editor makes it choose the
    // Selection tool.
    view.timeline_notes_open = true;
    frame({ key(Key::S) });
    EXPECT_EQ(view.editor_keys.note_editor.tool, NoteTool::Selection);

    view.roll_notes.focused = true;
    view.timeline_notes.focused = true;
    view.editor_keys.piano_roll.has_keyboard = true;
    view.editor_keys.note_editor.has_keyboard = true;
    InputEvent press = event(InputEvent::Kind::Button);
    press.pos = { 320, 390 };
    press.pressed = true;
    InputEvent release = press;
    release.pressed = false;
    frame({ press, release });
    EXPECT_FALSE(view.roll_notes.focused);
    EXPECT_FALSE(view.timeline_notes.focused);
    EXPECT_FALSE(view.editor_keys.piano_roll.has_keyboard);
    EXPECT_FALSE(view.editor_keys.note_editor.has_keyboard);
}

TEST_F(AppFrameKeys, TheTimelinesQueuedActionsRunAfterTheOtherWindows) {
    auto& commands = r.rig.engine->commands;
    commands.clear();
    app->view().timeline.pending_actions = { Action::PlayPause };
    // The borrow ends with the `if`, before the frame needs the state. Were it refused, Save would
    // not be queued and the check below would fail.
    if (auto shared = app->shared()->try_borrow())
        shared->queued_actions = { Action::Save };
    frame({});
    EXPECT_EQ(commands, (std::vector<std::string>{ "dialog save-project", "Play" }));
    EXPECT_TRUE(app->view().timeline.pending_actions.empty());

    // The Rack's own queue runs too, once: the playing transport stops.
    commands.clear();
    // The Play above left the transport running, so this PlayPause stops it. The second frame
    // would start it again if the action had stayed in the queue.
    app->rack_view().pending_actions = { Action::PlayPause };
    frame({});
    frame({});
    EXPECT_EQ(commands, (std::vector<std::string>{ "Stop", "Seek 0" }));
    EXPECT_TRUE(app->rack_view().pending_actions.empty());
}

} // namespace
} // namespace orvella::ui::test
