/*
 * Carries out the host's requests on the one plug-in instance this child holds, and owns the audio
 * thread that runs its processor. carry_out turns each request into one response; load replaces
 * the instance, and activate opens the shared memory and starts the thread. Between requests
 * service gathers the plug-in's notices in pending_, which the next Poll request empties. Teardown
 * keeps one order throughout: the audio thread is joined, the instance deactivated, and only then
 * the window closed and the instance destroyed.
 */
#include "sandbox/host_state.hpp"

#include "sandbox/child_audio.hpp"

#include "orvella/core/log.hpp"
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_window.hpp"

#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include <pthread.h>

namespace orvella::plugins::sandbox {

HostState::HostState(Loader load) : loader_(std::move(load)) {}

// After an explicit shut_down() this second call finds no thread and no instance, and does nothing
// more.
HostState::~HostState() { shut_down(); }

void HostState::stop_audio() {
    if (audio_) {
        // Moved out first, so audio_ is already empty while the thread is being stopped.
        ChildAudio audio = std::move(*audio_);
        audio_.reset();
        // The flag is set before the wake-up, so the loop sees it as soon as its wait returns.
        // Without the wake-up the join could last until the current wait slice runs out.
        audio.stop->store(true, std::memory_order_release);
        audio.exchange->wake_waiting_child();
        audio.thread.join();
    }
    // The join has returned by now, and the loop destroys its processor before ending, so no
    // processor is alive when the instance is deactivated. This also runs when no audio thread was
    // started.
    if (instance_)
        (void)instance_->deactivate();
}

// Notices taken from the plug-in here would be lost if not kept, since the host gets them only in
// the answer to a Poll request.
void HostState::service() {
    if (!instance_)
        return;
    auto notices = instance_->poll();
    pending_.insert(pending_.end(), std::make_move_iterator(notices.begin()), std::make_move_iterator(notices.end()));
}

void HostState::shut_down() {
    stop_audio();
    if (instance_) {
        instance_->close_gui();
        instance_.reset();
    }
    // Notices of the old plug-in must not be reported as coming from the next one.
    pending_.clear();
}

Response HostState::carry_out(Request& request) {
    if (auto* load_request = std::get_if<req::Load>(&request))
        return load(*load_request);
    // Handled ahead of the instance check, so deactivating with nothing loaded still answers Done,
    // where the requests below answer Failed.
    if (std::holds_alternative<req::Deactivate>(request)) {
        stop_audio();
        return resp::Done{};
    }
    if (!instance_)
        return resp::Failed{ "no plugin loaded" };
    PluginInstance& plugin = *instance_;
    return std::visit(
        [&](auto& r) -> Response {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, req::Params>) {
                return resp::Params{ plugin.params() };
            } else if constexpr (std::is_same_v<T, req::ParamValue>) {
                return resp::Value{ plugin.param_value(r.id) };
            } else if constexpr (std::is_same_v<T, req::ValueText>) {
                return resp::Text{ plugin.value_text(r.id, r.value) };
            } else if constexpr (std::is_same_v<T, req::SetParam>) {
                plugin.set_param(r.id, r.value);
                return resp::Done{};
            } else if constexpr (std::is_same_v<T, req::Latency>) {
                return resp::Latency{ plugin.latency() };
            } else if constexpr (std::is_same_v<T, req::SaveState>) {
                return resp::State{ plugin.save_state() };
            } else if constexpr (std::is_same_v<T, req::LoadState>) {
                return resp::Flag{ plugin.load_state(r.state) };
            } else if constexpr (std::is_same_v<T, req::Poll>) {
                // Stored notices go first and the fresh ones after them, which keeps the order in
                // which they were polled. The exchange leaves pending_ empty, so none is reported
                // twice.
                std::vector<PluginRequest> notices = std::exchange(pending_, {});
                auto latest = plugin.poll();
                notices.insert(notices.end(), std::make_move_iterator(latest.begin()),
                               std::make_move_iterator(latest.end()));
                return resp::Requests{ std::move(notices) };
            } else if constexpr (std::is_same_v<T, req::HasGui>) {
                return resp::Flag{ plugin.has_gui() };
            } else if constexpr (std::is_same_v<T, req::HasSidechain>) {
                return resp::Flag{ plugin.has_sidechain() };
            } else if constexpr (std::is_same_v<T, req::SetSidechainActive>) {
                plugin.set_sidechain_active(r.on);
                return resp::Done{};
            } else if constexpr (std::is_same_v<T, req::OpenGui>) {
                // Set before opening, so that even an editor that fails to
                // open leaves the child knowing the main window and its keys.
                set_host_window_id(r.host_window);
                set_forwarded_keys(std::move(r.keys));
                auto opened = plugin.open_gui(r.title);
                if (!opened)
                    return resp::Failed{ opened.error().message };
                return resp::Done{};
            } else if constexpr (std::is_same_v<T, req::CloseGui>) {
                plugin.close_gui();
                return resp::Done{};
            } else if constexpr (std::is_same_v<T, req::RaiseGui>) {
                plugin.raise_gui();
                return resp::Done{};
            } else if constexpr (std::is_same_v<T, req::Activate>) {
                return activate(r);
            } else {
                // A request type added without a branch of its own stops the build here instead of
                // being answered Done unhandled.
                static_assert(std::is_same_v<T, req::Load> || std::is_same_v<T, req::Deactivate>);
                return resp::Done{};  // handled above
            }
        },
        request);
}

