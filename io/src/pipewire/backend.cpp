/*
 * Turns back-end calls into commands for one loop thread per back-end and waits a bounded time for
 * each reply. create() starts that thread and waits for its first answer; open() resolves devices
 * from the mirrored graph, sends the callback over and gets a stream id back; destroying the
 * stream sends that id to close it. The back-end and its streams share one Handle, so the thread
 * runs until the last of them is gone.
 */
#include "orvella/io/pipewire_backend.hpp"

#include "debug_text.hpp"
#include "loop.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

namespace orvella::io {

namespace pipewire {

/** The loop thread's command sender and join handle. Its last release
    (back-end and every stream gone) tells the loop to quit and joins it. */
struct Handle {
    std::shared_ptr<CommandQueue> queue;
    std::mutex mutex;
    std::thread thread;

    ~Handle() {
        // The quit goes out before the join, which would otherwise wait on a loop that was never
        // told to end.
        queue->send(QuitCommand {});
        std::lock_guard lock(mutex);
        // Not joinable when std::thread threw in create(): the Handle then dies with an empty
        // thread, and joining that would throw.
        if (thread.joinable())
            thread.join();
    }
};

// Streams copy only `handle` out of this, so a stream can outlive its back-end without keeping the
// rest.
struct Shared {
    std::shared_ptr<Handle> handle;
    std::shared_ptr<GraphMirror> graph;
    DeviceWatcher watcher;
};

} // namespace pipewire

namespace {

using pipewire::k_reply_limit;

BackendError pipewire_failure(std::string message) {
    return BackendError::failure(BackendKind::PipeWire, std::move(message));
}

class PipeWireStream final : public Stream {
public:
    PipeWireStream(StreamInfo info, std::shared_ptr<StreamStatus> status,
                   std::shared_ptr<pipewire::Handle> handle, std::uint64_t id)
        : info_(std::move(info)), status_(std::move(status)), handle_(std::move(handle)),
          id_(id) {}

    // send() hands the command back when it could not queue it, so an empty result means success,
    // and only then is a reply worth waiting for. `handle_` is released after this body, so if
    // this stream is the last owner its close is queued ahead of the quit.
    ~PipeWireStream() override {
        std::promise<void> reply;
        auto future = reply.get_future();
        if (!handle_->queue->send(pipewire::CloseCommand { std::move(reply), id_ }))
            pipewire::wait_reply(future, k_reply_limit);
    }

