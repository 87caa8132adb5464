#pragma once
// Runs a program of the tests as a child with its own environment, talking
// to it through its standard input and output.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace orvella::plugins::testing {

class ChildProcess {
public:
    /** `environment` entries "NAME=value" are added to the test's own;
        `unset` names are removed from it. */
    ChildProcess(const std::filesystem::path& program, std::vector<std::string> args,
                 std::vector<std::string> environment = {}, std::vector<std::string> unset = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const noexcept { return pid_ > 0; }
    void write_line(const std::string& line);
    /** Everything the child writes until it ends; waits for it. */
    std::string read_all();

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

} // namespace orvella::plugins::testing
