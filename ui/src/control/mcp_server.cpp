#include "orvella/ui/control/mcp_server.hpp"

#include "orvella/ui/control/tool_catalogue.hpp"

#include "orvella/core/json/bounded_json.hpp"
#include "orvella/core/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>

namespace orvella::ui {

namespace {

constexpr std::string_view k_default_protocol = "2025-06-18";
constexpr std::array<std::string_view, 3> k_protocols = { "2025-06-18", "2025-03-26", "2024-11-05" };

constexpr std::string_view k_instructions =
    "Orvella is a digital audio workstation. Inspect the project with inspect_project, add tracks, import audio, "
    "add built-in effects (list_effects) and change the mix, edit clips (split, strip_silence, heal, consolidate, "
    "process_clips) and export the mix. Hear what you change with analyze_audio (a track or the master) and "
    "compare_audio (masking). Read and write the notes of MIDI clips with read_midi_clip and write_midi_clip (drum "
    "maps included). Arrange with move_clips, trim_clip, duplicate_clips, delete_clips, set_clip and set_crossfade. "
    "Positions are seconds or {\"samples\": n}; tracks are named by id or name, or \"master\".";

constexpr PromptArgument k_streaming_args[] = {
    { "target_lufs", "integrated loudness to reach, -14 by default" },
};
constexpr PromptArgument k_drum_args[] = {
    { "style", "the feel to keep or reach, for example trap, rock, house" },
};
constexpr PromptArgument k_part_args[] = {
    { "instrument", "what to write: bass line, chords, lead, pad\u2026" },
    { "style", "the style" },
};

constexpr Prompt k_prompts[] = {
    { "mix_check", "Check the mix of the open project and list what to fix", {},
      "Check the mix of my open Orvella project. Call inspect_project with detail full, then analyze_audio on the "
      "master and sections or analyze_sections if there are markers. Compare the tracks that share the low end and "
      "the mids with compare_audio, and look at render_spectrum of the main ones. Then tell me, most important "
      "first, what you hear: balance, masking, resonances, loudness, dynamics, stereo, problems. Propose a fix for "
      "each, but change nothing before I agree." },
    { "master_for_streaming", "Bring the master to streaming loudness without clipping", k_streaming_args,
      "Prepare the master of my open Orvella project for streaming at {target_lufs} LUFS integrated (-14 if no "
      "value), with true peaks under -1 dBTP. Analyze the master first, then set its chain (a limiter or the "
      "maximizer last, with list_effects and list_presets to choose) and its levels, and analyze again until the "
      "figures are right. Keep the dynamics as musical as possible, and tell me what you changed, step by step." },
    { "vary_drums", "Vary the drum patterns from section to section", k_drum_args,
      "Vary the drums of my open Orvella project from section to section, in a {style} style. Find the drum track "
      "and its MIDI clips with inspect_project (detail full) and read_midi_clip, and the sections with the sections "
      "tool. Keep the groove and the sounds, but give each section its own pattern: sparser intro, hi-hat "
      "variations in the verses, fills on the toms before a change, a fuller last chorus. Write them with "
      "write_midi_clip, one clip at a time, and tell me what you did where." },
    { "write_part", "Write a new instrument part that fits the song", k_part_args,
      "Write a {instrument} part in a {style} style for my open Orvella project. Find the key with detect_key, the "
      "tempo and sections with inspect_project and sections, and listen to what is there. Add an instrument track "
      "with a fitting preset (list_presets on the synth), then write the part with add_midi_clip, section by "
      "section. Check the balance with analyze_audio and compare_audio, then tell me what you wrote." },
};

json error_object(int code, std::string message) {
    return json{ { "code", code }, { "message", std::move(message) } };
}

struct RpcError {
    int code;
    std::string message;
};

json initialize_result(const json& params) {
    std::string_view version = k_default_protocol;
    if (const auto asked = string_arg(params, "protocolVersion"))
        for (const auto known : k_protocols)
            if (*asked == known)
                version = known;
    return json{
        { "protocolVersion", version },
        { "capabilities", json{ { "prompts", json::object() }, { "tools", json::object() } } },
        { "serverInfo", json{ { "name", "orvella" }, { "version", "0.2.0" } } },
        { "instructions", k_instructions },
    };
}

json text_item(std::string text) {
    return json{ { "type", "text" }, { "text", std::move(text) } };
}

ToolResult<json> run_tool_call(McpBridge& bridge, const json& params) {
    const std::string name = string_arg(params, "name").value_or("");
    const json* given = member_arg(params, "arguments");
    static const json no_arguments = json::object();
    return bridge.call(name, given ? *given : no_arguments);
}

bool is_picture(const json& answer) {
    return answer.is_object() && answer.contains("image_png");
}

json tool_call_content(const ToolResult<json>& outcome) {
    if (!outcome)
        return json{ { "content", json::array({ text_item(outcome.error()) }) }, { "isError", true } };
    const json& answer = *outcome;
    if (is_picture(answer)) {
        return json{
            { "content", json::array({ json{ { "type", "image" }, { "data", answer["image_png"] }, { "mimeType", "image/png" } },
                                       text_item(string_arg(answer, "text").value_or("")) }) },
            { "isError", false },
        };
    }
    return json{ { "content", json::array({ text_item(tool_answer_text(answer)) }) }, { "isError", false } };
}

json prompt_list() {
    json prompts = json::array();
    for (const auto& prompt : k_prompts) {
        json arguments = json::array();
        for (const auto& argument : prompt.arguments)
            arguments.push_back(json{ { "name", argument.name }, { "description", argument.description }, { "required", false } });
        prompts.push_back(json{ { "name", prompt.name }, { "description", prompt.description }, { "arguments", std::move(arguments) } });
    }
    return json{ { "prompts", std::move(prompts) } };
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

Result<json, RpcError> prompt_get(const json& params) {
    const std::string name = string_arg(params, "name").value_or("");
    for (const auto& prompt : k_prompts) {
        if (prompt.name != name)
            continue;
        std::string text(prompt.message);
        const json* given = member_arg(params, "arguments");
        for (const auto& argument : prompt.arguments) {
            std::string value = given ? string_arg(*given, argument.name).value_or("") : "";
            if (value.empty())
                value = "(your choice)";
            replace_all(text, "{" + std::string(argument.name) + "}", value);
        }
        return json{
            { "description", prompt.description },
            { "messages", json::array({ json{ { "role", "user" }, { "content", text_item(std::move(text)) } } }) },
        };
    }
    return fail(RpcError{ -32602, "no prompt " + name });
}

Result<json, RpcError> method_result(McpBridge& bridge, std::string_view method, const json& params) {
    if (method.empty())
        return fail(RpcError{ -32600, "invalid request" });
    if (method == "initialize")
        return initialize_result(params);
    if (method == "ping")
        return json::object();
    if (method == "tools/list")
        return json{ { "tools", bridge.tools() } };
    if (method == "tools/call")
        return tool_call_content(run_tool_call(bridge, params));
    if (method == "prompts/list")
        return prompt_list();
    if (method == "prompts/get")
        return prompt_get(params);
    return fail(RpcError{ -32601, "method not found: " + std::string(method) });
}

std::string_view trim_line(std::string_view line) {
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// The writers of protocol lines and answer texts, in the JSON library's own
// forms (its compact and its two-space pretty dump, keys in map order,
// numbers through its own shortest-digits routine) but without its per-byte
// string escaping: the text of a tool answer rides inside a line as one long
// string, so strings are copied in runs between the bytes that need an
// escape. A string that is not UTF-8 goes through the library, which
// replaces the bad bytes.
struct EscapeTable {
    /** The bytes each input byte becomes: 1 as it is (printable ASCII
        other than '"' and '\\', and every byte of a multi-byte sequence),
        2 for a short escape, 6 for \u00XX. */
    std::array<unsigned char, 256> width{};
    std::array<std::array<char, 6>, 128> escapes{};
    constexpr EscapeTable() {
        constexpr char hex[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b)
            width[b] = 1;
        for (int c = 0; c < 32; ++c) {
            escapes[c] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
            width[c] = 6;
        }
        for (const char c : { '\b', '\t', '\n', '\f', '\r', '"', '\\' }) {
            const char letter = c == '\b' ? 'b' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\f' ? 'f' : c == '\r' ? 'r' : c;
            escapes[static_cast<unsigned char>(c)] = { '\\', letter, 0, 0, 0, 0 };
            width[static_cast<unsigned char>(c)] = 2;
        }
    }
};
constexpr EscapeTable k_escapes{};

struct Scanned {
    /** The escaped size. */
    std::size_t size = 0;
    /** Whether a byte above ASCII occurs (the text then needs its UTF-8 checked). */
    bool high = false;
};

Scanned scan(std::string_view text) {
    std::size_t size = 0;
    unsigned char seen = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        size += k_escapes.width[byte];
        seen |= byte;
    }
    return { size, (seen & 0x80) != 0 };
}

// Writes the escaped bytes of UTF-8 text, `size` of them, at `put`.
void fill_escaped(char* put, std::string_view text, std::size_t size) {
    if (size == text.size()) {
        std::memcpy(put, text.data(), text.size());
        return;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const unsigned width = k_escapes.width[byte];
        const char* escape = k_escapes.escapes[byte & 0x7F].data();
        if (width == 1) {
            *put++ = c;
        } else if (width == 2) {
            put[0] = escape[0];
            put[1] = escape[1];
            put += 2;
        } else {
            std::memcpy(put, escape, 6);
            put += 6;
        }
    }
}

// The escaped bytes of UTF-8 text, without quotes.
void append_escaped(std::string& out, std::string_view text) {
    const std::size_t size = scan(text).size;
    const std::size_t start = out.size();
    out.resize(start + size);
    fill_escaped(out.data() + start, text, size);
}

void append_string(std::string& out, const std::string& text) {
    const Scanned scanned = scan(text);
    if (scanned.high && !is_valid_utf8(text)) {
        out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + scanned.size + 2);
    char* put = out.data() + start;
    put[0] = '"';
    fill_escaped(put + 1, text, scanned.size);
    put[scanned.size + 1] = '"';
}

/** A string as written inside a JSON string (Nested): escaped twice. */
template <bool Nested>
void append_text(std::string& out, const std::string& text) {
    if constexpr (!Nested) {
        append_string(out, text);
    } else {
        const Scanned scanned = scan(text);
        if (!scanned.high && scanned.size == text.size()) {
            const std::size_t start = out.size();
            out.resize(start + text.size() + 4);
            char* put = out.data() + start;
            put[0] = '\\';
            put[1] = '"';
            std::memcpy(put + 2, text.data(), text.size());
            put[text.size() + 2] = '\\';
            put[text.size() + 3] = '"';
            return;
        }
        std::string once;
        append_string(once, text);
        append_escaped(out, once);
    }
}

/** What comes before a member or element: a comma unless first, then, when
    indented, a line break and the indent. */
template <bool Nested>
void append_break(std::string& out, bool comma, int spaces) {
    static constexpr std::string_view k_breaks[] = {
        ",\n                                                                ",
        ",\\n                                                                ",
    };
    constexpr std::string_view breaks = k_breaks[Nested ? 1 : 0];
    constexpr std::size_t line_end = Nested ? 2 : 1;
    if (spaces < 0) {
        if (comma)
            out += ',';
        return;
    }
    const auto count = static_cast<std::size_t>(spaces);
    if (count + 1 + line_end <= breaks.size()) {
        const std::size_t from = comma ? 0 : 1;
        out.append(breaks.data() + from, 1 - from + line_end + count);
        return;
    }
    out.append(breaks.data() + (comma ? 0 : 1), (comma ? 1 : 0) + line_end);
    out.append(count, ' ');
}

/** indent < 0: compact; else that many spaces a level, from `depth`.
    Nested: the text as it stands inside a JSON string.  */
template <bool Nested>
void append_json(std::string& out, const json& value, int indent, int depth) {
    switch (value.type()) {
    case json::value_t::object: {
        const auto& members = value.get_ref<const json::object_t&>();
        if (members.empty()) {
            out.append("{}", 2);
            return;
        }
        out += '{';
        bool first = true;
        const int inner = indent < 0 ? -1 : indent * (depth + 1);
        for (const auto& [key, member] : members) {
            append_break<Nested>(out, !first, inner);
            first = false;
            append_text<Nested>(out, key);
            if (indent >= 0)
                out.append(": ", 2);
            else
                out += ':';
            append_json<Nested>(out, member, indent, depth + 1);
        }
        if (indent >= 0)
            append_break<Nested>(out, false, indent * depth);
        out += '}';
        return;
    }
    case json::value_t::array: {
        const auto& elements = value.get_ref<const json::array_t&>();
        if (elements.empty()) {
            out.append("[]", 2);
            return;
        }
        out += '[';
        bool first = true;
        const int inner = indent < 0 ? -1 : indent * (depth + 1);
        for (const auto& element : elements) {
            append_break<Nested>(out, !first, inner);
            first = false;
            append_json<Nested>(out, element, indent, depth + 1);
        }
        if (indent >= 0)
            append_break<Nested>(out, false, indent * depth);
        out += ']';
        return;
    }
    case json::value_t::string:
        append_text<Nested>(out, value.get_ref<const std::string&>());
        return;
    case json::value_t::boolean:
        if (*value.get_ptr<const json::boolean_t*>())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case json::value_t::null:
        out.append("null", 4);
        return;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
        std::array<char, 24> digits{};
        const auto written = value.is_number_unsigned()
                                 ? std::to_chars(digits.data(), digits.data() + digits.size(), *value.get_ptr<const json::number_unsigned_t*>())
                                 : std::to_chars(digits.data(), digits.data() + digits.size(), *value.get_ptr<const json::number_integer_t*>());
        out.append(digits.data(), static_cast<std::size_t>(written.ptr - digits.data()));
        return;
    }
    case json::value_t::number_float: {
        const double number = *value.get_ptr<const json::number_float_t*>();
        if (!std::isfinite(number)) {
            out.append("null", 4);
            return;
        }
        std::array<char, 64> digits{};
        const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
        out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
        return;
    }
    default: {
        std::string other = value.dump(-1, ' ', false, json::error_handler_t::replace);
        if (Nested)
            append_escaped(out, other);
        else
            out += other;
    }
    }
}

const json& params_of(const json& message) {
    static const json no_params = json::object();
    const json* given = member_arg(message, "params");
    return given ? *given : no_params;
}

/** Appends the answer to a tools/call request of `id`. A tool's answer text
    is written straight into the line, escaped, rather than made first and
    then escaped again.  [ui] */
void append_tool_answer(std::string& line, const json& id, const ToolResult<json>& outcome) {
    if (outcome && !is_picture(*outcome)) {
        line += "{\"id\":";
        append_json<false>(line, id, -1, 0);
        line += R"(,"jsonrpc":"2.0","result":{"content":[{"text":")";
        append_json<true>(line, *outcome, 2, 0);
        line += R"(","type":"text"}],"isError":false}})";
        return;
    }
    append_json<false>(line, json{ { "jsonrpc", "2.0" }, { "id", id }, { "result", tool_call_content(outcome) } }, -1, 0);
}

