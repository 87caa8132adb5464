#include "audio/window_audio_host.hpp"

#include "orvella/io/dummy_backend.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/frame/app.hpp"

#include <gtest/gtest.h>

namespace orvella::app {
namespace {

ui::AudioPrefs dummy_prefs(std::uint32_t buffer) {
    ui::AudioPrefs prefs;
    prefs.backend = "dummy";
    prefs.sample_rate = 48000;
    prefs.buffer_size = buffer;
    prefs.inputs = 2;
    prefs.outputs = 2;
    return prefs;
}

TEST(WindowAudioHost, TheStreamFollowsTheActiveDocumentAndItsSettings) {
    testing::TempDir dir;
    auto host = std::make_shared<WindowAudioHost>(std::make_unique<io::DummyBackend>(), dummy_prefs(256));
    EXPECT_FALSE(host->stream()) << "nothing plays before a document";

    ui::AppStart start;
    start.document = std::make_shared<ui::Document>(ui::Document::untitled(ui::AppFolders{}));
    host->replace_processor(*start.document);
    ASSERT_TRUE(host->stream());
    EXPECT_EQ(host->stream()->buffer_size, 256u);
    // What the menu bar shows of it.
    const ui::StreamInfo info = *host->stream();
    EXPECT_EQ(ui::audio_state_text({ info.backend, info.sample_rate, info.buffer_size }), "Dummy · 48000 Hz · 5.3 ms");
    start.audio_host = host;
    ui::App app = ui::App::create(std::move(start));

    app.request(ui::OpenRequest::create());
    EXPECT_EQ(host->document(), app.document().get()) << "the new project plays, not the dropped one";
    ASSERT_TRUE(host->stream());

    host->open_stream(dummy_prefs(64));
    ASSERT_TRUE(host->stream());
    EXPECT_EQ(host->stream()->buffer_size, 64u);
    EXPECT_EQ(host->prefs().buffer_size, 64u);
    EXPECT_FALSE(host->error());
}

TEST(WindowAudioHost, WithoutABackendNothingOpens) {
    WindowAudioHost host(nullptr, dummy_prefs(256));
    auto document = ui::Document::untitled(ui::AppFolders{});
    host.replace_processor(document);
    EXPECT_FALSE(host.stream());
    EXPECT_FALSE(host.error());
}

} // namespace
} // namespace orvella::app
