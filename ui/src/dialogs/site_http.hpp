#pragma once
/** Plain GET requests, and the reports' one POST, to the maker's web site
    and to the online capture service over verified TLS. The client
    keeps its own defaults (no header or user agent of ours); an HTTP error
    status is an answer, not a failure. Tests trust their own certificate
    through the authority setting; verification is never turned off.  [any] */

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The certificate authorities the client trusts: the system's, unless a
    test named a file of its own; none goes back to the system's.  [any] */
void override_trusted_authorities(std::optional<std::string> pem_file);

/** One answer whose body was kept whole. `failure` holds the client's own
    text when no answer came, or the body could not be read. */
struct TextAnswer {
    long status = 0;
    std::string body{};
    std::optional<std::string> failure{};
    /** An answer arrived (whatever its status); false for a transport fault. */
    bool answered = false;
};

/** GETs `address`, keeping at most `limit` bytes of body (more is a read
    failure) within `timeout_s` seconds for the whole request.  [any] */
TextAnswer http_get_text(const std::string& address, long timeout_s, std::size_t limit);

/** What a streamed GET reports. `body` gets each chunk once the status is
    known to be 2xx; it returns false to stop the transfer. */
struct StreamSink {
    /** Called once with the announced length (0 for none) before any byte. */
    std::function<bool(std::uint64_t total)> start{};
    std::function<bool(std::span<const std::byte>)> body{};
};

struct StreamAnswer {
    long status = 0;
    bool answered = false;
    /** The sink stopped the transfer. */
    bool stopped = false;
    std::optional<std::string> failure{};
};

/** GETs `address` and streams a 2xx body into `sink`.  [any] */
StreamAnswer http_get_stream(const std::string& address, long timeout_s, StreamSink& sink);

/** POSTs `json` to `address` with the one header "content-type:
    application/json" within `timeout_s` seconds for the whole request; the
    answer's body is not kept.  [any] */
TextAnswer http_post_json(const std::string& address, long timeout_s, const std::string& json);

/** One extra request header ("Authorization: Bearer …"). It goes only to
    the host, port and scheme of the first address: a redirect to any other
    place is followed without it. */
struct RequestHeader {
    std::string name{};
    std::string value{};
};

/** GETs `address` like `http_get_text`, with `header` when given.  [any] */
TextAnswer http_get_text_with(const std::string& address, long timeout_s, std::size_t limit,
                              const std::optional<RequestHeader>& header);

/** GETs `address` like `http_get_stream`, with `header` when given.  [any] */
StreamAnswer http_get_stream_with(const std::string& address, long timeout_s, StreamSink& sink,
                                  const std::optional<RequestHeader>& header);

/** POSTs `form` (already form-encoded) as
    "application/x-www-form-urlencoded", keeping at most `limit` bytes of
    the answer's body; a redirect is not followed.  [any] */
TextAnswer http_post_form(const std::string& address, long timeout_s, std::size_t limit, const std::string& form);

/** Whether two addresses share scheme, host and port (a secret meant for
    one may go to the other); false when either cannot be read.  [any] */
bool same_origin(const std::string& a, const std::string& b);

/** The standard reason phrase of an HTTP status ("Not Found"), or
    "<unknown status code>".  [any] */
std::string_view http_reason_phrase(long status) noexcept;

/** The time limit of a whole online service request, redirects included. */
inline constexpr long k_online_request_timeout_s = 120;

} // namespace orvella::ui
