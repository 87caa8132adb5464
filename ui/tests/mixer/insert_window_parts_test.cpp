// What an insert window gives its frame for built-in effects and plug-ins,
// and the header's bypass as an undo step on a real document.

#include "mixer/insert_window_parts.hpp"

#include "support/document_fixture.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// Checks the pure choices behind an insert window's frame, which panels it shows and what its
// header says, and then the bypass that the header sends back to a document. Built-in effects are
// looked up by id in the processor registry and their descriptor decides; plug-ins are described
// by a few facts, of which a failed load outweighs the rest. The bypass test works on a real
// document and counts its undo steps.
TEST(InsertWindowParts, BuiltInEffectsChooseTheirPanels) {
    struct Case {
        const char* id;
        InsertWindowParts parts;
        bool presets;
    };
    // Presets are told apart from the panels: the tuner and the synth have equal parts, but only
    // the synth shows presets. The second flag is the sidechain's, set for the gate and the
    // compressor and not for the eq.
    const Case cases[] = {
        { "tuner", { false, false, true }, false },
        { "analyzer", { false, false, true }, false },
        { "synth", { false, false, true }, true },
        { "drums", { false, false, true }, true },
        { "gate", { true, true, true }, true },
        { "compressor", { true, true, true }, true },
        { "eq", { true, false, true }, true },
    };
    for (const Case& c : cases) {
        const dsp::ProcessorDescriptor* d = dsp::find_descriptor(c.id);
        // Stops the test on an unknown id, since the descriptor is dereferenced below.
        ASSERT_NE(d, nullptr) << c.id;
        EXPECT_EQ(builtin_window_parts(*d), c.parts) << c.id;
        const editors::EffectHeaderInfo info = builtin_header_info(*d);
        EXPECT_EQ(info.show_presets, c.presets) << c.id;
        EXPECT_EQ(info.plugin_window, editors::PluginWindowKind::NotPlugin) << c.id;
    }
}

TEST(InsertWindowParts, TheSubtitleIsTheCategoryInTheInterfacesLanguage) {
    // Kesto-Channel's category is a console's channel, not a MIDI channel.
    const std::pair<const char*, const char*> cases[] = {
        { "channel", "Tranche de console" }, { "compressor", "Dynamique" }, { "eq", "EQ & filtre" },
    };
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    for (const auto& [id, french] : cases)
        EXPECT_EQ(builtin_header_info(*dsp::find_descriptor(id)).subtitle, french) << id;
    // The language is set outside any object of this test and would stay French for tests run
    // after it. The last check also shows that the subtitle is looked up at each call.
    editors::set_language(editors::InterfaceLanguage::English);
    EXPECT_EQ(builtin_header_info(*dsp::find_descriptor("channel")).subtitle, "Channel");
}

TEST(InsertWindowParts, APluginThatFailedShowsOnlyItsHeaderAndEditor) {
    EXPECT_EQ(plugin_window_parts(true, true), (InsertWindowParts{ true, true, true }));
    EXPECT_EQ(plugin_window_parts(true, false), (InsertWindowParts{ true, false, true }));
    // The sidechain flag is still true here, so it is the failed load that empties the parts.
    EXPECT_EQ(plugin_window_parts(false, true), (InsertWindowParts{}));

    PluginWindowFacts facts{ "Verb", "Acme · CLAP", true, true, true };
    editors::EffectHeaderInfo info = plugin_header_info(facts);
    EXPECT_EQ(info.plugin_window, editors::PluginWindowKind::HasWindow);
    EXPECT_TRUE(info.plugin_window_open);
    EXPECT_TRUE(info.show_presets);
    EXPECT_EQ(info.color, (editors::Rgba{ 138, 147, 163, 255 }));
    // Only `loaded` changes; the facts go on saying that there is a window and that it is open,
    // and the header must still report neither.
    facts.loaded = false;
    info = plugin_header_info(facts);
    EXPECT_EQ(info.plugin_window, editors::PluginWindowKind::NoWindow);
    EXPECT_FALSE(info.plugin_window_open);
    EXPECT_FALSE(info.show_presets);
}

TEST(InsertWindowParts, TheHeadersBypassIsOneUndoStep) {
    test::Rig rig;
    Project p = Project::create("Bypass", 48000);
    const std::uint64_t bass = p.add_track("Bass");
    const ChainOwner owner = ChainOwner::track(bass);
    const std::uint64_t eq = *p.add_insert(owner, "eq", {});
    // The project is moved into the document, so the ids of the track and the insert are taken
    // before this.
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    // Counted after the document is made, so the checks compare against whatever steps it starts
    // with.
    const std::size_t steps = doc.history.undo_stack.size();

    // An empty choice means the header was not used, and false is the state the insert already
    // has; neither may leave a step that undoes nothing.
    apply_header_bypass(doc, owner, eq, std::nullopt);
    apply_header_bypass(doc, owner, eq, false);
    EXPECT_EQ(doc.history.undo_stack.size(), steps) << "no change, no step";
    apply_header_bypass(doc, owner, 9999, true);
    EXPECT_EQ(doc.history.undo_stack.size(), steps) << "a gone insert records nothing";

    apply_header_bypass(doc, owner, eq, true);
    // Asserted before back() is read, which needs a step to be there.
    ASSERT_EQ(doc.history.undo_stack.size(), steps + 1);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Bypass insert");
    EXPECT_TRUE(doc.project().insert(owner, eq)->bypass);
    doc.history.undo();
    EXPECT_FALSE(doc.project().insert(owner, eq)->bypass);
}

} // namespace
} // namespace orvella::ui
