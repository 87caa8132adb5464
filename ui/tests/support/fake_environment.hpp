#pragma once
// Environment variables of a test's choosing, and the bytes a test run left
// in a file.

#include "orvella/ui/frame/video_capture.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace orvella::ui::test {

/** Reads these variables and no others. */
inline EnvironmentVariable environment_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto it = values.find(std::string(name));
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

/** The whole file; empty when it cannot be read. */
inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace orvella::ui::test
