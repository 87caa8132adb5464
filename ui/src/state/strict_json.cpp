#include "state/strict_json.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace orvella::ui::state_json {

namespace {

// Deeper nesting than any state file the program writes; keeps the readers'
// recursion off the end of the stack.
constexpr std::size_t k_depth_limit = 256;

class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    Value root{};

    bool null() override { return put(Value{}); }
    bool boolean(bool b) override {
        Value v;
        v.kind = Value::Kind::Bool;
        v.boolean = b;
        return put(std::move(v));
    }
    bool number_integer(number_integer_t n) override {
        // Only literals with a minus sign come here ("-0" as 0).
        Value v;
        v.kind = Value::Kind::Negative;
        v.negative_value = n;
        return put(std::move(v));
    }
    bool number_unsigned(number_unsigned_t n) override {
        Value v;
        v.kind = Value::Kind::Unsigned;
        v.unsigned_value = n;
        return put(std::move(v));
    }
    bool number_float(number_float_t x, const string_t&) override {
        Value v;
        v.kind = Value::Kind::Float;
        v.float_value = x;
        return put(std::move(v));
    }
    bool string(string_t& s) override {
        Value v;
        v.kind = Value::Kind::String;
        v.text = std::move(s);
        return put(std::move(v));
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        Value v;
        v.kind = Value::Kind::Object;
        return open(std::move(v));
    }
    bool key(string_t& k) override {
        stack_.back()->members.emplace_back(std::move(k), Value{});
        return true;
    }
    bool end_object() override {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Value v;
        v.kind = Value::Kind::Array;
        return open(std::move(v));
    }
    bool end_array() override {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        message_ = e.what();
        position_ = position;
        return false;
    }

    const std::string& message() const noexcept { return message_; }

private:
    Value* slot() {
        if (stack_.empty())
            return &root;
        Value* top = stack_.back();
        if (top->kind == Value::Kind::Array) {
            top->elements.emplace_back();
            return &top->elements.back();
        }
        return &top->members.back().second;
    }
    bool put(Value v) {
        *slot() = std::move(v);
        return true;
    }
    bool open(Value v) {
        if (stack_.size() >= k_depth_limit) {
            message_ = "nesting too deep";
            return false;
        }
        Value* s = slot();
        *s = std::move(v);
        stack_.push_back(s);
        return true;
    }

    std::vector<Value*> stack_{};
    std::string message_{};
    std::size_t position_ = 0;
};

} // namespace

void fault(std::string message) { throw StateFault{ std::move(message) }; }

Value parse(std::string_view text) {
    Builder builder;
    const bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json,
                                              true);
    if (!ok)
        fault(builder.message().empty() ? "invalid JSON" : builder.message());
    return std::move(builder.root);
}

bool read_bool(const Value& v) {
    if (v.kind != Value::Kind::Bool)
        fault("expected a boolean");
    return v.boolean;
}

std::uint64_t read_u64(const Value& v) {
    if (v.kind != Value::Kind::Unsigned)
        fault("expected an unsigned integer");
    return v.unsigned_value;
}

std::uint8_t read_u8(const Value& v) {
    const std::uint64_t n = read_u64(v);
    if (n > 255)
        fault("expected u8");
    return static_cast<std::uint8_t>(n);
}

float read_f32(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Unsigned:
        return static_cast<float>(v.unsigned_value);
    case Value::Kind::Negative:
        return static_cast<float>(v.negative_value);
    case Value::Kind::Float:
        return static_cast<float>(v.float_value);
    default:
        fault("expected a number");
    }
}

std::string read_string(const Value& v) {
    if (v.kind != Value::Kind::String)
        fault("expected a string");
    return v.text;
}

const std::vector<Value>& read_array(const Value& v) {
    if (v.kind != Value::Kind::Array)
        fault("expected an array");
    return v.elements;
}

const std::vector<std::pair<std::string, Value>>& read_object(const Value& v) {
    if (v.kind != Value::Kind::Object)
        fault("expected an object");
    return v.members;
}

Record::Record(const Value& v, std::initializer_list<std::string_view> known) {
    for (const auto& [name, item] : read_object(v)) {
        bool is_known = false;
        for (auto k : known)
            is_known = is_known || k == name;
        if (!is_known)
            continue;
        if (find(name) != nullptr)
            fault("duplicate field `" + name + "`");
        found_.emplace_back(name, &item);
    }
}

const Value* Record::find(std::string_view name) const {
    for (const auto& [n, v] : found_)
        if (n == name)
            return v;
    return nullptr;
}

const Value& Record::require(std::string_view name) const {
    const Value* v = find(name);
    if (v == nullptr)
        fault("missing field `" + std::string(name) + "`");
    return *v;
}

} // namespace orvella::ui::state_json
