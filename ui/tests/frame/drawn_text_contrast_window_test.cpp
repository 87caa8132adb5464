// The texts a user reads, as the screen shows them, stand out from what they
// are drawn on by the body-text contrast, in each built-in theme and in a
// custom theme made from each: the main window, an open menu, a dialog, the
// Preferences and the setup assistant's pages.

#include "support/drawn_glyphs.hpp"
#include "support/window_pictures.hpp"
#include "support/window_rig.hpp"
#include "windows/preferences/theme_chooser.hpp"

#include <orvella/editors/theme/palette.hpp>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui::test {
namespace {

/** The tracks of the walk, by name, with the colour given to the ones that
    do not keep the colour a new track takes: the mid colours on which, at a
    clip name's size, neither a light nor a dark name reached the body
    contrast (the rose the least of them). */
const std::vector<std::pair<const char*, std::optional<Color>>> k_tracks{
    { "Bass", std::nullopt },
    { "Keys", Color{ 200, 100, 120 } },
    { "Pad", Color{ 150, 150, 150 } },
    { "Drums", std::nullopt },
};

/** The App in `theme` on a project of the tracks of `k_tracks`, each holding
    a clip of a tone file named after it, the clip of "Bass" chosen so that
    the Inspector shows its file; a running stream for the master meter. */
struct ThemedWalk {
    std::filesystem::path wav{};
    WindowRig t;

