/*
 * Builds parameter specs, label lists and processor descriptors, mostly by moving strings that
 * were passed by value. ParamTable keeps a filled mark beside each spec: put() checks range and
 * repeats at once, while holes can only show in finish(). Each check ends in table_fault, which
 * aborts, so the code after a check runs only for good input.
 */
#include "param_table.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace orvella::dsp::tables {

ParamSpec number(std::string id, std::string name, std::string unit, float min, float max,
                 float default_value) {
    // Fields are set by position: the empty braces are the label list, and the final 0 is the flag
    // that toggle() sets to 1.
    return ParamSpec{
        std::move(id), std::move(name), std::move(unit), {}, min, max, default_value, 0
    };
}

ParamSpec toggle(std::string id, std::string name, bool on) {
    return ParamSpec{ std::move(id), std::move(name), {}, {}, 0.0f, 1.0f, on ? 1.0f : 0.0f, 1 };
}

ParamSpec choice(std::string id, std::string name, std::vector<std::string> labels,
                 std::size_t default_index) {
    // The last valid index, so six labels give 5. The list must not be empty, or the maximum would
    // be -1.
    const auto max = static_cast<float>(labels.size()) - 1.0f;
    return ParamSpec{ std::move(id),
                      std::move(name),
                      {},
                      std::move(labels),
                      0.0f,
                      max,
                      static_cast<float>(default_index),
                      0 };
}

std::vector<std::string> note_labels() {
    // A label's place is its value once the list goes to choice(), so the order must stay, even
    // where 1/2 T follows 1 bar.
    return { "1/32", "1/16 T", "1/16", "1/16 D", "1/8 T", "1/8",   "1/8 D", "1/4 T",
             "1/4",  "1/4 D",  "1/2",  "1 bar",  "1/2 T", "1/2 D", "2 bars" };
}

std::vector<std::string> shape_labels() {
    return { "Sine", "Triangle", "Saw up", "Saw down", "Square", "Random" };
}

std::vector<std::string> unnamed(std::size_t count) {
    return std::vector<std::string>(count);
}

std::vector<std::string> audio_file_extensions() {
    return { "wav", "flac", "aif", "aiff", "ogg", "mp3" };
}

ProcessorDescriptor describe(std::string id, std::string name, std::string category,
                             std::vector<ParamSpec> params, std::vector<std::string> meters,
                             std::string description) {
    ProcessorDescriptor d;
    d.id = std::move(id);
    d.name = std::move(name);
    d.params = std::move(params);
    d.meters = std::move(meters);
    d.category = std::move(category);
    d.description = std::move(description);
    return d;
}

std::vector<std::string> named_then_unnamed(std::vector<std::string> names, std::size_t count) {
    append(names, unnamed(count));
    return names;
}

// Taking more by value lets its strings be moved out, and lets a list be appended to itself.
void append(std::vector<std::string>& names, std::vector<std::string> more) {
    names.insert(names.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
}

ParamTable::ParamTable(std::string processor_id, std::size_t count)
    : processor_id_(std::move(processor_id)), specs_(count), filled_(count, 0) {}

void ParamTable::put(std::size_t index, ParamSpec spec) {
    // This must come before the look at filled_, which has the same length.
    if (index >= specs_.size()) {
        table_fault(processor_id_ + ": parameter index " + std::to_string(index) +
                    " beyond the table");
    }
    if (filled_[index]) {
        table_fault(processor_id_ + ": parameter index " + std::to_string(index) + " filled twice");
    }
    specs_[index] = std::move(spec);
    filled_[index] = 1;
}

void ParamTable::put_run(std::size_t first, std::initializer_list<ParamSpec> specs) {
    for (const auto& spec : specs) {
        // Elements of an initializer list are const, so each spec is copied.
        put(first++, spec);
    }
}

// Callable only on an rvalue, because it moves the specs out and leaves the table spent.
std::vector<ParamSpec> ParamTable::finish() && {
    for (std::size_t i = 0; i < filled_.size(); ++i) {
        if (!filled_[i]) {
            table_fault(processor_id_ + ": parameter index " + std::to_string(i) + " left empty");
        }
    }
    return std::move(specs_);
}

void table_fault(const std::string& message) {
    std::fprintf(stderr, "built-in processor tables: %s\n", message.c_str());
    std::abort();
}

} // namespace orvella::dsp::tables
