// The assistant server's protocol: piped lines in, answer lines out, through
// a bridge that answers a few fixed tools.
#include "orvella/ui/control/mcp_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <sstream>

namespace orvella::ui {
namespace {

class FakeBridge final : public McpBridge {
public:
    std::vector<json> tools() override { return { json{ { "name", "echo" } } }; }
    ToolResult<json> call(std::string_view name, const json& arguments) override {
        calls.push_back(std::string(name) + " " + arguments.dump());
        if (name == "echo")
            return arguments;
        if (name == "picture")
            return json{ { "image_png", "iVBOR" }, { "text", "a caption" }, { "extra", 1 } };
        if (name == "bare_picture")
            return json{ { "image_png", "iVBOR" } };
        if (name == "bad_text")
            return json{ { "t", std::string("a\xff\"") }, { std::string("k\xfe"), json::array({ "\x01", json::object() }) } };
        return fail("unknown tool " + std::string(name));
    }
    std::vector<std::string> calls;
};

struct Served {
    std::string out;
    Status<std::string> status;
};

Served serve(FakeBridge& bridge, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    auto status = run_mcp_server(bridge, in, out);
    return { out.str(), std::move(status) };
}

TEST(McpServer, PipedLinesAndTheirAnswers) {
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        { "{\"id\":null,\"method\":\"ping\"}\n", R"({"id":null,"jsonrpc":"2.0","result":{}})" "\n" },
        { "{\"method\":\"ping\"}\n", "" },
        { "{\"method\":\"tools/list\"}\n", "" },
        { "{\"id\":7,\"method\":\"tools/list\"}\n", R"({"id":7,"jsonrpc":"2.0","result":{"tools":[{"name":"echo"}]}})" "\n" },
        { "{\"id\":1}\n", R"({"error":{"code":-32600,"message":"invalid request"},"id":1,"jsonrpc":"2.0"})" "\n" },
        { "{\"id\":1,\"method\":5}\n", R"({"error":{"code":-32600,"message":"invalid request"},"id":1,"jsonrpc":"2.0"})" "\n" },
        { "{\"id\":\"a\",\"method\":\"x/y\"}\n",
          R"({"error":{"code":-32601,"message":"method not found: x/y"},"id":"a","jsonrpc":"2.0"})" "\n" },
        { "{\"id\":2,\"method\":\"ping\"}\r\n\n   \n\r\n", R"({"id":2,"jsonrpc":"2.0","result":{}})" "\n" },
        { "[]\n", "" },
        { "[{\"id\":1,\"method\":\"ping\"},{\"method\":\"ping\"},{\"id\":2,\"method\":\"ping\"}]\n",
          R"([{"id":1,"jsonrpc":"2.0","result":{}},{"id":2,"jsonrpc":"2.0","result":{}}])" "\n" },
        { "[{\"method\":\"ping\"}]\n", "" },
        { "{\"id\":3,\"method\":\"ping\"}", R"({"id":3,"jsonrpc":"2.0","result":{}})" "\n" },
        { "\"just text\"\n5\n", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        FakeBridge bridge;
        const auto served = serve(bridge, c.input);
        EXPECT_TRUE(served.status);
        EXPECT_EQ(served.out, c.output);
    }
}

TEST(McpServer, ParseErrorsAreAnsweredAndServingGoesOn) {
    struct Case {
        std::string line;
        std::string message; ///< the start of the answer's message
    };
    const Case cases[] = {
        { "{", "parse error: [json.exception.parse_error.101] parse error at line 1, column 2: syntax error" },
        { "{\"id\":1} {\"id\":2}", "parse error: [json.exception.parse_error.101]" },
        { "{\"id\":1,}", "parse error: [json.exception.parse_error.101]" },
        // The library's other kind of fault, which once ended the server.
        { "1e400", "parse error: [json.exception.out_of_range.406] number overflow parsing '1e400'" },
        { R"({"id":1,"jsonrpc":"2.0","method":"ping","params":{"x":1e400}})",
          "parse error: [json.exception.out_of_range.406] number overflow parsing '1e400'" },
        // An id the answer writer would have followed level by level.
        { "{\"id\":" + std::string(100'000, '[') + std::string(100'000, ']') + ",\"method\":\"ping\"}",
          "parse error: recursion limit exceeded at line 1 column 134" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        FakeBridge bridge;
        const auto served = serve(bridge, c.line + "\n{\"id\":9,\"method\":\"ping\"}\n");
        ASSERT_TRUE(served.status);
        std::istringstream lines(served.out);
        std::string first, second;
        std::getline(lines, first);
        std::getline(lines, second);
        const json error = json::parse(first);
        EXPECT_EQ(error["id"], nullptr);
        EXPECT_EQ(error["error"]["code"], -32700);
        EXPECT_TRUE(error["error"]["message"].get<std::string>().starts_with(c.message)) << first;
        EXPECT_EQ(second, R"({"id":9,"jsonrpc":"2.0","result":{}})");
    }
}

TEST(McpServer, InvalidUtf8EndsServing) {
    FakeBridge bridge;
    const auto served = serve(bridge, "{\"id\":1,\"method\":\"ping\"}\n{\"id\":\"\xff\"}\n{\"id\":2,\"method\":\"ping\"}\n");
    ASSERT_FALSE(served.status);
    EXPECT_EQ(served.status.error(), "stream did not contain valid UTF-8");
    EXPECT_EQ(served.out, R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n");
}

TEST(McpServer, InitializeEchoesOnlyKnownProtocolDates) {
    FakeBridge bridge;
    struct Case {
        const char* params;
        const char* version;
    };
    const Case cases[] = {
        { R"({"protocolVersion":"2025-03-26"})", "2025-03-26" }, { R"({"protocolVersion":"2024-11-05"})", "2024-11-05" },
        { R"({"protocolVersion":"2025-06-18"})", "2025-06-18" }, { R"({"protocolVersion":"2099-01-01"})", "2025-06-18" },
        { R"({"protocolVersion":20250326})", "2025-06-18" },     { "null", "2025-06-18" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        json request{ { "id", 1 }, { "method", "initialize" } };
        if (std::string_view(c.params) != "null")
            request["params"] = json::parse(c.params);
        const json answer = mcp_handle_request(bridge, request);
        EXPECT_EQ(answer["result"]["protocolVersion"], c.version);
        EXPECT_EQ(answer["result"]["serverInfo"], (json{ { "name", "orvella" }, { "version", "0.2.0" } }));
        EXPECT_EQ(answer["result"]["capabilities"].dump(), R"({"prompts":{},"tools":{}})");
    }
}

TEST(McpServer, ToolCallsBecomeContentItems) {
    FakeBridge bridge;
    const auto call = [&](const json& params) {
        return mcp_handle_request(bridge, json{ { "id", 1 }, { "method", "tools/call" }, { "params", params } })["result"];
    };
    const json failed = call(json{ { "name", "nope" } });
    EXPECT_EQ(failed.dump(), R"({"content":[{"text":"unknown tool nope","type":"text"}],"isError":true})");

    const json echoed = call(json{ { "name", "echo" }, { "arguments", json{ { "b", json::array() }, { "a", json::object() }, { "c", "é" } } } });
    EXPECT_EQ(echoed["isError"], false);
    EXPECT_EQ(echoed["content"][0]["text"], "{\n  \"a\": {},\n  \"b\": [],\n  \"c\": \"é\"\n}");

    EXPECT_EQ(call(json{ { "name", "picture" } }).dump(),
              R"({"content":[{"data":"iVBOR","mimeType":"image/png","type":"image"},{"text":"a caption","type":"text"}],"isError":false})");
    EXPECT_EQ(call(json{ { "name", "bare_picture" } })["content"][1]["text"], "");

    (void)call(json{ { "name", "echo" } });
    (void)call(json::array());
    EXPECT_EQ(bridge.calls.back(), " {}");
    EXPECT_EQ(bridge.calls[bridge.calls.size() - 2], "echo {}");
}

TEST(McpServer, PromptsFillTheirPlaceholders) {
    FakeBridge bridge;
    const auto get = [&](const json& params) {
        json request{ { "id", 1 }, { "method", "prompts/get" } };
        if (!params.is_null())
            request["params"] = params;
        return mcp_handle_request(bridge, request);
    };
    const auto text_of = [](const json& answer) {
        return answer["result"]["messages"][0]["content"]["text"].get<std::string>();
    };
    const std::string part = text_of(get(json{ { "name", "write_part" }, { "arguments", json{ { "instrument", "bass line" } } } }));
    EXPECT_TRUE(part.starts_with("Write a bass line part in a (your choice) style for my open Orvella project."));
    const std::string funk =
        text_of(get(json{ { "name", "write_part" }, { "arguments", json{ { "instrument", "" }, { "style", "funk" } } } }));
    EXPECT_TRUE(funk.starts_with("Write a (your choice) part in a funk style"));
    const std::string master = text_of(get(json{ { "name", "master_for_streaming" } }));
    EXPECT_NE(master.find("streaming at (your choice) LUFS integrated (-14 if no value)"), std::string::npos);
    // A value that looks like a later placeholder is filled too: the fills run
    // one after the other on the text so far.
    const std::string chained =
        text_of(get(json{ { "name", "write_part" }, { "arguments", json{ { "instrument", "{style}" }, { "style", "x" } } } }));
    EXPECT_TRUE(chained.starts_with("Write a x part in a x style"));
    EXPECT_EQ(text_of(get(json{ { "name", "mix_check" }, { "arguments", json{ { "style", "x" } } } })),
              std::string(mcp_prompts()[0].message));

    const json missing = get(nullptr);
    EXPECT_EQ(missing["error"].dump(), R"({"code":-32602,"message":"no prompt "})");
    EXPECT_EQ(get(json{ { "name", "Mix_check" } })["error"]["message"], "no prompt Mix_check");

    const json list = mcp_handle_request(bridge, json{ { "id", 1 }, { "method", "prompts/list" } })["result"]["prompts"];
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["arguments"], json::array());
    EXPECT_EQ(list[3]["arguments"][0].dump(),
              "{\"description\":\"what to write: bass line, chords, lead, pad\u2026\",\"name\":\"instrument\",\"required\":false}");
}

// The line and answer writers against the JSON library's own compact and
// pretty forms.
TEST(McpServer, LinesAreWrittenAsTheJsonLibraryWritesThem) {
    std::string every_control;
    for (int c = 0; c < 0x20; ++c)
        every_control += static_cast<char>(c);
    const json values[] = {
        json{ { "id", 7 }, { "jsonrpc", "2.0" }, { "result", json::object() } },
        json{ { "b", json::array() }, { "a", json::object() }, { "c", json::array({ 1, -2, 2.0, -0.0, 0.1, 1e300 }) } },
        json{ { "n", std::numeric_limits<double>::quiet_NaN() }, { "i", std::numeric_limits<double>::infinity() } },
        json{ { "u", std::numeric_limits<std::uint64_t>::max() }, { "s", std::numeric_limits<std::int64_t>::min() } },
        json{ { "t", true }, { "f", false }, { "z", nullptr } },
        json{ { "text", "{\n  \"a\": \"b\\\\c\"\n}" }, { "q\"key\\", "\x7f/\u00e9\u2026\U0001F3B5" } },
        json{ { "controls", every_control } },
        json::array({ "", json::array({ json::array() }), json::object({ { "", "" } }) }),
        json{ { std::string("k\xff"), std::string("v\xc3") }, { "ok", std::string("\xed\xa0\x80 \xc0\xaf") } },
        json{ { "deep", json{ { "list", json::array({ json::object(), json::array({ 1, json::array({ "x" }) }), 3.25 }) } } } },
        json{ { "floats", json::array({ 1e15, 1e16, 1e-5, 0.0001, 123456789.125, -3.200000047683716, 5e-324, 1.7976931348623157e308 }) } },
        json("plain"),
        json(12.5),
        json(nullptr),
    };
    // Deeper than the writer's ready-made indents.
    json deep = json::array({ 1, "x" });
    for (int level = 0; level < 40; ++level)
        deep = json{ { "level", level }, { "inner", std::move(deep) } };
    std::vector<json> all(std::begin(values), std::end(values));
    all.push_back(deep);
    for (const auto& value : all) {
        const std::string compact = value.dump(-1, ' ', false, json::error_handler_t::replace);
        EXPECT_EQ(mcp_line(value), compact);
        EXPECT_EQ(tool_answer_text(value), value.dump(2, ' ', false, json::error_handler_t::replace)) << compact;
    }
}

// The loop writes a tool's answer text straight into the line: the same
// bytes as the answer object written whole.
TEST(McpServer, ServedLinesEqualTheAnswersWrittenWhole) {
    const std::string lines[] = {
        R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":{"q":"say \"hi\"\\ \n\t\u0001\u007f é … 🎵","n":[1,2.5,-0.0,1e300,null,true,{},[]],"":{"k\"ey":"v"}}}})",
        R"({"id":"s","method":"tools/call","params":{"name":"echo","arguments":[]}})",
        R"({"id":{"a":[1]},"method":"tools/call","params":{"name":"echo","arguments":"just \"text\""}})",
        R"({"id":2,"method":"tools/call","params":{"name":"bad_text"}})",
        R"({"id":3,"method":"tools/call","params":{"name":"picture"}})",
        R"({"id":4,"method":"tools/call","params":{"name":"nope"}})",
        R"({"id":5,"method":"tools/call","params":{"name":"echo","arguments":{"deep":{"a":{"b":{"c":[[[]]]}}}}}})",
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        FakeBridge whole;
        const std::string expected = mcp_line(mcp_handle_request(whole, json::parse(line))) + "\n";
        FakeBridge served;
        EXPECT_EQ(serve(served, line + "\n").out, expected);
        EXPECT_EQ(serve(served, "[" + line + ",{\"method\":\"ping\"}," + line + "]\n").out,
                  "[" + expected.substr(0, expected.size() - 1) + "," + expected.substr(0, expected.size() - 1) + "]\n");
    }
}

