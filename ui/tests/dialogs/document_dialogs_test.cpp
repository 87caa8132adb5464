/*
 * Checks the bodies and specs of the unsaved-changes, recovery, about and error dialogs by what
 * they paint and what a click changes. Shown draws one dialog with its body in each frame; a test
 * finds texts and buttons in a recording, clicks by label, then looks at the state object that the
 * body writes to. The state lives in the test and is captured by reference, so it is declared
 * before the Shown that uses it. The language and the site address are set outside Shown, and
 * tests that change them put them back.
 */
#include "orvella/ui/dialogs/document_dialogs.hpp"

#include "dialogs/site_address.hpp"
#include "support/painted_text.hpp"

#include <orvella/testing/temp_dir.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;
using namespace std::chrono_literals;

/** One dialog shown every frame in a headless context, with a clipboard
    the test reads. */
struct Shown {
    Harness h;
    DialogSpec spec;
    std::function<void(editors::Ui&, DialogPart)> body;
    // Set once show_dialog reports a close and kept set, so a test can ask after many frames.
    bool closed = false;
    std::string clipboard{};

    // The constructor already draws two frames, so whatever the body captures must be ready before
    // a Shown is made. The clipboard functions hold this object's address, so it must stay where
    // it was built.
    Shown(const editors::Palette& palette, DialogSpec s, std::function<void(editors::Ui&, DialogPart)> b)
        : h({ 900, 700 }), spec(std::move(s)), body(std::move(b)) {
        h.ui().set_visuals(editors::apply_visuals(palette));
        h.ui().set_clipboard([this] { return clipboard; }, [this](const std::string& text) { clipboard = text; });
        frame();
        frame();
    }
    // show_dialog comes first in the expression, so the dialog is still drawn after closed has
    // been set.
    void frame() { h.frame([this](editors::Ui& ui) { closed = show_dialog(ui, spec, body) || closed; }); }
    // Recording also draws a real frame: the body runs, and a state object may change during it.
    PaintRecording record() {
        return h.record([this](editors::Ui& ui) { closed = show_dialog(ui, spec, body) || closed; });
    }
    void settle() {
        h.frames_until_idle([this](editors::Ui& ui) { closed = show_dialog(ui, spec, body) || closed; });
    }
    static const Shape* find(const PaintRecording& rec, std::string_view text) { return test::painted_text(rec, text); }
    /** The lines of the wrapped text that begins with `start`, joined. */
    static std::string paragraph(const PaintRecording& rec, std::string_view start) {
        std::string joined;
        const Shape* previous = nullptr;
        // Wrapped text is painted as one shape per line, so the lines are put together again and a
        // test need not know where they break.
        for (const Shape& s : rec) {
            if (s.kind != Shape::Kind::Text)
                continue;
            // Nothing is collected until a text begins with start. If none does, the result is an
            // empty string.
            if (previous == nullptr && s.text.starts_with(start)) {
                joined = s.text;
                // The next line must have the same font and left edge, and its top must be exactly
                // one font size lower: after a 13-point line at y 100, one at y 113 continues it.
                previous = &s;
            } else if (previous != nullptr && s.font == previous->font && s.rect.min.x == previous->rect.min.x &&
                       s.rect.min.y == previous->rect.min.y + previous->font.size) {
                joined += " " + s.text;
                previous = &s;
            } else if (previous != nullptr) {
                // The first text that does not continue the paragraph ends it. Other kinds of
                // shape in between were skipped above and do not.
                break;
            }
        }
        return joined;
    }
    /** The face of the dialog button labelled `label`. */
    static const Shape* button(const PaintRecording& rec, std::string_view label) {
        // The face is found through its label: the first 30-point-high rectangle that holds the
        // centre of the text. It points into rec, so the recording must be kept as long as the
        // result is used.
        const Shape* text = find(rec, label);
        if (text == nullptr)
            return nullptr;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rect.height() == 30.0f && s.rect.contains(text->rect.center()))
                return &s;
        return nullptr;
    }
    /** The card: the widest rectangle with a 1-point edge. */
    static Rect card(const PaintRecording& rec) {
        // Starts empty, so a recording without a 1-point edge gives an empty rectangle. Of equal
        // widths the first one painted is kept.
        Rect best{};
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.stroke.width == 1.0f && s.rect.width() > best.width())
                best = s.rect;
        return best;
    }
    void click(std::string_view label) {
        // Each click takes a fresh recording, so the position is that of the dialog as it is drawn
        // now.
        const PaintRecording rec = record();
        const Shape* face = button(rec, label);
        // A failed assertion leaves only this function. The test goes on without the click, and
        // its later checks are likely to fail as well.
        ASSERT_NE(face, nullptr) << label;
        h.click(face->rect.center());
        settle();
    }
};

