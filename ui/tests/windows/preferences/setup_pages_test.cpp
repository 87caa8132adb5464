// The welcome assistant's layout cards as painted, in French: the picture's
// area, the name and the description under it, the outline of the choice,
// the veil of an unusable card and the pointing hand over a usable one.
#include "windows/preferences/setup_pages.hpp"

#include <orvella/editors/paint/layout_thumbnails.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::testing::Harness;

// Holds the interface in French for one scope. The destructor sets English rather than the
// language found at the start, and it also runs when a failed ASSERT leaves the test early, so
// later tests don't inherit French.
struct InFrench {
    InFrench() { editors::set_language(editors::InterfaceLanguage::French); }
    ~InFrench() { editors::set_language(editors::InterfaceLanguage::English); }
};

// Away from the origin on both axes, with different values, so a card that ignored the cursor or
// swapped x and y would be caught.
constexpr editors::Vec2 k_at{ 20.0f, 30.0f };

struct CardCase {
    const char* what;
    LayoutPreset preset;
    bool chosen;
    bool usable;
    const char* name;
    const char* description;
};

TEST(LayoutCards, PictureNameAndDescriptionInFrenchOutlinedByTheChoiceAndVeiledWhenUnusable) {
    InFrench french;
    // The last two cases share preset and texts, so the same card is seen both usable and veiled.
    const CardCase cases[] = {
        { "classic, chosen", LayoutPreset::Classic, true, true, "Classique", "Le mixeur sous la chronologie" },
        { "strip, not chosen", LayoutPreset::StripLeft, false, true, "Tranche à gauche",
          "La tranche de la piste sélectionnée à côté de la chronologie, comme dans Logic Pro" },
        { "uncluttered", LayoutPreset::Uncluttered, false, true, "Épuré",
          "La chronologie seule, les autres panneaux à une touche" },
        { "two screens, usable and chosen", LayoutPreset::TwoScreens, true, true, "Mixeur sur le second écran",
          "La chronologie ici, le mixeur en plein écran sur l'autre" },
        { "two screens, one found", LayoutPreset::TwoScreens, false, false, "Mixeur sur le second écran",
          "La chronologie ici, le mixeur en plein écran sur l'autre" },
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness for each case, so no pointer or widget state carries over from the card
        // before.
        Harness h;
        // Taken from the same Ui that paints the card, which lets the colours below be compared
        // exactly.
        const editors::Palette palette = editors::ui_palette(h.ui());
        editors::Response response;
        const PaintRecording rec = h.record([&](editors::Ui& ui) {
            ImGui::SetCursorScreenPos({ k_at.x, k_at.y });
            response = layout_preset_picker(ui, c.preset, c.chosen, c.usable);
        });
        const Rect card = response.rect;
        EXPECT_EQ(card.min, k_at);
        EXPECT_EQ(card.size(), (editors::Vec2{ 196.0f, 158.0f }));

        ASSERT_FALSE(rec.empty());
        // Shapes are recorded in paint order, so the first one is the card's face and the rest
        // lies over it. The ASSERT above is needed because front() on an empty recording is
        // undefined.
        const Shape& face = rec.front();
        EXPECT_EQ(face.kind, Shape::Kind::Rect);
        EXPECT_EQ(face.rect, card);
        EXPECT_EQ(face.rounding, 8.0f);
        EXPECT_EQ(face.fill, palette.surface);
        EXPECT_EQ(face.stroke.width, c.chosen ? 2.0f : 1.0f);
        EXPECT_EQ(face.stroke.color, c.chosen ? palette.accent : palette.line);

        const Rect picture = editors::layout_picture_area(card);
        // With the card at (20, 30) and 196 by 158 in size, the picture runs from (32, 42) to
        // (204, 118), leaving 70 below it for the texts.
        EXPECT_EQ(picture, (Rect{ { card.min.x + 12.0f, card.min.y + 12.0f }, { card.max.x - 12.0f, card.min.y + 88.0f } }));

        const Shape* name = editors::testing::text_shape(rec, c.name);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->font, (editors::FontId{ editors::semibold_family, 12.5f }));
        EXPECT_FLOAT_EQ(name->rect.min.x, picture.min.x);
        EXPECT_FLOAT_EQ(name->rect.min.y, picture.max.y + 10.0f);
        // Veiled, the name and the description in the secondary colour as
        // they read on the veiled card; the others' descriptions as they
        // read on the card.
        const editors::Rgba veil = editors::scale_opacity(palette.well, 0.45f);
        // The opaque colour the text really sits on. Mixing 45% of the well colour into the
        // surface gives what the veil of the same opacity leaves on screen, and the readable text
        // colour is worked out against that.
        const editors::Rgba ground =
            c.usable ? palette.surface : editors::mix(palette.surface, palette.well, 0.45f);
        EXPECT_EQ(name->fill, c.usable
                                  ? palette.text
                                  : editors::readable_text_on(palette.text_weak, ground, 12.5f));

        // The description's lines: under the name, within the picture's width.
        std::string description;
        std::size_t lines = 0;
        // Description lines are told apart by their font size alone: 10.5 against the name's 12.5.
        // Another text painted at 10.5 would be taken for part of the description.
        for (const Shape& s : rec) {
            if (s.kind != Shape::Kind::Text || s.font.size != 10.5f)
                continue;
            ++lines;
            EXPECT_EQ(s.font.family, editors::proportional_family);
            EXPECT_EQ(s.fill, editors::readable_text_on(palette.text_weak, ground, 10.5f));
            EXPECT_FLOAT_EQ(s.rect.min.x, picture.min.x);
            EXPECT_LE(s.rect.max.x, picture.max.x);
            EXPECT_GT(s.rect.min.y, name->rect.max.y);
            EXPECT_LE(s.rect.max.y, card.max.y);
            // Wrapped lines are joined with one space in paint order, so the result equals the
            // full text only if the lines break at spaces and no word is lost, cut or moved.
            description += (description.empty() ? "" : " ") + s.text;
        }
        EXPECT_EQ(description, c.description);
        if (c.preset == LayoutPreset::StripLeft) {
            EXPECT_GE(lines, 2u) << "the long description wraps";
        }

        // The veil lies over the picture and under the texts.
        const auto veiled = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.fill == veil;
        });
        if (c.usable) {
            EXPECT_EQ(veiled, rec.end());
        } else {
            ASSERT_NE(veiled, rec.end());
            EXPECT_EQ(veiled->rect, card);
            EXPECT_EQ(veiled->rounding, 8.0f);
            // Both differences are positions in the same recording, as name points into it, so a
            // smaller one means painted earlier. The veil must come before the name or it would
            // dim the text too.
            EXPECT_LT(veiled - rec.begin(), name - rec.data());
        }
    }
}

