// A track's clip player, strip input and fader summed with other tracks:
// where the player leaves its clip in the media for the nodes after it and
// the sum reads it there, the mix and the meters come out as the bits of the
// same tracks with every clip written out first.
#include "orvella/engine/nodes/clip_player.hpp"
#include "orvella/engine/nodes/strip.hpp"
#include "orvella/engine/schedule.hpp"

#include "support/offline_runner.hpp"
#include "support/test_nodes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace orvella::engine {
namespace {

constexpr std::uint32_t k_rate = 48000;

// Samples that start at an odd byte, as a WAV file read in place may hold
// them.
struct OddBytes : media::AudioStorage {
    std::vector<unsigned char> bytes;
};

SharedAudio media_of(const std::vector<std::vector<float>>& channels, bool odd) {
    if (!odd)
        return std::make_shared<const AudioData>(AudioData::create(channels, k_rate));
    const std::size_t frames = channels[0].size();
    auto storage = std::make_shared<OddBytes>();
    storage->bytes.resize(1 + channels.size() * frames * sizeof(float));
    media::ChannelList list;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        unsigned char* at = storage->bytes.data() + 1 + c * frames * sizeof(float);
        std::memcpy(at, channels[c].data(), frames * sizeof(float));
        list.push_back(media::ChannelSpan::at_bytes(at, frames));
    }
    return std::make_shared<const AudioData>(AudioData::view(std::move(list), frames, k_rate, storage));
}

// With zeros of both signs here and there: stored × a clip's gain + 0, a
// −0 becomes +0, and a reader that skips the + 0 must not tell them apart.
std::vector<float> noise(std::uint32_t seed, std::size_t frames) {
    std::vector<float> v(frames);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        v[i] = i % 53 == 5 ? -0.0f : i % 59 == 7 ? 0.0f : static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

struct Track {
    ClipPlayerNode* player = nullptr;
    StripInputNode* input = nullptr;
    FaderNode* fader = nullptr;
    NodeId player_id, input_id, fader_id;
};

// What a case does to track t before the chunk at `position` of chunks of
// `chunk` frames.
using Change = std::function<void(Track&, std::size_t t, std::uint64_t position, std::size_t chunk)>;

struct Case {
    const char* name;
    Change change;
    // The clips of track t over media of `frames`.
    std::function<std::vector<ClipEntry>(SharedAudio, std::size_t t, std::size_t chunk)> clips;
};

std::vector<ClipEntry> whole_clip(SharedAudio media, std::size_t t, std::size_t) {
    ClipEntry clip;
    clip.media = std::move(media);
    clip.offset = 37 * t;
    clip.length = clip.media->frames - clip.offset;
    // Three at unity, whose media the sums and meters may read as plain
    // floats where they sit at a float's alignment (tracks 2 and 7, not 3).
    clip.gain = t == 2 || t == 3 || t == 7 ? 1.0f : 0.6f + 0.05f * static_cast<float>(t);
    return { clip };
}

constexpr std::size_t k_tracks = 10;
constexpr std::size_t k_chunks = 6;

struct Mix {
    testing::OfflineResult out;
    std::vector<std::array<float, 4>> levels;
};

// Every track reads a clip of its own (mono or stereo, at an odd byte or
// not); `broken` tracks have a node between player and strip input that
// takes what the player wrote, as any other reader of its outputs would,
// and one after the fader, which then writes its gain as well.
Mix mix_of(const Case& c, const std::function<bool(std::size_t)>& broken, std::size_t workers, std::size_t chunk,
           Graph* keep = nullptr) {
    Graph local;
    Graph& g = keep ? *keep : local;
    std::vector<Track> tracks(k_tracks);
    const U32Cell solo_count = make_cell<std::uint32_t>(0);
    const std::size_t frames = chunk * k_chunks + 64 * k_tracks;
    // A bus sums the tracks, as the master does: run alone, its sum is
    // taken a run of sources at a time as they are ready.
    const NodeId bus = g.add_node("bus", NodeKind::Processing, 2, 2, std::make_unique<testing::PassNode>());
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_TRUE(g.connect(bus, k, g.output(), k).ok());
    for (std::size_t t = 0; t < k_tracks; ++t) {
        std::vector<std::vector<float>> channels { noise(static_cast<std::uint32_t>(t), frames) };
        if (t % 2 == 1)
            channels.push_back(noise(static_cast<std::uint32_t>(t + 100), frames));
        auto [player, handle] = ClipPlayerNode::create(c.clips(media_of(channels, t % 3 == 0), t, chunk));
        player->record_cell = std::make_shared<RecordCell>();
        Track& track = tracks[t];
        track.player = player.get();
        track.player_id = g.add_node("player", NodeKind::Processing, 0, 2, std::move(player));
        auto input = std::make_unique<StripInputNode>(make_cell(false));
        track.input = input.get();
        track.input_id = g.add_node("input", NodeKind::Processing, 2, 2, std::move(input));
        auto fader = std::make_unique<FaderNode>(solo_count, false);
        store(fader->cells.pan, -0.8f + 0.16f * static_cast<float>(t));
        store(fader->cells.gain_db, -3.0f - static_cast<float>(t));
        track.fader = fader.get();
        track.fader_id = g.add_node("fader", NodeKind::Processing, 2, 2, std::move(fader));
        NodeId from = track.player_id;
        if (broken(t)) {
            from = g.add_node("reader", NodeKind::Processing, 2, 2, std::make_unique<testing::InPlaceGainNode>(1.0f));
            for (std::size_t k = 0; k < 2; ++k)
                EXPECT_TRUE(g.connect(track.player_id, k, from, k).ok());
        }
        // And one after the fader, which then applies its own gain.
        NodeId to = track.fader_id;
        if (broken(t))
            to = g.add_node("reader", NodeKind::Processing, 2, 2, std::make_unique<testing::InPlaceGainNode>(1.0f));
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_TRUE(g.connect(from, k, track.input_id, k).ok());
            EXPECT_TRUE(g.connect(track.input_id, k, track.fader_id, k).ok());
            if (to != track.fader_id) {
                EXPECT_TRUE(g.connect(track.fader_id, k, to, k).ok());
            }
            EXPECT_TRUE(g.connect(to, k, bus, k).ok());
        }
        track.input->prepare(k_rate, chunk);
        track.fader->prepare(k_rate, chunk);
    }
    Mix mix;
    mix.out = testing::run_offline(g, workers, chunk * k_chunks, chunk, 2, [&](std::uint64_t position) {
        for (std::size_t t = 0; t < k_tracks; ++t)
            if (c.change)
                c.change(tracks[t], t, position, chunk);
    });
    for (const Track& t : tracks) {
        std::array<float, 4> levels {};
        for (std::size_t k = 0; k < 4; ++k)
            levels[k] = load(t.fader->cells.levels[k]);
        mix.levels.push_back(levels);
    }
    return mix;
}

