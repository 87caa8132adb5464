// A track's channel strip on a real document, strips side by side as the
// mixer draws them: the VCA's member list and its assignments, the level
// under a VCA, the output selector (also through real pixels), the name
// plate's gestures and fold button, and how the strips' sections come and
// go and line up from the second frame on.

#include "mixer/channel_strip.hpp"
#include "mixer/send_settings.hpp"
#include "mixer/strip_controls.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

// The tests of the output row use these same numbers, 200, 100, 50, to work out the expected tint.
// Changing this colour also changes the row colours they expect.
constexpr Color k_bus_colour{ 200, 100, 50 };
// Too long for a member row at the default strip width, so the row shows it cut. Tests therefore
// look for its first letters, "A very".
constexpr std::string_view k_long_name = "A very long name for a drum track";

// A VCA over Kick and a track with a long name, another VCA, an empty VCA,
// a bus fed by Bass and a lone track.
struct Mixer : test::DrawnFrames {
    // Declared before `doc`, because the document is created from this rig's environment while the
    // members are being built in order.
    test::Rig rig;
    // These ids have to stay above `doc`. make() fills them in while `doc` is being initialised,
    // and if they were declared after it, their own `= 0` would run later and wipe what make()
    // stored.
    std::uint64_t vca = 0, kick = 0, snare = 0, longer = 0, other_vca = 0, empty_vca = 0, bus = 0, bass = 0,
                  lone = 0;
    Document doc;
    PaneState view = mixer_windows(nullptr);
    std::vector<std::uint64_t> strips{};
    float width = 122.0f;
    float inserts = 102.92f;
    // With no value the strip has no sends section; the layout test resets it to see "SENDS" go.
    std::optional<float> sends = 63.08f;
    // One nesting depth for all the strips drawn, not one per track. A depth of 2 puts two "›"
    // marks before each track's name.
    std::size_t depth = 0;

