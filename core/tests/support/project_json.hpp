#pragma once
// Small project files written as trees, for the loader and migration tests:
// the least a reader accepts, with helpers for tracks and clips.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace orvella::testing {

/** A project value with only its required keys (48000 Hz, next_id 1). */
nlohmann::json minimal_project_json();
/** A track with only its required keys. */
nlohmann::json track_json(std::uint64_t id, const std::string& name);
/** An audio clip with only its required keys. */
nlohmann::json clip_json(std::uint64_t id, std::uint64_t start, std::uint64_t length);
/** The envelope around a project value, as text. */
std::string file_text(std::uint64_t version, const nlohmann::json& project);

} // namespace orvella::testing
