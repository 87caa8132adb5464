/*
 * Performs HTTPS requests with libcurl, one fresh easy handle per request. A request function has
 * prepare set up the handle, installs a write callback, runs the transfer, and lets finish_text or
 * finish_stream turn the status, curl's code and the callback's state into the answer. Plain GETs
 * let libcurl follow redirects, the GETs that may carry an extra header go hop by hop through
 * perform_with_header, and POSTs follow none. Callback states and sinks are borrowed by pointer
 * and must outlive the transfer.
 */
#include "dialogs/site_http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace orvella::ui {
namespace {

std::mutex g_authorities_lock;
std::optional<std::string> g_authorities;

// Returns a copy made under the lock, so the path stays usable in prepare even if another thread
// changes the override meanwhile.
std::optional<std::string> trusted_authorities() {
    std::lock_guard hold(g_authorities_lock);
    return g_authorities;
}

// call_once makes first requests from several threads wait for a single global set-up, which
// libcurl does not promise to be thread-safe in every build.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const noexcept { curl_easy_cleanup(c); }
};
using Handle = std::unique_ptr<CURL, CurlDeleter>;

// Gives a null handle when libcurl cannot create one, so callers test it before use. The timeout
// is in seconds and covers the whole transfer. The redirect setting is only a default: post and
// perform_with_header turn it off again.
Handle prepare(const std::string& address, long timeout_s) {
    global_init_once();
    Handle h(curl_easy_init());
    if (!h)
        return h;
    curl_easy_setopt(h.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, timeout_s);
    // Keeps libcurl from using signals for its timeouts, which could disturb other threads.
    curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
    // Only the secure scheme, here and on any redirect.
    curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name; the peer check above covers only its
    // chain of signatures.
    curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl copies string options, so the path may go out of scope after the call.
    if (auto ca = trusted_authorities())
        curl_easy_setopt(h.get(), CURLOPT_CAINFO, ca->c_str());
    return h;
}

// Gives 0 while no response has been received, which finish_text and finish_stream report as
// unanswered.
long status_of(CURL* h) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

struct TextState {
    std::string* body;
    std::size_t limit;
    // Tells a body past the limit apart from other faults, since curl's own code only says that
    // the write failed.
    bool over = false;
};

// libcurl aborts the transfer when this returns anything but the byte count it was given. A chunk
// that would pass the limit is refused whole: with a limit of 10 and 8 bytes held, 2 more just
// fit, while 3 more set over and leave the 8 in place.
size_t collect_text(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<TextState*>(user);
    std::size_t n = size * count;
    if (s->body->size() + n > s->limit) {
        s->over = true;
        return 0;
    }
    s->body->append(data, n);
    return n;
}

// Progress of one streamed GET. started means that a status outside 3xx was seen, ok_status that
// it was 2xx, and stopped that the sink returned false; finish_stream needs them to tell why a
// write was refused.
struct StreamState {
    CURL* handle;
    StreamSink* sink;
    bool started = false;
    bool stopped = false;
    bool ok_status = false;
};