    // make() gets a Mixer that is only half built, so it may touch nothing but the members
    // declared above `doc`.
    Mixer() : DrawnFrames({ 900, 700 }), doc(make(rig, *this)) { doc.poll(); }
    static Document make(test::Rig& rig, Mixer& m) {
        Project p = Project::create("Strips", 48000);
        m.vca = p.add_track("Drums VCA");
        m.kick = p.add_track("Kick");
        m.snare = p.add_track("Snare");
        m.longer = p.add_track(std::string(k_long_name));
        m.other_vca = p.add_track("Keys VCA");
        m.empty_vca = p.add_track("Empty VCA");
        m.bus = p.add_track("Low end");
        m.bass = p.add_track("Bass");
        m.lone = p.add_track("Lone");
        // The kinds are set after the tracks exist. The third VCA gets no member below, which is
        // what makes it the empty one.
        for (const std::uint64_t id : { m.vca, m.other_vca, m.empty_vca })
            p.track_mut(id)->kind = TrackKind::Vca;
        // The two gains differ so that a sum can be told from either: Kick's readout is -3.0 alone
        // and -9.0 with its VCA's -6.0.
        p.track_mut(m.vca)->gain_db = -6.0f;
        p.track_mut(m.kick)->gain_db = -3.0f;
        p.track_mut(m.kick)->vca = m.vca;
        p.track_mut(m.longer)->vca = m.vca;
        p.track_mut(m.bus)->kind = TrackKind::Bus;
        p.track_mut(m.bus)->color = k_bus_colour;
        // This one link gives Bass its output label, gives the bus its fold button and lends the
        // bus's colour to Bass's output row.
        p.track_mut(m.bass)->parent = m.bus;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    // Changes made here leave the undo stack alone, so steps() counts only what the strips
    // themselves recorded.
    void set(const std::function<void(Project&)>& change) { doc.history.change_without_step(change); }

    // One frame of the mixer: last frame's measurements move on, the strips
    // draw from one copy of the project, then the mixer's dialogs.
    Harness::Body body() {
        // The lambda reads the fixture's fields when a frame runs, not when body() is called. A
        // test can change `strips`, `depth` or `sends` between frames, and the next frame shows
        // it. The Mixer has to outlive the body it hands out.
        return [this](editors::Ui& ui) {
            // Strips line up by what the frame before measured. Each measurement moves to its
            // `_previous` field and starts again from zero, so a tall strip that is gone stops
            // counting one frame later.
            view.measured_top_previous = std::exchange(view.measured_top, 0.0f);
            view.measured_extra_previous = std::exchange(view.measured_extra, 0.0f);
            // A click may change the document while the strips are being drawn. The copy keeps `t`
            // and the project each strip refers to unchanged until the frame ends. The price is
            // that such a change shows only from the next frame.
            const Project copy = doc.project();
            for (std::size_t i = 0; i < strips.size(); ++i) {
                const Track* t = copy.track(strips[i]);
                // An id the project doesn't know leaves a gap: `i` still counts it, so the strips
                // after it keep their places. At the default width they start at x = 4, 138 and
                // 272.
                if (t == nullptr)
                    continue;
                ImGui::SetCursorScreenPos({ 4.0f + static_cast<float>(i) * (width + 12.0f), 4.0f });
                // Read from the document for each strip in turn, unlike the project, which is
                // copied once for the frame.
                const auto& selection = doc.selected_tracks;
                const bool selected = std::find(selection.begin(), selection.end(), t->id) != selection.end();
                mixer_track_strip(ui, StripContext{ .track = *t,
                                                    .project = copy,
                                                    .document = doc,
                                                    .view = view,
                                                    .width = width,
                                                    .inserts_height = inserts,
                                                    .sends_height = sends,
                                                    .show_input_row = true,
                                                    .depth = depth,
                                                    .selected = selected });
            }
            mixer_dialogs(view, ui, doc);
        };
    }
    // Draws exactly one frame, so right after it the strips have been laid out without any earlier
    // measurements of theirs.
    void show(std::vector<std::uint64_t> ids) {
        strips = std::move(ids);
        draw(body());
    }
    // Recording runs the body again, so it counts as a frame: it moves the measurements on and
    // handles input that is still waiting.
    PaintRecording record() { return h.record(body()); }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    // An empty stack gives an empty label, since back() on an empty vector is undefined.
    std::string last_step() const { return doc.history.undo_stack.empty() ? "" : doc.history.undo_stack.back().label; }
    // The pointer comes to rest before it presses, as a hand's does: the
    // rows and plates take the pointer from what lies over them only from
    // the frame after it arrived.
    void click(Vec2 at) {
        // Once this returns, `last` is a frame drawn after the press, so callers can look for its
        // effect at once.
        h.move_to(at);
        draw(body());
        h.click(at);
        draw(body());
    }
    void pick(std::string_view text) {
        // A menu opened by the click before may need this frame to appear. If the text is missing,
        // the assertion ends only pick(): the test is marked failed but carries on with its next
        // line.
        draw(body());
        ASSERT_TRUE(shows(text)) << text;
        click(test::text_point(last, text));
    }
};

// The painted texts beginning with `start`.
std::vector<const Shape*> texts_starting(const PaintRecording& rec, std::string_view start) {
    // The pointers lead into `rec`, so the recording has to outlive the list.
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text.rfind(start, 0) == 0)
            out.push_back(&s);
    return out;
}

// The filled rectangle of `fill` that holds `point`, or null.
const Shape* fill_at(const PaintRecording& rec, Rgba fill, Vec2 point) {
    // The colour has to match exactly. The first match in paint order wins, even if something
    // painted later covers it.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill == fill && s.rect.contains(point))
            return &s;
    return nullptr;
}

Vec2 centre_of(const Shape& s) { return s.rect.center(); }

TEST(MixerTrackStripVca, WithoutMembersItTellsTheCountAndShowsNoList) {
    Mixer m;
    m.width = 700.0f;  // the sentence on one line
    m.show({ m.empty_vca });
    EXPECT_TRUE(m.shows("Moves the level and mute of 0 track(s), keeping their balance."));
    EXPECT_TRUE(m.shows("VCA"));
    // Kick belongs to the other VCA, whose strip is not drawn here, so its name would mean the
    // list took in a foreign member.
    EXPECT_FALSE(m.shows("Kick"));
    EXPECT_FALSE(m.shows("OUT")) << "a VCA has no output selector";
    EXPECT_FALSE(m.shows("INSERTS"));

    // The two members are Kick and the track with the long name, as make() assigned them.
    m.show({ m.vca });
    EXPECT_TRUE(m.shows("Moves the level and mute of 2 track(s), keeping their balance."));
    EXPECT_TRUE(m.shows("Kick"));
}

