#pragma once
/** The window stream's block callback: the engine's callback for the
    stream, joined with the rings through which a replacement engine
    callback arrives and the replaced one goes back, the test tone, and the
    level cells of the stream's inputs and outputs that the interface reads.

    `make_stream_callback` runs once per opened stream on the thread that
    opens it; the callback it makes then belongs to the audio thread, which
    never allocates, frees, locks or waits in it.  [ui] builder, [audio] process */

#include "orvella/engine/cell.hpp"
#include "orvella/engine/ring.hpp"
#include "orvella/io/audio_callback.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::app {

using EngineCallbackPtr = std::unique_ptr<io::AudioCallback>;

/** The audio-thread ends of the hand-over of an engine callback to a
    running stream: new callbacks arrive by one ring, replaced ones go back
    by the other to be freed on the interface thread. */
struct CallbackRings {
    engine::RingConsumer<EngineCallbackPtr> arriving;
    engine::RingProducer<EngineCallbackPtr> retired;
};

/** One cell per channel holding the channel's highest absolute sample
    since the interface last exchanged it with 0. */
using LevelCells = std::vector<engine::F32Cell>;

/** The level cells of the stream now open; a new stream replaces both. */
struct StreamLevels {
    LevelCells inputs{};
    LevelCells outputs{};
};

/** The test tone's level: -18 dBFS. */
inline constexpr float k_test_tone_level = 0.12589f;
inline constexpr float k_test_tone_hz = 440.0f;

/** What the host gives the builder when it opens a stream. */
struct StreamCallbackInputs {
    /** The rings prepared for the stream, taken (emptied) by the builder;
        none (the usual case) gives rings that never deliver. */
    std::optional<CallbackRings>* pending = nullptr;
    /** Makes the engine's callback for the stream's real settings. */
    std::function<EngineCallbackPtr(const io::StreamInfo&)> engine_callback{};
    /** While on, every output plays the test tone instead of the engine. */
    std::shared_ptr<std::atomic<bool>> tone{};
    /** Receives the new stream's cells. */
    StreamLevels* levels = nullptr;
};

/** The stream's callback for `info`: the engine's callback (a silent one
    when the factory gives none), the pending rings, fresh level cells (also
    handed to `levels`) and the tone's phase at 0.  [ui] */
EngineCallbackPtr make_stream_callback(StreamCallbackInputs inputs, const io::StreamInfo& info);

/** A callback source that builds each stream's callback with
    `make_stream_callback`; the inputs' engine factory and pointers must
    outlive it.  [ui] */
class StreamCallbackSource final : public io::CallbackSource {
public:
    explicit StreamCallbackSource(StreamCallbackInputs inputs) : inputs_(std::move(inputs)) {}
    EngineCallbackPtr take(const io::StreamInfo& info) override { return make_stream_callback(inputs_, info); }

private:
    StreamCallbackInputs inputs_;
};

} // namespace orvella::app