std::size_t block_of(std::uint64_t position, std::size_t chunk) { return static_cast<std::size_t>(position / chunk); }

const Case k_cases[] = {
    { "steady", nullptr, whole_clip },
    { "gain and pan move",
      [](Track& tr, std::size_t t, std::uint64_t p, std::size_t chunk) {
          const std::size_t b = block_of(p, chunk);
          if (b % 2 == 1)
              store(tr.fader->cells.gain_db, -2.0f - static_cast<float>((t + b) % 5));
          if (b == 3)
              store(tr.fader->cells.pan, 0.5f - 0.1f * static_cast<float>(t));
      },
      whole_clip },
    { "automation bends gain and pan inside chunks",
      [](Track& tr, std::size_t t, std::uint64_t p, std::size_t chunk) {
          const std::size_t b = block_of(p, chunk);
          using Knots = std::initializer_list<std::pair<std::size_t, float>>;
          const auto write = [&](ChunkCurve& curve, float start, Knots knots) {
              curve.frames = chunk;
              curve.start = start;
              curve.count = 0;
              for (const auto& [offset, value] : knots) {
                  curve.offsets[curve.count] = static_cast<std::uint32_t>(offset);
                  curve.values[curve.count++] = value;
              }
          };
          const float g = -4.0f - static_cast<float>((t + b) % 4);
          write(*tr.fader->cells.gain_knots, g,
                { { chunk / 3 + t, g - 2.5f }, { chunk * 2 / 3, g + 1.0f }, { chunk, g - 0.5f } });
          store(tr.fader->cells.gain_db, g - 0.5f);
          if (b % 2 == 0) {
              const float pan = -0.5f + 0.1f * static_cast<float>(t);
              write(*tr.fader->cells.pan_knots, pan, { { 64 + 7 * t, pan + 0.3f }, { chunk, pan } });
              store(tr.fader->cells.pan, pan);
          }
      },
      whole_clip },
    { "input gain moves",
      [](Track& tr, std::size_t t, std::uint64_t p, std::size_t chunk) {
          const std::size_t b = block_of(p, chunk);
          store(tr.input->cells.input_gain, b == 2 || (b == 3 && t % 2 == 0) ? 0.5f : 1.0f);
      },
      whole_clip },
    { "colour on and off",
      [](Track& tr, std::size_t t, std::uint64_t p, std::size_t chunk) {
          const std::size_t b = block_of(p, chunk);
          store(tr.input->cells.console_model, b >= 2 && b < 4 ? static_cast<float>(1 + t % 4) : 0.0f);
          store(tr.input->cells.console_amount, 0.7f);
      },
      whole_clip },
    { "muted",
      [](Track& tr, std::size_t t, std::uint64_t p, std::size_t chunk) {
          const std::size_t b = block_of(p, chunk);
          store(tr.fader->cells.mute, (b == 1 || b == 4) && t % 3 != 2);
      },
      whole_clip },
    { "a second clip over the first",
      nullptr,
      [](SharedAudio media, std::size_t t, std::size_t chunk) {
          std::vector<ClipEntry> clips = whole_clip(media, t, chunk);
          ClipEntry second = clips[0];
          second.start = chunk * 3 / 2 + 11 * t;
          second.length = chunk;
          second.gain = 0.3f;
          clips.push_back(second);
          return clips;
      } },
    { "a clip that starts and fades in late",
      nullptr,
      [](SharedAudio media, std::size_t t, std::size_t chunk) {
          std::vector<ClipEntry> clips = whole_clip(media, t, chunk);
          clips[0].start = t % 2 == 0 ? chunk / 3 : 0;
          clips[0].fade_in = chunk * 2;
          clips[0].fade_out = t % 3 == 0 ? chunk : 0;
          clips[0].length = chunk * (k_chunks - 1);
          return clips;
      } },
    { "a punch recording",
      [](Track& tr, std::size_t t, std::uint64_t p, std::size_t chunk) {
          if (p != 0 || t % 2 != 0)
              return;
          tr.player->record_cell->start.store(chunk * 2 + 100);
          tr.player->record_cell->end.store(chunk * 4);
          tr.player->record_cell->recording.store(true);
      },
      whole_clip },
};

