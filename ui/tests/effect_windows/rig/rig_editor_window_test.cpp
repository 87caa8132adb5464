// The amp rig editor in windows of their own on a private X server: the
// real App with a Kesto-Amp insert's window opened from the rack, whose
// GAIN knob takes a drag, whose arrow steps to the next amp and repaints the
// head in its look, and whose name plate opens the amp picker; and the
// level lamp's pixels in a test window.

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/cabinet_section.hpp"
#include "effect_windows/rig/rig_editor.hpp"
#include "mixer/effect_editing_area.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include "support/https_test_server.hpp"
#include "support/body_window.hpp"
#include "support/capture_files.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/rig_document.hpp"
#include "support/scoped_env.hpp"
#include "support/test_window.hpp"
#include "support/window_rig.hpp"

#include "orvella/media/wav_writer.hpp"
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <cmath>
#include <map>
#include <optional>

namespace orvella::ui::test {
namespace {

using editors::InputEvent;
using editors::PaintRecording;
using editors::Shape;
using editors::Vec2;

constexpr std::uint64_t k_rig = 50;

Project rig_on_a_track(std::map<std::string, float> params) {
    Project p = Project::create("Rig", 48000);
    Track track;
    track.id = 1;
    track.name = "Guitar";
    track.inserts.push_back(Insert{ .id = k_rig, .effect = "amp_rig", .params = std::move(params) });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 1000;
    return p;
}

// The App with the rig's window open, and that window's own input.
struct RigWindow {
    std::shared_ptr<Document> doc{};
    WindowRig w;

    // The screen is tall enough for the whole editor: on a lower one its
    // window stops at the screen and the editor scrolls.
    explicit RigWindow(std::map<std::string, float> params = { { "amp", 3.0f }, { "gain", 0.0f } })
        : w(
              { 1000, 640 },
              [this, params](AppRig& r) {
                  r.adjust = [this, &r, params](AppStart& start) {
                      doc = std::make_shared<Document>(
                          Document::create(rig_on_a_track(params), std::nullopt, r.folders(), false, r.rig.env()));
                      start.document = doc;
                  };
              },
              "1600x1200x24") {}
    editors::Ui* ui() { return w.session->secondary_windows().window_ui(insert_window_name(k_rig)); }
    // Frames of the main window, each followed by the rig's window when
    // its input fell due, as the window loop runs them.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            w.frame();
            w.session->secondary_windows().draw_due(&*w.frames);
        }
    }
    bool open() {
        w.frame(3);
        w.app->rack_view().selected_inserts.push_back({ ChainOwner::track(1), k_rig });
        for (int i = 0; i < 20 && ui() == nullptr; ++i)
            w.frame();
        w.frame(3);
        return ui() != nullptr;
    }
    void push(InputEvent::Kind kind, Vec2 at, bool pressed = false) {
        InputEvent e;
        e.kind = kind;
        e.pos = at;
        e.pressed = pressed;
        ui()->push_event(e);
        frames(2);
    }
    void click(Vec2 at) {
        push(InputEvent::Kind::PointerMoved, at);
        push(InputEvent::Kind::Button, at, true);
        push(InputEvent::Kind::Button, at, false);
        frames(2);
    }
    PaintRecording record() {
        PaintRecording rec;
        // One main frame draws the window once; a due frame after it would
        // paint the same shapes a second time into the recording.
        ui()->set_recording(&rec);
        w.frame();
        ui()->set_recording(nullptr);
        return rec;
    }
    Document& document() { return *w.app->document(); }
    // Where the window's own widgets drew `text` in its last frame.
    Vec2 drawn(std::string_view text) {
        ImGuiContext* main = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(ui()->context());
        const Vec2 at = text_point(ImGui::GetDrawData(), text);
        ImGui::SetCurrentContext(main);
        return at;
    }
    bool shows_drawn(std::string_view text) {
        ImGuiContext* main = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(ui()->context());
        const bool found = !drawn_text(ImGui::GetDrawData(), text).empty();
        ImGui::SetCurrentContext(main);
        return found;
    }
    float param(const std::string& name) { return document().project().insert(ChainOwner::track(1), k_rig)->params.at(name); }
};

