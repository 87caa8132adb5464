#pragma once
// A real document whose track 1 plays audio clips of WAV files the test
// writes, loaded through the document's media pool when the test says,
// with a drum trigger on the track (insert 10) and one on the master
// (insert 30): for the code that listens to a track as the pool plays it.

#include "support/document_fixture.hpp"
#include "support/temp_folder.hpp"

#include "orvella/media/wav_writer.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui::test {

struct AudioTrackRig {
    static constexpr std::uint64_t track_id = 1;
    static constexpr std::uint64_t trigger_id = 10;
    static constexpr std::uint64_t master_trigger_id = 30;

    Rig rig;
    TempFolder folder{ "orvella-audio-track-" };
    Project project;
    std::optional<Document> doc;

    explicit AudioTrackRig(std::uint32_t project_rate = 48000, std::map<std::string, float> trigger_params = {})
        : project(Project::create("Drums", project_rate)) {
        Track t;
        t.id = track_id;
        t.name = "Overheads";
        t.inserts.push_back(Insert{ .id = trigger_id, .effect = "trigger", .params = trigger_params });
        project.tracks.emplace_back(std::move(t));
        project.master.inserts.push_back(
            Insert{ .id = master_trigger_id, .effect = "trigger", .params = std::move(trigger_params) });
        project.next_id = 100;
    }

    /** Writes `channels` as a WAV at `rate` and adds a clip of it to the
        track; a length of 0 plays the whole file at the project's rate.  */
    std::uint64_t add_clip(const std::string& name, std::vector<std::vector<float>> channels, std::uint32_t rate,
                           std::uint64_t offset = 0, std::uint64_t length = 0, bool muted = false) {
        const std::filesystem::path file = folder.path / name;
        const std::uint64_t frames = channels.empty() ? 0 : channels.front().size();
        const auto channel_count = static_cast<std::uint16_t>(channels.size());
        EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(channels), rate)));
        const std::uint64_t source = project.next_id++;
        project.sources.emplace(source, Source{ file, channel_count, rate, frames });
        Clip c;
        c.id = project.next_id++;
        c.source = source;
        c.offset = offset;
        c.length = length != 0 ? length
                               : static_cast<std::uint64_t>(static_cast<double>(frames) * project.sample_rate / rate);
        c.muted = muted;
        project.track_mut(track_id)->clips.push_back(c);
        return c.id;
    }
    void add_midi_clip() {
        Clip c;
        c.id = project.next_id++;
        c.length = 48000;
        c.notes = Shared<NoteList>(NoteList{});
        project.track_mut(track_id)->clips.push_back(std::move(c));
    }
    /** The document, its pool playing at `pool_rate`, its loads queued.  */
    Document& open(std::uint32_t pool_rate = 48000) {
        doc.emplace(Document::create(project, std::nullopt, AppFolders{}, false, rig.env()));
        doc->media_pool->set_sample_rate(pool_rate);
        doc->poll();
        return *doc;
    }
    void load_all() {
        rig.load_all();
        doc->poll();
    }
};

/** `hits` decaying sines of `hz` at `rate`, one every half second.  */
inline std::vector<float> drum_hits(double hz, std::uint32_t rate, int hits = 8) {
    const std::size_t every = rate / 2;
    std::vector<float> out(every * static_cast<std::size_t>(hits), 0.0f);
    for (int h = 0; h < hits; ++h)
        for (std::size_t i = 0; i < every; ++i) {
            const double t = static_cast<double>(i) / rate;
            out[static_cast<std::size_t>(h) * every + i] =
                static_cast<float>(0.8 * std::exp(-t * 12.0) * std::sin(2.0 * M_PI * hz * t));
        }
    return out;
}

} // namespace orvella::ui::test