bool is_tool_call(const json& message) {
    return message.is_object() && message.contains("id") && string_arg(message, "method") == "tools/call";
}

/** Appends the answer to one message, as mcp_line(mcp_handle_request(...))
    writes it; false for a message that gets none.  [ui] */
bool append_answer(std::string& line, McpBridge& bridge, const json& message) {
    if (is_tool_call(message)) {
        append_tool_answer(line, message["id"], run_tool_call(bridge, params_of(message)));
        return true;
    }
    const json answer = mcp_handle_request(bridge, message);
    if (answer.is_null())
        return false;
    append_json<false>(line, answer, -1, 0);
    return true;
}

using ServerClock = std::chrono::steady_clock;

/** How often a call's progress is told at most. */
constexpr std::chrono::milliseconds k_progress_spacing{ 500 };
/** How long the loop sleeps between looks while calls are under way and no
    line is there. */
constexpr std::chrono::milliseconds k_running_step{ 5 };

/** A tools/call whose answer is not there yet. */
struct RunningCall {
    json id;
    /** The tool's name, whose reach tells what may pass its job. */
    std::string tool;
    std::unique_ptr<McpPendingCall> call;
    /** The request's progress token; none: its progress is not told. */
    std::optional<json> token{};
    /** The progress last told; below 0 before the first. */
    double told = -1.0;
    ServerClock::time_point told_at{};
    /** Cancelled by the client: its answer is dropped. */
    bool cancelled = false;
};