TEST(RigEditorWindow, GainTakesADragTheArrowStepsTheAmpAndThePlateOpensThePicker) {
    RigWindow m;
    if (!m.w.ready())
        GTEST_SKIP() << m.w.error;
    ASSERT_TRUE(m.open()) << "the rig's window";
    PaintRecording rec = m.record();
    const Shape* caption = painted_text(rec, "GAIN");
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(painted_text(rec, "US Deluxe"), nullptr);
    // A drag of 150 points up from the knob's middle: 0 to 10, one step.
    const std::size_t before = m.document().history.undo_stack.size();
    const Vec2 knob{ caption->rect.center().x, caption->rect.max.y + 18.0f };
    m.push(InputEvent::Kind::PointerMoved, knob);
    m.push(InputEvent::Kind::Button, knob, true);
    for (int i = 1; i <= 10; ++i)
        m.push(InputEvent::Kind::PointerMoved, { knob.x, knob.y - 15.0f * static_cast<float>(i) });
    m.push(InputEvent::Kind::Button, { knob.x, knob.y - 150.0f }, false);
    EXPECT_FLOAT_EQ(m.param("gain"), 10.0f);
    EXPECT_EQ(m.document().history.undo_stack.size(), before + 1);

    // The head's arrows are the upper two 15-point discs (the cabinet's
    // are under them); the right one steps on.
    rec = m.record();
    std::vector<const Shape*> arrows;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Circle && s.rounding == 15.0f)
            arrows.push_back(&s);
    ASSERT_EQ(arrows.size(), 4u);
    std::sort(arrows.begin(), arrows.end(),
              [](const Shape* a, const Shape* b) { return a->rect.center().y < b->rect.center().y; });
    const Shape* next = arrows[0]->rect.center().x > arrows[1]->rect.center().x ? arrows[0] : arrows[1];
    m.click(next->rect.center());
    EXPECT_EQ(m.param("amp"), 4.0f);
    rec = m.record();
    // The head's plate, not the chain strip's chip of the same name.
    const auto plate = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == "Tweed Deluxe 57" && s.font.size > 11.0f;
    });
    ASSERT_NE(plate, rec.end());
    const Shape* name = &*plate;
    const AmpHeadStyle tweed = amp_head_style(AmpStyle::Tweed);
    EXPECT_EQ(name->fill, tweed.lettering);
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Mesh && !s.mesh.vertices.empty() && s.mesh.vertices[0].color == tweed.covering;
    })) << "the tweed covering";

    m.click(name->rect.center());
    rec = m.record();
    EXPECT_NE(painted_text(rec, "Choose an amp"), nullptr) << "the picker's title";
}

// The card painted with `name` at `size` points, or null.
const Shape* card_text(const PaintRecording& rec, std::string_view name, float size) {
    const auto found = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == name && s.font.size == size;
    });
    return found == rec.end() ? nullptr : &*found;
}