TEST(MixerTrackStripVca, AssignSelectedTakesOnlyTracksThatAreNoVcaAsOneStep) {
    Mixer m;
    // pick() still finds the button's text in this state, so what the step count checks is that
    // pressing it does nothing.
    m.doc.selected_tracks = { m.vca };
    m.show({ m.vca });
    m.pick("Assign selected");
    EXPECT_EQ(m.steps(), 0u) << "only itself selected: disabled";

    // The selection mixes every case: two VCAs, Kick, which is a member already, and Snare and
    // Lone, which are not. Only the last two change, and both go into a single undo step.
    m.doc.selected_tracks = { m.snare, m.vca, m.other_vca, m.kick, m.lone };
    // ImGui takes two quick presses at one place for a double-click, so time passes between the
    // presses on this button.
    m.pause(m.body());
    m.pick("Assign selected");
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.last_step(), "Assign VCA");
    EXPECT_EQ(m.track(m.snare).vca, m.vca);
    EXPECT_EQ(m.track(m.lone).vca, m.vca);
    EXPECT_EQ(m.track(m.kick).vca, m.vca);
    EXPECT_FALSE(m.track(m.other_vca).vca) << "a VCA is never a member";

    m.pause(m.body());
    m.pick("Assign selected");
    EXPECT_EQ(m.steps(), 1u) << "nothing changes: nothing recorded";
}

TEST(MixerTrackStripVca, TheCrossTakesAMemberOutAndTheRowSelectsIt) {
    Mixer m;
    m.doc.selected_tracks = { m.lone, m.bass };
    m.show({ m.vca });
    const Vec2 name = test::text_point(m.last, "Kick");
    // The row starts 9 points before the name; its cross sits 8 points from
    // its right end, the row being the strip's width less 12.
    const Vec2 cross{ name.x - 3.0f - 9.0f + m.width - 12.0f - 8.0f, name.y + 1.0f };
    // At the default width the cross is at name.x + 90, from -3 - 9 + 122 - 12 - 8. The pointer is
    // moved there and a frame drawn first, so the "×" is looked for with the row already hovered.
    m.h.move_to(cross);
    m.draw(m.body());
    EXPECT_TRUE(m.shows("\xC3\x97"));
    m.click(cross);
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.last_step(), "Take out of the VCA");
    EXPECT_FALSE(m.track(m.kick).vca);
    EXPECT_EQ(m.doc.selected_tracks, (std::vector<std::uint64_t>{ m.lone, m.bass })) << "the cross selects nothing";
    // A frame that handles a click draws its strips from the copy taken before the change, so one
    // more frame makes sure that the shortened list is on screen.
    m.draw(m.body());
    EXPECT_FALSE(m.shows("Kick"));
    EXPECT_TRUE(m.shows("Moves the level and mute of 1 track(s), keeping their balance."));

    // Set by hand so that the click on the row has something to clear: selecting a track has to
    // deselect the master.
    m.doc.master_selected = true;
    m.pause(m.body());
    // The row shows only the beginning of the long name, so the search is for its first letters.
    const std::vector<Vec2> rows = test::drawn_text(m.last, "A very");
    ASSERT_FALSE(rows.empty());
    m.click({ rows.front().x + 3.0f, rows.front().y + 5.0f });
    EXPECT_EQ(m.doc.selected_tracks, std::vector<std::uint64_t>{ m.longer });
    EXPECT_FALSE(m.doc.master_selected);
    EXPECT_EQ(m.steps(), 1u);
}

