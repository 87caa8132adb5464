#include "orvella/ui/control/mcp_server.hpp"

#include "orvella/core/text.hpp"

#include <array>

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

json tool_call_result(McpBridge& bridge, const json& params) {
    const std::string name = string_arg(params, "name").value_or("");
    const json* given = member_arg(params, "arguments");
    const json arguments = given ? *given : json::object();
    auto outcome = bridge.call(name, arguments);
    if (!outcome)
        return json{ { "content", json::array({ text_item(outcome.error()) }) }, { "isError", true } };
    const json& answer = *outcome;
    if (answer.is_object() && answer.contains("image_png")) {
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
        return tool_call_result(bridge, params);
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

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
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
    const json* given = member_arg(message, "params");
    const json params = given ? *given : json::object();
    auto result = method_result(bridge, method, params);
    if (!result)
        return json{ { "jsonrpc", "2.0" }, { "id", id }, { "error", error_object(result.error().code, result.error().message) } };
    return json{ { "jsonrpc", "2.0" }, { "id", id }, { "result", std::move(result).value() } };
}

std::string mcp_line(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string tool_answer_text(const json& value) {
    return value.dump(2, ' ', false, json::error_handler_t::replace);
}

Status<std::string> run_mcp_server(McpBridge& bridge, std::istream& in, std::ostream& out) {
    std::string raw;
    for (;;) {
        raw.clear();
        // getline drops the line feed; whether one was there does not matter
        // to what follows, since an unterminated last line is served the same.
        if (!std::getline(in, raw)) {
            if (in.bad())
                return fail(std::string("cannot read standard input"));
            if (raw.empty())
                return k_ok;
        }
        if (!is_valid_utf8(raw))
            return fail(std::string("stream did not contain valid UTF-8"));
        const std::string_view line = trim_line(raw);
        if (blank(line))
            continue;

        json answer;
        try {
            const json message = json::parse(line);
            if (message.is_array()) {
                json answers = json::array();
                for (const auto& element : message)
                    if (json one = mcp_handle_request(bridge, element); !one.is_null())
                        answers.push_back(std::move(one));
                if (!answers.empty())
                    answer = std::move(answers);
            } else {
                answer = mcp_handle_request(bridge, message);
            }
        } catch (const json::parse_error& e) {
            answer = json{ { "jsonrpc", "2.0" }, { "id", nullptr }, { "error", error_object(-32700, std::string("parse error: ") + e.what()) } };
        }
        if (answer.is_null())
            continue;
        out << mcp_line(answer) << '\n';
        out.flush();
        if (!out)
            return fail(std::string("cannot write standard output"));
        if (in.eof())
            return k_ok;
    }
}

} // namespace orvella::ui