TEST(McpServer, LinesStayUtf8EvenFromBadTexts) {
    EXPECT_EQ(mcp_line(json{ { "t", std::string("a\xff") + "é" } }), "{\"t\":\"a\xEF\xBF\xBD\xC3\xA9\"}");
}

/** A bridge whose tools export_mix and consolidate run as the jobs of
    those tools would, "wait" as a wait on media and "analyze_audio" as a
    read that waits (a listening tool, or any call of a relay's, which the
    window answers): each answers once it
    has been looked at `looks` times and `lasting` has passed since it
    started; a job tells its progress (`told`, one value a look while the
    list lasts, its last value after; growing with each look when empty).
    A cancelled call answers as a stopped one does, a few looks later (its
    job's threads end), unless its arguments say it has `landed`; one that
    is `untold` no longer says it waits for a job (a job that has ended
    tells no progress). What happened to each call is noted, and every
    start, plain call, end and stop in `events`, in order. */
class WaitingBridge final : public McpBridge {
public:
    struct Noted {
        int looks = 0;
        bool cancelled = false;
    };

    std::vector<json> tools() override { return {}; }
    ToolResult<json> call(std::string_view name, const json& arguments) override {
        events.push_back("call " + std::string(name));
        return json{ { "called", std::string(name) }, { "arguments", arguments } };
    }
    McpCallStart start(std::string_view name, const json& arguments, bool progress) override {
        const bool job = name == "export_mix" || name == "consolidate";
        if (!job && name != "wait" && name != "analyze_audio")
            return call(name, arguments);
        events.push_back("start " + std::string(name));
        asked_progress.push_back(progress);
        noted.push_back(std::make_shared<Noted>());
        const bool landed = arguments.is_object() && arguments.value("landed", false);
        const bool told_job = job && !(arguments.is_object() && arguments.value("untold", false));
        return std::make_unique<Pending>(*this, noted.back(), told_job, landed, std::string(name), lasting);
    }