    std::string debug_text() const override {
        return "PipeWireStream { id: " + std::to_string(id_) + ", info: " + io::debug_text(info_) +
               ", .. }";
    }
    const StreamInfo& info() const override { return info_; }
    const StreamStatus& status() const override { return *status_; }

private:
    StreamInfo info_;
    std::shared_ptr<StreamStatus> status_;
    std::shared_ptr<pipewire::Handle> handle_;
    std::uint64_t id_;
};

} // namespace

PipeWireBackend::PipeWireBackend(std::shared_ptr<pipewire::Shared> shared)
    : shared_(std::move(shared)) {}

PipeWireBackend::~PipeWireBackend() = default;

BackendResult<std::unique_ptr<PipeWireBackend>> PipeWireBackend::create() {
    auto shared = std::make_shared<pipewire::Shared>();
    shared->graph = std::make_shared<pipewire::GraphMirror>();
    auto queue = std::make_shared<pipewire::CommandQueue>();
    if (!queue->init())
        return fail(pipewire_failure(std::strerror(errno)));

    std::promise<BackendResult<Unit>> ready;
    auto ready_future = ready.get_future();
    auto handle = std::make_shared<pipewire::Handle>();
    handle->queue = queue;
    try {
        std::lock_guard lock(handle->mutex);
        handle->thread = std::thread(pipewire::pipewire_loop, std::move(ready), queue,
                                     shared->graph, shared->watcher);
    } catch (const std::system_error& e) {
        return fail(pipewire_failure(e.code().message()));
    }
    shared->handle = std::move(handle);

    // On any failure below, dropping `shared` quits and joins the thread.
    auto answer = pipewire::wait_reply(ready_future, k_reply_limit);
    // Two layers of failure: an empty optional means no answer came in time or the promise was
    // dropped, while an inner error is the loop's own report and is passed on unchanged.
    if (!answer)
        return fail(pipewire_failure("timed out connecting to PipeWire"));
    if (!*answer)
        return fail(std::move(*answer).error());
    return std::make_unique<PipeWireBackend>(std::move(shared));
}

BackendResult<std::vector<DeviceInfo>> PipeWireBackend::devices() {
    std::lock_guard lock(shared_->graph->mutex);
    return pipewire::list_devices(shared_->graph->graph);
}

std::uint64_t PipeWireBackend::device_generation() const { return shared_->watcher.generation(); }

BackendResult<std::unique_ptr<Stream>> PipeWireBackend::open(const StreamConfig& config,
                                                             CallbackSource& source) {
    // Runs before anything is looked up or taken: 64 channels and 8192 frames still pass, 65 or
    // 8193 do not.
    if (config.outputs > 64 || config.inputs > 64 || config.buffer_size == 0 ||
        config.buffer_size > 8192)
        return fail(BackendError::unsupported_config(config));

    pipewire::Route input_route;
    pipewire::Route output_route;
    StreamInfo info;
    {
        // The lock ends with this block, so the graph is not held during the wait for the loop's
        // reply, which can last the full limit.
        std::lock_guard lock(shared_->graph->mutex);
        const pipewire::PipeWireGraph& g = shared_->graph->graph;
        if (config.inputs > 0) {
            if (config.input_device) {
                input_route = pipewire::find_device_node(g, *config.input_device);
                if (!input_route)
                    return fail(BackendError::device_not_found(*config.input_device));
            } else {
                // Unlike a named device that is missing, an unresolved default is no error: the
                // stream still opens, with no device name in its info.
                input_route = pipewire::resolve_default_input(g);
            }
        }
        if (config.outputs > 0) {
            if (config.output_device) {
                output_route = pipewire::find_device_node(g, *config.output_device);
                if (!output_route)
                    return fail(BackendError::device_not_found(*config.output_device));
            } else {
                output_route = pipewire::resolve_default_output(g);
            }
        }
        const auto named = [&g](pipewire::Route route) {
            return route ? std::optional(pipewire::route_label(g, route)) : std::nullopt;
        };
        set_devices(info, named(input_route), named(output_route));
        // The requested rate wins, then the graph's, then 48000: with no request and a graph at
        // 44100, the stream gets 44100.
        info.sample_rate = config.sample_rate.value_or(pipewire::graph_rate(g).value_or(48000));
    }
    info.backend = BackendKind::PipeWire;
    info.buffer_size = config.buffer_size;
    info.inputs = config.inputs;
    info.outputs = config.outputs;

    // Taken only once `info` is complete, so a refused config or an unknown device returns without
    // touching the source.
    auto callback = source.take(info);
    auto status = std::make_shared<StreamStatus>();
    std::promise<BackendResult<std::uint64_t>> reply;
    auto future = reply.get_future();
    // `info` and `status` are copied, not moved, because the stream built below needs them too.
    // Sharing `status` is how a failure flagged by the filter's state listener shows up in the
    // stream's status().
    pipewire::OpenCommand command { std::move(reply), info,         config, input_route,
                                    output_route,     std::move(callback), status };
    if (shared_->handle->queue->send(std::move(command)))
        return fail(pipewire_failure("PipeWire thread stopped"));

    auto answer = pipewire::wait_reply(future, k_reply_limit);
    if (!answer)
        return fail(pipewire_failure("timed out opening stream"));
    if (!*answer)
        return fail(std::move(*answer).error());
    return std::unique_ptr<Stream>(std::make_unique<PipeWireStream>(
        std::move(info), std::move(status), shared_->handle, answer->value()));
}

} // namespace orvella::io
