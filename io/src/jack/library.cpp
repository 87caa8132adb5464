#include "jack/library.hpp"

#include "log.hpp"

#include <dlfcn.h>

namespace orvella::io::jack {
namespace {

template <class F>
bool bind(void* handle, const char* name, F& slot) noexcept {
    slot = reinterpret_cast<F>(::dlsym(handle, name));
    return slot != nullptr;
}

// The client library's own lines ("Cannot connect to server socket..." on
// every probe without a server): ours to log, not to print on standard error.
// Its threads may call this too; a record is built only with debug logging on.
void library_line(const char* text) noexcept {
    if (text != nullptr)
        detail::log_to(log::Level::Debug, detail::k_log_jack, "{}", text);
}

void route_messages(void* handle) noexcept {
    using Setter = void (*)(void (*)(const char*));
    for (const char* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto set = reinterpret_cast<Setter>(::dlsym(handle, name)))
            set(library_line);
}

const JackLibrary* load() noexcept {
    void* handle = ::dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    route_messages(handle);
    static JackLibrary table{};
    const bool complete =
        bind(handle, "jack_client_open", table.client_open) &&
        bind(handle, "jack_client_close", table.client_close) &&
        bind(handle, "jack_get_buffer_size", table.get_buffer_size) &&
        bind(handle, "jack_set_buffer_size", table.set_buffer_size) &&
        bind(handle, "jack_get_sample_rate", table.get_sample_rate) &&
        bind(handle, "jack_get_ports", table.get_ports) && bind(handle, "jack_free", table.free) &&
        bind(handle, "jack_port_register", table.port_register) &&
        bind(handle, "jack_port_name", table.port_name) &&
        bind(handle, "jack_on_info_shutdown", table.on_info_shutdown) &&
        bind(handle, "jack_set_process_callback", table.set_process_callback) &&
        bind(handle, "jack_set_port_registration_callback", table.set_port_registration_callback) &&
        bind(handle, "jack_set_xrun_callback", table.set_xrun_callback) &&
        bind(handle, "jack_activate", table.activate) &&
        bind(handle, "jack_port_get_buffer", table.port_get_buffer) &&
        bind(handle, "jack_connect", table.connect) && bind(handle, "jack_deactivate", table.deactivate);
    // The library stays loaded either way: unloading it under a client's
    // threads is never safe, and a partial library is simply not used.
    return complete ? &table : nullptr;
}

} // namespace

const JackLibrary* jack_library() noexcept {
    static const JackLibrary* const table = load();
    return table;
}

std::string client_open_error(jack_status_t status) {
    struct Bit {
        int bit;
        const char* text;
    };
    static constexpr Bit bits[] = {
        { JackServerFailed, "unable to connect to the JACK server" },
        { JackServerError, "communication error with the JACK server" },
        { JackNoSuchClient, "no such client" },
        { JackLoadFailure, "unable to load internal client" },
        { JackInitFailure, "unable to initialize client" },
        { JackShmFailure, "unable to access shared memory" },
        { JackVersionError, "client's protocol version does not match" },
        { JackInvalidOption, "the operation contained an invalid or unsupported option" },
        { JackNameNotUnique, "the desired client name was not unique" },
    };
    std::string text;
    for (const Bit& b : bits) {
        if ((status & b.bit) == 0)
            continue;
        if (!text.empty())
            text += "; ";
        text += b.text;
    }
    return text.empty() ? "jack_client_open failed" : text;
}

} // namespace orvella::io::jack
