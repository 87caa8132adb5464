// A stand-in for the plug-in host child: a real process that reads request
// lines and answers as its script says, and serves the audio exchange with
// a fixed gain. Its script is the `id` of the descriptor in `Load`, rules
// separated by ';', each "when:action" or "when:action=argument", where
// `when` is a request name ("Poll"), a request number ("#3"), "*" for the
// whole run or "audio" for the audio thread. Arguments take %XX escapes.
//
// Per request:  prefix=TEXT  text before the marker on the answer line
//               say=TEXT     a line of plug-in output before the answer
//               long=N       a line of N bytes of plug-in output
//               stale=MS     after MS ms an answer with the previous number
//               delay=MS     wait before answering
//               answer=JSON  answer with this message instead
//               bad          a marked line that is not JSON, no answer
//               badutf8      a marked answer that is not UTF-8, no answer
//               silent       no answer
//               exit=N       end with status N, no answer
//               env=NAME     answer with the variable's value as a text
// Run:          record=PATH  append every request line to PATH
//               ignore-eof   keep running when the input ends
// Audio:        gain=G (default 0.5), late=B/MS (block B answers MS late),
//               stall=B (blocks from B on are never answered),
//               touch=PATH (makes the file PATH as each block arrives),
//               await=PATH (answers a block only once PATH exists, waiting
//               up to 10 s for it)
// Without a rule each request gets a plausible answer of its kind.

#include "orvella/plugins/sandbox_exchange.hpp"
#include "orvella/plugins/sandbox_messages.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace orvella::plugins;
using namespace orvella::plugins::sandbox;
using namespace std::chrono_literals;

