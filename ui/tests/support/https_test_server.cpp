/*
 * Serves canned HTTPS answers on a loopback port from one background thread, which takes
 * connections in turn and closes each after a single request. The constructor makes a certificate,
 * writes it to a temporary folder for clients to trust, and starts the thread once the context and
 * listening socket are ready. Tests set answers by path and read back what arrived; those maps are
 * shared with the thread under `lock_`. Setting `stop_` ends the accept loop and cuts short
 * delayed, silent and trickled answers, and the destructor joins the thread before releasing what
 * it uses.
 */
#include "support/https_test_server.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace orvella::ui::test {
namespace {

// The certificate stands as both issuer and subject because it signs itself. The "hash" key
// identifier is computed from its public key, so the key must be set before this is called.
// X509_add_ext stores a copy, hence the free here.
void add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// SSL_write takes an int length, so large buffers go out in pieces of at most 1 MiB. A size of
// zero succeeds without touching the connection.
bool write_all(SSL* ssl, const char* data, std::size_t size) {
    while (size > 0) {
        int n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

const char* reason_of(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

HttpsTestServer::HttpsTestServer() {
    // A client that hangs up mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/orvella-https-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("no temporary folder");
    dir_ = pattern;
    cert_file_ = dir_ / "server.pem";

    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago to a day ahead, in seconds relative to now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
    // Clients that connect by IP address match it against this entry, so it has to agree with
    // `address()`.
    add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1");
    add_extension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(cert, NID_subject_key_identifier, "hash");
    // The signature covers every field and extension, so signing comes after all of them.
    X509_sign(cert, key, EVP_sha256());

    FILE* f = std::fopen(cert_file_.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    // The context holds its own references to both, so these can be dropped.
    X509_free(cert);
    EVP_PKEY_free(key);
    ctx_ = ctx;

    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads back which.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

HttpsTestServer::~HttpsTestServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

std::string HttpsTestServer::address() const { return "https://127.0.0.1:" + std::to_string(port_); }

// Replaces any earlier answer for the path. A request already looked up keeps the copy it took.
void HttpsTestServer::answer(const std::string& path, Answer a) {
    std::lock_guard hold(lock_);
    answers_[path] = std::move(a);
}

// Counted before the answer goes out, so delayed and silent requests show up here too. The path
// must match as sent, query included.
int HttpsTestServer::requests(const std::string& path) const {
    std::lock_guard hold(lock_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

// Includes paths that have no answer set and were given the 404.
int HttpsTestServer::all_requests() const {
    std::lock_guard hold(lock_);
    int n = 0;
    for (const auto& [path, count] : counts_)
        n += count;
    return n;
}

std::vector<std::string> HttpsTestServer::bodies(const std::string& path) const {
    std::lock_guard hold(lock_);
    auto it = bodies_.find(path);
    return it == bodies_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> HttpsTestServer::headers(const std::string& path) const {
    std::lock_guard hold(lock_);
    auto it = headers_.find(path);
    return it == headers_.end() ? std::vector<std::string>{} : it->second;
}

std::string HttpsTestServer::last_headers() const {
    std::lock_guard hold(lock_);
    return last_headers_;
}

void HttpsTestServer::serve() {
    while (!stop_) {
        // The 50 ms limit lets the loop notice `stop_` when nobody connects.
        pollfd p{ listen_fd_, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        handle(fd);
        ::close(fd);
    }
}

void HttpsTestServer::handle(int fd) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) <= 0) {
        SSL_free(ssl);
        return;
    }
    std::string request;
    char buf[4096];
    // A read may run past the blank line; those extra bytes become the start of the body below.
    while (request.find("\r\n\r\n") == std::string::npos) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0)
            break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    // "METHOD /path HTTP/1.1": the path whatever the method.
    std::string path;
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 give "/a". A first
    // line without a space leaves the path empty.
    if (std::size_t start = request.find(' '); start != std::string::npos && start < request.find("\r\n")) {
        std::size_t end = request.find(' ', start + 1);
        path = request.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    const std::size_t head_end = request.find("\r\n\r\n");
    std::string body = head_end == std::string::npos ? std::string{} : request.substr(head_end + 4);
    std::size_t length = 0;
    // The leading line break ties the match to the start of a header line, and the bound at
    // `head_end` keeps body text from matching. stoul skips the space before the number and stops
    // at the line's end.
    for (const char* name : { "\r\ncontent-length:", "\r\nContent-Length:" })
        if (std::size_t at = request.find(name); at != std::string::npos && at < head_end)
            length = std::stoul(request.substr(at + std::strlen(name)));
    while (body.size() < length) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0)
            break;
        body.append(buf, static_cast<std::size_t>(n));
    }
    Answer a{ 404, "{\"error\": \"not here\"}" };
    {
        // Held only for the bookkeeping and the copy of the answer, so tests can query the server
        // during the waits below.
        std::lock_guard hold(lock_);
        ++counts_[path];
        bodies_[path].push_back(body);
        last_headers_ = request.substr(0, head_end == std::string::npos ? request.size() : head_end + 4);
        headers_[path].push_back(last_headers_);
        if (auto it = answers_.find(path); it != answers_.end())
            a = it->second;
    }
    // Requests are answered one at a time: a later one waits as well.
    for (int waited = 0; waited < a.delay_ms && !stop_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (a.silent) {
        // Until the client hangs up or the server stops.
        while (!stop_) {
            // Whatever the client still sends is read and dropped; a failed read means it has
            // gone.
            pollfd p{ fd, POLLIN, 0 };
            if (::poll(&p, 1, 50) > 0 && SSL_read(ssl, buf, sizeof buf) <= 0)
                break;
        }
        SSL_free(ssl);
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + reason_of(a.status) + "\r\n";
    if (!a.location.empty())
        head += "Location: " + a.location + "\r\n";
    // Without this header the client learns where the body ends only from the connection closing.
    if (a.announce_length)
        head += "Content-Length: " + std::to_string(a.body.size() + a.generated) + "\r\n";
    head += "Connection: close\r\n\r\n";
    bool ok = write_all(ssl, head.data(), head.size());
    if (ok && a.trickle == 0) {
        ok = write_all(ssl, a.body.data(), a.body.size());
        // The pattern repeats every 256 bytes, so one block serves every place.
        std::vector<char> block(1 << 16);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = generated_byte(i);
        for (std::uint64_t sent = 0; ok && sent < a.generated;) {
            // With 100000 generated bytes this sends 65536, then 34464.
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), a.generated - sent));
            ok = write_all(ssl, block.data(), n);
            sent += n;
        }
    } else if (ok) {
        // Pieces until the client leaves (or the server stops).
        for (std::size_t at = 0; ok && !stop_; at = (at + a.trickle) % std::max<std::size_t>(a.body.size(), 1)) {
            // A body of 10 with a trickle of 4 sends from 0, 4 and 8 (two bytes there), then wraps
            // to 2. An empty body sends nothing and keeps the connection open until the server
            // stops.
            std::size_t n = std::min(a.trickle, a.body.size() - at);
            ok = write_all(ssl, a.body.data() + at, n);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Tells the client the stream ended on purpose; OpenSSL forbids the call after a fatal write
    // error.
    if (ok)
        SSL_shutdown(ssl);
    SSL_free(ssl);
}

} // namespace orvella::ui::test
