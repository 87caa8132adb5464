#pragma once
/** The lines between the sandbox parent and its plug-in host child: every
    line is one JSON array of a sequence number and a message, a `Request`
    from the parent or a `Response` from the child. A message without payload
    is its name as a string, one with payload an object whose only key is
    the name. Each variant's index is its tag, in the order below.

    A `SetParam`, `ValueText` or `ParamChanged` value that is not finite is
    written as null and reads back as NaN, so that such a line never stalls
    the conversation.  [any] */

#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_records.hpp"

#include "orvella/core/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::plugins::sandbox {

namespace req {
struct Load { PluginDescriptor descriptor; };
struct Params {};
struct ParamValue { std::uint32_t id = 0; };
struct ValueText { std::uint32_t id = 0; double value = 0.0; };
struct SetParam { std::uint32_t id = 0; double value = 0.0; };
struct Latency {};
struct SaveState {};
struct LoadState { std::vector<std::uint8_t> state; };
struct Poll {};
struct HasGui {};
struct HasSidechain {};
struct SetSidechainActive { bool on = false; };
struct OpenGui {
    std::string title;
    std::uint64_t host_window = 0;  // 0: no window to stay above
    std::vector<std::pair<std::uint32_t, std::uint16_t>> keys;  // keysym, modifier state
};
struct CloseGui {};
struct RaiseGui {};
struct Activate {
    std::string shm;  // file name of the audio exchange, no folder
    std::uint32_t sample_rate = 0;
    std::uint64_t max_frames = 0;
};
struct Deactivate {};
} // namespace req

using Request = std::variant<req::Load, req::Params, req::ParamValue, req::ValueText, req::SetParam, req::Latency,
                             req::SaveState, req::LoadState, req::Poll, req::HasGui, req::HasSidechain,
                             req::SetSidechainActive, req::OpenGui, req::CloseGui, req::RaiseGui, req::Activate,
                             req::Deactivate>;

namespace resp {
struct Done {};
struct Failed { std::string message; };
struct Params { std::vector<ParamDesc> params; };
struct Value { std::optional<double> value; };  // NaN is written as none
struct Text { std::optional<std::string> text; };
struct Latency { std::uint32_t samples = 0; };
struct State { std::optional<std::vector<std::uint8_t>> state; };
struct Flag { bool value = false; };
struct Requests { std::vector<PluginRequest> requests; };
} // namespace resp

using Response = std::variant<resp::Done, resp::Failed, resp::Params, resp::Value, resp::Text, resp::Latency,
                              resp::State, resp::Flag, resp::Requests>;

template <class Message>
struct Numbered {
    std::uint64_t sequence = 0;
    Message message;
};

/** Fails only for a `Load` whose path is not UTF-8; nothing is written then.
    No line end is added. */
Result<std::string> write_request(std::uint64_t sequence, const Request& request);
std::string write_response(std::uint64_t sequence, const Response& response);

/** One line without its end; faults end in " at line {} column {}". */
Result<Numbered<Request>> read_request(std::string_view line);
Result<Numbered<Response>> read_response(std::string_view line);

/** The variant's name ("Poll", "SetParam"), for logs.  [any] */
std::string_view request_name(const Request& request) noexcept;
/** The answer as "Flag(true)", "Text(Some(\"1.0 dB\"))" or "Done", for
    error texts that name an answer of the wrong kind.  [any] */
std::string debug_text(const Response& response);

} // namespace orvella::plugins::sandbox
