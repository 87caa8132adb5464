// Kesto-Synth's wavetable card in a real insert window beside a real main
// window on a private X server, in the light theme: oscillator 1 switched
// to the wavetable and a WAV file loaded through the scripted file dialog
// show the file's frames and its name, and the card stays dark on screen.

#include "effect_windows/effect_files.hpp"
#include "effect_windows/synth/synth_cards.hpp"

#include "support/app_rig.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"

#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::ui {
namespace {

// Plays a user's way through the synthesizer's editor window: a click on its row in the main
// window, one on the last wave button, one on "Load…", then a scripted answer to the file dialog.
// The fixture builds the project and lends its dialogs to the view, so the load request waits
// until the test answers it under the matching key. Frames run between the steps, because a click
// or an answer shows only in what is painted later. The checks read the painted shapes, the stored
// parameter and at last the screenshot's pixels.
constexpr std::uint64_t k_synth = 50;

struct SynthWindow : test::InsertRowsClipWindow {
    test::ScriptedDialogs dialogs;
    // The base class is built before `dialogs`, so the pointer is handed over in the body, when
    // the member already exists. `project` has to be static, as it is passed on before this object
    // is complete.
    SynthWindow() : InsertRowsClipWindow(project, "Keys", false) { view.file_dialogs = &dialogs; }
    static Project project(std::uint64_t& track, const std::filesystem::path& dir) {
        (void)dir;
        Project p = Project::create("Keys", 48000);
        track = p.add_track("Keys");
        test::add_track_insert(p, Insert{ .id = k_synth, .effect = "synth", .params = { { "osc1_voices", 1.0f } } });
        return p;
    }
    const editors::PaintRecording& shown() const { return watch.shown; }
    /** A click in the insert window; its events reach the editor one a frame. */
    void click_window(editors::Vec2 at) {
        editors::Ui* ui = window_ui(k_synth);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(ui, nullptr);
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        // The move goes in ahead of the button, so the pointer is over the target when the press
        // arrives; the same event object carries the position on into press and release.
        ui->push_event(e);
        e.kind = editors::InputEvent::Kind::Button;
        for (const bool pressed : { true, false }) {
            e.pressed = pressed;
            ui->push_event(e);
        }
        // Up to 20 frames empty the queue. The second call's condition never holds, so it simply
        // runs its two frames for the click's effect to be painted.
        frames_until(k_synth, [&] { return !ui->has_pending_events(); }, 20);
        frames_until(k_synth, [] { return false; }, 2);
    }
    const editors::Shape* text(std::string_view t) const { return test::painted_text(shown(), t); }
};

std::size_t paths_of(const editors::PaintRecording& rec, std::size_t points) {
    // The comparison binds looser than nothing but the addition: each shape adds 1 when it is a
    // path with exactly `points` points, otherwise 0.
    std::size_t n = 0;
    for (const editors::Shape& s : rec)
        n += s.kind == editors::Shape::Kind::Path && s.points.size() == points;
    return n;
}

TEST(SynthWavetableWindow, AFileLoadedInTheInsertWindowShowsItsFramesAndTheCardStaysDarkInTheLightTheme) {
    // The choices are reached through a shared reference, not through the window, so they are
    // reset and the view is picked before the window is built.
    synth_shared_choices() = {};
    synth_shared_choices().view = 1;
    SynthWindow m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    {
        // 12288 samples; the sine advances 0.003 rad a sample, so 2048 of them cover about 6.14
        // rad, just short of a full turn, and successive stretches differ in phase.
        std::vector<float> samples(2048 * 6);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::sin(static_cast<float>(i) * 0.003f);
        ASSERT_TRUE(media::write_wav_f32(m.dir.path() / "glass.wav", media::AudioData::create({ samples }, 48000)));
    }
    m.frames_until(k_synth, [] { return false; }, 3);
    const std::optional<editors::Vec2> row = m.frames.row("Kesto-Synth");
    ASSERT_TRUE(row) << "the synthesizer's row in the strip's inserts";
    m.watch.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_synth, [&] { return m.text("Oscillator 1") != nullptr; }))
        << "the Oscillators view in a window of its own";
    m.frames_until(k_synth, [] { return false; }, 20);  // the picture takes the room left

    // Oscillator 1's five wave buttons, between its title and oscillator 2's.
    const editors::Shape* title = m.text("Oscillator 1");
    // `title` and `next` point into the recording; no frame runs between here and their last use
    // in the loop below.
    const editors::Shape* next = m.text("Oscillator 2");
    ASSERT_NE(next, nullptr);
    std::vector<editors::Rect> buttons;
    // Size alone could match other rectangles, hence the bounds between the two titles. A
    // rectangle whose left edge is already taken is passed over, so a button painted twice counts
    // once.
    for (const editors::Shape& s : m.shown())
        if (s.kind == editors::Shape::Kind::Rect && std::abs(s.rect.width() - 34.0f) < 0.01f &&
            std::abs(s.rect.height() - 22.0f) < 0.01f &&
            s.rect.min.x > title->rect.max.x && s.rect.max.x < next->rect.min.x &&
            std::none_of(buttons.begin(), buttons.end(), [&](const editors::Rect& b) { return b.min.x == s.rect.min.x; }))
            buttons.push_back(s.rect);
    ASSERT_EQ(buttons.size(), 5u);
    // Paint order need not be screen order; after the sort, index 4 is the rightmost button.
    std::sort(buttons.begin(), buttons.end(), [](const editors::Rect& a, const editors::Rect& b) { return a.min.x < b.min.x; });
    m.click_window(buttons[4].center());
    ASSERT_TRUE(m.frames_until(k_synth, [&] { return m.text("Load…") != nullptr; }))
        << "oscillator 1 plays the table";
    m.frames_until(k_synth, [] { return false; }, 10);
    m.click_window(m.text("Load…")->rect.center());
    // The key is made of the chain's owner, the insert and the table's name; the answer below must
    // use the same one to reach this request.
    const std::string key = effect_file_dialog_key(ChainOwner::track(m.track), k_synth, "table1");
    ASSERT_TRUE(m.dialogs.waiting(key)) << m.dialogs.opened.size() << " " << (m.text("Load…") ? "load shown" : "no load");
    m.dialogs.showing.clear();
    m.dialogs.answer(key, m.dir.path() / "glass.wav");
    ASSERT_TRUE(m.frames_until(k_synth, [&] { return m.text("glass") != nullptr && paths_of(m.shown(), 49) == 10; }))
        << "the file's name and its frames";
    // Reads the document, not the paint: the load must also have reached the insert's parameters.
    EXPECT_EQ(m.doc.project().insert(ChainOwner::track(m.track), k_synth)->params.at("osc1_table"), 8.0f);

    m.frames_until(k_synth, [] { return false; }, 12);  // the new table's rows settle
    // The pixels, then the frame they show.
    const editors::RgbaPicture* picture = m.watch.screenshot(k_synth);
    ASSERT_NE(picture, nullptr);
    std::vector<editors::Rect> cards;
    // Keeps the first match only, as the light counterpart to the dark cards.
    std::optional<editors::Rect> section;
    for (const editors::Shape& s : m.shown()) {
        if (s.kind != editors::Shape::Kind::Rect || s.rounding != 8.0f)
            continue;
        if (s.fill == k_screen_card_fill)
            cards.push_back(s.rect);
        else if (s.fill == editors::light_palette().well && !section)
            section = s.rect;
    }
    ASSERT_EQ(cards.size(), 3u) << "two wavetable cards and the help card";
    ASSERT_TRUE(section);
    const auto pixel = [&](editors::Vec2 at) { return test::picture_pixel(*picture, at); };
    for (const editors::Rect& card : cards) {
        // In the side margins halfway down, where no content reaches.
        for (const editors::Vec2 at : { editors::Vec2{ card.min.x + 5.0f, card.center().y },
                                        editors::Vec2{ card.max.x - 5.0f, card.center().y } }) {
            const auto p = pixel(at);
            // The three channels are summed, so the limit is 120 together: (30, 40, 45) gives 115
            // and passes, though one channel is above 40.
            EXPECT_LT(p[0] + p[1] + p[2], 3 * 40) << at.x << ", " << at.y;
        }
    }
    const auto light = pixel({ section->min.x + 5.0f, section->center().y });
    EXPECT_GT(light[0] + light[1] + light[2], 3 * 120) << "the other cards follow the light theme";
    // An ASSERT that fails returns before this line, which is why the test also resets the choices
    // at its start.
    synth_shared_choices() = {};
}

} // namespace
} // namespace orvella::ui
