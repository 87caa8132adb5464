#pragma once
// A song of generated audio for the Express Mix run: a pulsing tone with its
// harmonics and a silent take as WAV sources in the document's media pool,
// tracks that play them, and a run stepped until it has nothing left to do.

#include "support/document_fixture.hpp"

#include "orvella/ui/windows/prepare_window/analysis_run.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <thread>

namespace orvella::ui::test {

inline constexpr std::uint64_t k_tone_source = 1;
inline constexpr std::uint64_t k_silent_source = 2;

struct ExpressMixSong : ::testing::Test {
    static constexpr std::uint32_t k_rate = 48000;
    static constexpr std::uint64_t k_frames = 48000;

    Rig rig{};
    orvella::testing::TempDir dir{};

    ExpressMixSong() {
        std::filesystem::create_directories(dir / "media");
        std::vector<float> tone(k_frames);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            const double t = static_cast<double>(i) / k_rate;
            const double pulse = std::fmod(t, 0.25) < 0.15 ? 1.0 : 0.2;
            double x = 0.0;
            for (int h = 1; h <= 6; ++h)
                x += std::sin(2.0 * std::numbers::pi * 220.0 * h * t) / h;
            tone[i] = static_cast<float>(0.3 * pulse * x);
        }
        EXPECT_TRUE(media::write_wav_f32(dir / "media" / "tone.wav", media::AudioData::create({ tone }, k_rate)));
        EXPECT_TRUE(media::write_wav_f32(dir / "media" / "silence.wav",
                                         media::AudioData::create({ std::vector<float>(k_frames, 0.0f) }, k_rate)));
    }
    /** A project with the tone as source 1 and the silence as source 2. */
    Project song() const {
        Project p = Project::create("song", k_rate);
        p.sources[k_tone_source] = Source{ FilePath((dir / "media" / "tone.wav").string()), 1, k_rate, k_frames };
        p.sources[k_silent_source] = Source{ FilePath((dir / "media" / "silence.wav").string()), 1, k_rate, k_frames };
        p.next_id = 10;
        return p;
    }
    static std::uint64_t track(Project& p, std::string name, std::uint64_t source = k_tone_source) {
        const std::uint64_t id = p.add_track(std::move(name));
        EXPECT_TRUE(p.add_audio_clip(id, source, 0));
        return id;
    }
    /** The document of the project with its media loaded. */
    Document open(Project p) {
        // Renders read their media ahead through the loader: it runs each load
        // on a thread of its own, as the program's does.
        DocumentEnv env = rig.env();
        env.loader = [](engine::LoaderJob job) {
            std::thread([job = std::move(job)]() mutable { engine::run_media_load(std::move(job)); }).detach();
        };
        Document d = Document::create(std::move(p), dir / "song.kesto", AppFolders{}, false, std::move(env));
        // The loads run on their own threads: wait for them, not for a
        // number of polls.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        d.poll();
        while ((d.media_pool->any_loading() || !rig.jobs->empty()) && std::chrono::steady_clock::now() < limit) {
            rig.load_all();
            d.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(d.media_pool->any_loading()) << "the song's media did not load";
        d.poll();
        return d;
    }
    /** Steps the run until it is idle, calling `each` after every step;
        whether it came to rest. The limit is generous: a sanitizer build on a
        loaded machine runs these analyses many times slower. */
    static bool settle(ExpressMixState& state, Document& document, std::optional<unsigned> threads = 4u,
                       const std::function<void()>& each = {}) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (std::chrono::steady_clock::now() < limit) {
            const bool busy = finish_express_mix_analysis(state, document, ExpressMixMode::Both, threads);
            if (each)
                each();
            if (!busy)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

} // namespace orvella::ui::test