TEST(RigPickerWindow, ABuiltInAmpScrolledToIsLoadedWithItsCabinet) {
    RigWindow m(std::map<std::string, float>{ { "amp", 3.0f }, { "cab", 5.0f } });
    if (!m.w.ready())
        GTEST_SKIP() << m.w.error;
    ASSERT_TRUE(m.open()) << "the rig's window";
    PaintRecording rec = m.record();
    const Shape* all = painted_text(rec, "All amps…");
    ASSERT_NE(all, nullptr);
    m.click(all->rect.center());
    m.frames(2);
    // The body is 470 points high: the British amps lie below it until scrolled to.
    const Shape* plexi = nullptr;
    std::optional<Vec2> over_cards;
    for (int i = 0; i < 12; ++i) {
        rec = m.record();
        const Shape* footer = painted_text(rec, "Click a card to load it");
        const Shape* first = card_text(rec, "US Twin", 14.0f);
        plexi = card_text(rec, "Brit Plexi 100", 14.0f);
        ASSERT_NE(footer, nullptr);
        ASSERT_NE(first, nullptr);
        if (!over_cards)
            over_cards = Vec2{ first->rect.center().x, first->rect.center().y + 40.0f };
        if (plexi != nullptr && plexi->rect.max.y + 60.0f < footer->rect.min.y)
            break;
        InputEvent wheel;
        wheel.kind = InputEvent::Kind::Wheel;
        wheel.pos = *over_cards;
        wheel.delta = { 0.0f, -60.0f };
        m.push(InputEvent::Kind::PointerMoved, *over_cards);
        m.ui()->push_event(wheel);
        m.frames(2);
    }
    ASSERT_NE(plexi, nullptr);
    m.push(InputEvent::Kind::PointerMoved, plexi->rect.center());
    m.click(plexi->rect.center());
    m.frames(2);
    EXPECT_EQ(m.param("amp"), 8.0f);
    EXPECT_EQ(m.param("cab"), 1.0f);
    rec = m.record();
    EXPECT_EQ(painted_text(rec, "Click a card to load it"), nullptr) << "the picker closed";
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == "Brit Plexi 100" && s.font.size > 11.0f;
    })) << "the head's plate";
}

// The App over a library of its own: one amp-and-cabinet capture in the
// library's folder, scanned when the picker asks.
struct LibraryWindow {
    testing::TempDir config{};
    ScopedEnv env{ "XDG_CONFIG_HOME", config.path().string() };
    RigWindow m{ std::map<std::string, float>{ { "amp", 3.0f }, { "cab", 5.0f } } };

    LibraryWindow() {
        const std::filesystem::path gear = config.path() / "orvella/nam";
        std::filesystem::create_directories(gear);
        std::ofstream(gear / "stack.nam") << small_capture(R"("name": "Stack Rig", "gear_type": "amp_cab")");
        std::ofstream(config.path() / "orvella/nam-folders.json")
            << "[\"" << (config.path() / "orvella/nam").string() << "\"]";
        invalidate_capture_library();
    }

    /** Opens the rig's window, its picker through "All amps…", then the
        picker's "My library" tab; the link's place, none when the window or
        the link is missing. */
    std::optional<Vec2> open_my_library() {
        if (!m.open())
            return std::nullopt;
        const PaintRecording editor = m.record();
        const Shape* all = painted_text(editor, "All amps…");
        if (all == nullptr)
            return std::nullopt;
        const Vec2 all_amps = all->rect.center();
        m.click(all_amps);
        m.frames(2);
        m.click(m.drawn("My library"));
        return all_amps;
    }
};

TEST(RigPickerWindow, ALibraryCardOfAFullRigLoadsAsDirectWithItsNameOnTheHead) {
    LibraryWindow l;
    RigWindow& m = l.m;
    if (!m.w.ready())
        GTEST_SKIP() << m.w.error;
    const std::optional<Vec2> all_amps = l.open_my_library();
    ASSERT_TRUE(all_amps) << "the rig's window and its picker";
    PaintRecording rec;
    const Shape* card = nullptr;
    for (int i = 0; i < 100 && card == nullptr; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A scan an earlier test started may publish its own list first.
        if (i % 20 == 19)
            invalidate_capture_library();
        rec = m.record();
        card = card_text(rec, "Stack Rig", 13.0f);
    }
    ASSERT_NE(card, nullptr) << "the scanned card";
    EXPECT_NE(painted_text(rec, "Amps + cab \xC2\xB7 1 capture"), nullptr);
    EXPECT_TRUE(m.shows_drawn("\xE2\x98\x86")) << "the hollow star is a glyph of the font";
    m.push(InputEvent::Kind::PointerMoved, card->rect.center());
    m.click(card->rect.center());
    m.frames(2);
    EXPECT_EQ(m.param("amp"), 0.0f);
    EXPECT_EQ(m.param("cab"), 9.0f);
    rec = m.record();
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == "Stack Rig" && s.font.size > 11.0f;
    })) << "the head's plate";

    // A favourite's star: the full glyph.
    CaptureNotes notes;
    notes[l.config.path() / "orvella/nam/stack.nam"].favorite = true;
    save_capture_meta(notes);
    invalidate_capture_library();
    m.click(*all_amps);
    bool full = false;
    for (int i = 0; i < 100 && !full; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (i % 20 == 19)
            invalidate_capture_library();
        m.frames(1);
        full = m.shows_drawn("\xE2\x98\x85");
    }
    EXPECT_TRUE(full) << "the full star is a glyph of the font";
}

