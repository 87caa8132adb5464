/*
 * Exercises the dialog buttons, notes, headings and footer by running them in a headless UI
 * harness and comparing the shapes they paint, the cursor and the responses they return with exact
 * values. Most tests wrap the control in a `body` lambda, run it with `frame`, then take a
 * `PaintRecording` with `record` and search it for the outlined rectangle or the text. Input is
 * pushed between frames, and further frames let it take effect before anything is checked. The
 * expected button colours come from `dialog_button_look`, which is tested by itself first, so the
 * painting tests can use it as their reference. The email check at the end is a plain function and
 * needs no harness.
 */
#include "dialogs/dialog_controls.hpp"

#include "support/painted_text.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::CursorIcon;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

// The palette is applied before the first frame, so no frame is drawn in other colours. Tests that
// check no colours can use a bare `Harness` instead.
Harness themed(const editors::Palette& palette) {
    Harness h;
    h.ui().set_visuals(editors::apply_visuals(palette));
    return h;
}

// The button's face: the rectangle with a 1-point outline.
const Shape* face(const PaintRecording& rec) {
    // The width is compared exactly and the first match in paint order wins, so with two buttons
    // painted this finds only the first. The pointer goes into `rec`, which must outlive it; null
    // means no such outline, and callers assert on that before they read it.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.stroke.width == 1.0f)
            return &s;
    return nullptr;
}