const editors::Palette& dark() { return editors::dark_palette(); }

TEST(DocumentDialogSpecs, HoldTheTableOfTheFourDialogs) {
    struct Case {
        DialogSpec spec;
        const char* id;
        const char* title;
        const char* subtitle; ///< null: not checked
        float width;
        // Empty means that the spec sets no accent of its own; of the four only the error dialog
        // names one, a red.
        std::optional<Rgba> accent;
    };
    // The argument of the first spec comes back unchanged as its subtitle, star included.
    const Case cases[] = {
        { unsaved_dialog_spec("Mix *final"), "unsaved", "Unsaved changes", "Mix *final", 460, std::nullopt },
        { recovery_dialog_spec(), "recovery", "Recover unsaved work?", "Changes kept by the autosave", 500,
          std::nullopt },
        { about_dialog_spec(), "about", "Orvella", nullptr, 600, std::nullopt },
        { error_dialog_spec(), "error", "Error", "Orvella could not do what was asked", 500, Rgba::rgb(232, 72, 72) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.spec.id, c.id);
        EXPECT_EQ(c.spec.title, c.title);
        if (c.subtitle) {
            EXPECT_EQ(c.spec.subtitle, c.subtitle);
        }
        // The about dialog's subtitle is not compared word for word, but it still must not be
        // empty.
        EXPECT_FALSE(c.spec.subtitle.empty());
        EXPECT_EQ(c.spec.width, c.width);
        EXPECT_TRUE(c.spec.modal);
        EXPECT_EQ(c.spec.accent, c.accent);
    }
}

TEST(UnsavedChangesPrompt, AsksAboutTheProjectInQuotesWithItsNoteAndThreeButtons) {
    UnsavedPrompt prompt{ "Song" };
    Shown d(dark(), unsaved_dialog_spec("Song"), [&](editors::Ui& ui, DialogPart part) {
        unsaved_changes_prompt(prompt, ui, part);
    });
    const PaintRecording rec = d.record();
    ASSERT_NE(Shown::find(rec, "Save the changes to \"Song\" first?"), nullptr);
    const Shape* note = Shown::find(rec, "Without saving, the changes made since the last save are lost.");
    ASSERT_NE(note, nullptr);
    // The secondary colour, made only as strong as the note's glyphs need
    // to read on the card as drawn.
    EXPECT_NE(note->fill, dark().text);
    // Small glyphs cover their pixels only in part, so the colour seen is weaker than the fill.
    // The fill is mixed into the surface by the coverage for this font size, and that mix has to
    // reach the text contrast.
    EXPECT_GE(editors::contrast_ratio(
                  editors::mix(dark().surface, note->fill, editors::glyph_coverage(note->font.size)), dark().surface),
              editors::k_text_contrast);
    EXPECT_EQ(note->font.size, 11.0f);

    // "Don't save" at the left; "Cancel", then "Save" filled, at the right end.
    const Rect card = Shown::card(rec);
    const Shape* dont = Shown::button(rec, "Don't save");
    const Shape* cancel = Shown::button(rec, "Cancel");
    const Shape* save = Shown::button(rec, "Save");
    ASSERT_TRUE(dont && cancel && save);
    // The buttons keep 16 points from the card's sides and 8 from each other. Their centres lie 52
    // / 2 = 26 points above the card's bottom edge.
    EXPECT_FLOAT_EQ(dont->rect.min.x, card.min.x + 16);
    EXPECT_FLOAT_EQ(save->rect.max.x, card.max.x - 16);
    EXPECT_FLOAT_EQ(cancel->rect.max.x + 8, save->rect.min.x);
    for (const Shape* b : { dont, cancel, save })
        EXPECT_FLOAT_EQ(b->rect.center().y, card.max.y - 26) << "centred on the 52-point footer";
    // Only Save, the main action, is filled with the accent; the other two have the plain widget
    // fill.
    EXPECT_EQ(save->fill, dark().accent);
    EXPECT_EQ(cancel->fill, dark().widget_fill);
    EXPECT_EQ(dont->fill, dark().widget_fill);
    // Drawing the prompt alone must not answer it.
    EXPECT_FALSE(prompt.answer);
}

