/*
 * Turns sandbox requests and responses into single lines of JSON and back, each line an array of a
 * sequence number and one message. Writers append to one string; readers walk a cursor over the
 * line and throw at the first mismatch, which the line reader turns into a failed result. A
 * message without a payload is a bare string, one with a payload an object with a single key. A
 * name's position in its table picks the case that reads it and also serves lookups by variant
 * index, so table order, case numbers and variant alternatives must agree.
 */
#include "orvella/plugins/sandbox_messages.hpp"

#include "json_cursor.hpp"
#include "plugin_records_json.hpp"

#include "orvella/core/json/json_writer.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace orvella::plugins::sandbox {

namespace {

// ---- writing ----------------------------------------------------------------

void put_string(std::string& out, std::string_view text) { project_file::append_json_string(out, text); }

// JSON has no notation for NaN or infinity, so both go out as null. Numbers inside tuples are read
// back with `read_f64_or_null`, which accepts that null.
void put_f64(std::string& out, double v) {
    if (std::isfinite(v))
        out += project_file::format_json_f64(v);
    else
        out += "null";
}

void put_bytes(std::string& out, const std::vector<std::uint8_t>& bytes) {
    out += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ',';
        // `std::to_string` promotes the byte to int, so digits come out and not a character: { 0,
        // 255 } becomes `[0,255]`.
        out += std::to_string(bytes[i]);
    }
    out += ']';
}

/** `{"Name":` — the caller writes the payload and the closing brace. */
void open_variant(std::string& out, std::string_view name) {
    out += '{';
    put_string(out, name);
    out += ':';
}

// The bare string is the whole message, so no closing brace may follow it, unlike after
// `open_variant`.
void unit(std::string& out, std::string_view name) { put_string(out, name); }

void id_value(std::string& out, std::string_view name, std::uint32_t id, double value) {
    open_variant(out, name);
    out += '[' + std::to_string(id) + ',';
    put_f64(out, value);
    out += "]}";
}

void put_plugin_request(std::string& out, const PluginRequest& r) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, request::Restart>) unit(out, "Restart");
            else if constexpr (std::is_same_v<T, request::RescanParams>) unit(out, "RescanParams");
            else if constexpr (std::is_same_v<T, request::LatencyChanged>) unit(out, "LatencyChanged");
            else if constexpr (std::is_same_v<T, request::GuiClosed>) unit(out, "GuiClosed");
            else if constexpr (std::is_same_v<T, request::ParamChanged>) id_value(out, "ParamChanged", v.id, v.value);
            else if constexpr (std::is_same_v<T, request::Crashed>) unit(out, "Crashed");
            else {
                // The last branch takes whatever alternative is left, which is `Key`. A new one
                // would land here too and fail to compile unless it had `keysym` and `modifiers`.
                open_variant(out, "Key");
                out += '[' + std::to_string(v.keysym) + ',' + std::to_string(v.modifiers) + "]}";
            }
        },
        r);
}

// ---- reading ----------------------------------------------------------------

enum class Shape { unit, newtype, tuple, fields };

struct VariantInfo {
    std::string_view name;
    Shape shape;
    std::size_t elements;  // for tuples
};

// `read_request_value` switches on the row number and `request_name` indexes with
// `Request::index()`. Moving or inserting a row means changing both the cases and the variant.
constexpr std::array<VariantInfo, 17> k_requests{ {
    { "Load", Shape::newtype, 1 },        { "Params", Shape::unit, 0 },         { "ParamValue", Shape::newtype, 1 },
    { "ValueText", Shape::tuple, 2 },     { "SetParam", Shape::tuple, 2 },      { "Latency", Shape::unit, 0 },
    { "SaveState", Shape::unit, 0 },      { "LoadState", Shape::newtype, 1 },   { "Poll", Shape::unit, 0 },
    { "HasGui", Shape::unit, 0 },         { "HasSidechain", Shape::unit, 0 },   { "SetSidechainActive", Shape::newtype, 1 },
    { "OpenGui", Shape::tuple, 3 },       { "CloseGui", Shape::unit, 0 },       { "RaiseGui", Shape::unit, 0 },
    { "Activate", Shape::fields, 3 },     { "Deactivate", Shape::unit, 0 },
} };

