// The demo project kept in the repository, loaded from its file through the
// media pool and rendered: the same bits with no workers, with seven, on a
// second run, and with its audio mapped from decoded cache files.

#include "orvella/engine/export/render.hpp"

#include "support/finished_render.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/engine/media/media_key.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvella::engine {
namespace {

// The path hangs on a macro from the build, so the tests do not depend on the directory they are
// started from.
const std::filesystem::path k_demo = std::filesystem::path(ORVELLA_BINARY_DIR) / "demo" / "Demo.kesto";

/** Loads the demo and waits (at most 60 s) until the pool holds all its audio. */
void load_demo(Project& project, MediaPool& pool) {
    // An ASSERT ends this helper but not the test that called it, which is why both tests wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    auto bytes = read_whole_file(k_demo, k_max_project_file_bytes);
    ASSERT_TRUE(bytes) << k_demo;
    auto loaded = project_from_json(bytes.value());
    ASSERT_TRUE(loaded);
    project = std::move(loaded.value());
    const std::vector<std::string> keys = project_media_paths(project, k_demo);
    ASSERT_EQ(keys.size(), 3u);
    pool.sync(keys);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // Polled before the states are read on each pass, so a load that finished during the last
        // sleep is seen now. A failed entry ends the wait at once with its error instead of
        // running into the deadline.
        pool.poll();
        bool ready = true;
        for (const std::string& key : keys) {
            const MediaEntry* entry = pool.entry(key);
            ASSERT_NE(entry, nullptr);
            ASSERT_NE(entry->state, LoadState::Failed) << key << ": " << entry->error;
            ready = ready && entry->state == LoadState::Ready;
        }
        if (ready)
            return;
        // Tested after the ready check, so a pool that is complete on this pass succeeds even when
        // the time is up.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the demo's audio did not load";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(DemoRender, SameBitsWhateverTheWorkersAndRun) {
    Project project;
    MediaPool pool(48000, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(load_demo(project, pool));
    ASSERT_EQ(project.end(), 384000u);

    std::optional<RenderResult> first;
    // The third run repeats the first with a new Render over the same project and pool, so state
    // left behind by an earlier run would show as a difference.
    for (std::size_t workers : { 0u, 7u, 0u }) {
        SCOPED_TRACE(workers);
        auto render = Render::create(project, pool, k_demo, { 0, project.end(), 1.0 }, workers);
        ASSERT_TRUE(render);
        while (!(*render)->render(65536)) {
        }
        RenderResult result = testing::finished(**render);
        // The 1.0 in the range adds one second of tail: 384000 + 1.0 * 48000 = 432000 frames.
        ASSERT_EQ(result.audio.channels[0].size(), 384000u + 48000u);
        EXPECT_GT(result.peak, 0.1f) << "the demo is heard";
        ASSERT_TRUE(result.loudness);
        if (!first) {
            first = std::move(result);
            continue;
        }
        EXPECT_EQ(result.audio.channels, first->audio.channels) << "bit-identical";
        EXPECT_EQ(result.peak, first->peak);
        EXPECT_EQ(result.loudness, first->loudness);
    }
}

// Owned and mapped, cold (decoded into the cache) and warm (mapped from
// it), with no workers and with seven: one mix.
TEST(DemoRender, MappedCacheFilesRenderTheSameBitsAsMemory) {
    // Declared outside the loop so that the files written by the cold pass are still there for the
    // warm one.
    orvella::testing::TempDir cache;
    std::optional<RenderResult> first;
    for (const char* source : { "memory", "cold cache", "warm cache" }) {
        // A new project and pool for each source, so audio held in memory by one pass cannot serve
        // the next.
        Project project;
        MediaPool pool(48000, std::nullopt);
        // Wrapped in a string_view because == on two const char pointers compares addresses, not
        // text.
        if (std::string_view(source) != "memory")
            pool.set_cache_folder(cache.path());
        ASSERT_NO_FATAL_FAILURE(load_demo(project, pool));
        if (std::string_view(source) != "memory") {
            for (const std::string& key : project_media_paths(project, k_demo)) {
                EXPECT_NE(pool.playback_audio(key)->residency(), nullptr) << key << " is mapped";
            }
        }
        // The run from memory without workers becomes the reference; the other five are compared
        // with it, across sources as well as worker counts.
        for (std::size_t workers : { 0u, 7u }) {
            SCOPED_TRACE(std::string(source) + ", workers " + std::to_string(workers));
            auto render = Render::create(project, pool, k_demo, { 0, project.end(), 1.0 }, workers);
            ASSERT_TRUE(render);
            while (!(*render)->render(65536)) {
            }
            RenderResult result = testing::finished(**render);
            if (!first) {
                first = std::move(result);
                continue;
            }
            EXPECT_EQ(result.audio.channels, first->audio.channels) << "bit-identical";
            EXPECT_EQ(result.loudness, first->loudness);
        }
    }
}

} // namespace
} // namespace orvella::engine
