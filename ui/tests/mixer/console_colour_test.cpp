// The console colour pieces in headless frames: the power switch, a
// track's console menu and the console dot, the harmonics kept per 5 % step,
// and gain staging over real WAV files loaded through the media pool.

#include "mixer/console_menu.hpp"
#include "mixer/console_models.hpp"
#include "mixer/console_panel.hpp"
#include "mixer/gain_staging.hpp"

#include "orvella/ui/mixer/track_level.hpp"

#include "support/document_fixture.hpp"
#include "support/menu_popups.hpp"
#include "support/popup_rig.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Shape;
using test::painted_text;
namespace fs = std::filesystem;

// A project of one track, "Vox", in a document whose media loads wait.
struct Fixture {
    // Declared before the document, which is created from its env(), and so destroyed after it.
    test::Rig rig{};
    std::uint64_t vox = 0;
    std::optional<Document> doc{};

    Fixture() {
        Project p = Project::create("Console", 48000);
        vox = p.add_track("Vox");
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    // Setting up goes through the history like a user's edit and adds to the undo stack, so tests
    // that count steps take their starting count after it.
    void edit(const std::function<void(Project&)>& change) { doc->history.edit("Set up", std::nullopt, change); }
    // Looks the track up at each call, so a test sees the state after the latest edit. Vox is
    // never removed, which the unchecked dereference relies on.
    const Track& track() const { return *doc->project().track(vox); }
};

// The colour has to match exactly, alpha included, and a stroke without width does not count
// because nothing of it would be seen.
bool paints_stroke(const editors::PaintRecording& rec, Rgba colour) {
    for (const Shape& s : rec)
        if (s.stroke.color == colour && s.stroke.width > 0)
            return true;
    return false;
}

TEST(ConsoleColorsSwitch, TwoClicksAreTwoStepsAndTheSymbolShowsTheState) {
    Fixture f;
    test::PopupRig rig;
    editors::Response shown;
    // Each drawn frame overwrites `shown`, so its rectangle and tooltip are those of the latest
    // frame. The lambda holds references to locals, which live as long as the rig is used.
    rig.draw = [&](editors::Ui& ui) { shown = console_colors_switch(ui, *f.doc); };
    editors::PaintRecording rec = rig.settle();
    EXPECT_TRUE(paints_stroke(rec, Rgba::rgb(86, 196, 110))) << "green for the Neutral model";
    EXPECT_EQ(shown.tooltip, "Console colors on: click to switch them all off, at the same level");

    // Taken once and used for both clicks, which relies on the switch keeping its place when its
    // state changes.
    const editors::Vec2 centre = shown.rect.center();
    for (int i = 0; i < 2; ++i) {
        rig.h.click(centre);
        // The frames after the click let the edit and the redraw finish; only then is a frame
        // recorded, otherwise the old state might still be seen.
        rig.h.frames_until_idle(rig.body());
        rec = rig.h.record(rig.body());
        if (i == 0) {
            EXPECT_TRUE(f.doc->project().console_off);
            EXPECT_TRUE(paints_stroke(rec, Rgba{ 94, 99, 109, 179 })) << "dimmed while off";
            EXPECT_EQ(shown.tooltip, "Console colors off: click to hear them again");
        }
    }
    EXPECT_FALSE(f.doc->project().console_off);
    ASSERT_GE(f.doc->history.undo_stack.size(), 2u);
    // undo() returns the label of the step it takes back, so the labels come newest first: the
    // second click's "on", then the first click's "off". After both the consoles are on again, as
    // at the start.
    EXPECT_EQ(f.doc->history.undo(), "Console colors on");
    EXPECT_EQ(f.doc->history.undo(), "Console colors off");
    EXPECT_FALSE(f.doc->project().console_off);

    f.edit([](Project& p) { p.console.model = ConsoleModel::Discrete; });
    rec = rig.h.record(rig.body());
    EXPECT_TRUE(paints_stroke(rec, Rgba::rgb(79, 163, 224))) << "the model's colour while on";
}

// The draw function captures `this`, so a MenuRig must stay where it was made and cannot be copied
// or moved. The fixture is declared first because settle() already draws its document.
struct MenuRig {
    Fixture f;
    test::PopupRig rig;
    MenuRig() {
        rig.draw = [this](editors::Ui& ui) { console_color_menu(ui, *f.doc, f.vox); };
        rig.settle();
    }
    // Whether the row of `text` is drawn in the selected look.
    bool selected(std::string_view text) {
        // The recording is kept in a local because `label` points into it and row_ticked searches
        // it again for the selection fill.
        const editors::PaintRecording rec = rig.h.record(rig.body());
        const Shape* label = painted_text(rec, text);
        // A missing row is reported here. Without this, the false returned below would let an
        // EXPECT_FALSE on the selection pass for a row that is not drawn at all.
        EXPECT_NE(label, nullptr) << text;
        if (label == nullptr)
            return false;
        return test::row_ticked(rec, *label, rig.h.ui().style().visuals.selection_fill);
    }
};

// The rows show display names while the project stores the enum: British Warm is Iron, British
// Bright is Imperial, American Punch is Discrete, Nashville is Velvet and Neutral is Clean. A
// track without a console of its own follows the project, and the first row then names the
// project's model.
TEST(ConsoleColorMenu, FollowingTheProjectAndChoosingAModelOfItsOwn) {
    MenuRig m;
    Fixture& f = m.f;
    EXPECT_TRUE(m.selected("As the project (Neutral)"));
    EXPECT_FALSE(m.selected("Nashville"));
    EXPECT_EQ(painted_text(m.rig.h.record(m.rig.body()), "Amount"), nullptr);

    // A model taken while following the project copies the project's amount.
    f.edit([](Project& p) { p.console = { ConsoleModel::Imperial, 30.0f }; });
    // The first row's text contains the project's model, so the menu has to be drawn again before
    // the row can be found under its new name.
    m.rig.settle();
    EXPECT_TRUE(m.selected("As the project (British Bright)"));
    // Counted after the setup edit, so that edit is not part of the difference checked below.
    const std::size_t steps = f.doc->history.undo_stack.size();
    m.rig.click("British Warm");
    ASSERT_TRUE(f.track().console);
    EXPECT_EQ(*f.track().console, (Console{ ConsoleModel::Iron, 30.0f }));
    EXPECT_EQ(f.doc->history.undo_stack.back().label, "Track console");
    EXPECT_TRUE(m.rig.shown) << "the menu stays open for the amount";

    // Its own amount is kept when it switches model, and shown in the model's colour.
    f.edit([](Project& p) { p.console.amount = 80.0f; });
    m.rig.click("Nashville");
    EXPECT_EQ(*f.track().console, (Console{ ConsoleModel::Velvet, 30.0f }));
    const editors::PaintRecording rec = m.rig.h.record(m.rig.body());
    ASSERT_NE(painted_text(rec, "Nashville"), nullptr);
    EXPECT_EQ(painted_text(rec, "Nashville")->fill, Rgba::rgb(186, 98, 146));
    EXPECT_NE(painted_text(rec, "Amount"), nullptr);
    EXPECT_FALSE(m.selected("As the project (British Bright)"));

    m.rig.click("Nashville");
    // The three steps are the click on British Warm, the edit of the project's amount to 80 and
    // the first click on Nashville. The second click on Nashville adds none.
    EXPECT_EQ(f.doc->history.undo_stack.size(), steps + 3) << "the chosen model again records nothing";

    m.rig.click("Neutral");
    // Neutral is stored as the track's own choice. It does not clear the console, so the track
    // stops following the project just as with the other models.
    EXPECT_EQ(f.track().console->model, ConsoleModel::Clean);
    EXPECT_EQ(painted_text(m.rig.h.record(m.rig.body()), "Amount"), nullptr) << "no amount for Neutral";

    // Back to the project, a model then takes the project's amount again.
    m.rig.click("As the project (British Bright)");
    EXPECT_FALSE(f.track().console);
    m.rig.click("American Punch");
    // The 80 comes from the project. The 30 the track had before was dropped when its console was
    // cleared, so it does not come back.
    EXPECT_EQ(*f.track().console, (Console{ ConsoleModel::Discrete, 80.0f }));
}

// Both amount sliders, the project's and a track's own: each drag is one
// step, so one undo takes back the second drag only.
TEST(ConsoleAmountSliders, EachDragIsOneStep) {
    // `track` chooses which slider is drawn and which amount is read; `label` is the undo label
    // expected for it.
    struct Case {
        const char* name;
        bool track;
        const char* label;
    };
    for (const Case c : { Case{ "project", false, "Console amount" }, Case{ "track", true, "Track console" } }) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Both consoles start at 50, so one set of checks serves both cases. Neither model is
        // Neutral, because the track's menu shows no amount for that one.
        f.edit([&](Project& p) {
            p.console = { ConsoleModel::Imperial, 50.0f };
            p.track_mut(f.vox)->console = Console{ ConsoleModel::Iron, 50.0f };
        });
        // Reads the document at each call, so it gives the amount after the latest drag or undo.
        const auto amount = [&] { return c.track ? f.track().console->amount : f.doc->project().console.amount; };
        test::PopupRig rig;
        rig.draw = [&](editors::Ui& ui) {
            if (c.track)
                console_color_menu(ui, *f.doc, f.vox);
            else
                console_settings_section(ui, true, *f.doc, f.doc->project().console.amount);
        };
        rig.settle();
        const std::size_t steps = f.doc->history.undo_stack.size();
        const editors::Rect label = rig.at("Amount");
        // The slider has no text of its own to search for, so the point is taken 60 to the right
        // of its label, at the same height.
        const editors::Vec2 slider{ label.max.x + 60.0f, label.center().y };
        for (int drag = 0; drag < 2; ++drag) {
            // Both drags start from the same point but end 30 and 50 to the right, so the second
            // leaves a different amount and cannot pass for no change.
            rig.h.drag(slider, { slider.x + 30.0f + 20.0f * static_cast<float>(drag), slider.y }, 4);
            rig.h.frames_until_idle(rig.body());
        }
        ASSERT_EQ(f.doc->history.undo_stack.size(), steps + 2);
        EXPECT_EQ(f.doc->history.undo_stack.back().label, c.label);
        // Both drags carry the same merge id and still give two steps, so the id joins only the
        // changes within one drag. The track's id is part of it, which keeps the drags of
        // different tracks apart.
        EXPECT_EQ(f.doc->history.undo_stack.back().merge_id,
                  c.track ? "console-amount:" + std::to_string(f.vox) : std::string("console-amount"));
        // Holds in both cases: a drag on either slider leaves the track's model alone.
        EXPECT_EQ(f.track().console->model, ConsoleModel::Iron);
        const float after = amount();
        EXPECT_NE(after, 50.0f);
        f.doc->history.undo();
        EXPECT_NE(amount(), after);
        // The amount is neither the final one nor the initial 50, so the undo stopped at the end
        // of the first drag.
        EXPECT_NE(amount(), 50.0f);
    }
}

