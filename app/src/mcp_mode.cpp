#include "mcp_mode.hpp"

#include "plugin_setup.hpp"
#include "prefs/preferences_store.hpp"
#include "orvella/core/log.hpp"
#include "orvella/ui/control/project_bridge.hpp"
#include "orvella/ui/control/window_bridge.hpp"
#include "orvella/ui/document/export_job.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <istream>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <streambuf>
#include <unistd.h>

namespace orvella::app {

namespace {

std::string errno_text(int error) {
    return std::strerror(error);
}

/** Set when the program is asked to end (SIGTERM, as an assistant program
    sends a server that has not ended two seconds after its input did;
    SIGINT, SIGHUP): the server stops, and the jobs under way are let go
    and leave nothing, rather than be cut off halfway through a file. */
std::atomic<bool> g_asked_to_end{ false };

extern "C" void ask_to_end(int) {
    g_asked_to_end.store(true, std::memory_order_release);
}

/** Without SA_RESTART: a read that waits for the next line returns, so
    that an idle server ends too.  [ui] */
void end_on_signals() {
    struct sigaction action {};
    action.sa_handler = ask_to_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        (void)::sigaction(signal, &action, nullptr);
}

/** Reads a descriptor in large blocks; a failed read throws inside the
    stream, which marks it bad. */
class DescriptorInput final : public std::streambuf {
public:
    explicit DescriptorInput(int fd) : fd_(fd) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        for (;;) {
            // [streams] standard input, read as lines come.
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got > 0) {
                setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
                return traits_type::to_int_type(*gptr());
            }
            if (got == 0 || g_asked_to_end.load(std::memory_order_acquire))
                return traits_type::eof();
            if (errno != EINTR)
                throw std::runtime_error(errno_text(errno));
        }
    }

    /** 1 when a read would not wait (bytes, or the end, are there), else
        0: the server asks before it reads while calls are under way. */
    std::streamsize showmanyc() override {
        pollfd watched{ fd_, POLLIN, 0 };
        int ready = 0;
        do
            ready = ::poll(&watched, 1, 0);
        while (ready < 0 && errno == EINTR);
        // A fault is for the read to report.
        return ready != 0 ? 1 : 0;
    }

private:
    int fd_;
    std::array<char, 65536> buffer_{};
};

/** Writes a descriptor, whole, on every flush; a failed write fails the
    flush. */
class DescriptorOutput final : public std::streambuf {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int error() const noexcept { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        const char* at = pbase();
        while (at < pptr()) {
            const ssize_t put = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return false;
            }
            at += put;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return true;
    }

    int fd_;
    int error_ = 0;
    std::array<char, 65536> buffer_{};
};

} // namespace

Result<int, ModeError> take_protocol_output() {
    // What the C and C++ streams hold back must still reach the old output.
    std::fflush(stdout);
    std::cout.flush();
    const int protocol = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (protocol < 0)
        return fail(ModeError(errno_text(errno)).within("cannot keep standard output for the protocol"));
    if (::dup2(2, 1) < 0) {
        const int error = errno;
        ::close(protocol);
        return fail(ModeError(errno_text(error)).within("cannot point standard output at standard error"));
    }
    return protocol;
}

Status<ModeError> serve_mcp_stdio(ui::McpBridge& bridge, int protocol_out) {
    DescriptorInput input_buffer(0);
    DescriptorOutput output_buffer(protocol_out);
    std::istream in(&input_buffer);
    std::ostream out(&output_buffer);
    auto served = ui::run_mcp_server(bridge, in, out, &g_asked_to_end);
    if (!served) {
        if (output_buffer.error() != 0)
            return fail(ModeError(errno_text(output_buffer.error())).within(served.error()));
        return fail(ModeError(served.error()));
    }
    return k_ok;
}

Status<ModeError> run_mcp(const cli::Mcp& command) {
    auto protocol = take_protocol_output();
    if (!protocol)
        return fail(std::move(protocol).error());

    if (command.connect) {
        ui::WindowBridge bridge(*command.connect);
        auto served = serve_mcp_stdio(bridge, *protocol);
        ::close(*protocol);
        return served;
    }

    // The preferences are read for the plug-in switches only; the scan's
    // table goes to the document's engine, for list_plugins and plug-in
    // inserts. The loader is set up before the engine is made.
    plugins::Database database;
    {
        const PluginPreferences prefs = load_plugin_preferences();
        database = prepare_plugins(prefs.plugin_sandbox, prefs.disable_plugins, false);
    }
    Status<ModeError> served = k_ok;
    {
        // Lives only in memory: no recovery folder, so nothing is autosaved.
        ui::Document document = ui::Document::untitled(ui::AppFolders{});
        if (document.engine)
            document.engine->set_plugin_database(std::move(database));
        ui::ProjectBridge bridge(std::move(document));
        end_on_signals();
        log::debug("orvella::mcp", "assistant server ready on standard input and output");
        served = serve_mcp_stdio(bridge, *protocol);
        ::close(*protocol);
    }
    // The project is gone and with it any job still under way: its render
    // stops within a block and removes what it was writing, which the exit
    // must not cut off halfway.
    ui::wait_for_render_threads(ui::k_render_stop_limit);
    log::debug("orvella::mcp", "assistant server finished");
    return served;
}

} // namespace orvella::app
