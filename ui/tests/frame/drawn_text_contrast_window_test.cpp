// The texts a user reads, as the screen shows them, stand out from what they
// are drawn on by the body-text contrast, in each built-in theme and in a
// custom theme made from each: the main window, an open menu and a dialog.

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

enum class Scene { Window, Menu, Dialog };

const char* scene_name(Scene s) {
    switch (s) {
    case Scene::Window: return "the window";
    case Scene::Menu: return "the File menu";
    case Scene::Dialog: return "the AI assistants dialog";
    }
    return "";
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
// Inspector's file, the master meter's wells and a clip's name on its band
// under 4.5:1 as drawn, most of them in a colour that reached it as asked
// for: at these sizes the glyphs' edges blend with the ground. Each, and the
// texts beside them that read already, measured from the pixels on the
// screen, every place it is painted.
TEST(DrawnTextContrastWindow, EveryTextReadsAtTheBodyContrastInEveryTheme) {
    struct Text {
        Scene scene;
        std::string text;
        const char* what;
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
            { Scene::Window, w.wav.string(), "the Inspector's file" },
            { Scene::Window, "Bass take", "a chosen clip's name on its band" },
            { Scene::Window, "Keys take", "a clip's name on a mid rose band" },
            { Scene::Window, "Pad take", "a clip's name on a mid grey band" },
            { Scene::Menu, "New project", "a menu item" },
            { Scene::Menu, "Ctrl+N", "a menu item's shortcut" },
            { Scene::Dialog, "Claude, Cursor, Gemini and others, working on the open project", "a dialog's subtitle" },
            { Scene::Dialog, "Access", "a dialog's section heading" },
            { Scene::Dialog, "Control", "a dialog's row label" },
            { Scene::Dialog, "Off: assistants cannot reach Orvella", "a dialog's footer" },
        };

        w.t.app->run_action(w.t.ui(), Action::ShowInspector);
        w.t.frame(3);
        std::map<Scene, std::pair<editors::PaintRecording, editors::RgbaPicture>> seen;
        seen[Scene::Window] = { w.t.record(), window_picture(w.t) };
        ASSERT_TRUE(w.t.click_text("File"));
        seen[Scene::Menu] = { w.t.record(), window_picture(w.t) };
        w.t.key(editors::Key::Escape);
        w.t.frame(2);
        w.t.app->run_action(w.t.ui(), Action::Assistants);
        w.t.frame(3);
        seen[Scene::Dialog] = { w.t.record(), window_picture(w.t) };

        for (const Text& c : texts) {
            SCOPED_TRACE(std::string(c.what) + " in " + scene_name(c.scene));
            const auto& [rec, shot] = seen[c.scene];
            int places = 0;
            for (const editors::Shape& s : rec) {
                if (s.kind != editors::Shape::Kind::Text || s.text != c.text)
                    continue;
                ++places;
                EXPECT_GE(drawn_contrast(shot, s.rect), editors::k_text_contrast)
                    << "\"" << c.text << "\" at " << s.rect.min.x << "," << s.rect.min.y << ", " << s.font.size
                    << " px, painted (" << int(s.fill.r) << "," << int(s.fill.g) << "," << int(s.fill.b) << ")";
            }
            EXPECT_GT(places, 0) << "no frame painted \"" << c.text << "\"";
        }
    }
}

} // namespace
} // namespace orvella::ui::test
