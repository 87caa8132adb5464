// The real App in French in a window on a private X server: the windows read
// back in French (a text that reaches a window without `tr`, or whose entry
// is lost, shows in English), their numbers with a decimal comma, the Edit menu names in French the steps kept
// in English, a failed import's notice puts French around the decoder's
// words, and at the smallest window size, in French and
// in English, no text of the menus, the transport bar or the mixer strips is
// cut by a control too narrow for it, nor shortened with "…", and every
// control of the transport bar lies within the window.
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/menu_popups.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/frame/main_window.hpp"
#include "orvella/ui/menus/menu_bar.hpp"
#include "windows/preferences/preferences_pages.hpp"
#include "windows/prepare_window/express_mix_window.hpp"

#include "orvella/ui/edits/tool_edits.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orvella::ui::test {
namespace {

using editors::Vec2;

/** The App started with French (or `language`) chosen in its preferences,
    on the project "Retouche": the track "Voix" holding the clip 11 on a
    tone, and the track "Basse"; both selected. */
struct FrenchApp {
    editors::testing::EnglishAfter restore{};
    std::filesystem::path wav{};
    WindowRig t;

    explicit FrenchApp(Vec2 size, editors::InterfaceLanguage language = editors::InterfaceLanguage::French)
        : t(size, [this, language](AppRig& r) {
              wav = write_tone(r.dir.path() / "media" / "tone.wav", 1, 48000, 96000, 0.2f);
              r.adjust = [&r, this, language](AppStart& start) {
                  start.prefs.language = language;
                  Project p = Project::create("Retouche", 48000);
                  p.sources[7] = Source{ FilePath(wav.string()), 1, 48000, 96000 };
                  Track voice;
                  voice.id = 1;
                  voice.name = "Voix";
                  Clip c;
                  c.id = 11;
                  c.name = "Prise";
                  c.source = 7;
                  c.length = 96000;
                  voice.clips.push_back(c);
                  p.tracks.emplace_back(std::move(voice));
                  Track bass;
                  bass.id = 2;
                  bass.name = "Basse";
                  p.tracks.emplace_back(std::move(bass));
                  p.next_id = 1000;
                  start.document = std::make_shared<Document>(
                      Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
              };
          }) {
        if (t.ready()) {
            t.frame(2);
            t.app->document()->selected_tracks = { 1, 2 };
        }
    }
    Document& document() { return *t.app->document(); }
};

// ---- each window in French ----------------------------------------------------

/** The Express Mix window's own painting, once it shows. */
editors::PaintRecording express_mix_body(WindowRig& t) {
    editors::SecondaryWindows& layer = t.session->secondary_windows();
    editors::PaintRecording rec;
    for (int i = 0; i < 200 && rec.empty(); ++i) {
        editors::Ui* body = layer.window_ui(k_express_mix_window_id);
        if (body != nullptr)
            body->set_recording(&rec);
        t.frame();
        layer.draw_due(&*t.frames);
        if (body != nullptr && layer.window_ui(k_express_mix_window_id) == body)
            body->set_recording(nullptr);
    }
    return rec;
}

/** The Appearance page of the preferences. */
editors::PaintRecording show_appearance_page(FrenchApp& a) {
    a.t.app->preferences().open = true;
    a.t.app->preferences().page = PreferencesPage::Appearance;
    a.t.frame(3);
    return a.t.record();
}

/** The Audio page of the preferences over a PipeWire stream of 256 frames
    at 48 kHz, to the speakers. */
editors::PaintRecording show_audio_page(FrenchApp& a) {
    a.t.r.audio->running = StreamInfo{ 48000, 256, 0, 2, "PipeWire", "in: none, out: Speakers", std::nullopt, "Speakers" };
    a.t.app->preferences().open = true;
    a.t.app->preferences().page = PreferencesPage::Audio;
    a.t.frame(3);
    return a.t.record();
}

TEST(FrenchWindows, EachWindowPaintsItsTextsInFrench) {
    struct Case {
        const char* window;
        std::function<editors::PaintRecording(FrenchApp&)> show;
        std::vector<std::string> french;
    };
    const Case cases[] = {
        { "unsaved changes",
          [](FrenchApp& a) {
              touch(a.document());
              a.t.app->run_action(a.t.ui(), Action::NewProject);
              a.t.frame(2);
              return a.t.record();
          },
          { "Modifications non enregistrées", "Enregistrer d'abord les modifications de « Retouche » ?",
            "Sans enregistrement, les modifications faites depuis le dernier enregistrement sont perdues.",
            "Ne pas enregistrer", "Annuler", "Enregistrer" } },
        { "preferences",
          show_appearance_page,
          { "Préférences", "L'allure, le son et le fonctionnement d'Orvella, pour tous les projets", "Apparence",
            "La langue, le thème et la taille de l'interface.", "Thème", "Personnaliser…", "Raccourcis clavier" } },
        { "Express Mix",
          [](FrenchApp& a) {
              a.t.app->run_action(a.t.ui(), Action::PrepareTracks);
              return express_mix_body(a.t);
          },
          { "Annuler", "Écouter", "Vérifier les pistes", "Continuer", "Avant", "Après" } },
        { "the audio page's devices",
          show_audio_page,
          { "entrée : aucun, sortie : Speakers" } },
        { "export",
          [](FrenchApp& a) {
              a.t.app->run_action(a.t.ui(), Action::Export);
              a.t.frame(3);
              return a.t.record();
          },
          { "Projet entier", "Plage de boucle" } },
        { "audio retouch editor",
          [](FrenchApp& a) {
              a.t.app->view().timeline.selected_clips = { 11 };
              a.t.app->run_action(a.t.ui(), Action::AudioEditor);
              a.t.frame(4);
              return a.t.record();
          },
          { "Clics", "Fond", "Origine", "Respirations", "Sibilantes", "Frappes",
            "S : sélection · E : gomme · Z : zoom · F : cadrer · F11 : plein écran · Échap : fermer" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        FrenchApp a({ 1200, 800 });
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        const editors::PaintRecording rec = c.show(a);
        ASSERT_FALSE(rec.empty());
        for (const std::string& text : c.french)
            EXPECT_TRUE(WindowRig::painted(rec, text)) << text;
    }
}

// ---- nothing cut at the smallest size -------------------------------------------


/** Every text of the catalogs, English and French: a text ending in "…" that
    is none of them was shortened to fit. */
const std::set<std::string, std::less<>>& whole_texts() {
    static const std::set<std::string, std::less<>> texts = [] {
        std::set<std::string, std::less<>> out;
        for (const auto& [english, french] : editors::build_catalog()) {
            out.emplace(english);
            out.emplace(french);
        }
        return out;
    }();
    return texts;
}

/** What is wrong with how `s` shows inside `area`, or nothing: cut by the
    rectangle it is clipped by, or shortened. Texts not wholly in sight
    down the area (a scrolled list, the bottom of a low window) are left
    out, and so, when `scrolls`, are those crossing the area's own side
    edges, where the list scrolls. */
std::optional<std::string> cut(const editors::Shape& s, editors::Rect area, bool scrolls) {
    if (s.kind != editors::Shape::Kind::Text || s.text.empty() || s.fill.a == 0 || !area.contains(s.rect.center()))
        return std::nullopt;
    const float slack = 0.5f;
    if (s.rect.min.y < s.clip.min.y - slack || s.rect.max.y > s.clip.max.y + slack)
        return std::nullopt;
    const bool at_side = s.rect.min.x < area.min.x - slack || s.rect.max.x > area.max.x + slack;
    if (scrolls && at_side)
        return std::nullopt;
    if (s.rect.min.x < s.clip.min.x - slack || s.rect.max.x > s.clip.max.x + slack)
        return "cut: " + s.text + " is " + std::to_string(s.rect.width()) + " wide, its clip " +
               std::to_string(s.clip.width());
    if (s.text.ends_with("\u2026") && !whole_texts().contains(s.text))
        return "shortened: " + s.text;
    return std::nullopt;
}

/** The faults of the texts painted inside `window`, but for those inside
    the child window `apart` (checked on their own). */
std::vector<std::string> cuts_in(const editors::PaintRecording& rec, const ImGuiWindow& window, bool scrolls,
                                 const ImGuiWindow* apart = nullptr) {
    std::vector<std::string> out;
    const editors::Rect area{ window.InnerClipRect.Min, window.InnerClipRect.Max };
    for (const editors::Shape& s : rec) {
        if (apart != nullptr &&
            editors::Rect{ apart->InnerClipRect.Min, apart->InnerClipRect.Max }.contains(s.rect.center()))
            continue;
        if (const auto fault = cut(s, area, scrolls))
            out.push_back(*fault);
    }
    return out;
}

/** The glyphs the toolkit drew trimmed across inside `window`, as "U+code at
    x": it trims the squares of a text that crosses the frame it is drawn
    in, so a glyph whose texture square is narrower than its font's, or
    that crosses the clip rectangle of its draw command, belongs to a cut
    text. Trimming down (a window's bottom edge) is left out. */
std::vector<std::string> trimmed_glyphs(const ImGuiWindow& window) {
    struct Square {
        float u0, v0, u1, v1;
        unsigned int code;
    };
    std::vector<Square> squares;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible)
                squares.push_back({ g.U0, g.V0, g.U1, g.V1, g.Codepoint });
    const ImDrawList& list = *window.DrawList;
    std::vector<ImVec4> clip_of_vertex(static_cast<std::size_t>(list.VtxBuffer.Size), ImVec4(0, 0, -1, -1));
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        for (unsigned int i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
            const unsigned int vertex = list.IdxBuffer[static_cast<int>(i)] + cmd.VtxOffset;
            if (vertex < clip_of_vertex.size())
                clip_of_vertex[vertex] = cmd.ClipRect;
        }
    std::vector<std::string> out;
    const ImVector<ImDrawVert>& v = list.VtxBuffer;
    const float e = 1e-6f;
    for (int i = 0; i + 3 < v.Size; ++i) {
        const ImDrawVert& a = v[i];
        const ImDrawVert& b = v[i + 1];
        const ImDrawVert& c = v[i + 2];
        const ImDrawVert& d = v[i + 3];
        // A glyph's square: corners clockwise from the top left, its texture
        // square within one glyph's.
        if (a.pos.y != b.pos.y || b.pos.x != c.pos.x || c.pos.y != d.pos.y || d.pos.x != a.pos.x ||
            !(a.pos.x < c.pos.x) || a.uv.y != b.uv.y || b.uv.x != c.uv.x || !(a.uv.x < c.uv.x))
            continue;
        const auto square = std::find_if(squares.begin(), squares.end(), [&](const Square& s) {
            return a.uv.x >= s.u0 - e && c.uv.x <= s.u1 + e && a.uv.y >= s.v0 - e && c.uv.y <= s.v1 + e;
        });
        if (square == squares.end())
            continue;
        const ImVec4 clip = clip_of_vertex[static_cast<std::size_t>(i)];
        const bool trimmed = a.uv.x > square->u0 + e || c.uv.x < square->u1 - e;
        const bool crossing = a.pos.x < clip.x - 0.5f || c.pos.x > clip.z + 0.5f;
        if (trimmed || crossing)
            out.push_back("U+" + std::to_string(square->code) + " at " + std::to_string(a.pos.x));
        i += 3;
    }
    return out;
}

/** The menu of the bar titled `title`, opened by a click on it. */
ImGuiWindow* open_menu(WindowRig& t, std::string_view title) {
    const auto at = WindowRig::painted(t.record(), title);
    if (!at)
        return nullptr;
    t.click(at->center());
    return open_popup(*t.ui().context(), 0);
}

/** The submenu of the open menu's row `row`, opened by resting the pointer
    on it. */
ImGuiWindow* open_submenu(WindowRig& t, std::string_view row) {
    const editors::PaintRecording rec = t.record();
    ImGuiWindow* menu = open_popup(*t.ui().context(), 0);
    if (menu == nullptr)
        return nullptr;
    for (const editors::Shape* s : texts_in(rec, *menu))
        if (s->text == row) {
            t.pointer({ s->rect.min.x + 4, s->rect.center().y });
            t.frame(30); // a submenu opens after a short rest
            return open_popup(*t.ui().context(), 1);
        }
    return nullptr;
}

/** What is cut in the popup `window` in the next frame. */
std::vector<std::string> cuts_in_popup(WindowRig& t, const ImGuiWindow& window) {
    const editors::PaintRecording rec = t.record();
    std::vector<std::string> out = cuts_in(rec, window, false);
    for (std::string& glyph : trimmed_glyphs(window))
        out.push_back("trimmed glyph " + glyph);
    return out;
}

/** The vertices of `window`'s draw list outside `area`, as "x, y"; the
    toolkit leaves out only items wholly outside their clip rectangle. The
    smoothed edge of the window's own background reaches a point past it. */
std::vector<std::string> drawn_outside(const ImGuiWindow& window, editors::Rect area) {
    std::vector<std::string> out;
    const float edge = 1.5f;
    for (const ImDrawVert& v : window.DrawList->VtxBuffer)
        if (v.pos.x < area.min.x - edge || v.pos.x > area.max.x + edge || v.pos.y < area.min.y - edge ||
            v.pos.y > area.max.y + edge) {
            out.push_back(std::to_string(v.pos.x) + ", " + std::to_string(v.pos.y));
            if (out.size() == 3)
                break;
        }
    return out;
}

/** What keeps a control of the transport bar out of reach: a group drawn
    past the window's edge or over another group (its wells, 40 points
    high, and frames, 38), TAP drawn nowhere inside the window, in the bar
    or in the menu of the groups the bar folds, or a text of that menu
    cut. The menu, when the bar has one, is opened and closed again. */
std::vector<std::string> transport_faults(WindowRig& t) {
    std::vector<std::string> out;
    const editors::PaintRecording rec = t.record();
    ImGuiWindow* bar = t.window_named("##transport");
    if (bar == nullptr)
        return { "no transport bar" };
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const editors::Rect screen{ { 0.0f, 0.0f }, { display.x, display.y } };
    const editors::Rect area{ bar->Pos, { bar->Pos.x + bar->Size.x, bar->Pos.y + bar->Size.y } };
    for (const std::string& at : drawn_outside(*bar, screen))
        out.push_back("the bar drawn off the window at " + at);
    std::vector<editors::Rect> groups;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && area.contains(s.rect.center()) &&
            (std::abs(s.rect.height() - 40.0f) < 0.01f || std::abs(s.rect.height() - 38.0f) < 0.01f))
            groups.push_back(s.rect);
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (std::size_t j = i + 1; j < groups.size(); ++j)
            if (groups[i].max.x > groups[j].min.x && groups[j].max.x > groups[i].min.x)
                out.push_back("groups at " + std::to_string(groups[i].min.x) + " and " +
                              std::to_string(groups[j].min.x) + " overlap");
    const std::string tap(editors::tr("TAP"));
    if (!drawn_text(ImGui::GetDrawData(), tap).empty())
        return out;
    const auto more = WindowRig::painted(rec, "\u00BB");
    if (!more || !area.contains(more->center())) {
        out.push_back("TAP is not in the bar, and the bar has no menu");
        return out;
    }
    t.click(more->center());
    ImGuiWindow* menu = open_popup(*t.ui().context(), 0);
    if (menu == nullptr) {
        out.push_back("the bar's menu does not open");
        return out;
    }
    for (std::string& fault : cuts_in_popup(t, *menu))
        out.push_back("in the bar's menu, " + fault);
    for (const std::string& at : drawn_outside(*menu, screen))
        out.push_back("the bar's menu drawn off the window at " + at);
    if (drawn_text(ImGui::GetDrawData(), tap).size() != 1)
        out.push_back("TAP is not in the bar's menu");
    t.key(editors::Key::Escape);
    t.frame(2);
    if (open_popup(*t.ui().context(), 0) != nullptr)
        out.push_back("the bar's menu stays open");
    return out;
}

/** The checks of the smallest window: the bars, the strips and every menu
    of the menu bar with its submenus. */
void smallest_window_checks(WindowRig& t) {
    // The mixer alone under the transport bar, so that its strips show
    // from top to bottom.
    t.app->run_action(t.ui(), Action::ShowTimeline);
    t.frame(2);
    {
        SCOPED_TRACE("the bars and the strips");
        const editors::PaintRecording rec = t.record();
        ImGuiWindow* menu_bar = t.window_named("##menu-bar");
        ImGuiWindow* transport = t.window_named("##transport");
        ImGuiWindow* strips = t.window_named("##mixer-strips");
        ImGuiWindow* row = t.window_named("##mixer-strip-row");
        ASSERT_TRUE(menu_bar && transport && strips && row);
        EXPECT_EQ(cuts_in(rec, *menu_bar, false), std::vector<std::string>{}) << "the menu bar";
        EXPECT_EQ(cuts_in(rec, *transport, false), std::vector<std::string>{}) << "the transport bar";
        EXPECT_EQ(cuts_in(rec, *row, true), std::vector<std::string>{}) << "the tracks' strips";
        EXPECT_EQ(cuts_in(rec, *strips, false, row), std::vector<std::string>{}) << "the master's strip";
        // The toolkit's own buttons and fields draw their labels past the
        // painter.
        for (ImGuiWindow* w : { menu_bar, transport, strips, row })
            EXPECT_EQ(trimmed_glyphs(*w), std::vector<std::string>{}) << w->Name;
    }
    EXPECT_EQ(transport_faults(t), std::vector<std::string>{}) << "the whole transport bar";
    const char* const menus[] = { "File", "Edit", "Clip", "Track", "Transport", "View", "Help" };
    for (const char* menu : menus) {
        const std::string title(editors::tr(menu));
        SCOPED_TRACE(title);
        ImGuiWindow* popup = open_menu(t, title);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(cuts_in_popup(t, *popup), std::vector<std::string>{});
        for (const Submenu* submenu : submenus_of(menu)) {
            const std::string name(editors::tr(submenu->name));
            SCOPED_TRACE(name);
            ImGuiWindow* opened = open_submenu(t, name);
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(cuts_in_popup(t, *opened), std::vector<std::string>{});
        }
        t.key(editors::Key::Escape);
        t.frame(2);
        t.key(editors::Key::Escape);
        t.frame(2);
        ASSERT_EQ(open_popup(*t.ui().context(), 0), nullptr);
    }
}

TEST(FrenchWindows, ThePanesTabsAreNamedInFrench) {
    FrenchApp a({ 1200, 800 });
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    a.t.frame(2);
    EXPECT_FALSE(drawn_text(ImGui::GetDrawData(), "Chronologie").empty());
    EXPECT_TRUE(drawn_text(ImGui::GetDrawData(), "Timeline").empty());
}

TEST(FrenchWindows, TheEditMenuNamesInFrenchTheStepsRecordedInEnglish) {
    FrenchApp a({ 1200, 800 });
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    // One step recorded while the interface was English, one by an
    // assistant's edit, which keeps its English label.
    a.document().history.edit("Add marker", std::nullopt, [](Project& p) { p.add_marker(4800); });
    edit_set_loop(a.document().history, 0, 96000);
    a.t.frame(2);
    const auto rows = [&a] {
        ImGuiWindow* menu = open_menu(a.t, editors::tr("Edit"));
        std::vector<std::string> texts;
        const editors::PaintRecording rec = a.t.record();
        if (menu != nullptr)
            for (const editors::Shape* s : texts_in(rec, *menu))
                texts.push_back(s->text);
        a.t.key(editors::Key::Escape);
        a.t.frame(2);
        return texts;
    };
    const auto holds = [](const std::vector<std::string>& texts, std::string_view text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    std::vector<std::string> shown = rows();
    EXPECT_TRUE(holds(shown, "Annuler : Boucle")) << ::testing::PrintToString(shown);
    a.t.app->run_action(a.t.ui(), Action::Undo);
    a.t.frame(2);
    shown = rows();
    EXPECT_TRUE(holds(shown, "Annuler : Ajouter un marqueur")) << ::testing::PrintToString(shown);
    EXPECT_TRUE(holds(shown, "Rétablir : Boucle")) << ::testing::PrintToString(shown);
}

TEST(FrenchWindows, AFailedImportsNoticeSaysInFrenchWhatFailedAroundTheDecodersReason) {
    FrenchApp a({ 1200, 800 });
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    // A WAV file at 1 Hz, which no decoder is asked to take.
    const std::filesystem::path file = a.t.r.dir.path() / "media" / "one-hertz.wav";
    {
        const unsigned char header[44] = { 'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                           16, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                           2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0 };
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    a.document().import_media({ file }, ImportPlacement::new_tracks());
    a.t.frame(2);
    a.t.r.rig.load_all();
    a.t.frame(2);
    ASSERT_EQ(a.t.app->notice_board().shown().size(), 1u);
    EXPECT_EQ(a.t.app->notice_board().shown()[0].text,
              "Impossible d'importer " + file.string() +
                  " : fichier non pris en charge : sample rate 1 Hz is outside 1000 to 1536000 Hz");
    EXPECT_FALSE(drawn_text(ImGui::GetDrawData(), "fichier non pris en charge :").empty());
    EXPECT_TRUE(drawn_text(ImGui::GetDrawData(), "unsupported file").empty());
}

/** The painted texts of `rec` that hold `part`. */
std::vector<std::string> painted_holding(const editors::PaintRecording& rec, std::string_view part) {
    std::vector<std::string> out;
    for (const std::string& text : painted_texts(rec))
        if (text.find(part) != std::string::npos)
            out.push_back(text);
    return out;
}

// Numbers in French take a decimal comma in read-outs painted by the
// window and in the toolkit's own boxes; the export counts one file, and
// none, in the singular.
TEST(FrenchWindows, NumbersShowADecimalCommaAndTheExportCountsOneFichier) {
    struct Case {
        const char* window;
        std::function<editors::PaintRecording(FrenchApp&)> show;
        std::vector<std::string> painted;  // parts of painted texts
        std::vector<std::string> never;    // parts no painted text holds
        std::vector<std::string> boxed;    // texts the toolkit draws in its boxes
    };
    const Case cases[] = {
        { "the audio page's stream, 256 frames at 48 kHz",
          show_audio_page,
          { "(5,3 ms)" },
          { "5.3 ms" },
          {} },
        { "export, the mix alone",
          [](FrenchApp& a) {
              a.t.app->run_action(a.t.ui(), Action::Export);
              a.t.frame(3);
              return a.t.record();
          },
          { " · 1 fichier" },
          { "1 fichiers", "1 files" },
          { "2,0 s" } },
        { "export, nothing to write",
          [](FrenchApp& a) {
              a.t.app->prefs_mut().export_settings.mix = false;
              a.t.app->prefs_mut().export_settings.stems = false;
              a.t.app->run_action(a.t.ui(), Action::Export);
              a.t.frame(3);
              return a.t.record();
          },
          { " · 0 fichier" },
          { "0 fichiers", "0 files" },
          {} },
        { "the theme cards of Appearance",
          show_appearance_page,
          { "-6,0" },
          { "-6.0" },
          {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        FrenchApp a({ 1200, 800 });
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        const editors::PaintRecording rec = c.show(a);
        ASSERT_FALSE(rec.empty());
        std::string all;
        for (const std::string& text : painted_texts(rec))
            all += "\n  " + text;
        for (const std::string& part : c.painted)
            EXPECT_FALSE(painted_holding(rec, part).empty()) << part << " in none of:" << all;
        for (const std::string& part : c.never)
            for (const std::string& text : painted_holding(rec, part))
                ADD_FAILURE() << part << " in: " << text;
        for (const std::string& text : c.boxed)
            EXPECT_FALSE(drawn_text(ImGui::GetDrawData(), text).empty()) << text;
    }
}

// A box typed into shows the decimal comma as it was typed, where the
// toolkit, which reads a point only, once showed "7.25"; the number taken
// is the one typed.
TEST(FrenchWindows, ABoxTypedIntoShowsItsDecimalCommaAsTyped) {
    FrenchApp a({ 1200, 800 });
    if (!a.t.ready())
        GTEST_SKIP() << a.t.error;
    a.t.app->view().timeline.selected_clips = { 11 };
    if (!a.t.app->pane_shown(Pane::Inspector))
        a.t.app->toggle_pane(Pane::Inspector);
    a.t.frame(3);
    const editors::PaintRecording rec = a.t.record();
    const auto caption = WindowRig::painted(rec, "Fondu d'entr\xC3\xA9" "e");
    ASSERT_TRUE(caption.has_value()) << "the Inspector's Fade in";
    ImGui::SetCurrentContext(a.t.ui().context());
    std::optional<Vec2> box;
    for (const Vec2 at : drawn_text(ImGui::GetDrawData(), "0 ms"))
        if (at.x > caption->max.x && std::abs(at.y - caption->min.y) < 8.0f)
            box = Vec2{ at.x + 4.0f, at.y + 6.0f };
    ASSERT_TRUE(box.has_value()) << "its box";
    a.t.click(*box);
    for (const char* typed : { "7", ",", "2", "5" }) {
        a.t.type(typed);
        a.t.frame(2);
    }
    (void)a.t.record();
    EXPECT_FALSE(drawn_text(ImGui::GetDrawData(), "7,25").empty()) << "the box shows what was typed";
    EXPECT_TRUE(drawn_text(ImGui::GetDrawData(), "7.25").empty());
    a.t.key(editors::Key::Enter);
    a.t.frame(3);
    EXPECT_EQ(a.document().project().clip(11)->fade_in, 348u) << "7.25 ms at 48 kHz";
}

TEST(FrenchWindows, AtTheSmallestSizeNoTextOfTheMenusTransportOrMixerStripsIsCut) {
    const MainWindowOptions smallest;
    // English too: the transport bar's room is short at this size in both.
    for (const auto language : { editors::InterfaceLanguage::French, editors::InterfaceLanguage::English }) {
        SCOPED_TRACE(language == editors::InterfaceLanguage::French ? "in French" : "in English");
        FrenchApp a({ smallest.min_size.first, smallest.min_size.second }, language);
        if (!a.t.ready())
            GTEST_SKIP() << a.t.error;
        smallest_window_checks(a.t);
    }
}

} // namespace
} // namespace orvella::ui::test