// `debug_text` indexes this table with the variant index of a response, so row 3 has to be `Value`
// in the variant as well as in `case 3`.
constexpr std::array<VariantInfo, 9> k_responses{ {
    { "Done", Shape::unit, 0 },
    { "Failed", Shape::newtype, 1 },
    { "Params", Shape::newtype, 1 },
    { "Value", Shape::newtype, 1 },
    { "Text", Shape::newtype, 1 },
    { "Latency", Shape::newtype, 1 },
    { "State", Shape::newtype, 1 },
    { "Flag", Shape::newtype, 1 },
    { "Requests", Shape::newtype, 1 },
} };

// The same coupling holds here between `read_plugin_request`, which uses the row number, and
// `debug_plugin_request`, which uses the variant index.
constexpr std::array<VariantInfo, 7> k_plugin_requests{ {
    { "Restart", Shape::unit, 0 },
    { "RescanParams", Shape::unit, 0 },
    { "LatencyChanged", Shape::unit, 0 },
    { "GuiClosed", Shape::unit, 0 },
    { "ParamChanged", Shape::tuple, 2 },
    { "Crashed", Shape::unit, 0 },
    { "Key", Shape::tuple, 2 },
} };

std::string_view shape_word(Shape shape) {
    switch (shape) {
    case Shape::newtype: return "newtype variant";
    case Shape::tuple: return "tuple variant";
    case Shape::fields: return "struct variant";
    default: return "unit variant";
    }
}

/** Where a variant's payload starts: `payload` false for a value without
    one. After the payload the caller calls `close_variant`. */
struct Head {
    std::size_t index = 0;
    // True for the `{"Name":payload}` form, where `close_variant` still has to consume the closing
    // brace.
    bool in_object = false;
};

// Accepts a bare string for unit variants and an object for any shape. After the object form the
// cursor stands at the payload, except for a unit variant, whose null has already been taken.
// `"Poll"` and `{"Poll":null}` therefore give the same index and differ just in `in_object`.
template <std::size_t N>
Head read_head(json::Cursor& c, const std::array<VariantInfo, N>& table, std::string_view enum_name) {
    // A miss lists all accepted names in row order. `fail` throws, so the lambda needs no value to
    // return for an unknown name.
    auto find = [&](const std::string& name) {
        for (std::size_t i = 0; i < N; ++i)
            if (table[i].name == name)
                return i;
        std::string m = "unknown variant `" + name + "`, expected one of ";
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0)
                m += ", ";
            m += '`';
            m += table[i].name;
            m += '`';
        }
        c.fail(m);
    };
    char next = c.peek();
    if (next == '"') {
        std::size_t index = find(c.read_string(enum_name));
        // A bare string carries no payload, so `"Load"` on its own is refused here, before a
        // payload reader runs.
        if (table[index].shape != Shape::unit)
            c.fail("invalid type: unit variant, expected " + std::string(shape_word(table[index].shape)));
        return { index, false };
    }
    if (next == '{') {
        c.expect('{', "an object");
        std::string name;
        if (!c.first_key(name))
            c.fail("expected value");
        std::size_t index = find(name);
        // A unit variant in object form may hold null and nothing else. It is consumed here
        // because the cases for unit variants read no payload.
        if (table[index].shape == Shape::unit) {
            if (c.peek() != 'n')
                c.fail_type("unit variant");
            c.describe_next();
        }
        return { index, true };
    }
    c.fail_type(enum_name);
}

