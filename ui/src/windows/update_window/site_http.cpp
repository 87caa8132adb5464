/*
 * Runs blocking HTTPS requests through libcurl's easy interface: a GET gathered into a string, a
 * GET handed chunk by chunk to a sink, and a POST of JSON. Each request takes a fresh handle from
 * `prepare`, adds its own write callback and performs the transfer. The callback's state lives on
 * the request function's stack, which works because `curl_easy_perform` returns only after the
 * last callback. An HTTP error status is not a `failure`: callers must look at `status` too. The
 * authorities file is the one setting shared between requests, and it is copied under a lock.
 */
#include "windows/update_window/site_http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace orvella::ui {
namespace {

std::mutex g_authorities_lock;
std::optional<std::string> g_authorities;

std::optional<std::string> trusted_authorities() {
    std::lock_guard hold(g_authorities_lock);
    return g_authorities;
}

// Without this, `curl_easy_init` would do the global set-up itself on first use, which two workers
// starting together could run at once.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const noexcept { curl_easy_cleanup(c); }
};
using Handle = std::unique_ptr<CURL, CurlDeleter>;

Handle prepare(const std::string& address, long timeout_s) {
    global_init_once();
    Handle h(curl_easy_init());
    if (!h)
        return h;
    curl_easy_setopt(h.get(), CURLOPT_URL, address.c_str());
    // Limits the whole transfer, not the silence between bytes: a slow body is cut off at this
    // time even while it is still arriving.
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, timeout_s);
    // Keeps libcurl from using SIGALRM for its timeouts, since a signal would disturb a program
    // with several threads.
    curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
    // Only the secure scheme, here and on any redirect.
    curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    // Replaces libcurl's default authorities file. libcurl copies the text, so `ca` may end with
    // this statement.
    if (auto ca = trusted_authorities())
        curl_easy_setopt(h.get(), CURLOPT_CAINFO, ca->c_str());
    return h;
}

// Stays 0 when no response came at all, which is how the requests derive `answered`. After
// redirects it is the last response's code.
long status_of(CURL* h) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

struct TextState {
    std::string* body;
    std::size_t limit;
    bool over = false;
};

// Taking fewer bytes than offered makes libcurl abort the transfer. A chunk that would pass the
// limit is refused whole: with a limit of 12 and 10 bytes held, 2 more fit, but 3 more set `over`
// and none of them is added.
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

struct StreamState {
    CURL* handle;
    StreamSink* sink;
    bool started = false;
    bool stopped = false;
    bool ok_status = false;
};

size_t stream_chunk(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<StreamState*>(user);
    std::size_t n = size * count;
    // The headers are complete by the first chunk, so the status is judged here, before the sink
    // hears anything. The body of an answer outside 200 to 299 therefore never reaches it.
    if (!s->started) {
        s->started = true;
        long status = status_of(s->handle);
        s->ok_status = status >= 200 && status <= 299;
        if (!s->ok_status)
            return 0;
        // libcurl gives -1 for an unknown length; the sink is told 0 for that.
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

// With no write callback set, libcurl would print the body to standard output.
size_t ignore_body(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl keeps a pointer to the list rather than a copy, so the list must live until the transfer
// is over.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

} // namespace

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
    TextState state{ &out.body, limit };
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, collect_text);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &state);
    CURLcode code = curl_easy_perform(h.get());
    out.status = status_of(h.get());
    out.answered = out.status != 0;
    // Comes before the check of `code`, because the refusal in `collect_text` also shows up there,
    // as a mere write error.
    if (state.over)
        out.failure = "the answer is longer than " + std::to_string(limit) + " bytes";
    else if (code != CURLE_OK)
        out.failure = curl_easy_strerror(code);
    return out;
}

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
    out.status = status_of(h.get());
    out.answered = out.status != 0;
    out.stopped = state.stopped;
    // Two aborts caused by `stream_chunk` itself are not failures: the sink's stop, told by
    // `stopped`, and a refused status. A 404 with a body ends in a write error from libcurl, yet
    // `failure` stays empty and `status` says 404.
    if (code != CURLE_OK && !state.stopped && !(state.started && !state.ok_status))
        out.failure = curl_easy_strerror(code);
    if (!state.started && code == CURLE_OK) {
        // An empty body: the sink still learns the length before the end.
        long status = out.status;
        if (status >= 200 && status <= 299 && sink.start && !sink.start(0))
            out.stopped = true;
    }
    return out;
}

TextAnswer http_post_json(const std::string& address, long timeout_s, const std::string& json) {
    TextAnswer out;
    Handle h = prepare(address, timeout_s);
    HeaderList headers;
    headers.list = curl_slist_append(nullptr, "content-type: application/json");
    // No "Expect: 100-continue" pause before a longer body.
    if (headers.list)
        headers.list = curl_slist_append(headers.list, "Expect:");
    if (!h || !headers.list) {
        out.failure = curl_easy_strerror(CURLE_FAILED_INIT);
        return out;
    }
    // A redirect would send the report on as a GET: the site answers in place.
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.list);
    // The body is not copied: `json` must stay unchanged until the transfer ends. Its size goes
    // along separately, so a zero byte inside would not cut it short.
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, json.data());
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, ignore_body);
    CURLcode code = curl_easy_perform(h.get());
    out.status = status_of(h.get());
    out.answered = out.status != 0;
    if (code != CURLE_OK)
        out.failure = curl_easy_strerror(code);
    return out;
}

} // namespace orvella::ui
