// Playback of a project whose audio is mapped from decoded cache files, on
// the dummy back-end, with the cache file's pages evicted from memory first:
// once the read-ahead has run, the audio thread takes no major page fault
// (it never waits for the disk) and allocates nothing.

#include "audio/play_render.hpp"

#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/document/document.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/** The block callback measured by the audio thread's own major faults. */
class FaultCounting final : public io::AudioCallback {
public:
    // Owns the wrapped callback but only refers to the counter, which must outlive the stream.
    FaultCounting(std::unique_ptr<io::AudioCallback> inner, std::atomic<long>& faults)
        : inner_(std::move(inner)), faults_(faults) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo& info) override {
        // RUSAGE_THREAD counts the calling thread alone, so page faults taken by the read-ahead or
        // the test's own thread do not enter the difference.
        rusage before{};
        ::getrusage(RUSAGE_THREAD, &before);
        inner_->process(buffers, info);
        rusage after{};
        ::getrusage(RUSAGE_THREAD, &after);
        // Relaxed order is enough because the counter is a plain sum and publishes no other data.
        faults_.fetch_add(after.ru_majflt - before.ru_majflt, std::memory_order_relaxed);
    }

private:
    std::unique_ptr<io::AudioCallback> inner_;
    std::atomic<long>& faults_;
};

// Wraps each callback the document's own source hands out, so the stream plays the ordinary render
// path with only the measurement around it.
class FaultCountingSource final : public io::CallbackSource {
public:
    FaultCountingSource(ui::Document& document, std::atomic<long>& faults) : inner_(document), faults_(faults) {}
    std::unique_ptr<io::AudioCallback> take(const io::StreamInfo& info) override {
        return std::make_unique<FaultCounting>(inner_.take(info), faults_);
    }

private:
    DocumentCallbackSource inner_;
    std::atomic<long>& faults_;
};

/** Pages of `file` in the page cache. */
std::size_t resident_pages(const fs::path& file) {
    // Zero is also the answer when the file cannot be opened or mapped, so a zero alone does not
    // prove the pages are gone.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const auto size = static_cast<std::size_t>(fs::file_size(file));
    // Mapping the file reads none of its pages, so the measurement does not bring in what it is
    // looking for.
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (at == MAP_FAILED)
        return 0;
    // mincore fills one byte per page, so the size is rounded up to whole 4096-byte pages: 4097
    // bytes need two entries.
    std::vector<unsigned char> pages((size + 4095) / 4096);
    ::mincore(at, size, pages.data());
    ::munmap(at, size);
    std::size_t count = 0;
    // Only the lowest bit of each byte tells whether the page is resident.
    for (unsigned char p : pages)
        count += p & 1;
    return count;
}

// Dirty pages are not dropped by the advice, so the data is synced to disk first. A length of 0
// means up to the end of the file.
void evict(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Decodes a clip into the cache, empties the page cache, lets the read-ahead bring the audio back,
// and only then opens the stream. Opening it before the read-ahead has settled would let the first
// blocks fault.
TEST(MappedPlayback, TheAudioThreadNeverWaitsForTheDiskOnceTheReadAheadRan) {
    orvella::testing::TempDir dir;
    constexpr std::uint32_t k_rate = 48000;
    constexpr std::size_t k_frames = 30 * k_rate;
    std::vector<std::vector<float>> data(2, std::vector<float>(k_frames));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < k_frames; ++i)
            data[c][i] = 0.3f * static_cast<float>(std::sin(0.002 * (c + 1) * static_cast<double>(i)));
    const fs::path audio = dir / "take.wav";
    ASSERT_TRUE(media::write_wav_f32(audio, media::AudioData::create(std::move(data), k_rate)));
    Project p = Project::create("Song", k_rate);
    const auto source = p.alloc_id();
    p.sources[source] = Source{ FilePath(audio), 2, k_rate, k_frames };
    ASSERT_TRUE(p.add_audio_clip(p.add_track("A"), source, 0));
    const fs::path file = dir / "Song" / "Song.kesto";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(save_project_file(p, file));

    ui::AppFolders folders;
    // The decoded cache lies in the test's own folder, so every file found there can be evicted.
    folders.decoded = dir / "decoded";
    auto opened = ui::Document::open(file, folders);
    ASSERT_TRUE(opened);
    ui::Document& document = *opened;
    ASSERT_TRUE(ui::run_document_until_idle(document, 60s));
    ASSERT_NE(document.media_pool->playback_audio(audio.string()), nullptr);

    // Everything let go, then out of the page cache too.
    document.media_pool->read_ahead().want({});
    // Pages still held through a mapping can survive the eviction, so the release must be complete
    // first.
    while (!document.media_pool->read_ahead().settled())
        std::this_thread::sleep_for(1ms);
    std::vector<fs::path> cached;
    for (const auto& entry : fs::directory_iterator(dir / "decoded"))
        cached.push_back(entry.path());
    // With no cache file nothing would be evicted, and the fault count would prove nothing.
    ASSERT_FALSE(cached.empty());
    // The ASSERT inside evict only leaves that function; this wrapper makes its failure end the
    // test.
    for (const auto& f : cached)
        ASSERT_NO_FATAL_FAILURE(evict(f));
    // Up to 16 pages, 64 KiB, are tolerated. Above that the eviction had no effect, and a run
    // without faults would say nothing about the read-ahead, so the test is skipped.
    if (resident_pages(cached.front()) > 16)
        GTEST_SKIP() << "this file system keeps the cache file's pages in memory";

    // The read-ahead runs with the next poll; the stream plays after it.
    document.media_reaches.clear();
    document.engine_synced.reset();
    document.poll();
    while (!document.media_pool->read_ahead().settled())
        std::this_thread::sleep_for(1ms);

    auto backend = io::Backend::create(io::BackendKind::Dummy);
    ASSERT_TRUE(backend);
    // Declared before the stream, so the counter still exists while the audio thread adds to it.
    std::atomic<long> faults{ 0 };
    FaultCountingSource source_of_callbacks(document, faults);
    io::StreamConfig config;
    config.sample_rate = k_rate;
    config.buffer_size = 256;
    auto stream = (*backend)->open(config, source_of_callbacks);
    ASSERT_TRUE(stream) << stream.error().message();
    engine::Engine& engine = *document.engine->handle();
    engine.playing = true;
    engine.send(engine::EngineCommand::play());
    const auto until = std::chrono::steady_clock::now() + 3s;
    // The test's thread keeps polling the document, which is also what moves the transport
    // position checked below.
    while (std::chrono::steady_clock::now() < until) {
        document.poll();
        std::this_thread::sleep_for(20ms);
    }
    // The status belongs to the stream, so it is read before the stream is reset.
    const io::StreamStatus& status = (*stream)->status();
    // Three seconds at 48 kHz hold about 562 blocks of 256 frames, so 100 leaves room for a slow
    // machine.
    EXPECT_GT(status.cycles.load(), 100u) << "it played";
    EXPECT_GT(document.transport.position, k_rate) << "past the first second";
    EXPECT_EQ(faults.load(), 0) << "major page faults on the audio thread";
    EXPECT_EQ(status.alloc_violations.load(), 0u);
    stream->reset();
}

} // namespace
} // namespace orvella::app
