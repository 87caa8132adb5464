/*
 * Pins the text of the JSON lines exchanged with the plug-in host: a line is an array of a
 * sequence number and a message. The tables run through two helpers, one for requests and one for
 * answers. A good line must read and write back to the same text, and a malformed one must fail
 * with a known error. Separate tests hold what a table cannot: forms that read but are written
 * differently, values with no JSON number, and the names used in log and error texts.
 */
#include "orvella/plugins/sandbox_messages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvella::plugins::sandbox {
namespace {

struct LineCase {
    std::string line;
    std::string error;  // empty: reads, and writes back to the same text
};

// Reading and writing back catches a mistake in either direction, as long as the two do not share
// it. The comparison is on exact text, so good lines must use the writer's own field order,
// spacing and number format.
void expect_request_line(const LineCase& tc) {
    auto read = read_request(tc.line);
    if (tc.error.empty()) {
        ASSERT_TRUE(read) << tc.line << ": " << read.error().message;
        auto written = write_request(read->sequence, read->message);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, tc.line);
    } else {
        ASSERT_FALSE(read) << tc.line;
        // rfind() with position 0 looks only at the start, so this is a prefix test: the message
        // must begin with the error and its position.
        EXPECT_EQ(read.error().message.rfind(tc.error + " at line 1 column ", 0), 0u) << tc.line << ": " << read.error().message;
    }
}

// The same check for answers. write_response() returns the text directly, so unlike for requests
// there is no write error to test.
void expect_response_line(const LineCase& tc) {
    auto read = read_response(tc.line);
    if (tc.error.empty()) {
        ASSERT_TRUE(read) << tc.line << ": " << read.error().message;
        EXPECT_EQ(write_response(read->sequence, read->message), tc.line);
    } else {
        ASSERT_FALSE(read) << tc.line;
        EXPECT_EQ(read.error().message.rfind(tc.error + " at line 1 column ", 0), 0u) << tc.line << ": " << read.error().message;
    }
}

// Sequence numbers here need not follow one another, since a line is read on its own.
// 18446744073709551615 is the largest 64-bit number and must survive without rounding, which a
// detour through a double would not allow.
TEST(SandboxMessages, RequestLinesOfEveryKind) {
    const LineCase cases[] = {
        { R"([1,{"Load":{"format":"Clap","id":"a","name":"N","vendor":"V","version":"1","path":"/p/a.clap","instrument":false,"tags":["fx"]}}])", "" },
        { R"([2,"Params"])", "" },
        { R"([3,{"ParamValue":4}])", "" },
        { R"([4,{"ValueText":[7,0.25]}])", "" },
        { R"([12,{"SetParam":[7,0.5]}])", "" },
        { R"([5,"Latency"])", "" },
        { R"([6,"SaveState"])", "" },
        { R"([7,{"LoadState":[0,1,255]}])", "" },
        { R"([7,{"LoadState":[]}])", "" },
        { R"([8,"Poll"])", "" },
        { R"([9,"HasGui"])", "" },
        { R"([10,"HasSidechain"])", "" },
        { R"([11,{"SetSidechainActive":true}])", "" },
        { R"([13,{"OpenGui":["Synth \"1\"",4194305,[[32,4],[65307,0]]]}])", "" },
        { R"([14,"CloseGui"])", "" },
        { R"([15,"RaiseGui"])", "" },
        { R"([16,{"Activate":{"shm":"orvella-1-0-5","sample_rate":48000,"max_frames":512}}])", "" },
        { R"([17,"Deactivate"])", "" },
        { R"([18446744073709551615,"Poll"])", "" },
        { R"([18,{"SetParam":[7,null]}])", "" },  // a non-finite value travels as null
    };
    for (const auto& tc : cases)
        expect_request_line(tc);
}

