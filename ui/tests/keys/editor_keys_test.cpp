/*
 * Drives the editors' single-key shortcuts through a headless window and checks two results: what
 * changed in the views or in the UI memory, and which key events are left for others. A key that
 * an editor takes disappears from the input, so an empty trace means that everything was consumed.
 * Tool choices and requests land in the view structs, while Escape marks and full screen live in
 * the window's memory under a key per editor. Keys are pushed before a frame starts, and an edited
 * text field needs earlier frames to gain focus.
 */
#include "orvella/ui/keys/editor_keys.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Key;
using editors::testing::Harness;

// Command and ctrl are set together, as for a real Ctrl press where Ctrl is the primary modifier.
InputEvent key(Key k, bool pressed = true, bool command = false, bool shift = false, bool alt = false) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = k;
    e.pressed = pressed;
    e.modifiers.command = command;
    e.modifiers.ctrl = command;
    e.modifiers.shift = shift;
    e.modifiers.alt = alt;
    return e;
}

// Writes presses as + and releases as -, with modifiers in the fixed order Ctrl, Shift, Alt.
// Ctrl+F pressed gives "+Ctrl+F". Events of other kinds are left out.
std::string trace(const std::vector<InputEvent>& events) {
    std::string out;
    for (const auto& e : events)
        if (e.kind == InputEvent::Kind::Key)
            out += std::string(out.empty() ? "" : " ") + (e.pressed ? "+" : "-") +
                   (e.modifiers.command ? "Ctrl+" : "") + (e.modifiers.shift ? "Shift+" : "") +
                   (e.modifiers.alt ? "Alt+" : "") + std::string(editors::key_name(e.key));
    return out;
}

// A window with its views, kept across frames so that a test can press, release and look again. A
// new one starts with no editor open and no memory from earlier cases.
struct Rig {
    Harness window;
    EditorKeyViews views;
    bool field = false;
    // Focus is requested once only; asking again in later frames would interfere with the field's
    // own handling of Escape.
    bool focused = false;

    // One frame: the keys first, then (optionally) a text field being edited.
    std::string frame(const std::vector<InputEvent>& events) {
        for (const auto& e : events)
            window.ui().push_event(e);
        std::string left;
        window.frame([&](editors::Ui& ui) {
            editor_keys(ui, views);
            // Traced before the text field is drawn, so the result shows what editor_keys left and
            // nothing the field did.
            left = trace(ui.input().events);
            if (field) {
                // Static, because the text has to outlive the frame in which the field is drawn.
                static char text[32] = "";
                if (!focused) {
                    ImGui::SetKeyboardFocusHere();
                    focused = true;
                }
                ImGui::InputText("##rename", text, sizeof text);
            }
        });
        return left;
    }
    // Two empty frames: the first draws the field and asks for focus, the second gives it time to
    // become active before a test sends keys.
    void edit_a_field() {
        field = true;
        frame({});
        frame({});
    }
    // Looks at the Escape mark without consuming it, unlike take_escape. A missing entry counts as
    // not marked.
    bool marked(std::string_view editor) {
        const bool* v = window.ui().find_memory<bool>(editor_escape_key(editor));
        return v != nullptr && *v;
    }
};

// The same letter can mean different tools: S is 0 in the note editor but 1 in the audio and
// automation editors, and P is 1 for notes, 0 for automation and nothing for audio.
TEST(EditorKeys, ToolValuesOfEachEditor) {
    struct Case {
        const char* name;
        int editor; // 0 notes, 1 audio, 2 automation
        Key key;
        int tool; // -1: unchanged
    };
    const Case cases[] = {
        { "notes S", 0, Key::S, 0 }, { "notes P", 0, Key::P, 1 }, { "notes B", 0, Key::B, 2 },
        { "notes C", 0, Key::C, 3 }, { "notes E", 0, Key::E, 4 }, { "notes Z", 0, Key::Z, 5 },
        { "notes A", 0, Key::A, -1 }, { "audio S", 1, Key::S, 1 }, { "audio E", 1, Key::E, 4 },
        { "audio Z", 1, Key::Z, 5 }, { "audio P", 1, Key::P, -1 }, { "automation P", 2, Key::P, 0 },
        { "automation S", 2, Key::S, 1 }, { "automation E", 2, Key::E, 4 }, { "automation Z", 2, Key::Z, 5 },
        { "automation B", 2, Key::B, -1 },
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.views.note_editor.open = c.editor == 0;
        // Brush has the value 2, which is what a case expects when the key is not a tool key. For
        // "notes B" the value does not move, so the empty trace is what shows that the key was
        // taken.
        rig.views.note_editor.tool = NoteTool::Brush;
        // The audio editor has no open flag here; having a clip is what makes it take keys.
        if (c.editor == 1)
            rig.views.audio_editor.clip = 7;
        // 9 is no tool in the table, so an untouched value cannot be mistaken for a chosen one.
        rig.views.audio_editor.tool = 9;
        rig.views.automation_editor.open = c.editor == 2;
        rig.views.automation_editor.tool = 9;
        const auto left = rig.frame({ key(c.key) });
        const int tool = c.editor == 0   ? static_cast<int>(rig.views.note_editor.tool)
                         : c.editor == 1 ? rig.views.audio_editor.tool
                                         : rig.views.automation_editor.tool;
        const int unchanged = c.editor == 0 ? 2 : 9;
        EXPECT_EQ(tool, c.tool < 0 ? unchanged : c.tool) << c.name;
        // A key that chose a tool is gone from the input; one the editor does not know has to
        // stay, as in "+A".
        EXPECT_EQ(left, c.tool < 0 ? "+" + std::string(editors::key_name(c.key)) : "") << c.name;
    }
}