/** The request's `_meta.progressToken` when it is a text or a number. */
std::optional<json> progress_token(const json& params) {
    const json* meta = member_arg(params, "_meta");
    const json* token = meta ? member_arg(*meta, "progressToken") : nullptr;
    if (token == nullptr || !(token->is_string() || token->is_number()))
        return std::nullopt;
    return *token;
}

/** The progress notification for a call, or none when there is nothing
    new to tell yet. The progress told only grows, as the protocol asks. */
std::optional<std::string> progress_line(RunningCall& running, ServerClock::time_point now) {
    if (!running.token || running.cancelled || now - running.told_at < k_progress_spacing)
        return std::nullopt;
    auto progress = running.call->progress();
    if (!progress)
        return std::nullopt;
    const double done = std::floor(std::clamp(progress->done, 0.0, 1.0) * 1000.0) / 1000.0;
    if (!(done > running.told))
        return std::nullopt;
    running.told = done;
    running.told_at = now;
    json params{ { "progressToken", *running.token }, { "progress", done }, { "total", 1 } };
    if (!progress->text.empty())
        params["message"] = std::move(progress->text);
    return mcp_line(json{ { "jsonrpc", "2.0" }, { "method", "notifications/progress" }, { "params", std::move(params) } });
}

/** Takes in a notification: a cancellation stops the call it names, or
    drops the request when it still waits its turn. Other notifications
    change nothing. */