// The error texts are part of what is tested, down to the quotes and the type names. The rows
// cover a wrong form for a kind of message, numbers just outside their type, missing or repeated
// fields, unknown names and broken JSON. For example, 65536 is one more than a u16 holds, and 256
// one more than a u8. A new request kind also changes the list in the `Stop` row.
TEST(SandboxMessages, MalformedRequestLines) {
    const LineCase cases[] = {
        { R"([12,"Load"])", "invalid type: unit variant, expected newtype variant" },
        { R"([12,"SetParam"])", "invalid type: unit variant, expected tuple variant" },
        { R"([12,"Activate"])", "invalid type: unit variant, expected struct variant" },
        { R"([12,{"SetParam":[7]}])", "invalid length 1, expected tuple variant Request::SetParam with 2 elements" },
        { R"([12,{"ValueText":[7]}])", "invalid length 1, expected tuple variant Request::ValueText with 2 elements" },
        { R"([12,{"OpenGui":["t",0]}])", "invalid length 2, expected tuple variant Request::OpenGui with 3 elements" },
        { R"([12,{"OpenGui":["t",0,[[1]]]}])", "invalid length 1, expected a tuple of size 2" },
        { R"([12,{"OpenGui":["t",0,[[1,65536]]]}])", "invalid value: integer `65536`, expected u16" },
        { R"([12,{"SetParam":[4294967296,0.5]}])", "invalid value: integer `4294967296`, expected u32" },
        { R"([1,{"Activate":{"shm":"x","sample_rate":48000}}])", "missing field `max_frames`" },
        { R"([1,{"Activate":{"shm":"x","shm":"y","sample_rate":1,"max_frames":2}}])", "duplicate field `shm`" },
        { R"([1,{"Activate":7}])", "invalid type: integer `7`, expected struct variant Request::Activate" },
        { R"([1,{"LoadState":[0,256]}])", "invalid value: integer `256`, expected u8" },
        { R"([1,{"LoadState":[-1]}])", "invalid value: integer `-1`, expected u8" },
        { R"([1,"Stop"])",
          "unknown variant `Stop`, expected one of `Load`, `Params`, `ParamValue`, `ValueText`, `SetParam`, "
          "`Latency`, `SaveState`, `LoadState`, `Poll`, `HasGui`, `HasSidechain`, `SetSidechainActive`, "
          "`OpenGui`, `CloseGui`, `RaiseGui`, `Activate`, `Deactivate`" },
        { R"([1])", "invalid length 1, expected a tuple of size 2" },
        { R"([])", "invalid length 0, expected a tuple of size 2" },
        { R"([1,"Poll",3])", "trailing characters" },
        { R"([1,"Poll"] x)", "trailing characters" },
        { R"({"Poll":null})", "invalid type: map, expected a tuple of size 2" },
        { R"([1,{"Poll":3}])", "invalid type: integer `3`, expected unit variant" },
        { R"([1,{"Poll":null,"Params":null}])", "expected `}`" },
        { R"([1,"Poll")", "EOF while parsing a list" },
    };
    for (const auto& tc : cases)
        expect_request_line(tc);
}

// These lines are accepted but would not be written back in the same form, so they cannot stand in
// the round-trip table.
TEST(SandboxMessages, ObjectFormsThatReadToPlainValues) {
    // A message without data may also come as an object with null; with any other value, such as 3
    // in the table above, it is refused.
    auto poll = read_request(R"([3,{"Poll":null}])");
    ASSERT_TRUE(poll) << poll.error().message;
    EXPECT_EQ(poll->sequence, 3u);
    EXPECT_TRUE(std::holds_alternative<req::Poll>(poll->message));

    // Fields are found by name, so their order is free and the unknown `extra` is skipped. Missing
    // and repeated fields are still errors.
    auto activate = read_request(R"([4,{"Activate":{"max_frames":64,"extra":[1],"sample_rate":44100,"shm":"s"}}])");
    ASSERT_TRUE(activate) << activate.error().message;
    const auto& a = std::get<req::Activate>(activate->message);
    EXPECT_EQ(a.shm, "s");
    EXPECT_EQ(a.sample_rate, 44100u);
    EXPECT_EQ(a.max_frames, 64u);

    // A value the plug-in cannot take must not make the line unreadable.
    auto set = read_request(*write_request(5, req::SetParam{ 2, std::numeric_limits<double>::infinity() }));
    ASSERT_TRUE(set) << set.error().message;
    // Infinity is written as null and read as NaN, so the line survives but the original value and
    // its sign do not.
    EXPECT_TRUE(std::isnan(std::get<req::SetParam>(set->message).value));
}

// A JSON line must be valid UTF-8, and the byte FF never occurs in UTF-8. The writer reports an
// error instead of altering the path, since an altered path would name another file.
TEST(SandboxMessages, LoadWithPathThatIsNotUtf8IsNotWritten) {
    PluginDescriptor d;
    d.path = std::string("/p/\xff.clap");
    auto line = write_request(1, req::Load{ d });
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().message, "path contains invalid UTF-8 characters");
}

