#pragma once
// The "plugin audio" thread of the plug-in host child: it answers one block
// of the audio exchange for every change of the `request` word, running the
// hosted plug-in's processor in place in the shared file.  [audio]

#include "orvella/plugins/plugin_processor.hpp"
#include "orvella/plugins/sandbox_exchange.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvella::plugins::sandbox {

struct ChildAudioStart {
    /** Set once by the main thread; the loop ends when it sees it. */
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<AudioExchange> exchange;
    /** Used only by the loop and destroyed when it ends. */
    std::unique_ptr<PluginProcessor> processor;
    /** The `request` number read after the plug-in was activated: blocks
        handed over before it are not this activation's. */
    std::uint32_t last_served = 0;
};

/** The thread body. Asks for real-time priority (a refusal is ignored),
    flushes denormals to zero while it runs and restores the caller's
    floating-point control word when it returns, also by an exception. */
void plugin_audio_loop(ChildAudioStart start);

} // namespace orvella::plugins::sandbox
