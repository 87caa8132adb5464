#pragma once
// libjack, opened at run time as "libjack.so.0" so that the program starts
// (and picks another back-end) on machines without JACK. One table of the
// functions in use, loaded once per process and never unloaded: a JACK
// client's threads may outlive any one back-end object.  [any]

#include <jack/jack.h>

#include <string>

namespace orvella::io::jack {

struct JackLibrary {
    decltype(&::jack_client_open) client_open;
    decltype(&::jack_client_close) client_close;
    decltype(&::jack_get_buffer_size) get_buffer_size;
    decltype(&::jack_set_buffer_size) set_buffer_size;
    decltype(&::jack_get_sample_rate) get_sample_rate;
    decltype(&::jack_get_ports) get_ports;
    decltype(&::jack_free) free;
    decltype(&::jack_port_register) port_register;
    decltype(&::jack_port_name) port_name;
    decltype(&::jack_on_info_shutdown) on_info_shutdown;
    decltype(&::jack_set_process_callback) set_process_callback;
    decltype(&::jack_set_port_registration_callback) set_port_registration_callback;
    decltype(&::jack_set_xrun_callback) set_xrun_callback;
    decltype(&::jack_activate) activate;
    decltype(&::jack_port_get_buffer) port_get_buffer;
    decltype(&::jack_connect) connect;
    decltype(&::jack_deactivate) deactivate;
};

/** The table, or null when libjack or one of its functions is missing.  [any] */
const JackLibrary* jack_library() noexcept;

/** A text for the status bits of a failed jack_client_open.  [any] */
std::string client_open_error(jack_status_t status);

} // namespace orvella::io::jack