Response HostState::load(const req::Load& request) {
    // The new plug-in is loaded before the old one is touched, so after a failed load the old one
    // stays in place, with its audio still running.
    auto loaded = loader_(request.descriptor);
    if (!loaded)
        return resp::Failed{ loaded.error().message };
    // The old plug-in's audio thread must not outlive its instance.
    shut_down();
    instance_ = std::move(*loaded);
    return resp::Done{};
}

// Reached only through carry_out, which has already checked that instance_ is set.
Response HostState::activate(const req::Activate& request) {
    const auto max_frames = static_cast<std::size_t>(request.max_frames);
    const ExchangeLayout layout = ExchangeLayout::for_frames(max_frames);
    // Opened before any running audio is stopped, so a failure here leaves the earlier activation
    // as it was.
    auto memory = SharedMemory::open(request.shm, layout.size, false);
    if (!memory)
        return resp::Failed{ memory.error().message };
    auto exchange = std::make_shared<AudioExchange>(std::move(*memory), layout);
    // A second activation stops the running audio thread first, and the
    // plug-in is deactivated: a plug-in is activated once at a time.
    if (audio_)
        stop_audio();
    auto processor = instance_->activate(request.sample_rate, max_frames);
    if (!processor)
        return resp::Failed{ processor.error().message };

    ChildAudioStart start;
    start.stop = std::make_shared<std::atomic<bool>>(false);
    start.exchange = exchange;
    start.processor = std::move(*processor);
    // Read after the activation: blocks handed over until now are not ours.
    start.last_served = exchange->request_number();
    // Shares the stop flag and the exchange with the thread, so stop_audio can reach both after
    // start has been moved into it.
    ChildAudio audio{ start.stop, exchange, {} };
    try {
        audio.thread = std::thread([start = std::move(start)]() mutable {
            log::set_current_thread_name("plugin audio");
            // Linux allows 15 characters for a thread name; this one has 12.
            pthread_setname_np(pthread_self(), "plugin audio");
            plugin_audio_loop(std::move(start));
        });
    } catch (const std::system_error& e) {
        (void)instance_->deactivate();
        // The processor went into the thread's closure, which is destroyed before the handler
        // runs, so here too it is gone before the instance is deactivated. audio_ stays empty.
        return resp::Failed{ e.code().message() };
    }
    audio_ = std::move(audio);
    return resp::Done{};
}

} // namespace orvella::plugins::sandbox
