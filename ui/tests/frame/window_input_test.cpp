// The real App in a window on a private X server, fed scripted clicks and
// keys: a press that a window, an editor or a dialog takes reaches neither
// the timeline nor the mixer beneath it; a key taken by a dialog's field, a
// pane's box or a note transform's preview acts there only; a floating
// dialog stays inside the window after a resize; the first click after a
// bar's popup closes acts; a window that opens shows no tooltip of what lay
// beneath the click, and disabled buttons tell what they do; automation
// points land where they are clicked; an effect window shows one tooltip at
// a time, and the first click after it closes acts; no slider's handle lies
// over its value, and a custom theme keeps handles and key badges readable.
#include "support/drawn_glyphs.hpp"
#include "support/key_events.hpp"
#include "support/window_pictures.hpp"
#include "support/window_rig.hpp"

#include "mixer/effect_editing_area.hpp"
#include "mixer/strip_helpers.hpp"
#include "orvella/ui/browser/effect_picker.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/transform.hpp"
#include "piano_roll/transform_window.hpp"
#include "timeline/automation/timeline_lanes.hpp"
#include "windows/preferences/theme_chooser.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace orvella::ui::test {
namespace {

using editors::Vec2;

/** The App on the project "Walk": the track "Keys" holding the MIDI clip
    11, then "Bass" and "Drums" holding the audio clips 21 and 31 on a
    tone, each four seconds from the start; the keys bound as they come. */
struct WalkApp {
    std::filesystem::path wav{};
    WindowRig t;

