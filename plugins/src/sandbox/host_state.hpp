#pragma once
// The plug-in host child's main-thread state: the one hosted plug-in, the
// notices it raised that the parent has not taken yet, and its running audio
// thread. Every request is carried out here, one at a time.  [child main thread]

#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/sandbox_exchange.hpp"
#include "orvella/plugins/sandbox_messages.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace orvella::plugins::sandbox {

class HostState {
public:
    using Loader = std::function<PluginLoad(const PluginDescriptor&)>;

    /** `load` makes the instance of a `Load`: `instantiate_plugin` in the
        child, never the loading front (no crash guard, no further child). */
    explicit HostState(Loader load = instantiate_plugin);
    ~HostState();
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;

    /** The answer to one request. Every request but `Load` and `Deactivate`
        is refused with "no plugin loaded" before a plug-in is loaded. */
    Response carry_out(Request& request);
    /** Polls the plug-in and keeps its notices for the next `Poll`. */
    void service();
    /** Stops the audio thread, if one runs, then deactivates the plug-in. */
    void stop_audio();
    /** The end of the child: audio stopped, editor closed, plug-in destroyed. */
    void shut_down();

    bool loaded() const noexcept { return instance_ != nullptr; }
    bool audio_running() const noexcept { return audio_.has_value(); }

private:
    struct ChildAudio {
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<AudioExchange> exchange;
        std::thread thread;
    };

    Response load(const req::Load& request);
    Response activate(const req::Activate& request);

    Loader loader_;
    std::unique_ptr<PluginInstance> instance_;
    std::vector<PluginRequest> pending_;
    std::optional<ChildAudio> audio_;
};

} // namespace orvella::plugins::sandbox