void take_notification(std::vector<RunningCall>& running, std::deque<json>& waiting, const json& message) {
    if (!message.is_object() || string_arg(message, "method") != "notifications/cancelled")
        return;
    const json* named = member_arg(params_of(message), "requestId");
    if (named == nullptr)
        return;
    std::erase_if(waiting, [named](const json& request) {
        return request.is_object() && request.contains("id") && request["id"] == *named;
    });
    for (RunningCall& call : running) {
        if (call.cancelled || call.id != *named)
            continue;
        call.cancelled = true;
        call.call->cancel();
    }
}

ToolReach reach_of(const json& message) {
    return tool_reach(string_arg(params_of(message), "name").value_or(""));
}

/** Whether `message`, the first of those that wait, may be handled while
    the calls under way run. A call whose answer waits for anything but a
    job holds every request after it, until it is answered. A job holds
    the requests that change the project or start a job (they are to meet
    the project as the job leaves it), and, when it changes the project
    itself, the ones that read it: a request keeps its place behind them,
    and the ones after it keep theirs behind it. A call that was cancelled
    holds every tool but the transport until its end is known: what its
    job was writing is gone by then, and a job that had landed is told. */
bool may_start(std::vector<RunningCall>& running, const json& message) {
    bool project_kept = true;
    bool ending = false;
    for (RunningCall& call : running) {
        if (call.cancelled) {
            ending = true;
            continue;
        }
        if (!call.call->waits_for_job())
            return false;
        if (tool_reach(call.tool) != ToolReach::Exports)
            project_kept = false;
    }
    if (running.empty() || (!message.is_array() && !is_tool_call(message)))
        return true;
    if (message.is_array())
        return false;
    switch (reach_of(message)) {
    case ToolReach::Beside:
        return true;
    case ToolReach::Reads:
        return project_kept && !ending;
    default:
        return false;
    }
}

