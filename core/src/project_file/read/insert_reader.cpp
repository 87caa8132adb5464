/*
 * Reads effect inserts and the branches inside them, which hold inserts again. The recursion runs
 * from the insert table's "branches" entry to the branch list reader, then through the branch
 * table's "inserts" entry back to the insert list reader. It ends where a branch has no inserts or
 * an insert has no branches. Functions that take a JSON value check that it is an array, then pass
 * it to the one that takes the array itself.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// The insert table can't name the branch table, which is defined after it, so it gets there
// through this function and read_branch_list.
std::vector<Branch> read_branches_value(json& v) {
    return read_branch_list(expect_array(v));
}

// The first four keys are required, so even an insert without parameters must write "params". Left
// out, the others give no state, files, sidechain, branches or macros, monitor off and a gain of 0
// dB.
constexpr Schema<Insert, 11> k_insert{
    "Insert",
    { {
        { "id", Presence::required, [](Insert& i, json& v) { i.id = read_u64(v); } },
        { "effect", Presence::required, [](Insert& i, json& v) { i.effect = read_string(v); } },
        { "bypass", Presence::required, [](Insert& i, json& v) { i.bypass = read_bool(v); } },
        { "params", Presence::required, [](Insert& i, json& v) { i.params = read_params_map(v); } },
        { "state", Presence::defaulted,
          [](Insert& i, json& v) {
              // Null and a missing key both mean no state; an empty string is still a state that
              // is present.
              i.state = read_optional(v, [](json& s) { return read_string(s); });
          },
          [](Insert& i) { i.state.reset(); } },
        { "files", Presence::defaulted,
          [](Insert& i, json& v) {
              // The map's keys stay plain text, while each value goes through read_path_text
              // before it becomes a FilePath.
              i.files = read_text_map(v, [](json& p) { return FilePath(read_path_text(p)); });
          },
          [](Insert& i) { i.files.clear(); } },
        { "sidechain", Presence::defaulted,
          [](Insert& i, json& v) {
              // Id 0 is kept as a value here, as only null or a missing key means no sidechain.
              i.sidechain = read_optional(v, [](json& n) { return read_u64(n); });
          },
          [](Insert& i) { i.sidechain.reset(); } },
        { "monitor", Presence::defaulted, [](Insert& i, json& v) { i.monitor = read_bool(v); },
          [](Insert& i) { i.monitor = false; } },
        { "gain_db", Presence::defaulted, [](Insert& i, json& v) { i.gain_db = read_f32(v); },
          [](Insert& i) { i.gain_db = 0.0f; } },
        { "branches", Presence::defaulted,
          [](Insert& i, json& v) { i.branches = read_branches_value(v); },
          [](Insert& i) { i.branches.clear(); } },
        { "macros", Presence::defaulted,
          [](Insert& i, json& v) {
              i.macros = read_list(v, [](json& m) { return read_string(m); });
          },
          [](Insert& i) { i.macros.clear(); } },
    } },
};

// Only the name is required: a branch that gives nothing else has an empty chain, 0 dB gain, and
// neither mute nor solo set.
constexpr Schema<Branch, 5> k_branch{
    "Branch",
    { {
        { "name", Presence::required, [](Branch& b, json& v) { b.name = read_string(v); } },
        { "inserts", Presence::defaulted,
          [](Branch& b, json& v) { b.inserts = read_inserts_value(v); },
          [](Branch& b) { b.inserts.clear(); } },
        { "gain_db", Presence::defaulted, [](Branch& b, json& v) { b.gain_db = read_f32(v); },
          [](Branch& b) { b.gain_db = 0.0f; } },
        { "mute", Presence::defaulted, [](Branch& b, json& v) { b.mute = read_bool(v); },
          [](Branch& b) { b.mute = false; } },
        { "solo", Presence::defaulted, [](Branch& b, json& v) { b.solo = read_bool(v); },
          [](Branch& b) { b.solo = false; } },
    } },
};

} // namespace

// Chains nest through branches to any depth the tree has; the parser's depth
// limit keeps that within the stack.
std::vector<Insert> read_insert_list(json::array_t& items) {
    return read_records(items, k_insert);
}

// Shared by the insert chains of clips, branches and the master, so a change here affects all
// three.
std::vector<Insert> read_inserts_value(json& v) {
    return read_insert_list(expect_array(v));
}

std::vector<Branch> read_branch_list(json::array_t& items) {
    return read_records(items, k_branch);
}

std::map<std::string, float> read_params_map(json& v) {
    return read_text_map(v, [](json& n) { return read_f32(n); });
}

} // namespace orvella::project_file
