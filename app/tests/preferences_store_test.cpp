/*
 * Saves preferences through the callbacks a PreferencesStore hands out and reads them back through
 * a new store on the same path. Each callback changes one part of a shared cell and writes the
 * whole file, so later saves must still hold the earlier parts.
 */
#include "prefs/preferences_store.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/prefs/preferences_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PreferencesHooks, EachStoresItsPartAndSavesTheWholeFile) {
    testing::TempDir dir;
    const fs::path path = dir / "orvella/preferences.toml";
    // Declared outside the block so that the hooks outlive the store they came from.
    PreferencesHooks hooks;
    {
        PreferencesStore store(path);
        EXPECT_EQ(store.preferences(), ui::Preferences{});
        hooks = store.hooks();
    } // the hooks keep the cell

    io::StreamConfig config;
    config.output_device = "hw:1";
    config.sample_rate = 48000;
    config.buffer_size = 128;
    config.inputs = 0;
    config.outputs = 2;
    hooks.audio(io::BackendKind::PipeWire, config);
    // One literal pins the key order as well as the values. No input device was set, and no line
    // for one may appear between these keys.
    EXPECT_NE(get(path).find("[audio]\nbackend = \"PipeWire\"\noutput_device = \"hw:1\"\n"
                             "sample_rate = 48000\nbuffer_size = 128\ninputs = 0\noutputs = 2\n"),
              std::string::npos)
        << get(path);

    std::vector<fs::path> recent = { "/a.kesto" };
    ui::add_recent_project(recent, "/b.kesto");
    hooks.recent(recent);
    ui::UiPrefs prefs = ui::UiPrefs::defaults();
    prefs.timeline_tool = ui::TimelineTool::Range;
    hooks.interface(prefs);

    // A new store has only the file to read from, so this proves what was saved, not what the
    // hooks hold in memory.
    const ui::Preferences back = PreferencesStore(path).preferences();
    EXPECT_EQ(back.recent, recent);
    EXPECT_EQ(back.ui, prefs);
    EXPECT_EQ(back.audio.backend, "PipeWire") << "earlier parts stay in every save";

    // Without a back-end in use the key goes; the rest is always written.
    hooks.audio(std::nullopt, io::StreamConfig{});
    const ui::AudioPrefs audio = PreferencesStore(path).preferences().audio;
    // Four empty optionals, then 256, 0 and 2: the buffer size and channel counts of a default
    // StreamConfig.
    EXPECT_EQ(audio, (ui::AudioPrefs{ std::nullopt, std::nullopt, std::nullopt, std::nullopt, 256u,
                                      0u, 2u }));
}

TEST(PreferencesHooks, EveryBackendNameReadsBackAsItsKind) {
    for (auto kind : { io::BackendKind::PipeWire, io::BackendKind::Jack, io::BackendKind::Alsa,
                       io::BackendKind::Wasapi, io::BackendKind::Asio, io::BackendKind::CoreAudio,
                       io::BackendKind::Dummy }) {
        const auto audio = audio_prefs_from(kind, io::StreamConfig{});
        ASSERT_TRUE(audio.backend);
        EXPECT_EQ(io::parse_backend_kind(*audio.backend), kind) << *audio.backend;
    }
}

} // namespace
} // namespace orvella::app