    bool jobs_end_with_input() const override { return relay; }

    std::chrono::milliseconds lasting{ 0 };
    /** Its jobs run for the client alone, as a window's for a relay. */
    bool relay = false;
    std::vector<double> told;
    std::vector<bool> asked_progress;
    std::vector<std::shared_ptr<Noted>> noted;
    std::vector<std::string> events;

private:
    class Pending final : public McpPendingCall {
    public:
        Pending(WaitingBridge& bridge, std::shared_ptr<Noted> noted, bool job, bool landed, std::string name,
                std::chrono::milliseconds lasting)
            : bridge_(bridge), noted_(std::move(noted)), job_(job), landed_(landed), name_(std::move(name)),
              until_(std::chrono::steady_clock::now() + lasting) {}
        std::optional<ToolResult<json>> poll() override {
            if (noted_->cancelled && !landed_) {
                if (++stopping_ < 20)
                    return std::nullopt;
                bridge_.events.push_back("stopped " + name_);
                return ToolResult<json>(fail(std::string("cancelled")));
            }
            const int looks = ++noted_->looks;
            if (looks < 3 || looks < static_cast<int>(bridge_.told.size()) || std::chrono::steady_clock::now() < until_)
                return std::nullopt;
            bridge_.events.push_back("end " + name_);
            return json{ { "ended", name_ } };
        }
        std::optional<ToolProgress> progress() override {
            if (!job_)
                return std::nullopt;
            const auto& told = bridge_.told;
            if (told.empty())
                return ToolProgress{ std::min(1.0, noted_->looks / 1000.0), "Rendering mix.wav" };
            const auto look = static_cast<std::size_t>(std::max(noted_->looks - 1, 0));
            return ToolProgress{ told[std::min(look, told.size() - 1)], "Rendering mix.wav" };
        }
        bool waits_for_job() override { return job_; }
        void cancel() override { noted_->cancelled = true; }

