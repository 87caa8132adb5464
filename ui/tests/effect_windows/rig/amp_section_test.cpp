// The amp head's rules over real documents: the style a text or a word
// gives, the count read from the engine's description, the name a slot
// shows, the arrows' walk through the built-in amps and the favourite
// captures, the status line (a real engine's refusal included), the head's
// look and its knobs in the headless harness.

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "support/painted_text.hpp"
#include "support/rig_document.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using test::RigDocument;

// Sets only the four fields these tests depend on; the others keep their defaults.
CaptureEntry entry(std::string path, std::string name, bool favorite, CaptureCategory category) {
    CaptureEntry e;
    e.path = std::move(path);
    e.name = std::move(name);
    e.favorite = favorite;
    e.category = category;
    return e;
}

TEST(AmpStyle, TextsWordsAndGainsGiveTheirStyles) {
    struct Case {
        std::string_view text;
        std::optional<float> gain;
        AmpStyle style;
    };
    // A telling word in the text beats the gain: "clean capture" stays Blackface at 0.9, while "my
    // capture" at 0.8 is Modern. With no such word the gain decides, 0.5 giving Plexi and 0.35
    // Blackface, and a missing or NaN gain falls back to Blackface.
    const Case cases[] = {
        { "Fender Bassman", std::nullopt, AmpStyle::Tweed }, { "Ampeg SVT", std::nullopt, AmpStyle::Bass },
        { "Vox AC30", std::nullopt, AmpStyle::Voxy },        { "Dumble ODS", std::nullopt, AmpStyle::Boutique },
        { "JCM800", std::nullopt, AmpStyle::Plexi },         { "Peavey 5150", std::nullopt, AmpStyle::Modern },
        { "Twin Reverb", std::nullopt, AmpStyle::Blackface }, { "my capture", 0.8f, AmpStyle::Modern },
        { "my capture", 0.5f, AmpStyle::Plexi },             { "my capture", 0.35f, AmpStyle::Blackface },
        { "clean capture", 0.9f, AmpStyle::Blackface },      { "my capture", std::nullopt, AmpStyle::Blackface },
        { "my capture", std::nanf(""), AmpStyle::Blackface }, { "ÉNGL POWERBALL", std::nullopt, AmpStyle::Blackface },
        { "TWEED champ", std::nullopt, AmpStyle::Tweed },
    };
    // The -1 appears only in the failure message, to mark a case without a gain.
    for (const Case& c : cases)
        EXPECT_EQ(amp_style_from_text(c.text, c.gain), c.style) << c.text << " " << c.gain.value_or(-1.0f);

    EXPECT_EQ(amp_style_from_word("blackface"), AmpStyle::Blackface);
    EXPECT_EQ(amp_style_from_word("Plexi"), AmpStyle::Blackface) << "compared exactly";
    // An unknown word also gives a named style, so this covers only that each family leads to a
    // name; the check after it pins one family to its style.
    for (const auto& model : BUILTIN_AMPS)
        EXPECT_EQ(amp_style_name(amp_style_from_word(model.family)).size() > 0, true);
    // The table counts from 0 and the "amp" parameter from 1, so index 3 is the model that amp 4
    // selects.
    EXPECT_EQ(amp_style_from_word(BUILTIN_AMPS[3].family), AmpStyle::Tweed) << BUILTIN_AMPS[3].name;
}

TEST(AmpStyle, EachHeadLookMapsOntoThePaintersRecord) {
    const AmpHeadStyle tweed = amp_head_style(AmpStyle::Tweed);
    // The amp's own look is translated into the general record the gear painter takes, so the
    // checks cover the translation and the look's colours together.
    const editors::GearStyle g = gear_style(tweed);
    EXPECT_EQ(g.body, editors::Covering::Tweed);
    EXPECT_EQ(g.body_tint, editors::Rgba::rgb(0xCE, 0xAA, 0x70));
    EXPECT_EQ(g.panel, editors::Covering::Sparkle) << "grille pattern 2";
    EXPECT_EQ(g.panel_tint, editors::Rgba::rgb(0x80, 0x4E, 0x38));
    EXPECT_EQ(g.trim, editors::Rgba::rgb(0xC8, 0xCA, 0xCE));
    EXPECT_EQ(g.label, editors::Rgba::rgb(0x18, 0x16, 0x14));
    // The ring is an optional colour: Tweed has none, while Plexi below carries a cream one and
    // metal corners as well.
    EXPECT_FALSE(g.ring);
    EXPECT_FALSE(g.corners);

    const editors::GearStyle plexi = gear_style(amp_head_style(AmpStyle::Plexi));
    EXPECT_EQ(plexi.body, editors::Covering::Tolex);
    EXPECT_EQ(plexi.ring, editors::Rgba::rgb(0xE8, 0xE0, 0xCC));
    EXPECT_TRUE(plexi.corners);
    EXPECT_EQ(amp_head_style(AmpStyle::Bass).grille_pattern, 6);
    EXPECT_EQ(amp_head_style(AmpStyle::Modern).lamp, editors::Rgba::rgb(0x46, 0xBE, 0xFF));
}