TEST(MixerTrackStripVca, ASelectedMemberKeepsItsFillAndALongNameEndsInAnEllipsis) {
    Mixer m;
    m.doc.selected_tracks = { m.kick };
    m.show({ m.vca });
    const editors::Palette& dark = editors::dark_palette();
    // The pointer goes to the other member's row, so a single recording holds both fills: the
    // selection on Kick, which is not hovered, and the hover on the row that is not selected.
    const Vec2 other = test::text_point(m.last, "A very");
    m.h.move_to(other);
    m.draw(m.body());
    const PaintRecording rec = m.record();
    const Shape* kick = test::painted_text(rec, "Kick");
    ASSERT_NE(kick, nullptr);
    EXPECT_NE(fill_at(rec, dark.widget_active_fill, centre_of(*kick)), nullptr) << "the selection fill stays";
    const std::vector<const Shape*> cut = texts_starting(rec, "A very");
    // The recording has just this one text with that beginning, the cut one in the row. The
    // tooltip with the full name is looked for in the drawn frame instead.
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_NE(cut[0]->text, k_long_name);
    EXPECT_TRUE(cut[0]->text.ends_with("\xE2\x80\xA6")) << cut[0]->text;
    EXPECT_NE(fill_at(rec, dark.widget_hover_fill, centre_of(*cut[0])), nullptr) << "the hovered row";
    EXPECT_TRUE(m.shows(k_long_name)) << "the full name as tooltip";
}

TEST(MixerTrackStripLevel, AVcaAddsItsGainAndAMissingOneCountsNothing) {
    Mixer m;
    m.show({ m.kick });
    EXPECT_TRUE(m.shows("-9.0"));
    // The function has to agree with the readout: -3 of the track plus -6 of its VCA.
    EXPECT_FLOAT_EQ(effective_gain_db(m.doc, m.track(m.kick)), -9.0f);
    // No track has this id. The VCA's share then counts as 0 dB, and the readout goes back to the
    // track's own -3.0.
    m.set([&](Project& p) { p.track_mut(m.kick)->vca = 9999; });
    m.draw(m.body());
    EXPECT_TRUE(m.shows("-3.0"));
    EXPECT_FALSE(m.shows("-9.0"));
}

TEST(MixerTrackStripOutput, TheLabelFollowsTheBusAndFallsBackWhenItIsGone) {
    Mixer m;
    m.show({ m.bass, m.lone });
    EXPECT_TRUE(m.shows("Low end"));
    EXPECT_TRUE(m.shows("Master"));
    // With its bus gone, Bass falls back to the master, as its `master_send` is still on. "Master"
    // is then drawn twice, once for Bass and once for Lone.
    m.set([&](Project& p) { p.track_mut(m.bass)->parent = 9999; });
    m.draw(m.body());
    EXPECT_FALSE(m.shows("Low end"));
    EXPECT_EQ(test::drawn_text(m.last, "Master").size(), 2u);
    // Now neither a bus nor the master is left for Bass, the last case of the label.
    m.set([&](Project& p) { p.track_mut(m.bass)->master_send = false; });
    m.draw(m.body());
    EXPECT_TRUE(m.shows("No output"));
}

TEST(MixerTrackStripOutput, TheFillIsTintedByAnExistingBusOnly) {
    const editors::Palette& dark = editors::dark_palette();
    const Rgba bus = Rgba::rgb(200, 100, 50);
    EXPECT_EQ(output_row_fill(dark, std::nullopt, false), Rgba::rgb(43, 47, 54));
    EXPECT_EQ(output_row_fill(dark, bus, false), Rgba::rgb(90, 56, 42));
    // The last argument means hovered. The pixel test below reads this same 68, 58, 58 with the
    // pointer on the row.
    EXPECT_EQ(output_row_fill(dark, bus, true), Rgba::rgb(68, 58, 58));
    EXPECT_EQ(output_row_fill(editors::light_palette(), bus, false), Rgba::rgb(200, 168, 154));
}