// `own` is the track's console, empty when it follows the project. `filled` and `ring` say which
// circles must be painted; an unfilled dot must appear as a hollow one.
struct DotCase {
    const char* name;
    ChainOwner::Kind kind;
    std::optional<Console> own;
    Console project;
    bool off;
    bool filled;
    bool ring;
    const char* tooltip;
};

TEST(StripConsoleDot, ShowsTheConsoleInEffect) {
    // An amount of 0 counts as neutral, so Nashville at 0 is hollow, but the ring still marks a
    // console of the track's own. With the consoles switched off the dot is hollow too, yet the
    // tooltip goes on naming the model and amount. A clip is neutral whatever the project uses.
    const DotCase cases[] = {
        { "own Nashville at 0", ChainOwner::Kind::Track, Console{ ConsoleModel::Velvet, 0.0f }, {}, false, false,
          true, "Console: neutral. Click to change it" },
        { "following British Warm", ChainOwner::Kind::Track, std::nullopt, { ConsoleModel::Iron, 30.0f }, false,
          true, false, "Console: British Warm, 30 %. Click to change it" },
        { "master while off", ChainOwner::Kind::Master, std::nullopt, { ConsoleModel::Iron, 50.0f }, true, false,
          false, "Console: British Warm, 50 %. Click to change it" },
        { "clip", ChainOwner::Kind::Clip, std::nullopt, { ConsoleModel::Iron, 50.0f }, false, false, false,
          "Console: neutral. Click to change it" },
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.edit([&](Project& p) {
            p.console = c.project;
            p.console_off = c.off;
            p.track_mut(f.vox)->console = c.own;
        });
        // Only the track cases need the id of Vox. The master and clip cases pass 77, which
        // belongs to nothing the fixture created.
        const ChainOwner owner{ c.kind, c.kind == ChainOwner::Kind::Track ? f.vox : 77 };
        // The colour to look for comes from effective_console itself. What is tested independently
        // is the table's share: which circles appear and what the tooltip says.
        const EffectiveConsole shown = effective_console(f.doc->project(), owner);
        const Rgba colour = console_model_colour(shown.console.model);
        editors::testing::Harness h;
        editors::Response dot;
        const auto body = [&](editors::Ui& ui) { dot = strip_console_dot(ui, *f.doc, owner); };
        h.frame(body);
        const editors::PaintRecording rec = h.record(body);
        EXPECT_EQ(dot.rect.width(), 13.0f);
        // Each circle is recognised by its colour and its `rounding` together: 3.5 for the filled
        // dot, 3.0 for the dimmed hollow one and 5.5 for the ring. Each comparison adds 0 or 1, so
        // a circle painted twice would fail the checks below.
        int filled = 0, hollow = 0, rings = 0;
        for (const Shape& s : rec) {
            if (s.kind != Shape::Kind::Circle)
                continue;
            filled += s.fill == colour && s.rounding == 3.5f;
            hollow += s.stroke.color == scale_rgb(colour, 0.6f, 153) && s.rounding == 3.0f;
            rings += s.stroke.color == colour && s.rounding == 5.5f;
        }
        EXPECT_EQ(filled, c.filled ? 1 : 0);
        EXPECT_EQ(hollow, c.filled ? 0 : 1);
        EXPECT_EQ(rings, c.ring ? 1 : 0);
        EXPECT_EQ(dot.tooltip, c.tooltip);
        // A fixed value for once, because the colour used above is taken from the model table and
        // would follow any change there.
        if (c.kind == ChainOwner::Kind::Clip) {
            EXPECT_EQ(scale_rgb(colour, 0.6f, 153), (Rgba{ 90, 90, 90, 153 })) << "grey";
        }

        // A click opens the popup for every owner, but only the track and the master get the
        // console menu's heading in it.
        h.click(dot.rect.center());
        h.frames_until_idle(body);
        const editors::PaintRecording open = h.record(body);
        if (c.kind == ChainOwner::Kind::Clip) {
            EXPECT_TRUE(test::painted_texts(open).empty()) << "a clip's popup is empty";
        } else {
            EXPECT_NE(painted_text(open, "Console color"), nullptr);
        }
    }
}