TEST(LayoutCards, AUsableCardAnswersClicksUnderThePointingHandAnUnusableOneNeither) {
    for (const bool usable : { true, false }) {
        SCOPED_TRACE(usable ? "usable" : "unusable");
        Harness h;
        int clicks = 0;
        bool hovered = false;
        // One body serves every frame of the loop: clicks adds up over all of them, while hovered
        // keeps only the latest frame's answer.
        const Harness::Body body = [&](editors::Ui& ui) {
            ImGui::SetCursorScreenPos({ k_at.x, k_at.y });
            const editors::Response r = layout_preset_picker(ui, LayoutPreset::TwoScreens, false, usable);
            clicks += r.clicked ? 1 : 0;
            hovered = r.hovered;
        };
        h.frame(body);
        // Halfway across the 196 wide card and at y = 150, below the picture's bottom edge at 118,
        // so the text area has to react as well as the picture.
        const editors::Vec2 inside{ k_at.x + 98.0f, k_at.y + 120.0f };
        h.move_to(inside);
        h.frames_until_idle(body);
        // One more frame with the pointer at rest, so hovered and the cursor shape are read from a
        // settled frame.
        h.frame(body);
        // Expected of both cards: an unusable one still reports the hover and differs only in the
        // cursor shape and the click.
        EXPECT_TRUE(hovered);
        EXPECT_EQ(h.ui().cursor() == editors::CursorIcon::PointingHand, usable);
        h.click(inside);
        h.frames_until_idle(body);
        // The usable card must report one click over all the frames run; a click reported again in
        // a later frame would fail just as a missing one does.
        const bool clicked = clicks == 1;
        EXPECT_EQ(clicked, usable);
    }
}

} // namespace
} // namespace orvella::ui
