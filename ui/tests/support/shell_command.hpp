#pragma once
// A command run through the shell, for the tests that read what the
// system's own tools (tar, gzip) make of a file the program wrote.

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace orvella::ui::test {

/** The command's exit status (as pclose gives it) and its standard output. */
inline std::pair<int, std::string> run_command(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return { -1, out };
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    return { ::pclose(pipe), out };
}

/** The path in single quotes, for a test's own temporary names. */
inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

} // namespace orvella::ui::test