TEST(RigPickerWindow, AddCapturesAnsweredShowsTheScanNoticeThenTheCards) {
    LibraryWindow l;
    RigWindow& m = l.m;
    if (!m.w.ready())
        GTEST_SKIP() << m.w.error;
    ASSERT_TRUE(l.open_my_library()) << "the rig's window and its picker";
    PaintRecording rec = m.record();
    const Shape* add = painted_text(rec, "Add captures…");
    ASSERT_NE(add, nullptr);
    const Vec2 at = add->rect.center();
    m.click(at);
    m.click(at);
    EXPECT_EQ(m.w.r.dialogs->opened, std::vector<std::string>{ "nam-captures" }) << "one dialog while it is open";

    std::vector<std::filesystem::path> chosen;
    for (const char* title : { "Alpha Amp", "Beta Amp" }) {
        const std::filesystem::path file = l.config.path() / "chosen" / (std::string(title) + ".nam");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << small_capture(R"("name": ")" + std::string(title) + R"(", "gear_type": "amp")");
        chosen.push_back(file);
    }
    m.w.r.dialogs->answer_many("nam-captures", chosen);
    // The window draws when input falls due: a pointer move stands for the
    // repaint the dialog's worker asks for.
    const auto frame_recorded = [&] {
        InputEvent moved;
        moved.kind = InputEvent::Kind::PointerMoved;
        moved.pos = { at.x + 1.0f, at.y + 40.0f };
        m.ui()->push_event(moved);
        return m.record();
    };
    rec = frame_recorded();
    EXPECT_NE(painted_text(rec, "Looking for captures…"), nullptr);
    bool both = false;
    for (int i = 0; i < 100 && !both; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rec = frame_recorded();
        // A lone capture of a gear folder in "Imported" is named by its file.
        both = card_text(rec, "Alpha Amp.nam", 13.0f) != nullptr && card_text(rec, "Beta Amp.nam", 13.0f) != nullptr;
    }
    EXPECT_TRUE(both) << "the imported cards";
}

// The pedal bodies of a recording, left to right.
std::vector<const Shape*> pedal_bodies(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == 9.0f && s.rect.width() == 124.0f && s.fill.a == 255)
            out.push_back(&s);
    return out;
}

// The online service pointed at a local server, with a session stored, so a
// request made without the user asking would reach it and be counted; and a
// configuration folder of the test's own, where a download's capture library
// and notes go.
struct SignedInService {
    orvella::testing::TempDir dir{};
    ScopedEnv config{ "XDG_CONFIG_HOME", (dir.path() / "config").string() };
    HttpsTestServer server{};
    SignedInService() {
        override_online_api_base(server.address() + "/api/v1");
        override_trusted_authorities(server.certificate().string());
        override_tokens_path(dir.path() / "tone3000.json");
        std::ofstream(dir.path() / "tone3000.json") << R"({"access":"tok","refresh":"r","expires_at":99999999999})";
    }
    ~SignedInService() {
        override_online_api_base(std::nullopt);
        override_trusted_authorities(std::nullopt);
        override_tokens_path(std::nullopt);
    }
};