namespace {

struct Rule {
    std::string when;
    std::string action;
    std::string argument;
};

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<Rule> parse_script(const std::string& script) {
    std::vector<Rule> rules;
    std::size_t start = 0;
    while (start <= script.size()) {
        std::size_t end = script.find(';', start);
        if (end == std::string::npos)
            end = script.size();
        std::string rule = script.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = rule.find(':');
        if (colon == std::string::npos)
            continue;
        Rule r;
        r.when = rule.substr(0, colon);
        std::string action = rule.substr(colon + 1);
        const std::size_t eq = action.find('=');
        r.action = action.substr(0, eq);
        if (eq != std::string::npos)
            r.argument = unescape(action.substr(eq + 1));
        rules.push_back(r);
    }
    return rules;
}

void write_out(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(1, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

const std::string k_marker = "\x1EORVELLA ";

// ---- audio ----------------------------------------------------------------------

struct AudioScript {
    float gain = 0.5f;
    std::uint32_t late_block = 0;
    int late_ms = 0;
    std::uint32_t stall_from = 0;
    std::string touch;
    std::string await;
};

class AudioServer {
public:
    // The last-served number is read before `Done` goes out: the program
    // may hand the first block over before this thread runs.
    AudioServer(AudioExchange exchange, AudioScript script)
        : exchange_(std::move(exchange)), script_(script), served_(exchange_.request_number()) {
        thread_ = std::thread([this] { run(); });
    }
    ~AudioServer() {
        stop_.store(true);
        exchange_.wake_waiting_child();
        thread_.join();
    }

private:
    void run() {
        std::uint32_t served = served_;
        std::uint32_t blocks = 0;
        std::vector<ParamChange> changes(k_exchange_param_entries);
        while (!stop_.load()) {
            if (!exchange_.wait_for_request(served, 100ms, &stop_))
                continue;
            served = exchange_.request_number();
            ++blocks;
            if (script_.stall_from != 0 && blocks >= script_.stall_from)
                continue;
            if (blocks == script_.late_block)
                std::this_thread::sleep_for(std::chrono::milliseconds(script_.late_ms));
            if (!script_.touch.empty())
                std::fclose(std::fopen(script_.touch.c_str(), "a"));
            for (int tries = 0; !script_.await.empty() && !std::filesystem::exists(script_.await) && tries < 10000;
                 ++tries)
                std::this_thread::sleep_for(1ms);
            auto left = exchange_.left();
            auto right = exchange_.right();
            auto side = exchange_.sidechain();
            for (std::size_t i = 0; i < left.size(); ++i) {
                left[i] = left[i] * script_.gain + (side.left.empty() ? 0.0f : side.left[i]);
                right[i] = right[i] * script_.gain + (side.right.empty() ? 0.0f : side.right[i]);
            }
            const std::size_t n = exchange_.read_changes(changes);
            for (std::size_t i = 0; i < n; ++i)
                changes[i].value *= 2.0;
            exchange_.write_changes_out(std::span(changes).first(n));
            exchange_.finish(served);
        }
    }

    AudioExchange exchange_;
    AudioScript script_;
    std::uint32_t served_;
    std::atomic<bool> stop_{ false };
    std::thread thread_;
};

// ---- requests -------------------------------------------------------------------

struct Host {
    std::vector<Rule> rules;
    FILE* record = nullptr;
    bool ignore_eof = false;
    AudioScript audio;
    std::unique_ptr<AudioServer> server;
    std::vector<std::uint8_t> state{ 1, 2, 3 };
    int value_texts = 0;

    void take_script(const std::string& script) {
        rules = parse_script(script);
        for (const auto& r : rules) {
            if (r.when == "*" && r.action == "record")
                record = std::fopen(r.argument.c_str(), "a");
            else if (r.when == "*" && r.action == "ignore-eof")
                ignore_eof = true;
            else if (r.when == "audio" && r.action == "gain")
                audio.gain = std::stof(r.argument);
            else if (r.when == "audio" && r.action == "late") {
                audio.late_block = static_cast<std::uint32_t>(std::stoul(r.argument));
                audio.late_ms = std::stoi(r.argument.substr(r.argument.find('/') + 1));
            } else if (r.when == "audio" && r.action == "stall")
                audio.stall_from = static_cast<std::uint32_t>(std::stoul(r.argument));
            else if (r.when == "audio" && r.action == "touch")
                audio.touch = r.argument;
            else if (r.when == "audio" && r.action == "await")
                audio.await = r.argument;
        }
    }

    Response default_answer(const Request& request) {
        return std::visit(
            [&](const auto& r) -> Response {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, req::Params>) {
                    ParamDesc gain{ 7, "Gain", "", -60.0, 12.0, 0.0, false, false, false };
                    ParamDesc mode{ 8, "Mode", "Main", 0.0, 3.0, 1.0, true, false, false };
                    return resp::Params{ { gain, mode } };
                } else if constexpr (std::is_same_v<T, req::ParamValue>) {
                    if (r.id == 7)
                        return resp::Value{ 0.25 };
                    return resp::Value{ std::nullopt };
                } else if constexpr (std::is_same_v<T, req::ValueText>) {
                    return resp::Text{ "text " + std::to_string(++value_texts) };
                } else if constexpr (std::is_same_v<T, req::Latency>) {
                    return resp::Latency{ 64 };
                } else if constexpr (std::is_same_v<T, req::SaveState>) {
                    return resp::State{ state };
                } else if constexpr (std::is_same_v<T, req::LoadState>) {
                    state = r.state;
                    return resp::Flag{ true };
                } else if constexpr (std::is_same_v<T, req::Poll>) {
                    return resp::Requests{};
                } else if constexpr (std::is_same_v<T, req::HasGui> || std::is_same_v<T, req::HasSidechain>) {
                    return resp::Flag{ true };
                } else if constexpr (std::is_same_v<T, req::Activate>) {
                    auto layout = ExchangeLayout::for_frames(r.max_frames);
                    auto memory = SharedMemory::open(r.shm, layout.size, false);
                    if (!memory)
                        return resp::Failed{ memory.error().message };
                    server.reset();
                    server = std::make_unique<AudioServer>(AudioExchange(std::move(*memory), layout), audio);
                    return resp::Done{};
                } else if constexpr (std::is_same_v<T, req::Deactivate>) {
                    server.reset();
                    return resp::Done{};
                } else {
                    return resp::Done{};
                }
            },
            request);
    }

    void answer(std::uint64_t number, const Request& request) {
        const std::string name(request_name(request));
        const std::string by_number = "#" + std::to_string(number);
        std::string prefix;
        std::string end = "\n";
        std::optional<std::string> scripted;
        for (const auto& r : rules) {
            if (r.when != name && r.when != by_number)
                continue;
            if (r.action == "prefix")
                prefix = r.argument;
            else if (r.action == "crlf")
                end = "\r\n";
            else if (r.action == "say")
                write_out(r.argument + "\n");
            else if (r.action == "long")
                write_out(std::string(std::stoul(r.argument), 'x') + "\n");
            else if (r.action == "stale") {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(r.argument)));
                write_out(k_marker + write_response(number - 1, resp::Done{}) + "\n");
            } else if (r.action == "delay")
                std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(r.argument)));
            else if (r.action == "answer")
                scripted = r.argument;
            else if (r.action == "env") {
                const char* value = std::getenv(r.argument.c_str());
                scripted = value != nullptr ? "{\"Text\":\"" + std::string(value) + "\"}" : "{\"Text\":null}";
            }
            else if (r.action == "bad") {
                write_out(k_marker + "[" + std::to_string(number) + ",{\n");
                return;
            } else if (r.action == "badutf8") {
                write_out(k_marker + "[" + std::to_string(number) + ",{\"Text\":\"caf\xE9\"}]\n");
                return;
            } else if (r.action == "silent")
                return;
            else if (r.action == "exit") {
                server.reset();
                std::_Exit(std::stoi(r.argument));
            }
        }
        std::string line = scripted ? "[" + std::to_string(number) + "," + *scripted + "]"
                                    : write_response(number, default_answer(request));
        write_out(prefix + k_marker + line + end);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) != "plugin-host") {
        std::fprintf(stderr, "usage: %s plugin-host\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    Host host;
    std::string line;
    while (std::getline(std::cin, line)) {
        auto request = read_request(line);
        if (request)
            if (const auto* load = std::get_if<req::Load>(&request->message))
                host.take_script(load->descriptor.id);
        if (host.record != nullptr) {
            std::fputs((line + "\n").c_str(), host.record);
            std::fflush(host.record);
        }
        if (!request)
            continue;  // as the real child: an unreadable line gets no answer
        host.answer(request->sequence, request->message);
    }
    while (host.ignore_eof)
        std::this_thread::sleep_for(1s);
    host.server.reset();
    return 0;
}