// Judges the answer on its first chunk, when the status is known, and afterwards only forwards
// bytes. Returning 0 for a chunk with data makes libcurl end the transfer with a write error,
// which is how an error status or a refusing sink cuts the body short.
size_t stream_chunk(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<StreamState*>(user);
    std::size_t n = size * count;
    if (!s->started) {
        long status = status_of(s->handle);
        // The body of a redirect followed by hand is not the answer.
        if (status >= 300 && status <= 399)
            return n;
        s->started = true;
        s->ok_status = status >= 200 && status <= 299;
        if (!s->ok_status)
            return 0;
        // libcurl reports -1 for an unknown length; the sink is then told 0, the same as for a
        // length of 0.
        curl_off_t length = -1;
        curl_easy_getinfo(s->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (s->sink->start && !s->sink->start(length > 0 ? static_cast<std::uint64_t>(length) : 0)) {
            s->stopped = true;
            return 0;
        }
    }
    if (!s->sink->body(std::span(reinterpret_cast<const std::byte*>(data), n))) {
        s->stopped = true;
        return 0;
    }
    return n;
}

// Claims every chunk as written; without a callback libcurl would print the body to standard
// output.
size_t ignore_body(char*, size_t size, size_t count, void*) { return size * count; }

// Owns the list. libcurl keeps only the pointer it is given, so this must live until the transfers
// using it are done.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

/** Sets the one header. libcurl sends a custom header on every hop of a
    redirect, so redirects are followed by hand: the header only while the
    address keeps the first one's scheme, host and port. */
bool add_header(HeaderList& headers, const std::optional<RequestHeader>& header) {
    if (!header)
        return true;
    std::string line = header->name + ": " + header->value;
    // Appending to a null list starts a new one, so a null result here means that memory ran out.
    headers.list = curl_slist_append(headers.list, line.c_str());
    return headers.list != nullptr;
}

/** "scheme://host:port" of an address as libcurl reads it; none when it
    cannot be read. */
std::optional<std::string> origin_of(const std::string& address) {
    CURLU* u = curl_url();
    if (!u)
        return std::nullopt;
    std::optional<std::string> out;
    if (curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        // The chain stops at the first part that fails and leaves the later pointers null, which
        // curl_free accepts. CURLU_DEFAULT_PORT fills in the scheme's port when none is written,
        // so an https address without a port and the same one with ":443" give equal origins.
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK
            && curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            out = std::string(scheme) + "://" + host + ":" + port;
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return out;
}

constexpr int k_redirect_limit = 10;

/** Runs the request on `h` for `address`, following redirects one hop at a
    time so that `header` is dropped once the origin changes. */
CURLcode perform_with_header(CURL* h, const std::string& address, const std::optional<RequestHeader>& header,
                             const std::function<void()>& before_hop) {
    HeaderList with;
    if (!add_header(with, header))
        return CURLE_OUT_OF_MEMORY;
    // Stays empty when the address cannot be read; same is then false on every hop and the header
    // is not sent.
    const std::optional<std::string> home = origin_of(address);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    std::string at = address;
    for (int hop = 0;; ++hop) {
        curl_easy_setopt(h, CURLOPT_URL, at.c_str());
        // Compared with the first address, not the previous hop, so the header is sent again if a
        // later redirect returns to the first origin.
        const bool same = home && origin_of(at) == home;
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, same ? with.list : nullptr);
        // http_get_text_with empties its body here, so the size limit applies to each hop's body
        // alone.
        if (before_hop)
            before_hop();
        CURLcode code = curl_easy_perform(h);
        if (code != CURLE_OK)
            return code;
        long status = status_of(h);
        char* next = nullptr;
        // A 3xx without a redirect address, such as a 304, counts as the final answer.
        if (status < 300 || status > 399 || curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next)
            return CURLE_OK;
        // hop counts from 0, so a tenth request (hop 9) that still redirects ends the chain: at
        // most 9 redirects are followed.
        if (hop + 1 >= k_redirect_limit)
            return CURLE_TOO_MANY_REDIRECTS;
        // Copies the text, because next belongs to the handle and the following transfer may free
        // it. libcurl has already made a relative location absolute.
        at = next;
        // Only the secure scheme on a redirect as on the first request.
        if (at.rfind("https://", 0) != 0)
            return CURLE_UNSUPPORTED_PROTOCOL;
    }
}

// The answer's status, and the failure a text answer reports: its cap
// first, then the transport's.
void finish_text(TextAnswer& out, CURL* h, CURLcode code, const TextState& state) {
    // Read even after a fault, so an answer that broke off midway has both a status and a failure.
    out.status = status_of(h);
    out.answered = out.status != 0;
    if (state.over)
        out.failure = "the answer is longer than " + std::to_string(state.limit) + " bytes";
    else if (code != CURLE_OK)
        out.failure = curl_easy_strerror(code);
}

// The answer's status, and the failure a stream reports: a stop the sink
// asked for, or an error status whose body it refused, is no transport fault.
void finish_stream(StreamAnswer& out, CURL* h, CURLcode code, const StreamState& state, StreamSink& sink) {
    out.status = status_of(h);
    out.answered = out.status != 0;
    out.stopped = state.stopped;
    // A refused chunk also surfaces as a curl error, so the state decides: a 404 with a body gives
    // status 404 and no failure, while a connection lost inside a 200 body gives a failure.
    if (code != CURLE_OK && !state.stopped && !(state.started && !state.ok_status))
        out.failure = curl_easy_strerror(code);
    if (!state.started && code == CURLE_OK) {
        // An empty body: the sink still learns the length before the end.
        const long status = out.status;
        if (status >= 200 && status <= 299 && sink.start && !sink.start(0))
            out.stopped = true;
    }
}

// One POST of `body`. It follows no redirect: a redirect would send the body
// on as a GET, or carry its secrets elsewhere, and the sites answer in place.
// No "Expect: 100-continue" pause before a longer body. The answer's text is
// kept through `kept` up to its limit, or dropped when `kept` is null.
TextAnswer post(const std::string& address, long timeout_s, const char* content_type, const std::string& body,
                TextState* kept) {
    TextAnswer out;
    Handle h = prepare(address, timeout_s);
    HeaderList headers;
    headers.list = curl_slist_append(nullptr, content_type);
    // A name with nothing after the colon makes libcurl leave out its own header of that name.
    if (headers.list)
        headers.list = curl_slist_append(headers.list, "Expect:");
    if (!h || !headers.list) {
        out.failure = curl_easy_strerror(CURLE_FAILED_INIT);
        return out;
    }
    // Undoes prepare's setting, so a 3xx comes back as the answer's own status.
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.list);
    // libcurl reads the body through this pointer without copying it, so it must stay unchanged
    // until the transfer ends. The explicit size lets it contain zero bytes.
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (kept != nullptr) {
        curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, collect_text);
        curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, kept);
    } else {
        curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, ignore_body);
    }
    CURLcode code = curl_easy_perform(h.get());
    // Takes the place of the absent state; its over is false, so finish_text reports only curl's
    // own error.
    const TextState dropped{ nullptr, 0 };
    finish_text(out, h.get(), code, kept != nullptr ? *kept : dropped);
    return out;
}

} // namespace

