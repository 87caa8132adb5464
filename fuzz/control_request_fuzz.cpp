// The control port's request line and its token check: every line is a call
// to hand over or a refusal in the protocol's own words, only a line whose
// token is exactly right is handed over, and every reply can be written.
#include "invariant.hpp"

#include "orvella/core/json/bounded_json.hpp"
#include "orvella/ui/control/control_port.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace {

using orvella::fuzzing::broken;
using orvella::ui::json;

// The seeds hold this token, so that right, nearly right and wrong ones are
// all near at hand.
constexpr std::string_view k_token = "0123456789abcdef0123456789abcdef";

bool holds_right_token(const orvella::Result<json, orvella::json_text::JsonFault>& parsed) {
    if (!parsed || !parsed->is_object())
        return false;
    const auto found = parsed->find("token");
    return found != parsed->end() && found->is_string() && found->get_ref<const std::string&>() == k_token;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    auto read = ui::read_control_request(line, k_token);
    const auto parsed = json_text::parse_bounded(line);
    const bool right = holds_right_token(parsed);
    if (auto* call = std::get_if<ui::ControlRequest>(&read)) {
        if (!right)
            broken("control request", "a request without the right token is handed over");
        (void)json{ { "ok", call->arguments } }.dump(-1, ' ', false, json::error_handler_t::replace);
        return 0;
    }
    const json& reply = std::get<json>(read);
    const auto error = reply.find("error");
    if (reply.size() != 1 || error == reply.end() || !error->is_string())
        broken("control request", "a refusal is not a single error text");
    const std::string& text = error->get_ref<const std::string&>();
    if (right)
        broken("control request", "the right token is refused");
    if (parsed ? text != "wrong token" : !text.starts_with("bad request: "))
        broken("control request", "a refusal in words the protocol does not have");
    (void)reply.dump(-1, ' ', false, json::error_handler_t::replace);
    return 0;
}