TEST(TrackChain, AClipLeftInItsMediaMixesAndMetersAsWrittenOut) {
    for (const Case& c : k_cases)
        for (const std::size_t chunk : { 256, 1000 })
            for (const std::size_t workers : { 0, 3 }) {
                SCOPED_TRACE(::testing::Message() << c.name << ", chunks of " << chunk << ", " << workers
                                                  << " workers");
                const Mix written = mix_of(c, [](std::size_t) { return true; }, workers, chunk);
                // Every fourth track written out: the sum takes both kinds side by side.
                const Mix left = mix_of(c, [](std::size_t t) { return t % 4 == 3; }, workers, chunk);
                EXPECT_EQ(left.out.violations, 0u);
                for (std::size_t k = 0; k < 2; ++k) {
                    ASSERT_EQ(left.out.channels[k].size(), written.out.channels[k].size());
                    for (std::size_t i = 0; i < left.out.channels[k].size(); ++i)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(left.out.channels[k][i]),
                                  std::bit_cast<std::uint32_t>(written.out.channels[k][i]))
                            << "channel " << k << ", frame " << i;
                }
                for (std::size_t t = 0; t < k_tracks; ++t)
                    for (std::size_t k = 0; k < 4; ++k)
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(left.levels[t][k]),
                                  std::bit_cast<std::uint32_t>(written.levels[t][k]))
                            << "track " << t << ", level " << k;
            }
}