// Checks the choice of colours without drawing. A plain button takes its fill from the palette's
// state, and pressed wins over hovered when both are set. A filled one moves a tenth of the way to
// white when hovered: 82 becomes 82 + 17.3, so 99. Its outline is three quarters of the fill at
// rest, 160 giving 120, and stays the same under the pointer.
TEST(DialogButtonLook, PlainAndFilledInBothPalettesAndEveryState) {
    const editors::Palette& dark = editors::dark_palette();
    const editors::Palette& light = editors::light_palette();
    const Rgba navy = Rgba::rgb(20, 40, 120);
    struct Case {
        const char* name;
        const editors::Palette* palette;
        // No value means a plain button; a value is the resting fill, from which the hovered fill
        // and the outline follow.
        std::optional<Rgba> fill;
        bool hovered, pressed;
        // The values are listed as fill, outline, label colour and corner radius.
        DialogButtonLook look;
    };
    // The label of a filled button follows the luminance of its fill. Weighted 0.2126, 0.7152 and
    // 0.0722, the dark accent (82, 160, 255) comes to about 150.3 and gets the dark label, while
    // the light accent (0, 98, 220) comes to about 86 and gets white. A small change to the dark
    // accent could therefore flip its label.
    const Case cases[] = {
        {"dark plain", &dark, std::nullopt, false, false,
         {Rgba::rgb(43, 47, 54), Rgba::rgb(14, 15, 18), Rgba::rgb(222, 226, 233), 6}},
        {"dark plain hovered", &dark, std::nullopt, true, false,
         {Rgba::rgb(54, 59, 68), Rgba::rgb(14, 15, 18), Rgba::rgb(222, 226, 233), 6}},
        {"dark plain pressed", &dark, std::nullopt, true, true,
         {Rgba::rgb(64, 70, 81), Rgba::rgb(14, 15, 18), Rgba::rgb(222, 226, 233), 6}},
        {"light plain", &light, std::nullopt, false, false,
         {Rgba::rgb(250, 251, 252), Rgba::rgb(154, 158, 164), Rgba::rgb(8, 10, 14), 7}},
        {"light plain hovered", &light, std::nullopt, true, false,
         {Rgba::rgb(255, 255, 255), Rgba::rgb(154, 158, 164), Rgba::rgb(8, 10, 14), 7}},
        {"light plain pressed", &light, std::nullopt, false, true,
         {Rgba::rgb(220, 225, 232), Rgba::rgb(154, 158, 164), Rgba::rgb(8, 10, 14), 7}},
        // The dark accent's luminance is just above 150: a dark label.
        {"dark accent", &dark, dark.accent, false, false,
         {Rgba::rgb(82, 160, 255), Rgba::rgb(62, 120, 191), Rgba::rgb(20, 20, 20), 6}},
        {"dark accent hovered", &dark, dark.accent, true, false,
         {Rgba::rgb(99, 170, 255), Rgba::rgb(62, 120, 191), Rgba::rgb(20, 20, 20), 6}},
        // A filled button has no pressed look of its own.
        {"dark accent pressed", &dark, dark.accent, false, true,
         {Rgba::rgb(82, 160, 255), Rgba::rgb(62, 120, 191), Rgba::rgb(20, 20, 20), 6}},
        {"light accent", &light, light.accent, false, false,
         {Rgba::rgb(0, 98, 220), Rgba::rgb(0, 74, 165), editors::white, 7}},
        {"light accent hovered", &light, light.accent, true, false,
         {Rgba::rgb(26, 114, 224), Rgba::rgb(0, 74, 165), editors::white, 7}},
        {"navy on light", &light, navy, false, false,
         {navy, Rgba::rgb(15, 30, 90), editors::white, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialog_button_look(*c.palette, c.fill, c.hovered, c.pressed), c.look);
    }
    // The look's radius is the palette's corner radius plus one. 254 must give 255, so the added
    // point survives at a large radius too.
    editors::Palette round = dark;
    round.corner_radius = 254;
    EXPECT_EQ(dialog_button_look(round, std::nullopt, false, false).radius, 255.0f);
}

// The width is the label's plus 28 points, but never under 80: a label 40 wide gives 68, raised to
// 80, and one 100 wide gives 128. The text is centred, which leaves 14 points on either side of a
// long label.
TEST(DialogButtonFill, IsThirtyHighAtLeastEightyWideAndPaintsItsLook) {
    for (const auto* palette : {&editors::dark_palette(), &editors::light_palette()}) {
        SCOPED_TRACE(palette->dark ? "dark" : "light");
        Harness h = themed(*palette);
        for (const std::string label : {"OK", "Copy the version and the system for a bug report"}) {
            SCOPED_TRACE(label);
            const auto body = [&](editors::Ui& ui) { dialog_button_fill(ui, label, palette->accent); };
            h.frame(body);
            const PaintRecording rec = h.record(body);
            const Shape* button = face(rec);
            ASSERT_NE(button, nullptr);
            // Measured in the same font the label is painted in; another weight or size would give
            // another expected width.
            const float label_width =
                h.ui().fonts().text_size(label, {editors::semibold_family, 12.0f}).x;
            EXPECT_FLOAT_EQ(button->rect.width(), std::max(label_width + 28.0f, 80.0f));
            EXPECT_FLOAT_EQ(button->rect.height(), 30.0f);
            // The first control starts at the origin. The clicks at (40, 15) in the other tests
            // rely on this: that is the middle of the smallest button, 80 by 30, and inside any
            // wider one.
            EXPECT_EQ(button->rect.min, Vec2(0, 0));
            const DialogButtonLook look = dialog_button_look(*palette, palette->accent, false, false);
            EXPECT_EQ(button->fill, look.fill);
            EXPECT_EQ(button->stroke.color, look.outline);
            EXPECT_EQ(button->rounding, look.radius);
            const Shape* text = test::painted_text(rec, label);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->fill, look.label);
            EXPECT_EQ(text->font, (editors::FontId{editors::semibold_family, 12.0f}));
            EXPECT_EQ(text->rect.center(), button->rect.center());
        }
        // Guards the test itself: if both labels fell under the minimum, the width rule would pass
        // without the label's width ever counting.
        EXPECT_GT(h.ui().fonts().text_size("Copy the version and the system for a bug report",
                                           {editors::semibold_family, 12.0f}).x + 28.0f, 80.0f)
            << "the long label must be wider than the smallest button";
    }
}