    private:
        WaitingBridge& bridge_;
        std::shared_ptr<Noted> noted_;
        bool job_;
        bool landed_;
        int stopping_ = 0;
        std::string name_;
        std::chrono::steady_clock::time_point until_;
    };
};

std::string tool_call(int id, std::string_view name, std::string_view extra = "") {
    return "{\"id\":" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + std::string(name)
           + "\"" + std::string(extra) + "}}\n";
}

/** The ids of the answers among `lines`, in order; notifications give -1. */
std::vector<int> answered_ids(const std::vector<json>& lines) {
    std::vector<int> ids;
    for (const json& line : lines)
        ids.push_back(line.contains("id") ? line["id"].get<int>() : -1);
    return ids;
}

/** Piped input whose end is known once it is there, as a pipe's is. */
class PipedInput final : public std::stringbuf {
public:
    explicit PipedInput(const std::string& text) : std::stringbuf(text, std::ios::in) {}

protected:
    std::streamsize showmanyc() override {
        const std::streamsize left = std::stringbuf::showmanyc();
        return left > 0 ? left : -1;
    }
};

std::vector<json> served_lines(McpBridge& bridge, const std::string& input) {
    PipedInput piped(input);
    std::istream in(&piped);
    std::ostringstream out;
    EXPECT_TRUE(run_mcp_server(bridge, in, out));
    std::vector<json> lines;
    std::istringstream written(out.str());
    for (std::string line; std::getline(written, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// Both servers read the next message only once the last was answered: a
// call that waited for an export held every call after it. Then every call
// passed a job, and a script's save came before the consolidation it
// followed, a second export was refused. Now a job lets by only what
// needs nothing of it: the transport and the protocol's own requests, and
// the reads while it leaves the project as it is (an export). Whatever
// changes the project or starts a job waits for it and then runs, and
// what came after it keeps its place behind it, but for the transport and
// the protocol's own requests.
TEST(McpServer, AJobLetsByOnlyWhatNeedsNothingOfIt) {
    const std::string ping = "{\"id\":9,\"method\":\"ping\"}\n";
    struct Case {
        const char* what;
        std::string input;
        std::vector<int> order;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { "an export lets a read, the transport and a ping by",
          tool_call(1, "export_mix") + tool_call(2, "inspect_project") + tool_call(3, "transport") + ping,
          { 2, 3, 9, 1 },
          { "start export_mix", "call inspect_project", "call transport", "end export_mix" } },
        { "a consolidation holds a read, not the transport",
          tool_call(1, "consolidate") + tool_call(3, "transport") + tool_call(2, "inspect_project"),
          { 3, 1, 2 },
          { "start consolidate", "call transport", "end consolidate", "call inspect_project" } },
        { "a save waits for the consolidation before it",
          tool_call(1, "consolidate") + tool_call(2, "save_project"),
          { 1, 2 },
          { "start consolidate", "end consolidate", "call save_project" } },
        { "an edit between two exports runs between them, and a read after it waits too",
          tool_call(1, "export_mix") + tool_call(2, "set_insert") + tool_call(3, "inspect_project")
              + tool_call(4, "export_mix"),
          { 1, 2, 3, 4 },
          { "start export_mix", "end export_mix", "call set_insert", "call inspect_project", "start export_mix",
            "end export_mix" } },
        // A read waited behind an export waiting its turn, which changes
        // nothing it sees, until the first export ended.
        { "a read, the transport and a ping pass an export that waits its turn",
          tool_call(1, "export_mix") + tool_call(2, "export_mix") + tool_call(4, "inspect_project")
              + tool_call(3, "transport") + ping,
          { 4, 3, 9, 1, 2 },
          { "start export_mix", "call inspect_project", "call transport", "end export_mix", "start export_mix",
            "end export_mix" } },
        { "a read does not pass an edit that waits its turn",
          tool_call(1, "export_mix") + tool_call(2, "export_mix") + tool_call(3, "set_insert")
              + tool_call(4, "inspect_project"),
          { 1, 2, 3, 4 },
          { "start export_mix", "end export_mix", "start export_mix", "end export_mix", "call set_insert",
            "call inspect_project" } },
        { "a batch waits for the job",
          tool_call(1, "export_mix") + "[" + tool_call(2, "inspect_project").substr(0, tool_call(2, "inspect_project").size() - 1) + "]\n",
          { 1, -2 },
          { "start export_mix", "end export_mix", "call inspect_project" } },
        { "a wait on media holds even the transport", tool_call(1, "wait") + tool_call(2, "transport"),
          { 1, 2 },
          { "start wait", "end wait", "call transport" } },
        { "a job after a wait waits its turn",
          tool_call(1, "wait") + tool_call(2, "export_mix") + tool_call(3, "inspect_project"),
          { 1, 3, 2 },
          { "start wait", "end wait", "start export_mix", "call inspect_project", "end export_mix" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitingBridge bridge;
        // Long enough for every line after a job to be read while it runs.
        bridge.lasting = std::chrono::milliseconds(300);
        const auto lines = served_lines(bridge, c.input);
        std::vector<int> ids;
        for (const json& line : lines)
            ids.push_back(line.is_array() ? -line[0]["id"].get<int>() : line.value("id", -1));
        EXPECT_EQ(ids, c.order);
        EXPECT_EQ(bridge.events, c.events);
    }
}

// The SDK gave up after 60 s without a word of progress while the export
// went on. With a progress token the server tells the job's progress, only
// growing, and only to the request that asked for it.
TEST(McpServer, AJobsProgressIsToldToTheRequestThatCarriedAToken) {
    WaitingBridge bridge;
    bridge.lasting = std::chrono::milliseconds(1200);
    const auto lines = served_lines(bridge, tool_call(1, "export_mix", R"(,"_meta":{"progressToken":"t-1"})")
                                                + tool_call(2, "export_mix"));
    EXPECT_EQ(bridge.asked_progress, (std::vector<bool>{ true, false }));
    double last = -1.0;
    int told = 0;
    for (const json& line : lines) {
        if (line.contains("id"))
            continue;
        ++told;
        EXPECT_EQ(line["method"], "notifications/progress");
        EXPECT_EQ(line["params"]["progressToken"], "t-1") << "only the request with a token is told";
        EXPECT_EQ(line["params"]["total"], 1);
        EXPECT_EQ(line["params"]["message"], "Rendering mix.wav");
        EXPECT_GT(line["params"]["progress"].get<double>(), last);
        last = line["params"]["progress"].get<double>();
    }
    EXPECT_GE(told, 2) << "told at the start and again while it ran";
    const auto ids = answered_ids(lines);
    EXPECT_NE(ids.back(), -1) << "nothing is told after the answers";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 1);
}

// Told only while it grows, as the protocol asks: a job whose progress
// falls back (a second file of a job starting over, a render that learns
// its length) says nothing until it is past what it told before.
TEST(McpServer, AJobsProgressIsNeverToldFallingBack) {
    WaitingBridge bridge;
    // Each value a look of the loop, which sleeps between looks: 0.3 lasts
    // longer than the spacing of two notices, 0.9 too.
    bridge.told.assign(10, 0.6);
    bridge.told.insert(bridge.told.end(), 150, 0.3);
    bridge.told.insert(bridge.told.end(), 150, 0.9);
    const auto lines = served_lines(bridge, tool_call(1, "export_mix", R"(,"_meta":{"progressToken":7})"));
    std::vector<double> progress;
    for (const json& line : lines)
        if (!line.contains("id"))
            progress.push_back(line["params"]["progress"].get<double>());
    EXPECT_EQ(progress, (std::vector<double>{ 0.6, 0.9 }));
    EXPECT_EQ(answered_ids(lines).back(), 1);
}

// A cancellation stops the call it names, which is then never answered,
// even when it came in behind requests a wait held; a request that still
// waits its turn is dropped unstarted; one that names no call changes
// nothing. A job that had landed when the cancellation came is kept, and
// its answer told: what is said is what happened. A landed job that no
// longer said it waited for a job (one that ended before anything asked)
// went unanswered, its clip placed; and the next calls were answered while
// a stopped job's threads still wrote, which they now wait for.
TEST(McpServer, ACancelledCallIsStoppedAndLeftUnanswered) {
    const std::string cancel_1 = R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1,"reason":"timed out"}})" "\n";
    const std::string cancel_9 = R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":9}})" "\n";
    struct Case {
        const char* what;
        std::string input;
        std::vector<int> order;
        std::vector<bool> cancelled;
    };
    const Case cases[] = {
        { "a job", tool_call(1, "export_mix") + cancel_1 + "{\"id\":2,\"method\":\"ping\"}\n", { 2 }, { true } },
        { "a job that had landed", tool_call(1, "consolidate", R"(,"arguments":{"landed":true})") + cancel_1,
          { 1 }, { true } },
        { "a job that had landed and tells no more",
          tool_call(1, "consolidate", R"(,"arguments":{"landed":true,"untold":true})") + cancel_1, { 1 },
          { true } },
        // A read the window had answered as its cancellation went out
        // was told all the same; the client had asked for no answer.
        { "a read answered all the same", tool_call(1, "analyze_audio", R"(,"arguments":{"landed":true})") + cancel_1,
          {}, { true } },
        { "a wait, past the ping it holds", tool_call(1, "wait") + "{\"id\":2,\"method\":\"ping\"}\n" + cancel_1,
          { 2 }, { true } },
        { "another id", tool_call(1, "export_mix") + cancel_9, { 1 }, { false } },
        { "a call still waiting its turn", tool_call(1, "wait") + tool_call(9, "export_mix") + cancel_9, { 1 },
          { false } },
        { "a call waiting behind a job", tool_call(1, "export_mix") + tool_call(9, "consolidate") + cancel_9, { 1 },
          { false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitingBridge bridge;
        bridge.lasting = std::chrono::milliseconds(300);
        EXPECT_EQ(answered_ids(served_lines(bridge, c.input)), c.order);
        ASSERT_EQ(bridge.noted.size(), c.cancelled.size());
        for (std::size_t i = 0; i < c.cancelled.size(); ++i)
            EXPECT_EQ(bridge.noted[i]->cancelled, c.cancelled[i]);
    }

    // Whatever the next call is, it meets none of what the stopped job
    // was writing; the transport still passes.
    for (const char* next : { "inspect_project", "list_effects", "set_insert", "export_mix" }) {
        SCOPED_TRACE(next);
        WaitingBridge bridge;
        bridge.lasting = std::chrono::milliseconds(300);
        const auto lines =
            served_lines(bridge, tool_call(1, "export_mix") + cancel_1 + tool_call(2, next) + tool_call(3, "transport"));
        EXPECT_EQ(answered_ids(lines), (std::vector<int>{ 3, 2 }));
        ASSERT_GE(bridge.events.size(), 4u);
        EXPECT_EQ(bridge.events[2], "stopped export_mix");
        EXPECT_TRUE(bridge.events[3].ends_with(next)) << bridge.events[3];
    }
}

// A relay whose client had gone (its input ended, as an assistant program
// closes a server) went on waiting for the window to carry out its job for
// nobody. Its jobs now go with its input; a project of the server's own
// keeps them, for a piped script reads its answers after its input ended.
TEST(McpServer, AJobOfARelayEndsWithItsInput) {
    for (const bool relay : { false, true }) {
        SCOPED_TRACE(relay ? "a relay" : "a project of its own");
        WaitingBridge bridge;
        bridge.relay = relay;
        bridge.lasting = std::chrono::milliseconds(300);
        const auto lines = served_lines(bridge, tool_call(1, "export_mix") + tool_call(2, "inspect_project"));
        EXPECT_EQ(answered_ids(lines), (relay ? std::vector<int>{ 2 } : std::vector<int>{ 2, 1 }));
        ASSERT_EQ(bridge.noted.size(), 1u);
        EXPECT_EQ(bridge.noted[0]->cancelled, relay);
    }
}

} // namespace
} // namespace orvella::ui
