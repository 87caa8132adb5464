/*
 * Writes a sine to a WAV file, builds a project whose tracks each hold one clip over that whole
 * file, and opens it as a document. The constructor does all of this in order, since the clips
 * refer to a source whose file must exist first. Benchmarks then work on the public doc member,
 * and the destructor undoes the set-up.
 */
#pragma once
// A document of sixteen mono tracks playing one quiet tone file at -12 to
// -16 dB, for benchmarks that time work on a whole project (exports, the
// listening tools). The tracks last `seconds_variable` seconds (default 30);
// the files live in a temporary folder removed with the fixture.

#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/document/document.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvella::bench {

struct ToneTracksDocument {
    static constexpr std::uint32_t k_rate = 48000;
    static constexpr int k_tracks = 16;

    // The process id keeps concurrent runs apart, but two live fixtures with the same name in one
    // process would share a folder, and the first destroyed would delete it for both.
    ToneTracksDocument(const std::string& name, const char* seconds_variable)
        : dir(std::filesystem::temp_directory_path() / ("orvella-" + name + "-" + std::to_string(::getpid()))),
          frames(seconds(seconds_variable) * k_rate) {
        std::filesystem::create_directories(dir);
        std::vector<float> tone(frames);
        for (std::uint64_t i = 0; i < frames; ++i)
            tone[i] = 0.1f * static_cast<float>(std::sin(0.03 * static_cast<double>(i)));
        const std::filesystem::path file = dir / "tone.wav";
        (void)media::write_wav_f32(file, media::AudioData::create({ tone }, k_rate));
        Project p = Project::create("bench", k_rate);
        // Source 1 is numbered by hand, so next_id moves to 2 before alloc_id hands out track and
        // clip ids.
        p.sources[1] = Source{ FilePath(file.string()), 1, k_rate, frames };
        p.next_id = 2;
        for (int t = 0; t < k_tracks; ++t) {
            Track track;
            track.id = p.alloc_id();
            track.name = "T" + std::to_string(t);
            track.gain_db = -12.0f - static_cast<float>(t % 5);
            track.clips.push_back(Clip{ .id = p.alloc_id(), .source = 1, .name = "c", .start = 0, .offset = 0,
                                        .length = frames });
            p.tracks.emplace_back(std::move(track));
        }
        doc.emplace(ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false));
        (void)ui::run_document_until_idle(*doc, std::chrono::seconds(120));
    }
    ~ToneTracksDocument() {
        // The document goes before its folder, so it is not left open on deleted files.
        doc.reset();
        std::error_code ec;
        // The error_code overload reports failure without throwing a filesystem error out of the
        // destructor.
        std::filesystem::remove_all(dir, ec);
    }
    ToneTracksDocument(const ToneTracksDocument&) = delete;
    ToneTracksDocument& operator=(const ToneTracksDocument&) = delete;

    // Unset, non-numeric, zero and negative values all give 30; "5" gives 5, hence 240,000 frames.
    static std::uint64_t seconds(const char* variable) {
        if (const char* s = std::getenv(variable))
            if (const long v = std::atol(s); v > 0)
                return static_cast<std::uint64_t>(v);
        return 30;
    }

    std::filesystem::path dir;
    std::uint64_t frames;
    std::optional<ui::Document> doc{};
};

} // namespace orvella::bench
