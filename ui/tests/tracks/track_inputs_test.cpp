// The input menu: which device channels and pairs it offers, where an
// input the device lacks goes, and which choices become undo steps.

#include "tracks/track_inputs.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::testing::Harness;
using test::drawn_text;
using test::Rig;

// One mono track, C, on a document whose device has two inputs.
struct Inputs : test::DrawnFrames {
    Rig rig;
    // Must come before doc: make() writes the id through a reference, and a later initialiser
    // would set it back to 0.
    std::uint64_t c = 0;
    Document doc;

    Inputs() : DrawnFrames({ 400, 300 }), doc(make(rig, c)) { doc.poll(); }
    static Document make(Rig& rig, std::uint64_t& c) {
        Project p = Project::create("Inputs", 48000);
        c = p.add_track("C");
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Track& track() const { return *doc.project().track(c); }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
};

// Turns the choices into menu texts. Channels count from 0 in the data and from 1 in the text, so
// { 6, true } reads "In 7-8".
std::vector<std::string> labels(const std::vector<InputChoice>& choices) {
    std::vector<std::string> out;
    for (const InputChoice& c : choices)
        out.push_back(input_label(c.first, c.stereo));
    return out;
}

TEST(TrackInputMenu, OffersTheDeviceChannelsThenEvenPairsAndKeepsAnInputTheDeviceLacks) {
    using Labels = std::vector<std::string>;
    struct Case {
        std::uint32_t inputs;
        InputChoice current;
        Labels expected;
    };
    // Pairs start on even channels and need both halves, so three inputs give no "In 3-4". A
    // current input outside that list is added at the end, be it beyond the device (7-8) or an odd
    // pair (2-3); one already listed is not repeated.
    const Case cases[] = {
        { 0, {}, { "In 1" } },
        { 1, {}, { "In 1" } },
        { 2, {}, { "In 1", "In 2", "In 1-2" } },
        { 3, {}, { "In 1", "In 2", "In 3", "In 1-2" } },
        { 4, { 2, true }, { "In 1", "In 2", "In 3", "In 4", "In 1-2", "In 3-4" } },
        { 2, { 6, true }, { "In 1", "In 2", "In 1-2", "In 7-8" } },
        { 2, { 1, true }, { "In 1", "In 2", "In 1-2", "In 2-3" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(track_input_choices(c.inputs, c.current)), c.expected) << c.inputs;
}

TEST(TrackInputMenu, ChoosingARowIsOneStepAndTheTickedCurrentOneRecordsNothing) {
    Inputs m;
    // Two inputs, so the stereo pair at channel 6 set below is one the device lacks.
    m.doc.input_channels = 2;
    m.doc.history.edit("Setup", std::nullopt, [&](Project& p) {
        p.track_mut(m.c)->input = 6;
        p.track_mut(m.c)->stereo = true;
    });
    const std::size_t before = m.steps();
    bool chosen = false;
    // Gathers the result over all frames, so a later frame without a choice cannot hide an earlier
    // one.
    const Harness::Body body = [&](editors::Ui& ui) { chosen |= track_input_menu(ui, m.doc, m.c); };
    m.draw(body);
    // Taken from the same drawn frame, so the two heights can be compared.
    const auto first = drawn_text(m.last, "In 1-2"), kept = drawn_text(m.last, "In 7-8");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_GT(kept[0].y, first.at(0).y) << "the device's missing pair comes last";
    m.choose(body, "In 7-8");
    EXPECT_EQ(m.steps(), before);
    EXPECT_FALSE(chosen);
    m.choose(body, "In 2");
    ASSERT_EQ(m.steps(), before + 1);
    EXPECT_EQ(m.doc.history.undo_stack.back().label, "Track input");
    // "In 2" is stored as channel 1, and the single channel also turns stereo off.
    EXPECT_EQ(m.track().input, 1);
    EXPECT_FALSE(m.track().stereo);
    EXPECT_TRUE(chosen);
    EXPECT_FALSE(m.shows("In 7-8")) << "gone once the track left it";
}

} // namespace
} // namespace orvella::ui