// Affects requests prepared from now on; a handle already set up keeps the authorities it was
// given.
void override_trusted_authorities(std::optional<std::string> pem_file) {
    std::lock_guard hold(g_authorities_lock);
    g_authorities = std::move(pem_file);
}

TextAnswer http_get_text(const std::string& address, long timeout_s, std::size_t limit) {
    TextAnswer out;
    Handle h = prepare(address, timeout_s);
    if (!h) {
        out.failure = curl_easy_strerror(CURLE_FAILED_INIT);
        return out;
    }
    // The callback fills the answer's body directly, so after a failure it may still hold the part
    // that arrived.
    TextState state{ &out.body, limit };
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, collect_text);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &state);
    CURLcode code = curl_easy_perform(h.get());
    finish_text(out, h.get(), code, state);
    return out;
}

// The sink is called on this thread from inside the transfer. Its start may be left empty, but its
// body must be set, as stream_chunk calls it without a test.
StreamAnswer http_get_stream(const std::string& address, long timeout_s, StreamSink& sink) {
    StreamAnswer out;
    Handle h = prepare(address, timeout_s);
    if (!h) {
        out.failure = curl_easy_strerror(CURLE_FAILED_INIT);
        return out;
    }
    StreamState state{ h.get(), &sink };
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, stream_chunk);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &state);
    CURLcode code = curl_easy_perform(h.get());
    finish_stream(out, h.get(), code, state, sink);
    return out;
}

bool same_origin(const std::string& a, const std::string& b) {
    auto first = origin_of(a);
    // Without the test of first, two unreadable addresses would compare equal as two empty
    // optionals.
    return first && first == origin_of(b);
}

TextAnswer http_get_text_with(const std::string& address, long timeout_s, std::size_t limit,
                              const std::optional<RequestHeader>& header) {
    TextAnswer out;
    Handle h = prepare(address, timeout_s);
    if (!h) {
        out.failure = curl_easy_strerror(CURLE_FAILED_INIT);
        return out;
    }
    TextState state{ &out.body, limit };
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, collect_text);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &state);
    // A redirect's own body is dropped before the next hop.
    CURLcode code = perform_with_header(h.get(), address, header, [&] { out.body.clear(); });
    finish_text(out, h.get(), code, state);
    return out;
}

StreamAnswer http_get_stream_with(const std::string& address, long timeout_s, StreamSink& sink,
                                  const std::optional<RequestHeader>& header) {
    StreamAnswer out;
    Handle h = prepare(address, timeout_s);
    if (!h) {
        out.failure = curl_easy_strerror(CURLE_FAILED_INIT);
        return out;
    }
    StreamState state{ h.get(), &sink };
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, stream_chunk);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &state);
    // No hook is needed between hops: stream_chunk drops redirect bodies itself and leaves started
    // false until the final answer.
    CURLcode code = perform_with_header(h.get(), address, header, {});
    finish_stream(out, h.get(), code, state, sink);
    return out;
}

TextAnswer http_post_form(const std::string& address, long timeout_s, std::size_t limit, const std::string& form) {
    std::string body;
    TextState kept{ &body, limit };
    // post leaves its answer's body empty and writes the text through kept, so the text is moved
    // in afterwards, also after a failure.
    TextAnswer out = post(address, timeout_s, "content-type: application/x-www-form-urlencoded", form, &kept);
    out.body = std::move(body);
    return out;
}

// The views point at string literals and stay valid for the whole run. Unlisted numbers, including
// the 0 of an unanswered request, get the default text.
std::string_view http_reason_phrase(long status) noexcept {
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
    }
}

// The null state makes post drop the answer's text, so body stays empty and no size limit applies.
TextAnswer http_post_json(const std::string& address, long timeout_s, const std::string& json) {
    return post(address, timeout_s, "content-type: application/json", json, nullptr);
}

} // namespace orvella::ui