TEST(UnsavedChangesPrompt, EachButtonWritesItsAnswer) {
    const std::pair<const char*, UnsavedChoice> cases[] = {
        { "Don't save", UnsavedChoice::DontSave },
        { "Cancel", UnsavedChoice::Cancel },
        { "Save", UnsavedChoice::Save },
    };
    for (const auto& [label, choice] : cases) {
        SCOPED_TRACE(label);
        UnsavedPrompt prompt{ "Song" };
        // Keeps the answer beyond its frame, since the reset below wipes the prompt's own slot on
        // the next call.
        std::optional<UnsavedChoice> seen;
        Shown d(dark(), unsaved_dialog_spec("Song"), [&](editors::Ui& ui, DialogPart part) {
            prompt.answer.reset(); // the slot starts empty each frame
            unsaved_changes_prompt(prompt, ui, part);
            // The body runs once for each part and resets the slot every time, so an answer
            // written by the footer has to be read within the same call.
            if (part == DialogPart::Footer && prompt.answer)
                seen = prompt.answer;
        });
        d.click(label);
        EXPECT_EQ(seen, choice);
        // The prompt only reports a choice. Taking the dialog away is left to whoever shows it.
        EXPECT_FALSE(d.closed) << "an answer is not a close";
    }
}

TEST(RecoveryPrompt, NamesTheProjectShowsTheAgeRowWhenKnownAndOffersDiscardAndRecover) {
    for (const bool aged : { true, false }) {
        SCOPED_TRACE(aged ? "aged" : "no age");
        // The project's name arrives with its quotes already in place, and the prompt puts the
        // text into its sentence as it is.
        RecoveryPrompt prompt{ "\"Song\"", aged ? std::optional<std::string>("3 min ago") : std::nullopt };
        Shown d(editors::light_palette(), recovery_dialog_spec(), [&](editors::Ui& ui, DialogPart part) {
            recovery_prompt(prompt, ui, part);
        });
        const PaintRecording rec = d.record();
        EXPECT_EQ(Shown::paragraph(rec, "Orvella has"), "Orvella has an autosave of \"Song\" with changes that were "
                                                         "never saved, probably because it closed unexpectedly.");
        const Shape* caption = Shown::find(rec, "Autosaved");
        const Shape* age = Shown::find(rec, "3 min ago");
        // The caption and the age appear together or not at all, so an unknown age leaves no
        // caption without a value.
        EXPECT_EQ(caption != nullptr, aged);
        EXPECT_EQ(age != nullptr, aged);
        // The expectations above do not stop the test, so the pointers are checked again before
        // they are followed.
        if (aged && caption && age) {
            EXPECT_EQ(caption->fill, editors::light_palette().text);
            EXPECT_EQ(caption->font.size, 13.0f);
            EXPECT_FLOAT_EQ(caption->rect.center().y, age->rect.center().y);
            // The value starts after a 200-point caption column and an 8-point gap.
            EXPECT_FLOAT_EQ(age->rect.min.x, caption->rect.min.x + 200 + 8);
        }
        EXPECT_EQ(Shown::paragraph(rec, "Discard deletes"), "Discard deletes the autosave. Closing this window keeps "
                                                             "it, to decide the next time the project opens.");
        const Rect card = Shown::card(rec);
        const Shape* discard = Shown::button(rec, "Discard");
        const Shape* recover = Shown::button(rec, "Recover");
        ASSERT_TRUE(discard && recover);
        EXPECT_FLOAT_EQ(discard->rect.min.x, card.min.x + 16);
        EXPECT_FLOAT_EQ(recover->rect.max.x, card.max.x - 16);
        EXPECT_EQ(recover->fill, editors::light_palette().accent);
    }
    for (const auto& [label, choice] :
         { std::pair{ "Discard", RecoveryChoice::Discard }, std::pair{ "Recover", RecoveryChoice::Recover } }) {
        RecoveryPrompt prompt{ "an untitled project" };
        // Unlike the unsaved-changes test, nothing resets the answer here, so it also has to
        // survive the frames that settle runs after the click.
        Shown d(dark(), recovery_dialog_spec(), [&](editors::Ui& ui, DialogPart part) {
            recovery_prompt(prompt, ui, part);
        });
        d.click(label);
        EXPECT_EQ(prompt.answer, choice) << label;
    }
}