TEST(RigEditorWindow, StartingOpeningTheEditorAndThePickerSendNothingOnline) {
    SignedInService service;
    {
        RigWindow m;
        if (!m.w.ready())
            GTEST_SKIP() << m.w.error;
        ASSERT_TRUE(m.open()) << "the rig's window";
        PaintRecording rec = m.record();
        const auto plate = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
            return s.kind == Shape::Kind::Text && s.text == "US Deluxe" && s.font.size > 11.0f;
        });
        ASSERT_NE(plate, rec.end());
        m.click(plate->rect.center());
        rec = m.record();
        EXPECT_NE(painted_text(rec, "Choose an amp"), nullptr) << "the picker's title";
        m.frames(10);
    }
    {
        // Signed out, the browser shows its prompt and asks nothing either.
        sign_out();
        RigWindow m;
        ASSERT_TRUE(m.open()) << "the rig's window";
        PaintRecording rec = m.record();
        const Shape* amps = painted_text(rec, "Amps on TONE3000…");
        ASSERT_NE(amps, nullptr);
        m.click(amps->rect.center());
        m.frames(5);
        rec = m.record();
        EXPECT_NE(painted_text(rec, "Sign in to TONE3000…"), nullptr);
        EXPECT_NE(painted_text(rec, "Search all of TONE3000…"), nullptr);
        EXPECT_EQ(painted_text(rec, "Sign out"), nullptr);
    }
    EXPECT_EQ(service.server.all_requests(), 0);
}

/** Serves one amp tone titled `title` with one capture. */
void serve_crunch_tone(HttpsTestServer& server, const std::string& title = "Crunch Plexi") {
    server.answer("/api/v1/user", { 200, R"({"username":"me"})" });
    server.answer("/api/v1/tones/trending?gear=amp",
                  { 200, R"({"data":[{"id":77,"title":")" + title + R"(","gear":"amp","format":"nam"}]})" });
    server.answer("/api/v1/tones/trending?gear=amp-cab", { 200, R"({"data":[]})" });
    server.answer("/api/v1/models?tone_id=77&page_size=100",
                  { 200, R"({"data":[{"id":1,"name":"crunch","model_url":")" + server.address() + R"(/m/crunch.nam"}]})" });
    server.answer("/api/v1/models?tone_id=77&page_size=100&architecture=2", { 200, R"({"data":[]})" });
    server.answer("/m/crunch.nam", { 200, small_capture() });
}

/** Opens the browser from "Amps on TONE3000…" and gives a point on the
    card titled `title` once it is listed. */