// The clip is left in its media only along a chain that ends in a sum: a
// player with a reader of its own, or whose strip input feeds anything but a
// fader, writes its outputs; and the player writes whenever a node after it
// must read the samples.
TEST(TrackChain, OnlyAWholeTrackChainLeavesItsClip) {
    const auto entry_of = [](Schedule& s, NodeId id) -> ScheduledNode& {
        for (ScheduledNode& e : s.entries)
            if (e.id == id)
                return e;
        throw std::runtime_error("no entry");
    };
    Graph g;
    Track one;
    auto [player, handle] = ClipPlayerNode::create({});
    one.player_id = g.add_node("player", NodeKind::Processing, 0, 2, std::move(player));
    one.input_id = g.add_node("input", NodeKind::Processing, 2, 2, std::make_unique<StripInputNode>(make_cell(false)));
    one.fader_id = g.add_node("fader", NodeKind::Processing, 2, 2,
                              std::make_unique<FaderNode>(make_cell<std::uint32_t>(0), false));
    // A second player whose strip input goes through an insert to its fader.
    auto [other, other_handle] = ClipPlayerNode::create({});
    const NodeId other_player = g.add_node("player", NodeKind::Processing, 0, 2, std::move(other));
    const NodeId other_input =
        g.add_node("input", NodeKind::Processing, 2, 2, std::make_unique<StripInputNode>(make_cell(false)));
    const NodeId insert =
        g.add_node("insert", NodeKind::Processing, 2, 2, std::make_unique<testing::InPlaceGainNode>(1.0f));
    const NodeId other_fader = g.add_node("fader", NodeKind::Processing, 2, 2,
                                          std::make_unique<FaderNode>(make_cell<std::uint32_t>(0), false));
    for (std::size_t k = 0; k < 2; ++k) {
        ASSERT_TRUE(g.connect(one.player_id, k, one.input_id, k).ok());
        ASSERT_TRUE(g.connect(one.input_id, k, one.fader_id, k).ok());
        ASSERT_TRUE(g.connect(one.fader_id, k, g.output(), k).ok());
        ASSERT_TRUE(g.connect(other_player, k, other_input, k).ok());
        ASSERT_TRUE(g.connect(other_input, k, insert, k).ok());
        ASSERT_TRUE(g.connect(insert, k, other_fader, k).ok());
        ASSERT_TRUE(g.connect(other_fader, k, g.output(), k).ok());
    }
    auto s = Schedule::compile(g, {}, 512);
    const ScheduledNode& p = entry_of(*s, one.player_id);
    ASSERT_NE(p.deferred_samples, nullptr);
    EXPECT_EQ(entry_of(*s, one.input_id).deferred_samples, p.deferred_samples);
    EXPECT_EQ(entry_of(*s, one.fader_id).deferred_samples, p.deferred_samples);
    for (const NodeId id : { other_player, other_input, insert, other_fader })
        EXPECT_EQ(entry_of(*s, id).deferred_samples, nullptr);

    // Run: a steady track leaves its clip to the sum; one whose input gain
    // moves has it written by the strip input.
    std::vector<ClipEntry> clips = whole_clip(media_of({ noise(1, 4096) }, true), 0, 512);
    ScheduledNode& player_entry = entry_of(*s, one.player_id);
    ASSERT_TRUE(handle.update(clips));
    ScheduledNode& input_entry = entry_of(*s, one.input_id);
    ScheduledNode& fader_entry = entry_of(*s, one.fader_id);
    auto* input = static_cast<StripInputNode*>(input_entry.node.get());
    for (auto& e : s->entries)
        if (e.node)
            e.node->prepare(k_rate, 512);
    TimeRecord time;
    time.playing = true;
    for (const float gain : { 1.0f, 0.5f }) {
        SCOPED_TRACE(gain);
        store(input->cells.input_gain, gain);
        run_entry(player_entry, 512, time);
        ASSERT_TRUE(player_entry.deferred_samples->on);
        run_entry(input_entry, 512, time);
        run_entry(fader_entry, 512, time);
        ASSERT_TRUE(fader_entry.deferred_gain->on);
        if (gain == 1.0f) {
            EXPECT_TRUE(player_entry.deferred_samples->on);
            EXPECT_NE(fader_entry.deferred_gain->bytes[0], nullptr);
        } else {
            EXPECT_FALSE(player_entry.deferred_samples->on);
            EXPECT_EQ(fader_entry.deferred_gain->bytes[0], nullptr);
            // What the strip input wrote: the clip × its gain, then × 0.5
            // (the first block toward a new gain ramps from the last).
            const float first = clips[0].gain * clips[0].media->channels[0][512] + 0.0f;
            EXPECT_EQ(input_entry.output_buffers[0][0], first);
        }
        time.position += 512;
    }
}

} // namespace
} // namespace orvella::engine
