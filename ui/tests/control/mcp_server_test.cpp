// The assistant server's protocol: piped lines in, answer lines out, through
// a bridge that answers a few fixed tools.
#include "orvella/ui/control/mcp_server.hpp"

#include <gtest/gtest.h>

#include <limits>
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

} // namespace
} // namespace orvella::ui