// Call this once the payload has been read in full. A second key, as in `{"Poll":null,"Load":1}`,
// is an error. The bare string form must not ask for a key, since what follows it belongs to the
// surrounding array.
void close_variant(json::Cursor& c, const Head& head) {
    std::string key;
    if (head.in_object && c.next_key(key))
        c.fail("expected `}`");
}

/** Enters a tuple variant's array; `read_element(i)` reads element i. */
template <class F>
void read_tuple(json::Cursor& c, std::string_view what, std::size_t count, F read_element) {
    std::string expected = "tuple variant " + std::string(what) + " with " + std::to_string(count) + " elements";
    if (c.peek() != '[')
        c.fail_type("tuple variant " + std::string(what));
    c.expect('[', "a list");
    std::size_t n = 0;
    for (bool more = c.first_element(); more; more = c.next_element()) {
        // The check comes before the element is read, so `read_element` sees only indices below
        // `count`. Callers depend on this, because their last branch takes any index they do not
        // test for. With count 2, `[1,2,3]` fails at the third element.
        if (n == count)
            c.fail("trailing characters");
        read_element(n);
        ++n;
    }
    // Too few elements show only once the list has ended: `[1]` with count 2 reports invalid
    // length 1.
    if (n < count)
        c.fail("invalid length " + std::to_string(n) + ", expected " + expected);
}

// The limit passed to `read_unsigned` is what makes the narrowing cast lossless. An empty list
// gives an empty vector, which stays distinct from the null that a `State` response may hold.
std::vector<std::uint8_t> read_bytes(json::Cursor& c) {
    if (c.peek() != '[')
        c.fail_type("a sequence");
    c.expect('[', "a list");
    std::vector<std::uint8_t> bytes;
    for (bool more = c.first_element(); more; more = c.next_element())
        bytes.push_back(static_cast<std::uint8_t>(c.read_unsigned(255, "u8")));
    return bytes;
}

std::uint32_t read_u32(json::Cursor& c) {
    return static_cast<std::uint32_t>(c.read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32"));
}

// Consumes a null if one is next and otherwise leaves the cursor in place, so the caller can go on
// to read the real value. One character decides, as no other JSON value starts with n.
bool take_null(json::Cursor& c) {
    if (c.peek() != 'n')
        return false;
    c.describe_next();
    return true;
}

// Reads one entry of a `Requests` list. Each entry has its own head and closing step, so both
// forms can be mixed, as in `["Restart",{"ParamChanged":[3,0.5]}]`.
PluginRequest read_plugin_request(json::Cursor& c) {
    Head head = read_head(c, k_plugin_requests, "enum PluginRequest");
    PluginRequest out;
    switch (head.index) {
    case 0: out = request::Restart{}; break;
    case 1: out = request::RescanParams{}; break;
    case 2: out = request::LatencyChanged{}; break;
    case 3: out = request::GuiClosed{}; break;
    case 4: {
        request::ParamChanged p;
        read_tuple(c, "PluginRequest::ParamChanged", 2, [&](std::size_t i) {
            if (i == 0) p.id = read_u32(c);
            else p.value = c.read_f64_or_null();
        });
        out = p;
        break;
    }
    case 5: out = request::Crashed{}; break;
    default: {
        request::Key k;
        read_tuple(c, "PluginRequest::Key", 2, [&](std::size_t i) {
            if (i == 0) k.keysym = read_u32(c);
            else k.modifiers = static_cast<std::uint16_t>(c.read_unsigned(65535, "u16"));
        });
        out = k;
        break;
    }
    }
    close_variant(c, head);
    return out;
}

// Fields may come in any order and unknown ones are ignored, but each of the three must appear
// exactly once. `{"shm":"a","extra":1,"max_frames":512}` skips `extra` and then fails for the
// missing `sample_rate`.
req::Activate read_activate(json::Cursor& c) {
    if (c.peek() != '{')
        c.fail_type("struct variant Request::Activate");
    c.expect('{', "an object");
    constexpr std::array<std::string_view, 3> fields{ "shm", "sample_rate", "max_frames" };
    std::array<bool, 3> seen{};
    req::Activate a;
    std::string key;
    for (bool more = c.first_key(key); more; more = c.next_key(key)) {
        std::size_t index = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == key)
                index = i;
        if (index == fields.size()) {
            // The value has to be consumed even though it is unused, or the next call to
            // `next_key` would start at it instead of at a key.
            c.skip_value();
            continue;
        }
        if (seen[index])
            c.fail("duplicate field `" + key + "`");
        seen[index] = true;
        if (index == 0) a.shm = c.read_string("a string");
        else if (index == 1) a.sample_rate = read_u32(c);
        else a.max_frames = c.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64");
    }
    // Runs after the whole object is read, because the order is free. The first absent field in
    // the order of `fields` is the one reported.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i])
            c.fail("missing field `" + std::string(fields[i]) + "`");
    return a;
}