/** Whether `message` may be handled before the requests `ahead` of it that
    still wait: what touches nothing they do (the transport, the protocol's
    own requests), and a read when none of them changes the project (an
    export waiting its turn changes nothing a read sees). Edits, saves and
    jobs keep the order they were sent in. */
bool passes_waiting(const json& message, std::deque<json>::const_iterator ahead, std::deque<json>::const_iterator end) {
    if (message.is_array())
        return false;
    if (!is_tool_call(message))
        return true;
    switch (reach_of(message)) {
    case ToolReach::Beside:
        return true;
    case ToolReach::Reads:
        return std::none_of(ahead, end, [](const json& waiting) {
            return waiting.is_array() || (is_tool_call(waiting) && reach_of(waiting) == ToolReach::Changes);
        });
    default:
        return false;
    }
}

} // namespace

std::span<const Prompt> mcp_prompts() {
    return k_prompts;
}

json mcp_handle_request(McpBridge& bridge, const json& message) {
    if (!message.is_object() || !message.contains("id"))
        return nullptr;
    const json& id = message["id"];
    const std::string method = string_arg(message, "method").value_or("");
    const json& params = params_of(message);
    auto result = method_result(bridge, method, params);
    if (!result)
        return json{ { "jsonrpc", "2.0" }, { "id", id }, { "error", error_object(result.error().code, result.error().message) } };
    return json{ { "jsonrpc", "2.0" }, { "id", id }, { "result", std::move(result).value() } };
}

