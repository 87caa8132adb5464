/*
 * Builds project files as JSON trees that a test can change before turning them into text. Values
 * from track_json and clip_json go into the matching arrays of a minimal_project_json tree, and
 * file_text wraps the result and dumps it.
 */
#include "support/project_json.hpp"

namespace orvella::testing {

using json = nlohmann::json;

json minimal_project_json() {
    // The empty arrays and objects are spelled out because a bare {} would become null in
    // nlohmann::json.
    return json{ { "name", "x" },
                 { "sample_rate", 48000 },
                 { "tempo", { { "tempos", json::array() }, { "signatures", json::array() } } },
                 { "sources", json::object() },
                 { "tracks", json::array() },
                 { "master", { { "gain_db", 0.0 } } },
                 { "next_id", 1 } };
}

json track_json(std::uint64_t id, const std::string& name) {
    return json{
        { "id", id },   { "name", name },  { "color", { 1, 2, 3 } }, { "gain_db", 0.0 },
        { "pan", 0.0 }, { "mute", false }, { "solo", false },        { "clips", json::array() }
    };
}

json clip_json(std::uint64_t id, std::uint64_t start, std::uint64_t length) {
    return json{ { "id", id },    { "source", 0 },      { "name", "c" },   { "start", start },
                 { "offset", 0 }, { "length", length }, { "gain_db", 0.0 } };
}

std::string file_text(std::uint64_t version, const json& project) {
    // Neither the version nor the project is checked here, so a test can wrap any number and any
    // tree.
    json envelope = json::object();
    envelope["format"] = "orvella-project";
    envelope["version"] = version;
    envelope["project"] = project;
    return envelope.dump();
}

} // namespace orvella::testing
