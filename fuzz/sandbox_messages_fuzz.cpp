// The lines between the plug-in sandbox and its host child, read in both
// directions (the child reading the parent's requests, the parent reading
// the child's answers): whatever reads writes again, and the written line
// reads back to the same message.
#include "invariant.hpp"

#include "orvella/plugins/sandbox_messages.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace orvella::plugins::sandbox;
using orvella::fuzzing::broken;

void requests(std::string_view line) {
    const auto read = read_request(line);
    if (!read)
        return;
    const auto written = write_request(read->sequence, read->message);
    if (!written)
        return; // a Load whose path is not UTF-8 is never sent
    const auto again = read_request(*written);
    if (!again)
        broken("sandbox messages", "a written request does not read back");
    const auto rewritten = write_request(again->sequence, again->message);
    if (!rewritten || *rewritten != *written)
        broken("sandbox messages", "a request reads back different");
}

void responses(std::string_view line) {
    const auto read = read_response(line);
    if (!read)
        return;
    const std::string written = write_response(read->sequence, read->message);
    const auto again = read_response(written);
    if (!again)
        broken("sandbox messages", "a written answer does not read back");
    if (write_response(again->sequence, again->message) != written)
        broken("sandbox messages", "an answer reads back different");
    (void)debug_text(read->message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    requests(line);
    responses(line);
    return 0;
}
