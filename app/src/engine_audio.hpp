#pragma once
/** The engine as a back-end's block callback: a callback source that builds
    the engine processor for the rate and period size the stream really
    runs at, and the callback that runs it with the stream's output fade.
    The window's audio host and the command-line tools open their streams
    with it.  [ui] building, [audio] the callback */

#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/io/audio_callback.hpp"

#include <functional>
#include <memory>

namespace orvella::app {

class EngineCallback final : public io::AudioCallback {
public:
    explicit EngineCallback(std::unique_ptr<engine::EngineProcessor> processor)
        : processor_(std::move(processor)) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo& info) override;

private:
    std::unique_ptr<engine::EngineProcessor> processor_;
    std::uint64_t late_told_ = 0; ///< of the processor's late media frames, those added to the stream's
};

class EngineCallbackSource final : public io::CallbackSource {
public:
    /** `after_build` runs once the processor exists, before it plays: the
        caller's graph update, which rebuilds what a new rate or block size
        made wrong.  [ui] */
    EngineCallbackSource(engine::Engine& engine, std::function<void()> after_build)
        : engine_(engine), after_build_(std::move(after_build)) {}
    std::unique_ptr<io::AudioCallback> take(const io::StreamInfo& info) override;

private:
    engine::Engine& engine_;
    std::function<void()> after_build_;
};

} // namespace orvella::app