// Each case leaves the cursor just behind the payload, which `close_variant` relies on. Unit cases
// read nothing, as `read_head` has dealt with any null.
Request read_request_value(json::Cursor& c) {
    Head head = read_head(c, k_requests, "enum Request");
    Request out;
    switch (head.index) {
    case 0: out = req::Load{ json::read_descriptor_value(c) }; break;
    case 1: out = req::Params{}; break;
    case 2: out = req::ParamValue{ read_u32(c) }; break;
    // Both requests carry an id and a number, so one reader serves them, and the index picks the
    // error text and the type built.
    case 3:
    case 4: {
        std::uint32_t id = 0;
        double value = 0.0;
        read_tuple(c, head.index == 3 ? "Request::ValueText" : "Request::SetParam", 2, [&](std::size_t i) {
            if (i == 0) id = read_u32(c);
            else value = c.read_f64_or_null();
        });
        if (head.index == 3) out = req::ValueText{ id, value };
        else out = req::SetParam{ id, value };
        break;
    }
    case 5: out = req::Latency{}; break;
    case 6: out = req::SaveState{}; break;
    case 7: out = req::LoadState{ read_bytes(c) }; break;
    case 8: out = req::Poll{}; break;
    case 9: out = req::HasGui{}; break;
    case 10: out = req::HasSidechain{}; break;
    case 11: out = req::SetSidechainActive{ c.read_bool("a boolean") }; break;
    case 12: {
        // The third element is a list of pairs: `["Synth",77,[[10,1],[20,0]]]` gives the title
        // `Synth`, host window 77 and the keys (10, 1) and (20, 0).
        req::OpenGui g;
        read_tuple(c, "Request::OpenGui", 3, [&](std::size_t i) {
            if (i == 0) {
                g.title = c.read_string("a string");
            } else if (i == 1) {
                g.host_window = c.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64");
            } else {
                if (c.peek() != '[')
                    c.fail_type("a sequence");
                c.expect('[', "a list");
                for (bool more = c.first_element(); more; more = c.next_element()) {
                    if (c.peek() != '[')
                        c.fail_type("a tuple of size 2");
                    c.expect('[', "a list");
                    std::pair<std::uint32_t, std::uint16_t> key{};
                    std::size_t n = 0;
                    for (bool in = c.first_element(); in; in = c.next_element()) {
                        // As in `read_tuple`, a third number is refused before it could overwrite
                        // `second`.
                        if (n == 2)
                            c.fail("trailing characters");
                        if (n == 0) key.first = read_u32(c);
                        else key.second = static_cast<std::uint16_t>(c.read_unsigned(65535, "u16"));
                        ++n;
                    }
                    // A pair joins `keys` only when both halves were present, so no key is stored
                    // with a default half.
                    if (n < 2)
                        c.fail("invalid length " + std::to_string(n) + ", expected a tuple of size 2");
                    g.keys.push_back(key);
                }
            }
        });
        out = std::move(g);
        break;
    }
    case 13: out = req::CloseGui{}; break;
    case 14: out = req::RaiseGui{}; break;
    case 15: out = read_activate(c); break;
    default: out = req::Deactivate{}; break;
    }
    close_variant(c, head);
    return out;
}