    ThemedWalk(ThemeChoice theme, std::optional<CustomTheme> custom)
        : t({ 1400, 900 }, [this, theme, custom](AppRig& r) {
              r.audio->health = StreamHealth{};
              wav = write_tone(r.dir.path() / "media" / "tone.wav", 1, 48000, 192000, 0.2f);
              r.adjust = [&r, this, theme, custom](AppStart& start) {
                  start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
                  start.prefs.theme = theme;
                  if (custom)
                      start.prefs.custom = *custom;
                  Project p = Project::create("Walk", 48000);
                  p.sources[7] = Source{ FilePath(wav.string()), 1, 48000, 192000 };
                  for (const auto& [name, colour] : k_tracks) {
                      const std::uint64_t track = p.add_track(name);
                      if (colour)
                          p.track_mut(track)->color = *colour;
                      Clip c;
                      c.id = p.next_id++;
                      c.name = std::string(name) + " take";
                      c.source = 7;
                      c.length = 192000;
                      p.track_mut(track)->clips.push_back(c);
                  }
                  start.document = std::make_shared<Document>(
                      Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
              };
          }) {
        if (!t.ready())
            return;
        t.frame(3);
        Document& d = *t.app->document();
        const auto& bass = d.project().tracks.front();
        t.app->view().timeline.selected_clips = { bass->clips.front().id };
        d.selected_tracks = { bass->id };
        t.frame(3);
    }
};

enum class Scene {
    Window,
    Menu,
    Dialog,
    Appearance,
    Search,
    SearchNone,
    SetupWelcome,
    SetupAudio,
    SetupLayout
};

const char* scene_name(Scene s) {
    switch (s) {
    case Scene::Window: return "the window";
    case Scene::Menu: return "the File menu";
    case Scene::Dialog: return "the AI assistants dialog";
    case Scene::Appearance:
        return "the Preferences' Appearance page";
    case Scene::Search:
        return "the Preferences searched for \"buffer\"";
    case Scene::SearchNone:
        return "the Preferences searched for what no setting holds";
    case Scene::SetupWelcome:
        return "the setup assistant's first page";
    case Scene::SetupAudio:
        return "the setup assistant's Audio page";
    case Scene::SetupLayout:
        return "the setup assistant's Layout page";
    }
    return "";
}

/** Whether a painted text shows its start and its whole height: one its
    clip hides (a row scrolled under a pane's edge) is not read, one cut at
    its right end is. */
bool shown_whole_height(const editors::Shape& text) {
    const editors::Rect shown = text.clip.intersect(text.rect);
    return shown.min.x == text.rect.min.x && shown.max.x > shown.min.x &&
           shown.min.y == text.rect.min.y && shown.max.y == text.rect.max.y;
}

/** What one scene showed: the painter's shapes, the frame's draw data (for
    the texts the toolkit's own widgets draw, past the painter) and the
    pixels; for a modal card, where it lies (the window's texts under its
    veil are not read). */
struct Seen {
    editors::PaintRecording shapes{};
    std::map<std::string, std::vector<editors::Rect>> toolkit_texts{};
    editors::RgbaPicture shot{};
    std::optional<editors::Rect> card{};
};

/** Whether a text painted with `clip` belongs to the scene's card, if it
    has one. */
bool on_card(const Seen& seen, const editors::Rect& clip) {
    return !seen.card || (seen.card->contains(clip.min) && seen.card->contains(clip.max));
}

struct Theme {
    const char* name;
    ThemeChoice theme;
    std::optional<CustomTheme> custom;
};

std::vector<Theme> every_theme() {
    std::vector<Theme> out;
    for (const auto& [name, theme] : { std::pair{ "Dark", ThemeChoice::Dark }, std::pair{ "Studio", ThemeChoice::Studio },
                                       std::pair{ "Light", ThemeChoice::Light } }) {
        out.push_back({ name, theme, std::nullopt });
        out.push_back({ name, ThemeChoice::Custom, custom_theme_preset(theme) });
    }
    return out;
}

// The walks found the ruler's beat numbers, the tempo's captions, a white
// strip name on its track colour, an unchosen tool button, the fader value,
// the menu's shortcuts, the dialogs' subtitles, headings and footers, the
// Inspector's file, the master meter's wells and its scale, a clip's name on
// its band, the status line, a chosen track's input, disabled buttons, the
// Preferences' page subtitle, section headings and search results under
// 4.5:1 as drawn, most of them in a colour that reached it as asked for: at
// these sizes the glyphs' edges blend with the ground. So did the faders'
// scales on the strips' sheen, the unlit switches and counts of headers and
// strips, the output row, the setup assistant's labels, steps, chosen
// choices, layout cards and stream status. Each, and the texts beside them
// that read already, measured from the pixels on the screen, every place it
// is painted.
TEST(DrawnTextContrastWindow, EveryTextReadsAtTheBodyContrastInEveryTheme) {
    struct Text {
        Scene scene;
        std::string text;
        const char* what;
        bool toolkit = false; // drawn by the toolkit's own widget
    };
    for (const Theme& theme : every_theme()) {
        SCOPED_TRACE(std::string(theme.name) + (theme.custom ? " (custom)" : ""));
        ThemedWalk w(theme.theme, theme.custom);
        ASSERT_TRUE(w.t.ready()) << w.t.error;
        const std::vector<Text> texts{
            { Scene::Window, "2", "a bar number of the ruler" },
            { Scene::Window, "2.2", "a beat number of the ruler" },
            { Scene::Window, "BPM", "the tempo's caption" },
            { Scene::Window, "Signature", "the signature's caption" },
            { Scene::Window, "Bass", "the track's name: its header and its strip" },
            { Scene::Window, "Shuffle", "an unchosen edit mode" },
            { Scene::Window, "+0.0", "a fader's value" },
            { Scene::Window, "DSP", "the load well's caption" },
            { Scene::Window, "0 %", "the load" },
            { Scene::Window, "No dropout", "the dropouts of the play" },
            { Scene::Window, "LUFS short-term", "the level well's caption" },
            { Scene::Window, "48", "a figure of the master meter's scale" },
            { Scene::Window, "24", "a figure of the master meter's scale" },
            { Scene::Window, w.wav.string(), "the Inspector's file" },
            { Scene::Window, "Next playlist", "a disabled button of the Inspector", true },
            { Scene::Window, "Bass take", "a chosen clip's name on its band" },
            { Scene::Window, "Keys take", "a clip's name on a mid rose band" },
            { Scene::Window, "Pad take", "a clip's name on a mid grey band" },
            { Scene::Window, "In 1 \u25be", "a track's input, the chosen track's among them" },
            { Scene::Window, "Dummy \u00b7 48000 Hz \u00b7 5.3 ms", "the status line" },
            { Scene::Window, "12", "a figure of the faders' scales and of the master meter's" },
            { Scene::Window, "6", "a figure of the faders' scales and of the master meter's" },
            { Scene::Window, "20",
              "a figure of the faders' scales, the chosen strip's and the master's among them" },
            { Scene::Window, "40", "a figure low on the faders' scales" },
            { Scene::Window, "\u221e", "the foot of the faders' scales" },
            { Scene::Window, "0", "the faders' unity and the master meter's top" },
            { Scene::Window, "3", "a figure of the master meter's scale" },
            { Scene::Window, "L", "the master meter's channel" },
            { Scene::Window, "R", "the master meter's channel" },
            { Scene::Window, "00:00.000", "the position counter's second line" },
            { Scene::Window, "M", "an unlit mute: the headers', the strips' and the master's" },
            { Scene::Window, "S", "an unlit solo: the headers' and the strips'" },
            { Scene::Window, "+", "a header's lane button" },
            { Scene::Window, "A",
              "a header's automation button and the monitoring buttons' Auto mark" },
            { Scene::Window, "Compact", "an unlit switch of the timeline's corner" },
            { Scene::Window, "Master track", "an unlit switch of the timeline's corner" },
            { Scene::Window, "OUT", "a strip's output row" },
            { Scene::Window, "\u25be", "the output row's menu mark" },
            { Scene::Window, "FX", "a strip's empty effects count" },
            { Scene::Window, "Sends", "a strip's empty sends count" },
            { Scene::Window, "Mon", "the master's empty monitoring count" },
            { Scene::Window, "Read", "an automation mode" },
            { Scene::Window, "Raw", "the Inspector's chosen record source" },
            { Scene::Menu, "New project", "a menu item" },
            { Scene::Menu, "Ctrl+N", "a menu item's shortcut" },
            { Scene::Dialog, "Claude, Cursor, Gemini and others, working on the open project",
              "a dialog's subtitle" },
            { Scene::Dialog, "Access", "a dialog's section heading" },
            { Scene::Dialog, "Control", "a dialog's row label" },
            { Scene::Dialog, "Off: assistants cannot reach Orvella", "a dialog's footer" },
            { Scene::Appearance, "Language, theme and the size of the interface.",
              "the page's subtitle" },
            { Scene::Appearance, "Theme", "a section's heading" },
            { Scene::Appearance, "Interface", "a section's heading" },
            { Scene::Appearance, "Apply", "a disabled button" },
            { Scene::Search, "Buffer size", "a setting found" },
            { Scene::SearchNone, "No setting matches.", "the search's empty answer" },
            { Scene::SetupWelcome, "1  Welcome", "the current step" },
            { Scene::SetupWelcome, "2  Audio", "a step to come" },
            { Scene::SetupWelcome, "\u203a", "the mark between two steps" },
            { Scene::SetupWelcome, "Language", "a section's label" },
            { Scene::SetupWelcome, "Theme", "a section's label" },
            { Scene::SetupWelcome, "Keyboard shortcuts", "a section's label" },
            { Scene::SetupWelcome, "Automatic", "the chosen language" },
            { Scene::SetupWelcome, "English", "a language to choose" },
            { Scene::SetupWelcome, "Orvella", "the chosen shortcuts" },
            { Scene::SetupWelcome, "Mix", "a theme card's secondary text" },
            { Scene::SetupAudio, "1  Welcome", "a step done" },
            { Scene::SetupAudio, "\u25cf Running", "the stream's state" },
            { Scene::SetupAudio, "0 dropouts since the stream opened", "the stream's dropouts" },
            { Scene::SetupLayout, "One screen", "a section's label" },
            { Scene::SetupLayout, "Two screens", "a section's label" },
            { Scene::SetupLayout, "The mixer under the timeline", "a layout's description" },
            { Scene::SetupLayout, "Mixer on the second screen",
              "the layout a single screen cannot have" },
            { Scene::SetupLayout, "The timeline here, the mixer full screen",
              "its description, under the veil" },
        };
        const auto look = [&](const char* card = nullptr) {
            Seen seen;
            seen.shapes = w.t.record();
            if (const ImGuiWindow* shown = card != nullptr ? w.t.shown(card) : nullptr)
                seen.card =
                    editors::Rect{ { shown->Pos.x, shown->Pos.y },
                                   { shown->Pos.x + shown->Size.x, shown->Pos.y + shown->Size.y } };
            for (const Text& c : texts)
                if (c.toolkit)
                    seen.toolkit_texts[c.text] = drawn_text_boxes(ImGui::GetDrawData(), c.text);
            seen.shot = window_picture(w.t);
            return seen;
        };

        w.t.app->run_action(w.t.ui(), Action::ShowInspector);
        w.t.frame(3);
        std::map<Scene, Seen> seen;
        seen[Scene::Window] = look();
        ASSERT_TRUE(w.t.click_text("File"));
        seen[Scene::Menu] = look();
        w.t.key(editors::Key::Escape);
        w.t.frame(2);
        w.t.app->run_action(w.t.ui(), Action::Assistants);
        w.t.frame(3);
        seen[Scene::Dialog] = look();
        w.t.key(editors::Key::Escape);
        w.t.frame(2);
        PreferencesWindowState& preferences = w.t.app->preferences();
        preferences.open = true;
        preferences.page = PreferencesPage::Appearance;
        w.t.frame(3);
        seen[Scene::Appearance] = look();
        preferences.setting_query = "buffer";
        w.t.frame(3);
        seen[Scene::Search] = look();
        preferences.setting_query = "qqqq";
        w.t.frame(3);
        seen[Scene::SearchNone] = look();
        preferences.open = false;
        w.t.frame(2);
        w.t.app->run_action(w.t.ui(), Action::Setup);
        w.t.frame(3);
        constexpr const char* k_setup_card = "###dialog/setup";
        seen[Scene::SetupWelcome] = look(k_setup_card);
        // Next, as the user turns the pages; each page once it is shown.
        const auto next_page = [&] {
            const std::size_t from = w.t.app->setup().step;
            EXPECT_TRUE(w.t.click_text("Next"));
            for (int i = 0; i < 60 && w.t.app->setup().step == from; ++i)
                w.t.frame();
            return w.t.app->setup().step == from + 1;
        };
        ASSERT_TRUE(next_page());
        w.t.frame(2);
        seen[Scene::SetupAudio] = look(k_setup_card);
        ASSERT_TRUE(next_page());
        ASSERT_TRUE(next_page());
        w.t.frame(2);
        seen[Scene::SetupLayout] = look(k_setup_card);

        for (const Text& c : texts) {
            SCOPED_TRACE(std::string(c.what) + " in " + scene_name(c.scene));
            const Seen& s = seen[c.scene];
            std::vector<std::pair<editors::Rect, std::string>> places;
            if (c.toolkit) {
                for (const editors::Rect& box : s.toolkit_texts.at(c.text))
                    places.push_back({ box, "drawn by the toolkit" });
            } else {
                for (const editors::Shape& shape : s.shapes)
                    if (shape.kind == editors::Shape::Kind::Text && shape.text == c.text &&
                        shown_whole_height(shape) && on_card(s, shape.clip))
                        places.push_back({ shape.rect, std::to_string(shape.font.size) +
                                                           " px, painted (" +
                                                           std::to_string(shape.fill.r) + "," +
                                                           std::to_string(shape.fill.g) + "," +
                                                           std::to_string(shape.fill.b) + ")" });
            }
            for (const auto& [box, how] : places)
                EXPECT_GE(drawn_contrast(s.shot, box), editors::k_text_contrast)
                    << "\"" << c.text << "\" at " << box.min.x << "," << box.min.y << ", " << how;
            EXPECT_FALSE(places.empty()) << "no frame painted \"" << c.text << "\"";
        }
    }
}

} // namespace
} // namespace orvella::ui::test
