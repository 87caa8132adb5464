#pragma once
// A document on the program's own engine with a click to find in what it
// renders, for the tests of every path that renders the mix: exports,
// freezes, bounces and the assistant tools' renders.

#include "support/document_fixture.hpp"

#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/document/export_job.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace orvella::ui::test {

/** Export settings of one format, the mix and the stems as asked, no tail. */
inline ExportSettings settings(ExportFormat format, bool mix, bool stems) {
    ExportSettings s;
    s.format = format;
    s.mix = mix;
    s.stems = stems;
    s.tail = 0.0f;
    return s;
}

/** A document with the program's own engine, saved in a folder of its own
    (renders for the project land in its "Audio Files"), and a click: one
    sample of 0.5 at frame 1000 of a mono float WAV of 24000 frames. */
struct RealEngineFixture : ::testing::Test {
    static constexpr std::uint64_t k_click = 1000, k_click_frames = 24000;
    Rig rig{};
    testing::TempDir dir{};
    std::filesystem::path click = write_click();

    std::filesystem::path write_click() const {
        std::vector<float> samples(k_click_frames, 0.0f);
        samples[k_click] = 0.5f;
        const std::filesystem::path file = dir / "media" / "click.wav";
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ std::move(samples) }, 48000)));
        return file;
    }
    /** The click as source 1. */
    Project base() const {
        Project p = Project::create("song", 48000);
        p.sources[1] = Source{ FilePath(click.string()), 1, 48000, k_click_frames };
        p.next_id = 10;
        return p;
    }
    Document open(Project p) {
        DocumentEnv env = rig.env();
        env.make_engine = [] { return make_engine_link(); };
        Document d = Document::create(std::move(p), dir / "song.kesto", AppFolders{}, false, std::move(env));
        rig.load_media(d);
        return d;
    }
    /** Runs the job to its end and takes its outcome into the document. */
    bool run_job(Document& d) {
        if (!rig.run_job(d))
            return false;
        d.poll();
        return true;
    }
    /** Every file under the folder, for telling what a job left behind. */
    std::set<std::filesystem::path> files() const {
        std::set<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file())
                found.insert(entry.path());
        return found;
    }
};

} // namespace orvella::ui::test