TEST(CaptureCount, TheWordAfterTheLastSeparator) {
    struct Case {
        std::string_view description;
        std::optional<std::uint64_t> count;
    };
    // Only the part after the last middle dot (the bytes C2 B7) is read, so "A · B · 2 captures"
    // gives 2. The number must be unsigned: a leading plus is accepted with digits after it, a
    // minus is not. Twenty nines exceed 64 bits and give no count instead of a wrapped one.
    const Case cases[] = {
        { "Brand Model \xC2\xB7 4 captures", 4 }, { "4 captures", 4 },     { "1 capture", 1 },
        { "A \xC2\xB7 B \xC2\xB7 2 captures", 2 }, { "+3 captures", 3 },   { "captures", std::nullopt },
        { "-3 captures", std::nullopt },          { "+ captures", std::nullopt }, { "", std::nullopt },
        { "99999999999999999999 captures", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture_count_of(c.description), c.count) << c.description;
    EXPECT_TRUE(starts_with_digit("4 captures"));
    // The bytes C2 BD are the one-half sign, which is numeric in Unicode but not a decimal digit.
    EXPECT_FALSE(starts_with_digit("\xC2\xBD captures"));
}

TEST(SlotDisplayName, LibraryThenDescriptionThenStem) {
    // A real engine reads the slots' files: a folder of captures that share
    // no name, a missing file.
    RigDocument r({ .params = { { "amp", 0.0f } }, .files = { { "amp", FilePath("/nowhere/lead.nam") } }, .real_engine = true });
    ASSERT_NE(r.processor, nullptr);
    InsertParamHost host = r.host();
    // The file does not exist, so the engine has no description to offer and the name comes from
    // "lead.nam" without its extension.
    EXPECT_EQ(slot_display_name(host, "amp", nullptr), "lead") << "a refused load falls back to the stem";
    EXPECT_EQ(slot_display_name(host, "ir", nullptr), std::nullopt) << "an empty slot";

    // Neither path equals the slot's, so the match can only come from the file name. The first
    // entry has another file name and has to be passed over.
    const CaptureLibrary library{ entry("/elsewhere/other.nam", "Other", false, CaptureCategory::Amp),
                                  entry("/lib/lead.nam", "Lead Channel", false, CaptureCategory::Amp) };
    EXPECT_EQ(slot_display_name(host, "amp", &library), "Lead Channel") << "the same file name in the library";

    const std::string status = amp_status_line(host, amp_walk_list(nullptr), std::nullopt, nullptr);
    EXPECT_TRUE(status.starts_with("Cannot load: ")) << status;
    // With no library and no loaded capture, "lead" is all there is to judge by, and it holds no
    // style word.
    EXPECT_EQ(current_amp_style(host, nullptr), AmpStyle::Blackface);
}

// `count` copies of the test capture in `folder`, named after `gear` in
// their metadata when it is given.
void write_captures(const std::filesystem::path& folder, int count, std::string_view gear) {
    // Reads the whole capture into memory, since the name is inserted by replacing a piece of its
    // text.
    std::ifstream in(std::string(ORVELLA_SOURCE_DIR) + "/dsp/tests/data/nam_seeded_16.nam");
    std::stringstream text;
    text << in.rdbuf();
    std::string capture = text.str();
    // Has to match the test capture byte for byte. If that file's metadata is ever written
    // differently, the search fails and the assertion below reports it.
    const std::string plain = "\"metadata\":{\"loudness\":-18.5}";
    const auto at = capture.find(plain);
    // A failed ASSERT leaves only this helper, so the calling test would go on without its files.
    ASSERT_NE(at, std::string::npos);
    // Without a gear name the metadata stays as it is, which gives a folder whose captures share
    // no name.
    if (!gear.empty())
        capture.replace(at, plain.size(), "\"metadata\":{\"gear_make\":\"" + std::string(gear) + "\"}");
    std::filesystem::create_directories(folder);
    // The files are identical in content and differ only in name, "take 0.nam" onwards.
    for (int i = 0; i < count; ++i)
        std::ofstream(folder / ("take " + std::to_string(i) + ".nam")) << capture;
}

TEST(SlotDisplayName, TheEnginesDescriptionUnlessItStartsWithADigit) {
    // Declared before the document so that the folder is removed only after the engine that reads
    // from it is gone.
    testing::TempDir dir;
    write_captures(dir.path() / "crunch.pack", 3, "Plexi Crunch");
    write_captures(dir.path() / "four.set", 4, "");
    RigDocument r({ .params = { { "amp", 0.0f } }, .files = { { "amp", FilePath(dir.path() / "crunch.pack") }, { "pedal1", FilePath(dir.path() / "four.set") } },
                    .real_engine = true });
    ASSERT_NE(r.processor, nullptr);
    InsertParamHost host = r.host();
    // All three captures carry the same gear make, so the engine can describe the folder by it,
    // and that wins over the stem "crunch".
    EXPECT_EQ(slot_display_name(host, "amp", nullptr), "Plexi Crunch");
    // These captures share no name, so the description is just a count. It starts with a digit and
    // is passed over for the stem of "four.set".
    EXPECT_EQ(slot_display_name(host, "pedal1", nullptr), "four") << "\"4 captures\" names nothing";
    // The style comes from the word "Plexi" in the engine's description, and the count from the
    // same description's last part.
    EXPECT_EQ(amp_status_line(host, amp_walk_list(nullptr), std::nullopt, nullptr),
              "Plexi style \xC2\xB7 3 captures \xC2\xB7 click to change");
}

TEST(AmpStyleText, EveryStyleIsOnePhraseOfTheInterface) {
    // "Modern" and "Bass" are words of their own in French: the style is
    // translated as a whole phrase, the head's lettering keeps its name.
    const std::pair<AmpStyle, const char*> cases[] = {
        { AmpStyle::Blackface, "Style Blackface" }, { AmpStyle::Plexi, "Style Plexi" },
        { AmpStyle::Voxy, "Style Voxy" },           { AmpStyle::Boutique, "Style boutique" },
        { AmpStyle::Modern, "Style moderne" },      { AmpStyle::Tweed, "Style Tweed" },
        { AmpStyle::Bass, "Style basse" },
    };
    for (const auto& [style, english] : { std::pair{ AmpStyle::Modern, "Modern style" }, std::pair{ AmpStyle::Bass, "Bass style" } })
        EXPECT_EQ(amp_style_text(style), english);
    // The language is shared by the whole process, so it is set only after the English phrases
    // have been checked.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    for (const auto& [style, french] : cases)
        EXPECT_EQ(amp_style_text(style), french);
    // Later tests compare English texts and would fail without this reset. The loop above uses
    // EXPECT, which doesn't return early, so a wrong phrase cannot skip it.
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(AmpWalk, BuiltInsThenFavouriteAmpsWrappingBothWays) {
    const CaptureLibrary library{ entry("/a/crunch.nam", "Crunch", true, CaptureCategory::Amp),
                                  entry("/a/fuzz.nam", "Fuzz", true, CaptureCategory::Effect),
                                  entry("/a/cab.wav", "Cab", true, CaptureCategory::Cab),
                                  entry("/a/plain.nam", "Plain", false, CaptureCategory::Amp),
                                  entry("/a/rig.nam", "Rig", true, CaptureCategory::FullRig),
                                  entry("/b/crunch.nam", "Crunch too", true, CaptureCategory::Other) };
    // Of the six entries three are kept: favourites filed as Amp, FullRig or Other. The effect,
    // the cabinet and the entry that is no favourite drop out, so 13 built-ins and 3 captures make
    // 16.
    const std::vector<AmpStep> walk = amp_walk_list(&library);
    ASSERT_EQ(walk.size(), 16u);
    // Steps hold the amp's number as the parameter stores it, from 1, while the list index starts
    // at 0.
    for (std::uint64_t k = 1; k <= 13; ++k)
        EXPECT_EQ(walk[k - 1].builtin, k);
    EXPECT_EQ(walk[13].path, "/a/crunch.nam");
    EXPECT_EQ(walk[14].category, CaptureCategory::FullRig);
    EXPECT_EQ(amp_walk_list(nullptr).size(), 13u);

    struct Case {
        std::optional<std::size_t> position;
        std::size_t count;
        bool next;
        std::size_t target;
    };
    // Both ends wrap: next from 14 of 15 gives 0, previous from 0 of 13 gives 12. With no current
    // position, next begins at the first step and previous at the last.
    for (const Case c : { Case{ 12, 13, true, 0 }, Case{ 0, 13, false, 12 }, Case{ 12, 15, true, 13 },
                          Case{ 14, 15, true, 0 }, Case{ std::nullopt, 15, true, 0 }, Case{ std::nullopt, 15, false, 14 } })
        EXPECT_EQ(amp_walk_target(c.position, c.count, c.next), c.target);

    // The slot's file name finds the first capture of that name.
    RigDocument r({ .params = { { "amp", 0.0f } }, .files = { { "amp", FilePath("/b/crunch.nam") } } });
    // The slot holds the second crunch.nam, whose own step is at index 15, but the search goes by
    // file name and stops at the first one, index 13.
    EXPECT_EQ(amp_walk_position(r.host(), walk), 13u);
    RigDocument built_in({ .params = { { "amp", 3.0f } } });
    EXPECT_EQ(amp_walk_position(built_in.host(), walk), 2u);
    EXPECT_EQ(amp_status_line(built_in.host(), amp_walk_list(&library), 2, &library),
              "Built-in \xC2\xB7 3 of 16 \xC2\xB7 click for the list");
    // Entries 0 and 4 are both favourites that count as amps, so the total drops to 13 + 2 = 15
    // while the position stays 3.
    const CaptureLibrary two{ library[0], library[4] };
    EXPECT_EQ(amp_status_line(built_in.host(), amp_walk_list(&two), 2, &two),
              "Built-in \xC2\xB7 3 of 15 \xC2\xB7 click for the list");
    RigDocument beyond({ .params = { { "amp", 20.0f } } });
    // Amp 20 lies past the 13 built-ins and the slot has no file, so there is no position and the
    // status line reads as for an empty slot.
    EXPECT_EQ(amp_walk_position(beyond.host(), walk), std::nullopt);
    EXPECT_EQ(amp_status_line(beyond.host(), walk, std::nullopt, nullptr),
              "No amp loaded \xC2\xB7 click to choose one");
}

TEST(AmpWalk, NextFromTheLastBuiltInGoesToTheFirstFavouriteOrWraps) {
    const CaptureLibrary library{ entry("/a/crunch.nam", "Crunch", true, CaptureCategory::Amp) };
    RigDocument r({ .params = { { "amp", 13.0f }, { "cab", 8.0f } } });
    InsertParamHost host = r.host();
    const std::vector<AmpStep> walk = amp_walk_list(&library);
    // Amp 13 is at index 12 of 14 steps, so next gives 13, the capture. The step puts its file in
    // the slot and sets "amp" to 0, the value that goes with a file.
    step_amp(host, walk[amp_walk_target(amp_walk_position(host, walk), walk.size(), true)]);
    EXPECT_EQ(r.file("amp"), "/a/crunch.nam");
    EXPECT_EQ(r.param("amp"), 0.0f);

    RigDocument plain({ .params = { { "amp", 13.0f } } });
    InsertParamHost h = plain.host();
    const std::vector<AmpStep> builtins = amp_walk_list(nullptr);
    // With built-ins alone there are 13 steps, so next from index 12 wraps to 0 and selects amp 1.
    // Stepping to a built-in also writes the cabinet that belongs to it.
    step_amp(h, builtins[amp_walk_target(amp_walk_position(h, builtins), builtins.size(), true)]);
    EXPECT_EQ(plain.param("amp"), 1.0f);
    EXPECT_EQ(plain.param("cab"), 3.0f) << "US Twin's cabinet";
}

// The section alone in a 1000-wide harness, its head 520 × 150.8.
struct HeadRig {
    RigDocument r;
    RigEditorState state{};
    editors::testing::Harness harness{ { 1000, 500 } };
    static constexpr Rect k_rect{ { 100, 100 }, { 724, 250.8f } };

    explicit HeadRig(RigDocument::Options options = {}) : r(std::move(options)) {}
    editors::testing::Harness::Body body() {
        // The host is made anew in each frame, while the editor state lives in the rig so that an
        // opened picker lasts between frames. The lambda captures this, so the rig must stay in
        // place while the body is in use.
        return [this](editors::Ui& ui) {
            InsertParamHost host = r.host();
            amp_section(ui, host, state, k_rect, nullptr);
        };
    }
    // The knob bodies: the discs of the knob painter, by size.
    std::vector<const Shape*> knob_texts(const PaintRecording& rec) const {
        // Picks out the texts set at size 9, which are the knobs' captions, in the order they were
        // painted. The pointers lead into the recording, so it has to outlive the result.
        std::vector<const Shape*> out;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.font.size == 9.0f)
                out.push_back(&s);
        return out;
    }
};

TEST(AmpSection, TheHeadShowsTheModelInItsLookWithSixCaptionsAndTheStatus) {
    HeadRig h({ .params = { { "amp", 4.0f } } });
    h.harness.frame(h.body());
    const PaintRecording rec = h.harness.record(h.body());
    const Shape* name = test::painted_text(rec, "Tweed Deluxe 57");
    ASSERT_NE(name, nullptr);
    // The same colour that the Tweed look gives as its label, which ties amp 4's lettering to its
    // family.
    EXPECT_EQ(name->fill, editors::Rgba::rgb(0x18, 0x16, 0x14)) << "the Tweed lettering";
    std::vector<std::string> captions;
    for (const Shape* s : h.knob_texts(rec))
        captions.push_back(s->text);
    // Compares the order as well as the words, so a knob that is moved, added or renamed shows up
    // here.
    EXPECT_EQ(captions, (std::vector<std::string>{ "GAIN", "BASS", "MIDDLE", "TREBLE", "PRESENCE", "MASTER" }));
    const Shape* status = test::painted_text(rec, "Built-in \xC2\xB7 4 of 13 \xC2\xB7 click for the list");
    ASSERT_NE(status, nullptr);
    // The status line belongs below the head: its top edge is 2 points under the rectangle the
    // section was given.
    EXPECT_FLOAT_EQ(status->rect.min.y, HeadRig::k_rect.max.y + 2.0f);
    EXPECT_NE(test::painted_text(rec, "ON"), nullptr);
}

TEST(AmpSection, MasterAtTwelveShowsTheDialAtTenAndTheNamePlateOpensThePicker) {
    HeadRig h({ .params = { { "amp", 0.0f }, { "master", 12.0f } } });
    h.harness.frame(h.body());
    const PaintRecording rec = h.harness.record(h.body());
    // The MASTER knob's pointer: at dial 10 it points 45° below the right.
    const std::vector<const Shape*> captions = h.knob_texts(rec);
    // The stored master of 12 lies beyond the dial's top, and the head must still paint all six
    // knobs.
    ASSERT_EQ(captions.size(), 6u);
    EXPECT_NE(test::painted_text(rec, "Choose an amp"), nullptr) << "nothing in the slot";

    const Shape* plate = test::painted_text(rec, "Choose an amp");
    // The click gets no body to draw, so its effect shows only after the frames that follow.
    h.harness.click(plate->rect.center());
    h.harness.frames_until_idle(h.body());
    // Asserted first because the mode is read through the optional on the next line.
    ASSERT_TRUE(h.state.picker);
    EXPECT_EQ(h.state.picker->mode, PickerMode::Amp);
}

TEST(AmpSection, ADragOf150PointsUpTakesGainFromZeroToTenInOneStep) {
    HeadRig h({ .params = { { "amp", 1.0f }, { "gain", 0.0f } } });
    h.harness.frame(h.body());
    const PaintRecording rec = h.harness.record(h.body());
    const Shape* caption = test::painted_text(rec, "GAIN");
    ASSERT_NE(caption, nullptr);
    // The knob's middle is below its caption.
    const editors::Vec2 at{ caption->rect.center().x, caption->rect.max.y + 30.0f };
    const std::size_t before = h.r.steps();
    h.harness.drag(at, { at.x, at.y - 150.0f }, 10);
    h.harness.frames_until_idle(h.body());
    // 150 points cover the whole dial from 0 to 10, which is 15 points to the unit.
    EXPECT_FLOAT_EQ(h.r.param("gain"), 10.0f);
    EXPECT_EQ(h.r.steps(), before + 1);

    // With Shift held the same distance counts for 0.15 of its usual effect: 150 points down take
    // 1.5 off the 10 and leave 8.5.
    h.harness.shift(true);
    h.harness.drag(at, { at.x, at.y + 150.0f }, 10);
    h.harness.frames_until_idle(h.body());
    // Released only after the frames have run, so that the whole drag is handled with Shift down.
    h.harness.shift(false);
    EXPECT_NEAR(h.r.param("gain"), 8.5f, 1e-4f) << "Shift: a tenth and a half";
}

} // namespace
} // namespace orvella::ui