TEST(RecoveryTexts, NameTheProjectByItsStem) {
    // Only the last extension is dropped, so "my.song.kesto" gives "my.song". A name that is just
    // a dot and a word has no extension and stays whole, and a path ending in a slash has an empty
    // stem. The byte FF is not valid UTF-8 and becomes the replacement character. Without a path
    // the text carries no quotes.
    const std::pair<std::optional<fs::path>, std::string> cases[] = {
        { fs::path("/music/Song/Song.kesto"), "\"Song\"" },
        { fs::path("/music/my.song.kesto"), "\"my.song\"" },
        { fs::path("/music/.kesto"), "\".kesto\"" },
        { fs::path("/music/"), "\"\"" },
        { fs::path("/music/Bad\xFF.kesto"), "\"Bad\xEF\xBF\xBD\"" },
        { std::nullopt, "an untitled project" },
    };
    for (const auto& [project, expect] : cases) {
        SCOPED_TRACE(expect);
        EXPECT_EQ(recovery_what(project), expect);
    }
}

TEST(RecoveryTexts, AgesCountWholeUnitsRoundedDown) {
    // Each change of unit is tested from both sides: 59 and 60 seconds, 3599 and 3600, 86399 and
    // 86400. The last case is one second short of eleven days and still reads 10.
    const std::pair<std::int64_t, const char*> cases[] = {
        { 0, "0 s ago" },       { 59, "59 s ago" },     { 60, "1 min ago" }, { 3599, "59 min ago" },
        { 3600, "1 h ago" },    { 86399, "23 h ago" },  { 86400, "1 days ago" },
        { 10 * 86400 + 86399, "10 days ago" },
    };
    for (const auto& [seconds, expect] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(recovery_age_text(seconds), expect);
    }
}

TEST(RecoveryTexts, TheAgeIsReadFromTheFileAgainstTheClock) {
    orvella::testing::TempDir dir;
    const fs::path autosave = dir.path() / "Song.kesto.autosave";
    // The unnamed stream is closed at the end of this statement, so writing the content cannot
    // change the file's time after it is set below.
    std::ofstream(autosave) << "{}";
    // Whole seconds survive being stored as a file time, so the comparisons below can be exact.
    const auto written = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    fs::last_write_time(autosave, std::chrono::file_clock::from_sys(written));
    EXPECT_EQ(recovery_age(autosave, written), "0 s ago");
    // The clock is an argument, so no waiting is needed. 59.999 seconds are rounded down to 59,
    // not up to a minute.
    EXPECT_EQ(recovery_age(autosave, written + 59s + 999ms), "59 s ago");
    EXPECT_EQ(recovery_age(autosave, written + 2h), "2 h ago");
    EXPECT_EQ(recovery_age(autosave, written - 1s), std::nullopt) << "a time after now has no age";
    // A file that is not there gives no age, the same answer as a time in the future.
    EXPECT_EQ(recovery_age(dir.path() / "missing.autosave", written), std::nullopt);
}