// Runs the three ways to draw a "Send" button through rest, hover and click. Not being ready
// changes the fill and the cursor but not the response, so a caller that must not act has to check
// its own condition.
TEST(DialogButtonFill, HoverLightensTheFillAndShowsTheHandNotAllowedWhenNotReady) {
    struct Case {
        const char* name;
        std::optional<bool> ready; ///< none: `dialog_button_fill` with the accent
        Rgba hovered_fill;
        CursorIcon cursor;
    };
    const editors::Palette& dark = editors::dark_palette();
    const Case cases[] = {
        {"filled", std::nullopt, Rgba::rgb(99, 170, 255), CursorIcon::PointingHand},
        {"ready", true, Rgba::rgb(99, 170, 255), CursorIcon::PointingHand},
        {"not ready", false, dark.widget_hover_fill, CursorIcon::NotAllowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h = themed(dark);
        int clicks = 0;
        const auto body = [&](editors::Ui& ui) {
            // The condition asks whether `ready` holds a value, not whether it is true. The "not
            // ready" case holds false and so still goes to `dialog_button`.
            const editors::Response r =
                c.ready ? dialog_button(ui, "Send", *c.ready) : dialog_button_fill(ui, "Send", dark.accent);
            // Summed over all frames, so the final count of 1 also shows that one click is not
            // reported in two frames.
            clicks += r.clicked ? 1 : 0;
        };
        h.frame(body);
        // Checked before the pointer arrives, so that the same cursor found later must come from
        // the hover.
        EXPECT_NE(h.ui().cursor(), c.cursor);
        h.move_to({40, 15});
        // Hovering may need more than one frame to show, so the recording waits until the harness
        // is idle.
        h.frames_until_idle(body);
        const PaintRecording rec = h.record(body);
        ASSERT_NE(face(rec), nullptr);
        EXPECT_EQ(face(rec)->fill, c.hovered_fill);
        EXPECT_EQ(h.ui().cursor(), c.cursor);
        // A button drawn not ready still reports its click: the caller decides.
        h.click({40, 15});
        h.frames_until_idle(body);
        EXPECT_EQ(clicks, 1);
    }
}

// Ids come from the label and the ImGui id stack. Two buttons with the same label under one parent
// share an id, and a dialog that needs both must put one under `PushID`, as the last "Cancel" here
// does.
TEST(DialogButtonFill, ALabelNamesOneButtonAndOnlyAFocusedOneAnswersTheKeyboard) {
    Harness h = themed(editors::dark_palette());
    ImGuiID first = 0;
    ImGuiID twin = 0;
    ImGuiID again = 0;
    ImGuiID other = 0;
    int cancels = 0;
    int saves = 0;
    const auto body = [&](editors::Ui& ui) {
        const editors::Response cancel = dialog_button_fill(ui, "Cancel", std::nullopt);
        // Only the first "Cancel" is counted; the other two are drawn for their ids alone.
        cancels += cancel.clicked ? 1 : 0;
        first = cancel.id;
        ImGui::SameLine();
        const editors::Response save = dialog_button(ui, "Save", true);
        saves += save.clicked ? 1 : 0;
        other = save.id;
        twin = dialog_button_fill(ui, "Cancel", std::nullopt).id;
        ImGui::PushID("another row");
        again = dialog_button_fill(ui, "Cancel", std::nullopt).id;
        ImGui::PopID();
    };
    h.frame(body);
    const ImGuiID frame_one = first;
    h.frame(body);
    EXPECT_EQ(first, frame_one) << "a button keeps its id from frame to frame";
    EXPECT_EQ(first, twin) << "one label names one button of a Ui";
    EXPECT_NE(first, other);
    EXPECT_NE(first, again) << "the id is derived from the parent's";

    editors::InputEvent enter;
    enter.kind = editors::InputEvent::Kind::Key;
    enter.key = editors::Key::Enter;
    enter.pressed = true;
    h.ui().push_event(enter);
    h.frames_until_idle(body);
    // One frame more than idle needs, so a click reported late would still be counted.
    h.frame(body);
    EXPECT_EQ(cancels + saves, 0) << "no dialog button is a default button";

    // The toolkit's keyboard activation of the focused button (its Space
    // key) is a click.
    ImGuiContext& g = *h.ui().context();
    // ImGui activates focused items from the keyboard only with this flag set.
    g.IO.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // ImGui's free functions work on the current context, so the harness's own is made current
    // before they are called.
    ImGui::SetCurrentContext(&g);
    h.frame([&](editors::Ui& ui) {
        body(ui);
        // This has to run inside the frame, where there is a current window, and after `body`,
        // which has just refreshed `other` with the id of "Save".
        ImGui::SetFocusID(other, ImGui::GetCurrentWindow());
        // `SetFocusID` can turn the navigation highlight off, and ImGui ignores the activation key
        // while it is off. Hence this line comes after that call.
        g.NavDisableHighlight = false;
    });
    // The copy keeps the event's kind and its pressed state; only the key differs.
    editors::InputEvent space = enter;
    space.key = editors::Key::Space;
    h.ui().push_event(space);
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(saves, 1);
}

// Each painted line is a shape of its own, so the number of shapes is the number of lines: one
// when there is room, several under a wrap position.
TEST(DialogNote, IsElevenPointsInTheSecondaryColourAndWraps) {
    for (const auto* palette : {&editors::dark_palette(), &editors::light_palette()}) {
        SCOPED_TRACE(palette->dark ? "dark" : "light");
        Harness h = themed(*palette);
        const std::string note = "Without saving, the changes made since the last save are lost.";
        const PaintRecording wide = h.record([&](editors::Ui& ui) { dialog_note(ui, note); });
        ASSERT_EQ(wide.size(), 1u);
        EXPECT_EQ(wide[0].text, note);
        EXPECT_EQ(wide[0].font, (editors::FontId{editors::proportional_family, 11.0f}));
        EXPECT_EQ(wide[0].fill, palette->text_weak);

        // Wrapped at the window's wrap position: lines 11 points apart, each
        // within the room, together the whole text.
        editors::Response response;
        const PaintRecording narrow = h.record([&](editors::Ui& ui) {
            ImGui::PushTextWrapPos(120.0f);
            response = dialog_note(ui, note);
            ImGui::PopTextWrapPos();
        });
        // At least three lines, so that the even spacing is checked beyond the first step.
        ASSERT_GT(narrow.size(), 2u);
        std::string joined;
        for (std::size_t i = 0; i < narrow.size(); ++i) {
            EXPECT_LE(narrow[i].rect.max.x, 120.0f);
            EXPECT_FLOAT_EQ(narrow[i].rect.min.y, 11.0f * static_cast<float>(i));
            EXPECT_EQ(narrow[i].fill, palette->text_weak);
            // Wrapping drops the blank at which a line breaks. Putting one blank back between
            // lines must restore the note exactly, which shows that no word is lost, repeated or
            // split.
            joined += (i ? " " : "") + narrow[i].text;
        }
        EXPECT_EQ(joined, note);
        // The response covers all the lines, so what follows is laid out below them: four lines
        // take 44 points.
        EXPECT_FLOAT_EQ(response.rect.height(), 11.0f * static_cast<float>(narrow.size()));
    }
}

// A report's lines, a log's: each line break starts a line of its own 11
// points under the last, an empty line keeps its row, and the box holds them.
TEST(DialogNote, EachLineBreakStartsALineUnderTheOneBefore) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A break at the very end adds no row: "Backtrace:\n\nLog:\n" gives three lines and a height
    // of 33, not 44. The empty middle line still paints an empty text, which is why it appears in
    // the list. In the last case wrapped lines and real breaks share one grid, so "next" starts at
    // 22.
    const Case cases[] = {
        {"Log:\nfirst\nsecond", {"Log:", "first", "second"}},
        {"Backtrace:\n\nLog:\n", {"Backtrace:", "", "Log:"}},
        {"\nafter an empty first line", {"", "after an empty first line"}},
        {"a line long enough to wrap at the narrow room\nnext", {"a line long enough to wrap at", "the narrow room", "next"}},
    };
    Harness h = themed(editors::dark_palette());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        editors::Response response;
        const PaintRecording rec = h.record([&](editors::Ui& ui) {
            ImGui::PushTextWrapPos(130.0f);
            response = dialog_note(ui, c.text);
            ImGui::PopTextWrapPos();
        });
        std::vector<std::string> painted;
        for (std::size_t i = 0; i < rec.size(); ++i) {
            painted.push_back(rec[i].text);
            EXPECT_FLOAT_EQ(rec[i].rect.min.y, 11.0f * static_cast<float>(i));
        }
        EXPECT_EQ(painted, c.lines);
        EXPECT_FLOAT_EQ(response.rect.height(), 11.0f * static_cast<float>(c.lines.size()));
    }
}