std::optional<Vec2> crunch_card(RigWindow& m, const std::string& title = "Crunch Plexi") {
    PaintRecording rec = m.record();
    const Shape* amps = painted_text(rec, "Amps on TONE3000…");
    if (amps == nullptr)
        return std::nullopt;
    m.click(amps->rect.center());
    for (int i = 0; i < 200; ++i) {
        m.frames(1);
        rec = m.record();
        if (const Shape* shown = painted_text(rec, title))
            return Vec2{ shown->rect.center().x, shown->rect.min.y - 60.0f };
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

TEST(RigEditorWindow, ACardOfTheBrowserIsDownloadedIntoTheAmpSlotWhileTheBrowserStaysOpen) {
    SignedInService service;
    serve_crunch_tone(service.server);
    RigWindow m;
    if (!m.w.ready())
        GTEST_SKIP() << m.w.error;
    ASSERT_TRUE(m.open()) << "the rig's window";
    const std::optional<Vec2> card = crunch_card(m);
    ASSERT_TRUE(card) << "the tone's card";
    m.click(*card);
    PaintRecording rec = m.record();
    // Hovered, the card shows its pill.
    EXPECT_NE(painted_text(rec, "Load"), nullptr);
    const auto files = [&] { return m.document().project().insert(ChainOwner::track(1), k_rig)->files; };
    for (int i = 0; i < 300 && !files().contains("amp"); ++i) {
        m.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(files().contains("amp"));
    EXPECT_NE(files().at("amp").str().find("Crunch Plexi"), std::string::npos) << files().at("amp").str();
    m.frames(3);
    rec = m.record();
    EXPECT_NE(painted_text(rec, "A click on a tone downloads it and loads it"), nullptr) << "the browser stays open";
    // Its name on the head and on the chain strip's chip, beside the card's title.
    const std::vector<std::string> texts = painted_texts(rec);
    EXPECT_GE(std::count(texts.begin(), texts.end(), "Crunch Plexi"), 3);
}

TEST(RigEditorWindow, APickedToneShowsOpeningInTheStripWhileItStarts) {
    SignedInService service;
    // A title of its own: no folder of an earlier test's download is reused.
    serve_crunch_tone(service.server, "Slow Plexi");
    // The token's refresh never answers: the download stays at its start.
    Answer stuck;
    stuck.silent = true;
    service.server.answer("/api/v1/oauth/token", stuck);
    RigWindow m;
    if (!m.w.ready())
        GTEST_SKIP() << m.w.error;
    ASSERT_TRUE(m.open()) << "the rig's window";
    const std::optional<Vec2> card = crunch_card(m, "Slow Plexi");
    ASSERT_TRUE(card) << "the tone's card";
    std::ofstream(service.dir.path() / "tone3000.json") << R"({"access":"tok","refresh":"r","expires_at":0})";
    m.click(*card);
    m.frames(2);
    const PaintRecording rec = m.record();
    EXPECT_NE(painted_text(rec, "Opening Slow Plexi"), nullptr);
    EXPECT_NE(painted_text(rec, "Slow Plexi"), nullptr) << "the browser stays open on its list";
}

TEST(RigEditorWindow, ThePlusAddsAPedalAndADragSwapsTwo) {
    RigWindow m(std::map<std::string, float>{});
    if (!m.w.ready())
        GTEST_SKIP() << m.w.error;
    ASSERT_TRUE(m.open()) << "the rig's window";
    const auto add = [&](std::string_view type) {
        const PaintRecording rec = m.record();
        const Shape* plus = painted_text(rec, "+");
        ASSERT_NE(plus, nullptr);
        m.click(plus->rect.center());
        m.frames(2);
        for (const char* heading : { "Drive", "Dynamics and filter", "Modulation", "Delay and reverb" })
            EXPECT_TRUE(m.shows_drawn(heading)) << heading;
        m.click(m.drawn(type));
    };
    add("Green Drive");
    EXPECT_EQ(m.param("p1_type"), 2.0f);
    EXPECT_EQ(m.document().history.undo_stack.size(), 1u);
    PaintRecording rec = m.record();
    std::vector<const Shape*> bodies = pedal_bodies(rec);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]->fill, editors::Rgba::rgb(60, 170, 90));

    add("Chorus");
    EXPECT_EQ(m.param("p2_type"), 6.0f);
    rec = m.record();
    bodies = pedal_bodies(rec);
    ASSERT_EQ(bodies.size(), 2u);
    const Vec2 from = bodies[1]->rect.center();
    const Vec2 to{ bodies[0]->rect.min.x + 10.0f, from.y };
    m.push(InputEvent::Kind::PointerMoved, from);
    m.push(InputEvent::Kind::Button, from, true);
    for (int i = 1; i <= 6; ++i)
        m.push(InputEvent::Kind::PointerMoved, { from.x + (to.x - from.x) * static_cast<float>(i) / 6.0f, from.y });
    m.push(InputEvent::Kind::Button, to, false);
    EXPECT_EQ(m.param("p1_type"), 6.0f);
    EXPECT_EQ(m.param("p2_type"), 2.0f);
    EXPECT_EQ(m.document().history.undo_stack.back().label, "Move pedals");
    EXPECT_EQ(m.document().history.undo_stack.size(), 3u);
}

TEST(RigEditorWindow, TheCabinetsMenuTheDiBoxAndAnImpulseFromTheDialog) {
    RigWindow m(std::map<std::string, float>{ { "amp", 3.0f }, { "cab", 5.0f } });
    if (!m.w.ready())
        GTEST_SKIP() << m.w.error;
    ASSERT_TRUE(m.open()) << "the rig's window";
    // The drawing: the name under it is 10 below its bottom.
    PaintRecording rec = m.record();
    const auto name = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == "1x12 US (open)" && s.font.size == 13.0f;
    });
    ASSERT_NE(name, rec.end());
    m.click({ name->rect.center().x, name->rect.min.y - 40.0f });
    m.frames(2);
    std::size_t rows = 0;
    for (const std::string_view cabinet : cabinet_names())
        rows += m.shows_drawn(cabinet) ? 1 : 0;
    EXPECT_EQ(rows, 11u);
    m.click(m.drawn("Direct"));
    EXPECT_EQ(m.param("cab"), 9.0f);
    rec = m.record();
    EXPECT_NE(painted_text(rec, "DI"), nullptr);

    // The drawing's menu again, for the impulse response.
    const Shape* di = painted_text(rec, "DI");
    ASSERT_NE(di, nullptr);
    m.click(di->rect.center());
    m.frames(2);
    m.click(m.drawn("Impulse response"));
    EXPECT_EQ(m.param("cab"), 10.0f);
    rec = m.record();
    const Shape* load = painted_text(rec, "Load impulse…");
    ASSERT_NE(load, nullptr);
    m.click(load->rect.center());
    const std::size_t before = m.document().history.undo_stack.size();
    const std::filesystem::path wav = m.w.r.dir.path() / "room.wav";
    ASSERT_TRUE(media::write_wav_f32(wav, media::AudioData::create({ std::vector<float>(480, 0.0f) }, 48000)));
    m.w.r.dialogs->showing.clear();
    m.w.r.dialogs->answer(rig_ir_dialog_key(k_rig), wav);
    m.frames(3);
    rec = m.record();
    EXPECT_NE(painted_text(rec, "IR: room"), nullptr);
    EXPECT_EQ(m.document().history.undo_stack.size(), before + 1);
    EXPECT_EQ(m.document().history.undo_stack.back().label, "Load file");
}