    explicit WalkApp(Vec2 size = { 1200, 800 })
        : t(size, [this](AppRig& r) {
              wav = write_tone(r.dir.path() / "media" / "tone.wav", 1, 48000, 192000, 0.2f);
              r.adjust = [&r, this](AppStart& start) {
                  start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
                  Project p = Project::create("Walk", 48000);
                  p.sources[7] = Source{ FilePath(wav.string()), 1, 48000, 192000 };
                  const std::uint64_t keys = p.add_track("Keys");
                  p.add_midi_clip(keys, 0, 192000,
                                  { Note{ .start = 0, .length = 24000, .key = 60 } });
                  for (const char* name : { "Bass", "Drums" }) {
                      const std::uint64_t track = p.add_track(name);
                      Clip c;
                      c.id = p.next_id++;
                      c.name = name;
                      c.source = 7;
                      c.length = 192000;
                      p.track_mut(track)->clips.push_back(c);
                  }
                  start.document = std::make_shared<Document>(Document::create(
                      std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
              };
          }) {
        if (t.ready())
            t.frame(3);
    }
    Document& document() { return *t.app->document(); }
    TimelineView& timeline() { return t.app->view().timeline; }
    std::uint64_t clip_of(std::string_view track) {
        for (const auto& tr : document().project().tracks)
            if (tr->name == track)
                return tr->clips.front().id;
        return 0;
    }
    /** Selects the clip of `track` alone, as a click on it does. */
    void select(std::string_view track) {
        timeline().selected_clips = { clip_of(track) };
        for (const auto& tr : document().project().tracks)
            if (tr->name == track)
                document().selected_tracks = { tr->id };
        t.frame(2);
    }
    /** Ctrl+Shift+E, the Export window's keys, and the frames it opens in. */
    void press_export_keys() {
        editors::Modifiers held = ctrl_held();
        held.shift = true;
        for (const editors::InputEvent& e : key_stroke(editors::Key::E, held))
            t.push(e);
        t.frame(4);
    }
};

/** What a click on the timeline would change. */
struct TimelineMarks {
    std::vector<std::uint64_t> clips;
    std::vector<std::uint64_t> tracks;
    std::uint64_t playhead = 0;
    std::uint64_t changes = 0;
    bool operator==(const TimelineMarks&) const = default;
};

void PrintTo(const TimelineMarks& m, std::ostream* out) {
    *out << "clips " << ::testing::PrintToString(m.clips) << ", tracks "
         << ::testing::PrintToString(m.tracks) << ", playhead " << m.playhead << ", changes "
         << m.changes;
}

TimelineMarks marks_of(WalkApp& a) {
    return { a.timeline().selected_clips, a.document().selected_tracks,
             a.document().transport.position, a.document().history.change_count };
}

/** The toolkit window drawn in the last frame whose name ends with `id`. */
ImGuiWindow* window_ending(WindowRig& t, std::string_view id) {
    for (ImGuiWindow* w : t.ui().context()->Windows)
        if (w->Active && std::string_view(w->Name).ends_with(id))
            return w;
    return nullptr;
}

/** The middle of the close button the toolkit draws in `w`'s title bar. */
Vec2 close_button_of(const ImGuiWindow& w) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiStyle& style = g.Style;
    const ImRect bar = w.TitleBarRect();
    const float half = g.FontSize * 0.5f + style.FramePadding.x;
    return { bar.Max.x - style.FramePadding.x - 2.0f * half + half,
             bar.Min.y + g.FontSize * 0.5f + style.FramePadding.y };
}

// ---- presses over the timeline -------------------------------------------------

TEST(WindowInput, APressAWindowTakesReachesNeitherTheTimelineNorTheMixerBeneath) {
    struct Case {
        const char* window;
        /** Shows the window and gives the point to click on it. */
        std::function<std::optional<Vec2>(WalkApp&)> show;
        /** Whether the click is to close the window. */
        bool closes;
        bool over_mixer = false;
    };
    const Case cases[] = {
        { "the note editor's close button",
          [](WalkApp& a) -> std::optional<Vec2> {
              a.select("Keys");
              a.t.app->run_action(a.t.ui(), Action::NoteEditor);
              a.t.frame(4);
              const ImGuiWindow* w = window_ending(a.t, "###note-editor");
              return w ? std::optional(close_button_of(*w)) : std::nullopt;
          },
          true },
        { "a preset of Strip Silence",
          [](WalkApp& a) -> std::optional<Vec2> {
              a.select("Drums");
              a.t.app->run_action(a.t.ui(), Action::StripSilence);
              a.t.frame(4);
              const auto speech = WindowRig::painted(a.t.record(), "Speech");
              return speech ? std::optional(speech->center()) : std::nullopt;
          },
          false },
        { "the plain card of Export over a mixer strip",
          [](WalkApp& a) -> std::optional<Vec2> {
              a.select("Bass");
              a.t.app->run_action(a.t.ui(), Action::Export);
              a.t.frame(4);
              const ImGuiWindow* w = window_ending(a.t, "###dialog/export");
              // The strip's name at the foot of the mixer, the lowest "Drums".
              const editors::PaintRecording rec = a.t.record();
              std::optional<editors::Rect> strip;
              for (const editors::Shape& s : rec)
                  if (s.kind == editors::Shape::Kind::Text && s.text == "Drums" &&
                      (!strip || s.rect.min.y > strip->min.y))
                      strip = s.rect;
              if (w == nullptr || !strip)
                  return std::nullopt;
              const Vec2 at{ w->Pos.x + 6.0f, w->Pos.y + w->Size.y - 30.0f };
              // The strip lies beneath: the card's margin is within its column, below the timeline.
              if (at.x < strip->min.x - 40.0f || at.x > strip->max.x + 40.0f ||
                  a.timeline().clip_area.contains(at))
                  return std::nullopt;
              return at;
          },
          false, true },
        { "the plain card of Export",
          [](WalkApp& a) -> std::optional<Vec2> {
              a.select("Bass");
              a.t.app->run_action(a.t.ui(), Action::Export);
              a.t.frame(4);
              const ImGuiWindow* w = window_ending(a.t, "###dialog/export");
              if (w == nullptr)
                  return std::nullopt;
              // In the card's margin, left of its controls, where it covers the canvas.
              return Vec2{ w->Pos.x + 6.0f,
                           std::max(w->Pos.y + 6.0f, a.timeline().clip_area.min.y + 10.0f) };
          },
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        WalkApp a;
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        const std::optional<Vec2> at = c.show(a);
        ASSERT_TRUE(at.has_value());
        // The ruler seeks and the canvas selects: either one beneath shows the fault.
        if (!c.over_mixer) {
            ASSERT_TRUE(a.timeline().clip_area.contains(*at) ||
                        a.timeline().ruler_rect.contains(*at))
                << "the window lies over the timeline there";
        }
        const TimelineMarks before = marks_of(a);
        a.t.click(*at);
        a.t.frame(2);
        EXPECT_EQ(marks_of(a), before)
            << "neither the selection nor the playhead follows the click";
        if (c.closes) {
            EXPECT_EQ(window_ending(a.t, "###note-editor"), nullptr)
                << "the click still closed the window";
        }
    }
}

// ---- dialogs after a resize -----------------------------------------------------

/** Frames until the window has `size` and a few more for the dialogs to settle. */
bool resize_to(WindowRig& t, Vec2 size) {
    t.session->window().set_inner_size(size);
    for (int i = 0; i < 300; ++i) {
        t.frame();
        if (t.session->window().inner_size() == size && ImGui::GetIO().DisplaySize.x == size.x &&
            ImGui::GetIO().DisplaySize.y == size.y) {
            t.frame(6);
            return true;
        }
    }
    return false;
}

TEST(WindowInput, EveryDialogLiesInsideTheWindowAfterAResize) {
    struct Case {
        const char* what;
        bool open_first; ///< shown before the sizes change, else after
        std::vector<Vec2> sizes;
    };
    const Case cases[] = {
        { "opened after the window was made small and large again",
          false,
          { { 1100, 650 }, { 1600, 1000 } } },
        { "open while the window is made small", true, { { 1100, 650 } } },
        { "open while the window is made small and large again",
          true,
          { { 1100, 650 }, { 1600, 1000 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkApp a({ 1600, 1000 });
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        const auto open = [&] {
            a.t.app->run_action(a.t.ui(), Action::Export);
            a.t.frame(6);
        };
        if (c.open_first)
            open();
        for (const Vec2 size : c.sizes)
            ASSERT_TRUE(resize_to(a.t, size));
        if (!c.open_first)
            open();
        const ImGuiWindow* card = window_ending(a.t, "###dialog/export");
        ASSERT_NE(card, nullptr);
        const Vec2 display{ ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y };
        EXPECT_GE(card->Pos.x, 0.0f);
        EXPECT_GE(card->Pos.y, 0.0f);
        EXPECT_LE(card->Pos.x + card->Size.x, display.x) << "its right edge in the window";
        EXPECT_LE(card->Pos.y + card->Size.y, display.y)
            << "its footer in the window; " << card->Pos.y << " + " << card->Size.y;
    }
}

// ---- keys in a dialog's text field --------------------------------------------

/** Presses, types and lets go of each key in turn, as a hand at the keyboard
    would, with frames between them and after. */
void type_letters(WalkApp& a, std::span<const std::pair<editors::Key, const char*>> letters) {
    for (const auto& [key, text] : letters) {
        a.t.push(key_event(key, true, {}));
        a.t.type(text);
        a.t.push(key_event(key, false, {}));
        a.t.frame(2);
    }
    a.t.frame(2);
}

TEST(WindowInput, LettersTypedIntoADialogsFieldRunNoShortcut) {
    WalkApp a;
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    a.select("Bass");
    a.t.app->run_action(a.t.ui(), Action::ReportIssue);
    a.t.frame(4);
    const ImDrawData* drawn = &a.t.ui().context()->Viewports[0]->DrawDataP;
    ASSERT_FALSE(drawn_text(drawn, "Optional, to be answered").empty())
        << "the floating report shows its email field";
    a.t.click(text_point(drawn, "Optional, to be answered"));
    const std::uint8_t tool = a.timeline().tool;
    const double zoom = a.timeline().samples_per_pixel;
    const auto changes = a.document().history.change_count;
    // 2 picks the range tool, Z zooms to the selection, Q quantizes, P punches.
    const std::pair<editors::Key, const char*> letters[] = { { editors::Key::Num2, "2" },
                                                             { editors::Key::Z, "z" },
                                                             { editors::Key::Q, "q" },
                                                             { editors::Key::P, "p" } };
    type_letters(a, letters);
    EXPECT_EQ(a.timeline().tool, tool);
    EXPECT_EQ(a.timeline().samples_per_pixel, zoom);
    EXPECT_EQ(a.document().history.change_count, changes) << "no quantize, no punch range";
    EXPECT_FALSE(drawn_text(&a.t.ui().context()->Viewports[0]->DrawDataP, "2zqp").empty())
        << "the field took the letters";
}

// One click on a number box hands it no typed keys (a double click would),
// yet the letters typed next are meant for it: they ran the main window's
// shortcuts behind the card. Once the box's edit ends, the shortcuts are
// the window's again.
TEST(WindowInput, PlainKeysAfterOneClickOnADialogsNumberBoxRunNoShortcut) {
    WalkApp a;
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    a.select("Bass");
    a.press_export_keys();
    ASSERT_NE(window_ending(a.t, "###dialog/export"), nullptr) << "Export opened by its keys";
    const ImDrawData* drawn = &a.t.ui().context()->Viewports[0]->DrawDataP;
    ASSERT_FALSE(drawn_text(drawn, "2.0 s").empty()) << "the Tail box";
    a.t.click(text_point(drawn, "2.0 s"));
    a.t.frame(2);
    const double zoom = a.timeline().samples_per_pixel;
    const auto changes = a.document().history.change_count;
    // L loops, M adds a marker, K switches the metronome, Z zooms.
    const std::pair<editors::Key, const char*> letters[] = { { editors::Key::L, "l" },
                                                             { editors::Key::M, "m" },
                                                             { editors::Key::K, "k" },
                                                             { editors::Key::Z, "z" } };
    type_letters(a, letters);
    EXPECT_EQ(a.timeline().samples_per_pixel, zoom);
    EXPECT_EQ(a.document().history.change_count, changes) << "no loop, no marker, no metronome";
    EXPECT_NE(window_ending(a.t, "###dialog/export"), nullptr) << "Export stays open";

    // The card keeps the focus when the pointer leaves the box for the
    // window beside it: the letters are still the card's.
    a.t.pointer({ 40, 400 });
    a.t.frame(2);
    type_letters(a, letters);
    EXPECT_EQ(a.timeline().samples_per_pixel, zoom) << "with the pointer off the box";
    EXPECT_EQ(a.document().history.change_count, changes) << "with the pointer off the box";
    EXPECT_NE(window_ending(a.t, "###dialog/export"), nullptr)
        << "Export stays open with the pointer off the box";

    // Up to here the box, still in its edit, held the keys by itself. A
    // click on the card's empty margin ends that edit and leaves the card
    // focused: a floating card holds no keys of its own, so M adds a marker
    // as it does with no window open.
    const ImGuiWindow* card = window_ending(a.t, "###dialog/export");
    ASSERT_NE(card, nullptr);
    const Vec2 margin{ card->Pos.x + 6.0f, card->Pos.y + card->Size.y / 2.0f };
    a.t.pointer(margin);
    a.t.frame(2);
    a.t.click(margin);
    a.t.frame(2);
    const ImGuiContext& g = *a.t.ui().context();
    ASSERT_EQ(g.ActiveId, 0u) << "the box's edit ended";
    ASSERT_EQ(g.HoveredIdPreviousFrame, 0u) << "nothing under the pointer";
    ASSERT_NE(g.NavWindow, nullptr);
    ASSERT_EQ(g.NavWindow->RootWindow, card) << "the card is focused";
    const std::size_t markers = a.document().project().markers.size();
    type_letters(a, std::span(letters).subspan(1, 1));
    EXPECT_EQ(a.document().project().markers.size(), markers + 1)
        << "M adds a marker with the box's edit ended";
    EXPECT_NE(window_ending(a.t, "###dialog/export"), nullptr)
        << "Export stays open with the box's edit ended";

    // Ctrl shortcuts keep working there: Ctrl+Z undoes the last step.
    a.document().history.edit("Rename", std::nullopt, [](Project& p) {
        track_make_mut(p.tracks.front()).name = "Renamed";
    });
    const auto before_undo = a.document().history.undo_stack.size();
    for (const editors::InputEvent& e : key_stroke(editors::Key::Z, ctrl_held()))
        a.t.push(e);
    a.t.frame(3);
    EXPECT_LT(a.document().history.undo_stack.size(), before_undo) << "Ctrl+Z still undoes";
}

/** Alt+1, bound to the mixer's pane, then frames until the mixer's place in
    the layout changes; whether it did. */
bool alt_one_toggles_the_mixer(WalkApp& a) {
    const bool before = a.t.app->pane_shown(Pane::Mixer);
    editors::Modifiers alt;
    alt.alt = true;
    for (const editors::InputEvent& e : key_stroke(editors::Key::Num1, alt))
        a.t.push(e);
    for (int i = 0; i < 10 && a.t.app->pane_shown(Pane::Mixer) == before; ++i)
        a.t.frame();
    return a.t.app->pane_shown(Pane::Mixer) != before;
}

/** Frames until `done` holds; false when a minute passes first (an
    export's render threads run last in line on a busy machine). */
bool frames_until(WalkApp& a, const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        a.t.r.rig.load_all();
        a.t.frame();
    }
    return true;
}

// The Export window, opened by its keys, took the focus and with it every
// shortcut without Ctrl: Alt+1 did nothing while it was open, during an
// export and after it. Its Tail box still takes the digits typed into it.
TEST(WindowInput, TheMainWindowsShortcutsActBesideTheExportWindow) {
    WalkApp a;
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    a.select("Bass");
    a.press_export_keys();
    const ImGuiWindow* card = window_ending(a.t, "###dialog/export");
    ASSERT_NE(card, nullptr) << "Export opened by its keys";
    const ImGuiContext& g = *a.t.ui().context();
    ASSERT_NE(g.NavWindow, nullptr);
    ASSERT_EQ(g.NavWindow->RootWindow, card) << "the card took the focus";
    ASSERT_TRUE(a.t.app->pane_shown(Pane::Mixer));
    EXPECT_TRUE(alt_one_toggles_the_mixer(a)) << "Alt+1 hides the mixer with Export open";
    EXPECT_TRUE(alt_one_toggles_the_mixer(a)) << "and shows it again";

    // The export waits in its slot for the tone, which loads only when the
    // test says: the window shows its progress meanwhile.
    ASSERT_TRUE(a.t.click_text("Export\u2026"));
    ASSERT_TRUE(a.t.r.dialogs->waiting("export")) << "the save dialog asks where";
    const std::filesystem::path file = a.t.r.dir.path() / "Walk.wav";
    a.t.r.dialogs->answer("export", file);
    a.t.frame(2);
    ASSERT_TRUE(a.document().export_job.has_value()) << "the export started";
    ASSERT_TRUE(export_progress_text(a.document()).has_value());
    EXPECT_TRUE(alt_one_toggles_the_mixer(a)) << "Alt+1 hides the mixer during the export";
    EXPECT_TRUE(alt_one_toggles_the_mixer(a)) << "and shows it again";
    ASSERT_TRUE(a.document().export_job.has_value()) << "the export was still running";

    ASSERT_TRUE(frames_until(a, [&] { return !a.document().export_job; })) << "the export ended";
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_NE(window_ending(a.t, "###dialog/export"), nullptr)
        << "Export stays open after its export";
    EXPECT_TRUE(alt_one_toggles_the_mixer(a)) << "Alt+1 hides the mixer after the export";
    EXPECT_TRUE(alt_one_toggles_the_mixer(a)) << "and shows it again";

    // Typed into the Tail box, a digit is the box's: 5 chooses no tool.
    const ImDrawData* drawn = &a.t.ui().context()->Viewports[0]->DrawDataP;
    ASSERT_FALSE(drawn_text(drawn, "2.0 s").empty()) << "the Tail box";
    a.t.click(text_point(drawn, "2.0 s"));
    a.t.frame(2);
    ASSERT_TRUE(a.t.ui().widget_holds_keyboard()) << "the box is being typed into";
    const std::uint8_t tool = a.timeline().tool;
    const std::pair<editors::Key, const char*> five[] = { { editors::Key::Num5, "5" } };
    type_letters(a, five);
    EXPECT_FALSE(alt_one_toggles_the_mixer(a)) << "nor does Alt+1 act while the box is typed into";
    for (const editors::InputEvent& e : key_stroke(editors::Key::Enter))
        a.t.push(e);
    a.t.frame(4);
    EXPECT_EQ(a.timeline().tool, tool) << "the digit chose no tool";
    EXPECT_FLOAT_EQ(a.t.app->prefs().export_settings.tail, 5.0f) << "the box took the digit";
}

/** The middle of the first `box` text drawn right of the painted caption
    `caption`, on its line; none when either is missing. */
std::optional<Vec2> box_beside(WindowRig& t, std::string_view caption, std::string_view box) {
    const editors::PaintRecording rec = t.record();
    const auto label = WindowRig::painted(rec, caption);
    if (!label)
        return std::nullopt;
    const ImDrawData* drawn = &t.ui().context()->Viewports[0]->DrawDataP;
    ImGui::SetCurrentContext(t.ui().context());
    const ImVec2 size = ImGui::CalcTextSize(std::string(box).c_str());
    // The nearest on the caption's line: its glyphs' tops lie lower than the line's.
    std::optional<Vec2> best;
    for (const Vec2 at : drawn_text(drawn, box)) {
        const Vec2 middle{ at.x + size.x / 2.0f, at.y + size.y / 2.0f };
        if (at.x > label->max.x && std::abs(middle.y - label->center().y) < 10.0f &&
            (!best ||
             std::abs(middle.y - label->center().y) < std::abs(best->y - label->center().y)))
            best = middle;
    }
    return best;
}

// One click on a box of a pane, then digits: the keys are the box's. A
// drag box let go of without moving takes the typed value; no digit runs
// the tool shortcut it is bound to (1 to 5), on a slider either.
TEST(WindowInput, KeysTypedAfterOneClickOnAPanesBoxAreTheBoxs) {
    struct Case {
        const char* box;
        const char* caption;
        const char* shown;
        std::vector<std::pair<editors::Key, const char*>> typed;
        /** What the box took, told from the project; none checks nothing. */
        std::function<void(WalkApp&)> took;
    };
    const auto bass = [](WalkApp& a) -> const Track& {
        for (const auto& tr : a.document().project().tracks)
            if (tr->name == "Bass")
                return *tr;
        return *a.document().project().tracks.front();
    };
    const Case cases[] = {
        { "the Inspector's Fade in",
          "Fade in",
          "0 ms",
          { { editors::Key::Num5, "5" }, { editors::Key::Num0, "0" } },
          [&](WalkApp& a) {
              EXPECT_EQ(bass(a).clips.front().fade_in, 2400u) << "50 ms at 48 kHz";
          } },
        { "the Inspector's Pitch",
          "Pitch",
          "0.00 st",
          { { editors::Key::Num3, "3" } },
          [&](WalkApp& a) { EXPECT_FLOAT_EQ(bass(a).clips.front().pitch, 3.0f); } },
        { "the Inspector's Gain slider", "Gain", "0.0 dB", { { editors::Key::Num5, "5" } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        WalkApp a;
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        a.select("Bass");
        for (const editors::InputEvent& e : key_stroke(editors::Key::Num4, [] {
                 editors::Modifiers m;
                 m.alt = true;
                 return m;
             }()))
            a.t.push(e);
        a.t.frame(4);
        ASSERT_TRUE(a.t.app->pane_shown(Pane::Inspector)) << "Alt+4 shows the Inspector";
        const std::optional<Vec2> at = box_beside(a.t, c.caption, c.shown);
        ASSERT_TRUE(at.has_value()) << c.shown << " beside " << c.caption;
        const std::uint8_t tool = a.timeline().tool;
        a.t.click(*at);
        a.t.frame(2);
        type_letters(a, c.typed);
        for (const editors::InputEvent& e : key_stroke(editors::Key::Enter))
            a.t.push(e);
        a.t.frame(4);
        EXPECT_EQ(a.timeline().tool, tool) << "no digit chose a tool";
        if (c.took)
            c.took(a);
    }
}

// ---- Escape --------------------------------------------------------------------

TEST(WindowInput, EscapeInANoteTransformsPreviewCancelsThePreviewOnly) {
    WalkApp a;
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    a.select("Keys");
    a.t.app->reveal_pane(&a.t.ui(), Pane::PianoRoll);
    a.t.frame(3);
    const std::vector<std::uint64_t> selected = a.timeline().selected_clips;
    // As Piano roll ▸ Transform ▸ Strum leaves it, the pane having the keys.
    PianoRollView& roll = a.t.app->view().roll_notes;
    const std::optional<NoteEditContext> context = note_edit_context(roll);
    ASSERT_TRUE(context.has_value()) << "the piano roll edits the Keys clip";
    roll.focused = true;
    begin_note_transform(
        roll,
        default_transform_params(TransformKind::Strum, transform_grid_step(roll.grid_division)),
        *context);
    a.t.frame(2);
    ASSERT_TRUE(roll.transform_preview.has_value()) << "Strum previews on the notes";
    a.t.key(editors::Key::Escape);
    a.t.frame(3);
    EXPECT_FALSE(roll.transform_preview.has_value()) << "Escape cancels the preview";
    EXPECT_EQ(a.timeline().selected_clips, selected) << "and leaves the clip selected";
    EXPECT_FALSE(a.t.paints("Select a MIDI clip to edit its notes."))
        << "the piano roll still shows the clip";
}

// ---- popups of the bars -----------------------------------------------------------

/** The ids of the popups open in the rig's window, innermost last. */
std::vector<ImGuiID> open_popups(WindowRig& t) {
    std::vector<ImGuiID> ids;
    for (const ImGuiPopupData& popup : t.ui().context()->OpenPopupStack)
        ids.push_back(popup.PopupId);
    return ids;
}

/** The middle of the first place the last frame drew `text` (the
    toolkit's own buttons and boxes as well as painted texts); none when
    it was not drawn. */
std::optional<Vec2> drawn_middle(WindowRig& t, std::string_view text) {
    const ImDrawData* drawn = &t.ui().context()->Viewports[0]->DrawDataP;
    const std::vector<Vec2> at = drawn_text(drawn, text);
    if (at.empty())
        return std::nullopt;
    const ImVec2 size = ImGui::CalcTextSize(std::string(text).c_str());
    return Vec2{ at.front().x + size.x / 2.0f, at.front().y + size.y / 2.0f };
}

/** The small arrow right of the timeline bar's Snap chip, which opens what
    the edits snap to: the painted triangle nearest right of the chip. */
std::optional<Vec2> snap_arrow(WindowRig& t) {
    const editors::PaintRecording rec = t.record();
    const auto chip = WindowRig::painted(rec, "Snap");
    if (!chip)
        return std::nullopt;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == 3 &&
            s.points[0].x > chip->max.x && s.points[0].x < chip->max.x + 40.0f &&
            std::abs(s.points[2].y - chip->center().y) < 8.0f)
            return Vec2{ s.points[2].x, chip->center().y };
    return std::nullopt;
}

// Escape once left a bar's menu, popover or list open, unseen as open (the
// toolkit closes its popups on Escape only with keyboard navigation, which
// the window leaves off, and the note editor took the key for itself); the
// next click then only closed it and showed the tooltip of what it landed
// on. The mixer bar, the timeline bar and the note editor's bar alike.
TEST(WindowInput, TheFirstClickAfterABarsPopupClosesActs) {
    enum class Close { Escape, ClickOutside, OwnButton };
    enum class Then { OpensAnother, ClosesTheNoteEditor };
    struct Case {
        const char* bar;
        /** Readies the bar; false when it could not. */
        std::function<bool(WalkApp&)> show;
        /** Where the popup's button and the next control lie. */
        std::function<std::optional<Vec2>(WalkApp&)> first, next;
        Close close;
        Then then = Then::OpensAnother;
    };
    const auto painted = [](const char* text) {
        return [text](WalkApp& a) -> std::optional<Vec2> {
            const auto r = WindowRig::painted(a.t.record(), text);
            return r ? std::optional(r->center()) : std::nullopt;
        };
    };
    const auto drawn = [](std::string text) {
        return [text](WalkApp& a) -> std::optional<Vec2> {
            (void)a.t.record();
            return drawn_middle(a.t, text);
        };
    };
    const auto mixer = [](WalkApp&) { return true; };
    const auto notes = [](WalkApp& a) {
        a.select("Keys");
        a.t.app->run_action(a.t.ui(), Action::NoteEditor);
        a.t.frame(4);
        return window_ending(a.t, "###note-editor") != nullptr;
    };
    const auto note_editor_close = [](WalkApp& a) -> std::optional<Vec2> {
        const ImGuiWindow* w = window_ending(a.t, "###note-editor");
        return w ? std::optional(close_button_of(*w)) : std::nullopt;
    };
    const auto timeline_snap = [](WalkApp& a) { return snap_arrow(a.t); };
    const Case cases[] = {
        { "mixer", mixer, painted("Add"), painted("Groups"), Close::Escape },
        { "mixer", mixer, painted("Snapshots"), painted("Console: Neutral"), Close::Escape },
        { "mixer", mixer, painted("Groups"), painted("Console: Neutral"), Close::Escape },
        { "mixer", mixer, painted("Groups"), painted("Console: Neutral"), Close::ClickOutside },
        { "mixer", mixer, painted("Snapshots"), painted("Add"), Close::OwnButton },
        { "note editor", notes, drawn("Transform"), painted("No scale  \u23F7"), Close::Escape },
        { "note editor", notes, painted("No scale  \u23F7"), painted("Chord: off"), Close::Escape },
        { "note editor", notes, drawn("Transform"), note_editor_close, Close::Escape,
          Then::ClosesTheNoteEditor },
        { "timeline", mixer, drawn("1/4"), timeline_snap, Close::Escape },
        { "timeline", mixer, timeline_snap, drawn("1/4"), Close::Escape },
    };
    for (const Case& c : cases) {
        WalkApp a;
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        ASSERT_TRUE(c.show(a)) << c.bar;
        ImGui::SetCurrentContext(a.t.ui().context());
        const std::optional<Vec2> first = c.first(a);
        const std::optional<Vec2> next = c.next(a);
        SCOPED_TRACE(std::string("the ") + c.bar + " bar, closed by " +
                     std::to_string(static_cast<int>(c.close)));
        ASSERT_TRUE(first && next) << "both controls of the bar are drawn";
        a.t.click(*first);
        const std::vector<ImGuiID> opened = open_popups(a.t);
        ASSERT_EQ(opened.size(), 1u) << "the first popup opened";
        switch (c.close) {
        case Close::Escape:
            for (const editors::InputEvent& e : key_stroke(editors::Key::Escape))
                a.t.push(e);
            break;
        case Close::ClickOutside:
            // The bar's empty middle, between its left buttons and the console's.
            a.t.click({ (first->x + next->x) / 2.0f, first->y + 200.0f });
            break;
        case Close::OwnButton:
            a.t.click(*first);
            break;
        }
        a.t.frame(3);
        ASSERT_TRUE(open_popups(a.t).empty()) << "the popup closed";
        if (c.bar == std::string_view("note editor")) {
            ASSERT_NE(window_ending(a.t, "###note-editor"), nullptr)
                << "Escape closed the menu alone";
        }
        a.t.click(*next);
        a.t.frame(2);
        if (c.then == Then::ClosesTheNoteEditor) {
            EXPECT_EQ(window_ending(a.t, "###note-editor"), nullptr)
                << "the first click closed the note editor";
            continue;
        }
        const std::vector<ImGuiID> now = open_popups(a.t);
        ASSERT_EQ(now.size(), 1u) << "the first click opened the next popup";
        EXPECT_NE(now.front(), opened.front());
    }
}

// ---- tooltips ------------------------------------------------------------------

/** Whether the frame `ui` just drew holds a tooltip of the toolkit. */
bool draws_tooltip(editors::Ui& ui) {
    // The frame's draw data lives in the context's one viewport.
    const ImDrawData* data = &ui.context()->Viewports[0]->DrawDataP;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const char* owner = data->CmdLists[i]->_OwnerName;
        if (owner != nullptr && std::string_view(owner).starts_with("##Tooltip") &&
            data->CmdLists[i]->VtxBuffer.Size > 0)
            return true;
    }
    return false;
}

TEST(WindowInput, NoTooltipOfWhatLiesBeneathShowsOnceAWindowOpens) {
    struct Case {
        const char* window;
        std::function<void(WalkApp&)> open;
        const char* id;
        bool covers_pointer; ///< the window lies over the item under the pointer
    };
    const Case cases[] = {
        { "What's new from the Help menu",
          [](WalkApp& a) {
              ASSERT_TRUE(a.t.click_text("Help"));
              const auto row = WindowRig::painted(a.t.record(), "What's new");
              ASSERT_TRUE(row.has_value());
              a.t.click(row->center()); // the transport's REF button lies beneath
          },
          "###dialog/whats-new", false },
        { "Report a bug from the Help menu",
          [](WalkApp& a) {
              ASSERT_TRUE(a.t.click_text("Help"));
              const auto row = WindowRig::painted(a.t.record(), "Report a bug or an idea\u2026");
              ASSERT_TRUE(row.has_value());
              a.t.click(row->center());
          },
          "###dialog/feedback", false },
        { "Export by its keys, the pointer resting on a button",
          [](WalkApp& a) {
              // Resting on the transport's REF button until its tooltip shows.
              const auto ref = WindowRig::painted(a.t.record(), "REF");
              ASSERT_TRUE(ref.has_value());
              a.t.pointer(ref->center());
              a.t.frame(4);
              ASSERT_TRUE(draws_tooltip(a.t.ui()));
              for (const editors::InputEvent& e : key_stroke(editors::Key::E, [] {
                       editors::Modifiers m = ctrl_held();
                       m.shift = true;
                       return m;
                   }()))
                  a.t.push(e);
          },
          "###dialog/export", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        WalkApp a;
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        c.open(a);
        for (int i = 0; i < 10 && window_ending(a.t, c.id) == nullptr; ++i)
            a.t.frame();
        ASSERT_NE(window_ending(a.t, c.id), nullptr) << "the window opened";
        for (int i = 0; i < 10; ++i) {
            EXPECT_FALSE(draws_tooltip(a.t.ui())) << "frame " << i << " after the opening";
            a.t.frame();
        }
        // Moved, the pointer shows the tooltip of what it points at again,
        // unless the window lies over it.
        const Vec2 at = *a.t.ui().input().pointer;
        a.t.pointer({ at.x + 1.0f, at.y });
        a.t.frame(2);
        EXPECT_EQ(draws_tooltip(a.t.ui()), !c.covers_pointer) << "after the pointer moved";
    }
}

/** Whether the tooltip `text` shows once the pointer rests at `at`. */
bool tooltip_at(WindowRig& t, Vec2 at, std::string_view text) {
    t.pointer(at);
    t.frame(3);
    (void)t.record();
    return !drawn_text(&t.ui().context()->Viewports[0]->DrawDataP, text).empty();
}

// The transport's note value of the signature had no tooltip, and the note
// editor's trash none while nothing is selected: a disabled button reports
// no hover to its tooltip.
TEST(WindowInput, TheSignaturesNoteValueAndTheNoteEditorsTrashTellWhatTheyDo) {
    WalkApp a;
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    ImGui::SetCurrentContext(a.t.ui().context());
    const auto caption = WindowRig::painted(a.t.record(), "Signature");
    ASSERT_TRUE(caption.has_value()) << "the transport's signature";
    // The note value is the right-hand "4" of "4 / 4" above the caption.
    std::optional<Vec2> value;
    for (const Vec2 at : drawn_text(&a.t.ui().context()->Viewports[0]->DrawDataP, "4"))
        if (at.y < caption->min.y && at.y > caption->min.y - 30.0f &&
            std::abs(at.x - caption->center().x) < 40.0f && (!value || at.x > value->x))
            value = Vec2{ at.x + 3.0f, at.y + 5.0f };
    ASSERT_TRUE(value.has_value()) << "its note value";
    EXPECT_TRUE(tooltip_at(a.t, *value, "Note value of one beat"));

    a.select("Keys");
    a.t.app->run_action(a.t.ui(), Action::NoteEditor);
    a.t.frame(4);
    ASSERT_TRUE(a.t.app->view().timeline_notes.selection.empty())
        << "no note selected: the trash is disabled";
    (void)a.t.record();
    const std::optional<Vec2> transform = drawn_middle(a.t, "Transform");
    ASSERT_TRUE(transform.has_value()) << "the note editor's bar";
    // The trash stands right of the Transform menu's button: the pointer
    // walks along the bar until a tooltip names it.
    bool told = false;
    for (float x = transform->x; x < transform->x + 160.0f && !told; x += 6.0f)
        told = tooltip_at(a.t, { x, transform->y }, "Delete the selected notes");
    EXPECT_TRUE(told) << "the trash, disabled without a selection, tells what it does";
}

// ---- automation points ------------------------------------------------------------

// A click places a point at the time under the pointer and, with snapping
// on, on the grid line the pointer is a pixel off. The menu's and the
// key's snap switch once flipped a copy of its own, which the menu ticked
// while the timeline and its editors went on without snapping.
TEST(WindowInput, AutomationPointsLandWhereTheyAreClickedAndOnTheGridWhenSnapping) {
    enum class Snap { Off, ByKey, ByChip };
    const Snap cases[] = { Snap::Off, Snap::ByKey, Snap::ByChip };
    for (const Snap snap : cases) {
        SCOPED_TRACE(static_cast<int>(snap));
        WalkApp a;
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        if (snap == Snap::ByKey) {
            a.t.key(editors::Key::G);
            a.t.frame(2);
        } else if (snap == Snap::ByChip) {
            ASSERT_TRUE(a.t.click_text("Snap"));
        }
        ASSERT_EQ(a.t.app->snap(), snap != Snap::Off) << "the Edit menu's tick";
        std::uint64_t bass = 0;
        for (const auto& tr : a.document().project().tracks)
            if (tr->name == "Bass")
                bass = tr->id;
        open_automation_editor(a.timeline(), a.document(), bass, AutomationTarget::gain());
        a.t.frame(4);
        ASSERT_TRUE(a.timeline().automation_editor.has_value());
        ASSERT_FALSE(a.timeline().drawn_lanes.empty()) << "the editor's row of Bass";
        const editors::Rect lane = a.timeline().drawn_lanes.front().rect;
        const AutomationEditorView& editor = *a.timeline().automation_editor;
        const auto x_of = [&](double t) {
            return lane.min.x + static_cast<float>((t - editor.scroll) / editor.samples_per_pixel);
        };
        std::vector<std::uint64_t> wanted;
        for (int second = 1; second <= 4; ++second) {
            // The grid line at the second, then the whole pixel right of it,
            // where a hand that aims at the line may well click.
            const float x = std::floor(x_of(48000.0 * second)) + 1.0f;
            a.t.click({ x, lane.center().y + 8.0f * static_cast<float>(second) });
            a.t.frame(2);
            const double under =
                editor.scroll + editor.samples_per_pixel * static_cast<double>(x - lane.min.x);
            wanted.push_back(snap == Snap::Off ? static_cast<std::uint64_t>(std::floor(under))
                                               : static_cast<std::uint64_t>(48000 * second));
        }
        std::vector<std::uint64_t> times;
        for (const auto& tr : a.document().project().tracks)
            if (tr->id == bass)
                for (const AutomationLane& l : tr->automation)
                    for (const AutomationPoint& p : l.points)
                        times.push_back(p.time);
        EXPECT_EQ(times, wanted);
    }
}

// ---- sliders ---------------------------------------------------------------------

/** The handles of the toolkit's sliders drawn in the frame: the runs of
    vertices in the handle's colour (any opacity: a disabled one is faint,
    an edge fades out). */
std::vector<editors::Rect> slider_handles(const ImDrawData* data) {
    const auto rgb = [](ImU32 c) { return c & 0x00FFFFFFu; };
    const ImU32 grab = rgb(ImGui::GetColorU32(ImGuiCol_SliderGrab));
    const ImU32 active = rgb(ImGui::GetColorU32(ImGuiCol_SliderGrabActive));
    std::vector<editors::Rect> out;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        // Only dialogs and popovers: the same colour fills other controls.
        const std::string_view owner =
            data->CmdLists[i]->_OwnerName ? data->CmdLists[i]->_OwnerName : "";
        if (!owner.starts_with("###dialog/") && !owner.starts_with("##Popup"))
            continue;
        const ImVector<ImDrawVert>& v = data->CmdLists[i]->VtxBuffer;
        std::optional<editors::Rect> run;
        for (int k = 0; k <= v.Size; ++k) {
            // Edges come as pairs of a vertex and its transparent fringe.
            const bool in = k < v.Size && (rgb(v[k].col) == grab || rgb(v[k].col) == active);
            if (in) {
                const Vec2 p{ v[k].pos.x, v[k].pos.y };
                run =
                    run ? editors::Rect{ { std::min(run->min.x, p.x), std::min(run->min.y, p.y) },
                                         { std::max(run->max.x, p.x), std::max(run->max.y, p.y) } }
                        : editors::Rect{ p, p };
            } else if (run) {
                // A handle is narrow: a wider run is some other control.
                if (run->width() > 1.0f && run->height() > 1.0f && run->width() < 30.0f)
                    out.push_back(*run);
                run.reset();
            }
        }
    }
    return out;
}

/** The vertices of text (the text colour, seen) lying inside `r`. */
int text_vertices_in(const ImDrawData* data, editors::Rect r) {
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text) & 0x00FFFFFFu;
    int n = 0;
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
            if ((v.col & 0x00FFFFFFu) == text && (v.col >> 24) != 0 && v.pos.x > r.min.x &&
                v.pos.x < r.max.x && v.pos.y > r.min.y && v.pos.y < r.max.y)
                ++n;
    return n;
}

// The toolkit printed a slider's value across its track, the handle over it.
TEST(WindowInput, NoSliderHandleIsDrawnOverItsValue) {
    struct Case {
        const char* where;
        std::function<void(WalkApp&)> open;
        const char* value; ///< a value the window shows
    };
    const Case cases[] = {
        { "Strip Silence",
          [](WalkApp& a) {
              a.select("Drums");
              a.t.app->run_action(a.t.ui(), Action::StripSilence);
              a.t.frame(4);
          },
          " ms" },
        { "the console colour's Amount",
          [](WalkApp& a) {
              ASSERT_TRUE(a.t.click_text("Console: Neutral"));
              a.t.frame(2);
          },
          " %" },
        { "the custom theme's Contrast and Corners",
          [](WalkApp& a) {
              a.t.app->run_action(a.t.ui(), Action::Preferences);
              a.t.frame(2);
              a.t.app->preferences().custom_theme_open = true;
              a.t.frame(4);
          },
          " px" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        WalkApp a;
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        c.open(a);
        ImGui::SetCurrentContext(a.t.ui().context());
        const ImDrawData* drawn = &a.t.ui().context()->Viewports[0]->DrawDataP;
        const std::vector<editors::Rect> handles = slider_handles(drawn);
        ASSERT_FALSE(handles.empty()) << "its sliders are drawn";
        EXPECT_FALSE(drawn_text(drawn, c.value).empty()) << "and their values";
        for (const editors::Rect& h : handles)
            EXPECT_EQ(text_vertices_in(drawn, h), 0)
                << "text under the handle at " << h.min.x << "," << h.min.y << " " << h.width()
                << "x" << h.height();
    }
}

// The custom theme's dialog promises that nothing can become unreadable.
// Started from Light, its slider handles were white on their white tracks
// (and in every theme they took the hovered track's own fill), and the key
// badges of the shortcuts were filled black under dark text. Each theme the
// dialog starts from, as the screen shows it.
TEST(WindowInput, ACustomThemeFromEachBuiltInOneShowsItsHandlesAndKeyBadgesReadably) {
    for (const ThemeChoice from : { ThemeChoice::Dark, ThemeChoice::Studio, ThemeChoice::Light }) {
        SCOPED_TRACE(static_cast<int>(from));
        WindowRig t({ 1200, 800 }, [from](AppRig& r) {
            r.adjust = [from](AppStart& start) {
                start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
                start.prefs.theme = ThemeChoice::Custom;
                start.prefs.custom = custom_theme_preset(from);
            };
        });
        if (!t.ready())
            GTEST_SKIP() << t.error;
        t.frame(3);
        t.app->run_action(t.ui(), Action::Preferences);
        t.frame(2);
        t.app->preferences().custom_theme_open = true;
        t.frame(4);
        const editors::PaintRecording card = t.record();
        ImGui::SetCurrentContext(t.ui().context());
        // The handles on the rows of the two sliders, right of their captions.
        std::vector<editors::Rect> handles;
        for (const editors::Rect& h : slider_handles(&t.ui().context()->Viewports[0]->DrawDataP))
            for (const char* caption : { "Contrast", "Corners" })
                if (const auto c = WindowRig::painted(card, caption);
                    c && h.min.x > c->max.x && std::abs(h.center().y - c->center().y) < 12.0f)
                    handles.push_back(h);
        ASSERT_EQ(handles.size(), 2u) << "the Contrast and Corners sliders";
        for (const bool hovered : { false, true }) {
            SCOPED_TRACE(hovered ? "the track under the pointer" : "the track alone");
            for (const editors::Rect& h : handles) {
                // The track runs on either side of the handle, at its height.
                const Vec2 track{ h.min.x - 6.0f, h.center().y };
                t.pointer(hovered ? track : Vec2{ 5.0f, 790.0f });
                t.frame(2);
                const editors::RgbaPicture shot = window_picture(t);
                EXPECT_GE(
                    editors::contrast_ratio(pixel_at(shot, h.center()), pixel_at(shot, track)),
                    2.0f)
                    << "the handle at " << h.min.x << "," << h.min.y;
            }
        }

        t.app->preferences().custom_theme_open = false;
        t.app->preferences().page = PreferencesPage::KeyboardShortcuts;
        t.frame(4);
        const editors::PaintRecording rec = t.record();
        const editors::Shape* badge = painted_text(rec, "Ctrl+N");
        ASSERT_NE(badge, nullptr) << "New project's key badge";
        const editors::RgbaPicture shot = window_picture(t);
        // The badge's own fill, in its margin left of the text.
        const Vec2 fill{ badge->rect.min.x - 3.0f, badge->rect.center().y };
        EXPECT_GE(editors::contrast_ratio(badge->fill, pixel_at(shot, fill)), 4.5f)
            << "the badge's text on its fill";
    }
}

// ---- effect windows -------------------------------------------------------------

constexpr std::uint64_t k_amp = 900;

/** Kesto-Amp last on the track "Bass", its window not yet open. */
std::uint64_t add_amp_to_bass(WalkApp& a) {
    std::uint64_t bass = 0;
    for (const auto& tr : a.document().project().tracks)
        if (tr->name == "Bass")
            bass = tr->id;
    a.document().history.edit("Add Kesto-Amp", std::nullopt, [&](Project& p) {
        p.next_id = std::max<std::uint64_t>(p.next_id, k_amp + 1);
        for (auto& tr : p.tracks)
            if (tr->id == bass)
                track_make_mut(tr).inserts.push_back(
                    Insert{ .id = k_amp, .effect = "amp_rig", .params = {} });
    });
    a.t.frame(3);
    return bass;
}

/** The amp's window of its own, once it has drawn a few frames; null when none opened. */
editors::Ui* amp_window(WalkApp& a) {
    editors::SecondaryWindows& layer = a.t.session->secondary_windows();
    for (int i = 0; i < 50 && layer.window_ui(insert_window_name(k_amp)) == nullptr; ++i)
        a.t.frame();
    a.t.frame(3);
    return layer.window_ui(insert_window_name(k_amp));
}

void move_in(editors::Ui& ui, Vec2 at) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = at;
    ui.push_event(e);
}

TEST(WindowInput, KestoAmpsEmptyPedalboardShowsOneTooltipAtATime) {
    WalkApp a;
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    select_item(a.t.app->rack_view(), ChainOwner::track(add_amp_to_bass(a)), k_amp);
    editors::Ui* amp = amp_window(a);
    ASSERT_NE(amp, nullptr) << "the amp in a window of its own";
    const auto frame = [&] {
        editors::PaintRecording rec;
        amp->set_recording(&rec);
        a.t.frame();
        amp->set_recording(nullptr);
        return rec;
    };
    const auto socket = WindowRig::painted(frame(), "+");
    ASSERT_TRUE(socket.has_value()) << "the free socket";
    constexpr std::string_view hint = "Add a pedal: an effect capture, or one from TONE3000";
    struct Case {
        const char* where;
        Vec2 at;
        bool socket_tooltip;
    };
    const Case cases[] = {
        { "on the free socket", socket->center(), true },
        { "on the board's empty middle",
          { socket->center().x + 400.0f, socket->center().y - 50.0f },
          false },
        { "back on the socket", socket->center(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        move_in(*amp, c.at);
        a.t.frame(2);
        const editors::PaintRecording rec = frame();
        EXPECT_EQ(draws_tooltip(*amp), c.socket_tooltip) << "the socket's own tooltip";
        // The hint's dark box reads as a second tooltip beside the socket's.
        EXPECT_EQ(WindowRig::painted(rec, hint).has_value(), !c.socket_tooltip)
            << "the board's hint in its box";
    }
}

TEST(WindowInput, TheFirstClickAfterAWindowOpenedFromTheFxListClosesActs) {
    struct Case {
        const char* window;
        const char* button; ///< what is clicked in the strip's FX list
        std::string id;     ///< the window's own
    };
    const Case cases[] = {
        { "the editor opened from its row", "Kesto-Amp", insert_window_name(k_amp) },
        { "the effect browser opened by the list's add button", "+ Add an effect or a plugin",
          std::string(k_effect_picker_window_id) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        WalkApp a;
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        add_amp_to_bass(a);
        ASSERT_TRUE(a.t.click_text("FX 1"));
        ASSERT_TRUE(a.t.click_text(c.button));
        editors::SecondaryWindows& layer = a.t.session->secondary_windows();
        for (int i = 0; i < 50 && layer.window_ui(c.id) == nullptr; ++i)
            a.t.frame();
        editors::Ui* opened = layer.window_ui(c.id);
        ASSERT_NE(opened, nullptr) << "in a window of its own";
        // The pointer goes over to that window, which the user then closes
        // from the window system's title bar.
        editors::InputEvent gone;
        gone.kind = editors::InputEvent::Kind::PointerGone;
        a.t.push(gone);
        move_in(*opened, { 300.0f, 300.0f });
        a.t.frame(3);
        layer.native_window(c.id)->close();
        for (int i = 0; i < 50 && layer.window_ui(c.id) != nullptr; ++i)
            a.t.frame();
        ASSERT_EQ(layer.window_ui(c.id), nullptr) << "the window closed";
        a.t.pointer({ 300.0f, 300.0f });
        a.t.frame(2);
        ASSERT_TRUE(a.t.click_text("Help"));
        EXPECT_TRUE(a.t.paints("What's new")) << "the first click opened the Help menu";
    }
}

} // namespace
} // namespace orvella::ui::test