// The expected font is looked up in the style, not written out as a size, so the test follows a
// change to the body font.
TEST(DialogText, IsTheBodyFontInTheTextColour) {
    const editors::Palette& light = editors::light_palette();
    Harness h = themed(light);
    const PaintRecording rec = h.record([](editors::Ui& ui) { dialog_text(ui, "Save the changes first?"); });
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].fill, light.text);
    EXPECT_EQ(rec[0].font, h.ui().style().font(editors::TextStyle::Body));
}

TEST(PageHeading, TheTitleAloneOrTheDescriptionTwoPointsUnderInThePalettesSecondaryColour) {
    // The window in the dark palette, the page's palette the light one: the
    // description takes the page's secondary colour, the title the window's
    // text colour.
    const editors::Palette& page = editors::light_palette();
    Harness h = themed(editors::dark_palette());
    const std::string description =
        "Each instrument is found from the track's name: correct those that are wrong, leave out those to keep "
        "as they are.";
    // An empty description must paint nothing at all, not an empty second line.
    for (const std::string& text : { std::string(), description }) {
        SCOPED_TRACE(text.empty() ? "no description" : "a description");
        float after = 0.0f;
        const PaintRecording rec = h.record([&](editors::Ui& ui) {
            page_heading_lines(ui, "Check the tracks", text, page);
            // Where the next control would start, read straight after the heading.
            after = ImGui::GetCursorScreenPos().y;
        });
        ASSERT_EQ(rec.size(), text.empty() ? 1u : 2u);
        const Shape& title = rec[0];
        EXPECT_EQ(title.text, "Check the tracks");
        EXPECT_EQ(title.font, (editors::FontId{ editors::semibold_family, 15.0f }));
        EXPECT_EQ(title.fill, editors::dark_palette().text);
        EXPECT_FLOAT_EQ(title.rect.min.y, 0.0f);
        const float bottom = rec.back().rect.max.y;
        // The gap follows whichever line is last. With a title ending at 18, the page goes on at
        // 20; with a description, that one starts at 20 and the page goes on 2 points below its
        // end.
        EXPECT_FLOAT_EQ(after, bottom + 2.0f) << "what follows keeps the heading's gap";
        if (text.empty())
            continue;
        EXPECT_EQ(rec[1].text, description);
        EXPECT_EQ(rec[1].font, (editors::FontId{ editors::proportional_family, 11.0f }));
        EXPECT_EQ(rec[1].fill, page.text_weak);
        EXPECT_FLOAT_EQ(rec[1].rect.min.y, title.rect.max.y + 2.0f);
    }
}