// Allows each channel to be off by one, for rounding on the way to a pixel. Alpha is not compared.
bool near(Rgba a, Rgba b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

TEST(MixerTrackStripOutput, ThePixelsOfTheRowUnderABusAndWithoutOne) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    // The expected colours are the dark palette's, so both the theme and the harness's visuals are
    // set to it before a strip is drawn.
    editors::set_theme(editors::dark_palette());
    Mixer m;
    m.h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    m.show({ m.bass });
    // The recording tells where "OUT" was painted, so the probe follows the row if the layout
    // above it changes.
    const PaintRecording rec = m.record();
    const Shape* out = test::painted_text(rec, "OUT");
    ASSERT_NE(out, nullptr);
    // Above the texts, in the middle of the row.
    const Vec2 probe{ out->rect.max.x + 20.0f, out->rect.center().y - 8.0f };
    // The only strip spans x from 4 to 126, so a pointer here hovers nothing in it.
    const Vec2 elsewhere{ 600.0f, 600.0f };
    m.h.move_to(elsewhere);
    renderer.render(m.h, m.body());
    const Rgba tinted = renderer.pixel(static_cast<int>(probe.x), static_cast<int>(probe.y));
    // On the bus's tint "OUT" at 8 px read in no colour: the row darkens
    // until it does.
    const Rgba bus_row = editors::readable_text_and_ground(editors::dark_palette().text_weak,
                                                           Rgba::rgb(90, 56, 42), 8.0f)
                             .ground;
    // Makes sure that the darkening happens at all. Without this, the next check could pass on a
    // row that kept its plain tint.
    EXPECT_NE(bus_row, Rgba::rgb(90, 56, 42));
    EXPECT_TRUE(near(tinted, bus_row))
        << int(tinted.r) << "," << int(tinted.g) << "," << int(tinted.b);
    m.h.move_to(probe);
    // Rendered twice, because the row reacts to the pointer only from the frame after it arrived.
    renderer.render(m.h, m.body());
    renderer.render(m.h, m.body());
    const Rgba hovered = renderer.pixel(static_cast<int>(probe.x), static_cast<int>(probe.y));
    EXPECT_TRUE(near(hovered, Rgba::rgb(68, 58, 58))) << int(hovered.r) << "," << int(hovered.g) << ","
                                                       << int(hovered.b);

    // The bus is gone and the pointer is off the row, so neither tint nor hover is left and the
    // plain fill has to come back.
    m.set([&](Project& p) { p.track_mut(m.bass)->parent = 9999; });
    m.h.move_to(elsewhere);
    renderer.render(m.h, m.body());
    renderer.render(m.h, m.body());
    const Rgba plain = renderer.pixel(static_cast<int>(probe.x), static_cast<int>(probe.y));
    EXPECT_TRUE(near(plain, Rgba::rgb(43, 47, 54))) << int(plain.r) << "," << int(plain.g) << "," << int(plain.b);
}

TEST(MixerTrackStripOutput, TheMenuActsOnTheSelectionAndARefusalOpensTheDialog) {
    Mixer m;
    // Only Lone's strip is shown, but Lone is part of the selection, so its menu speaks for both
    // tracks and changes Snare too.
    m.doc.selected_tracks = { m.lone, m.snare };
    m.show({ m.lone });
    m.pick("OUT");
    EXPECT_TRUE(m.shows("Output of 2 tracks"));
    m.pick("No output");
    EXPECT_FALSE(m.track(m.lone).master_send);
    EXPECT_FALSE(m.track(m.snare).master_send);
    EXPECT_EQ(m.steps(), 1u);

    // A new bus for Bass and a reverb bus lands in Bass's bus, which sends
    // to the reverb: routing the reverb into it would be a loop.
    m.set([&](Project& p) {
        // The new track's id is known only inside this lambda, so the selection is set here as
        // well.
        const std::uint64_t verb = p.add_track("Verb");
        p.track_mut(verb)->kind = TrackKind::Bus;
        ASSERT_EQ(p.add_send(m.bus, verb), RoutingError::Ok);
        m.doc.selected_tracks = { m.bass, verb };
    });
    // Set without show(), as the pause that follows draws the new strip.
    m.strips = { m.bass };
    m.pause(m.body());
    m.pick("OUT");
    m.pick("New bus for 2 track(s)");
    ASSERT_TRUE(m.view.mixer_notice.has_value());
    EXPECT_EQ(*m.view.mixer_notice, "this routing would create a feedback loop");
    // The refusal only leaves a notice in the view. mixer_dialogs() turns it into a dialog, so a
    // frame is drawn before looking for the title.
    m.draw(m.body());
    EXPECT_TRUE(m.shows("Cannot do this"));
}