// `Value`, `Text` and `State` may hold null, which leaves their optional member empty. That
// differs from an empty string or an empty list, which count as present.
Response read_response_value(json::Cursor& c) {
    Head head = read_head(c, k_responses, "enum Response");
    Response out;
    switch (head.index) {
    case 0: out = resp::Done{}; break;
    case 1: out = resp::Failed{ c.read_string("a string") }; break;
    case 2: {
        if (c.peek() != '[')
            c.fail_type("a sequence");
        c.expect('[', "a list");
        resp::Params p;
        for (bool more = c.first_element(); more; more = c.next_element())
            p.params.push_back(json::read_param_value(c));
        out = std::move(p);
        break;
    }
    case 3: {
        resp::Value v;
        // Null must be tested first, because `read_f64_or_null` would accept it as a number. Null
        // therefore means no value here, also where `put_f64` wrote it for a NaN.
        if (!take_null(c)) {
            double x = c.read_f64_or_null();
            v.value = x;
        }
        out = v;
        break;
    }
    case 4: {
        resp::Text t;
        if (!take_null(c))
            t.text = c.read_string("a string");
        out = std::move(t);
        break;
    }
    case 5: out = resp::Latency{ read_u32(c) }; break;
    case 6: {
        resp::State s;
        if (!take_null(c))
            s.state = read_bytes(c);
        out = std::move(s);
        break;
    }
    case 7: out = resp::Flag{ c.read_bool("a boolean") }; break;
    default: {
        if (c.peek() != '[')
            c.fail_type("a sequence");
        c.expect('[', "a list");
        resp::Requests r;
        for (bool more = c.first_element(); more; more = c.next_element())
            r.requests.push_back(read_plugin_request(c));
        out = std::move(r);
        break;
    }
    }
    close_variant(c, head);
    return out;
}

// Reads the frame `[sequence,message]` for both kinds of message and leaves the second element to
// `read_message`. `JsonFault` is the one exception type turned into a failed result here; others
// pass through to the caller.
template <class Message, class ReadMessage>
Result<Numbered<Message>> read_line(std::string_view line, ReadMessage read_message) {
    try {
        json::Cursor c(line);
        if (c.peek() != '[')
            c.fail_type("a tuple of size 2");
        c.expect('[', "a list");
        Numbered<Message> out;
        if (!c.first_element())
            c.fail("invalid length 0, expected a tuple of size 2");
        out.sequence = c.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64");
        if (!c.next_element())
            c.fail("invalid length 1, expected a tuple of size 2");
        out.message = read_message(c);
        // Besides refusing a third element, this call takes the cursor past the end of the array,
        // which has to happen before `finish`.
        if (c.next_element())
            c.fail("trailing characters");
        c.finish();
        return out;
    } catch (const json::JsonFault& fault) {
        return fail(fault.message);
    }
}

// Leaves the outer array open. Both writers add the message and then the closing bracket, and
// neither adds a line ending.
std::string line_start(std::uint64_t sequence) { return '[' + std::to_string(sequence) + ','; }

} // namespace