TEST(HeadingRowEnd, PutsOneEmptyLabelsResponseInTheSlotInPlaceOfWhatItHeld) {
    Harness h;
    // The slot is filled beforehand with a distant rectangle and a click, so anything kept from
    // the old response would show in the checks below.
    std::optional<editors::Response> slot = editors::Response{};
    slot->rect = Rect{ { 500.0f, 500.0f }, { 520.0f, 510.0f } };
    slot->clicked = true;
    const PaintRecording rec = h.record([&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 300.0f, 40.0f });
        heading_row_end(ui, slot);
    });
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->rect.min, (Vec2{ 300.0f, 40.0f }));
    EXPECT_FLOAT_EQ(slot->rect.width(), 0.0f) << "an empty label";
    EXPECT_FALSE(slot->clicked);
    // An empty text shape may be recorded or none at all; any other shape fails.
    for (const Shape& s : rec)
        EXPECT_TRUE(s.kind == Shape::Kind::Text && s.text.empty()) << "nothing shows";

    // A slot that held nothing is filled as well, so callers can read it after the row's end in
    // either case.
    std::optional<editors::Response> empty;
    h.record([&](editors::Ui& ui) { heading_row_end(ui, empty); });
    EXPECT_TRUE(empty.has_value());
}

// The buttons write their result into the caller's flag. OK is drawn first and so lies at the
// origin, where the click lands; Close must stay untouched.
TEST(FooterButtons, OkAndCloseAreAccentFilledAndReportTheirClickEveryFrame) {
    Harness h = themed(editors::light_palette());
    bool ok = false;
    bool close = false;
    const auto body = [&](editors::Ui& ui) {
        dialog_ok_button(ok, ui);
        dialog_close_button(close, ui);
    };
    h.frame(body);
    const PaintRecording rec = h.record(body);
    for (const char* label : {"OK", "Close"}) {
        SCOPED_TRACE(label);
        const Shape* text = test::painted_text(rec, label);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->fill, editors::white) << "the light accent takes a white label";
    }
    // Written every frame: the click shows in its frame only.
    h.click({40, 15});
    // Several frames are run because press and release may be taken up in different ones. The sum
    // shows that `ok` was true in just one of them, and its value after the loop that a later
    // frame set it back.
    int seen = 0;
    for (int i = 0; i < 6; ++i) {
        h.frame(body);
        seen += ok ? 1 : 0;
        EXPECT_FALSE(close);
    }
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(ok);
}

TEST(LooksLikeEmail, AcceptsAnAtWithADotAfterItAndNoBlank) {
    struct Case {
        const char* text;
        bool expect;
    };
    // Some literals are split after a hex escape because "a" is itself a hex digit: written in one
    // piece, the escape would swallow it.
    const Case cases[] = {
        {"a@b.co", true},
        {" \t a@b.co \n", true},
        {"\xC2\xA0" "a@b.co" "\xE3\x80\x80", true}, // no-break and ideographic spaces trimmed
        {"a@b", false},
        {"@b.co", false},
        {"a@", false},
        {"a b@c.de", false},
        {"a@b .co", false},
        {"a\t@b.co", true}, // only the blank counts inside
        {"a@b@c.d", true},  // the first "@" counts, a "." after it
        {"a@.", true},
        {"a.b@c", false},
        {"", false},
        {"   ", false},
        {"\xFF" "a@b.co", true}, // ill-formed bytes are no white space, but no blank either
        {"\xC0\xA0" "@b.co", true}, // nor is an overlong form of a space: it stands before the "@"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(looks_like_email(c.text), c.expect);
    }
}

} // namespace
} // namespace orvella::ui