TEST(MixerTrackStripPlate, ClicksSelectAndADoubleClickAsksForTheRename) {
    Mixer m;
    m.show({ m.kick, m.snare, m.lone });
    m.pick("Snare");
    EXPECT_EQ(m.doc.selected_tracks, std::vector<std::uint64_t>{ m.snare });

    m.pause(m.body());
    m.hold_ctrl(true);
    m.pick("Lone");
    EXPECT_EQ(m.doc.selected_tracks, (std::vector<std::uint64_t>{ m.snare, m.lone })) << "Ctrl adds";

    // The second click of a double-click would take Lone out again.
    m.pause(m.body());
    m.h.move_to(test::text_point(m.last, "Kick"));
    m.draw(m.body());
    m.h.double_click(test::text_point(m.last, "Kick"));
    m.draw(m.body());
    m.hold_ctrl(false);
    EXPECT_EQ(m.doc.selected_tracks, (std::vector<std::uint64_t>{ m.snare, m.lone, m.kick }));
    ASSERT_TRUE(m.view.renaming.has_value());
    // The rename begins with the track's present name, next to its id.
    EXPECT_EQ(*m.view.renaming, (std::pair<std::uint64_t, std::string>{ m.kick, "Kick" }));

    m.pause(m.body());
    // Kick alone is selected, which makes it the end the Shift range starts from.
    m.doc.selected_tracks = { m.kick };
    m.h.shift(true);
    m.pick("Lone");
    m.h.shift(false);
    // How many tracks lie in between is left open. By the strips shown the range is Kick, Snare
    // and Lone; by the order make() added them it is eight tracks. Both begin with Kick and Snare
    // and end with Lone, and that is what gets checked.
    const std::vector<std::uint64_t>& range = m.doc.selected_tracks;
    ASSERT_GE(range.size(), 3u) << "Shift extends";
    EXPECT_EQ(range.front(), m.kick);
    EXPECT_EQ(range[1], m.snare);
    EXPECT_EQ(range.back(), m.lone);
    EXPECT_EQ(m.steps(), 0u);
}

TEST(MixerTrackStripPlate, ARightClickOpensTheTrackMenuWhoseRequestsWaitInThePane) {
    Mixer m;
    m.show({ m.kick, m.lone });
    const Vec2 plate = test::text_point(m.last, "Lone");
    // click() presses the primary button only, so its steps are done by hand here: the pointer
    // rests for a frame, then presses. The frame after the press comes from pick().
    m.h.move_to(plate);
    m.draw(m.body());
    m.h.click(plate, editors::PointerButton::Secondary);
    m.pick("Export track\xE2\x80\xA6");
    // Choosing the entry only leaves the track's id in the view.
    EXPECT_EQ(m.view.export_track_request, m.lone);
    EXPECT_EQ(m.doc.selected_tracks, std::vector<std::uint64_t>{ m.lone }) << "the menu's target";
}

TEST(MixerTrackStripPlate, NestingBadgesAndTheFoldButtonOfABusWithTracks) {
    Mixer m;
    m.depth = 2;
    m.show({ m.bus, m.lone, m.vca });
    const PaintRecording rec = m.record();
    EXPECT_NE(test::painted_text(rec, "\xE2\x80\xBA \xE2\x80\xBA Low end"), nullptr);
    EXPECT_NE(test::painted_text(rec, "BUS"), nullptr);
    EXPECT_NE(test::painted_text(rec, "\xE2\x80\xBA \xE2\x80\xBA Lone"), nullptr);
    // Both arrows count, but only at 12 points, so the same signs painted at another size are left
    // out. The pointers lead into the recording passed in.
    const auto folds = [](const PaintRecording& r) {
        std::vector<const Shape*> out;
        for (const Shape& s : r)
            if (s.kind == Shape::Kind::Text && s.font.size == 12.0f && (s.text == "\xE2\x96\xBE" || s.text == "\xE2\x96\xB8"))
                out.push_back(&s);
        return out;
    };
    const std::vector<const Shape*> open = folds(rec);
    // Bass counts through its `parent`. The Drums VCA has members too, but they refer to it by
    // `vca`, and that gives it no fold button.
    ASSERT_EQ(open.size(), 1u) << "only the bus that has tracks";
    EXPECT_EQ(open[0]->text, "\xE2\x96\xBE");

    const std::uint64_t changes = m.doc.history.change_count;
    m.click(centre_of(*open[0]));
    EXPECT_TRUE(m.track(m.bus).collapsed);
    EXPECT_EQ(m.steps(), 0u) << "folding is no undo step";
    // The fold still counts as a change to the project, though undo doesn't know of it.
    EXPECT_EQ(m.doc.history.change_count, changes + 1);
    EXPECT_TRUE(m.doc.selected_tracks.empty()) << "the button is not the plate";
    // Kept in a variable because `closed` points into it. The call on a temporary further down is
    // fine, since that list is used up within the same expression.
    const auto after = m.record();
    const std::vector<const Shape*> closed = folds(after);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->text, "\xE2\x96\xB8");

    m.set([&](Project& p) { p.track_mut(m.bass)->parent.reset(); });
    EXPECT_TRUE(folds(m.record()).empty()) << "a bus without tracks has none";
}