TEST(EditorKeys, FirstKeyAndFirstEditorWin) {
    Rig rig;
    rig.views.note_editor.open = true;
    // One tool key is taken per frame. P wins although S was pushed before it, and S stays in the
    // input for others.
    EXPECT_EQ(rig.frame({ key(Key::S), key(Key::P) }), "+S");
    EXPECT_EQ(rig.views.note_editor.tool, NoteTool::Pencil);

    Rig both;
    both.views.note_editor.open = true;
    both.views.audio_editor.clip = 3;
    both.views.audio_editor.tool = 1;
    // With both editors open, Z goes to the note editor alone and the audio tool keeps its 1.
    EXPECT_EQ(both.frame({ key(Key::Z) }), "");
    EXPECT_EQ(both.views.note_editor.tool, NoteTool::Zoom);
    EXPECT_EQ(both.views.audio_editor.tool, 1);
}

TEST(EditorKeys, EscapeFitAndFullScreen) {
    Rig rig;
    rig.views.note_editor.open = true;
    // Escape and F do not compete: both are taken in one frame, one leaving a mark in memory and
    // the other a request in the view.
    EXPECT_EQ(rig.frame({ key(Key::Escape), key(Key::F) }), "");
    EXPECT_TRUE(rig.marked(k_note_editor_id));
    EXPECT_FALSE(rig.marked(k_audio_editor_id));
    EXPECT_TRUE(rig.views.note_editor.fit_request);
    EXPECT_EQ(rig.frame({ key(Key::F11) }), "");
    const bool* full = rig.window.ui().find_memory<bool>(editor_fullscreen_key(k_note_editor_id));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(*full);
    // A release comes between the two presses, so the second counts as a new press and turns full
    // screen off again.
    rig.frame({ key(Key::F11, false) });
    rig.frame({ key(Key::F11) });
    EXPECT_FALSE(*rig.window.ui().find_memory<bool>(editor_fullscreen_key(k_note_editor_id)));
    // Ctrl+F is no fit key.
    rig.views.note_editor.fit_request = false;
    rig.frame({ key(Key::F, false) });
    EXPECT_EQ(rig.frame({ key(Key::F, true, true) }), "+Ctrl+F");
    EXPECT_FALSE(rig.views.note_editor.fit_request);
}

TEST(EditorKeys, WindowKeysOfOneFrame) {
    // Each case: one frame of presses with the note editor open (and the
    // automation editor too where marked), what stays in the input, and
    // what the note editor got.
    struct Case {
        const char* name;
        std::vector<InputEvent> keys;
        bool automation_open;
        const char* left;
        bool full_screen;
        bool fit;
    };
    // F11 and F differ in two ways. All F11 presses of a frame are taken but flip the state once,
    // while of two F presses one stays behind. Shift spoils F11 but not F, which also works with
    // Alt; Ctrl is what F refuses.
    const Case cases[] = {
        { "two F11 presses flip once", { key(Key::F11), key(Key::F11) }, false, "", true, false },
        { "Shift+F11 does nothing", { key(Key::F11, true, false, true) }, false, "+Shift+F11", false, false },
        { "Ctrl+F stays", { key(Key::F, true, true) }, false, "+Ctrl+F", false, false },
        { "Shift+F frames", { key(Key::F, true, false, true) }, false, "", false, true },
        { "Alt+F frames", { key(Key::F, true, false, false, true) }, false, "", false, true },
        { "one F per frame is taken", { key(Key::F), key(Key::F) }, false, "+F", false, true },
        { "the note editor gets F11 before the automation editor", { key(Key::F11) }, true, "", true, false },
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.views.note_editor.open = true;
        rig.views.automation_editor.open = c.automation_open;
        EXPECT_EQ(rig.frame(c.keys), c.left) << c.name;
        EXPECT_EQ(is_full_screen(rig.window.ui(), k_note_editor_id), c.full_screen) << c.name;
        // Holds in every case, also with both editors open, because one press must not put two
        // editors in full screen.
        EXPECT_FALSE(is_full_screen(rig.window.ui(), k_automation_editor_id)) << c.name;
        EXPECT_EQ(rig.views.note_editor.fit_request, c.fit) << c.name;
    }
}