// Null appears in three answers, for a missing value, text or state. An empty list is a different
// answer from null and must stay so after writing. Notices without data are plain strings inside
// Requests, and those with data are objects.
TEST(SandboxMessages, AnswerLinesOfEveryKind) {
    const LineCase cases[] = {
        { R"([12,"Done"])", "" },
        { R"([1,{"Failed":"no plugin loaded"}])", "" },
        { R"([2,{"Params":[{"id":7,"name":"Gain","module":"","min":0.0,"max":1.0,"default":0.5,"stepped":false,"hidden":false,"read_only":false}]}])", "" },
        { R"([2,{"Params":[]}])", "" },
        { R"([3,{"Value":0.75}])", "" },
        { R"([3,{"Value":null}])", "" },
        { R"([4,{"Text":"-6.0 dB"}])", "" },
        { R"([4,{"Text":null}])", "" },
        { R"([5,{"Latency":128}])", "" },
        { R"([6,{"State":[1,2,3]}])", "" },
        { R"([6,{"State":null}])", "" },
        { R"([7,{"Flag":true}])", "" },
        { R"([8,{"Requests":[]}])", "" },
        { R"([8,{"Requests":["Restart","RescanParams","LatencyChanged","GuiClosed",{"ParamChanged":[3,0.125]},"Crashed",{"Key":[65307,4]}]}])", "" },
        { R"([8,{"Requests":[{"ParamChanged":[3,null]}]}])", "" },
    };
    for (const auto& tc : cases)
        expect_response_line(tc);
}

// The number of an answer must be a whole u64: a negative number, a fraction and
// 18446744073709551616, one past the largest, are all refused. Errors inside Requests name
// PluginRequest, so a reader can tell a bad notice from a bad answer.
TEST(SandboxMessages, MalformedAnswerLines) {
    const LineCase cases[] = {
        { R"([-1,"Done"])", "invalid value: integer `-1`, expected u64" },
        { R"([1.5,"Done"])", "invalid type: floating point `1.5`, expected u64" },
        { R"([18446744073709551616,"Done"])", "invalid value: integer `18446744073709551616`, expected u64" },
        { R"([1,"Failed"])", "invalid type: unit variant, expected newtype variant" },
        { R"([1,{"State":[300]}])", "invalid value: integer `300`, expected u8" },
        { R"([1,{"Requests":[{"ParamChanged":[3]}]}])",
          "invalid length 1, expected tuple variant PluginRequest::ParamChanged with 2 elements" },
        { R"([1,{"Requests":[{"Key":[3]}]}])", "invalid length 1, expected tuple variant PluginRequest::Key with 2 elements" },
        { R"([1,{"Requests":["Gone"]}])",
          "unknown variant `Gone`, expected one of `Restart`, `RescanParams`, `LatencyChanged`, `GuiClosed`, "
          "`ParamChanged`, `Crashed`, `Key`" },
        { R"([1,"Ok"])",
          "unknown variant `Ok`, expected one of `Done`, `Failed`, `Params`, `Value`, `Text`, `Latency`, `State`, "
          "`Flag`, `Requests`" },
    };
    for (const auto& tc : cases)
        expect_response_line(tc);
}

// Checked by writing alone, because NaN never equals itself and the line reads back as a missing
// number.
TEST(SandboxMessages, ValueWithoutNumberIsWrittenAsNone) {
    EXPECT_EQ(write_response(3, resp::Value{ std::numeric_limits<double>::quiet_NaN() }), R"([3,{"Value":null}])");
}

// These texts end up in errors for people, such as "unexpected answer Flag(true)" when a start
// fails. Strings are quoted and escaped, optional values show as Some or None, and lists are
// written out in full, so the answer can be recognised from the message.
TEST(SandboxMessages, AnswersNamedInErrorTexts) {
    struct Case {
        Response response;
        const char* text;
    };
    const Case cases[] = {
        { resp::Done{}, "Done" },
        { resp::Failed{ "no \"editor\"" }, R"(Failed("no \"editor\""))" },
        { resp::Value{ std::nullopt }, "Value(None)" },
        { resp::Value{ -0.5 }, "Value(Some(-0.5))" },
        { resp::Text{ "1 dB" }, R"(Text(Some("1 dB")))" },
        { resp::State{ std::vector<std::uint8_t>{ 1, 255 } }, "State(Some([1, 255]))" },
        { resp::Latency{ 64 }, "Latency(64)" },
        { resp::Requests{ { request::RescanParams{}, request::ParamChanged{ 3, 0.5 }, request::Key{ 65, 4 } } },
          "Requests([RescanParams, ParamChanged(3, 0.5), Key(65, 4)])" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(debug_text(c.response), c.text);
    // request_name() gives the bare name without the data, so a default-built request is enough
    // here. The same kind of name appears in the log line for an unanswered request, as in "Poll
    // unanswered after 1s".
    EXPECT_EQ(request_name(req::SetSidechainActive{}), "SetSidechainActive");
    EXPECT_EQ(request_name(req::Poll{}), "Poll");
}

} // namespace
} // namespace orvella::plugins::sandbox