TEST(AboutBody, ShowsTheVersionAndTheCreditsInTheirPanel) {
    for (const auto* palette : { &editors::dark_palette(), &editors::light_palette() }) {
        SCOPED_TRACE(palette->dark ? "dark" : "light");
        AboutState about{ "0.2.0" };
        Shown d(*palette, about_dialog_spec(), [&](editors::Ui& ui, DialogPart part) { about_body(about, ui, part); });
        const PaintRecording rec = d.record();
        for (const char* label : { "This copy", "Credits" }) {
            const Shape* section = Shown::find(rec, label);
            ASSERT_NE(section, nullptr) << label;
            EXPECT_EQ(section->fill, palette->text_weak);
            EXPECT_EQ(section->font, (editors::FontId{ editors::semibold_family, 10.5f }));
        }
        const Shape* caption = Shown::find(rec, "Version");
        const Shape* version = Shown::find(rec, "0.2.0");
        ASSERT_TRUE(caption && version);
        EXPECT_EQ(caption->fill, palette->text);
        // The same columns as the recovery prompt's age row: 200 for the caption and 8 for the
        // gap.
        EXPECT_FLOAT_EQ(version->rect.min.x, caption->rect.min.x + 208);

        const CreditsLook look = credits_look(*palette);
        const Shape* panel = nullptr;
        // Fill, border colour and radius must all match, because one of them alone could belong to
        // another rectangle. The last match is kept.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.fill == look.fill && s.stroke.color == look.border &&
                s.rounding == look.radius)
                panel = &s;
        ASSERT_NE(panel, nullptr);
        const Rect card = Shown::card(rec);
        // The panel is 40 points narrower than the card, both sides taken together.
        EXPECT_FLOAT_EQ(panel->rect.width(), card.width() - 40);
        const char* lines[] = { "Kesto-Trigger drum samples", "Kesto-Amp captures and cabinets",
                                "Guitarix cabinet impulse responses (GPL v2 or later)" };
        for (const char* line : lines) {
            const Shape* text = Shown::find(rec, line);
            ASSERT_NE(text, nullptr) << line;
            // Each line keeps at least 10 points from the panel's left, top and bottom edges, so
            // the panel has to grow with its text.
            EXPECT_GE(text->rect.min.x, panel->rect.min.x + 10);
            EXPECT_GE(text->rect.min.y, panel->rect.min.y + 10);
            EXPECT_LE(text->rect.max.y, panel->rect.max.y - 10);
        }
        EXPECT_EQ(Shown::find(rec, "Kesto-Trigger drum samples")->fill, palette->text);
        EXPECT_EQ(Shown::find(rec, "Guitarix cabinet impulse responses (GPL v2 or later)")->fill, palette->text_weak);
        EXPECT_FLOAT_EQ(Shown::button(rec, "Close")->rect.max.x, card.max.x - 16);
        EXPECT_EQ(Shown::button(rec, "Close")->fill, palette->accent);
    }
}

TEST(AboutBody, TheCreditLinesAreTranslatedTheirNamesKept) {
    AboutState about{ "0.2.0" };
    // The language is switched before the spec and the Shown are made, so even the first frames
    // are drawn in French.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    Shown d(editors::dark_palette(), about_dialog_spec(), [&](editors::Ui& ui, DialogPart part) { about_body(about, ui, part); });
    const PaintRecording rec = d.record();
    // English is put back as soon as the recording is taken, before anything is checked, so that
    // other tests are not run in French. The recording already holds its texts and does not
    // change.
    editors::set_language(editors::InterfaceLanguage::English);
    for (const char* line : { "L'équipe DrumGizmo : deux kits de batterie (CC BY 4.0)",
                              "Réponses impulsionnelles de baffles Guitarix (GPL v2 ou ultérieure)" })
        EXPECT_NE(Shown::find(rec, line), nullptr) << line;
}