TEST(EditorKeys, EscapeGoesToTheFirstOpenEditorAndIsTakenOncePerPress) {
    Rig rig;
    rig.views.note_editor.open = true;
    rig.views.automation_editor.open = true;
    EXPECT_EQ(rig.frame({ key(Key::Escape) }), "");
    // The editor that did not get the key is asked first, to show that its question does not use
    // up the note editor's mark.
    EXPECT_FALSE(take_escape(rig.window.ui(), k_automation_editor_id));
    EXPECT_TRUE(take_escape(rig.window.ui(), k_note_editor_id));
    // Taking the mark removes it, so one press cannot make an editor leave twice.
    EXPECT_FALSE(take_escape(rig.window.ui(), k_note_editor_id));
    // Ctrl+Escape is no leave key.
    rig.frame({ key(Key::Escape, false) });
    EXPECT_EQ(rig.frame({ key(Key::Escape, true, true) }), "+Ctrl+Escape");
    EXPECT_FALSE(take_escape(rig.window.ui(), k_note_editor_id));
    EXPECT_EQ(full_screen_key_caption(), "F11");
}

TEST(EditorKeys, TextFieldKeepsLettersAndEscapeUnlessFullScreen) {
    Rig rig;
    rig.views.note_editor.open = true;
    rig.views.note_editor.tool = NoteTool::Selection;
    rig.edit_a_field();
    // While a field is edited even F11 is left alone, although it types nothing.
    EXPECT_EQ(rig.frame({ key(Key::P), key(Key::F), key(Key::F11) }), "+P +F +F11");
    EXPECT_FALSE(is_full_screen(rig.window.ui(), k_note_editor_id));
    EXPECT_EQ(rig.views.note_editor.tool, NoteTool::Selection);
    EXPECT_FALSE(rig.views.note_editor.fit_request);
    // Escape stays with the field, which cancels its rename.
    EXPECT_EQ(rig.frame({ key(Key::P, false), key(Key::F, false), key(Key::F11, false), key(Key::Escape) }),
              "-P -F -F11 +Escape");
    EXPECT_FALSE(rig.marked(k_note_editor_id));

    // Full screen reverses the rule for Escape: the editor takes it although a field is being
    // edited.
    Rig full;
    full.views.note_editor.open = true;
    // Full screen is stored directly, in a frame that does not run editor_keys, so no F11 press is
    // left in the key state.
    full.window.frame([](editors::Ui& ui) { ui.store_memory(editor_fullscreen_key(k_note_editor_id), true); });
    full.edit_a_field();
    EXPECT_EQ(full.frame({ key(Key::Escape) }), "");
    EXPECT_TRUE(full.marked(k_note_editor_id));
}

TEST(EditorKeys, AudioEditorRequests) {
    Rig rig;
    rig.views.audio_editor.clip = 1;
    // Backspace and Delete set the same request, and both are taken within one frame.
    EXPECT_EQ(rig.frame({ key(Key::A, true, true), key(Key::Backspace), key(Key::Delete) }), "");
    EXPECT_TRUE(rig.views.audio_editor.select_all_request);
    EXPECT_TRUE(rig.views.audio_editor.delete_request);

    // With no editor open nothing is taken, not even Escape.
    Rig closed;
    EXPECT_EQ(closed.frame({ key(Key::A, true, true), key(Key::Delete), key(Key::S), key(Key::Escape) }),
              "+Ctrl+A +Delete +S +Escape");
    EXPECT_FALSE(closed.views.audio_editor.select_all_request);
}

TEST(FocusMarks, APressClearsBothMarks) {
    EditorKeyViews views;
    views.note_editor.has_keyboard = true;
    views.piano_roll.has_keyboard = true;
    clear_focus_marks(views);
    EXPECT_FALSE(views.note_editor.has_keyboard);
    EXPECT_FALSE(views.piano_roll.has_keyboard);
}

} // namespace
} // namespace orvella::ui