// Sequence 7 with `Poll` gives `[7,"Poll"]`, and with a `ParamValue` for id 3
// `[7,{"ParamValue":3}]`. `Load` is the one request with a failing step, the conversion of its
// descriptor.
Result<std::string> write_request(std::uint64_t sequence, const Request& request) {
    std::string out = line_start(sequence);
    Status<> written = k_ok;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, req::Load>) {
                auto text = write_plugin_descriptor(v.descriptor);
                if (!text) {
                    // The visitor returns nothing, so the error leaves through `written`. The
                    // partial line is dropped when that is tested below.
                    written = fail(text.error());
                    return;
                }
                open_variant(out, "Load");
                out += *text;
                out += '}';
            } else if constexpr (std::is_same_v<T, req::Params>) unit(out, "Params");
            else if constexpr (std::is_same_v<T, req::ParamValue>) {
                open_variant(out, "ParamValue");
                out += std::to_string(v.id) + '}';
            } else if constexpr (std::is_same_v<T, req::ValueText>) id_value(out, "ValueText", v.id, v.value);
            else if constexpr (std::is_same_v<T, req::SetParam>) id_value(out, "SetParam", v.id, v.value);
            else if constexpr (std::is_same_v<T, req::Latency>) unit(out, "Latency");
            else if constexpr (std::is_same_v<T, req::SaveState>) unit(out, "SaveState");
            else if constexpr (std::is_same_v<T, req::LoadState>) {
                open_variant(out, "LoadState");
                put_bytes(out, v.state);
                out += '}';
            } else if constexpr (std::is_same_v<T, req::Poll>) unit(out, "Poll");
            else if constexpr (std::is_same_v<T, req::HasGui>) unit(out, "HasGui");
            else if constexpr (std::is_same_v<T, req::HasSidechain>) unit(out, "HasSidechain");
            else if constexpr (std::is_same_v<T, req::SetSidechainActive>) {
                open_variant(out, "SetSidechainActive");
                out += v.on ? "true}" : "false}";
            } else if constexpr (std::is_same_v<T, req::OpenGui>) {
                open_variant(out, "OpenGui");
                out += '[';
                put_string(out, v.title);
                out += ',' + std::to_string(v.host_window) + ",[";
                for (std::size_t i = 0; i < v.keys.size(); ++i) {
                    if (i > 0)
                        out += ',';
                    out += '[' + std::to_string(v.keys[i].first) + ',' + std::to_string(v.keys[i].second) + ']';
                }
                // Closes the key list, the tuple and the object, in that order.
                out += "]]}";
            } else if constexpr (std::is_same_v<T, req::CloseGui>) unit(out, "CloseGui");
            else if constexpr (std::is_same_v<T, req::RaiseGui>) unit(out, "RaiseGui");
            else if constexpr (std::is_same_v<T, req::Activate>) {
                open_variant(out, "Activate");
                // The field names have to match those in `read_activate`, which refuses an object
                // that lacks one of them.
                out += "{\"shm\":";
                put_string(out, v.shm);
                out += ",\"sample_rate\":" + std::to_string(v.sample_rate) +
                       ",\"max_frames\":" + std::to_string(v.max_frames) + "}}";
            } else unit(out, "Deactivate");
        },
        request);
    if (!written)
        return fail(written.error());
    out += ']';
    return out;
}

std::string write_response(std::uint64_t sequence, const Response& response) {
    std::string out = line_start(sequence);
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, resp::Done>) {
                // Returns early so that the closing brace shared by the other branches is not
                // added to a bare string.
                unit(out, "Done");
                return;
            } else if constexpr (std::is_same_v<T, resp::Failed>) {
                open_variant(out, "Failed");
                put_string(out, v.message);
            } else if constexpr (std::is_same_v<T, resp::Params>) {
                open_variant(out, "Params");
                out += '[';
                for (std::size_t i = 0; i < v.params.size(); ++i) {
                    if (i > 0)
                        out += ',';
                    out += write_param_desc(v.params[i]);
                }
                out += ']';
            } else if constexpr (std::is_same_v<T, resp::Value>) {
                open_variant(out, "Value");
                if (v.value)
                    put_f64(out, *v.value);
                else
                    out += "null";
            } else if constexpr (std::is_same_v<T, resp::Text>) {
                open_variant(out, "Text");
                if (v.text)
                    put_string(out, *v.text);
                else
                    out += "null";
            } else if constexpr (std::is_same_v<T, resp::Latency>) {
                open_variant(out, "Latency");
                out += std::to_string(v.samples);
            } else if constexpr (std::is_same_v<T, resp::State>) {
                open_variant(out, "State");
                if (v.state)
                    put_bytes(out, *v.state);
                else
                    out += "null";
            } else if constexpr (std::is_same_v<T, resp::Flag>) {
                open_variant(out, "Flag");
                out += v.value ? "true" : "false";
            } else {
                open_variant(out, "Requests");
                out += '[';
                for (std::size_t i = 0; i < v.requests.size(); ++i) {
                    if (i > 0)
                        out += ',';
                    // Entries write their own braces where they need them, so only commas are
                    // added between them.
                    put_plugin_request(out, v.requests[i]);
                }
                out += ']';
            }
            out += '}';
        },
        response);
    out += ']';
    return out;
}