TEST(AboutBody, CreditsPanelLooksByPalette) {
    EXPECT_EQ(credits_look(editors::dark_palette()), (CreditsLook{ Rgba::rgb(15, 17, 20), Rgba::rgb(14, 15, 18), 6 }));
    EXPECT_EQ(credits_look(editors::light_palette()), (CreditsLook{ editors::white, Rgba::rgb(183, 186, 190), 7 }));
}

TEST(AboutBody, CopiesTheVersionOpensTheSourcePageAndCloses) {
    override_site_address("https://example.test");
    std::vector<std::string> opened;
    // The second member is called with the address to open, so the test collects the address and
    // no browser is started.
    AboutState about{ "0.2.0", [&](const std::string& address) { opened.push_back(address); } };
    Shown d(dark(), about_dialog_spec(), [&](editors::Ui& ui, DialogPart part) { about_body(about, ui, part); });

    d.click("Copy the version");
    EXPECT_EQ(d.clipboard, "Orvella 0.2.0 (linux x86_64)");
    EXPECT_EQ(version_line("0.2.0"), "Orvella 0.2.0 (" + std::string(k_build_system) + " " +
                                          std::string(k_build_processor) + ")");
    d.click("Source code");
    EXPECT_EQ(opened, std::vector<std::string>{ "https://example.test/source" });
    // Copying and opening the page must both leave done unset; only Close sets it.
    EXPECT_FALSE(about.done) << "both act and leave the window open";
    d.click("Close");
    EXPECT_TRUE(about.done);
    // With the override gone, the remaining checks see the default address: pages are joined to it
    // with one slash, and it must use https.
    override_site_address(std::nullopt);
    EXPECT_EQ(site_page("source"), site_address() + "/source");
    EXPECT_TRUE(site_address().starts_with("https://"));
}

TEST(AboutBody, CopyTheVersionTellsWhatItIsFor) {
    AboutState about{ "0.2.0" };
    Shown d(dark(), about_dialog_spec(), [&](editors::Ui& ui, DialogPart part) { about_body(about, ui, part); });
    const PaintRecording rec = d.record();
    const Shape* copy = Shown::button(rec, "Copy the version");
    ASSERT_NE(copy, nullptr);
    // The pointer is moved without a click, so what appears can only come from hovering.
    d.h.move_to(copy->rect.center());
    for (int i = 0; i < 40; ++i) // past the tooltip's delay
        d.frame();
    bool tooltip = false;
    for (ImGuiWindow* w : d.h.ui().context()->Windows)
        tooltip = tooltip || ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active);
    EXPECT_TRUE(tooltip);
}

TEST(ErrorBody, ShowsTheMessageCopiesItAndOkIsDone) {
    ErrorState error{ "Cannot save: disk full" };
    Shown d(dark(), error_dialog_spec(), [&](editors::Ui& ui, DialogPart part) { error_body(error, ui, part); });
    const PaintRecording rec = d.record();
    ASSERT_NE(Shown::find(rec, "Cannot save: disk full"), nullptr);
    bool red_line = false;
    // The line is known by its 2-point height and the red named in the error spec, which shows
    // that the spec's accent replaces the palette's.
    for (const Shape& s : rec)
        red_line = red_line || (s.kind == Shape::Kind::Rect && s.rect.height() == 2.0f && s.fill == Rgba::rgb(232, 72, 72));
    EXPECT_TRUE(red_line);
    const Rect card = Shown::card(rec);
    EXPECT_FLOAT_EQ(Shown::button(rec, "Copy the message")->rect.min.x, card.min.x + 16);
    EXPECT_FLOAT_EQ(Shown::button(rec, "OK")->rect.max.x, card.max.x - 16);
    d.click("Copy the message");
    EXPECT_EQ(d.clipboard, "Cannot save: disk full");
    // Copying leaves the dialog open, so the message can still be read; only OK finishes it.
    EXPECT_FALSE(error.done);
    d.click("OK");
    EXPECT_TRUE(error.done);
}

} // namespace
} // namespace orvella::ui