TEST(StripConsoleDot, TheTooltipRoundsTheAmountToAWholeNumber) {
    EXPECT_EQ(console_dot_tooltip({ ConsoleModel::Imperial, 49.5f }), "Console: British Bright, 50 %. Click to change it");
    EXPECT_EQ(console_dot_tooltip({ ConsoleModel::Imperial, 12.49f }), "Console: British Bright, 12 %. Click to change it");
    // The model alone makes this neutral: the amount of 80 is left out of the text.
    EXPECT_EQ(console_dot_tooltip({ ConsoleModel::Clean, 80.0f }), "Console: neutral. Click to change it");
}

TEST(ConsoleHarmonics, OneMeasurementPerModelAndFivePercentStep) {
    editors::testing::Harness h;
    int calls = 0;
    std::vector<float> amounts;
    // Stands in for the real measurement and counts its calls. The first value contains the
    // amount, −88 for 48 and −87.4 for 47.4, so a result shows which measurement it came from.
    const HarmonicsMeasure counting = [&](std::uint64_t model, float amount, float level) {
        ++calls;
        amounts.push_back(amount);
        EXPECT_EQ(model, 1u);
        EXPECT_EQ(level, -12.0f);
        return std::array<float, 5>{ -40.0f - amount, -50.0f, -60.0f, -70.0f, -80.0f };
    };
    std::array<float, 5> at48{}, at52{}, at47{};
    // An amount belongs to the nearest multiple of 5: 48 / 5 = 9.6 and 52 / 5 = 10.4 both go to
    // entry 10, while 47.4 / 5 = 9.48 and 45 / 5 = 9 go to entry 9. Four requests therefore need
    // two measurements, each made at the amount that came first.
    h.frame([&](editors::Ui& ui) {
        at48 = console_harmonics(ui, ConsoleModel::Iron, 48.0f, counting);
        at52 = console_harmonics(ui, ConsoleModel::Iron, 52.0f, counting);
        at47 = console_harmonics(ui, ConsoleModel::Iron, 47.4f, counting);
        console_harmonics(ui, ConsoleModel::Iron, 45.0f, counting);
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(amounts, (std::vector<float>{ 48.0f, 47.4f })) << "measured at the exact amount";
    EXPECT_EQ(at52, at48);
    EXPECT_NE(at47, at48);
    EXPECT_EQ(console_harmonics_key(ConsoleModel::Iron, 47.4f), console_harmonics_key(ConsoleModel::Iron, 45.0f))
        << "47.4 falls in entry 9";
    // The model is part of the key, so two models at the same amount do not share an entry.
    EXPECT_NE(console_harmonics_key(ConsoleModel::Iron, 48.0f), console_harmonics_key(ConsoleModel::Velvet, 48.0f));
}

// Tracks playing WAV files at known levels: each file alternates +a and −a,
// so every window's mean square is exactly a².
struct StagingFixture {
    // The first member and so the last destroyed: the document that plays the files is gone before
    // their directory is.
    testing::TempDir dir{};
    test::Rig rig{};
    // Tests finish this project before open() passes it to the document; from then on they read
    // the document's project.
    Project project = Project::create("Staging", 48000);
    std::optional<Document> doc{};

    fs::path wav(const std::string& name, float level_db, std::size_t frames, std::size_t channels = 2) {
        // The level becomes an amplitude by 10^(dB / 20), so −20 dB gives 0.1. At −200 dB or below
        // the samples are exactly zero.
        const float a = level_db <= -200.0f ? 0.0f : static_cast<float>(std::pow(10.0, level_db / 20.0));
        std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
        for (auto& channel : data)
            for (std::size_t i = 0; i < frames; ++i)
                channel[i] = i % 2 == 0 ? a : -a;
        const fs::path file = dir / (name + ".wav");
        EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(data), 48000)));
        return file;
    }
    std::uint64_t track(const std::string& name, float level_db, std::size_t frames = 48000) {
        const fs::path file = wav(name, level_db, frames);
        const std::uint64_t source = project.alloc_id();
        // The channel count, rate and length given here have to agree with the file that wav()
        // writes: its default of 2 channels at 48000. The one clip then plays the whole file from
        // the start of the timeline.
        project.sources[source] = Source{ FilePath(file.string()), 2, 48000, frames };
        const std::uint64_t id = project.add_track(name);
        project.track_mut(id)->clips.push_back(
            Clip{ .id = project.alloc_id(), .source = source, .name = name, .start = 0, .offset = 0, .length = frames });
        return id;
    }
    // Opening leaves the media loads waiting in the rig, so a test decides which files have
    // arrived when it measures.
    void open() {
        doc.emplace(Document::create(project, std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
    }
    // Lets through the waiting load whose path ends this way, then polls so that the document
    // takes up the result.
    void load(std::string_view ending) {
        rig.load(ending);
        doc->poll();
    }
    void load_all() {
        rig.load_all();
        doc->poll();
    }
    float trim(std::uint64_t id) const { return doc->project().track(id)->trim_db; }
};

TEST(GainStaging, TrimsBringEachTrackToMinus18) {
    StagingFixture s;
    const std::uint64_t quiet = s.track("quiet", -30.0f);
    // The trim is −18 minus the level, rounded to a tenth: −18 + 3.04 = −14.96, which becomes
    // −15.0.
    const std::uint64_t hot = s.track("hot", -3.04f);
    const std::uint64_t faint = s.track("faint", -50.0f);
    const std::uint64_t near = s.track("near", -18.25f);
    s.open();
    s.load_all();
    EXPECT_NEAR(*track_level_db(*s.doc, s.doc->project(), quiet), -30.0f, 1e-4f);
    // Nothing is selected here, so all four tracks are staged, and together they make one step.
    EXPECT_EQ(apply_gain_staging(*s.doc), 4u);
    EXPECT_EQ(s.trim(quiet), 12.0f);
    EXPECT_EQ(s.trim(hot), -15.0f);
    EXPECT_EQ(s.trim(faint), 24.0f) << "clamped from +32";
    EXPECT_EQ(s.trim(near), 0.3f) << "2.5 tenths round away from zero";
    EXPECT_EQ(s.doc->history.undo_stack.back().label, "Gain staging");

    // Measured from the clips again, the same trims: nothing new to record.
    const std::size_t steps = s.doc->history.undo_stack.size();
    // The result counts the tracks that have a level, not those whose trim changed, so it is 4
    // again although nothing is recorded. It also shows that the level leaves the trim out;
    // otherwise the second run would work from the trimmed levels.
    EXPECT_EQ(apply_gain_staging(*s.doc), 4u);
    EXPECT_EQ(s.doc->history.undo_stack.size(), steps);
}

TEST(GainStaging, TheTrimOfALevel) {
    // The trim is held between −24 and +24: a level of 20 would need −38 and gets −24. At −18.25
    // and −17.75 the trim is exactly 2.5 tenths up or down, values a float holds exactly, so these
    // two really test the tie in both directions.
    const std::pair<float, float> cases[] = { { -30.0f, 12.0f }, { -3.04f, -15.0f }, { -50.0f, 24.0f },
                                              { -18.25f, 0.3f }, { 20.0f, -24.0f },  { -17.75f, -0.3f } };
    for (const auto& [level, trim] : cases)
        EXPECT_EQ(staging_trim_db(level), trim) << level;
}

TEST(GainStaging, OnlyTheSelectedTracksThatHaveALevel) {
    StagingFixture s;
    const std::uint64_t vox = s.track("vox", -30.0f);
    const std::uint64_t gtr = s.track("gtr", -30.0f);
    const std::uint64_t bus = s.project.add_track("Bus");
    s.project.track_mut(bus)->kind = TrackKind::Bus;
    s.open();
    s.load_all();

    // Both selected tracks are considered, but only Vox is counted and trimmed. Gtr has the same
    // level as Vox and keeps its 0, which shows that the selection limits the work.
    s.doc->selected_tracks = { bus, vox };
    EXPECT_EQ(apply_gain_staging(*s.doc), 1u) << "the bus has no clips";
    EXPECT_EQ(s.trim(vox), 12.0f);
    EXPECT_EQ(s.trim(gtr), 0.0f);

    const std::size_t steps = s.doc->history.undo_stack.size();
    // The selection is not empty, it just names no track. That differs from having no selection,
    // where all tracks are staged.
    s.doc->selected_tracks = { 9999 };
    EXPECT_EQ(apply_gain_staging(*s.doc), 0u) << "no fallback to all tracks";
    EXPECT_EQ(s.trim(gtr), 0.0f);
    EXPECT_EQ(s.doc->history.undo_stack.size(), steps);
}

TEST(TrackLevel, TracksWithoutAudioToMeasureHaveNoLevel) {
    StagingFixture s;
    // A full second of audio, but too quiet to count. The −50 dB track of the staging test does
    // have a level, so the floor lies between the two.
    const std::uint64_t silent = s.track("silent", -61.0f);
    // One window is 4800 frames, a tenth of a second at 48000, and this file is one frame short of
    // it.
    const std::uint64_t shortest = s.track("short", -20.0f, 4799);
    const std::uint64_t waiting = s.track("waiting", -20.0f);
    const std::uint64_t muted = s.track("muted", -20.0f);
    // Its file is loaded below, so muting is the only reason left for it to have no level.
    s.project.track_mut(muted)->clips[0].muted = true;
    const std::uint64_t midi = s.project.add_track("Keys");
    s.project.track_mut(midi)->clips.push_back(
        Clip{ .id = s.project.alloc_id(), .name = "notes", .length = 48000, .notes = Shared<NoteList>() });
    // A clip gain counts squared, and a clip of two windows counts twice.
    const std::uint64_t gained = s.track("gained", -20.0f, 9600);
    s.project.track_mut(gained)->clips[0].gain_db = -6.0f;
    s.open();
    // waiting.wav is left out on purpose, so its clip stays without audio while the others have
    // theirs.
    for (const char* name : { "silent.wav", "short.wav", "muted.wav", "gained.wav" })
        s.load(name);
    const Project& p = s.doc->project();
    EXPECT_FALSE(track_level_db(*s.doc, p, silent));
    EXPECT_FALSE(track_level_db(*s.doc, p, shortest)) << "shorter than one window";
    EXPECT_FALSE(track_level_db(*s.doc, p, waiting)) << "not loaded yet";
    EXPECT_FALSE(track_level_db(*s.doc, p, muted));
    EXPECT_FALSE(track_level_db(*s.doc, p, midi));
    EXPECT_FALSE(track_level_db(*s.doc, p, 424242));
    // Stops the test before the dereference below if there is no level.
    ASSERT_TRUE(track_level_db(*s.doc, p, gained));
    EXPECT_NEAR(*track_level_db(*s.doc, p, gained), -26.0f, 1e-4f);
}

} // namespace
} // namespace orvella::ui
