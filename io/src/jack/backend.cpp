/*
 * Connects audio callbacks to a running JACK server, calling it through JackLibrary. Listing
 * devices uses a short-lived control client, while each stream gets a client of its own. Opening a
 * stream follows a fixed order: create the client, settle rate and devices, register ports, take
 * the callback, set the handlers, activate, then connect the ports. The handlers reach JackProcess
 * and JackNotifications through raw pointers, so JackStream keeps both alive until its client is
 * closed. They report xruns and server loss through the shared StreamStatus.
 */
#include "orvella/io/jack_backend.hpp"

#include "orvella/io/callback_guard.hpp"

#include "jack/library.hpp"
#include "jack/port_map.hpp"
#include "jack/uncancellable.hpp"
#include "log.hpp"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace orvella::io {
namespace {

using jack::Direction;
using jack::JackLibrary;
using jack::PortMap;

using detail::k_log_jack;

// Copies the names of the ports that match flags into strings, so the array from JACK can be
// released here. A null array means no port matched and gives an empty list.
std::vector<std::string> list_ports(const JackLibrary& lib, jack_client_t* client, unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = lib.get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
    if (!ports)
        return names;
    for (const char** p = ports; *p; ++p)
        names.emplace_back(*p);
    lib.free(static_cast<void*>(ports));
    return names;
}

PortMap port_map(const JackLibrary& lib, jack_client_t* client) {
    PortMap map;
    // Directions are seen from the JACK graph: a hardware input such as a microphone feeds the
    // graph, so its physical port is an output port. Playback hardware takes data from the graph
    // and has input ports.
    jack::add_ports(map, list_ports(lib, client, JackPortIsPhysical | JackPortIsOutput), Direction::Capture);
    jack::add_ports(map, list_ports(lib, client, JackPortIsPhysical | JackPortIsInput), Direction::Playback);
    return map;
}

// Owned by the active client; runs only on the server's process thread once
// the client is active.
struct JackProcess {
    const JackLibrary* lib;
    jack_client_t* client;
    std::vector<jack_port_t*> input_ports;
    std::vector<jack_port_t*> output_ports;
    // Both pointer lists get their final size in open(), so process() only overwrites slots and
    // does not grow them on the realtime thread.
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    // Starts out without a callback; open() puts the real guard here before activation, when no
    // process cycle can run yet.
    CallbackGuard guard;
    std::uint32_t last_rate;

    static int process(jack_nframes_t frames, void* arg) noexcept {
        auto& self = *static_cast<JackProcess*>(arg);
        // The rate is looked up in each cycle, and a change reaches the guard before the block
        // runs, so no block is processed under an outdated rate.
        const std::uint32_t rate = self.lib->get_sample_rate(self.client);
        if (rate != self.last_rate) {
            self.last_rate = rate;
            self.guard.set_sample_rate(rate);
        }
        // Port buffers are fetched anew in each cycle because JACK may hand out different
        // addresses next time. open() registers one port per slot, so both bounds in the loop are
        // normally equal.
        for (std::size_t i = 0; i < self.input_ports.size() && i < self.inputs.size(); ++i)
            self.inputs[i] = static_cast<float*>(self.lib->port_get_buffer(self.input_ports[i], frames));
        for (std::size_t i = 0; i < self.output_ports.size() && i < self.outputs.size(); ++i)
            self.outputs[i] = static_cast<float*>(self.lib->port_get_buffer(self.output_ports[i], frames));
        BlockBuffers buffers{ self.inputs, self.outputs, frames };
        self.guard.run(buffers);
        return 0;
    }
};

// Owned by the active client; notices arrive on the server's notification
// thread and only touch atomic counters.
struct JackNotifications {
    std::shared_ptr<StreamStatus> status;
    DeviceWatcher watcher;