Result<Numbered<Request>> read_request(std::string_view line) {
    return read_line<Request>(line, read_request_value);
}

Result<Numbered<Response>> read_response(std::string_view line) {
    return read_line<Response>(line, read_response_value);
}

// The view refers to a string literal in a constant table, so it stays valid after the request is
// gone.
std::string_view request_name(const Request& request) noexcept { return k_requests[request.index()].name; }

namespace {

// Keeps apart what the JSON form merges: NaN, `inf` and `-inf` are spelled out here, whereas
// `put_f64` writes null for all three.
std::string debug_f64(double v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    return project_file::format_json_f64(v);
}

std::string debug_string(std::string_view text) {
    std::string out;
    put_string(out, text);
    return out;
}

// Two alternatives carry data and print it in parentheses, for example `ParamChanged(3, 0.5)`. For
// the others the name is the whole text.
std::string debug_plugin_request(const PluginRequest& r) {
    std::string name(k_plugin_requests[r.index()].name);
    if (const auto* p = std::get_if<request::ParamChanged>(&r))
        return name + '(' + std::to_string(p->id) + ", " + debug_f64(p->value) + ')';
    if (const auto* k = std::get_if<request::Key>(&r))
        return name + '(' + std::to_string(k->keysym) + ", " + std::to_string(k->modifiers) + ')';
    return name;
}

template <class T, class F>
std::string debug_list(const std::vector<T>& items, F&& each) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += each(items[i]);
    }
    return out + ']';
}

} // namespace

// The result is not JSON and can't be given to `read_response`. Optional payloads show as `Some`
// or `None`: a `State` with bytes 1 and 2 gives `State(Some([1, 2]))`, one without bytes
// `State(None)`.
std::string debug_text(const Response& response) {
    std::string name(k_responses[response.index()].name);
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, resp::Done>)
                return name;
            else if constexpr (std::is_same_v<T, resp::Failed>)
                return name + '(' + debug_string(v.message) + ')';
            else if constexpr (std::is_same_v<T, resp::Params>)
                return name + '(' + debug_list(v.params, [](const ParamDesc& p) {
                           return "ParamDesc { id: " + std::to_string(p.id) + ", name: " + debug_string(p.name) + ", .. }";
                       }) + ')';
            else if constexpr (std::is_same_v<T, resp::Value>)
                return name + (v.value ? "(Some(" + debug_f64(*v.value) + "))" : "(None)");
            else if constexpr (std::is_same_v<T, resp::Text>)
                return name + (v.text ? "(Some(" + debug_string(*v.text) + "))" : "(None)");
            else if constexpr (std::is_same_v<T, resp::Latency>)
                return name + '(' + std::to_string(v.samples) + ')';
            else if constexpr (std::is_same_v<T, resp::State>)
                return name + (v.state ? "(Some(" + debug_list(*v.state, [](std::uint8_t b) { return std::to_string(b); }) + "))"
                                       : "(None)");
            else if constexpr (std::is_same_v<T, resp::Flag>)
                return name + (v.value ? "(true)" : "(false)");
            else
                return name + '(' + debug_list(v.requests, debug_plugin_request) + ')';
        },
        response);
}

} // namespace orvella::plugins::sandbox