TEST(MixerTrackStripLayout, SectionsFollowTheLayoutAndThePartsLineUpFromTheSecondFrame) {
    Mixer m;
    m.view.tall = false;
    m.show({ m.lone });
    EXPECT_FALSE(m.shows("INSERTS"));
    EXPECT_FALSE(m.shows("SENDS"));
    EXPECT_TRUE(m.shows("OUT"));

    m.view.tall = true;
    // The layout is tall again here, so what hides the sends is the missing height alone.
    m.sends.reset();
    m.draw(m.body());
    EXPECT_TRUE(m.shows("INSERTS"));
    EXPECT_FALSE(m.shows("SENDS"));

    // A VCA with its list beside a bus and a track with all sections: the
    // readouts under the faders and the names on the plates.
    Mixer fresh;
    // Set directly, because show() would draw a frame and `first` would no longer be the first
    // one.
    fresh.strips = { fresh.vca, fresh.bus, fresh.lone };
    const auto ys = [&](const PaintRecording& rec, std::initializer_list<std::string_view> texts) {
        std::vector<float> out;
        for (const std::string_view t : texts) {
            // A text that is missing gives -1. Two missing names would look aligned, but the last
            // check would then expect 39 and fail.
            const Shape* s = test::painted_text(rec, t);
            out.push_back(s != nullptr ? s->rect.center().y : -1.0f);
        }
        return out;
    };
    const PaintRecording first = fresh.record();
    const std::vector<float> first_plates = ys(first, { "Drums VCA", "Low end", "Lone" });
    EXPECT_FALSE(first_plates[0] == first_plates[1] && first_plates[1] == first_plates[2])
        << "nothing measured yet";
    // This frame lays out by what the first one measured, so one frame is enough to line the
    // plates up.
    const PaintRecording second = fresh.record();
    const std::vector<float> plates = ys(second, { "Drums VCA", "Low end", "Lone" });
    EXPECT_FLOAT_EQ(plates[0], plates[1]);
    EXPECT_FLOAT_EQ(plates[1], plates[2]);
    // "-6.0" is the Drums VCA's own gain; the bus and Lone both read "+0.0". A search by text
    // returns one place, so the loop below collects both zeros.
    const std::vector<float> readouts = ys(second, { "-6.0", "+0.0" });
    std::vector<float> zeros;
    for (const Shape& s : second)
        if (s.kind == Shape::Kind::Text && s.text == "+0.0")
            zeros.push_back(s.rect.center().y);
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_FLOAT_EQ(readouts[0], zeros[0]);
    EXPECT_FLOAT_EQ(zeros[0], zeros[1]);

    // A body 40 points taller last frame (another strip's) moves every
    // plate down by as much; the faders stay.
    fresh.view.measured_extra += 40.0f;
    // The body moves the raised value to `measured_extra_previous` before the strips draw, so the
    // 40 points show in this very frame.
    const PaintRecording lower = fresh.record();
    const std::vector<float> moved = ys(lower, { "Drums VCA", "Low end", "Lone" });
    for (std::size_t i = 0; i < moved.size(); ++i)
        EXPECT_FLOAT_EQ(moved[i], plates[i] + 40.0f) << i;
    EXPECT_FLOAT_EQ(ys(lower, { "-6.0" })[0], readouts[0]);
}

} // namespace
} // namespace orvella::ui