    static int xrun(void* arg) noexcept {
        // Relaxed order is enough: this is a bare count, and no other data is published through
        // it.
        static_cast<JackNotifications*>(arg)->status->xruns.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    // Port id and registration flag are ignored, because a port that appears and one that vanishes
    // both call for a new look at the device list.
    static void port_registration(jack_port_id_t, int, void* arg) noexcept {
        static_cast<JackNotifications*>(arg)->watcher.bump();
    }
    // Without this the stream would look alive after its server went away.
    static void shutdown(jack_status_t, const char*, void* arg) noexcept {
        static_cast<JackNotifications*>(arg)->status->failed.store(true, std::memory_order_release);
    }
};

// Closes a stream client that never became a stream.
struct ClientCloser {
    const JackLibrary* lib;
    // unique_ptr skips the deleter for a null pointer, so a failed client_open needs no special
    // care.
    void operator()(jack_client_t* client) const noexcept { lib->client_close(client); }
};
using ClientHandle = std::unique_ptr<jack_client_t, ClientCloser>;

// Opened only for as long as one look at the server takes: while a second,
// never activated client of ours stays open in this process, a freshly
// activated stream client on a busy machine may never get its process
// thread woken (the server sees it triggered, its thread sleeps on).
ClientHandle open_control_client(const JackLibrary& lib) {
    // The status is filled in but not passed on; callers see a failure only as an empty handle.
    // JackNoStartServer makes the call fail when no server is running, rather than launch one.
    jack_status_t status{};
    const std::string name = std::string(k_jack_client_name) + "-control";
    return ClientHandle(lib.client_open(name.c_str(), JackNoStartServer, &status), ClientCloser{ &lib });
}

// An active JACK client together with everything its handlers point to. The objects behind
// process_ and notifications_ live on the heap, so the addresses given to JACK stay valid when
// their unique_ptrs are moved in here.
class JackStream final : public Stream {
public:
    JackStream(const JackLibrary& lib, ClientHandle client, StreamInfo info,
               std::shared_ptr<StreamStatus> status, std::unique_ptr<JackProcess> process,
               std::unique_ptr<JackNotifications> notifications)
        : lib_(lib), status_(std::move(status)), process_(std::move(process)),
          notifications_(std::move(notifications)), client_(std::move(client)), info_(std::move(info)) {}

    ~JackStream() override {
        if (const int error = lib_.deactivate(client_.get()); error != 0)
            detail::log_to(log::Level::Warn, k_log_jack, "JACK deactivate failed: error code {}", error);
        // Closed whether or not deactivation worked: only after the close has
        // returned can no handler run any more, so the handlers and the block
        // callback are released after it (member order below).
        client_.reset();
    }

    std::string debug_text() const override {
        return "JackStream { info: " + io::debug_text(info_) + ", .. }";
    }
    const StreamInfo& info() const override { return info_; }
    const StreamStatus& status() const override { return *status_; }

private:
    // Held by reference: the library must outlive the stream, since the destructor still calls
    // deactivate and client_close through it.
    const JackLibrary& lib_;
    std::shared_ptr<StreamStatus> status_;
    std::unique_ptr<JackProcess> process_;
    std::unique_ptr<JackNotifications> notifications_;
    ClientHandle client_; // declared last: destroyed first, before the handlers
    StreamInfo info_;
};

// Keeps no client open between calls, so a server that goes away shows up as an error on the next
// devices() or open().
class JackBackend final : public Backend {
public:
    explicit JackBackend(const JackLibrary& lib) : lib_(lib) {}

    std::string debug_text() const override { return "JackBackend { .. }"; }
    BackendKind kind() const override { return BackendKind::Jack; }

    BackendResult<std::vector<DeviceInfo>> devices() override {
        ClientHandle control = open_control_client(lib_);
        if (!control)
            return fail(BackendError::unavailable(BackendKind::Jack));
        const PortMap map = port_map(lib_, control.get());
        // The map owns its strings, so the control client can go before the list is built.
        control.reset();
        const auto default_in = jack::default_device(map, Direction::Capture);
        const auto default_out = jack::default_device(map, Direction::Playback);
        std::vector<DeviceInfo> list;
        for (const auto& [name, ports] : map) {
            DeviceInfo info;
            info.id = name;
            info.name = name;
            // A channel is one physical port, so a device with two capture ports and no playback
            // ports reports 2 inputs and 0 outputs.
            info.inputs = static_cast<std::uint32_t>(ports.capture.size());
            info.outputs = static_cast<std::uint32_t>(ports.playback.size());
            info.default_input = default_in == name;
            info.default_output = default_out == name;
            list.push_back(std::move(info));
        }
        return list;
    }

