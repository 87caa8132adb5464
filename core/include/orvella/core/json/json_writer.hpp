#pragma once
/** JsonWriter: the exact JSON text of the project file and of the compact
    audio-edit form, written by us rather than by the tree library so that the
    text is fixed byte for byte: two-space pretty layout or no white space at
    all, the minimal escaping of strings, and numbers in their shortest form
    with whole floats keeping ".0" (3.0, 1e-7, 1e+21).

    The writer is a plain value that appends to one string; callers open and
    close containers, write keys and values in order, then take the text.
    No state is shared; use one writer per thread.  [any] */

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::project_file {

/** The shortest decimal that reads back as the same double, ".0" kept on
    whole values and the exponent without leading zeros ("1e-7", "1e+21").
    Non-finite values have no JSON form; callers replace them first.  [any] */
std::string format_json_f64(double x);
/** As format_json_f64 for a float: the shortest text that reads back as the
    same float (0.1f gives "0.1").  [any] */
std::string format_json_f32(float x);

/** Appends `text` as a JSON string: quote and backslash escaped, \b \f \n \r \t
    by name, other controls as \u00xx (lower-case hex), everything else,
    U+007F and non-ASCII included, unchanged.  [any] */
void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
public:
    enum class Layout : std::uint8_t { pretty, compact };

    explicit JsonWriter(Layout layout = Layout::pretty) : layout_(layout) {}

    void begin_object() { open('{', true); }
    void end_object() { close('}'); }
    void begin_array() { open('[', false); }
    void end_array() { close(']'); }

    /** The key of the next object member; its value follows.  [any] */
    void key(std::string_view name);

    void null();
    void boolean(bool v);
    void u64(std::uint64_t v);
    void i64(std::int64_t v);
    /** Finite values only (see format_json_f32).  [any] */
    void f32(float v);
    void f64(double v);
    void string(std::string_view text);
    /** An arbitrary tree: numbers keep their kind, object members come in
        ascending byte order of their keys. A non-finite float is written as 0
        so that the text stays readable.  [any] */
    void value(const nlohmann::json& v);

    const std::string& text() const noexcept { return out_; }
    std::string take() { return std::move(out_); }
    /** Space to avoid regrowth when the size is roughly known.  [any] */
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

private:
    struct Frame {
        bool empty = true;
        bool object = false;
    };

    void open(char bracket, bool object);
    void close(char bracket);
    void before_value();
    void separate();
    void newline_indent(std::size_t depth);

    Layout layout_;
    std::string out_{};
    std::vector<Frame> stack_{};
    bool after_key_ = false;
};

} // namespace orvella::project_file