// The rig editor alone in a test window, at the levels of the test.
class LampWindow : public PrivateServerTest {
protected:
    RigDocument r{};
    RigEditorState state{};
    std::vector<float> levels{};
    BodyWindow app{};
    std::unique_ptr<editors::WindowSession> session{};
};

TEST_F(LampWindow, TheLampsPixelsFollowTheInputLevel) {
    session = open_test_window({ 1000, 700 });
    ASSERT_NE(session, nullptr);
    app.at = { 0, 0 };
    app.size = Vec2{ 1000, 700 };
    std::optional<Vec2> lamp;
    app.body = [&](editors::Ui& ui) {
        InsertParamHost host = r.host();
        PaintRecording rec;
        ui.set_recording(&rec);
        rig_editor(ui, host, levels, state, nullptr);
        ui.set_recording(nullptr);
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Circle && s.rounding == 4.0f)
                lamp = s.rect.center();
    };
    struct Case {
        std::vector<float> levels;
        editors::Rgba colour;
    };
    for (const Case& c : { Case{ { -2.0f }, editors::Rgba::rgb(232, 72, 72) }, Case{ { -20.0f }, editors::Rgba::rgb(86, 196, 110) },
                           Case{ { -60.0f }, editors::dark_palette().well } }) {
        levels = c.levels;
        for (int i = 0; i < 3; ++i)
            session->frame(app);
        ASSERT_TRUE(lamp);
        const Vec2 size = session->window().inner_size();
        const int width = static_cast<int>(size.x);
        const std::vector<std::uint8_t> pixels =
            editors::testing::shown_pixels(session->window().handle(), width, static_cast<int>(size.y));
        ASSERT_FALSE(pixels.empty());
        const std::size_t at = (static_cast<std::size_t>(lamp->y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(lamp->x)) * 3;
        SCOPED_TRACE(c.levels[0]);
        EXPECT_NEAR(pixels[at], c.colour.r, 1);
        EXPECT_NEAR(pixels[at + 1], c.colour.g, 1);
        EXPECT_NEAR(pixels[at + 2], c.colour.b, 1);
    }
}

} // namespace
} // namespace orvella::ui::test