    std::uint64_t device_generation() const override { return watcher_.generation(); }

    BackendResult<std::unique_ptr<Stream>> open(const StreamConfig& config, CallbackSource& source) override;

private:
    // A failed connection is logged but does not fail the stream; that one channel stays
    // unconnected while the others work.
    void connect_logged(jack_client_t* client, const std::string& source, const std::string& destination) {
        if (const int error = lib_.connect(client, source.c_str(), destination.c_str()); error != 0)
            detail::log_to(log::Level::Warn, k_log_jack, "cannot connect {} to {}: error code {}", source,
                           destination, error);
    }

    const JackLibrary& lib_;
    DeviceWatcher watcher_;
};

BackendResult<std::unique_ptr<Stream>> JackBackend::open(const StreamConfig& config, CallbackSource& source) {
    if (config.inputs > k_jack_max_channels || config.outputs > k_jack_max_channels)
        return fail(BackendError::unsupported_config(config));

    jack_status_t open_status{};
    ClientHandle client(lib_.client_open(k_jack_client_name, JackNoStartServer, &open_status),
                        ClientCloser{ &lib_ });
    if (!client)
        return fail(BackendError::failure(BackendKind::Jack, jack::client_open_error(open_status)));

    // The buffer size belongs to the whole server, so setting it affects the other clients too and
    // is skipped when it already matches. A refusal is not fatal: the stream runs with the size
    // the server keeps.
    if (config.buffer_size != lib_.get_buffer_size(client.get()))
        if (const int error = lib_.set_buffer_size(client.get(), config.buffer_size); error != 0)
            detail::log_to(log::Level::Warn, k_log_jack, "JACK refused buffer size {}: error code {}",
                           config.buffer_size, error);
    const std::uint32_t rate = lib_.get_sample_rate(client.get());
    if (config.sample_rate && *config.sample_rate != rate)
        detail::log_to(log::Level::Warn, k_log_jack,
                       "JACK runs at {} Hz; the sample rate is set by the JACK server", rate);

    const PortMap map = port_map(lib_, client.get());
    // Picks the device for one direction. Zero channels give an empty optional, which
    // connect_device later skips. A name that was asked for must be in the map, or open() fails
    // instead of falling back to another device. Without a name, the default for the direction is
    // used.
    auto settle = [&](std::uint32_t channels, const std::optional<std::string>& asked,
                      Direction direction) -> BackendResult<std::optional<std::string>> {
        if (channels == 0)
            return std::optional<std::string>();
        if (asked) {
            if (!map.contains(*asked))
                return fail(BackendError::device_not_found(*asked));
            return asked;
        }
        return jack::default_device(map, direction);
    };
    auto capture = settle(config.inputs, config.input_device, Direction::Capture);
    if (!capture)
        return fail(std::move(capture).error());
    auto playback = settle(config.outputs, config.output_device, Direction::Playback);
    if (!playback)
        return fail(std::move(playback).error());

    // Lives on the heap because JACK is given its address. The guard is a placeholder for now, as
    // the callback is taken only once the ports are registered.
    auto process = std::make_unique<JackProcess>(JackProcess{
        &lib_, client.get(), {}, {}, std::vector<float*>(config.inputs, nullptr),
        std::vector<float*>(config.outputs, nullptr), CallbackGuard(nullptr, nullptr, rate), rate });
    // Inputs come first, then outputs, each numbered from 1. With 2 inputs and 2 outputs, i = 0 to
    // 3 gives in_1, in_2, out_1, out_2; the last number is 3 - 2 + 1 = 2. The order of
    // registration is also the channel order in process().
    for (std::uint32_t i = 0; i < config.inputs + config.outputs; ++i) {
        const bool input = i < config.inputs;
        const std::string name = (input ? "in_" : "out_") + std::to_string(input ? i + 1 : i - config.inputs + 1);
        jack_port_t* port = lib_.port_register(client.get(), name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                               input ? JackPortIsInput : JackPortIsOutput, 0);
        if (!port)
            return fail(BackendError::failure(BackendKind::Jack, "cannot register port " + name));
        (input ? process->input_ports : process->output_ports).push_back(port);
    }

    StreamInfo info;
    info.backend = BackendKind::Jack;
    set_devices(info, *capture, *playback);
    info.sample_rate = rate;
    // Read back after the attempt to set it, so info reports the size in force. If 256 was asked
    // for and the server stays at 1024, the callback source is told 1024.
    info.buffer_size = lib_.get_buffer_size(client.get());
    info.inputs = config.inputs;
    info.outputs = config.outputs;

    auto status = std::make_shared<StreamStatus>();
    // Must come after info is complete, since the source receives it, and before activation, since
    // the process thread uses the guard without a lock.
    process->guard = CallbackGuard(source.take(info), status, rate);
    auto notifications = std::make_unique<JackNotifications>(JackNotifications{ status, watcher_ });

    // JACK accepts handlers only on an inactive client, so they are all set before activate().
    // This call returns nothing and therefore stays out of the check below.
    lib_.on_info_shutdown(client.get(), &jack::uncancellable<&JackNotifications::shutdown, jack_status_t, const char*, void*>,
                         notifications.get());
    if (lib_.set_process_callback(client.get(), &jack::uncancellable<&JackProcess::process, jack_nframes_t, void*>,
                                  process.get()) != 0 ||
        lib_.set_port_registration_callback(client.get(),
                                            &jack::uncancellable<&JackNotifications::port_registration,
                                                                 jack_port_id_t, int, void*>,
                                            notifications.get()) != 0 ||
        lib_.set_xrun_callback(client.get(), &jack::uncancellable<&JackNotifications::xrun, void*>, notifications.get()) != 0)
        return fail(BackendError::failure(BackendKind::Jack, "cannot set the client's callbacks"));
    // From here on process() may run at the same time as this function, so nothing it uses may be
    // changed below.
    if (const int error = lib_.activate(client.get()); error != 0)
        return fail(BackendError::failure(BackendKind::Jack, "cannot activate client: error code " +
                                                                  std::to_string(error)));

    // Runs after activation because JACK refuses to connect the ports of an inactive client. Until
    // then the stream's ports exist but carry no sound to or from a device.
    auto connect_device = [&](const std::optional<std::string>& device, Direction direction,
                              const std::vector<jack_port_t*>& ports) {
        if (!device)
            return;
        const std::vector<std::string>& device_ports = map.at(*device).of(direction);
        // d indexes the device's ports and s the stream's own ports.
        for (const auto& [d, s] : jack::pair_ports(device_ports.size(), ports.size())) {
            const std::string own = lib_.port_name(ports[s]);
            // JACK wants the source first: for playback that is our port, for capture the device's
            // port.
            if (direction == Direction::Playback)
                connect_logged(client.get(), own, device_ports[d]);
            else
                connect_logged(client.get(), device_ports[d], own);
        }
    };
    connect_device(*playback, Direction::Playback, process->output_ports);
    connect_device(*capture, Direction::Capture, process->input_ports);

    return std::unique_ptr<Stream>(std::make_unique<JackStream>(lib_, std::move(client), std::move(info),
                                                                std::move(status), std::move(process),
                                                                std::move(notifications)));
}

} // namespace

BackendResult<std::unique_ptr<Backend>> create_jack_backend() {
    const JackLibrary* lib = jack::jack_library();
    if (!lib)
        return fail(BackendError::unavailable(BackendKind::Jack));
    // Probes for a running server. The temporary client is closed as soon as the condition has
    // been evaluated, so none is left open next to a later stream.
    if (!open_control_client(*lib))
        return fail(BackendError::unavailable(BackendKind::Jack));
    return std::unique_ptr<Backend>(std::make_unique<JackBackend>(*lib));
}

} // namespace orvella::io
