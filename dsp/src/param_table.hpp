#pragma once
// Helpers that spell the built-in parameter tables compactly. Families of
// numbered parameters interleave with plain ones, so tables are filled by
// index (ParamTable::put) from the families' index formulas, and finish()
// refuses a table with a hole or a doubly filled index.

#include <orvella/dsp/processor_descriptor.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvella::dsp::tables {

/** A continuous parameter. */
ParamSpec number(std::string id, std::string name, std::string unit, float min, float max,
                 float default_value);

/** An on/off switch (flag 1, range 0 to 1). */
ParamSpec toggle(std::string id, std::string name, bool on);

/** A choice among labels; the value is the label's index. */
ParamSpec choice(std::string id, std::string name, std::vector<std::string> labels,
                 std::size_t default_index);

/** The fifteen tempo-sync note lengths shared by several processors. */
std::vector<std::string> note_labels();

/** The six LFO shapes shared by several processors. */
std::vector<std::string> shape_labels();

/** `count` meter names without a name of their own. */
std::vector<std::string> unnamed(std::size_t count);

/** The extensions of the audio slots that take any decodable audio file. */
std::vector<std::string> audio_file_extensions();

/** A descriptor without file slots that is not an instrument. */
ProcessorDescriptor describe(std::string id, std::string name, std::string category,
                             std::vector<ParamSpec> params, std::vector<std::string> meters,
                             std::string description);

/** `names` followed by `count` meters without a name. */
std::vector<std::string> named_then_unnamed(std::vector<std::string> names, std::size_t count);

/** Appends `more` to `names`. */
void append(std::vector<std::string>& names, std::vector<std::string> more);

/** A parameter list of fixed length filled by index. */
class ParamTable {
public:
    ParamTable(std::string processor_id, std::size_t count);

    void put(std::size_t index, ParamSpec spec);
    /** Puts `specs` at consecutive indices from `first`. */
    void put_run(std::size_t first, std::initializer_list<ParamSpec> specs);

    /** The finished list; a hole or a double entry is a fault in our own
        tables and stops the program with a message naming the index. */
    std::vector<ParamSpec> finish() &&;

private:
    std::string processor_id_;
    std::vector<ParamSpec> specs_;
    std::vector<unsigned char> filled_;
};

/** Ends the program over a broken invariant of the built-in tables. */
[[noreturn]] void table_fault(const std::string& message);

} // namespace orvella::dsp::tables