std::string mcp_line(const json& value) {
    std::string line;
    line.reserve(256);
    append_json<false>(line, value, -1, 0);
    return line;
}

std::string tool_answer_text(const json& value) {
    std::string text;
    text.reserve(256);
    append_json<false>(text, value, 2, 0);
    return text;
}

Status<std::string> run_mcp_server(McpBridge& bridge, std::istream& in, std::ostream& out,
                                   const std::atomic<bool>* ending) {
    std::string raw;
    // Kept from line to line: a tool's answer line is often tens of kilobytes.
    std::string answer;
    std::vector<RunningCall> running;
    // Requests read but not yet handled: they wait behind a call that holds them.
    std::deque<json> waiting;
    bool input_ended = false;
    const auto write = [&out](const std::string& line) {
        out << line << '\n';
        out.flush();
        return static_cast<bool>(out);
    };
    const auto write_failed = [] { return fail(std::string("cannot write standard output")); };

    // Handles one request (or batch) read from the input.
    const auto handle = [&](const json& message) -> bool {
        answer.clear();
        if (message.is_array()) {
            answer += '[';
            for (const auto& element : message) {
                const std::size_t mark = answer.size();
                if (mark > 1)
                    answer += ',';
                if (!append_answer(answer, bridge, element))
                    answer.resize(mark);
            }
            if (answer.size() == 1)
                answer.clear();
            else
                answer += ']';
        } else if (is_tool_call(message)) {
            const json& params = params_of(message);
            auto token = progress_token(params);
            const std::string name = string_arg(params, "name").value_or("");
            const json* given = member_arg(params, "arguments");
            static const json no_arguments = json::object();
            McpCallStart started = bridge.start(name, given ? *given : no_arguments, token.has_value());
            if (auto* pending = std::get_if<std::unique_ptr<McpPendingCall>>(&started)) {
                running.push_back(RunningCall{ message["id"], name, std::move(*pending), std::move(token) });
                return true;
            }
            append_tool_answer(answer, message["id"], std::get<ToolResult<json>>(started));
        } else {
            append_answer(answer, bridge, message);
        }
        return answer.empty() || write(answer);
    };

    for (;;) {
        if (ending && ending->load(std::memory_order_acquire))
            return k_ok;
        // The calls under way: their answers and their progress.
        const auto now = ServerClock::now();
        for (auto call = running.begin(); call != running.end();) {
            if (auto outcome = call->call->poll()) {
                // A cancelled call is told only when what it did stands: a
                // job that had landed when the cancellation came is kept,
                // and told as done; one the cancellation stopped is not,
                // nor a read, which leaves nothing standing (a window's
                // answers one that came too late to stop it).
                if (!call->cancelled || (*outcome && tool_reach(call->tool) != ToolReach::Reads)) {
                    answer.clear();
                    append_tool_answer(answer, call->id, *outcome);
                    if (!write(answer))
                        return write_failed();
                }
                call = running.erase(call);
                continue;
            }
            if (auto line = progress_line(*call, now); line && !write(*line))
                return write_failed();
            ++call;
        }
        for (auto next = waiting.begin(); next != waiting.end();) {
            if ((next != waiting.begin() && !passes_waiting(*next, waiting.begin(), next)) ||
                !may_start(running, *next)) {
                ++next;
                continue;
            }
            const json message = std::move(*next);
            waiting.erase(next);
            if (!handle(message))
                return write_failed();
            // What it started may hold the rest, or its answer free them.
            next = waiting.begin();
        }

        if (input_ended && bridge.jobs_end_with_input())
            for (RunningCall& call : running)
                if (!call.cancelled && call.call->waits_for_job()) {
                    call.cancelled = true;
                    call.call->cancel();
                }
        const bool busy = !running.empty() || !waiting.empty();
        if (input_ended) {
            if (!busy)
                return k_ok;
            std::this_thread::sleep_for(k_running_step);
            continue;
        }
        // With calls under way, a line is read only when bytes are there,
        // or the end is (a buffer that knows no more will come says -1).
        // [streams] asks the assistant's input whether bytes wait, reading none.
        if (busy && in.rdbuf()->in_avail() == 0) {
            std::this_thread::sleep_for(k_running_step);
            continue;
        }

        raw.clear();
        // getline drops the line feed; whether one was there does not matter
        // to what follows, since an unterminated last line is served the same.
        // [streams] the assistant's requests on standard input, line by line.
        if (!std::getline(in, raw)) {
            if (in.bad())
                return fail(std::string("cannot read standard input"));
            if (raw.empty()) {
                input_ended = true;
                continue;
            }
        }
        if (in.eof())
            input_ended = true;
        if (!is_valid_utf8(raw))
            return fail(std::string("stream did not contain valid UTF-8"));
        const std::string_view line = trim_line(raw);
        if (trim_blanks(line).empty())
            continue;

        // Bounded in depth: the answer writers recurse over the id and the
        // arguments, which come from outside.
        auto parsed = json_text::parse_bounded(line);
        if (!parsed) {
            if (!write(mcp_line(json{ { "jsonrpc", "2.0" },
                                      { "id", nullptr },
                                      { "error", error_object(-32700, "parse error: " + parsed.error().message) } })))
                return write_failed();
            continue;
        }
        // A notification is taken in at once, past the requests that wait:
        // a cancellation must reach the call that holds them.
        if (parsed->is_object() && !parsed->contains("id")) {
            take_notification(running, waiting, *parsed);
            continue;
        }
        waiting.push_back(std::move(*parsed));
    }
}

} // namespace orvella::ui
