#pragma once
// A project, a media pool fed by hand and an engine, for graph update tests:
// tracks are added by name and changed by id, sources get constant audio.

#include "orvella/core/project.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"

#include <string>
#include <vector>

namespace orvella::engine::testing {

struct ProjectRig {
    explicit ProjectRig(std::optional<std::size_t> workers = 0, std::uint32_t rate = 48000)
        : project(Project::create("Mix", rate)), pool(48000, std::nullopt, [](LoaderJob) {}),
          engine(Engine::create(workers)) {}

    std::uint64_t add_track(std::string name, TrackKind kind = TrackKind::Audio) {
        Track t;
        t.id = project.alloc_id();
        t.name = std::move(name);
        t.kind = kind;
        project.tracks.emplace_back(std::move(t));
        return project.tracks.back()->id;
    }
    Track& track(std::uint64_t id) {
        for (auto& t : project.tracks)
            if (t->id == id)
                return track_make_mut(t);
        throw std::runtime_error("no track");
    }
    /** A source of `frames` frames of `value` (mono), in the pool at 48 kHz. */
    std::uint64_t add_source(const std::string& path, std::uint64_t frames, float value,
                             std::uint32_t rate = 48000) {
        return add_samples(path, std::vector<float>(frames, value), rate);
    }
    /** A mono source of these samples, in the pool at 48 kHz. */
    std::uint64_t add_samples(const std::string& path, std::vector<float> samples, std::uint32_t rate = 48000) {
        const std::uint64_t id = project.alloc_id();
        project.sources[id] = orvella::Source { FilePath(path), 1, rate, samples.size() };
        auto audio = std::make_shared<const AudioData>(AudioData::create({ std::move(samples) }, 48000));
        pool.add(path);
        LoadResult r;
        r.key = path;
        r.rate = 48000;
        r.outcome = LoadedMedia { audio, audio, nullptr };
        pool.channel()->send(std::move(r));
        (void)pool.poll();
        return id;
    }
    Clip& add_clip(std::uint64_t track_id, std::uint64_t source, std::uint64_t start, std::uint64_t length) {
        Clip c;
        c.id = project.alloc_id();
        c.source = source;
        c.start = start;
        c.length = length;
        Track& t = track(track_id);
        t.clips.push_back(c);
        return t.clips.back();
    }
    /** An insert of `effect` at the end of the track's chain, with a new id. */
    Insert& add_insert(std::uint64_t track_id, std::string effect) {
        Insert i;
        i.id = project.alloc_id();
        i.effect = std::move(effect);
        auto& inserts = track(track_id).inserts;
        inserts.push_back(std::move(i));
        return inserts.back();
    }
    void update() { engine.update_project(project, std::nullopt, pool); }

    TrackState& state(std::uint64_t id) { return engine.tracks.at(id); }

    /** The id of the first node of this name, or none. */
    std::optional<NodeId> node(std::string_view name) const {
        for (const auto& [id, entry] : engine.graph.nodes())
            if (entry.name == name)
                return id;
        return std::nullopt;
    }
    bool has_edge(NodeId from, std::size_t fc, NodeId to, std::size_t tc) const {
        const auto& edges = engine.graph.edges();
        return std::find(edges.begin(), edges.end(), Edge { from, fc, to, tc }) != edges.end();
    }
    bool has_pair(NodeId from, NodeId to) const { return has_edge(from, 0, to, 0) && has_edge(from, 1, to, 1); }
    bool feeds(NodeId from) const {
        for (const Edge& e : engine.graph.edges())
            if (e.from == from)
                return true;
        return false;
    }

    /** Builds a processor, plays from 0 and returns `frames` of both outputs. */
    std::vector<std::vector<float>> render(std::size_t frames, std::size_t block = 512) {
        auto processor = engine.build_processor(48000, block);
        engine.send(EngineCommand::play());
        AudioBuffers buffers(2, 2, block);
        std::vector<std::vector<float>> out(2);
        for (std::size_t done = 0; done < frames; done += block) {
            const std::size_t n = std::min(block, frames - done);
            processor->process(buffers.block(n));
            for (std::size_t c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), buffers.output[c].begin(),
                              buffers.output[c].begin() + static_cast<std::ptrdiff_t>(n));
        }
        processor.reset();
        engine.reclaim_retired();
        return out;
    }

    Project project;
    MediaPool pool;
    Engine engine;
};

/** Counts what the engine would hand to a running processor. */
struct CommandTap {
    explicit CommandTap(Engine& engine) {
        auto [producer, consumer] = make_ring<EngineCommand>(k_command_ring_slots);
        engine.commands = std::move(producer);
        commands = std::move(consumer);
    }
    int schedules() {
        int n = 0;
        while (auto c = commands.pop())
            n += c->kind == EngineCommand::Kind::NewSchedule ? 1 : 0;
        return n;
    }
    CommandConsumer commands;
};

/** Counts the clip lists a player is sent. */
struct PlayerTap {
    explicit PlayerTap(ClipPlayerHandle& player, std::size_t slots = 16) {
        auto [producer, consumer] = make_ring<ClipList>(slots);
        player.updates = std::move(producer);
        lists = std::move(consumer);
    }
    std::vector<ClipList> take() {
        std::vector<ClipList> all;
        while (auto l = lists.pop())
            all.push_back(std::move(*l));
        return all;
    }
    RingConsumer<ClipList> lists;
};

} // namespace orvella::engine::testing
